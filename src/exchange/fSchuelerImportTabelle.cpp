/*
 * Offers a grid in which pupils are typed, pasted from the clipboard or read from an Excel file,
 * and writes the rows into the pupil table. Changes made by code go through setZelle or run under
 * FIntern, so that zelleGeaendert reacts to the user's typing alone. As soon as a row names a
 * pupil, gelesenMerken looks him up and keeps his stored record in FGelesen. btnImportClick later
 * compares against that record, so a change saved elsewhere in the meantime is reported and not
 * overwritten. The columns are addressed by fixed numbers throughout.
 */
#include "exchange/fSchuelerImportTabelle.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLSchuelerImport.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/formats/Sheet.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchuelerZuordnung.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Upper limit for the grid. The keys, pasting and loading each check it before they add rows, and
// the info text in the window names the same number.
constexpr int MaxZeilen = 1000;
// Rows of the empty grid; it grows from here up to MaxZeilen as needed.
constexpr int StartZeilen = 499;

struct Spalte {
    // Heading with <br> as line break; the grid needs it converted by kopfText.
    const char *kopf;
    // True centres the cells of the column, false aligns them left.
    bool mitte;
};
// The order fixes the column numbers used in the methods below: 0 to 2 school form, level and
// class, 3 and 4 the names, 5 gender, 6 birth date, 10 SNR. Inserting or moving an entry means
// changing those numbers, and the layout of pasted tables changes with it.
const Spalte kSpalten[] = {
    {"Schulform", true},  {"Stufe", true},    {"Klasse", true},
    {"Name *", false},    {"Vorname *", false}, {"Geschlecht *<br>(m oder w)", true},
    {"Geburtsdatum *<br>(TT.MM.JJJJ)", false}, {"Geburtsort", false}, {"Staat", true},
    {"Religion", true},   {"SNR", true},      {"Strasse", false},
    {"PLZ", false},       {"Ort", false},     {"Telefon", false},
    {"Fax", false},       {"EMail", false}};
// Derived from the table above, currently 17, so loops over the columns run from 0 to 16.
constexpr int Spalten = int(std::size(kSpalten));

QString kopfText(int c)
{
    return QString::fromUtf8(kSpalten[c].kopf).replace(QLatin1String("<br>"), QLatin1String("\n"));
}

// A birth date as the pupil lists bring it ("04.03.2015", "4.3.15", "2015-03-04").
// A year alone names no day, and "04/03/2015" may be March or April: neither is read.
QDate geburtsdatum(const QString &text)
{
    const QString t = text.trimmed();
    // all_of is true for an empty range, so an empty text also ends here. "2015" consists of
    // digits and is refused, "4.3.15" contains dots and goes on to the conversion.
    if (std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }))
        return QDate();
    return StrToDateDef(t);
}

// A typed date with the input shorthands, else as the lists write it; a text
// that names no date stays as typed, so that the row is named when it is left out.
QString datumText(const QString &eingabe)
{
    // The typing shorthands are tried first, the list formats second. Success is written back as
    // dd.MM.yyyy, which geburtsdatum can read again when the row is looked up or saved:
    // "2015-03-04" becomes "04.03.2015".
    QDate d = StrToDateInput(eingabe);
    if (!d.isValid())
        d = geburtsdatum(eingabe);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : eingabe.trimmed();
}

} // namespace

// Builds the window, the tools menu and the connections. The same menu serves the button and the
// right mouse button in the grid.
TfrmSchuelerImportTabelle::TfrmSchuelerImportTabelle(db::Connection &schule, QWidget *parent)
    : QDialog(parent), FDB(schule)
{
    setObjectName(QStringLiteral("frmSchuelerImportTabelle"));
    setWindowTitle(QStringLiteral("Datenimport - Schülerdaten aus Tabelle einfügen"));
    resize(1100, 640);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTextLabel(
        QStringLiteral("Hier können Sie Schülerdaten, die mit anderen Programmen erfasst wurden und in "
                       "Tabellenform vorliegen, durch Kopieren über die Windows-Zwischenablage einfügen "
                       "und dann in die eigene Datenbank übernehmen. (max. 1000 in einem Schritt)"),
        QStringLiteral("lbInfo"), this));
    auto *achtung = new QLabel(QStringLiteral("Bitte vor jedem Datenimport aktuelle Datensicherung anlegen"), this);
    achtung->setObjectName(QStringLiteral("lbAchtung"));
    QFont f = achtung->font();
    f.setBold(true);
    achtung->setFont(f);
    haupt->addWidget(achtung);

    sg = new QTableWidget(StartZeilen, Spalten, this);
    sg->setObjectName(QStringLiteral("sg"));
    for (int c = 0; c < Spalten; ++c) {
        auto *k = new QTableWidgetItem(kopfText(c));
        sg->setHorizontalHeaderItem(c, k);
    }
    sg->horizontalHeader()->setFixedHeight(50);
    sg->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The filter sees the key presses sent to the grid before QTableWidget handles them, which
    // eventFilter needs to give Enter, Down, Insert and Delete their own meaning.
    sg->installEventFilter(this);
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    haupt->addWidget(sg, 1);
    auto *pflicht = new QLabel(QStringLiteral("* erforderliche Angaben"), this);
    pflicht->setObjectName(QStringLiteral("lbPflicht"));
    haupt->addWidget(pflicht);

    auto *unten = new QHBoxLayout;
    btHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btTools = new QPushButton(QStringLiteral("Extras"), this);
    btTools->setObjectName(QStringLiteral("btTools"));
    btTools->setToolTip(QStringLiteral("zusätzliche Hilfsfunktionen"));
    btImportClipboard = new QPushButton(QStringLiteral("Einfügen aus Zwischenablage"), this);
    btImportClipboard->setObjectName(QStringLiteral("btImportClipboard"));
    btImportClipboard->setToolTip(QStringLiteral("Schülerdaten aus Windows-Zwischenablage einfügen"));
    btnImport = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setToolTip(QStringLiteral("Alle in dieser Tabelle eingetragenen Schüler\r\nin die eigene Datei übernehmen."));
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a QDialog are auto-default, so Enter could trigger one of them. Here Enter
    // belongs to the grid, where it moves to the next cell.
    for (QPushButton *b : {btHelp, btTools, btImportClipboard, btnImport, btnClose})
        b->setAutoDefault(false);
    unten->addWidget(btHelp);
    unten->addWidget(btTools);
    unten->addStretch(1);
    unten->addWidget(btImportClipboard);
    unten->addWidget(btnImport);
    unten->addWidget(btnClose);
    haupt->addLayout(unten);

    pmnuTools = new QMenu(this);
    pmnuTools->setObjectName(QStringLiteral("pmnuTools"));
    pmnuTools->addAction(QStringLiteral("Klasse des 1. Schülers für alle eintragen"), this, [this] { KlasseFuerAlle(); });
    pmnuTools->addAction(QStringLiteral("Daten aus Zwischenablage einfügen"), this, [this] { btImportClipboardClick(); });
    pmnuTools->addAction(QStringLiteral("Daten in Zwischenablage kopieren"), this,
                         [this] { QApplication::clipboard()->setText(KopierText()); });
    pmnuTools->addAction(QStringLiteral("Als Excel-Tabelle speichern..."), this, [this] {
        const QString datei = ZLExcelSpeichernUnter(this, QStringLiteral("Speichern unter..."), FOrdner,
                                                    MakeValidFileName(QStringLiteral("Schülertabelle.xlsx"), false));
        // An empty name means the user cancelled.
        if (datei.isEmpty())
            return;
        QString fehler;
        if (!SaveSheet(datei, &fehler))
            ShowMessageDialog(this, QStringLiteral("Datei kann nicht gespeichert werden"), MsgText(fehler), QStringLiteral("W"));
    });
    pmnuTools->addAction(QStringLiteral("Aus Excel-Tabelle einlesen..."), this, [this] {
        const QString datei = ui::Presenter::instance().openFileName(
            this, {QStringLiteral("Excel-Tabelle auswählen..."), FOrdner,
                   QStringLiteral("Excel-Tabelle (*.xls *.xlsx)")});
        if (datei.isEmpty())
            return;
        // Remembered before reading, so the next file dialog starts in this folder even if the
        // file turns out to be unreadable.
        FOrdner = QFileInfo(datei).absolutePath();
        LoadSheet(datei);
    });

    // Sent for changes by code as well as by the user; zelleGeaendert tells them apart by FIntern.
    connect(sg, &QTableWidget::cellChanged, this, [this](int r, int c) { zelleGeaendert(r, c); });
    connect(sg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuTools->popup(sg->viewport()->mapToGlobal(p)); });
    // Opens the menu directly below the button: its lower left corner is converted to screen
    // coordinates.
    connect(btTools, &QPushButton::clicked, this,
            [this] { pmnuTools->popup(btTools->mapToGlobal(QPoint(0, btTools->height()))); });
    connect(btImportClipboard, &QPushButton::clicked, this, [this] { btImportClipboardClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Schnelleingabe Schülerdaten"),
            QStringLiteral("In diesem Fenster können Sie neue Schüler direkt in eine leere Tabelle eintragen und damit die "
                           "Eingabe beschleunigen.<br><br>Nach Betätigen der ENTER-Taste springt der Cursor sofort ins "
                           "nächste Feld.<br><br>Durch Kopieren und Einfügen über die Windows-Zwischenablage lassen sich "
                           "Schülerdaten, die in Tabellenform vorliegen aus anderen Programmen übernehmen. (z.B. aus "
                           "Excel-Tabellen)<br><br>Über die rechte Maustaste lässt sich innerhalb der Tabelle ein Menü mit "
                           "zusätzlichen Funktionen einblenden.<br><br>Am Ende lassen sich die neuen Schüler durch Klick "
                           "auf \"Übernehmen\" in die Schuldatenbank übernehmen."),
            QStringLiteral("I"));
    });
}

bool TfrmSchuelerImportTabelle::Execute(const QString &ATableName)
{
    FTableName = ATableName;
    ui::Presenter::instance().execDialog(this);
    return false;
}

// A cell never filled has no item and counts as empty. Because the text is trimmed, a cell holding
// nothing but blanks is empty too, and the checks for missing data rely on this.
QString TfrmSchuelerImportTabelle::zelle(int row, int col) const
{
    const QTableWidgetItem *i = sg->item(row, col);
    return i ? i->text().trimmed() : QString();
}

void TfrmSchuelerImportTabelle::setZelle(int row, int col, const QString &text)
{
    // The old value is restored instead of setting false: Einfuegen and LoadSheet hold FIntern
    // over many calls, and the first cell would otherwise end their protection.
    const bool alt = FIntern;
    FIntern = true;
    QTableWidgetItem *i = sg->item(row, col);
    // Items are created on first use, with the alignment of their column.
    if (!i) {
        i = new QTableWidgetItem;
        i->setTextAlignment(kSpalten[col].mitte ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        sg->setItem(row, col, i);
    }
    i->setText(text);
    FIntern = alt;
}

// Reacts to a cell the user has edited. Corrections are written with setZelle, which raises
// FIntern, so the signal they cause returns at once and does not recurse.
void TfrmSchuelerImportTabelle::zelleGeaendert(int row, int col)
{
    if (FIntern)
        return;
    const QString t = zelle(row, col);
    if (QTableWidgetItem *i = sg->item(row, col))
        i->setTextAlignment(kSpalten[col].mitte ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // Name, first name and birth date identify the pupil, so a change to one of them makes the
    // remembered record obsolete.
    if (col == 3 || col == 4 || col == 6)
        gelesenMerken(row);
    switch (col) {
    // The last typed school form, level and class are kept for the following rows. Emptying such a
    // cell also empties the remembered value and so ends the carrying forward.
    case 0: NewSchulform = t; break;
    case 1: NewStufe = t; break;
    case 2: NewKlasse = t; break;
    case 3:
        // Typing a column of classes once carries it forward to the next pupils.
        if (!t.isEmpty()) {
            // Example: "5a" typed as class in row 0 is written into column 2 of row 1 as soon as a
            // name is entered there. A remembered value that is empty leaves the cell as it is.
            if (!NewSchulform.isEmpty())
                setZelle(row, 0, NewSchulform);
            if (!NewStufe.isEmpty())
                setZelle(row, 1, NewStufe);
            if (!NewKlasse.isEmpty())
                setZelle(row, 2, NewKlasse);
        }
        break;
    case 5:
        if (!t.isEmpty())
            setZelle(row, 5, NormalizeGender(t));
        break;
    case 6:
        if (!t.isEmpty())
            setZelle(row, 6, datumText(t));
        break;
    default: break;
    }
}

// Gives a row filled by pasting the same form of gender and date as a typed one. Empty cells are
// left alone, so no value appears where none was given.
void TfrmSchuelerImportTabelle::pruefen(int row)
{
    if (!zelle(row, 5).isEmpty())
        setZelle(row, 5, NormalizeGender(zelle(row, 5)));
    if (!zelle(row, 6).isEmpty())
        setZelle(row, 6, datumText(zelle(row, 6)));
}

// Returning true swallows the key, so neither the grid nor the dialog sees it. Other keys and
// other objects go to the base class.
bool TfrmSchuelerImportTabelle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sg && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const int r = sg->currentRow(), c = sg->currentColumn();
        // After the last column the cursor goes to the first cell of the next row. In the very
        // last cell it stays, but the key is still swallowed.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter moves on to the next cell.
            if (c + 1 < sg->columnCount())
                sg->setCurrentCell(r, c + 1);
            else if (r + 1 < sg->rowCount())
                sg->setCurrentCell(r + 1, 0);
            return true;
        }
        // Down in the last row appends a row and moves into it, as long as the grid is below the
        // limit; at 1000 rows the key has its usual effect.
        if (k->key() == Qt::Key_Down && r == sg->rowCount() - 1 && sg->rowCount() < MaxZeilen) {
            sg->insertRow(sg->rowCount());
            sg->setCurrentCell(r + 1, c);
            return true;
        }
        // Inserts above the current row. Without a current row r is -1, and qMax makes it the
        // first row.
        if (k->key() == Qt::Key_Insert && k->modifiers() == Qt::ControlModifier && sg->rowCount() < MaxZeilen) {
            sg->insertRow(qMax(0, r));
            return true;
        }
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::ControlModifier && r >= 0) {
            sg->removeRow(r);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Writes tab-separated lines into the grid, starting at the current cell, or at the top left if
// there is none. What reaches past the last column or past row 1000 is dropped.
void TfrmSchuelerImportTabelle::Einfuegen(const QString &text)
{
    const int r0 = qMax(0, sg->currentRow());
    const int c0 = qMax(0, sg->currentColumn());
    QStringList zeilen = text.split(QLatin1Char('\n'));
    // Spreadsheets end the copied text with a line break, which split turns into an extra empty
    // piece. Left in, it would overwrite a cell below the pasted block with nothing.
    if (!zeilen.isEmpty() && zeilen.last().trimmed().isEmpty())
        zeilen.removeLast();
    // First row behind the pasted block. With the cursor in row index 990 and 20 lines this gives
    // min(1010, 1000) = 1000, so ten lines are written and ten dropped.
    const int bis = qMin(int(r0 + zeilen.size()), MaxZeilen);
    if (sg->rowCount() < bis)
        sg->setRowCount(bis);
    // Held over the whole block: otherwise each pasted name would pull in the class typed last,
    // and each name or date would start its own lookup.
    FIntern = true;
    for (int i = 0; r0 + i < bis; ++i) {
        QString z = zeilen.at(i);
        // Windows ends lines with \r\n; after splitting at \n the \r is still attached to the last
        // cell.
        if (z.endsWith(QLatin1Char('\r')))
            z.chop(1);
        const QStringList zellen = z.split(QLatin1Char('\t'));
        for (int j = 0; j < zellen.size() && c0 + j < Spalten; ++j)
            setZelle(r0 + i, c0 + j, zellen.at(j).trimmed());
    }
    for (int r = 0; r < sg->rowCount(); ++r)
        pruefen(r);
    FIntern = false;
    // Looked up after pruefen, when the dates have their final form, and only for the rows just
    // pasted.
    for (int r = r0; r < bis; ++r)
        gelesenMerken(r);
}

// Remembers which stored pupil a row means and how his record looks now. The key is the item of
// the name column, not the row number, because items move along when rows are inserted or removed
// above them.
void TfrmSchuelerImportTabelle::gelesenMerken(int row)
{
    const QTableWidgetItem *n = sg->item(row, 3);
    if (!n)
        return;
    // Removed first, so that a row which is now incomplete, unknown or failing in the lookup keeps
    // no record of an earlier pupil.
    FGelesen.remove(n);
    const QDate geb = geburtsdatum(zelle(row, 6));
    if (zelle(row, 3).isEmpty() || zelle(row, 4).isEmpty() || !geb.isValid())
        return;
    try {
        // Built on the first complete row and reused for the next ones, so that the pupils are not
        // read anew for each cell. btnImportClick discards it after saving.
        if (!FGetippt)
            FGetippt = std::make_shared<TSchuelerZuordnung>(FDB);
        TSchuelerIdentitaet ident;
        ident.Name = zelle(row, 3);
        ident.Vorname = zelle(row, 4);
        ident.Geburtsdatum = geb;
        bool stufeOk = false, snrOk = false;
        // Class, level and SNR go along as hints. toInt yields 0 for a text that is not a number,
        // so "5a" as level counts as 0 here.
        const TSchuelerTreffer t =
            FGetippt->Suchen(ident, {zelle(row, 2), zelle(row, 1).toInt(&stufeOk), zelle(row, 10).toInt(&snrOk)});
        if (!t.gefunden())
            return;
        // The whole record is kept, since the later comparison needs the old value of every column
        // the row may change. If the pupil has vanished since the lookup, nothing is remembered.
        if (const std::optional<QSqlRecord> r =
                FDB.firstRow(QStringLiteral("SELECT * FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), t.ID}}))
            FGelesen.insert(n, {t.ID, *r});
    } catch (const db::Error &) {
        // Not read now: the save reads the pupil itself.
    }
}

bool TfrmSchuelerImportTabelle::btImportClipboardClick()
{
    if (ShowQuestionDialog(
            this, QStringLiteral("Schülerdaten aus Zwischenablage übernehmen"),
            QStringLiteral("Über diese Funktion lassen sich Schülerdaten, die in Tabellenform vorliegen über die "
                           "Windows-Zwischenablage aus anderen Programmen übernehmen. Dazu müssen Sie die anderen "
                           "Schülerdaten in einem Tabellenkalkulationsprogramm öffnen, dort alle Schülerdaten markieren "
                           "und in die Zwischenablabe kopieren. Nach Klick auf \"Einfügen\" werden sie an dieser Stellen "
                           "aus der Zwischenablage in diese Tabelle übernommen.<br><br>Die Reihenfolge und Anzahl der "
                           "Tabellenspalten muss in beiden Programmen übereinstimmen."),
            QStringLiteral("Inhalt aus Zwischenablage übernehmen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    // An empty clipboard is harmless: its single empty line is removed in Einfuegen and no cell is
    // written. The result is still true, as it reports the user's consent.
    Einfuegen(QApplication::clipboard()->text());
    return true;
}

// Produces the format Einfuegen reads: tabs between cells, one line per row, no headings. Empty
// rows are skipped, so the rows below them move up when the text is pasted again.
QString TfrmSchuelerImportTabelle::KopierText() const
{
    QStringList zeilen;
    for (int r = 0; r < sg->rowCount(); ++r) {
        QStringList z;
        bool leer = true;
        for (int c = 0; c < Spalten; ++c) {
            z << zelle(r, c);
            leer = leer && z.last().isEmpty();
        }
        if (!leer)
            zeilen << z.join(QLatin1Char('\t'));
    }
    return zeilen.isEmpty() ? QString() : zeilen.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TfrmSchuelerImportTabelle::KlasseFuerAlle()
{
    if (ShowQuestionDialog(this, QStringLiteral("Schulform, Stufe und Klasse für alle eintragen"),
                           QStringLiteral("Alle Schüler werden der Schulform, Stufe und Klasse zugeordnet, die beim 1. "
                                          "Schüler eingetragen ist."),
                           QStringLiteral("Für alle eintragen"), QStringLiteral("Abbrechen")) != 1)
        return;
    // Read once from the first row, whose three values are then written to the others. An empty
    // value is copied too and clears the cell there.
    const QString sf = zelle(0, 0), st = zelle(0, 1), kl = zelle(0, 2);
    for (int r = 1; r < sg->rowCount(); ++r) {
        // Rows without a name hold no pupil and stay empty; otherwise the class would be written
        // down to the end of the grid.
        if (zelle(r, 3).isEmpty())
            continue;
        setZelle(r, 0, sf);
        setZelle(r, 1, st);
        setZelle(r, 2, kl);
    }
}

// Writes the headings and the rows down to the last one with content. Empty rows in between are
// kept, so row positions survive saving and loading.
bool TfrmSchuelerImportTabelle::SaveSheet(const QString &datei, QString *fehler) const
{
    formats::SheetRows rows;
    QStringList kopf;
    for (int c = 0; c < Spalten; ++c)
        kopf << sg->horizontalHeaderItem(c)->text();
    rows << kopf;
    // Ends as the highest row with a filled cell. In an empty grid it stays -1, the loop below
    // does not run and the file holds the headings alone.
    int letzte = -1;
    for (int r = 0; r < sg->rowCount(); ++r)
        for (int c = 0; c < Spalten; ++c)
            if (!zelle(r, c).isEmpty())
                letzte = r;
    for (int r = 0; r <= letzte; ++r) {
        QStringList z;
        for (int c = 0; c < Spalten; ++c)
            z << zelle(r, c);
        rows << z;
    }
    // 6 is the column of the birth date in kSpalten.
    return formats::writeSheet(datei, QStringLiteral("Schüler"), rows, {6}, fehler);
}

// Replaces the contents of the grid with those of a file. The first line of the file supplies the
// headings, and line r goes to grid row r - 1.
bool TfrmSchuelerImportTabelle::LoadSheet(const QString &datei)
{
    FIntern = true;
    // Clears every row, not just those the file will fill; after a shorter file old pupils would
    // otherwise remain below the new ones.
    for (int r = 0; r < sg->rowCount(); ++r)
        for (int c = 0; c < Spalten; ++c)
            if (sg->item(r, c))
                sg->item(r, c)->setText(QString());
    formats::SheetRows rows;
    formats::SheetLimits grenzen;
    // One more than the grid can hold, because the heading line counts as a row of the sheet.
    grenzen.rows = MaxZeilen + 1;
    QString fehler;
    const bool ok = formats::readSheetOrFirst(datei, QStringLiteral("Schüler"), rows, &fehler, grenzen);
    if (ok) {
        // The grid grows but does not shrink. A sheet of 601 lines has 600 pupils and enlarges the
        // 499 rows to 600; a sheet of 100 lines leaves them as they are.
        if (rows.size() - 1 > sg->rowCount())
            sg->setRowCount(int(qMin<qsizetype>(rows.size() - 1, MaxZeilen)));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size() && c < Spalten; ++c) {
                if (r == 0)
                    sg->horizontalHeaderItem(c)->setText(rows.at(r).at(c));
                else if (r - 1 < sg->rowCount())
                    setZelle(r - 1, c, rows.at(r).at(c));
            }
    }
    FIntern = false;
    // Goes over the whole grid, because rows emptied above must also lose the record remembered
    // for them.
    for (int r = 0; r < sg->rowCount(); ++r)
        gelesenMerken(r);
    if (!ok)
        ShowMessageDialog(this, QStringLiteral("Daten konnten nicht eingelesen werden"),
                          QStringLiteral("Die Datei \"%1\" kann nicht eingelesen werden: %2<br><br>Gelesen werden "
                                         "Excel-Tabellen (.xlsx, .xls).")
                              .arg(MsgText(QFileInfo(datei).fileName()), MsgText(fehler)),
                          QStringLiteral("W"));
    return ok;
}

// Saves row by row: check the entries, find the pupil, then insert him or write the changes. A row
// that cannot be saved is noted in one of the lists and the next one follows, unless the error
// stops the run. The lists form the final message; the result is true if at least one pupil was
// inserted or updated.
bool TfrmSchuelerImportTabelle::btnImportClick()
{
    if (FDB.isReadOnly() || !gProg || gProg->ReadOnly || !FDB.tableExists(QStringLiteral("Schueler")))
        return false;
    if (!gProg->CheckPWAdmin())
        return false;
    if (ShowQuestionDialog(
            this, QStringLiteral("Schülerdaten übernehmen?"),
            QStringLiteral("Die in dieser Tabelle eingetragenen Schülerdaten werden in die eigene Datei übernommen.<br><br>"
                           "Falls Schüler mit gleichem Namen, Vornamen und Geburtsdatum darin bereits vorhanden sind, "
                           "werden diese aktualisiert. Neue Schüler werden zusätzlich eingefügt."),
            QStringLiteral("Daten übernehmen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    // Read once for the run. Optional fields whose column this database does not have are left out
    // of the write.
    const QStringList spalten = FDB.columns(QStringLiteral("Schueler"));
    auto hat = [&spalten](const char *n) { return spalten.contains(QLatin1String(n), Qt::CaseInsensitive); };
    // The table definition decides whether SNR is written as text or number. Without a definition
    // or column it counts as a number.
    const bool snrText = [&] {
        const db::TableDef *d = TableDefinition(QStringLiteral("Schueler"));
        const db::ColumnDef *c = d ? d->column(QStringLiteral("SNR")) : nullptr;
        return c && c->type == db::ColumnType::VarChar;
    }();
    FEingefuegt = FAktualisiert = FFehler = 0;
    QStringList namensgleich, fehler, gesperrt, geaendert, geloescht, aktualisiert;
    // Optional, so that building it can fail inside the try block while the object itself lives on
    // through the loop.
    std::optional<TSchuelerZuordnung> zuordnung;
    try {
        zuordnung.emplace(FDB);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), DBErrorContent(e), QStringLiteral("E"));
        return false;
    }
    for (int r = 0; r < sg->rowCount(); ++r) {
        const QString name = zelle(r, 3), vorname = zelle(r, 4), geschlecht = zelle(r, 5).toUpper();
        const QString gebText = zelle(r, 6);
        QDate geb = geburtsdatum(gebText);
        // Dates up to 9 January 1900 are treated as not readable; 10 January 1900 is the first one
        // accepted.
        if (geb.isValid() && geb <= QDate(1900, 1, 9))
            geb = QDate();
        if (name.isEmpty() || vorname.isEmpty() || geschlecht.isEmpty() || !geb.isValid()) {
            // A row that only carries a class forward holds no pupil; any other is named.
            bool pupilDaten = false;
            // Starts at column 3, because the first three columns hold only school form, level and
            // class.
            for (int c = 3; c < Spalten && !pupilDaten; ++c)
                pupilDaten = !zelle(r, c).isEmpty();
            if (!pupilDaten)
                continue;
            QStringList fehlt;
            if (name.isEmpty())
                fehlt << QStringLiteral("Name");
            if (vorname.isEmpty())
                fehlt << QStringLiteral("Vorname");
            if (geschlecht.isEmpty())
                fehlt << QStringLiteral("Geschlecht");
            if (gebText.isEmpty())
                fehlt << QStringLiteral("Geburtsdatum");
            QString grund;
            // One missing entry gives "Name fehlt", two give "Name und Geschlecht fehlen", three
            // "Name, Vorname und Geschlecht fehlen". An entered but unreadable date is not missing
            // and is reported separately below.
            if (fehlt.size() == 1)
                grund = fehlt.first() + QStringLiteral(" fehlt");
            else if (!fehlt.isEmpty())
                grund = fehlt.mid(0, fehlt.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" und ") +
                        fehlt.last() + QStringLiteral(" fehlen");
            if (!gebText.isEmpty() && !geb.isValid())
                grund += (grund.isEmpty() ? QString() : QStringLiteral("; ")) +
                         QStringLiteral("Geburtsdatum „%1“ nicht lesbar (bitte TT.MM.JJJJ)").arg(gebText);
            ++FFehler;
            // The row number is shown counting from 1. The four texts are inserted by one arg
            // call, so a percent sign with a digit inside a name is not taken for a placeholder.
            fehler << QStringLiteral("Zeile %1 (%2, %3): %4 \u2013 nicht \u00FCbernommen")
                          .arg(QString::number(r + 1), name, vorname, grund);
            continue;
        }
        // Names the pupil in the lists of the final message.
        const QString wer = QStringLiteral("%1, %2 (%3)").arg(name, vorname, geb.toString(QStringLiteral("dd.MM.yyyy")));
        try {
            // The one lookup of every road in: names folded for case and Unicode form, the birth date decides.
            TSchuelerIdentitaet ident;
            ident.Name = name;
            ident.Vorname = vorname;
            ident.Geschlecht = geschlecht;
            ident.Geburtsdatum = geb;
            bool stufeOk = false, snrOk = false;
            const TSchuelerHinweise hinweise{zelle(r, 2), zelle(r, 1).toInt(&stufeOk), zelle(r, 10).toInt(&snrOk)};
            // A function, because the lookup may have to be repeated by NeuenSchuelerPruefen after
            // the first try found nobody.
            const auto suchen = [&] { return zuordnung->Suchen(ident, hinweise); };
            TSchuelerTreffer t = suchen();
            // Another machine may have made him since the lookup was read. The
            // window has no "Abbrechen": while another machine reads a whole file
            // of pupils it waits a while, then leaves the row for a later try.
            std::optional<db::Transaction> zug;
            // Only a pupil who would be inserted is checked again; an uncertain match is refused
            // below anyway. The call receives zug to fill, and the insert further down commits
            // that transaction.
            if (!t.gefunden() && t.art != TSchuelerTreffer::Unsicher) {
                const std::optional<TSchuelerTreffer> jetzt =
                    NeuenSchuelerPruefen(FDB, *zuordnung, suchen, WartenOhneFenster(), zug);
                // No result means the other machine did not finish in time, which says nothing
                // about the pupil. The row is therefore counted as failed and not inserted.
                if (!jetzt) {
                    ++FFehler;
                    fehler << wer + QStringLiteral(": an einem anderen Arbeitsplatz werden gerade Sch\u00FClerdaten "
                                                   "eingelesen, bitte sp\u00E4ter erneut \u00FCbernehmen");
                    continue;
                }
                t = *jetzt;
            }
            // Tested after the second lookup, since that one may also have come out uncertain.
            if (t.art == TSchuelerTreffer::Unsicher) {
                ++FFehler;
                fehler << wer + QStringLiteral(": ") + t.Grund;
                continue;
            }
            const QList<qint64> treffer = t.gefunden() ? QList<qint64>{t.ID} : QList<qint64>{};
            // Same name but another birth date: he is inserted as a new pupil, and the final
            // message names him so that the user can check.
            const bool andererGeburtstag = t.art == TSchuelerTreffer::AnderesGeburtsdatum;
            // The pupil found as he is now: what the row changes is written over these values.
            std::optional<QSqlRecord> alt;
            if (t.gefunden()) {
                alt = FDB.firstRow(QStringLiteral("SELECT * FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), t.ID}});
                // Found by the lookup but no longer in the table: deleted since the lookup was
                // read.
                if (!alt) {
                    geloescht << wer;
                    continue;
                }
                // A locked pupil's entry is not changed from outside.
                if (alt->value(QStringLiteral("MLock")).toBool()) {
                    gesperrt << wer;
                    continue;
                }
                // Called, if set, between reading and writing, the moment in which another
                // machine's change matters.
                if (TSchuelerUebernahme::NachDemLesen())
                    TSchuelerUebernahme::NachDemLesen()(int(t.ID));
                // Typed or pasted here before: what another machine saved since then holds too.
                const auto g = FGelesen.constFind(sg->item(r, 3));
                // The remembered record replaces the fresh one only if it belongs to the same
                // pupil. Being older, it makes a change saved since the typing visible as a
                // difference. The lock was already tested on the fresh record.
                if (g != FGelesen.cend() && g->first == t.ID)
                    alt = g->second;
            }
            db::Params p;
            // A pupil found keeps his name as written here; a new one gets it composed.
            if (treffer.isEmpty()) {
                // Composed form stores an umlaut as one character, even if the source delivered
                // the letter and the dots separately.
                p.insert(QStringLiteral("Name"), name.normalized(QString::NormalizationForm_C));
                p.insert(QStringLiteral("Vorname"), vorname.normalized(QString::NormalizationForm_C));
            }
            p.insert(QStringLiteral("Geschlecht"), geschlecht);
            p.insert(QStringLiteral("Geburtsdatum"), geb);
            // Pairs of database column and grid column; the numbers refer to the order in
            // kSpalten.
            const std::pair<const char *, int> felder[] = {{"Geburtsort", 7}, {"Religion", 9}, {"Staat", 8},
                                                           {"Schulform", 0},  {"Klasse", 2},   {"Strasse", 11},
                                                           {"PLZ", 12},       {"Ort", 13},     {"Telefon", 14},
                                                           {"Fax", 15},       {"EMail", 16}};
            // An empty cell keeps what is stored; a filled one changes it.
            for (const auto &[spalte, c] : felder)
                if (hat(spalte) && !zelle(r, c).isEmpty())
                    p.insert(QLatin1String(spalte), zelle(r, c));
            // Works on the values collected so far, so it has to come after the loop that may add
            // EMail.
            SchuelerMailTrimmen(p);
            // Written only if the cell is a whole number; an empty cell or "5a" leaves the stored
            // level alone.
            if (hat("Stufe")) {
                bool ok = false;
                const int stufe = zelle(r, 1).toInt(&ok);
                if (ok)
                    p.insert(QStringLiteral("Stufe"), stufe);
            }
            // "12" is stored as text or number depending on the column's type. A negative number
            // or other text leaves the stored value alone.
            if (hat("SNR")) {
                bool ok = false;
                const int snr = zelle(r, 10).toInt(&ok);
                if (ok && snr >= 0)
                    p.insert(QStringLiteral("SNR"), snrText ? QVariant(QString::number(snr)) : QVariant(snr));
            }
            const bool neu = treffer.isEmpty();
            // GUID and NV are set for new pupils only; a pupil already stored keeps his own.
            if (neu) {
                if (hat("GUID"))
                    p.insert(QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
                if (hat("NV"))
                    p.insert(QStringLiteral("NV"), false);
            }
            if (neu) {
                // -1 stands for a row that does not exist yet; the call returns the ID of the new
                // one.
                const qint64 id = SchuelerZeileSchreiben(FDB, p, -1);
                zug->commit();
                // Makes the new pupil known to the lookup once he is committed. If the same pupil
                // stands in a later row of the grid, that row finds him and updates him instead of
                // inserting him twice.
                zuordnung->Neu(int(id), ident, hinweise, p.value(QStringLiteral("GUID")).toString());
                ++FEingefuegt;
                if (andererGeburtstag)
                    namensgleich << wer;
                continue;
            }
            // Another machine's save, lock or deletion since the read holds; the row stays for a second try.
            const TSatzErgebnis e = SchuelerAenderungSchreiben(FDB, int(t.ID), *alt, p);
            // A row without differences counts as updated too, since the pupil is then stored as
            // entered. The other results leave him unchanged and go to their own lists.
            switch (e.status) {
            case TSatzSchreiben::Geschrieben:
            case TSatzSchreiben::Unveraendert:
                ++FAktualisiert;
                aktualisiert << wer;
                break;
            case TSatzSchreiben::Gesperrt: gesperrt << wer; break;
            case TSatzSchreiben::Fehlt: geloescht << wer; break;
            case TSatzSchreiben::Geaendert:
                geaendert << wer + QStringLiteral(": ") + e.Spalten.join(QStringLiteral(", "));
                break;
            }
        } catch (const db::Error &e) {
            ++FFehler;
            // Separates errors that end the whole run from those concerning this row alone. In the
            // second case the pupil is noted and the loop goes on.
            if (LaufAbbrechen(e)) {
                // One sentence, not the engine's text; the rows after it are not tried.
                fehler << wer + QStringLiteral(": ") +
                              (VerbindungVerloren(e) ? QStringLiteral("Verbindung zum Datenbankserver unterbrochen")
                                                     : e.message()) +
                              QStringLiteral(" \u2013 die \u00DCbernahme wurde angehalten");
                break;
            }
            fehler << wer;
        }
    }
    // The rows as the school now holds them: a second try writes over what it saw refused.
    FGetippt.reset();
    // Covers the rows not tried as well. The first complete row builds a new lookup, which then
    // also contains the pupils just inserted.
    for (int r = 0; r < sg->rowCount(); ++r)
        if (!zelle(r, 3).isEmpty())
            gelesenMerken(r);
    FZusammenfassung = QStringLiteral("Schüler eingefügt: ") + QString::number(FEingefuegt) + QStringLiteral("<br>") +
                       QStringLiteral("Schüler aktualisiert: ") + QString::number(FAktualisiert);
    if (!aktualisiert.isEmpty())
        FZusammenfassung += QStringLiteral(" (%1)").arg(MsgText(aktualisiert.join(QStringLiteral("; "))));
    if (FFehler > 0) {
        // Each refusal says who the row could be and what to do: one whole line each.
        FZusammenfassung += QStringLiteral("<br>Nicht übernommen: %1").arg(FFehler);
        // The entries contain cell texts, so they pass through MsgText before they join a message
        // formatted with <br>.
        for (const QString &f : std::as_const(fehler))
            FZusammenfassung += QStringLiteral("<br>– ") + MsgText(f);
    }
    // The number is inserted first and the names last, so a percent sign in a name is not filled
    // by a following arg. The next two blocks keep the same order.
    if (!gesperrt.isEmpty())
        FZusammenfassung += QStringLiteral("<br>Gesperrt, nicht geändert: %1 (%2)")
                                .arg(gesperrt.size())
                                .arg(MsgText(gesperrt.join(QStringLiteral("; "))));
    if (!geaendert.isEmpty())
        FZusammenfassung += QStringLiteral("<br>Inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert, nicht "
                                           "\u00FCberschrieben: %1 (%2)")
                                .arg(geaendert.size())
                                .arg(MsgText(geaendert.join(QStringLiteral("; "))));
    if (!geloescht.isEmpty())
        FZusammenfassung += QStringLiteral("<br>Inzwischen an einem anderen Arbeitsplatz gel\u00F6scht, nicht "
                                           "ge\u00E4ndert: %1 (%2)")
                                .arg(geloescht.size())
                                .arg(MsgText(geloescht.join(QStringLiteral("; "))));
    // The grid is not cleared after saving, so the refused rows can be corrected and taken over
    // again. The rows already saved are then found as existing pupils.
    if (!gesperrt.isEmpty() || !geaendert.isEmpty() || !geloescht.isEmpty() || FFehler > 0)
        FZusammenfassung += QStringLiteral("<br><br>Die Eingaben dieser Zeilen bleiben in der Tabelle erhalten.");
    if (!namensgleich.isEmpty())
        FZusammenfassung += QStringLiteral("<br><br>Neu eingefügt, obwohl ein Schüler gleichen Namens mit anderem "
                                           "Geburtsdatum vorhanden ist: ") +
                            MsgText(namensgleich.join(QStringLiteral("; ")));
    ShowMessageDialog(this, QStringLiteral("Datenübernahme ausgeführt"), FZusammenfassung, QStringLiteral("I"));
    return FEingefuegt + FAktualisiert > 0;
}
