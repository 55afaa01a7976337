#include "reportcards/ZLTextbauTBS.h"

#include "platform/formats/Codepage.h"
#include "reportcards/ZLTextbau.h"

#include <QIODevice>
#include <QtEndian>

namespace tbs {

namespace {

enum Tag : quint8 {
    ListEnd = 0x00,
    ListStart = 0x01,
    Int8 = 0x02,
    Int16 = 0x03,
    Int32 = 0x04,
    ShortAnsi = 0x06,
    LongAnsi = 0x0C,
    Utf16 = 0x12,
    Utf8 = 0x14,
};

void appendLE32(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

[[noreturn]] void broken()
{
    throw TBSFormatError(QStringLiteral("Die Textbausteindatei ist beschädigt oder unvollständig."));
}

QByteArray readExactly(QIODevice &in, qint64 n)
{
    // A length beyond what is left is a broken file, not a reason to allocate it.
    if (n < 0 || (!in.isSequential() && n > in.bytesAvailable()))
        broken();
    const QByteArray data = in.read(n);
    if (data.size() != n)
        broken();
    return data;
}

quint8 readByte(QIODevice &in)
{
    return quint8(readExactly(in, 1).at(0));
}

qint32 readLE32(QIODevice &in)
{
    return qFromLittleEndian<qint32>(readExactly(in, 4).constData());
}

quint8 peekByte(QIODevice &in)
{
    char c;
    if (in.peek(&c, 1) != 1)
        broken();
    return quint8(c);
}

}  // namespace

QByteArray encodeString(const QString &text)
{
    const QByteArray u = text.toUtf8();
    const qsizetype n = text.size();
    QByteArray out;
    if (u.size() < 2 * n) {
        bool high = false;
        for (char c : u)
            high = high || (quint8(c) >= 0x80);
        if (!high && u.size() <= 255) {
            out.append(char(ShortAnsi));
            out.append(char(quint8(u.size())));
        } else {
            out.append(char(high ? Utf8 : LongAnsi));
            appendLE32(out, qint32(u.size()));
        }
        out.append(u);
        return out;
    }
    out.append(char(Utf16));
    appendLE32(out, qint32(n));
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QByteArray encodeInt(qint32 value)
{
    QByteArray out;
    if (value >= -128 && value <= 127) {
        out.append(char(Int8));
        out.append(char(qint8(value)));
    } else if (value >= -32768 && value <= 32767) {
        out.append(char(Int16));
        char b[2];
        qToLittleEndian<qint16>(qint16(value), b);
        out.append(b, 2);
    } else {
        out.append(char(Int32));
        appendLE32(out, value);
    }
    return out;
}

QString readString(QIODevice &in)
{
    switch (readByte(in)) {
    case ShortAnsi:
        return formats::fromWindows1252(readExactly(in, readByte(in)));
    case LongAnsi:
        return formats::fromWindows1252(readExactly(in, readLE32(in)));
    case Utf8:
        return QString::fromUtf8(readExactly(in, readLE32(in)));
    case Utf16: {
        const qint32 n = readLE32(in);
        if (n < 0 || n > (1 << 29))
            broken();
        const QByteArray data = readExactly(in, qint64(n) * 2);
        QString s(n, Qt::Uninitialized);
        for (qint32 i = 0; i < n; ++i)
            s[i] = QChar(quint16(quint8(data[2 * i]) | (quint8(data[2 * i + 1]) << 8)));
        return s;
    }
    default:
        broken();
    }
}

qint32 readInt(QIODevice &in)
{
    switch (readByte(in)) {
    case Int8:
        return qint8(readByte(in));
    case Int16:
        return qFromLittleEndian<qint16>(readExactly(in, 2).constData());
    case Int32:
        return readLE32(in);
    default:
        broken();
    }
}

QByteArray encodeModule(const TZLTextbaustein &m)
{
    return encodeString(m.Code) + encodeString(m.Text) + encodeString(m.Bereich) + encodeInt(m.Wertung) +
           encodeInt(m.GruppeVon) + encodeInt(m.GruppeBis);
}

void write(QIODevice &out, const QList<TZLTextbaustein> &modules)
{
    QByteArray buffer = encodeString(header());
    buffer.append(char(ListStart));
    auto flush = [&](qsizetype atLeast) {
        if (buffer.size() < atLeast)
            return;
        if (out.write(buffer) != buffer.size())
            throw TBSFormatError(out.errorString());
        buffer.clear();
    };
    for (const TZLTextbaustein &m : modules) {
        if (m.Bereich == QLatin1String("*DEL*"))
            continue;
        buffer += encodeModule(m);
        flush(2048);
    }
    buffer.append(char(ListEnd));
    buffer += encodeString(QStringLiteral("ENDE"));
    flush(0);
}

QList<TZLTextbaustein> read(QIODevice &in)
{
    QString head;
    try {
        head = readString(in);
    } catch (const TBSFormatError &) {
        throw WrongHeader();
    }
    if (head != header())
        throw WrongHeader();
    if (readByte(in) != ListStart)
        broken();
    QList<TZLTextbaustein> modules;
    while (peekByte(in) != ListEnd) {
        TZLTextbaustein m;
        m.TBS_Load(in);
        modules << m;
    }
    readByte(in);
    readString(in);  // the trailer; its content is not compared
    return modules;
}

}  // namespace tbs

void TZLTextbaustein::TBS_Save(QIODevice &out) const
{
    const QByteArray data = tbs::encodeModule(*this);
    if (out.write(data) != data.size())
        throw TBSFormatError(out.errorString());
}

void TZLTextbaustein::TBS_Load(QIODevice &in)
{
    Clear();
    Code = tbs::readString(in);
    Text = tbs::readString(in);
    Bereich = tbs::readString(in);
    Wertung = tbs::readInt(in);
    GruppeVon = tbs::readInt(in);
    GruppeBis = tbs::readInt(in);
}
