/*
 * Turns text modules into tagged, length-prefixed values and back. The encode functions build byte
 * arrays, which write() strings together between header, list marks and trailer. All reading goes
 * through Cursor, either over a whole stream held in memory, as read() does, or over a device from
 * which it draws just the bytes of the current value. A value that is cut short or carries an
 * unexpected tag ends in a TBSFormatError, so callers get no partial list.
 */
#include "reportcards/ZLTextbauTBS.h"

#include "platform/formats/Codepage.h"
#include "platform/formats/TextDecode.h"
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

}  // namespace

// UTF-8 is used only when it takes fewer bytes than two per UTF-16 unit. "Note" has 4 bytes
// against 8 and no high byte, so it becomes tag 0x06, length byte 4 and the text. "für" has 4
// against 6 but a high byte, so it gets tag 0x14 and a 32-bit length. "ü" has 2 against 2 and
// falls through to UTF-16, as does the empty string, which becomes tag 0x12 with the count 0.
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

// The smallest of three widths that holds the value: 127 becomes 02 7F, while 128 no longer fits a
// signed byte and becomes 03 80 00.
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

namespace {

// Reads the values of a stream: from bytes held in memory, or value by value from a
// device, taking from it only what each value needs. Every length is checked against
// what is left.
class Cursor {
public:
    explicit Cursor(const QByteArray &data) : buf(data) {}
    explicit Cursor(QIODevice &device) : source(&device) {}

    // Returns a pointer into buf and moves past the n bytes. The pointer holds only until the next
    // take(), which may replace buf through pull(), so callers copy or convert the bytes first.
    const char *take(qint64 n)
    {
        if (n < 0)
            broken();
        if (n > left())
            pull(n - left());
        const char *at = buf.constData() + off;
        off += n;
        return at;
    }
    quint8 byte() { return quint8(*take(1)); }
    // Looks only at bytes already in buf and does not pull from a device, so it suits a cursor
    // over the whole stream, as in read().
    quint8 peek() const
    {
        if (left() == 0)
            broken();
        return quint8(buf.at(off));
    }
    qint32 le32() { return qFromLittleEndian<qint32>(take(4)); }
    qint64 left() const { return buf.size() - off; }

    QString ansi(qint64 n)
    {
        const char *s = take(n);
        // Outside 0x80 to 0x9F the code page is Latin-1.
        for (qint64 i = 0; i < n; ++i)
            if (quint8(s[i]) >= 0x80 && quint8(s[i]) < 0xA0)
                return formats::fromWindows1252(QByteArray(s, n));
        return QString::fromLatin1(s, n);
    }

    QString string()
    {
        switch (byte()) {
        case ShortAnsi:
            return ansi(byte());
        case LongAnsi:
            return ansi(le32());
        case Utf8: {
            const qint32 n = le32();
            return QString::fromUtf8(take(n), n);
        }
        case Utf16: {
            // This length counts UTF-16 units, not bytes. The bound keeps the doubled value, at
            // most 2^30 bytes, within what the following take() and the QString can handle.
            const qint32 n = le32();
            if (n < 0 || n > (1 << 29))
                broken();
            const char *data = take(qint64(n) * 2);
            QString s(n, Qt::Uninitialized);
            for (qint32 i = 0; i < n; ++i)
                s[i] = QChar(quint16(quint8(data[2 * i]) | (quint8(data[2 * i + 1]) << 8)));
            return s;
        }
        default:
            broken();
        }
    }

    qint32 integer()
    {
        switch (byte()) {
        case Int8:
            return qint8(byte());
        case Int16:
            return qFromLittleEndian<qint16>(take(2));
        case Int32:
            return le32();
        default:
            broken();
        }
    }

    // The order must match encodeModule(), since the values carry a type tag but no name. After an
    // exception m keeps the fields read so far.
    void module(TZLTextbaustein &m)
    {
        m.Clear();
        m.Code = string();
        m.Text = string();
        m.Bereich = string();
        m.Wertung = integer();
        m.GruppeVon = integer();
        m.GruppeBis = integer();
    }

private:
    void pull(qint64 n)
    {
        // A length beyond what is left is a broken file, not a reason to allocate it.
        if (!source || (!source->isSequential() && n > source->bytesAvailable()))
            broken();
        const QByteArray more = source->read(n);
        if (more.size() != n)
            broken();
        // The unread rest stays in front of the new bytes, so a value split between buffer and
        // device comes out in one piece.
        buf = buf.mid(off) + more;
        off = 0;
    }

    QIODevice *source = nullptr;
    QByteArray buf;
    qint64 off = 0;
};

}  // namespace

// The temporary cursor pulls exactly one value's bytes, so nothing read ahead is lost with it and
// the next call continues at the following value.
QString readString(QIODevice &in)
{
    return Cursor(in).string();
}

qint32 readInt(QIODevice &in)
{
    return Cursor(in).integer();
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
    // Collects modules until at least 2048 bytes are waiting, which spares the device many small
    // writes; flush(0) at the end writes whatever is left, however short.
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
    // The whole stream at once: reading value by value from a file costs a system call per value.
    // A file from outside past the bound is refused before it is read.
    const std::optional<QByteArray> whole = formats::readForeignFile(in);
    if (!whole)
        throw TBSFormatError(formats::foreignFileTooLargeText());
    const QByteArray &data = *whole;
    Cursor c(data);
    QString head;
    try {
        head = c.string();
    } catch (const TBSFormatError &) {
        // A first value that cannot be read as a string at all means the same to the caller as a
        // different header: not a stream of this kind.
        throw WrongHeader();
    }
    if (head != header())
        throw WrongHeader();
    if (c.byte() != ListStart)
        broken();
    QList<TZLTextbaustein> modules;
    // A module begins with its code, whose string tag is never 0x00, so a zero byte at this place
    // can only be the end of the list.
    while (c.peek() != ListEnd) {
        modules.emplace_back();
        c.module(modules.back());
    }
    c.byte();
    c.string();  // the trailer; its content is not compared
    return modules;
}

}  // namespace tbs

void TZLTextbaustein::TBS_Save(QIODevice &out) const
{
    const QByteArray data = tbs::encodeModule(*this);
    if (out.write(data) != data.size())
        throw TBSFormatError(out.errorString());
}

// Reads one bare module, the counterpart of TBS_Save(): neither of them handles the header, list
// marks or trailer.
void TZLTextbaustein::TBS_Load(QIODevice &in)
{
    tbs::Cursor(in).module(*this);
}
