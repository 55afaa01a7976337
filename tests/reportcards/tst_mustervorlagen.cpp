// What the program ships with: every template names only fields and report
// variables that exist, and the report-card templates carry the fields the windows
// and transfers read. The sample school's printed cards: tst_mustervorlagen_drucken.

#include "reportcards/MustervorlagenFixture.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "grades/ZLFaecherlisten.h"
#include "grades/ZLNotenSpalten.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/ZLZensurenuebersicht.h"
#include "grades/fFehlzeiten.h"
#include "grades/fZensurentabelle.h"
#include "grades/fZensurenuebersicht.h"
#include "platform/ui/StringGrid.h"
#include "platform/formats/Zip.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLDruckregeln.h"
#include "platform/wp/Tables.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauMuster.h"
#include "reportcards/fPrintZeugnis.h"
#include "reportcards/fWPFeldPaletten.h"
#include "support/PdfPruefung.h"
#include "support/PdfText.h"
#include "support/SchoolDatabase.h"
#include "support/ScriptedPresenter.h"
#include "support/TestApp.h"

#include "../platform/wp/SampleCard.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>
#include <QSet>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>

using namespace kvtest;
using namespace mustervorlagen;

namespace {

struct Vorlage {
    QString name;   // where it is shipped
    QByteArray daten;
};

// The templates the program ships: list templates and documents among its resources
// and inside its sample archives.
QList<Vorlage> ausgelieferteVorlagen()
{
    QList<Vorlage> out;
    auto aufnehmen = [&out](const QString &name, const QByteArray &daten) {
        const QString n = name.toLower();
        if (n.endsWith(QLatin1String(".kvz")) || n.endsWith(QLatin1String(".wdv")) || n.endsWith(QLatin1String(".fr3")) ||
            daten.left(200).contains("<report"))
            out.append({name, daten});
    };
    for (QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString pfad = it.next();
        // Qt's own files, and the report engine's sample whose values its own tests answer.
        if (pfad.startsWith(QLatin1String(":/qt-project.org")) || pfad.startsWith(QLatin1String(":/report/")))
            continue;
        QFile f(pfad);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray daten = f.readAll();
        if (daten.startsWith("PK\x03\x04")) {
            formats::ZipReader zip;
            if (!zip.openData(daten))
                continue;
            for (const formats::ZipEntry &e : zip.entries())
                if (!e.isDir)
                    aufnehmen(pfad + QLatin1Char('/') + e.name, zip.read(e.name));
        } else {
            aufnehmen(pfad, daten);
        }
    }
    return out;
}

bool istBericht(const Vorlage &v)
{
    return v.name.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive) || v.daten.left(200).contains("<report");
}

QSet<QString> menge(const QStringList &l)
{
    return QSet<QString>(l.begin(), l.end());
}

// The names a report card carries: the data fields the program fills, the header
// fields creation writes, the absence counts, and the families of fields teachers fill.
bool zeugnisFeld(const QString &n)
{
    // Codes where the readers use the word: "Text_AV" is never read as the work habits.
    static const QSet<QString> codes = {QStringLiteral("Text_AV"), QStringLiteral("Text_SV"), QStringLiteral("Text_BM"),
                                        QStringLiteral("Text_IN")};
    if (codes.contains(n))
        return false;
    static const QSet<QString> namen = menge(DatenfeldKatalog(QStringLiteral("zeugnis")) + TZLZeugnis::FieldNames() + QStringList{
        QStringLiteral("WiederbeginnUnterricht"), QStringLiteral("AbschlussGB"), QStringLiteral("FTGE"),
        QStringLiteral("FSTE"),  QStringLiteral("VSPE"), QStringLiteral("TX_VSPE"), QStringLiteral("KZ_AV"),
        QStringLiteral("KZ_SV"), QStringLiteral("KZ_VS"), QStringLiteral("KZ_BM"), QStringLiteral("Schulbesuchsjahr"),
        QStringLiteral("NotenAnzahl1"), QStringLiteral("NotenAnzahl2"), QStringLiteral("NotenAnzahl3"),
        QStringLiteral("NotenAnzahl4"), QStringLiteral("NotenAnzahl5"), QStringLiteral("NotenAnzahl6")});
    if (namen.contains(n))
        return true;
    static const QRegularExpression familie(QStringLiteral(
        "^(Note|Text|Fach|Kurs)_[A-Za-z0-9]+$|^(Nr|Bezeichnung|Zeitrichtwert|Note)_LF[0-9]+$|^Notendurchschnitt"));
    return familie.match(n).hasMatch();
}

bool imKatalog(const QString &bereich, const QString &name)
{
    const QString b = bereich.toLower();
    if (b == u"schule")
        return menge(TZLSchule::FieldNames() + DatenfeldKatalog(b)).contains(name);
    if (b == u"schueler")
        return menge(TZLSchueler::FieldNames() + DatenfeldKatalog(b)).contains(name) || name.contains(QLatin1Char('/'));
    if (b == u"zeugnis")
        return zeugnisFeld(name);
    return true; // scopes of other windows (documents, recommendations) are theirs
}

// Report variables of the groups the list preview answers itself; a name outside
// prints empty. Other brackets are data columns or the engine's own.
bool berichtVariableBekannt(const QString &gruppe, const QString &name)
{
    static const QHash<QString, QStringList> gruppen = {
        {QStringLiteral("Fehlzeiten"), {"Klasse", "Name", "Vorname", "Schulform", "Grund", "FTG", "FST", "VSP", "FTGE", "FTGUE",
                                        "FSTE", "FSTUE", "VSPE", "VSPUE", "Datum"}},
        {QStringLiteral("Notensammlung"), {"ID", "SID", "SJ", "HJ", "Halbjahr", "Datum", "Geburtsdatum", "LehrerKZ", "SJHJ",
                                           "Schuljahr", "Daten", "SGEBDATUM", "Klasse", "Name", "Vorname", "Note", "Kurs",
                                           "Anmerkung", "Text", "FachKZ", "SNAME", "SVORNAME"}},
        {QStringLiteral("Fach"), {"Name", "Bezeichnung", "Gruppe", "Kursbezeichnungen", "Feldart", "M"}},
        {QStringLiteral("Auswahl"), {"Klasse", "Schulform", "Schuljahr", "Kategorie", "Titel", "Datenfeld", "Stufe", "Halbjahr",
                                     "Jahr", "Monat"}},
        {QStringLiteral("Dokument"), {"Titel", "Daten", "Text", "DatumE", "DatumV", "DatumB", "DID", "SID", "Klasse", "Stufe",
                                      "Schulform", "Name", "Vorname"}},
        {QStringLiteral("GebKalender"), {"Geburtsjahr", "Geburtstag", "Monat", "Monatname", "GebInKalenderjahr", "Name",
                                         "Vorname", "Klasse"}},
        {QStringLiteral("Gruppen"), {"GID", "Gruppenbezeichnung", "PID", "PName", "PVorname", "PSNR", "PKlasse"}},
    };
    if (gruppe == u"Schueler")
        return imKatalog(QStringLiteral("schueler"), name) ||
               QStringList{"SchulempfehlungEWSchule", "SchulempfehlungEGDatum", "SchulempfehlungEGZeit", "SchulempfehlungText"}
                   .contains(name);
    if (gruppe == u"Schule")
        return imKatalog(QStringLiteral("schule"), name);
    if (gruppe == u"Zeugnis")
        return zeugnisFeld(name) || name.startsWith(QLatin1String("FachKZ_")) || name.startsWith(QLatin1String("KursBZ_")) ||
               QStringList{"Klasse", "Schuljahr", "Halbjahr", "HalbjahrKZ", "Stufe", "Schulform", "SchuelerID", "ADatenfeld",
                           "AZeugnisdaten", "DLFXX", "DLFXX2"}.contains(name);
    const auto it = gruppen.constFind(gruppe);
    if (it == gruppen.constEnd())
        return true;
    for (const QString &n : *it)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Areas of a report card and the fields that windows and transfers read for them:
// the conference overview and presentation, the grade-collection and absence transfers.
struct Bereich {
    const char *wort;
    QStringList felder;
};
const QList<Bereich> &bereiche()
{
    static const QList<Bereich> b = {
        {"Arbeitsverhalten", {QStringLiteral("Text_Arbeitsverhalten@zeugnis")}},
        {"Sozialverhalten", {QStringLiteral("Text_Sozialverhalten@zeugnis")}},
        {"Unterrichtstage", {QStringLiteral("FTG@zeugnis"), QStringLiteral("FTGUE@zeugnis")}},
        {"Unterrichtsstunden", {QStringLiteral("FST@zeugnis"), QStringLiteral("FSTUE@zeugnis")}},
        {"Bemerkungen", {QStringLiteral("Text_Bemerkungen@zeugnis")}},
        {"Englisch", {QStringLiteral("Note_EN@zeugnis"), QStringLiteral("Note_FS1@zeugnis")}},
        {"Deutsch", {QStringLiteral("Note_DE@zeugnis"), QStringLiteral("Text_DE@zeugnis")}},
    };
    return b;
}

QString alleTexte(const wp::Document &doc)
{
    QString t;
    for (wp::Part p : {wp::Part::Body, wp::Part::FirstHeader, wp::Part::Header, wp::Part::FirstFooter, wp::Part::Footer})
        if (const QTextDocument *teil = doc.part(p))
            t += teil->toPlainText() + QLatin1Char('\n');
    return t;
}

// The subjects a card grades: the keys of its "Note_" fields ("Note_DE@zeugnis" -> "DE").
QStringList notenSchluessel(const QStringList &feldnamen)
{
    static const QRegularExpression note(QStringLiteral("^Note_([A-Za-z0-9]+)@zeugnis$"));
    QStringList out;
    for (const QString &f : feldnamen)
        if (const QRegularExpressionMatch m = note.match(f); m.hasMatch() && !out.contains(m.captured(1)))
            out << m.captured(1);
    return out;
}

// The grade fields a column list reads and writes.
QSet<QString> spaltenFelder(const QString &liste)
{
    QSet<QString> out;
    for (const QString &k : SpaltenSchluessel(liste))
        out.insert(SpaltenFeld(k));
    return out;
}

} // namespace

class TestMustervorlagen : public MustervorlagenTest {
    Q_OBJECT

private Q_SLOTS:
    // Every shipped template names only fields of its scope's catalogue; every sample
    // report-card template carries what the windows read for the areas it offers.
    void felder()
    {
        const QList<Vorlage> vorlagen = ausgelieferteVorlagen();
        QStringList fehler;
        int karten = 0, berichte = 0;
        static const QRegularExpression variable(QStringLiteral(R"(\[([A-Za-z]+)\.([^\]\[]+)\])"));
        for (const Vorlage &v : vorlagen) {
            if (istBericht(v)) {
                ++berichte;
                const QString xml = QString::fromUtf8(v.daten);
                for (auto it = variable.globalMatch(xml); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    if (!berichtVariableBekannt(m.captured(1), m.captured(2)))
                        fehler << v.name + QStringLiteral(": [") + m.captured(1) + QLatin1Char('.') + m.captured(2) + QLatin1Char(']');
                }
                continue;
            }
            wp::Document doc;
            if (!wp::load(doc, v.daten, wp::Format::Auto)) {
                fehler << v.name + QStringLiteral(": nicht lesbar");
                continue;
            }
            const QStringList namen = wp::fieldNames(doc);
            for (const QString &feld : namen) {
                const qsizetype at = feld.lastIndexOf(QLatin1Char('@'));
                if (at > 0 && !imKatalog(feld.mid(at + 1), feld.left(at)))
                    fehler << v.name + QStringLiteral(": ") + feld;
            }
            if (!v.name.endsWith(QLatin1String(".kvz"), Qt::CaseInsensitive))
                continue;
            ++karten;
            const QString text = alleTexte(doc);
            for (const Bereich &b : bereiche()) {
                if (!text.contains(QLatin1String(b.wort)))
                    continue;
                // One of the fields is enough where a subject is graded or assessed in words, or
                // where English is the first foreign language.
                const bool einer = QLatin1String(b.wort) == QLatin1String("Deutsch") || QLatin1String(b.wort) == QLatin1String("Englisch");
                int da = 0;
                for (const QString &f : b.felder)
                    da += namen.contains(f) ? 1 : 0;
                if (einer ? da == 0 : da < b.felder.size())
                    fehler << v.name + QStringLiteral(": \"") + QLatin1String(b.wort) + QStringLiteral("\" ohne ") +
                                  b.felder.join(QStringLiteral(", "));
            }
        }
        for (const QString &f : std::as_const(fehler))
            qWarning().noquote() << f;
        QVERIFY2(fehler.isEmpty(), qPrintable(QString::number(fehler.size()) + QStringLiteral(" unbekannte oder fehlende Felder")));
        // The five sample report cards (and the older samples) and the list templates were read.
        QVERIFY2(karten >= 5, qPrintable(QString::number(karten)));
        QVERIFY2(berichte >= 30, qPrintable(QString::number(berichte)));
    }

    // A heading stays on the page of the text it heads, and a signature line on the page
    // of the name under it: however long a pupil's remark grows, "Bemerkungen" never ends
    // a page alone, and no one signs above a line whose name stands on the next page, on
    // any sample card.
    void ueberschriftBeimText()
    {
        const QString feld = QStringLiteral("Text_Bemerkungen@zeugnis");
        int karten = 0, letzteWoerter = 0;
        for (const Vorlage &v : ausgelieferteVorlagen()) {
            if (!musterVorlagen().contains(v.name.section(QLatin1Char('/'), -3)))
                continue;
            wp::Document vorlage;
            QVERIFY2(wp::load(vorlage, v.daten, wp::Format::Auto), qPrintable(v.name));
            QVERIFY2(wp::fieldExists(vorlage, feld), qPrintable(v.name));
            ++karten;
            // The card's last word: the last page holds it, never only header and footer.
            static const QRegularExpression wort(QStringLiteral("\\p{L}{4,}"));
            const QString koerper = vorlage.body()->toPlainText();
            QString schluss;
            for (auto it = wort.globalMatch(koerper); it.hasNext();)
                schluss = it.next().captured();
            const bool eindeutig = !schluss.isEmpty() && koerper.count(schluss) == 1;
            letzteWoerter += eindeutig;
            QString text = QStringLiteral("Anfangssatz der Bemerkung.");
            int seiten = 1;
            for (int saetze = 0; seiten < 3 && saetze < 200; ++saetze) {
                text += QStringLiteral(" Das Kind arbeitet im Unterricht aufmerksam mit und bringt eigene Ideen ein.");
                wp::Document karte;
                QVERIFY(wp::load(karte, v.daten, wp::Format::Auto));
                QCOMPARE(wp::setFieldText(karte, feld, text), 1);
                wp::PageRenderer r(karte);
                seiten = r.pageCount();
                const int kopf = r.locate(QStringLiteral("Bemerkungen")).page;
                const int anfang = r.locate(QStringLiteral("Anfangssatz")).page;
                QVERIFY2(kopf >= 0 && kopf == anfang,
                         qPrintable(QStringLiteral("%1, %2 Sätze: Überschrift auf Seite %3, Text ab Seite %4")
                                        .arg(v.name).arg(saetze + 1).arg(kopf + 1).arg(anfang + 1)));
                const int strich = r.locate(QStringLiteral("____________________")).page;
                const int name = r.locate(QStringLiteral("Schulleitung")).page;
                QVERIFY2(strich >= 0 && strich == name,
                         qPrintable(QStringLiteral("%1, %2 Sätze: Unterschriftslinie auf Seite %3, Name auf Seite %4")
                                        .arg(v.name).arg(saetze + 1).arg(strich + 1).arg(name + 1)));
                QVERIFY2(!eindeutig || r.locate(schluss).page == seiten - 1,
                         qPrintable(QStringLiteral("%1, %2 Sätze: \"%3\" auf Seite %4 von %5")
                                        .arg(v.name).arg(saetze + 1).arg(schluss).arg(r.locate(schluss).page + 1).arg(seiten)));
            }
            QVERIFY2(seiten >= 3, qPrintable(v.name)); // the remark did cross a page end
        }
        QCOMPARE(karten, musterVorlagen().size());
        QVERIFY(letzteWoerter >= karten / 2);
    }

    // Every shipped sample card holds every grade word in each of its grade cells at
    // its size, on one line: "befriedigend" is never laid out as "befriedigen" and "d".
    // Read by the laid-out lines of the card itself.
    void notenwortGanz_data()
    {
        QTest::addColumn<QString>("vorlage");
        QTest::addColumn<QString>("wort");
        int karten = 0;
        for (const Vorlage &v : ausgelieferteVorlagen()) {
            if (!v.name.endsWith(QLatin1String(".kvz"), Qt::CaseInsensitive))
                continue;
            wp::Document doc;
            if (!wp::load(doc, v.daten, wp::Format::Auto) ||
                wp::fieldNames(doc).filter(QRegularExpression(QStringLiteral("^Note_"))).isEmpty())
                continue;
            ++karten;
            for (const char *wort : {"sehr gut", "gut", "befriedigend", "ausreichend", "mangelhaft", "ungen\u00FCgend"})
                QTest::newRow(qPrintable(v.name.section(QLatin1Char('/'), -1) + QLatin1Char(' ') + QString::fromUtf8(wort)))
                    << v.name << QString::fromUtf8(wort);
        }
        QVERIFY(karten >= 3);
    }
    void notenwortGanz()
    {
        QFETCH(QString, vorlage);
        QFETCH(QString, wort);
        static const QList<Vorlage> vorlagen = ausgelieferteVorlagen();
        const auto v = std::find_if(vorlagen.cbegin(), vorlagen.cend(), [&](const Vorlage &x) { return x.name == vorlage; });
        QVERIFY(v != vorlagen.cend());
        wp::Document karte;
        QVERIFY(wp::load(karte, v->daten, wp::Format::Auto));
        const QStringList noten = wp::fieldNames(karte).filter(QRegularExpression(QStringLiteral("^Note_")));
        for (const QString &n : noten)
            wp::setFieldText(karte, n, wort);
        wp::PageRenderer r(karte, wp::InPlace{});
        QVERIFY(r.pageCount() >= 1);
        int zellen = 0;
        for (const wp::Range &f : wp::fields(karte)) {
            if (!f.name.startsWith(QLatin1String("Note_")) || f.part != wp::Part::Body)
                continue;
            const int zeilen = wp::fieldLines(f);
            QVERIFY2(zeilen == 1, qPrintable(QStringLiteral("%1: \"%2\" in %3 auf %4 Zeilen").arg(vorlage, wort, f.name).arg(zeilen)));
            ++zellen;
        }
        QVERIFY(zellen > 0);
    }

    // A school's own template with a narrow grade cell: a grade word the layout would
    // break over lines is set smaller until it stands on one line, never below the
    // smallest size; one that does not fit even then keeps its size and its cell is
    // named. The cell widths: wide (every word as it is), medium (the long words only
    // set smaller), and narrower than any word at the smallest size.
    void notenwortEingepasst_data()
    {
        QTest::addColumn<double>("breiteCm");
        QTest::addColumn<QString>("wort");
        QTest::addColumn<QString>("erwartet"); // "ganz", "kleiner", "genannt"
        const QList<std::pair<const char *, const char *>> mittel = {
            {"sehr gut", "ganz"},          {"gut", "ganz"},           {"befriedigend", "kleiner"},
            {"ausreichend", "kleiner"},    {"mangelhaft", "kleiner"}, {"ungen\u00FCgend", "kleiner"}};
        for (const auto &[wort, erwartet] : mittel) {
            const QString w = QString::fromUtf8(wort);
            QTest::newRow(qPrintable(QStringLiteral("weit ") + w)) << 6.0 << w << QStringLiteral("ganz");
            QTest::newRow(qPrintable(QStringLiteral("mittel ") + w)) << 2.0 << w << QString::fromUtf8(erwartet);
            QTest::newRow(qPrintable(QStringLiteral("eng ") + w)) << 0.25 << w << QStringLiteral("genannt");
        }
    }
    void notenwortEingepasst()
    {
        QFETCH(double, breiteCm);
        QFETCH(QString, wort);
        QFETCH(QString, erwartet);
        const double vorlagenGroesse = sample::gradeCellPoints;
        wp::Document karte;
        sample::buildGradeCells(karte, breiteCm, {{QStringLiteral("Deutsch"), wort}, {QStringLiteral("Sport"), QStringLiteral("2")}});
        QStringList zuSchmal;
        const std::unique_ptr<wp::PageRenderer> seiten = ZeugnisDruckseiten(karte, {}, &zuSchmal);
        QVERIFY(seiten->isValid());
        seiten->pageCount();
        const wp::Range *deutsch = nullptr;
        const QList<wp::Range> felder = wp::fields(karte);
        for (const wp::Range &f : felder) {
            if (f.name == QLatin1String("Note_Sport@zeugnis"))
                QCOMPARE(wp::fieldLines(f), 1); // the grade beside it stays as it is
            if (f.name == QLatin1String("Note_Deutsch@zeugnis"))
                deutsch = &f;
        }
        QVERIFY(deutsch);
        QCOMPARE(deutsch->plainText(), wort);
        QTextCursor c(deutsch->text);
        c.setPosition(deutsch->contentStart() + 1);
        const double groesse = c.charFormat().fontPointSize();
        const int zeilen = wp::fieldLines(*deutsch);
        const QString info = QStringLiteral("%1 pt, %2 Zeilen, gemeldet: %3").arg(groesse).arg(zeilen).arg(zuSchmal.join(u'|'));
        if (erwartet == QLatin1String("genannt")) {
            QVERIFY2(zeilen > 1 && groesse == vorlagenGroesse, qPrintable(info));
            QCOMPARE(zuSchmal.size(), 1);
            QVERIFY2(zuSchmal.first().contains(QStringLiteral("Note_Deutsch")) && zuSchmal.first().contains(QStringLiteral("(Deutsch)")) &&
                         zuSchmal.first().contains(QStringLiteral("\u201E") + wort + QStringLiteral("\u201C")),
                     qPrintable(zuSchmal.first()));
        } else {
            QVERIFY2(zeilen == 1 && zuSchmal.isEmpty(), qPrintable(info));
            if (erwartet == QLatin1String("ganz"))
                QVERIFY2(groesse == vorlagenGroesse, qPrintable(info));
            else
                QVERIFY2(groesse < vorlagenGroesse && groesse >= NotenSchriftMinimum, qPrintable(info));
        }
    }

    // A grade word set smaller stands on the line its row's other words stand on, as
    // the page is painted for paper: the lowest ink of the grade (blue) and of the
    // subject beside it (red), words without descenders, lies on one row of pixels.
    // Wide: the word keeps its size; narrow: it is set smaller; in cells that keep a
    // space of their own above the text too.
    void notenwortAufDerZeile_data()
    {
        QTest::addColumn<double>("breiteCm");
        QTest::addColumn<double>("abstand"); // the first row's space above its text, 0: the table's
        QTest::newRow("weit") << 6.0 << 0.0;
        QTest::newRow("schmal") << 2.0 << 0.0;
        QTest::newRow("sehr schmal") << 1.4 << 0.0;
        QTest::newRow("schmal mit Abstand") << 2.0 << 8.0;
    }
    void notenwortAufDerZeile()
    {
        QFETCH(double, breiteCm);
        QFETCH(double, abstand);
        wp::Document karte;
        sample::buildGradeCells(karte, breiteCm,
                                {{QStringLiteral("Deutsch"), QStringLiteral("ausreichend")}, {QStringLiteral("Chemie"), QStringLiteral("1")}});
        const QColor fach(220, 0, 0), note(0, 0, 220);
        QTextTable *tabelle = qobject_cast<QTextTable *>(karte.body()->rootFrame()->childFrames().value(0));
        QVERIFY(tabelle);
        for (int r = 0; r < tabelle->rows(); ++r)
            for (int c = 0; c < 2; ++c) {
                QTextTableCell zelle = tabelle->cellAt(r, c);
                QTextCursor z = zelle.firstCursorPosition();
                z.setPosition(zelle.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                QTextCharFormat farbe;
                farbe.setForeground(c == 0 ? fach : note);
                z.mergeCharFormat(farbe);
                if (r == 0 && abstand > 0) {
                    QTextTableCellFormat f = zelle.format().toTableCellFormat();
                    f.setTopPadding(abstand);
                    zelle.setFormat(f);
                }
            }
        QStringList zuSchmal;
        const std::unique_ptr<wp::PageRenderer> seiten = ZeugnisDruckseiten(karte, {}, &zuSchmal);
        QVERIFY(seiten->isValid());
        QVERIFY2(zuSchmal.isEmpty(), qPrintable(zuSchmal.join(u'|')));
        const int dpi = 300;
        QImage bild(int(21.0 / 2.54 * dpi), int(29.7 / 2.54 * dpi), QImage::Format_RGB32);
        bild.fill(Qt::white);
        {
            QPainter p(&bild);
            seiten->paintPage(p, 0, bild.rect(), dpi, dpi, wp::PaintTarget::Pdf);
        }
        // The lowest row of each colour's ink in the table's first row: the last of the
        // rows with that ink before the first gap.
        int unten[2] = {-1, -1};
        bool fertig[2] = {false, false};
        for (int y = 0; y < bild.height() / 3 && !(fertig[0] && fertig[1]); ++y) {
            bool tinte[2] = {false, false};
            const QRgb *zeile = reinterpret_cast<const QRgb *>(bild.constScanLine(y));
            for (int x = 0; x < bild.width(); ++x) {
                const int r = qRed(zeile[x]), g = qGreen(zeile[x]), b = qBlue(zeile[x]);
                tinte[0] |= r > 150 && g < 100 && b < 100;
                tinte[1] |= b > 150 && g < 100 && r < 100;
            }
            for (int i = 0; i < 2; ++i) {
                if (tinte[i] && !fertig[i])
                    unten[i] = y;
                else if (!tinte[i] && unten[i] >= 0)
                    fertig[i] = true;
            }
        }
        QTextCursor c(karte.body());
        c.setPosition(tabelle->cellAt(0, 1).firstCursorPosition().position() + 2);
        const double groesse = c.charFormat().fontPointSize();
        const QString info = QStringLiteral("Fach bis Zeile %1, Note bis Zeile %2, Note in %3 pt").arg(unten[0]).arg(unten[1]).arg(groesse);
        QVERIFY2(breiteCm > 5 ? groesse == sample::gradeCellPoints : groesse < sample::gradeCellPoints, qPrintable(info));
        QVERIFY2(fertig[0] && fertig[1], qPrintable(info));
        QVERIFY2(qAbs(unten[0] - unten[1]) <= 1, qPrintable(info));
    }

    // The legend of the grade levels under a sample card follows the card's scale on
    // every road to paper: 1 to 6 as the template words it, the points' own on a points
    // card (an upper stage, or a vocational school that said points), none while the
    // school has not said its scale.
    void notenstufenNachSkala_data()
    {
        QTest::addColumn<QString>("vorlage");
        QTest::addColumn<int>("skala");
        QTest::addColumn<QString>("legende");
        for (const char *vorlage : {"Sekundarstufe I/Zeugnis OBS Halbjahr.kvz", "Berufsbildende Schulen/Zeugnis BBS Berufsschule.kvz"})
            for (const auto &[skala, legende] : {std::pair{TSkala::Noten, "Notenstufen: sehr gut (1)"},
                                                 std::pair{TSkala::Punkte, "Notenpunkte: sehr gut (15\u201313)"},
                                                 std::pair{TSkala::Offen, ""}})
                QTest::newRow(qPrintable(QString::fromUtf8(vorlage).section(u'/', -1) + QLatin1Char(' ') +
                                         QString::number(int(skala))))
                    << QString::fromUtf8(vorlage) << int(skala) << QString::fromUtf8(legende);
    }
    void notenstufenNachSkala()
    {
        QFETCH(QString, vorlage);
        QFETCH(int, skala);
        QFETCH(QString, legende);
        static const QList<Vorlage> vorlagen = ausgelieferteVorlagen();
        const auto v = std::find_if(vorlagen.cbegin(), vorlagen.cend(), [&](const Vorlage &x) { return x.name.endsWith(vorlage); });
        QVERIFY2(v != vorlagen.cend(), qPrintable(vorlage));
        wp::Document karte;
        QVERIFY(wp::load(karte, v->daten, wp::Format::Auto));
        TDruckregeln regeln;
        regeln.Notenkuerzel = QHash<QString, QString>{};
        regeln.Skala = TSkala(skala);
        QStringList abgelehnt;
        QVERIFY(DruckregelnAnwenden(karte, regeln, abgelehnt) >= 0);
        const QString text = wp::fieldText(karte, QStringLiteral("Notenstufen@zeugnis")).value_or(QStringLiteral("<fehlt>"));
        QVERIFY2(legende.isEmpty() ? text.isEmpty() : text.startsWith(legende), qPrintable(text));
        // No other footer still speaks of grades 1 to 6 under a points card.
        if (TSkala(skala) != TSkala::Noten)
            for (QTextDocument *fuss : {wp::footerFor(karte, 0), wp::footerFor(karte, 1)})
                QVERIFY(!fuss || !fuss->toPlainText().contains(QStringLiteral("ungen\u00FCgend (6)")));
    }

    // The slot beside "Sport" on the primary grade cards is a free subject: left empty,
    // its name and its grade print the cancellation mark, as every empty grade does.
    void freierFachplatzEntwertet()
    {
        int karten = 0;
        for (const Vorlage &v : ausgelieferteVorlagen()) {
            if (!v.name.endsWith(QLatin1String("/Zeugnis GS Halbjahr.kvz")) && !v.name.endsWith(QLatin1String("/Zeugnis GS Jahr.kvz")))
                continue;
            ++karten;
            wp::Document karte;
            QVERIFY2(wp::load(karte, v.daten, wp::Format::Auto), qPrintable(v.name));
            TDruckregeln regeln;
            regeln.EntwertungLeerfelder = true;
            regeln.Notenkuerzel = QHash<QString, QString>();
            QStringList abgelehnt;
            QVERIFY2(DruckregelnAnwenden(karte, regeln, abgelehnt) >= 0, qPrintable(abgelehnt.join(u'\n')));
            auto zelle = [](QTextTable *t, int r, int c) {
                const QTextTableCell z = t->cellAt(r, c);
                QTextCursor k = z.firstCursorPosition();
                k.setPosition(z.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                return k.selectedText().remove(QChar::ObjectReplacementCharacter).trimmed();
            };
            QStringList neben;
            for (QTextTable *t : wp::tables(karte.body()))
                for (int r = 0; r < t->rows(); ++r)
                    if (t->columns() >= 4 && zelle(t, r, 0) == QLatin1String("Sport"))
                        neben << zelle(t, r, 2) << zelle(t, r, 3);
            QCOMPARE(neben, QStringList({regeln.EntwertungszeichenNote, regeln.EntwertungszeichenNote}));
        }
        QVERIFY(karten >= 2);
    }

    // A field test that misses a wrong name tests nothing: the names the sample templates
    // and the presentation once got wrong are refused.
    void falscheNamen_data()
    {
        QTest::addColumn<QString>("bereich");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bekannt");
        QTest::newRow("conduct code") << "zeugnis" << "Text_AV" << false;
        QTest::newRow("conduct word") << "zeugnis" << "Text_Arbeitsverhalten" << true;
        QTest::newRow("unexcused days cut") << "Zeugnis" << "FTGU" << false;
        QTest::newRow("unexcused days") << "Zeugnis" << "FTGUE" << true;
        QTest::newRow("school name") << "schule" << "Schulname1" << true;
        QTest::newRow("school typo") << "schule" << "Schulnam1" << false;
        QTest::newRow("pupil") << "schueler" << "Schulbesuchsjahr" << true;
        QTest::newRow("absence list") << "Fehlzeiten" << "FTGUE" << true;
        QTest::newRow("absence list typo") << "Fehlzeiten" << "FTGU" << false;
    }
    void falscheNamen()
    {
        QFETCH(QString, bereich);
        QFETCH(QString, name);
        QFETCH(bool, bekannt);
        const bool bericht = bereich.at(0).isUpper();
        QCOMPARE(bericht ? berichtVariableBekannt(bereich, name) : imKatalog(bereich, name), bekannt);
    }

    // One name for a subject's grade. Each grade a shipped card holds is a column of a
    // list the grade table and the overview offer a school of the state (the lists they
    // open with first), and a shipped list that prints that subject reads the same field.
    void einFachEinFeld()
    {
        // Codes under which the same subject is kept: English is a primary school's first foreign language.
        const QList<QSet<QString>> einFach = {{QStringLiteral("EN"), QStringLiteral("FS1")},
                                              {QStringLiteral("PO"), QStringLiteral("PW")}};
        QList<QPair<QString, QStringList>> karten;
        QList<QPair<QString, QStringList>> listen;
        static const QRegularExpression gelesen(QStringLiteral(R"(\[Zeugnis\.Note_([A-Za-z0-9]+)\])"));
        for (const Vorlage &v : ausgelieferteVorlagen()) {
            if (istBericht(v)) {
                QStringList keys;
                for (auto it = gelesen.globalMatch(QString::fromUtf8(v.daten)); it.hasNext();)
                    keys << it.next().captured(1);
                if (!keys.isEmpty())
                    listen.append({v.name, keys});
                continue;
            }
            if (!v.name.endsWith(QLatin1String(".kvz"), Qt::CaseInsensitive))
                continue;
            wp::Document doc;
            QVERIFY2(wp::load(doc, v.daten, wp::Format::Auto), qPrintable(v.name));
            karten.append({v.name, notenSchluessel(wp::fieldNames(doc))});
        }
        QVERIFY(karten.size() >= 5);
        QVERIFY(listen.size() >= 3);
        QStringList fehler;
        for (const TFaecherlistenArt art : {TFaecherlistenArt::Zensurentabelle, TFaecherlistenArt::Zensurenuebersicht}) {
            // What the window opens with first, then the named lists its dialog offers.
            QStringList angebote{StandardSpaltenliste(QStringLiteral("NI"))};
            for (const QString &zeile : FaecherlistenVorgaben(art, QStringLiteral("NI")))
                angebote << FaecherlisteSpalten(zeile);
            const QString fenster = art == TFaecherlistenArt::Zensurentabelle ? QStringLiteral("Zensurentabelle")
                                                                              : QStringLiteral("Zensurenübersicht");
            for (const auto &[karte, keys] : std::as_const(karten)) {
                QSet<QString> felder;
                bool lernfelder = false;
                for (const QString &k : keys) {
                    felder.insert(QStringLiteral("Note_") + k + QStringLiteral("@zeugnis"));
                    lernfelder = lernfelder || k.startsWith(QLatin1String("LF"));
                }
                // A vocational card's learning fields: the dialog takes the columns from the card itself.
                QStringList fuerKarte = angebote;
                if (lernfelder)
                    fuerKarte << SpaltenlisteAusFeldnamen(art, QStringList(felder.begin(), felder.end()));
                bool passt = false;
                for (const QString &liste : std::as_const(fuerKarte))
                    passt = passt || spaltenFelder(liste).contains(felder);
                // The primary cards are the sample school's: the list the window opens with shows them whole.
                if (karte.contains(QLatin1String("Grundschule")) && !spaltenFelder(angebote.first()).contains(felder))
                    passt = false;
                if (!passt)
                    fehler << fenster + QStringLiteral(": ") + karte + QStringLiteral(" (") + keys.join(QLatin1Char(',')) +
                                  QLatin1Char(')');
            }
        }
        // A list reads a subject under one name, the name every shipped card grades it under.
        for (const auto &[liste, gelesenKeys] : std::as_const(listen))
            for (const QSet<QString> &fach : einFach) {
                QStringList beide;
                for (const QString &k : fach)
                    if (gelesenKeys.contains(k))
                        beide << k;
                if (beide.size() > 1)
                    fehler << liste + QStringLiteral(" liest ein Fach unter zwei Namen: ") + beide.join(QLatin1Char(','));
                for (const QString &k : std::as_const(beide))
                    for (const auto &[karte, keys] : std::as_const(karten))
                        for (const QString &anders : fach)
                            if (anders != k && keys.contains(anders) && !keys.contains(k))
                                fehler << liste + QStringLiteral(" liest Note_") + k + QStringLiteral(", ") + karte +
                                              QStringLiteral(" hat Note_") + anders;
            }
        for (const QString &f : std::as_const(fehler))
            qWarning().noquote() << f;
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(u'\n')));
    }

    // The sample school's primary cards in the windows it opens with: every subject of the
    // card can be entered in the grade table and is shown in the overview with its grade.
    void musterschuleNoten_data() { addEngineRows(); }
    void musterschuleNoten()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(where(), QStringLiteral("Musterschule"));
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        LoadSchuldaten();
        // Every shipped card that names a subject of the school grades it under the school's
        // code, so the grade collection's entries reach it ("Englisch" is kept as FS1).
        {
            QList<QPair<QString, QString>> faecher;
            for (db::Rows q = s.db().query(QStringLiteral("SELECT Name, Bezeichnung FROM Faecher ORDER BY Nummer")); q.next();)
                faecher.append({q.value(0).toString(), q.value(1).toString()});
            QVERIFY(faecher.size() >= 8);
            QStringList fehler;
            int karten = 0;
            for (const Vorlage &v : ausgelieferteVorlagen()) {
                if (!v.name.endsWith(QLatin1String(".kvz"), Qt::CaseInsensitive))
                    continue;
                ++karten;
                wp::Document doc;
                QVERIFY2(wp::load(doc, v.daten, wp::Format::Auto), qPrintable(v.name));
                const QString text = alleTexte(doc);
                const QStringList namen = wp::fieldNames(doc);
                for (const auto &[kz, fach] : std::as_const(faecher)) {
                    const QRegularExpression wort(QStringLiteral("\\b") + QRegularExpression::escape(fach) + QStringLiteral("\\b"));
                    const QString z = kz + QStringLiteral("@zeugnis");
                    if (wort.match(text).hasMatch() && !namen.contains(QStringLiteral("Note_") + z) &&
                        !namen.contains(QStringLiteral("Text_") + z))
                        fehler << v.name + QStringLiteral(": \"") + fach + QStringLiteral("\" ohne Note_") + kz;
                }
            }
            QVERIFY(karten >= 5);
            QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(u'\n')));
        }
        const QString vorlage = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Halbjahr.kvz");
        QCOMPARE(MusterZeugnisseAnlegen(s.db(), vorlage).Fehler, 0);
        UserSettings.Zensurentabelle.clear();
        UserSettings.Zensurenuebersicht.clear();
        const auto zurueck = qScopeGuard([] {
            UserSettings.Zensurentabelle.clear();
            UserSettings.Zensurenuebersicht.clear();
        });
        QStringList keys;
        {
            wp::Document doc;
            QVERIFY(wp::load(doc, s.db().scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE Klasse = '3a' ORDER BY ID"))
                                      .toByteArray()));
            keys = notenSchluessel(wp::fieldNames(doc));
        }
        QVERIFY(keys.contains(QStringLiteral("FS1")));
        TfrmZensurentabelle tabelle(s.db());
        QVERIFY(tabelle.Vorbereiten(QStringLiteral("3a")));
        TZensurentabelle &t = tabelle.Tabelle();
        QCOMPARE(t.Zeugnisanzahl(), 6);
        for (const QString &k : std::as_const(keys)) {
            const int col = int(t.Spaltenschluessel().indexOf(k)) + TZensurentabelle::ErsteSchluesselSpalte;
            QVERIFY2(col >= TZensurentabelle::ErsteSchluesselSpalte, qPrintable(QStringLiteral("Zensurentabelle ohne ") + k));
            for (int z = 0; z < t.Zeugnisanzahl(); ++z)
                QVERIFY2(t.IstEditierbar(t.ZeileVonZeugnis(z), col), qPrintable(k));
        }
        // English came from the grade collection and stands in its column.
        const int englisch = int(t.Spaltenschluessel().indexOf(QStringLiteral("FS1"))) + TZensurentabelle::ErsteSchluesselSpalte;
        QVERIFY(!t.Zelle(t.ZeileVonZeugnis(0), englisch).isEmpty());
        QCOMPARE(t.Zelle(t.ZeileVonZeugnis(0), englisch - 1), QStringLiteral("Englisch"));

        const int sid = s.db().scalar(QStringLiteral("SELECT MIN(ID) FROM Schueler WHERE Klasse = '3a'")).toInt();
        TfrmZensurenuebersicht uebersicht(s.db());
        uebersicht.Vorbereiten(sid, {sid});
        TZensurenuebersicht &u = uebersicht.Uebersicht();
        const int zeile = u.ZeileVonZID(u.AktuelleZID());
        QVERIFY(zeile >= 1);
        for (const QString &k : std::as_const(keys)) {
            const int col = int(u.Spaltenschluessel().indexOf(k)) + TZensurenuebersicht::ErsteSchluesselSpalte;
            QVERIFY2(col >= TZensurenuebersicht::ErsteSchluesselSpalte, qPrintable(QStringLiteral("Zensurenübersicht ohne ") + k));
            QVERIFY2(u.IstEditierbar(zeile, col), qPrintable(k));
        }
    }

    // Every sample card that carries the coat of arms is small: the picture is stored
    // compressed and shows exactly what the shipped file shows, which stays a BMP.
    void musterkartenKlein_data() { addEngineRows(); }
    void musterkartenKlein()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(where(), QStringLiteral("Musterschule"));
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        LoadSchuldaten();
        QFile datei(FindDataResource(QStringLiteral("Wappen_Musterschule.bmp")));
        QVERIFY(datei.open(QIODevice::ReadOnly));
        const QByteArray bmp = datei.readAll();
        QVERIFY(bmp.startsWith("BM"));
        QVERIFY2(bmp.size() < 8 * 1024, qPrintable(QString::number(bmp.size())));
        QImage wappen;
        QVERIFY(wappen.loadFromData(bmp, "BMP"));
        QCOMPARE(wappen.size(), QSize(150, 180));
        for (const QString &vorlage : musterVorlagen()) {
            QCOMPARE(MusterZeugnisseAnlegen(s.db(), vorlage).Fehler, 0);
            int karten = 0;
            for (db::Rows q = s.db().query(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse ORDER BY ID")); q.next(); ++karten) {
                const QByteArray daten = q.value(0).toByteArray();
                QVERIFY2(daten.size() < 25 * 1024, qPrintable(vorlage + QStringLiteral(": ") + QString::number(daten.size())));
                if (karten > 0)
                    continue;
                wp::Document karte;
                QVERIFY(wp::load(karte, daten));
                QCOMPARE(karte.pictures().size(), 1);
                QVERIFY(karte.pictures().first().startsWith("\x89PNG"));
                QCOMPARE(karte.picture(karte.pictures().firstKey()).convertToFormat(QImage::Format_RGB32),
                         wappen.convertToFormat(QImage::Format_RGB32));
            }
            QVERIFY(karten > 0);
        }
    }

    // The sample school is a real school's year: earlier cards name the class and level of
    // then, nobody has a card from before his first school year, absences fall on school
    // days after enrolment, the older pupils are spread over the groups, recommendations go
    // to several schools, the verbal texts say what the ticks say, and a pupil who is not
    // taught religion gets no grade in it.
    void musterschuleJahr_data() { addEngineRows(); }
    void musterschuleJahr()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(where(), QStringLiteral("Musterschule"));
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        LoadSchuldaten();
        QCOMPARE(MusterZeugnisseAnlegen(s.db()).Fehler, 0);
        const int start = SchuljahrStartYear(gSchule->Schuljahr);
        int karten = 0;
        for (db::Rows q = s.db().query(QStringLiteral("SELECT z.Schuljahr, z.Stufe, z.Klasse, s.Stufe, s.Klasse, z.Zeugnisdaten, "
                                                      "s.Einschuljahr FROM Zeugnisse z JOIN Schueler s ON s.ID = z.SchuelerID"));
             q.next(); ++karten) {
            const int damals = q.value(3).toInt() - (start - SchuljahrStartYear(q.value(0).toString()));
            const QString klasse = QString::number(damals) + q.value(4).toString().mid(1);
            const QString was = q.value(4).toString() + QLatin1Char(' ') + q.value(0).toString();
            QVERIFY2(damals >= 1 && SchuljahrStartYear(q.value(0).toString()) >= q.value(6).toInt(), qPrintable(was));
            QCOMPARE(q.value(1).toInt(), damals);
            QCOMPARE(q.value(2).toString(), klasse);
            wp::Document doc;
            QVERIFY(wp::load(doc, q.value(5).toByteArray()));
            QCOMPARE(wp::fieldText(doc, QStringLiteral("Klasse@zeugnis")).value_or(QString()), klasse);
            QCOMPARE(wp::fieldText(doc, QStringLiteral("Schulbesuchsjahr@schueler")).value_or(QString()), QString::number(damals));
        }
        // In the first half-year the first-graders have one card, everybody else two.
        QCOMPARE(karten, 24 * 2 - (gSchule->Halbjahr == 1 ? 6 : 0));
        for (db::Rows q = s.db().query(QStringLiteral("SELECT f.Datum, s.Einschuldatum FROM Fehlzeiten f JOIN Schueler s "
                                                      "ON s.ID = f.SchuelerID"));
             q.next();) {
            const QDate tag = q.value(0).toDate(), einschulung = q.value(1).toDate();
            QVERIFY2(tag.dayOfWeek() <= 5, qPrintable(tag.toString()));
            QVERIFY2(tag >= einschulung, qPrintable(tag.toString()));
        }
        const auto verschiedene = [&s](const QString &sql) {
            QSet<QString> werte;
            for (db::Rows q = s.db().query(sql); q.next();)
                werte.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString());
            return werte.size();
        };
        QVERIFY(verschiedene(QStringLiteral("SELECT AG, FU, Ganztagsangebote FROM Schueler WHERE Stufe >= 3")) >= 3);
        QVERIFY(verschiedene(QStringLiteral("SELECT AG, '', '' FROM Schueler WHERE Stufe >= 3")) >= 2);
        QVERIFY(verschiedene(QStringLiteral("SELECT Abgangschule, '', '' FROM Schueler WHERE Stufe = 4")) >= 3);
        QVERIFY(verschiedene(QStringLiteral("SELECT SchulempfehlungEWSchule, '', '' FROM Schueler WHERE Stufe = 4")) >= 3);
        // The school a child moves to is one of the form the parents wished.
        for (db::Rows q = s.db().query(QStringLiteral("SELECT SchulempfehlungEW, Abgangschule, SchulempfehlungAM FROM Schueler "
                                                      "WHERE Stufe = 4"));
             q.next();) {
            // The transfer goes to the form of the parents' wish, to a school of that form.
            QCOMPARE(q.value(2).toString(), q.value(0).toString());
            static const QHash<QString, QString> form = {{QStringLiteral("GY"), QStringLiteral("Gymnasium")},
                                                         {QStringLiteral("RS"), QStringLiteral("Realschule")},
                                                         {QStringLiteral("HS"), QStringLiteral("Hauptschule")},
                                                         {QStringLiteral("IGS"), QStringLiteral("IGS")}};
            QVERIFY2(q.value(1).toString().contains(form.value(q.value(0).toString(), QStringLiteral("?"))),
                     qPrintable(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString()));
        }
        // Verbal texts and ticks of the same card: the first row of the table is the first statement.
        int verbal = 0;
        for (db::Rows q = s.db().query(QStringLiteral("SELECT t.Text, a.Text FROM Notensammlung t JOIN Notensammlung a ON "
                                                      "a.SchuelerID = t.SchuelerID AND a.SJ = t.SJ AND a.HJ = t.HJ "
                                                      "WHERE t.FachKZ = 'MA' AND a.FachKZ = 'AKTB_Mathematik'"));
             q.next(); ++verbal) {
            const auto text = [](const QVariant &v) {
                return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
            };
            const QString satz = text(q.value(0));
            const QStringList kreuze = text(q.value(1)).split(QLatin1Char(','));
            const bool sicher = kreuze.value(0) == u"X";
            // First-graders count up to 20, the others up to 100.
            const QRegularExpression erwartet(sicher ? QStringLiteral("bis (20|100) sicher")
                                                     : QStringLiteral("bis (20|100) überwiegend sicher"));
            QVERIFY2(satz.contains(erwartet),
                     qPrintable(satz + QLatin1Char(' ') + kreuze.join(QLatin1Char(','))));
        }
        QVERIFY(verbal >= 12);
        // Religion: no grade for a pupil who is not taught it, on the card as in the grade collection.
        int ohne = 0;
        for (db::Rows q = s.db().query(QStringLiteral("SELECT s.Religion, z.Zeugnisdaten FROM Zeugnisse z JOIN Schueler s ON "
                                                      "s.ID = z.SchuelerID WHERE z.Stufe >= 3"));
             q.next();) {
            wp::Document doc;
            QVERIFY(wp::load(doc, q.value(1).toByteArray()));
            const QString note = wp::fieldText(doc, QStringLiteral("Note_RE@zeugnis")).value_or(QString());
            if (q.value(0).toString() == u"EV" || q.value(0).toString() == u"RK") {
                QVERIFY2(NoteToInt(note) >= 1, qPrintable(note));
            } else {
                ++ohne;
                QCOMPARE(note, QStringLiteral("---"));
            }
        }
        QVERIFY(ohne >= 2);
    }

    // The sample conduct modules are the state's sentences: the grade a module stands for
    // is read back from its text in the overview, the presentation and the lists.
    void verhaltensbausteine()
    {
        int gefunden = 0;
        for (const TZLTextbaustein &m : MusterTextbausteine()) {
            if (m.Code.size() != 3 || !(m.Code.startsWith(QLatin1String("AV")) || m.Code.startsWith(QLatin1String("SV"))))
                continue;
            ++gefunden;
            QCOMPARE(VerhaltenToNote(m.Code.left(2), m.Text, 1), m.Code.right(1));
        }
        QCOMPARE(gefunden, 10);
    }

    // A date the school has not set yet prints as a line to fill in, not as a gap in its sentence.
    void offeneTermine_data() { addEngineRows(); }
    void offeneTermine()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(where(), QStringLiteral("Musterschule"));
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        s.db().exec(QStringLiteral("DELETE FROM Einstellungen WHERE Name IN ('Unterrichtsbeginn', 'Elternsprechtag')"));
        QCOMPARE(MusterZeugnisseAnlegen(s.db(), QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Halbjahr.kvz")).Fehler, 0);
        wp::Document karte;
        QVERIFY(wp::load(karte, s.db().scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse ORDER BY ID")).toByteArray()));
        for (const char *feld : {"WiederbeginnUnterricht@zeugnis", "Elternsprechtag@zeugnis"})
            QCOMPARE(wp::fieldText(karte, QLatin1String(feld)).value_or(QString()), QStringLiteral("__________"));
        QCOMPARE(wp::fieldText(karte, QStringLiteral("Ausstellungsort@zeugnis")).value_or(QString()), QStringLiteral("Musterstadt"));
    }
};

KV_TEST_MAIN(TestMustervorlagen)
#include "tst_mustervorlagen.moc"
