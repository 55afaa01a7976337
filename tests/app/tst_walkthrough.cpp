// A teacher's first session, end to end through the program's start-up: an empty
// data folder, a new school, a new pupil, the class filter, groups, subjects,
// settings, a ZIP backup, and the school opened again with everything still there.
// The same session runs on the database server, opened through the server login
// (there the backup is refused, as for every network database).
// Every window passed is saved as walkthrough-*.png beside the test program.

#include "WalkthroughSteps.h"
#include "app/ZLStartup.h"
#include "app/fDBSelect.h"
#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/DataRecords.h"
#include "core/Data.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/StringGrid.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/fZensurentabelle.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchule.h"
#include "records/fDLGFaecher.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/fZeugnisseAnlegen.h"
#include "support/PdfText.h"
#include "support/PgTestServer.h"
#include "support/ProgramGlobals.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QSqlQuery>
#include <QMap>
#include <optional>

using kvtest::Shown;
using walkthrough::activate;
using walkthrough::child;
using walkthrough::choose;
using walkthrough::dump;

namespace {

// Paths of the saved pictures in the order they were taken, logged at the end of each session.
// Nothing here empties the list between test rows, and the file names carry no engine, so a later
// row saves over the same files and adds the same paths again.
QStringList g_shots;
// What a dialog script found wrong; the scripts cannot fail the test themselves.
QString g_fail;

// Collects one line of text and returns Rejected, so a script can stop with "return fail(...)" or
// call it as a plain statement and go on checking. A QVERIFY inside a script could at most leave
// the lambda, not the test function; the test therefore checks g_fail right after the action that
// ran the script.
int fail(const QString &what)
{
    g_fail += what + QLatin1Char('\n');
    return int(QDialog::Rejected);
}

// Saves what the widget shows now.
void shoot(QWidget *w, const QString &name)
{
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/walkthrough-") + name +
                         QStringLiteral(".png");
    // Let pending layout requests run first, as the event loop would before painting.
    QCoreApplication::sendPostedEvents();
    w->grab().save(file);
    g_shots << file;
}

// Sends one key click per character, with the character as the event's text and no real key code,
// so no character has to be mapped to a key. The widget goes through its own input handling, which
// setText() would partly skip.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Object names of the recorded modal windows, in the order they were shown. The tests compare the
// whole list, so a missing, additional or reordered window fails the step; this needs the
// presenter to have been cleared before that step.
QStringList dialogsShown()
{
    QStringList names;
    for (const Shown &s : kvtest::presenter().shown(Shown::Dialog))
        names << s.objectName;
    return names;
}

// Reads the display text from the model rather than from the painted view, so rows scrolled out of
// sight count too. An empty grid gives an empty list.
QStringList gridColumn(QTableView *grid, int column)
{
    QStringList values;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        values << grid->model()->index(r, column).data().toString();
    return values;
}

// Finds a column by its heading, so the test does not depend on the column order. The result is -1
// if there is no such heading, which the caller has to check before using it as an index.
int columnOf(QTableView *grid, const QString &title)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

// Finds the row labelled "Schulname 1" in column 0. A null table gives -1, because the loop
// condition tests the pointer first. A row counts only if its value cell in column 1 exists as
// well, so callers may use item(row, 1) for any result that is not negative.
int schulnameRow(QTableWidget *sg)
{
    for (int r = 0; sg && r < sg->rowCount(); ++r)
        if (sg->item(r, 0) && sg->item(r, 0)->text() == QLatin1String("Schulname 1") && sg->item(r, 1))
            return r;
    return -1;
}

} // namespace

// Both sessions drive the real main window without a user. Each step first queues scripts for the
// modal windows to come, then triggers a ribbon or menu action; the scripts run inside that action
// while their window is open. Afterwards the test looks at three things: the texts collected in
// g_fail, the list of windows shown, and the state of the program or the database.
class TestWalkthrough : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every data row, also when the row has failed, so whatever the
    // presenter noted as a problem is reported for the row that caused it.
    void cleanup()
    {
        QVERIFY2(kvtest::presenter().problems().isEmpty(),
                 qPrintable(kvtest::presenter().problems().join(QLatin1Char('\n'))));
    }

    // Supplies one row per database engine. The session below then branches on whether its row
    // comes with a server database.
    void teacherSession_data() { kvtest::addEngineRows(); }
    void teacherSession()
    {
        KV_ENGINE_ROW();
        // Empty for a local row, filled for a server row; all branches below hang on this. It is
        // declared before the main window, so if a check ends the test early, the window is
        // destroyed first and the database object after it.
        const std::optional<kvtest::PgTestDatabase> serverDb = walkthrough::serverDatabaseOfRow();
        const bool server = serverDb.has_value();
        g_fail.clear();
        kvtest::presenter().clear();
        kvtest::ProgramGlobals globals;
        QVERIFY(globals.ok());
        const QString school = server ? serverDb->name() : QStringLiteral("Grundschule Am Bach");
        // Opening the school again: from the list of local schools, or through the server login.
        auto answerOpen = [&] {
            if (server) {
                walkthrough::answerServerChoice(serverDb->login(), fail);
                return;
            }
            kvtest::presenter().answerDialog([](QDialog *d) {
                auto *list = d->findChild<QListWidget *>(QStringLiteral("lvDBLokal"));
                const auto found = list->findItems(QStringLiteral("Grundschule Am Bach"), Qt::MatchExactly);
                // A school missing from the list ends the window with Rejected; the test then
                // notices that no connection is open.
                if (found.isEmpty())
                    return int(QDialog::Rejected);
                list->setCurrentItem(found.first());
                return int(QDialog::Accepted);
            });
        };
        auto main = ZLStartMainBody({QStringLiteral("klarventa")}, true);
        QVERIFY(main);
        TfrmMain &w = *main;
        w.show();
        // Drops whatever start-up has shown, so that the first comparison of windows covers only
        // the choice of the school.
        kvtest::presenter().clear();
        shoot(&w, QStringLiteral("01-start"));

        // "Schule auswählen" -> "Neu" -> the creation window -> the new school; on the
        // server: "Netzwerk" and the server login.
        if (server) {
            answerOpen();
        } else {
            // The first script belongs to the school list and the second to the creation window.
            // Clicking "btNeu" opens the creation window from within the first script, so the
            // second one runs to its end before click() returns. That is why picture 03 is taken
            // between 02 and 04, and why the list can be searched for the new school right after
            // the click.
            kvtest::presenter().answerDialog([](QDialog *d) {
                shoot(d, QStringLiteral("02-schule-auswaehlen"));
                d->findChild<QPushButton *>(QStringLiteral("btNeu"))->click();
                auto *list = d->findChild<QListWidget *>(QStringLiteral("lvDBLokal"));
                const auto found = list->findItems(QStringLiteral("Grundschule Am Bach"), Qt::MatchExactly);
                if (found.isEmpty())
                    return int(QDialog::Rejected);
                list->setCurrentItem(found.first());
                shoot(d, QStringLiteral("04-schule-auswaehlen-neu"));
                return int(QDialog::Accepted);
            });
            kvtest::presenter().answerDialog([](QDialog *d) {
                // The cast relies on the order of the queue: the second window to open must be the
                // creation window. The list of object names compared after the action confirms
                // that order.
                auto *dlg = static_cast<TfrmDBNew *>(d);
                typeText(dlg->edName, QStringLiteral("Grundschule Am Bach"));
                shoot(d, QStringLiteral("03-neue-schule"));
                // Accepts only if typing the name has enabled the button, so a name the window
                // does not take leads to Rejected instead of a forced creation.
                return dlg->btWeiter->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
            });
        }
        QVERIFY(activate(w, "btDBAuswahl"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        QCOMPARE(dialogsShown(), (server ? QStringList{"frmDBSelect", "frmZLDBServerLoginDaten"}
                                         : QStringList{"frmDBSelect", "frmDBNew"}));
        // On a local row the program holds the name that was typed in; on a server row it holds
        // the name of the server database.
        QCOMPARE(gProg->FDataBase, school);
        QVERIFY(w.DataLink().connection());
        QCOMPARE(w.DataLink().sessionKind(), server ? QStringLiteral("R") : QStringLiteral("L"));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral(" - [") + school + QLatin1Char(']')));
        shoot(&w, QStringLiteral("05-schule-offen"));
        for (const Shown &s : kvtest::presenter().shown())
            qInfo() << s.kind << s.objectName << s.title << s.instruction << s.content.left(200);
        kvtest::presenter().clear();

        // The pupil data window from the ribbon: a new pupil, saved.
        w.Ribbon()->setCurrentPage(mainpage::Schueler);
        shoot(&w, QStringLiteral("06-schueler"));
        // No pupils yet: the grid is hidden, the title stays at the top.
        auto *titel = child<QWidget>(&w, "pnTitelSchueler");
        QCOMPARE(titel->height(), titel->sizeHint().height());
        // Fills in the new pupil, saves, changes one more field, saves again and then goes through
        // the pages. Wrong defaults are only noted and the script goes on; a field or button it
        // cannot do without ends it at once.
        kvtest::presenter().answerDialog([](QDialog *d) {
            shoot(d, QStringLiteral("07-schuelerdaten-leer"));
            // Without pupils the window opens on a new one with the usual values.
            if (child<QComboBox>(d, "cbGeschlecht")->currentText() != QLatin1String("M") ||
                child<QLineEdit>(d, "eStaat1")->text() != QLatin1String("DE") ||
                child<QComboBox>(d, "cbSchulform")->currentText() != QLatin1String("GS"))
                fail(QStringLiteral("neuer Schüler ohne Vorgaben"));
            if (child<QWidget>(d, "lbGruppenliste")->isVisible() || !child<QWidget>(d, "lbGruppe")->isVisible())
                fail(QStringLiteral("Gruppenliste beim neuen Schüler sichtbar oder Klasse ohne Bezeichnung"));
            // The teacher types straight away.
            child<QLineEdit>(d, "eName")->setText(QStringLiteral("Sommer"));
            child<QLineEdit>(d, "eVorname")->setText(QStringLiteral("Lina"));
            auto *klasse = child<QComboBox>(d, "cbKlasse");
            klasse->setEditable(klasse->isEditable());
            if (klasse->isEditable())
                klasse->setEditText(QStringLiteral("3b"));
            else
                return fail(QStringLiteral("Klasse nicht editierbar"));
            child<QLineEdit>(d, "eGeburtsdatum")->setText(QStringLiteral("14.05.2017"));
            shoot(d, QStringLiteral("08-schuelerdaten-neu"));
            auto *save = d->findChild<QPushButton *>(QStringLiteral("btSpeichern"));
            if (!save->isVisible() || !save->isEnabled())
                return fail(QStringLiteral("Speichern nicht aktiv"));
            save->click();
            shoot(d, QStringLiteral("09-schuelerdaten-gespeichert"));
            // The saved pupil is shown with her class, and a second change keeps it.
            if (klasse->currentText() != QLatin1String("3b"))
                fail(QStringLiteral("Klasse nach dem Speichern: ") + klasse->currentText());
            // The grade level comes from the class.
            if (child<QComboBox>(d, "cbStufe")->currentText() != QLatin1String("3"))
                fail(QStringLiteral("Stufe nach dem Speichern: ") + child<QComboBox>(d, "cbStufe")->currentText());
            child<QLineEdit>(d, "eOrt")->setText(QStringLiteral("Bachdorf"));
            // The button has to be there again after a change made to a pupil already saved, which
            // shows that the window still notices changes after its first save.
            if (!save->isVisible())
                return fail(QStringLiteral("Speichern nach Änderung nicht sichtbar"));
            save->click();
            auto *seiten = child<QTabWidget>(d, "pcSeiten");
            for (int i = 0; i < seiten->count(); ++i) {
                // Pages the window hides for this pupil are skipped, since selecting them would
                // show something the teacher cannot reach. Each picture is named after its page's
                // object name, which keeps the pictures apart.
                if (!seiten->isTabVisible(i))
                    continue;
                seiten->setCurrentIndex(i);
                shoot(d, QStringLiteral("09-schuelerdaten-%1").arg(seiten->widget(i)->objectName()));
            }
            // Both saves are done by now, so the Rejected returned below discards nothing; the
            // check of the grid after the window proves that the pupil was kept.
            d->findChild<QPushButton *>(QStringLiteral("btSchliessen"))->click();
            return int(QDialog::Rejected);
        });
        QVERIFY(activate(w, "btSchuelerdaten"));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmSchuelerdaten")});
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        for (const Shown &s : kvtest::presenter().shown())
            qInfo() << s.kind << s.objectName << s.title << s.instruction << s.content.left(200);
        kvtest::presenter().clear();

        // The grid, the column number and the class box fetched here are used again after the
        // school has been closed and reopened, so the main window must keep these widgets and
        // their column order across that change.
        auto *grid = child<QTableView>(&w, "dbgDaten");
        QVERIFY(grid);
        const int nameCol = columnOf(grid, QStringLiteral("Name, Vorname"));
        QVERIFY(nameCol >= 0);
        QCOMPARE(gridColumn(grid, nameCol), QStringList{QStringLiteral("Sommer, Lina")});
        shoot(&w, QStringLiteral("10-schueler-im-raster"));

        // Filter by the pupil's class.
        auto *box = child<QComboBox>(&w, "cbKlasseSchueler");
        QVERIFY(box);
        QStringList classes;
        for (int i = 0; i < box->count(); ++i)
            classes << box->itemText(i);
        // Checked before the selection because findText() returns -1 for a missing text, and
        // setCurrentIndex(-1) would silently clear the box instead of filtering. On failure the
        // message lists the classes that were offered.
        QVERIFY2(classes.contains(QStringLiteral("3b")), qPrintable(classes.join(',')));
        box->setCurrentIndex(box->findText(QStringLiteral("3b")));
        QCOMPARE(gridColumn(grid, nameCol), QStringList{QStringLiteral("Sommer, Lina")});
        shoot(&w, QStringLiteral("11-klasse-3b"));

        // The report cards of the class (none made yet).
        w.Ribbon()->setCurrentPage(mainpage::Zeugnis);
        shoot(&w, QStringLiteral("11b-zeugnisse"));
        w.Ribbon()->setCurrentPage(mainpage::Schueler);

        // The groups window (not modal) and the subject list.
        QVERIFY(activate(w, "btGruppen"));
        // This window is not modal, so no script answers it: it is still open when the action
        // returns and is found by its object name below the main window. It also does not appear
        // in the list of dialogs compared after the subject list.
        QWidget *gruppen = w.findChild<QWidget *>(QStringLiteral("frmGruppen"));
        QVERIFY(gruppen);
        QVERIFY(gruppen->isVisible());
        shoot(gruppen, QStringLiteral("12-gruppen"));
        gruppen->close();
        kvtest::presenter().answerDialog([](QDialog *d) {
            shoot(d, QStringLiteral("13-faecher"));
            return int(QDialog::Rejected);
        });
        {
            // Only the grade collection (not built yet) opens the subject list: open it as it would.
            TfrmDLGFaecher faecher(*w.DataLink().connection(), &w);
            // Runs modally and uses up the script queued just before the block. The window is
            // destroyed at the end of the block, before the test goes on with the main window.
            faecher.execute();
        }
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmDLGFaecher")});
        kvtest::presenter().clear();

        // A note on the pupil: a new row in the notes window, typed and saved.
        kvtest::presenter().answerDialog([](QDialog *d) {
            // The script makes sure it has the right window before touching any child, because
            // findChild() returns null in another window and the clicks below would crash.
            if (d->objectName() != QLatin1String("frmNotizenPID"))
                return fail(QStringLiteral("notes window expected, got ") + d->objectName());
            d->findChild<QPushButton *>(QStringLiteral("btNeu"))->click();
            auto *notizen = d->findChild<ui::StringGrid *>(QStringLiteral("sgNotizen"));
            // Row 1 is the row the click on "btNeu" has provided, and column 2 takes the text.
            // Writing through the model has the effect of a finished cell edit without opening an
            // editor.
            notizen->model()->setData(notizen->grid()->cellIndex(1, 2), QStringLiteral("Liest jetzt flüssig."));
            d->findChild<QPushButton *>(QStringLiteral("btSave"))->click();
            shoot(d, QStringLiteral("13b-notizen"));
            return int(QDialog::Accepted);
        });
        w.Ribbon()->setCurrentPage(mainpage::Schueler);
        QVERIFY(activate(w, "btNotiz"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        // Reads the note straight from the table, past all windows, to show that it was stored and
        // not merely displayed. One value is enough because the new school holds no other note.
        QCOMPARE(w.DataLink()
                     .connection()
                     ->scalar(QStringLiteral("SELECT Bemerkung FROM Dokumente WHERE Typ='NOTIZ'"))
                     .toString(),
                 QStringLiteral("Liest jetzt flüssig."));
        kvtest::presenter().clear();

        // The settings: the school's name.
        w.Ribbon()->setCurrentPage(mainpage::Schule);
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *pages = child<QTabWidget>(d, "pcEinstellungen");
            // Walks through every page for its picture before anything is changed, so the pictures
            // show the settings as the window loaded them.
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                shoot(d, QStringLiteral("14-einstellungen-%1").arg(pages->widget(i)->objectName()));
            }
            // The counts' labels are not cut short.
            auto *info = child<QTableWidget>(d, "sgInfo");
            for (int r = 0; r < info->rowCount(); ++r)
                if (info->item(r, 0) &&
                    info->fontMetrics().horizontalAdvance(info->item(r, 0)->text()) > info->columnWidth(0))
                    fail(QStringLiteral("Info-Zeile abgeschnitten: ") + info->item(r, 0)->text());
            pages->setCurrentWidget(child<QWidget>(d, "tbsSchule"));
            auto *sg = child<QTableWidget>(d, "sgSchule");
            const int row = schulnameRow(sg);
            if (row < 0)
                return fail(QStringLiteral("sgSchule ohne Schulname 1"));
            sg->item(row, 1)->setText(QStringLiteral("Grundschule Am Bach"));
            shoot(d, QStringLiteral("15-einstellungen-schule"));
            d->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
            // The click on OK above sets the result. If the window refused to close, the result
            // would still be Rejected, so the script hands on what really happened instead of
            // claiming success.
            return d->result();
        });
        QVERIFY(activate(w, "btSchuldaten"));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmEinstellungen")});
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        for (const Shown &s : kvtest::presenter().shown())
            qInfo() << s.kind << s.objectName << s.title << s.instruction << s.content.left(200);
        kvtest::presenter().clear();
        shoot(&w, QStringLiteral("15b-schule-mit-namen"));

        // The update check, looked at and closed.
        w.Ribbon()->setCurrentPage(mainpage::Hilfe);
        kvtest::presenter().answerDialog([](QDialog *d) {
            shoot(d, QStringLiteral("15c-updates"));
            return int(QDialog::Rejected);
        });
        QVERIFY(activate(w, "btUpdates"));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmUpdates")});
        kvtest::presenter().clear();

        // A ZIP backup through the backup window; a school on the server is backed up by
        // the server's own backup: the program says so and the school stays open.
        if (server) {
            QVERIFY(activate(w, "mnuMainDatensicherung"));
            // Exactly one message and nothing else with an instruction: the refusal has to come
            // instead of the backup window, not in addition to it. The connection is checked
            // afterwards because a refusal must leave the school open.
            QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Datensicherung")});
            QVERIFY(kvtest::presenter().last().content.startsWith(ServerSicherungText()));
            QVERIFY(w.DataLink().connection());
        } else {
            const QString zipFile = globals.folder().file(QStringLiteral("Sicherung.zip"));
            kvtest::presenter().answerDialog([](QDialog *d) {
                shoot(d, QStringLiteral("16-datensicherung"));
                d->findChild<QPushButton *>(QStringLiteral("btSichern"))->click();
                shoot(d, QStringLiteral("17-datensicherung-fertig"));
                // The window is left through reject() even after a successful backup, so its
                // result says nothing about the outcome. The test looks at the file instead.
                d->reject();
                return d->result();
            });
            // The file name is asked for when the script clicks "btSichern", which happens inside
            // the action below, so this answer has to be queued before the action starts.
            kvtest::presenter().answerFile(zipFile);
            QVERIFY(activate(w, "mnuMainDatensicherung"));
            for (const Shown &s : kvtest::presenter().shown())
                qInfo() << s.kind << s.objectName << s.title << s.instruction << s.content.left(200);
            QVERIFY(QFileInfo::exists(zipFile));
            // A file that merely exists could be empty or broken off, so the archive is opened and
            // must list at least one entry.
            formats::ZipReader zip;
            QVERIFY(zip.open(zipFile));
            QVERIFY(!zip.entries().isEmpty());
            shoot(&w, QStringLiteral("18-nach-sicherung"));
        }
        kvtest::presenter().clear();

        // Close the school, open it again: the pupil and the school's name are there.
        if (w.DataLink().connection())
            QVERIFY(activate(w, "mnuMainSchuleSchliessen"));
        QVERIFY(!w.DataLink().connection());
        shoot(&w, QStringLiteral("19-geschlossen"));
        answerOpen();
        QVERIFY(activate(w, "btDBAuswahl"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        QVERIFY(w.DataLink().connection());
        w.Ribbon()->setCurrentPage(mainpage::Schueler);
        // Removes the class filter set earlier in the session, so the pupil must show up because
        // she was stored, whatever filter the window has kept. The grid must hold exactly this one
        // pupil again.
        box->setCurrentIndex(box->findText(QStringLiteral("<Alle>")));
        QCOMPARE(gridColumn(grid, nameCol), QStringList{QStringLiteral("Sommer, Lina")});
        shoot(&w, QStringLiteral("20-wieder-offen"));
        // Only reads the stored name and leaves with Rejected, so this look at the settings cannot
        // write the value it is checking. The row is tested first, as a result of -1 has no cell
        // to read.
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *sg = child<QTableWidget>(d, "sgSchule");
            const int row = schulnameRow(sg);
            if (row < 0 || sg->item(row, 1)->text() != QLatin1String("Grundschule Am Bach"))
                fail(QStringLiteral("Schulname nicht gespeichert"));
            return int(QDialog::Rejected);
        });
        w.Ribbon()->setCurrentPage(mainpage::Schule);
        QVERIFY(activate(w, "btSchuldaten"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        kvtest::presenter().clear();

        // Closed through the file menu, after the backup offer (none for a network database).
        if (!server)
            kvtest::presenter().answerDialog([](QDialog *d) {
                shoot(d, QStringLiteral("21-sicherungshinweis"));
                d->findChild<QPushButton *>(QStringLiteral("btWeiter"))->click();
                return d->result();
            });
        QVERIFY(activate(w, "mnuMainSchuleSchliessen"));
        QCOMPARE(dialogsShown(), server ? QStringList() : QStringList{QStringLiteral("frmZLDirBackupZIP")});
        QVERIFY(!w.DataLink().connection());
        shoot(&w, QStringLiteral("22-geschlossen-letzte-schule"));
        QVERIFY(!child<QWidget>(&w, "pnLastFile")->isVisible()); // closing forgets the last school
        QCOMPARE(w.windowTitle(), gProg->PName + QStringLiteral(" - [Schule auswählen]"));
        kvtest::presenter().clear();

        // The window is destroyed before the program's closing routine runs. From here on the
        // reference w and all widget pointers taken from it are invalid.
        main.reset();
        ZLEndMainBody();
        qInfo() << g_shots;
    }

    // A new class teacher's school year: the sample school opened, report cards made for
    // a class, one grade typed into a card, another in the grade table, a list printed,
    // the class written into an exchange file, and the school closed again.
    void schoolYear_data() { kvtest::addEngineRows(); }
    // The steps build on each other through a few values. Step 3 finds the name of a grade field
    // and the card it typed into; step 4 derives the subject from that field name, looks for the
    // first card in the table and picks a second one. The final checks read the cards from the
    // database, so a value that only shows in a window does not pass.
    void schoolYear()
    {
        KV_ENGINE_ROW();
        const std::optional<kvtest::PgTestDatabase> serverDb = walkthrough::serverDatabaseOfRow();
        const bool server = serverDb.has_value();
        g_fail.clear();
        kvtest::presenter().clear();
        kvtest::ProgramGlobals globals;
        QVERIFY(globals.ok());
        if (server) {
            // The sample school is a local file: the server database gets the same data beforehand.
            auto c = db::Connection::openServer(serverDb->login());
            // The school is filled first because the report cards are made from its data. The
            // connection belongs to this block and is given up before the program logs in with its
            // own.
            FillMusterschule(*c, TMusterschuleGroesse{});
            MusterZeugnisseAnlegen(*c);
        }
        auto main = ZLStartMainBody({QStringLiteral("klarventa")}, true);
        QVERIFY(main);
        TfrmMain &w = *main;
        w.show();
        kvtest::presenter().clear();

        // 1. The sample school: made through "Hilfe" and chosen; on the server, the login.
        const QString school = server ? serverDb->name() : QStringLiteral("Musterschule");
        if (!server) {
            w.Ribbon()->setCurrentPage(mainpage::Hilfe);
            kvtest::presenter().answerButton(1); // "Muterschule erstellen"
            QVERIFY(activate(w, "pmnuHilfeMusterdaten"));
            QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Musterdaten angelegt"));
            dump();
            settle();
            // The choice of the school is queued only now, after the sample school has been made,
            // because it must answer the window opened by the next action and not one belonging to
            // the creation.
            walkthrough::answerSchoolChoice(school, fail);
        } else {
            walkthrough::answerServerChoice(serverDb->login(), fail);
        }
        QVERIFY(activate(w, "btDBAuswahl"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        settle();
        QVERIFY(w.DataLink().connection());
        QCOMPARE(gProg->FDataBase, school);
        shoot(&w, QStringLiteral("jahr-01-musterschule"));
        // The lambdas below hold this reference, so they may be used only while the school is
        // open. The last query through it comes in step 5, before the school is closed in step 7.
        db::Connection &c = *w.DataLink().connection();
        // Copies taken before the settings change: gSchule follows the switch of the half-year,
        // and the checks after it need the old values to compare with.
        const QString schuljahr = gSchule->Schuljahr;
        const int halbjahr = gSchule->Halbjahr;
        auto karten = [&c, schuljahr](int hj) {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE Schuljahr=:sj AND Halbjahr=:hj"),
                            {{QStringLiteral("sj"), schuljahr}, {QStringLiteral("hj"), hj}})
                .toInt();
        };
        // There must be cards in the current half-year, otherwise finding none in the other one
        // would prove nothing.
        QVERIFY(karten(halbjahr) > 0);

        // 2. The sample data holds this half-year's cards already: the teacher turns to the
        // other half-year of the school year, which has none yet.
        const int neuesHalbjahr = 3 - halbjahr;
        QCOMPARE(karten(neuesHalbjahr), 0);
        w.Ribbon()->setCurrentPage(mainpage::Zeugnis);
        shoot(&w, QStringLiteral("jahr-02-zeugnisse"));
        kvtest::presenter().answerDialog([neuesHalbjahr](QDialog *d) {
            auto *pages = child<QTabWidget>(d, "pcEinstellungen");
            // The button has to open the settings directly on the page with the half-year. Another
            // page is noted as a failure, but the script still makes the change.
            if (pages->currentWidget()->objectName() != QLatin1String("tbsHalbjahr"))
                fail(QStringLiteral("Einstellungen nicht beim Halbjahr: ") + pages->currentWidget()->objectName());
            child<QComboBox>(d, "cbHalbjahr")->setCurrentIndex(neuesHalbjahr - 1);
            shoot(d, QStringLiteral("jahr-03-halbjahr"));
            child<QPushButton>(d, "btOK")->click();
            return d->result();
        });
        QVERIFY(activate(w, "btZeugnisHalbjahr"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        settle();
        QCOMPARE(gSchule->Halbjahr, neuesHalbjahr);
        QCOMPARE(gSchule->Schuljahr, schuljahr);
        auto *zeugnisGrid = child<QTableView>(&w, "dbgZeugnisse");
        QCOMPARE(zeugnisGrid->model()->rowCount(), 0);
        shoot(&w, QStringLiteral("jahr-04-halbjahr-ohne-zeugnisse"));

        // The class: the report cards are made for the class of the current pupil.
        const QString klasse = QStringLiteral("3a");
        w.Ribbon()->setCurrentPage(mainpage::Schueler);
        auto *pupilGrid = child<QTableView>(&w, "dbgDaten");
        choose(child<QComboBox>(&w, "cbKlasseSchueler"), klasse);
        const int schuelerInKlasse = pupilGrid->model()->rowCount();
        // At least two pupils are needed, because step 4 grades a different card from the one used
        // in step 3.
        QVERIFY(schuelerInKlasse > 1);
        // Makes the first pupil of the filtered list the current one. The window that creates the
        // cards takes its class from there, which the script checks before it goes on.
        pupilGrid->setCurrentIndex(pupilGrid->model()->index(0, 1));
        w.Ribbon()->setCurrentPage(mainpage::Zeugnis);
        // Stays at -1 if the script ends before it has counted, so the comparison with the class
        // size cannot pass by accident.
        int ausgewaehlt = -1;
        // Runs around the template chooser: the click on "btAuswahl" opens the chooser, which is
        // answered by the script queued next, and only then is the label of the form checked. This
        // outer script must therefore be queued before the inner one, and both before the action.
        kvtest::presenter().answerDialog([klasse, &ausgewaehlt](QDialog *d) {
            auto *anlegen = qobject_cast<TfrmZeugnisseAnlegen *>(d);
            if (!anlegen)
                return fail(QStringLiteral("Zeugnisse anlegen erwartet, gezeigt: ") + d->objectName());
            if (child<QComboBox>(d, "cbKlassen")->currentText() != klasse)
                fail(QStringLiteral("Klasse beim Anlegen: ") + child<QComboBox>(d, "cbKlassen")->currentText());
            shoot(d, QStringLiteral("jahr-05-anlegen"));
            child<QPushButton>(d, "btAuswahl")->click();
            if (!child<QLabel>(d, "lbFormular")->text().contains(QStringLiteral("Zeugnis GS Halbjahr")))
                fail(QStringLiteral("Formular nach der Auswahl: ") + child<QLabel>(d, "lbFormular")->text());
            child<QPushButton>(d, "btAlle")->click();
            ausgewaehlt = anlegen->AnzahlAusgewaehlt();
            shoot(d, QStringLiteral("jahr-07-anlegen-bereit"));
            // Queued directly before the click that raises the question, so that no earlier
            // message can use up the answer.
            kvtest::presenter().answerButton(1); // "Zeugnisse anlegen"
            child<QPushButton>(d, "btExecute")->click();
            shoot(d, QStringLiteral("jahr-08-angelegt"));
            child<QPushButton>(d, "btClose")->click();
            return d->result();
        });
        // The template, chosen in the tree of the template chooser as the teacher clicks through it.
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *tree = child<QTreeView>(d, "tvFormu");
            // An invalid index stands for the root of the tree, so the first name is searched at
            // the top level. Each hit becomes the parent for the next name: "Grundschule" is
            // looked for only below "Zeugnis NI", and the form only below that "Grundschule". A
            // form of the same name in another branch is not taken.
            QModelIndex node;
            for (const QString &teil : {QStringLiteral("Zeugnis NI"), QStringLiteral("Grundschule"),
                                        QStringLiteral("Zeugnis GS Halbjahr")}) {
                if (node.isValid())
                    tree->expand(node);
                const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0, node), Qt::DisplayRole,
                                                                   teil, 1, Qt::MatchExactly);
                if (found.isEmpty())
                    return fail(QStringLiteral("Formularbaum ohne ") + teil);
                node = found.first();
            }
            tree->setCurrentIndex(node);
            shoot(d, QStringLiteral("jahr-06-formularauswahl"));
            auto *ok = child<QPushButton>(d, "btOK");
            // The button must have been enabled by the selection in the tree. Clicking a disabled
            // button does nothing, and the chooser would then end without a form.
            if (!ok->isEnabled())
                return fail(QStringLiteral("OK beim Formular nicht aktiv"));
            ok->click();
            return d->result();
        });
        QVERIFY(activate(w, "btZeugnisNeuKlasse"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        // The two windows are the one that makes the cards and the template chooser; the final
        // message is not a dialog of this kind and is checked by its instruction below.
        QCOMPARE(kvtest::presenter().shown(Shown::Dialog).size(), 2);
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Neue Zeugnisse angelegt"));
        settle();
        // The same number has to appear in three places: pupils selected in the window, cards
        // stored in the database, and rows shown in the main window's grid.
        QCOMPARE(ausgewaehlt, schuelerInKlasse);
        QCOMPARE(karten(neuesHalbjahr), schuelerInKlasse);
        QCOMPARE(zeugnisGrid->model()->rowCount(), schuelerInKlasse);
        shoot(&w, QStringLiteral("jahr-09-neue-zeugnisse"));
        // Each new card's value of a merge field, by card.
        auto feldInKarten = [&c, schuljahr, neuesHalbjahr](const QString &feld) {
            QMap<int, QString> werte;
            db::Rows q = c.query(QStringLiteral("SELECT ID, Zeugnisdaten FROM Zeugnisse WHERE Schuljahr=:sj AND Halbjahr=:hj"),
                                  {{QStringLiteral("sj"), schuljahr}, {QStringLiteral("hj"), neuesHalbjahr}});
            while (q.next()) {
                wp::Document doc;
                wp::load(doc, q.value(1).toByteArray());
                werte.insert(q.value(0).toInt(), wp::fieldText(doc, feld + QStringLiteral("@zeugnis")).value_or(QString()));
            }
            return werte;
        };

        // 3. The first card of the list in the report-card window: a grade typed into its
        // first grade field, saved, the window closed.
        zeugnisGrid->setCurrentIndex(zeugnisGrid->model()->index(0, 1));
        // Filled in by the script with the name of the field it has used. It is read only after
        // g_fail was found empty, so it cannot be blank at that point.
        QString feld;
        kvtest::presenter().answerDialog([&feld](QDialog *d) {
            auto *felder = child<QListWidget>(d, "lbxFeldliste");
            QListWidgetItem *note = nullptr;
            for (int i = 0; i < felder->count() && !note; ++i)
                if (felder->item(i)->text().startsWith(QLatin1String("Note_")))
                    note = felder->item(i);
            if (!note)
                return fail(QStringLiteral("Zeugnis ohne Notenfeld"));
            feld = note->text();
            // The click below is aimed at a position in the visible part of the list, so the entry
            // must be scrolled into view first; the rectangle of an entry out of view would lie
            // outside the viewport.
            felder->scrollToItem(note);
            QTest::mouseClick(felder->viewport(), Qt::LeftButton, {}, felder->visualItemRect(note).center());
            auto *editor = child<wp::Editor>(d, "wpt1");
            // The editor itself is not clicked: selecting the field in the list must have brought
            // the editor to it, so that the typed digit lands there. If it went elsewhere, no card
            // would hold "2" in this field.
            QTest::keyClicks(editor, QStringLiteral("2"));
            shoot(d, QStringLiteral("jahr-10-zeugnis-note"));
            child<QPushButton>(d, "btSpeichern")->click();
            child<QPushButton>(d, "btClose")->click();
            return d->result();
        });
        w.Ribbon()->setCurrentPage(mainpage::Zeugnis);
        QVERIFY(activate(w, "btZeugnis"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        settle();
        const QMap<int, QString> nachFenster = feldInKarten(feld);
        QCOMPARE(nachFenster.size(), schuelerInKlasse);
        QCOMPARE(nachFenster.keys(QStringLiteral("2")).size(), 1); // the one card typed into, no other
        // Looks up the card by its value. This is clear only because the line above has made sure
        // that exactly one card holds "2"; otherwise key() would return an arbitrary match or 0.
        const int ersteKarte = nachFenster.key(QStringLiteral("2"));

        // 4. The grade table of the class: the same subject for another pupil, saved on closing.
        const QString fach = feld.mid(int(qstrlen("Note_")));
        int zweiteKarte = -1;
        kvtest::presenter().answerDialog([fach, ersteKarte, &zweiteKarte](QDialog *d) {
            auto *tabelle = qobject_cast<TfrmZensurentabelle *>(d);
            if (!tabelle)
                return fail(QStringLiteral("Zensurentabelle erwartet, gezeigt: ") + d->objectName());
            TZensurentabelle &t = tabelle->Tabelle();
            ui::StringGridModel *m = tabelle->Grid()->grid();
            int spalte = -1;
            for (int col = 0; col < m->columnCount() && spalte < 0; ++col)
                if (t.IstSchluesselSpalte(col) && t.Schluessel(col) == fach)
                    spalte = col;
            if (spalte < 0)
                return fail(QStringLiteral("Zensurentabelle ohne Spalte ") + fach);
            int zeile = -1;
            // Does two jobs in one pass, starting below row 0: the row of the first card must show
            // the "2" from the report-card window, and the first other row with a card and an
            // editable cell is kept for the new grade. The loop does not stop there, because the
            // first card may come further down.
            for (int row = 1; row < m->rowCount(); ++row) {
                if (t.ZeugnisID(row) == ersteKarte && t.Zelle(row, spalte) != QLatin1String("2"))
                    fail(QStringLiteral("Zensurentabelle zeigt die Note des Zeugnisfensters nicht: ") + t.Zelle(row, spalte));
                if (zeile < 0 && t.ZeugnisID(row) > 0 && t.ZeugnisID(row) != ersteKarte && t.IstEditierbar(row, spalte))
                    zeile = row;
            }
            if (zeile < 0)
                return fail(QStringLiteral("kein anderer Schüler in der Zensurentabelle"));
            // Read while the table is still open, since t belongs to the window and may not be
            // used after it has gone.
            zweiteKarte = t.ZeugnisID(zeile);
            tabelle->Grid()->setCurrentCell(zeile, spalte);
            m->setData(m->cellIndex(zeile, spalte), QStringLiteral("4"));
            shoot(d, QStringLiteral("jahr-11-zensurentabelle"));
            // Closing asks to save; then which subjects.
            kvtest::presenter().answerButton(1); // "Daten speichern"
            kvtest::presenter().answerDialog([](QDialog *frage) {
                shoot(frage, QStringLiteral("jahr-12-zensurentabelle-speichern"));
                child<QPushButton>(frage, "bt2")->click(); // "Alle Fächer speichern"
                return frage->result();
            });
            child<QPushButton>(d, "btClose")->click();
            return d->result();
        });
        QVERIFY(activate(w, "btZensurentabelle"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        QCOMPARE(dialogsShown(), (QStringList{"frmZensurentabelle", "frmZensurentabelleSpeichern"}));
        settle();
        const QMap<int, QString> nachTabelle = feldInKarten(feld);
        QCOMPARE(nachTabelle.value(zweiteKarte), QStringLiteral("4"));
        // The grade from step 3 must still be there: saving all subjects from the table writes
        // more than the one changed cell and must not damage the other card.
        QCOMPARE(nachTabelle.value(ersteKarte), QStringLiteral("2"));

        // 5. The print centre: the class's phone list, chosen for the class, printed from its
        // preview into a PDF.
        const QString pdf = globals.folder().file(QStringLiteral("Telefonliste-3a.pdf"));
        kvtest::presenter().answerDialog([klasse, pdf](QDialog *d) {
            auto *tree = child<QTreeWidget>(d, "tvFormu");
            const QList<QTreeWidgetItem *> found = tree->findItems(QStringLiteral("Telefonliste"),
                                                                   Qt::MatchExactly | Qt::MatchRecursive);
            // The list must sit below the expected heading, as an entry of the same name elsewhere
            // would not be the right one. The parent is tested for null first, because a top-level
            // entry has none.
            if (found.isEmpty() || !found.first()->parent() ||
                found.first()->parent()->text(0) != QStringLiteral("Klassenlisten und Schülerformulare"))
                return fail(QStringLiteral("Druckzentrale ohne Telefonliste"));
            tree->setCurrentItem(found.first());
            shoot(d, QStringLiteral("jahr-13-drucken"));
            // Queued from within the print centre's script because both windows open during its
            // click on "btPrint": first the choice of the class, then the preview. The preview in
            // turn queues the target file just before its own click on "btPrint".
            kvtest::presenter().answerDialog([klasse](QDialog *auswahl) {
                child<QComboBox>(auswahl, "cbKlassen")->setCurrentText(klasse);
                shoot(auswahl, QStringLiteral("jahr-13b-klassenliste-auswahl"));
                child<QPushButton>(auswahl, "btOK")->click();
                return auswahl->result();
            });
            kvtest::presenter().answerDialog([pdf](QDialog *vorschau) {
                shoot(vorschau, QStringLiteral("jahr-13c-vorschau"));
                kvtest::presenter().answerPrinterFile(pdf);
                child<QPushButton>(vorschau, "btPrint")->click();
                return int(QDialog::Accepted);
            });
            child<QPushButton>(d, "btPrint")->click();
            return int(QDialog::Rejected);
        });
        QVERIFY(activate(w, "btPrintZeugnis"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        QCOMPARE(dialogsShown(), (QStringList{"frmPrint", "frmKlassenlisteAuswahl", "frmPreviewFR"}));
        QCOMPARE(kvtest::presenter().shown(Shown::Printer).size(), 1);
        settle();
        {
            const QString text = kvtest::pdfText(pdf);
            const QString name = c.scalar(QStringLiteral("SELECT Name FROM Schueler WHERE Klasse=:k ORDER BY Name"),
                                          {{QStringLiteral("k"), klasse}})
                                     .toString();
            // An empty name has to be ruled out first, since every text contains the empty string
            // and the next check would then pass for any PDF.
            QVERIFY(!name.isEmpty());
            QVERIFY2(text.contains(name), qPrintable(text));
        }

        // 6. The class into an exchange file for the school office.
        const QString austausch = globals.folder().file(QStringLiteral("Klasse-3a.kvdat"));
        kvtest::presenter().answerDialog([austausch, klasse](QDialog *d) {
            // The helper returns an error text, which is empty on success. It is kept until the
            // picture has been taken, so the window is on record in case of failure too.
            const QString fehler = walkthrough::writeExchangeFile(d, austausch, klasse, QStringLiteral("Klassenlehrerin 3a"));
            shoot(d, QStringLiteral("jahr-14-datenaustausch"));
            return fehler.isEmpty() ? int(QDialog::Accepted) : fail(fehler);
        });
        QVERIFY(activate(w, "btDatenaustauschZeugnis"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        settle();
        // The size is 0 for a missing file as well as for an empty one, so this single check
        // covers both.
        QVERIFY(QFileInfo(austausch).size() > 0);

        // 7. The school closed from the application menu: the start page, no school open.
        if (!server)
            kvtest::presenter().answerDialog([](QDialog *d) {
                child<QPushButton>(d, "btWeiter")->click(); // the backup offer: "ohne Sicherung weiter"
                return d->result();
            });
        QVERIFY(activate(w, "mnuMainSchuleSchliessen"));
        dump();
        QCOMPARE(dialogsShown(), server ? QStringList() : QStringList{QStringLiteral("frmZLDirBackupZIP")});
        settle();
        QVERIFY(!w.DataLink().connection());
        QVERIFY(!gProg->DBOpen);
        QCOMPARE(w.windowTitle(), gProg->PName + QStringLiteral(" - [Schule auswählen]"));
        QVERIFY(!child<QWidget>(&w, "pnLastFile")->isVisible());
        shoot(&w, QStringLiteral("jahr-15-geschlossen"));

        // Same order as in the first session: the window goes before the closing routine. All
        // values needed from it have been compared by now.
        main.reset();
        ZLEndMainBody();
        qInfo() << g_shots;
    }
};

KV_TEST_MAIN(TestWalkthrough)
#include "tst_walkthrough.moc"
