#pragma once
// A pull reader for the plain XML this program writes itself, several times
// quicker than QXmlStreamReader on a stored card. For the calls it offers it gives
// exactly the answers QXmlStreamReader gives, as long as it vouches for the text:
// anything outside the plain form (comments, processing instructions, a document
// type, CDATA, character references, entities beyond the five named ones,
// namespaces, names outside ASCII, attribute values the reader would normalise,
// carriage returns, text it cannot decode) makes it give up. gaveUp() is then true,
// every read answers "nothing more", and the caller reads the text again with
// QXmlStreamReader. Malformed XML makes it give up too, so that the full reader
// reports it.

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace wp {

class PlainXmlReader {
public:
    class Attribute {
    public:
        Attribute() = default;
        Attribute(QStringView name, QStringView value) : n(name), v(value) {}
        QStringView name() const { return n; }
        QStringView value() const { return v; }

    private:
        QStringView n, v;
    };

    class Attributes : public QVarLengthArray<Attribute, 8> {
    public:
        QStringView value(QLatin1StringView name) const;
        bool hasAttribute(QLatin1StringView name) const;
    };

    // The declaration `<?xml version="1.0" encoding="UTF-8"?>` must begin the text.
    explicit PlainXmlReader(const QByteArray &utf8);

    bool readNextStartElement();
    void skipCurrentElement();
    QString readElementText();
    QStringView name() const { return m_name; }
    QStringView qualifiedName() const { return m_name; } // no prefixes are read here
    qint64 lineNumber() const;
    QString errorString() const;
    const Attributes &attributes() const { return m_attributes; }
    // Reads on to the end of the text: nothing but space may follow the root element.
    void readToEnd();
    bool hasError() const { return m_gaveUp; }
    bool gaveUp() const { return m_gaveUp; }

private:
    enum class Token { None, Start, End, Text, Done };

    Token next();
    Token giveUp();
    bool startTag();
    bool endTag();
    void closeElement();
    bool text(QString *into);
    qsizetype readName(qsizetype at, QStringView &name) const;

    QString m_text;
    qsizetype m_at = 0;
    QVarLengthArray<QStringView, 32> m_open;
    QStringView m_name;
    Attributes m_attributes;
    bool m_pendingEnd = false; // a tag closed itself: its end comes next
    bool m_rootDone = false;
    bool m_gaveUp = false;
    Token m_token = Token::None;
};

} // namespace wp
