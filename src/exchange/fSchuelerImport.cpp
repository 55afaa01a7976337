/*
 * Builds the import dialog for pupil data and drives its three stages: read a source into a
 * preview table, narrow and mark the rows there, then merge them into the school database. The
 * index of cbDatenformat ties the stages together: it selects the entry in kQuellen, the filter of
 * the open dialog and the branch between file and server. TBVorschau holds the rows between
 * reading and taking over, so a read has to come first. RefreshView brings labels and buttons in
 * line with index, page and preview, and the other steps call it when they finish.
 */
#include "exchange/fSchuelerImport.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDaNiSImport.h"
#include "exchange/fSchuelerAbgang.h"
#include "platform/db/Connection.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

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

// One entry of the source list. Both texts are UTF-8 literals, so they have to go through
// QString::fromUtf8, otherwise the umlauts are at risk.
struct Quelle {
    const char *eintrag;
    // Shown under the list for the selected source. A \r marks the line break and is turned into
    // \n in RefreshView.
    const char *hinweis;
};

// The sources of the list, by index.
const Quelle kQuellen[] = {
    {"ZLS Datenaustauschdatei (*.zlsdat; *.kv7dat)",
     "Übernahme von Schülerdaten, die aus einem anderen ZLS Programm exportiert wurden."},
    {"XML-Datendatei (*.xml)",
     "Übernahme von Schülerdaten aus Datendateien im XML-Format.\rHinweise zum Dateiformat finden Sie in der Anleitung."},
    {"CSV/TXT-Datendatei (*.csv; *.txt)", "Übernahme von Schülerdaten aus Textdateien im CSV/TXT-Format .\rHinweise zum "
                                          "Dateiformat finden Sie in der Anleitung."},
    {"dBase IV-Datendatei (*.dbf)",
     "Übernahme von Schülerdaten aus Datendateien im DBF-Format.\rHinweise zum Dateiformat finden Sie in der Anleitung."},
    {"SQLite-Datei (*db; *.sqlite)", "Übernahme von Schülerdaten aus Datenbanken im SQLite-Format.\rHinweise zum "
                                     "Dateiformat finden Sie in der Anleitung."},
    {"ZLS Notenbuchdatei (*.zlsnb)", "Übernahme von Schülerdaten aus einer anderen ZLS Notenbuchdatei."},
    {"Excel-Datei (*.xls)",
     "Übernahme von Schülerdaten aus Exceldateien im XLS-Format.\rHinweise zum Dateiformat finden Sie in der Anleitung."},
    {"DaNiS (MySQL-Server)", "Übernahme von Schülerdaten aus Schülerverwaltung DaNiS."},
    {"ZLS-Datenbankserver", "Übernahme von Schülerdaten von ZLS Datenbank-Server.\rFunktion in dieser Programmversion "
                            "nicht freigegeben."},
    {"MySQL-Datenbankserver", "Übernahme von Schülerdaten aus MySQL-Datenbanken.\rFunktion in dieser Programmversion "
                              "nicht freigegeben."},
};

// The open dialog's filters, in the order of the sources' file kinds.
const char *const kFilter[] = {
    "ZLS Datenaustauschdatei (*.zlsdat *.kv7dat)", "XML-Datendatei (*.xml)", "CSV/TXT-Datendatei (*.txt *.csv)",
    "dBase IV-Datei (*.dbf)", "SQLite-Datei (*.db *.sqlite)", "ZLS Notenbuch (*.zlsnb)", "Exceldatei (*.xls *.xlsx)"};

// The source of the grade-book files.
constexpr int kNotenbuchQuelle = 5;

} // namespace

std::function<bool(QWidget *, TSchuelerLeser &, TLeseErgebnis &)> &TfrmSchuelerImport::DaNiSLeser()
{
    // The static lives inside the function, so it is built on the first call and does not depend
    // on the start order of other source files. The reference lets a caller assign a reader, which
    // then stays in place for later dialogs of the same process.
    static std::function<bool(QWidget *, TSchuelerLeser &, TLeseErgebnis &)> f;
    return f;
}

// Widgets are built first, signals are connected last. The base class receives the staging table,
// the name of the target and the index of the grade-book source; members used but not declared in
// this class's header, such as pgc or cbDatenformat, belong to it.
TfrmSchuelerImport::TfrmSchuelerImport(db::Connection &schule, QWidget *parent)
    : TfrmImportVorschau(schule, NeueSchuelerImportStaging(), SchuelerImportTabelle, QStringLiteral("S"), kNotenbuchQuelle, 1,
                         parent)
{
    setObjectName(QStringLiteral("frmSchuelerImport"));
    setWindowTitle(QStringLiteral("Datenimport"));
    resize(820, 600);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Datenimport - Schülerstammdaten"), QStringLiteral("lbTitel"), 1.4, this));

    pgc = ZLPages(haupt, this);

    // Start page.
    tbsStart = ZLPage(pgc, QStringLiteral("tbsStart"), QStringLiteral("Start"));
    auto *sl = new QGridLayout(tbsStart);
    imgAchtung = ZLPictureLabel(ui::themeIcon(QStringLiteral("dialog-warning")), 32, QStringLiteral("imgWarnung"), tbsStart);
    lbAchtung = new QLabel(tbsStart);
    lbAchtung->setObjectName(QStringLiteral("lbAchtung"));
    sl->addWidget(imgAchtung, 0, 0);
    sl->addWidget(lbAchtung, 0, 1, 1, 2);
    auto *schritt1 = new QLabel(QStringLiteral("1. Schritt:  Abgänger aussortieren"), tbsStart);
    schritt1->setObjectName(QStringLiteral("lbSchritt1"));
    btAbgang = new QPushButton(QStringLiteral(" Abgänger"), tbsStart);
    btAbgang->setObjectName(QStringLiteral("btAbgang"));
    sl->addWidget(schritt1, 1, 1);
    sl->addWidget(btAbgang, 1, 2);
    auto *schritt2 = new QLabel(QStringLiteral("2. Schritt:  Neue Schüler importieren"), tbsStart);
    schritt2->setObjectName(QStringLiteral("lbSchritt2"));
    sl->addWidget(schritt2, 2, 1, 1, 2);
    // The entries keep the order of kQuellen, because the combo's index is later used directly as
    // index into that table.
    QStringList eintraege;
    for (const Quelle &q : kQuellen)
        eintraege << QString::fromUtf8(q.eintrag);
    // Has to precede the two addWidget calls below: the combo and the button they place are not
    // created in this constructor itself.
    QuelleBauen(tbsStart, eintraege);
    sl->addWidget(cbDatenformat, 3, 1);
    sl->addWidget(btImportFileSelect, 3, 2);
    lbHinweis = new QLabel(tbsStart);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    lbHinweis->setWordWrap(true);
    sl->addWidget(lbHinweis, 4, 1, 1, 2);
    ZeichensatzBauen(tbsStart);
    sl->addWidget(lbZeichensatz, 5, 1);
    sl->addWidget(cbZeichensatzDBF, 5, 2);
    sl->addWidget(lbImportFileName, 6, 1, 1, 2);
    sl->setRowStretch(7, 1);
    sl->setColumnStretch(1, 1);

    // Preview page.
    tbsVorschau = ZLPage(pgc, QStringLiteral("tbsVorschau"), QStringLiteral("Vorschau"));
    auto *vl = new QVBoxLayout(tbsVorschau);
    auto *filter = new QHBoxLayout;
    // Takes the member pointer by reference, so that the new combo is stored in the member and not
    // in a local copy. The call order below is the order from left to right.
    auto box = [&](QComboBox *&b, const char *name, const char *hint) {
        b = new QComboBox(tbsVorschau);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setMinimumWidth(90);
        filter->addWidget(b);
    };
    box(cbKlasse, "cbKlasse", "Klasse");
    box(cbStufe, "cbStufe", "Jahrgangsstufe");
    box(cbSchulform, "cbSchulform", "Schulform");
    box(cbGeschlecht, "cbGeschlecht", "Geschlecht");
    filter->addStretch(1);
    btMarkAll = new QPushButton(QStringLiteral("Alle"), tbsVorschau);
    btMarkAll->setObjectName(QStringLiteral("btMarkAll"));
    btMarkKein = new QPushButton(QStringLiteral("Kein"), tbsVorschau);
    btMarkKein->setObjectName(QStringLiteral("btMarkKein"));
    filter->addWidget(btMarkAll);
    filter->addWidget(btMarkKein);
    vl->addLayout(filter);
    dbgDaten = new QTableView(tbsVorschau);
    dbgDaten->setObjectName(QStringLiteral("dbgDaten"));
    // The model keeps a reference to the staging table, and its column list fixes the section
    // numbers used below: 0 is M, 1 is MImport, 2 is the name made of two fields.
    VorschauTabelle(new TImportVorschauModel(
        *TBVorschau,
        {{QStringLiteral("M"), {QStringLiteral("M")}, true},
         {QStringLiteral("MImport"), {QStringLiteral("MImport")}, true},
         {QStringLiteral("Name, Vorname"), {QStringLiteral("Name"), QStringLiteral("Vorname")}, false},
         {QStringLiteral("Geburtstag"), {QStringLiteral("Geburtsdatum")}, false},
         {QStringLiteral("G"), {QStringLiteral("Geschlecht")}, false},
         {QStringLiteral("Klasse"), {QStringLiteral("Klasse")}, false}},
        QStringLiteral("Name,Vorname"), this));
    // Sections 2 and 1 are the name and MImport. They exist once the table has its model, so both
    // calls must stay behind VorschauTabelle; a new column in front of them shifts the numbers.
    dbgDaten->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    dbgDaten->setColumnHidden(1, true);
    vl->addWidget(dbgDaten, 1);
    auto *zahlen = new QHBoxLayout;
    lbRecordCount = new QLabel(tbsVorschau);
    lbRecordCount->setObjectName(QStringLiteral("lbRecordCount"));
    lbImportAnzahl = new QLabel(tbsVorschau);
    lbImportAnzahl->setObjectName(QStringLiteral("lbImportAnzahl"));
    zahlen->addWidget(lbRecordCount);
    zahlen->addWidget(lbImportAnzahl);
    zahlen->addStretch(1);
    btImportEinzel = new QPushButton(QStringLiteral(" Einzelschüler übernehmen"), tbsVorschau);
    btImportEinzel->setObjectName(QStringLiteral("btImportEinzel"));
    btImportAlle = new QPushButton(QStringLiteral(" Alle markierten Schüler übernehmen"), tbsVorschau);
    btImportAlle->setObjectName(QStringLiteral("btImportAlle"));
    btImportAlle->setToolTip(QStringLiteral("Alle markierten Einträge übernehmen (Spalte M angekreuzt)"));
    zahlen->addWidget(btImportEinzel);
    zahlen->addWidget(btImportAlle);
    vl->addLayout(zahlen);

    FussBauen(haupt);
    FSperren = {btImportFileSelect, btAbgang, cbDatenformat, cbZeichensatzDBF};

    // Connected after everything is built: filling the combo already changes its index, and
    // RefreshView would then reach for labels that do not exist yet.
    connect(cbDatenformat, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    connect(btImportFileSelect, &QPushButton::clicked, this, [this] { btImportFileSelectClick(); });
    connect(btAbgang, &QPushButton::clicked, this, [this] {
        TfrmSchuelerAbgang abgang(FSchule, this);
        abgang.execute();
    });
    connect(btMarkAll, &QPushButton::clicked, this, [this] { MarkAll(true); });
    connect(btMarkKein, &QPushButton::clicked, this, [this] { MarkAll(false); });
    connect(btImportAlle, &QPushButton::clicked, this, [this] { TakeOverSchueler(-1); });
    // Without a current row the first one is taken. The row must not be passed on as -1, since
    // TakeOverSchueler reads that as "every marked row".
    connect(btImportEinzel, &QPushButton::clicked, this, [this] {
        const QModelIndex i = dbgDaten->currentIndex();
        TakeOverSchueler(i.isValid() ? i.row() : 0);
    });
    // activated is sent for a choice by the user, not when the code refills the lists. A read can
    // therefore fill the four combos in turn and apply the filter once at the end.
    for (QComboBox *b : {cbKlasse, cbStufe, cbSchulform, cbGeschlecht})
        connect(b, &QComboBox::activated, this, [this] { FilterChanged(); });
    connect(btClose, &QPushButton::clicked, this, [this] {
        FMStop = true;
        done(QDialog::Accepted);
    });
}

TfrmSchuelerImport::~TfrmSchuelerImport()
{
}

// Closing through the window frame does not pass through the handler of btClose, so the stop flag
// is set here as well.
void TfrmSchuelerImport::closeEvent(QCloseEvent *event)
{
    FMStop = true;
    QDialog::closeEvent(event);
}

// Indexes 0 to 6 are files, 7 is the server, 8 and above have no reader and return at once. The
// local reader object carries the callbacks for stopping, counting and asking for a password.
void TfrmSchuelerImport::btImportFileSelectClick()
{
    const int index = cbDatenformat->currentIndex();
    if (index >= 8)
        return;
    TSchuelerLeser leser(*TBVorschau);
    leser.Stop = [this] { return stop(); };
    leser.Gezaehlt = [this](int n) { zaehlen(n); };
    leser.Kennwort = [](const QString &datei) { return OpenSQLiteWithPassword(datei); };
    leser.FConvertOEM = cbZeichensatzDBF->currentIndex() == 0;
    FConvertOEM = leser.FConvertOEM;
    // Without a loaded school the reader gets an empty school year.
    leser.FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
    QString datei;
    if (index != 7) {
        // The whole list is handed over together with the position to start with. For the file
        // sources that position equals the index: 3 gives the dBase filter, 6 the Excel one, so
        // kFilter must keep the order of kQuellen.
        QStringList filter;
        for (const char *f : kFilter)
            filter << QString::fromUtf8(f);
        // The selected source's kind first, so that the dialog starts with it.
        if (!DateiWaehlen(filter, index == 6 ? 6 : qMin(index, 5)))
            return;
        datei = FImportFile;
    }
    lbImportFileName->setText(QFileInfo(FImportFile).isFile() ? QFileInfo(FImportFile).fileName() : QString());
    // The reader writes into this table, so it has to be open before Einlesen. It comes after the
    // file choice, so that a cancelled choice returns before the preview is touched.
    if (!VorschauOeffnen(QStringLiteral("Vorschau kann nicht angelegt werden")))
        return;
    // The first function reads, the second prepares the filters. The first one captures index,
    // leser and datei by reference, so it may run only while this method is still active.
    Einlesen(
        [&] {
            TLeseErgebnis r;
            // The file reader returns its result, the two server roads fill r through a reference.
            // A reader set in DaNiSLeser takes precedence over the login and the server.
            if (index != 7)
                r = leser.Lesen(datei);
            else if (DaNiSLeser())
                DaNiSLeser()(this, leser, r);
            else
                ReadSchuelerFromDaNiSMySQL(this, leser, r);
            return r;
        },
        [this] {
            // The four lists have to be filled before FilterChanged, which reads the selected
            // value of each of them.
            fillFilterList(cbSchulform, QStringLiteral("Schulform"));
            fillFilterList(cbStufe, QStringLiteral("Stufe"));
            fillFilterList(cbKlasse, QStringLiteral("Klasse"));
            fillFilterList(cbGeschlecht, QStringLiteral("Geschlecht"));
            FilterChanged();
            btImportAlle->setEnabled(false);
        });
    // Runs whether or not the read succeeded, so that button states and the count match what the
    // preview now holds.
    RefreshView();
}

// The four conditions are replaced together, so none of an earlier filter stays behind. The table
// gets its filter first, then the model is renewed, and RefreshView comes last because it asks the
// table for its count.
void TfrmSchuelerImport::FilterChanged()
{
    TBVorschau->SetFilter({{QStringLiteral("Klasse"), FilterWert(cbKlasse)},
                           {QStringLiteral("Stufe"), FilterWert(cbStufe)},
                           {QStringLiteral("Schulform"), FilterWert(cbSchulform)},
                           {QStringLiteral("Geschlecht"), FilterWert(cbGeschlecht)}});
    dsVorschau->Neu();
    RefreshView();
}

void TfrmSchuelerImport::MarkAll(bool mark)
{
    AlleMarkieren(mark);
}

// AID is a row of the preview, not a pupil's ID. The checks run from the cheapest to the password
// question, so nobody is asked for a password when the preview is closed or the database cannot be
// written.
void TfrmSchuelerImport::TakeOverSchueler(int AID)
{
    if (!TBVorschau->IsOpen())
        return;
    if (!Beschreibbar())
        return;
    if (gProg && !gProg->CheckPWAdmin())
        return;
    TSchuelerUebernahme u(FSchule, *TBVorschau);
    // The take-over asks whether to go on, the dialog knows whether to stop, hence the negation.
    u.Weiter = [this] { return !stop(); };
    int neu = 0;
    // Handles one pupil and is shared by both roads below. New and merged pupils raise
    // FAnzahlImportOK; with another result the pupil is not counted.
    auto zaehle = [&](qint64 id) {
        const TSchuelerUebernahme::Ergebnis e = u.MergeImportedSchueler(id);
        if (e == TSchuelerUebernahme::Ergebnis::Neu || e == TSchuelerUebernahme::Ergebnis::Uebernommen) {
            ++FAnzahlImportOK;
            if (e == TSchuelerUebernahme::Ergebnis::Neu)
                ++neu;
        }
    };
    // Row 0 is a valid row, so the test has to be >= 0. If the single row cannot be taken over,
    // the method ends without showing a log.
    if (AID >= 0) {
        if (!ZeileUebernehmen(AID, zaehle))
            return;
    } else {
        // Uses the same sort order as the preview table, so the pupils are worked through in the
        // order the user sees.
        MarkierteUebernehmen(QStringLiteral("Name,Vorname"), zaehle);
    }
    RefreshView();
    ProtokollZeigen(u.Protokoll, QStringLiteral("Nicht übernommen oder mit Hinweis"));
}

void TfrmSchuelerImport::RefreshView()
{
    KopfAnzeigen();
    const int index = cbDatenformat->currentIndex();
    // The index is -1 while nothing is selected, so both ends are checked before kQuellen is read.
    lbHinweis->setText(index >= 0 && index < int(std::size(kQuellen))
                           ? QString::fromUtf8(kQuellen[index].hinweis).replace(QLatin1Char('\r'), QLatin1Char('\n'))
                           : QString());
    // Index 3 is the dBase file, the one source for which the user is offered a character set.
    cbZeichensatzDBF->setVisible(index == 3);
    lbZeichensatz->setVisible(index == 3);
    // Indexes 8 and 9 can be selected to read their hint but not started, and during a run the
    // button stays disabled. Index 7 is enabled and, like those two, labelled for a connection
    // instead of a file.
    btImportFileSelect->setEnabled(index < 8 && !FLauf->Laeuft());
    btImportFileSelect->setText(index > 6 ? QStringLiteral(" Verbindung herstellen") : QStringLiteral(" Datei auswählen"));
    const bool start = pgc->currentWidget() == tbsStart;
    lbAchtung->setText(start ? QStringLiteral("Bitte vor jedem Datenimport Datensicherung anlegen.") : QString());
    lbAchtung->setVisible(start);
    imgAchtung->setVisible(start);
    // An empty label means that no preview is open; an open preview without rows shows 0.
    lbRecordCount->setText(TBVorschau->IsOpen() ? QString::number(TBVorschau->Anzahl()) : QString());
}
