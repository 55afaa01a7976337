/*
 * Takes files from elsewhere from raw bytes to text, and from text to lines or to the fields of
 * delimited records. Reading is bounded, decoding goes by the byte order mark if there is one, and
 * splitting accepts all three kinds of line end. The functions keep no state between calls.
 */
#include "platform/formats/TextDecode.h"

#include "platform/formats/Codepage.h"

#include <QIODevice>
#include <QStringDecoder>

namespace formats {

std::optional<QByteArray> readForeignFile(QIODevice &in)
{
    // A file's size is known before its first byte is read; a stream is read in
    // pieces only as far as the bound.
    if (!in.isSequential())
        return in.size() - in.pos() > MaxForeignFileBytes ? std::nullopt : std::optional<QByteArray>(in.readAll());
    QByteArray data;
    // Pieces are 1 MiB, so at most one piece beyond the bound is held before giving up. Exactly
    // MaxForeignFileBytes is still accepted.
    for (QByteArray piece = in.read(1 << 20); !piece.isEmpty(); piece = in.read(1 << 20)) {
        data += piece;
        if (data.size() > MaxForeignFileBytes)
            return std::nullopt;
    }
    return data;
}

QString decodeText(const QByteArray &data)
{
    // Skips the mark's bytes, which would otherwise stand as an invisible character at the start
    // of the text.
    auto mit = [&data](QStringDecoder::Encoding e, int bom) {
        QStringDecoder d(e, QStringDecoder::Flag::Stateless);
        return QString(d.decode(data.mid(bom)));
    };
    if (data.startsWith("\xEF\xBB\xBF"))
        return mit(QStringDecoder::Utf8, 3);
    if (data.startsWith("\xFF\xFE"))
        return mit(QStringDecoder::Utf16LE, 2);
    if (data.startsWith("\xFE\xFF"))
        return mit(QStringDecoder::Utf16BE, 2);
    return fromUtf8OrWindows1252(data);
}

QStringList decodeTextLines(const QByteArray &data)
{
    QString text = decodeText(data);
    // The pair must go first; otherwise its carriage return would become a line end of its own and
    // every line be followed by an empty one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    // Drops one line end only: "a\n" gives one line, "a\n\n" gives "a" and an empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QList<QStringList> delimitedRecords(const QString &text, const QString &separators)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;   // inside a quoted part of the field
    // Keeps a line end at the close of the text from adding an empty record, while a blank line in
    // between does give a record with one empty field.
    bool started = false;  // the record has a character or a separator
    const auto endRecord = [&] {
        record << field;
        records << record;
        record.clear();
        field.clear();
        started = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes separators and line ends are plain text, and a doubled quote stands for
        // one: "b;""c" in quotes gives b;"c as the field.
        if (quoted) {
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field += text.at(++i);
            else
                quoted = false;
            continue;
        }
        // Quotes may open in the middle of a field, so ab"c;d" gives abc;d.
        if (c == QLatin1Char('"')) {
            quoted = true;
            started = true;
        } else if (separators.contains(c)) {
            record << field;
            field.clear();
            started = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
        } else {
            field += c;
            started = true;
        }
    }
    // The last record may lack a line end. A quote left open runs to the end of the text, and its
    // field is kept.
    if (started || !record.isEmpty())
        endRecord();
    return records;
}

} // namespace formats
