#include "platform/formats/TextDecode.h"

#include "platform/formats/Codepage.h"

#include <QStringDecoder>

namespace formats {

QString decodeText(const QByteArray &data)
{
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
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace formats
