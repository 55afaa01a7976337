/*
 * Lists the report cards of a half-year and class with tick boxes and sends the ticked ones to a
 * printer or into PDF files. The choice runs downwards: the half-year fills the classes, the class
 * fills the list, and UpdateAuswahl() then brings labels and buttons into line with the grid. A
 * run reads the boxes with OptionenLesen(), takes the ticked rows as a snapshot and is framed by
 * laufBeginnen() and laufBeenden(). TZeugnisDruckLauf goes through the cards and TDruckBericht
 * tells the outcome. Cards that succeeded lose their tick, so the ticks left show what is still to
 * be done.
 */
#include "reportcards/fPrintZeugnis.h"

#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLZeugnisDokument.h"

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/formats/PdfPages.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"

#include <optional>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QStyledItemDelegate>
#include <QVBoxLayout>


namespace {
// The entries in angle brackets are shown in the class box and also compared as text in
// FillZeugnisListe(), so both uses change together. "<AB>" is moreover a value stored in the
// Klasse column, so changing it would miss the cards stored under it.
const QString kAlle = QStringLiteral("<Alle>");
const QString kAB = QStringLiteral("<AB>");
const QString kM = QStringLiteral("<M>");
const QString kKeine = QStringLiteral("<Keine Zeugnisse vorhanden>");
const QString kEntwurf = QStringLiteral("Entwurf");

// Column numbers as the grid model counts them, fixed columns included; the view counts without
// those. SpHaken and SpGedruckt hold the texts "1" and "0".
enum Spalte { SpHaken = 0, SpID = 1, SpName = 2, SpGedruckt = 3 };

// The printer symbol of cards printed before, at the right edge of the name cell.
class GedrucktDelegate : public QStyledItemDelegate {
public:
    GedrucktDelegate(ui::StringGridModel *grid, QObject *parent) : QStyledItemDelegate(parent), FGrid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The mark is read from another column of the same row, so the name cell holds nothing but
        // the name. gridRow() turns the view's index into the row number of the grid.
        if (FGrid->cell(FGrid->gridRow(index), SpGedruckt) != QLatin1String("1"))
            return;
        // Made at the first paint that needs it and then kept. A constant at namespace level would
        // be built before the application object, which theme icons need.
        static const QIcon icon = QIcon::fromTheme(QStringLiteral("document-print"));
        // At most 16 pixels, less in a low row: a height of 15 gives 13, which together with the
        // offset of 2 from the top still fits the cell.
        const int size = qMin(16, option.rect.height() - 2);
        icon.paint(painter, QRect(option.rect.right() - 18, option.rect.top() + 2, size, size));
    }

private:
    ui::StringGridModel *FGrid;
};

// The lowest level of a class orders it; every engine accepts the aggregate.
const QString kKlassenSql = QStringLiteral("SELECT MIN(Stufe) AS Stufe, Klasse FROM Zeugnisse WHERE Schuljahr=:Schuljahr "
                                           "AND Halbjahr=:Halbjahr GROUP BY Klasse ORDER BY MIN(Stufe), Klasse");

// Gives the column list that follows ORDER BY. The setting is compared with known names and does
// not enter the SQL text itself: "ixSchuelerNr" sorts by SNR with the ID settling equal numbers,
// "ixKlasse" puts the class before the name order, "ixGeschlecht" is passed on, and anything else
// falls back to "ixName".
QString ordnung(const QString &index, const db::Dialect &dialect)
{
    if (index == QLatin1String("ixSchuelerNr"))
        return QStringLiteral("SNR, ID");
    if (index == QLatin1String("ixKlasse"))
        return QStringLiteral("Klasse, ") + ZeugnisAuswahlOrder(QStringLiteral("ixName"), &dialect).orderBy;
    return ZeugnisAuswahlOrder(index == QLatin1String("ixGeschlecht") ? index : QStringLiteral("ixName"), &dialect)
        .orderBy;
}

} // namespace

// --- the window

TfrmPrintZeugnis::TfrmPrintZeugnis(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmPrintZeugnis"));
    setWindowTitle(QStringLiteral("Drucken"));
    auto *haupt = new QVBoxLayout(this);
    lbTitel = ZLTitleLabel(QStringLiteral("Zeugnisse drucken"), QStringLiteral("lbTitel"), 1.4, this);
    haupt->addWidget(lbTitel);

    auto *spalten = new QHBoxLayout;
    haupt->addLayout(spalten, 1);
    // Left: the choice of cards.
    pnAuswahl = new QWidget(this);
    pnAuswahl->setObjectName(QStringLiteral("pnAuswahl"));
    auto *links = new QVBoxLayout(pnAuswahl);
    links->setContentsMargins(0, 0, 0, 0);
    auto *wahl = new QGridLayout;
    cbHalbjahr = new QComboBox(pnAuswahl);
    cbHalbjahr->setObjectName(QStringLiteral("cbHalbjahr"));
    cbKlasse = new QComboBox(pnAuswahl);
    cbKlasse->setObjectName(QStringLiteral("cbKlasse"));
    lbKlasse = new QLabel(QStringLiteral("Klasse"), pnAuswahl);
    lbKlasse->setObjectName(QStringLiteral("lbKlasse"));
    wahl->addWidget(new QLabel(QStringLiteral("Halbjahr"), pnAuswahl), 0, 0);
    wahl->addWidget(cbHalbjahr, 0, 1);
    wahl->addWidget(lbKlasse, 1, 0);
    wahl->addWidget(cbKlasse, 1, 1);
    links->addLayout(wahl);
    sgZeugnisse = ZLTickGrid(pnAuswahl, QStringLiteral("sgZeugnisse"), 4, SpHaken, SpName, 300, {SpID, SpGedruckt});
    ui::StringGridModel *g = sgZeugnisse->grid();
    // The view wants its own column number, which leaves out the fixed columns; with SpName alone
    // the symbol would land in another column as soon as there is a fixed one.
    sgZeugnisse->setItemDelegateForColumn(SpName - g->fixedCols(), new GedrucktDelegate(g, sgZeugnisse));
    sgZeugnisse->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *pmnuDelMDruck = new QAction(QStringLiteral("Druckmarkierungen entfernen"), sgZeugnisse);
    pmnuDelMDruck->setObjectName(QStringLiteral("pmnuDelMDruck"));
    sgZeugnisse->addAction(pmnuDelMDruck);
    links->addWidget(sgZeugnisse, 1);
    lbKeine = new QLabel(QStringLiteral("Kein passendes Zeugnis vorhanden"), pnAuswahl);
    lbKeine->setObjectName(QStringLiteral("lbKeine"));
    links->addWidget(lbKeine);
    const ZLTickRow auswahlZeile =
        ZLAddTickRow(*links, pnAuswahl, QStringLiteral("btAuswahlAlle"), QStringLiteral("btAuswahlKeiner"),
                     QStringLiteral("Alle"), QStringLiteral("Kein"), 12);
    btAuswahlAlle = auswahlZeile.all;
    btAuswahlKeiner = auswahlZeile.none;
    lbAnzahl = auswahlZeile.count;
    lbHinweis =
        ZLTextLabel(QStringLiteral("Zeugnisse k\u00F6nnen erst gedruckt werden, nachdem sie \u00FCber "
                                   "\"Zeugnisse>Neu\" angelegt wurden."),
                    QStringLiteral("lbHinweis"), pnAuswahl);
    links->addWidget(lbHinweis);
    spalten->addWidget(pnAuswahl, 3);

    // Right: the options.
    auto *rechts = new QVBoxLayout;
    spalten->addLayout(rechts, 4);
    auto *druck = new QGroupBox(QStringLiteral("Druckoptionen"), this);
    auto *form = new QGridLayout(druck);
    cbPrintTyp = new QComboBox(druck);
    cbPrintTyp->setObjectName(QStringLiteral("cbPrintTyp"));
    // Editable, so an overprint that is not in the list can be typed. OptionenLesen() takes the
    // text of the box, not its index.
    cbPrintTyp->setEditable(true);
    cbPrintTyp->addItems({QString(), QStringLiteral("Zeugniskopie"), QStringLiteral("Zwischenzeugnis"),
                          QStringLiteral("Zweitausfertigung"), kEntwurf});
    cbAnzahlExemplare = new QComboBox(druck);
    cbAnzahlExemplare->setObjectName(QStringLiteral("cbAnzahlExemplare"));
    cbAnzahlExemplare->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                 QStringLiteral("5")});
    eSeitenreihenfolge = new QLineEdit(druck);
    eSeitenreihenfolge->setObjectName(QStringLiteral("eSeitenreihenfolge"));
    eSeitenreihenfolge->setPlaceholderText(QStringLiteral("z. B. 3,1"));
    ePrinter = new QComboBox(druck);
    ePrinter->setObjectName(QStringLiteral("ePrinter"));
    btPrinterSetup = new QPushButton(QStringLiteral("Druckereinstellungen \u00E4ndern"), druck);
    btPrinterSetup->setObjectName(QStringLiteral("btPrinterSetup"));
    form->addWidget(new QLabel(QStringLiteral("Aufdruck"), druck), 0, 0);
    form->addWidget(cbPrintTyp, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Exemplare"), druck), 1, 0);
    form->addWidget(cbAnzahlExemplare, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Seitenreihenfolge"), druck), 2, 0);
    form->addWidget(eSeitenreihenfolge, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Drucker"), druck), 3, 0);
    form->addWidget(ePrinter, 3, 1);
    form->addWidget(btPrinterSetup, 4, 1);
    rechts->addWidget(druck);
    cbZeugniskopf = new QCheckBox(QStringLiteral(" Beim Drucken Zeugniskopf einf\u00FCgen"), this);
    cbZeugniskopf->setObjectName(QStringLiteral("cbZeugniskopf"));
    eAutoNotenAlsText = new QCheckBox(QStringLiteral(" Zensuren als Wort drucken (1=sehr gut, 2=gut...)"), this);
    eAutoNotenAlsText->setObjectName(QStringLiteral("eAutoNotenAlsText"));
    eAutoEntwertungLeerfelder = new QCheckBox(QStringLiteral(" Automatische Entwertung von Leerfeldern"), this);
    eAutoEntwertungLeerfelder->setObjectName(QStringLiteral("eAutoEntwertungLeerfelder"));
    eAutoTextendezeichen = new QCheckBox(this);
    eAutoTextendezeichen->setObjectName(QStringLiteral("eAutoTextendezeichen"));
    cbPDFEinzel = new QCheckBox(QStringLiteral(" PDF - F\u00FCr jedes Zeugnis eigene PDF-Datei erstellen"), this);
    cbPDFEinzel->setObjectName(QStringLiteral("cbPDFEinzel"));
    for (QCheckBox *b : {cbZeugniskopf, eAutoNotenAlsText, eAutoEntwertungLeerfelder, eAutoTextendezeichen, cbPDFEinzel})
        rechts->addWidget(b);
    rechts->addStretch(1);
    pgBar = ZLHiddenProgress(rechts, QStringLiteral("pgBar"), this);

    auto *knoepfe = new QHBoxLayout;
    btHelpZeugnis = new QPushButton(QIcon::fromTheme(QStringLiteral("help-contents")), QStringLiteral("Hilfe"), this);
    btHelpZeugnis->setObjectName(QStringLiteral("btHelpZeugnis"));
    btPreview = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print-preview")), QStringLiteral("&Vorschau"), this);
    btPreview->setObjectName(QStringLiteral("btPreview"));
    btPDF = new QPushButton(QIcon::fromTheme(QStringLiteral("application-pdf")), QStringLiteral("PDF"), this);
    btPDF->setObjectName(QStringLiteral("btPDF"));
    btPrint = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral(" Drucken"), this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    btAbbrechen->setVisible(false);
    btClose = new QPushButton(QStringLiteral("Schlie\u00DFen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    knoepfe->addWidget(btHelpZeugnis);
    knoepfe->addStretch(1);
    for (QPushButton *b : {btPreview, btPDF, btPrint, btAbbrechen, btClose})
        knoepfe->addWidget(b);
    haupt->addLayout(knoepfe);
    // QDialog lets Enter press an auto-default button, and here that could start a print run.
    // findChildren() also reaches the buttons inside the panels, but it finds just those that
    // exist by now, so this loop comes after the last button was made.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // Step 1 of creation: the header box only while headers are kept out of the cards.
    cbZeugniskopf->setChecked(DatabaseSettings.OhneZeugniskopfSpeichern);
    cbZeugniskopf->setEnabled(DatabaseSettings.OhneZeugniskopfSpeichern);

    connect(g, &ui::StringGridModel::cellEdited, this, [this] { UpdateAuswahl(); });
    connect(btAuswahlAlle, &QPushButton::clicked, this, [this] { AlleAnkreuzen(true); });
    connect(btAuswahlKeiner, &QPushButton::clicked, this, [this] { AlleAnkreuzen(false); });
    // activated() is sent for a choice by the user, not for setCurrentIndex(). Filling the boxes
    // from code thus starts no reading by itself, and the fill methods call each other directly.
    // FKlasse is cleared so that the class of the old half-year is not looked for in the new one.
    connect(cbHalbjahr, &QComboBox::activated, this, [this] {
        FKlasse.clear();
        klassenFuellen();
    });
    connect(cbKlasse, &QComboBox::activated, this, [this] { FillZeugnisListe(); });
    // This signal also comes with typed characters and with changes from code. The title follows
    // the text at once, but OptionenLesen() also copies the other boxes into the settings, so
    // those must show the right state before code touches this box.
    connect(cbPrintTyp, &QComboBox::currentTextChanged, this, [this] {
        OptionenLesen();
        UpdateAuswahl();
    });
    connect(btPrint, &QPushButton::clicked, this, [this] { btPrintClick(); });
    connect(btPDF, &QPushButton::clicked, this, [this] { btPDFClick(); });
    // Previews the current row, whether ticked or not. Row 0 is the header, so a card needs a row
    // above 0; without one zid is -1 and nothing opens. The options are read first so that the
    // settings and the overprint match the boxes.
    auto vorschau = [this] {
        OptionenLesen();
        const int row = sgZeugnisse->currentGridRow();
        const int zid = row > 0 ? sgZeugnisse->grid()->cell(row, SpID).toInt() : -1;
        if (zid >= 0 && row > 0)
            PreviewZeugnisID(FDB, zid, QString(), FAufdruck);
    };
    connect(btPreview, &QPushButton::clicked, this, vorschau);
    connect(sgZeugnisse, &QAbstractItemView::doubleClicked, this, vorschau);
    connect(pmnuDelMDruck, &QAction::triggered, this, [this] { DruckmarkierungenEntfernen(); });
    connect(btAbbrechen, &QPushButton::clicked, this, [this] { Abbrechen(); });
    connect(btPrinterSetup, &QPushButton::clicked, this, [this] {
        if (!gProg || !gProg->CheckPWAdmin())
            return;
        QPrinter printer(QPrinter::HighResolution);
        if (!ePrinter->currentText().isEmpty())
            printer.setPrinterName(ePrinter->currentText());
        if (ui::Presenter::instance().choosePrinter(this, &printer)) {
            // The printer list is read anew, which selects the default printer. The printer just
            // chosen is selected after that, if the new list has it.
            druckerFuellen();
            const int i = ePrinter->findText(printer.printerName());
            if (i >= 0)
                ePrinter->setCurrentIndex(i);
        }
    });
    connect(btHelpZeugnis, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Zeugnisse drucken"),
            QStringLiteral("In diesem Fenster k\u00F6nnen Sie die fertigen Zeugnisse einzeln oder klassenweise "
                           "ausdrucken.<BR><BR>Es werden nur Sch\u00FCler und Klassen aufgelistet, f\u00FCr die Zeugnisse "
                           "f\u00FCr das ausgew\u00E4hlte Halbjahr angelegt wurden.<BR><BR><B>Zeugnisse als PDF-Datei "
                           "speichern:</B><BR><BR>Durch Klick auf \"PDF\" k\u00F6nnen Sie die Zeugnisse auch in eine "
                           "PDF-Datei speichern und diese zum Ausdruck an andere Rechnern mitnehmen.<BR><BR>PDF-Dateien "
                           "k\u00F6nnen Sie auch zum Archivieren der fertigen Zeugnisse aufbewahren."),
            QStringLiteral("I"));
    });
    connect(btClose, &QPushButton::clicked, this, [this] {
        // Closing with this button also takes over the boxes, so changed settings count even when
        // nothing was printed.
        OptionenLesen();
        accept();
    });
    resize(900, 620);
}

TfrmPrintZeugnis::~TfrmPrintZeugnis() = default;

// While a run is active, Escape just asks it to stop. Passed on to QDialog, the key would close
// the window while the run still works with its grid and progress bar. Without a run it closes the
// dialog as usual.
void TfrmPrintZeugnis::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && FLaeuft) {
        FAbbrechen = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPrintZeugnis::druckerFuellen()
{
    ePrinter->clear();
    ePrinter->addItems(QPrinterInfo::availablePrinterNames());
    // findText() gives -1 when the system names no default printer or one that is not listed; the
    // box then keeps the entry it chose itself.
    const int i = ePrinter->findText(QPrinterInfo::defaultPrinterName());
    if (i >= 0)
        ePrinter->setCurrentIndex(i);
}

// A hook for the main window to fill. The static variable sits inside the function, so it exists
// at the first call, whatever the order in which the program's globals are set up. It is empty
// until set, which is why callers test it before calling it.
std::function<QString()> &TfrmPrintZeugnis::GezeigteKlasse()
{
    static std::function<QString()> klasse;
    return klasse;
}

// Built like GezeigteKlasse(): empty until set. A negative number from the hook means that there
// is no current report card.
std::function<int()> &TfrmPrintZeugnis::AktuellesZeugnis()
{
    static std::function<int()> aktuell;
    return aktuell;
}

bool TfrmPrintZeugnis::Execute(const QString &aSchuljahr, int aHalbjahr, const QString &AKlasse, int AZID,
                               const QString &PrintTyp)
{
    Vorbereiten(aSchuljahr, aHalbjahr, AKlasse, AZID, PrintTyp);
    btClose->setFocus();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Fills the window without showing it. The class comes from the argument, else from the class the
// main window shows, else from its current report card. FKlasse and FZID must be settled before
// halbjahreFuellen(), because that call runs on through klassenFuellen() to FillZeugnisListe(),
// where both are used to select the class and the card.
void TfrmPrintZeugnis::Vorbereiten(const QString &aSchuljahr, int aHalbjahr, const QString &AKlasse, int AZID,
                                   const QString &PrintTyp)
{
    setWindowTitle(QStringLiteral(" ") + (gProg ? gProg->FDataBase : QString()));
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        lbKlasse->setText(gSchule->Gruppenbezeichnung);
    // The boxes first: every change of the overprint kind reads them back.
    eAutoNotenAlsText->setChecked(DatabaseSettings.NotenAlsText);
    eAutoEntwertungLeerfelder->setChecked(DatabaseSettings.EntwertungLeerfelder);
    eAutoTextendezeichen->setChecked(DatabaseSettings.ATextEndeZeichen);
    FAufdruck = PrintTyp;
    const int typ = cbPrintTyp->findText(PrintTyp);
    cbPrintTyp->setCurrentIndex(typ >= 0 ? typ : 0);
    FSchuljahr = aSchuljahr;
    FHalbjahr = aHalbjahr;
    FKlasse = AKlasse;
    FZID = AZID;
    // Without a class the dialog starts on the class the main window shows, as the lists do.
    if (FKlasse.isEmpty() && GezeigteKlasse())
        FKlasse = GezeigteKlasse()();
    // Without a class or card the dialog starts on the main window's current report card.
    const int aktuell = AktuellesZeugnis() ? AktuellesZeugnis()() : -1;
    if (aktuell >= 0) {
        // Unreadable, the class stays open: the list then offers every class.
        if (FKlasse.isEmpty()) {
            try {
                FKlasse = FDB.scalar(QStringLiteral("SELECT Klasse FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), aktuell}})
                              .toString();
            } catch (const db::Error &) {
                // Silent: the lists read next meet the same failure and say it in the window.
                FKlasse.clear();
            }
        }
        // A card given by the caller goes before the current one. With AZID -1 and the current
        // card 42, FillZeugnisListe() will look for 42 and tick it.
        if (FZID < 0)
            FZID = aktuell;
    }
    cbAnzahlExemplare->setCurrentIndex(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    halbjahreFuellen();
    QApplication::restoreOverrideCursor();
    druckerFuellen();
    // The header is needed just where cards are stored without one. druckOptionen() hands it to
    // the run later.
    if (DatabaseSettings.OhneZeugniskopfSpeichern && gOptions)
        FZeugniskopf = gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
    eAutoTextendezeichen->setText(QStringLiteral(" In Textfeldern Text-Ende-Zeichen an letztes Wort anf\u00FCgen (") +
                                  DatabaseSettings.ATextEndeZeichenStr + QLatin1Char(')'));
}

// The common end of a failed reading. FNichtGelesen must be set before UpdateAuswahl(), which
// shows it in place of the notice that no card fits. The fill methods for half-years and classes
// clear it when they start again.
void TfrmPrintZeugnis::nichtGelesen(const db::Error &e)
{
    FNichtGelesen = QStringLiteral("Die Zeugnisse konnten nicht gelesen werden: ") + e.message();
    VerbindungVerlorenMelden(this, e, QStringLiteral("Die Klassen und Zeugnisse werden nicht angezeigt."));
    UpdateAuswahl();
}

void TfrmPrintZeugnis::halbjahreFuellen()
{
    cbHalbjahr->clear();
    FNichtGelesen.clear();
    int aktuell = -1;
    try {
        db::Rows q = FDB.query(QStringLiteral("SELECT Schuljahr, Halbjahr FROM Zeugnisse GROUP BY Schuljahr, Halbjahr "
                                               "ORDER BY Schuljahr DESC, Halbjahr DESC"));
        while (q.next()) {
            const QString sj = q.value(0).toString();
            const int hj = q.value(1).toInt();
            // count() is taken before the entry is added and so is the index the entry will get:
            // with two entries in the box, the school's current half-year becomes index 2.
            if (gSchule && sj == gSchule->Schuljahr && hj == gSchule->Halbjahr)
                aktuell = cbHalbjahr->count();
            // klassenFuellen() takes the year back out of this text as the part before the first
            // blank, so the year must stay in front: "2023/24      2. Halbjahr" gives "2023/24".
            // The half-year travels as item data and is not read from the text.
            cbHalbjahr->addItem(sj + QStringLiteral("      ") + QString::number(hj) + QStringLiteral(". Halbjahr"), hj);
        }
    } catch (const db::Error &e) {
        nichtGelesen(e);
        return;
    }
    if (cbHalbjahr->count() == 0) {
        cbHalbjahr->addItem(kKeine, 0);
        cbHalbjahr->setCurrentIndex(0);
    } else {
        // Still -1 when the school's current half-year has no cards. The box then shows no choice,
        // and klassenFuellen() leaves the list empty instead of offering an older half-year
        // unasked.
        cbHalbjahr->setCurrentIndex(aktuell);
    }
    klassenFuellen();
}

void TfrmPrintZeugnis::klassenFuellen()
{
    cbKlasse->clear();
    // "<AB>" is not added here. It comes from the query like a class when cards of the half-year
    // carry it.
    cbKlasse->addItems({kAlle, kM});
    sgZeugnisse->grid()->clearDataRows();
    FNichtGelesen.clear();
    const int i = cbHalbjahr->currentIndex();
    // No choice, or the entry that stands for an empty table: the period is that of the school, or
    // half-year 1 without a school, and the database is not asked for classes.
    if (i < 0 || cbHalbjahr->itemText(i) == kKeine) {
        FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
        FHalbjahr = gSchule ? gSchule->Halbjahr : 1;
        UpdateAuswahl();
        return;
    }
    FSchuljahr = cbHalbjahr->itemText(i).section(QLatin1Char(' '), 0, 0);
    FHalbjahr = cbHalbjahr->itemData(i).toInt();
    try {
        db::Rows q = FDB.query(kKlassenSql, {{QStringLiteral("Schuljahr"), FSchuljahr},
                                                      {QStringLiteral("Halbjahr"), FHalbjahr}});
        while (q.next())
            cbKlasse->addItem(q.value(1).toString());
    } catch (const db::Error &e) {
        // A lost connection is left to nichtGelesen(), so that the user does not get two boxes for
        // one failure.
        if (!VerbindungVerloren(e))
            ShowMessageDialog(this, QStringLiteral("Fehler 301"), QStringLiteral("Zeugnisdaten k\u00F6nnen nicht gelesen werden"),
                              QStringLiteral("W"));
        nichtGelesen(e);
        return;
    }
    // A class without cards in this half-year is not found, and the box goes to the first entry,
    // "<Alle>". Setting the index from code does not send activated(), so the list is filled by a
    // direct call.
    const int k = cbKlasse->findText(FKlasse);
    cbKlasse->setCurrentIndex(k >= 0 ? k : 0);
    FillZeugnisListe();
}

// Reads the cards of the chosen half-year and class into the grid and returns how many are listed,
// 0 also when reading failed. The values go in as query parameters; the one part put together as
// text is the order, which ordnung() builds from known names.
int TfrmPrintZeugnis::FillZeugnisListe()
{
    FKlasse = cbKlasse->currentText();
    ui::StringGridModel *g = sgZeugnisse->grid();
    g->clearDataRows();
    QStringList sql{QStringLiteral("SELECT ID, Name, Vorname, Geschlecht, MDruck, SNR, SchuelerID, Klasse FROM Zeugnisse"),
                    QStringLiteral("WHERE Schuljahr=:Schuljahr"), QStringLiteral("AND Halbjahr=:Halbjahr"),
                    QStringLiteral("AND Formulartyp=:Formulartyp")};
    db::Params p{{QStringLiteral("Schuljahr"), FSchuljahr},
                 {QStringLiteral("Halbjahr"), FHalbjahr},
                 {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")}};
    // One of four conditions is added. "<M>" takes the cards whose column M is true, whatever
    // their class; "<AB>" the cards stored under that text; "<Alle>" the classes other than
    // "<AB>"; any other text is a class name. With cards in 5a, 5b and "<AB>", "<Alle>" thus lists
    // those of 5a and 5b.
    if (FKlasse == kM) {
        sql << QStringLiteral("AND M=:MTrue");
        p.insert(QStringLiteral("MTrue"), true);
    } else if (FKlasse == kAB) {
        sql << QStringLiteral("AND Klasse=:KlasseAB");
        p.insert(QStringLiteral("KlasseAB"), kAB);
    } else if (FKlasse.toUpper() == QLatin1String("<ALLE>")) {
        sql << QStringLiteral("AND Klasse<>:KlasseAB");
        p.insert(QStringLiteral("KlasseAB"), kAB);
    } else {
        sql << QStringLiteral("AND Klasse=:Klasse");
        p.insert(QStringLiteral("Klasse"), FKlasse);
    }
    sql << QStringLiteral("ORDER BY ") + ordnung(UserSettings.IndexSchueler, FDB.dialect());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    cbKlasse->setEnabled(false);
    btAuswahlAlle->setEnabled(false);
    btAuswahlKeiner->setEnabled(false);
    int anzahl = 0;
    // The error is kept and reported further down, once the cursor, the grid's updates and the
    // buttons are restored. A box opened inside the catch block would stand over a frozen grid
    // with the wait cursor.
    std::optional<db::Error> fehler;
    try {
        db::Rows q = FDB.query(sql.join(QLatin1Char('\n')), p);
        sgZeugnisse->setUpdatesEnabled(false);
        while (q.next()) {
            const bool gedruckt = q.value(4).toBool();
            const int row = g->gridRows();
            g->insertGridRow(row);
            // Cards printed before come in without a tick and with the printer mark, the others
            // the other way round. A run started straight after filling thus takes the cards not
            // printed yet.
            g->setRowCells(row, {gedruckt ? QStringLiteral("0") : QStringLiteral("1"), q.value(0).toString(),
                                 q.value(1).toString() + QStringLiteral(", ") + q.value(2).toString(),
                                 gedruckt ? QStringLiteral("1") : QStringLiteral("0")});
            ++anzahl;
        }
    } catch (const db::Error &e) {
        g->clearDataRows(); // no part of a list that broke off
        anzahl = 0;
        fehler = e;
    }
    sgZeugnisse->setUpdatesEnabled(true);
    cbKlasse->setEnabled(true);
    btAuswahlAlle->setEnabled(true);
    btAuswahlKeiner->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (fehler) {
        if (!VerbindungVerloren(*fehler))
            ShowMessageDialog(this, QStringLiteral("Fehler Zeugnisauswahl"), QStringLiteral("Fehler beim Erstellen der Zeugnisliste"),
                              QStringLiteral("W"));
        nichtGelesen(*fehler);
        return 0;
    }
    UpdateAuswahl();
    // The requested card is ticked and made current even if it was printed before and so came in
    // without a tick. FZID keeps its value, so the card is ticked again when the list is filled
    // again and contains it. Nothing happens when it is not listed.
    if (FZID >= 0) {
        for (int r = 1; r < g->gridRows(); ++r) {
            if (g->cell(r, SpID).toInt() == FZID) {
                g->setCell(r, SpHaken, QStringLiteral("1"));
                sgZeugnisse->setCurrentCell(r, SpName);
                UpdateAuswahl();
                break;
            }
        }
    }
    return anzahl;
}

int TfrmPrintZeugnis::AnzahlAusgewaehlt() const
{
    return int(angekreuzt().size());
}

// Takes a snapshot of the ticked rows in list order, leaving out rows whose ID is not a number or
// is negative. The row numbers in it hold as long as no row is removed or refilled; that is why
// berichten(), which removes rows, comes after the callers have finished with them.
QList<TfrmPrintZeugnis::Zeile> TfrmPrintZeugnis::angekreuzt() const
{
    QList<Zeile> out;
    const ui::StringGridModel *g = sgZeugnisse->grid();
    for (int r = 1; r < g->gridRows(); ++r) {
        bool ok = false;
        const int zid = g->cell(r, SpID).toInt(&ok);
        if (g->cell(r, SpHaken) == QLatin1String("1") && ok && zid >= 0)
            out << Zeile{r, zid, g->cell(r, SpName)};
    }
    return out;
}

void TfrmPrintZeugnis::AlleAnkreuzen(bool an)
{
    ZLTickAll(sgZeugnisse->grid(), SpHaken, an);
    UpdateAuswahl();
}

// Derives the title, count, buttons and notices from the grid, FAufdruck, FLaeuft and
// FNichtGelesen, and stores nothing of its own. It has to be called after a change to one of
// these, or the window goes on showing the old state.
void TfrmPrintZeugnis::UpdateAuswahl()
{
    lbTitel->setText(FAufdruck.isEmpty() ? QStringLiteral("Zeugnisse drucken")
                                         : QStringLiteral("Zeugnisse drucken   (") + FAufdruck + QLatin1Char(')'));
    const int n = AnzahlAusgewaehlt();
    // gridRows() counts the header too, so three rows mean two cards.
    const int gelistet = sgZeugnisse->grid()->gridRows() - 1;
    if (n > 0) {
        lbAnzahl->setText(CountText(n, QStringLiteral("  Zeugnis ausgew\u00E4hlt"), QStringLiteral("  Zeugnisse ausgew\u00E4hlt")));
        lbAnzahl->setStyleSheet(QStringLiteral("color: black;"));
        pgBar->setMaximum(n);
    } else {
        lbAnzahl->setText(QStringLiteral("Bitte Zeugnisse ankreuzen"));
        lbAnzahl->setStyleSheet(QStringLiteral("color: red;"));
    }
    // FLaeuft is tested as well, so an update in the middle of a run cannot enable the buttons
    // that would start a second one.
    btPrint->setEnabled(n > 0 && !FLaeuft);
    btPDF->setEnabled(n > 0 && !FLaeuft);
    // The preview works on the current row, so the first card becomes current when none is.
    if (sgZeugnisse->currentGridRow() < 1 && gelistet > 0)
        sgZeugnisse->setCurrentCell(1, SpName);
    const bool liste = gelistet > 0;
    for (QWidget *w : {static_cast<QWidget *>(btPreview), static_cast<QWidget *>(lbAnzahl),
                       static_cast<QWidget *>(btAuswahlAlle), static_cast<QWidget *>(btAuswahlKeiner),
                       static_cast<QWidget *>(sgZeugnisse)})
        w->setVisible(liste);
    lbKeine->setVisible(!liste);
    // A list that could not be read is no empty one: nothing to create, the reason instead.
    lbKeine->setText(FNichtGelesen.isEmpty() ? QStringLiteral("Kein passendes Zeugnis vorhanden") : FNichtGelesen);
    lbKeine->setStyleSheet(FNichtGelesen.isEmpty() ? QString() : QStringLiteral("color: red;"));
    lbHinweis->setVisible(FNichtGelesen.isEmpty());
    // Grey as a side remark while cards are listed, red when the list is empty and the hint may be
    // the reason.
    lbHinweis->setStyleSheet(liste ? QStringLiteral("color: grey;") : QStringLiteral("color: red;"));
    // The printer symbol in the name cell depends on another column, and a change there need not
    // repaint the name cell.
    sgZeugnisse->viewport()->update();
}

// Copies the boxes into the settings and the members. The runs and the preview work with these
// copies, not with the boxes, so this call has to come before druckOptionen() and before a
// preview.
void TfrmPrintZeugnis::OptionenLesen()
{
    DatabaseSettings.NotenAlsText = eAutoNotenAlsText->isChecked();
    DatabaseSettings.EntwertungLeerfelder = eAutoEntwertungLeerfelder->isChecked();
    DatabaseSettings.ATextEndeZeichen = eAutoTextendezeichen->isChecked();
    FAufdruck = cbPrintTyp->currentText();
    bool ok = false;
    const int n = cbAnzahlExemplare->currentText().toInt(&ok);
    // A text that is no number gives one copy; numbers are held between 1 and 5.
    FAnzahlExemplare = ok ? qBound(1, n, 5) : 1;
    // Semicolons count as commas, so "3;1" is taken as "3,1".
    FSeitenReihenfolge = eSeitenreihenfolge->text().replace(QLatin1Char(';'), QLatin1Char(','));
}

// Builds the options of a run from what OptionenLesen() last stored. The header box is the
// exception: it is read directly, as no member holds it.
TZeugnisDruckOptionen TfrmPrintZeugnis::druckOptionen() const
{
    TZeugnisDruckOptionen o;
    o.Aufdruck = FAufdruck;
    o.Exemplare = FAnzahlExemplare;
    o.Reihenfolge = SeitenReihenfolge(FSeitenReihenfolge);
    o.Zeugniskopf = cbZeugniskopf->isChecked();
    o.ZeugniskopfText = FZeugniskopf;
    return o;
}

// Locks what could change the choice or start a second run and shows the button for stopping.
// Clearing FAbbrechen keeps a stop asked for in an earlier run from ending this one. Qt stacks
// override cursors, so a call needs exactly one laufBeenden() after it.
void TfrmPrintZeugnis::laufBeginnen(int anzahl)
{
    FLaeuft = true;
    FAbbrechen = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pnAuswahl->setEnabled(false);
    btPrint->setEnabled(false);
    btPDF->setEnabled(false);
    btPreview->setVisible(false);
    btClose->setEnabled(false);
    btAbbrechen->setVisible(true);
    pgBar->setRange(0, anzahl);
    pgBar->setValue(0);
    pgBar->setVisible(true);
}

void TfrmPrintZeugnis::laufBeenden()
{
    // Must be false before UpdateAuswahl() below, which otherwise would leave printing and PDF
    // disabled. That call also brings the preview button back, if the list has cards.
    FLaeuft = false;
    pgBar->setVisible(false);
    btAbbrechen->setVisible(false);
    btClose->setEnabled(true);
    pnAuswahl->setEnabled(true);
    QApplication::restoreOverrideCursor();
    UpdateAuswahl();
    // Back to the list of cards, not left on a button the run disabled.
    sgZeugnisse->setFocus();
}

TDruckBericht TfrmPrintZeugnis::bericht()
{
    return TDruckBericht(FDB, FSchuljahr, FHalbjahr, this);
}

// Reports first and tidies the list afterwards, since the report works on the results and not on
// the grid. Row numbers taken earlier are no longer valid after this call.
void TfrmPrintZeugnis::berichten(const QString &titel, const QString &erledigt, const QList<TDruckErgebnis> &ergebnisse,
                                 int uebersprungen)
{
    bericht().zusammenfassen(titel, erledigt, ergebnisse, uebersprungen);
    // The cards deleted at another machine leave the list the box named them in, so
    // that no later run takes them again.
    QSet<int> geloescht;
    // A deleted card is recognised by the text of its error, so that text must arrive here
    // unchanged.
    for (const TDruckErgebnis &e : ergebnisse)
        if (!e.OK && e.Fehler == ZeugnisAnderswoGeloescht())
            geloescht.insert(e.ZID);
    if (geloescht.isEmpty())
        return;
    ui::StringGridModel *g = sgZeugnisse->grid();
    // Goes from the bottom up, because removing a row moves those below it: after removing row 2,
    // the old row 3 is row 2 and a loop counting up would pass over it.
    for (int r = g->gridRows() - 1; r >= 1; --r)
        if (geloescht.contains(g->cell(r, SpID).toInt()))
            g->removeGridRow(r);
    UpdateAuswahl();
}

// The run learns about a stop and shows its progress through these two functions. Both hold a
// pointer to this window, so the returned object must not outlive it.
TZeugnisDruckLauf TfrmPrintZeugnis::lauf()
{
    return TZeugnisDruckLauf(FDB, FSchuljahr, FHalbjahr, this, [this] { return FAbbrechen; },
                             [this](int n) { pgBar->setValue(n); });
}

// Keeps the order of the rows. Both callers rely on it: result number k belongs to zeilen.at(k),
// which is how they find the grid row of a card.
QList<TZeugnisDruckLauf::Karte> TfrmPrintZeugnis::karten(const QList<Zeile> &zeilen)
{
    QList<TZeugnisDruckLauf::Karte> out;
    for (const Zeile &z : zeilen)
        out << TZeugnisDruckLauf::Karte{z.ZID, z.Name};
    return out;
}

// Prints the ticked cards and returns their results, an empty list when nothing is ticked or the
// printer choice is cancelled. The cards are sent first, then a shared job is finished, then the
// print marks are stored, and the report comes last. A card counts as printed when its job has
// finished, not when it was handed over.
QList<TDruckErgebnis> TfrmPrintZeugnis::btPrintClick()
{
    QList<TDruckErgebnis> ergebnisse;
    OptionenLesen();
    const QList<Zeile> zeilen = angekreuzt();
    if (zeilen.isEmpty())
        return ergebnisse;
    QPrinter printer(QPrinter::HighResolution);
    if (!ePrinter->currentText().isEmpty())
        printer.setPrinterName(ePrinter->currentText());
    printer.setDocName(QStringLiteral("ZLS Klarventa"));
    // Asked before laufBeginnen(), so cancelling needs nothing undone.
    if (!ui::Presenter::instance().choosePrinter(this, &printer))
        return ergebnisse;
    const TZeugnisDruckOptionen o = druckOptionen();
    wp::PrintOptions po;
    po.jobTitle = QStringLiteral("ZLS Klarventa");
    ui::StringGridModel *g = sgZeugnisse->grid();

    laufBeginnen(int(zeilen.size()));
    // One job for the run, or one per card; a run into a file is one document, as
    // each job would write the file anew.
    std::unique_ptr<wp::PrintJob> job;
    if (UserSettings.DruckPSJ || !printer.outputFileName().isEmpty())
        job = std::make_unique<wp::PrintJob>(printer, po.jobTitle);
    QList<Zeile> markieren; // the cards printed; their marks are set together after the run
    // Called after a job has finished without error. The tick goes at once, while the row is
    // collected for druckmarkierungenSetzen(), which stores the marks in one call instead of one
    // per card.
    auto gedruckt = [&](TDruckErgebnis &e, int row) {
        e.OK = true;
        g->setCell(row, SpHaken, QStringLiteral("0"));
        markieren << Zeile{row, e.ZID, e.Name};
    };
    QSet<int> imJob; // the cards sent into the open job
    int uebersprungen = 0;
    ergebnisse = lauf().karten(karten(zeilen), o, QStringLiteral("ZP 20"), uebersprungen,
                               [&](TZeugnisDruckKarte &karte, int i, TDruckErgebnis &e) {
        const Zeile &z = zeilen.at(i);
        // Worked out for each card, because the page count may differ from card to card.
        po.pages = DruckSeiten(o.Reihenfolge, karte.seiten().pageCount(), 1);
        po.copies = o.Exemplare;
        // In the shared job a card is just noted as handed over; whether it was printed is known
        // after finish() below. A refused card keeps its own error and is not noted.
        if (job) {
            if (job->addDocument(karte.seiten(), po, &e.Fehler))
                imJob.insert(z.ZID);
            return;
        }
        // With a job of its own, the card is settled here. If the document is refused, finish() is
        // not called and the reason from addDocument() stays.
        wp::PrintJob eigener(printer, po.jobTitle);
        if (eigener.addDocument(karte.seiten(), po, &e.Fehler) && eigener.finish(&e.Fehler))
            gedruckt(e, z.row);
    });
    QString auftragFehler; // the run's one job failed as a whole
    if (job) {
        QString fehler;
        const bool ok = job->finish(&fehler);
        // The shared job succeeds or fails for the cards in it together. Cards that did not get
        // into it are passed over, so their own reasons are not replaced by that of the job.
        for (int k = 0; k < ergebnisse.size(); ++k) {
            TDruckErgebnis &e = ergebnisse[k];
            if (!imJob.contains(e.ZID))
                continue;
            if (ok) {
                e.Fehler.clear();
                gedruckt(e, zeilen.at(k).row);
            } else {
                e.Fehler = fehler;
            }
        }
        // The job's failure is the run's when a card went into it, or when the job
        // refused the cards before any (a file that cannot be made): said once.
        const bool jobAbgelehnt = std::any_of(ergebnisse.cbegin(), ergebnisse.cend(),
                                              [&](const TDruckErgebnis &e) { return e.Fehler == fehler; });
        if (!ok && (!imJob.isEmpty() || jobAbgelehnt))
            auftragFehler = fehler;
    }
    // A draft is no finished report card.
    if (FAufdruck != kEntwurf)
        druckmarkierungenSetzen(markieren);
    else
        for (const Zeile &z : std::as_const(markieren))
            g->setCell(z.row, SpGedruckt, QStringLiteral("1"));
    // Ends the run before the result is shown, so that the box does not open under the wait cursor
    // with the window locked.
    laufBeenden();
    if (!auftragFehler.isEmpty()) {
        // Nothing of the job reached paper or its file: one reason for all its cards,
        // and the cards that failed on their own beside it.
        QList<TDruckErgebnis> eigene;
        for (const TDruckErgebnis &e : std::as_const(ergebnisse))
            if (!imJob.contains(e.ZID) && e.Fehler != auftragFehler)
                eigene << e;
        const QString titel = printer.outputFileName().isEmpty() ? QStringLiteral("Fehler beim Drucken")
                                                                 : QStringLiteral("PDF-Datei nicht erstellt");
        if (eigene.isEmpty() && uebersprungen == 0)
            ShowMessageDialog(this, titel, MsgText(auftragFehler), QStringLiteral("W"));
        else
            berichten(titel, MsgText(auftragFehler), eigene, uebersprungen);
        return ergebnisse;
    }
    int ok = 0;
    for (const TDruckErgebnis &e : ergebnisse)
        ok += e.OK;
    berichten(QStringLiteral("Zeugnisse drucken"),
                   CountText(ok, QStringLiteral("Zeugnis gedruckt."), QStringLiteral("Zeugnisse gedruckt.")), ergebnisse,
                   uebersprungen);
    return ergebnisse;
}

// Stores the marks first and sets the printer symbols after that, so on an error the list does not
// show marks the database lacks. The cards are printed by then in either case, which is why the
// message says so.
void TfrmPrintZeugnis::druckmarkierungenSetzen(const QList<Zeile> &gedruckt)
{
    ui::StringGridModel *g = sgZeugnisse->grid();
    QList<int> ids;
    for (const Zeile &z : gedruckt)
        ids << z.ZID;
    try {
        ZeugnisseSetPrintMarkierung(FDB, ids, true);
        for (const Zeile &z : gedruckt)
            g->setCell(z.row, SpGedruckt, QStringLiteral("1"));
    } catch (const db::Error &e) {
        // Printed, but not marked: one box names every card.
        QStringList namen;
        for (const Zeile &z : gedruckt)
            namen << MsgText(ZeugnisBenennung(z.Name, FSchuljahr, FHalbjahr));
        if (!VerbindungVerloren(e))
            ShowMessageDialog(this, QStringLiteral("Fehler beim Setzen der Druckmarkierung"),
                              QStringLiteral("Diese Zeugnisse wurden gedruckt, ihre Druckmarkierung wurde aber nicht "
                                             "gesetzt:<br>") +
                                  namen.join(QStringLiteral("<br>")) + QStringLiteral("<br><br>") + MsgText(e.message()),
                              QStringLiteral("W"));
    }
}

// Writes the ticked cards into one common file or into a file each. With a common file, dateiOK
// speaks for the whole run: if it is false, nothing counts as written, whatever the single results
// say. With separate files the results stand for themselves, and the number of successes decides
// on the message.
QList<TDruckErgebnis> TfrmPrintZeugnis::btPDFClick()
{
    QList<TDruckErgebnis> ergebnisse;
    OptionenLesen();
    const QList<Zeile> zeilen = angekreuzt();
    if (zeilen.isEmpty())
        return ergebnisse;
    const bool einzeln = cbPDFEinzel->isChecked();
    QString datei, ordner;
    if (!einzeln) {
        // For half-year 2 of 2023/24 and class 5a, PDFNameVorschlag() gets "Zeugnisse 2023/24-2
        // Klasse 5a" and the ending is added to what it returns.
        datei = ui::Presenter::instance().saveFileName(
            this, {QStringLiteral("Zeugnisse speichern unter..."),
                   PDFNameVorschlag(QStringLiteral("Zeugnisse ") + FSchuljahr + QLatin1Char('-') +
                                    QString::number(FHalbjahr) + QStringLiteral(" Klasse ") + FKlasse) +
                       QStringLiteral(".pdf"),
                   QStringLiteral("PDF-Datei (*.pdf)")});
        if (datei.isEmpty())
            return ergebnisse;
        // A name typed without an ending gets one, so "Klasse5a" becomes "Klasse5a.pdf".
        if (QFileInfo(datei).suffix().isEmpty())
            datei += QStringLiteral(".pdf");
    } else {
        ordner = PDFEinzelOrdner(UserSettings.ExportPDFDir, GetMyDocumentsDir(), FSchuljahr, FHalbjahr, FKlasse);
        // Checked before laufBeginnen(), so a folder that cannot be made ends the call with the
        // window and the ticks as they were.
        if (!ForceDirectoriesSafe(ordner)) {
            ShowMessageDialog(this, QStringLiteral("PDF-Dateien nicht erstellt"),
                              QStringLiteral("Der Ordner konnte nicht angelegt werden:<br><br>") + MsgText(ordner),
                              QStringLiteral("W"));
            return ergebnisse;
        }
    }
    const TZeugnisDruckOptionen o = druckOptionen();
    ui::StringGridModel *g = sgZeugnisse->grid();
    laufBeginnen(int(zeilen.size()));
    wp::PdfPageFile gemeinsam;
    QString fehler;
    // Separate files need no common one, so this starts out true for them and begin() is not
    // called. If the common file cannot be opened, the run is left out and ergebnisse stays empty.
    bool dateiOK = einzeln || gemeinsam.begin(datei, &fehler);
    int uebersprungen = 0;
    if (dateiOK) {
        TZeugnisDruckLauf pdf = lauf();
        // The null pointer stands for separate files, which go into `ordner`; for a common file
        // `ordner` is empty. dateiOK and fehler are handed over by address and carry the state of
        // the common file back.
        ergebnisse = pdf.pdf(karten(zeilen), o, einzeln ? nullptr : &gemeinsam, ordner, uebersprungen, &dateiOK, &fehler);
        FPdfSpuren = pdf.PdfSpuren();
    }
    // Unticks the cards written. If the common file fails as a whole, the branch below ticks them
    // again.
    for (int k = 0; k < ergebnisse.size(); ++k)
        if (ergebnisse.at(k).OK)
            g->setCell(zeilen.at(k).row, SpHaken, QStringLiteral("0"));
    laufBeenden();

    int ok = 0;
    for (const TDruckErgebnis &e : ergebnisse)
        ok += e.OK;
    if (!einzeln) {
        // The common file did not come about. Cards with errors of their own lead to the full
        // report, otherwise one box is enough; there a stop with cards skipped is shown as
        // information and another failure as a warning.
        if (!dateiOK) {
            // Nothing of the run is in a file: every card stays ticked.
            for (const Zeile &z : zeilen)
                g->setCell(z.row, SpHaken, QStringLiteral("1"));
            UpdateAuswahl();
            // The cards that failed are named too: with none written, they are why.
            if (ok < int(ergebnisse.size()))
                berichten(QStringLiteral("PDF-Datei nicht erstellt"), MsgText(fehler), ergebnisse, uebersprungen);
            else
                ShowMessageDialog(this, QStringLiteral("PDF-Datei nicht erstellt"), MsgText(fehler),
                                  FAbbrechen && uebersprungen > 0 ? QStringLiteral("I") : QStringLiteral("W"));
            // Cleared after the report, which still needs to tell the cards that failed themselves
            // from the rest. The caller then sees no card as written, as there is no file holding
            // it.
            for (TDruckErgebnis &e : ergebnisse)
                e.OK = false;
            return ergebnisse;
        }
        // Compared with the ticked rows, not with the results, so cards that were skipped or have
        // no result also rule out the message of full success.
        if (ok == zeilen.size()) {
            // Said before the viewer opens: without a viewer the unticked rows would be all.
            const QList<TOffeneSkala> offen = bericht().offeneSkalen(ergebnisse);
            // If this text is not empty, it is added to the message, which then becomes a warning
            // although the file was written.
            const QString zuSchmal = bericht().zuSchmalText(ergebnisse);
            ShowMessageDialog(this, QStringLiteral("PDF-Datei erstellt"),
                              CountText(ok, QStringLiteral("Zeugnis wurde in die PDF-Datei geschrieben:<br><br>"),
                                        QStringLiteral("Zeugnisse wurden in die PDF-Datei geschrieben:<br><br>")) +
                                  QStringLiteral("<b>") + MsgText(datei) + QStringLiteral("</b>") + TDruckBericht::skalaText(offen) + zuSchmal,
                              zuSchmal.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"));
            bericht().skalenErfragen(offen);
            OpenDocument(datei);
            return ergebnisse;
        }
        berichten(QStringLiteral("PDF-Datei unvollst\u00E4ndig"),
                       CountText(ok, QStringLiteral("Zeugnis wurde in die PDF-Datei geschrieben:<br><br>"),
                                 QStringLiteral("Zeugnisse wurden in die PDF-Datei geschrieben:<br><br>")) +
                           QStringLiteral("<b>") + MsgText(datei) + QStringLiteral("</b>"),
                       ergebnisse, uebersprungen);
        return ergebnisse;
    }
    QString text = QStringLiteral("Die Zeugnisse wurden als einzelne PDF-Dateien im Dokumentenordner gespeichert:<BR><BR><B>") +
                   MsgText(ordner) + QStringLiteral("</B>");
    // Skipped cards rule this branch out too, so the plain message appears when the run went
    // through completely.
    if (ok == zeilen.size() && uebersprungen == 0) {
        const QList<TOffeneSkala> offen = bericht().offeneSkalen(ergebnisse);
        const QString zuSchmal = bericht().zuSchmalText(ergebnisse);
        ShowMessageDialog(this, QStringLiteral("PDF-Dateien erstellt"), text + TDruckBericht::skalaText(offen) + zuSchmal,
                          zuSchmal.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"));
        bericht().skalenErfragen(offen);
    } else if (ok == 0)
        // Nothing written is not headed as written.
        berichten(QStringLiteral("PDF-Dateien nicht erstellt"),
                       QStringLiteral("Es wurde keine PDF-Datei in den Ordner geschrieben:<BR><BR><B>") + MsgText(ordner) +
                           QStringLiteral("</B>"),
                       ergebnisse, uebersprungen);
    else
        berichten(QStringLiteral("PDF-Dateien erstellt"),
                       text + QStringLiteral("<br><br>") +
                           CountText(ok, QStringLiteral("Zeugnis geschrieben."), QStringLiteral("Zeugnisse geschrieben.")),
                       ergebnisse, uebersprungen);
    // The folder is opened when at least one file was written and it is still there, also if other
    // cards failed.
    if (ok > 0 && QFileInfo(ordner).isDir())
        OpenFolder(ordner);
    return ergebnisse;
}

// The free function of the same name does the work; without the "::" the method would call itself.
// The function passed along supplies the options and ignores the boxes of this window: no
// overprint, one copy, pages in their normal order, and the school's header if cards are stored
// without one. The members are reset to match.
bool TfrmPrintZeugnis::PDFAlleZeugnisseSchueler(int ASID)
{
    return ::PDFAlleZeugnisseSchueler(FDB, this, ASID, [this] {
        if (DatabaseSettings.OhneZeugniskopfSpeichern && gOptions)
            FZeugniskopf = gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
        TZeugnisDruckOptionen o;
        o.Zeugniskopf = DatabaseSettings.OhneZeugniskopfSpeichern;
        o.ZeugniskopfText = FZeugniskopf;
        FAnzahlExemplare = 1;
        FSeitenReihenfolge.clear();
        FAufdruck.clear();
        return o;
    });
}

void TfrmPrintZeugnis::DruckmarkierungenEntfernen()
{
    // The answer 1 stands for the first button; any other answer leaves the marks alone.
    if (ShowQuestionDialog(this, QStringLiteral("Druckmarkierungen entfernen"),
                           QStringLiteral("Bei allen angekreuzten Sch\u00FClern werden die \"Druckmarkierungen\" "
                                          "(Druckersymbol) gel\u00F6scht."),
                           QStringLiteral("Markierungen l\u00F6schen"), QStringLiteral("Abbrechen")) != 1)
        return;
    try {
        QList<int> ids;
        for (const Zeile &z : angekreuzt())
            ids << z.ZID;
        ZeugnisseSetPrintMarkierung(FDB, ids, false);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Druckmarkierungen nicht entfernt"), MsgText(e.message()), QStringLiteral("W"));
    }
    // Read again after an error as well, so the grid shows what the database holds. Cards whose
    // mark is gone come back ticked, as FillZeugnisListe() ticks cards not printed.
    FillZeugnisListe();
}
