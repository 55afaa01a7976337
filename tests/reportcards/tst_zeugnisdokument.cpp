// The report-card document without windows: merge passes, carrying entries,
// grade-collection rows, the repository, the print rules and the page painter.

#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QPainter>
#include <QTextTable>

using namespace kvtest;

namespace {
// A missing field yields the marker "<fehlt>" rather than an empty string, so a comparison with
// QString() passes only when the field exists and is really empty.
QString feld(const wp::Document &doc, const QString &name)
{
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}

// A check-box table with the given states.
void ankreuztabelle(wp::Builder &b, const QString &name, const QList<bool> &states)
{
    // One row with a column per state, so the list index is also the cell index and the order of
    // the boxes in the document.
    b.table(1, int(states.size()), name);
    for (int i = 0; i < states.size(); ++i)
        b.cell(0, i).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"),
                             states.at(i) ? QStringLiteral("true") : QStringLiteral("false")});
    b.endTable();
}

// Gathers the stored state of each box as the text "true" or "false". Tables sharing the name are
// joined into one list in document order, and an unknown name gives an empty list, so a failed
// renaming shows up as a mismatch.
QStringList zustaende(const wp::Document &doc, const QString &tabelle)
{
    QStringList out;
    for (QTextTable *t : wp::tablesNamed(doc, tabelle))
        for (const wp::ObjectRef &r : wp::textObjects(t))
            out << r.object.parameter;
    return out;
}

// Counts the dark pixels of one image row, with x0 included and x1 excluded. The row comes before
// the columns in the argument list. A pixel is dark when its grey value is below 128, which keeps
// pale smoothing at the edges out of the count. The range must lie inside the image, since nothing
// is clipped here.
int dunkel(const QImage &img, int y, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += qGray(img.pixel(x, y)) < 128;
    return n;
}
} // namespace

// Each private slot is a test run by Qt Test, and a slot with a twin ending in "_data" runs once
// per row of that twin. The documents are built in memory by each test, but gZeugnis and gSchueler
// are shared, and values written there stay set for the tests that follow.
class TestZeugnisDokument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test; fuellen() writes through the global objects and so
        // depends on this set-up having been done.
        ZLZeugnisInit();
        ZLSchuleInit();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase().
        ZLSchuleFinalize();
        ZLZeugnisFinalize();
    }

    // Stepping back from a first half-year crosses into the school year before, while stepping
    // back from a second one stays in the same year: 2023/2024, 1 becomes 2022/2023, 2.
    void halbjahre()
    {
        QString sj;
        int hj = 0;
        VorHalbjahr(QStringLiteral("2023/2024"), 1, sj, hj);
        QCOMPARE(sj, QStringLiteral("2022/2023"));
        QCOMPARE(hj, 2);
        VorHalbjahr(QStringLiteral("2024/2025"), 2, sj, hj);
        QCOMPARE(sj, QStringLiteral("2024/2025"));
        QCOMPARE(hj, 1);
        // The number of a school year is the year it starts in; text without a number gives 0
        // instead of an error.
        QCOMPARE(SchuljahrZahl(QStringLiteral("2023/2024")), 2023);
        QCOMPARE(SchuljahrZahl(QStringLiteral("ab/cd")), 0);
    }

    // Routing of the fill pass, the carrier winning when not empty, the window's own answers.
    void fuellen()
    {
        // The fill pass reads these globals, so they have to be set before ZeugnisDatenFuellen()
        // runs.
        gZeugnis->Klasse = QStringLiteral("4b");
        gSchueler->Name = QStringLiteral("\u0141ukasz");
        wp::Document doc;
        wp::Builder b(doc);
        // Two spellings of a scope are covered: in front with a dot, as here, and behind with "@",
        // as in "Name@schueler". The next two fields have no scope and must keep their text.
        b.field(QStringLiteral("zeugnis.Klasse"), QStringLiteral("x")).paragraph();
        b.field(QStringLiteral("Klasse"), QStringLiteral("ohne")).paragraph();
        b.field(QStringLiteral("Feld"), QStringLiteral("Platzhalter")).paragraph();
        b.field(QStringLiteral("Name@schueler")).paragraph();
        // A further "@x" makes the field name distinct while the data name stays Note_DE, so both
        // fields must receive the same value.
        b.field(QStringLiteral("Note_DE@zeugnis@x")).text(QStringLiteral(" / ")).field(QStringLiteral("Note_DE@zeugnis"));
        b.paragraph().field(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Vorlage"));
        b.paragraph().field(QStringLiteral("Fach_FS1@zeugnis"));
        // A scope the pass does not fill: the text stays, and this is not reported as an error.
        b.paragraph().field(QStringLiteral("Name@brief"), QStringLiteral("bleibt"));
        TFormularDaten carrier;
        carrier.AddData(QStringLiteral("Note_DE"), QStringLiteral("3"));
        carrier.AddData(QStringLiteral("Note_DE"), QStringLiteral("5")); // the first occurrence wins
        // Present but empty. Such an entry must not wipe the text of the template, so "Vorlage" is
        // expected afterwards.
        carrier.AddData(QStringLiteral("Text_Bemerkungen"), QString());
        QStringList fehler;
        ZeugnisDatenFuellen(
            doc, carrier,
            [](const QString &daten, const QString &) -> std::optional<QString> {
                // Nothing is carried for this name, so the answer given here reaches the field.
                if (daten == QLatin1String("Fach_FS1"))
                    return QStringLiteral("Englisch");
                if (daten == QLatin1String("Note_DE"))
                    return QStringLiteral("1"); // the carried value still wins
                // No answer, which is different from an empty answer: the field is then left to
                // the other sources or keeps its text.
                return std::nullopt;
            },
            &fehler);
        QVERIFY(fehler.isEmpty());
        QCOMPARE(feld(doc, QStringLiteral("zeugnis.Klasse")), QStringLiteral("4b"));
        QCOMPARE(feld(doc, QStringLiteral("Klasse")), QStringLiteral("ohne"));
        QCOMPARE(feld(doc, QStringLiteral("Feld")), QStringLiteral("Platzhalter"));
        QCOMPARE(feld(doc, QStringLiteral("Name@schueler")), QStringLiteral("\u0141ukasz"));
        QCOMPARE(feld(doc, QStringLiteral("Note_DE@zeugnis@x")), QStringLiteral("3"));
        QCOMPARE(feld(doc, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("3"));
        QCOMPARE(feld(doc, QStringLiteral("Text_Bemerkungen@zeugnis")), QStringLiteral("Vorlage"));
        QCOMPARE(feld(doc, QStringLiteral("Fach_FS1@zeugnis")), QStringLiteral("Englisch"));
        QCOMPARE(feld(doc, QStringLiteral("Name@brief")), QStringLiteral("bleibt"));

        // A failing answer keeps the field's text and is reported.
        fehler.clear();
        // The carrier is empty this time, so nothing can stand in for the callback's answer. The
        // field still holds "Englisch" from the first pass, which shows that the exception is
        // caught for that field and does not blank it.
        ZeugnisDatenFuellen(
            doc, TFormularDaten(),
            [](const QString &daten, const QString &) -> std::optional<QString> {
                if (daten == QLatin1String("Fach_FS1"))
                    throw std::runtime_error("kaputt");
                return std::nullopt;
            },
            &fehler);
        QCOMPARE(fehler.size(), 1);
        QCOMPARE(feld(doc, QStringLiteral("Fach_FS1@zeugnis")), QStringLiteral("Englisch"));
    }

    // Reading an old card and carrying it into a new template, "TBL" tables included.
    void uebertragen()
    {
        wp::Document alt;
        {
            wp::Builder b(alt);
            // The blanks around the value are dropped on reading, so the carrier holds "2".
            b.field(QStringLiteral("Note_MA@zeugnis"), QStringLiteral(" 2 ")).paragraph();
            // Pupil data belongs to another scope and is not carried over; the new card takes it
            // from the pupil's record instead.
            b.field(QStringLiteral("Name@schueler"), QStringLiteral("nicht getragen")).paragraph();
            b.field(QStringLiteral("Zeugnis.Art"), QStringLiteral("Gross")).paragraph(); // scope compared exactly
            // Five boxes here against three in the new template, to show what happens when the
            // sizes differ.
            ankreuztabelle(b, QStringLiteral("AKTB_Wahl"), {true, false, true, true, false});
            // Two tables with the same name can only be told apart by their position, which is why
            // the passes number them: the first becomes AKTB_Nr0, the second AKTB_Nr1.
            ankreuztabelle(b, QStringLiteral("TBL"), {true});
            ankreuztabelle(b, QStringLiteral("TBL"), {false, true});
        }
        TFormularDaten carrier;
        // Reading also changes the old document, since the numbered names are written into it; the
        // check on AKTB_Nr1 below looks at "alt" itself.
        ZeugnisDatenLesen(alt, carrier);
        QCOMPARE(carrier.GetData(QStringLiteral("Note_MA")), QStringLiteral("2"));
        QCOMPARE(carrier.GetData(QStringLiteral("Name")), QString());
        QCOMPARE(carrier.GetData(QStringLiteral("Art")), QString());
        QCOMPARE(wp::tablesNamed(alt, QStringLiteral("AKTB_Nr1")).size(), 1);

        wp::Document neu;
        {
            wp::Builder b(neu);
            b.field(QStringLiteral("Note_MA@zeugnis")).paragraph();
            ankreuztabelle(b, QStringLiteral("AKTB_Wahl"), {false, false, false});
            ankreuztabelle(b, QStringLiteral("TBL"), {false});
            ankreuztabelle(b, QStringLiteral("TBL"), {false, false});
        }
        // The new template still has plain "TBL" tables at this point. They are numbered in the
        // same way during this call, and only then do their names match the carried ones.
        ZeugnisDatenUebernehmen(neu, carrier, {});
        QCOMPARE(feld(neu, QStringLiteral("Note_MA@zeugnis")), QStringLiteral("2"));
        // States are copied by position as far as the new table reaches: of true, false, true,
        // true, false the first three arrive and the last two are dropped.
        QCOMPARE(zustaende(neu, QStringLiteral("AKTB_Wahl")),
                 QStringList({QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("true")}));
        QCOMPARE(zustaende(neu, QStringLiteral("AKTB_Nr0")), QStringList{QStringLiteral("true")});
        QCOMPARE(zustaende(neu, QStringLiteral("AKTB_Nr1")),
                 QStringList({QStringLiteral("false"), QStringLiteral("true")}));
        // The new names stay in the stored document.
        wp::Document wieder;
        // Saving and loading again proves that the numbering is part of the stored form and not
        // just of the document in memory.
        QVERIFY(ZeugnisDokumentLaden(wieder, ZeugnisDokumentDaten(neu)));
        QCOMPARE(wp::tablesNamed(wieder, QStringLiteral("AKTB_Nr1")).size(), 1);
    }

    void kopf()
    {
        wp::Document doc;
        wp::Builder(doc).text(QStringLiteral("Text"));
        // The template brings its own first-page header, so the test can tell replacing from
        // appending.
        wp::Builder(doc, wp::Part::FirstHeader).text(QStringLiteral("Vorlagenkopf"));
        QVERIFY(ZeugniskopfEinsetzen(doc, TZeugniskopfArt::BeimDruck));
        // The whole header must equal the placeholder; any rest of "Vorlagenkopf" would fail the
        // comparison.
        QCOMPARE(doc.part(wp::Part::FirstHeader)->toPlainText(), QString::fromUtf8(ZeugniskopfPlatzhalter));
        wp::Document eigener;
        wp::Builder(eigener).bold(QStringLiteral("Grundschule Nord")).paragraph().field(QStringLiteral("Schulname1@schule"));
        // An own header is handed over as the text of a saved document. It replaces the
        // placeholder set just before, and its fields must arrive as fields, not as plain text, so
        // that a later fill pass can find them.
        QVERIFY(ZeugniskopfEinsetzen(doc, TZeugniskopfArt::Eigener, QString::fromUtf8(wp::save(eigener))));
        QVERIFY(doc.part(wp::Part::FirstHeader)->toPlainText().startsWith(QStringLiteral("Grundschule Nord")));
        QVERIFY(wp::fieldExists(doc, QStringLiteral("Schulname1@schule")));
        // An own header that cannot be read leaves the document as it is.
        QVERIFY(!ZeugniskopfEinsetzen(doc, TZeugniskopfArt::Eigener, QString()));
        QVERIFY(doc.part(wp::Part::FirstHeader)->toPlainText().startsWith(QStringLiteral("Grundschule Nord")));
    }

    // Repository and grade-collection rows on both engines.
    void repositoryUndNotensammlung_data() { addEngineRows(); }
    // Runs from stored card to stored card: insert a card and its collection rows, find and load
    // the card, merge the rows, write it back and read it again. The names and texts use letters
    // beyond Latin-1, so a wrong encoding on either engine would show.
    void repositoryUndNotensammlung()
    {
        KV_PUPILS_DB(s);
        const int pid = s.pupil(QStringLiteral("\u015Eahin"), QStringLiteral("Ay\u015Fe"), QStringLiteral("7a"));
        wp::Document doc;
        {
            wp::Builder b(doc);
            // The same name twice in one paragraph: the merge has to reach every occurrence and
            // not stop at the first.
            b.field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("4")).text(QStringLiteral(" ")).field(QStringLiteral("Note_DE@zeugnis"));
            // Shares the code FTGE with the field below but has the prefix of a grade. The FTGE
            // row must clear the days field and leave this one alone.
            b.paragraph().field(QStringLiteral("Note_FTGE@zeugnis"), QStringLiteral("bleibt"));
            b.paragraph().field(QStringLiteral("FTGE@zeugnis"), QStringLiteral("9"));
            // The remark of a collection row goes to the bookmark "A_" plus the code, not to a
            // field.
            b.paragraph().bookmark(QStringLiteral("A_DE"), QStringLiteral("alt"));
            b.paragraph().field(QStringLiteral("Text_DE@zeugnis"));
        }
        const int zid = int(s.db().insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, MLock, Zeugnisdaten) "
                           "VALUES (:P, '2024/2025', 1, 'KVZ', NULL, :D)"),
            {{QStringLiteral("P"), pid}, {QStringLiteral("D"), wp::save(doc)}}));
        // Inserts a row for the pupil in the first half of 2024. The school year is stored here as
        // the number of its first year, while the card holds "2024/2025", so the merge has to
        // convert one to the other. The text is bound as UTF-8 bytes.
        auto row = [&](const char *kz, const QVariant &note, const QString &anm = QString(), const QString &text = QString()) {
            s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Anmerkung, Text) "
                                       "VALUES (:P, 2024, 1, :K, :N, :A, :T)"),
                        {{QStringLiteral("P"), pid}, {QStringLiteral("K"), QLatin1String(kz)}, {QStringLiteral("N"), note},
                         {QStringLiteral("A"), anm}, {QStringLiteral("T"), text.toUtf8()}});
        };
        // The collection holds one entry per code whatever its case and blanks: a
        // second one under "DE" is refused, and a code with a blank after it (as an
        // older machine stored it) reaches the same field.
        row("DE ", QStringLiteral("2"), QStringLiteral("*1)"), QStringLiteral("liest fl\u00FCssig\r\nschreibt sauber\r\n"));
        // A row without a grade still counts: it empties the field FTGE, which held "9".
        row("FTGE", QString());
        QVERIFY_THROWS_EXCEPTION(db::Error, row("de", QStringLiteral("3")));
        // Same pupil, same code, one year earlier. If the year were ignored, this 6 could replace
        // the 2.
        s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:P, 2023, 1, 'DE', '6')"),
                    {{QStringLiteral("P"), pid}});

        TZeugnisRepository repo(s.db());
        const auto z = repo.findBySidSjHj(pid, QStringLiteral("2024/2025"), 1);
        QVERIFY(z);
        QCOMPARE(z->ID, zid);
        // The lock column was inserted as NULL, which has to read as not locked.
        QVERIFY(!z->MLock);
        QVERIFY(!repo.findBySidSjHj(pid, QStringLiteral("2024/2025"), 2));

        wp::Document karte;
        // Keep the bytes exactly as read; schreiben() wants them next to the changed card.
        const QByteArray gelesen = repo.loadDocumentData(zid);
        QVERIFY(ZeugnisDokumentLaden(karte, gelesen));
        // The result is 2 for the two rows DE and FTGE, although five places change: two grade
        // fields, one text, one bookmark and the days field.
        QCOMPARE(NotensammlungEinfuegen(s.db(), karte, pid, QStringLiteral("2024/2025"), 1), 2);
        QCOMPARE(wp::fieldText(karte, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("2"));
        // Looks at the second Note_DE field by its index, because a search by name gives only one
        // value.
        QCOMPARE(wp::fields(karte).at(1).plainText(), QStringLiteral("2"));
        QCOMPARE(feld(karte, QStringLiteral("Note_FTGE@zeugnis")), QStringLiteral("bleibt"));
        QCOMPARE(feld(karte, QStringLiteral("FTGE@zeugnis")), QString());
        // The Windows line ends become plain ones, and the line break at the end is dropped so
        // that no empty line is left on the card.
        QCOMPARE(feld(karte, QStringLiteral("Text_DE@zeugnis")), QStringLiteral("liest fl\u00FCssig\nschreibt sauber"));
        QCOMPARE(BookmarkGetText(karte, QStringLiteral("A_DE"), false), QStringLiteral("*1)"));

        FieldSetText(karte, QStringLiteral("Text_DE@zeugnis"), QStringLiteral("\u015Eahin \u0141ukasz"));
        QString fehler;
        QVERIFY(repo.schreiben(zid, gelesen, karte).geschrieben());
        wp::Document wieder;
        QVERIFY(ZeugnisDokumentLaden(wieder, repo.loadDocumentData(zid)));
        QCOMPARE(feld(wieder, QStringLiteral("Text_DE@zeugnis")), QStringLiteral("\u015Eahin \u0141ukasz"));

        // Never an empty document, never a missing row.
        const QByteArray vorher = repo.loadDocumentData(zid);
        wp::Document leer;
        const TKartenSchreibErgebnis ohneDokument = repo.schreiben(zid, vorher, leer);
        QCOMPARE(ohneDokument.status, TKarteSchreiben::Ungueltig);
        QVERIFY(!ohneDokument.Grund.isEmpty());
        // No row has this number, and writing must report that instead of quietly changing
        // nothing.
        QCOMPARE(repo.schreiben(zid + 100, vorher, karte).status, TKarteSchreiben::Fehlt);
        // Neither refused write may have touched the stored card, so it is compared byte for byte.
        QCOMPARE(repo.loadDocumentData(zid), vorher);
        // A damaged text is no document.
        QVERIFY(!ZeugnisDokumentLaden(wieder, QByteArray("kein Dokument"), &fehler));
        // "wieder" held a complete card before the failed load; it must end up empty so that no
        // caller goes on with the old content.
        QVERIFY(wieder.isEmpty());
    }

    // The column "einstellung" is a keyword that druckregeln() turns into settings; an empty one
    // means the basic settings with cancelling on. One row can therefore test only one keyword.
    void druckregeln_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("einstellung");
        QTest::addColumn<QString>("gedruckt");
        QTest::newRow("grade in words") << "Note_DE@zeugnis" << "2" << "NotenAlsText" << "gut";
        // Words appear here without NotenAlsText, because the kind of card is "AB" and its own
        // switch is on.
        QTest::newRow("grade on leaving certificate") << "Note_DE@zeugnis" << "2" << "AB" << "gut";
        QTest::newRow("grade as digit") << "Note_DE@zeugnis" << "2" << "" << "2";
        // Only whole grades have a word; a value with a decimal part stays in digits.
        QTest::newRow("decimal grade") << "Note_DE@zeugnis" << "2,5" << "NotenAlsText" << "2,5";
        QTest::newRow("empty grade") << "Note_MA@zeugnis" << " " << "" << "- / -";
        QTest::newRow("empty text") << "Text_DE@zeugnis" << "" << "" << "- kein Eintrag -";
        // Blanks count as an entry in a text field, unlike in a grade field, where a single blank
        // is cancelled as empty.
        QTest::newRow("blank text") << "Text_DE@zeugnis" << "  " << "" << "  ";
        // The promotion remark is exempt from cancelling: an empty one stays empty, although its
        // name starts like any other text field.
        QTest::newRow("promotion remark") << "Text_Versetzungsvermerk@zeugnis" << "" << "" << "";
        QTest::newRow("empty days") << "FTGE@zeugnis" << "" << "" << "---";
        QTest::newRow("letter days") << "FTGE@zeugnis" << "x" << "" << "---";
        QTest::newRow("negative days") << "FTGE@zeugnis" << "-1" << "" << "---";
        // Zero is a real count and is printed; only values that are no count, such as "x", "-1" or
        // "-", turn into dashes.
        QTest::newRow("zero days") << "FTG@zeugnis" << "0" << "" << "0";
        QTest::newRow("half days") << "FTG@zeugnis" << "2,5" << "" << "2,5";
        QTest::newRow("no days as dashes") << "FTGUE@zeugnis" << "-" << "" << "---";
        // The rules apply to fields of the scope "zeugnis" alone, so these three empty fields are
        // not cancelled.
        QTest::newRow("no scope") << "Note_DE" << "" << "" << "";
        QTest::newRow("other scope") << "Note_DE@schueler" << "" << "" << "";
        QTest::newRow("placeholder") << "Feld" << "" << "" << "";
        QTest::newRow("subject") << "Fach_WPF1@zeugnis" << "" << "" << "- / -";
        QTest::newRow("learning field no") << "Nr_LF0@zeugnis" << "" << "" << "---";
        QTest::newRow("learning field name") << "Bezeichnung_LF0@zeugnis" << "" << "" << "- / -";
        QTest::newRow("end mark in field") << "Text_DE@zeugnis" << "gut" << "Absatz" << "gut  \u2022/\u2022";
        // A cancelled text gets no end mark, since there is no entry to close.
        QTest::newRow("end mark, empty text") << "Text_DE@zeugnis" << "" << "Absatz" << "- kein Eintrag -";
        QTest::newRow("cancelling off") << "Note_MA@zeugnis" << "" << "aus" << "";
        // A grade that prints as nothing leaves a box as open as an empty one.
        QTest::newRow("dashes, no religious education") << "Note_RE@zeugnis" << "---" << "" << "- / -";
        QTest::newRow("dashes in words") << "Note_RE@zeugnis" << " -- " << "NotenAlsText" << "- / -";
        QTest::newRow("dashes, abbreviations") << "Note_RE@zeugnis" << "---" << "Kuerzel" << "- / -";
        // The typed dashes vanish even when nothing is put in their place.
        QTest::newRow("dashes, cancelling off") << "Note_RE@zeugnis" << "---" << "aus" << "";
        // Abbreviations as read with the settings, looked up like in the school.
        QTest::newRow("abbreviation") << "Note_DE@zeugnis" << "BE" << "Kuerzel" << "befreit";
        // Blanks and the sign are removed and the letter case is ignored before the lookup, so "
        // be+ " finds the key "be".
        QTest::newRow("abbreviation, sign and blanks") << "Note_DE@zeugnis" << " be+ " << "Kuerzel" << "befreit";
        // Digits are looked up too when the table has them: "7" is a key, whereas the "2" in the
        // next row is not and stays a grade.
        QTest::newRow("abbreviation beyond the grades") << "Note_DE@zeugnis" << "7" << "Kuerzel" << "nicht teilgenommen";
        QTest::newRow("grade, not abbreviated") << "Note_DE@zeugnis" << "2" << "Kuerzel" << "2";
        QTest::newRow("unknown abbreviation") << "Note_DE@zeugnis" << "XY" << "Kuerzel" << "XY";
    }
    void druckregeln()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, einstellung);
        QFETCH(QString, gedruckt);
        TDruckregeln r;
        r.NotenAlsText = einstellung == QLatin1String("NotenAlsText");
        // Always on, but without effect unless the card is of the kind "AB"; the row "grade as
        // digit" shows that.
        r.NotenAlsTextABZeugnis = true;
        r.ZeugnisArt = einstellung == QLatin1String("AB") ? QStringLiteral("AB") : QString();
        r.ATextEndeZeichen = r.Absatz = einstellung == QLatin1String("Absatz");
        r.EntwertungLeerfelder = einstellung != QLatin1String("aus");
        if (einstellung == QLatin1String("Kuerzel"))
            r.Notenkuerzel = QHash<QString, QString>{{QStringLiteral("be"), QStringLiteral("befreit")},
                                                     {QStringLiteral("7"), QStringLiteral("nicht teilgenommen")}};
        // No value from the rule means that the field prints as it is, so the original text is
        // used then. Rows with equal text and result accept either answer.
        QCOMPARE(DruckregelText(name, text, r).value_or(text), gedruckt);
    }

    // Grades in words only on a card of grades 1 to 6, by the card's own scale: a
    // points card prints every grade as its number, a plain "1" there too, whatever
    // its values look like; a value between two grades prints as typed, a tendency
    // sign of a single grade goes; an absence that is no count is cancelled, never
    // refused as a grade.
    void worteNachSkala_data()
    {
        QTest::addColumn<bool>("punkte");
        // Three grades joined by commas and split again below, so a grade with a decimal comma
        // cannot be used in this column.
        QTest::addColumn<QString>("noten"); // DE, MA, KU
        QTest::addColumn<QString>("gedruckt");
        QTest::newRow("grades") << false << "2,1,3-" << "gut,sehr gut,befriedigend";
        QTest::newRow("points") << true << "12,1,9" << "12,1,9";
        // The leading zero must survive, so points are passed on as typed text and not converted
        // to a number and back.
        QTest::newRow("low points") << true << "05,02,1" << "05,02,1";
        QTest::newRow("points that look like grades") << true << "2,6,5" << "2,6,5";
        QTest::newRow("between two grades") << false << "2-3,1-2,5-2" << "2-3,1-2,5-2";
        QTest::newRow("between two grades, blanks") << false << "2 - 3,3+,4-" << "2 - 3,befriedigend,ausreichend";
    }
    void worteNachSkala()
    {
        QFETCH(bool, punkte);
        QFETCH(QString, noten);
        QFETCH(QString, gedruckt);
        const QStringList n = noten.split(QLatin1Char(','));
        wp::Document doc;
        // The days field holds "keine" in every row, which tests on both scales that a word in
        // place of a count is cancelled without landing in the list of refused fields.
        wp::Builder(doc)
            .field(QStringLiteral("Note_DE@zeugnis"), n.at(0))
            .paragraph()
            .field(QStringLiteral("Note_MA@zeugnis"), n.at(1))
            .paragraph()
            .field(QStringLiteral("Note_KU@zeugnis"), n.at(2))
            .paragraph()
            .field(QStringLiteral("FTG@zeugnis"), QStringLiteral("keine"));
        TDruckregeln r;
        r.NotenAlsText = true;
        r.Skala = punkte ? TSkala::Punkte : TSkala::Noten;
        QStringList abgelehnt;
        QVERIFY(DruckregelnAnwenden(doc, r, abgelehnt) >= 0);
        // On failure the refused entries are printed, one per line.
        QVERIFY2(abgelehnt.isEmpty(), qPrintable(abgelehnt.join(QLatin1Char('\n'))));
        QCOMPARE(QStringList({feld(doc, QStringLiteral("Note_DE@zeugnis")), feld(doc, QStringLiteral("Note_MA@zeugnis")),
                              feld(doc, QStringLiteral("Note_KU@zeugnis"))})
                     .join(QLatin1Char(',')),
                 gedruckt);
        QCOMPARE(feld(doc, QStringLiteral("FTG@zeugnis")), QStringLiteral("---"));
    }

    // Without paragraphs in text fields, the end mark goes to the end of the field's paragraph.
    void textendeImAbsatz()
    {
        wp::Document doc;
        wp::Builder(doc).text(QStringLiteral("Deutsch: ")).field(QStringLiteral("Text_DE@zeugnis"), QStringLiteral("gut"))
            .text(QStringLiteral(" (Klasse 4)")).paragraph().field(QStringLiteral("Text_MA@zeugnis"));
        TDruckregeln r;
        r.ATextEndeZeichen = true;
        QStringList abgelehnt;
        DruckregelnAnwenden(doc, r, abgelehnt);
        // Fields leave object replacement characters (U+FFFC) in the text of the block, and these
        // are removed before comparing. The mark stands behind "(Klasse 4)", at the end of the
        // paragraph and not directly behind the field.
        QCOMPARE(doc.body()->firstBlock().text().remove(QChar(0xFFFC)),
                 QStringLiteral("Deutsch: gut (Klasse 4) \u2022/\u2022"));
        // The field keeps its bare text; the mark was added to the paragraph only.
        QCOMPARE(feld(doc, QStringLiteral("Text_DE@zeugnis")), QStringLiteral("gut"));
        QCOMPARE(feld(doc, QStringLiteral("Text_MA@zeugnis")), QStringLiteral("- kein Eintrag -"));
    }

    // Paints onto an A4 image and probes single pixels. Probes sit two or three pixels off the
    // computed edges, so rounding from centimetres to pixels does not decide the result.
    void seitenmaler()
    {
        CaseFolder dir;
        QImage rot(30, 30, QImage::Format_RGB32);
        rot.fill(Qt::red);
        // Stored as "Bild.PNG", while the document variable asks for "bild.png" in a different
        // folder.
        QVERIFY(rot.save(dir.file(QStringLiteral("Bild.PNG"))));

        wp::Document doc;
        // Behind the name come left, top, width and height in hundredths of a centimetre:
        // 1500;2400;300;300 covers 15 to 18 cm across and 24 to 27 cm down.
        doc.setVariable(QStringLiteral("HG"), QStringLiteral("../../irgendwo/bild.png;1500;2400;300;300"));
        doc.setVariable(QStringLiteral("RM4"), QStringLiteral("200;150;100;150"));
        const int dpi = 100;
        // A4 in twips, 1440 to the inch: 11906 / 1440 * 100 gives about 827 pixels in width, and
        // 16838 about 1169 in height.
        const QSize a4(wp::units::twipsToPixels(11906, dpi), wp::units::twipsToPixels(16838, dpi));
        // Paints one fresh white page per call. The document is captured by reference, so
        // variables removed between two calls take effect in the next one.
        auto malen = [&](const TSeitenmaler &m, wp::PaintTarget ziel) {
            QImage img(a4, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            wp::PagePaintInfo info;
            info.painter = &p;
            info.pageRect = img.rect();
            info.xRes = info.yRes = dpi;
            info.target = ziel;
            info.document = &doc;
            m.paint(info);
            return img;
        };
        auto px = [dpi](double cm) { return wp::units::cmToPixels(cm, dpi); };
        TSeitenmaler m;
        m.Bilderordner = dir.path();
        const QImage img = malen(m, wp::PaintTarget::Screen);
        // Only the base name counts, found whatever its letter case.
        QCOMPARE(ZeugnisBildDatei(doc.variable(QStringLiteral("HG")), QString(), dir.path()),
                 dir.file(QStringLiteral("Bild.PNG")));
        QCOMPARE(img.pixelColor(px(15) + 2, px(24) + 2), QColor(Qt::red));
        QCOMPARE(img.pixelColor(px(18) - 2, px(27) - 2), QColor(Qt::red));
        QCOMPARE(img.pixelColor(px(15) - 3, px(24) + 2), QColor(Qt::white));
        // The frame of "RM4": 2 cm left, 1 cm right, 1.5 cm top and bottom.
        QVERIFY(qGray(img.pixel(px(2), a4.height() / 2)) < 128);
        // Measured from the last pixel column, width - 1, and not from the width itself, which
        // would lie outside the image.
        QVERIFY(qGray(img.pixel(a4.width() - 1 - px(1), a4.height() / 2)) < 128);
        QVERIFY(qGray(img.pixel(a4.width() / 2, px(1.5))) < 128);
        // Three pixels further in, the page is light again, so the frame is a thin line and not a
        // filled area.
        QVERIFY(qGray(img.pixel(px(2) + 3, a4.height() / 2)) > 128);

        // The user's page frame: thick on paper, thin on screen.
        doc.removeVariable(QStringLiteral("RM4"));
        // With both variables gone, the dark pixels counted below can only come from the user's
        // frame.
        doc.removeVariable(QStringLiteral("HG"));
        m.Rahmen = true;
        m.RahmenBreite = 6;
        const int y = a4.height() / 2;
        // The row is taken at half height and only its first 2 cm are counted, so the left side of
        // the frame alone is measured: 100 / 10 = 10 pixels on paper, a single one on screen.
        QCOMPARE(dunkel(malen(m, wp::PaintTarget::Pdf), y, 0, px(2)), dpi / 10);
        QCOMPARE(dunkel(malen(m, wp::PaintTarget::Screen), y, 0, px(2)), 1);
        // Switched off again, because the frame would add dark pixels to the overprint checks.
        m.Rahmen = false;

        // Overprints: a picture for the three kinds, upright text for any other.
        m.Aufdruck = QStringLiteral("Zwischenzeugnis");
        QImage zz = malen(m, wp::PaintTarget::Pdf);
        // The picture lies in a narrow strip at the left edge: there is ink 3 cm down, and at 6 cm
        // the strip is clear again.
        QVERIFY(dunkel(zz, px(3), px(0.6), px(1.6)) > 0);
        QCOMPARE(dunkel(zz, px(6), 0, px(3)), 0);
        // A null image tells that there is no picture for this wording; the painter then writes
        // the words as text.
        QVERIFY(AufdruckBild(QStringLiteral("Entwurf")).isNull());
        QCOMPARE(AufdruckBild(QStringLiteral("Zweitausfertigung")).size(), QSize(316, 1416));
        m.Aufdruck = QStringLiteral("Entwurf");
        QImage entwurf = malen(m, wp::PaintTarget::Pdf);
        QVERIFY(dunkel(entwurf, px(2), px(0.4), px(1.5)) > 0);
        // Everything right of 2 cm must stay white in this row, so the text runs along the left
        // edge and not across the page.
        QCOMPARE(dunkel(entwurf, px(2), px(2), a4.width()), 0);
    }
};

// The moc output has to be included after the class, because a class with Q_OBJECT that is defined
// in a source file gets its meta-object code only that way.
KV_TEST_MAIN(TestZeugnisDokument)
#include "tst_zeugnisdokument.moc"
