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
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

namespace {
const QString kAlle = QStringLiteral("<Alle>");
const QString kAB = QStringLiteral("<AB>");
const QString kM = QStringLiteral("<M>");
const QString kKeine = QStringLiteral("<Keine Zeugnisse vorhanden>");
const QString kEntwurf = QStringLiteral("Entwurf");

enum Spalte { SpHaken = 0, SpID = 1, SpName = 2, SpGedruckt = 3 };

const QString kReparatur = QStringLiteral(
    "Die Datenbankdateien sind besch\u00E4digt und konnten nicht richtig eingelesen werden.<br><br>Bitte f\u00FChren "
    "Sie die im Programm eingebaute Datenbank-Reparaturfunktion <b>\"Datei>Datensicherung>Reparieren\"</b> "
    "aus<br>und versuchen Sie es anschlie\u00DFend erneut.<br><br>Kontrollieren Sie, ob die einzelnen Zeugnisse im "
    "Zeugnisfenster richtig angezeigt werden.");

// The printer symbol of cards printed before, at the right edge of the name cell.
class GedrucktDelegate : public QStyledItemDelegate {
public:
    GedrucktDelegate(ui::StringGridModel *grid, QObject *parent) : QStyledItemDelegate(parent), FGrid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (FGrid->cell(FGrid->gridRow(index), SpGedruckt) != QLatin1String("1"))
            return;
        static const QIcon icon = QIcon::fromTheme(QStringLiteral("document-print"));
        const int size = qMin(16, option.rect.height() - 2);
        icon.paint(painter, QRect(option.rect.right() - 18, option.rect.top() + 2, size, size));
    }

private:
    ui::StringGridModel *FGrid;
};

// The lowest level of a class orders it; every engine accepts the aggregate.
const QString kKlassenSql = QStringLiteral("SELECT MIN(Stufe) AS Stufe, Klasse FROM Zeugnisse WHERE Schuljahr=:Schuljahr "
                                           "AND Halbjahr=:Halbjahr GROUP BY Klasse ORDER BY MIN(Stufe), Klasse");

QString ordnung(const QString &index, const db::Dialect &dialect)
{
    if (index == QLatin1String("ixSchuelerNr"))
        return QStringLiteral("SNR, ID");
    if (index == QLatin1String("ixKlasse"))
        return QStringLiteral("Klasse, ") + ZeugnisAuswahlOrder(QStringLiteral("ixName"), &dialect).orderBy;
    return ZeugnisAuswahlOrder(index == QLatin1String("ixGeschlecht") ? index : QStringLiteral("ixName"), &dialect)
        .orderBy;
}

wp::PdfOptions pdfOptionen(const QString &titel)
{
    wp::PdfOptions o;
    o.title = titel;
    o.creator = ZLProgName();
    o.pdfA = true; // PDF/A-1b: the fonts are embedded
    return o;
}

} // namespace

// --- pure rules

QList<int> SeitenReihenfolge(const QString &text)
{
    QList<int> out;
    for (const QString &t : QString(text).replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','))) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        if (ok)
            out << n;
    }
    return out;
}

QList<int> DruckSeiten(const QList<int> &reihenfolge, int seitenzahl, int exemplare)
{
    QList<int> einmal;
    if (reihenfolge.isEmpty()) {
        for (int i = 0; i < seitenzahl; ++i)
            einmal << i;
    } else {
        for (int n : reihenfolge)
            if (n >= 1 && n <= seitenzahl)
                einmal << n - 1;
    }
    QList<int> out;
    for (int k = 0; k < qMax(1, exemplare); ++k)
        out += einmal;
    return out;
}

QString PDFNameVorschlag(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('<'), QLatin1Char('[')).replace(QLatin1Char('>'), QLatin1Char(']'));
    return s;
}

QString PDFEinzelOrdner(const QString &exportDir, const QString &dokumente, const QString &schuljahr, int halbjahr,
                        const QString &klasse)
{
    if (!exportDir.trimmed().isEmpty() && QFileInfo(exportDir).isDir())
        return QDir::cleanPath(exportDir);
    QString ordner = QDir::cleanPath(dokumente) + QStringLiteral("/ZLS Klarventa/Zeugnisse/") +
                     QString::number(SchuljahrToJahr(schuljahr)) + QLatin1Char('-') + QString::number(halbjahr);
    if (!klasse.contains(QLatin1Char('<'))) {
        // "5/6" or ".." would make other folders.
        const QString name = MakeValidFileName(klasse, false);
        if (!name.isEmpty())
            ordner += QLatin1Char('/') + name;
    }
    return ordner;
}

QString PDFEinzelDatei(const QString &ordner, const QString &schuljahr, int halbjahr, const QString &nameVorname, int zid)
{
    // A very long name is shortened; the card's number and ".pdf" stay.
    return ordner + QLatin1Char('/') +
           FileNameWithinLimit(QStringLiteral("Z_") + QString::number(SchuljahrToJahr(schuljahr)) + QLatin1Char('-') +
                                   QString::number(halbjahr) + QLatin1Char(' ') + MakeValidFileName(nameVorname, false),
                               QStringLiteral(" [ZID_") + QString::number(zid) + QStringLiteral("].pdf"));
}

// --- one card as printed

namespace {

// Qt sizes a picture that names only its width or only its height by keeping its
// aspect ratio when it lays out on the main thread, but takes the picture's own
// other side on any other thread. With both sides given, as the main thread
// computes them, every thread lays the card out alike.
void bildgroessenFestlegen(wp::Document &doc)
{
    if (doc.pictures().isEmpty())
        return;
    for (QTextDocument *text : doc.parts()) {
        QList<std::pair<QTextFragment, QTextImageFormat>> aendern;
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment teil = it.fragment();
                if (!teil.charFormat().isImageFormat())
                    continue;
                QTextImageFormat bild = teil.charFormat().toImageFormat();
                const bool breite = bild.hasProperty(QTextFormat::ImageWidth);
                if (breite == bild.hasProperty(QTextFormat::ImageHeight))
                    continue;
                const QImage image = doc.picture(bild.name());
                const int w = int(image.width() / image.devicePixelRatio());
                const int h = int(image.height() / image.devicePixelRatio());
                if (w <= 0 || h <= 0)
                    continue;
                if (breite)
                    bild.setHeight(qRound(qRound(bild.width()) * (h / qreal(w))));
                else
                    bild.setWidth(qRound(qRound(bild.height()) * (w / qreal(h))));
                aendern.append({teil, bild});
            }
        }
        for (const auto &[teil, bild] : std::as_const(aendern)) {
            QTextCursor c(text);
            c.setPosition(teil.position());
            c.setPosition(teil.position() + teil.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(bild);
        }
    }
}

// A card listed in the window whose row is gone has no document: it was deleted
// at another machine after the list was read.
bool anderswoGeloescht(db::Connection &c, int zid, const QByteArray &daten)
{
    return daten.isEmpty() &&
           c.scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE ID = :ZID"), {{QStringLiteral("ZID"), zid}}).toInt() == 0;
}

} // namespace

TZeugnisDruckKarte::TZeugnisDruckKarte() = default;
TZeugnisDruckKarte::~TZeugnisDruckKarte()
{
    FSeiten.reset();
}

bool TZeugnisDruckKarte::laden(db::Connection &c, int zid, const TZeugnisDruckOptionen &o, QString *fehler)
{
    TDruckregeln regeln = TDruckregeln::Aktuell();
    regeln.Skala = SkalaDerKarte(c, zid);
    const QByteArray daten = TZeugnisRepository(c).loadDocumentData(zid);
    if (anderswoGeloescht(c, zid, daten)) {
        FSeiten.reset();
        if (fehler)
            *fehler = ZeugnisAnderswoGeloescht();
        return false;
    }
    return aufbereiten(daten, regeln, TSeitenmaler::Aktuell(o.Aufdruck), o, fehler);
}

bool TZeugnisDruckKarte::aufbereiten(const QByteArray &daten, const TDruckregeln &regeln, const TSeitenmaler &maler,
                                     const TZeugnisDruckOptionen &o, QString *fehler)
{
    FSeiten.reset();
    FZuSchmal.clear();
    FDoc = std::make_unique<wp::Document>();
    if (daten.isEmpty()) {
        if (fehler)
            *fehler = QStringLiteral("Kein Zeugnisdokument gespeichert");
        return false;
    }
    if (!ZeugnisDokumentLaden(*FDoc, daten, fehler) || FDoc->isEmpty()) {
        if (fehler && fehler->isEmpty())
            *fehler = QStringLiteral("Das Zeugnisdokument ist leer");
        return false;
    }
    QStringList abgelehnt;
    if (DruckregelnAnwenden(*FDoc, regeln.Fuer(*FDoc), abgelehnt) < 0) {
        if (fehler)
            *fehler = abgelehnt.join(QLatin1Char(' '));
        return false;
    }
    if (o.Zeugniskopf && !ZeugniskopfEinsetzen(*FDoc, TZeugniskopfArt::Eigener, o.ZeugniskopfText)) {
        if (fehler)
            *fehler = QStringLiteral("Der Zeugniskopf konnte nicht eingef\u00FCgt werden");
        return false;
    }
    bildgroessenFestlegen(*FDoc);
    FSeiten = ZeugnisDruckseiten(*FDoc, [maler](const wp::PagePaintInfo &info) { maler.paint(info); }, &FZuSchmal);
    if (!FSeiten->isValid()) {
        if (fehler)
            *fehler = FSeiten->errorString();
        return false;
    }
    return true;
}

// --- writing cards to PDF on several threads

namespace {

// Every lane embeds the fonts of its cards once more into the class file, and the
// main thread reads and copies for all: more lanes than this add more size than speed.
constexpr int kMaxSpuren = 4;

// A run's cards shared between the main thread and its lanes. The main thread
// reads each card's bytes from the database and hands them over in the list's
// order; every lane takes the next card, merges, lays out and paints it into a
// PDF in memory of its own, and hands back where its pages are. A lane that finds
// no card left ends its PDF at once (embedding its fonts takes as long as a card
// or two), while the others still paint their last cards. The main thread takes
// the finished cards in the list's order; once it has ended the run, each lane
// copies the pages of its cards taken into their files.
struct PdfLauf {
    struct Karte {
        int index = 0;
        QByteArray daten;
        TSkala skala = TSkala::Noten;
    };
    struct Gemalt {
        bool ok = false;
        QString fehler;
        int spur = 0;
        QList<int> seiten; // in the lane's painting
        QStringList zuSchmal;
    };
    // What the lanes only read.
    TDruckregeln regeln;
    TSeitenmaler maler;
    TZeugnisDruckOptionen optionen;
    wp::PdfOptions pdf;
    QStringList dateien; // one file per card: its name, by index; else empty

    // Under the lock.
    std::mutex sperre;
    std::condition_variable bescheid;
    std::deque<Karte> offen;
    bool alleGegeben = false; // every card of the run is handed over
    bool keineMehr = false;   // the run is ended: genommen is final
    QHash<int, Gemalt> fertig; // painted, not yet seen by the main thread
    QSet<int> genommen;       // final once keineMehr is set
    int beendet = 0;          // lanes that are done

    // Per lane, read by the main thread once the lanes are done.
    struct Spur {
        formats::PdfSource quelle;
        bool gelesen = false;
        QString fehler;
        QHash<int, QString> dateiFehler; // one file per card: by index, empty when written
    };
    std::unique_ptr<Spur[]> spuren;

    // Lets the main thread, waiting for events, see what has changed.
    static void wecken()
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }

    void malen(int spur)
    {
        Spur &aus = spuren[spur];
        {
            wp::PdfPainting bild(pdf);
            QHash<int, QList<int>> gemalt; // index to its pages in the painting
            for (;;) {
                Karte k;
                {
                    std::unique_lock l(sperre);
                    bescheid.wait(l, [this] { return !offen.empty() || alleGegeben || keineMehr; });
                    if (offen.empty())
                        break;
                    k = std::move(offen.front());
                    offen.pop_front();
                }
                Gemalt g;
                g.spur = spur;
                try {
                    TZeugnisDruckKarte karte;
                    TDruckregeln kartenregeln = regeln;
                    kartenregeln.Skala = k.skala;
                    if (karte.aufbereiten(k.daten, kartenregeln, maler, optionen, &g.fehler)) {
                        const QList<int> seiten =
                            DruckSeiten(optionen.Reihenfolge, karte.seiten().pageCount(), optionen.Exemplare);
                        g.ok = bild.add(karte.seiten(), seiten, &g.seiten, &g.fehler);
                        g.zuSchmal = karte.zuSchmal();
                    }
                } catch (const std::bad_alloc &) {
                    // Nothing may leave the thread; the card is named among the run's failures.
                    g.ok = false;
                    g.fehler = QStringLiteral("Der Arbeitsspeicher reicht f\u00FCr dieses Zeugnis nicht aus");
                } catch (...) {
                    g.ok = false;
                    g.fehler = QStringLiteral("Das Zeugnis konnte nicht ausgegeben werden");
                }
                if (g.ok)
                    gemalt.insert(k.index, g.seiten);
                {
                    const std::lock_guard l(sperre);
                    fertig.insert(k.index, g);
                }
                wecken();
            }
            if (!gemalt.isEmpty()) {
                aus.gelesen = bild.finish(aus.quelle, &aus.fehler);
                if (!dateien.isEmpty()) {
                    // Only the cards the main thread has taken get their files.
                    QSet<int> behalten;
                    {
                        std::unique_lock l(sperre);
                        bescheid.wait(l, [this] { return keineMehr; });
                        for (auto it = gemalt.constBegin(); it != gemalt.constEnd(); ++it)
                            if (genommen.contains(it.key()))
                                behalten.insert(it.key());
                    }
                    for (int index : std::as_const(behalten))
                        aus.dateiFehler.insert(index, aus.gelesen ? wp::writePdfPages(dateien.at(index), aus.quelle, gemalt.value(index))
                                                                  : aus.fehler);
                }
            }
        }
        {
            const std::lock_guard l(sperre);
            ++beendet;
        }
        wecken();
    }
};

// The threads that paint cards stay for the next run (so nothing waits for the
// pool to be done, which would end them): each keeps its fonts, which Qt holds
// per thread, ready.
QThreadPool &malThreads()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(kMaxSpuren);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// Cards of a run painted together before their pages are written into their
// files (one per card, or the class file): as many as the file batch holds of
// two-page cards.
constexpr int kKartenJeRunde = 60;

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
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // Step 1 of creation: the header box only while headers are kept out of the cards.
    cbZeugniskopf->setChecked(DatabaseSettings.OhneZeugniskopfSpeichern);
    cbZeugniskopf->setEnabled(DatabaseSettings.OhneZeugniskopfSpeichern);

    connect(g, &ui::StringGridModel::cellEdited, this, [this] { UpdateAuswahl(); });
    connect(btAuswahlAlle, &QPushButton::clicked, this, [this] { AlleAnkreuzen(true); });
    connect(btAuswahlKeiner, &QPushButton::clicked, this, [this] { AlleAnkreuzen(false); });
    connect(cbHalbjahr, &QComboBox::activated, this, [this] {
        FKlasse.clear();
        klassenFuellen();
    });
    connect(cbKlasse, &QComboBox::activated, this, [this] { FillZeugnisListe(); });
    connect(cbPrintTyp, &QComboBox::currentTextChanged, this, [this] {
        OptionenLesen();
        UpdateAuswahl();
    });
    connect(btPrint, &QPushButton::clicked, this, [this] { btPrintClick(); });
    connect(btPDF, &QPushButton::clicked, this, [this] { btPDFClick(); });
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
        OptionenLesen();
        accept();
    });
    resize(900, 620);
}

TfrmPrintZeugnis::~TfrmPrintZeugnis() = default;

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
    const int i = ePrinter->findText(QPrinterInfo::defaultPrinterName());
    if (i >= 0)
        ePrinter->setCurrentIndex(i);
}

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
        if (FZID < 0)
            FZID = aktuell;
    }
    cbAnzahlExemplare->setCurrentIndex(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    halbjahreFuellen();
    QApplication::restoreOverrideCursor();
    druckerFuellen();
    if (DatabaseSettings.OhneZeugniskopfSpeichern && gOptions)
        FZeugniskopf = gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
    eAutoTextendezeichen->setText(QStringLiteral(" In Textfeldern Text-Ende-Zeichen an letztes Wort anf\u00FCgen (") +
                                  DatabaseSettings.ATextEndeZeichenStr + QLatin1Char(')'));
}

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
            if (gSchule && sj == gSchule->Schuljahr && hj == gSchule->Halbjahr)
                aktuell = cbHalbjahr->count();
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
        cbHalbjahr->setCurrentIndex(aktuell);
    }
    klassenFuellen();
}

void TfrmPrintZeugnis::klassenFuellen()
{
    cbKlasse->clear();
    cbKlasse->addItems({kAlle, kM});
    sgZeugnisse->grid()->clearDataRows();
    FNichtGelesen.clear();
    const int i = cbHalbjahr->currentIndex();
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
        if (!VerbindungVerloren(e))
            ShowMessageDialog(this, QStringLiteral("Fehler 301"), QStringLiteral("Zeugnisdaten k\u00F6nnen nicht gelesen werden"),
                              QStringLiteral("W"));
        nichtGelesen(e);
        return;
    }
    const int k = cbKlasse->findText(FKlasse);
    cbKlasse->setCurrentIndex(k >= 0 ? k : 0);
    FillZeugnisListe();
}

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
    std::optional<db::Error> fehler;
    try {
        db::Rows q = FDB.query(sql.join(QLatin1Char('\n')), p);
        sgZeugnisse->setUpdatesEnabled(false);
        while (q.next()) {
            const bool gedruckt = q.value(4).toBool();
            const int row = g->gridRows();
            g->insertGridRow(row);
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

void TfrmPrintZeugnis::UpdateAuswahl()
{
    lbTitel->setText(FAufdruck.isEmpty() ? QStringLiteral("Zeugnisse drucken")
                                         : QStringLiteral("Zeugnisse drucken   (") + FAufdruck + QLatin1Char(')'));
    const int n = AnzahlAusgewaehlt();
    const int gelistet = sgZeugnisse->grid()->gridRows() - 1;
    if (n > 0) {
        lbAnzahl->setText(CountText(n, QStringLiteral("  Zeugnis ausgew\u00E4hlt"), QStringLiteral("  Zeugnisse ausgew\u00E4hlt")));
        lbAnzahl->setStyleSheet(QStringLiteral("color: black;"));
        pgBar->setMaximum(n);
    } else {
        lbAnzahl->setText(QStringLiteral("Bitte Zeugnisse ankreuzen"));
        lbAnzahl->setStyleSheet(QStringLiteral("color: red;"));
    }
    btPrint->setEnabled(n > 0 && !FLaeuft);
    btPDF->setEnabled(n > 0 && !FLaeuft);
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
    lbHinweis->setStyleSheet(liste ? QStringLiteral("color: grey;") : QStringLiteral("color: red;"));
    sgZeugnisse->viewport()->update();
}

void TfrmPrintZeugnis::OptionenLesen()
{
    DatabaseSettings.NotenAlsText = eAutoNotenAlsText->isChecked();
    DatabaseSettings.EntwertungLeerfelder = eAutoEntwertungLeerfelder->isChecked();
    DatabaseSettings.ATextEndeZeichen = eAutoTextendezeichen->isChecked();
    FAufdruck = cbPrintTyp->currentText();
    bool ok = false;
    const int n = cbAnzahlExemplare->currentText().toInt(&ok);
    FAnzahlExemplare = ok ? qBound(1, n, 5) : 1;
    FSeitenReihenfolge = eSeitenreihenfolge->text().replace(QLatin1Char(';'), QLatin1Char(','));
}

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

void TfrmPrintZeugnis::kartenFehler(int zid, const QString &code, const QString &fehler)
{
    ShowMessageDialog(this, QStringLiteral("Datenfehler (%1) Zeugnis ZID ").arg(code) + QString::number(zid),
                      kReparatur + QStringLiteral("<br><br>") + MsgText(fehler), QStringLiteral("I"));
}

QList<TOffeneSkala> TfrmPrintZeugnis::offeneSkalen(const QList<TDruckErgebnis> &ergebnisse)
{
    QList<TOffeneSkala> offen;
    for (const TDruckErgebnis &e : ergebnisse) {
        const std::optional<QSqlRecord> k = FDB.firstRow(
            QStringLiteral("SELECT Schulform, Stufe FROM Zeugnisse WHERE ID = :ID"), {{QStringLiteral("ID"), e.ZID}});
        if (!k)
            continue;
        const QString form = k->value(0).toString().simplified();
        const int stufe = k->value(1).toInt();
        if (SkalaDerKarte(FDB, form, stufe) != TSkala::Offen)
            continue;
        const TOffeneSkala o{form, stufe, SkalaUngewiss(FDB, form, stufe)};
        if (!offen.contains(o))
            offen << o;
    }
    return offen;
}

QString TfrmPrintZeugnis::skalaText(const QList<TOffeneSkala> &offen)
{
    QString text;
    for (const TOffeneSkala &o : offen)
        text += QStringLiteral("<br>") + MsgText(o.Satz);
    return text.isEmpty() ? QString() : QStringLiteral("<br><br><b>Notenskala nicht bekannt:</b>") + text;
}

void TfrmPrintZeugnis::skalenErfragen(const QList<TOffeneSkala> &offen)
{
    // The doubt the box named is settled right after it, once; the next run prints on the scale said.
    for (const TOffeneSkala &o : offen)
        SkalaErfragen(this, o.Schulform, o.Stufe);
}

QString TfrmPrintZeugnis::zuSchmalText(const QList<TDruckErgebnis> &ergebnisse) const
{
    QStringList zeilen;
    for (const TDruckErgebnis &e : ergebnisse)
        if (e.OK)
            for (const QString &zelle : e.ZuSchmal)
                zeilen << MsgText(ZeugnisBenennung(e.Name, FSchuljahr, FHalbjahr)) + QStringLiteral(": ") + MsgText(zelle);
    return zeilen.isEmpty() ? QString()
                            : QStringLiteral("<br><br><b>Note passt nicht in ihr Feld, umbrochen gedruckt (Feld in der "
                                             "Vorlage verbreitern):</b><br>") +
                                  zeilen.join(QStringLiteral("<br>"));
}

void TfrmPrintZeugnis::zusammenfassen(const QString &titel, const QString &erledigt,
                                      const QList<TDruckErgebnis> &ergebnisse, int uebersprungen)
{
    QStringList fehler;
    for (const TDruckErgebnis &e : ergebnisse)
        if (!e.OK)
            fehler << MsgText(ZeugnisBenennung(e.Name, FSchuljahr, FHalbjahr)) + QStringLiteral(": ") + MsgText(e.Fehler);
    const QList<TOffeneSkala> offen = offeneSkalen(ergebnisse);
    const QString skala = skalaText(offen);
    const QString zuSchmal = zuSchmalText(ergebnisse);
    if (fehler.isEmpty() && uebersprungen == 0 && erledigt.isEmpty() && skala.isEmpty() && zuSchmal.isEmpty())
        return;
    QString text = erledigt + skala + zuSchmal;
    if (uebersprungen > 0)
        text += QStringLiteral("<br><br><b>Abgebrochen, nicht bearbeitet: %1</b>").arg(uebersprungen);
    if (!fehler.isEmpty())
        text += QStringLiteral("<br><br><b>Fehler (%1), weiter angekreuzt:</b><br>").arg(fehler.size()) +
                fehler.join(QStringLiteral("<br>"));
    ShowMessageDialog(this, titel, text, fehler.isEmpty() && zuSchmal.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"));
    skalenErfragen(offen);
}

QList<TDruckErgebnis> TfrmPrintZeugnis::kartenLauf(const QList<Zeile> &zeilen, const TZeugnisDruckOptionen &o,
                                                  const QString &fehlerCode, int &uebersprungen,
                                                  const std::function<void(TZeugnisDruckKarte &, const Zeile &, TDruckErgebnis &)> &ausgabe)
{
    QList<TDruckErgebnis> ergebnisse;
    uebersprungen = 0;
    for (int i = 0; i < zeilen.size(); ++i) {
        if (FAbbrechen) {
            uebersprungen = int(zeilen.size()) - i;
            break;
        }
        const Zeile &z = zeilen.at(i);
        TDruckErgebnis e{z.ZID, z.Name, false, QString()};
        try {
            TZeugnisDruckKarte karte;
            if (karte.laden(FDB, z.ZID, o, &e.Fehler)) {
                e.ZuSchmal = karte.zuSchmal();
                ausgabe(karte, z, e);
            }
        } catch (const db::Error &err) {
            e.Fehler = err.message();
            kartenFehler(z.ZID, fehlerCode, err.message());
        }
        if (!e.OK && e.Fehler.isEmpty())
            e.Fehler = QStringLiteral("Nicht ausgegeben");
        ergebnisse << e;
        pgBar->setValue(i + 1);
        QApplication::processEvents();
    }
    return ergebnisse;
}

QList<TDruckErgebnis> TfrmPrintZeugnis::pdfLauf(const QList<Zeile> &zeilen, const TZeugnisDruckOptionen &o,
                                               wp::PdfPageFile *klasse, const QString &ordner, int &uebersprungen,
                                               bool *klasseOK, QString *klasseFehler)
{
    QList<TDruckErgebnis> ergebnisse;
    const int n = int(zeilen.size());
    FPdfSpuren = 0;
    // Round by round: the pages of a round go into their files before the next
    // is painted, which holds little in memory however many cards there are.
    bool klasseGeschrieben = true;
    for (int beginn = 0; beginn < n && !FAbbrechen && klasseGeschrieben; beginn += kKartenJeRunde) {
        const int anzahl = qMin(n - beginn, kKartenJeRunde);
        const auto lauf = std::make_shared<PdfLauf>();
        try {
            // The grade abbreviations come from the school's database.
            lauf->regeln = TDruckregeln::Aktuell();
        } catch (const db::Error &err) {
            kartenFehler(zeilen.at(beginn).ZID, QStringLiteral("ZPDF 30"), err.message());
            for (int i = beginn; i < n; ++i)
                ergebnisse << TDruckErgebnis{zeilen.at(i).ZID, zeilen.at(i).Name, false, err.message()};
            break;
        }
        lauf->maler = TSeitenmaler::Aktuell(o.Aufdruck);
        lauf->optionen = o;
        lauf->pdf = pdfOptionen(QStringLiteral("Zeugnis"));
        if (!klasse) {
            for (int i = 0; i < anzahl; ++i) {
                const Zeile &z = zeilen.at(beginn + i);
                lauf->dateien << PDFEinzelDatei(ordner, FSchuljahr, FHalbjahr, z.Name, z.ZID);
            }
        }
        // On a single core one lane, the main thread only reading and waiting.
        const int spuren = qBound(1, QThread::idealThreadCount(), qMin(anzahl, kMaxSpuren));
        FPdfSpuren = qMax(FPdfSpuren, spuren);
        lauf->spuren = std::make_unique<PdfLauf::Spur[]>(size_t(spuren));
        QThreadPool &pool = malThreads();
        for (int s = 0; s < spuren; ++s)
            // The task keeps the run, which it still unlocks after its last word.
            pool.start([l = lauf, s] { l->malen(s); });
        QHash<int, PdfLauf::Gemalt> fertig;
        QHash<int, PdfLauf::Gemalt> genommen;
        int gegeben = 0;
        int gesehen = 0;
        while (gesehen < anzahl && !FAbbrechen) {
            bool weiter = false;
            // A few cards ahead of the lanes, so none waits and few bytes are held.
            while (gegeben < anzahl && gegeben - gesehen < 2 * spuren) {
                const Zeile &z = zeilen.at(beginn + gegeben);
                try {
                    PdfLauf::Karte k{gegeben, TZeugnisRepository(FDB).loadDocumentData(z.ZID),
                                     SkalaDerKarte(FDB, z.ZID)};
                    if (anderswoGeloescht(FDB, z.ZID, k.daten)) {
                        PdfLauf::Gemalt g;
                        g.fehler = ZeugnisAnderswoGeloescht();
                        fertig.insert(gegeben, g);
                    } else {
                        const std::lock_guard l(lauf->sperre);
                        lauf->offen.push_back(std::move(k));
                        lauf->bescheid.notify_one();
                    }
                } catch (const db::Error &err) {
                    PdfLauf::Gemalt g;
                    g.fehler = err.message();
                    fertig.insert(gegeben, g);
                    kartenFehler(z.ZID, QStringLiteral("ZPDF 30"), err.message());
                }
                ++gegeben;
                weiter = true;
                if (gegeben == anzahl) {
                    const std::lock_guard l(lauf->sperre);
                    lauf->alleGegeben = true;
                    lauf->bescheid.notify_all();
                }
            }
            {
                const std::lock_guard l(lauf->sperre);
                fertig.insert(lauf->fertig);
                lauf->fertig.clear();
            }
            // In the list's order; Escape ends the run after the card shown last.
            while (gesehen < anzahl && fertig.contains(gesehen) && !FAbbrechen) {
                const Zeile &z = zeilen.at(beginn + gesehen);
                const PdfLauf::Gemalt g = fertig.take(gesehen);
                if (g.ok) {
                    genommen.insert(gesehen, g);
                    const std::lock_guard l(lauf->sperre);
                    lauf->genommen.insert(gesehen);
                }
                ergebnisse << TDruckErgebnis{z.ZID, z.Name, g.ok, g.fehler, g.zuSchmal};
                ++gesehen;
                pgBar->setValue(beginn + gesehen);
                weiter = true;
            }
            QApplication::processEvents(weiter ? QEventLoop::AllEvents : QEventLoop::WaitForMoreEvents);
        }
        {
            const std::lock_guard l(lauf->sperre);
            lauf->keineMehr = true;
            lauf->offen.clear();
            lauf->bescheid.notify_all();
        }
        for (;;) {
            {
                const std::lock_guard l(lauf->sperre);
                if (lauf->beendet == spuren)
                    break;
            }
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        for (int i = 0; i < gesehen; ++i) {
            TDruckErgebnis &e = ergebnisse[beginn + i];
            if (!e.OK)
                continue;
            const PdfLauf::Gemalt &g = genommen[i];
            const PdfLauf::Spur &spur = lauf->spuren[g.spur];
            if (!klasse) {
                e.Fehler = spur.dateiFehler.value(i, spur.fehler);
                e.OK = e.Fehler.isEmpty();
            } else if (!spur.gelesen) {
                e.Fehler = spur.fehler;
                e.OK = false;
            } else {
                for (int seite : g.seiten) {
                    // A page the file cannot take fails the whole file: the run ends.
                    if (klasseGeschrieben && !klasse->addPage(spur.quelle, seite, klasseFehler))
                        klasseGeschrieben = false;
                }
            }
        }
    }
    uebersprungen = n - int(ergebnisse.size());
    for (TDruckErgebnis &e : ergebnisse)
        if (!e.OK && e.Fehler.isEmpty())
            e.Fehler = QStringLiteral("Nicht ausgegeben");
    if (klasse) {
        // A cancelled run leaves no class file with part of the class.
        if (klasseGeschrieben && uebersprungen > 0) {
            klasseGeschrieben = false;
            if (klasseFehler)
                *klasseFehler = QStringLiteral("Die Ausgabe wurde abgebrochen. Es wurde keine PDF-Datei geschrieben.");
        }
        if (!klasseGeschrieben)
            klasse->cancel();
        else if (!klasse->finish(klasseFehler))
            klasseGeschrieben = false;
        if (!klasseGeschrieben && klasseOK)
            *klasseOK = false;
    }
    return ergebnisse;
}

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
    auto gedruckt = [&](TDruckErgebnis &e, int row) {
        e.OK = true;
        g->setCell(row, SpHaken, QStringLiteral("0"));
        markieren << Zeile{row, e.ZID, e.Name};
    };
    QSet<int> imJob; // the cards sent into the open job
    int uebersprungen = 0;
    ergebnisse = kartenLauf(zeilen, o, QStringLiteral("ZP 20"), uebersprungen,
                            [&](TZeugnisDruckKarte &karte, const Zeile &z, TDruckErgebnis &e) {
        po.pages = DruckSeiten(o.Reihenfolge, karte.seiten().pageCount(), 1);
        po.copies = o.Exemplare;
        if (job) {
            if (job->addDocument(karte.seiten(), po, &e.Fehler))
                imJob.insert(z.ZID);
            return;
        }
        wp::PrintJob eigener(printer, po.jobTitle);
        if (eigener.addDocument(karte.seiten(), po, &e.Fehler) && eigener.finish(&e.Fehler))
            gedruckt(e, z.row);
    });
    QString auftragFehler; // the run's one job failed as a whole
    if (job) {
        QString fehler;
        const bool ok = job->finish(&fehler);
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
            zusammenfassen(titel, MsgText(auftragFehler), eigene, uebersprungen);
        return ergebnisse;
    }
    int ok = 0;
    for (const TDruckErgebnis &e : ergebnisse)
        ok += e.OK;
    zusammenfassen(QStringLiteral("Zeugnisse drucken"),
                   CountText(ok, QStringLiteral("Zeugnis gedruckt."), QStringLiteral("Zeugnisse gedruckt.")), ergebnisse,
                   uebersprungen);
    return ergebnisse;
}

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
        datei = ui::Presenter::instance().saveFileName(
            this, {QStringLiteral("Zeugnisse speichern unter..."),
                   PDFNameVorschlag(QStringLiteral("Zeugnisse ") + FSchuljahr + QLatin1Char('-') +
                                    QString::number(FHalbjahr) + QStringLiteral(" Klasse ") + FKlasse) +
                       QStringLiteral(".pdf"),
                   QStringLiteral("PDF-Datei (*.pdf)")});
        if (datei.isEmpty())
            return ergebnisse;
        if (QFileInfo(datei).suffix().isEmpty())
            datei += QStringLiteral(".pdf");
    } else {
        ordner = PDFEinzelOrdner(UserSettings.ExportPDFDir, GetMyDocumentsDir(), FSchuljahr, FHalbjahr, FKlasse);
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
    bool dateiOK = einzeln || gemeinsam.begin(datei, &fehler);
    int uebersprungen = 0;
    if (dateiOK)
        ergebnisse = pdfLauf(zeilen, o, einzeln ? nullptr : &gemeinsam, ordner, uebersprungen, &dateiOK, &fehler);
    for (int k = 0; k < ergebnisse.size(); ++k)
        if (ergebnisse.at(k).OK)
            g->setCell(zeilen.at(k).row, SpHaken, QStringLiteral("0"));
    laufBeenden();

    int ok = 0;
    for (const TDruckErgebnis &e : ergebnisse)
        ok += e.OK;
    if (!einzeln) {
        if (!dateiOK) {
            // Nothing of the run is in a file: every card stays ticked.
            for (const Zeile &z : zeilen)
                g->setCell(z.row, SpHaken, QStringLiteral("1"));
            UpdateAuswahl();
            // The cards that failed are named too: with none written, they are why.
            if (ok < int(ergebnisse.size()))
                zusammenfassen(QStringLiteral("PDF-Datei nicht erstellt"), MsgText(fehler), ergebnisse, uebersprungen);
            else
                ShowMessageDialog(this, QStringLiteral("PDF-Datei nicht erstellt"), MsgText(fehler),
                                  FAbbrechen && uebersprungen > 0 ? QStringLiteral("I") : QStringLiteral("W"));
            for (TDruckErgebnis &e : ergebnisse)
                e.OK = false;
            return ergebnisse;
        }
        if (ok == zeilen.size()) {
            // Said before the viewer opens: without a viewer the unticked rows would be all.
            const QList<TOffeneSkala> offen = offeneSkalen(ergebnisse);
            const QString zuSchmal = zuSchmalText(ergebnisse);
            ShowMessageDialog(this, QStringLiteral("PDF-Datei erstellt"),
                              CountText(ok, QStringLiteral("Zeugnis wurde in die PDF-Datei geschrieben:<br><br>"),
                                        QStringLiteral("Zeugnisse wurden in die PDF-Datei geschrieben:<br><br>")) +
                                  QStringLiteral("<b>") + MsgText(datei) + QStringLiteral("</b>") + skalaText(offen) + zuSchmal,
                              zuSchmal.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"));
            skalenErfragen(offen);
            OpenDocument(datei);
            return ergebnisse;
        }
        zusammenfassen(QStringLiteral("PDF-Datei unvollst\u00E4ndig"),
                       CountText(ok, QStringLiteral("Zeugnis wurde in die PDF-Datei geschrieben:<br><br>"),
                                 QStringLiteral("Zeugnisse wurden in die PDF-Datei geschrieben:<br><br>")) +
                           QStringLiteral("<b>") + MsgText(datei) + QStringLiteral("</b>"),
                       ergebnisse, uebersprungen);
        return ergebnisse;
    }
    QString text = QStringLiteral("Die Zeugnisse wurden als einzelne PDF-Dateien im Dokumentenordner gespeichert:<BR><BR><B>") +
                   MsgText(ordner) + QStringLiteral("</B>");
    if (ok == zeilen.size() && uebersprungen == 0) {
        const QList<TOffeneSkala> offen = offeneSkalen(ergebnisse);
        const QString zuSchmal = zuSchmalText(ergebnisse);
        ShowMessageDialog(this, QStringLiteral("PDF-Dateien erstellt"), text + skalaText(offen) + zuSchmal,
                          zuSchmal.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"));
        skalenErfragen(offen);
    } else if (ok == 0)
        // Nothing written is not headed as written.
        zusammenfassen(QStringLiteral("PDF-Dateien nicht erstellt"),
                       QStringLiteral("Es wurde keine PDF-Datei in den Ordner geschrieben:<BR><BR><B>") + MsgText(ordner) +
                           QStringLiteral("</B>"),
                       ergebnisse, uebersprungen);
    else
        zusammenfassen(QStringLiteral("PDF-Dateien erstellt"),
                       text + QStringLiteral("<br><br>") +
                           CountText(ok, QStringLiteral("Zeugnis geschrieben."), QStringLiteral("Zeugnisse geschrieben.")),
                       ergebnisse, uebersprungen);
    if (ok > 0 && QFileInfo(ordner).isDir())
        OpenFolder(ordner);
    return ergebnisse;
}

bool TfrmPrintZeugnis::PDFAlleZeugnisseSchueler(int ASID)
{
    struct Karte {
        int ZID;
        QString Name;
    };
    QList<Karte> karten;
    QString vorschlag;
    try {
        db::Rows q = FDB.query(QStringLiteral("SELECT z.ID AS ZID, z.SchuelerID, z.Schuljahr, z.Halbjahr, z.Formulartyp, "
                                               "z.Name, z.Vorname FROM Zeugnisse z WHERE (z.SchuelerID=:SID) AND "
                                               "(z.Formulartyp=:Formulatyp) ORDER BY z.Schuljahr DESC, z.Halbjahr DESC"),
                                {{QStringLiteral("SID"), ASID}, {QStringLiteral("Formulatyp"), QStringLiteral("KVZ")}});
        while (q.next()) {
            const QString name = q.value(5).toString() + QStringLiteral(", ") + q.value(6).toString();
            if (karten.isEmpty())
                vorschlag = MakeValidFileName(name + QStringLiteral(" [SID ") + q.value(1).toString() + QLatin1Char(']'), false);
            karten << Karte{q.value(0).toInt(), q.value(2).toString() + QLatin1Char(' ') + q.value(3).toString() +
                                                   QStringLiteral(". Halbjahr")};
        }
    } catch (const db::Error &e) {
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Es wurde keine PDF-Datei geschrieben.")))
            ShowMessageDialog(this, QStringLiteral("Zeugnisse nicht gelesen"),
                              QStringLiteral("Die Zeugnisse des Sch\u00FClers konnten nicht gelesen werden. Es wurde keine "
                                             "PDF-Datei geschrieben.<br><br>") +
                                  MsgText(e.message()),
                              QStringLiteral("W"));
        return false;
    }
    if (karten.isEmpty()) {
        // No empty file: the pupil has nothing to write.
        ShowMessageDialog(this, QStringLiteral("Keine Zeugnisse vorhanden"),
                          QStringLiteral("F\u00FCr diesen Sch\u00FCler sind keine Zeugnisse gespeichert."), QStringLiteral("I"));
        return false;
    }
    QString datei = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Zeugnisse speichern unter..."),
               PDFNameVorschlag(QStringLiteral("Zeugnisse ") + vorschlag) + QStringLiteral(".pdf"),
               QStringLiteral("PDF-Datei (*.pdf)")});
    if (datei.isEmpty())
        return false;
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QStringLiteral(".pdf");
    if (DatabaseSettings.OhneZeugniskopfSpeichern && gOptions)
        FZeugniskopf = gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
    TZeugnisDruckOptionen o;
    o.Zeugniskopf = DatabaseSettings.OhneZeugniskopfSpeichern;
    o.ZeugniskopfText = FZeugniskopf;
    FAnzahlExemplare = 1;
    FSeitenReihenfolge.clear();
    FAufdruck.clear();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    wp::PdfWriter w;
    QString fehler;
    QStringList fehlerListe;
    QStringList zuSchmal;
    bool ok = w.begin(datei, pdfOptionen(QStringLiteral("Zeugnis")), &fehler);
    for (const Karte &k : karten) {
        if (!ok)
            break;
        QString f;
        try {
            TZeugnisDruckKarte karte;
            if (karte.laden(FDB, k.ZID, o, &f)) {
                w.addDocument(karte.seiten());
                for (const QString &zelle : karte.zuSchmal())
                    zuSchmal << MsgText(k.Name) + QStringLiteral(": ") + MsgText(zelle);
            } else
                fehlerListe << MsgText(k.Name) + QStringLiteral(": ") + MsgText(f);
        } catch (const db::Error &err) {
            fehlerListe << MsgText(k.Name) + QStringLiteral(": ") + MsgText(err.message());
        }
    }
    ok = ok && w.finish(&fehler);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMessageDialog(this, QStringLiteral("PDF-Datei nicht erstellt"),
                          MsgText(fehler) + (fehlerListe.isEmpty() ? QString()
                                                                   : QStringLiteral("<br><br>") +
                                                                         fehlerListe.join(QStringLiteral("<br>"))),
                          QStringLiteral("W"));
        return false;
    }
    if (!fehlerListe.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("PDF-Datei unvollst\u00E4ndig"),
                          QStringLiteral("Diese Zeugnisse fehlen in der Datei:<br>") + fehlerListe.join(QStringLiteral("<br>")),
                          QStringLiteral("W"));
        return false;
    }
    if (!zuSchmal.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Note passt nicht in ihr Feld"),
                          QStringLiteral("Diese Noten passen nicht in ihr Feld und sind umbrochen gedruckt (Feld in der Vorlage "
                                         "verbreitern):<br>") +
                              zuSchmal.join(QStringLiteral("<br>")),
                          QStringLiteral("W"));
    OpenDocument(datei);
    return true;
}

void TfrmPrintZeugnis::DruckmarkierungenEntfernen()
{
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
    FillZeugnisListe();
}
