/*
 * Builds the pupils, the filled class list and the name resolver that the list tests run on, and
 * turns results back into plain text for comparison. Texts come either straight from the prepared
 * objects or from the finished PDF. The PDF path cuts the file into numbered objects, unpacks
 * their streams, builds a glyph table for each font and then walks each page's content stream. The
 * reader looks for textual patterns instead of parsing PDF fully, so it depends on the way the
 * engine's PDF writer lays out its objects.
 */
#include "ReportFixtures.h"

#include "support/TestApp.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <zlib.h>

namespace kvtest {

// Rows come out class by class in the order given, which the grouped lists need. With perClass 0
// the source still has its columns but no rows.
std::unique_ptr<report::MemoryDataSource> pupils(const QStringList &classes, int perClass)
{
    auto source = std::make_unique<report::MemoryDataSource>(
        QStringLiteral("Schueler"),
        QStringList{QStringLiteral("ID"), QStringLiteral("Klasse"), QStringLiteral("Name"),
                    QStringLiteral("Vorname"), QStringLiteral("Geburtsdatum"), QStringLiteral("Geschlecht"),
                    QStringLiteral("Bemerkungen")});
    // The ID runs on across classes while the number in the names starts again: with 4 pupils per
    // class, the first of the second class has ID 5 and a name ending in _1.
    int id = 1;
    // The remainders keep each birth date valid: months run from 1 to 12 and days from 1 to 28.
    // Pupil 1 is born on 2 February and is "m", pupil 12 on 13 January and is "w".
    for (const QString &k : classes)
        for (int i = 1; i <= perClass; ++i, ++id)
            source->addRow({id, k, QStringLiteral("Name%1_%2").arg(k).arg(i),
                            QStringLiteral("Vorname%1").arg(i), QDate(2015, 1 + i % 12, 1 + i % 28),
                            i % 2 ? QStringLiteral("m") : QStringLiteral("w"), QString()});
    return source;
}

ClassList::ClassList(int perClass, const QStringList &classes)
{
    report.loadTemplate(report::sampleTemplateResource());
    source = pupils(classes, perClass);
    // The report gets a plain pointer, so this struct has to own the source for as long as the
    // report prepares pages.
    report.addDataSource(source.get());
    report.setResolver(programResolver());
}

report::Report::Resolver programResolver()
{
    return [](const QString &name, QVariant &value) {
        // The keys are written in lower case because the lookup lowers the asked name; a key with
        // a capital letter would not be found.
        static const QHash<QString, QString> known{
            {QStringLiteral("schule.schulname"), QStringLiteral("Grundschule am Park")},
            {QStringLiteral("auswahl.titel"), QStringLiteral("Alle Klassen")},
            {QStringLiteral("datum"), QStringLiteral("13.12.2026")},
            {QStringLiteral("pname"), QStringLiteral("Klarventa 7")},
        };
        const auto it = known.constFind(name.toLower());
        // For an unknown name the value is left untouched and false is returned, so the engine
        // goes on with its own values.
        if (it == known.constEnd())
            return false;
        value = *it;
        return true;
    };
}

QStringList preparedTexts(const report::PreparedReport &prepared)
{
    // One entry per page, also for a page without text. An empty text object still adds its line,
    // so tests can address lines by index.
    QStringList pages;
    for (const report::PreparedPage &p : prepared.pages) {
        QStringList texts;
        for (const report::PreparedObject &o : p.objects)
            if (o.kind == report::ObjectKind::Text)
                texts << o.text;
        pages << texts.join(QLatin1Char('\n'));
    }
    return pages;
}

QString reportFixture(const QString &name)
{
    return fixture(QStringLiteral("report/") + name);
}

void keepForLook(const QString &path)
{
    const QString folder = qEnvironmentVariable("KV_REPORT_KEEP");
    if (folder.isEmpty())
        return;
    const QString target = folder + QLatin1Char('/') + QFileInfo(path).fileName();
    // QFile::copy does not overwrite, so without this removal the result of an earlier run would
    // stay in the folder.
    QFile::remove(target);
    QFile::copy(path, target);
}

namespace {

// Unpacks zlib data of unknown size. It overloads zlib's own inflate, which the loop calls with a
// stream pointer.
QByteArray inflate(const QByteArray &data)
{
    QByteArray out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return out;
    // zlib's input pointer is not const by default, though the data is only read.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    char buffer[65536];
    int rc = Z_OK;
    // Each round adds at most 65536 bytes, so 150000 bytes take three rounds of 65536, 65536 and
    // 18928. The end of the stream, an error or input that runs out leaves Z_OK and ends the loop;
    // what was unpacked until then is returned.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, int(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// The dict is the raw text after "obj", and the stream holds the data already unpacked, or nothing
// for an object without one.
struct PdfObject {
    QByteArray dict;
    QByteArray stream;
};

// Finds objects by scanning for "n 0 obj" instead of reading the cross-reference table. If a
// number occurs twice, the later object replaces the earlier one.
QHash<int, PdfObject> readObjects(const QByteArray &pdf)
{
    QHash<int, PdfObject> objects;
    static const QRegularExpression head(QStringLiteral("(\\d+) 0 obj"));
    int pos = 0;
    for (;;) {
        // Latin-1 turns each byte into one character, so offsets in the match are also offsets in
        // the byte array.
        const QRegularExpressionMatch m = head.match(QString::fromLatin1(pdf), pos);
        if (!m.hasMatch())
            break;
        const int start = int(m.capturedEnd());
        const int end = pdf.indexOf("endobj", start);
        if (end < 0)
            break;
        PdfObject o;
        const int s = pdf.indexOf("stream", start);
        // The keyword must lie before this object's end, or it belongs to a later object, and it
        // must not be the tail of "endstream".
        if (s >= 0 && s < end && pdf.mid(s - 3, 3) != "end") {
            o.dict = pdf.mid(start, s - start);
            // Skips the six letters of "stream" and the line break after them; a break left in
            // front would spoil the unpacking.
            int dataStart = s + 6;
            if (pdf.at(dataStart) == '\r')
                ++dataStart;
            if (pdf.at(dataStart) == '\n')
                ++dataStart;
            const int dataEnd = pdf.lastIndexOf("endstream", end);
            QByteArray raw = pdf.mid(dataStart, dataEnd - dataStart);
            o.stream = o.dict.contains("/FlateDecode") ? inflate(raw) : raw;
        } else {
            o.dict = pdf.mid(start, end - start);
        }
        objects.insert(m.captured(1).toInt(), o);
        // Going on behind the object keeps digits within its data from being taken for a new
        // object.
        pos = end;
    }
    return objects;
}

// Number of the object that a key refers to: "/Contents 12 0 R" gives 12. The result is -1 when
// the key is absent or something other than a reference follows it.
int ref(const QByteArray &dict, const char *key)
{
    static const QRegularExpression r(QStringLiteral("\\s*(\\d+) 0 R"));
    const int k = dict.indexOf(key);
    if (k < 0)
        return -1;
    const QRegularExpressionMatch m =
        r.match(QString::fromLatin1(dict), k + int(qstrlen(key)), QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// glyph code -> text, from a ToUnicode map (bfchar and bfrange entries)
QHash<uint, QString> toUnicode(const QByteArray &cmap)
{
    QHash<uint, QString> map;
    // Every four hex digits are one UTF-16 unit, so "00410042" becomes "AB"; a shorter rest is
    // dropped.
    auto hexText = [](const QByteArray &hex) {
        QString s;
        for (int i = 0; i + 4 <= hex.size(); i += 4)
            s += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
        return s;
    };
    static const QRegularExpression bfchar(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    // Groups 1 and 2 are the first and last code. Group 4 is a single start text, group 5 the
    // content of a bracketed list.
    static const QRegularExpression bfrange(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    const QString text = QString::fromLatin1(cmap);
    int pos = 0;
    while ((pos = text.indexOf(QLatin1String("beginbf"), pos)) >= 0) {
        const bool range = text.mid(pos, 12) == QLatin1String("beginbfrange");
        const int end = text.indexOf(QLatin1String("endbf"), pos);
        const QString block = text.mid(pos, end - pos);
        if (range) {
            auto it = bfrange.globalMatch(block);
            while (it.hasNext()) {
                const auto m = it.next();
                const uint lo = m.captured(1).toUInt(nullptr, 16), hi = m.captured(2).toUInt(nullptr, 16);
                // The last character counts up with the code: <0003> <0005> <0041> maps 3 to A, 4
                // to B and 5 to C.
                if (!m.captured(4).isEmpty()) {
                    const QString base = hexText(m.captured(4).toLatin1());
                    for (uint c = lo; c <= hi && !base.isEmpty(); ++c)
                        map.insert(c, QString(base.left(base.size() - 1)) +
                                          QChar(char16_t(base.back().unicode() + (c - lo))));
                } else {
                    // In the list form each code from the first on gets its own text.
                    static const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]+)>"));
                    auto items = item.globalMatch(m.captured(5));
                    uint c = lo;
                    while (items.hasNext())
                        map.insert(c++, hexText(items.next().captured(1).toLatin1()));
                }
            }
        } else {
            auto it = bfchar.globalMatch(block);
            while (it.hasNext()) {
                const auto m = it.next();
                map.insert(m.captured(1).toUInt(nullptr, 16), hexText(m.captured(2).toLatin1()));
            }
        }
        pos = end;
    }
    return map;
}

} // namespace

QStringList pdfPageTexts(const QByteArray &pdf)
{
    const QHash<int, PdfObject> objects = readObjects(pdf);
    // Font resource name -> glyph map, over all fonts of the file.
    QHash<QByteArray, QHash<uint, QString>> fonts;
    static const QRegularExpression fontRef(QStringLiteral("/(F\\d+|FT\\d+|[A-Za-z]+\\d*)\\s+(\\d+) 0 R"));
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // Wanted are dictionaries that list fonts as resources; the font objects themselves also
        // contain "/Font" and are passed over.
        if (!it->dict.contains("/Font") || it->dict.contains("/Type /Font") ||
            it->dict.contains("/Type/Font"))
            continue;
        const int fontStart = it->dict.indexOf("/Font");
        auto m = fontRef.globalMatch(QString::fromLatin1(it->dict.mid(fontStart + 5)));
        while (m.hasNext()) {
            const auto f = m.next();
            const PdfObject font = objects.value(f.captured(2).toInt());
            const int cmap = ref(font.dict, "/ToUnicode");
            // References that are not fonts, or fonts without a text map, have no such entry and
            // are left out.
            if (cmap >= 0)
                fonts.insert(f.captured(1).toLatin1(), toUnicode(objects.value(cmap).stream));
        }
    }
    QStringList pages;
    QList<int> pageIds;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it->dict.contains("/Type /Page") && !it->dict.contains("/Type /Pages"))
            pageIds << it.key();
    // The hash has no order, so the pages are taken by rising object number. That is the page
    // order as long as the writer numbers its pages in sequence.
    std::sort(pageIds.begin(), pageIds.end());
    // A token is a font change (group 1), a hex string (group 2) or an operator (group 3), read in
    // the order of the stream.
    static const QRegularExpression tokens(
        QStringLiteral("/([A-Za-z0-9]+)\\s+[\\d.]+\\s+Tf|<([0-9A-Fa-f]*)>|(T\\*|Td|TD|Tm|TJ|Tj|ET)"));
    for (int id : pageIds) {
        const int contents = ref(objects.value(id).dict, "/Contents");
        const QString stream = QString::fromLatin1(objects.value(contents).stream);
        QString text;
        QHash<uint, QString> font;
        auto it = tokens.globalMatch(stream);
        while (it.hasNext()) {
            const auto m = it.next();
            if (!m.captured(1).isEmpty()) {
                // The font holds until the next change. An unknown name gives an empty table, and
                // its glyphs then add no text.
                font = fonts.value(m.captured(1).toLatin1());
            } else if (!m.captured(2).isNull() && m.capturedLength(0) > 0 &&
                       m.captured(0).startsWith(QLatin1Char('<'))) {
                const QString hex = m.captured(2);
                for (int i = 0; i + 4 <= hex.size(); i += 4)
                    text += font.value(hex.mid(i, 4).toUInt(nullptr, 16));
            } else if (m.captured(3) == QLatin1String("ET")) {
                // The end of a text object becomes a line break, which keeps separately drawn
                // texts apart.
                text += QLatin1Char('\n');
            }
        }
        // The PDF writer maps the space glyph to a tab.
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        pages << text;
    }
    return pages;
}

} // namespace kvtest
