#include "exchange/fSchuelerImport.h"

#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDaNiSImport.h"
#include "exchange/fImportMessage.h"
#include "exchange/fSchuelerAbgang.h"
#include "platform/db/Connection.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

#include <QApplication>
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
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

struct Quelle {
    const char *eintrag;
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

const QString kProgramm = QStringLiteral("PROGRAMM");

// The name cell draws the taken-over marker at its right edge.
class NameDelegate : public QStyledItemDelegate {
public:
    NameDelegate(TImportVorschauModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        if (m_model->index(index.row(), 1).data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            const QIcon icon = ui::themeIcon(QStringLiteral("dialog-ok-apply"));
            icon.paint(p, QRect(option.rect.right() - 18, option.rect.top() + 2, 16, 16));
        }
    }

private:
    TImportVorschauModel *m_model;
};

} // namespace

std::function<bool(QWidget *, TSchuelerLeser &, TLeseErgebnis &)> &TfrmSchuelerImport::DaNiSLeser()
{
    static std::function<bool(QWidget *, TSchuelerLeser &, TLeseErgebnis &)> f;
    return f;
}

TfrmSchuelerImport::TfrmSchuelerImport(db::Connection &schule, QWidget *parent)
    : QDialog(parent), TBVorschau(NeueSchuelerImportStaging()), FSchule(schule)
{
    setObjectName(QStringLiteral("frmSchuelerImport"));
    FLauf = new TImportLauf(this);
    setWindowTitle(QStringLiteral("Datenimport"));
    resize(820, 600);
    FTableNameVorschau = SchuelerImportTabelle;
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Datenimport - Schülerstammdaten"), QStringLiteral("lbTitel"), 1.4, this));

    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));
    pgc->tabBar()->hide();
    haupt->addWidget(pgc, 1);

    // Start page.
    tbsStart = new QWidget;
    tbsStart->setObjectName(QStringLiteral("tbsStart"));
    pgc->addTab(tbsStart, QStringLiteral("Start"));
    auto *sl = new QGridLayout(tbsStart);
    lbWarnung = ZLPictureLabel(ui::themeIcon(QStringLiteral("dialog-warning")), 32, QStringLiteral("imgWarnung"), tbsStart);
    lbAchtung = new QLabel(tbsStart);
    lbAchtung->setObjectName(QStringLiteral("lbAchtung"));
    sl->addWidget(lbWarnung, 0, 0);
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
    cbDatenformat = new QComboBox(tbsStart);
    cbDatenformat->setObjectName(QStringLiteral("cbDatenformat"));
    for (const Quelle &q : kQuellen)
        cbDatenformat->addItem(QString::fromUtf8(q.eintrag));
    sl->addWidget(cbDatenformat, 3, 1);
    btImportFileSelect = new QPushButton(QStringLiteral(" Datei auswählen"), tbsStart);
    btImportFileSelect->setObjectName(QStringLiteral("btImportFileSelect"));
    sl->addWidget(btImportFileSelect, 3, 2);
    lbHinweis = new QLabel(tbsStart);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    lbHinweis->setWordWrap(true);
    sl->addWidget(lbHinweis, 4, 1, 1, 2);
    lbZeichensatz = new QLabel(QStringLiteral("Zeichensatz dBase-Datei:"), tbsStart);
    lbZeichensatz->setObjectName(QStringLiteral("lbZeichensatz"));
    cbZeichensatzDBF = new QComboBox(tbsStart);
    cbZeichensatzDBF->setObjectName(QStringLiteral("cbZeichensatzDBF"));
    cbZeichensatzDBF->addItems({QStringLiteral("OEM"), QStringLiteral("ANSI")});
    cbZeichensatzDBF->setToolTip(QStringLiteral("Zeichensatz dBase-Datei:\r\n\r\nÄndern Sie diese Einstellung, wenn "
                                                "deutsche Umlaute falsch dargestellt werden."));
    sl->addWidget(lbZeichensatz, 5, 1);
    sl->addWidget(cbZeichensatzDBF, 5, 2);
    lbImportFileName = new QLabel(tbsStart);
    lbImportFileName->setObjectName(QStringLiteral("lbImportFileName"));
    sl->addWidget(lbImportFileName, 6, 1, 1, 2);
    sl->setRowStretch(7, 1);
    sl->setColumnStretch(1, 1);

    // Preview page.
    tbsVorschau = new QWidget;
    tbsVorschau->setObjectName(QStringLiteral("tbsVorschau"));
    pgc->addTab(tbsVorschau, QStringLiteral("Vorschau"));
    auto *vl = new QVBoxLayout(tbsVorschau);
    auto *filter = new QHBoxLayout;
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
    dsVorschau = new TImportVorschauModel(
        *TBVorschau,
        {{QStringLiteral("M"), {QStringLiteral("M")}, true},
         {QStringLiteral("MImport"), {QStringLiteral("MImport")}, true},
         {QStringLiteral("Name, Vorname"), {QStringLiteral("Name"), QStringLiteral("Vorname")}, false},
         {QStringLiteral("Geburtstag"), {QStringLiteral("Geburtsdatum")}, false},
         {QStringLiteral("G"), {QStringLiteral("Geschlecht")}, false},
         {QStringLiteral("Klasse"), {QStringLiteral("Klasse")}, false}},
        QStringLiteral("Name,Vorname"), this);
    dbgDaten->setModel(dsVorschau);
    dbgDaten->setItemDelegateForColumn(2, new NameDelegate(dsVorschau, dbgDaten));
    dbgDaten->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDaten->setSelectionMode(QAbstractItemView::SingleSelection);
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
    connect(btImportFileSelect, &QPushButton::clicked, this, [this] { btImportFileSelectClick(); });
    connect(btAbgang, &QPushButton::clicked, this, [this] {
        TfrmSchuelerAbgang abgang(FSchule, this);
        abgang.execute();
    });
    connect(btMarkAll, &QPushButton::clicked, this, [this] { MarkAll(true); });
    connect(btMarkKein, &QPushButton::clicked, this, [this] { MarkAll(false); });
    connect(btImportAlle, &QPushButton::clicked, this, [this] { TakeOverSchueler(-1); });
    connect(btImportEinzel, &QPushButton::clicked, this, [this] {
        const QModelIndex i = dbgDaten->currentIndex();
        TakeOverSchueler(i.isValid() ? i.row() : 0);
    });
    for (QComboBox *b : {cbKlasse, cbStufe, cbSchulform, cbGeschlecht})
        connect(b, &QComboBox::activated, this, [this] { FilterChanged(); });
    connect(dsVorschau, &TImportVorschauModel::markChanged, this, [this] { btImportAlle->setEnabled(true); });
    connect(btClose, &QPushButton::clicked, this, [this] {
        FMStop = true;
        done(QDialog::Accepted);
    });
}

TfrmSchuelerImport::~TfrmSchuelerImport()
{
}

void TfrmSchuelerImport::Vorbereiten(const QString &AImportFile)
{
    FImportFile = QFileInfo(AImportFile).isFile() ? AImportFile : QString();
    pgc->setCurrentWidget(tbsStart);
    FImportOrdner = gOptions ? gOptions->ReadDBString(kProgramm, QStringLiteral("ImportOrdner_S"), QString()) : QString();
    int index = gOptions ? gOptions->ReadDBInteger(kProgramm, QStringLiteral("ImportFormat_S"), 0) : 0;
    if (AImportFile.compare(QLatin1String(".ZLSNB"), Qt::CaseInsensitive) == 0)
        index = 5;
    cbDatenformat->setCurrentIndex(qBound(0, index, cbDatenformat->count() - 1));
    zaehlen(0);
    RefreshView();
}

bool TfrmSchuelerImport::execute(const QString &AImportFile)
{
    Vorbereiten(AImportFile);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    return Abschliessen(ok);
}

bool TfrmSchuelerImport::Abschliessen(bool mitSchliessen)
{
    TBVorschau->Schliessen();
    dsVorschau->Neu();
    if (!mitSchliessen)
        return false;
    if (gOptions) {
        gOptions->WriteDBInteger(kProgramm, QStringLiteral("ImportFormat_S"), cbDatenformat->currentIndex());
        gOptions->WriteDBString(kProgramm, QStringLiteral("ImportOrdner_S"), FImportOrdner);
    }
    return true;
}

void TfrmSchuelerImport::zaehlen(int n)
{
    // Shown from the first row on, so that a file of one pupil shows it was read.
    FZaehler = n;
    lbZaehler->setText(n > 0 ? QString::number(n) : QString());
    lbZaehler->repaint();
}

bool TfrmSchuelerImport::stop()
{
    const bool escape = FLauf->Escape();
    return FMStop || escape;
}

void TfrmSchuelerImport::closeEvent(QCloseEvent *event)
{
    FMStop = true;
    QDialog::closeEvent(event);
}

void TfrmSchuelerImport::busy(bool an)
{
    if (an)
        FLauf->Start();
    else
        FLauf->Ende();
    btClose->setText(an ? QStringLiteral("Abbrechen") : QStringLiteral("Schließen"));
    for (QWidget *w : {static_cast<QWidget *>(btImportFileSelect), static_cast<QWidget *>(btAbgang),
                       static_cast<QWidget *>(cbDatenformat), static_cast<QWidget *>(cbZeichensatzDBF)})
        w->setEnabled(!an);
}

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
    leser.FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
    QString datei;
    if (index != 7) {
        ui::FileRequest r;
        r.caption = QStringLiteral("Datendatei auswählen");
        r.directory = FImportOrdner;
        QStringList filter;
        for (const char *f : kFilter)
            filter << QString::fromUtf8(f);
        // The selected source's kind first, so that the dialog starts with it.
        const int fi = index == 6 ? 6 : qMin(index, 5);
        filter.move(fi, 0);
        r.filter = filter.join(QStringLiteral(";;"));
        const QString gewaehlt = ui::Presenter::instance().openFileName(this, r);
        if (!gewaehlt.isEmpty()) {
            FImportFile = gewaehlt;
            FImportOrdner = QFileInfo(gewaehlt).absolutePath();
        }
        if (!QFileInfo(FImportFile).isFile())
            return;
        datei = FImportFile;
    }
    lbImportFileName->setText(QFileInfo(FImportFile).isFile() ? QFileInfo(FImportFile).fileName() : QString());
    FAnzahlImportOK = 0;
    zaehlen(0);
    QString fehler;
    if (!TBVorschau->Oeffnen(&fehler)) {
        ShowMessageDialog(this, QStringLiteral("Vorschau kann nicht angelegt werden"), MsgText(fehler), QStringLiteral("W"));
        return;
    }
    FMStop = false;
    busy(true);
    tbsStart->setEnabled(false);
    lbWarnung->hide();
    lbAchtung->hide();
    TLeseErgebnis r;
    if (index == 7) {
        if (DaNiSLeser())
            DaNiSLeser()(this, leser, r);
        else
            ReadSchuelerFromDaNiSMySQL(this, leser, r);
    } else {
        r = leser.Lesen(datei);
    }
    tbsStart->setEnabled(true);
    busy(false);
    if (!r.Titel.isEmpty())
        ShowMessageDialog(this, r.Titel, r.Meldung, QStringLiteral("I"), QStringLiteral("signal"));
    if (TBVorschau->IsOpen() && TBVorschau->Anzahl() > 0) {
        fillFilterList(cbSchulform, QStringLiteral("Schulform"));
        fillFilterList(cbStufe, QStringLiteral("Stufe"));
        fillFilterList(cbKlasse, QStringLiteral("Klasse"));
        fillFilterList(cbGeschlecht, QStringLiteral("Geschlecht"));
        FilterChanged();
        if (dsVorschau->rowCount() > 0)
            dbgDaten->setCurrentIndex(dsVorschau->index(0, 2));
        pgc->setCurrentWidget(tbsVorschau);
        btImportAlle->setEnabled(false);
        ui::Presenter::instance().signal(QString());
    }
    RefreshView();
}

void TfrmSchuelerImport::fillFilterList(QComboBox *box, const QString &spalte)
{
    box->clear();
    box->addItem(QStringLiteral("<Alle>"));
    box->addItems(TBVorschau->Werte(spalte));
    box->setCurrentIndex(0);
}

void TfrmSchuelerImport::FilterChanged()
{
    auto wert = [](QComboBox *b) { return b->currentIndex() > 0 ? b->currentText() : QString(); };
    TBVorschau->SetFilter({{QStringLiteral("Klasse"), wert(cbKlasse)},
                           {QStringLiteral("Stufe"), wert(cbStufe)},
                           {QStringLiteral("Schulform"), wert(cbSchulform)},
                           {QStringLiteral("Geschlecht"), wert(cbGeschlecht)}});
    dsVorschau->Neu();
    RefreshView();
}

void TfrmSchuelerImport::MarkAll(bool mark)
{
    if (!TBVorschau->IsOpen())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TBVorschau->Markieren(mark, QStringLiteral("Name"));
    } catch (const db::Error &e) {
        QApplication::restoreOverrideCursor();
        ShowMessageDialog(this, QStringLiteral("Fehler"), MsgText(e.engineText()), QStringLiteral("W"));
        return;
    }
    dsVorschau->Neu();
    QApplication::restoreOverrideCursor();
    btImportAlle->setEnabled(mark);
    ui::Presenter::instance().signal(QString());
}

void TfrmSchuelerImport::TakeOverSchueler(int AID)
{
    if (!TBVorschau->IsOpen())
        return;
    if (FSchule.isReadOnly() || (gProg && gProg->ReadOnly)) {
        ShowMessageDialog(this, QStringLiteral("Datenbank schreibgeschützt"),
                          QStringLiteral("Die Datenbank ist durch einen Schreibschutz gesperrt.<br><br>Es können keine "
                                         "Daten übernommen werden."),
                          QStringLiteral("I"));
        return;
    }
    if (gProg && !gProg->CheckPWAdmin())
        return;
    TSchuelerUebernahme u(FSchule, *TBVorschau);
    int neu = 0;
    auto zaehle = [&](TSchuelerUebernahme::Ergebnis e) {
        if (e == TSchuelerUebernahme::Ergebnis::Neu || e == TSchuelerUebernahme::Ergebnis::Uebernommen) {
            ++FAnzahlImportOK;
            if (e == TSchuelerUebernahme::Ergebnis::Neu)
                ++neu;
        }
    };
    if (AID >= 0) {
        const qint64 id = dsVorschau->ID(AID);
        if (id < 0)
            return;
        zaehle(u.MergeImportedSchueler(id));
        dsVorschau->Neu();
        const int next = qMin(AID + 1, dsVorschau->rowCount() - 1);
        dbgDaten->setCurrentIndex(dsVorschau->index(next, 2));
    } else {
        tbsVorschau->setEnabled(false);
        FMStop = false;
        busy(true);
        for (qint64 id : TBVorschau->IDs(true, QStringLiteral("Name,Vorname"))) {
            zaehle(u.MergeImportedSchueler(id));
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
                                   QStringLiteral("Übernommen: %1 Datensätze\nNicht übernommen oder mit Hinweis: %2")
                                       .arg(FAnzahlImportOK)
                                       .arg(u.Protokoll.size()),
                                   u.Protokoll);
}

void TfrmSchuelerImport::RefreshView()
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    lbImportFileName->setText(QFileInfo(FImportFile).isFile() ? QFileInfo(FImportFile).fileName() : QString());
    lbImportAnzahl->setText(QStringLiteral("Übernommen: %1 Datensätze").arg(FAnzahlImportOK));
    lbImportAnzahl->setVisible(FAnzahlImportOK > 0);
    const int index = cbDatenformat->currentIndex();
    lbHinweis->setText(index >= 0 && index < int(std::size(kQuellen))
                           ? QString::fromUtf8(kQuellen[index].hinweis).replace(QLatin1Char('\r'), QLatin1Char('\n'))
                           : QString());
    cbZeichensatzDBF->setVisible(index == 3);
    lbZeichensatz->setVisible(index == 3);
    btImportFileSelect->setEnabled(index < 8 && !FLauf->Laeuft());
    btImportFileSelect->setText(index > 6 ? QStringLiteral(" Verbindung herstellen") : QStringLiteral(" Datei auswählen"));
    const bool start = pgc->currentWidget() == tbsStart;
    lbAchtung->setText(start ? QStringLiteral("Bitte vor jedem Datenimport Datensicherung anlegen.") : QString());
    lbAchtung->setVisible(start);
    lbWarnung->setVisible(start);
    lbRecordCount->setText(TBVorschau->IsOpen() ? QString::number(TBVorschau->Anzahl()) : QString());
}
