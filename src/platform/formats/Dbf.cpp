/*
 * Reads dBase tables with their memo files into rows of strings and writes such rows back as a
 * .dbf and, where needed, a .dbt file. readDbf loads the whole file, checks the header, field
 * descriptors and sizes against each other, and only then cuts records by the computed offsets,
 * fetching memo texts through memoLesen. writeDbf goes the other way: it normalises the fields,
 * builds table and memo in memory and writes both at the end. The code page chosen at the start
 * applies to all texts of a table, and dbfCodepageFor helps a caller pick one before writing.
 */
#include "platform/formats/Dbf.h"
#include "platform/os/PrivateFiles.h"

#include "platform/formats/Codepage.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace formats {

namespace {
constexpr int HeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr int MemoBlock = 512;
constexpr uchar LanguageDriverGerman850 = 16;
constexpr uchar LanguageDriverAnsi1252 = 0x57;
constexpr uchar VersionIV = 0x03;
constexpr uchar VersionIVMemo = 0x8B;

// Always returns false, so a failing function can store its message and leave in one statement;
// error may be null.
bool dbfFehler(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Reads little-endian on any host and at any alignment, but does not check bounds: the caller must
// know that four bytes exist from at onwards.
quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

void put16(QByteArray &b, qsizetype at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

// The memo file beside the table, found in any letter case of its name (older
// programs wrote "TB.DBT" beside "tb.dbf").
QString memoDatei(const QString &dbfPath)
{
    const QFileInfo info(dbfPath);
    const QDir dir = info.absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files))
        if (QFileInfo(name).completeBaseName().compare(info.completeBaseName(), Qt::CaseInsensitive) == 0 &&
            QFileInfo(name).suffix().compare(QLatin1String("dbt"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    // An empty path tells readDbf that the memo file is missing.
    return {};
}

// One memo by block number: the dBase IV layout (FF FF 08 00, length) or the
// dBase III one (text up to 1A 1A).
using Decoder = QString (*)(const QByteArray &);

// Block 0 is the memo file's header and never a text. With 512-byte blocks, block 3 starts at byte
// 1536; the product is formed in 64 bits so that a large block number cannot overflow before the
// range check.
bool memoLesen(const QByteArray &memo, quint32 block, int blockSize, qint64 maxBytes, Decoder dekodieren, QString &out,
               QString *error)
{
    const qint64 start = qint64(block) * blockSize;
    if (block == 0 || start >= memo.size())
        return dbfFehler(error, QStringLiteral("Ein Textfeld verweist auf einen Block au\u00DFerhalb der Memodatei."));
    if (start + 8 <= memo.size() && uchar(memo[start]) == 0xFF && uchar(memo[start + 1]) == 0xFF &&
        uchar(memo[start + 2]) == 0x08 && uchar(memo[start + 3]) == 0x00) {
        const quint32 len = u32(memo, start + 4);
        // The stored length includes the 8 header bytes, so a text of 5 bytes has 13 here. The
        // test for less than 8 must come first, because len is unsigned and len - 8 would wrap to
        // a huge value.
        if (len < 8 || len - 8 > maxBytes || start + len > memo.size())
            return dbfFehler(error, QStringLiteral("Die Memodatei ist besch\u00E4digt (L\u00E4nge eines Textes)."));
        out = dekodieren(memo.mid(start + 8, len - 8));
        return true;
    }
    // The first 1A ends the text; without one it runs to the end of the file.
    qsizetype end = memo.indexOf("\x1A", start);
    if (end < 0)
        end = memo.size();
    if (end - start > maxBytes)
        return dbfFehler(error, QStringLiteral("Die Memodatei ist besch\u00E4digt (L\u00E4nge eines Textes)."));
    out = dekodieren(memo.mid(start, end - start));
    return true;
}
} // namespace

// Returns the first match if a name occurs twice, and -1 if there is none.
int DbfTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The names are alternatives in order of preference: the first one that exists as a field wins,
// even if its value is empty. found therefore separates a missing column from an empty value, and
// a row too short for the field yields an empty string.
QString DbfTable::firstValue(const QStringList &row, std::initializer_list<const char *> names, bool *found) const
{
    for (const char *n : names) {
        const int i = fieldIndex(QLatin1String(n));
        if (i >= 0) {
            if (found)
                *found = true;
            return row.value(i);
        }
    }
    if (found)
        *found = false;
    return {};
}

// The fixed name that writeDbf uses; readDbf searches the directory through memoDatei instead.
// Only the last suffix is replaced, so "a.b.dbf" gives "a.b.dbt".
QString dbfMemoPath(const QString &dbfPath)
{
    const QFileInfo info(dbfPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".dbt"));
}

// Empties table first and fills it while reading. After a failure it may still hold fields, so
// callers must go by the return value. Deleted records are left out, so there can be fewer rows
// than the header announces.
bool readDbf(const QString &path, DbfTable &table, QString *error, const DbfLimits &limits)
{
    table = DbfTable();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return dbfFehler(error, QStringLiteral("Die Datei kann nicht gelesen werden: ") + f.errorString());
    const QByteArray data = f.readAll();
    const QString kaputt = QStringLiteral("Die Datei ist keine lesbare dBase-Tabelle");
    // The smallest header is 32 bytes plus the 0x0D that ends the field list.
    if (data.size() < HeaderSize + 1)
        return dbfFehler(error, kaputt + QStringLiteral(" (zu kurz)."));
    const uchar version = uchar(data[0]);
    // dBase III/IV/5 tables with or without memo, also as other programs write them.
    if ((version & 0x07) != 0x03 && version != 0x04 && version != 0x30 && version != 0x31)
        return dbfFehler(error, kaputt + QStringLiteral(" (unbekannte Version)."));
    const quint32 anzahl = u32(data, 4);
    const int kopf = u16(data, 8);
    const int satz = u16(data, 10);
    // The header length bounds the descriptor loop below, so it must lie inside the data. A record
    // needs at least the one byte of its deletion flag.
    if (kopf < HeaderSize + 1 || kopf > data.size() || satz < 1)
        return dbfFehler(error, kaputt + QStringLiteral(" (Kopf besch\u00E4digt)."));
    // The language driver names the code page; Windows-1252 tables say so, every
    // other value is read as the OEM code page of German dBase programs.
    const uchar treiber = uchar(data[29]);
    // An explicit choice by the caller overrides the file; the language driver byte counts only
    // with FromFile.
    const bool ansi = limits.codepage == DbfCodepage::Windows1252 ||
                      (limits.codepage == DbfCodepage::FromFile && (treiber == LanguageDriverAnsi1252 || treiber == 0x03));
    const Decoder dekodieren = ansi ? &fromWindows1252 : &fromCodepage850;
    if (anzahl > quint32(limits.records))
        return dbfFehler(error, QStringLiteral("Die Tabelle hat zu viele Datens\u00E4tze."));
    QList<int> offsets;
    // Starts at 1 because each record begins with its deletion flag. Fields of 20 and 5 bytes get
    // offsets 1 and 21, and the sum 26 has to equal the record length in the header.
    int summe = 1;
    for (qsizetype at = HeaderSize; at + DescriptorSize <= kopf && uchar(data[at]) != 0x0D; at += DescriptorSize) {
        DbfField feld;
        QByteArray name = data.mid(at, 11);
        // A shorter name ends at a NUL, and whatever follows it in the 11 bytes is ignored.
        const qsizetype nul = name.indexOf('\0');
        if (nul >= 0)
            name.truncate(nul);
        feld.name = QString::fromLatin1(name).trimmed();
        feld.type = char(QChar::fromLatin1(data[at + 11]).toUpper().toLatin1());
        // For a character field, length byte 44 with decimal byte 1 makes 44 + 256 = 300 bytes.
        feld.length = uchar(data[at + 16]);
        feld.decimals = uchar(data[at + 17]);
        // Character fields longer than 255 keep the high byte in the decimal count.
        if (feld.type == 'C' && feld.decimals > 0)
            feld.length += feld.decimals * 256;
        if (feld.length <= 0)
            return dbfFehler(error, kaputt + QStringLiteral(" (Feld ohne L\u00E4nge)."));
        offsets << summe;
        summe += feld.length;
        table.fields << feld;
    }
    // If the sum differed from the record length, the offsets would cut values at the wrong
    // places.
    if (table.fields.isEmpty() || summe != satz)
        return dbfFehler(error, kaputt + QStringLiteral(" (Feldbeschreibung besch\u00E4digt)."));
    // Calculated in 64 bits. Once this holds, each record lies within data, and the loop below can
    // index it without further checks.
    if (qint64(kopf) + qint64(anzahl) * satz > data.size())
        return dbfFehler(error, kaputt + QStringLiteral(" (Datei unvollst\u00E4ndig)."));

    bool memoFelder = false;
    for (const DbfField &feld : std::as_const(table.fields))
        memoFelder = memoFelder || feld.type == 'M';
    QByteArray memo;
    int blockSize = MemoBlock;
    if (memoFelder) {
        QFile m(memoDatei(path));
        if (m.fileName().isEmpty() || !m.open(QIODevice::ReadOnly))
            return dbfFehler(error, QStringLiteral("Die Memodatei (.dbt) zur Tabelle fehlt."));
        memo = m.readAll();
        // The header block must be complete before the block size at byte 20 is read.
        if (memo.size() < MemoBlock)
            return dbfFehler(error, QStringLiteral("Die Memodatei ist besch\u00E4digt (zu kurz)."));
        // dBase IV keeps its block size in the header; dBase III always uses 512.
        const int angegeben = u16(memo, 20);
        if (version == VersionIVMemo && angegeben >= 64 && angegeben % 64 == 0)
            blockSize = angegeben;
    }

    for (quint32 r = 0; r < anzahl; ++r) {
        // With two fields the header is usually 32 + 64 + 1 = 97 bytes; at 26 bytes a record,
        // record 2 then starts at 97 + 52 = 149.
        const qsizetype at = kopf + qsizetype(r) * satz;
        if (data[at] == '*')
            continue;
        QStringList row;
        for (int i = 0; i < table.fields.size(); ++i) {
            const DbfField &feld = table.fields.at(i);
            const QByteArray roh = data.mid(at + offsets.at(i), feld.length);
            QString wert;
            switch (feld.type) {
            case 'M': {
                bool ok = false;
                // The block number is stored as decimal digits. A blank field does not convert and
                // stays an empty text, which is not an error.
                const quint32 block = QString::fromLatin1(roh).trimmed().toUInt(&ok);
                if (ok && block > 0 && !memoLesen(memo, block, blockSize, limits.memoBytes, dekodieren, wert, error)) {
                    // One damaged memo rejects the whole table, so that no caller gets rows with
                    // texts silently missing.
                    table = DbfTable();
                    return false;
                }
                break;
            }
            case 'L': {
                const char c = char(QChar::fromLatin1(roh.isEmpty() ? ' ' : roh[0]).toUpper().toLatin1());
                // T and Y become "T", F and N become "F"; anything else, such as "?" or a blank,
                // becomes an empty string for unknown.
                wert = (c == 'T' || c == 'Y') ? QStringLiteral("T") : (c == 'F' || c == 'N') ? QStringLiteral("F") : QString();
                break;
            }
            default:
                wert = dekodieren(roh).trimmed();
                break;
            }
            row << wert;
        }
        table.rows << row;
    }
    return true;
}

// Tests each row in both code pages and prefers 850. Windows-1252 is chosen only if 850 would lose
// characters and 1252 loses none. If both lose some, the result is 850 and lossyRows gets the
// indexes of the rows it cannot hold; with Windows-1252 as the result lossyRows is not touched.
DbfCodepage dbfCodepageFor(const DbfTable &table, QList<int> *lossyRows)
{
    QList<int> oem, ansi;
    for (int i = 0; i < table.rows.size(); ++i) {
        const QString all = table.rows.at(i).join(QString());
        bool ok = true;
        toCodepage850(all, &ok);
        if (!ok)
            oem << i;
        // ok needs no reset, because toWindows1252 sets it to true before converting.
        toWindows1252(all, &ok);
        if (!ok)
            ansi << i;
    }
    if (!oem.isEmpty() && ansi.isEmpty())
        return DbfCodepage::Windows1252;
    if (lossyRows)
        *lossyRows = oem;
    return DbfCodepage::Oem850;
}

// Field types and lengths are adapted to the format instead of being rejected, so a value may be
// shortened although the call succeeds. lossless reports only characters the code page lacks in
// text and memo values, not cuts or changes to field names.
bool writeDbf(const QString &path, const DbfTable &table, QString *error, bool *lossless, DbfCodepage codepage)
{
    const bool ansi = codepage == DbfCodepage::Windows1252;
    const auto kodieren = ansi ? &toWindows1252 : &toCodepage850;
    if (lossless)
        *lossless = true;
    if (table.fields.isEmpty() || table.fields.size() > 255)
        return dbfFehler(error, QStringLiteral("Eine dBase-Tabelle braucht 1 bis 255 Felder."));
    // A copy, so the caller's field definitions stay as they were.
    QList<DbfField> felder = table.fields;
    bool memoFelder = false;
    int satz = 1;
    for (DbfField &feld : felder) {
        // Ten characters leave a closing NUL in the 11-byte name slot.
        feld.name = feld.name.left(10);
        switch (feld.type) {
        case 'L': feld.length = 1; feld.decimals = 0; break;
        case 'M': feld.length = 10; feld.decimals = 0; memoFelder = true; break;
        case 'D': feld.length = 8; feld.decimals = 0; break;
        case 'N':
        case 'F': feld.length = qBound(1, feld.length, 20); break;
        // Any other type is written as a character field of at most 254 bytes.
        default: feld.type = 'C'; feld.length = qBound(1, feld.length, 254); feld.decimals = 0; break;
        }
        satz += feld.length;
    }
    if (satz > 65535)
        return dbfFehler(error, QStringLiteral("Die Datens\u00E4tze sind zu lang f\u00FCr eine dBase-Tabelle."));
    const int kopf = HeaderSize + DescriptorSize * int(felder.size()) + 1;
    QByteArray out(kopf, '\0');
    const QDate heute = QDate::currentDate();
    out[0] = char(memoFelder ? VersionIVMemo : VersionIV);
    out[1] = char(heute.year() - 1900);
    out[2] = char(heute.month());
    out[3] = char(heute.day());
    put32(out, 4, quint32(table.rows.size()));
    put16(out, 8, quint16(kopf));
    put16(out, 10, quint16(satz));
    // readDbf with FromFile picks the code page by this byte, so it must match the encoder used
    // for the texts.
    out[29] = char(ansi ? LanguageDriverAnsi1252 : LanguageDriverGerman850);
    for (int i = 0; i < felder.size(); ++i) {
        const qsizetype at = HeaderSize + qsizetype(i) * DescriptorSize;
        const QByteArray name = kodieren(felder.at(i).name, nullptr).toUpper().left(10);
        out.replace(at, name.size(), name);
        out[at + 11] = felder.at(i).type;
        out[at + 16] = char(felder.at(i).length);
        out[at + 17] = char(felder.at(i).decimals);
    }
    out[kopf - 1] = char(0x0D);

    // The memo file: a header block, then one run of blocks per text.
    QByteArray memo(MemoBlock, '\0');
    const QByteArray basis = kodieren(QFileInfo(path).completeBaseName(), nullptr).left(8);
    memo.replace(8, basis.size(), basis);
    put16(memo, 20, quint16(MemoBlock));
    auto text = [lossless, kodieren](const QString &t) {
        bool ok = true;
        const QByteArray b = kodieren(t, &ok);
        if (!ok && lossless)
            *lossless = false;
        return b;
    };
    out.reserve(kopf + satz * table.rows.size() + 1);
    for (const QStringList &row : table.rows) {
        // Blanks serve twice: the first byte stays blank, which marks the record as not deleted,
        // and values shorter than their field are padded.
        QByteArray s(satz, ' ');
        int at = 1;
        for (int i = 0; i < felder.size(); ++i) {
            const DbfField &feld = felder.at(i);
            const QString wert = i < row.size() ? row.at(i) : QString();
            QByteArray b;
            switch (feld.type) {
            case 'M':
                if (!wert.isEmpty()) {
                    const QByteArray inhalt = text(wert);
                    // memo always ends on a block boundary, so the division is exact and the first
                    // text gets block 1, after the header. A text of 600 bytes takes 608 with its
                    // header and is padded by 416 to 1024, so the next one starts at block 3.
                    const quint32 block = quint32(memo.size() / MemoBlock);
                    QByteArray eintrag(8, '\0');
                    eintrag[0] = char(0xFF);
                    eintrag[1] = char(0xFF);
                    eintrag[2] = char(0x08);
                    put32(eintrag, 4, quint32(inhalt.size() + 8));
                    eintrag += inhalt;
                    // The outer remainder avoids a whole extra block when the entry already fills
                    // its last one.
                    eintrag.append((MemoBlock - eintrag.size() % MemoBlock) % MemoBlock, '\0');
                    memo += eintrag;
                    b = QByteArray::number(block).rightJustified(feld.length, ' ');
                }
                break;
            case 'L': {
                const QString w = wert.trimmed().toUpper();
                b = (w == QLatin1String("T") || w == QLatin1String("Y") || w == QLatin1String("1") || w == QLatin1String("TRUE"))
                        ? QByteArray("T")
                        : QByteArray("F");
                break;
            }
            case 'N':
            case 'F':
                b = wert.trimmed().toLatin1().right(feld.length).rightJustified(feld.length, ' ');
                break;
            default:
                // Cut after encoding, because the field length counts bytes; with one byte per
                // character the cut cannot split one.
                b = text(wert).left(feld.length);
                break;
            }
            // b must not be longer than its field, or the following fields would shift. A block
            // number fits as well, since 32 bits need at most 10 digits.
            s.replace(at, b.size(), b);
            at += feld.length;
        }
        out += s;
    }
    out.append(char(0x1A));
    // Can be set only now that all texts are in: the block count, header included, is also the
    // number of the next free block.
    put32(memo, 0, quint32(memo.size() / MemoBlock));

    QDir().mkpath(QFileInfo(path).absolutePath());
    // The memo file goes first, and if it fails the function returns before the table file is
    // opened.
    if (memoFelder) {
        os::PrivateFile m(dbfMemoPath(path));
        if (!m.open(QIODevice::WriteOnly) || m.write(memo) != memo.size() || !m.commit())
            return dbfFehler(error, m.errorString());
    }
    os::PrivateFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        return dbfFehler(error, f.errorString());
    return true;
}

} // namespace formats
