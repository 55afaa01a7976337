/*
 * Checks how a report card record turns its fields into printable text, and how average grades are
 * rounded, cut and spelled out. Set-up calls the records' init functions once and registers two
 * text sources, which stay in place until clean-up. The field tests start from one filled record
 * and ask GetFieldText for a name, passing the template's old text along, so a result can be a
 * value, an empty text or the old text kept. Because gSchueler and gZeugnisnoten are shared by the
 * test functions, each test sets the parts of them it depends on.
 */
#include "FakeAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "support/TestApp.h"

namespace {
// Plays the text-module service: V1 gives a remark, any other code an empty string. It is
// registered by address, so its signature must stay the one SetTextbausteinQuelle accepts.
QString versetzung(const QString &code)
{
    return code == QLatin1String("V1") ? QStringLiteral("wird versetzt") : QString();
}
// Passed as the text already standing in the template. Getting it back means GetFieldText kept
// that text, which differs from an empty result, where the field prints nothing. It must therefore
// never equal a value set in fillZeugnis.
const QString OLD = QStringLiteral("<alt>");
} // namespace

// m_auswahl is a member because its address is registered for the whole run; a local in
// initTestCase would be gone before the first lookup.
class TestZeugnis : public QObject {
    Q_OBJECT

    FakeAuswahl m_auswahl;

    // Gives each test the same half-year 2 record. The expected texts in catalogue_data and rules
    // are worked out from these values, so changing one here means changing them there too.
    void fillZeugnis(TZLZeugnis &z)
    {
        // Clear comes first because it would wipe most of the values set below. Bundesland,
        // SchuelerID and UnterschriftSTL are neither cleared nor filled here.
        z.Clear();
        z.ZID = 5;
        z.SID = 17;
        z.SNR = 1234;
        z.Formular = QStringLiteral("GS_3.kvz");
        z.Schulname1 = QStringLiteral("GS Nord");
        z.Schulname2 = QStringLiteral("Grundschule");
        z.Schulname3 = QStringLiteral("der Stadt");
        z.Schuljahr = QStringLiteral("2023/2024");
        z.Halbjahr = 2;
        z.Schulform = QStringLiteral("GS");
        z.Stufe = 4;
        z.Klasse = QStringLiteral("4b");
        z.Name = QStringLiteral("Meier");
        z.Vorname = QStringLiteral("Anna");
        z.Geburtsdatum = QDate(2014, 3, 9);
        z.Geburtsort = QStringLiteral("Celle");
        z.Einschuljahr = 2020;
        z.Zugangdatum = QDate(2020, 8, 1);
        // Differs on purpose from the pupil's own leaving date in catalogue(), 15 July, so the
        // test can tell which record a field reads.
        z.Abgangdatum = QDate(2024, 7, 10);
        z.VersetzungsvermerkKZ = QStringLiteral("V1");
        z.Abschluss = QStringLiteral("HS");
        // The totals come from these pairs: FTG is 2 + 1 = 3 and FST is 1 + 3 = 4. The ones also
        // bring out the singular, Tag or Stunde, next to the plural.
        z.FTGE = 2;
        z.FTGUE = 1;
        z.FSTE = 1;
        z.FSTUE = 3;
        z.VSP = 1;
        z.VSPUE = 2;
        z.Ausstellungsort = QStringLiteral("Celle");
        z.Ausstellungsdatum = QDate(2024, 7, 3);
        z.Konferenzdatum = QDate(2024, 6, 20);
        z.Unterrichtsbeginn = QStringLiteral("22.08.2024");
        z.Elternsprechtag = QStringLiteral("Mo");
        z.UnterschriftKL = QStringLiteral("Frau Lehrerin");
        z.UnterschriftSL = QStringLiteral("Herr Rektor");
        z.Schulartempfehlung = QStringLiteral("GY");
    }

private slots:
    // Qt Test runs this once before the first test function, so the sources are in place for every
    // lookup.
    void initTestCase()
    {
        ZLZeugnisInit();
        ZLSchuleInit();
        // The long name that Schulform_BZ and SchulformB are expected to print for the code GS.
        m_auswahl.add(QStringLiteral("SCHULFORM"), QStringLiteral("GS"), QStringLiteral("Grundschule"));
        SetAuswahlQuelle(&m_auswahl);
        SetTextbausteinQuelle(&versetzung);
    }
    void cleanupTestCase()
    {
        // Undoes the set-up in reverse order: the sources are withdrawn first, so no pointer to
        // m_auswahl remains registered when the records are finalized.
        SetTextbausteinQuelle(nullptr);
        SetAuswahlQuelle(nullptr);
        ZLSchuleFinalize();
        ZLZeugnisFinalize();
    }

    // Method 0 rounds and method 1 cuts: 2.26 with one decimal gives 2,3 or 2,2. The result has a
    // decimal comma and keeps trailing zeros.
    void formatDNote_data()
    {
        QTest::addColumn<double>("wert");
        QTest::addColumn<int>("stellen");
        QTest::addColumn<int>("methode");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.26 round 1") << 2.26 << 1 << 0 << "2,3";
        QTest::newRow("2.26 cut 1") << 2.26 << 1 << 1 << "2,2";
        QTest::newRow("2.26 cut 2") << 2.26 << 2 << 1 << "2,26";
        // Widened from single precision the value is about 2.25999999, so simply dropping digits
        // would print 2,25. Cutting has to absorb this small error first.
        QTest::newRow("2.26f cut 2") << double(2.26f) << 2 << 1 << "2,26";
        QTest::newRow("2.3 cut 1") << 2.3 << 1 << 1 << "2,3";
        // The same case with one decimal: 2.3f is about 2.29999995 and must not become 2,2.
        QTest::newRow("2.3f cut 1") << double(2.3f) << 1 << 1 << "2,3";
        QTest::newRow("7/3 cut 2") << 7.0 / 3.0 << 2 << 1 << "2,33";
        QTest::newRow("7/3 cut 1") << 7.0 / 3.0 << 1 << 1 << "2,3";
        // 2.25 is exact in binary, so this is a true tie. It goes up; rounding to the even digit
        // would give 2,2.
        QTest::newRow("2.25 round 1 half up") << 2.25 << 1 << 0 << "2,3";
        QTest::newRow("2.35 round 1") << 2.35 << 1 << 0 << "2,4";
        // The carry runs into the whole number, and the decimal stays visible as 0.
        QTest::newRow("2.96 round 1 carry") << 2.96 << 1 << 0 << "3,0";
        QTest::newRow("1.995 round 2 carry") << 1.995 << 2 << 0 << "2,00";
        QTest::newRow("zero") << 0.0 << 1 << 0 << "0,0";
        // Without decimals the comma disappears as well, and the tie at 2.5 again goes up.
        QTest::newRow("no decimals") << 2.5 << 0 << 0 << "3";
    }
    void formatDNote()
    {
        QFETCH(double, wert);
        QFETCH(int, stellen);
        QFETCH(int, methode);
        QFETCH(QString, text);
        QCOMPARE(gZeugnisnoten->ZLFormatDNote(wert, stellen, methode), text);
    }

    // Uses the overload that takes a fraction as numerator and denominator, so no inexact quotient
    // is handed in. The first calls name decimals and method, the later ones rely on the stored
    // settings.
    void formatDNoteExact()
    {
        // 47/20 = 2.35 exactly: rounds up; a single-precision quotient would print 2,3.
        QCOMPARE(gZeugnisnoten->ZLFormatDNote(ZLBruch{47, 20}, 1, 0), QStringLiteral("2,4"));
        QCOMPARE(gZeugnisnoten->ZLFormatDNote(ZLBruch{23, 10}, 1, 1), QStringLiteral("2,3"));
        QCOMPARE(gZeugnisnoten->ZLFormatDNote(ZLBruch{113, 50}, 2, 1), QStringLiteral("2,26"));
        // Calls without further arguments take the number of decimals and the method from these
        // two settings: 7/3 cut to two decimals is 2,33, and 5/3 rounded is 1,67.
        gZeugnisnoten->DNotenFormat = 2;
        gZeugnisnoten->DNotenBerechnungsmethode = 1;
        QCOMPARE(gZeugnisnoten->ZLFormatDNote(ZLBruch{7, 3}), QStringLiteral("2,33"));
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        QCOMPARE(gZeugnisnoten->ZLFormatDNote(ZLBruch{5, 3}), QStringLiteral("1,67"));
        // Method -1 means the stored method, here 0 for rounding. With cutting the result would be
        // 1,6.
        QCOMPARE(gZeugnisnoten->ZLFormatDNote(ZLBruch{5, 3}, 1, -1), QStringLiteral("1,7"));
        // The object is shared with other tests, so it is left at one decimal and rounding.
        gZeugnisnoten->DNotenFormat = 1;
    }

    // Digits are spelled one by one and joined with hyphens, so 10,0 starts with Eins-Null and not
    // with Zehn. A point is read like a comma.
    void inWorten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("worte");
        QTest::newRow("2,3") << "2,3"
                             << "Zwei-Komma-Drei";
        QTest::newRow("1,75") << "1,75"
                              << "Eins-Komma-Sieben-Fünf";
        QTest::newRow("10,0") << "10,0"
                              << "Eins-Null-Komma-Null";
        QTest::newRow("point") << "4.5"
                               << "Vier-Komma-Fünf";
        QTest::newRow("empty") << ""
                               << "";
        // Other characters pass through: the outer blanks go and the inner one becomes a hyphen.
        QTest::newRow("no digits") << " a b "
                                   << "a-b";
    }
    void inWorten()
    {
        QFETCH(QString, text);
        QFETCH(QString, worte);
        QCOMPARE(TZLZeugnisnoten::ZLDNoteStrInWorten(text), worte);
    }

    // Clear resets the data of the single report card but keeps the school's names, Bundesland,
    // SchuelerID and UnterschriftSTL, all given values beforehand so that keeping them can be
    // seen.
    void clearKeepsSchoolFields()
    {
        TZLZeugnis z;
        fillZeugnis(z);
        z.Bundesland = QStringLiteral("NI");
        z.SchuelerID = 3;
        z.UnterschriftSTL = QStringLiteral("Stv.");
        // Must stand before Clear, which takes school year and half-year from the current date: 1
        // October 2025 gives 2025/2026 and half-year 1.
        kvtest::FixedClock clock(QDate(2025, 10, 1));
        z.Clear();
        QCOMPARE(z.ZID, -1);
        // Both numbers are -1 after Clear, but SNR prints empty while ZID prints the -1.
        QCOMPARE(z.GetFieldText(QStringLiteral("SNR"), OLD, QStringLiteral("\n")), QString());
        QCOMPARE(z.GetFieldText(QStringLiteral("ZID"), OLD, QStringLiteral("\n")), QStringLiteral("-1"));
        QCOMPARE(z.SID, -1);
        QCOMPARE(z.SNR, -1);
        QCOMPARE(z.Schuljahr, QStringLiteral("2025/2026"));
        QCOMPARE(z.Halbjahr, 1);
        QVERIFY(z.Name.isEmpty());
        QVERIFY(!z.Ausstellungsdatum.isValid());
        QCOMPARE(z.FTGE, 0);
        QCOMPARE(z.Schulname1, QStringLiteral("GS Nord"));
        QCOMPARE(z.Bundesland, QStringLiteral("NI"));
        QCOMPARE(z.SchuelerID, 3);
        QCOMPARE(z.UnterschriftSTL, QStringLiteral("Stv."));
    }

    // Every catalogue name of a fully filled report card, half-year 2, girl.
    void catalogue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Each row is a field name, a bar and the expected text. Derived rows follow from
        // fillZeugnis: Stufe 4 in half-year 2 gives NeueStufe 5, and 2023/2024 gives
        // NeuesSchuljahr 2024/2025.
        const QStringList rows = {
            "Schulname1|GS Nord",
            "Schulname2|Grundschule",
            "Schulname3|der Stadt",
            "Schulform|GS",
            "Schulform_BZ|Grundschule",
            "SchulformB|Grundschule",
            "Schulzweig|Grundschulzweig",
            "Jahr|2024",
            "Monat|07",
            "Schuljahr|2023/2024",
            "Halbjahr|2.",
            "Stufe|4",
            "Jahrgangsstufe|4",
            "Klasse|4b",
            "NeueStufe|5",
            "NeuesSchuljahr|2024/2025",
            "ZID|5",
            "SID|17",
            "SNR|1234",
            "Name|Meier",
            "Vorname|Anna",
            "Geburtsdatum|09.03.2014",
            "Geburtsort|Celle",
            "Einschuljahr|2020",
            "Zugangdatum|01.08.2020",
            "Abgangdatum|10.07.2024",
            "Text_Abgangsdatum|15.07.2024",
            "VersetzungsvermerkKZ|V1",
            "Versetzungsvermerk|wird versetzt",
            "Abschluss|HS",
            "FTG|3",
            "FTGE|2",
            "FTGUE|1",
            "FST|4",
            "FSTE|1",
            "FSTUE|3",
            "VSP|1",
            "VSPUE|2",
            "TX_FTG|Tage",
            "TX_FTGE|Tage",
            "TX_FTGUE|Tag",
            "TX_FST|Stunden",
            "TX_FSTE|Stunde",
            "TX_FSTUE|Stunden",
            "TX_VSP|Stunde",
            "TX_VSPUE|Stunden",
            "Ausstellungsdatum|03.07.2024",
            "Ausstellungsort|Celle",
            "AusstellungsOrtDatum|Celle, den 03.07.2024",
            "Konferenzdatum|20.06.2024",
            "Unterrichtsbeginn|22.08.2024",
            "WiederbeginnUnterricht|22.08.2024",
            "Elternsprechtag|Mo",
            "UnterschriftSL|Herr Rektor",
            "UnterschriftKL|Frau Lehrerin",
            "Halbjahr12|1. und 2.",
            "HJ1SJ|Schuljahr",
            "#HJ1SJ|{\\rtf {\\plain {\\strike 1. Halbjahr} /Schuljahr} }",
            "OrtDatum|Celle, den 3. Juli 2024",
            "Schulartempfehlung|Gymnasiums",
            "VS_BE_Z1|Sie ist im kommenden Schuljahr",
            "VS_BE_Z2|Schülerin der Jahrgangsstufe 5.",
        };
        // Ties the table to the catalogue: a name added to FieldNames() fails here until it gets a
        // row. The contains check in catalogue() covers the other direction.
        QCOMPARE(rows.size(), TZLZeugnis::FieldNames().size());
        for (const QString &row : rows) {
            const QString name = row.section(QLatin1Char('|'), 0, 0);
            // Takes everything after the first bar, so an expected text may contain bars itself.
            QTest::newRow(qPrintable(name)) << name << row.section(QLatin1Char('|'), 1);
        }
    }
    void catalogue()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        TZLZeugnis z;
        fillZeugnis(z);
        // The pupil is global and is reset for every row. W selects Sie and Schülerin, and the
        // leaving date feeds Text_Abgangsdatum, while Abgangdatum comes from the report card.
        gSchueler->Clear();
        gSchueler->Geschlecht = QStringLiteral("W");
        gSchueler->Abgangdatum = QDate(2024, 7, 15);
        QVERIFY(TZLZeugnis::FieldNames().contains(name));
        QCOMPARE(z.GetFieldText(name, OLD, QStringLiteral("\n")), text);
    }

    // One record is changed step by step through half-years 2, 1 and 3, so each check depends on
    // the assignments above it and the order must be kept.
    void rules()
    {
        TZLZeugnis z;
        fillZeugnis(z);
        gSchueler->Clear();
        gSchueler->Geschlecht = QStringLiteral("M");
        const QString cr = QStringLiteral("\n");
        // Case-insensitive names, except the four exact ones.
        QCOMPARE(z.GetFieldText(QStringLiteral("schulname1"), OLD, cr), QStringLiteral("GS Nord"));
        // Two of the exact names: in lower case they are not recognised and the template's text
        // stays.
        QCOMPARE(z.GetFieldText(QStringLiteral("einschuljahr"), OLD, cr), OLD);
        QCOMPARE(z.GetFieldText(QStringLiteral("schulartempfehlung"), OLD, cr), OLD);
        QCOMPARE(z.GetFieldText(QStringLiteral("HALBJAHR12"), OLD, cr), QStringLiteral("1. und 2."));
        QCOMPARE(z.GetFieldText(QStringLiteral("Unbekannt"), OLD, cr), OLD);
        // Names with "/" outside the lists split by half-year.
        QCOMPARE(z.GetFieldText(QStringLiteral("Halbjahreszeugnis/Jahreszeugnis"), OLD, cr),
                 QStringLiteral("Jahreszeugnis"));
        // Half-year 2 looks ahead to the coming school year; half-year 1 below names the current
        // one. M selects Er.
        QCOMPARE(z.GetFieldText(QStringLiteral("VS_BE_Z1"), OLD, cr),
                 QStringLiteral("Er ist im kommenden Schuljahr"));
        z.Halbjahr = 1;
        QCOMPARE(z.GetFieldText(QStringLiteral("Halbjahreszeugnis/Jahreszeugnis"), OLD, cr),
                 QStringLiteral("Halbjahreszeugnis"));
        // NeueStufe has a value only when the year ends, so half-year 1 prints dashes.
        QCOMPARE(z.GetFieldText(QStringLiteral("NeueStufe"), OLD, cr), QStringLiteral("----"));
        // The part that does not apply is struck out: Schuljahr here, 1. Halbjahr in the
        // catalogue's half-year 2 row.
        QCOMPARE(z.GetFieldText(QStringLiteral("#HJ1SJ"), OLD, cr),
                 QStringLiteral("{\\rtf {\\plain 1. Halbjahr/{\\strike Schuljahr} } }"));
        QCOMPARE(z.GetFieldText(QStringLiteral("VS_BE_Z2"), OLD, cr),
                 QStringLiteral("Schüler der Klasse 4b."));
        QCOMPARE(z.GetFieldText(QStringLiteral("VS_BE_Z1"), OLD, cr),
                 QStringLiteral("Er ist im Schuljahr 2023/2024"));
        // Half-year 3 stands for the whole year, so NeueStufe is 4 + 1 = 5 again.
        z.Halbjahr = 3;
        QCOMPARE(z.GetFieldText(QStringLiteral("Halbjahr"), OLD, cr), QStringLiteral("1. und 2."));
        QCOMPARE(z.GetFieldText(QStringLiteral("NeueStufe"), OLD, cr), QStringLiteral("5"));
        // Absences below 1 print empty; the singular only for exactly one.
        z.FTGE = 1;
        z.FTGUE = 0;
        // The sum 1 + 0 takes the singular. A count of 0 prints no number, yet its noun is still
        // the plural.
        QCOMPARE(z.GetFieldText(QStringLiteral("FTG"), OLD, cr), QStringLiteral("1"));
        QCOMPARE(z.GetFieldText(QStringLiteral("TX_FTG"), OLD, cr), QStringLiteral("Tag"));
        QCOMPARE(z.GetFieldText(QStringLiteral("FTGUE"), OLD, cr), QString());
        QCOMPARE(z.GetFieldText(QStringLiteral("TX_FTGUE"), OLD, cr), QStringLiteral("Tage"));
        // Empty signatures keep the template's text.
        z.UnterschriftKL.clear();
        QCOMPARE(z.GetFieldText(QStringLiteral("UnterschriftKL"), OLD, cr), OLD);
        // No issue date: year and month print empty; no leaving date: keep the old text.
        z.Ausstellungsdatum = QDate();
        QCOMPARE(z.GetFieldText(QStringLiteral("Jahr"), OLD, cr), QString());
        QCOMPARE(z.GetFieldText(QStringLiteral("Monat"), OLD, cr), QString());
        QCOMPARE(z.GetFieldText(QStringLiteral("OrtDatum"), OLD, cr), QStringLiteral("Celle, den "));
        // The pupil has no leaving date after Clear. The report card's own date, still 10 July,
        // does not step in.
        QCOMPARE(z.GetFieldText(QStringLiteral("Text_Abgangsdatum"), OLD, cr), OLD);
        z.Schuljahr.clear();
        // An empty school year does not count as missing: the result is 1/2 and not the old text.
        QCOMPARE(z.GetFieldText(QStringLiteral("NeuesSchuljahr"), OLD, cr), QStringLiteral("1/2"));
        // Without a text-module service the promotion remark keeps its text.
        SetTextbausteinQuelle(nullptr);
        QCOMPARE(z.GetFieldText(QStringLiteral("Versetzungsvermerk"), OLD, cr), OLD);
        // Registers the service again, since it is set only once for all tests.
        SetTextbausteinQuelle(&versetzung);
        z.Schulartempfehlung = QStringLiteral("HS/RS");
        // Each code between slashes is replaced by its name, and the slash stays.
        QCOMPARE(z.GetFieldText(QStringLiteral("Schulartempfehlung"), OLD, cr),
                 QStringLiteral("Hauptschule/Realschule"));
    }
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a source file needs
// its generated code in the same file.
KV_TEST_MAIN(TestZeugnis)
#include "tst_zeugnis.moc"
