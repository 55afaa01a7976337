// Version-4 class files: the header and line reading, every format's line map
// into its built-in template, the pupil matching and the report-card rules of
// the import, files that are refused whole, and the window.

#include "core/ZLProg.h"
#include "exchange/ZLDatenImportKV4.h"
#include "exchange/fDatenImportKV4.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/TextDecode.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Pages.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "support/KV4Testdatei.h"
#include "support/ScriptedPresenter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace kvtest;

namespace {

// The standard record of the suite, with the date written as the files write it. The empty last
// member means no line is overridden; the half-year block then holds filler lines L0, L1 and so
// on, named after their offset in the block.
Person tom()
{
    return {QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("01.02.2012"), QStringLiteral("Celle"),
            QStringLiteral("m"), {}};
}

// The text of the first field of that name anywhere in the document.
QString feldText(const wp::Document &doc, const QString &name)
{
    for (const wp::Range &r : wp::fields(doc))
        if (r.name == name)
            return r.plainText();
    // A marker and not an empty string, so that a field missing from the document cannot pass for
    // a field that is there but empty.
    return QStringLiteral("<fehlt>");
}

// Fetches the stored card and loads it into doc, so the tests look at what the database holds and
// not at what the import had in memory. A card that does not load only gives a warning here; the
// test goes on.
void gespeichert(PupilsDB &s, int zid, wp::Document &doc)
{
    const QByteArray daten =
        s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), zid}})
            .toByteArray();
    if (!ZeugnisDokumentLaden(doc, daten))
        qWarning("stored report card does not load");
}

// The school database of the suite's engine row.
PupilsDB schule()
{
    return PupilsDB(globalServerRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
}

// An import with fixed school data. The current school year 2019/2020 decides how a file is
// treated: the tests use 2018/2019 for an older file. Counters and messages are read per run, so
// each run takes a new object, and s has to outlive it because the import works on its connection.
TKV4Import importer(PupilsDB &s)
{
    TKV4Import im(s.db());
    im.AktuellesSchuljahr = QStringLiteral("2019/2020");
    im.Schulname1 = QStringLiteral("Grundschule Am Walde");
    im.Ausstellungsort = QStringLiteral("Celle");
    return im;
}

} // namespace

// Some tests only read file contents built in memory (header, lines, damaged files); the others
// run a whole import into a database and check counters, messages and stored cards. The window
// comes last, on top of both. All rows repeat for each database engine.
class TestDatenImportKV4 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test runs on SQLite and on the server.
    void initTestCase_data() { addEngineRows(); }
    void init() { KV_GLOBAL_ENGINE_ROW(); }
    void cleanup()
    {
        // Checked before the presenter is cleared, since clear() empties the record that the next
        // test or row starts from.
        QCOMPARE(presenter().problems(), QStringList());
        QCOMPARE(presenter().pendingAnswers(), 0);
        presenter().clear();
    }

    void kopf_data()
    {
        QTest::addColumn<QString>("schuljahrZeile");
        QTest::addColumn<QString>("halbjahrZeile");
        QTest::addColumn<QString>("schuljahr");
        QTest::addColumn<int>("halbjahr");
        QTest::addColumn<int>("code");
        // Files count half-years through, up to 4 in formats that hold two years. Odd ones are a
        // first half-year and even ones a second, so 3 gives code 1. Two-digit years are filled up
        // to four digits.
        QTest::newRow("kurz") << "05/06" << "3" << "2005/2006" << 3 << 1;
        QTest::newRow("Leerzeichen") << "2005 / 2006" << "2" << "2005/2006" << 2 << 2;
        QTest::newRow("vollständig") << "2005/2006" << "1" << "2005/2006" << 1 << 1;
        QTest::newRow("gemischt") << "2005/06" << "4" << "2005/2006" << 4 << 2;
        // A line that is no number reads as 0, and 0 is even, so the code comes out as 2. The code
        // alone therefore does not show that the half-year was unreadable; the import has to look
        // at the half-year itself, and refuses such a file.
        QTest::newRow("Halbjahr keine Zahl") << "2005/2006" << "x" << "2005/2006" << 0 << 2;
    }
    void kopf()
    {
        QFETCH(QString, schuljahrZeile);
        QFETCH(QString, halbjahrZeile);
        // No pupils are passed: the header has to be readable without a single record behind it.
        const TKV4Datei d = datei(kv4(kZ34, QStringLiteral("4b"), schuljahrZeile, halbjahrZeile, 1, {}));
        QTEST(d.aSchuljahr, "schuljahr");
        QTEST(d.aHalbjahr, "halbjahr");
        QTEST(d.HalbjahrCode(), "code");
        QCOMPARE(d.aKlasse, QStringLiteral("4b"));
        QCOMPARE(d.aStufe, 4);
        QCOMPARE(d.aSchulform, QStringLiteral("GS"));
        QCOMPARE(d.aFormular, QStringLiteral("KV4GS34"));
        QCOMPARE(d.aAusstellungsdatumStr, QStringLiteral("15.07.2020"));
    }

    // Runs of lines, number lines and the gender line as the record reader takes them.
    void zeilen_data()
    {
        QTest::addColumn<QString>("geschlecht");
        QTest::addColumn<QString>("ftg");
        QTest::addColumn<QStringList>("avLauf"); // lines 13 to 17 of the block
        QTest::addColumn<QString>("erwartetGeschlecht");
        QTest::addColumn<QString>("erwartetFtg");
        QTest::addColumn<QString>("erwartetAv");
        const QStringList leer{"", "", "", "", ""};
        // Each line of a run is trimmed, the paragraph sign is dropped and blank lines are left
        // out; the rest is joined with single spaces. "  gut ", "" and "arbeitet¶" become "gut
        // arbeitet".
        QTest::newRow("m, Zahl") << "m" << "3" << QStringList{"  gut ", "", "arbeitet¶", "", ""} << "M" << "3"
                                 << "gut arbeitet";
        QTest::newRow("w, 0") << "w" << "0" << leer << "W" << "0" << "";
        // Whatever is not m reads as W, and an empty number line reads as 0. Tabs are trimmed like
        // spaces, and the gap of two blank lines before c leaves only one space.
        QTest::newRow("x, leer") << "x" << "" << QStringList{"\ta\t", "b", "", "", "c"} << "W" << "0" << "a b c";
        // Text in a number line also reads as 0. The W for an empty gender line is only the
        // reader's result; zuordnung() checks that the import does not overwrite a known gender
        // with it.
        QTest::newRow("leer, Text") << "" << "abc" << leer << "W" << "0" << "";
    }
    void zeilen()
    {
        QFETCH(QString, geschlecht);
        QFETCH(QString, ftg);
        QFETCH(QStringList, avLauf);
        Person p = tom();
        p.geschlecht = geschlecht;
        // Offset 58 within the block is the FTG line of this format, the same one that
        // jedesFormat_data() lists for z34-V3.
        p.zeilen.insert(58, ftg);
        // Overrides the filler at offsets 13 to 17, so the text field holds only what the row
        // gives.
        for (int i = 0; i < avLauf.size(); ++i)
            p.zeilen.insert(13 + i, avLauf.at(i));
        const auto schueler = KV4SchuelerLesen(datei(kv4(kZ34, "4b", "2019/2020", "1", 1, {p})));
        // The reader returns nothing for a file it refuses, so this has to be checked before the
        // result is dereferenced below.
        QVERIFY(schueler);
        QCOMPARE(schueler->size(), 1);
        QTEST(schueler->first().Geschlecht, "erwartetGeschlecht");
        QTEST(schueler->first().Daten.GetData(QStringLiteral("FTG")), "erwartetFtg");
        QTEST(schueler->first().Daten.GetData(QStringLiteral("Text_Arbeitsverhalten")), "erwartetAv");
    }

    void laufBisHinterDasEnde()
    {
        TKV4Datei d;
        d.slImportDaten = {QStringLiteral("a"), QStringLiteral("b")};
        // The arguments are the first line and the number of lines. Lauf(1, 2) would need index 2,
        // but the list ends at index 1, and the result is empty rather than the "b" that is still
        // there.
        QCOMPARE(d.Lauf(0, 2), QStringLiteral("a b"));
        QCOMPARE(d.Lauf(1, 2), QString()); // one line past the end empties the whole run
    }

    // Each built-in template carries every field its line map and the header fill.
    void vorlagenTragenIhreFelder_data()
    {
        QTest::addColumn<QString>("formular");
        // The rows come from the table of formats itself, so a format added there is covered
        // without touching the test. Formats without a template have nothing to check and are
        // skipped.
        for (const TKV4Format &f : KV4Formate())
            if (!f.Formular.isEmpty())
                QTest::newRow(qPrintable(f.Formular)) << f.Formular;
    }
    void vorlagenTragenIhreFelder()
    {
        QFETCH(QString, formular);
        wp::Document doc;
        QVERIFY(LoadResourceDocument(doc, formular));
        QStringList namen;
        // Field names in the template carry a suffix, as in Name@schueler, while the line map
        // names the bare field. The name is split so the two can be compared.
        for (const wp::Range &r : wp::fields(doc))
            namen << SplitFieldName(r.name).Data;
        const QList<TKV4Feld> &plan = KV4Zeilenplan(formular);
        QVERIFY(!plan.isEmpty());
        // Gathers all missing names before comparing, so one failure lists every gap of the
        // template and not only the first.
        QStringList fehlen;
        for (const TKV4Feld &f : plan)
            if (!namen.contains(f.Name))
                fehlen << f.Name;
        // These fields are filled from the header, the pupil's data or the school, not from the
        // line map, so the plan does not list them and they have to be named here.
        for (const char *kopf : {"Schulname1", "Schulname2", "Schulname3", "Schulform", "Klasse", "Stufe",
                                 "Ausstellungsort", "Ausstellungsdatum", "Halbjahr", "Halbjahr12", "Schuljahr", "Name",
                                 "Vorname", "Geburtsort", "Geburtsdatum", "UnterschriftSL", "UnterschriftKL"})
            if (!namen.contains(QLatin1String(kopf)))
                fehlen << QLatin1String(kopf);
        QCOMPARE(fehlen, QStringList());
    }

    // Every format with a template: a file of that tag imports, and spot
    // lines of the chosen half-year's block land in the named fields.
    void jedesFormat_data()
    {
        // zSD is the number of lines of pupil data, zHJ the number of lines in each half-year
        // block, and anzHJ the number of such blocks. Offsets in ftgZeile and in the L names count
        // from the start of a block, beginning at 0.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("anzHJ");
        QTest::addColumn<int>("zSD");
        QTest::addColumn<int>("zHJ");
        QTest::addColumn<int>("halbjahr");
        QTest::addColumn<int>("ftgZeile");
        QTest::addColumn<QStringList>("erwartet"); // "Feld=Text"
        // Half-year 3 makes the reader skip two blocks first. Long texts are runs of lines:
        // offsets 50 to 57 all go into one field. FTGUE gets no number in this test and therefore
        // reads as 0.
        QTest::newRow("GS 1/2") << "z12-V3" << 4 << 15 << 65 << 3 << 63
                                << QStringList{"Text_Bemerkungen=L50 L51 L52 L53 L54 L55 L56 L57",
                                               "Text_Mathe=L40 L41 L42 L43 L44 L45 L46 L47 L48 L49", "FTGUE=0"};
        QTest::newRow("GS 3/4") << "z34-V3" << 4 << 15 << 60 << 2 << 58
                                << QStringList{"Note_DE=L0", "Fach_FS1=L12", "Text_AG=L23 L24 L25 L26 L27 L28 L29 L30"};
        // Runs may overlap: offsets 55 to 57 belong to Text_Bemerkungen and to
        // Text_Sozialverhalten here. That is how the line map of this format is laid out, so a
        // line must not be treated as used up after one field.
        QTest::newRow("HS") << "zHS-V2" << 2 << 10 << 60 << 2 << 35
                            << QStringList{"Kurs_MA=L30", "Note_TG=L24", "Text_BOM=L42 L43 L44",
                                           "Text_Bemerkungen=L50 L51 L52 L53 L54 L55 L56 L57",
                                           "Text_Sozialverhalten=L55 L56 L57 L58"};
        // The run for Text_Sozialverhalten ends at offset 59, the last line of a block of 60, so a
        // block length wrong by one would show here.
        QTest::newRow("RS") << "zRS-V2" << 2 << 10 << 60 << 1 << 48
                            << QStringList{"Note_WPF6=L23", "Fach_WPF1=L31", "Fach_WPF6=L36", "Kurs_EN=L28",
                                           "Text_Sozialverhalten=L57 L58 L59"};
        QTest::newRow("GY") << "zGY-V2" << 2 << 10 << 70 << 2 << 48
                            << QStringList{"Note_WF4=L30", "Fach_WF1=L40", "Fach_PF1=L32",
                                           "Text_Bemerkungen=L65 L66 L67 L68"};
        QTest::newRow("SoS 1-4") << "zSoS1-V3" << 4 << 15 << 65 << 4 << 63
                                 << QStringList{"Text_Bemerkungen=L50 L51 L52 L53 L54 L55 L56 L57 L58"};
        // Offset 0 serves both Note_DE and the run of Text_Arbeitsverhalten; as in the HS row, one
        // line can feed two fields.
        QTest::newRow("SoS 5-6") << "zSoS5-V3" << 4 << 15 << 60 << 1 << 38
                                 << QStringList{"Note_DE=L0", "Text_Arbeitsverhalten=L0 L1 L2 L3 L4", "Kurs_MA=L7",
                                                "Text_Deutsch=L10 L11 L12 L13 L14 L15 L16 L17 L18 L19"};
        QTest::newRow("SoS 7-10") << "zSoS7-V3" << 2 << 10 << 60 << 2 << 20
                                  << QStringList{"Text_Englisch=L19", "Kurs_RS=L27", "Note_AW=L11",
                                                 "Text_Sozialverhalten=L55 L56 L57 L58 L59"};
    }
    void jedesFormat()
    {
        QFETCH(QString, tag);
        QFETCH(int, anzHJ);
        QFETCH(int, zSD);
        QFETCH(int, zHJ);
        QFETCH(int, halbjahr);
        QFETCH(int, ftgZeile);
        QFETCH(QStringList, erwartet);
        Person p = tom();
        // The umlaut has to survive the file's encoding, the database and the stored card; it is
        // compared in the card below.
        p.name = QStringLiteral("Müller");
        // FTG is a number field and would read its filler line as 0. A real number shows that the
        // right offset was taken.
        p.zeilen.insert(ftgZeile, QStringLiteral("12"));
        // The half-year is passed twice: once as the text of the header line and once as a number
        // for the block that gets the filler. The year is given in its short form and has to be
        // stored as 2019/2020.
        const QByteArray inhalt = kv4({tag, anzHJ, 15, zSD, zHJ}, QStringLiteral("7a"), QStringLiteral("19/20"),
                                      QString::number(halbjahr), halbjahr, {p});
        const TKV4Datei d = datei(inhalt);

        PupilsDB s = schule();
        TKV4Import im = importer(s);
        QString fehler;
        QVERIFY2(im.Einlesen(d, {}, &fehler), qPrintable(fehler));
        QCOMPARE(im.AnzInsertSchueler, 1);
        QCOMPARE(im.AnzInsertZeugnis, 1);
        // The database started empty and one card was inserted, so no condition is needed to find
        // it.
        const int zid = s.value(QStringLiteral("SELECT ID FROM Zeugnisse")).toInt();
        // What is stored is the code 1 or 2, not the file's count: the GS 1/2 row with half-year 3
        // ends up as 1.
        QCOMPARE(s.value(QStringLiteral("SELECT Halbjahr FROM Zeugnisse")).toInt(), d.HalbjahrCode());
        QCOMPARE(s.value(QStringLiteral("SELECT Formulartyp FROM Zeugnisse")).toString(), QStringLiteral("KVZ"));
        QCOMPARE(s.value(QStringLiteral("SELECT Schuljahr FROM Zeugnisse")).toString(), QStringLiteral("2019/2020"));
        wp::Document doc;
        gespeichert(s, zid, doc);
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
            wp::PageRenderer(doc).renderPage(0, 60, wp::PaintTarget::Screen)
                .save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/kv4-%1.png").arg(tag));
        // Splits at the first equals sign; everything behind it is the expected text. The fields
        // looked up here are those of the card, hence the fixed suffix.
        for (const QString &e : std::as_const(erwartet)) {
            const QString feld = e.section(QLatin1Char('='), 0, 0);
            QCOMPARE(feldText(doc, feld + QStringLiteral("@zeugnis")), e.section(QLatin1Char('='), 1));
        }
        QCOMPARE(feldText(doc, QStringLiteral("FTG@zeugnis")), QStringLiteral("12"));
        QCOMPARE(feldText(doc, QStringLiteral("Name@schueler")), QStringLiteral("Müller"));
        QCOMPARE(feldText(doc, QStringLiteral("Geburtsdatum@schueler")), QStringLiteral("01.02.2012"));
        QCOMPARE(feldText(doc, QStringLiteral("Schulname1@schule")), QStringLiteral("Grundschule Am Walde"));
        // An even half-year closes the school year, so its card covers both halves.
        QCOMPARE(feldText(doc, QStringLiteral("Halbjahr12@zeugnis")),
                 halbjahr % 2 ? QStringLiteral("1.") : QStringLiteral("1. und 2."));
        QCOMPARE(feldText(doc, QStringLiteral("UnterschriftKL@zeugnis")),
                 QStringLiteral("Klassenlehrerin oder Klassenlehrer"));
    }

    // The school's own header replaces the template's on the first page, its fields merged too.
    void eigenerZeugniskopf()
    {
        PupilsDB s = schule();
        wp::Document kopf;
        // The header contains a field of its own, so the test sees both that the header is taken
        // over and that its field is filled from the import's Schulname1.
        wp::Builder(kopf).text(QStringLiteral("Eigener Kopf ")).field(QStringLiteral("Schulname1@schule"));
        TKV4Import im = importer(s);
        // The setting is text, so the document is stored in its native written form and read back
        // from there by the import.
        im.Zeugniskopf = QString::fromUtf8(wp::writeNative(kopf));
        QVERIFY(im.Einlesen(datei(kv4(kZ34, "4b", "2019/2020", "1", 1, {tom()}))));
        wp::Document doc;
        gespeichert(s, s.value(QStringLiteral("SELECT ID FROM Zeugnisse")).toInt(), doc);
        // Field ends are object characters in the text.
        QCOMPARE(doc.part(wp::Part::FirstHeader)->toPlainText().remove(QChar(0xFFFC)).trimmed(),
                 QStringLiteral("Eigener Kopf Grundschule Am Walde"));
    }

    // Matching, the current-year rule for the class, replacing and the lock.
    void schuelerUndZeugnisse()
    {
        PupilsDB s = schule();
        // The same child as tom() but in other letter case: name and birth date together have to
        // find him.
        const int tomHier = s.pupil(QStringLiteral("MEIER"), QStringLiteral("tom"), QStringLiteral("3a"),
                                    {{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)}});
        // Spelled exactly like the file's Tom but born in 2005. He must not be preferred for the
        // closer spelling, and he must get no card.
        const int andererTom = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("9c"),
                                       {{QStringLiteral("Geburtsdatum"), QDate(2005, 1, 1)}});
        const int lea = s.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("3a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)}});
        // Two pupils of the same name without a birth date. The file's Ida has none either, so
        // nothing can tell the two apart.
        s.pupil(QStringLiteral("Iden"), QStringLiteral("Ida"), QStringLiteral("1a"));
        s.pupil(QStringLiteral("Iden"), QStringLiteral("Ida"), QStringLiteral("2a"));
        // Lea's record brings a card: without her birth date nothing would confirm her.
        const Person leaDatei{QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("05.05.2011"), QString(),
                              QStringLiteral("w"), {}};
        const Person idaDatei{QStringLiteral("Iden"), QStringLiteral("Ida"), QString(), QString(), QStringLiteral("w"), {}};
        // Ida is left out here; she is used up in the first run, and the later runs must go
        // through without a failure.
        const QList<Person> personen{tom(), leaDatei};

        // An older year's file: the present class stays and the messages name
        // what was left; Ida, whom two pupils here could be, is refused and named.
        TKV4Import alt = importer(s);
        QVERIFY(alt.Einlesen(datei(kv4(kZ34, "4b", "2018/2019", "1", 1, {tom(), leaDatei, idaDatei}))));
        QCOMPARE(alt.AnzEditSchueler, 2);
        QCOMPARE(alt.AnzInsertSchueler, 0);
        QCOMPARE(alt.AnzInsertZeugnis, 2);
        QCOMPARE(alt.AnzFehler, 1);
        // Form and level are empty here because the pupils were created with a class only. The
        // message lists each value the file had and what the school keeps instead.
        const QString gelassen = QStringLiteral(":  Datei aus dem Schuljahr 2018/2019, nicht übernommen: Schulform GS "
                                                "(hier leer), Stufe 4 (hier leer), Klasse 4b (hier 3a)");
        // Messages come in the order of the records in the file, which is why whole lists can be
        // compared.
        QCOMPARE(alt.slMessage, (QStringList{QStringLiteral("Meier, Tom") + gelassen, QStringLiteral("Lenz, Lea") + gelassen,
                                             QStringLiteral("Iden, Ida:  nicht eingelesen: Schüler nicht eindeutig: 2 "
                                                            "Schüler dieses Namens, Geburtsdatum fehlt")}));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID=:i"), {{QStringLiteral("i"), tomHier}})
                     .toString(),
                 QStringLiteral("3a"));
        QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:i"), {{QStringLiteral("i"), andererTom}}), 0);
        // The refused record neither adds a third Ida nor removes one of the two.
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Iden'")), 2);
        // Lea keeps her birth date.
        QCOMPARE(s.value(QStringLiteral("SELECT Geburtsdatum FROM Schueler WHERE ID=:i"), {{QStringLiteral("i"), lea}})
                     .toDate(),
                 QDate(2011, 5, 5));

        // The current year's file moves them into the file's class; Lea's card is locked.
        TKV4Import jetzt = importer(s);
        // Same year as the import's current one, so the class is now taken over. The card is a new
        // one beside that of 2018/2019, because cards are told apart by year and half-year.
        QVERIFY(jetzt.Einlesen(datei(kv4(kZ34, "4b", "2019/2020", "2", 2, personen))));
        // Lea has two cards by now, so the year is needed to pick the one that is to be locked.
        const int gesperrt = int(s.value(QStringLiteral("SELECT ID FROM Zeugnisse WHERE SchuelerID=:i AND "
                                                        "Schuljahr='2019/2020'"),
                                         {{QStringLiteral("i"), lea}})
                                     .toInt());
        // A query that finds no row gives 0, and the update after it would then lock nothing
        // without anyone noticing.
        QVERIFY(gesperrt > 0);
        // The content is replaced by a short marker together with the lock. Any rewriting by the
        // next import would destroy the marker and be seen.
        s.db().exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:l, Zeugnisdaten=:d WHERE ID=:i"),
                    {{QStringLiteral("l"), true}, {QStringLiteral("d"), QByteArray("fest")}, {QStringLiteral("i"), gesperrt}});
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID=:i"), {{QStringLiteral("i"), tomHier}})
                     .toString(),
                 QStringLiteral("4b"));
        QCOMPARE(s.value(QStringLiteral("SELECT Geschlecht FROM Schueler WHERE ID=:i"), {{QStringLiteral("i"), tomHier}})
                     .toString(),
                 QStringLiteral("M"));

        // The same file again: the same pupils, their cards replaced, the locked one left.
        const int vorher = s.count(QStringLiteral("Zeugnisse"));
        TKV4Import nochmal = importer(s);
        QVERIFY(nochmal.Einlesen(datei(kv4(kZ34, "4b", "2019/2020", "2", 2, personen))));
        QCOMPARE(nochmal.AnzInsertSchueler, 0);
        // Both pupils count as updated, Lea too: the lock on her card does not lock her pupil
        // data. Only the card counters below tell the two apart.
        QCOMPARE(nochmal.AnzEditSchueler, 2);
        QCOMPARE(nochmal.AnzEditZeugnis, 1);
        QCOMPARE(nochmal.AnzGesperrt, 1);
        // Replacing must keep the number of cards: a second import of the same file may not lay a
        // new card beside the old one.
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), vorher);
        QCOMPARE(s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), gesperrt}})
                     .toByteArray(),
                 QByteArray("fest"));
        QCOMPARE(nochmal.slMessage, QStringList{QStringLiteral("Lenz, Lea:  Zeugnis 2019/2020-2 gesperrt - nicht ersetzt")});
        // Lines are separated by carriage returns here; the window turns them into line breaks of
        // its own. The line about locked cards appears because there was one, and fenster() shows
        // the summary without it.
        QCOMPARE(nochmal.Zusammenfassung(),
                 QStringLiteral("Datenübernahme aus Klarventa 4 abgeschlossen.\r\rSchüler eingefügt: 0\rSchüler "
                                "aktualisiert: 2\rZeugnisse eingefügt: 0\rZeugnisse aktualisiert: 1\rGesperrte "
                                "Zeugnisse (nicht ersetzt): 1"));
        // A reason that is a sentence of its own keeps its one full stop; a bare one gets it.
        nochmal.Angehalten = QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.");
        QVERIFY2(nochmal.Zusammenfassung().startsWith(QStringLiteral(
                     "Datenübernahme aus Klarventa 4 angehalten: Auf dem Datenträger ist nicht genug Platz frei.\r")),
                 qPrintable(nochmal.Zusammenfassung()));
        // This reason has no full stop, so the summary adds one; in the case above adding one
        // would have doubled it.
        nochmal.Angehalten = QStringLiteral("Verbindung zum Datenbankserver unterbrochen");
        QVERIFY(nochmal.Zusammenfassung().startsWith(
            QStringLiteral("Datenübernahme aus Klarventa 4 angehalten: Verbindung zum Datenbankserver unterbrochen.\r")));
    }

    // Which pupil a record of the file reaches, and what it may change there:
    // the shared lookup decides, empty lines erase nothing, a locked pupil
    // keeps his data and his card, and the card carries the pupil as the
    // school knows him.
    void zuordnung_data()
    {
        QTest::addColumn<QString>("fall");
        // The names serve as row titles and also select the branch in zuordnung() by how they
        // begin. A renamed or new case that matches no branch falls into the last one, the pupil
        // who left, so both places have to be changed together.
        for (const char *f : {"empty lines keep the known values", "two namesakes, file without date",
                              "two pupils of one name and date", "namesake of another date in another class",
                              "other letter case", "locked pupil", "left the school"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void zuordnung()
    {
        QFETCH(QString, fall);
        PupilsDB s = schule();
        const auto geb = [](int j, int m, int t) { return db::Params{{QStringLiteral("Geburtsdatum"), QDate(j, m, t)}}; };
        Person p = tom();
        // -1 means there is no such pupil in this case. zweiter is the one who must not get a
        // card, and hier the one whom the file should reach.
        int hier = -1, zweiter = -1;
        if (fall.startsWith(QLatin1String("empty lines"))) {
            hier = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("3a"),
                           {{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)},
                            {QStringLiteral("Geburtsort"), QStringLiteral("Uelzen")},
                            {QStringLiteral("Geschlecht"), QStringLiteral("M")}});
            // Only place and gender are blanked. The birth date stays in the file, so the pupil is
            // still found and the test is about the values alone.
            p.ort.clear();
            p.geschlecht.clear();
        } else if (fall.startsWith(QLatin1String("two namesakes"))) {
            hier = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("3a"), geb(2012, 2, 1));
            zweiter = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("3b"), geb(2012, 9, 9));
            // Without the date in the file either of the two could be meant, although their own
            // dates differ.
            p.geb.clear();
        } else if (fall.startsWith(QLatin1String("two pupils"))) {
            hier = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("3a"), geb(2012, 2, 1));
            zweiter = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("3b"), geb(2012, 2, 1));
        } else if (fall.startsWith(QLatin1String("namesake"))) {
            // hier stays at -1: nobody in the school is the file's Tom, and the pupil the import
            // creates is looked up further down.
            zweiter = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("9c"), geb(2005, 1, 1));
        } else if (fall.startsWith(QLatin1String("other letter"))) {
            hier = s.pupil(QStringLiteral("MEIER"), QStringLiteral("tom"), QStringLiteral("3a"), geb(2012, 2, 1));
            // The file is in Windows-1252: letter case is what can differ.
            p.name = QStringLiteral("Méier");
            // The accented letter matters because SQLite's built-in case folding covers ASCII
            // only: É and é match only if the comparison folds letters beyond that.
            s.db().exec(QStringLiteral("UPDATE Schueler SET Name=:n WHERE ID=:i"),
                        {{QStringLiteral("n"), QStringLiteral("MÉIER")}, {QStringLiteral("i"), hier}});
        } else if (fall.startsWith(QLatin1String("locked"))) {
            hier = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("3a"),
                           {{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)}, {QStringLiteral("MLock"), true}});
        } else {
            // A pupil in class <AB> with a leaving date is still found. He gets his card and keeps
            // his class, since the file is from an older year.
            hier = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("<AB>"),
                           {{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)},
                            {QStringLiteral("Abgangdatum"), QDate(2019, 7, 1)}});
        }
        const int vorher = s.count(QStringLiteral("Schueler"));
        TKV4Import im = importer(s);
        QVERIFY(im.Einlesen(datei(kv4(kZ34, "4b", "2018/2019", "1", 1, {p}))));
        const auto spalte = [&s](const char *c, int id) {
            return s.value(QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:i").arg(QLatin1String(c)),
                           {{QStringLiteral("i"), id}});
        };
        const auto karten = [&s](int id) {
            return s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:i"), {{QStringLiteral("i"), id}});
        };
        // A namesake of another age in another class is another child: Tom
        // is made in 4b with his card, and the namesake keeps none of it.
        const bool namensvetter = fall.startsWith(QLatin1String("namesake"));
        // "two" covers both ambiguous cases, so three of the seven rows expect a refusal with
        // nothing written.
        const bool verweigert = fall.startsWith(QLatin1String("two")) || fall.startsWith(QLatin1String("locked"));
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), verweigert ? 0 : 1);
        // The file is of an earlier year: a pupil it reaches keeps his class, and the message says so;
        // a child it makes new has no class here to keep.
        QCOMPARE(im.slMessage.size(), namensvetter ? 0 : 1);
        if (!verweigert && !namensvetter)
            QVERIFY2(im.slMessage.first().startsWith(p.name + QStringLiteral(", Tom:  Datei aus dem Schuljahr 2018/2019, "
                                                                             "nicht übernommen: ")) &&
                         im.slMessage.first().contains(QStringLiteral("Klasse 4b (hier ")),
                     qPrintable(im.slMessage.first()));
        // Whatever the case, the second pupil stays without a card. In the namesake case he is the
        // only one who was there before the import.
        if (zweiter > 0)
            QCOMPARE(karten(zweiter), 0);
        QCOMPARE(s.count(QStringLiteral("Schueler")), vorher + (namensvetter ? 1 : 0));
        if (namensvetter) {
            QCOMPARE(im.AnzInsertSchueler, 1);
            // The pupil just created has the highest ID, which is how the test gets hold of him
            // for the checks below.
            hier = s.value(QStringLiteral("SELECT MAX(ID) FROM Schueler")).toInt();
            QCOMPARE(spalte("Geburtsdatum", hier).toDate(), QDate(2012, 2, 1));
        }
        if (verweigert) {
            QCOMPARE(karten(hier), 0);
            QVERIFY2(im.slMessage.first().startsWith(QStringLiteral("Meier, Tom:  ")), qPrintable(im.slMessage.first()));
            if (fall.startsWith(QLatin1String("locked")))
                QCOMPARE(im.slMessage.first(),
                         QStringLiteral("Meier, Tom:  Schüler gesperrt - weder Schülerdaten noch Zeugnis geändert"));
            // A refused record has no card, so the checks of the card's content below do not
            // apply.
            return;
        }
        QCOMPARE(karten(hier), 1);
        const QString zname = s.value(QStringLiteral("SELECT Name FROM Zeugnisse")).toString();
        // The card takes the name from the school's record and not from the file; for the accented
        // case that means MÉIER, although the file says Méier.
        QCOMPARE(zname, spalte("Name", hier).toString());
        if (fall.startsWith(QLatin1String("empty lines"))) {
            QCOMPARE(spalte("Geburtsort", hier).toString(), QStringLiteral("Uelzen"));
            QCOMPARE(spalte("Geschlecht", hier).toString(), QStringLiteral("M"));
            // The known place of birth has to reach the card as well, not only stay in the pupil's
            // record.
            QCOMPARE(s.value(QStringLiteral("SELECT Geburtsort FROM Zeugnisse")).toString(), QStringLiteral("Uelzen"));
        }
        if (fall.startsWith(QLatin1String("other letter")))
            QCOMPARE(zname, QStringLiteral("MÉIER"));
    }

    // A child the teacher had twice in her old database, once with his card
    // written and once blank: which record is his only a person can tell, so
    // both are refused and named, nothing is written for him, and the counts
    // say what was done.
    void einKindZweimal()
    {
        PupilsDB s = schule();
        const int tomHier = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("4b"),
                                    {{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)}});
        s.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("4b"),
                {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)}});
        Person leer = tom();
        // Blanks every offset of the block from 0 to zHJ - 1. Without this the second Tom would
        // carry the filler lines and not be an empty record.
        for (int o = 0; o < kZ34.zHJ; ++o)
            leer.zeilen.insert(o, QString());
        const Person lea{QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("05.05.2011"), QString(),
                         QStringLiteral("w"), {}};
        TKV4Import im = importer(s);
        // Lea stands between the two Toms. The first Tom has to be held back although his double
        // comes only at the end, so the import must know all matches before it writes; and the
        // refusal must not stop Lea.
        QVERIFY(im.Einlesen(datei(kv4(kZ34, "4b", "2019/2020", "2", 2, {tom(), lea, leer}))));
        QCOMPARE(im.AnzInsertZeugnis, 1);
        QCOMPARE(im.AnzEditZeugnis, 0);
        // Only Lea counts as updated. Both records of Tom go into the failures, so the counters
        // add up to the three records of the file.
        QCOMPARE(im.AnzEditSchueler, 1);
        QCOMPARE(im.AnzFehler, 2);
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        QCOMPARE(im.slMessage.size(), 2);
        // Both messages carry the same text: each names the two records of the file and the one
        // pupil here whom they both reach.
        for (const QString &m : im.slMessage)
            QVERIFY2(m.startsWith(QStringLiteral("Meier, Tom:  Schüler nicht eingelesen: Meier, Tom (geb. 01.02.2012) "
                                                 "und Meier, Tom (geb. 01.02.2012) in der Datei sind hier beide Meier, "
                                                 "Tom (4b, geb. 01.02.2012)")),
                     qPrintable(im.slMessage.join(QLatin1Char('\n'))));
        QCOMPARE(s.value(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE SchuelerID=:i"), {{QStringLiteral("i"), tomHier}})
                     .toInt(),
                 0);
        QVERIFY(im.Zusammenfassung().contains(QStringLiteral("Zeugnisse eingefügt: 1\rZeugnisse aktualisiert: 0")));
    }

    // A file that cannot be read whole changes nothing; a format without a
    // template brings the pupils only.
    void verweigerteDateien()
    {
        PupilsDB s = schule();
        const QList<Person> zwei{tom(), {QStringLiteral("Lenz"), QStringLiteral("Lea"), QString(), QString(),
                                         QStringLiteral("w"), {}}};
        struct Fall {
            const char *name;
            QByteArray inhalt;
        };
        // One case for each reason to refuse: the end cut off, a third half-year in a format with
        // two blocks, a half-year that reads as 0, a school year that cannot be understood, and an
        // unknown tag.
        const QList<Fall> faelle{
            {"gekürzt", kv4(kHS, "8a", "2019/2020", "1", 1, zwei, 100)},
            {"Halbjahr jenseits der Blöcke", kv4(kHS, "8a", "2019/2020", "3", 1, zwei)},
            {"Halbjahr keine Zahl", kv4(kHS, "8a", "2019/2020", "x", 1, zwei)},
            {"Schuljahr ungültig", kv4(kHS, "8a", "Schuljahr 19", "1", 1, zwei)},
            {"unbekanntes Format", kv4({QStringLiteral("zXY-V9"), 2, 15, 10, 60}, "8a", "2019/2020", "1", 1, zwei)},
        };
        // All cases share one database. Because it is counted after each of them, pupils written
        // before a refusal would show at the case that wrote them.
        for (const Fall &f : faelle) {
            TKV4Import im = importer(s);
            QString fehler;
            QVERIFY2(!im.Einlesen(datei(f.inhalt), {}, &fehler), f.name);
            QVERIFY2(!fehler.isEmpty(), f.name);
            QCOMPARE(s.count(QStringLiteral("Schueler")), 0);
        }
        // A truncated run at the very end is read empty, not refused.
        QVERIFY(KV4SchuelerLesen(datei(kv4(kHS, "8a", "2019/2020", "2", 2, zwei, 1))));

        // This format has no template, so there is nothing to fill a card with. The pupils still
        // come in, and Lea among them although her record has no birth date.
        TKV4Import os = importer(s);
        QVERIFY(os.Einlesen(datei(kv4(kOS, "6b", "2019/2020", "1", 1, zwei))));
        QCOMPARE(os.AnzInsertSchueler, 2);
        QCOMPARE(os.AnzInsertZeugnis + os.AnzEditZeugnis, 0);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 0);
        QCOMPARE(s.value(QStringLiteral("SELECT Schulform FROM Schueler WHERE Name='Lenz'")).toString(),
                 QStringLiteral("OS"));
    }

    // A file just past the bound a file from outside may have is refused before it
    // is read, with the sentence every reader says, in the window too.
    void zuGrosseDatei()
    {
        PupilsDB s = schule();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("riesig.z34"));
        QFile f(pfad);
        // The content is a good file, so its size is the only thing that can cause the refusal.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(kv4(kZ34, "4b", "2019/2020", "1", 1, {tom()})) > 0);
        QVERIFY(f.resize(formats::MaxForeignFileBytes + 1));  // sparse: nothing more is written
        // Closed so that the size on disk is final before the file is opened for loading.
        f.close();
        QElapsedTimer uhr;
        uhr.start();
        TKV4Datei d;
        QString fehler;
        QVERIFY(!d.Laden(pfad, &fehler));
        QCOMPARE(fehler, QStringLiteral("Die Datei ist zu groß."));
        QVERIFY(d.slImportDaten.isEmpty() && d.aSchulform.isEmpty());
        // A time limit in place of a look inside: reading and splitting the whole file would take
        // far longer than asking for its size.
        QVERIFY2(uhr.elapsed() < 1000, qPrintable(QString::number(uhr.elapsed())));

        TfrmDatenImportKV4 w(s.db());
        presenter().answerFile(pfad);
        w.btOeffnen->click();
        // The window puts the reader's own sentence under its headline, as rich text, so the
        // separators are br tags.
        QVERIFY2(presenter().last().content.endsWith(QStringLiteral("kann nicht gelesen werden.<br><br>Die Datei ist zu groß.")),
                 qPrintable(presenter().last().content));
        QVERIFY(!w.pnZeugnisdaten->isVisible());
        QCOMPARE(s.count(QStringLiteral("Schueler")), 0);
    }

    // Damaged files of every kind: no crash, and a refusal always says why.
    void beschaedigteDateien()
    {
        const QByteArray gut = kv4(kZ34, "4b", "2019/2020", "1", 1, {tom(), tom()});
        // The fixed seed gives the same damage in every run, so a failure can be repeated.
        QRandomGenerator zufall(4711);
        // Three kinds of damage in turn, a hundred rounds each: the end cut off, bytes
        // overwritten, the beginning cut off.
        for (int i = 0; i < 300; ++i) {
            QByteArray b = gut;
            switch (i % 3) {
            case 0:
                // bounded() excludes its upper limit, so at least one byte is lost, and the file
                // may end up empty.
                b.truncate(zufall.bounded(b.size()));
                break;
            case 1:
                for (int k = 0; k < 20; ++k)
                    b[zufall.bounded(b.size())] = char(zufall.bounded(256));
                break;
            default:
                b = b.mid(zufall.bounded(b.size()));
            }
            QString fehler;
            const auto s = KV4SchuelerLesen(datei(b), &fehler);
            // A damaged file may still be readable, for example when only a name was hit, so
            // success is allowed. What must not happen is a refusal without a reason.
            QVERIFY(s || !fehler.isEmpty());
        }
    }

    // Through the window: a file is chosen and shown, the question answered,
    // the summary shown; an unknown format hides the start.
    void fenster()
    {
        PupilsDB s = schule();
        // The window is not set up by importer(), so the current school year has to come from the
        // global school object.
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        QTemporaryDir dir;
        // Short year and half-year 3 on purpose: the label below has to show them as 2019/2020 and
        // 1. Halbjahr.
        const QString pfad = ablegen(dir, QStringLiteral("4b.z34"), kv4(kZ34, "4b", "19/20", "3", 3, {tom()}));
        const QString fremd = ablegen(dir, QStringLiteral("x.z34"), QByteArray("irgendwas\r\n4b\r\n"));

        TfrmDatenImportKV4 w(s.db());
        // Shown at the start because isVisible() of the panel is true only when the whole window
        // is on screen.
        w.show();
        QVERIFY(!w.pnZeugnisdaten->isVisible());
        presenter().answerFile(pfad);
        w.btOeffnen->click();
        QCOMPARE(presenter().shown(Shown::OpenFile).constLast().caption, QStringLiteral("Zeugnisdatei öffnen"));
        QVERIFY(w.pnZeugnisdaten->isVisible());
        QCOMPARE(w.lbHalbjahr->text(), QStringLiteral("1. Halbjahr Schuljahr 2019/2020"));
        QCOMPARE(w.lbSchulform->text(), QStringLiteral("Schulform: GS  Jahrgangsstufe:  4   Klasse:  4b"));
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/datenimportkv4.png"));

        // "Nein" changes nothing.
        presenter().answerButton(2);
        w.btEinlesen->click();
        QCOMPARE(s.count(QStringLiteral("Schueler")), 0);

        // Button 1 confirms the question and button 2 declined it above. The answer has to be
        // queued before the click, which returns only after the import is done.
        presenter().answerButton(1);
        w.btEinlesen->click();
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Datenübernahme aus Klarventa 4 abgeschlossen.<br><br>Schüler eingefügt: 1<br>Schüler "
                                "aktualisiert: 0<br>Zeugnisse eingefügt: 1<br>Zeugnisse aktualisiert: 0"));
        // The file's half-year 3 is stored as 1, just as the label announced it.
        QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("Halbjahr=1 AND Schuljahr='2019/2020'")), 1);
        QVERIFY(w.btEinlesen->isEnabled() && w.btSchliessen->isEnabled());

        // Cancelling the dialog keeps the file; an unknown format hides the group.
        presenter().answerFile(QString());
        w.btOeffnen->click();
        QVERIFY(w.pnZeugnisdaten->isVisible());
        // A name with no file behind it: the message comes and the panel goes, so data of the file
        // opened before is not offered any longer.
        presenter().answerFile(dir.filePath(QStringLiteral("fehlt.z34")));
        w.btOeffnen->click();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Datei kann nicht gelesen werden"));
        QVERIFY(!w.pnZeugnisdaten->isVisible());
        // Brings the panel back first, so that its disappearance after the next file is due to the
        // unknown format and not left over from the missing one.
        presenter().answerFile(pfad);
        w.btOeffnen->click();
        QVERIFY(w.pnZeugnisdaten->isVisible());
        presenter().answerFile(fremd);
        w.btOeffnen->click();
        QVERIFY(!w.pnZeugnisdaten->isVisible());
        // Started anyway (the button is out of sight): the plain read error.
        presenter().answerButton(1);
        // Calls the handler directly because the hidden button cannot be clicked by a user. The
        // handler must not rely on the button's state and has to refuse by itself.
        w.btEinlesenClick();
        QCOMPARE(presenter().last().content, QStringLiteral("Beim Lesen der Zeugnisdatei ist ein Fehler aufgetreten."));
        // The one pupil is from the import that was confirmed earlier; the failed start adds
        // nobody.
        QCOMPARE(s.count(QStringLiteral("Schueler")), 1);
    }
};

KV_TEST_MAIN(TestDatenImportKV4)
#include "tst_datenimportkv4.moc"
