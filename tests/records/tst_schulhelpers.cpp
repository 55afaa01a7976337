/*
 * Checks the free helper functions that turn school years, grades, sentences and code words into
 * one another. Some answers come from tables within the helpers, others from a lookup source
 * registered through SetAuswahlQuelle, which is a FakeAuswahl with five entries here. The source
 * is registered before the cases run and removed before the module is finalised. Unknown input is
 * handled differently from helper to helper (empty, 0, unchanged or a default), and much of what
 * follows pins just that.
 */
#include "FakeAuswahl.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "support/TestApp.h"

// The lookup source is a member because SetAuswahlQuelle receives its address: it must outlive the
// cases and stay valid until cleanupTestCase passes nullptr.
class TestSchulHelpers : public QObject {
    Q_OBJECT

    FakeAuswahl m_auswahl;

private slots:
    void initTestCase()
    {
        ZLSchuleInit();
        // The arguments are the table, the code and the label. "NKZ" serves the grade texts,
        // "STAAT" the countries and "ABSCHLUSS" the certificates.
        m_auswahl.add(QStringLiteral("NKZ"), QStringLiteral("7"), QStringLiteral("nicht teilgenommen"));
        m_auswahl.add(QStringLiteral("NKZ"), QStringLiteral("BE"), QStringLiteral("befreit"));
        // The code is in lower case on purpose: StaatKZFromText is expected to return it as "PL".
        m_auswahl.add(QStringLiteral("STAAT"), QStringLiteral("pl"), QStringLiteral("Polen"));
        m_auswahl.add(QStringLiteral("ABSCHLUSS"), QStringLiteral("HS"),
                      QStringLiteral("Hauptschulabschluss"));
        m_auswahl.add(QStringLiteral("ABSCHLUSS"), QStringLiteral("XX"), QString());
        SetAuswahlQuelle(&m_auswahl);
    }
    void cleanupTestCase()
    {
        // The pointer is withdrawn first, so nothing can reach the fake source during or after the
        // tear-down.
        SetAuswahlQuelle(nullptr);
        ZLSchuleFinalize();
    }

    // A school year is known by its first calendar year and begins on 1 August. Years of
    // attendance count the first one: 2024 - 2021 + 1 = 4. The entry date 20 August 2021 lies
    // after the start of 2021/2022 and gives the same 4.
    void schuljahre()
    {
        QCOMPARE(SchuljahrToJahr(QStringLiteral("2024/2025")), 2024);
        QCOMPARE(SchuljahrToJahr(QStringLiteral("ab/cd")), 0);
        QCOMPARE(SchuljahrToJahr(QString()), 0);
        QCOMPARE(JahrToSchuljahr(2024), QStringLiteral("2024/2025"));
        QCOMPARE(SchulbesuchsjahrFromJahr(2024, 2021), 4);
        QCOMPARE(SchulbesuchsjahrFromDatum(2024, QDate(2021, 8, 20)), 4);
        // No entry date gives 0, which cannot be mistaken for a real year of attendance, since
        // those start at 1.
        QCOMPARE(SchulbesuchsjahrFromDatum(2024, QDate()), 0);
        QCOMPARE(SchuljahrBeginFromJahr(QStringLiteral("2024")), QDate(2024, 8, 1));
        // Empty or unreadable years give an invalid date here, while SchuljahrToJahr answers them
        // with 0.
        QVERIFY(!SchuljahrBeginFromJahr(QString()).isValid());
        QVERIFY(!SchuljahrBeginFromJahr(QStringLiteral("abc")).isValid());
    }

    void schuljahrListe()
    {
        // The old entry has to disappear: the function replaces the content of the list.
        QStringList liste{QStringLiteral("alt")};
        {
            // With the flag set, the year that begins in the clock's calendar year is appended,
            // here 2026/2027. The gap is not filled, so 2025/2026 does not appear.
            kvtest::FixedClock clock(QDate(2026, 3, 1));
            SchuljahrListe(liste, 2022, 2024, true);
            QCOMPARE(liste, QStringList({"2022/2023", "2023/2024", "2024/2025", "2026/2027"}));
        }
        {
            // The clock's year 2023 already lies within the range and is not added a second time.
            kvtest::FixedClock clock(QDate(2023, 3, 1));
            SchuljahrListe(liste, 2022, 2024, true);
            QCOMPARE(liste, QStringList({"2022/2023", "2023/2024", "2024/2025"}));
        }
        // A range that runs backwards empties the list. The flag is off, so no fixed clock is
        // needed.
        SchuljahrListe(liste, 2024, 2022, false);
        QVERIFY(liste.isEmpty());
    }

    // The level is the number at the start of the class name, with 13 as the highest. "14" and
    // names that begin with a letter give 0, the same answer as for an empty name.
    void stufeFromKlasse_data()
    {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<int>("stufe");
        QTest::newRow("5a") << "5a" << 5;
        QTest::newRow("10b") << "10b" << 10;
        QTest::newRow("13") << "13" << 13;
        QTest::newRow("14") << "14" << 0;
        QTest::newRow("E1") << "E1" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void stufeFromKlasse()
    {
        QFETCH(QString, klasse);
        QFETCH(int, stufe);
        QCOMPARE(StufeFromKlasse(klasse), stufe);
    }

    // The word tables treat input differently. BundeslandName wants the exact upper-case code, so
    // "ni" gives nothing; ErziehungsberechtigterArtText trims and ignores case, so " gm " is
    // found.
    void worte()
    {
        QCOMPARE(BundeslandName(QStringLiteral("HH")), QStringLiteral("Hamburg"));
        QCOMPARE(BundeslandName(QStringLiteral("NW")), QStringLiteral("Nordrhein-Westfalen"));
        QCOMPARE(BundeslandName(QStringLiteral("BW")), QStringLiteral("Baden-Württemberg"));
        QCOMPARE(BundeslandName(QStringLiteral("ni")), QString());
        QCOMPARE(BundeslandName(QStringLiteral("--")), QStringLiteral("Sonstiges"));
        QCOMPARE(ErziehungsberechtigterArtText(QStringLiteral(" gm ")), QStringLiteral("Großmutter"));
        // An unknown code still gets a general word, but a blank field stays empty.
        QCOMPARE(ErziehungsberechtigterArtText(QStringLiteral("XY")), QStringLiteral("Sonstige"));
        QCOMPARE(ErziehungsberechtigterArtText(QStringLiteral("  ")), QString());
        QCOMPARE(SchulzweigBezeichnung(QStringLiteral("OBS")), QStringLiteral("Gymnasialzweig"));
        QCOMPARE(SchulzweigBezeichnung(QStringLiteral("FÖS")), QStringLiteral("Förderschulzweig"));
        QCOMPARE(SchulzweigBezeichnung(QStringLiteral("GY")), QString());
        // The text before the slash is for M and the text after it for W, in either case. For
        // another letter such as D the whole pair is kept.
        QCOMPARE(GeschlechtsformText(QStringLiteral("Schüler/Schülerin"), QStringLiteral("w")),
                 QStringLiteral("Schülerin"));
        QCOMPARE(GeschlechtsformText(QStringLiteral("Er/Sie"), QStringLiteral("M")), QStringLiteral("Er"));
        QCOMPARE(GeschlechtsformText(QStringLiteral("Er/Sie"), QStringLiteral("D")),
                 QStringLiteral("Er/Sie"));
        QCOMPARE(AbschlussBezeichnung(QStringLiteral("HS")), QStringLiteral("Hauptschulabschluss"));
        QCOMPARE(AbschlussBezeichnung(QStringLiteral("XX")), QStringLiteral("XX")); // empty label: the code
    }

    // Blanks and a trailing plus or minus do not count. "0" and "x" both give 0, so the result
    // alone does not tell a zero from an unreadable grade.
    void noteToInt_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("wert");
        QTest::newRow("blanks") << " 2 " << 2;
        QTest::newRow("minus") << "2-" << 2;
        QTest::newRow("plus") << "3+" << 3;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("letter") << "x" << 0;
        QTest::newRow("points") << "12" << 12;
    }
    void noteToInt()
    {
        QFETCH(QString, note);
        QFETCH(int, wert);
        QCOMPARE(NoteToInt(note), wert);
    }

    // The decimal sign is a comma, and a tendency or a trailing star is dropped: "2-" is 2.0, not
    // a value between two grades.
    void noteToFloat()
    {
        QCOMPARE(NoteToFloat(QStringLiteral("2-")), 2.0);
        QCOMPARE(NoteToFloat(QStringLiteral("1,5*")), 1.5);
        QCOMPARE(NoteToFloat(QStringLiteral("abc")), 0.0);
    }

    // "worte" chooses between grade words and figures. The rows separate a single grade with a
    // suffix, which is worded, from points, ranges and slash grades, which stay as typed.
    void noteToText_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("worte");
        QTest::addColumn<QString>("text");
        QTest::newRow("2+") << "2+" << true << "gut";
        QTest::newRow("1") << "1" << true << "sehr gut";
        QTest::newRow("6") << "6" << true << "ungenügend";
        QTest::newRow("decimal") << "2,5" << true << "2,5";
        // The grade gets its word and the rest is attached unchanged: "gut" plus "a".
        QTest::newRow("letter appended") << "2a" << true << "guta";
        // 7 is no grade from 1 to 6, so its text comes from the NKZ entry made in initTestCase.
        // The next row finds "BE" from lower-case input.
        QTest::newRow("code 7") << "7" << true << "nicht teilgenommen";
        QTest::newRow("code lower") << "be" << true << "befreit";
        // Without words the tendency is still removed: "3-" prints as 3.
        QTest::newRow("no words") << "3-" << false << "3";
        // Points are no grade words: "02" is not "gut2", "12" not a word either.
        QTest::newRow("points 02") << "02" << true << "02";
        QTest::newRow("points 12") << "12" << true << "12";
        QTest::newRow("points 0") << "0" << true << "0";
        QTest::newRow("unknown") << "xy" << true << "xy";
        // A value between two grades is no grade with a tendency: it stays as typed.
        QTest::newRow("2-3") << "2-3" << true << "2-3";
        QTest::newRow("1-2 no words") << "1-2" << false << "1-2";
        // Blanks around the value are trimmed, the range itself is untouched.
        QTest::newRow("5-2") << " 5-2 " << false << "5-2";
        // Several trailing signs are removed together, not just the last one.
        QTest::newRow("2+-") << "2+-" << true << "gut";
        QTest::newRow("dashes print nothing") << "---" << true << "";
        // Only a value that is exactly one grade takes its word; a slash grade prints
        // whole, never half in words ("sehr gut/2").
        QTest::newRow("1/2") << "1/2" << true << "1/2";
        QTest::newRow("2/") << "2/" << true << "2/";
        QTest::newRow("1/0") << "1/0" << true << "1/0";
        QTest::newRow("2 / 3") << "2 / 3" << true << "2 / 3";
        QTest::newRow("1 2") << "1 2" << true << "1 2";
        QTest::newRow("suffix") << "3*" << true << "befriedigend*";
        // A blank after the grade does not prevent the word as long as no further digit follows it
        // directly; compare "1 2" above, which stays whole.
        QTest::newRow("table suffix") << "4 (1)" << true << "ausreichend (1)";
    }
    void noteToText()
    {
        QFETCH(QString, note);
        QFETCH(bool, worte);
        QFETCH(QString, text);
        // The third argument is true in all rows, so these cases say nothing about false.
        QCOMPARE(NoteToText(note, worte, true), text);
    }

    // Letters a to f count as 1 to 6, so " c " is trimmed and gives 3. Other letters come back in
    // upper case and not as a number.
    void noteFromBuchstabe()
    {
        QCOMPARE(NoteFromBuchstabe(QStringLiteral(" c ")), QStringLiteral("3"));
        QCOMPARE(NoteFromBuchstabe(QStringLiteral("f")), QStringLiteral("6"));
        QCOMPARE(NoteFromBuchstabe(QStringLiteral("g")), QStringLiteral("G"));
    }

    // The wording sets the grade and the style sets its form: 1 gives digits, 2 small letters, 3
    // capitals, and 0 nothing. The plain sentence "entspricht den Erwartungen" is also the
    // beginning of two longer ones, so these have to be told apart: plain is C, "in vollem Umfang"
    // is 2 and "mit Einschränkungen" is 4.
    void verhaltenToNote_data()
    {
        QTest::addColumn<QString>("satz");
        QTest::addColumn<int>("stil");
        QTest::addColumn<QString>("note");
        const QString er = QStringLiteral("Das Arbeitsverhalten ");
        QTest::newRow("nicht, style 2") << er + "entspricht nicht den Erwartungen." << 2 << "e";
        QTest::newRow("vollem Umfang, style 1")
            << er + "entspricht den Erwartungen in vollem Umfang." << 1 << "2";
        QTest::newRow("plain, style 3") << er + "entspricht den Erwartungen." << 3 << "C";
        QTest::newRow("Einschraenkungen")
            << er + "entspricht den Erwartungen mit Einschränkungen." << 1 << "4";
        QTest::newRow("Anerkennung") << er + "verdient besondere Anerkennung." << 3 << "A";
        QTest::newRow("style 0") << er + "verdient besondere Anerkennung." << 0 << "";
        QTest::newRow("no sentence") << "Keine Angabe" << 1 << "";
    }
    void verhaltenToNote()
    {
        QFETCH(QString, satz);
        QFETCH(int, stil);
        QFETCH(QString, note);
        QCOMPARE(VerhaltenToNote(QStringLiteral("AV"), satz, stil), note);
    }

    // Unknown texts are the main point here: denominations come back as typed, religious education
    // gives an empty text, and StaatKZFromText returns the input in capitals.
    void codeTables()
    {
        QCOMPARE(KonfessionKZFromText(QStringLiteral("Ev")), QStringLiteral("EV"));
        QCOMPARE(KonfessionKZFromText(QStringLiteral("römisch-katholisch")), QStringLiteral("RK"));
        QCOMPARE(KonfessionKZFromText(QStringLiteral("o")), QStringLiteral("--"));
        QCOMPARE(KonfessionKZFromText(QStringLiteral("Buddh.")), QStringLiteral("Buddh."));
        // A leading number decides, with or without text after it: "3" gives EU and "1 Werte und
        // Normen" gives WN.
        QCOMPARE(ReliUnterrichtKZFromText(QStringLiteral("3")), QStringLiteral("EU"));
        QCOMPARE(ReliUnterrichtKZFromText(QStringLiteral("1 Werte und Normen")), QStringLiteral("WN"));
        QCOMPARE(ReliUnterrichtKZFromText(QStringLiteral("kein Unterricht")), QStringLiteral("--"));
        QCOMPARE(ReliUnterrichtKZFromText(QStringLiteral("x")), QString());
        QCOMPARE(StaatKZFromText(QStringLiteral("Deutschland")), QStringLiteral("DE"));
        QCOMPARE(StaatKZFromText(QStringLiteral("deu")), QStringLiteral("DE"));
        QCOMPARE(StaatKZFromText(QStringLiteral("Türkei")), QStringLiteral("TR"));
        // Found through the registered source by its label; without the STAAT entry the answer
        // would be "POLEN", as with Atlantis.
        QCOMPARE(StaatKZFromText(QStringLiteral("Polen")), QStringLiteral("PL"));
        QCOMPARE(StaatKZFromText(QStringLiteral("Atlantis")), QStringLiteral("ATLANTIS"));
        QCOMPARE(StaatKZFromText(QStringLiteral("it")), QStringLiteral("IT"));
        QCOMPARE(SchulformKZFromStatistik(QStringLiteral(" 13 ")), QStringLiteral("GYM SEK I"));
        QCOMPARE(SchulformKZFromStatistik(QStringLiteral("99")), QString());
        QCOMPARE(SchulformKZFromNummer(65), QStringLiteral("FÖS-GE"));
        QCOMPARE(SchulformKZFromNummer(68), QStringLiteral("FÖS"));
        // Changes the shared gSchule and does not restore it, so the value also holds for cases
        // that run later.
        gSchule->schulformen = QStringLiteral("RS,HS");
        // An unknown number falls back to the first school type of the school, "RS" from "RS,HS".
        // SchulformKZFromStatistik has no such fallback and gives an empty text.
        QCOMPARE(SchulformKZFromNummer(99), QStringLiteral("RS"));
        QCOMPARE(GeschlechtFromXML(QStringLiteral("gMaennlich")), QStringLiteral("M"));
        QCOMPARE(GeschlechtFromXML(QStringLiteral("gWeiblich")), QStringLiteral("W"));
        // StaatKZFromName uses other codes than StaatKZFromText: Italy is "I" here and "IT" there.
        // It also returns Polen unchanged although the source knows it, so the two cannot replace
        // each other.
        QCOMPARE(StaatKZFromName(QStringLiteral("Italien")), QStringLiteral("I"));
        QCOMPARE(StaatKZFromName(QStringLiteral("Polen")), QStringLiteral("Polen"));
        QCOMPARE(KonfessionKZFromName(QStringLiteral("Werte und Normen")), QStringLiteral("WN"));
        QCOMPARE(KonfessionKZFromName(QStringLiteral("Katholisch")), QStringLiteral("RK"));
        QCOMPARE(KonfessionKZFromName(QStringLiteral("x")), QString());
        QCOMPARE(AbschlussKZFromName(QStringLiteral("Realschulabschluss")), QStringLiteral("RS"));
        // The expected input carries the prefix "empf"; a value with the prefix but an unknown
        // rest gives an empty text.
        QCOMPARE(EmpfehlungKZFromXML(QStringLiteral("empfFörderschule")), QStringLiteral("FÖ"));
        QCOMPARE(EmpfehlungKZFromXML(QStringLiteral("empfX")), QString());
    }

    // Keys are replaced entry by entry in a comma list, and the blank after a comma is kept: "11,
    // 22" becomes "EN, FR".
    void spracheKZFromNummer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("codes");
        QTest::newRow("list") << "11, 22"
                              << "EN, FR";
        QTest::newRow("12 alone") << "12"
                                  << "FR";
        QTest::newRow("12 in list") << "11,12"
                                    << "EN,FR";
        // "111" contains the key 11 but is an entry of its own, so it stays. A plain text
        // replacement would turn it into "EN1".
        QTest::newRow("unknown key kept") << "111,25"
                                          << "111,SN";
        QTest::newRow("text") << "EN"
                              << "EN";
    }
    void spracheKZFromNummer()
    {
        QFETCH(QString, text);
        QFETCH(QString, codes);
        QCOMPARE(SpracheKZFromNummer(text), codes);
    }
};

// As the class is defined in this .cpp file, the .moc include has to follow it.
KV_TEST_MAIN(TestSchulHelpers)
#include "tst_schulhelpers.moc"
