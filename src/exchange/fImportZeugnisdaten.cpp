#include "exchange/fImportZeugnisdaten.h"

#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLNotenImport.h"
#include "exchange/fImportMessage.h"
#include "lists/FormularPrint.h"
#include "platform/db/Connection.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "reportcards/ZLTextbau.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The source list, by index, with the open dialog's filter of each entry.
struct Quelle {
    const char *eintrag;
    const char *filter;
};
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
constexpr int kNotenbuch = 6;
constexpr int kFormatB = 1;
constexpr int kDBase = 2;

const QString kProgramm = QStringLiteral("PROGRAMM");
const QString kAlle = QStringLiteral("<Alle>");
const QString kOrder = QStringLiteral("SJ,HJ,FachKZ,Name,Vorname");

// The name cell: name, first name, birth date and class, and the taken-over
// marker at its right edge.
class NamenModel : public TImportVorschauModel {
public:
    using TImportVorschauModel::TImportVorschauModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() == 2 && role == Qt::DisplayRole) {
            const auto wert = [&](int spalte) { return TImportVorschauModel::data(this->index(index.row(), spalte), role).toString(); };
            return wert(2) + QStringLiteral("  ") + wert(3) + QStringLiteral("  ") + wert(5);
        }
        return TImportVorschauModel::data(index, role);
    }
};

class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        if (index.model()->index(index.row(), 1).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            ui::themeIcon(QStringLiteral("dialog-ok-apply"))
                .paint(p, QRect(option.rect.right() - 18, option.rect.top() + 2, 16, 16));
    }
};

std::optional<QString> textbaustein(const QString &code)
{
    if (!gTextbausteine || !gTextbausteine->TBExists(code))
        return std::nullopt;
    return gTextbausteine->GetTBFromCode(code);
}

} // namespace

TfrmImportZeugnisdaten::TfrmImportZeugnisdaten(db::Connection &schule, QWidget *parent)
    : QDialog(parent), TBVorschau(NeueNotenImportStaging()), FSchule(schule)
{
    setObjectName(QStringLiteral("frmImportZeugnisdaten"));
    FLauf = new TImportLauf(this);
    resize(900, 620);
    FTableNameVorschau = NotenImportTabelle;
    auto *haupt = new QVBoxLayout(this);

    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));
    pgc->tabBar()->hide();
    haupt->addWidget(pgc, 1);

    // Start page.
    tbsStart = new QWidget;
    tbsStart->setObjectName(QStringLiteral("tbsStart"));
    pgc->addTab(tbsStart, QStringLiteral("Start"));
    auto *sl = new QGridLayout(tbsStart);
    sl->addWidget(ZLTitleLabel(QStringLiteral("Zeugnisdaten aus anderen Programmen importieren"),
                               QStringLiteral("lbTitel"), 1.4, tbsStart),
                  0, 0, 1, 3);
    auto *erklaerung = new QLabel(
        QStringLiteral("Hier können Sie Einzelfachnoten oder Textbeurteilungen, die Fachlehrer mit anderen Programmen "
                       "erstellt haben, importieren. Die Daten werden entweder in die eigene Notensammlung oder direkt "
                       "in die Zeugnisse eingelesen. (In der Notensammlung können Sie Einzeldaten zunächst sammeln und "
                       "später beim Zeugnisschreiben in die passenden Zeugnisse übernehmen. Wenn Sie Daten direkt in "
                       "die Zeugnisse einlesen möchten, müssen diese bereits angelegt sein.)"),
        tbsStart);
    erklaerung->setObjectName(QStringLiteral("lbErklaerung"));
    erklaerung->setWordWrap(true);
    sl->addWidget(erklaerung, 1, 0, 1, 3);
    auto *quelle = new QLabel(QStringLiteral("Datenquelle"), tbsStart);
    sl->addWidget(quelle, 2, 0, 1, 3);
    cbDatenformat = new QComboBox(tbsStart);
    cbDatenformat->setObjectName(QStringLiteral("cbDatenformat"));
    for (const Quelle &q : kQuellen)
        cbDatenformat->addItem(QString::fromUtf8(q.eintrag));
    sl->addWidget(cbDatenformat, 3, 0, 1, 2);
    btImportFileSelect = new QPushButton(QStringLiteral(" Datei auswählen"), tbsStart);
    btImportFileSelect->setObjectName(QStringLiteral("btImportFileSelect"));
    sl->addWidget(btImportFileSelect, 3, 2);
    lbZeichensatz = new QLabel(QStringLiteral("Zeichensatz dBase-Datei:"), tbsStart);
    lbZeichensatz->setObjectName(QStringLiteral("lbZeichensatz"));
    cbZeichensatzDBF = new QComboBox(tbsStart);
    cbZeichensatzDBF->setObjectName(QStringLiteral("cbZeichensatzDBF"));
    cbZeichensatzDBF->addItems({QStringLiteral("OEM"), QStringLiteral("ANSI")});
    cbZeichensatzDBF->setToolTip(QStringLiteral("Zeichensatz dBase-Datei:\r\n\r\nÄndern Sie diese Einstellung, wenn "
                                                "deutsche Umlaute falsch dargestellt werden."));
    sl->addWidget(lbZeichensatz, 4, 0);
    sl->addWidget(cbZeichensatzDBF, 4, 1);
    lbImportFileName = new QLabel(tbsStart);
    lbImportFileName->setObjectName(QStringLiteral("lbImportFileName"));
    sl->addWidget(lbImportFileName, 5, 0, 1, 3);
    imgAchtung = ZLPictureLabel(ui::themeIcon(QStringLiteral("dialog-warning")), 32, QStringLiteral("imgAchtung"), tbsStart);
    lbAchtung = new QLabel(QStringLiteral("Bitte vor jedem Datenimport Datensicherung anlegen."), tbsStart);
    lbAchtung->setObjectName(QStringLiteral("lbAchtung"));
    lbAchtung->setCursor(Qt::PointingHandCursor);
    lbAchtung->installEventFilter(this);
    sl->addWidget(imgAchtung, 7, 0);
    sl->addWidget(lbAchtung, 7, 1, 1, 2);
    sl->setRowStretch(6, 1);
    sl->setColumnStretch(1, 1);

    // Preview page.
    tbsVorschau = new QWidget;
    tbsVorschau->setObjectName(QStringLiteral("tbsVorschau"));
    pgc->addTab(tbsVorschau, QStringLiteral("Vorschau"));
    auto *vl = new QVBoxLayout(tbsVorschau);
    auto *filter = new QHBoxLayout;
    auto *filterKopf = new QLabel(QStringLiteral("Halbjahr / Fach / Klasse"), tbsVorschau);
    filter->addWidget(filterKopf);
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
    dsVorschau = new NamenModel(*TBVorschau,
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
                                kOrder, this);
    dbgDaten->setModel(dsVorschau);
    dbgDaten->setItemDelegateForColumn(2, new NameDelegate(dbgDaten));
    dbgDaten->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDaten->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c : {1, 3, 4, 5})
        dbgDaten->setColumnHidden(c, true);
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

    auto *unten = new QHBoxLayout;
    lbZaehler = new QLabel(this);
    lbZaehler->setObjectName(QStringLiteral("lbZaehler"));
    unten->addWidget(lbZaehler);
    unten->addStretch(1);
    btClose = new QPushButton(QStringLiteral("Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);
    unten->addWidget(btClose);
    haupt->addLayout(unten);

    connect(cbDatenformat, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    connect(cbImportZiel, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    connect(btImportFileSelect, &QPushButton::clicked, this, [this] { btImportFileSelectClick(); });
    connect(btMarkAll, &QPushButton::clicked, this, [this] { btMarkAllClick(true); });
    connect(btMarkKein, &QPushButton::clicked, this, [this] { btMarkAllClick(false); });
    connect(btImportAlle, &QPushButton::clicked, this, [this] { btImportAlleClick(false); });
    connect(btImportEinzel, &QPushButton::clicked, this, [this] { btImportAlleClick(true); });
    connect(btVorschauNotensammlung, &QPushButton::clicked, this,
            [] { PrintNotensammlungLehrer(-1, -1, QString(), QStringLiteral("FR3_NotensammlungGesamtliste"), 0); });
    for (QComboBox *b : {cbHalbjahr, cbFach, cbKlasse})
        connect(b, &QComboBox::activated, this, [this] { cbFachChange(); });
    connect(dsVorschau, &TImportVorschauModel::markChanged, this, [this] { btImportAlle->setEnabled(true); });
    connect(btClose, &QPushButton::clicked, this, [this] {
        FMStop = true;
        if (!FLauf->Laeuft())
            done(QDialog::Accepted);
    });
}

TfrmImportZeugnisdaten::~TfrmImportZeugnisdaten()
{
}

void TfrmImportZeugnisdaten::Vorbereiten(const QString &aImportFile)
{
    FImportFile = QFileInfo(aImportFile).isFile() ? aImportFile : QString();
    pgc->setCurrentWidget(tbsStart);
    FImportOrdner = gOptions ? gOptions->ReadDBString(kProgramm, QStringLiteral("ImportOrdner_N"), QString()) : QString();
    int index = gOptions ? gOptions->ReadDBInteger(kProgramm, QStringLiteral("ImportFormat_N"), 0) : 0;
    if (aImportFile.compare(QLatin1String(".ZLSNB"), Qt::CaseInsensitive) == 0)
        index = kNotenbuch;
    cbDatenformat->setCurrentIndex(qBound(0, index, cbDatenformat->count() - 1));
    FImportTextInsertPosition = 0;
    zaehlen(0);
    RefreshView();
}

bool TfrmImportZeugnisdaten::execute(const QString &aImportFile)
{
    Vorbereiten(aImportFile);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    return Abschliessen(ok);
}

bool TfrmImportZeugnisdaten::Abschliessen(bool mitSchliessen)
{
    // The staging file holds pupils' grades: it goes with the window.
    TBVorschau->Schliessen();
    dsVorschau->Neu();
    if (!mitSchliessen)
        return false;
    if (gOptions) {
        gOptions->WriteDBInteger(kProgramm, QStringLiteral("ImportFormat_N"), cbDatenformat->currentIndex());
        gOptions->WriteDBString(kProgramm, QStringLiteral("ImportOrdner_N"), FImportOrdner);
    }
    return true;
}

void TfrmImportZeugnisdaten::zaehlen(int n)
{
    FZaehler = n;
    lbZaehler->setText(n > 1 ? QString::number(n) : QString());
    lbZaehler->repaint();
}

bool TfrmImportZeugnisdaten::stop()
{
    const bool escape = FLauf->Escape();
    return FMStop || escape;
}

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
    FMStop = true;
    if (FLauf->Laeuft()) {
        event->ignore(); // the running loop ends after its row and the window stays usable
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmImportZeugnisdaten::busy(bool an)
{
    if (an)
        FLauf->Start();
    else
        FLauf->Ende();
    btClose->setText(an ? QStringLiteral("Abbrechen") : QStringLiteral("Schließen"));
    btImportFileSelect->setEnabled(!an);
}

void TfrmImportZeugnisdaten::LeserEinrichten(TNotenLeser &leser)
{
    leser.Stop = [this] { return stop(); };
    leser.Gezaehlt = [this](int n) { zaehlen(n); };
    leser.Kennwort = [](const QString &datei) { return OpenSQLiteWithPassword(datei); };
    leser.ArchivKennwort = [](const QString &datei) {
        const QString k = gProg ? gProg->ZLGetKennwort(QStringLiteral("Dateikennwort"), QFileInfo(datei).fileName())
                                : QString();
        return k.isEmpty() ? QString::fromLatin1(CancelPassword) : k;
    };
    leser.FConvertOEM = cbZeichensatzDBF->currentIndex() == 0;
    leser.FormatB = cbDatenformat->currentIndex() == kFormatB;
}

void TfrmImportZeugnisdaten::btImportFileSelectClick()
{
    const int index = cbDatenformat->currentIndex();
    ui::FileRequest r;
    r.caption = QStringLiteral("Datendatei auswählen");
    r.directory = FImportOrdner;
    QStringList filter;
    for (const Quelle &q : kQuellen)
        filter << QString::fromUtf8(q.filter);
    // The current entry's filter first, so that the dialog starts with it.
    filter.move(qBound(0, index, int(filter.size()) - 1), 0);
    r.filter = filter.join(QStringLiteral(";;"));
    const QString gewaehlt = ui::Presenter::instance().openFileName(this, r);
    if (!gewaehlt.isEmpty()) {
        FImportFile = gewaehlt;
        FImportOrdner = QFileInfo(gewaehlt).absolutePath();
    }
    if (!QFileInfo(FImportFile).isFile())
        return;
    FAnzahlImportOK = 0;
    zaehlen(0);
    QString fehler;
    if (!TBVorschau->Oeffnen(&fehler)) {
        ShowMessageDialog(this,
                          QStringLiteral("Fehler bei Erstellen der Datei \"ZLS_KV7_Import_Notensammlung.db\""),
                          MsgText(fehler), QStringLiteral("W"));
        return;
    }
    TNotenLeser leser(*TBVorschau);
    LeserEinrichten(leser);
    FConvertOEM = leser.FConvertOEM;
    FMStop = false;
    busy(true);
    tbsStart->setEnabled(false);
    lbAchtung->hide();
    imgAchtung->hide();
    const TLeseErgebnis e = leser.Lesen(FImportFile);
    tbsStart->setEnabled(true);
    busy(false);
    if (!e.Titel.isEmpty())
        ShowMessageDialog(this, e.Titel, e.Meldung, QStringLiteral("I"), QStringLiteral("signal"));
    if (TBVorschau->IsOpen() && TBVorschau->Anzahl() > 0) {
        fillHalbjahrList();
        fillFilterList(cbKlasse, QStringLiteral("Klasse"));
        fillFilterList(cbFach, QStringLiteral("FachKZ"));
        cbFachChange();
        if (dsVorschau->rowCount() > 0)
            dbgDaten->setCurrentIndex(dsVorschau->index(0, 2));
        pgc->setCurrentWidget(tbsVorschau);
        ui::Presenter::instance().signal(QString());
    }
    RefreshView();
    btImportAlle->setEnabled(false);
}

void TfrmImportZeugnisdaten::fillFilterList(QComboBox *box, const QString &spalte)
{
    box->clear();
    box->addItem(kAlle);
    box->addItems(TBVorschau->Werte(spalte));
    box->setCurrentIndex(0);
}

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

void TfrmImportZeugnisdaten::cbFachChange()
{
    auto wert = [](QComboBox *b) { return b->currentIndex() > 0 ? b->currentText() : QString(); };
    const QString halbjahr = wert(cbHalbjahr);
    TBVorschau->SetFilter({{QStringLiteral("Klasse"), wert(cbKlasse)},
                           {QStringLiteral("FachKZ"), wert(cbFach)},
                           {QStringLiteral("SJ"), halbjahr.section(QLatin1Char('-'), 0, 0)},
                           {QStringLiteral("HJ"), halbjahr.section(QLatin1Char('-'), 1, 1)}});
    dsVorschau->Neu();
    RefreshView();
}

void TfrmImportZeugnisdaten::btMarkAllClick(bool mark)
{
    if (!TBVorschau->IsOpen())
        return;
    try {
        TBVorschau->Markieren(mark, QStringLiteral("Name"));
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler"), MsgText(e.engineText()), QStringLiteral("W"));
        return;
    }
    dsVorschau->Neu();
    RefreshView();
    btImportAlle->setEnabled(mark);
    ui::Presenter::instance().signal(QString());
}

void TfrmImportZeugnisdaten::btImportAlleClick(bool einzeln)
{
    if (!TBVorschau->IsOpen() || dsVorschau->rowCount() == 0)
        return;
    if (FSchule.isReadOnly() || (gProg && gProg->ReadOnly)) {
        ShowMessageDialog(this, QStringLiteral("Datenbank schreibgeschützt"),
                          QStringLiteral("Die Datenbank ist durch einen Schreibschutz gesperrt.<br><br>Es können keine "
                                         "Daten übernommen werden."),
                          QStringLiteral("I"));
        return;
    }
    FImportTextInsertPosition = cbTextAnfuegen->isChecked() ? 2 : 0;
    const bool zeugnisse = cbImportZiel->currentIndex() == 1;
    TNotenUebernahme u(FSchule, *TBVorschau);
    u.TextAnhaengen = FImportTextInsertPosition == 2;
    u.Textbaustein = textbaustein;
    auto eine = [&](qint64 id) {
        if (zeugnisse ? u.TakeOverRowIntoZeugnis(id) : u.TakeOverRowIntoNotensammlung(id))
            ++FAnzahlImportOK;
    };
    if (einzeln) {
        const int row = dbgDaten->currentIndex().isValid() ? dbgDaten->currentIndex().row() : 0;
        eine(dsVorschau->ID(row));
        dsVorschau->Neu();
        dbgDaten->setCurrentIndex(dsVorschau->index(qMin(row + 1, dsVorschau->rowCount() - 1), 2));
    } else {
        tbsVorschau->setEnabled(false);
        FMStop = false;
        busy(true);
        for (qint64 id : TBVorschau->IDs(true, kOrder)) {
            eine(id);
            if (stop())
                break;
        }
        busy(false);
        tbsVorschau->setEnabled(true);
        dsVorschau->Neu();
    }
    RefreshView();
    if (!u.Protokoll.isEmpty())
        TfrmImportMessage::Execute(this,
                                   QStringLiteral("Übernommen: %1 Datensätze\nNicht übernommen: %2")
                                       .arg(FAnzahlImportOK)
                                       .arg(u.Protokoll.size()),
                                   u.Protokoll);
}

void TfrmImportZeugnisdaten::RefreshView()
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    lbImportFileName->setText(QFileInfo(FImportFile).isFile() ? QFileInfo(FImportFile).fileName() : QString());
    lbImportAnzahl->setText(QStringLiteral("Übernommen: %1 Datensätze").arg(FAnzahlImportOK));
    lbImportAnzahl->setVisible(FAnzahlImportOK > 0);
    const bool dbase = cbDatenformat->currentIndex() == kDBase;
    cbZeichensatzDBF->setVisible(dbase);
    lbZeichensatz->setVisible(dbase);
    const bool start = pgc->currentWidget() == tbsStart;
    lbAchtung->setVisible(start);
    lbZaehler->setVisible(start);
    imgAchtung->setVisible(start);
    cbImportZiel->setVisible(!start);
    btVorschauNotensammlung->setVisible(!start && cbImportZiel->currentIndex() == 0);
    const int zeilen = dsVorschau->rowCount();
    lbRecordCount->setText(TBVorschau->IsOpen() ? QString::number(zeilen) : QString());
    for (QPushButton *b : {btMarkAll, btMarkKein, btImportAlle, btImportEinzel})
        b->setEnabled(zeilen > 0);
}
