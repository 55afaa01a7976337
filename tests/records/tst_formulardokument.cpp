#include "platform/wp/Builder.h"
#include "platform/wp/Tables.h"
#include "records/Formulardaten.h"
#include "records/ZLZeugnis.h"
#include "support/TestApp.h"

#include <QTextTable>

namespace {
void zeugnis(wp::Document &doc)
{
    wp::Builder b(doc);
    b.text(QStringLiteral("Deutsch ")).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2")).paragraph();
    b.text(QStringLiteral("Mathematik ")).field(QStringLiteral("Note_MA@Zeugnis"), QStringLiteral("3")).paragraph();
    b.text(QStringLiteral("Englisch ")).field(QStringLiteral("zeugnis.Note_EN"), QStringLiteral("4"));
    b.field(QStringLiteral("Kurs_EN@zeugnis"), QStringLiteral("E")).paragraph();
    b.field(QStringLiteral("Note_SU@schueler"), QStringLiteral("1")).paragraph();  // wrong scope: not read
    b.field(QStringLiteral("Name@schueler"), QStringLiteral("Meier")).paragraph();
    b.text(QStringLiteral("Durchschnitt ")).field(QStringLiteral("Notendurchschnitt@zeugnis"), QStringLiteral("?"));
    b.field(QStringLiteral("NotendurchschnittW@zeugnis")).paragraph();
    b.field(QStringLiteral("zeugnis.NotendurchschnittD4")).paragraph();
    b.field(QStringLiteral("NotendurchschnittLF@zeugnis"), QStringLiteral("alt")).paragraph();
    b.field(QStringLiteral("NotendurchschnittDX1@zeugnis"), QStringLiteral("alt")).paragraph();
}

QString feld(const wp::Document &doc, const char *name)
{
    return wp::fieldText(doc, QString::fromLatin1(name)).value_or(QStringLiteral("<fehlt>"));
}

void ankreuzTabelle(wp::Builder &b, const QString &name, const QStringList &zustaende)
{
    b.table(1, zustaende.size(), name);
    for (int i = 0; i < zustaende.size(); ++i)
        b.cell(0, i).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), zustaende.at(i)});
    b.endTable();
}

QStringList zustaende(wp::Document &doc, const QString &tabelle)
{
    QStringList out;
    for (const wp::ObjectRef &ref : wp::textObjects(wp::tablesNamed(doc, tabelle).value(0)))
        out << ref.object.parameter;
    return out;
}
}  // namespace

class TestFormularDokument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ZLZeugnisInit(); }
    void cleanupTestCase() { ZLZeugnisFinalize(); }
    void init()
    {
        gZeugnisnoten->DNotenFormat = 1;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        for (QString &l : DNotenListen)
            l.clear();
    }

    void text()
    {
        wp::Document doc;
        zeugnis(doc);
        QString text = QStringLiteral("x");
        FormularDNotenText(doc, QStringLiteral("D1,D2,DX3"), text, true);
        QCOMPARE(text, QStringLiteral("Ø=2,7   D1=2,7   D2=2,7"));
        QCOMPARE(feld(doc, "Notendurchschnitt@zeugnis"), QStringLiteral("?"));  // text only, nothing written

        FormularDNotenText(doc, QStringLiteral("D1"), text, false);
        QCOMPARE(text, QString());
        wp::Document leer;
        FormularDNotenText(leer, QStringLiteral("D1"), text, true);
        QCOMPARE(text, QString());
    }

    void setzen()
    {
        wp::Document doc;
        zeugnis(doc);
        DNotenListen[1] = QStringLiteral("DE*2+MA");
        QString text;
        FormularDNotenSetzen(doc, QStringLiteral("D2"), text, true);
        QCOMPARE(text, QStringLiteral("Ø=2,7   D2=2,7"));
        QCOMPARE(feld(doc, "Notendurchschnitt@zeugnis"), QStringLiteral("2,7"));
        QCOMPARE(feld(doc, "NotendurchschnittW@zeugnis"), QStringLiteral("Zwei-Komma-Sieben"));
        QCOMPARE(feld(doc, "zeugnis.NotendurchschnittD4"), QStringLiteral("3,0"));
        QCOMPARE(feld(doc, "NotendurchschnittLF@zeugnis"), QString());  // no learning fields
        QCOMPARE(feld(doc, "NotendurchschnittDX1@zeugnis"), QStringLiteral("2,3"));
        QVERIFY(!wp::fieldExists(doc, QStringLiteral("NotendurchschnittDX1W@zeugnis")));
        // The grades themselves stay as they were.
        QCOMPARE(feld(doc, "Note_DE@zeugnis"), QStringLiteral("2"));
    }

    void setzenAus()
    {
        wp::Document doc;
        zeugnis(doc);
        QString text = QStringLiteral("x");
        FormularDNotenSetzen(doc, QStringLiteral("D1"), text, false);
        QCOMPARE(text, QString());
        QCOMPARE(feld(doc, "Notendurchschnitt@zeugnis"), QStringLiteral("?"));
        QCOMPARE(feld(doc, "NotendurchschnittLF@zeugnis"), QStringLiteral("alt"));
    }

    void ankreuzLesen()
    {
        wp::Document doc;
        wp::Builder b(doc);
        ankreuzTabelle(b, QStringLiteral("TBL"), {QStringLiteral("true"), QStringLiteral("false")});
        b.paragraph();
        ankreuzTabelle(b, QStringLiteral("Noten"), {QStringLiteral("true")});
        b.paragraph();
        ankreuzTabelle(b, QStringLiteral("TBL"), {QStringLiteral("false"), QStringLiteral("false"), QStringLiteral("true")});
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
        QVERIFY(wp::tablesNamed(doc, QStringLiteral("TBL")).isEmpty());

        // A new template with one unnamed table takes the first entry's states.
        wp::Document neu;
        wp::Builder nb(neu);
        ankreuzTabelle(nb, QStringLiteral("TBL"), {QStringLiteral("false"), QStringLiteral("false"), QStringLiteral("false")});
        nb.paragraph();
        ankreuzTabelle(nb, QStringLiteral("AKTB_Verhalten"), {QStringLiteral("false"), QStringLiteral("false")});
        QVERIFY(AnkreuzTabellenSchreiben(neu, liste));
        QCOMPARE(zustaende(neu, QStringLiteral("AKTB_Nr0")), QStringList({"true", "false", "false"}));
        QCOMPARE(zustaende(neu, QStringLiteral("AKTB_Verhalten")), QStringList({"true", "false"}));
    }
};

KV_TEST_MAIN(TestFormularDokument)
#include "tst_formulardokument.moc"
