/*
 * Converts between Unicode strings and Windows-1252 bytes, and decodes files whose encoding is not
 * known in advance. Both directions share one table for 0x80 to 0x9F and copy the other codes
 * unchanged.
 */
#include "platform/formats/Codepage.h"

#include <QStringDecoder>

namespace formats {

namespace {
// Windows-1252 in 0x80..0x9F; the rest of the code page is Latin-1.
// 0xFFFD marks the five unassigned codes.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};
}  // namespace

QByteArray toWindows1252(const QString &text, bool *lossless)
{
    QByteArray out;
    out.reserve(text.size());
    if (lossless)
        *lossless = true;
    // Runs over UTF-16 units, so a character stored as a surrogate pair becomes two question
    // marks.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        int code = -1;
        for (int i = 0; i < 32 && code < 0; ++i) {
            // The second test keeps U+FFFD in the text from matching an unassigned slot. The euro
            // sign 0x20AC is found at index 0 and gives 0x80.
            if (Cp1252High[i] == u && u != 0xFFFD)
                code = 0x80 + i;
        }
        if (code < 0) {
            out.append('?');
            if (lossless)
                *lossless = false;
        } else {
            out.append(char(code));
        }
    }
    return out;
}

QString fromWindows1252(const QByteArray &data)
{
    QString out;
    out.reserve(data.size());
    for (char c : data) {
        const uchar b = uchar(c);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(Cp1252High[b - 0x80]) : QChar(b));
    }
    return out;
}

// A lone 0xFC, "ü" in Windows-1252, is invalid UTF-8, so the whole text is decoded again as
// Windows-1252.
QString fromUtf8OrWindows1252(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        return fromWindows1252(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

}  // namespace formats
