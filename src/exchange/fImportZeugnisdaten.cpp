/*
 * Runs a two-page window: the start page picks a source format and a file, and the preview page
 * filters, marks and takes over the rows that were read. Choosing a file sends a TNotenLeser over
 * it into the staging table TBVorschau; the filter boxes are then filled from that table and
 * narrow what dsVorschau shows. A TNotenUebernahme created for each click writes the chosen rows
 * into the grade collection or into the report cards. RefreshView brings buttons and counters in
 * line after each of these steps. A run is stopped through the flag FMStop, and the window does
 * not close while FLauf reports one.
 */
#include "exchange/fImportZeugnisdaten.h"

#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLNotenImport.h"
#include "lists/FormularPrint.h"
#include "platform/db/Connection.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "reportcards/ZLTextbau.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The source list, by index, with the open dialog's filter of each entry.
struct Quelle {
    const char *eintrag;
    // The pattern may be wider than the text of the entry: the Excel entry names only *.xls, while
    // its filter also admits *.xlsx.
    const char *filter;
};
// The position in this table is also the index in cbDatenformat, because the constructor adds the
// entries in this order. The three constants below are such positions, so inserting or moving an
// entry means renumbering them.
const Quelle kQuellen[] = {
    {"CSV/TXT-Datendatei (*.csv; *.txt)      (Format A)", "CSV/TXT-Datendatei A (*.txt *.csv)"},
    {"CSV/TXT-Datendatei (*.csv; *.txt)      (Format B)", "CSV/TXT-Datendatei B (*.txt *.csv)"},
    {"dBase-Datendatei (*.dbf)", "dBase-Datei (*.dbf)"},
    {"KVNX Notendatei (*.kvnx)", "KVNX Notendatei (*.kvnx)"},
    {"ZLS Notendatei (*.zlsnoten)", "ZLS Notendatei (*.zlsnoten)"},
    {"ZLS Datenaustauschdatei (*.zlsdat;*.kv7dat)", "ZLS Datenaustauschdatei (*.zlsdat *.kv7dat *.kvdat)"},
    {"ZLS Notenbuchdatei (*.zlsnb)", "ZLS Notenbuch (*.zlsnb)"},
    {"SQLite-Datendatei (*.db;*.sqlite)", "SQLite-Datei (*.db *.sqlite)"},
    {"Excel-Datendatei (*.xls)", "Excel-Datei (*.xls *.xlsx)"},
};
// Counted from zero, so 6 is the seventh entry, the one for *.zlsnb. The constructor hands it to
// the base class.
constexpr int kNotenbuch = 6;
constexpr int kFormatB = 1;
constexpr int kDBase = 2;

// First entry of the half-year box, the one that names no particular half-year.
const QString kAlle = QStringLiteral("<Alle>");
// Given to the preview model and also to the run over the marked rows, so both work with the same
// sort columns.
const QString kOrder = QStringLiteral("SJ,HJ,FachKZ,Name,Vorname");

// The name cell: name, first name, birth date and class.
class NamenModel : public TImportVorschauModel {
public:
    using TImportVorschauModel::TImportVorschauModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the displayed text is composed; other roles of the cell go to the base class
        // unchanged. Columns 3 and 5 are the birth date and the class, which the constructor hides
        // as columns of their own.
        if (index.column() == 2 && role == Qt::DisplayRole) {
            // The base class is named explicitly because an unqualified call for column 2 would
            // come back into this method without end. The parameter index hides the method of the
            // same name, hence this->index.
            const auto wert = [&](int spalte) { return TImportVorschauModel::data(this->index(index.row(), spalte), role).toString(); };
            return wert(2) + QStringLiteral("  ") + wert(3) + QStringLiteral("  ") + wert(5);
        }
        return TImportVorschauModel::data(index, role);
    }
};

// Passed to TNotenUebernahme as a callback. An unknown code, or no loaded collection, gives
// nullopt, so the caller can tell it from a text block that exists but is empty.
std::optional<QString> textbaustein(const QString &code)
{
    if (!gTextbausteine || !gTextbausteine->TBExists(code))
        return std::nullopt;
    return gTextbausteine->GetTBFromCode(code);
}

} // namespace

TfrmImportZeugnisdaten::TfrmImportZeugnisdaten(db::Connection &schule, QWidget *parent)
    : TfrmImportVorschau(schule, NeueNotenImportStaging(), NotenImportTabelle, QStringLiteral("N"), kNotenbuch, 2,
                         parent)
{
    setObjectName(QStringLiteral("frmImportZeugnisdaten"));
    resize(900, 620);
    auto *haupt = new QVBoxLayout(this);

    pgc = ZLPages(haupt, this);

    // Start page.
    tbsStart = ZLPage(pgc, QStringLiteral("tbsStart"), QStringLiteral("Start"));
    auto *sl = new QGridLayout(tbsStart);
    sl->addWidget(ZLTitleLabel(QStringLiteral("Zeugnisdaten aus anderen Programmen importieren"),
                               QStringLiteral("lbTitel"), 1.4, tbsStart),
                  0, 0, 1, 3);
    auto *erklaerung = ZLTextLabel(
        QStringLiteral(
            "Hier können Sie Einzelfachnoten oder Textbeurteilungen, die Fachlehrer mit anderen Programmen "
            "erstellt haben, importieren. Die Daten werden entweder in die eigene Notensammlung oder direkt "
            "in die Zeugnisse eingelesen. (In der Notensammlung können Sie Einzeldaten zunächst sammeln und "
            "später beim Zeugnisschreiben in die passenden Zeugnisse übernehmen. Wenn Sie Daten direkt in "
            "die Zeugnisse einlesen möchten, müssen diese bereits angelegt sein.)"),
        QStringLiteral("lbErklaerung"), tbsStart);
    sl->addWidget(erklaerung, 1, 0, 1, 3);
    auto *quelle = new QLabel(QStringLiteral("Datenquelle"), tbsStart);
    sl->addWidget(quelle, 2, 0, 1, 3);
    QStringList eintraege;
    for (const Quelle &q : kQuellen)
        eintraege << QString::fromUtf8(q.eintrag);
    QuelleBauen(tbsStart, eintraege);
    sl->addWidget(cbDatenformat, 3, 0, 1, 2);
    sl->addWidget(btImportFileSelect, 3, 2);
    ZeichensatzBauen(tbsStart);
    sl->addWidget(lbZeichensatz, 4, 0);
    sl->addWidget(cbZeichensatzDBF, 4, 1);
    sl->addWidget(lbImportFileName, 5, 0, 1, 3);
    imgAchtung = ZLPictureLabel(ui::themeIcon(QStringLiteral("dialog-warning")), 32, QStringLiteral("imgAchtung"), tbsStart);
    lbAchtung = new QLabel(QStringLiteral("Bitte vor jedem Datenimport Datensicherung anlegen."), tbsStart);
    lbAchtung->setObjectName(QStringLiteral("lbAchtung"));
    lbAchtung->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so mouse releases on the warning are caught in eventFilter.
    lbAchtung->installEventFilter(this);
    sl->addWidget(imgAchtung, 7, 0);
    sl->addWidget(lbAchtung, 7, 1, 1, 2);
    // Row 6 holds no widget and takes all spare height, which pushes the backup warning in row 7
    // to the bottom of the page.
    sl->setRowStretch(6, 1);
    sl->setColumnStretch(1, 1);

    // Preview page.
    tbsVorschau = ZLPage(pgc, QStringLiteral("tbsVorschau"), QStringLiteral("Vorschau"));
    auto *vl = new QVBoxLayout(tbsVorschau);
    auto *filter = new QHBoxLayout;
    auto *filterKopf = new QLabel(QStringLiteral("Halbjahr / Fach / Klasse"), tbsVorschau);
    filter->addWidget(filterKopf);
    // The pointer is taken by reference because the box is created here and has to end up in the
    // member.
    auto box = [&](QComboBox *&b, const char *name) {
        b = new QComboBox(tbsVorschau);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(90);
        filter->addWidget(b);
    };
    box(cbHalbjahr, "cbHalbjahr");
    box(cbFach, "cbFach");
    box(cbKlasse, "cbKlasse");
    lbRecordCount = new QLabel(tbsVorschau);
    lbRecordCount->setObjectName(QStringLiteral("lbRecordCount"));
    filter->addWidget(lbRecordCount);
    filter->addStretch(1);
    btMarkAll = new QPushButton(QStringLiteral("Alle"), tbsVorschau);
    btMarkAll->setObjectName(QStringLiteral("btMarkAll"));
    btMarkAll->setToolTip(QStringLiteral("Alle Einträge markieren"));
    btMarkKein = new QPushButton(QStringLiteral("Kein"), tbsVorschau);
    btMarkKein->setObjectName(QStringLiteral("btMarkKein"));
    btMarkKein->setToolTip(QStringLiteral("Alle Markierungen entfernen"));
    filter->addWidget(btMarkAll);
    filter->addWidget(btMarkKein);
    vl->addLayout(filter);

    dbgDaten = new QTableView(tbsVorschau);
    dbgDaten->setObjectName(QStringLiteral("dbgDaten"));
    // The place of a column in this list is its number in NamenModel::data, in the hidden columns
    // and in the widths below. Adding or moving a column shifts all three.
    VorschauTabelle(new NamenModel(*TBVorschau,
                                {{QStringLiteral("M"), {QStringLiteral("M")}, true},
                                 {QStringLiteral("MImport"), {QStringLiteral("MImport")}, true},
                                 {QStringLiteral("Name, Vorname"), {QStringLiteral("Name"), QStringLiteral("Vorname")}, false},
                                 {QStringLiteral("Geburtstag"), {QStringLiteral("Geburtsdatum")}, false},
                                 {QStringLiteral("G"), {QStringLiteral("Geschlecht")}, false},
                                 {QStringLiteral("Klasse"), {QStringLiteral("Klasse")}, false},
                                 {QStringLiteral("SJ"), {QStringLiteral("SJ")}, false},
                                 {QStringLiteral("HJ"), {QStringLiteral("HJ")}, false},
                                 {QStringLiteral("Fach"), {QStringLiteral("FachKZ")}, false},
                                 {QStringLiteral("Note"), {QStringLiteral("Note")}, false},
                                 {QStringLiteral("Text"), {QStringLiteral("Text")}, false}},
                                kOrder, this));
    // Hides MImport, birth date, G and class in the view only. The model still has them, so the
    // name cell can go on reading columns 3 and 5.
    for (int c : {1, 3, 4, 5})
        dbgDaten->setColumnHidden(c, true);
    // Pairs of column number and width in pixels; the text column 10 is left out because it
    // stretches over the rest.
    const std::pair<int, int> breiten[] = {{0, 28}, {2, 280}, {6, 50}, {7, 36}, {8, 70}, {9, 60}};
    for (const auto &[spalte, breite] : breiten)
        dbgDaten->setColumnWidth(spalte, breite);
    dbgDaten->horizontalHeader()->setStretchLastSection(true);
    vl->addWidget(dbgDaten, 1);

    auto *ziel = new QHBoxLayout;
    cbImportZiel = new QComboBox(tbsVorschau);
    cbImportZiel->setObjectName(QStringLiteral("cbImportZiel"));
    cbImportZiel->addItems({QStringLiteral("Importieren in Notensammlung"), QStringLiteral("Importieren in Zeugnisse")});
    ziel->addWidget(cbImportZiel);
    cbTextAnfuegen = new QCheckBox(QStringLiteral(" Inhalt von Textfeldern an vorhandenen Text anfügen"), tbsVorschau);
    cbTextAnfuegen->setObjectName(QStringLiteral("cbTextAnfuegen"));
    ziel->addWidget(cbTextAnfuegen);
    ziel->addStretch(1);
    vl->addLayout(ziel);
    auto *knoepfe = new QHBoxLayout;
    lbImportAnzahl = new QLabel(tbsVorschau);
    lbImportAnzahl->setObjectName(QStringLiteral("lbImportAnzahl"));
    knoepfe->addWidget(lbImportAnzahl);
    knoepfe->addStretch(1);
    btVorschauNotensammlung = new QPushButton(QStringLiteral("Notensammlung"), tbsVorschau);
    btVorschauNotensammlung->setObjectName(QStringLiteral("btVorschauNotensammlung"));
    btVorschauNotensammlung->setToolTip(QStringLiteral("Notensammlung ansehen"));
    btImportEinzel = new QPushButton(QStringLiteral(" Einzelnote übernehmen"), tbsVorschau);
    btImportEinzel->setObjectName(QStringLiteral("btImportEinzel"));
    btImportAlle = new QPushButton(QStringLiteral(" Alle markierten Noten übernehmen [M]"), tbsVorschau);
    btImportAlle->setObjectName(QStringLiteral("btImportAlle"));
    btImportAlle->setToolTip(QStringLiteral("Alle markierten Einträge übernehmen (Spalte M angekreuzt)"));
    knoepfe->addWidget(btVorschauNotensammlung);
    knoepfe->addWidget(btImportEinzel);
    knoepfe->addWidget(btImportAlle);
    vl->addLayout(knoepfe);

    FussBauen(haupt);
    FSperren = {btImportFileSelect};

    // The signals are connected after all widgets exist: RefreshView touches widgets of both
    // pages, and a combo box already emits currentIndexChanged when its first item is added.
    connect(cbDatenformat, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    connect(cbImportZiel, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    connect(btImportFileSelect, &QPushButton::clicked, this, [this] { btImportFileSelectClick(); });
    connect(btMarkAll, &QPushButton::clicked, this, [this] { btMarkAllClick(true); });
    connect(btMarkKein, &QPushButton::clicked, this, [this] { btMarkAllClick(false); });
    connect(btImportAlle, &QPushButton::clicked, this, [this] { btImportAlleClick(false); });
    connect(btImportEinzel, &QPushButton::clicked, this, [this] { btImportAlleClick(true); });
    connect(btVorschauNotensammlung, &QPushButton::clicked, this,
            [] { PrintNotensammlungLehrer(-1, -1, QString(), QStringLiteral("FR3_NotensammlungGesamtliste"), 0); });
    // The signal activated comes only from a choice by the user. Refilling the boxes after a file
    // was read therefore does not set the filter once per box; that path calls cbFachChange
    // itself, once.
    for (QComboBox *b : {cbHalbjahr, cbFach, cbKlasse})
        connect(b, &QComboBox::activated, this, [this] { cbFachChange(); });
    // During a run the button only raises the stop flag and the window stays open; it closes at
    // once when nothing is running.
    connect(btClose, &QPushButton::clicked, this, [this] {
        FMStop = true;
        if (!FLauf->Laeuft())
            done(QDialog::Accepted);
    });
}

TfrmImportZeugnisdaten::~TfrmImportZeugnisdaten()
{
}

// Puts the insert position back to 0 before the base class prepares the window. btImportAlleClick
// sets it anew from the check box on each take-over.
void TfrmImportZeugnisdaten::Vorbereiten(const QString &aImportFile)
{
    FImportTextInsertPosition = 0;
    TfrmImportVorschau::Vorbereiten(aImportFile);
}

// A click on the warning text starts a database backup, but not while a run is going on or without
// dmData. Returning true ends the handling of that event; everything else goes on to QDialog.
bool TfrmImportZeugnisdaten::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbAchtung && event->type() == QEvent::MouseButtonRelease && dmData && !FLauf->Laeuft()) {
        dmData->DBBackup();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmImportZeugnisdaten::closeEvent(QCloseEvent *event)
{
    // Set in both cases, so that a running loop learns of the wish to close even though the event
    // is refused.
    FMStop = true;
    if (FLauf->Laeuft()) {
        event->ignore(); // the running loop ends after its row and the window stays usable
        return;
    }
    QDialog::closeEvent(event);
}

// Stop and Gezaehlt capture this window, so the reader must not outlive it;
// btImportFileSelectClick keeps it as a local variable.
void TfrmImportZeugnisdaten::LeserEinrichten(TNotenLeser &leser)
{
    leser.Stop = [this] { return stop(); };
    leser.Gezaehlt = [this](int n) { zaehlen(n); };
    leser.Kennwort = [](const QString &datei) { return OpenSQLiteWithPassword(datei); };
    // An empty entry, or no program object to ask with, is turned into CancelPassword, which gives
    // the reader one definite value for a cancelled prompt instead of an empty password.
    leser.ArchivKennwort = [](const QString &datei) {
        const QString k = gProg ? gProg->ZLGetKennwort(QStringLiteral("Dateikennwort"), QFileInfo(datei).fileName())
                                : QString();
        return k.isEmpty() ? QString::fromLatin1(CancelPassword) : k;
    };
    // The first entry of the character set box switches the OEM conversion on. RefreshView shows
    // the box only for dBase, yet the value is handed over for every format.
    leser.FConvertOEM = cbZeichensatzDBF->currentIndex() == 0;
    // Both CSV layouts use the same file endings, so the file name cannot tell them apart and the
    // selected entry has to.
    leser.FormatB = cbDatenformat->currentIndex() == kFormatB;
}

void TfrmImportZeugnisdaten::btImportFileSelectClick()
{
    // The filters keep the order of kQuellen, so the box index also selects the filter. The qBound
    // below limits it to 0 to 8 for the nine entries; a box without a selection returns -1, which
    // becomes 0.
    QStringList filter;
    for (const Quelle &q : kQuellen)
        filter << QString::fromUtf8(q.filter);
    // The current entry's filter first, so that the dialog starts with it.
    if (!DateiWaehlen(filter, qBound(0, cbDatenformat->currentIndex(), int(filter.size()) - 1)))
        return;
    // The staging table has to be open before a reader is set on it; if that fails, the window
    // stays as it was.
    if (!VorschauOeffnen(QStringLiteral("Fehler bei Erstellen der Datei \"ZLS_KV7_Import_Notensammlung.db\"")))
        return;
    TNotenLeser leser(*TBVorschau);
    LeserEinrichten(leser);
    FConvertOEM = leser.FConvertOEM;
    // Declared outside the lambda because the check for an empty result after Einlesen needs it
    // too.
    TLeseErgebnis gelesen;
    Einlesen(
        [&] {
            gelesen = leser.Lesen(FImportFile);
            return gelesen;
        },
        [this] {
            // The lists are built from the rows now in the staging table, so they offer only
            // values that occur in the file. cbFachChange comes last because it reads the boxes
            // just filled.
            fillHalbjahrList();
            fillFilterList(cbKlasse, QStringLiteral("Klasse"));
            fillFilterList(cbFach, QStringLiteral("FachKZ"));
            cbFachChange();
        });
    // A file read to its end without a single grade is said as such, not left on the start page in silence.
    if (gelesen.Ok && !gelesen.Abgebrochen && gelesen.Titel.isEmpty() && gelesen.Gelesen == 0 &&
        (!TBVorschau->IsOpen() || TBVorschau->Anzahl() == 0))
        ShowMessageDialog(this, QStringLiteral("Keine Noten eingelesen"),
                          QStringLiteral("Die ausgew\u00E4hlte Datei enth\u00E4lt keine verwendbaren Noten."), QStringLiteral("I"),
                          QStringLiteral("signal"));
    RefreshView();
    // Has to follow RefreshView, which enables the button as soon as rows are shown. It stays off
    // until a later RefreshView finds rows.
    btImportAlle->setEnabled(false);
}

// Offers each pair of SJ and HJ once, joined by a hyphen: SJ 2023 with HJ 1 becomes "2023-1".
// cbFachChange takes the entry apart at the same hyphen, so both places must keep the same form.
void TfrmImportZeugnisdaten::fillHalbjahrList()
{
    cbHalbjahr->clear();
    cbHalbjahr->addItem(kAlle);
    db::Rows q = TBVorschau->DB().query(
        QStringLiteral("SELECT SJ,HJ FROM %1 GROUP BY SJ,HJ ORDER BY SJ,HJ").arg(TBVorschau->Tabelle()));
    while (q.next())
        cbHalbjahr->addItem(q.value(0).toString() + QLatin1Char('-') + q.value(1).toString());
    cbHalbjahr->setCurrentIndex(0);
}

// Applies all three boxes together, whichever was changed. The half-year entry is split into two
// conditions: "2023-1" gives SJ 2023 and HJ 1, and an empty value gives two empty parts.
void TfrmImportZeugnisdaten::cbFachChange()
{
    const QString halbjahr = FilterWert(cbHalbjahr);
    TBVorschau->SetFilter({{QStringLiteral("Klasse"), FilterWert(cbKlasse)},
                           {QStringLiteral("FachKZ"), FilterWert(cbFach)},
                           {QStringLiteral("SJ"), halbjahr.section(QLatin1Char('-'), 0, 0)},
                           {QStringLiteral("HJ"), halbjahr.section(QLatin1Char('-'), 1, 1)}});
    // The model is reloaded after the filter is set and before RefreshView, which takes the count
    // and the button states from its rows.
    dsVorschau->Neu();
    RefreshView();
}

void TfrmImportZeugnisdaten::btMarkAllClick(bool mark)
{
    AlleMarkieren(mark);
}

void TfrmImportZeugnisdaten::btImportAlleClick(bool einzeln)
{
    if (!TBVorschau->IsOpen() || dsVorschau->rowCount() == 0)
        return;
    if (!Beschreibbar())
        return;
    // Only two values occur here: 2 appends to the text already there, 0 does not. TextAnhaengen
    // below is derived from it.
    FImportTextInsertPosition = cbTextAnfuegen->isChecked() ? 2 : 0;
    const bool zeugnisse = cbImportZiel->currentIndex() == 1;
    // A new object for each click, so the log shown at the end holds the notes of this take-over
    // only.
    TNotenUebernahme u(FSchule, *TBVorschau);
    u.TextAnhaengen = FImportTextInsertPosition == 2;
    u.Textbaustein = textbaustein;
    // Handles one row by its id and is used for the single row and for the marked rows alike. Only
    // a row that was really taken over raises FAnzahlImportOK.
    auto eine = [&](qint64 id) {
        if (zeugnisse ? u.TakeOverRowIntoZeugnis(id) : u.TakeOverRowIntoNotensammlung(id))
            ++FAnzahlImportOK;
    };
    // Without a current row the single take-over falls back to the first row shown; the check at
    // the top made sure that there is one.
    if (einzeln)
        ZeileUebernehmen(dbgDaten->currentIndex().isValid() ? dbgDaten->currentIndex().row() : 0, eine);
    else
        MarkierteUebernehmen(kOrder, eine);
    RefreshView();
    ProtokollZeigen(u.Protokoll, QStringLiteral("Nicht übernommen oder mit Hinweis"));
}

// Derives visibility and enabling from the current page, format, target and row count and keeps no
// state of its own, so it can be called after any change.
void TfrmImportZeugnisdaten::RefreshView()
{
    KopfAnzeigen();
    const bool dbase = cbDatenformat->currentIndex() == kDBase;
    cbZeichensatzDBF->setVisible(dbase);
    lbZeichensatz->setVisible(dbase);
    const bool start = pgc->currentWidget() == tbsStart;
    lbAchtung->setVisible(start);
    lbZaehler->setVisible(start);
    imgAchtung->setVisible(start);
    cbImportZiel->setVisible(!start);
    // The button that prints the grade collection is offered only while the collection, index 0,
    // is the chosen target.
    btVorschauNotensammlung->setVisible(!start && cbImportZiel->currentIndex() == 0);
    const int zeilen = dsVorschau->rowCount();
    // The counter stays blank while no staging table is open, so a shown 0 means that the filter
    // leaves no rows or that the table is empty.
    lbRecordCount->setText(TBVorschau->IsOpen() ? QString::number(zeilen) : QString());
    for (QPushButton *b : {btMarkAll, btMarkKein, btImportAlle, btImportEinzel})
        b->setEnabled(zeilen > 0);
}
