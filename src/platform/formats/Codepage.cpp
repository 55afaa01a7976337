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
// Code page 850 from 0x80 to 0xFF.
constexpr char16_t Cp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// One code per character: bytes below 0x80 (and what keeps its own code) as
// they are, the others by the table from 0x80; "?" for the rest.
template <typename Direct>
QByteArray encode(const QString &text, bool *lossless, const char16_t *high, int count, Direct direct)
{
    QByteArray out;
    out.reserve(text.size());
    if (lossless)
        *lossless = true;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (direct(u)) {
            out.append(char(u));
            continue;
        }
        int code = -1;
        for (int i = 0; i < count && code < 0; ++i)
            if (high[i] == u && u != 0xFFFD)
                code = 0x80 + i;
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
}  // namespace

QByteArray toCodepage850(const QString &text, bool *lossless)
{
    return encode(text, lossless, Cp850High, 128, [](char16_t u) { return u < 0x80; });
}

QString fromCodepage850(const QByteArray &data)
{
    QString out;
    out.reserve(data.size());
    for (char c : data) {
        const uchar b = uchar(c);
        out.append(b >= 0x80 ? QChar(Cp850High[b - 0x80]) : QChar(b));
    }
    return out;
}

QByteArray toWindows1252(const QString &text, bool *lossless)
{
    return encode(text, lossless, Cp1252High, 32, [](char16_t u) { return u < 0x80 || (u >= 0xA0 && u <= 0xFF); });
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

QByteArray toWindows1252OrUtf8(const QString &text)
{
    bool lossless = true;
    QByteArray ansi = toWindows1252(text, &lossless);
    return lossless ? ansi : QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace formats
