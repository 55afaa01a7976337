/*
 * Builds small form documents in memory and checks two jobs on them: working out grade averages
 * from fields of the zeugnis scope, and carrying tick-box states from one document to another. The
 * average tests fill a document with grades, call FormularDNotenText or FormularDNotenSetzen, then
 * compare the summary text and the average fields. The tick-box test reads one document into a
 * TFormularDaten and writes that list into a second document. Rounding settings and formula lists
 * are global and reset by init(); the DNotenImFormular switch is global too, but the tests that
 * change it put it back themselves.
 */
#include "core/Progini.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Tables.h"
#include "records/Formulardaten.h"
#include "records/ZLZeugnis.h"
#include "support/TestApp.h"

#include <QTextTable>

namespace {
// Grades are DE 2, MA 3 and EN 4 in an E course, with names spelled X@zeugnis, X@Zeugnis and
// zeugnis.X. The expected average 2,7 is 8/3, which fits the English 4 counting as 3; the expected
// D4 of 3,0 is 9/3, the grades at face value.
void zeugnis(wp::Document &doc)
{
    wp::Builder b(doc);
    b.text(QStringLiteral("Deutsch "))
        .field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"))
        .paragraph();
    b.text(QStringLiteral("Mathematik "))
        .field(QStringLiteral("Note_MA@Zeugnis"), QStringLiteral("3"))
        .paragraph();
    b.text(QStringLiteral("Englisch ")).field(QStringLiteral("zeugnis.Note_EN"), QStringLiteral("4"));
    b.field(QStringLiteral("Kurs_EN@zeugnis"), QStringLiteral("E")).paragraph();
    b.field(QStringLiteral("Note_SU@schueler"), QStringLiteral("1")).paragraph(); // wrong scope: not read
    b.field(QStringLiteral("Name@schueler"), QStringLiteral("Meier")).paragraph();
    b.text(QStringLiteral("Durchschnitt "))
        .field(QStringLiteral("Notendurchschnitt@zeugnis"), QStringLiteral("?"));
    b.field(QStringLiteral("NotendurchschnittW@zeugnis")).paragraph();
    b.field(QStringLiteral("zeugnis.NotendurchschnittD4")).paragraph();
    b.field(QStringLiteral("NotendurchschnittLF@zeugnis"), QStringLiteral("alt")).paragraph();
    b.field(QStringLiteral("NotendurchschnittDX1@zeugnis"), QStringLiteral("alt")).paragraph();
}

QString feld(const wp::Document &doc, const char *name)
{
    // A missing field yields <fehlt>, so a comparison with an empty string passes only if the
    // field exists and is blank.
    return wp::fieldText(doc, QString::fromLatin1(name)).value_or(QStringLiteral("<fehlt>"));
}

void ankreuzTabelle(wp::Builder &b, const QString &name, const QStringList &zustaende)
{
    b.table(1, zustaende.size(), name);
    // One box per column; the state goes in as the object's third value, which zustaende() reads
    // back as its parameter.
    for (int i = 0; i < zustaende.size(); ++i)
        b.cell(0, i).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), zustaende.at(i)});
    b.endTable();
}

QStringList zustaende(wp::Document &doc, const QString &tabelle)
{
    QStringList out;
    // Looks at the first table of that name only; value(0) avoids an out-of-range index when there
    // is none.
    for (const wp::ObjectRef &ref : wp::textObjects(wp::tablesNamed(doc, tabelle).value(0)))
        out << ref.object.parameter;
    return out;
}
} // namespace

class TestFormularDokument : public QObject {
    Q_OBJECT

private slots:
    // Has to come before init(), which dereferences gZeugnisnoten; Qt Test guarantees that order.
    void initTestCase() { ZLZeugnisInit(); }
    void cleanupTestCase() { ZLZeugnisFinalize(); }
    void init()
    {
        // One decimal place and method 0, which rounds. Rows of averagesInDocuments() change both
        // values, so they are set again before every test and data row.
        gZeugnisnoten->DNotenFormat = 1;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        // An average with an empty list drops out of the text: text() asks for DX3 and gets no
        // entry for it.
        for (QString &l : DNotenListen)
            l.clear();
    }

    void text()
    {
        wp::Document doc;
        zeugnis(doc);
        QString text = QStringLiteral("x");
        FormularDNotenText(doc, TSkala::Noten, QStringLiteral("D1,D2,DX3"), text);
        QCOMPARE(text, QStringLiteral("Ø=2,7   D1=2,7   D2=2,7"));
        QCOMPARE(feld(doc, "Notendurchschnitt@zeugnis"), QStringLiteral("?")); // text only, nothing written

        // The switch goes back on before the comparison, because a failing QCOMPARE leaves the
        // function at once and init() does not touch the switch.
        UserSettings.DNotenImFormular = false;
        FormularDNotenText(doc, TSkala::Noten, QStringLiteral("D1"), text);
        UserSettings.DNotenImFormular = true;
        QCOMPARE(text, QString());
        wp::Document leer;
        FormularDNotenText(leer, TSkala::Noten, QStringLiteral("D1"), text);
        QCOMPARE(text, QString());
    }

    void setzen()
    {
        wp::Document doc;
        zeugnis(doc);
        // Index 1 belongs to DX1: (2*2 + 3)/3 = 2.33, shown as 2,3. D2 is a separate average and
        // stays at 2,7.
        DNotenListen[1] = QStringLiteral("DE*2+MA");
        QString text;
        FormularDNotenSetzen(doc, TSkala::Noten, QStringLiteral("D2"), text);
        QCOMPARE(text, QStringLiteral("Ø=2,7   D2=2,7"));
        QCOMPARE(feld(doc, "Notendurchschnitt@zeugnis"), QStringLiteral("2,7"));
        QCOMPARE(feld(doc, "NotendurchschnittW@zeugnis"), QStringLiteral("Zwei-Komma-Sieben"));
        QCOMPARE(feld(doc, "zeugnis.NotendurchschnittD4"), QStringLiteral("3,0"));
        // Blanked, not left at "alt": an average without a value must not keep an outdated one.
        QCOMPARE(feld(doc, "NotendurchschnittLF@zeugnis"), QString()); // no learning fields
        QCOMPARE(feld(doc, "NotendurchschnittDX1@zeugnis"), QStringLiteral("2,3"));
        // The document has no field for DX1 in words, and setting the averages must not add one.
        QVERIFY(!wp::fieldExists(doc, QStringLiteral("NotendurchschnittDX1W@zeugnis")));
        // The grades themselves stay as they were.
        QCOMPARE(feld(doc, "Note_DE@zeugnis"), QStringLiteral("2"));
    }

    // Report cards built in code: every average field the document holds gets its value.
    void averagesInDocuments_data()
    {
        QTest::addColumn<QString>("felder");
        QTest::addColumn<int>("stellen");
        QTest::addColumn<int>("methode");
        QTest::addColumn<QStringList>("erwartet"); // D, DW, DLF, DX1, D4
        QTest::newRow("course in English") << "Note_DE=2;Note_MA=3;Note_EN=4;Kurs_EN=E" << 1 << 0
                                           << QStringList({"2,7", "Zwei-Komma-Sieben", "", "2,3", "3,0"});
        // The 20 grades add up to 47, and 47/20 = 2.35 becomes 2,4 under method 0.
        QTest::newRow("47/20 rounds up")
            << "Note_DE=2;Note_MA=3;Note_EN=2;Note_SU=2;Note_KU=3;Note_MU=2;Note_SP=2;"
               "Note_RE=3;Note_TX=2;Note_WE=3;Note_A1=2;Note_A2=2;Note_A3=3;Note_A4=2;"
               "Note_A5=2;Note_A6=3;Note_A7=2;Note_A8=2;Note_A9=2;Note_B1=3"
            << 1 << 0 << QStringList({"2,4", "Zwei-Komma-Vier", "", "2,3", "2,3"});
        // Ten grades add up to 23, so the average is exactly 2.3. Method 1 cuts off, so a binary
        // value just below 2.3 must not come out as 2,2.
        QTest::newRow("exact 2,3 cut")
            << "Note_DE=2;Note_MA=2;Note_EN=3;Note_SU=2;Note_KU=2;Note_MU=3;Note_TX=2;"
               "Note_WE=2;Note_A1=3;Note_A2=2"
            << 1 << 1 << QStringList({"2,3", "Zwei-Komma-Drei", "", "2,0", "2,3"});
        // 3,11 fits LF2 weighing 100 when it has no Zeitrichtwert: (2*80 + 4*100)/180 = 3.111. DX1
        // leaves the missing MA out of the divisor as well: 2*1/2 = 1,00.
        QTest::newRow("learning fields")
            << "Note_LF1=2;Zeitrichtwert_LF1=80;Note_LF2=4;Note_DE=1" << 2 << 1
            << QStringList({"1,00", "Eins-Komma-Null-Null", "3,11", "1,00", "1,00"});
        QTest::newRow("nothing graded") << "Text_DE=gut" << 1 << 0 << QStringList({"", "", "", "", ""});
    }
    void averagesInDocuments()
    {
        QFETCH(QString, felder);
        QFETCH(int, stellen);
        QFETCH(int, methode);
        QFETCH(QStringList, erwartet);
        gZeugnisnoten->DNotenFormat = stellen;
        gZeugnisnoten->DNotenBerechnungsmethode = methode;
        DNotenListen[1] = QStringLiteral("DE*2+MA");
        wp::Document doc;
        wp::Builder b(doc);
        // Inside this loop feld is the loop variable and hides the helper feld(), which is called
        // again further down.
        for (const QString &feld : felder.split(QLatin1Char(';')))
            b.field(feld.section(QLatin1Char('='), 0, 0) + QStringLiteral("@zeugnis"),
                    feld.section(QLatin1Char('='), 1))
                .paragraph();
        // Same order as erwartet, since the last loop pairs them by index; another average needs a
        // name here, a value in each data row and a higher loop bound.
        const char *const namen[] = {"Notendurchschnitt@zeugnis", "NotendurchschnittW@zeugnis",
                                     "NotendurchschnittLF@zeugnis", "NotendurchschnittDX1@zeugnis",
                                     "NotendurchschnittD4@zeugnis"};
        for (const char *name : namen)
            b.field(QString::fromLatin1(name), QStringLiteral("alt")).paragraph();
        QString text;
        FormularDNotenSetzen(doc, TSkala::Noten, QString(), text);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(feld(doc, namen[i]), erwartet.at(i));
    }

    void setzenAus()
    {
        wp::Document doc;
        zeugnis(doc);
        QString text = QStringLiteral("x");
        UserSettings.DNotenImFormular = false;
        FormularDNotenSetzen(doc, TSkala::Noten, QStringLiteral("D1"), text);
        UserSettings.DNotenImFormular = true;
        QCOMPARE(text, QString());
        QCOMPARE(feld(doc, "Notendurchschnitt@zeugnis"), QStringLiteral("?"));
        // With the switch on, setzen() sees this field blanked; here even that must not happen.
        QCOMPARE(feld(doc, "NotendurchschnittLF@zeugnis"), QStringLiteral("alt"));
    }

    void ankreuzLesen()
    {
        wp::Document doc;
        wp::Builder b(doc);
        ankreuzTabelle(b, QStringLiteral("TBL"), {QStringLiteral("true"), QStringLiteral("false")});
        b.paragraph();
        // A table with another name is skipped and uses up no number, so the next TBL becomes
        // AKTB_Nr1.
        ankreuzTabelle(b, QStringLiteral("Noten"), {QStringLiteral("true")});
        b.paragraph();
        ankreuzTabelle(b, QStringLiteral("TBL"),
                       {QStringLiteral("false"), QStringLiteral("false"), QStringLiteral("true")});
        b.paragraph();
        ankreuzTabelle(b, QStringLiteral("AKTB_Verhalten"), {QStringLiteral("true")});

        TFormularDaten liste;
        QVERIFY(AnkreuzTabellenLesen(doc, liste));
        QCOMPARE(int(liste.Items.size()), 3);
        QCOMPARE(liste.Items[0].Name, QStringLiteral("AKTB_Nr0"));
        QCOMPARE(liste.Items[0].Data, QStringLiteral("true\r\nfalse\r\n"));
        QCOMPARE(liste.Items[1].Name, QStringLiteral("AKTB_Nr1"));
        QCOMPARE(liste.Items[1].Data, QStringLiteral("false\r\nfalse\r\ntrue\r\n"));
        QCOMPARE(liste.Items[2].Name, QStringLiteral("AKTB_Verhalten"));
        // Reading also renames the TBL tables in the source document to the names stored in the
        // list.
        QVERIFY(wp::tablesNamed(doc, QStringLiteral("TBL")).isEmpty());

        // A new template with one unnamed table takes the first entry's states.
        wp::Document neu;
        wp::Builder nb(neu);
        ankreuzTabelle(nb, QStringLiteral("TBL"),
                       {QStringLiteral("false"), QStringLiteral("false"), QStringLiteral("false")});
        nb.paragraph();
        ankreuzTabelle(nb, QStringLiteral("AKTB_Verhalten"),
                       {QStringLiteral("false"), QStringLiteral("false")});
        // Length differences are tolerated: two stored states fill three boxes and the third stays
        // false. The entry AKTB_Nr1 finds no table here, yet the call still succeeds.
        QVERIFY(AnkreuzTabellenSchreiben(neu, liste));
        QCOMPARE(zustaende(neu, QStringLiteral("AKTB_Nr0")), QStringList({"true", "false", "false"}));
        QCOMPARE(zustaende(neu, QStringLiteral("AKTB_Verhalten")), QStringList({"true", "false"}));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
KV_TEST_MAIN(TestFormularDokument)
#include "tst_formulardokument.moc"
