// The conference grade overview on both engines: rows, averages and means,
// live edits, saving, the not-promoted mark and the leaving certificate, locks,
// stepping through pupils; the presentation and its variables; the grade development.

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/PrintSelection.h"
#include "core/ZLProg.h"
#include "grades/ZLZensurenPraesentation.h"
#include "grades/ZLZensurenuebersicht.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/fZensurenentwicklung.h"
#include "grades/fZensurenuebersicht.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QStackedBarSeries>

using namespace kvtest;

namespace {
// Sign the grid shows in a key column whose field the card does not have, as for "F-WPF1" here.
// The means skip it and the cell cannot be edited.
const QString kL = QStringLiteral("\u00A4");
// The eight key columns in grid order. The fixture writes this list into the user settings, and
// spalte() and dspalte() compute positions from it, so a key added, removed or moved here shifts
// every later column and changes the expected column count.
const QString kListe = QStringLiteral("DE,MA,EN,SU,K-EN,FTG,KZ-AV,F-WPF1");
// The wording has to match the conduct sentence of level 2 exactly, because the overview derives
// the letter "B" from the stored text and the presentation prints the sentence as it is.
const QString kFleissig = QStringLiteral("Das Arbeitsverhalten entspricht den Erwartungen in vollem Umfang.");

// Builds a report card as a document with one field per paragraph. A field without an entry in
// werte is still created, with empty text, so the tests can tell an empty grade (Note_EN on the
// older cards) from a field the card lacks altogether (F-WPF1).
QByteArray karte(const QMap<QString, QString> &werte)
{
    wp::Document doc;
    wp::Builder b(doc);
    for (const char *name : {"Note_DE@zeugnis", "Note_MA@zeugnis", "Note_EN@zeugnis", "Note_SU@zeugnis",
                             "Kurs_EN@zeugnis", "FTG@zeugnis", "FTGUE@zeugnis", "Text_Arbeitsverhalten@zeugnis", "Abschluss@zeugnis",
                             "AbschlussGB@zeugnis", "Schuljahr@zeugnis"}) {
        const QString n = QLatin1String(name);
        b.field(n, werte.value(n)).paragraph();
    }
    return wp::save(doc);
}

// Reads one field out of stored card data. A field that does not exist comes back as "<fehlt>", so
// a comparison with an empty or expected text cannot pass by accident when the field was lost on
// saving.
QString feldText(const QByteArray &daten, const char *name)
{
    wp::Document doc;
    wp::load(doc, daten);
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}

// Makes a photo of a single colour. PNG is lossless, so the presentation test can compare one
// pixel with exactly this red.
QByteArray fotoPng()
{
    QImage bild(60, 80, QImage::Format_RGB32);
    bild.fill(QColor(0xCC, 0x22, 0x22));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bild.save(&buffer, "PNG");
    return bytes;
}

// Picks the engine of the current data row, so that one test body runs on the local database as
// well as on the server.
SchoolDatabase::Where where()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

// Saves a picture of the widget for looking at, only when KV_SHOTS names a folder. The folder has
// to exist, since saving does not create it, and the result is not checked, so a picture that
// fails does not fail the test.
void shot(QWidget *w, const char *name)
{
    const QString folder = qEnvironmentVariable("KV_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Anna with three cards (the newest is the current one), Ben with one, Cem with none.
struct Fixture {
    // Has to be set up before the constructor body runs, since the body writes to program globals
    // such as gSchule and gZeugnisnoten that come with this database object.
    PupilsDB s;
    int anna, ben, cem;
    // Anna's cards are numbered by age, not by insertion: z1 is 2022/2023-1, z2 is 2022/2023-2 and
    // z3 is 2023/2024-1. zBen is Ben's only card.
    int z1, z2, z3, zBen;
    explicit Fixture(SchoolDatabase::Where where) : s(where)
    {
        // These settings are global to the process and some tests change them, for example by
        // switching the average groups off. Each fixture therefore sets them again, so that no
        // test depends on the one before it.
        gSchule->Schuljahr = QStringLiteral("2023/2024");
        gSchule->Halbjahr = 1;
        gSchule->bundesland = QStringLiteral("NI");
        gZeugnisnoten->DNotenFormat = 1;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        UserSettings.Zensurenuebersicht = kListe;
        UserSettings.ZensurenuebersichtD = true;
        UserSettings.ZensurenuebersichtD1D2D3 = true;
        UserSettings.ZensurenuebersichtDGS1 = true;
        UserSettings.ZensurenuebersichtDX = false;
        UserSettings.ZTBNotenstufenFarbe = true;
        UserSettings.ZTBZensurensprung = true;
        DatabaseSettings.AVSVStufenFormat = 3;
        gProg->ReadOnly = false;
        // Clears the list of leaving certificates first, so that exactly one remains after the
        // insert and the combo box has a known size: the empty entry and "HS".
        s.db().exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie=:K"), {{QStringLiteral("K"), QStringLiteral("ABSCHLUSS")}});
        // The Name "HS" is what ends up in the pupil row, while the text in VS is what the card
        // receives.
        s.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, POS) VALUES (:K, :N, :V, 1)"),
                    {{QStringLiteral("K"), QStringLiteral("ABSCHLUSS")}, {QStringLiteral("N"), QStringLiteral("HS")},
                     {QStringLiteral("V"), QStringLiteral("Hauptschulabschluss")}});
        // Anna alone gets a photo. The tests that step from her to Ben use this to see that her
        // picture does not stay behind.
        anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"),
                       {{QStringLiteral("Bild"), fotoPng()}, {QStringLiteral("Geburtsdatum"), QDate(2011, 5, 3)}});
        ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("7a"));
        cem = s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("7a"));
        // Lets a card be written as a short list of literals. The values are read as UTF-8, and a
        // field named twice would keep its last value.
        const auto m = [](std::initializer_list<std::pair<const char *, const char *>> l) {
            QMap<QString, QString> w;
            for (const auto &[k, v] : l)
                w.insert(QLatin1String(k), QString::fromUtf8(v));
            return w;
        };
        // The grades are chosen so that the means can be checked by hand. Over the three cards
        // "DE" holds 2, 3 and 2, and "MA" holds 4, "2-" and 3.
        z1 = zeugnis(anna, QStringLiteral("2022/2023"), 1, karte(m({{"Note_DE@zeugnis", "2"}, {"Note_MA@zeugnis", "4"}})));
        // Inserted before z2 on purpose of order: the highest ID then belongs to an older
        // half-year, so listing the cards by ID instead of by school year and half-year would put
        // the wrong one on top.
        z3 = zeugnis(anna, QStringLiteral("2023/2024"), 1,
                     karte(m({{"Note_DE@zeugnis", "2"}, {"Note_MA@zeugnis", "3"}, {"Note_EN@zeugnis", "4"},
                              {"Note_SU@zeugnis", "1"}, {"FTG@zeugnis", "0"}, {"FTGUE@zeugnis", "1"}})));
        z2 = zeugnis(anna, QStringLiteral("2022/2023"), 2, karte(m({{"Note_DE@zeugnis", "3"}, {"Note_MA@zeugnis", "2-"}})));
        zBen = zeugnis(ben, QStringLiteral("2023/2024"), 1, karte(m({{"Note_DE@zeugnis", "5"}})));
        // The conduct sentence of level 2.
        setFeld(z3, "Text_Arbeitsverhalten@zeugnis", kFleissig);
    }
    // Inserts a card directly into the table and returns its new ID. School form "OBS" and level 7
    // are fixed here and show up in the grid as "OBS  [7]".
    int zeugnis(int sid, const QString &sj, int hj, const QByteArray &daten)
    {
        return int(s.db().insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, Zeugnisdaten, "
                           "Klasse, Schulform, Stufe) VALUES (:P, :SJ, :HJ, 'KVZ', 'Test.kvz', :D, '7a', 'OBS', 7)"),
            {{QStringLiteral("P"), sid}, {QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}, {QStringLiteral("D"), daten}}));
    }
    // Reads the card from the database again on each call, so the tests compare what was really
    // stored and not what a window holds in memory.
    QByteArray daten(int zid)
    {
        return s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}}).toByteArray();
    }
    // Changes one field of a stored card without any window: the document is loaded, the field set
    // and the whole document written back, so the other fields keep their stored text. Called
    // while an overview is open, it plays the part of another machine.
    void setFeld(int zid, const char *feld, const QString &text)
    {
        wp::Document doc;
        wp::load(doc, daten(zid));
        FieldSetText(doc, QLatin1String(feld), text);
        s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                    {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), zid}});
    }
    // Sets or clears the lock of a card or a pupil. The table name is put into the statement text
    // because a bound parameter can stand for a value but not for a table.
    void sperren(const char *tabelle, int id, bool an)
    {
        s.db().exec(QStringLiteral("UPDATE %1 SET MLock=:L WHERE ID=:I").arg(QLatin1String(tabelle)),
                    {{QStringLiteral("L"), an}, {QStringLiteral("I"), id}});
    }
};

// Grid column of a key. "MA" is the second entry of kListe, so it lies one column after
// ErsteSchluesselSpalte. The key has to be in kListe: indexOf gives -1 otherwise, which points to
// the column before the first key.
int spalte(const char *key)
{
    return TZensurenuebersicht::ErsteSchluesselSpalte + int(kListe.split(u',').indexOf(QLatin1String(key)));
}
// Grid column of an average. The averages follow the keys directly, so the first name in
// DurchschnittsNamen lies eight columns after ErsteSchluesselSpalte. The positions hold even when
// the columns are hidden, because hiding only sets their width to 0.
int dspalte(const char *name)
{
    return TZensurenuebersicht::ErsteSchluesselSpalte + int(kListe.split(u',').size()) +
           int(TZensurenuebersicht::DurchschnittsNamen.indexOf(QLatin1String(name)));
}

// Types into a cell by the way an editor takes, through setData with the edit role, so the window
// notices the change. QVERIFY leaves only this helper when it fails: the failure is recorded, but
// the calling test runs on.
void editieren(ui::StringGrid *sg, int row, int col, const QString &text)
{
    QVERIFY(sg->grid()->isCellEditable(row, col));
    QVERIFY(sg->grid()->setData(sg->grid()->cellIndex(row, col), text, Qt::EditRole));
}
} // namespace

// Most tests follow one pattern: build a Fixture, open a window on its connection, act through the
// grid and the named widgets, then compare the window, the stored rows and the messages caught by
// the presenter. The "_data" slots supply the rows, in many cases one for each database engine.
class TestZensurenuebersicht : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, so it is the place where
    // state shared between tests is put back.
    void cleanup()
    {
        // The problems are copied before the presenter is cleared, and the check comes last.
        // QVERIFY2 returns at once on failure, so an earlier check would leave old messages and
        // the read-only flag to the next test.
        const QStringList problems = presenter().problems();
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Rows newest first, the current one bold and editable, cells, averages and means.
    void zeilenUndMittel_data() { addEngineRows(); }
    void zeilenUndMittel()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurenuebersicht w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna, f.ben, f.cem});
        ui::StringGridModel *m = w.Grid()->grid();
        TZensurenuebersicht &u = w.Uebersicht();
        // The header, Anna's three cards and the mean row.
        QCOMPARE(m->gridRows(), 5);
        // Eight keys and thirteen other columns, 21 in all.
        QCOMPARE(m->gridCols(), int(kListe.split(u',').size()) + 13);
        // The newest half-year is on top although z2 was inserted last and has the higher ID.
        QCOMPARE(m->cell(1, 1), QStringLiteral("2023/2024-1"));
        QCOMPARE(m->cell(2, 1), QStringLiteral("2022/2023-2"));
        QCOMPARE(m->cell(3, 1), QStringLiteral("2022/2023-1"));
        QCOMPARE(m->cell(4, 1), QStringLiteral("Durchschnitt D"));
        // The mean row belongs to no single card, so dashes stand where the card rows show school
        // form and level.
        QCOMPARE(m->cell(4, 2), QStringLiteral("  ---"));
        QCOMPARE(m->cell(1, 2), QStringLiteral("OBS  [7]"));
        QCOMPARE(u.AktuelleZID(), f.z3);
        QVERIFY(m->cellColors(1, spalte("DE"), false).bold);
        QVERIFY(!m->cellColors(2, spalte("DE"), false).bold);
        QVERIFY(m->isCellEditable(1, spalte("MA")));
        QVERIFY(!m->isCellEditable(2, spalte("MA")));
        // An absence field holding "0" shows empty; the conduct sentence as a capital letter, never editable.
        QCOMPARE(m->cell(1, spalte("FTG")), QString());
        QCOMPARE(m->cell(1, spalte("KZ-AV")), QStringLiteral("B"));
        QVERIFY(!m->isCellEditable(1, spalte("KZ-AV")));
        // The mark behind the cell keeps the level as a number, while the cell itself shows the
        // letter: level 2 is "B".
        QCOMPARE(m->markValue(1, spalte("KZ-AV")), 2);
        QCOMPARE(m->cell(1, spalte("F-WPF1")), kL);
        QVERIFY(!m->isCellEditable(1, spalte("F-WPF1")));
        // Averages: (D) of 2, 3, 4, 1; the means skip "¤", empty and zero, read "2-" as 2; no mean for absences.
        QCOMPARE(m->cell(1, dspalte("(D)")), QStringLiteral("2,5"));
        // The mean of "DE" is (2 + 3 + 2) / 3 = 2,33, shown as 2,3.
        QCOMPARE(m->cell(4, spalte("DE")), QStringLiteral("2,3"));
        // The mean of "MA" is (3 + 2 + 4) / 3 = 3,0, with the "2-" of z2 counted as 2.
        QCOMPARE(m->cell(4, spalte("MA")), QStringLiteral("3,0"));
        // Only the newest card has an English grade. The empty fields of the two older cards must
        // not enter the divisor, so the mean stays 4,0.
        QCOMPARE(m->cell(4, spalte("EN")), QStringLiteral("4,0"));
        QCOMPARE(m->cell(4, spalte("FTG")), QString());
        QCOMPARE(m->cell(4, spalte("F-WPF1")), QString());
        // The carrier holds the Lower Saxony conduct grades after the fields.
        QCOMPARE(u.ZeugnisDaten().GetData(QStringLiteral("Note_AV")), QStringLiteral("B"));
        QCOMPARE(u.ZeugnisDaten().GetData(QStringLiteral("Note_DE")), QStringLiteral("2"));
        // Colours: the mean row and average columns light, the code column as a hint, absences white.
        QCOMPARE(m->cellColors(1, spalte("FTG"), false).background, QColor(Qt::white));
        QCOMPARE(m->cellColors(1, spalte("MA"), false).background, QColor(0xFF, 0xFF, 0x00));
        // Rows of older cards are coloured by grade too: row 2 is z2 with a 3 in "DE".
        QCOMPARE(m->cellColors(2, spalte("DE"), false).background, NotenstufenFarbe(QStringLiteral("3"), TSkala::Noten));
        // One symbol marks the current, unlocked card. A locked card shows two, as gesperrt()
        // checks.
        QVERIFY(m->cellColors(1, 1, false).symbols.size() == 1);

        // "MA" 3 -> 1 moves (D), (D2), the primary averages and the means before saving.
        const QString dgs1 = m->cell(1, dspalte("DGS1"));
        // The old texts are kept because the later checks on "DGS1" and "(D2)" ask whether the
        // value moved, not for a fixed number.
        const QString d2 = m->cell(1, dspalte("(D2)"));
        editieren(w.Grid(), 1, spalte("MA"), QStringLiteral("1"));
        QVERIFY(w.DataChanged());
        // (2 + 1 + 4 + 1) / 4 = 2,0, worked out from the edited cell, since nothing has been saved
        // yet.
        QCOMPARE(m->cell(1, dspalte("(D)")), QStringLiteral("2,0"));
        QVERIFY(m->cell(1, dspalte("DGS1")) != dgs1);
        QVERIFY(m->cell(1, dspalte("(D2)")) != d2);
        // The grid has to show what the carrier computes. Were the edit only in the cell and not
        // in the carrier, the two would differ here.
        QCOMPARE(m->cell(1, dspalte("DGS1")), u.ZeugnisDaten().GetDurchschnittsnoteDeMaSUStr());
        // (1 + 2 + 4) / 3 = 2,33: the mean row uses the typed grade as well.
        QCOMPARE(m->cell(4, spalte("MA")), QStringLiteral("2,3"));
        // An E course changes (D) through the course rule.
        const QString vorKurs = m->cell(1, dspalte("(D)"));
        editieren(w.Grid(), 1, spalte("K-EN"), QStringLiteral("E"));
        // The column "K-EN" stands for the carrier's field "Kurs_EN", so the edit has to arrive
        // under that name.
        QCOMPARE(u.ZeugnisDaten().GetData(QStringLiteral("Kurs_EN")), QStringLiteral("E"));
        // The expected text comes from the carrier, so the course rule is not repeated in this
        // test. The following check makes sure that the value really moved away from 2,0.
        QCOMPARE(m->cell(1, dspalte("(D)")), u.ZeugnisDaten().GetDurchschnittsnoteStr(QStringLiteral("Note_"), false));
        QVERIFY(m->cell(1, dspalte("(D)")) != vorKurs);
        shot(&w, "zensurenuebersicht");

        // All average groups off: no mean row, the ten columns hidden.
        UserSettings.ZensurenuebersichtD = UserSettings.ZensurenuebersichtD1D2D3 = UserSettings.ZensurenuebersichtDGS1 = false;
        // The settings were changed from outside the window, so the grid is built again before it
        // is checked.
        w.SchuelerZeigen();
        // The header and the three cards are left.
        QCOMPARE(m->gridRows(), 4);
        // The columns are hidden by width 0 and not removed, so their indexes stay valid.
        QCOMPARE(w.Grid()->gridColumnWidth(dspalte("(D)")), 0);
        QCOMPARE(w.Grid()->gridColumnWidth(dspalte("DX3")), 0);
        // Without cards: the hint and no presentation tab.
        UserSettings.ZensurenuebersichtD = true;
        w.Vorbereiten(f.cem, {f.cem});
        QVERIFY(!w.findChild<QLabel *>(QStringLiteral("pnHinweis"))->isHidden());
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("pnTabelle"))->isHidden());
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("pcMain"));
        // Index 2 is the presentation tab, which has nothing to show for a pupil without a card.
        QVERIFY(!tabs->isTabVisible(2));
    }

    // Saving writes the changed cells only; reopened, the grid shows them.
    void speichern_data() { addEngineRows(); }
    // The save has to load the stored card afresh and put only the typed cells into it. Writing
    // back the whole card as it was read on opening would undo what the other machine stored in
    // the meantime.
    void speichern()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        {
            TfrmZensurenuebersicht w(f.s.db());
            w.Vorbereiten(f.anna, {f.anna});
            // Typed before the other change is made, so the window still holds the old "SU" grade
            // of 1 when it saves.
            editieren(w.Grid(), 1, spalte("MA"), QStringLiteral("1"));
            // Another machine changes a field that is not touched here.
            f.setFeld(f.z3, "Note_SU@zeugnis", QStringLiteral("3"));
            w.btSaveClick();
            QVERIFY(!w.DataChanged());
        }
        const QByteArray d = f.daten(f.z3);
        QCOMPARE(feldText(d, "Note_MA@zeugnis"), QStringLiteral("1"));
        // The other machine's 3 survives, although the grid had loaded a 1.
        QCOMPARE(feldText(d, "Note_SU@zeugnis"), QStringLiteral("3"));
        // The grid shows this "0" as an empty cell. Writing the shown text back would have lost
        // the stored value.
        QCOMPARE(feldText(d, "FTG@zeugnis"), QStringLiteral("0"));
        // The same holds for the conduct sentence, of which the grid shows only the letter.
        QCOMPARE(feldText(d, "Text_Arbeitsverhalten@zeugnis"), kFleissig);
        // The older card is not touched, and its "2-" is not rounded to the 2 that the mean uses.
        QCOMPARE(feldText(f.daten(f.z2), "Note_MA@zeugnis"), QStringLiteral("2-"));
        // A new window, so the values below come from the database and not from the cells of the
        // first one.
        TfrmZensurenuebersicht w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna});
        QCOMPARE(w.Grid()->grid()->cell(1, spalte("MA")), QStringLiteral("1"));
        QCOMPARE(w.Grid()->grid()->cell(1, spalte("SU")), QStringLiteral("3"));
    }

    // NV and the leaving certificate go into the pupil row; the certificate into the card too.
    void nvUndAbschluss_data() { addEngineRows(); }
    // Checks the two fields that are stored as soon as they are used, without the save button.
    void nvUndAbschluss()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurenuebersicht w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna});
        auto *nv = w.findChild<QCheckBox *>(QStringLiteral("cbNV"));
        auto *abschluss = w.findChild<QComboBox *>(QStringLiteral("cbAbschluss"));
        // The empty entry, which stands for no certificate, and the one the fixture inserted.
        QCOMPARE(abschluss->count(), 2);
        QCOMPARE(abschluss->itemText(0), QString());
        // The click alone has to reach the database.
        nv->click();
        QVERIFY(f.s.value(QStringLiteral("SELECT NV FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), f.anna}}).toBool());
        // An unsaved grade goes along: the save writes every changed cell.
        editieren(w.Grid(), 1, spalte("DE"), QStringLiteral("1"));
        // Setting the index in code does not send activated(), which Qt keeps for a choice made by
        // the user. The signal is therefore sent by hand.
        abschluss->setCurrentIndex(1);
        emit abschluss->activated(1);
        // The pupil row stores the short name, the card the full wording and, in its second field,
        // the same in capitals.
        QCOMPARE(f.s.value(QStringLiteral("SELECT Abschluss FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), f.anna}}).toString(),
                 QStringLiteral("HS"));
        const QByteArray d = f.daten(f.z3);
        QCOMPARE(feldText(d, "Abschluss@zeugnis"), QStringLiteral("Hauptschulabschluss"));
        QCOMPARE(feldText(d, "AbschlussGB@zeugnis"), QStringLiteral("HAUPTSCHULABSCHLUSS"));
        QCOMPARE(feldText(d, "Note_DE@zeugnis"), QStringLiteral("1"));
        // Choosing the certificate also stored the typed grade, so no change is left open.
        QVERIFY(!w.DataChanged());
        // A read-only database refuses with the plain message.
        gProg->ReadOnly = true;
        nv->click();
        // The click has already cleared the box before the write is refused, so the window must
        // set it again to match the stored mark.
        QVERIFY(nv->isChecked());
        QVERIFY(presenter().last().content.contains(QStringLiteral("schreibgeschützt")) ||
                presenter().last().instruction.contains(QStringLiteral("schreibgeschützt")));
        QVERIFY(f.s.value(QStringLiteral("SELECT NV FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), f.anna}}).toBool());
    }

    // Another machine locks or deletes the pupil after the overview showed him, or locks
    // his card: neither the mark "nicht versetzt", the leaving certificate nor a grade
    // reaches his row or his card, and that is said.
    void anderswo_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("zensurenuebersicht")},
                                 {QStringLiteral("sperren"), QStringLiteral("loeschen"), QStringLiteral("karteSperren"),
                                  QStringLiteral("karteLoeschen")});
    }
    // Each case changes the database through a second connection after the window has loaded, so
    // the window works with outdated knowledge. It has to find out when it writes, give a message
    // and leave the stored data as it was.
    void anderswo()
    {
        QFETCH(QString, fall);
        QFETCH(bool, server);
        if (server)
            KV_REQUIRE_PG();
        Fixture f(where());
        // The stored bytes before the attempt. Comparing them whole shows any change to the card,
        // not just one to the field that was typed.
        const QByteArray vorher = f.daten(f.z3);
        TfrmZensurenuebersicht w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna});
        // A connection of its own to the same database. The window learns nothing of what is done
        // through it.
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(f.s.db());
        const db::Params anna{{QStringLiteral("I"), f.anna}};
        if (fall == QLatin1String("karteSperren")) {
            b->exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"), {{QStringLiteral("L"), true}, {QStringLiteral("Z"), f.z3}});
            // The cell can still be edited because the window read the card before it was locked.
            editieren(w.Grid(), 1, spalte("DE"), QStringLiteral("1"));
            w.btSaveClick();
            QVERIFY(w.DataChanged()); // the typing stays
            QVERIFY2((presenter().last().instruction + presenter().last().content).contains(QStringLiteral("gesperrt")),
                     qPrintable(presenter().last().content));
            // Byte for byte the same card, so the refused save left no part of the grade behind.
            QCOMPARE(f.daten(f.z3), vorher);
            return;
        }
        if (fall == QLatin1String("karteLoeschen")) {
            // Said as a card the office deleted, named by pupil and half-year; the typing stays.
            b->exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), f.z3}});
            editieren(w.Grid(), 1, spalte("DE"), QStringLiteral("1"));
            w.btSaveClick();
            QVERIFY(w.DataChanged());
            QCOMPARE(w.Grid()->grid()->cell(1, spalte("DE")), QStringLiteral("1"));
            const QString text = presenter().last().instruction + presenter().last().content;
            // The message has to name the pupil and the half-year. A general loading error or the
            // bare card ID would not tell the user which card is meant, so both are ruled out.
            QVERIFY2(text.contains(QStringLiteral("Albers, Anna, 1. Halbjahr 2023/2024")) &&
                         text.contains(QStringLiteral("an einem anderen Arbeitsplatz gel\u00F6scht")) &&
                         !text.contains(QStringLiteral("Fehler beim Laden")) &&
                         !text.contains(QStringLiteral("Zeugnis %1").arg(f.z3)),
                     qPrintable(text));
            return;
        }
        if (fall == QLatin1String("sperren"))
            b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), f.anna}});
        else
            QVERIFY(SchuelerLoeschenWennFrei(*b, f.anna));
        // From here on the pupil row is locked or deleted, while the card itself has no lock of
        // its own.
        auto *nv = w.findChild<QCheckBox *>(QStringLiteral("cbNV"));
        nv->click();
        // The box goes back to its old state, so that it does not show a mark that was never
        // stored.
        QVERIFY(!nv->isChecked());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
        QVERIFY(presenter().last().content.contains(fall == QLatin1String("sperren") ? QStringLiteral("gesperrt")
                                                                                      : QStringLiteral("gel\u00F6scht")));
        // With the row gone there is no value to read. It only remains to see that the refused
        // write did not create the pupil again.
        if (fall == QLatin1String("loeschen")) {
            QCOMPARE(f.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), anna), 0);
            return;
        }
        QVERIFY(!f.s.value(QStringLiteral("SELECT NV FROM Schueler WHERE ID=:I"), anna).toBool());
        // Cleared so that the count below covers the certificate only.
        presenter().clear();
        auto *abschluss = w.findChild<QComboBox *>(QStringLiteral("cbAbschluss"));
        abschluss->setCurrentIndex(1);
        emit abschluss->activated(1);
        // The choice is taken back to the empty entry, in step with the pupil row.
        QCOMPARE(abschluss->currentIndex(), 0);
        // One message, although the certificate would have gone to both the pupil row and the
        // card.
        QCOMPARE(presenter().messageCount(), 1);
        QVERIFY(f.s.value(QStringLiteral("SELECT Abschluss FROM Schueler WHERE ID=:I"), anna).toString().isEmpty());
        // The card is not locked, yet it must not receive the certificate when the pupil row
        // refuses it. Otherwise the two would contradict each other.
        QCOMPARE(f.daten(f.z3), vorher);
    }

    // The server ends this machine's session while a grade is typed: saving says so in
    // one German sentence and offers "Neu verbinden"; connected again, the grade is
    // stored; declined, nothing is written and the grade stays in the grid.
    void verbindungUebersicht_data()
    {
        // The rows exist for the server engine only, because the test needs a session that the
        // server can end.
        QTest::addColumn<QString>("fall");
        for (const char *fall : {"neuVerbinden", "abbrechen"})
            QTest::newRow(qPrintable(QStringLiteral("zensurenuebersicht %1 postgres").arg(QLatin1String(fall))))
                << QString::fromLatin1(fall);
    }
    void verbindungUebersicht()
    {
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Fixture f(SchoolDatabase::Where::Server);
        const bool neu = fall == QLatin1String("neuVerbinden");
        // A session cannot be used to end itself and then go on, so a second one is needed. It
        // ends the session that the window and the fixture share.
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(f.s.db());
        TfrmZensurenuebersicht w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna});
        editieren(w.Grid(), 1, spalte("DE"), QStringLiteral("1"));
        sitzungBeenden(f.s.db(), *b);
        // The number of messages so far, so that the helper judges only those that come after it.
        const qsizetype vorher = presenter().shown().size();
        // The answer has to be set before saving, since the question appears inside btSaveClick().
        // Button 1 connects again, button 2 declines.
        presenter().answerButton(neu ? 1 : 2);
        w.btSaveClick();
        verbindungVerlorenGesagt(vorher);
        // After declining, the shared connection is still dead. It is opened again here for the
        // test's own reading below, not as part of what the window does.
        if (!f.s.db().database().isOpen() || !neu)
            f.s.db().reconnect();
        // Connected again, the typed 1 is stored. Declined, the 2 of the fixture remains.
        QCOMPARE(feldText(f.daten(f.z3), "Note_DE@zeugnis"), neu ? QStringLiteral("1") : QStringLiteral("2"));
        QCOMPARE(w.DataChanged(), !neu);
        // The typed grade stays visible in both cases: stored in the first, still waiting to be
        // saved in the second.
        QCOMPARE(w.Grid()->grid()->cell(1, spalte("DE")), QStringLiteral("1"));
    }

    // A card locked now, or locked by another machine after loading, is never written.
    void gesperrt_data() { addEngineRows(); }
    void gesperrt()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const QByteArray vorher = f.daten(f.z3);
        {
            // The block closes this window before the card is compared, so a write made on closing
            // would be noticed too.
            TfrmZensurenuebersicht w(f.s.db());
            w.Vorbereiten(f.anna, {f.anna});
            editieren(w.Grid(), 1, spalte("DE"), QStringLiteral("1"));
            // Locked after typing, so the edit itself was still allowed and the refusal has to
            // come from the save.
            f.sperren("Zeugnisse", f.z3, true);
            w.btSaveClick();
            QVERIFY(presenter().last().content.contains(QStringLiteral("gesperrt")) ||
                    presenter().last().instruction.contains(QStringLiteral("gesperrt")));
            QVERIFY(w.DataChanged());
            // Shows the pupil again, and with it the lock that was set in the meantime.
            w.SchuelerZeigen();
            ui::StringGridModel *m = w.Grid()->grid();
            QVERIFY(!m->isCellEditable(1, spalte("DE")));
            QVERIFY(!w.findChild<QCheckBox *>(QStringLiteral("cbNV"))->isEnabled());
            QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btSave"))->isEnabled());
            // A second symbol joins the one for the current card.
            QCOMPARE(m->cellColors(1, 1, false).symbols.size(), 2);
        }
        QCOMPARE(f.daten(f.z3), vorher);
        // A locked pupil: nothing editable either, even on an unlocked card.
        f.sperren("Zeugnisse", f.z3, false);
        f.sperren("Schueler", f.anna, true);
        TfrmZensurenuebersicht w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna});
        // The card is unlocked at this point, so it is the pupil's lock alone that closes the
        // cell.
        QVERIFY(!w.Grid()->grid()->isCellEditable(1, spalte("DE")));
        QVERIFY(!w.findChild<QComboBox *>(QStringLiteral("cbAbschluss"))->isEnabled());
    }

    // PageDown and PageUp step through the list given; the save question guards the step.
    void blaettern_data() { addEngineRows(); }
    void blaettern()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZensurenuebersicht w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna, f.ben, f.cem});
        // The window is really shown and activated because keys are sent to it, and because
        // isVisible() is false for any child of a hidden window.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Anna is the first in the list, so there is no one to step back to.
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btPrior"))->isVisible());
        // The key goes to the grid, which would normally scroll by a page with it. The window has
        // to take it for the step to the next pupil.
        QTest::keyClick(w.Grid(), Qt::Key_PageDown);
        QCOMPARE(w.SchuelerID(), f.ben);
        QCOMPARE(w.Grid()->grid()->cell(1, spalte("DE")), QStringLiteral("5"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbName"))->text(), QStringLiteral("Brandt, Ben    7a"));
        // Ben has no photo: none is shown, certainly not Anna's.
        QVERIFY(!w.findChild<QLabel *>(QStringLiteral("Bild"))->isVisible());
        // An edit, then the question closed without an answer: no step, the edit stays.
        editieren(w.Grid(), 1, spalte("DE"), QStringLiteral("4"));
        // Set before the step, because the question opens inside Naechster(). Rejected stands for
        // closing it without choosing a button.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        w.Naechster();
        QCOMPARE(w.SchuelerID(), f.ben);
        QVERIFY(w.DataChanged());
        QCOMPARE(w.Grid()->grid()->cell(1, spalte("DE")), QStringLiteral("4"));
        // "Nicht speichern" lets the edit go.
        presenter().answerDialog([](QDialog *d) {
            // Presses the dialog's real button and passes on the result that the button set, so
            // the dialog's own wiring is tested as well. "bt0" is the button for not saving.
            d->findChild<QPushButton *>(QStringLiteral("bt0"))->click();
            return d->result();
        });
        QTest::keyClick(w.Grid(), Qt::Key_PageUp);
        QCOMPARE(w.SchuelerID(), f.anna);
        // Ben's typed 4 was dropped and his stored 5 is unchanged.
        QCOMPARE(feldText(f.daten(f.zBen), "Note_DE@zeugnis"), QStringLiteral("5"));
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("Bild"))->isVisible());
        // Opened from the report-card window: no stepping.
        TfrmZensurenuebersicht z(f.s.db());
        z.AlsZeugnisUebersicht();
        z.Vorbereiten(f.anna, {f.anna, f.ben});
        z.Naechster();
        QCOMPARE(z.SchuelerID(), f.anna);
        // This window is never shown, so isVisible() would be false in any case. isVisibleTo()
        // tells whether the button would appear together with the window.
        QVERIFY(!z.findChild<QPushButton *>(QStringLiteral("btNext"))->isVisibleTo(&z));
        w.close();
    }

    // The presentation shows the current card's "Note_DE" and the pupil's photo.
    void praesentation_data() { addEngineRows(); }
    void praesentation()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        // Without a template chosen by the user, the presentation falls back to the built-in
        // Musterformular, whose object names are used below.
        UserSettings.FormularBMNoten.clear();
        TfrmZensurenuebersicht w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna, f.ben});
        w.resize(1200, 800);
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("pcMain"));
        tabs->setCurrentIndex(2);
        TZensurenPraesentation *p = w.Praesentation();
        QCOMPARE(p->VorlageName(), TZensurenPraesentation::Musterformular);
        // Held as a reference: after the step to Ben at the end, the same name gives his page.
        const report::PreparedReport &seiten = p->Bericht().prepared();
        QCOMPARE(seiten.pages.size(), 1);
        // Finds an object on the first page by its name, looking at the current page on each call.
        // A name that does not exist gives an empty object, so the text comparisons below fail
        // instead of crashing.
        auto objekt = [&](const char *name) {
            for (const report::PreparedObject &o : seiten.pages.first().objects)
                if (o.name == QLatin1String(name))
                    return o;
            return report::PreparedObject();
        };
        QCOMPARE(objekt("NoteDE").text, QStringLiteral("2"));
        QCOMPARE(objekt("NoteMA").text, QStringLiteral("3"));
        QCOMPARE(objekt("MemoName").text, QStringLiteral("Albers, Anna"));
        // The same (2 + 3 + 4 + 1) / 4 as in the grid's "(D)" column.
        QCOMPARE(objekt("MemoDurchschnitt").text, QStringLiteral("2,5"));
        // The pixel lies inside the single-coloured photo, so its position does not matter as long
        // as the picture is drawn there.
        QCOMPARE(objekt("Foto").image.pixelColor(5, 5), QColor(0xCC, 0x22, 0x22));
        // The header's wording, the unexcused days and the conduct text of the card.
        QCOMPARE(objekt("MemoHalbjahr").text, QStringLiteral("Schuljahr 2023/2024 – 1. Halbjahr"));
        // Only the ending is fixed, and the unit must not appear twice. The number in front of it
        // is left open.
        QVERIFY2(objekt("MemoKlasse").text.endsWith(QStringLiteral(" Jahre)")) &&
                     !objekt("MemoKlasse").text.contains(QStringLiteral("Jahre Jahre")),
                 qPrintable(objekt("MemoKlasse").text));
        // The 0 comes from "FTG" and the 1 from "FTGUE". The grid hides a zero, the presentation
        // prints it.
        QVERIFY2(objekt("MemoFehltage").text.startsWith(QStringLiteral("0  (unentschuldigt: 1)")),
                 qPrintable(objekt("MemoFehltage").text));
        QCOMPARE(objekt("MemoAV").text, kFleissig);
        QCOMPARE(objekt("NoteSU").text, QStringLiteral("1"));
        // The tab has no caption; its tooltip says what it shows.
        QVERIFY(tabs->tabText(2).isEmpty());
        QCOMPARE(tabs->tabToolTip(2), QStringLiteral("Bildschirmpräsentation für die Zensurenkonferenz"));
        shot(&w, "praesentation");
        // Zoom 100 % is kept for the run only when closed with "Schließen".
        p->setBeamerZoom(100);
        QCOMPARE(p->Vorschau()->zoomMode(), report::PreviewWidget::Percent);
        // This zoom is a global, so it is set back here and later tests start without it.
        gZensurenuebersichtBeamerZoom = 0;
        // The next pupil without photo shows none.
        w.Naechster();
        QCOMPARE(w.SchuelerID(), f.ben);
        QVERIFY(objekt("Foto").image.isNull());
        QCOMPARE(objekt("NoteDE").text, QStringLiteral("5"));
    }

    // One row for each kind of expression a template may contain. "beantwortet" says whether the
    // function recognises it. If not, the value passed in has to stay as it was, which the text
    // "alt" makes visible.
    void variablen_data()
    {
        QTest::addColumn<QString>("ausdruck");
        QTest::addColumn<bool>("beantwortet");
        QTest::addColumn<QString>("wert");
        QTest::newRow("Zeugnis field") << "Zeugnis.Note_DE" << true << "2";
        // (2 + 3) / 2, as only the listed subjects count.
        QTest::newRow("subject list") << "Zeugnis.Notendurchschnitt(DE,MA)" << true << "2,5";
        // All three grades: (2 + 3 + 2) / 3 = 2,33, shown as 2,3.
        QTest::newRow("average") << "Zeugnis.Notendurchschnitt" << true << "2,3";
        QTest::newRow("count 3") << "Zeugnis.NotenAnzahl3" << true << "1";
        // No grade is a 5, and a count of zero prints as nothing instead of "0".
        QTest::newRow("count none") << "Zeugnis.NotenAnzahl5" << true << "";
        // A field the card does not have still counts as answered, with an empty text. This
        // differs from a wholly unknown name, which is left to others.
        QTest::newRow("missing field") << "Zeugnis.Text_Bemerkungen" << true << "";
        // The selection holds 3 here, which stands for both half-years.
        QTest::newRow("half-year 1+2") << "Auswahl.Halbjahr" << true << "1+2";
        QTest::newRow("class any case") << "auswahl.klasse" << true << "7a";
        QTest::newRow("class name case") << "Auswahl.KLASSE" << true << "7a";
        // The group "Schueler" has to be written exactly so, whereas "auswahl" and "datum" are
        // accepted in lower case.
        QTest::newRow("pupil group exact") << "schueler.Name" << false << "alt";
        QTest::newRow("pupil") << "Schueler.Name" << true << "Albers";
        QTest::newRow("date") << "datum" << true << "15.05.2024";
        QTest::newRow("other") << "Unbekannt" << false << "alt";
    }
    void variablen()
    {
        QFETCH(QString, ausdruck);
        QFETCH(bool, beantwortet);
        QFETCH(QString, wert);
        PupilsDB schule; // the program's globals, the grade formatter among them
        TFormularDaten d;
        d.AddData(QStringLiteral("Note_DE"), QStringLiteral("2"));
        d.AddData(QStringLiteral("Note_MA"), QStringLiteral("3"));
        d.AddData(QStringLiteral("Note_SU"), QStringLiteral("2"));
        TZLSchueler s;
        s.Name = QStringLiteral("Albers");
        TPrintSelection auswahl;
        auswahl.Halbjahr = 3;
        auswahl.Klasse = QStringLiteral("7a");
        // Holds pointers to the objects above and does not own them, so they have to live until
        // the call below is done.
        TPraesentationsDaten daten;
        daten.Zeugnis = &d;
        daten.Schueler = &s;
        daten.Auswahl = &auswahl;
        // A fixed day, so that the "date" row does not depend on when the test runs.
        daten.Heute = QDate(2024, 5, 15);
        gZeugnisnoten->DNotenFormat = 1;
        QVariant v = QStringLiteral("alt");
        QCOMPARE(PraesentationsWert(ausdruck, daten, v), beantwortet);
        // Formats the value as the report does before comparing, which turns the date into
        // "15.05.2024" and a number into its text.
        QCOMPARE(report::Report::formatValue(v), wert);
    }

    // Grades as stored, oldest first, with the expected average and one colour per half-year.
    void entwicklung_data()
    {
        QTest::addColumn<QStringList>("eintraege");
        QTest::addColumn<QString>("fach");
        QTest::addColumn<QString>("schnitt");
        QTest::addColumn<QStringList>("farben");
        // "NE" is no grade: (2 + 4) / 2 = 3,0 leaves it out, and it gets blue.
        QTest::newRow("2 4 NE") << QStringList{"2", "4", "NE"} << "DE" << "3,0"
                                << QStringList{"#008000", "#ffff00", "#0000ff"};
        // The "3-" counts as 3, which gives 2,5. Grades 3 and 4 share the yellow.
        QTest::newRow("2 3- NE") << QStringList{"2", "3-", "NE"} << "DE" << "2,5"
                                 << QStringList{"#008000", "#ffff00", "#0000ff"};
        QTest::newRow("5 6") << QStringList{"5", "6"} << "DE" << "5,5" << QStringList{"#ff0000", "#ff0000"};
        // The cards have no such field, so nothing can be read: the average is empty and both
        // half-years are blue, although "DE" holds grades.
        QTest::newRow("subject name column") << QStringList{"2", "4"} << "F-WPF1" << "" << QStringList{"#0000ff", "#0000ff"};
    }
    void entwicklung()
    {
        QFETCH(QStringList, eintraege);
        QFETCH(QString, fach);
        QFETCH(QString, schnitt);
        QFETCH(QStringList, farben);
        PupilsDB s;
        const int sid = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        // School year and half-year for each position in eintraege, so a row may have at most
        // three entries.
        const QStringList halbjahre{"2022/2023|1", "2022/2023|2", "2023/2024|1"};
        // Inserted newest first: the list is still oldest first.
        for (int i = int(eintraege.size()) - 1; i >= 0; --i) {
            const QStringList hj = halbjahre.at(i).split(u'|');
            s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, "
                                         "Zeugnisdaten, Klasse) VALUES (:P, :SJ, :HJ, 'KVZ', 'T.kvz', :D, '7a')"),
                          {{QStringLiteral("P"), sid}, {QStringLiteral("SJ"), hj.at(0)}, {QStringLiteral("HJ"), hj.at(1).toInt()},
                           {QStringLiteral("D"), karte({{QStringLiteral("Note_DE@zeugnis"), eintraege.at(i)}})}});
        }
        const TZensurenentwicklung e = ZensurenentwicklungLesen(s.db(), sid, fach);
        // Every card gives an entry, even when it holds nothing for the subject.
        QCOMPARE(e.Eintraege.size(), eintraege.size());
        for (int i = 0; i < eintraege.size(); ++i) {
            QCOMPARE(e.Eintraege.at(i).Zeugnis, halbjahre.at(i).split(u'|').join(u'-'));
            // For a subject other than "DE" the text is empty, since the cards carry only a German
            // grade.
            QCOMPARE(e.Eintraege.at(i).Eintrag, fach == QLatin1String("DE") ? eintraege.at(i) : QString());
            QCOMPARE(EntwicklungsFarbe(e.Eintraege.at(i).Note).name(), farben.at(i));
        }
        QCOMPARE(e.Durchschnitt(), schnitt);
    }

    // The window: rows, colours, the chart and the class spread over the grade table's current rows.
    void entwicklungFenster()
    {
        PupilsDB s;
        const int sid = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        // Counts the cards: 1 and 2 are the halves of 2022/2023, and 3 becomes the first half of
        // 2023/2024.
        int hj = 1;
        for (const char *note : {"2", "4", "NE"}) {
            s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, "
                                         "Zeugnisdaten, Klasse) VALUES (:P, :SJ, :HJ, 'KVZ', 'T.kvz', :D, '7a')"),
                          {{QStringLiteral("P"), sid}, {QStringLiteral("SJ"), hj <= 2 ? QStringLiteral("2022/2023") : QStringLiteral("2023/2024")},
                           {QStringLiteral("HJ"), hj <= 2 ? hj : 1},
                           {QStringLiteral("D"), karte({{QStringLiteral("Note_DE@zeugnis"), QLatin1String(note)}})}});
            ++hj;
        }
        // A grade table: current rows (mark 1) and the previous half-year's rows between them.
        ui::StringGridModel tabelle;
        // Eight rows and seven columns: the header and seven pupils' rows, with the subject in the
        // last column, 6.
        tabelle.setGridSize(8, 7);
        tabelle.setCell(0, 6, QStringLiteral("DE"));
        const QStringList de{"2", "3", "2", "4", "\u00A4", "de", "2"};
        for (int r = 1; r <= 7; ++r) {
            tabelle.setCell(r, 6, de.at(r - 1));
            // Row 2, which holds the 3, is marked as not current, so that grade must be missing
            // from the class spread below.
            tabelle.setMarkValue(r, 0, r == 2 ? 0 : TZensurentabelle::AktuelleZeile);
        }
        TfrmZensurenentwicklung w(s.db());
        w.Vorbereiten(&tabelle, sid, QStringLiteral("DE"));
        QCOMPARE(w.Fach(), QStringLiteral("DE"));
        auto *sg = w.findChild<ui::StringGrid *>(QStringLiteral("sg"));
        // The header and one row for each of the three cards.
        QCOMPARE(sg->grid()->gridRows(), 4);
        QCOMPARE(sg->grid()->cell(3, 1), QStringLiteral("NE"));
        QCOMPARE(sg->grid()->cellColors(2, 1, false).background, QColor(0xFF, 0xFF, 0x00));
        // In the grid "NE" keeps the normal background, although EntwicklungsFarbe() gives blue
        // for it.
        QVERIFY(!sg->grid()->cellColors(3, 1, false).background.isValid());
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbDurchschnittsnote"))->text(), QStringLiteral("3,0"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbD"))->text(), QStringLiteral("Durchschnitt"));
        auto *chart = w.findChild<QChartView *>(QStringLiteral("chartZG"));
        // Asked relative to the window, because the window itself is never shown in this test.
        QVERIFY(chart->isVisibleTo(&w));
        auto *reihe = qobject_cast<QStackedBarSeries *>(chart->chart()->series().value(0));
        QVERIFY(reihe);
        // One bar set for each colour. Every half-year has a value in each set, which is its grade
        // in the set of its own colour and 0 in the others, so the stacked bar appears in one
        // colour and as high as the grade.
        QCOMPARE(reihe->barSets().size(), 4);
        QCOMPARE(reihe->barSets().at(0)->at(0), 2.0); // green: 2
        QCOMPARE(reihe->barSets().at(1)->at(1), 4.0); // yellow: 4
        QCOMPARE(reihe->barSets().at(0)->at(1), 0.0);
        // Spread of "DE" over the current rows (2, 2, 4, "¤", "de" and the 2 below): case folded, sorted.
        auto *fach = w.findChild<ui::StringGrid *>(QStringLiteral("sgFach"));
        QStringList zeilen;
        for (int r = 1; r < fach->grid()->gridRows(); ++r)
            zeilen << fach->grid()->cell(r, 0) + QLatin1Char('=') + fach->grid()->cell(r, 1);
        // The 2 occurs in rows 1, 3 and 7. The 3 of row 2 is missing, and the sign for a field
        // that does not exist comes last.
        QCOMPARE(zeilen, (QStringList{"2=3 x", "4=1 x", "de=1 x", kL + QStringLiteral("=1 x")}));
        w.resize(900, 480);
        shot(&w, "zensurenentwicklung");
        // "F-WPF1": nothing to read, no average, no chart.
        tabelle.setCell(0, 5, QStringLiteral("F-WPF1"));
        // The same window is filled a second time, so what was shown for "DE" has to disappear:
        // the chart is hidden and the average label emptied.
        w.Vorbereiten(&tabelle, sid, QStringLiteral("F-WPF1"));
        QVERIFY(!chart->isVisibleTo(&w));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbDurchschnittsnote"))->text(), QString());
        // The row for the half-year is still there, only its grade is empty.
        QCOMPARE(sg->grid()->cell(1, 1), QString());
    }
};

// The test class is declared in this source file and has Q_OBJECT, so its generated code has to be
// included at the end, after the class is complete.
KV_TEST_MAIN(TestZensurenuebersicht)
#include "tst_zensurenuebersicht.moc"
