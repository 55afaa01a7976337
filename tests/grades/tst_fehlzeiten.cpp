// Absences: counts as typed, the entry dialog, sums into report cards with
// locks and range edges, and the overview with its totals.

#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "grades/ZLFehlzeiten.h"
#include "grades/fFehlzeiten.h"
#include "grades/fFehlzeitenAlleZeugnisse.h"
#include "grades/fUebersichtFehlzeiten.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace kvtest;

namespace {
// The first half-year of 2024/2025, the year the fixture sets. Both ends belong to the range: rows
// dated on either day are counted, one dated the day before kVon is not.
const QDate kVon(2024, 8, 1), kBis(2025, 1, 31);

// Translates the current engine row into the database the fixture opens. The tests call
// KV_ENGINE_ROW() first, then where().
SchoolDatabase::Where where()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

// Returns a marker for a field the document does not have, so a missing field cannot pass for an
// empty one and a failed comparison shows which case it was.
QString feld(const wp::Document &doc, const QString &name)
{
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}

// For each of the three kinds the order is total, unexcused, excused. The expected values in
// inZeugnisse() rely on it. The array taken by Fixture::fehlzeit() is ordered differently, with
// excused first and no totals.
const QStringList kFelder{QStringLiteral("FTG"), QStringLiteral("FTGUE"), QStringLiteral("FTGE"),
                          QStringLiteral("FST"), QStringLiteral("FSTUE"), QStringLiteral("FSTE"),
                          QStringLiteral("VSP"), QStringLiteral("VSPUE"), QStringLiteral("VSPE")};

// A school with three pupils, built anew by each test that needs a database. Anna and Ben share
// class 3a and Cem is alone in 4b, so a class filter has something to leave out.
struct Fixture {
    PupilsDB s;
    int anna, ben, cem;
    explicit Fixture(SchoolDatabase::Where w) : s(w)
    {
        // The school year and half-year have to agree with the literals in the INSERT of karte().
        // Change both together, or the cards belong to another half-year than the one the windows
        // work with.
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), {{QStringLiteral("Geschlecht"), QStringLiteral("W")}});
        ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"), {{QStringLiteral("Geschlecht"), QStringLiteral("M")}});
        cem = s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("4b"));
    }
    // A report card of the half-year; with felder its template holds the nine absence fields.
    int karte(int sid, const QString &klasse, bool felder = true, const QString &typ = QStringLiteral("KVZ"))
    {
        // Each field starts with "x", which is no count. A field that still reads "x" after a
        // transfer was therefore not written, while "0" means that a sum of zero was entered.
        wp::Document doc;
        wp::Builder b(doc);
        b.text(QStringLiteral("Zeugnis")).paragraph();
        if (felder)
            for (const QString &f : kFelder)
                b.field(f + QStringLiteral("@zeugnis"), QStringLiteral("x")).paragraph();
        // The card carries its own copy of the pupil's name, read here from Schueler, so the pupil
        // must exist before the card is made.
        const db::Params id{{QStringLiteral("P"), sid}};
        return int(s.db().insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp, "
                           "Zeugnisdaten) VALUES (:P, :N, :V, :K, '2024/2025', 1, :T, :D)"),
            {{QStringLiteral("P"), sid},
             {QStringLiteral("N"), s.value(QStringLiteral("SELECT Name FROM Schueler WHERE ID = :P"), id)},
             {QStringLiteral("V"), s.value(QStringLiteral("SELECT Vorname FROM Schueler WHERE ID = :P"), id)},
             {QStringLiteral("K"), klasse}, {QStringLiteral("T"), typ}, {QStringLiteral("D"), wp::save(doc)}}));
    }
    // Stores a row directly, without the dialog and its checks. The order of werte is FTG, FST,
    // VSP, each excused then unexcused: {1, 0, 4, 2, 0, 1} is one excused day, four excused and
    // two unexcused FST, and one unexcused VSP.
    void fehlzeit(int sid, const QDate &d, std::array<double, 6> werte)
    {
        TFehlzeitEintrag e;
        e.SchuelerID = sid;
        e.Datum = d;
        e.Werte = werte;
        FehlzeitEinfuegen(s.db(), e);
    }
    // Loads the stored card afresh on each call, so a test sees what is in the database and not a
    // copy from before the transfer. The caller owns the document.
    std::unique_ptr<wp::Document> dok(int zid)
    {
        auto doc = std::make_unique<wp::Document>();
        wp::load(*doc, s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                           .toByteArray());
        return doc;
    }
    // The raw bytes of the card, for showing that a card was left exactly as it was. Comparing
    // fields would not do for a template that has none.
    QByteArray daten(int zid)
    {
        return s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}}).toByteArray();
    }
};

// Finds a child widget at any depth by object name and type. A missing one ends the whole test
// program through qFatal, so callers use the result without a null check. Renaming a widget in a
// form breaks the tests here.
template <class T> T *kind(QObject &w, const char *name)
{
    auto *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("%s missing", name);
    return c;
}
} // namespace

// Tests with a _data slot calling addEngineRows() run once per engine row, each time with a new
// Fixture. Messages and dialogs go to the scripted presenter: a test queues the answer first, then
// triggers the action, and afterwards reads what was shown.
class TestFehlzeiten : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row. Problems noted by the presenter fail the row here even if its own
    // checks passed. ReadOnly is global and would otherwise carry over into the next test;
    // eintragSchreibgeschuetzt() sets it and relies on this reset.
    void cleanup()
    {
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
    }

    void zahl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<double>("wert");
        // Empty text is a valid zero, so a count field left blank in the dialog is no error.
        QTest::newRow("leer") << "" << true << 0.0;
        QTest::newRow("ganz") << "3" << true << 3.0;
        QTest::newRow("Komma") << "1,5" << true << 1.5;
        QTest::newRow("Punkt") << "1.5" << true << 1.5;
        QTest::newRow("ohne Null") << ",5" << true << 0.5;
        QTest::newRow("Marke am Ende") << "2." << true << 2.0;
        // Never read as a group separator.
        QTest::newRow("drei Nachkommastellen") << "1.500" << true << 1.5;
        // At most one decimal mark is accepted, whether the two are alike or mixed as in the next
        // row.
        QTest::newRow("zwei Marken") << "1.2.3" << false << 0.0;
        QTest::newRow("Komma und Punkt") << "1,5.0" << false << 0.0;
        // A mark needs a digit on at least one side: ",5" and "2." are numbers, a lone mark is
        // not.
        QTest::newRow("nur Marke") << "." << false << 0.0;
        QTest::newRow("Buchstabe") << "1a" << false << 0.0;
        QTest::newRow("Vorzeichen") << "-1" << false << 0.0;
    }
    // For refused texts only the missing value is checked; the number in their data row is a
    // filler and is never compared.
    void zahl()
    {
        QFETCH(QString, text);
        QFETCH(bool, gueltig);
        QFETCH(double, wert);
        const std::optional<double> v = FehlzeitZahl(text);
        QCOMPARE(v.has_value(), gueltig);
        if (gueltig)
            QCOMPARE(*v, wert);
    }

    void summenText()
    {
        // The form is total (excused/unexcused), and "-/-" when both are zero.
        QCOMPARE(FehlzeitSummeText(0, 3), QStringLiteral("3 (0/3)"));
        QCOMPARE(FehlzeitSummeText(0, 0), QStringLiteral("-/-"));
        // Half to even takes 2.5 down to 2 and 3.5 up to 4.
        QCOMPARE(FehlzeitSummeText(2.5, 3.5), QStringLiteral("6 (2/4)")); // half to even
        // A zero cell is empty in the grid, whereas the report cards get a written "0".
        QCOMPARE(FehlzeitZelle(0), QString());
        QCOMPARE(FehlzeitZelle(2.5), QStringLiteral("2"));
    }

    // The dialog: refusals store nothing, shorthand dates, decimal marks, the reason code.
    void eintrag_data() { addEngineRows(); }
    void eintrag()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        // The reason has to be in Einstellungen before the dialog is built and prepared, so that
        // the list can offer it. Name and VS become the entry "K=krank" that is picked further
        // down.
        f.s.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, POS) VALUES ('FEHLGRUND', 'K', "
                                     "'krank', 1)"));
        TfrmFehlzeiten w(f.s.db());
        QVERIFY(w.Vorbereiten(f.anna));
        QCOMPARE(kind<QLabel>(w, "lbName")->text(), QStringLiteral("Albers, Anna   3a"));
        auto *datum = kind<QLineEdit>(w, "eDatum");
        auto *grund = kind<QComboBox>(w, "eGrundKZ");
        auto *ausfuehren = kind<QPushButton>(w, "btExecute");
        QCOMPARE(grund->itemText(0), QStringLiteral("<unbekannt>"));
        // Storing is locked until a count is typed; a date alone does not enable the button.
        QVERIFY(!ausfuehren->isEnabled());
        // Counts the rows of all pupils, so a row stored under the wrong pupil would show up as
        // well.
        auto zeilen = [&f] { return f.s.count(QStringLiteral("Fehlzeiten")); };

        // Only the unexcused late arrivals; the date shorthand continues from the last date.
        LastInputDate = QDate(2024, 5, 20);
        datum->setText(QStringLiteral("0310"));
        QTest::keyClick(datum, Qt::Key_Return);
        QCOMPARE(datum->text(), QStringLiteral("03.10.2024"));
        kind<QLineEdit>(w, "eVSPUE")->setText(QStringLiteral("1"));
        QVERIFY(ausfuehren->isEnabled());
        QVERIFY(w.FehlzeitSpeichern());
        QCOMPARE(presenter().messageCount(), 0);
        db::Rows q = f.s.db().query(QStringLiteral("SELECT Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, VSP_UE, Grund_K "
                                                    "FROM Fehlzeiten WHERE SchuelerID = :S"),
                                     {{QStringLiteral("S"), f.anna}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDate(), QDate(2024, 10, 3));
        // Columns 1 to 5 are the counts left blank, stored as zero. Column 6 is VSP_UE, the one
        // that was typed.
        for (int i = 1; i < 6; ++i)
            QCOMPARE(q.value(i).toDouble(), 0.0);
        QCOMPARE(q.value(6).toDouble(), 1.0);
        QCOMPARE(q.value(7).toString(), QString());
        // Closes the open result before the dialog writes to the same table again.
        q.finish();
        // The counts are emptied, the date stays.
        QCOMPARE(kind<QLineEdit>(w, "eVSPUE")->text(), QString());
        QCOMPARE(datum->text(), QStringLiteral("03.10.2024"));

        // "1,5" and "1.5" are the same whatever the locale; the reason code is the entry's first letter.
        kind<QLineEdit>(w, "eFTGE")->setText(QStringLiteral("1,5"));
        kind<QLineEdit>(w, "eFSTE")->setText(QStringLiteral("1.5"));
        grund->setCurrentIndex(grund->findText(QStringLiteral("K=krank")));
        QVERIFY(w.FehlzeitSpeichern());
        // After storing, the reason goes back to "<unbekannt>", so it is not carried over to the
        // next entry by accident.
        QCOMPARE(grund->currentIndex(), 0);
        // 1.5 from each of the two fields makes 3.0. The row stored first adds nothing, as both
        // its columns are zero.
        QCOMPARE(f.s.value(QStringLiteral("SELECT SUM(FTG_E) + SUM(FST_E) FROM Fehlzeiten")).toDouble(), 3.0);
        QCOMPARE(f.s.value(QStringLiteral("SELECT Grund_K FROM Fehlzeiten WHERE FTG_E > 0")).toString(), QStringLiteral("K"));

        // Refusals: a count that is no number, a date that cannot be read; all zero stores nothing silently.
        kind<QLineEdit>(w, "eFTGE")->setText(QStringLiteral("1.2.3"));
        QVERIFY(!w.FehlzeitSpeichern());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Ungültige Zahl"));
        // A valid count again, so that the date is the only thing left to refuse. 31 February has
        // the right form but is no day of the calendar.
        kind<QLineEdit>(w, "eFTGE")->setText(QStringLiteral("2"));
        datum->setText(QStringLiteral("31.02.2025"));
        QVERIFY(!w.FehlzeitSpeichern());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Ungültiges Datum"));
        // With a readable date the zero count is the only reason not to store. The message count
        // stays at the two refusals before, which shows that this case is silent.
        datum->setText(QStringLiteral("04.10.2024"));
        kind<QLineEdit>(w, "eFTGE")->setText(QStringLiteral("0"));
        QVERIFY(!w.FehlzeitSpeichern());
        QCOMPARE(presenter().messageCount(), 2);
        QCOMPARE(zeilen(), 2);

        // Two rows of the same day are both kept and add up.
        datum->setText(QStringLiteral("03.10.2024"));
        kind<QLineEdit>(w, "eVSPUE")->setText(QStringLiteral("2"));
        QVERIFY(w.FehlzeitSpeichern());
        QCOMPARE(zeilen(), 3);
        // The first entry had 1 and this one 2 on the same day, so the sum is 3.
        QCOMPARE(FehlzeitenSumme(f.s.db(), f.anna, kVon, kBis).VSPUE, 3);
    }

    // Opened from the pupil's absence list of the half-year, after the card window
    // left a conference date of the next summer as the last date: "1412" is the
    // December of the half-year shown, stored without a word; a date typed outside
    // the period is stored and said, since the list will not show it.
    void eintragImZeitraum_data() { addEngineRows(); }
    void eintragImZeitraum()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmFehlzeiten w(f.s.db());
        QVERIFY(w.Vorbereiten(f.anna, kVon, kBis));
        auto *datum = kind<QLineEdit>(w, "eDatum");
        // By the last date alone "1412" would fall into December 2025. The period passed to
        // Vorbereiten() decides instead and gives 2024.
        LastInputDate = QDate(2025, 6, 20);
        datum->setText(QStringLiteral("1412"));
        QTest::keyClick(datum, Qt::Key_Return);
        QCOMPARE(datum->text(), QStringLiteral("14.12.2024"));
        kind<QLineEdit>(w, "eFTGE")->setText(QStringLiteral("0,5"));
        QVERIFY(w.FehlzeitSpeichern());
        QCOMPARE(presenter().messageCount(), 0);
        QCOMPARE(f.s.value(QStringLiteral("SELECT Datum FROM Fehlzeiten WHERE SchuelerID = :S"),
                           {{QStringLiteral("S"), f.anna}})
                     .toDate(),
                 QDate(2024, 12, 14));

        // Typed without Return first, the same year.
        LastInputDate = QDate(2025, 6, 20);
        datum->setText(QStringLiteral("1501"));
        kind<QLineEdit>(w, "eFTGUE")->setText(QStringLiteral("1"));
        // Storing has to read the shorthand itself, since no Return has turned it into a full
        // date.
        QVERIFY(w.FehlzeitSpeichern());
        QCOMPARE(presenter().messageCount(), 0);
        QCOMPARE(f.s.count(QStringLiteral("Fehlzeiten"), QStringLiteral("Datum = :D"), {{QStringLiteral("D"), QDate(2025, 1, 15)}}), 1);

        // A full date is taken as typed and not moved into the period. The row is stored, making
        // three, and the single message names both the date and the period.
        datum->setText(QStringLiteral("14.12.2025"));
        kind<QLineEdit>(w, "eFSTE")->setText(QStringLiteral("2"));
        QVERIFY(w.FehlzeitSpeichern());
        QCOMPARE(f.s.count(QStringLiteral("Fehlzeiten")), 3);
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Außerhalb des angezeigten Zeitraums"));
        QVERIFY2(presenter().last().content.contains(QStringLiteral("14.12.2025")) &&
                     presenter().last().content.contains(QStringLiteral("01.08.2024 bis 31.01.2025")),
                 qPrintable(presenter().last().content));
    }

    // By keyboard alone: Return walks the fields and stores the row from the reason text;
    // closing with a typed count asks, and "Abbrechen" keeps the window with its values.
    void eintragTastatur_data() { addEngineRows(); }
    void eintragTastatur()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmFehlzeiten w(f.s.db());
        QVERIFY(w.Vorbereiten(f.ben));
        w.show();
        QApplication::setActiveWindow(&w);
        // Without an active window QApplication::focusWidget() can be null, and the key helpers
        // below send their keys to whatever it returns.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *datum = kind<QLineEdit>(w, "eDatum");
        QCOMPARE(QApplication::focusWidget(), datum);
        // Both helpers look up the focus at the moment of the key press, so the keys follow the
        // focus as a user's would, instead of going to a fixed widget.
        auto tippe = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
        auto taste = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };

        datum->selectAll();
        tippe(QStringLiteral("03.10.2024"));
        taste(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), kind<QLineEdit>(w, "eFTGE"));
        tippe(QStringLiteral("2"));
        for (int i = 0; i < 7; ++i)  // over the five other counts and the reason code into the text
            taste(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), kind<QLineEdit>(w, "eGrund"));
        tippe(QStringLiteral("Arzttermin"));
        taste(Qt::Key_Return);
        QCOMPARE(f.s.count(QStringLiteral("Fehlzeiten")), 1);
        db::Rows q = f.s.db().query(QStringLiteral("SELECT Datum, FTG_E, Grund_T FROM Fehlzeiten"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDate(), QDate(2024, 10, 3));
        QCOMPARE(q.value(1).toDouble(), 2.0);
        QCOMPARE(q.value(2).toString(), QStringLiteral("Arzttermin"));
        q.finish();
        // After storing, the focus is back on the date and the counts are empty, ready for the
        // next row.
        QCOMPARE(QApplication::focusWidget(), datum);
        QCOMPARE(kind<QLineEdit>(w, "eFTGE")->text(), QString());

        // A count typed, then Tab to "Schließen" and Return: asked; "Abbrechen" keeps all.
        taste(Qt::Key_Return);
        tippe(QStringLiteral("1"));
        // Ends only when "Schließen" is reached, so the button must stay in the tab order.
        while (QApplication::focusWidget() != kind<QPushButton>(w, "btClose"))
            taste(Qt::Key_Tab);
        // The answer is queued before the key, because the question is asked and answered while
        // the key press is still being handled. Button 3 is "Abbrechen", button 1 further down
        // "Speichern".
        presenter().answerButton(3);
        taste(Qt::Key_Return);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fehlzeiten speichern?"));
        QVERIFY(w.isVisible());
        QCOMPARE(kind<QLineEdit>(w, "eFTGE")->text(), QStringLiteral("1"));
        // Escape, "Speichern": the row is stored and the window closes.
        presenter().answerButton(1);
        taste(Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(f.s.count(QStringLiteral("Fehlzeiten")), 2);
        QCOMPARE(presenter().messageCount(), 2);
        // Nothing typed: closing asks nothing.
        w.show();
        w.reject();
        QVERIFY(!w.isVisible());
        QCOMPARE(presenter().messageCount(), 2);
    }

    void eintragSchreibgeschuetzt_data() { addEngineRows(); }
    void eintragSchreibgeschuetzt()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        // Set after the fixture has created its pupils. execute() must then return false and show
        // only the message, never the dialog.
        gProg->ReadOnly = true;
        TfrmFehlzeiten w(f.s.db());
        QVERIFY(!w.execute(f.anna));
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 0);
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
    }

    // Sums into the cards of a class: range edges, half to even, locks, templates without fields.
    void inZeugnisse_data() { addEngineRows(); }
    void inZeugnisse()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int zAnna = f.karte(f.anna, QStringLiteral("3a"));
        const int zBen = f.karte(f.ben, QStringLiteral("3a"));
        const int zCem = f.karte(f.cem, QStringLiteral("4b"));
        const int dora = f.s.pupil(QStringLiteral("Dorn"), QStringLiteral("Dora"), QStringLiteral("3a"));
        const int zDora = f.karte(dora, QStringLiteral("3a"), false);
        // A second card for Anna with another form type. The window must neither list nor count
        // it.
        f.karte(f.anna, QStringLiteral("3a"), true, QStringLiteral("ZZZ"));
        // Anna: 1.5 + 1 excused days (2.5 -> 2), first and last day count, the day before does not.
        f.fehlzeit(f.anna, kVon, {1.5, 0, 0, 0, 0, 0});
        // With the row before, Anna has 2.5 excused days. This row alone gives 4 excused and 2
        // unexcused FST, and one unexcused VSP.
        f.fehlzeit(f.anna, kBis, {1, 0, 4, 2, 0, 1});
        f.fehlzeit(f.anna, kVon.addDays(-1), {5, 5, 5, 5, 5, 5});
        f.fehlzeit(f.ben, kVon.addDays(10), {0, 3, 0, 0, 0, 0});
        f.fehlzeit(f.cem, kVon.addDays(10), {7, 0, 0, 0, 0, 0});
        // Ben's pupil record is locked, not his card. The transfer must skip the card and say why.
        f.s.db().exec(QStringLiteral("UPDATE Schueler SET MLock = :L WHERE ID = :S"),
                      {{QStringLiteral("L"), true}, {QStringLiteral("S"), f.ben}});
        // Taken before the transfer, for the comparison of bytes at the end.
        const QByteArray vorDora = f.daten(zDora);

        TfrmFehlzeitenAlleZeugnisse w(f.s.db());
        w.setZeitraum(kVon, kBis);
        // A class that is not in the list selects nothing and lists no card.
        w.Vorbereiten(QStringLiteral("9z"));
        QCOMPARE(kind<QComboBox>(w, "cbKlassen")->currentIndex(), -1);
        QCOMPARE(kind<QLabel>(w, "lbAnzahl")->text(), QStringLiteral("0 Zeugnisse"));
        QVERIFY(!kind<QPushButton>(w, "btExecute")->isEnabled());
        w.Vorbereiten(QString());
        QCOMPARE(kind<QComboBox>(w, "cbKlassen")->currentText(), QStringLiteral("<alle>"));
        QCOMPARE(kind<QLabel>(w, "lbAnzahl")->text(), QStringLiteral("4 Zeugnisse")); // the other type is not listed
        QCOMPARE(kind<QLabel>(w, "lbHalbjahr")->text(), QStringLiteral("Schuljahr 2024/2025   1. Halbjahr"));
        w.Vorbereiten(QStringLiteral("3a"));
        QCOMPARE(w.CountZeugnisseKlasse(QStringLiteral("3a")), 3);

        // Cancelling the question writes nothing.
        presenter().answerButton(2);
        QVERIFY(w.btExecuteClick().isEmpty());

        presenter().answerButton(1);
        const auto erg = w.btExecuteClick();
        // One result per card of 3a, in the order Albers, Brandt, Dorn. Cards that were skipped
        // are reported too, each with its reason.
        QCOMPARE(erg.size(), 3);
        QCOMPARE(erg.at(0).status, TfrmFehlzeitenAlleZeugnisse::Status::Geschrieben);
        QCOMPARE(erg.at(1).status, TfrmFehlzeitenAlleZeugnisse::Status::Gesperrt);
        QCOMPARE(erg.at(2).status, TfrmFehlzeitenAlleZeugnisse::Status::OhneFelder);
        const Shown &m = presenter().last();
        QCOMPARE(m.instruction, QStringLiteral("Eintrag Fehlzeiten"));
        QVERIFY2(m.content.contains(QLatin1String("Eingetragen: 1 Zeugnisse")), qPrintable(m.content));
        QVERIFY(m.content.contains(QStringLiteral("Ben Brandt (Schüler gesperrt)")));

        auto anna = f.dok(zAnna);
        // In the order of kFelder: 2.5 excused days round to 2 and none are unexcused, so FTG is
        // 2; FST is 2 + 4 = 6; VSP is 1 + 0 = 1. Had the row before kVon been counted, every value
        // would be higher.
        const QStringList erwartet{QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("2"),
                                   QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("4"),
                                   QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")};
        for (int i = 0; i < kFelder.size(); ++i)
            QCOMPARE(feld(*anna, kFelder.at(i) + QStringLiteral("@zeugnis")), erwartet.at(i));
        QCOMPARE(feld(*f.dok(zBen), QStringLiteral("FTGUE@zeugnis")), QStringLiteral("x"));
        QCOMPARE(feld(*f.dok(zCem), QStringLiteral("FTGE@zeugnis")), QStringLiteral("x")); // other class
        QCOMPARE(f.daten(zDora), vorDora);                                                  // not stored again

        // All classes; a pupil without rows in the range gets "0" everywhere.
        f.s.db().exec(QStringLiteral("UPDATE Schueler SET MLock = :L"), {{QStringLiteral("L"), false}});
        f.s.db().exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE SchuelerID = :S"), {{QStringLiteral("S"), f.ben}});
        w.Vorbereiten(QString());
        presenter().answerButton(1);
        // Four cards: the three of 3a and Cem's from 4b. Dora's is among them although her
        // template still has no fields.
        QCOMPARE(w.btExecuteClick().size(), 4);
        QVERIFY(presenter().last().content.startsWith(QLatin1String("Fehlzeiten wurden in die Zeugnisse eingetragen.")));
        for (const QString &n : kFelder)
            QCOMPARE(feld(*f.dok(zBen), n + QStringLiteral("@zeugnis")), QStringLiteral("0"));
        QCOMPARE(feld(*f.dok(zCem), QStringLiteral("FTG@zeugnis")), QStringLiteral("7"));
    }

    // The overview: school and class views, totals that match the rows, empty ranges.
    void uebersicht_data() { addEngineRows(); }
    void uebersicht()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        f.fehlzeit(f.anna, kVon, {2.5, 0, 3, 0, 0, 0});
        f.fehlzeit(f.ben, kVon.addDays(1), {1, 1, 0, 0, 0, 3});
        f.fehlzeit(f.cem, kBis, {0, 0, 0, 0, 0, 3});
        f.fehlzeit(9999, kBis, {10, 10, 10, 10, 10, 10}); // a pupil that no longer exists
        // Otto only makes class 5c appear in the class list. He has no absences, so the school
        // view shows no line for 5c.
        const int ohne = f.s.pupil(QStringLiteral("Ohne"), QStringLiteral("Otto"), QStringLiteral("5c"));
        Q_UNUSED(ohne);

        TfrmUebersichtFehlzeiten w(f.s.db());
        w.Vorbereiten();
        QVERIFY(!kind<QPushButton>(w, "btPrint")->isEnabled()); // no print centre
        // The range is set after Vorbereiten(), and the grid and title checked below follow from
        // it.
        w.setZeitraum(kVon, kBis);
        auto *g = kind<ui::StringGrid>(w, "sgFehlzeiten")->grid();
        auto *klassen = kind<QComboBox>(w, "cbKlassen");
        QCOMPARE(klassen->itemText(0), QStringLiteral("Schule"));
        QCOMPARE(kind<QLabel>(w, "lbTitel")->text(), QStringLiteral("Fehlzeiten im Zeitraum  01.08.2024 - 31.01.2025"));
        QCOMPARE(g->cell(0, 0), QStringLiteral("Klasse"));
        // One line per class, with its pupils added up before rounding: 2.5 + 1 = 3.5 excused days
        // give "4". The columns follow the order of the values in fehlzeit(), and zeros stay
        // empty.
        QCOMPARE(g->rowCells(1), (QStringList{QStringLiteral("  3a"), QStringLiteral("4"), QStringLiteral("1"),
                                              QStringLiteral("3"), QString(), QString(), QStringLiteral("3")}));
        QCOMPARE(g->rowCells(2), (QStringList{QStringLiteral("  4b"), QString(), QString(), QString(), QString(),
                                              QString(), QStringLiteral("3")}));
        QCOMPARE(g->gridRows(), 3);
        // Totals of the rows shown: the orphan row does not count.
        QCOMPARE(kind<QLabel>(w, "lbFTG")->text(), QStringLiteral("5 (4/1)"));
        QCOMPARE(kind<QLabel>(w, "lbFST")->text(), QStringLiteral("3 (3/0)"));
        QCOMPARE(kind<QLabel>(w, "lbVSP")->text(), QStringLiteral("6 (0/6)"));

        klassen->setCurrentIndex(klassen->findText(QStringLiteral("3a")));
        QCOMPARE(g->cell(0, 0), QStringLiteral("Schüler"));
        QCOMPARE(g->rowCells(1).mid(0, 2), (QStringList{QStringLiteral("Albers, Anna"), QStringLiteral("2")}));
        QCOMPARE(g->rowCells(2).mid(0, 3), (QStringList{QStringLiteral("Brandt, Ben"), QStringLiteral("1"), QStringLiteral("1")}));
        // The cells above read 2 and 1, yet the excused total is 4, since it is rounded from the
        // exact sum and not added up from the cells.
        QCOMPARE(kind<QLabel>(w, "lbFTG")->text(), QStringLiteral("5 (4/1)")); // 2.5 + 1 = 3.5 -> 4

        // A class without rows: header and one empty row, totals "-/-".
        klassen->setCurrentIndex(klassen->findText(QStringLiteral("5c")));
        QCOMPARE(g->gridRows(), 2);
        // Seven empty cells: the name column and the six counts.
        QCOMPARE(g->rowCells(1), QStringList(7));
        for (const char *l : {"lbFTG", "lbFST", "lbVSP"})
            QCOMPARE(kind<QLabel>(w, l)->text(), QStringLiteral("-/-"));

        // Only unexcused late arrivals; then a first date after the last date counts nothing.
        klassen->setCurrentIndex(klassen->findText(QStringLiteral("4b")));
        QCOMPARE(kind<QLabel>(w, "lbVSP")->text(), QStringLiteral("3 (0/3)"));
        QCOMPARE(kind<QLabel>(w, "lbFTG")->text(), QStringLiteral("-/-"));
        w.setZeitraum(kBis.addDays(1), kVon);
        QCOMPARE(g->gridRows(), 2);
        QCOMPARE(kind<QLabel>(w, "lbVSP")->text(), QStringLiteral("-/-"));
        QCOMPARE(presenter().messageCount(), 0);

        // Saves a picture of the school view for looking at, on the local engine only. The range
        // has to be set again first, because the reversed one above left the grid empty.
        if (!serverRow()) {
            w.setZeitraum(kVon, kBis);
            klassen->setCurrentIndex(0);
            w.resize(640, 480);
            QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("uebersichtfehlzeiten.png"))));
        }
    }

    // The transfer from the overview asks for the administrator password and refuses a read-only database.
    void uebernahmeGesperrt_data() { addEngineRows(); }
    void uebernahmeGesperrt()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmUebersichtFehlzeiten w(f.s.db());
        w.Vorbereiten();
        gProg->ReadOnly = true;
        w.btFehlzeitenInZeugnisClick();
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 0);
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        gProg->ReadOnly = false;
        // Rejects the transfer dialog as soon as it opens, so nothing is transferred. For a dialog
        // with another name the handler returns -1 instead of a result.
        presenter().answerDialog([](QDialog *d) {
            return d->objectName() == QLatin1String("frmFehlzeitenAlleZeugnisse") ? int(QDialog::Rejected) : -1;
        });
        w.btFehlzeitenInZeugnisClick();
        // Looks at the last dialog shown and not at the number of dialogs, so others may come
        // before it.
        QCOMPARE(presenter().shown(Shown::Dialog).constLast().objectName, QStringLiteral("frmFehlzeitenAlleZeugnisse"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc must be included here, after
// the class definition.
KV_TEST_MAIN(TestFehlzeiten)
#include "tst_fehlzeiten.moc"
