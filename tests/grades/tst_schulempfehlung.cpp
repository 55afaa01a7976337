// The recommendation window on both engines: the decision boxes written with
// bound values when the pupil changes, the justification with short codes, quick
// buttons and the saving question, the grades page with its means and colours,
// and the class-wide entry of year and dates.

#include "core/Progini.h"
#include "core/ZLProg.h"
#include "grades/ZLNotenSpalten.h"
#include "grades/ZLSchulempfehlung.h"
#include "grades/fSchuelerdatenSLEUpdate.h"
#include "grades/fSchulempfehlung.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLTextbau.h"
#include "support/ScriptedPresenter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextCursor>

using namespace kvtest;

namespace {
// The zensuren test expects this sentence to appear as "B" in the "[AV]" column while
// AVSVStufenFormat is 3, so changing its wording can break that check.
const QString kAV = QStringLiteral("Das Arbeitsverhalten entspricht den Erwartungen in vollem Umfang.");

// Writes one paragraph with one field for each map entry. QMap iterates in key order, so the
// fields follow the sorted keys and not the order in which a test lists them.
QByteArray karte(const QMap<QString, QString> &werte)
{
    wp::Document doc;
    wp::Builder b(doc);
    for (auto it = werte.cbegin(); it != werte.cend(); ++it)
        b.field(it.key(), it.value()).paragraph();
    return wp::save(doc);
}

// Picks the engine for the current data row. The tests call it after KV_ENGINE_ROW() and hand the
// result to their Fixture.
SchoolDatabase::Where where()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

// Searches the whole widget tree by object name. A missing widget ends the test program through
// qFatal instead of failing one check, so callers can use the result without testing for null.
template <typename T> T *kind(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

// Does nothing unless KV_SHOTS names a folder. That folder has to exist already, because saving a
// pixmap does not create directories.
void shot(QWidget *w, const char *name)
{
    const QString folder = qEnvironmentVariable("KV_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Turns a subject key into its grid column. The key must match an entry of Spalten exactly:
// indexOf() gives -1 for an unknown one, which would point to the column just before the first
// subject.
int spalte(const char *key)
{
    return TSLEZensuren::ErsteFachSpalte + int(TSLEZensuren::Spalten.indexOf(QLatin1String(key)));
}

// Class 4a: Anna with two report cards (the older one second in the table), Ben
// with none; Cem in 4b.
struct Fixture {
    PupilsDB s;
    int anna, ben, cem;
    // The settings below are globals that outlive a test, so each Fixture sets them again. A test
    // may therefore change them without putting them back for the next test that builds a Fixture.
    explicit Fixture(SchoolDatabase::Where w) : s(w)
    {
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gSchule->Gruppenbezeichnung = QStringLiteral("Klasse");
        // The means expected in zensuren, such as "2,5" and "3,7", hold for this pair of settings.
        gZeugnisnoten->DNotenFormat = 1;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        UserSettings.ZTBNotenstufenFarbe = true;
        UserSettings.ZTBZensurensprung = true;
        DatabaseSettings.AVSVStufenFormat = 3;
        gProg->ReadOnly = false;
        // Empties the table so that only modules added through modul() can be found. The
        // begruendung test needs this to get the "no module" message for HS.
        s.db().exec(QStringLiteral("DELETE FROM Textbausteine"));
        // Must equal the SammlungID that modul() writes, which is 1.
        gTextbausteine->ASammlungID = 1;
        // Anna's date has to come through both the single and the class-wide entry unchanged, and
        // her leaving school must turn up in the window's school list.
        anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"),
                       {{QStringLiteral("Geschlecht"), QStringLiteral("W")},
                        {QStringLiteral("SchulempfehlungTRDatum"), QDate(2024, 11, 20)},
                        {QStringLiteral("Abgangschule"), QStringLiteral("Gymnasium Nord")}});
        ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4a"));
        // The preset year shows the reach of the class-wide entry: it must survive a run for 4a
        // and be cleared by a run for "<ALLE>".
        cem = s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("4b"),
                      {{QStringLiteral("SchulempfehlungSJ"), QStringLiteral("2023/2024")}});
        // The newer card goes in first, so the row order checked in zensuren can't come from
        // insertion order. Its grades 2, 4- and 5 give the average 3,7.
        zeugnis(anna, QStringLiteral("2024/2025"), 1,
                {{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2")},
                 {QStringLiteral("Note_MA@zeugnis"), QStringLiteral("4-")},
                 {QStringLiteral("Note_SU@zeugnis"), QStringLiteral("5")},
                 {QStringLiteral("Fach_HS@zeugnis"), QStringLiteral("Türkisch")},
                 {QStringLiteral("FTG@zeugnis"), QStringLiteral("2")},
                 {QStringLiteral("Text_Arbeitsverhalten@zeugnis"), kAV}});
        // Chosen against the newer card: mathematics falls from 2 to 4-, a jump of two grades, and
        // the "0" in SU must count as no grade at all.
        zeugnis(anna, QStringLiteral("2023/2024"), 2,
                {{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("3-")},
                 {QStringLiteral("Note_MA@zeugnis"), QStringLiteral("2")},
                 {QStringLiteral("Note_SU@zeugnis"), QStringLiteral("0")},
                 {QStringLiteral("FTG@zeugnis"), QStringLiteral("4")}});
    }
    // Inserts a report card whose fields are packed by karte(). Class, school form and level are
    // fixed to 4a, GS and 4 whatever pupil is passed, so a card for a pupil of another class would
    // need them as parameters.
    int zeugnis(int sid, const QString &sj, int hj, const QMap<QString, QString> &werte)
    {
        return int(s.db().insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, Zeugnisdaten, "
                           "Klasse, Schulform, Stufe) VALUES (:P, :SJ, :HJ, 'KVZ', 'Test.kvz', :D, '4a', 'GS', 4)"),
            {{QStringLiteral("P"), sid}, {QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj},
             {QStringLiteral("D"), karte(werte)}}));
    }
    // Adds a text module to collection 1 under the subject area SLE. The code is what a test types
    // before "#" or what a quick button looks up.
    void modul(const QString &code, const QString &text)
    {
        s.db().exec(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, KZ, Text, Fachbereich, Wertung) "
                                   "VALUES (1, 0, :KZ, :T, 'SLE', 0)"),
                    {{QStringLiteral("KZ"), code}, {QStringLiteral("T"), text}});
    }
    // The column name is put into the SQL text because identifiers can't be bound as values; only
    // the ID is bound. Pass column names as literals.
    QVariant spalteVon(int sid, const char *col)
    {
        return s.value(QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:I").arg(QLatin1String(col)),
                       {{QStringLiteral("I"), sid}});
    }
    // A NULL column becomes an invalid QDate, so a test can check for "no date" with isValid().
    QDate datumVon(int sid, const char *col)
    {
        const QVariant v = spalteVon(sid, col);
        return v.isNull() ? QDate() : v.toDate();
    }
    // Decodes the stored bytes explicitly as UTF-8, which makes the umlauts in the expected texts
    // a check of the encoding. A NULL column reads as an empty string.
    QString bericht(int sid) { return QString::fromUtf8(spalteVon(sid, "SchulempfehlungBericht").toByteArray()); }
};

// Sends real key presses, so the editor's key handling sees the "#" that triggers a replacement;
// setting the text directly would bypass it. toLatin1() yields 0 for characters outside Latin-1,
// so keep the typed text within that range.
void tippe(wp::Editor *e, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(e, c.toLatin1());
}
} // namespace

// The tests with a _data function run once for each engine row and build their own Fixture and
// window, so none depends on another's data. Replies to questions are queued with
// presenter().answerButton() before the action that asks, 1 to agree and 2 to decline, and the
// dialogs shown are read back from the presenter afterwards.
class TestSchulempfehlung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and data row, also after a failed one.
    void cleanup()
    {
        // The problems are copied before clear(), and the check comes last: QVERIFY2 leaves the
        // function on failure, and the resets must have happened by then or the next test would
        // inherit them.
        const QStringList problems = presenter().problems();
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void hilfsfunktionen()
    {
        // The list runs up to the school year that begins one year after the argument, so 2025
        // ends with "2026/2027".
        const QStringList jahre = SLESchuljahre(2025);
        QCOMPARE(jahre.first(), QStringLiteral("1999/2000"));
        QCOMPARE(jahre.last(), QStringLiteral("2026/2027"));
        QVERIFY(SLEFormularnameGueltig(QStringLiteral("F3b Schullaufbahnempfehlung.wdv")));
        // Parent folders, subfolders, backslashes, drive letters and blank names must all be
        // refused. The name is passed as the failure message to show which one got through.
        for (const char *name : {"../F3b.wdv", "Unterordner/F3b.wdv", "..\\x.wdv", "C:\\Vorlagen\\x.wdv", "", "  "})
            QVERIFY2(!SLEFormularnameGueltig(QString::fromLatin1(name)), name);
    }

    // Boxes and dates are written when the pupil changes; the window steps through the class.
    void felderUndBlaettern_data() { addEngineRows(); }
    void felderUndBlaettern()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmSchulempfehlung w(f.s.db());
        // The first argument is the pupil shown, the second the ordered list that Naechster() and
        // Vorheriger() step through.
        w.Vorbereiten(f.anna, {f.anna, f.ben});
        QCOMPARE(kind<QLabel>(w, "lbName")->text(), QStringLiteral("Albers, Anna   4a"));
        QCOMPARE(w.dbHJ_Dat->text(), QStringLiteral("20.11.2024"));
        // The window is never shown here, so isVisible() would be false for every child.
        // isHidden() tells whether the button itself was hidden.
        QVERIFY(w.btPrior->isHidden());
        QVERIFY(!w.btNext->isHidden());
        // The school list holds the schools named so far; the year list starts with "--".
        QVERIFY(w.dbEW_Schule->findText(QStringLiteral("Gymnasium Nord")) > 0);
        QCOMPARE(w.dbSLESchuljahr->itemText(0), QStringLiteral("--"));
        QCOMPARE(w.dbSLESchuljahr->itemText(1), QStringLiteral("1999/2000"));

        w.dbSLESchuljahr->setEditText(QStringLiteral("2024/2025"));
        w.dbEM_SF->setEditText(QStringLiteral("GY"));
        w.dbEM_Dat->setText(QStringLiteral("15.01.2025"));
        w.dbEW_Schule->setEditText(QStringLiteral("Gymnasium Süd"));
        w.dbAM_SF->setEditText(QStringLiteral("GY"));
        w.dbEG_Zeit->setText(QStringLiteral("14:30"));
        // A date that cannot be read is said and keeps the pupil.
        w.dbEG_Dat->setText(QStringLiteral("31.02.2025"));
        // February has no 31st, so the save must fail and the window must stay on Anna.
        w.Naechster();
        QCOMPARE(w.SchuelerID(), f.anna);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fehler beim Speichern der Daten"));
        // The recommendation GY was valid, yet it isn't stored either: one unreadable date holds
        // back the whole record.
        QVERIFY(f.spalteVon(f.anna, "Schulempfehlung").toString().isEmpty());
        // Only the date is corrected. The other boxes still hold their input, so the next step
        // writes all of it.
        w.dbEG_Dat->setText(QStringLiteral("20.01.2025"));
        w.Naechster();
        QCOMPARE(w.SchuelerID(), f.ben);
        QCOMPARE(f.spalteVon(f.anna, "SchulempfehlungSJ").toString(), QStringLiteral("2024/2025"));
        QCOMPARE(f.spalteVon(f.anna, "Schulempfehlung").toString(), QStringLiteral("GY"));
        QCOMPARE(f.datumVon(f.anna, "SchulempfehlungDatum"), QDate(2025, 1, 15));
        QCOMPARE(f.spalteVon(f.anna, "SchulempfehlungEWSchule").toString(), QStringLiteral("Gymnasium Süd"));
        QCOMPARE(f.datumVon(f.anna, "SchulempfehlungEGDatum"), QDate(2025, 1, 20));
        QCOMPARE(f.datumVon(f.anna, "SchulempfehlungTRDatum"), QDate(2024, 11, 20));
        QVERIFY(!w.btPrior->isHidden());
        QVERIFY(w.btNext->isHidden());
        // Ben has no recommendation, so an empty box shows that Anna's GY was not carried over.
        QCOMPARE(w.dbEM_SF->currentText(), QString());
        // Back to Anna: the stored values show again, the time as typed.
        w.Vorheriger();
        QCOMPARE(w.dbEM_SF->currentText(), QStringLiteral("GY"));
        QCOMPARE(w.dbEG_Zeit->text(), QStringLiteral("14:30"));
        QCOMPARE(w.dbEW_Schule->currentText(), QStringLiteral("Gymnasium Süd"));

        // A pupil found by the search outside the class is refused.
        QVERIFY(!w.GeheZu(f.cem));
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Der ausgewählte Schüler gehört nicht zu der im Hauptfenster ausgewählten Klasse."));
        QCOMPARE(w.SchuelerID(), f.anna);

        // Read-only: nothing is written and the editing buttons are off.
        gProg->ReadOnly = true;
        w.Vorbereiten(f.anna, {f.anna, f.ben});
        QVERIFY(!w.btTextbau->isEnabled());
        QVERIFY(!w.btDeleteBeurteilung->isEnabled());
        // The box is changed from code and the window moves on; the stored value must still be GY.
        w.dbEM_SF->setEditText(QStringLiteral("HS"));
        w.Naechster();
        QCOMPARE(f.spalteVon(f.anna, "Schulempfehlung").toString(), QStringLiteral("GY"));
    }

    // "#" short codes, F5, quick buttons, deleting, and the saving question.
    void begruendung_data() { addEngineRows(); }
    void begruendung()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        f.modul(QStringLiteral("RS"), QStringLiteral("<Schülervorname> soll die Realschule besuchen."));
        f.modul(QStringLiteral("lob"), QStringLiteral("arbeitet sorgfältig"));
        TfrmSchulempfehlung w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna, f.ben});
        wp::Editor *e = w.Editor();
        // Each code is replaced together with its "#". "vn" leaves a trailing space, so the next
        // code can follow directly, while the module "lob" adds none. That is why the unknown code
        // is typed with a leading space, which stays behind when "xyz#" is removed.
        tippe(e, QStringLiteral("vn#"));
        QCOMPARE(e->toPlainText(), QStringLiteral("Anna Albers "));
        tippe(e, QStringLiteral("lob#"));
        QCOMPARE(e->toPlainText(), QStringLiteral("Anna Albers arbeitet sorgfältig"));
        // A word that stands for nothing is only removed.
        tippe(e, QStringLiteral(" xyz#"));
        QCOMPARE(e->toPlainText(), QStringLiteral("Anna Albers arbeitet sorgfältig "));
        QTest::keyClick(e, Qt::Key_F5);
        QCOMPARE(e->toPlainText(), QStringLiteral("Anna Albers arbeitet sorgfältig Anna "));
        // Starts a new paragraph, which is why the module text is expected after a line break.
        QTest::keyClick(e, Qt::Key_Return);
        w.btTB_RS->click();
        QVERIFY(e->toPlainText().endsWith(QStringLiteral("\nAnna soll die Realschule besuchen.")));
        // Counts all signals since the start of the test. Exactly one may have come from the three
        // codes, F5 and the RS button together.
        QCOMPARE(presenter().shown(Shown::Signal).size(), 1);
        // Only RS and lob were added as modules, so this button finds nothing to insert.
        w.btTB_HS->click();
        QCOMPARE(presenter().last().content, QStringLiteral("Es existiert kein Textbaustein mit dem Kürzel HS"));

        // Bold typed in the editor is stored as plain text, as UTF-8.
        QTextCursor c = e->textCursor();
        c.select(QTextCursor::Document);
        QTextCharFormat fett;
        fett.setFontWeight(QFont::Bold);
        c.mergeCharFormat(fett);
        QVERIFY(e->isModified());
        // Queued first because Naechster() asks its question during the call.
        presenter().answerButton(1);
        w.Naechster();
        QCOMPARE(presenter().shown(Shown::Message).last().instruction,
                 QStringLiteral("Möchten Sie die Daten für Albers, Anna   4a speichern?"));
        // The space after the second "Anna" is kept, the paragraph break becomes a line feed, and
        // no trace of the bold remains.
        const QString gespeichert = QStringLiteral("Anna Albers arbeitet sorgfältig Anna \nAnna soll die Realschule besuchen.");
        QCOMPARE(f.bericht(f.anna), gespeichert);
        // "Nein" keeps the stored text.
        tippe(e, QStringLiteral("Ben"));
        presenter().answerButton(2);
        w.Vorheriger();
        QCOMPARE(f.bericht(f.ben), QString());
        QCOMPARE(e->toPlainText(), gespeichert);
        // Loading a pupil must leave the editor unmodified, or merely stepping on would raise the
        // saving question again.
        QVERIFY(!e->isModified());

        // Deleting asks first; older rich justifications still load as text.
        presenter().answerButton(1);
        w.btDeleteBeurteilung->click();
        QVERIFY(e->toPlainText().isEmpty());
        QVERIFY(e->isModified());
        // Deleting has marked the text as changed. Resetting the mark lets the step to Ben below
        // pass without a saving question, for which no answer is queued.
        e->setModified(false);
        // Written straight to the table while Anna is on screen, so the next step loads it fresh.
        // In the RTF, \'fc is the ü of "Begründung" and \b the bold that must vanish.
        f.s.db().exec(QStringLiteral("UPDATE Schueler SET SchulempfehlungBericht=:B WHERE ID=:I"),
                      {{QStringLiteral("B"), QByteArray("{\\rtf1\\ansi Alte {\\b Begr\\'fcndung}\\par}")},
                       {QStringLiteral("I"), f.ben}});
        w.Naechster();
        // Trimmed because the closing \par may leave an empty paragraph at the end.
        QCOMPARE(w.Editor()->toPlainText().trimmed(), QStringLiteral("Alte Begründung"));
        shot(&w, "schulempfehlung_text");
    }

    // Rows oldest first, "0" empty, the mean row, the averages and the colours.
    void zensuren_data() { addEngineRows(); }
    void zensuren()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmSchulempfehlung w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna, f.ben});
        w.pcMain->setCurrentWidget(w.tbsZensuren);
        const ui::StringGridModel *m = w.Grid()->grid();
        QCOMPARE(w.Zensuren().Anzahl(), 2);
        // One heading row, two report cards and the mean row.
        QCOMPARE(m->gridRows(), 4);
        QCOMPARE(m->gridCols(), 3 + 16 + 7);
        QCOMPARE(m->cell(1, TSLEZensuren::HalbjahrSpalte), QStringLiteral("2023/2024-2"));
        QCOMPARE(m->cell(2, TSLEZensuren::HalbjahrSpalte), QStringLiteral("2024/2025-1"));
        QCOMPARE(m->cell(2, TSLEZensuren::KlasseSpalte), QStringLiteral("4a"));
        // The older card holds "0" here. If it counted as a grade, the mean below would be 2,5
        // instead of 5,0.
        QCOMPARE(m->cell(1, spalte("SU")), QString());
        QCOMPARE(m->cell(2, spalte("F-HS")), QStringLiteral("Türkisch"));
        QCOMPARE(m->cell(2, spalte("[AV]")), QStringLiteral("B"));
        QCOMPARE(m->cell(3, TSLEZensuren::HalbjahrSpalte), QStringLiteral("Gesamtdurchschnitt"));
        QCOMPARE(m->cell(3, TSLEZensuren::KlasseSpalte), QStringLiteral("  ---"));
        // "2" and "3-" give 2,5; absences have no mean; an empty or missing cell is not counted.
        QCOMPARE(m->cell(3, spalte("DE")), QStringLiteral("2,5"));
        QCOMPARE(m->cell(3, spalte("SU")), QStringLiteral("5,0"));
        QCOMPARE(m->cell(3, spalte("FTG")), QString());
        QCOMPARE(m->cell(3, spalte("RE")), QString());
        // "D" of the newer card: 2, 4-, 5.
        const int d = w.Zensuren().ErsteDurchschnittsSpalte();
        QCOMPARE(m->cell(0, d), QStringLiteral("D"));
        QCOMPARE(m->cell(2, d), QStringLiteral("3,7"));
        // Unneeded columns get width 0 instead of being removed, so the column numbers stay the
        // same.
        QCOMPARE(w.Grid()->gridColumnWidth(d + 1), 0);
        QCOMPARE(w.Grid()->gridColumnWidth(TSLEZensuren::IDSpalte), 0);
        QVERIFY(w.Grid()->gridColumnWidth(d + 4) > 0);

        // Grade levels: "4-" is yellow like any 4; a jump of two grades above is fuchsia.
        QCOMPARE(m->cellColors(2, spalte("DE"), false).background, QColor(0x00, 0xFF, 0x00));
        QCOMPARE(m->cellColors(2, spalte("MA"), false).background, kZensurensprungFarbe);
        // No card stands above the first row, so there is no jump to mark and the 2 keeps its
        // plain green.
        QCOMPARE(m->cellColors(1, spalte("MA"), false).background, QColor(0x00, 0xFF, 0x00));
        // The cell above is empty, so the 5 shows its own red and not the jump colour.
        QCOMPARE(m->cellColors(2, spalte("SU"), false).background, QColor(0xFF, 0x00, 0x00));
        // This column holds absences, so its "2" must not be coloured like a grade.
        QCOMPARE(m->cellColors(2, spalte("FTG"), false).background, QColor(Qt::white));
        QCOMPARE(m->cellColors(2, d, false).background, QColor(0xD3, 0xD3, 0xD3));
        // The grid is not reloaded between these checks, so cellColors() must read the switches on
        // each call. Without the jump colour, "4-" falls back to yellow.
        UserSettings.ZTBZensurensprung = false;
        QCOMPARE(m->cellColors(2, spalte("MA"), false).background, QColor(0xFF, 0xFF, 0x00));
        UserSettings.ZTBNotenstufenFarbe = false;
        // With the level colours off, a 5 is marked by red text instead of a red background.
        QCOMPARE(m->cellColors(2, spalte("SU"), false).text, QColor(0xFF, 0x00, 0x00));
        QVERIFY(m->cellColors(2, spalte("DE"), false).background != QColor(0x00, 0xFF, 0x00));
        shot(&w, "schulempfehlung_zensuren");

        // A pupil without report cards: the hint, no grid, no pupil sheet.
        w.Naechster();
        QCOMPARE(w.Zensuren().Anzahl(), 0);
        QVERIFY(!w.lbKeinZeugnis->isHidden());
        QVERIFY(w.Grid()->isHidden());
        QVERIFY(w.btPrintSchuelerbogen->isHidden());
    }

    // The pupil sheet says when there is nothing to show; the seams decide the buttons.
    void schuelerbogen_data() { addEngineRows(); }
    void schuelerbogen()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        QList<int> gezeigt;
        TfrmSchulempfehlung::services().Schuelerbogen = [&gezeigt](QWidget *, int sid) { gezeigt << sid; };
        // Failed checks return early, so a guard resets the shared services. Otherwise a later
        // test could call a lambda that refers to a list which no longer exists.
        const auto weg = qScopeGuard([] { TfrmSchulempfehlung::services() = {}; });
        TfrmSchulempfehlung w(f.s.db());
        w.Vorbereiten(f.anna, {f.anna, f.ben});
        // No service is set for preview or notes at this point, so both buttons must be off.
        QVERIFY(!w.btPreview->isEnabled());
        QVERIFY(!w.btNotiz->isEnabled());
        w.Schuelerbogen();
        QCOMPARE(gezeigt, QList<int>{f.anna});
        w.Naechster();
        w.Schuelerbogen();
        // The list still holds Anna alone: for Ben, who has no report cards, the message replaces
        // the call.
        QCOMPARE(gezeigt, QList<int>{f.anna});
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Für diesen Schüler sind noch keine Zeugnisse vorhanden.<br>Es kann daher kein "
                                "Schülerbogen mit Zensurenübersicht erstellt werden."));
        // A template name that leaves its folder is refused.
        QString geoeffnet;
        TfrmSchulempfehlung::services().Vorschau = [&geoeffnet](QWidget *, const QString &name) { geoeffnet = name; };
        // Prepared again now that the preview service is set. The button was disabled before, and
        // click() on a disabled button does nothing.
        w.Vorbereiten(f.anna, {f.anna});
        const QString vorher = UserSettings.Auswahlformular;
        UserSettings.Auswahlformular = QStringLiteral("../../geheim.wdv");
        w.btPreview->click();
        QVERIFY(geoeffnet.isEmpty());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular nicht gefunden"));
        UserSettings.Auswahlformular = vorher;
        // The same button with the earlier name reaches the service, so the refusal above was due
        // to the name alone.
        w.btPreview->click();
        QCOMPARE(geoeffnet, vorher);
    }

    // The class-wide entry: only valid dates are written, the empty year clears, "<alle>" is every pupil.
    void klassenweit_data() { addEngineRows(); }
    void klassenweit()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmSchuelerdatenSLEUpdate d(f.s.db());
        d.Vorbereiten(QStringLiteral("4a"));
        QCOMPARE(d.lbKlasse->text(), QStringLiteral("Klasse 4a"));
        QCOMPARE(d.cbSchuljahr->itemText(0), QString());
        QCOMPARE(d.cbSchuljahr->currentText(), QStringLiteral("2024/2025"));
        d.eDatumKonferenz->setText(QStringLiteral("15.01.2025"));
        // An unreadable date stops before the question.
        d.eDatumElterngespraech->setText(QStringLiteral("morgen"));
        // No answer is queued here because the date check has to stop the run before it asks
        // anything.
        QVERIFY(!d.Ausfuehren());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Ungültiges Datum"));
        d.eDatumElterngespraech->clear();
        // Declines the question. The number of affected pupils, Anna and Ben, is already in its
        // text, yet nothing may have been written.
        presenter().answerButton(2);
        QVERIFY(!d.Ausfuehren());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Klasse 4a: Schülerdaten ändern?"));
        QVERIFY(presenter().last().content.endsWith(QStringLiteral("Betroffene Schüler: 2")));
        QVERIFY(f.spalteVon(f.anna, "SchulempfehlungSJ").toString().isEmpty());
        presenter().answerButton(1);
        QVERIFY(d.Ausfuehren());
        for (int sid : {f.anna, f.ben}) {
            QCOMPARE(f.spalteVon(sid, "SchulempfehlungSJ").toString(), QStringLiteral("2024/2025"));
            QCOMPARE(f.datumVon(sid, "SchulempfehlungDatum"), QDate(2025, 1, 15));
        }
        // This date was not filled in for the class, so Anna's own value must stay and not be
        // overwritten with an empty one.
        QCOMPARE(f.datumVon(f.anna, "SchulempfehlungTRDatum"), QDate(2024, 11, 20));
        QVERIFY(!f.datumVon(f.ben, "SchulempfehlungEGDatum").isValid());
        QCOMPARE(f.spalteVon(f.cem, "SchulempfehlungSJ").toString(), QStringLiteral("2023/2024"));

        // The empty year clears it; "<ALLE>" reaches every pupil.
        d.Vorbereiten(QStringLiteral("<ALLE>"));
        // Entry 0 is the empty year. Unlike an empty date box, which leaves the column alone, it
        // is written and clears the stored year.
        d.cbSchuljahr->setCurrentIndex(0);
        presenter().answerButton(1);
        QVERIFY(d.Ausfuehren());
        QVERIFY(presenter().last().content.endsWith(QStringLiteral("Betroffene Schüler: 3")));
        // In SQL a NULL year does not match <>'' either, so the count is 0 whether clearing stores
        // NULL or an empty string.
        QCOMPARE(f.s.count(QStringLiteral("Schueler"), QStringLiteral("SchulempfehlungSJ<>''")), 0);
        QCOMPARE(f.datumVon(f.ben, "SchulempfehlungDatum"), QDate(2025, 1, 15));

        // Read-only is refused before anything else.
        gProg->ReadOnly = true;
        // No answer is queued, because the refusal must come before the question.
        QVERIFY(!d.Ausfuehren());
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included below,
// after the class definition.
KV_TEST_MAIN(TestSchulempfehlung)
#include "tst_schulempfehlung.moc"
