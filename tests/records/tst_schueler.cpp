/*
 * Checks the texts that a pupil record prints for its field names. fillPupil gives a record known
 * values, a fixed date of 15 May 2025 and a fake label source make ages and long names
 * predictable, and the catalogue compares one expected text for each field name. The remaining
 * tests change single values on such a record, or start from a cleared one, to pin down fallbacks,
 * gender forms, leap days, guardian combinations and the learning fields cut out of a text.
 */
#include "FakeAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "support/TestApp.h"

namespace {
// Passed as the field's old text. Getting it back means the record did not answer, which is a
// different result from an empty string.
const QString OLD = QStringLiteral("<alt>");
const QString CR = QStringLiteral("\n");

// The catalogue rows are written against exactly these values, and rules() starts from them as
// well, so a changed value here needs its expected texts changed too.
void fillPupil(TZLSchueler &s)
{
    // Clearing first puts the fields that are not assigned below into a defined state, for example
    // PIDCode.
    s.Clear();
    s.ID = 17;
    s.SNR = 4711;
    s.Name = QStringLiteral("Meier");
    s.Vorname = QStringLiteral("Anna Lena");
    s.Geschlecht = QStringLiteral("W");
    s.Klasse = QStringLiteral("4b");
    s.Gruppe = QStringLiteral("G1");
    s.Schulform = QStringLiteral("OBS");
    s.Stufe = 4;
    s.Profil = QStringLiteral("MU");
    s.ProfilNr = 2;
    s.Geburtsdatum = QDate(2014, 3, 9);
    s.Geburtsort = QStringLiteral("Celle");
    s.Herkunftsland = QStringLiteral("Polen");
    s.Kreis = QStringLiteral("Celle-Land");
    s.Staat = QStringLiteral("PL");
    s.Staat2 = QStringLiteral("DE");
    s.Religion = QStringLiteral("RK");
    s.Strasse = QStringLiteral("Hauptstr.");
    s.HausNr = QStringLiteral("5");
    s.PLZ = QStringLiteral("29221");
    s.Ort = QStringLiteral("Celle");
    s.Ortsteil = QStringLiteral("Altstadt");
    s.Telefon = QStringLiteral("111");
    s.Telefon2 = QStringLiteral("222");
    s.Telefon3 = QStringLiteral("333");
    s.Fax = QStringLiteral("444");
    s.EMail = QStringLiteral("a@example.org");
    s.Schulempfehlung = QStringLiteral("GY");
    s.SchulempfehlungTR = QStringLiteral("RS");
    s.SchulempfehlungEW = QStringLiteral("GY");
    s.SchulempfehlungSW = QStringLiteral("s");
    s.SchulempfehlungAM = QStringLiteral("a");
    s.SchulempfehlungKM = QStringLiteral("k");
    s.Einschuljahr = 2020;
    s.Einschuldatum = QDate(2020, 8, 20);
    s.Einschulschule = QStringLiteral("GS Süd");
    s.Zugangdatum = QDate(2021, 2, 1);
    s.Zugangschule = QStringLiteral("GS West");
    s.Zugangstufe = 2;
    s.Abgangdatum = QDate(2024, 7, 10);
    s.Abgangschule = QStringLiteral("IGS");
    s.Abgangstufe = 4;
    s.Abschluss = QStringLiteral("HS");
    s.NV = true;
    s.Berufswunsch = QStringLiteral("Ärztin");
    s.AusbildungsberufKZ = QStringLiteral("KFZ");
    s.Ausbildungsbetrieb = QStringLiteral("Werk");
    s.Wiederholungen = QStringLiteral("1");
    s.Relikurs = QStringLiteral("WN");
    // The same code PL is stored as nationality and as mother tongue. The labels differ by
    // category: STAAT gives "Polen", HS gives "Polnisch".
    s.Muttersprache = QStringLiteral("PL");
    s.Fremdsprachen = QStringLiteral("EN,FR");
    s.WPF = QStringLiteral("IN");
    s.WF = QStringLiteral("TH,KU");
    s.AG = QStringLiteral("CH,SP");
    s.FU = QStringLiteral("LRS");
    s.KursDE = QStringLiteral("E");
    s.KursMA = QStringLiteral("G");
    s.KursFS1 = QStringLiteral("E");
    s.KursFS2 = QStringLiteral("G");
    s.KursNW = QStringLiteral("E");
    s.Ganztagsangebote = QStringLiteral("Mo");
    s.Klassenlehrer = QStringLiteral("Frau K");
    s.Betreuer = QStringLiteral("Herr B");
    s.Versetzungsvermerk = QStringLiteral("V1");
    s.Linie = QStringLiteral("Bus 3");
    s.Haltestelle = QStringLiteral("Markt");
    s.EB1Kategorie = QStringLiteral("M");
    s.EB1Anrede = QStringLiteral("Frau");
    s.EB1Vorname = QStringLiteral("Eva");
    s.EB1Name = QStringLiteral("Ott");
    s.EB1Strasse = QStringLiteral("s1");
    s.EB1Ort = QStringLiteral("o1");
    s.EB1Telefon = QStringLiteral("t1");
    s.EB1Telefon2 = QStringLiteral("t12");
    s.EB1Fax = QStringLiteral("f1");
    s.EB1EMail = QStringLiteral("e1");
    s.EB1Bemerkung = QStringLiteral("b1");
    s.EB2Kategorie = QStringLiteral("V");
    s.EB2Anrede = QStringLiteral("Herr");
    s.EB2Vorname = QStringLiteral("Udo");
    s.EB2Name = QStringLiteral("Ott");
    s.EB2Strasse = QStringLiteral("s2");
    s.EB2Ort = QStringLiteral("o2");
    s.EB2Telefon = QStringLiteral("t2");
    s.EB2Telefon2 = QStringLiteral("t22");
    s.EB2Fax = QStringLiteral("f2");
    s.EB2EMail = QStringLiteral("e2");
    s.EB2Bemerkung = QStringLiteral("b2");
    s.Notfallhinweis = QStringLiteral("Allergie");
    s.Nichtschwimmer = s.Schulessen = s.Ganztagsschule = s.Fahrschueler = true;
    s.Inklusion = s.Hochbegabt = s.Vorklasse = s.Sprachlernklasse = s.Rueckstellung = true;
    s.Fotoerlaubnis = s.Impfnachweis = s.Mittagessen = true;
    s.Geschwisterzahl = 2;
    // The amount is held in ten-thousandths: 255000 / 10000 = 25.5, which is the text the Beitrag
    // row expects.
    s.Beitrag = 255000;
    s.Ankommzeit = QTime(7, 45);
    // Minutes keep two digits and the hour has no leading zero: this prints "16:05", and the time
    // above prints "7:45".
    s.Abholzeit = QTime(16, 5);
    s.Bemerkung = QStringLiteral("Bem");
}
} // namespace

class TestSchueler : public QObject {
    Q_OBJECT

    FakeAuswahl m_auswahl;
    // Held by pointer so that the fixed date can start in initTestCase and end in cleanupTestCase,
    // staying in force for the tests between them.
    std::unique_ptr<kvtest::FixedClock> m_clock;

private slots:
    void initTestCase()
    {
        // Ages, school years and the admission date set by Clear() depend on the current day. With
        // 15 May 2025 fixed, a birth date of 9 March 2014 gives 11 years in whichever year the
        // test runs.
        m_clock = std::make_unique<kvtest::FixedClock>(QDate(2025, 5, 15));
        ZLSchuleInit();
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        // Each entry is category|code|label. The category is part of the key because codes repeat:
        // HS is a category of its own and also a code under ABSCHLUSS.
        const QStringList labels = {"STAAT|PL|Polen",
                                    "STAAT|DE|Deutschland",
                                    "KONFESSION|RK|römisch-katholisch",
                                    "SCHULFORM|OBS|Oberschule",
                                    "SCHULFORM|GY|Gymnasium",
                                    "SCHULFORM|RS|Realschule",
                                    "ABSCHLUSS|HS|Hauptschulabschluss",
                                    "BERUF|KFZ|Mechatroniker/Mechatronikerin",
                                    "PROFIL|MU|Musik",
                                    "HS|PL|Polnisch",
                                    "RE|WN|Werte und Normen",
                                    "AG|CH|Chor",
                                    "AG|SP|Sport-AG",
                                    "WPF|IN|Informatik",
                                    "WF|TH|Theater",
                                    "WF|KU|Kunst",
                                    "FS|EN|Englisch",
                                    "FS|FR|Französisch"};
        for (const QString &l : labels)
            m_auswahl.add(l.section('|', 0, 0), l.section('|', 1, 1), l.section('|', 2, 2));
        // The source is handed over as a pointer to a member of this test object, so
        // cleanupTestCase takes it back with nullptr before the object goes away.
        SetAuswahlQuelle(&m_auswahl);
    }
    void cleanupTestCase()
    {
        SetAuswahlQuelle(nullptr);
        ZLSchuleFinalize();
        m_clock.reset();
    }

    void catalogue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // The amount is printed with the decimal sign of the system's locale, so the expected text
        // is built from the same locale instead of a fixed comma or point.
        const QString punkt = QString(QLocale::system().decimalPoint());
        // Rows are name|expected text, in the order of FieldNames(). Some derived values: the
        // admission date 1 February 2021 lies in the second half of the school year 2020/2021,
        // hence "2." and "2020/2021". School started in 2020, so 2024/2025 is the 5th year.
        // Alter_0103 is 10 because on 1 March 2025 the birthday on 9 March is still to come, and
        // Alter_0110 is 11 because by 1 October it has passed. Positions beyond the end of a list,
        // such as AG3 for "CH,SP", print an empty text.
        const QStringList rows = {
            "Geschlecht|W",
            "Name|Meier",
            "Vorname|Anna Lena",
            "Vorname1|Anna",
            "NameVorname|Meier, Anna Lena",
            "NameVN|Meier, A.",
            "ID|17",
            "MVJ|X",
            "SNR|4711",
            "Geburtsdatum|09.03.2014",
            "Geburtsjahr|2014",
            "Geburtsmonat|03",
            "GeburtsdatumMMMM|März",
            "GeburtsdatumTT|09",
            "GeburtsdatumT|9",
            "Geburtsdatum_3J|09.03.2017",
            "Geburtsdatum_5J|09.03.2019",
            "Alter|11 Jahre",
            "Alter_KZ|11",
            "Alter_0103|10",
            "Alter_0110|11",
            "AlterImKalenderjahr|11",
            "Geburtsort|Celle",
            "Herkunftsland|Polen",
            "Geburtsland|Polen",
            "Kreis|Celle-Land",
            "Staat|PL",
            "Staat_BZ|Polen",
            "Staat2|DE",
            "Staat2_BZ|Deutschland",
            "Religion|RK",
            "Religion_BZ|römisch-katholisch",
            "Schulform|OBS",
            "Schulform_BZ|Oberschule",
            "Schulform_T|Oberschule",
            "SchulformB|Oberschule",
            "Schulzweig|Gymnasialzweig",
            "Stufe|4",
            "Klasse|4b",
            "Gruppe|G1",
            "Einschuldatum|20.08.2020",
            "Einschuljahr|2020",
            "Schulbesuchsjahr|5",
            "Einschulschule|GS Süd",
            "Einschulungschule|GS Süd",
            "Zugangdatum|01.02.2021",
            "Zugangschule|GS West",
            "ZugangVon|GS West",
            "Zugangstufe|2",
            "ZugangHJ|2.",
            "ZugangSJ|2020/2021",
            "Abgangdatum|10.07.2024",
            "Abgangschule|IGS",
            "AbgangNach|IGS",
            "Abgangstufe|4",
            "Abschluss|HS",
            "AbschlussBezeichnung|Hauptschulabschluss",
            "Abschluss_BZ|Hauptschulabschluss",
            "Berufswunsch|Ärztin",
            "Bildungsgang|Mechatroniker/Mechatronikerin",
            "AusbildungsberufKZ|KFZ",
            "Ausbildungsberuf|Mechatronikerin",
            "Ausbildungsbetrieb|Werk",
            "Strasse|Hauptstr.",
            "HausNr|5",
            "PLZ|29221",
            "Ort|Celle",
            "Ortsteil|Altstadt",
            "Telefon|111, 222, 333",
            "Telefon1|111",
            "Telefon2|222",
            "Telefon3|333",
            "EMail|a@example.org",
            "Fax|444",
            "Linie|Bus 3",
            "Haltestelle|Markt",
            "Schulempfehlung|GY",
            "Schulempfehlung_T|Gymnasium",
            "SchulempfehlungTR|RS",
            "SchulempfehlungTR_T|Realschule",
            "SchulempfehlungEW|GY",
            "SchulempfehlungSW|s",
            "SchulempfehlungAM|a",
            "SchulempfehlungKM|k",
            "Schulartempfehlung|GY",
            "SLEKZ|GY",
            "Anschrift|Hauptstr., 29221 Celle",
            "Postanschrift|Anna Lena Meier\nHauptstr.\n29221 Celle",
            "PostanschriftEB|Udo und Eva Ott\nHauptstr.\n29221 Celle",
            "AnredeEB|Sehr geehrter Herr Ott,\nsehr geehrte Frau Ott",
            "AnschriftTelefonEB_1Z|Hauptstr., 29221 Celle, Tel. 111",
            "NameVornameEB|Ott, Udo und Eva",
            "EB1Anrede|Frau",
            "EB1Name|Ott",
            "EB1Vorname|Eva",
            "EB1Art|M",
            "EB1Kategorie|M",
            "EB1Strasse|s1",
            "EB1Ort|o1",
            "EB1Telefon|t1",
            "EB1Telefon2|t12",
            "EB1Fax|f1",
            "EB1EMail|e1",
            "EB1Bemerkung|b1",
            "EB2Anrede|Herr",
            "EB2Name|Ott",
            "EB2Vorname|Udo",
            "EB2Art|V",
            "EB2Kategorie|V",
            "EB2Strasse|s2",
            "EB2Ort|o2",
            "EB2Telefon|t2",
            "EB2Telefon2|t22",
            "EB2Fax|f2",
            "EB2EMail|e2",
            "EB2Bemerkung|b2",
            "EB1|Frau Eva Ott",
            "EB2|Herr Udo Ott",
            "EB|Frau Eva Ott u. Herr Udo Ott",
            "NichtVersetzt|NV",
            "Versetzungsvermerk|V1",
            "Wiederholungen|1",
            "Klassenlehrer|Frau K",
            "Notfallhinweis|Allergie",
            "Nichtschwimmer|Nichtschwimmer",
            "Schulessen|Schulessen",
            "Ganztagsschule|Ganztagsschule",
            "Fahrschüler|Fahrschüler",
            "ZInfo|Fahrschüler, Ganztagsschule, Schulessen, Nichtschwimmer - Allergie",
            "Betreuer|Herr B",
            "Schwerpunkt|MU",
            "Schwerpunkt_BZ|Musik",
            "Profil|MU",
            "Profil_BZ|Musik",
            "ProfilNr|2",
            "Muttersprache|PL",
            "Herkunftsprache|PL",
            "MSP|PL",
            "MSP_BZ|Polnisch",
            "RE|WN",
            "RE_BZ|Werte und Normen",
            "Relikurs|WN",
            "REUnterricht|WN",
            "REUnterricht_BZ|Werte und Normen",
            "AG|CH,SP",
            "AG_BZ|Chor, Sport-AG",
            "AG1|CH",
            "AG2|SP",
            "AG3|",
            "AG4|",
            "AG5|",
            "AG6|",
            "WPF|IN",
            "WPF_BZ|Informatik",
            "WPF1|IN",
            "WPF2|",
            "WPF3|",
            "WPF4|",
            "WF|TH,KU",
            "WF_BZ|Theater, Kunst",
            "WF1|TH",
            "WF2|KU",
            "WF3|",
            "WF4|",
            "Fremdsprachen|EN,FR",
            "FS|EN,FR",
            "FS_BZ|Englisch, Französisch",
            "FS1|EN",
            "FS2|FR",
            "FS3|",
            "FS4|",
            "FU|LRS",
            "FU1|LRS",
            "FU2|",
            "FU3|",
            "FU4|",
            "FUnterricht|LRS",
            "KursDE|E",
            "KursMA|G",
            "KursFS1|E",
            "KursFS2|G",
            "KursNW|E",
            "Ganztagsangebote|Mo",
            "Impfnachweis_X|X",
            "Fotoerlaubnis_X|X",
            "Inklusion_X|X",
            "Hochbegabt_X|X",
            "Vorklasse_X|X",
            "Mittagessen_X|X",
            "Ankommzeit|7:45",
            "Abholzeit|16:05",
            "Beitrag|25" + punkt + "5",
            "Bemerkung|Bem",
            "DerDieSchuelerIn|Die Schülerin",
            "derdieSchuelerIn|die Schülerin",
        };
        // A new field needs a row and a higher count here. The comparison with FieldNames() below
        // also fixes the order, so the row has to stand at the same place as in that list.
        QCOMPARE(rows.size(), 195);
        QStringList names;
        for (const QString &row : rows) {
            const QString name = row.section(QLatin1Char('|'), 0, 0);
            names << name;
            // The text is taken from the first bar to the end of the row, so a row like "AG3|"
            // yields an empty expected text and not a missing one.
            QTest::newRow(qPrintable(name)) << name << row.section(QLatin1Char('|'), 1);
        }
        QCOMPARE(TZLSchueler::FieldNames(), names);
    }
    void catalogue()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // The record is built anew for each row, so no field's result can depend on one asked
        // before it.
        TZLSchueler s;
        fillPupil(s);
        QCOMPARE(s.GetFieldText(name, OLD, CR), text);
    }

    void sampleAndClear()
    {
        TZLSchueler s;
        // A record that was only constructed already gives the masculine form, the same as the "M"
        // that Clear() sets further down.
        QCOMPARE(s.GetFieldText(QStringLiteral("DerDieSchuelerIn"), OLD, CR), QStringLiteral("Der Schüler"));
        s.SetMusterdaten();
        QCOMPARE(s.GetFieldText(QStringLiteral("Klasse"), OLD, CR), QStringLiteral("3a"));
        QCOMPARE(s.GetFieldText(QStringLiteral("Schulform"), OLD, CR), QStringLiteral("GS"));
        QCOMPARE(s.GetFieldText(QStringLiteral("Geburtsdatum"), OLD, CR), QStringLiteral("10.02.2011"));
        QCOMPARE(s.GetFieldText(QStringLiteral("NameVorname"), OLD, CR),
                 QStringLiteral("Mustermann, Manfred"));
        QCOMPARE(s.GetFieldText(QStringLiteral("SNR"), OLD, CR), QStringLiteral("9999"));
        s.Clear();
        // The cleared number is -1, not 0, and prints as an empty text. For a 0, rules() expects
        // the person code or the ID instead.
        QCOMPARE(s.SNR, -1);
        QCOMPARE(s.Geschlecht, QStringLiteral("M"));
        // Clear() sets the admission date to the current day, which is the fixed 15 May 2025 here.
        QCOMPARE(s.Zugangdatum, QDate(2025, 5, 15));
        QVERIFY(s.Name.isEmpty());
        // A cleared record prints no pupil number and no birth-date parts.
        for (const char *name :
             {"SNR", "Geburtsdatum", "Geburtsjahr", "Geburtsmonat", "GeburtsdatumMMMM", "GeburtsdatumTT",
              "GeburtsdatumT", "Geburtsdatum_3J", "Alter", "Alter_KZ", "Alter_0103", "AlterImKalenderjahr",
              "Einschuljahr", "Stufe", "Beitrag", "Ankommzeit", "NameVN", "Postanschrift"})
            QCOMPARE(s.GetFieldText(QString::fromLatin1(name), OLD, CR), QString());
        // This one differs from the fields in the loop above: without a starting year the old text
        // stays, it is not replaced by an empty one.
        QCOMPARE(s.GetFieldText(QStringLiteral("Schulbesuchsjahr"), OLD, CR), OLD);
    }

    void rules()
    {
        TZLSchueler s;
        fillPupil(s);
        // Field names are case-sensitive. "name" is unknown, so the old text comes back, here "x"
        // to show that it is the caller's own text and no constant.
        QCOMPARE(s.GetFieldText(QStringLiteral("name"), QStringLiteral("x"), CR), QStringLiteral("x"));
        // A name with a slash carries both forms in itself: the part after the slash is chosen for
        // a girl and, further down, the part before it for a boy.
        QCOMPARE(s.GetFieldText(QStringLiteral("Er/Sie"), OLD, CR), QStringLiteral("Sie"));
        // This spelling and the one in the next check must both lead to the same feminine form, so
        // a change to the name matching has to keep the two.
        QCOMPARE(s.GetFieldText(QStringLiteral("Der Schï¿½ler/Die Schï¿½lerin"), OLD, CR),
                 QStringLiteral("Die Schülerin"));
        QCOMPARE(s.GetFieldText(QStringLiteral("Der SchÃ¼ler/Die SchÃ¼lerin"), OLD, CR),
                 QStringLiteral("Die Schülerin"));
        s.Geschlecht = QStringLiteral("M");
        QCOMPARE(s.GetFieldText(QStringLiteral("Er/Sie"), OLD, CR), QStringLiteral("Er"));
        // The label "Mechatroniker/Mechatronikerin" is split at the slash by gender. The field
        // Bildungsgang in the catalogue prints the same label whole.
        QCOMPARE(s.GetFieldText(QStringLiteral("Ausbildungsberuf"), OLD, CR),
                 QStringLiteral("Mechatroniker"));
        // A small "w" counts as female just like the "W" from fillPupil.
        s.Geschlecht = QStringLiteral("w");
        QCOMPARE(s.GetFieldText(QStringLiteral("Ausbildungsberuf"), OLD, CR),
                 QStringLiteral("Mechatronikerin"));
        QCOMPARE(s.GetFieldText(QStringLiteral("DerDieSchuelerIn"), OLD, CR),
                 QStringLiteral("Die Schülerin"));

        // Pupil number: the person code or the ID stands in for a missing number.
        s.SNR = 0;
        // The code has to be empty for the ID 17 to be used. Once it is set to "P9" below, it
        // takes precedence over the ID.
        s.PIDCode.clear();
        QCOMPARE(s.GetFieldText(QStringLiteral("SNR"), OLD, CR), QStringLiteral("17"));
        s.PIDCode = QStringLiteral("P9");
        QCOMPARE(s.GetFieldText(QStringLiteral("SNR"), OLD, CR), QStringLiteral("P9"));

        // Flags that are not set keep the field's text; ZInfo takes only the set ones.
        s.Nichtschwimmer = s.Schulessen = s.Ganztagsschule = false;
        // Without the note, ZInfo also loses its " - " separator. Fahrschueler is still set from
        // fillPupil, so that word alone remains.
        s.Notfallhinweis.clear();
        QCOMPARE(s.GetFieldText(QStringLiteral("Schulessen"), OLD, CR), OLD);
        QCOMPARE(s.GetFieldText(QStringLiteral("ZInfo"), OLD, CR), QStringLiteral("Fahrschüler"));
        // The fields ending in _X behave differently from the plain flags: when the flag is off
        // they print an empty text, so the X disappears instead of the old text staying.
        s.Impfnachweis = false;
        QCOMPARE(s.GetFieldText(QStringLiteral("Impfnachweis_X"), OLD, CR), QString());

        // Age counts whole years: one day before the birthday is still the lower age.
        s.Geburtsdatum = QDate(2014, 5, 16);
        QCOMPARE(s.GetFieldText(QStringLiteral("Alter"), OLD, CR), QStringLiteral("10 Jahre"));
        s.Geburtsdatum = QDate(2014, 5, 15);
        QCOMPARE(s.GetFieldText(QStringLiteral("Alter"), OLD, CR), QStringLiteral("11 Jahre"));

        // Born on 29 February: the day does not exist three or five years later, nothing prints
        // (never 28.02.); a birth on 28 February keeps its day.
        s.Geburtsdatum = QDate(2016, 2, 29);
        // 2016 + 3 = 2019 and 2016 + 5 = 2021 are not leap years, so 29 February is missing in
        // both.
        QCOMPARE(s.GetFieldText(QStringLiteral("Geburtsdatum_3J"), OLD, CR), QString());
        QCOMPARE(s.GetFieldText(QStringLiteral("Geburtsdatum_5J"), OLD, CR), QString());
        s.Geburtsdatum = QDate(2017, 2, 28);
        // 2017 + 3 = 2020 is a leap year, yet the result is the 28th and not the last day of the
        // month.
        QCOMPARE(s.GetFieldText(QStringLiteral("Geburtsdatum_3J"), OLD, CR), QStringLiteral("28.02.2020"));

        // With the year missing, it is taken from the enrolment date, 20 August 2020. The year of
        // attendance is counted from that as well, so it stays at 5.
        s.Einschuljahr = 0;
        QCOMPARE(s.GetFieldText(QStringLiteral("Einschuljahr"), OLD, CR), QStringLiteral("2020"));
        QCOMPARE(s.GetFieldText(QStringLiteral("Schulbesuchsjahr"), OLD, CR), QStringLiteral("5"));
        // The pupil's own school type matters here: with OBS the catalogue expects
        // "Gymnasialzweig", with GY the text is empty.
        s.Schulform = QStringLiteral("GY");
        QCOMPARE(s.GetFieldText(QStringLiteral("Schulzweig"), OLD, CR), QString());
    }

    void guardians_data()
    {
        QTest::addColumn<QStringList>("personen"); // EB1 Anrede, Vorname, Name, EB2 Anrede, Vorname, Name
        QTest::addColumn<QString>("anrede");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("nameVorname");
        QTest::addColumn<QString>("eb");
        // With no guardian entered, the letter is addressed through the child, with the pupil's
        // name on the second line, and the two name fields stay empty.
        QTest::newRow("none") << QStringList({"", "", "", "", "", ""}) << "Sehr geehrte Erziehungsberechtigte"
                              << "An die Erziehungsberechtigten von\nAnna Meier\nWeg 1\n12345 Ort"
                              << ""
                              << "";
        QTest::newRow("only first") << QStringList({"Frau", "Eva", "Kurz", "", "", ""})
                                    << "Sehr geehrte Frau Kurz"
                                    << "Eva Kurz\nWeg 1\n12345 Ort"
                                    << "Kurz, Eva"
                                    << "Frau Eva Kurz";
        // The order differs by field: salutation, postal address and NameVornameEB put the second
        // guardian first, while EB keeps the first guardian first. With a common surname the
        // catalogue expects it only once in the address, as in "Udo und Eva Ott".
        QTest::newRow("different names") << QStringList({"Frau", "Eva", "Kurz", "Herr", "Udo", "Lang"})
                                         << "Sehr geehrter Herr Lang,\nsehr geehrte Frau Kurz"
                                         << "Udo Lang und Eva Kurz\nWeg 1\n12345 Ort"
                                         << "Lang, Udo und Kurz, Eva"
                                         << "Frau Eva Kurz u. Herr Udo Lang";
        // A salutation other than Herr or Frau leads to the neutral opening. The comparison is
        // exact: the empty first name leaves two blanks in "Dr.  Lang", while the postal address
        // has none before "Lang".
        QTest::newRow("other salutation")
            << QStringList({"", "", "", "Dr.", "", "Lang"}) << "Sehr geehrte(r) Frau/Herr Lang"
            << "Lang\nWeg 1\n12345 Ort"
            << "Lang"
            << "Dr.  Lang";
    }
    void guardians()
    {
        QFETCH(QStringList, personen);
        const QStringList &eb = personen;
        TZLSchueler s;
        // Starts from a cleared record, not from fillPupil, because the "none" row needs guardian
        // fields that are really empty.
        s.Clear();
        s.Vorname = QStringLiteral("Anna");
        s.Name = QStringLiteral("Meier");
        s.Strasse = QStringLiteral("Weg 1");
        s.PLZ = QStringLiteral("12345");
        s.Ort = QStringLiteral("Ort");
        s.EB1Anrede = eb[0];
        s.EB1Vorname = eb[1];
        s.EB1Name = eb[2];
        s.EB2Anrede = eb[3];
        s.EB2Vorname = eb[4];
        s.EB2Name = eb[5];
        QTEST(s.GetFieldText(QStringLiteral("AnredeEB"), OLD, CR), "anrede");
        QTEST(s.GetFieldText(QStringLiteral("PostanschriftEB"), OLD, CR), "post");
        QTEST(s.GetFieldText(QStringLiteral("NameVornameEB"), OLD, CR), "nameVorname");
        QTEST(s.GetFieldText(QStringLiteral("EB"), OLD, CR), "eb");
    }

    void learningFields()
    {
        // GetLernfelder picks the section [Ausbildung-KFZ] by the pupil's training code and
        // returns its lines up to the next section header. The comment line, the headers and the
        // BAU section stay out, and the "#80#1" endings are passed on unchanged.
        TZLSchueler s;
        s.AusbildungsberufKZ = QStringLiteral("KFZ");
        const QString text =
            QStringLiteral("// Lernfelder\r\n[Ausbildung-KFZ]\r\nBezeichnung=Kfz-Mechatroniker\r\n"
                           "LF1=Fahrzeuge warten#80#1\r\nLF2=Bremsen#60#0\r\n"
                           "[Ausbildung-BAU]\r\nLF1=Mauern#40#1\r\n");
        // The list starts with an entry so that the comparison also shows that old content is
        // replaced, not added to.
        QStringList sl{QStringLiteral("alt")};
        QVERIFY(s.GetLernfelder(sl, text));
        QCOMPARE(sl, QStringList(
                         {"Bezeichnung=Kfz-Mechatroniker", "LF1=Fahrzeuge warten#80#1", "LF2=Bremsen#60#0"}));
        s.AusbildungsberufKZ = QStringLiteral("XYZ");
        // A code without a section is no error: the call still returns true, and the list is
        // emptied so that the previous trade's lines do not remain.
        QVERIFY(s.GetLernfelder(sl, text));
        QVERIFY(sl.isEmpty());
    }
};

KV_TEST_MAIN(TestSchueler)
#include "tst_schueler.moc"
