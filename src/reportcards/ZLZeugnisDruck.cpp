#include "reportcards/ZLZeugnisDruck.h"

#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLZeugnisDokument.h"

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/formats/PdfPages.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"

#include <optional>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

namespace {
const QString kReparatur = QStringLiteral(
    "Die Datenbankdateien sind besch\u00E4digt und konnten nicht richtig eingelesen werden.<br><br>Bitte f\u00FChren "
    "Sie die im Programm eingebaute Datenbank-Reparaturfunktion <b>\"Datei>Datensicherung>Reparieren\"</b> "
    "aus<br>und versuchen Sie es anschlie\u00DFend erneut.<br><br>Kontrollieren Sie, ob die einzelnen Zeugnisse im "
    "Zeugnisfenster richtig angezeigt werden.");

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


// --- the run

QList<TDruckErgebnis> TZeugnisDruckLauf::karten(const QList<Karte> &zeilen, const TZeugnisDruckOptionen &o,
                                                  const QString &fehlerCode, int &uebersprungen,
                                                  const std::function<void(TZeugnisDruckKarte &, int, TDruckErgebnis &)> &ausgabe)
{
    QList<TDruckErgebnis> ergebnisse;
    uebersprungen = 0;
    for (int i = 0; i < zeilen.size(); ++i) {
        if (FAbgebrochen()) {
            uebersprungen = int(zeilen.size()) - i;
            break;
        }
        const Karte &z = zeilen.at(i);
        TDruckErgebnis e{z.ZID, z.Name, false, QString()};
        try {
            TZeugnisDruckKarte karte;
            if (karte.laden(FDB, z.ZID, o, &e.Fehler)) {
                e.ZuSchmal = karte.zuSchmal();
                ausgabe(karte, i, e);
            }
        } catch (const db::Error &err) {
            e.Fehler = err.message();
            FBericht.kartenFehler(z.ZID, fehlerCode, err.message());
        }
        if (!e.OK && e.Fehler.isEmpty())
            e.Fehler = QStringLiteral("Nicht ausgegeben");
        ergebnisse << e;
        FFortschritt(i + 1);
        QApplication::processEvents();
    }
    return ergebnisse;
}

QList<TDruckErgebnis> TZeugnisDruckLauf::pdf(const QList<Karte> &zeilen, const TZeugnisDruckOptionen &o,
                                               wp::PdfPageFile *klasse, const QString &ordner, int &uebersprungen,
                                               bool *klasseOK, QString *klasseFehler)
{
    QList<TDruckErgebnis> ergebnisse;
    const int n = int(zeilen.size());
    FPdfSpuren = 0;
    // Round by round: the pages of a round go into their files before the next
    // is painted, which holds little in memory however many cards there are.
    bool klasseGeschrieben = true;
    for (int beginn = 0; beginn < n && !FAbgebrochen() && klasseGeschrieben; beginn += kKartenJeRunde) {
        const int anzahl = qMin(n - beginn, kKartenJeRunde);
        const auto lauf = std::make_shared<PdfLauf>();
        try {
            // The grade abbreviations come from the school's database.
            lauf->regeln = TDruckregeln::Aktuell();
        } catch (const db::Error &err) {
            FBericht.kartenFehler(zeilen.at(beginn).ZID, QStringLiteral("ZPDF 30"), err.message());
            for (int i = beginn; i < n; ++i)
                ergebnisse << TDruckErgebnis{zeilen.at(i).ZID, zeilen.at(i).Name, false, err.message()};
            break;
        }
        lauf->maler = TSeitenmaler::Aktuell(o.Aufdruck);
        lauf->optionen = o;
        lauf->pdf = pdfOptionen(QStringLiteral("Zeugnis"));
        if (!klasse) {
            for (int i = 0; i < anzahl; ++i) {
                const Karte &z = zeilen.at(beginn + i);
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
        while (gesehen < anzahl && !FAbgebrochen()) {
            bool weiter = false;
            // A few cards ahead of the lanes, so none waits and few bytes are held.
            while (gegeben < anzahl && gegeben - gesehen < 2 * spuren) {
                const Karte &z = zeilen.at(beginn + gegeben);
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
                    FBericht.kartenFehler(z.ZID, QStringLiteral("ZPDF 30"), err.message());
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
            while (gesehen < anzahl && fertig.contains(gesehen) && !FAbgebrochen()) {
                const Karte &z = zeilen.at(beginn + gesehen);
                const PdfLauf::Gemalt g = fertig.take(gesehen);
                if (g.ok) {
                    genommen.insert(gesehen, g);
                    const std::lock_guard l(lauf->sperre);
                    lauf->genommen.insert(gesehen);
                }
                ergebnisse << TDruckErgebnis{z.ZID, z.Name, g.ok, g.fehler, g.zuSchmal};
                ++gesehen;
                FFortschritt(beginn + gesehen);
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


// --- the box after a run

void TDruckBericht::kartenFehler(int zid, const QString &code, const QString &fehler)
{
    ShowMessageDialog(FOwner, QStringLiteral("Datenfehler (%1) Zeugnis ZID ").arg(code) + QString::number(zid),
                      kReparatur + QStringLiteral("<br><br>") + MsgText(fehler), QStringLiteral("I"));
}

QList<TOffeneSkala> TDruckBericht::offeneSkalen(const QList<TDruckErgebnis> &ergebnisse)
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

QString TDruckBericht::skalaText(const QList<TOffeneSkala> &offen)
{
    QString text;
    for (const TOffeneSkala &o : offen)
        text += QStringLiteral("<br>") + MsgText(o.Satz);
    return text.isEmpty() ? QString() : QStringLiteral("<br><br><b>Notenskala nicht bekannt:</b>") + text;
}

bool SkalaErfragenUndNennen(QWidget *owner, db::Connection &c, const QString &schulform, int stufe)
{
    if (!SkalaErfragen(owner, schulform, stufe))
        return false;
    // What was typed before the school said its scale may not fit it: named now, not at the print.
    const QStringList fremd = SkalaFremdeNoten(c, schulform, stufe);
    if (fremd.isEmpty())
        return true;
    constexpr int kZeilen = 30;
    QStringList zeilen;
    for (const QString &z : fremd.mid(0, kZeilen))
        zeilen << MsgText(z);
    if (fremd.size() > kZeilen)
        zeilen << QStringLiteral("… und %1 weitere").arg(fremd.size() - kZeilen);
    const bool punkte = SkalaDerKarte(c, schulform, stufe) == TSkala::Punkte;
    ShowMessageDialog(owner, QStringLiteral("Noten passen nicht zur Notenskala"),
                      QStringLiteral("Diese schon eingetragenen Noten passen nicht zu <b>%1</b>; sie zählen in keinem "
                                     "Durchschnitt, und ihr Zeugnis wird erst gedruckt, wenn sie korrigiert sind:"
                                     "<br><br>")
                              .arg(punkte ? QStringLiteral("Punkten von 0 bis 15") : QStringLiteral("Noten von 1 bis 6")) +
                          zeilen.join(QStringLiteral("<br>")),
                      QStringLiteral("W"));
    return true;
}

void TDruckBericht::skalenErfragen(const QList<TOffeneSkala> &offen)
{
    // The doubt the box named is settled right after it, once; the next run prints on the scale said.
    for (const TOffeneSkala &o : offen)
        SkalaErfragenUndNennen(FOwner, FDB, o.Schulform, o.Stufe);
}

QString TDruckBericht::zuSchmalText(const QList<TDruckErgebnis> &ergebnisse) const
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

void TDruckBericht::zusammenfassen(const QString &titel, const QString &erledigt,
                                      const QList<TDruckErgebnis> &ergebnisse, int uebersprungen)
{
    QStringList fehler, geloescht;
    for (const TDruckErgebnis &e : ergebnisse)
        if (!e.OK)
            (e.Fehler == ZeugnisAnderswoGeloescht() ? geloescht : fehler)
                << MsgText(ZeugnisBenennung(e.Name, FSchuljahr, FHalbjahr)) + QStringLiteral(": ") + MsgText(e.Fehler);
    const QList<TOffeneSkala> offen = offeneSkalen(ergebnisse);
    const QString skala = skalaText(offen);
    const QString zuSchmal = zuSchmalText(ergebnisse);
    if (fehler.isEmpty() && geloescht.isEmpty() && uebersprungen == 0 && erledigt.isEmpty() && skala.isEmpty() &&
        zuSchmal.isEmpty())
        return;
    QString text = erledigt + skala + zuSchmal;
    if (uebersprungen > 0)
        text += QStringLiteral("<br><br><b>Abgebrochen, nicht bearbeitet: %1</b>").arg(uebersprungen);
    if (!fehler.isEmpty())
        text += QStringLiteral("<br><br><b>Fehler (%1), weiter angekreuzt:</b><br>").arg(fehler.size()) +
                fehler.join(QStringLiteral("<br>"));
    // A card deleted elsewhere cannot be printed by trying again: it leaves the list.
    if (!geloescht.isEmpty())
        text += QStringLiteral("<br><br><b>Nicht mehr vorhanden (%1), aus der Liste genommen:</b><br>").arg(geloescht.size()) +
                geloescht.join(QStringLiteral("<br>"));
    ShowMessageDialog(FOwner, titel, text,
                      fehler.isEmpty() && geloescht.isEmpty() && zuSchmal.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"));
    skalenErfragen(offen);
}


// --- all cards of one pupil

bool PDFAlleZeugnisseSchueler(db::Connection &FDB, QWidget *owner, int ASID,
                              const std::function<TZeugnisDruckOptionen()> &optionen)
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
        if (!VerbindungVerlorenMelden(owner, e, QStringLiteral("Es wurde keine PDF-Datei geschrieben.")))
            ShowMessageDialog(owner, QStringLiteral("Zeugnisse nicht gelesen"),
                              QStringLiteral("Die Zeugnisse des Sch\u00FClers konnten nicht gelesen werden. Es wurde keine "
                                             "PDF-Datei geschrieben.<br><br>") +
                                  MsgText(e.message()),
                              QStringLiteral("W"));
        return false;
    }
    if (karten.isEmpty()) {
        // No empty file: the pupil has nothing to write.
        ShowMessageDialog(owner, QStringLiteral("Keine Zeugnisse vorhanden"),
                          QStringLiteral("F\u00FCr diesen Sch\u00FCler sind keine Zeugnisse gespeichert."), QStringLiteral("I"));
        return false;
    }
    QString datei = ui::Presenter::instance().saveFileName(
        owner, {QStringLiteral("Zeugnisse speichern unter..."),
               PDFNameVorschlag(QStringLiteral("Zeugnisse ") + vorschlag) + QStringLiteral(".pdf"),
               QStringLiteral("PDF-Datei (*.pdf)")});
    if (datei.isEmpty())
        return false;
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QStringLiteral(".pdf");
    const TZeugnisDruckOptionen o = optionen();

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
        ShowMessageDialog(owner, QStringLiteral("PDF-Datei nicht erstellt"),
                          MsgText(fehler) + (fehlerListe.isEmpty() ? QString()
                                                                   : QStringLiteral("<br><br>") +
                                                                         fehlerListe.join(QStringLiteral("<br>"))),
                          QStringLiteral("W"));
        return false;
    }
    if (!fehlerListe.isEmpty()) {
        ShowMessageDialog(owner, QStringLiteral("PDF-Datei unvollst\u00E4ndig"),
                          QStringLiteral("Diese Zeugnisse fehlen in der Datei:<br>") + fehlerListe.join(QStringLiteral("<br>")),
                          QStringLiteral("W"));
        return false;
    }
    if (!zuSchmal.isEmpty())
        ShowMessageDialog(owner, QStringLiteral("Note passt nicht in ihr Feld"),
                          QStringLiteral("Diese Noten passen nicht in ihr Feld und sind umbrochen gedruckt (Feld in der Vorlage "
                                         "verbreitern):<br>") +
                              zuSchmal.join(QStringLiteral("<br>")),
                          QStringLiteral("W"));
    OpenDocument(datei);
    return true;
}

