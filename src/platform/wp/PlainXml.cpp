#include "platform/wp/PlainXml.h"

#include <QStringDecoder>

namespace wp {

namespace {

const QStringView kPlainDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

bool plainSpace(char16_t c)
{
    // A carriage return is changed by the XML reader: such text is not vouched for.
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool plainNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c == u'.';
}

bool plainNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// A character XML refuses in text, or one the reader would change.
bool plainRefused(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}

} // namespace

QStringView PlainXmlReader::Attributes::value(QLatin1String name) const
{
    for (const Attribute &at : *this)
        if (at.name() == name)
            return at.value();
    return {};
}

bool PlainXmlReader::Attributes::hasAttribute(QLatin1String name) const
{
    for (const Attribute &at : *this)
        if (at.name() == name)
            return true;
    return false;
}

PlainXmlReader::PlainXmlReader(const QByteArray &utf8)
{
    QStringDecoder decode(QStringDecoder::Utf8);
    m_text = decode(utf8);
    if (decode.hasError() || !QStringView(m_text).startsWith(kPlainDeclaration))
        m_gaveUp = true;
}

PlainXmlReader::Token PlainXmlReader::giveUp()
{
    m_gaveUp = true;
    m_name = {};
    m_attributes.clear();
    return m_token = Token::Done;
}

// The name beginning at `at`, and where it ends; -1 where no plain name begins there.
qsizetype PlainXmlReader::readName(qsizetype at, QStringView &name) const
{
    const qsizetype n = m_text.size(), begin = at;
    if (at >= n || !plainNameStart(m_text[at].unicode()))
        return -1;
    ++at;
    while (at < n && plainNameChar(m_text[at].unicode()))
        ++at;
    // A prefix, or a character of a name outside ASCII, is not read here.
    if (at < n && (m_text[at] == u':' || m_text[at].unicode() >= 0x80))
        return -1;
    name = QStringView(m_text).sliced(begin, at - begin);
    return at;
}

// At '<' of a start tag: its name and attributes; false where it is not plain.
bool PlainXmlReader::startTag()
{
    qsizetype p = readName(m_at + 1, m_name);
    if (p < 0)
        return false;
    const QChar *s = m_text.constData();
    const qsizetype n = m_text.size();
    m_attributes.clear();
    for (;;) {
        const qsizetype spaceAt = p;
        while (p < n && plainSpace(s[p].unicode()))
            ++p;
        if (p >= n)
            return false;
        if (s[p] == u'>') {
            ++p;
            break;
        }
        if (s[p] == u'/') {
            if (p + 1 >= n || s[p + 1] != u'>')
                return false;
            p += 2;
            m_pendingEnd = true;
            break;
        }
        // Attributes stand apart from the name and from each other.
        if (p == spaceAt)
            return false;
        QStringView key;
        p = readName(p, key);
        if (p < 0)
            return false;
        // Namespace declarations are not attributes to the XML reader.
        if (key.startsWith(u"xmlns"))
            return false;
        for (const Attribute &a : std::as_const(m_attributes))
            if (a.name() == key)
                return false;
        while (p < n && plainSpace(s[p].unicode()))
            ++p;
        if (p >= n || s[p] != u'=')
            return false;
        ++p;
        while (p < n && plainSpace(s[p].unicode()))
            ++p;
        if (p >= n || (s[p] != u'"' && s[p] != u'\''))
            return false;
        const QChar quote = s[p++];
        const qsizetype valueAt = p;
        while (p < n && s[p] != quote) {
            const char16_t c = s[p].unicode();
            // An entity, a line break or a tab would be changed by the reader.
            if (c == u'<' || c == u'&' || c < 0x20 || plainRefused(c))
                return false;
            ++p;
        }
        if (p >= n)
            return false;
        m_attributes.append(Attribute(key, QStringView(s + valueAt, p - valueAt)));
        ++p;
    }
    m_open.append(m_name);
    m_at = p;
    return true;
}

// At "</": the end of the element open last.
bool PlainXmlReader::endTag()
{
    QStringView name;
    qsizetype p = readName(m_at + 2, name);
    if (p < 0 || m_open.isEmpty() || name != m_open.last())
        return false;
    const QChar *s = m_text.constData();
    const qsizetype n = m_text.size();
    while (p < n && plainSpace(s[p].unicode()))
        ++p;
    if (p >= n || s[p] != u'>')
        return false;
    m_at = p + 1;
    closeElement();
    return true;
}

void PlainXmlReader::closeElement()
{
    m_name = m_open.last();
    m_open.removeLast();
    m_attributes.clear();
    if (m_open.isEmpty())
        m_rootDone = true;
}

// Character data up to the next tag, appended to `into` where given.
bool PlainXmlReader::text(QString *into)
{
    static const struct {
        QStringView name;
        QChar c;
    } entities[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    const QChar *s = m_text.constData();
    const qsizetype n = m_text.size();
    qsizetype p = m_at, done = m_at;
    while (p < n && s[p] != u'<') {
        const char16_t c = s[p].unicode();
        if (c == u'&') {
            const QStringView rest(s + p, n - p);
            QChar decoded;
            qsizetype length = 0;
            for (const auto &e : entities)
                if (rest.startsWith(e.name)) {
                    decoded = e.c;
                    length = e.name.size();
                    break;
                }
            if (!length)
                return false;
            if (into) {
                into->append(s + done, p - done);
                into->append(decoded);
            }
            p += length;
            done = p;
            continue;
        }
        if (plainRefused(c) || (c == u']' && QStringView(s + p, n - p).startsWith(u"]]>")))
            return false;
        ++p;
    }
    // Text runs to the next tag; the end of the text inside an element is no end.
    if (p >= n)
        return false;
    if (into)
        into->append(s + done, p - done);
    m_at = p;
    return true;
}

PlainXmlReader::Token PlainXmlReader::next()
{
    if (m_gaveUp)
        return Token::Done;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        closeElement();
        return m_token = Token::End;
    }
    const qsizetype n = m_text.size();
    if (m_rootDone || m_token == Token::None) {
        if (m_token == Token::None)
            m_at = kPlainDeclaration.size();
        // Around the root element stands nothing but space.
        while (m_at < n && plainSpace(m_text[m_at].unicode()))
            ++m_at;
        if (m_rootDone) {
            if (m_at != n)
                return giveUp();
            m_name = {};
            return m_token = Token::Done;
        }
        if (m_at >= n || m_text[m_at] != u'<')
            return giveUp();
        return startTag() ? m_token = Token::Start : giveUp();
    }
    if (m_at >= n)
        return giveUp();
    if (m_text[m_at] != u'<') {
        if (!text(nullptr))
            return giveUp();
        m_name = {};
        m_attributes.clear();
        return m_token = Token::Text;
    }
    if (m_at + 1 < n && m_text[m_at + 1] == u'/')
        return endTag() ? m_token = Token::End : giveUp();
    // Comments, processing instructions, CDATA and a document type are left to the XML reader.
    return startTag() ? m_token = Token::Start : giveUp();
}

bool PlainXmlReader::readNextStartElement()
{
    for (;;) {
        switch (next()) {
        case Token::Start:
            return true;
        case Token::End:
        case Token::Done:
            return false;
        default:
            break;
        }
    }
}

void PlainXmlReader::skipCurrentElement()
{
    int depth = 1;
    while (depth) {
        switch (next()) {
        case Token::Start:
            ++depth;
            break;
        case Token::End:
            --depth;
            break;
        case Token::Done:
            return;
        default:
            break;
        }
    }
}

qint64 PlainXmlReader::lineNumber() const
{
    return QStringView(m_text).first(std::min(m_at, m_text.size())).count(u'\n') + 1;
}

QString PlainXmlReader::errorString() const
{
    return m_gaveUp ? QStringLiteral("Kein schlichtes XML") : QString();
}

void PlainXmlReader::readToEnd()
{
    while (next() != Token::Done) {
    }
}

QString PlainXmlReader::readElementText()
{
    if (m_token != Token::Start || m_gaveUp)
        return {};
    QString result;
    for (;;) {
        if (!m_pendingEnd && m_at < m_text.size() && m_text[m_at] != u'<') {
            if (!text(&result)) {
                giveUp();
                return result;
            }
            continue;
        }
        // Its end, or an element inside, which the XML reader takes for an error.
        if (next() != Token::End)
            giveUp();
        return result;
    }
}

} // namespace wp
