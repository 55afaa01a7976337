/*
 * Reads a spreadsheet into a grid of texts and hands a grid over for writing. The first bytes of
 * the file choose between two readers: one walks the XML parts of an .xlsx archive, the other asks
 * the freexl library cell by cell. Both put their cells through aufnehmen(), which cuts long texts
 * and keeps a running total, so the limits hold for either format. The .xlsx reader must have the
 * shared texts and date styles ready before it walks the sheet, because cells refer to both by
 * position. A reader that fails may leave rows half filled; lesen() empties them before its caller
 * sees them.
 */
#include "platform/formats/Sheet.h"
#include "platform/formats/XmlBounds.h"
#include "platform/formats/SheetWriter.h"

#include "platform/formats/Zip.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <freexl.h>

namespace formats {

namespace {
const QString kDatum = QStringLiteral("dd.MM.yyyy");

// Returns false in every case, so that a caller can set the reason and give up in one return
// statement.
bool fehler(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// "B12" -> (11, 1); false for anything else.
bool zelle(const QString &ref, int &row, int &col)
{
    int i = 0;
    col = 0;
    // Column letters are digits to base 26 with A as 1 and Z as 26. "AB12" gives 1, then 1 * 26 +
    // 2 = 28, and column 27 once counted from 0. Stopping above 16384 inside the loop also keeps a
    // long run of letters from overflowing the int.
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (col > 16384)
            return false;
        ++i;
    }
    // Letters without a row number, a number without letters and an empty text end here.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    --col;
    // "A0" would give row -1, so the sign is checked as well as the conversion.
    return ok && row >= 0;
}

// Grows the grid just as far as the cell needs, with empty rows and cells in the gaps; a second
// text for the same cell replaces the first. Row and column must be 0 or more and already checked
// against the limits, since a huge index would be filled up to here.
void setze(SheetRows &rows, int row, int col, const QString &text)
{
    while (rows.size() <= row)
        rows.append(QStringList());
    QStringList &r = rows[row];
    while (r.size() <= col)
        r.append(QString());
    r[col] = text;
}

// Tells whether a number format shows a date. The listed ids count without a pattern; any other id
// needs an entry in eigene, and one without an entry is no date. Only d and y are looked for: m
// can also stand for minutes, so a pure time such as "hh:mm" stays a number.
bool istDatumsformat(int id, const QHash<int, QString> &eigene)
{
    if ((id >= 14 && id <= 17) || id == 22)
        return true;
    const QString f = eigene.value(id).toLower();
    if (f.isEmpty())
        return false;
    // Quoted text and colours are not part of the pattern.
    QString muster;
    // Each quote mark flips the state and is dropped itself. The pattern 0 "days" is left as "0 ",
    // so the d and y of the word do not make it a date.
    bool zitat = false;
    for (QChar c : f) {
        if (c == u'"')
            zitat = !zitat;
        else if (!zitat)
            muster += c;
    }
    // Without this the d of "[red]0.00" would pass for a day.
    muster.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")));
    return muster.contains(u'd') || muster.contains(u'y');
}

// A cell's text stores characters XML cannot carry (a carriage return, say) as
// "_xHHHH_", and a literal "_xHHHH_" with its underscore as "_x005F_".
QString entschluesselt(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression code(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype von = 0;
    // Matches do not overlap and the output is not searched again, so "_x005F_x000D_" becomes the
    // literal "_x000D_": the first seven characters give the underscore, and the rest no longer
    // has one in front to match.
    for (QRegularExpressionMatchIterator it = code.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(von, m.capturedStart() - von);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        von = m.capturedEnd();
    }
    out += QStringView(text).mid(von);
    return out;
}

// The text of a string item: one <t> or rich runs of them; phonetic hints left
// out. Kept to at most höchstens letters (see SheetLimits::cellChars), read piece
// by piece, so that a giant text is never held whole.
QString text(QXmlStreamReader &x, qsizetype hoechstens)
{
    // The reader must stand on the start tag of the item. That tag is the 1 in tiefe, so the loop
    // ends having read exactly its end tag, and the caller can go on with the next element.
    QString out;
    int tiefe = 1;
    bool inT = false;
    while (tiefe > 0 && !x.atEnd()) {
        x.readNext();
        if (x.isCharacters()) {
            // Once the text is full, reading goes on without adding, since the reader must still
            // reach the end of the item.
            if (inT && out.size() < hoechstens)
                out += x.text().left(hoechstens - out.size());
        } else if (x.isStartElement()) {
            // skipCurrentElement() also reads the end tag of what it skips, so rPh must not be
            // counted in tiefe, while the other elements are.
            if (x.name() == QLatin1String("t"))
                inT = true, ++tiefe;
            else if (x.name() == QLatin1String("rPh"))
                x.skipCurrentElement();
            else
                ++tiefe;
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("t"))
                inT = false;
            --tiefe;
        }
    }
    return entschluesselt(out);
}

// Puts a cell's text into rows, cut as SheetLimits says; false when all cells
// together are more than the limits allow.
bool aufnehmen(SheetRows &rows, int row, int col, const QString &text, const SheetLimits &limits, qint64 &gesamt)
{
    // With the default limits a text of 40000 letters is kept as 32768, one more than allowed, and
    // adds 32768 to the total. The total belongs to the caller and must start at 0 for each sheet;
    // a cell that would exceed it is not stored.
    const QString gekappt = text.size() > limits.cellChars ? text.left(limits.cellChars + 1) : text;
    gesamt += gekappt.size();
    if (gesamt > limits.totalChars)
        return false;
    setze(rows, row, col, gekappt);
    return true;
}

// Follows the workbook to the sheet's part, loads shared texts and date styles, then turns each
// cell into text by its type. Rows are filled as cells come, so after a failure they hold the part
// read so far.
bool leseXlsx(const QString &path, const QString &sheetName, SheetRows &rows, QString *error, const SheetLimits &limits,
              bool firstWhenMissing)
{
    ZipReader zip;
    zip.setLimits(ZipLimits::documents());
    if (!zip.open(path))
        return fehler(error, zip.errorString());
    bool ok = false;
    // Workbook: sheet name -> relation ID -> part.
    QString rid;
    {
        QXmlStreamReader x(zip.read(QStringLiteral("xl/workbook.xml"), &ok));
        if (!ok)
            return fehler(error, QStringLiteral("Die Datei ist keine Excel-Arbeitsmappe."));
        QStringList namen;
        QString erste;
        // The loop ends both at the end of the document and at broken XML; hasError() below tells
        // the two apart.
        while (x.readNext() != QXmlStreamReader::Invalid && !x.atEnd()) {
            if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
                const QString n = x.attributes().value(QLatin1String("name")).toString();
                namen << n;
                QString id;
                // The relation ID carries a namespace prefix that a file may choose freely, so it
                // is found by its local name. The sheetId attribute has another local name and
                // does not match.
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                if (erste.isEmpty())
                    erste = id;
                // The first match wins, and an empty sheetName matches the first sheet. Case is
                // ignored for both public read functions.
                if (rid.isEmpty() && (sheetName.isEmpty() || sheetName.compare(n, Qt::CaseInsensitive) == 0))
                    rid = id;
            }
        }
        if (x.hasError())
            return fehler(error, QStringLiteral("Die Arbeitsmappe ist beschädigt: ") + x.errorString());
        if (rid.isEmpty() && firstWhenMissing)
            rid = erste;
        if (rid.isEmpty())
            return fehler(error, QStringLiteral("Die Tabelle \"%1\" fehlt in der Datei.").arg(sheetName));
    }
    QString teil;
    {
        QXmlStreamReader x(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &ok));
        while (ok && x.readNext() != QXmlStreamReader::Invalid && !x.atEnd()) {
            if (x.isStartElement() && x.name() == QLatin1String("Relationship") &&
                x.attributes().value(QLatin1String("Id")) == rid)
                teil = x.attributes().value(QLatin1String("Target")).toString();
        }
        // A target is either absolute within the archive or relative to the xl folder:
        // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
        // "xl/worksheets/sheet1.xml".
        if (teil.startsWith(QLatin1Char('/')))
            teil = teil.mid(1);
        else
            teil = QStringLiteral("xl/") + teil;
        // Also catches a relation that was not found: teil is then just "xl/", which does not end
        // in ".xml".
        if (teil.contains(QLatin1String("..")) || !teil.endsWith(QLatin1String(".xml")))
            return fehler(error, QStringLiteral("Die Arbeitsmappe ist beschädigt."));
    }
    QStringList geteilt;
    QByteArray geteilteDaten;
    {
        // A workbook may lack this part. The list then stays empty, and only a cell that refers to
        // a shared text is refused further down.
        geteilteDaten = zip.read(QStringLiteral("xl/sharedStrings.xml"), &ok);
        QXmlStreamReader x(geteilteDaten);
        while (ok && x.readNext() != QXmlStreamReader::Invalid && !x.atEnd()) {
            // Every item adds an entry, even an empty one, because cells name their text by its
            // position in this list.
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                geteilt << text(x, limits.cellChars + 1);
        }
    }
    // Styles: which cell formats show dates.
    QSet<int> datumsStile;
    {
        const QByteArray daten = zip.read(QStringLiteral("xl/styles.xml"), &ok);
        QXmlStreamReader x(daten);
        QHash<int, QString> eigene;
        // A cell's style number is the position of an xf within cellXfs. The xf elements of other
        // lists must not be counted, or all numbers would shift. If the third one here shows a
        // date, index 2 is stored and cells with s="2" are dates.
        bool inXfs = false;
        int index = 0;
        while (ok && x.readNext() != QXmlStreamReader::Invalid && !x.atEnd()) {
            if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
                eigene.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                              x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.isStartElement() && x.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (x.isEndElement() && x.name() == QLatin1String("cellXfs"))
                inXfs = false;
            else if (inXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
                if (istDatumsformat(x.attributes().value(QLatin1String("numFmtId")).toInt(), eigene))
                    datumsStile.insert(index);
                ++index;
            }
        }
    }
    const QByteArray blatt = zip.read(teil, &ok);
    if (!ok)
        return fehler(error, zip.errorString());
    for (const QByteArray *teilDaten : {&blatt, static_cast<const QByteArray *>(&geteilteDaten)})
        if (const QString tief = xmlDepthProblem(*teilDaten); !tief.isEmpty())
            return fehler(error, tief);
    QXmlStreamReader x(blatt);
    qint64 gesamt = 0;
    while (x.readNext() != QXmlStreamReader::Invalid && !x.atEnd()) {
        if (!x.isStartElement() || x.name() != QLatin1String("c"))
            continue;
        int row = 0, col = 0;
        // A cell without a reference is refused too, as zelle() takes no empty text.
        if (!zelle(x.attributes().value(QLatin1String("r")).toString(), row, col))
            return fehler(error, QStringLiteral("Die Tabelle enthält eine ungültige Zellangabe."));
        // Must come before the cell is stored: a single cell with a far-off reference would
        // otherwise make setze() build all the rows before it.
        if (row >= limits.rows || col >= limits.columns)
            return fehler(error, QStringLiteral("Die Tabelle ist zu groß."));
        const QString typ = x.attributes().value(QLatin1String("t")).toString();
        const int stil = x.attributes().value(QLatin1String("s")).toInt();
        QString wert;
        bool inline_ = false;
        // Visits the direct children of the cell, and each branch reads its child to the end. A
        // formula is skipped, so such a cell gives its stored result.
        while (x.readNextStartElement()) {
            if (x.name() == QLatin1String("v"))
                wert = x.readElementText();
            else if (x.name() == QLatin1String("is")) {
                wert = text(x, limits.cellChars + 1);
                inline_ = true;
            } else
                x.skipCurrentElement();
        }
        // Shared and inline texts were decoded by text() already. Decoding them again would turn a
        // literal "_x000D_" into a carriage return, so only the formula texts and error values
        // below go through entschluesselt() here.
        QString zelltext;
        if (typ == QLatin1String("s")) {
            bool zahl = false;
            const int i = wert.toInt(&zahl);
            if (!zahl || i < 0 || i >= geteilt.size())
                return fehler(error, QStringLiteral("Die Tabelle verweist auf einen fehlenden Text."));
            zelltext = geteilt.at(i);
        } else if (typ == QLatin1String("b")) {
            zelltext = wert == QLatin1String("1") ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
        } else if (inline_) {
            zelltext = wert;
        } else if (typ == QLatin1String("str") || typ == QLatin1String("e")) {
            zelltext = entschluesselt(wert);
        } else {
            // A cell without a usable type is a number. In a date style 45292 becomes
            // "01.01.2024"; otherwise 15 significant digits are kept, so that 0.30000000000000004
            // reads "0.3". What is no number, an empty value included, is taken as it stands.
            bool zahl = false;
            const double d = wert.toDouble(&zahl);
            zelltext = zahl && datumsStile.contains(stil) ? SheetSerialDate(d) : zahl ? QString::number(d, 'g', 15) : wert;
        }
        if (!aufnehmen(rows, row, col, zelltext, limits, gesamt))
            return fehler(error, QStringLiteral("Die Tabelle ist zu groß."));
    }
    // XML that breaks off ends the loop like a proper end, so without this check a cut-off sheet
    // would pass as complete.
    if (x.hasError())
        return fehler(error, QStringLiteral("Die Tabelle ist beschädigt: ") + x.errorString());
    return true;
}

bool leseXls(const QString &path, const QString &sheetName, SheetRows &rows, QString *error, const SheetLimits &limits,
             bool firstWhenMissing)
{
    const void *h = nullptr;
    // A failed open may still have made a handle, which is closed here because the guard below
    // does not exist yet.
    if (freexl_open(QFile::encodeName(path).constData(), &h) != FREEXL_OK) {
        if (h)
            freexl_close(h);
        return fehler(error, QStringLiteral("Die Datei ist keine lesbare Excel-Tabelle."));
    }
    // Closes the handle on every way out from here on.
    struct Schliessen {
        const void *h;
        ~Schliessen() { freexl_close(h); }
    } schliessen{h};
    unsigned int anzahl = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &anzahl) != FREEXL_OK || anzahl == 0)
        return fehler(error, QStringLiteral("Die Datei enthält keine Tabelle."));
    // Stays -1 until a name fits; the loop condition then stops at the first match.
    int blatt = -1;
    for (unsigned short i = 0; i < anzahl && blatt < 0; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(h, i, &name) == FREEXL_OK &&
            (sheetName.isEmpty() || QString::fromUtf8(name ? name : "").compare(sheetName, Qt::CaseInsensitive) == 0))
            blatt = i;
    }
    if (blatt < 0 && firstWhenMissing)
        blatt = 0;
    if (blatt < 0)
        return fehler(error, QStringLiteral("Die Tabelle \"%1\" fehlt in der Datei.").arg(sheetName));
    unsigned int zeilen = 0;
    unsigned short spalten = 0;
    if (freexl_select_active_worksheet(h, static_cast<unsigned short>(blatt)) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &zeilen, &spalten) != FREEXL_OK)
        return fehler(error, QStringLiteral("Die Tabelle kann nicht gelesen werden."));
    // Checked before the loops, which visit every cell of the stated dimensions.
    if (zeilen > unsigned(limits.rows) || spalten > limits.columns)
        return fehler(error, QStringLiteral("Die Tabelle ist zu groß."));
    qint64 gesamt = 0;
    for (unsigned int r = 0; r < zeilen; ++r) {
        for (unsigned short c = 0; c < spalten; ++c) {
            FreeXL_CellValue v;
            QString t;
            // A cell that cannot be read, or whose type is not listed, keeps the empty text but
            // still takes its place in the row.
            if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK) {
                switch (v.type) {
                case FREEXL_CELL_INT: t = QString::number(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: t = QString::number(v.value.double_value, 'g', 15); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TIME: t = QString::fromUtf8(v.value.text_value); break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    // The first ten characters are the date, so "2024-01-31 10:30:00" becomes
                    // "31.01.2024" and the time is dropped. A text that is no valid date gives an
                    // empty cell.
                    t = QDate::fromString(QString::fromLatin1(v.value.text_value).left(10), Qt::ISODate).toString(kDatum);
                    break;
                default: break;
                }
            }
            if (!aufnehmen(rows, int(r), c, t, limits, gesamt))
                return fehler(error, QStringLiteral("Die Tabelle ist zu groß."));
        }
    }
    return true;
}
} // namespace

QString SheetSerialDate(double serial)
{
    // The range ends at 31 December 9999; a number outside it is returned as a number.
    if (serial < 1 || serial > 2958465)
        return QString::number(serial, 'g', 15);
    // Day 60 is the 29 February 1900 that never was; days after it count from 30 December 1899.
    const qint64 tag = qint64(serial);
    // Day 1 is 01.01.1900 and day 61 is 01.03.1900. Days 59 and 60 both give 28.02.1900. The
    // fraction, the time of day, was cut off above.
    const QDate d = tag < 60 ? QDate(1899, 12, 31).addDays(tag) : QDate(1899, 12, 30).addDays(tag);
    return d.toString(kDatum);
}

namespace {
// Common way in for both public read functions, which differ only in firstWhenMissing.
bool lesen(const QString &path, const QString &sheetName, SheetRows &rows, QString *error,
           const SheetLimits &limits, bool firstWhenMissing)
{
    rows.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fehler(error, f.errorString());
    // Eight bytes cover the longer of the two signatures. The file is closed again because each
    // reader opens it by its path.
    const QByteArray kopf = f.read(8);
    f.close();
    bool ok = false;
    if (kopf.startsWith("PK"))
        ok = leseXlsx(path, sheetName, rows, error, limits, firstWhenMissing);
    else if (kopf.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        ok = leseXls(path, sheetName, rows, error, limits, firstWhenMissing);
    else
        ok = fehler(error, QStringLiteral("Die Datei ist keine Excel-Tabelle."));
    if (!ok)
        rows.clear();
    return ok;
}
} // namespace

// A name that no sheet bears is an error here.
bool readSheet(const QString &path, const QString &sheetName, SheetRows &rows, QString *error,
               const SheetLimits &limits)
{
    return lesen(path, sheetName, rows, error, limits, false);
}

bool readSheetOrFirst(const QString &path, const QString &sheetName, SheetRows &rows, QString *error,
                      const SheetLimits &limits)
{
    return lesen(path, sheetName, rows, error, limits, true);
}

// Rows are handed over by index, empty ones too, so each keeps its place. The date columns must be
// set before save(), which looks at them for each cell.
bool writeSheet(const QString &path, const QString &sheetName, const SheetRows &rows, const QList<int> &dateColumns,
                QString *error)
{
    SheetWriter sheet(sheetName);
    for (int r = 0; r < rows.size(); ++r)
        sheet.setRow(r, rows.at(r));
    sheet.setDateColumns(dateColumns);
    return sheet.save(path, error);
}

} // namespace formats
