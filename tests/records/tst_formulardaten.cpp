/*
 * Checks how averages are worked out from a list of named form fields such as "Note_DE" and
 * "Kurs_EN". Each test writes its fields as one short string, which daten() turns into a list, and
 * compares the formatted result: comma decimals, digits in words, or an empty text when there is
 * nothing to average. The number of decimals, rounding or cutting, and the subject lists for the
 * DX averages are global settings, so init() puts them back before each test. The later tests join
 * the averages into a summary line and into the fields for a template.
 */
#include "records/Formulardaten.h"
#include "records/ZLZeugnis.h"
#include "support/TestApp.h"

namespace {
// "Note_DE=2;Kurs_EN=E" -> a list in that order; "P:" before the fields: a points card.
TFormularDaten daten(QString felder)
{
    // Without the prefix the list keeps its default scale, which the tests below treat as grades 1
    // to 6.
    TFormularDaten d;
    if (felder.startsWith(QLatin1String("P:"))) {
        d.Skala = TSkala::Punkte;
        // The prefix has to go before the split, or the first field would be named "P:Note_DE".
        felder.remove(0, 2);
    }
    // Empty parts are skipped because viele() ends its string with a semicolon. The value is all
    // that follows the first "=", so "Note_EN=" gives a field with an empty value.
    for (const QString &feld : felder.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        d.AddData(feld.section(QLatin1Char('='), 0, 0), feld.section(QLatin1Char('='), 1));
    return d;
}

// Builds many fields with different names: viele("Note_A", 2, "3") gives "Note_A0=3;Note_A1=3;".
// Different names matter, as a lookup by name finds the first match.
QString viele(const QString &praefix, int anzahl, const QString &note)
{
    QString out;
    for (int i = 0; i < anzahl; ++i)
        out += praefix + QString::number(i) + QLatin1Char('=') + note + QLatin1Char(';');
    return out;
}
} // namespace

class TestFormulardaten : public QObject {
    Q_OBJECT

private slots:
    // init() writes through gZeugnisnoten before each test, so the setup has to come first; QtTest
    // runs this function once, ahead of everything else.
    void initTestCase() { ZLZeugnisInit(); }
    void cleanupTestCase() { ZLZeugnisFinalize(); }
    void init()
    {
        // Format 1 means one decimal and method 0 means rounding. cuttingAndWords() changes both,
        // and other tests fill the subject lists, so every test starts from this state.
        gZeugnisnoten->DNotenFormat = 1;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        for (QString &l : DNotenListen)
            l.clear();
    }

    void listBasics()
    {
        // Note_DE is there twice on purpose: reads and updates by name must use the first one.
        TFormularDaten d = daten(QStringLiteral("Note_DE=2-;Note_DE=5;Note_MA=sehr gut;Note_EN="));
        QCOMPARE(d.GetData(QStringLiteral("Note_DE")), QStringLiteral("2-"));
        // The sign after the digit is dropped. A word, an empty value and a missing field all give
        // -1, so the caller cannot tell these three apart.
        QCOMPARE(d.GetDataInt(QStringLiteral("Note_DE")), 2);
        QCOMPARE(d.GetDataInt(QStringLiteral("Note_MA")), -1);
        QCOMPARE(d.GetDataInt(QStringLiteral("Note_EN")), -1);
        QCOMPARE(d.GetDataInt(QStringLiteral("Note_XX")), -1);
        // The result is the index of the field that was changed. Blanks around the name are
        // ignored, so this hits entry 0 and does not add a new one.
        QCOMPARE(d.UpdateData(QStringLiteral(" Note_DE "), QStringLiteral("1")), 0);
        QCOMPARE(d.GetData(QStringLiteral("Note_DE")), QStringLiteral("1"));
        // An unknown name is appended. The list had four entries, so the new one gets index 4.
        QCOMPARE(d.UpdateData(QStringLiteral("Note_SU"), QStringLiteral("3")), 4);
        TFormularDaten kopie;
        // The target holds a field beforehand, to show that Assign replaces the content; had it
        // appended, the sizes would differ by one.
        kopie.AddData(QStringLiteral("x"), QStringLiteral("y"));
        kopie.Assign(d);
        QCOMPARE(kopie.Items.size(), d.Items.size());
        QCOMPARE(kopie.Items.back().Name, QStringLiteral("Note_SU"));
    }

    // Each row: fields, then the expected overall, D1, D2, D3, D4 (1 decimal, rounding).
    void averages_data()
    {
        QTest::addColumn<QString>("felder");
        QTest::addColumn<QString>("gesamt");
        QTest::addColumn<QString>("d1");
        QTest::addColumn<QString>("d2");
        QTest::addColumn<QString>("d3");
        QTest::addColumn<QString>("d4");
        // An E course takes 1 off the grade: (2 + 3 + 3) / 3 = 2,67, shown as 2,7. D4 ignores the
        // English course and gives (2 + 3 + 4) / 3 = 3,0. D3 is empty, as these three subjects do
        // not belong to it.
        QTest::newRow("E course in English") << "Note_DE=2;Note_MA=3;Note_EN=4;Kurs_EN=E"
                                             << "2,7"
                                             << "2,7"
                                             << "2,7"
                                             << ""
                                             << "3,0";
        // Two grades remain: "2-" counts as 2 and SP as 3, giving 2,5. The word and the empty
        // value are no grades, and AV, SV and the name in brackets are left out, or their three 1s
        // would pull the result down.
        QTest::newRow("marks and signs")
            << "Note_DE=2-;Note_MA=sehr gut;Note_SU=;Note_AV=1;Note_SV=1;Note_(X)=1;Note_SP=3"
            << "2,5"
            << "2,5"
            << "2,0"
            << "3,0"
            << "2,0";
        QTest::newRow("course without grade counts nothing") << "Note_DE=1;Kurs_EN=E;Kurs_MA=A"
                                                             << "1,0"
                                                             << "1,0"
                                                             << "1,0"
                                                             << ""
                                                             << "1,0";
        // The course field appears twice, but 1 is taken off once: 3 - 1 = 2,0. D2 shows 3,0, so
        // the German course does not lower the grade there.
        QTest::newRow("course once per subject") << "Note_DE=3;Kurs_DE=E;Kurs_DE=E"
                                                 << "2,0"
                                                 << "2,0"
                                                 << "3,0"
                                                 << ""
                                                 << "2,0";
        // The overall average is (2 + 5 + 1) / 3 = 2,7. D1 drops WF1 and gets (2 + 1) / 2 = 1,5,
        // while D3 keeps it: (5 + 1) / 2 = 3,0.
        QTest::newRow("elective out of D1") << "Note_DE=2;Note_WF1=5;Note_KU=1"
                                            << "2,7"
                                            << "1,5"
                                            << "2,0"
                                            << "3,0"
                                            << "2,7";
        // D3 drops DE, MA, EN and FS2, which leaves (4 + 3) / 2 = 3,5. All six grades together
        // give 11 / 6 = 1,8.
        QTest::newRow("D3 leaves out languages")
            << "Note_DE=1;Note_MA=1;Note_EN=1;Note_FS2=1;Note_BIO=4;Note_GE=3"
            << "1,8"
            << "1,8"
            << "1,0"
            << "3,5"
            << "1,8";
        // D4 keeps DE and MU, (2 + 4) / 2 = 3,0; SP, RE, ETH and ET all fall out. D3 keeps those
        // four and drops DE: 8 / 5 = 1,6.
        QTest::newRow("D4 leaves out sport and religion")
            << "Note_DE=2;Note_SP=1;Note_RE=1;Note_ETH=1;Note_ET=1;Note_MU=4"
            << "1,7"
            << "1,7"
            << "2,0"
            << "1,6"
            << "3,0";
        // An A course takes off 1 as well: (2 + 2) / 2 = 2,0. D4 uses the plain English grade, (3
        // + 2) / 2 = 2,5.
        QTest::newRow("D4 no course for EN") << "Note_EN=3;Kurs_EN=A;Note_KU=2"
                                             << "2,0"
                                             << "2,0"
                                             << "2,0"
                                             << "2,0"
                                             << "2,5";
        QTest::newRow("points scale") << "P:Note_DE=12;Note_MA=10"
                                      << "11,0"
                                      << "11,0"
                                      << "11,0"
                                      << ""
                                      << "11,0";
        // A points card averages points, 0 points counted; on a card of 1-6 grades points
        // are no grade and count nowhere, and "0" holds the place of no grade.
        QTest::newRow("points with 0") << "P:Note_DE=12;Note_MA=13;Note_EN=11;Note_MU=0"
                                       << "9,0"
                                       << "9,0"
                                       << "12,0"
                                       << "0,0"
                                       << "9,0";
        // The values 5 and 8 must not be read as something other than points: 34 / 4 = 8,5, and
        // for D2 26 / 3 = 8,7.
        QTest::newRow("low points stay points") << "P:Note_DE=12;Note_MA=9;Note_EN=5;Note_BIO=8"
                                                << "8,5"
                                                << "8,5"
                                                << "8,7"
                                                << "8,0"
                                                << "8,5";
        // The 12 is outside 1 to 6 and is skipped, not cut down to 6: 8 / 3 = 2,7. KU is the one
        // subject D3 could use, so D3 stays empty.
        QTest::newRow("points subject among grades") << "Note_DE=2;Note_MA=3;Note_EN=3;Note_KU=12"
                                                     << "2,7"
                                                     << "2,7"
                                                     << "2,7"
                                                     << ""
                                                     << "2,7";
        // Neither 0 nor 13 counts, in the sum or in the number of grades: (2 + 3) / 2 = 2,5.
        QTest::newRow("0 points among grades") << "Note_DE=2-;Note_MA=0;Note_EN=3+;Note_KU=13"
                                               << "2,5"
                                               << "2,5"
                                               << "2,5"
                                               << ""
                                               << "2,5";
        // The card of the review: as many plain 1-6 values as clear points, on a points
        // card still points; on a 1-6 card only the values 1 to 6 among them count.
        QTest::newRow("points card of low points") << "P:Note_DE=9;Note_MA=8;Note_EN=10;Note_KU=6;Note_MU=5;Note_SP=4"
                                                   << "7,0"
                                                   << "7,0"
                                                   << "9,0"
                                                   << "5,0"
                                                   << "7,6";
        // KU, MU and SP remain, 15 / 3 = 5,0. D2 has no usable value left and is empty, and D4
        // also drops SP: (6 + 5) / 2 = 5,5.
        QTest::newRow("the same on a 1-6 card") << "Note_DE=9;Note_MA=8;Note_EN=10;Note_KU=6;Note_MU=5;Note_SP=4"
                                                << "5,0"
                                                << "5,0"
                                                << ""
                                                << "5,0"
                                                << "5,5";
        // Every value here could be a grade from 1 to 6; the scale of the card decides, not the
        // values.
        QTest::newRow("weak pupil on points") << "P:Note_DE=2;Note_MA=6;Note_EN=3"
                                              << "3,7"
                                              << "3,7"
                                              << "3,7"
                                              << ""
                                              << "3,7";
        // On a points card neither a sign nor a decimal is accepted: "2-" and "2,5" are both
        // skipped, and German alone gives 11,0.
        QTest::newRow("a grade on a points card counts nowhere") << "P:Note_DE=11;Note_MA=2-;Note_EN=2,5"
                                                                 << "11,0"
                                                                 << "11,0"
                                                                 << "11,0"
                                                                 << ""
                                                                 << "11,0";
        // 13 * 2 + 7 * 3 = 47, and 47 / 20 = 2,35 lies exactly on the limit, which must go up to
        // 2,4. The made-up subjects do not belong to D2, so that one is empty.
        QTest::newRow("47/20 rounds up") << viele(QStringLiteral("Note_A"), 13, QStringLiteral("2")) +
                                                viele(QStringLiteral("Note_B"), 7, QStringLiteral("3"))
                                         << "2,4"
                                         << "2,4"
                                         << ""
                                         << "2,4"
                                         << "2,4";
        QTest::newRow("nothing graded") << "Text_DE=gut;Fach_DE=Deutsch"
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "";
        // The course brings the grade down to 1 - 1 = 0. The overall average prints this as 0,0,
        // while D1, D3 and D4 give an empty text for it.
        QTest::newRow("a 1 in an A course") << "Note_KU=1;Kurs_KU=A"
                                            << "0,0"
                                            << ""
                                            << ""
                                            << ""
                                            << "";
    }
    // QTEST compares with the column of that name in the current row, so the names here must match
    // those added in averages_data().
    void averages()
    {
        QFETCH(QString, felder);
        const TFormularDaten d = daten(felder);
        QTEST(d.GetDurchschnittsnoteStr(QStringLiteral("Note_"), false), "gesamt");
        QTEST(d.GetDurchschnittsnotePFWPFStr(), "d1");
        QTEST(d.GetDurchschnittsnoteDeMaENStr(), "d2");
        QTEST(d.GetDurchschnittsnoteD3Str(false), "d3");
        QTEST(d.GetDurchschnittsnoteD4Str(false), "d4");
    }

    void cuttingAndWords()
    {
        // 23/10 is exactly 2,3: cutting must not drop it to 2,2.
        const TFormularDaten d = daten(viele(QStringLiteral("Note_A"), 7, QStringLiteral("2")) +
                                       viele(QStringLiteral("Note_B"), 3, QStringLiteral("3")));
        // Method 1 cuts off the further decimals where method 0 rounds.
        gZeugnisnoten->DNotenBerechnungsmethode = 1;
        QCOMPARE(d.GetDurchschnittsnoteStr(QStringLiteral("Note_"), false), QStringLiteral("2,3"));
        // Format 2 gives two decimals. In words every decimal is spoken, including the last zero:
        // 2,30 becomes "Drei-Null".
        gZeugnisnoten->DNotenFormat = 2;
        QCOMPARE(d.GetDurchschnittsnoteStr(QStringLiteral("Note_"), true),
                 QStringLiteral("Zwei-Komma-Drei-Null"));
        // 7 / 3 = 2,333: cutting and rounding agree on 2,33, so the later switch of the method
        // changes nothing for this list.
        const TFormularDaten dritte = daten(QStringLiteral("Note_DE=2;Note_MA=2;Note_SU=3"));
        QCOMPARE(dritte.GetDurchschnittsnoteStr(QStringLiteral("Note_"), false), QStringLiteral("2,33"));
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        QCOMPARE(dritte.GetDurchschnittsnoteD4Str(true), QStringLiteral("Zwei-Komma-Drei-Drei"));
    }

    void fixedSets()
    {
        // The blank in " E" is intended: an inexact course mark must leave the grade at 3 in the
        // averages below.
        const TFormularDaten d =
            daten(QStringLiteral("Note_DE=1;Note_MA=3;Kurs_MA= E;Note_SU=2;Note_FS1=4;Note_EN=5"));
        // (1 + 3 + 2) / 3 = 2,0. With the course counted it would be 5 / 3 = 1,7.
        QCOMPARE(d.GetDurchschnittsnoteDeMaSUStr(), QStringLiteral("2,0"));
        // Both FS1 and EN count as foreign language here: (1 + 3 + 2 + 4 + 5) / 5 = 3,0.
        QCOMPARE(d.GetDurchschnittsnoteDeMaFSSUStr(), QStringLiteral("3,0"));
        // (1*2 + 3*2 + 2) / 5
        QCOMPARE(d.GetDurchschnittsnote2De2MaSUStr(), QStringLiteral("2,0"));
        // D2 takes the course mark only when it is exactly "E" or "A".
        QCOMPARE(d.GetDurchschnittsnoteDeMaENStr(), QStringLiteral("3,0"));
        // A graded subject outside the set does not help: without any subject of the set the
        // result is empty, not 0,0.
        const TFormularDaten leer = daten(QStringLiteral("Note_KU=2"));
        QCOMPARE(leer.GetDurchschnittsnoteDeMaSUStr(), QString());
        QCOMPARE(leer.GetDurchschnittsnote2De2MaSUStr(), QString());
    }

    // The fixed sets and the subject lists read a points card as points too.
    void pointsInEveryAverage()
    {
        // MA has 0 points, which must lower each average by counting as a subject: (12 + 0 + 9) /
        // 3 = 7,0, and with double weights (24 + 0 + 9) / 5 = 6,6.
        const TFormularDaten d = daten(QStringLiteral("P:Note_DE=12;Note_MA=0;Note_SU=9;Note_EN=11"));
        QCOMPARE(d.GetDurchschnittsnoteDeMaSUStr(), QStringLiteral("7,0"));
        QCOMPARE(d.GetDurchschnittsnote2De2MaSUStr(), QStringLiteral("6,6"));
        QCOMPARE(d.GetDurchschnittsnoteDeMaENStr(), QStringLiteral("7,7"));
        QCOMPARE(d.GetDurchschnittsnoteDXStr(QStringLiteral("DE*2+MA"), false), QStringLiteral("8,0"));
        // Even with no average selected, the overall one is printed: 32 / 4 = 8,0.
        QCOMPARE(d.GetDNotenAuswahlStr(QString(), QStringLiteral(" ")), QStringLiteral("Ø=8,0"));
    }

    void learningFields()
    {
        // The second learning field has no Zeitrichtwert, so it weighs 100: (2 * 80 + 4 * 100) /
        // 180 = 3,11.
        const TFormularDaten d =
            daten(QStringLiteral("Note_LF1=2;Zeitrichtwert_LF1=80;Note_LF2=4;Note_DE=1"));
        QCOMPARE(d.GetNoteLFZeitrichtwert(QStringLiteral("Note_LF1")), 80);
        QCOMPARE(d.GetNoteLFZeitrichtwert(QStringLiteral("Note_LF2")), 100);
        QCOMPARE(d.GetDurchschnittsnoteLFStr(1, false), QStringLiteral("3,1"));
        // The first argument multiplies the result before it is rounded: 2 * 3,11 = 6,22, shown as
        // 6,2.
        QCOMPARE(d.GetDurchschnittsnoteLFStr(2, false), QStringLiteral("6,2"));
        QCOMPARE(d.GetDurchschnittsnoteLFStr(1, true), QStringLiteral("Drei-Komma-Eins"));
        // The numeric version is not rounded to the display format, so it is compared with the
        // exact fraction within a small tolerance.
        QVERIFY(qAbs(d.GetDurchschnittsnoteLF(1) - 560.0 / 180.0) < 1e-9);
        // Learning fields stay out of the overall average.
        QCOMPARE(d.GetDurchschnittsnoteStr(QStringLiteral("Note_"), false), QStringLiteral("1,0"));
        QCOMPARE(d.GetDNotenAuswahlStr(QStringLiteral("DLFXX,DLFXX2"), QStringLiteral(" ")),
                 QStringLiteral("Ø=1,0 DLFXX=3,1 DLFXX2=6,2"));

        // A weight without a grade counts for nothing. The text version is then empty, whereas the
        // number is 0.0, which callers have to treat as "no average".
        const TFormularDaten keine = daten(QStringLiteral("Note_DE=1;Zeitrichtwert_LF1=80"));
        QCOMPARE(keine.GetDurchschnittsnoteLFStr(1, false), QString());
        QCOMPARE(keine.GetDurchschnittsnoteLF(1), 0.0);
        const TFormularDaten text =
            daten(QStringLiteral("Note_LF10=3;Zeitrichtwert_LF10= 40h;Note_LF11=1;Zeitrichtwert_LF11=120"));
        // " 40h" is not a number, so the weight falls back to 100 and not to 40.
        QCOMPARE(text.GetNoteLFZeitrichtwert(QStringLiteral("Note_LF10")), 100);
        QCOMPARE(text.GetDurchschnittsnoteLFStr(1, false), QStringLiteral("1,9")); // 420/220
    }

    void subjectLists_data()
    {
        QTest::addColumn<QString>("liste");
        QTest::addColumn<QString>("text");
        // (1 * 2 + 3 * 1 + 2 * 0,5) / 3,5 = 1,71. The sum is divided by the weights, not by the
        // number of subjects, and a decimal point in the weight gives the same.
        QTest::newRow("comma weight") << "DE*2+MA+EN*0,5"
                                      << "1,7";
        QTest::newRow("point weight") << "DE*2+MA+EN*0.5"
                                      << "1,7";
        // KU holds "x" and MU does not exist: neither has a grade, so the list has no result.
        QTest::newRow("ungraded codes") << "KU+MU"
                                        << "";
        QTest::newRow("unreadable weight is 1") << "DE*x+MA"
                                                << "2,0";
        QTest::newRow("weight 0 leaves out") << "DE*0+MA"
                                             << "3,0";
        // DE has a grade, yet a total weight of 0,1 gives no average, although 0,1 / 0,1 would be
        // 1,0.
        QTest::newRow("tiny weight") << "DE*0,1"
                                     << "";
        QTest::newRow("learning fields") << "DLFXX+DE"
                                         << "2,3"; // (3,5 + 1) / 2
        QTest::newRow("empty") << ""
                               << "";
    }
    void subjectLists()
    {
        QFETCH(QString, liste);
        QFETCH(QString, text);
        const TFormularDaten d =
            daten(QStringLiteral("Note_DE=1;Note_MA=3;Note_EN=2;Note_LF1=3;Note_LF2=4;Note_KU=x"));
        QCOMPARE(d.GetDurchschnittsnoteDXStr(liste, false), text);
    }

    void templateLists()
    {
        const TFormularDaten d = daten(QStringLiteral("Note_DE=1;Note_MA=4"));
        // Here a comma separates the subjects, so a decimal weight needs a point, as in the next
        // check: (1 * 2 + 4 * 1,5) / 3,5 = 2,29.
        QCOMPARE(d.GetDurchschnittsnoteFaecherlisteStr(QStringLiteral("Notendurchschnitt(DE*2,MA)"), false),
                 QStringLiteral("2,0"));
        QCOMPARE(
            d.GetDurchschnittsnoteFaecherlisteStr(QStringLiteral("Notendurchschnitt(DE*2,MA*1.5)"), false),
            QStringLiteral("2,3"));
        QCOMPARE(d.GetDurchschnittsnoteFaecherlisteStr(QStringLiteral("Notendurchschnitt(DE*2,MA)"), true),
                 QStringLiteral("Zwei-Komma-Null"));
        // A field name without a list in brackets, or an empty one, gives an empty text and no
        // error.
        QCOMPARE(d.GetDurchschnittsnoteFaecherlisteStr(QStringLiteral("Notendurchschnitt"), false),
                 QString());
        QCOMPARE(d.GetDurchschnittsnoteFaecherlisteStr(QString(), false), QString());
    }

    void counts()
    {
        const TFormularDaten d =
            daten(QStringLiteral("Note_DE=2;Note_MA=2-;Note_EN=3;Note_AV=2;Note_LF1=2;Text_DE=2"));
        // DE and MA count, the latter despite its sign. AV, the learning field and the text field
        // also hold a 2 but are left out.
        QCOMPARE(d.GetNoteAnzahl(2), 2);
        QCOMPARE(d.GetNoteAnzahl(3), 1);
        QCOMPARE(d.GetNoteAnzahl(1), 0);
    }

    void selection()
    {
        const TFormularDaten d = daten(QStringLiteral("Note_DE=2;Note_MA=3;Note_EN=4;Kurs_EN=E"));
        // The list for DX3 is empty after init(), so the entry is dropped together with its
        // separator.
        QCOMPARE(d.GetDNotenAuswahlStr(QStringLiteral("D1,DX3"), QStringLiteral("   ")),
                 QStringLiteral("Ø=2,7   D1=2,7"));
        // The index is the number after DX. The list gives (2 * 2 + 3) / 3 = 2,33.
        DNotenListen[3] = QStringLiteral("DE*2+MA");
        // Blanks after the commas are accepted. "D" and "DX51" produce no entry, and DGS1 takes DE
        // and MA without English: (2 + 3) / 2 = 2,5.
        QCOMPARE(d.GetDNotenAuswahlStr(QStringLiteral("D1, DX3, D, DX51, DGS1"), QStringLiteral("; ")),
                 QStringLiteral("Ø=2,7; D1=2,7; DX3=2,3; DGS1=2,5"));
        const TFormularDaten leer = daten(QStringLiteral("Text_DE=gut"));
        QCOMPARE(leer.GetDNotenAuswahlStr(QStringLiteral("D1"), QStringLiteral("   ")), QString());
        // Without an overall average the first item has no separator in front.
        const TFormularDaten lf = daten(QStringLiteral("Note_LF1=2"));
        // A learning field gives no overall average, so the "Ø" part is missing and DLF comes
        // first.
        QCOMPARE(lf.GetDNotenAuswahlStr(QStringLiteral("DLF"), QStringLiteral("   ")),
                 QStringLiteral("DLF=2,0"));
    }

    void averageFields()
    {
        DNotenListen[2] = QStringLiteral("DE+MA");
        const TFormularDaten d = daten(QStringLiteral("Note_DE=2;Note_MA=3;Note_SP=1"));
        const auto felder = d.DNotenFelder();
        // Four fields come first, then 100 for the DX lists, a number and a wording for each of
        // 50, then two for D4. The index of DX number n is 4 + 2 * (n - 1), which is 6 for DX2.
        QCOMPARE(int(felder.size()), 4 + 100 + 2);
        QCOMPARE(felder[0].Name, QStringLiteral("Notendurchschnitt@zeugnis"));
        QCOMPARE(felder[0].Data, QStringLiteral("2,0"));
        QCOMPARE(felder[1].Data, QStringLiteral("Zwei-Komma-Null"));
        QCOMPARE(felder[2].Name, QStringLiteral("NotendurchschnittLF@zeugnis"));
        // An average without a value is still in the list, with empty data, so the positions of
        // the later fields do not shift.
        QCOMPARE(felder[2].Data, QString());
        QCOMPARE(felder[6].Name, QStringLiteral("NotendurchschnittDX2@zeugnis"));
        QCOMPARE(felder[6].Data, QStringLiteral("2,5"));
        QCOMPARE(felder[7].Name, QStringLiteral("NotendurchschnittDX2W@zeugnis"));
        QCOMPARE(felder[7].Data, QStringLiteral("Zwei-Komma-Fünf"));
        QCOMPARE(felder[104].Name, QStringLiteral("NotendurchschnittD4@zeugnis"));
        // Sport is left out of D4, (2 + 3) / 2 = 2,5, while the overall average above counts it: 6
        // / 3 = 2,0.
        QCOMPARE(felder[104].Data, QStringLiteral("2,5"));
        QCOMPARE(felder[105].Data, QStringLiteral("Zwei-Komma-Fünf"));
    }
};

KV_TEST_MAIN(TestFormulardaten)
#include "tst_formulardaten.moc"
