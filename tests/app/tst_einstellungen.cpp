// The settings dialog: pages, "Standardwerte", saving in one transaction, the
// administrator password, the background picture, the learning-field list.

#include "app/fEinstellungen.h"
#include "app/fZLTextFileEditor.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "reportcards/fFormularAuswahl.h"
#include "reportcards/fZeugniskopf.h"
#include "support/SchoolDatabase.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableWidget>

using kvtest::SchoolDatabase;

namespace {

// Ends the whole test program when no widget has this name and type, so callers can use the result
// without a null check. A renamed widget therefore shows up by name at once, not as a crash later.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("missing %s", name);
    return found;
}

// Answers the administrator-password prompt.
void answerPassword(const QString &typed)
{
    // The text is captured by value, because the callback runs after this function has returned.
    // Call this before the window is executed: the prompt comes up ahead of the window, so its
    // answer has to be first in the queue.
    kvtest::presenter().answerDialog([typed](QDialog *dialog) {
        child<QLineEdit>(dialog, "ePW")->setText(typed);
        child<QPushButton>(dialog, "btOK")->click();
        return dialog->result();
    });
}

// Runs the window and presses a button in it after an optional step; then
// queues the answers the step needs.
bool run(TfrmEinstellungen &window, const char *button, std::function<void(QDialog *)> step = {},
         std::function<void()> answers = {})
{
    // Queued before the extra answers, so the settings window takes the first dialog answer and
    // whatever the step opens takes the later ones. The button name is kept as a bare pointer,
    // which is fine for the string literals passed here.
    kvtest::presenter().answerDialog([button, step](QDialog *dialog) {
        // Calling an empty std::function throws, so a run without a step has to skip it.
        if (step)
            step(dialog);
        child<QPushButton>(dialog, button)->click();
        return dialog->result();
    });
    if (answers)
        answers();
    // True means the window was confirmed and saved, false that it was cancelled; the tests check
    // this value directly.
    return window.execute();
}

void answerFirstButton()
{
    // Message boxes number their buttons from 1; this one confirms the question asked by
    // btStandardwerte.
    kvtest::presenter().answerButton(1);
}

// Makes the database refuse every write of one settings key.
void refuseSetting(db::Connection &c, const QString &key)
{
    // PostgreSQL keeps the trigger's code in a separate function, and one trigger can cover INSERT
    // and UPDATE. Returning NEW lets the other keys through, so the save gets under way and fails
    // at the chosen key.
    if (c.engine() == db::Engine::PostgreSQL) {
        c.exec(QStringLiteral("CREATE FUNCTION kv_refuse() RETURNS trigger AS $$ BEGIN IF NEW.name = '%1' THEN "
                              "RAISE EXCEPTION 'gesperrt'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                   .arg(key));
        c.exec(QStringLiteral("CREATE TRIGGER kein_schreiben BEFORE INSERT OR UPDATE ON Einstellungen "
                              "FOR EACH ROW EXECUTE FUNCTION kv_refuse()"));
        return;
    }
    // A SQLite trigger handles a single event, so two are created, kein_UPDATE and kein_INSERT.
    // RAISE(ABORT) undoes the current statement but leaves the transaction open, so earlier writes
    // of the same save vanish only if the program rolls back.
    for (const char *event : {"UPDATE", "INSERT"})
        c.exec(QStringLiteral("CREATE TRIGGER kein_%1 BEFORE %1 ON Einstellungen WHEN NEW.Name = '%2' "
                              "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END")
                   .arg(QLatin1String(event), key));
}

// Every value set here differs from the one standardValuesThenOK expects as default, such as 4
// against 1 for RahmenBreite, so a setting that was not reset is noticed. Memory alone is changed;
// nothing is stored. A setting added here needs its check there.
void setNonDefaults()
{
    DatabaseSettings.Datumsformat = QStringLiteral("d.m.yy");
    DatabaseSettings.AVSVStufenFormat = 1;
    DatabaseSettings.DatenaustauschAUS = true;
    DatabaseSettings.SchuelerRO = true;
    UserSettings.RahmenBreite = 4;
    UserSettings.RahmenAbstand = 20;
    gProg->AutoUpdateCheck = false;
    SoundOn = false;
}

} // namespace

// The dialog works on global state (DatabaseSettings, UserSettings, gProg, gSchule, gZeugnis), so
// checking it afterwards shows what memory holds, not what was stored. Tests of saving therefore
// overwrite or clear the globals and load again, or read the key through gOptions. Each test
// function opens its own SchoolDatabase before it creates the window.
class TestEinstellungen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { kvtest::presenter().clear(); }
    void cleanup()
    {
        // Runs after every data row as well, so a problem noted by the presenter is reported for
        // the row that caused it.
        QVERIFY2(kvtest::presenter().problems().isEmpty(),
                 qPrintable(kvtest::presenter().problems().join('\n')));
    }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("recommendation") << "SLE"
                                        << "tbsSchulempfehlung";
        QTest::newRow("school") << "SCHULE"
                                << "tbsSchule";
        QTest::newRow("program") << "PROGRAMM"
                                 << "tbsProgramm";
        QTest::newRow("printing") << "Zeugnisdruck"
                                  << "tbsZeugnisdruck";
        // An empty or unknown page name is no error: both open the half-year page.
        QTest::newRow("empty") << ""
                               << "tbsHalbjahr";
        QTest::newRow("other") << "x"
                               << "tbsHalbjahr";
    }
    void pages()
    {
        QFETCH(QString, page);
        QFETCH(QString, shown);
        SchoolDatabase school;
        TfrmEinstellungen window;
        // The page is chosen without executing the window, so this covers just the mapping from
        // name to tab.
        window.SelectPage(page);
        QCOMPARE(child<QTabWidget>(&window, "pcEinstellungen")->currentWidget()->objectName(), shown);
    }

    void gridCellsNormalised_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // A date is rewritten with two-digit day and month: "1.2.2024" becomes "01.02.2024".
        QTest::newRow("date") << "sgTermine" << 0 << "1.2.2024"
                              << "01.02.2024";
        // Row 0 of the dates accepts dates alone, so other text is emptied; row 3 of the same grid
        // keeps free text. The rule hangs on the row number, and moving rows means changing these
        // numbers too.
        QTest::newRow("no date") << "sgTermine" << 0 << "abc"
                                 << "";
        QTest::newRow("free text") << "sgTermine" << 3 << "nach den Ferien"
                                   << "nach den Ferien";
        // An unreadable level falls back to the end of its range: 13 in row 15 for the upper
        // limit, 1 in row 14 for the lower one. A readable number is kept with the spaces around
        // it removed.
        QTest::newRow("level to") << "sgSchule" << 15 << "x"
                                  << "13";
        QTest::newRow("level from") << "sgSchule" << 14 << "x"
                                    << "1";
        QTest::newRow("level number") << "sgSchule" << 14 << " 5 "
                                      << "5";
    }
    void gridCellsNormalised()
    {
        QFETCH(QString, grid);
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        SchoolDatabase school;
        TfrmEinstellungen window;
        // The window is never executed here, so its fields are loaded by a direct call before a
        // cell is changed.
        window.LoadEinstellungen();
        auto *table = window.findChild<QTableWidget *>(grid);
        // QTableWidget reports the change while setText is still running, so the corrected text
        // can be read in the next statement.
        table->item(row, 1)->setText(typed);
        QCOMPARE(table->item(row, 1)->text(), kept);
    }

    void schoolGridEditors()
    {
        SchoolDatabase school;
        TfrmEinstellungen window;
        window.LoadEinstellungen();
        auto *grid = child<QTableWidget>(&window, "sgSchule");
        auto *delegate = grid->itemDelegateForColumn(1);
        QStyleOptionViewItem option;
        // The delegate is asked for an editor directly, without starting an edit in the table. The
        // unique_ptr owns the widget although the viewport is its parent; declared after the
        // window, it is destroyed first, so the widget is not deleted twice.
        std::unique_ptr<QWidget> level(
            delegate->createEditor(grid->viewport(), option, grid->model()->index(15, 1)));
        // Rows of the same column get different editors: a spin box for the level in row 15, a
        // combo box for the word in row 16.
        QVERIFY(qobject_cast<QSpinBox *>(level.get()));
        std::unique_ptr<QWidget> word(
            delegate->createEditor(grid->viewport(), option, grid->model()->index(16, 1)));
        auto *combo = qobject_cast<QComboBox *>(word.get());
        QVERIFY(combo);
        QCOMPARE(combo->itemText(2), QStringLiteral("Lerngruppe"));
        combo->setCurrentText(QStringLiteral("Gruppe"));
        // Writes the choice back the way the view does at the end of an edit; the cell is then
        // read to see that it arrived.
        delegate->setModelData(combo, grid->model(), grid->model()->index(16, 1));
        QCOMPARE(grid->item(16, 1)->text(), QStringLiteral("Gruppe"));
    }

    void emptyStateBlocksClosing()
    {
        SchoolDatabase school;
        TfrmEinstellungen window;
        bool stayedOpen = false;
        // The step clicks the cancel button itself while the state is empty and notes that the
        // window refused with a message. It then fills in a state again, because run clicks the
        // same button once more and that click has to get through.
        QVERIFY(!run(window, "btAbbrechen", [&stayedOpen](QDialog *dialog) {
            auto *state = child<QComboBox>(dialog, "cbBundesland");
            state->setCurrentText(QString());
            child<QPushButton>(dialog, "btAbbrechen")->click();
            stayedOpen = dialog->result() == 0 && kvtest::presenter().instructions() ==
                                                      QStringList{QStringLiteral("Daten unvollständig")};
            state->setCurrentText(QStringLiteral("NI"));
        }));
        QVERIFY(stayedOpen);
    }

    void schoolDataSaved()
    {
        SchoolDatabase school;
        TfrmEinstellungen window;
        QVERIFY(run(window, "btOK", [](QDialog *dialog) {
            auto *grid = child<QTableWidget>(dialog, "sgSchule");
            // Row 1 is the first line of the school name and row 6 the town; the checks after
            // loading rely on these row numbers.
            grid->item(1, 1)->setText(QStringLiteral("Grundschule am Park"));
            grid->item(6, 1)->setText(QStringLiteral("Dresden"));
            child<QComboBox>(dialog, "cbBundesland")->setCurrentText(QStringLiteral("SN"));
            child<QLineEdit>(dialog, "edZeugnisdatum")->setText(QStringLiteral("31.1.2025"));
            child<QLineEdit>(dialog, "edSLESchuleGY")->setText(QStringLiteral("Gymnasium Mitte"));
        }));
        // Confirming also carries the town and the issue date over to the current report card,
        // without a reload.
        QCOMPARE(gZeugnis->Ausstellungsort, QStringLiteral("Dresden"));
        QCOMPARE(gZeugnis->Ausstellungsdatum, QDate(2025, 1, 31));
        // Emptied first, so that the values compared below can only come from the database.
        gSchule->Clear();
        LoadSchuldaten();
        QCOMPARE(gSchule->schulname1, QStringLiteral("Grundschule am Park"));
        QCOMPARE(gSchule->bundesland, QStringLiteral("SN"));
        QCOMPARE(gSchule->SLESchuleGY, QStringLiteral("Gymnasium Mitte"));
        QCOMPARE(gSchule->DatZeugnisausgabe, QDate(2025, 1, 31));
    }

    // The school-name lines corrected in the report-card header editor opened from
    // here stay when the settings are then confirmed with OK (they were written back
    // to the old ones without a word); a line typed here and not touched by the
    // editor stays as typed, and so does the editor's own choice.
    void headerEditorNamesStay()
    {
        SchoolDatabase school;
        LoadSchuldaten();
        gSchule->schulname1 = QStringLiteral("Grundschule");
        gSchule->schulname2 = QStringLiteral("am Bach");
        SaveSchuldaten();
        // ZeugniskopfEditor is a replaceable hook the settings window calls for its header button.
        // The test plugs in the real editor and the guard below empties the hook again, so later
        // tests do not inherit it.
        ZeugniskopfEditor() = [](QWidget *owner) {
            TfrmZeugniskopf window(owner);
            window.execute();
        };
        const auto seamBack = qScopeGuard([] { ZeugniskopfEditor() = {}; });
        // The starting value is remembered and the editor sets the opposite, so the check works
        // whichever way the setting stood.
        const bool ohneKopf = DatabaseSettings.OhneZeugniskopfSpeichern;
        TfrmEinstellungen window;
        QVERIFY(run(window, "btOK", [ohneKopf](QDialog *dialog) {
            auto *grid = child<QTableWidget>(dialog, "sgSchule");
            grid->item(6, 1)->setText(QStringLiteral("Dresden"));
            // Typed before the editor is opened and left alone there, so this line has to survive
            // both the editor's save and the refresh of the grid.
            grid->item(3, 1)->setText(QStringLiteral("Ganztagsschule"));
            // The answer for the inner window is queued while the settings window is already
            // running, just ahead of the click that opens the editor.
            kvtest::presenter().answerDialog([ohneKopf](QDialog *kopf) {
                child<QLineEdit>(kopf, "eSchulname1")->setText(QStringLiteral("Grundschule am Park"));
                child<QCheckBox>(kopf, "eOhneZeugniskopfSpeichern")->setChecked(!ohneKopf);
                child<QPushButton>(kopf, "btSpeichern")->click();
                return kopf->result();
            });
            child<QPushButton>(dialog, "btZeugniskopf")->click();
            QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("Grundschule am Park"));
            QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("am Bach"));
            QCOMPARE(grid->item(3, 1)->text(), QStringLiteral("Ganztagsschule"));
            QCOMPARE(child<QCheckBox>(dialog, "cbOhneZeugniskopfSpeichern")->isChecked(), !ohneKopf);
        }));
        // An answer still waiting would mean the editor never opened and the inner step never ran.
        QCOMPARE(kvtest::presenter().pendingAnswers(), 0);
        QCOMPARE(DatabaseSettings.OhneZeugniskopfSpeichern, !ohneKopf);
        gSchule->Clear();
        LoadSchuldaten();
        QCOMPARE(gSchule->schulname1, QStringLiteral("Grundschule am Park"));
        QCOMPARE(gSchule->schulname2, QStringLiteral("am Bach"));
        QCOMPARE(gSchule->schulname3, QStringLiteral("Ganztagsschule"));
        QCOMPARE(gSchule->ort, QStringLiteral("Dresden"));
    }

    void cancelAfterHalfYearChange()
    {
        SchoolDatabase school;
        LoadSchuldaten();
        const int halbjahr = gSchule->Halbjahr;
        const QDate ausgabe = gSchule->DatZeugnisausgabe;
        TfrmEinstellungen window;
        QVERIFY(!run(window, "btAbbrechen", [](QDialog *dialog) {
            auto *hj = child<QComboBox>(dialog, "cbHalbjahr");
            // Switches between the two entries whichever one is current: index 0 becomes 1, and 1
            // becomes 0.
            hj->setCurrentIndex(1 - hj->currentIndex());
        }));
        // Half-year and issue date are both compared, because a cancelled change must leave
        // neither of them altered in gSchule.
        QCOMPARE(gSchule->Halbjahr, halbjahr);
        QCOMPARE(gSchule->DatZeugnisausgabe, ausgabe);
    }

    void readOnly()
    {
        SchoolDatabase school;
        // Set before the window is created, since title and pages are expected to be locked as
        // soon as it runs. OK still closes it with true.
        gProg->ReadOnly = true;
        TfrmEinstellungen window;
        bool shownReadOnly = false;
        QVERIFY(run(window, "btOK", [&shownReadOnly](QDialog *dialog) {
            shownReadOnly = dialog->windowTitle().endsWith(QStringLiteral("  (schreibgeschützt)")) &&
                            !child<QTabWidget>(dialog, "pcEinstellungen")->isEnabled() &&
                            child<QPushButton>(dialog, "btStandardwerte")->isEnabled();
        }));
        QVERIFY(shownReadOnly);
        gProg->ReadOnly = false;
    }

    void standardValuesThenCancel()
    {
        SchoolDatabase school;
        setNonDefaults();
        // Copies of the whole structures, taken after the non-default values are set; the
        // comparison after the cancel then covers every field that operator== looks at.
        const TDatabaseSettings db = DatabaseSettings;
        const TUserSettings user = UserSettings;
        TfrmEinstellungen window;
        // btStandardwerte asks for confirmation, so the box's answer is queued through the last
        // argument before the window runs.
        QVERIFY(!run(
            window, "btAbbrechen",
            [](QDialog *dialog) { child<QPushButton>(dialog, "btStandardwerte")->click(); },
            answerFirstButton));
        QVERIFY(DatabaseSettings == db);
        QVERIFY(UserSettings == user);
        // This flag lives in gProg and not in the two structures, so it needs its own check.
        QVERIFY(!gProg->AutoUpdateCheck);
    }

    void standardValuesThenOK()
    {
        SchoolDatabase school;
        setNonDefaults();
        // With a password set, opening the window brings up the prompt, so its answer is queued
        // ahead of the one for the window.
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("alt"));
        // The window asks for the administrator password first.
        answerPassword(QStringLiteral("alt"));
        TfrmEinstellungen window;
        QVERIFY(run(
            window, "btOK", [](QDialog *dialog) { child<QPushButton>(dialog, "btStandardwerte")->click(); },
            answerFirstButton));
        // Standard values remove the administrator password too, not just the display and print
        // settings.
        QCOMPARE(gProg->PWAdmin, QString());
        QCOMPARE(DatabaseSettings.Datumsformat, QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(DatabaseSettings.AVSVStufenFormat, 3);
        QCOMPARE(UserSettings.RahmenBreite, 1);
        QCOMPARE(UserSettings.RahmenAbstand, 8);
        QVERIFY(!DatabaseSettings.DatenaustauschAUS && !DatabaseSettings.SchuelerRO);
        QVERIFY(gProg->AutoUpdateCheck && SoundOn);
        // Stored: read back from the database.
        setNonDefaults();
        // Memory was spoiled again just before, so the defaults seen below must come from this
        // load and not from the dialog.
        LoadDBSettings();
        QCOMPARE(DatabaseSettings.Datumsformat, QStringLiteral("dd.mm.yyyy"));
        QVERIFY(!DatabaseSettings.SchuelerRO && SoundOn);
        // A key nobody changed is not written: it reads as the program's default.
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString()), QString());
    }

    void editAndSave()
    {
        SchoolDatabase school;
        TfrmEinstellungen window;
        QVERIFY(run(window, "btOK", [](QDialog *dialog) {
            child<QCheckBox>(dialog, "cbNotensammlungAUS")->setChecked(true);
            child<QCheckBox>(dialog, "cbRahmen")->setChecked(true);
            child<QSpinBox>(dialog, "seRahmenBreite")->setValue(3);
            child<QLineEdit>(dialog, "edHintergrundbildX")->setText(QStringLiteral("12"));
            // Text that is no number is stored as 0, as the check of HintergrundbildY shows; the
            // "12" beside it is taken as typed.
            child<QLineEdit>(dialog, "edHintergrundbildY")->setText(QStringLiteral("abc"));
            child<QComboBox>(dialog, "cbEntwertungszeichen")->setCurrentText(QStringLiteral("eigene"));
            child<QComboBox>(dialog, "cbAVSVStufen")->setCurrentIndex(2);
            auto *pw = child<QLineEdit>(dialog, "edPWAdmin");
            pw->setFocus();
            // Typed key by key, because setText does not emit textEdited the way a user's input
            // does, and a touched password field has to be told apart from an untouched one.
            QTest::keyClicks(pw, QStringLiteral("geheim"));
        }));
        QVERIFY(DatabaseSettings.NotensammlungAUS && UserSettings.Rahmen);
        QCOMPARE(UserSettings.RahmenBreite, 3);
        QCOMPARE(DatabaseSettings.HintergrundbildX, 12);
        QCOMPARE(DatabaseSettings.HintergrundbildY, 0);
        // The administrator password is stored as a hash only.
        const QString stored =
            gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString());
        QVERIFY(zlpassword::IsPasswordHash(stored));
        QVERIFY(zlpassword::VerifyPassword(QStringLiteral("geheim"), stored));
        // Back to a fresh structure, so values found after the load were really stored.
        DatabaseSettings = TDatabaseSettings();
        LoadDBSettings();
        QVERIFY(DatabaseSettings.NotensammlungAUS);
        QCOMPARE(DatabaseSettings.Entwertungszeichen, QStringLiteral("eigene"));
        QCOMPARE(DatabaseSettings.AVSVStufenFormat, 2);

        // Opened again, the untouched password field keeps the stored password.
        answerPassword(QStringLiteral("geheim"));
        TfrmEinstellungen again;
        // No step is passed: the window is opened and confirmed with nothing changed, which must
        // not replace the stored hash.
        QVERIFY(run(again, "btOK"));
        QVERIFY(zlpassword::VerifyPassword(QStringLiteral("geheim"), gProg->PWAdmin));
    }

    // A save the database refuses changes nothing, in the database or in memory (an
    // emptied administrator password must not open the gate), and is said once; the
    // window stays open with the choices in it.
    void failingSaveRollsBack_data() { kvtest::addEngineRows(); }
    void failingSaveRollsBack()
    {
        KV_ENGINE_ROW();
        // Runs once per database engine, with the data row deciding between the local file and the
        // server, because the two report and undo a refused write differently.
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"));
        // The hash has to be stored before the trigger exists; afterwards this save would be
        // refused as well.
        SaveDBSettings();
        const QString hash = gProg->PWAdmin;
        SoundOn = true;
        const QString schuljahr = gSchule->Schuljahr;
        // Only keys the user changed are written: the refused one is among them.
        refuseSetting(school.db(), QStringLiteral("PWAdmin"));
        TfrmEinstellungen window;
        answerPassword(QStringLiteral("geheim"));
        bool offen = false;
        // The run helper does not fit here, because the click on btOK must leave the window open.
        // The callback itself ends it by returning Rejected after looking at its state.
        kvtest::presenter().answerDialog([&offen](QDialog *dialog) {
            auto *sound = child<QCheckBox>(dialog, "cbSound");
            sound->setChecked(false);
            auto *pw = child<QLineEdit>(dialog, "edPWAdmin");  // emptied: no password any more
            pw->setFocus();
            // One key typed and deleted again leaves the field empty but touched, which means
            // "remove the password"; an untouched field would keep the old one and never reach the
            // refused key.
            QTest::keyClick(pw, Qt::Key_X);
            QTest::keyClick(pw, Qt::Key_Backspace);
            child<QPushButton>(dialog, "btOK")->click();
            // Still open and still showing the unticked box: the user's choices stay in the window
            // although the globals go back to the stored values.
            offen = dialog->result() != QDialog::Accepted && !sound->isChecked();
            return int(QDialog::Rejected);
        });
        QVERIFY(!window.execute());
        QVERIFY2(offen, "the window closed although nothing was saved");
        // Exactly one message: the failure must not be reported again by a second place that
        // notices it.
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QCOMPARE(kvtest::presenter().instructions().last(), QStringLiteral("Fehler beim Speichern"));
        // Nothing of the save reached the database, and memory holds the stored values.
        QVERIFY(SoundOn);
        // The old hash has to be back in memory, since an empty PWAdmin would let the next opening
        // pass without a prompt.
        QCOMPARE(gProg->PWAdmin, hash);
        QCOMPARE(gSchule->Schuljahr, schuljahr);
        QVERIFY(gOptions->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("Sound"), true));
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString()), hash);
    }

    void backgroundPicture()
    {
        SchoolDatabase school;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = school.caseFolder().file(QStringLiteral("Wasserzeichen.png"));
        QVERIFY(image.save(file));
        TfrmEinstellungen window;
        // The button opens a file choice, answered with the picture just saved; the window itself
        // is then cancelled.
        QVERIFY(!run(
            window, "btAbbrechen",
            [](QDialog *dialog) { child<QPushButton>(dialog, "btHintergrundbildAuswahl")->click(); },
            [file] { kvtest::presenter().answerFile(file); }));
        // Kept although the window was cancelled.
        QVERIFY(gOptions->GetIDFromName(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild")) > 0);
        QVERIFY(QFileInfo::exists(DatabaseSettings.HintergrundbildDatei));
        // The window object outlives its run, so its buttons can still be inspected and the
        // deletion below can be called on it.
        QVERIFY(child<QPushButton>(&window, "btHintergrundbildLoeschen")->isEnabled());

        window.HintergrundbildLoeschen();
        // GetIDFromName gives -1 when there is no such entry, so the stored picture is really gone
        // and not just emptied.
        QCOMPARE(gOptions->GetIDFromName(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild")), -1);
        QCOMPARE(kvtest::presenter().instructions().last(), QStringLiteral("Hintergrundbild wurde gelöscht"));
        QVERIFY(!child<QPushButton>(&window, "btHintergrundbildLoeschen")->isEnabled());
        QVERIFY(DatabaseSettings.HintergrundbildDatei.isEmpty());
    }

    void listsAndInfo()
    {
        SchoolDatabase school;
        for (const char *name : {"Adam", "Berg"})
            school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname) VALUES (:n, 'X')"),
                             {{QStringLiteral("n"), QString::fromLatin1(name)}});
        TfrmEinstellungen window;
        window.LoadEinstellungen();
        auto *info = child<QTableWidget>(&window, "sgInfo");
        QCOMPARE(info->item(0, 0)->text(), QStringLiteral("Schüler"));
        QCOMPARE(info->item(0, 1)->text(), QStringLiteral("2"));
        // isHidden asks whether the button itself was hidden. isVisible would be false for every
        // child here, because the window is never shown.
        QVERIFY(child<QPushButton>(&window, "btInfoSichern")->isHidden());
        QVERIFY(child<QLabel>(&window, "lbInfoEngine")->text().startsWith(QStringLiteral("Datenbank-Engine: SQLite 3.")));

        // Each list button opens the list editor.
        QString opened;
        // A list editor opened by a button is closed at once as rejected; its object name is
        // enough to tell which window came up.
        kvtest::presenter().answerDialog([&opened](QDialog *dialog) {
            opened = dialog->objectName();
            return int(QDialog::Rejected);
        });
        child<QPushButton>(&window, "btListeWPF")->click();
        QCOMPARE(opened, QStringLiteral("frmDLGAuswahldatenDBEdit"));
        // Without an answer queued for a window, this button is expected to end in a message with
        // the title "Pflichtfächer".
        child<QPushButton>(&window, "btPF")->click();
        QCOMPARE(kvtest::presenter().instructions().last(), QStringLiteral("Pflichtfächer"));
    }

    void averageGradeWindow()
    {
        SchoolDatabase school;
        TfrmEinstellungen window;
        QString opened;
        kvtest::presenter().answerDialog([&opened](QDialog *dialog) {
            opened = dialog->objectName();
            return int(QDialog::Rejected);
        });
        // The answer is queued above, before the click, because the grade window opens inside the
        // click and blocks until it is answered.
        child<QPushButton>(&window, "btDurchschnittsnoten")->click();
        QCOMPARE(opened, QStringLiteral("frmZeugnisnotenDX"));
    }

    // "Lernfelder.txt" beside the database is read like the other text files of other
    // programs: byte-order mark, UTF-8, else the Windows code page.
    void learningFieldFileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The byte fc is "ü" in Windows-1252 and not valid UTF-8, so this row forces the fallback.
        // The literal is split after the escape because the "c" of "che" would otherwise be read
        // as another hex digit.
        QTest::newRow("windows-1252") << QByteArray("LF1=K\xfc""che#20#1");
        QTest::newRow("utf-8") << QByteArray("LF1=K\xc3\xbc""che#20#1");
        QTest::newRow("utf-8 bom") << QByteArray("\xef\xbb\xbfLF1=K\xc3\xbc""che#20#1");
    }
    void learningFieldFileEncodings()
    {
        QFETCH(QByteArray, bytes);
        SchoolDatabase school;
        // Written into the database's folder before the editor is opened, because the file is
        // picked up from there.
        QFile file(QDir(school.folder()).filePath(QStringLiteral("Lernfelder.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        TfrmEinstellungen window;
        QString shown;
        kvtest::presenter().answerDialog([&shown](QDialog *dialog) {
            shown = child<QPlainTextEdit>(dialog, "mmText")->toPlainText();
            return int(QDialog::Rejected);
        });
        window.Lernfelder();
        // All three rows must show the same text: the umlaut read correctly and no byte-order mark
        // left in front of "LF1".
        QCOMPARE(shown, QStringLiteral("LF1=Küche#20#1"));
    }

    void learningFields()
    {
        SchoolDatabase school;
        TfrmEinstellungen window;
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            auto *memo = child<QPlainTextEdit>(dialog, "mmText");
            // With no list stored the editor offers a template text. If that is missing, the
            // callback leaves without saving, and the comparison of the stored text below fails.
            if (!memo->toPlainText().startsWith(QStringLiteral("// Hier die Lernfelder")))
                return -1;
            memo->setPlainText(QStringLiteral("[Ausbildung-1]\nBezeichnung=Koch\nLF1=Küche#20#1"));
            // Saving asks nothing more.
            static_cast<TfrmZLTextFileEditor *>(dialog)->SaveAndClose();
            return dialog->result();
        });
        window.Lernfelder();
        QCOMPARE(gOptions->ReadDBTXT(QStringLiteral("LERNFELDER"), QStringLiteral("LF-Liste"), QString()),
                 QStringLiteral("[Ausbildung-1]\nBezeichnung=Koch\nLF1=Küche#20#1"));

        // Closing with changes asks; "Nein" keeps the stored text.
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            auto *memo = child<QPlainTextEdit>(dialog, "mmText");
            memo->setPlainText(QStringLiteral("verworfen"));
            // setPlainText clears the document's modified flag, so it is set by hand; otherwise
            // closing would find no changes and not ask.
            memo->document()->setModified(true);
            dialog->close();
            return dialog->result();
        });
        // The second button of the question is "Nein". It is queued before Lernfelder is called,
        // because the question appears while that call is still running.
        kvtest::presenter().answerButton(2);
        window.Lernfelder();
        QCOMPARE(kvtest::presenter().last().title, QStringLiteral("Lernfelder"));
        QVERIFY(gOptions->ReadDBTXT(QStringLiteral("LERNFELDER"), QStringLiteral("LF-Liste"), QString())
                    .startsWith(QStringLiteral("[Ausbildung-1]")));
    }
};

KV_TEST_MAIN(TestEinstellungen)
#include "tst_einstellungen.moc"
