/*
 * Qt Test cases for the free text helpers behind ZLText.h: splitting by separator, gender wording,
 * joining, counts, percentages, font strings and text settings. A slot ending in _data fills a
 * table, and Qt Test then runs the slot of the same name once per row. QFETCH finds a column by
 * its name and type, so the two slots of a pair have to change together. The slots without a table
 * check fixed values in sequence, and some of these build on the state left by the call before.
 */
#include "core/ZLText.h"
#include "support/TestApp.h"

class TestZLText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Positions count from 1: in "a;b;c" position 2 is "b", while 0 and 4 lie outside and give
    // empty text instead of failing.
    void getToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("part");
        QTest::newRow("second") << "a;b;c" << 2 << "b";
        QTest::newRow("last") << "a;b;c" << 3 << "c";
        QTest::newRow("beyond") << "a;b;c" << 4 << "";
        QTest::newRow("zero") << "a;b;c" << 0 << "";
        QTest::newRow("first") << "a;b;c" << 1 << "a";
        QTest::newRow("no separator") << "abc" << 1 << "abc";
        // "a;b;" has an empty third token after its last separator. Position 4 gives the same
        // empty text, so a caller can tell the two apart only through CountToken.
        QTest::newRow("trailing separator") << "a;b;" << 3 << "";
        QTest::newRow("after trailing") << "a;b;" << 4 << "";
        QTest::newRow("empty middle") << "a;;c" << 2 << "";
        QTest::newRow("leading separator") << ";b" << 2 << "b";
        QTest::newRow("empty text") << "" << 1 << "";
        // The first token is 300 characters long, so "ende" starts at index 301. A position or
        // length held in one byte would fail here.
        QTest::newRow("beyond 255") << QString(300, QLatin1Char('x')) + ";ende;" << 2 << "ende";
    }
    void getToken()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, part);
        QCOMPARE(GetToken(text, QLatin1Char(';'), n), part);
    }

    // A trailing separator opens one more, empty token, so "a;b;" counts 3. Empty text counts 0,
    // not 1, although asking GetToken for its first token is allowed.
    void countToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("three") << "a;b;c" << 3;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one") << "abc" << 1;
        QTest::newRow("trailing") << "a;b;" << 3;
        QTest::newRow("long") << QString(300, QLatin1Char('x')) + ";a;b" << 3;
    }
    void countToken()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(CountToken(text, QLatin1Char(';')), count);
    }

    // The first form is the default and "w" or "W" picks the second, so an empty gender gives
    // "Schüler". Text without a separator comes back whole, even for "W".
    void genderAlternative_data()
    {
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("w") << "w" << "Schüler/Schülerin" << "Schülerin";
        QTest::newRow("W") << "W" << "Schüler/Schülerin" << "Schülerin";
        QTest::newRow("M") << "M" << "Schüler/Schülerin" << "Schüler";
        QTest::newRow("empty") << "" << "Schüler/Schülerin" << "Schüler";
        QTest::newRow("no separator") << "W" << "Kind" << "Kind";
    }
    void genderAlternative()
    {
        QFETCH(QString, gender);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(GenderAlternative(text, gender, QLatin1Char('/')), result);
    }

    // The result is "M" or "W" and nothing else. Known male spellings and signs give "M" after the
    // blanks around them are dropped; what is not recognised falls to "W", including empty text
    // and "d".
    void normalizeGender_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("padded m") << " m " << "M";
        QTest::newRow("Junge") << "Junge" << "M";
        QTest::newRow("männlich") << "männlich" << "M";
        QTest::newRow("Männlich") << "Männlich" << "M";
        QTest::newRow("MÄNNLICH") << "MÄNNLICH" << "W";
        QTest::newRow("1") << "1" << "M";
        QTest::newRow("+") << "+" << "M";
        QTest::newRow("bo>") << "bo>" << "M";
        QTest::newRow("J") << "J" << "M";
        QTest::newRow("empty") << "" << "W";
        QTest::newRow("d") << "d" << "W";
        QTest::newRow("weiblich") << "weiblich" << "W";
    }
    void normalizeGender()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(NormalizeGender(text), result);
    }

    void joinAndCount()
    {
        // The separator appears only between two filled parts, so one empty part leaves no stray
        // ", ". The optional fourth argument goes in front of the second part, as in "z.H. Anna".
        const QString sep = QStringLiteral(", ");
        QCOMPARE(JoinNonEmpty(QStringLiteral("Müller"), QString(), sep), QStringLiteral("Müller"));
        QCOMPARE(JoinNonEmpty(QString(), QStringLiteral("Anna"), sep), QStringLiteral("Anna"));
        QCOMPARE(JoinNonEmpty(QStringLiteral("Müller"), QStringLiteral("Anna"), sep), QStringLiteral("Müller, Anna"));
        QCOMPARE(JoinNonEmpty(QString(), QStringLiteral("Anna"), sep, QStringLiteral("z.H. ")), QStringLiteral("z.H. Anna"));
        // JoinPrefix takes the text first and the prefix second, but puts the prefix in front:
        // "Text" and "P" give "P, Text".
        QCOMPARE(JoinPrefix(QStringLiteral("Text"), QString(), sep), QStringLiteral("Text"));
        QCOMPARE(JoinPrefix(QString(), QStringLiteral("P"), sep), QStringLiteral("P"));
        QCOMPARE(JoinPrefix(QStringLiteral("Text"), QStringLiteral("P"), sep), QStringLiteral("P, Text"));
        // The singular belongs to 1; 0 takes the plural, "0 Zeugnisse".
        QCOMPARE(CountText(1, QStringLiteral("Zeugnis"), QStringLiteral("Zeugnisse")), QStringLiteral("1 Zeugnis"));
        QCOMPARE(CountText(0, QStringLiteral("Zeugnis"), QStringLiteral("Zeugnisse")), QStringLiteral("0 Zeugnisse"));
        QCOMPARE(SingularPlural(2, QStringLiteral("Tag"), QStringLiteral("Tage")), QStringLiteral("Tage"));
        // Zero is what the default replaces; a negative number is still written out.
        QCOMPARE(IntToStrOrDefault(0, QStringLiteral("-")), QStringLiteral("-"));
        QCOMPARE(IntToStrOrDefault(-3, QStringLiteral("-")), QStringLiteral("-3"));
        // The minimum is inclusive: with a limit of 5, the value 5 is printed and 4 gives the
        // fallback.
        QCOMPARE(IntToStrMin(4, 5, QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(IntToStrMin(5, 5, QStringLiteral("x")), QStringLiteral("5"));
    }

    // The result has one decimal place and no percent sign, so 1 of 3 is "33,3". A part or whole
    // of 0, or a negative part, gives empty text, which also avoids dividing by zero.
    void percentText_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QString>("text");
        QTest::newRow("third") << 1 << 3 << "33,3";
        QTest::newRow("zero part") << 0 << 5 << "";
        QTest::newRow("zero whole") << 5 << 0 << "";
        QTest::newRow("negative") << -1 << 5 << "";
        QTest::newRow("all") << 5 << 5 << "100,0";
        // 200 of 1 is 20000 percent. German number formatting would normally group this as
        // "20.000,0", so the row holds the helper to leaving the grouping out.
        QTest::newRow("large, no grouping") << 200 << 1 << "20000,0";
    }
    void percentText()
    {
        QFETCH(int, part);
        QFETCH(int, whole);
        QFETCH(QString, text);
        QCOMPARE(PercentText(part, whole), text);  // the test locale is German
    }

    void fontText()
    {
        TZLFont font;
        // Name, size and colour start out different from the string's values, so the checks below
        // prove that these were really read.
        font.font = QFont(QStringLiteral("Liberation Serif"), 9);
        font.color = Qt::blue;
        // The fields are name, charset, colour, size and style. The colour keeps red in its lowest
        // byte, so 255 is pure red, and style 1 means bold.
        StringToFont(QStringLiteral("Arial,0,255,12,1"), font);
        QCOMPARE(font.font.family(), QStringLiteral("Arial"));
        QCOMPARE(font.charset, 0);
        QCOMPARE(font.color, QColor(Qt::red));
        QCOMPARE(font.font.pointSize(), 12);
        QVERIFY(font.font.bold());
        QVERIFY(!font.font.italic());
        QCOMPARE(FontToString(font), QStringLiteral("Arial,0,255,12,1"));

        // The three calls below work on the same copy, so each one starts from what the last left
        // behind; changing their order changes the expected values.
        TZLFont unchanged = font;
        StringToFont(QStringLiteral("Courier"), unchanged);  // no comma: nothing
        QCOMPARE(unchanged.font.family(), QStringLiteral("Arial"));
        StringToFont(QStringLiteral("Courier,7"), unchanged);  // one comma: only the name
        QCOMPARE(unchanged.font.family(), QStringLiteral("Courier"));
        QCOMPARE(unchanged.charset, 0);
        // The colour is read despite its blanks: 16711680 is 0xFF0000, which is blue because blue
        // sits in the highest byte. The empty name and size keep "Courier" and 12. Style 6
        // replaces the old style, so bold goes while italic and underline come.
        StringToFont(QStringLiteral(",x, 16711680 ,,6"), unchanged);  // empty and bad fields keep their value
        QCOMPARE(unchanged.font.family(), QStringLiteral("Courier"));
        QCOMPARE(unchanged.color, QColor(Qt::blue));
        QCOMPARE(unchanged.font.pointSize(), 12);
        QVERIFY(!unchanged.font.bold());
        QVERIFY(unchanged.font.italic());
        QVERIFY(unchanged.font.underline());
    }

    void richText()
    {
        // An RTF opening counts at the start of the text, whereas the WPTools tag is also found
        // after other characters. The last line has "{\rtf" in mid-text and must stay plain.
        QVERIFY(IsRichText(QStringLiteral("{\\rtf1\\ansi x}")));
        QVERIFY(IsRichText(QStringLiteral("xx<!WPTools_Format V=800/>")));
        QVERIFY(!IsRichText(QStringLiteral("Nur Text {\\rtf")));
    }

    void settingsVariables()
    {
        // The variables checked here are globals that InitTextHelpers fills, so it has to run
        // before they are read. FinalizeTextHelpers empties Entwertungszeichen again.
        InitTextHelpers();
        QCOMPARE(ATextEndeZeichenStr, QStringLiteral("•/•"));
        QCOMPARE(EntwertungszeichenNote, QStringLiteral("- / -"));
        QVERIFY(EntwertungLeerfelder);
        FinalizeTextHelpers();
        QVERIFY(Entwertungszeichen.isEmpty());
    }
};

// The test class sits in a source file, so its moc output has to be included below the class
// definition.
KV_TEST_MAIN(TestZLText)
#include "tst_zltext.moc"
