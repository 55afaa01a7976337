/*
 * Checks the school master-data record from four sides: its defaults, its text fields by name, its
 * INI file and its XML export. Most cases start from fillSchool, so the expected texts further
 * down trace back to the literals there. The clock stands at 15 May 2025 from before the module
 * set-up until after its tear-down, and date-dependent results such as "Celle, den 15.5.2025" rest
 * on it. The INI cases also go through the global gZeugnisnoten: saving writes its grade settings
 * to the file and loading overwrites them, so their values carry over from one case to the next.
 */
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "support/Mutations.h"
#include "support/TestApp.h"

#include <QDomDocument>
#include <limits>

namespace {
// Fallback text handed to GetFieldText. Getting it back means that the name was not recognised; a
// known field without content gives an empty string instead.
const QString OLD = QStringLiteral("<alt>");
// Line break for texts that the record assembles itself, such as BriefTelFaxMail. A stored
// BriefPostanschrift keeps its own \r\n and ignores this one.
const QString CR = QStringLiteral("\n");

// Clear alone would not give a known state, because it leaves several fields untouched; the
// assignments after it do that. Whoever changes a literal here must change the matching row in
// catalogue_data, and for some fields the file texts expected in iniRoundTrip and xml.
void fillSchool(TZLSchule &s)
{
    s.Clear();
    s.schulname1 = QStringLiteral("GS Nord");
    s.schulname2 = QStringLiteral("Grundschule");
    s.schulname3 = QStringLiteral("der Stadt Celle");
    s.strasse = QStringLiteral("Schulweg 1");
    s.plz = QStringLiteral("29221");
    s.ort = QStringLiteral("Celle");
    s.ortsteil = QStringLiteral("Nord");
    s.Telefon = QStringLiteral("05141-1");
    s.fax = QStringLiteral("05141-2");
    s.email = QStringLiteral("gs@example.org");
    s.internet = QStringLiteral("www.example.org");
    s.schultraeger = QStringLiteral("Stadt Celle");
    s.Landkreis = QStringLiteral("Celle");
    s.bezirksregierung = QStringLiteral("RLSB");
    s.bundesland = QStringLiteral("NI");
    s.schulformen = QStringLiteral("GS,HS");
    s.StufeVon = 1;
    s.StufeBis = 4;
    s.Gruppenbezeichnung = QStringLiteral("Lerngruppe");
    s.schulnummer = QStringLiteral("12345");
    s.Unfallverband = QStringLiteral("GUV");
    s.UnfallverbandMitgliedsNr = QStringLiteral("M-1");
    s.LeitungName = QStringLiteral("Frau Rektorin");
    s.LeitungUnterschrift = QStringLiteral("Rektorin");
    s.BriefkopfZ1 = QStringLiteral("K1");
    s.BriefkopfZ2 = QStringLiteral("K2");
    s.BriefkopfZ3 = QStringLiteral("K3");
    // BriefkopfArt has no name in the field catalogue, so the comparison loop of iniRoundTrip
    // cannot see it and it is compared there on its own.
    s.BriefkopfArt = 2;
    s.BriefAdresszeile = QStringLiteral("GS Nord, Schulweg 1");
    s.BriefBearbeitet = QStringLiteral("Sekretariat");
    s.BriefUnterschrift = QStringLiteral("Die Rektorin");
    // Three lines with \r\n, because the INI file has to fold them into one value and unfold them
    // again on loading.
    s.BriefPostanschrift = QStringLiteral("GS Nord\r\nPostfach 1\r\n29221 Celle");
    s.KontoInhaber = QStringLiteral("Förderverein");
    s.KontoNr = QStringLiteral("42");
    s.KontoBLZ = QStringLiteral("25050000");
    s.KontoBank = QStringLiteral("Sparkasse");
    s.KontoIBAN = QStringLiteral("DE00");
    s.KontoBIC = QStringLiteral("NOLADE");
    s.Schuljahr = QStringLiteral("2024/2025");
    s.Halbjahr = 2;
    // The four current dates repeat the HJ2 dates below, which fits Halbjahr = 2. A test that must
    // tell current from half-year dates needs other values.
    s.DatErsterSchultagHJ = QDate(2025, 2, 3);
    s.DatLetzterSchultagHJ = QDate(2025, 7, 2);
    s.DatZeugnisausgabe = QDate(2025, 7, 2);
    s.DatZeugniskonferenz = QDate(2025, 6, 20);
    s.DatErsterSchultagHJ1 = QDate(2024, 8, 15);
    s.DatLetzterSchultagHJ1 = QDate(2025, 1, 31);
    s.DatErsterSchultagHJ2 = QDate(2025, 2, 3);
    s.DatLetzterSchultagHJ2 = QDate(2025, 7, 2);
    s.DatEinschulung = QDate(2024, 8, 17);
    s.DatZeugniskonferenzHJ1 = QDate(2025, 1, 20);
    s.DatZeugnisAusgabeHJ1 = QDate(2025, 1, 31);
    s.DatZeugniskonferenzHJ2 = QDate(2025, 6, 20);
    s.DatZeugnisAusgabeHJ2 = QDate(2025, 7, 2);
    s.DatZeugnisausgabeAbgaenger = QDate(2025, 6, 30);
    s.DatSLEKonferenz = QDate(2025, 5, 5);
    s.DatSLEAusgabe = QDate(2025, 5, 9);
    // These two are plain strings although they look like dates. They come back exactly as typed,
    // even in the XML, where real dates are rewritten to ISO form.
    s.Elternsprechtag = QStringLiteral("12.11.2024");
    s.Unterrichtsbeginn = QStringLiteral("14.08.2025");
    s.SLESchuleHS = QStringLiteral("HS Mitte");
    s.SLESchuleRS = QStringLiteral("RS Mitte");
    s.SLESchuleGY = QStringLiteral("Gym Mitte");
    s.SLESchuleGE = QStringLiteral("IGS Mitte");
    // Numbered markers instead of dates: if two of these neighbours were swapped, the result would
    // show it, for instance a4 where EM_KDatum expects a3.
    s.SLEDatumHJAusgabe = QStringLiteral("a1");
    s.SLEDatumHJRueckgabe = QStringLiteral("a2");
    s.SLEDatumEMKonferenz = QStringLiteral("a3");
    s.SLEDatumEMAusgabe = QStringLiteral("a4");
    s.SLEDatumASAusgabe = QStringLiteral("a5");
    s.SLEDatumASAnmeldung = QStringLiteral("a6");
    s.SLEDatumASRueckgabe = QStringLiteral("a7");
}
} // namespace

// Qt Test calls the private slots by itself: initTestCase once at the start, cleanupTestCase once
// at the end, and a slot with a "_data" twin once for each row the twin adds. The cases build
// their own TZLSchule, so what they share is the clock and the module globals.
class TestSchule : public QObject {
    Q_OBJECT

    std::unique_ptr<kvtest::FixedClock> m_clock;

private slots:
    // The clock comes first so that anything the two set-up calls derive from today's date already
    // sees the fixed day.
    void initTestCase()
    {
        m_clock = std::make_unique<kvtest::FixedClock>(QDate(2025, 5, 15));
        ZLZeugnisInit();
        ZLSchuleInit();
    }
    // Undoes the set-up in reverse order; the real date returns only after both modules are
    // finalised.
    void cleanupTestCase()
    {
        ZLSchuleFinalize();
        ZLZeugnisFinalize();
        m_clock.reset();
    }

    // Pins the constructor defaults first, then which fields Clear resets and which it keeps. The
    // expected school year 2024/2025 and half-year 2 belong to the fixed date in May 2025.
    void createAndClear()
    {
        TZLSchule s;
        QCOMPARE(s.Schuljahr, QStringLiteral("2024/2025"));
        QCOMPARE(s.Halbjahr, 2);
        QCOMPARE(s.StufeVon, 1);
        QCOMPARE(s.StufeBis, 13);
        QCOMPARE(s.Gruppenbezeichnung, QStringLiteral("Klasse"));
        // A new record has no file name, and in that state SaveData returns false, as iniRoundTrip
        // shows.
        QVERIFY(s.datafile.isEmpty());
        fillSchool(s);
        // fillSchool sets the same year as the default, so a different one is needed here:
        // 2024/2025 after Clear then proves that the year was set anew and not merely left
        // standing.
        s.Schuljahr = QStringLiteral("2020/2021");
        s.Clear();
        QVERIFY(s.schulname1.isEmpty());
        QVERIFY(s.LeitungUnterschrift.isEmpty());
        QVERIFY(s.SLEDatumASRueckgabe.isEmpty());
        QVERIFY(!s.DatSLEAusgabe.isValid());
        QCOMPARE(s.Schuljahr, QStringLiteral("2024/2025"));
        // Clear leaves the letter lines, the current dates and the bank details it does not name.
        QCOMPARE(s.BriefkopfZ1, QStringLiteral("K1"));
        QCOMPARE(s.DatZeugnisausgabe, QDate(2025, 7, 2));
        QCOMPARE(s.KontoIBAN, QStringLiteral("DE00"));
        // The group label is kept as well: after Clear it is still "Lerngruppe" and does not
        // return to the constructor's "Klasse". A record that is used again therefore differs from
        // a new one.
        QCOMPARE(s.Gruppenbezeichnung, QStringLiteral("Lerngruppe"));
    }

    // One row per field name, written as name, bar, expected text. Aliases such as "Straße" and
    // "Strasse" have rows of their own because FieldNames lists them separately.
    void catalogue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QStringList rows = {
            "Schulname|GS Nord",
            "Schulname1|GS Nord",
            "Schulname2|Grundschule",
            "Schulname3|der Stadt Celle",
            "Straße|Schulweg 1",
            "Strasse|Schulweg 1",
            "PLZOrt|29221 Celle",
            "PLZ|29221",
            "Ort|Celle",
            "Ortsteil|Nord",
            "Telefon|05141-1",
            "Fax|05141-2",
            "EMail|gs@example.org",
            "E-Mail|gs@example.org",
            "Internet|www.example.org",
            "Schulnummer|12345",
            "Schulträger|Stadt Celle",
            "Schultraeger|Stadt Celle",
            "Landkreis|Celle",
            "Bezirksregierung|RLSB",
            "Schulbehoerde|RLSB",
            "Bundesland|NI",
            "Schulform|GS,HS",
            "Schulformen|GS,HS",
            "Schulform1|GS",
            "Gruppenbezeichnung|Lerngruppe",
            "StufeVon|1",
            "StufeBis|4",
            "Unfallverband|GUV",
            "UnfallverbandMitgliedsNr|M-1",
            "LeitungName|Frau Rektorin",
            "LeiterUnterschrift|Rektorin",
            "UnterschriftSL|Rektorin",
            "Schuljahr|2024/2025",
            "Halbjahr|2.",
            "StrasseOrt|Schulweg 1, 29221 Celle",
            "OrtDatum|Celle, den 15.5.2025",
            "KontoInhaber|Förderverein",
            "KontoNummer|42",
            "KontoBLZ|25050000",
            "KontoBank|Sparkasse",
            "KontoIBAN|DE00",
            "KontoBIC|NOLADE",
            "DatZeugnisausgabe|02.07.2025",
            "DatZeugniskonferenz|20.06.2025",
            "DatErsterSchultagHJ1|15.08.2024",
            "DatErsterSchultagHJ2|03.02.2025",
            "DatLetzterSchultagHJ1|31.01.2025",
            "DatLetzterSchultagHJ2|02.07.2025",
            "DatZeugnisausgabeHJ1|31.01.2025",
            "DatZeugnisausgabeHJ2|02.07.2025",
            "DatZeugnisausgabeAbgaenger|30.06.2025",
            "DatEinschulung|17.08.2024",
            "DatSLEKonferenz|05.05.2025",
            "DatSLEAusgabe|09.05.2025",
            "EM_KDatum|a3",
            "SLEDatumEMKonferenz|a3",
            "EM_ADatum|a4",
            "SLEDatumEMAusgabe|a4",
            "SLESchuleHS|HS Mitte",
            "SLESchuleRS|RS Mitte",
            "SLESchuleGY|Gym Mitte",
            "SLESchuleGE|IGS Mitte",
            "Elternsprechtag|12.11.2024",
            "Unterrichtsbeginn|14.08.2025",
            "BriefkopfZ1|K1",
            "BriefkopfZ2|K2",
            "BriefkopfZ3|K3",
            "BriefUnterschrift|Die Rektorin",
            "BriefBearbeitet|Sekretariat",
            "BriefAdresszeile|GS Nord, Schulweg 1",
            "BriefPostanschrift|GS Nord\r\nPostfach 1\r\n29221 Celle",
            "Postanschrift|GS Nord\r\nPostfach 1\r\n29221 Celle",
            "BriefTelFaxMail|Tel. 05141-1\nFax 05141-2\nE-Mail gs@example.org",
            "Brief_TelFaxMail|Tel. 05141-1\nFax 05141-2\nE-Mail gs@example.org",
        };
        // Guards against a lost or doubled row; the number has to be raised together with the
        // list.
        QCOMPARE(rows.size(), 75);
        QStringList names;
        for (const QString &row : rows) {
            // The name is the part before the first bar. The text takes everything from the second
            // part on, so it could contain bars itself.
            const QString name = row.section(QLatin1Char('|'), 0, 0);
            names << name;
            QTest::newRow(qPrintable(name)) << name << row.section(QLatin1Char('|'), 1);
        }
        // Names and order must both match, so a new field in TZLSchule needs its row at the same
        // position here.
        QCOMPARE(TZLSchule::FieldNames(), names);
    }
    // A name that GetFieldText does not know would return OLD and so fail the comparison, which
    // shows that FieldNames promises no name that cannot be resolved.
    void catalogue()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        TZLSchule s;
        fillSchool(s);
        QCOMPARE(s.GetFieldText(name, OLD, CR), text);
    }

    // Covers what the catalogue rows cannot show: case folding of names, unknown names, changed
    // values, and the address texts that are built when no letter field is filled.
    void rules()
    {
        TZLSchule s;
        fillSchool(s);
        QCOMPARE(s.GetFieldText(QStringLiteral("SCHULNAME"), OLD, CR), QStringLiteral("GS Nord"));
        QCOMPARE(s.GetFieldText(QStringLiteral("schulname"), OLD, CR), QStringLiteral("GS Nord"));
        QCOMPARE(s.GetFieldText(QStringLiteral("STRASSE"), OLD, CR), QStringLiteral("Schulweg 1"));
        // The ä is already written as in the catalogue name, so folding the ASCII letters around
        // it is enough for a match.
        QCOMPARE(s.GetFieldText(QStringLiteral("SCHULTRäGER"), OLD, CR), QStringLiteral("Stadt Celle"));
        QCOMPARE(s.GetFieldText(QStringLiteral("SCHULTRÄGER"), OLD, CR), OLD); // only A to Z fold
        // An unknown name hands back whatever fallback was passed, an empty one included.
        QCOMPARE(s.GetFieldText(QStringLiteral("Rektor"), QString(), CR), QString());
        QCOMPARE(s.GetFieldText(QStringLiteral("Rektor"), OLD, CR), OLD);
        // Half-year 3 stands for both halves and prints "1. und 2.". It can be set in code, while
        // LoadData is expected to give 1 or 2, see iniMutations.
        s.Halbjahr = 3;
        QCOMPARE(s.GetFieldText(QStringLiteral("Halbjahr"), OLD, CR), QStringLiteral("1. und 2."));
        s.Halbjahr = 1;
        QCOMPARE(s.GetFieldText(QStringLiteral("Halbjahr"), OLD, CR), QStringLiteral("1."));
        // Schulform1 is the first entry of the comma list: "GS,HS" gives GS in the catalogue, and
        // a list without a comma gives its single entry.
        s.schulformen = QStringLiteral("GS");
        QCOMPARE(s.GetFieldText(QStringLiteral("Schulform1"), OLD, CR), QStringLiteral("GS"));
        // The name is known and merely has no date, so the answer is empty and not OLD.
        s.DatZeugnisausgabe = QDate();
        QCOMPARE(s.GetFieldText(QStringLiteral("DatZeugnisausgabe"), OLD, CR), QString());

        // Built addresses when the letter fields are empty.
        TZLSchule leer;
        leer.Clear();
        leer.schulname1 = QStringLiteral("GS Nord");
        // The blank between postcode and town is put in even when both are empty, hence a second
        // line that holds one blank. The empty street adds no line.
        QCOMPARE(leer.GetFieldText(QStringLiteral("BriefPostanschrift"), OLD, CR),
                 QStringLiteral("GS Nord\n "));
        leer.plz = QStringLiteral("29221");
        leer.ort = QStringLiteral("Celle");
        QCOMPARE(leer.GetFieldText(QStringLiteral("BriefPostanschrift"), OLD, CR),
                 QStringLiteral("GS Nord\n29221 Celle"));
        // The same parts as in the postal address, joined on one line with blanks instead of CR.
        QCOMPARE(leer.GetFieldText(QStringLiteral("BriefAdresszeile"), OLD, CR),
                 QStringLiteral("GS Nord 29221 Celle"));
        // Empty parts drop out together with their label and their line break: nothing filled
        // gives an empty text, and the mail address alone gives one line without a leading break.
        QCOMPARE(leer.GetFieldText(QStringLiteral("BriefTelFaxMail"), OLD, CR), QString());
        leer.email = QStringLiteral("a@b.example");
        QCOMPARE(leer.GetFieldText(QStringLiteral("BriefTelFaxMail"), OLD, CR),
                 QStringLiteral("E-Mail a@b.example"));
    }

    // The list is replaced, not extended, and the return value is its new length. With 5 to 4 the
    // range is empty, so the old "x" disappears and 0 comes back; 3 to 5 includes both ends and
    // gives three entries.
    void stufen()
    {
        TZLSchule s;
        QStringList liste{QStringLiteral("x")};
        s.StufeVon = 5;
        s.StufeBis = 4;
        QCOMPARE(s.StufenToSrings(liste), 0);
        QVERIFY(liste.isEmpty());
        s.StufeVon = 3;
        s.StufeBis = 5;
        QCOMPARE(s.StufenToSrings(liste), 3);
        QCOMPARE(liste, QStringList({"3", "4", "5"}));
    }

    // Saves a full record, checks the raw text of the file, then loads it into a second record and
    // compares the two field by field.
    void iniRoundTrip()
    {
        kvtest::CaseFolder folder;
        TZLSchule s;
        QVERIFY(!s.SaveData()); // no file named
        fillSchool(s);
        s.DatEinschulung = QDate(); // a date of 0 is written as 30.12.1899
        s.datafile = folder.file(QStringLiteral("db/schule.ini"));
        // Values other than 0, so that after the reset to 0 further down they can be recognised as
        // read from the file.
        gZeugnisnoten->DNotenFormat = 2;
        gZeugnisnoten->DNotenBerechnungsmethode = 1;
        QVERIFY(s.SaveData());

        QFile file(s.datafile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Section and key order as well as the \r\n line ends are part of the file format that is
        // pinned here.
        QVERIFY(text.startsWith(QStringLiteral("[SCHULE]\r\nSchulname1=GS Nord\r\n")));
        // The per-year section takes its name from the first year of Schuljahr: 2024/2025 becomes
        // TERMINE_SJ2024.
        QVERIFY(text.contains(QStringLiteral("[TERMINE_SJ2024]\r\n")));
        QVERIFY(text.contains(QStringLiteral("Einschulung=30.12.1899\r\n")));
        // An INI value has to fit on one line, so each \r\n of the address is stored as "#".
        // Loading turns it back, which the comparison of BriefPostanschrift below confirms.
        QVERIFY(text.contains(QStringLiteral("BriefPostanschrift=GS Nord#Postfach 1#29221 Celle\r\n")));
        QVERIFY(text.contains(QStringLiteral("eMail=gs@example.org\r\n")));
        QVERIFY(text.indexOf(QStringLiteral("[TERMINE]")) < text.indexOf(QStringLiteral("[TERMINE_SJ2024]")));
        QVERIFY(text.indexOf(QStringLiteral("[SLE]")) < text.indexOf(QStringLiteral("[Zeugnis]")));

        // Without this reset the two checks after loading would pass even if LoadData did not
        // touch the global settings.
        gZeugnisnoten->DNotenFormat = 0;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        TZLSchule t;
        t.datafile = s.datafile;
        t.LoadData(QString());
        // Goes through the catalogue, so a newly listed field is covered without a change here.
        // What has no name there is compared one by one below.
        for (const QString &name : TZLSchule::FieldNames())
            QCOMPARE(t.GetFieldText(name, OLD, CR), s.GetFieldText(name, OLD, CR));
        // The stored 30.12.1899 is read back as "no date", which closes the circle for an empty
        // date.
        QVERIFY(!t.DatEinschulung.isValid());
        QCOMPARE(t.BriefkopfArt, qint8(2));
        QCOMPARE(t.BriefPostanschrift, s.BriefPostanschrift);
        QCOMPARE(t.SLEDatumASRueckgabe, QStringLiteral("a7"));
        QCOMPARE(gZeugnisnoten->DNotenFormat, 2);
        QCOMPARE(gZeugnisnoten->DNotenBerechnungsmethode, 1);

        // Another school year reads its own per-year section (empty here).
        t.LoadData(QStringLiteral("2025/2026"));
        QCOMPARE(t.Schuljahr, QStringLiteral("2025/2026"));
        // The same record is loaded a second time. What the new year's section does not hold must
        // become empty; otherwise dates of 2024/2025 would stand under 2025/2026.
        QVERIFY(!t.DatErsterSchultagHJ1.isValid());
        QVERIFY(t.Elternsprechtag.isEmpty());
        QCOMPARE(t.DatZeugnisausgabe, QDate(2025, 7, 2)); // section TERMINE holds it
    }

    // Loads a file with few keys, some of them unreadable, and checks what LoadData puts in place
    // of the rest.
    void iniDefaults()
    {
        kvtest::CaseFolder folder;
        TZLSchule s;
        // The bytes above 0x7f are not valid UTF-8, and the expected texts show that they are read
        // as Windows-1252. The literal is split after \x84 because the A that follows is a hex
        // digit and would be drawn into the escape.
        s.datafile = folder.write(QStringLiteral("schule.ini"),
                                  QByteArray("[SCHULE]\r\nOrt=M\xfcnster\r\nSchulname3=\x84" "Am Bach\x93 \x96 F\xf6" "rderverein 5 \x80\r\n"
                                             "Halbjahr=1\r\nStufeBis=x\r\n"
                                             "[TERMINE_SJ2024]\r\nZeugnisausgabeHJ1=29.01.2025\r\n"
                                             "ErsterSchultagHJ1=kaputt\r\n"));
        s.LoadData(QString());
        // Keys that are missing from the file get sample values instead of staying empty.
        QCOMPARE(s.schulname1, QStringLiteral("Schulzentrum Musterhausen"));
        QCOMPARE(s.schulname2, QStringLiteral("Grundschule"));
        QCOMPARE(s.plz, QStringLiteral("0000"));
        QCOMPARE(s.ort, QStringLiteral("Münster")); // an old ANSI file
        QCOMPARE(s.schulname3, QStringLiteral("„Am Bach“ – Förderverein 5 €"));
        QCOMPARE(s.bundesland, QStringLiteral("NI"));
        QCOMPARE(s.schulformen, QStringLiteral("GS"));
        // "x" is no number, so the default 13 applies and not 0, which would leave an empty range
        // of levels.
        QCOMPARE(s.StufeBis, 13);
        QCOMPARE(s.Schuljahr, QStringLiteral("2024/2025"));
        QCOMPARE(s.Halbjahr, 1);
        // An unreadable date counts as no date; loading goes on with the rest of the file.
        QVERIFY(!s.DatErsterSchultagHJ1.isValid());
        // The current dates default to those of the half-year.
        QCOMPARE(s.DatZeugnisausgabe, QDate(2025, 1, 29));
        // Without a [Zeugnis] section the load still writes defaults to the global settings, here
        // 1 and 0, and so replaces the 2 and 1 left by iniRoundTrip.
        QCOMPARE(gZeugnisnoten->DNotenFormat, 1);
        QCOMPARE(gZeugnisnoten->DNotenBerechnungsmethode, 0);

        // A file that does not exist is no error for LoadData; the sample name appears just as it
        // does for a missing key.
        s.datafile = folder.file(QStringLiteral("fehlt.ini"));
        s.LoadData(QString());
        QCOMPARE(s.schulname1, QStringLiteral("Schulzentrum Musterhausen"));
    }

    // Levels and numbers beyond any school, from the file: kept in range, so that
    // the level list stays short.
    void iniNumbersOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("von");
        QTest::addColumn<int>("bis");
        QTest::addColumn<int>("halbjahr");
        // The upper level is cut to 20 and the lower one stays, so the list has 20 entries.
        // Half-year 2 is the default for the fixed date, because the file names none.
        QTest::newRow("levels up to int max") << QByteArray("StufeVon=1\r\nStufeBis=2147483647\r\n") << 1 << 20 << 2;
        // The smallest int is still a readable number, so it is cut to the lower bound 0 and not
        // replaced by the default 1. Levels 0 to 4 make five entries.
        QTest::newRow("levels from far below")
            << QByteArray("StufeVon=-2147483648\r\nStufeBis=4\r\n") << 0 << 4 << 2;
        // These numbers do not fit an int and count as unreadable. The defaults 1 and 13 apply,
        // not the bounds 0 and 20.
        QTest::newRow("levels beyond int") << QByteArray("StufeVon=-99999999999\r\nStufeBis=99999999999\r\n")
                                          << 1 << 13 << 2;
        // A half-year out of range is not cut to the nearest value but falls back to the default,
        // while the valid StufeBis=10 next to it is kept.
        QTest::newRow("half-year absurd") << QByteArray("Halbjahr=2147483647\r\nStufeBis=10\r\n") << 1 << 10 << 2;
        QTest::newRow("half-year one") << QByteArray("Halbjahr=1\r\n") << 1 << 13 << 1;
    }
    void iniNumbersOutOfRange()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, von);
        QFETCH(int, bis);
        QFETCH(int, halbjahr);
        kvtest::CaseFolder folder;
        TZLSchule s;
        // The row's lines end in \r\n, so the [Zeugnis] header added after them starts on a line
        // of its own.
        s.datafile = folder.write(QStringLiteral("schule.ini"),
                                  "[SCHULE]\r\n" + lines + "[Zeugnis]\r\nDNotenFormat=2147483647\r\n");
        s.LoadData(QString());
        QCOMPARE(s.StufeVon, von);
        QCOMPARE(s.StufeBis, bis);
        QCOMPARE(s.Halbjahr, halbjahr);
        // The oversized format is cut to its highest value 2; falling back to the default would
        // give 1, see iniDefaults.
        QCOMPARE(gZeugnisnoten->DNotenFormat, 2);
        QStringList stufen;
        // Both ends count, hence the + 1: levels 1 to 20 give 20 entries.
        QCOMPARE(s.StufenToSrings(stufen), bis - von + 1);
        // Whatever the source: values set in code are bounded for the list too.
        s.StufeVon = std::numeric_limits<int>::min();
        // Direct assignment bypasses the limits of LoadData, so StufenToSrings has to bound the
        // range itself. Otherwise it would try to list more than four thousand million levels, and
        // bis - von + 1 would overflow an int.
        s.StufeBis = std::numeric_limits<int>::max();
        QCOMPARE(s.StufenToSrings(stufen), TZLSchule::MaxStufe - TZLSchule::MinStufe + 1);
    }

    // Mutations of a saved "schule.ini": every load ends in time with the levels
    // in range; the file itself is only read.
    void iniMutations()
    {
        kvtest::CaseFolder folder;
        TZLSchule s;
        fillSchool(s);
        s.datafile = folder.file(QStringLiteral("seed.ini"));
        // A complete saved file serves as seed, so the mutations start from a text with all
        // sections and keys that SaveData writes.
        QVERIFY(s.SaveData());
        QFile seedFile(s.datafile);
        QVERIFY(seedFile.open(QIODevice::ReadOnly));
        // Fragments for the mutator: section headers, separators, the three bounded number keys, a
        // UTF-8 byte order mark, a null byte and a semicolon. The null byte needs the length
        // constructor, since a literal "\0" would give an empty array.
        kvtest::Mutator mutator(seedFile.readAll(), {"[SCHULE]\r\n", "[TERMINE]\r\n", "=", "\r\n", "StufeBis=",
                                                     "StufeVon=", "Halbjahr=", "\xef\xbb\xbf", QByteArray(1, '\0'), ";"});
        kvtest::Watchdog watchdog(std::chrono::seconds(30));
        for (int i = 0; i < 300; ++i) {
            const QByteArray data = mutator.next();
            // A new record in each round, so that no value from the mutation before can hide a bad
            // load.
            TZLSchule t;
            t.datafile = folder.write(QStringLiteral("schule.ini"), data);
            // The time limit covers loading and building the level list, not the writing of the
            // file or the checks. The round number in the label tells which mutation was running.
            watchdog.arm(QStringLiteral("schule.ini mutation %1").arg(i));
            t.LoadData(QString());
            QStringList stufen;
            t.StufenToSrings(stufen);
            watchdog.disarm();
            QVERIFY(t.StufeVon >= TZLSchule::MinStufe && t.StufeVon <= TZLSchule::MaxStufe);
            QVERIFY(t.StufeBis >= TZLSchule::MinStufe && t.StufeBis <= TZLSchule::MaxStufe);
            QVERIFY(t.Halbjahr == 1 || t.Halbjahr == 2);
            QVERIFY(stufen.size() <= TZLSchule::MaxStufe - TZLSchule::MinStufe + 1);
            QFile after(t.datafile);
            QVERIFY(after.open(QIODevice::ReadOnly));
            // Compares the bytes on disk with what was written, which shows that LoadData does not
            // repair or rewrite a damaged file.
            QCOMPARE(after.readAll(), data);
        }
    }

    // Exports over an existing file, then checks the raw start of the text and, after parsing, the
    // tree itself.
    void xml()
    {
        kvtest::CaseFolder folder;
        TZLSchule s;
        fillSchool(s);
        // Empty strings must still produce their elements, as the tag list below expects
        // Schulname1 to Schulname3. An empty date behaves differently: its element is left out.
        s.schulname1.clear();
        s.schulname2.clear();
        s.schulname3.clear();
        s.DatZeugniskonferenz = QDate();
        // The old content has to be replaced completely; any remainder of it would break the start
        // of the text or the parsing.
        const QString path = folder.write(QStringLiteral("Schuldaten.xml"), "old content");
        s.SaveDataXML(path);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // Both spellings of an empty element are accepted because they mean the same in XML. The
        // indentation with tabs is fixed.
        QVERIFY(bytes.contains("\n\t<Schule>\n\t\t<Schulname1></Schulname1>") ||
                bytes.contains("\n\t<Schule>\n\t\t<Schulname1/>"));
        QDomDocument doc;
        QVERIFY(doc.setContent(bytes));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("ZLS-Schuldaten"));
        QCOMPARE(root.firstChildElement(QStringLiteral("Schuljahr")).text(), QStringLiteral("2024/2025"));
        QCOMPARE(root.firstChildElement(QStringLiteral("Halbjahr")).text(), QStringLiteral("2"));
        // The time stamp itself is not compared, just the Z that marks it as UTC.
        QVERIFY(root.firstChildElement(QStringLiteral("Datum")).text().endsWith(QLatin1Char('Z')));
        const QDomElement schule = root.firstChildElement(QStringLiteral("Schule"));
        // Collects the tags in document order, so a moved element fails as well as a missing one.
        // Some tags differ from the field names: bundesland, for example, is written as Land.
        QStringList tags;
        for (QDomElement e = schule.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            tags << e.tagName();
        QCOMPARE(tags,
                 QStringList({"Schulname1", "Schulname2", "Schulname3", "Strasse", "PLZ", "Ort", "Telefon",
                              "Fax", "E-Mail", "Internet", "Schulformen", "Land", "Schulbehoerde",
                              "Landkreis", "Schultraeger", "Schulleitung", "SchulleitungUnterschrift"}));
        QCOMPARE(schule.firstChildElement(QStringLiteral("Land")).text(), QStringLiteral("NI"));
        QCOMPARE(root.firstChildElement(QStringLiteral("Schullaufbahnempfehlung"))
                     .firstChildElement(QStringLiteral("SLEStandardschuleGE"))
                     .text(),
                 QStringLiteral("IGS Mitte"));
        // The tag Schuljahr occurs on two levels: directly under the root as plain text, and under
        // Schuljahre as an element with attributes. firstChildElement looks at direct children, so
        // the two do not get mixed up.
        const QDomElement jahr = root.firstChildElement(QStringLiteral("Schuljahre"))
                                     .firstChildElement(QStringLiteral("Schuljahr"));
        QCOMPARE(jahr.attribute(QStringLiteral("SJ")), QStringLiteral("2024/2025"));
        QCOMPARE(jahr.attribute(QStringLiteral("HJ")), QStringLiteral("2"));
        // The date appears as midnight with a Z on the same calendar day; a conversion from local
        // time could move it to the day before.
        QCOMPARE(jahr.firstChildElement(QStringLiteral("DatumZeugnisausgabe")).text(),
                 QStringLiteral("2025-07-02T00:00:00Z"));
        QVERIFY(jahr.firstChildElement(QStringLiteral("DatumZeugniskonferenz")).isNull());
        QCOMPARE(jahr.firstChildElement(QStringLiteral("Unterrichtsbeginn")).text(),
                 QStringLiteral("14.08.2025"));

        // A target folder that does not exist makes SaveDataXML throw, whereas SaveData reports a
        // missing file name through its return value. Callers have to handle both ways.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 s.SaveDataXML(folder.file(QStringLiteral("nicht/da/x.xml"))));
    }
};

// Q_OBJECT stands in a .cpp file here, so the generated .moc file has to be included after the
// class.
KV_TEST_MAIN(TestSchule)
#include "tst_schule.moc"
