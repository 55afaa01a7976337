// The grade table: column keys and colours, loading and saving on both
// engines, keyboard entry, the commands on the grid and their dialogs.

#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "grades/ZLNotenSpalten.h"
#include "grades/ZLNotenzellen.h"
#include "records/ZLZeugnis.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/ZLFaecherlisten.h"
#include "grades/fZensurentabelle.h"
#include "grades/fZensurentabelleAnpassen.h"
#include "grades/fZensurentabelleDialoge.h"
#include "platform/formats/Zip.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLTextbau.h"
#include "support/CommitFault.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QLabel>
#include <QScopeGuard>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kvtest;

namespace {
// Stands in a cell whose field the pupil's card does not have. Such a cell takes no entry, is
// shown in silver and goes to paper and clipboard empty.
const QString kL = QStringLiteral("\u00A4");

// A small report-card template; mitMU false leaves out the music grade.
QByteArray karte(bool mitMU, const QMap<QString, QString> &werte = {})
{
    wp::Document doc;
    wp::Builder b(doc);
    // A name missing from werte gives an empty field, which is still a field and can be filled.
    // Only a field left out of the template altogether shows up as the currency sign in the table.
    auto feld = [&](const char *name) {
        const QString n = QLatin1String(name);
        b.field(n, werte.value(n)).paragraph();
    };
    feld("Vorname@schueler");
    feld("Name@schueler");
    feld("Note_DE@zeugnis");
    feld("Note_MA@zeugnis");
    if (mitMU)
        feld("Note_MU@zeugnis");
    feld("Fach_WPF1@zeugnis");
    feld("Note_WPF1@zeugnis");
    feld("Kurs_MA@zeugnis");
    feld("FTG@zeugnis");
    feld("Text_Arbeitsverhalten@zeugnis");
    // Starts out empty so that the tests can see a save fill in the average.
    feld("Notendurchschnitt@zeugnis");
    return wp::save(doc);
}

QString feldText(const QByteArray &daten, const char *name)
{
    wp::Document doc;
    wp::load(doc, daten);
    // An absent field yields "<fehlt>", so a check for an empty value cannot pass just because the
    // field is gone.
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}

// The column setup shared by most tests, covering grades, a subject name, a course, an absence
// count and a code column. spalte() derives the column numbers from this order, so change both
// sides of a test only through the key.
const QString kListe = QStringLiteral("DE,MA,MU,F-WPF1,WPF1,K-MA,FTG,KZ-AV");
int spalte(const char *key)
{
    // "DE" lands on the first key column and "MU", third in the list, two to the right of it. The
    // key must be in kListe: an unknown one gives index -1 and with it the column just before the
    // keys.
    return TZensurentabelle::ErsteSchluesselSpalte + int(kListe.split(u',').indexOf(QLatin1String(key)));
}

// Class 7a with three pupils, each different: Anna has an earlier card, Ben is locked, Cem's card
// has no music field. The table gives a pupil two rows, the current half-year above the previous
// one, so they stand in rows 1, 3 and 5.
struct Fixture {
    PupilsDB s;
    int anna, ben, cem;
    int zAnna, zBen, zCem;
    explicit Fixture(SchoolDatabase::Where where) : s(where)
    {
        // The settings are global and outlive a test, so the fixture writes all those the tests
        // lean on. A test that wants another value has to set it after building the fixture.
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gSchule->bundesland = QStringLiteral("NI");
        UserSettings.Zensurentabelle = kListe;
        UserSettings.ZTBVorzensur = true;
        UserSettings.ZTBZensurensprung = true;
        UserSettings.ZTBNotenstufenFarbe = true;
        UserSettings.IndexSchueler.clear();
        DatabaseSettings.ZTBEinzelfachSpeichern = true;
        gProg->ReadOnly = false;
        anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        // The lock sits on the pupil's record, not on the card. Both kinds lock the row in the
        // table.
        ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("7a"),
                      {{QStringLiteral("MLock"), true}});
        cem = s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("7a"));
        // The current card has maths 2 and an empty German grade. Many tests type into that empty
        // cell.
        zAnna = zeugnis(anna, QStringLiteral("2024/2025"), 1, karte(true, {{QStringLiteral("Vorname@schueler"), QStringLiteral("Anna")},
                                                                         {QStringLiteral("Note_MA@zeugnis"), QStringLiteral("2")}}));
        zBen = zeugnis(ben, QStringLiteral("2024/2025"), 1, karte(true, {{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("3")}}));
        zCem = zeugnis(cem, QStringLiteral("2024/2025"), 1, karte(false));
        // The second half of 2023/2024 comes directly before the first half of 2024/2025, so this
        // card fills row 2 with DE 4 and MA 3. Ben and Cem have none, and their second rows exist
        // all the same.
        zeugnis(anna, QStringLiteral("2023/2024"), 2, karte(true, {{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("4")},
                                                                   {QStringLiteral("Note_MA@zeugnis"), QStringLiteral("3")}}));
        // Another class's card stays out of "7a".
        const int dora = s.pupil(QStringLiteral("Dorn"), QStringLiteral("Dora"), QStringLiteral("7b"));
        zeugnis(dora, QStringLiteral("2024/2025"), 1, karte(true), QStringLiteral("7b"));
    }
    // Name and first name are copied from the pupil's record, but the class is not: for a pupil
    // outside 7a it has to be passed as well. Returns the ID of the new card.
    int zeugnis(int sid, const QString &sj, int hj, const QByteArray &daten, const QString &klasse = QStringLiteral("7a"))
    {
        const QString name = s.value(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), sid}}).toString();
        const QString vorname = s.value(QStringLiteral("SELECT Vorname FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), sid}}).toString();
        return int(s.db().insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, Zeugnisdaten, "
                           "Klasse, Name, Vorname, Geschlecht) VALUES (:P, :SJ, :HJ, 'KVZ', 'Test.kvz', :D, :K, :N, :V, 'W')"),
            {{QStringLiteral("P"), sid}, {QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}, {QStringLiteral("D"), daten},
             {QStringLiteral("K"), klasse}, {QStringLiteral("N"), name}, {QStringLiteral("V"), vorname}}));
    }
    // Reads the stored document past the table and its window, so that a check sees what a save
    // really wrote.
    QByteArray daten(int zid)
    {
        return s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}}).toByteArray();
    }
};

SchoolDatabase::Where where()
{
    // Maps the engine of the current data row to the database to open, so it can only be used in
    // tests whose rows come from addEngineRows().
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

// Answers the save prompt with one of its buttons ("bt1" single subject, "bt2" all).
void antwortSpeichern(const char *button)
{
    // Must be queued before the save that opens the prompt. Clicking the real button lets the
    // dialog's own code set its result, which is then handed on as the answer.
    presenter().answerDialog([button](QDialog *d) {
        d->findChild<QPushButton *>(QLatin1String(button))->click();
        return d->result();
    });
}

// With KV_SHOTS set to a folder, the window is saved there as a picture to look at.
void shot(QWidget *w, const char *name)
{
    const QString folder = qEnvironmentVariable("KV_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// The first character goes to the grid and may open an editor, so the receiver is looked up again
// for each one. toLatin1() limits the text to Latin-1 characters.
void tippen(ui::StringGrid *sg, const QString &text)
{
    for (const QChar ch : text) {
        QWidget *editor = sg->indexWidget(sg->currentIndex());  // typing goes on in an open editor
        QTest::keyClick(editor ? editor : sg, ch.toLatin1());
    }
}

void enter(ui::StringGrid *sg)
{
    QWidget *editor = sg->indexWidget(sg->currentIndex());
    QTest::keyClick(editor ? editor : sg, Qt::Key_Return);
    // Lets events still queued by the commit and the closing editor run, so that the next line
    // finds the value and the cursor settled.
    QCoreApplication::processEvents();
}
}  // namespace

// In the grid row 0 is the header, odd rows hold the current cards and even rows the previous
// half-year of the pupil above. Column 0 holds the card's ID, column 5 the name, and the keys
// follow from ErsteSchluesselSpalte on.
class TestZensurentabelle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // The problems are copied and the globals reset before the check, because a failing
        // QVERIFY2 leaves the function at once. In the other order one failed test would pass its
        // state on to the next.
        const QStringList problems = presenter().problems();
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void schluessel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("worte");
        // The kinds are compared as numbers: 0 a grade, 1 an absence or similar field, 2 a code, 3
        // a course, 4 a subject name. A code column has no field of its own, hence the empty name.
        // laden() finds the same numbers as marks in the header row.
        QTest::newRow("Note") << "DE" << "Note_DE@zeugnis" << 0 << "Note DE";
        QTest::newRow("Fach") << "F-WPF1" << "Fach_WPF1@zeugnis" << 4 << "Fach WPF1";
        QTest::newRow("Kurs") << "K-MA" << "Kurs_MA@zeugnis" << 3 << "Kurs MA";
        QTest::newRow("Kürzel") << "KZ-AV" << "" << 2 << "Kürzel AV";
        QTest::newRow("VSPE") << "VSPE" << "VSPE@zeugnis" << 1 << "Verspätungen E";
        QTest::newRow("FTGUE") << "FTGUE" << "FTGUE@zeugnis" << 1 << "Fehltage UE";
        QTest::newRow("FSTX") << "FSTX" << "FSTX@zeugnis" << 1 << "Note FSTX";
        QTest::newRow("AV plain") << "AV" << "Note_AV@zeugnis" << 0 << "Note AV";
        // Prefixes count in capitals only; "f-WPF1" is therefore an ordinary grade key and keeps
        // its prefix in the field name.
        QTest::newRow("lowercase prefix") << "f-WPF1" << "Note_f-WPF1@zeugnis" << 0 << "Note f-WPF1";
        QTest::newRow("long code whole") << "F-WAHLPFLICHTFACH12345" << "Fach_WAHLPFLICHTFACH12345@zeugnis" << 4
                                         << "Fach WAHLPFLICHTFACH12345";
    }
    void schluessel()
    {
        QFETCH(QString, key);
        QFETCH(QString, feld);
        QFETCH(int, art);
        QFETCH(QString, worte);
        QCOMPARE(SpaltenFeld(key), feld);
        QCOMPARE(int(SpaltenArt(key)), art);
        QCOMPARE(SpaltenInWorten(key), worte);
    }

    void kuerzelUndListen()
    {
        // A letter becomes its place in the alphabet, so "b" in KZ-AV gives AV2, and a digit is
        // taken as it is. An entry that is already a full code, such as V1, is only trimmed and
        // gets no column prefix.
        QCOMPARE(KuerzelTextbausteinCode(QStringLiteral("KZ-AV"), QStringLiteral("b")), QStringLiteral("AV2"));
        QCOMPARE(KuerzelTextbausteinCode(QStringLiteral("KZ-SV"), QStringLiteral("2")), QStringLiteral("SV2"));
        QCOMPARE(KuerzelTextbausteinCode(QStringLiteral("KZ-VS"), QStringLiteral(" V1 ")), QStringLiteral("V1"));
        QCOMPARE(KuerzelZielfelder(QStringLiteral("KZ-VS")).size(), 2);
        // For the previous grade the key is trimmed but not split at its prefix, so even a code
        // column gets a grade field of its own name, whereas SpaltenFeld() gives it none.
        QCOMPARE(SpaltenFeldVorzensur(QStringLiteral(" KZ-AV")), QStringLiteral("Note_KZ-AV@zeugnis"));
        QCOMPARE(StandardSpaltenliste(QStringLiteral("ST")), QStringLiteral("DE,MA,SA,RE,ET,EN,MU,GS,SP,LV,SV,KZ-VS,FTGE,FTGUE"));
        // An unknown state falls back to the general list.
        QCOMPARE(StandardSpaltenliste(QStringLiteral("XX")), QStringLiteral("DE,MA,RE,MU,KU,SP"));
        // No limit on the number of keys: 300 keys, 300 columns.
        QStringList viele;
        for (int i = 0; i < 300; ++i)
            viele << QStringLiteral("F%1").arg(i);
        QCOMPARE(SpaltenSchluessel(viele.join(u',')).size(), 300);
        // An empty key between two commas stays in the result as an empty entry, so the keys
        // behind it keep their positions.
        QCOMPARE(SpaltenSchluessel(QStringLiteral("CH,,AS")), QStringList({QStringLiteral("CH"), QString(), QStringLiteral("AS")}));
    }

    // Colours and jump marks read each value on its card's scale: a points row in
    // grade steps through the table, a 1-6 row as grades; points on a 1-6 card are no
    // grade there and neither coloured nor a jump. "P" marks a points card.
    void farben_data()
    {
        // A jump is a difference of two whole grades or more, up or down: 2 after 4 is one, 2-
        // after 3 is not. Points are first turned into grades, so P9 after P13 compares 3 with 1,
        // and P5 after P8 compares 4 with 3.
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("vornote");
        QTest::addColumn<QString>("farbe");
        QTest::addColumn<bool>("sprung");
        QTest::newRow("1") << "1" << "" << "#00ff00" << false;
        QTest::newRow("2 after 4") << "2" << "4" << "#00ff00" << true;
        QTest::newRow("2- after 3") << "2-" << "3" << "#00ff00" << false;
        // The weakest pass has a colour of its own, here 4- and below P4. A plain 4 or 4+ is
        // yellow like the middle grades, and a 5 is red.
        QTest::newRow("4-") << "4-" << "" << "#f5b967" << false;
        QTest::newRow("4") << "4" << "" << "#ffff00" << false;
        QTest::newRow("4+") << "4+" << "" << "#ffff00" << false;
        QTest::newRow("5") << "5" << "2" << "#ff0000" << true;
        QTest::newRow("12 on a 1-6 card") << "12" << "" << "" << false;
        QTest::newRow("NE") << "NE" << "4" << "" << false;
        QTest::newRow("13 on a 1-6 card after 1") << "13" << "1" << "" << false;
        QTest::newRow("0 on a 1-6 card after 1") << "0" << "1" << "" << false;
        QTest::newRow("07 on a 1-6 card after 3") << "07" << "3" << "" << false;
        // A leading zero does not matter as long as the number is a grade: 05 is a 5, and after a
        // 2 it is a jump. 07 lies outside 1 to 6 and is left uncoloured.
        QTest::newRow("05 on a 1-6 card is a 5") << "05" << "2" << "#ff0000" << true;
        QTest::newRow("P 0 after 1") << "P0" << "1" << "#ff0000" << true;
        // points rows
        QTest::newRow("P 10 after P 12") << "P10" << "P12" << "#00ff00" << false;
        QTest::newRow("P 9 after P 13") << "P9" << "P13" << "#ffff00" << true;
        QTest::newRow("P 5 after P 8") << "P5" << "P8" << "#ffff00" << false;
        QTest::newRow("P 3 after P 8") << "P3" << "P8" << "#ff0000" << true;
        QTest::newRow("P 2 after P 10") << "P2" << "P10" << "#ff0000" << true;
        QTest::newRow("P 2 after P 1") << "P2" << "P1" << "#ff0000" << false;
        QTest::newRow("P 4 the lowest pass") << "P4" << "" << "#f5b967" << false;
        QTest::newRow("P 6") << "P6" << "" << "#ffff00" << false;
        QTest::newRow("P 2- is no points") << "P2-" << "" << "" << false;
        // a card of points after one of grades (level 10 to 11), and back
        QTest::newRow("P 2 after a 2") << "P2" << "2" << "#ff0000" << true;
        QTest::newRow("P 11 after a 2") << "P11" << "2" << "#00ff00" << false;
        // The difference is taken in grades whichever card has the points: P2 is a 5, so a 2 after
        // it is three steps better.
        QTest::newRow("2 after P 2") << "2" << "P2" << "#00ff00" << true;
    }
    void farben()
    {
        QFETCH(QString, note);
        QFETCH(QString, vornote);
        QFETCH(QString, farbe);
        QFETCH(bool, sprung);
        // Takes the text by reference and strips the "P", so it has to run on both values before
        // they are compared. What remains is the value as it would stand in the cell.
        const auto skala = [](QString &text) {
            if (!text.startsWith(QLatin1Char('P')))
                return TSkala::Noten;
            text.remove(0, 1);
            return TSkala::Punkte;
        };
        const TSkala s = skala(note), vs = skala(vornote);
        const QColor c = NotenstufenFarbe(note, s);
        // An invalid colour stands for a cell left uncoloured and is compared as an empty name.
        QCOMPARE(c.isValid() ? c.name() : QString(), farbe);
        QCOMPARE(IstZensurensprung(note, s, vornote, vs), sprung);
        // The cell as the grid paints it, jump mark on.
        ui::StringGridModel::Colors colors;
        NotenzelleFaerben({note, s}, {vornote, vs}, true, TNotenzellenFarben{}, colors);
        // The jump colour replaces the grade's own background, so it is found here exactly when a
        // jump was expected. The colour of the grade alone was checked above.
        QCOMPARE(colors.background == kZensurensprungFarbe, sprung);
    }

    // A column's mean reads each value on its card's scale: points as points with
    // their 0 when every card is a points card, else in grades. "P" marks a points card.
    void notenMittel_data()
    {
        QTest::addColumn<QString>("noten");
        QTest::addColumn<QString>("mittel");
        // Tendencies drop out of the mean: 2, 3, 2 and 5 add up to 12, and a quarter of that is
        // 3,0.
        QTest::newRow("grades") << "2-,3,2,5" << "3,0";
        QTest::newRow("decimal grades") << "2,5;1,5" << "2,0";
        // A 0 counts among points: 32 over four values is 8,0. Without it the three others would
        // give 10,7.
        QTest::newRow("points with 0") << "P12,P9,P0,P11" << "8,0";
        QTest::newRow("low points") << "P2,P1,P5" << "2,7";
        // Only 2, 3 and 1 are grades on such a card; 12 and 0 are left out of both sum and count,
        // which gives 6 over 3.
        QTest::newRow("points on a 1-6 card count nowhere") << "2,3,12,1,0" << "2,0";
        // As one card has grades, the points are converted: P2 is a 5, and 2 and 5 give 3,5.
        QTest::newRow("a points card among grade cards") << "2,P2" << "3,5";
        // "2-3" is counted as a 2, so the mean with 4 is 3,0.
        QTest::newRow("between two grades") << "2-3,4" << "3,0";
        QTest::newRow("nothing") << "NE,," << "";
    }
    void notenMittel()
    {
        QFETCH(QString, noten);
        QFETCH(QString, mittel);
        // The mean is formatted as every average is: one decimal, rounded.
        TZLZeugnisnoten format;
        format.DNotenFormat = 1;
        format.DNotenBerechnungsmethode = 0;
        TZLZeugnisnoten *vorher = std::exchange(gZeugnisnoten, &format);
        // gZeugnisnoten points at a local object for the length of this row. The guard puts the
        // old pointer back even when the comparison fails and returns early; otherwise the global
        // would point at a destroyed object.
        const auto zurueck = qScopeGuard([vorher] { gZeugnisnoten = vorher; });
        // Rows with decimal grades use the semicolon between values, since the comma is then part
        // of the number: "2,5;1,5" has to split into two values, not three.
        const QChar trenner = noten.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
        QList<TNotenzelle> zellen;
        for (const QString &n : noten.split(trenner))
            zellen.append(n.startsWith(QLatin1Char('P')) ? TNotenzelle{n.mid(1), TSkala::Punkte}
                                                         : TNotenzelle{n, TSkala::Noten});
        QCOMPARE(NotenMittel(zellen), mittel);
    }

    void halbjahr()
    {
        ui::StringGridModel m;
        PupilsDB s;
        TZensurentabelle t(s.db(), &m);
        t.SetHalbjahr(QStringLiteral("2024/2025"), 1);
        // Before the first half-year comes the second of the year before; before the second comes
        // the first of the same year. The years in the text are therefore only counted down in the
        // first case.
        QCOMPARE(t.PrevSchuljahr(), QStringLiteral("2023/2024"));
        QCOMPARE(t.PrevHalbjahr(), 2);
        t.SetHalbjahr(QStringLiteral("2024/2025"), 2);
        QCOMPARE(t.PrevSchuljahr(), QStringLiteral("2024/2025"));
        QCOMPARE(t.PrevHalbjahr(), 1);
    }

    // A class's table: rows, marks, "¤", the previous half-year, the colours.
    void laden_data() { addEngineRows(); }
    void laden()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        // Watches the model for broken index or change signals during the edits and reloads below,
        // not just at this moment. It is declared after the window and so is destroyed before the
        // model it observes.
        QAbstractItemModelTester tester(w.Grid()->grid());
        TZensurentabelle &t = w.Tabelle();
        ui::StringGridModel *m = w.Grid()->grid();
        // The header and two rows for each of the three pupils.
        QCOMPARE(m->gridRows(), 7);
        QCOMPARE(t.Zeugnisanzahl(), 3);
        QCOMPARE(m->cell(1, 5), QStringLiteral("Albers, Anna"));
        QCOMPARE(m->cell(1, 0).toInt(), f.zAnna);
        // The lock is asked by grid row, and 3 is Ben's current row.
        QVERIFY(t.IstGesperrt(3));
        QVERIFY(!t.IstGesperrt(1));
        QCOMPARE(m->cell(1, spalte("MA")), QStringLiteral("2"));
        QCOMPARE(m->cell(2, spalte("DE")), QStringLiteral("4"));  // previous half-year
        QCOMPARE(m->cell(2, spalte("MA")), QStringLiteral("3"));
        QCOMPARE(m->cell(5, spalte("MU")), kL);                    // Cem's template has no music
        QCOMPARE(m->cell(1, spalte("KZ-AV")), QString());
        QCOMPARE(m->markValue(0, spalte("F-WPF1")), 4);
        QCOMPARE(m->markValue(0, spalte("KZ-AV")), 2);
        // Three different reasons for refusing an edit: the field is missing on Cem's card, Ben is
        // locked, and row 2 belongs to the previous half-year. The open cell in row 1 shows that
        // the column itself can be edited.
        QVERIFY(!m->isCellEditable(5, spalte("MU")));
        QVERIFY(!m->isCellEditable(3, spalte("DE")));
        QVERIFY(!m->isCellEditable(2, spalte("DE")));
        QVERIFY(m->isCellEditable(1, spalte("DE")));
        QCOMPARE(m->columnEditor(spalte("K-MA")), ui::StringGridModel::Editor::EditableCombo);
        // The list of subjects ends with an empty choice, by which an entry can be taken out
        // again.
        QCOMPARE(m->columnChoices(spalte("F-WPF1")).last(), QString());
        // Colours: a jump from "4" to "2" is fuchsia; "¤" silver, printed empty.
        m->setCell(1, spalte("DE"), QStringLiteral("2"));
        QCOMPARE(m->cellColors(1, spalte("DE"), false).background, kZensurensprungFarbe);
        QVERIFY(m->cellColors(1, spalte("DE"), false).bold);
        QCOMPARE(m->cellColors(5, spalte("MU"), false).text, QColor(0xC0, 0xC0, 0xC0));
        // The last argument asks for the text on paper, where the sign is dropped; on the screen
        // it stays.
        QCOMPARE(m->displayText(5, spalte("MU"), true), QString());
        QCOMPARE(m->displayText(5, spalte("MU"), false), kL);
        // Name cells: a card symbol, and a lock beside it on the locked card; previous
        // half-year rows (no name) have none, and paper shows none.
        QCOMPARE(m->cellColors(1, 5, false).symbols.size(), 1);
        QCOMPARE(m->cellColors(3, 5, false).symbols.size(), 2);
        QVERIFY(!m->cellColors(3, 5, false).symbols.at(1).isNull());
        QVERIFY(m->cellColors(2, 5, false).symbols.isEmpty());
        QVERIFY(m->cellColors(3, 5, true).symbols.isEmpty());
        QCOMPARE(m->cellColors(0, spalte("DE"), false).pointSize, 8.0);
        QCOMPARE(m->cellColors(0, spalte("DE"), true).pointSize, 7.0);
        // Clicking "¤" says why.
        w.Grid()->setCurrentCell(5, spalte("MU"));
        // The signal is emitted by hand, in place of a mouse click on the shown window.
        emit w.Grid()->clicked(m->cellIndex(5, spalte("MU")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fach nicht vorhanden"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("<b>MU</b>")));
        // It names the pupil whose card lacks the subject, not the card's number.
        QVERIFY2(presenter().last().content.contains(QStringLiteral(" von ") + m->cell(5, TZensurentabelle::NameSpalte) +
                                                     QStringLiteral(" nicht enthalten")),
                 qPrintable(presenter().last().content));
        // A previous card that cannot be read is named by its pupil, not by an ID.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE SchuelerID=:P AND Schuljahr='2023/2024'"),
                      {{QStringLiteral("D"), QByteArray("kein Dokument")}, {QStringLiteral("P"), f.anna}});
        // An unreadable previous card brings a message but does not stop the loading: the current
        // cards of the class are still there to work on.
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Datenfehler"));
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Die Vorzensuren von Albers, Anna konnten nicht gelesen werden")),
                 qPrintable(presenter().last().content));
        // "<Alle>" lists every class, "<M>" the marked cards.
        QVERIFY(w.Vorbereiten(QStringLiteral("<Alle>")));
        // The three cards of 7a and the one of 7b.
        QCOMPARE(w.Tabelle().Zeugnisanzahl(), 4);
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET M=:M WHERE ID=:Z"), {{QStringLiteral("M"), true}, {QStringLiteral("Z"), f.zCem}});
        // The mark is taken from the card here, not from the pupil: only Cem's card was given it.
        QVERIFY(w.Vorbereiten(QStringLiteral("<M>")));
        QCOMPARE(w.Tabelle().Zeugnisanzahl(), 1);
        shot(&w, "zensurentabelle");
        // The status line turns to the previous half-year once the current cards are in,
        // and only when that half-year is read at all.
        TZensurentabelleOptionen opt;
        QStringList gelesen;
        // Noting the name in row 1 at the moment of the call proves the order: an empty text would
        // mean that the previous half-year was read before the current cards were in the grid.
        opt.VorzensurenLesen = [&] { gelesen << m->cell(1, TZensurentabelle::NameSpalte); };
        QVERIFY(t.Laden(QStringLiteral("7a"), opt));
        QCOMPARE(gelesen, QStringList{QStringLiteral("Albers, Anna")});
        // With neither previous grades nor jumps wanted there is nothing to read, so the callback
        // must not come a second time and the count stays at 1.
        opt.Vorzensur = opt.Zensurensprung = false;
        QVERIFY(t.Laden(QStringLiteral("7a"), opt));
        QCOMPARE(gelesen.size(), 1);
    }

    // All classes in one table: two namesakes are told apart by their class; a class's own
    // table needs no class.
    void namensvetternAllerKlassen_data() { addEngineRows(); }
    void namensvetternAllerKlassen()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        // Two pupils of the same name in different classes, each with a card in the same
        // half-year. The class has to be given for the pupil and for the card.
        for (const char *klasse : {"8a", "8b"}) {
            const int sid = f.s.pupil(QStringLiteral("Zorn"), QStringLiteral("Eva"), QLatin1String(klasse));
            f.zeugnis(sid, QStringLiteral("2024/2025"), 1, karte(true), QLatin1String(klasse));
        }
        TfrmZensurentabelle w(f.s.db());
        auto namen = [&w] {
            QStringList out;
            for (int row = 1; row < w.Grid()->grid()->gridRows(); ++row)
                if (w.Grid()->grid()->cell(row, 5).startsWith(QLatin1String("Zorn")))
                    out << w.Grid()->grid()->cell(row, 5);
            out.sort();  // namesakes may come in either order
            return out;
        };
        QVERIFY(w.Vorbereiten(QStringLiteral("<Alle>")));
        // The class is added in brackets because both rows would read the same. In the table of 8b
        // alone the namesake is not listed, and the plain name is enough.
        QCOMPARE(namen(), (QStringList{"Zorn, Eva  (8a)", "Zorn, Eva  (8b)"}));
        QVERIFY(w.Vorbereiten(QStringLiteral("8b")));
        QCOMPARE(namen(), QStringList{"Zorn, Eva"});
    }

    // Pupils by name in German order, as the printed lists have them.
    void deutscheReihenfolge_data() { addEngineRows(); }
    void deutscheReihenfolge()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        for (const char *name : {"Zimmermann", "Özkan", "Ohm"}) {
            const int sid = f.s.pupil(QString::fromUtf8(name), QStringLiteral("Eva"), QStringLiteral("7a"));
            f.zeugnis(sid, QStringLiteral("2024/2025"), 1, karte(true));
        }
        // Set after the fixture, which empties this setting, and before the table is loaded, which
        // is when the order is decided.
        UserSettings.IndexSchueler = QStringLiteral("ixName");
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        QStringList namen;
        for (int row = 1; row < w.Grid()->grid()->gridRows(); ++row)
            if (!w.Grid()->grid()->cell(row, 5).isEmpty())
                namen << w.Grid()->grid()->cell(row, 5).section(QLatin1Char(','), 0, 0);
        // In German order Ö is sorted like O, so Ohm comes before Özkan and both before
        // Zimmermann. By character code Özkan would end up last. The previous half-year's rows
        // carry no name and were skipped.
        QCOMPARE(namen.join(QLatin1Char(',')), QString::fromUtf8("Albers,Brandt,Celik,Ohm,Özkan,Zimmermann"));
    }

    // A code column writes its text module into fields of the card: when another
    // machine changed such a field since the table was read, the card stays as that
    // machine saved it, and the table names it.
    void kuerzelAnderswo_data() { addEngineRows(); }
    void kuerzelAnderswo()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        // The module that the entry "b" in the column KZ-AV leads to. On saving, its text goes
        // into the card's field for that column.
        gTextbausteine->AddTBString(QStringLiteral("AV2"), QStringLiteral("<Sch\u00FClervorname> arbeitet gut mit."), QString(), 0);
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        ui::StringGridModel *m = w.Grid()->grid();
        QVERIFY(m->cell(1, 5).startsWith(QStringLiteral("Albers")));
        // setData() is the way an edit by the user takes, which marks the cell as changed and
        // leaves it to the next save.
        QVERIFY(m->setData(m->cellIndex(1, spalte("KZ-AV")), QStringLiteral("b")));
        const QString anderswo = QStringLiteral("Frau Berg: arbeitet sorgf\u00E4ltig.");
        {
            wp::Document doc;
            wp::load(doc, f.daten(f.zAnna));
            FieldSetText(doc, QStringLiteral("Text_Arbeitsverhalten@zeugnis"), anderswo);
            // Replaces the card's document directly in the database, after the table was read. The
            // table therefore still works from the older state of the field.
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                          {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), f.zAnna}});
        }
        // Saves the one code column. Writing the module's text would overwrite the sentence
        // entered elsewhere, so the card is counted as not saved and appears among the errors
        // under the pupil's name.
        const TZensurenSpeicherErgebnis erg = w.Tabelle().Speichern(spalte("KZ-AV"), QString());
        QCOMPARE(erg.Gespeichert, 0);
        QVERIFY2(erg.Fehler.join(u'|').contains(QStringLiteral("Albers")), qPrintable(erg.Fehler.join(u'|')));
        QCOMPARE(feldText(f.daten(f.zAnna), "Text_Arbeitsverhalten@zeugnis"), anderswo);
    }

    // Maths grades by keyboard alone, saved into the documents.
    void tastatur_data() { addEngineRows(); }
    void tastatur()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        gTextbausteine->AddTBString(QStringLiteral("AV2"), QStringLiteral("<Schülervorname> arbeitet gut mit."), QString(), 0);
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        w.show();
        // Key presses need a window that is really on the screen; before it is exposed the grid
        // may not have the focus.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ui::StringGrid *sg = w.Grid();
        sg->setFocus();
        sg->setCurrentCell(1, spalte("DE"));
        tippen(sg, QStringLiteral("2-"));
        enter(sg);
        QCOMPARE(sg->grid()->cell(1, spalte("DE")), QStringLiteral("2-"));
        // Enter goes from row 1 to row 3, past the previous half-year's row in between.
        QCOMPARE(sg->currentGridRow(), 3);  // the next pupil
        QVERIFY(w.DataChanged());
        tippen(sg, QStringLiteral("5"));    // Ben is locked: nothing
        enter(sg);
        QCOMPARE(sg->grid()->cell(3, spalte("DE")), QStringLiteral("3"));
        // The cursor moves on from the locked pupil as well, so typing down a column keeps its
        // rhythm.
        QCOMPARE(sg->currentGridRow(), 5);
        tippen(sg, QStringLiteral("NE"));
        enter(sg);
        QCOMPARE(sg->grid()->cell(5, spalte("DE")), QStringLiteral("NE"));
        // Tab moves right; the code column takes "b".
        sg->setCurrentCell(1, spalte("KZ-AV"));
        // Only the letter is stored in the cell. The text it stands for is looked up when the
        // table is saved.
        tippen(sg, QStringLiteral("b"));
        enter(sg);
        // Cleared maths cell of Anna.
        sg->setCurrentCell(1, spalte("MA"));
        // The blank opens the editor and Backspace empties it, so Enter commits an empty value. It
        // has to reach the card as a cleared grade and must not be taken for a cell without a
        // change.
        tippen(sg, QStringLiteral(" "));
        QTest::keyClick(sg->indexWidget(sg->currentIndex()), Qt::Key_Backspace);
        enter(sg);
        QCOMPARE(sg->grid()->cell(1, spalte("MA")), QString());

        // Meanwhile another machine writes Anna's WPF1 grade: it survives.
        {
            wp::Document doc;
            wp::load(doc, f.daten(f.zAnna));
            FieldSetText(doc, QStringLiteral("Note_WPF1@zeugnis"), QStringLiteral("1"));
            // The whole document is replaced while the table holds older values. For the grade to
            // survive, the save has to write its changed cells into the card as stored now, not
            // into the one read at the start.
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                          {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), f.zAnna}});
        }
        // The bytes are kept, not just the field, so that the later comparison also notices a
        // locked card that was rewritten with the same contents.
        const QByteArray benVorher = f.daten(f.zBen);
        antwortSpeichern("bt2");
        w.btSaveClick();
        QVERIFY(!w.DataChanged());
        const QByteArray anna = f.daten(f.zAnna);
        QCOMPARE(feldText(anna, "Note_DE@zeugnis"), QStringLiteral("2-"));
        QCOMPARE(feldText(anna, "Note_MA@zeugnis"), QString());
        QCOMPARE(feldText(anna, "Note_WPF1@zeugnis"), QStringLiteral("1"));
        // The placeholder in the text module is replaced by the pupil's first name.
        QCOMPARE(feldText(anna, "Text_Arbeitsverhalten@zeugnis"), QStringLiteral("Anna arbeitet gut mit."));
        // The field was empty before; the save has worked out the average from the grades.
        QVERIFY(!feldText(anna, "Notendurchschnitt@zeugnis").isEmpty());
        QCOMPARE(feldText(f.daten(f.zCem), "Note_DE@zeugnis"), QStringLiteral("NE"));
        QCOMPARE(f.daten(f.zBen), benVorher);

        // Reopened: the values are there.
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        QCOMPARE(sg->grid()->cell(1, spalte("DE")), QStringLiteral("2-"));
        // The grade written by the other machine appears in the table only now, after it has been
        // read anew.
        QCOMPARE(sg->grid()->cell(1, spalte("WPF1")), QStringLiteral("1"));
        w.hide();
    }

    // The keyboard on the real window, in a class of five: Ctrl+V and the arrow keys go
    // from pupil to pupil past the previous half-year's rows; a locked card or a missing
    // field uses up its value; a refused key is said in the status line.
    void tastenUndEinfuegen_data() { addEngineRows(); }
    void tastenUndEinfuegen()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        // All five pupils have to be open for the first half of this test, so Ben's lock is lifted
        // before the table is read.
        f.s.db().exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:P"),
                      {{QStringLiteral("L"), false}, {QStringLiteral("P"), f.ben}});
        const int emil = f.s.pupil(QStringLiteral("Engel"), QStringLiteral("Emil"), QStringLiteral("7a"));
        const int frieda = f.s.pupil(QStringLiteral("Fuchs"), QStringLiteral("Frieda"), QStringLiteral("7a"));
        f.zeugnis(emil, QStringLiteral("2024/2025"), 1, karte(true));
        f.zeugnis(frieda, QStringLiteral("2024/2025"), 1, karte(true));
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ui::StringGrid *sg = w.Grid();
        ui::StringGridModel *m = sg->grid();
        auto *status = w.findChild<QLabel *>(QStringLiteral("lbStatus"));
        QCOMPARE(w.Tabelle().Zeugnisanzahl(), 5);  // Anna 1, Ben 3, Cem 5, Emil 7, Frieda 9
        sg->setFocus();

        // Pasting 1 to 4 at the first pupil gives the first four pupils those grades.
        sg->setCurrentCell(1, spalte("DE"));
        // The line break at the end does not count as a fifth, empty value: with four grades the
        // pupil in row 9 is left alone.
        QApplication::clipboard()->setText(QStringLiteral("1\n2\n3\n4\n"));
        QTest::keyClick(sg, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m->cell(1, spalte("DE")), QStringLiteral("1"));
        QCOMPARE(m->cell(3, spalte("DE")), QStringLiteral("2"));
        QCOMPARE(m->cell(5, spalte("DE")), QStringLiteral("3"));
        QCOMPARE(m->cell(7, spalte("DE")), QStringLiteral("4"));
        QCOMPARE(m->cell(9, spalte("DE")), QString());
        QCOMPARE(m->cell(2, spalte("DE")), QStringLiteral("4"));  // Anna's previous half-year untouched
        QVERIFY(w.DataChanged());

        // Maths typed pupil by pupil with Down, then back up with Up.
        sg->setCurrentCell(1, spalte("MA"));
        for (const char *note : {"5", "4", "3", "2", "1"}) {
            // Typing without Enter leaves the editor open, so the arrow key is sent to it and has
            // to do both, commit the grade and move on.
            tippen(sg, QLatin1String(note));
            QWidget *editor = sg->indexWidget(sg->currentIndex());
            QTest::keyClick(editor ? editor : static_cast<QWidget *>(sg), Qt::Key_Down);
            QCoreApplication::processEvents();
        }
        QCOMPARE(sg->currentGridRow(), 9);  // the last pupil: Down keeps his entry open, Up takes it
        for (int expected : {7, 5, 3, 1}) {
            QWidget *editor = sg->indexWidget(sg->currentIndex());
            // The first Up comes from row 9 and takes the grade still open there; the expected
            // rows then go back in steps of two.
            QTest::keyClick(editor ? editor : static_cast<QWidget *>(sg), Qt::Key_Up);
            QCOMPARE(sg->currentGridRow(), expected);
        }
        // The grades were typed as 5 down to 1, so row 1 must hold 6 - 1 = 5, row 3 holds 6 - 2 =
        // 4 and row 9 holds 6 - 5 = 1.
        for (int row = 1; row <= 9; row += 2)
            QCOMPARE(m->cell(row, spalte("MA")), QString::number(6 - (row + 1) / 2));
        antwortSpeichern("bt2");
        w.btSaveClick();
        QCOMPARE(feldText(f.daten(f.zBen), "Note_MA@zeugnis"), QStringLiteral("4"));

        // Ben is locked now: a key on his row and on a previous half-year's row is refused
        // in the status line; a paste passes his row and Cem's missing music field by.
        f.s.db().exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:P"),
                      {{QStringLiteral("L"), true}, {QStringLiteral("P"), f.ben}});
        // The lock was set past the table, so it has to be read again before the row counts as
        // locked.
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        sg->setFocus();
        // Counts refused entries from here on: one key on the locked row, one on the previous
        // half-year's row, then one paste. A paste counts once, however many lines it has.
        QSignalSpy abgelehnt(sg, &ui::StringGrid::entryRefused);
        sg->setCurrentCell(3, spalte("DE"));
        QTest::keyClick(sg, Qt::Key_5);
        QCOMPARE(m->cell(3, spalte("DE")), QStringLiteral("2"));
        QVERIFY2(status->text().contains(QStringLiteral("gesperrt")), qPrintable(status->text()));
        QVERIFY(status->text().contains(QStringLiteral("Brandt, Ben")));
        sg->setCurrentCell(2, spalte("DE"));
        QTest::keyClick(sg, Qt::Key_5);
        QVERIFY2(status->text().contains(QStringLiteral("Vorzensur")), qPrintable(status->text()));
        QCOMPARE(abgelehnt.size(), 2);
        QApplication::clipboard()->setText(QStringLiteral("1\n2\n"));
        QTest::keyClick(sg, Qt::Key_V, Qt::ControlModifier);  // not into the previous half-year either
        QCOMPARE(abgelehnt.size(), 3);
        // The paste was refused as a whole: it did not slide from row 2 to the next current row.
        QCOMPARE(m->cell(2, spalte("DE")), QStringLiteral("4"));
        QCOMPARE(m->cell(3, spalte("DE")), QStringLiteral("2"));

        sg->setCurrentCell(1, spalte("MU"));
        // The values are used up by position: 6 goes to Anna, 5 is lost on the locked Ben, 4 on
        // Cem's missing field, and 3 reaches the fourth pupil. Were rows skipped without using a
        // value, the fourth would get the 5.
        QApplication::clipboard()->setText(QStringLiteral("6\n5\n4\n3\n"));
        QTest::keyClick(sg, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m->cell(1, spalte("MU")), QStringLiteral("6"));
        QCOMPARE(m->cell(3, spalte("MU")), QString());  // locked
        QCOMPARE(m->cell(5, spalte("MU")), kL);         // no music in Cem's card
        QCOMPARE(m->cell(7, spalte("MU")), QStringLiteral("3"));
        // Four values for five pupils, so the last one gets none, and the status line counts only
        // the two that were passed by.
        QCOMPARE(m->cell(9, spalte("MU")), QString());
        QVERIFY2(status->text().contains(QStringLiteral("2 nicht eingefügt")), qPrintable(status->text()));

        // With an administrator password, a cancelled prompt pastes nothing.
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        gProg->PWAdminTMP.clear();
        // The clipboard still holds the four grades, so without the cancelled prompt this empty
        // cell would take the 6.
        sg->setCurrentCell(9, spalte("DE"));
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        QTest::keyClick(sg, Qt::Key_V, Qt::ControlModifier);
        // Cleared before the check, so that a failing comparison does not leave the password set
        // for the tests that follow.
        gProg->PWAdmin.clear();
        QCOMPARE(m->cell(9, spalte("DE")), QString());
        w.hide();
    }

    // A card locked by another machine after the table was read is not written,
    // is named, and its cells stay unsaved; the other cards are saved.
    void speichernGesperrt_data() { addEngineRows(); }
    void speichernGesperrt()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int emil = f.s.pupil(QStringLiteral("Engel"), QStringLiteral("Emil"), QStringLiteral("7a"));
        const int zEmil = f.zeugnis(emil, QStringLiteral("2024/2025"), 1, karte(true));
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        TZensurentabelle &t = w.Tabelle();
        ui::StringGridModel *m = w.Grid()->grid();
        // Rows 1, 5 and 7 each get an unsaved grade. Row 3 is left out because Ben is locked from
        // the start.
        for (int row : {1, 5, 7})
            QVERIFY(m->setData(m->cellIndex(row, spalte("DE")), QStringLiteral("2")));
        const QByteArray cemVorher = f.daten(f.zCem);
        const QByteArray emilVorher = f.daten(zEmil);
        // Meanwhile the office, on a connection of its own, locks Cem's card and Emil himself.
        std::unique_ptr<db::Connection> buero = zweiterArbeitsplatz(f.s.db());
        // The table name is put into the statement as text, since it cannot be bound. The
        // comparison with 1 makes sure that the ID was found, as a lock that hits no row would
        // make the rest of the test meaningless.
        const auto sperren = [&](const char *tabelle, int id, bool lock) {
            QCOMPARE(buero->exec(QStringLiteral("UPDATE %1 SET MLock=:L WHERE ID=:I").arg(QLatin1String(tabelle)),
                                 {{QStringLiteral("L"), lock}, {QStringLiteral("I"), id}}),
                     1);
        };
        // One lock is on the card and the other on the pupil; the save has to notice both kinds,
        // although neither was there when the table was read.
        sperren("Zeugnisse", f.zCem, true);
        sperren("Schueler", emil, true);
        antwortSpeichern("bt2");
        w.btSaveClick();
        QCOMPARE(feldText(f.daten(f.zAnna), "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(f.daten(f.zCem), cemVorher);
        QCOMPARE(f.daten(zEmil), emilVorher);
        const Shown meldung = presenter().last();
        QCOMPARE(meldung.instruction, QStringLiteral("Gesperrte Zeugnisse nicht gespeichert"));
        QVERIFY2(meldung.content.contains(QStringLiteral("Celik, Cem")), qPrintable(meldung.content));
        QVERIFY(meldung.content.contains(QStringLiteral("Engel, Emil")));
        QVERIFY(!meldung.content.contains(QStringLiteral("Albers")));
        QVERIFY(w.DataChanged());
        // The cells that were not written keep their mark, so a later save tries them again. Only
        // row 1, which reached the card, has lost it.
        QVERIFY(t.IstGeaendert(5, spalte("DE")) && t.IstGeaendert(7, spalte("DE")));
        QVERIFY(!t.IstGeaendert(1, spalte("DE")));
        QVERIFY(t.IstGesperrt(5) && t.IstGesperrt(7));
        QVERIFY(!m->isCellEditable(5, spalte("DE")));

        // The office frees Cem's card and Ben (locked when the table was read): the next
        // save writes Cem's grade, names Emil again, and both freed rows lose their lock.
        sperren("Zeugnisse", f.zCem, false);
        // Ben has no changed cell, so this shows that a save also refreshes the locks of rows it
        // has nothing to write for.
        sperren("Schueler", f.ben, false);
        antwortSpeichern("bt2");
        w.btSaveClick();
        QCOMPARE(feldText(f.daten(f.zCem), "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(f.daten(zEmil), emilVorher);
        const Shown wieder = presenter().last();
        QCOMPARE(wieder.instruction, QStringLiteral("Gesperrte Zeugnisse nicht gespeichert"));
        QVERIFY2(wieder.content.contains(QStringLiteral("Engel, Emil")) && !wieder.content.contains(QStringLiteral("Celik")),
                 qPrintable(wieder.content));
        // The locks shown now match the database: Cem and Ben are open, while the pupil in row 7
        // is still locked and his grade still waits.
        QVERIFY(!t.IstGesperrt(5) && !t.IstGesperrt(3) && t.IstGesperrt(7));
        QVERIFY(m->isCellEditable(5, spalte("DE")) && m->isCellEditable(3, spalte("DE")));
        QVERIFY(!t.IstGeaendert(5, spalte("DE")) && t.IstGeaendert(7, spalte("DE")));

        // Emil freed too: closing with "Daten speichern" writes his grade and lets the window close.
        sperren("Schueler", emil, false);
        // Two questions come one after the other: the first asks whether to save at all, the
        // second which subjects.
        presenter().answerButton(1);
        antwortSpeichern("bt2");
        QVERIFY(w.SaveCheck());
        QCOMPARE(feldText(f.daten(zEmil), "Note_DE@zeugnis"), QStringLiteral("2"));
        QVERIFY(!w.DataChanged() && !t.IstGesperrt(7));

        // A save that finds nothing to write says so.
        antwortSpeichern("bt2");
        // No cell is changed any more, and even so the save answers with a message instead of
        // passing in silence.
        w.btSaveClick();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nichts gespeichert"));
    }

    // A card moved to another half-year at another machine after the table was read
    // keeps its document; the box names it and where it went, the others are saved.
    void speichernVerschoben_data() { addEngineRows(); }
    void speichernVerschoben()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        ui::StringGridModel *m = w.Grid()->grid();
        for (int row : {1, 5})
            QVERIFY(m->setData(m->cellIndex(row, spalte("DE")), QStringLiteral("2")));
        const QByteArray cemVorher = f.daten(f.zCem);
        std::unique_ptr<db::Connection> buero = zweiterArbeitsplatz(f.s.db());
        // The card keeps its ID, so looking it up by ID alone would still find it. The save has to
        // compare the half-year too, or the grade would land in the card of another half-year.
        QCOMPARE(buero->exec(QStringLiteral("UPDATE Zeugnisse SET Halbjahr = 2 WHERE ID = :Z"), {{QStringLiteral("Z"), f.zCem}}), 1);
        antwortSpeichern("bt2");
        w.btSaveClick();
        QCOMPARE(feldText(f.daten(f.zAnna), "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(f.daten(f.zCem), cemVorher);
        const Shown meldung = presenter().last();
        QCOMPARE(meldung.instruction, QStringLiteral("Zeugnisse nicht gespeichert"));
        // The message gives the numbers first, then the pupil and the half-year in which the card
        // now stands.
        QVERIFY2(meldung.content.startsWith(QStringLiteral("Gespeichert: 1 Zeugnis, nicht gespeichert: 1")) &&
                     meldung.content.contains(QStringLiteral("Celik, Cem")) &&
                     meldung.content.contains(QStringLiteral("jetzt im 2. Halbjahr 2024/2025")),
                 qPrintable(meldung.content));
        QVERIFY(w.DataChanged() && w.Tabelle().IstGeaendert(5, spalte("DE")));
    }

    // The disk fills while Cem's card is written; the engine takes the whole save
    // back by itself. Emil's card after it must not be kept by a change of its
    // own, and the message says that none was saved and why.
    void speichernDatentraegerVoll()
    {
        // Only the local engine is used, as the full disk is imitated with a limit on the database
        // file.
        Fixture f(SchoolDatabase::Where::Local);
        const int emil = f.s.pupil(QStringLiteral("Engel"), QStringLiteral("Emil"), QStringLiteral("7a"));
        const int zEmil = f.zeugnis(emil, QStringLiteral("2024/2025"), 1, karte(true));
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        ui::StringGridModel *m = w.Grid()->grid();
        QVERIFY(m->setData(m->cellIndex(1, spalte("DE")), QStringLiteral("2")));
        // A subject name takes free text, so 200000 characters can stand in one cell. Writing that
        // card needs far more pages than the limit leaves, while the small card before it still
        // fits.
        QVERIFY(m->setData(m->cellIndex(5, spalte("F-WPF1")), QString(200000, QLatin1Char('x'))));
        QVERIFY(m->setData(m->cellIndex(7, spalte("DE")), QStringLiteral("1")));
        // The three cards stand for before, at and after the failure. The last one matters most:
        // once the engine has ended the transaction by itself, a further statement would be kept
        // on its own.
        const QList<QByteArray> vorher{f.daten(f.zAnna), f.daten(f.zCem), f.daten(zEmil)};
        kvtest::datentraegerVoll(f.s.db(), 20);
        antwortSpeichern("bt2");
        w.btSaveClick();
        // Lifts the page limit again so that it does not disturb the rest of the test.
        f.s.db().exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        QCOMPARE((QList<QByteArray>{f.daten(f.zAnna), f.daten(f.zCem), f.daten(zEmil)}), vorher);
        const Shown meldung = presenter().last();
        QCOMPARE(meldung.instruction, QStringLiteral("Fehler beim Speichern"));
        // Nothing counts as saved, not even the first card, whose write had gone through before it
        // was taken back.
        QVERIFY2(meldung.content.startsWith(QStringLiteral("Gespeichert: 0 Zeugnisse, nicht gespeichert: 3")),
                 qPrintable(meldung.content));
        QVERIFY2(meldung.content.contains(QStringLiteral("Keines der Zeugnisse wurde gespeichert")) &&
                     meldung.content.contains(QStringLiteral("nicht genug Platz frei")),
                 qPrintable(meldung.content));
        QVERIFY(w.DataChanged());
        // The grade after the failing card is still marked as changed and can be saved once there
        // is room.
        QVERIFY(w.Tabelle().IstGeaendert(7, spalte("DE")));
    }

    // One subject saved alone; the rest stays changed.
    void einzelfach_data() { addEngineRows(); }
    void einzelfach()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        ui::StringGridModel *m = w.Grid()->grid();
        QVERIFY(m->setData(m->cellIndex(1, spalte("DE")), QStringLiteral("1")));
        QVERIFY(m->setData(m->cellIndex(1, spalte("MA")), QStringLiteral("5")));
        QVERIFY(w.DataChanged());
        // The current column decides which subject "bt1" saves, so the cursor is put on maths
        // first.
        w.Grid()->setCurrentCell(1, spalte("MA"));
        antwortSpeichern("bt1");
        w.btSaveClick();
        QCOMPARE(presenter().shown(Shown::Dialog).last().objectName, QStringLiteral("frmZensurentabelleSpeichern"));
        QCOMPARE(presenter().shown(Shown::Dialog).last().caption, QLatin1Char(' ') + gProg->PName);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbStatus"))->text(), QStringLiteral("1 Zeugnis gespeichert"));
        QCOMPARE(feldText(f.daten(f.zAnna), "Note_MA@zeugnis"), QStringLiteral("5"));
        // The German grade was changed on the same card but belongs to another subject, so it must
        // not go along with the maths grade.
        QCOMPARE(feldText(f.daten(f.zAnna), "Note_DE@zeugnis"), QString());
        QVERIFY(w.DataChanged());  // DE still waits
        QVERIFY(w.Tabelle().IstGeaendert(1, spalte("DE")));
        // Closing asks; "Abbrechen" keeps the window open.
        presenter().answerButton(3);
        QVERIFY(!w.SaveCheck());
        presenter().answerButton(1);
        antwortSpeichern("bt2");
        QVERIFY(w.SaveCheck());
        QCOMPARE(feldText(f.daten(f.zAnna), "Note_DE@zeugnis"), QStringLiteral("1"));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zensurentabelle speíchern"));
    }

    // "Zensurenliste für aktuelles Fach drucken" hands the class, half-year and the
    // current column's key to the lists; on the name column it prints nothing.
    void einzelfachListe_data() { addEngineRows(); }
    void einzelfachListe()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        QStringList gedruckt;
        // The hook is shared by all the windows and is set before the window is built, because its
        // menu entry is enabled or greyed according to it.
        TfrmZensurentabelle::EinzelfachDruck() = [&gedruckt](const QString &sj, int hj, const QString &klasse,
                                                             const QString &schluessel) {
            gedruckt << QStringLiteral("%1 %2 %3 %4").arg(sj).arg(hj).arg(klasse, schluessel);
        };
        {
            TfrmZensurentabelle w(f.s.db());
            QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
            auto *eintrag = w.findChild<QAction *>(QStringLiteral("mnuZensurenlisteEinzelfach"));
            QVERIFY(eintrag && eintrag->isEnabled());
            w.Grid()->setCurrentCell(1, spalte("MA"));
            eintrag->trigger();
            w.Grid()->setCurrentCell(1, TZensurentabelle::NameSpalte);
            eintrag->trigger();
        }
        // The hook refers to the local list gedruckt, so it has to be taken out before the test
        // ends.
        TfrmZensurentabelle::EinzelfachDruck() = nullptr;
        // Two clicks but one entry: on the name column there is no key, and nothing was handed
        // over.
        QCOMPARE(gedruckt, QStringList{QStringLiteral("2024/2025 1 7a MA")});
        TfrmZensurentabelle ohne(f.s.db());
        // Without a hook nothing could print the list, so a window built now has the entry greyed.
        QVERIFY(!ohne.findChild<QAction *>(QStringLiteral("mnuZensurenlisteEinzelfach"))->isEnabled());
    }

    // Grade buttons, fill, take-over, suffix, deleting entries.
    void befehle_data() { addEngineRows(); }
    void befehle()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        ui::StringGrid *sg = w.Grid();
        ui::StringGridModel *m = sg->grid();
        auto *zwei = w.findChild<QPushButton *>(QStringLiteral("btNote2"));
        sg->setCurrentCell(1, spalte("MU"));
        // The first click fills row 1 and moves on to row 3, where Ben is locked. The other two
        // have no effect and leave the cursor there, so they cannot slip through to the next
        // pupil.
        for (int i = 0; i < 3; ++i)
            w.NotenKnopf(zwei, Qt::LeftButton);
        QCOMPARE(m->cell(1, spalte("MU")), QStringLiteral("2"));
        QCOMPARE(sg->currentGridRow(), 3);  // a locked pupil takes nothing and holds the cursor
        sg->setCurrentCell(5, spalte("MU"));
        w.NotenKnopf(zwei, Qt::LeftButton);
        QCOMPARE(m->cell(5, spalte("MU")), kL);  // "¤" stays
        // Right click enters a row left to right.
        sg->setCurrentCell(1, spalte("DE"));
        w.NotenKnopf(zwei, Qt::RightButton);
        // The left button goes down the column, the right one along the row, here from German to
        // maths.
        QCOMPARE(sg->currentGridCol(), spalte("MA"));
        // A code button enters into grade columns only.
        auto *ne = w.findChild<QPushButton *>(QStringLiteral("btNotenKZ1"));
        sg->setCurrentCell(5, spalte("F-WPF1"));
        w.NotenKnopf(ne, Qt::LeftButton);
        // The code belongs into a grade column; a subject name column has to refuse it and stays
        // empty.
        QCOMPARE(m->cell(5, spalte("F-WPF1")), QString());
        sg->setCurrentCell(5, spalte("DE"));
        w.NotenKnopf(ne, Qt::LeftButton);
        QCOMPARE(m->cell(5, spalte("DE")), ne->text());

        // "Alle": "TE" into every unlocked row; "¤" and the locked row stay.
        sg->setCurrentCell(1, spalte("MU"));
        // The dialog asks for the value, and the button answer queued after it confirms the
        // filling. The blanks around the text are trimmed off before it is entered.
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("eDaten"))->setText(QStringLiteral(" TE "));
            return int(QDialog::Accepted);
        });
        presenter().answerButton(1);
        w.FillSpalte();
        QCOMPARE(m->cell(1, spalte("MU")), QStringLiteral("TE"));
        QCOMPARE(m->cell(3, spalte("MU")), QString());
        QCOMPARE(m->cell(5, spalte("MU")), kL);

        // Take-over with "*": the previous "4" becomes "4*"; an empty previous cell changes nothing.
        sg->setCurrentCell(1, spalte("DE"));
        // Cem has no previous card, so his 3 shows whether taking over touches a row that has
        // nothing to take over.
        m->setCell(5, spalte("DE"), QStringLiteral("3"));
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("eZusatzzeichen"))->setEditText(QStringLiteral("*"));
            return int(QDialog::Accepted);
        });
        w.VornotenUebernehmen();
        QCOMPARE(m->cell(1, spalte("DE")), QStringLiteral("4*"));
        QCOMPARE(m->cell(5, spalte("DE")), QStringLiteral("3"));
        // Appending "*" twice gives one "*"; the dialog offers the last suffix again.
        QString angeboten;
        // The dialog is accepted as it opens, so the suffix offered from last time is also the one
        // applied. It is noted here, before the dialog is gone.
        presenter().answerDialog([&angeboten](QDialog *d) {
            angeboten = d->findChild<QComboBox *>(QStringLiteral("eZusatzzeichen"))->currentText();
            return int(QDialog::Accepted);
        });
        w.ZusatzAnfuegen();
        QCOMPARE(angeboten, QStringLiteral("*"));
        // The cell already ends in "*" from the take-over and gets no second one, while the plain
        // 3 in row 5 does get it.
        QCOMPARE(m->cell(1, spalte("DE")), QStringLiteral("4*"));
        QCOMPARE(m->cell(5, spalte("DE")), QStringLiteral("3*"));
        QCOMPARE(m->cell(3, spalte("DE")), QStringLiteral("3"));  // locked

        // Deleting a column leaves "¤" and locked rows alone.
        sg->setCurrentCell(1, spalte("MU"));
        // Button 1 stands for the entries of the current column; the whole card is button 3
        // further down.
        presenter().answerButton(1);
        w.DatenLoeschen();
        QCOMPARE(m->cell(1, spalte("MU")), QString());
        QCOMPARE(m->cell(5, spalte("MU")), kL);
        // Deleting the whole card asks to save first, then deletes and reloads.
        sg->setCurrentCell(5, spalte("DE"));
        // The three answers are used in this order, one for each question. Leaving one out would
        // shift the rest, and the last question would have no answer.
        presenter().answerButton(3);  // the whole card
        presenter().answerButton(2);  // save check: go on without saving
        presenter().answerButton(1);  // "Zeugnis löschen"
        w.DatenLoeschen();
        QCOMPARE(f.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), f.zCem}}), 0);
        // Ben and Anna are left. The reload also dropped the unsaved entries, which is why nothing
        // counts as changed afterwards.
        QCOMPARE(w.Tabelle().Zeugnisanzahl(), 2);
        QVERIFY(!w.DataChanged());
    }

    // Paste from the clipboard through the staging window; copy back out; the sheet; printing.
    void zwischenablageUndAusgabe_data() { addEngineRows(); }
    void zwischenablageUndAusgabe()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        ui::StringGridModel *m = w.Grid()->grid();
        // Three columns by three lines at the first pupil's "DE" cell; an empty cell changes nothing.
        presenter().answerDialog([](QDialog *d) {
            // The cast relies on the import being the dialog that the window opens here. The
            // presenter hands over only a plain QDialog.
            auto *dlg = static_cast<TfrmZensurenImportClipboard *>(d);
            // Cell 1, 1 of the staging grid stands for the first pupil and the first key column,
            // so the pasted block begins at Anna's German grade.
            dlg->Staging()->setCurrentCell(1, 1);
            if (!dlg->Einfuegen(QStringLiteral("1\t2\t3\n4\t5\t6\n\t1\t2\n")))
                return int(QDialog::Rejected);
            // Queued inside the dialog's handler because it is Uebernehmen() that asks. A negative
            // result from it is treated as not taken over.
            presenter().answerButton(1);
            return dlg->Uebernehmen() >= 0 ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        w.ImportClipboard();
        QCOMPARE(m->cell(1, spalte("DE")), QStringLiteral("1"));
        QCOMPARE(m->cell(1, spalte("MU")), QStringLiteral("3"));
        QCOMPARE(m->cell(3, spalte("DE")), QStringLiteral("3"));  // locked: untouched
        // The third line begins with an empty cell, so the German grade is left alone, and the 1
        // and 2 behind it fall on maths and on the missing music field.
        QCOMPARE(m->cell(5, spalte("DE")), QString());
        QCOMPARE(m->cell(5, spalte("MA")), QStringLiteral("1"));
        QCOMPARE(m->cell(5, spalte("MU")), kL);
        QVERIFY(w.DataChanged());
        // Cancelled: nothing changed, the table is not marked.
        antwortSpeichern("bt2");
        w.btSaveClick();
        QVERIFY(!w.DataChanged());
        // The save just before has cleared the changed state, so a cancelled import that marked
        // the table would show here.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        w.ImportClipboard();
        QVERIFY(!w.DataChanged());
        // Text that is no table is refused with a message.
        TfrmZensurenImportClipboard dlg;
        // The dialog is rejected at once; the call is there to give it the table, so that
        // Einfuegen() can then be tested directly.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        dlg.ExecuteImport(w.Tabelle());
        QVERIFY(!dlg.Einfuegen(QStringLiteral("   ")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Keine Daten"));

        w.ExportClipboard();
        const QList<QStringList> kopie = ui::fromTabText(QApplication::clipboard()->text());
        // The header and all six rows are copied, the previous half-year included.
        QCOMPARE(kopie.size(), 7);
        QCOMPARE(kopie.at(1).at(0), QStringLiteral("Albers, Anna"));
        // In the copy the name comes first and the keys follow, so position 3 in Cem's row is
        // music.
        QCOMPARE(kopie.at(5).at(3), QString());  // "¤" goes out empty

        QTemporaryDir dir;
        ListenAuswahl.Klasse = QStringLiteral("<Alle>");
        // The slash of the school year and the angle brackets cannot stand in a Windows file name,
        // so they are replaced by a hyphen and square brackets.
        QCOMPARE(w.TabellenDateiname(), QStringLiteral("Zensurentabelle 2024-2025 Klasse [Alle].xlsx"));
        ListenAuswahl.Klasse = QStringLiteral("7a");
        const QString datei = dir.filePath(QStringLiteral("tabelle.xlsx"));
        presenter().answerFile(datei);
        w.ExportXLS();
        // An xlsx file is a ZIP archive: the sheet's name stands in the workbook part, the cell
        // texts in the shared strings.
        formats::ZipReader zip;
        QVERIFY(zip.open(datei));
        const QByteArray book = zip.read(QStringLiteral("xl/workbook.xml"));
        QVERIFY(book.contains("Zeugnisnoten 1 HJ."));
        const QByteArray texte = zip.read(QStringLiteral("xl/sharedStrings.xml"));
        QVERIFY(texte.contains("Albers, Anna"));
        QVERIFY(texte.contains("Name, Vorname"));

        const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
        presenter().answerPrinterFile(pdf);
        w.Drucken();
        // The exact size depends on fonts and platform, so the check only asks for more than an
        // empty shell.
        QVERIFY(QFileInfo(pdf).size() > 1000);
    }

    // A slip typed reaches neither paper nor card: the table is printed once it is corrected.
    void druckenAbgelehnt_data() { addEngineRows(); }
    void druckenAbgelehnt()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        ui::StringGridModel *m = w.Grid()->grid();
        // "52" is what comes of hitting two keys at once. The cell accepts it, so printing and
        // saving have to catch it.
        QVERIFY(m->setData(m->cellIndex(1, spalte("DE")), QStringLiteral("52")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
        // Taken before the attempt: if the number is the same afterwards, the table was refused
        // before any printer was asked for.
        const int drucker = int(presenter().shown(Shown::Printer).size());
        w.Drucken();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zensurentabelle nicht gedruckt"));
        // The quotation mark is expected as an HTML entity, because the message is shown as rich
        // text and the entry is escaped for it.
        QVERIFY2(presenter().last().content.contains(QStringLiteral("52&quot; im Fach DE bei Albers, Anna")),
                 qPrintable(presenter().last().content));
        QCOMPARE(int(presenter().shown(Shown::Printer).size()), drucker);
        // Nor into the card: saving refuses it, naming the pupil once with grade,
        // subject and half-year; the other cards are saved.
        QVERIFY(m->setData(m->cellIndex(5, spalte("DE")), QStringLiteral("2")));
        const QByteArray annaVorher = f.daten(f.zAnna);
        antwortSpeichern("bt2");
        w.btSaveClick();
        // The faulty grade keeps the whole card from being written, so its bytes are the same,
        // while Cem's card goes through in the same save.
        QCOMPARE(f.daten(f.zAnna), annaVorher);
        QCOMPARE(feldText(f.daten(f.zCem), "Note_DE@zeugnis"), QStringLiteral("2"));
        const Shown meldung = presenter().last();
        QCOMPARE(meldung.instruction, QStringLiteral("Fehler beim Speichern"));
        QVERIFY2(meldung.content.contains(QStringLiteral("52&quot; im Fach DE bei Albers, Anna")), qPrintable(meldung.content));
        QCOMPARE(meldung.content.count(QStringLiteral("Albers")), 1);
        // The slip stays marked as unsaved, so it can be corrected in place and is not lost from
        // view.
        QVERIFY(w.Tabelle().IstGeaendert(1, spalte("DE")));
        QVERIFY(m->setData(m->cellIndex(1, spalte("DE")), QStringLiteral("5")));
        presenter().answerPrinterFile(pdf);
        w.Drucken();
        QVERIFY(QFileInfo(pdf).size() > 1000);
    }

    // A read-only database refuses typing and saving.
    void schreibgeschuetzt()
    {
        Fixture f(SchoolDatabase::Where::Local);
        // Set after the fixture, which has to write its pupils and switches the flag off, and
        // before the window is built, whose title and buttons depend on it.
        gProg->ReadOnly = true;
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("(schreibgeschützt)")));
        ui::StringGrid *sg = w.Grid();
        sg->setCurrentCell(1, spalte("DE"));
        QTest::keyClick(sg, Qt::Key_2);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten schreibgeschützt"));
        // The key brings the message and is not entered; the cell was empty and has to stay so.
        QCOMPARE(sg->grid()->cell(1, spalte("DE")), QString());
        QVERIFY(!sg->grid()->isCellEditable(1, spalte("DE")));
        QVERIFY(!w.findChild<QWidget *>(QStringLiteral("btSave"))->isVisibleTo(&w));
    }

    void spaltenAusFormular_data()
    {
        QTest::addColumn<bool>("uebersicht");
        QTest::addColumn<QString>("felder");
        QTest::addColumn<QString>("liste");
        // The same fields serve both kinds of list. The name and the remarks give no column in
        // either, and the order of the fields is the order of the keys.
        const QString felder = QStringLiteral("Note_DE@zeugnis,Fach_WPF1@zeugnis,Note_WPF1@zeugnis,Text_Bemerkungen@zeugnis,"
                                              "Text_Arbeitsverhalten@zeugnis,FTGE@zeugnis,Kurs_MA@zeugnis,Name@schueler");
        QTest::newRow("grade table") << false << felder << "DE,F-WPF1,WPF1,K-MA";
        // Only the overview takes in absences and the text on working habits, the latter as "[AV]"
        // in square brackets.
        QTest::newRow("overview") << true << felder << "DE,F-WPF1,WPF1,[AV],FTGE,K-MA";
        QTest::newRow("no grades") << false << "Name@schueler,Text_Bemerkungen@zeugnis" << "";
    }
    void spaltenAusFormular()
    {
        QFETCH(bool, uebersicht);
        QFETCH(QString, felder);
        QFETCH(QString, liste);
        QCOMPARE(SpaltenlisteAusFeldnamen(uebersicht ? TFaecherlistenArt::Zensurenuebersicht : TFaecherlistenArt::Zensurentabelle,
                                          felder.split(u',')),
                 liste);
    }

    // The built-in lists: the overview offers a state's lines with its own list where
    // it has one and the grade table's otherwise, never the lines of the grade table alone.
    void vorgabelisten_data()
    {
        QTest::addColumn<bool>("uebersicht");
        QTest::addColumn<QString>("land");
        QTest::addColumn<int>("anzahl");
        // "anfang" holds the lines that must open the list, in this order, and "ohne" the names
        // that must not occur anywhere in it.
        QTest::addColumn<QStringList>("anfang");
        QTest::addColumn<QStringList>("ohne");
        const QString hauptfaecher = QStringLiteral("Hauptf\u00E4cher=DE,MA,EN");
        QTest::newRow("grade table NI")
            << false << "NI" << 15
            << QStringList{hauptfaecher, QStringLiteral("Fehlzeiten=FTG,FTGUE,FST,FSTUE,VSP,VSPUE"),
                           QStringLiteral("NI: Fehltage=FTG,FTGUE"),
                           QStringLiteral("NI: AV+SV+VS+FTG=KZ-AV,KZ-SV,KZ-VS,FTG,FTGUE"),
                           QStringLiteral("NI: Arbeits- u. Sozialverhalten AV,SV=KZ-AV,KZ-SV")}
            << QStringList();
        // The overview leaves out the two general lines and the one that mixes codes with
        // absences, which takes 15 down to 12. For working and social behaviour it has its own
        // line with keys in brackets.
        QTest::newRow("overview NI")
            << true << "NI" << 12
            << QStringList{QStringLiteral("NI: Fehltage=FTG,FTGUE"),
                           QStringLiteral("NI: Arbeits- u. Sozialverhalten AV,SV=[AV],[SV]")}
            << QStringList{QStringLiteral("Hauptf\u00E4cher"), QStringLiteral("NI: AV+SV+VS+FTG")};
        QTest::newRow("overview ST")
            << true << "ST" << 7
            << QStringList{QStringLiteral("ST: F\u00F6rderschule L 7-9=LV,SV,DE,MA,EN,BI,PH,CH,GE,GP,SO,RE,ET,WI,TE,HW,MU,"
                                          "KU,SP,KZ-VS,FTGE,FTGUE")}
            << QStringList{QStringLiteral("ST: Fehltage")};
        // Without a state the grade table still has its two general lists. The overview takes its
        // lines from a state alone and has none.
        QTest::newRow("grade table, no state") << false << "" << 2 << QStringList{hauptfaecher} << QStringList();
        QTest::newRow("overview, no state") << true << "" << 0 << QStringList() << QStringList();
    }
    void vorgabelisten()
    {
        QFETCH(bool, uebersicht);
        QFETCH(QString, land);
        QFETCH(int, anzahl);
        QFETCH(QStringList, anfang);
        QFETCH(QStringList, ohne);
        const QStringList zeilen = FaecherlistenVorgaben(
            uebersicht ? TFaecherlistenArt::Zensurenuebersicht : TFaecherlistenArt::Zensurentabelle, land);
        QCOMPARE(zeilen.size(), anzahl);
        // Only the opening lines are compared word for word; the rest is covered by their number
        // and by the names that must be missing.
        QCOMPARE(zeilen.mid(0, anfang.size()), anfang);
        // FaecherlisteName() gives the part before the equals sign, so a forbidden list is found
        // whatever keys it holds.
        for (const QString &z : zeilen)
            QVERIFY2(!ohne.contains(FaecherlisteName(z)), qPrintable(z));
    }

    // The column-list dialog: built-in lists, named lists kept, the file, the key filter.
    void spaltenlistenDialog_data() { addEngineRows(); }
    void spaltenlistenDialog()
    {
        KV_PUPILS_DB(s);
        gSchule->bundesland = QStringLiteral("BE");
        UserSettings.Zensurentabelle = QStringLiteral("DE,MA,MU");
        // Counts the stored record of named lists, to tell a cancelled dialog, which must write
        // none, from an accepted one.
        auto gespeichert = [&s] {
            return s.count(QStringLiteral("Einstellungen"), QStringLiteral("Kategorie='F-LISTEN' AND Name='FL-ZTB'"));
        };
        {
            // Opened and cancelled once in a scope of its own, so that the second dialog starts
            // from the untouched settings.
            TfrmZensurentabelleAnpassen d;
            auto *lb = d.findChild<QListWidget *>(QStringLiteral("lbListe"));
            QCOMPARE(lb->count(), 6);
            QVERIFY(!lb->findItems(QStringLiteral("Hauptfächer"), Qt::MatchExactly).isEmpty());
            QVERIFY(!lb->findItems(QStringLiteral("BE: Grundschule GS 2"), Qt::MatchExactly).isEmpty());
            presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
            QVERIFY(!d.execute());
        }
        QCOMPARE(gespeichert(), 0);
        QCOMPARE(UserSettings.Zensurentabelle, QStringLiteral("DE,MA,MU"));

        TfrmZensurentabelleAnpassen d;
        auto *eFach = d.findChild<QLineEdit *>(QStringLiteral("eFach"));
        // Only the characters of keys can be typed.
        eFach->clear();
        // The blank and the two brackets are swallowed, so "DE," is left of what was typed.
        QTest::keyClicks(eFach, QStringLiteral("D E([,"));
        // The umlaut is sent as an event that carries its own text, since keyClicks() is meant for
        // plain ASCII characters.
        QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QStringLiteral("\u00C4"));
        QApplication::sendEvent(eFach, &umlaut);
        QCOMPARE(eFach->text(), QStringLiteral("DE,\u00C4"));
        eFach->setText(QStringLiteral(" DE,EN "));
        // Queues the name that the next input dialog is to return, so it has to be called right
        // before each ListeSpeichern().
        auto name = [](const QString &n) {
            presenter().answerDialog([n](QDialog *dlg) {
                static_cast<QInputDialog *>(dlg)->setTextValue(n);
                return int(QDialog::Accepted);
            });
        };
        name(QStringLiteral("Hauptfächer"));
        // The name belongs to a built-in list, which may not be replaced; the refusal comes as a
        // message.
        QVERIFY(!d.ListeSpeichern());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fächerliste speichern"));
        name(QStringLiteral("Sprachen"));
        QVERIFY(d.ListeSpeichern());
        // The blanks set around the keys in the field are gone in the stored line.
        QVERIFY(d.Faecherliste().contains(QStringLiteral("Sprachen=DE,EN")));
        // File out and in: the same lists; Windows-1252 on disk.
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("listen.txt"));
        presenter().answerFile(datei);
        QVERIFY(d.ListenExportieren());
        QFile f(datei);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // 0xE4 is the single byte for ä in Windows-1252; UTF-8 would need two. The literal is
        // split because the "c" behind it would otherwise be read as a further hex digit.
        QVERIFY(f.readAll().contains("Hauptf\xE4" "cher=DE,MA,EN"));
        const QStringList vorher = d.Faecherliste();
        presenter().answerFile(datei);
        QVERIFY(d.ListenImportieren());
        // The file holds just what the dialog already has, so reading it in must neither double a
        // list nor change the order.
        QCOMPARE(d.Faecherliste(), vorher);
        // A file that is no list file changes nothing.
        QFile kaputt(dir.filePath(QStringLiteral("kaputt.txt")));
        QVERIFY(kaputt.open(QIODevice::WriteOnly));
        kaputt.write("nur ein Satz ohne Gleichheitszeichen\n");
        kaputt.close();
        presenter().answerFile(kaputt.fileName());
        QVERIFY(!d.ListenImportieren());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fächerlisten einlesen"));
        QCOMPARE(d.Faecherliste(), vorher);
        // A template without grade fields leaves the list.
        const QString ohne = dir.filePath(QStringLiteral("ohne.kvz"));
        {
            // The block closes the file before the dialog reads it; until then part of the
            // document could still be in the write buffer.
            QFile t(ohne);
            QVERIFY(t.open(QIODevice::WriteOnly));
            wp::Document doc;
            wp::Builder(doc).field(QStringLiteral("Name@schueler"));
            t.write(wp::save(doc));
        }
        QVERIFY(!d.FaecherAusFormular(ohne));
        // The text is as it was, even with its blanks: the field is only replaced when the
        // template gives at least one key.
        QCOMPARE(eFach->text(), QStringLiteral(" DE,EN "));
        const QString mit = dir.filePath(QStringLiteral("mit.kvz"));
        {
            QFile t(mit);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(karte(true));
        }
        QVERIFY(d.FaecherAusFormular(mit));
        // Absences, average and the text on working habits are also in the template but are no
        // columns of the grade table, so they are missing here.
        QCOMPARE(eFach->text(), QStringLiteral("DE,MA,MU,F-WPF1,WPF1,K-MA"));
        // An empty list and OK: "DE,MA"; the named lists are stored.
        presenter().answerDialog([](QDialog *dlg) {
            // The field is emptied only while the dialog runs, so it is the acceptance that has to
            // deal with the empty list. It falls back to two main subjects instead of storing a
            // table without columns.
            dlg->findChild<QLineEdit *>(QStringLiteral("eFach"))->clear();
            dlg->findChild<QCheckBox *>(QStringLiteral("cbZTBMarkAktuelleZeile"))->setChecked(true);
            return int(QDialog::Accepted);
        });
        QVERIFY(d.execute());
        QCOMPARE(UserSettings.Zensurentabelle, QStringLiteral("DE,MA"));
        QCOMPARE(gespeichert(), 1);
        QVERIFY(gOptions->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("ZTBMarkAZeile"), false));
        // A new dialog reads the lists from the database, which shows that the named list was kept
        // beyond the first one.
        TfrmZensurentabelleAnpassen wieder;
        QVERIFY(!wieder.findChild<QListWidget *>(QStringLiteral("lbListe"))->findItems(QStringLiteral("Sprachen"), Qt::MatchExactly).isEmpty());
    }

    // List files are outside input: every file either reads as lines "name=list" or changes nothing.
    void faecherlistenFuzz()
    {
        // A fixed seed gives the same 500 inputs in each run, so a failure can be repeated.
        QRandomGenerator rng(102);
        // The length is given because the text contains a zero byte, at which the constructor
        // would otherwise stop. The other characters are those with a meaning in a list file,
        // together with two bytes that are no ASCII.
        const QByteArray zeichen("AB=,\r\n\x00\xe4\xc3 ;x\t", 13);
        for (int runde = 0; runde < 500; ++runde) {
            QByteArray daten;
            // The length can be 0, so an empty file is among the cases.
            const int n = int(rng.bounded(120));
            for (int i = 0; i < n; ++i)
                daten += zeichen.at(int(rng.bounded(zeichen.size())));
            QStringList zeilen{QStringLiteral("alt=DE")};
            QString fehler;
            if (FaecherlistenAusDaten(daten, zeilen, &fehler)) {
                // A file that was accepted must have given at least one line, and no line may be
                // without a name before the equals sign.
                QVERIFY(!zeilen.isEmpty());
                for (const QString &z : std::as_const(zeilen))
                    QVERIFY(!FaecherlisteName(z).trimmed().isEmpty());
            } else {
                // The list handed in must come back untouched after a refusal, and the reason must
                // be given.
                QCOMPARE(zeilen, QStringList{QStringLiteral("alt=DE")});
                QVERIFY(!fehler.isEmpty());
            }
        }
    }

    // Pasted text is outside input: whatever it holds, only editable cells change.
    void einfuegenFuzz()
    {
        // The class as the fixture builds it already holds the cells to protect: a locked row, a
        // missing field and rows of the previous half-year.
        Fixture f(SchoolDatabase::Where::Local);
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        TZensurentabelle &t = w.Tabelle();
        const QStringList vorher = w.Grid()->grid()->rowCells(3);
        QRandomGenerator rng(21);
        // Tabs, line breaks and quotation marks make blocks of odd shapes with quoted cells; the
        // currency sign is there because it must not be mistaken for a real entry.
        const QString zeichen = QStringLiteral("12\t\n\r\"x\u00A4 ");
        for (int runde = 0; runde < 300; ++runde) {
            QString text;
            const int n = int(rng.bounded(200));
            for (int i = 0; i < n; ++i)
                text += zeichen.at(int(rng.bounded(zeichen.size())));
            // Goes past the dialog and its questions straight to the step that writes into the
            // table. The entries pile up over the rounds, as the table is not read again in
            // between.
            t.Uebernehmen(ui::fromTabText(text));
            QCOMPARE(w.Grid()->grid()->rowCells(3), vorher);  // locked row
            QCOMPARE(w.Grid()->grid()->cell(5, spalte("MU")), kL);
            // Text with more lines than the class has rows must not add any: the grid keeps its
            // header and six rows.
            QCOMPARE(w.Grid()->grid()->gridRows(), 7);
        }
    }
};

KV_TEST_MAIN(TestZensurentabelle)
#include "tst_zensurentabelle.moc"
