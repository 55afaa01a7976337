// The school office's session, end to end through the program's start-up: a new school,
// the administrator password and its gate, three pupils in two classes, a locked pupil,
// the class-wide update, the pupil search, a group printed to PDF, the pupils exported
// as CSV for another program, a ZIP backup, a deleted pupil brought back by restoring
// the backup, a database password that the school asks for when opened again, and two
// newcomers read from the school administration's CSV list. The session runs on the
// database server too, opened through the server login; there the backup, the restore
// and the database password belong to the server's own tools, and the program says so.
// Every window passed is saved as office-*.png beside the test program.

#include "WalkthroughSteps.h"
#include "app/ZLStartup.h"
#include "app/fDBSelect.h"
#include "app/fmain.h"
#include "exchange/fDatenaustausch.h"
#include "exchange/fSchuelerExport.h"
#include "exchange/fSchuelerImport.h"
#include <QPlainTextEdit>
#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Ribbon.h"
#include "support/PdfText.h"
#include "support/PgTestServer.h"
#include "support/ProgramGlobals.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTest>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <optional>

using kvtest::Shown;
using walkthrough::activate;
using walkthrough::child;
using walkthrough::choose;
using walkthrough::dump;

namespace {

// What a dialog script found wrong; the scripts cannot fail the test themselves.
QString g_fail;

// Returning Rejected lets a script write "return fail(...)" to note a finding and close its window
// in one step. Called without return, it only adds a line, so one script can report several
// findings. The text grows until officeSession() clears it at the start of the next row. QVERIFY
// cannot stand in the scripts because it expands to a plain return, which does not fit a lambda
// that returns int.
int fail(const QString &what)
{
    g_fail += what + QLatin1Char('\n');
    return int(QDialog::Rejected);
}

// The posted events are delivered first so that pending layout and repaint requests are in the
// picture. The result of save() is not looked at, so a picture that cannot be written does not
// fail the session. A name used twice overwrites the earlier picture, as happens when the next
// engine row runs the same step.
void shoot(QWidget *w, const QString &name)
{
    QCoreApplication::sendPostedEvents();
    w->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/office-") + name +
                   QStringLiteral(".png"));
}

// Dialogs are named by their object name, everything else by "title|instruction", so messages are
// better searched with contains() than compared whole. The order is the presenter's, and the
// checks below rely on it being the order in which the windows opened.
QStringList shownOf(Shown::Kind kind)
{
    QStringList names;
    for (const Shown &s : kvtest::presenter().shown(kind))
        names << (kind == Shown::Dialog ? s.objectName : s.title + QLatin1Char('|') + s.instruction);
    return names;
}

// The values are sorted, so a comparison does not depend on the order of the grid's rows, and
// expected lists must be written in sorted order. Duplicates stay in, which means that a pupil
// listed twice is noticed. A position in this list is not a row number; rowOf() gives that.
QStringList gridColumn(QTableView *grid, int column)
{
    QStringList values;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        values << grid->model()->index(r, column).data().toString();
    values.sort();
    return values;
}

// The header text is matched exactly. A missing column gives -1, which the caller has to check
// before it builds an index from it.
int columnOf(QTableView *grid, const QString &title)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

// The first row with exactly this text wins, so the value must be unique in the column. The result
// holds only until the grid is filled or filtered anew, which is why the callers look the row up
// again before each selection. -1 means not listed.
int rowOf(QTableView *grid, int column, const QString &value)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, column).data().toString() == value)
            return r;
    return -1;
}

// The administrator password prompt, answered with the given text.
void answerAdmin(const QString &typed)
{
    // The text is captured by value because the script runs later, when the guarded command opens
    // the prompt and this function has long returned.
    kvtest::presenter().answerDialog([typed](QDialog *d) {
        // The name check catches an answer that is used by another window than intended, for
        // instance when an expected prompt did not come up and the next dialog took its place.
        if (d->objectName() != QLatin1String("frmZLGetKennwort"))
            return fail(QStringLiteral("Kennwortabfrage erwartet, gezeigt: ") + d->objectName());
        shoot(d, QStringLiteral("admin-kennwort"));
        child<QLineEdit>(d, "ePW")->setText(typed);
        return int(QDialog::Accepted);
    });
}

} // namespace

// One long session in a single test function: each step builds on the pupils, group and files the
// steps before it left behind, so steps cannot be moved or run alone. Scripts for the modal
// windows are queued first, then activate() triggers the command that uses them. Findings inside
// scripts travel through g_fail and are checked once the command has returned.
class TestWalkthroughOffice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every data row, also when the row ended early at a failed check, so
    // the presenter's problems are reported in that case too.
    void cleanup()
    {
        QVERIFY2(kvtest::presenter().problems().isEmpty(),
                 qPrintable(kvtest::presenter().problems().join(QLatin1Char('\n'))));
    }

    // Qt Test pairs this with officeSession() by the _data suffix and runs the whole session once
    // for each row added here.
    void officeSession_data() { kvtest::addEngineRows(); }
    void officeSession()
    {
        KV_ENGINE_ROW();
        // Empty on a row without a server database; the rest of the session branches on that. It
        // is declared before the globals and the main window, so it is destroyed after them, also
        // when a failed check leaves the function early.
        const std::optional<kvtest::PgTestDatabase> serverDb = walkthrough::serverDatabaseOfRow();
        const bool server = serverDb.has_value();
        g_fail.clear();
        kvtest::presenter().clear();
        kvtest::ProgramGlobals globals;
        QVERIFY(globals.ok());
        // The pointer owns the main window. The reference w and the widgets fetched from it later
        // are valid only until main.reset() at the end.
        auto main = ZLStartMainBody({QStringLiteral("klarventa")}, true);
        QVERIFY(main);
        TfrmMain &w = *main;
        w.show();
        // Cleared a second time so that nothing shown during start-up counts in the comparisons of
        // shown windows that follow.
        kvtest::presenter().clear();
        const QString school = server ? serverDb->name() : QStringLiteral("Realschule Am Markt");
        // Opening the school: from the local list, or through the server login.
        auto answerOpen = [&] {
            // fail is handed over so that whatever the shared steps find wrong also ends up in
            // g_fail.
            if (server)
                walkthrough::answerServerChoice(serverDb->login(), fail);
            else
                walkthrough::answerSchoolChoice(school, fail);
        };

        // A new school from the empty data folder, or the school's database on the server.
        if (server) {
            answerOpen();
        } else {
            // Scripts are queued in the order in which the windows open, not in which they close.
            // The click on btNeu opens the next window while this script is still running; the
            // script below answers it, and only then does the search in the list go on and find
            // the new school.
            kvtest::presenter().answerDialog([school](QDialog *d) {
                d->findChild<QPushButton *>(QStringLiteral("btNeu"))->click();
                auto *list = d->findChild<QListWidget *>(QStringLiteral("lvDBLokal"));
                const auto found = list->findItems(school, Qt::MatchExactly);
                if (found.isEmpty())
                    return fail(QStringLiteral("neue Schule fehlt in der Auswahl"));
                list->setCurrentItem(found.first());
                return int(QDialog::Accepted);
            });
            kvtest::presenter().answerDialog([school](QDialog *d) {
                // The cast is unchecked, so this script has to stay directly behind the one that
                // clicks btNeu.
                auto *dlg = static_cast<TfrmDBNew *>(d);
                dlg->edName->setText(school);
                return dlg->btWeiter->isEnabled() ? int(QDialog::Accepted) : fail(QStringLiteral("Weiter aus"));
            });
            kvtest::presenter().answerButton(2); // "Keine Formulare installieren"
        }
        // The answers queued above are used within this one call, which returns when the last
        // window is closed. An answer queued after it would come too late.
        QVERIFY(activate(w, "btDBAuswahl"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        // On a server row the school's name is the name of the test database, so the same check
        // covers both engines.
        QCOMPARE(gProg->FDataBase, school);
        QVERIFY(w.DataLink().connection());
        settle();

        // The administrator password, set on the settings' program page.
        w.Ribbon()->setCurrentPage(mainpage::Schule);
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *pages = child<QTabWidget>(d, "pcEinstellungen");
            pages->setCurrentWidget(child<QWidget>(d, "tbsProgramm"));
            auto *pw = child<QLineEdit>(d, "edPWAdmin");
            pw->setFocus();
            // Typed key by key because key events make the field emit textEdited, which setText()
            // does not.
            QTest::keyClicks(pw, QStringLiteral("Geheim-42"));
            shoot(d, QStringLiteral("01-einstellungen-kennwort"));
            d->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
            // The window's own result is passed on, so the handler of btOK decides whether it
            // counts as accepted, not the script.
            return d->result();
        });
        QVERIFY(activate(w, "btSchuldaten"));
        QCOMPARE(shownOf(Shown::Dialog), QStringList{QStringLiteral("frmEinstellungen")});
        QVERIFY(!gProg->PWAdmin.isEmpty());
        QVERIFY(gProg->PWAdmin != QLatin1String("Geheim-42")); // kept as a hash
        dump();
        settle();

        // A guarded command now asks for the password and refuses a wrong one.
        w.Ribbon()->setCurrentPage(mainpage::Schueler);
        answerAdmin(QStringLiteral("falsch"));
        QVERIFY(activate(w, "pmnuCHSchuelerdaten"));
        // Exactly one window: the command's own window must not have opened after the wrong
        // password. The comparison depends on settle() having emptied the record of the step
        // before.
        QCOMPARE(shownOf(Shown::Dialog), QStringList{QStringLiteral("frmZLGetKennwort")});
        // The count is checked first because first() in the next check needs a list that is not
        // empty.
        QCOMPARE(shownOf(Shown::Message).size(), 1);
        QVERIFY2(shownOf(Shown::Message).first().contains(QStringLiteral("Kennwort ungültig")),
                 qPrintable(shownOf(Shown::Message).first()));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        settle();

        // Three pupils in two classes through the pupil data window; the first save asks
        // for the password once for the session.
        kvtest::presenter().answerDialog([](QDialog *d) {
            struct Pupil {
                const char *name, *vorname, *klasse;
            };
            const Pupil pupils[] = {{"Adler", "Anna", "5a"}, {"Berg", "Ben", "5a"}, {"Clausen", "Carla", "6b"}};
            auto *save = child<QPushButton>(d, "btSpeichern");
            for (const Pupil &p : pupils) {
                // This compares pointers, not texts: p refers to the array's own element, so only
                // the first round finds the same address. Adler therefore goes into the blank form
                // the window opens with, and btNeu is clicked for Berg and Clausen only.
                if (p.name != pupils[0].name)
                    child<QPushButton>(d, "btNeu")->click();
                child<QLineEdit>(d, "eName")->setText(QString::fromUtf8(p.name));
                child<QLineEdit>(d, "eVorname")->setText(QString::fromUtf8(p.vorname));
                child<QComboBox>(d, "cbKlasse")->setEditText(QString::fromUtf8(p.klasse));
                child<QLineEdit>(d, "eGeburtsdatum")->setText(QStringLiteral("01.02.2014"));
                // A click on a disabled button does nothing, and the pupil would be missing
                // without a hint. Checking here names the pupil at whom it went wrong.
                if (!save->isVisible() || !save->isEnabled())
                    return fail(QStringLiteral("Speichern nicht aktiv bei ") + QString::fromUtf8(p.name));
                // The first save opens the password prompt, answered by answerAdmin() below while
                // this script waits. The second and third save must go through without it.
                save->click();
                shoot(d, QStringLiteral("02-schueler-%1").arg(QString::fromUtf8(p.name)));
            }
            child<QPushButton>(d, "btSchliessen")->click();
            // Rejected only ends the window. The pupils were stored by their own saves, as the
            // grid shows afterwards.
            return int(QDialog::Rejected);
        });
        answerAdmin(QStringLiteral("Geheim-42"));
        QVERIFY(activate(w, "btSchuelerdaten"));
        // A single frmZLGetKennwort for three saves shows that the password was asked for just
        // once.
        QCOMPARE(shownOf(Shown::Dialog), (QStringList{"frmSchuelerdaten", "frmZLGetKennwort"}));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        settle();
        // The grid, its name column and the class box are used to the end of the session, even
        // after the school was closed and opened again. This holds as long as the main window
        // keeps these widgets and the column keeps its place.
        auto *grid = child<QTableView>(&w, "dbgDaten");
        const int nameCol = columnOf(grid, QStringLiteral("Name, Vorname"));
        QVERIFY(nameCol >= 0);
        QCOMPARE(gridColumn(grid, nameCol),
                 (QStringList{"Adler, Anna", "Berg, Ben", "Clausen, Carla"}));
        auto *klassen = child<QComboBox>(&w, "cbKlasseSchueler");
        QVERIFY(klassen->findText(QStringLiteral("5a")) >= 0);
        QVERIFY(klassen->findText(QStringLiteral("6b")) >= 0);
        shoot(&w, QStringLiteral("03-drei-schueler"));

        // Lock Berg from the grid's menu: the session knows the password already.
        choose(klassen, QStringLiteral("5a"));
        QCOMPARE(gridColumn(grid, nameCol), (QStringList{"Adler, Anna", "Berg, Ben"}));
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, nameCol, QStringLiteral("Berg, Ben")), nameCol));
        QVERIFY(activate(w, "pmnuSchuelerLock"));
        QVERIFY(shownOf(Shown::Dialog).isEmpty());
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        settle();
        shoot(&w, QStringLiteral("04-berg-gesperrt"));
        // The row is looked up by name again, so a grid refilled after the lock cannot leave
        // another pupil selected.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, nameCol, QStringLiteral("Berg, Ben")), nameCol));
        kvtest::presenter().answerDialog([](QDialog *d) {
            shoot(d, QStringLiteral("05-schuelerdaten-gesperrt"));
            // These checks do not return at the first finding, so one run reports everything that
            // is wrong with the locked window.
            if (child<QLineEdit>(d, "eName")->text() != QLatin1String("Berg"))
                fail(QStringLiteral("falscher Schüler: ") + child<QLineEdit>(d, "eName")->text());
            if (!child<QLineEdit>(d, "eName")->isReadOnly())
                fail(QStringLiteral("gesperrter Schüler änderbar"));
            if (!child<QWidget>(d, "imgLock")->isVisible())
                fail(QStringLiteral("Schloss nicht sichtbar"));
            if (child<QWidget>(d, "btLoeschen")->isVisible())
                fail(QStringLiteral("Löschen beim gesperrten Schüler sichtbar"));
            return int(QDialog::Rejected);
        });
        QVERIFY(activate(w, "btSchuelerdaten"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        settle();

        // The class-wide update of 5a: the town for every unlocked pupil.
        kvtest::presenter().answerDialog([](QDialog *d) {
            // The script names no class. The main window still has 5a chosen, and the three
            // queries below show whether the update kept to it.
            choose(child<QComboBox>(d, "cbFeldname"), QStringLiteral("Ort"));
            child<QLineEdit>(d, "eData")->setText(QStringLiteral("Marktstadt"));
            shoot(d, QStringLiteral("06-klassenweise"));
            child<QPushButton>(d, "btAusfuehren")->click();
            shoot(d, QStringLiteral("07-klassenweise-fertig"));
            return int(QDialog::Rejected);
        });
        // The question comes up during the click on btAusfuehren, while the dialog script is still
        // running, so its answer must be queued before the command starts.
        kvtest::presenter().answerButton(1); // "Daten ändern"
        QVERIFY(activate(w, "pmnuCHSchuelerdaten"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        settle();
        {
            // The values are read from the database itself, not from the grid. The reference stays
            // in a small block because closing the school ends the connection it points to.
            db::Connection &c = *w.DataLink().connection();
            QCOMPARE(c.scalar(QStringLiteral("SELECT Ort FROM Schueler WHERE Name='Adler'")).toString(),
                     QStringLiteral("Marktstadt"));
            // COALESCE turns NULL into an empty text, so the check asks for "no town" whichever of
            // the two is stored. QString() compares equal to an empty text.
            QCOMPARE(c.scalar(QStringLiteral("SELECT COALESCE(Ort,'') FROM Schueler WHERE Name='Berg'")).toString(),
                     QString()); // locked
            QCOMPARE(c.scalar(QStringLiteral("SELECT COALESCE(Ort,'') FROM Schueler WHERE Name='Clausen'")).toString(),
                     QString()); // other class
        }

        // The pupil search finds Clausen and opens her data.
        choose(klassen, QStringLiteral("<Alle>"));
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *e = child<QLineEdit>(d, "eSuche");
            e->setFocus();
            QTest::keyClicks(e, QStringLiteral("Cla"));
            auto *list = child<QTableView>(d, "dgBenutzer");
            // The count is read right after typing, so the list has to be filtered by the time
            // keyClicks() returns. Of Adler, Berg and Clausen only the last matches "Cla", which
            // makes 1.
            if (list->model()->rowCount() != 1)
                return fail(QStringLiteral("Suche: %1 Treffer").arg(list->model()->rowCount()));
            shoot(d, QStringLiteral("08-suche"));
            child<QPushButton>(d, "btOK")->click();
            return d->result();
        });
        // This window opens once the search was confirmed. The name shows that the pupil found is
        // the one handed on, not the grid's current row.
        kvtest::presenter().answerDialog([](QDialog *d) {
            if (child<QLineEdit>(d, "eName")->text() != QLatin1String("Clausen"))
                fail(QStringLiteral("Suche öffnet: ") + child<QLineEdit>(d, "eName")->text());
            return int(QDialog::Rejected);
        });
        QVERIFY(activate(w, "btSuchen"));
        QCOMPARE(shownOf(Shown::Dialog), (QStringList{"frmSchuelerSuchen", "frmSchuelerdaten"}));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        settle();

        // A group with two pupils, its list printed into a PDF.
        QVERIFY(activate(w, "btGruppen"));
        // The group window is not modal: activate() returns while it is open, so it is fetched as
        // a child of the main window and needs no script.
        QWidget *gruppen = w.findChild<QWidget *>(QStringLiteral("frmGruppen"));
        QVERIFY(gruppen);
        kvtest::presenter().answerDialog([](QDialog *d) {
            child<QLineEdit>(d, "eBezeichnung")->setText(QStringLiteral("Schulchor"));
            shoot(d, QStringLiteral("09-neue-gruppe"));
            child<QPushButton>(d, "btSpeichern")->click();
            return d->result();
        });
        QVERIFY(activate(*gruppen, "btNeueGruppe"));
        // After saving, the new group must also be the one chosen in the window, without anyone
        // picking it.
        QCOMPARE(child<QComboBox>(gruppen, "cbGruppe")->currentText(), QStringLiteral("Schulchor"));
        shoot(gruppen, QStringLiteral("09b-gruppe-leer"));
        gruppen->close();
        // A window that deletes itself on closing goes only when its deferred delete event is
        // delivered. Without this, the findChild() after the loop could return the old window
        // instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        for (const QString &name : {QStringLiteral("Adler, Anna"), QStringLiteral("Clausen, Carla")}) {
            grid->setCurrentIndex(grid->model()->index(rowOf(grid, nameCol, name), nameCol));
            // btGruppen opens the group choice on top of the pupil window, so the script for the
            // choice is queued second although its window closes first.
            kvtest::presenter().answerDialog([](QDialog *d) {
                child<QAbstractButton>(d, "btGruppen")->click();
                shoot(d, QStringLiteral("10-schueler-in-gruppe"));
                return int(QDialog::Rejected);
            });
            kvtest::presenter().answerDialog([](QDialog *d) {
                auto *list = child<QListWidget>(d, "lbxGruppen");
                const auto found = list->findItems(QStringLiteral("Schulchor"), Qt::MatchExactly);
                if (found.isEmpty())
                    return fail(QStringLiteral("Gruppe nicht in der Auswahl"));
                list->setCurrentItem(found.first());
                return int(QDialog::Accepted);
            });
            QVERIFY(activate(w, "btSchuelerdaten"));
            // Each round ends with settle(), so the record holds only the two windows of this
            // pupil.
            QCOMPARE(shownOf(Shown::Dialog), (QStringList{"frmSchuelerdaten", "frmGruppen_Auswahl"}));
            QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
            settle();
        }
        QVERIFY(activate(w, "btGruppen"));
        // Fetched anew, because the pointer from before belongs to the window that was closed.
        gruppen = w.findChild<QWidget *>(QStringLiteral("frmGruppen"));
        QVERIFY(gruppen);
        choose(child<QComboBox>(gruppen, "cbGruppe"), QStringLiteral("Schulchor"));
        auto *mitglieder = child<QTableView>(gruppen, "sgMitglieder");
        // Adler and Clausen, the two pupils of the loop. The membership counts further down start
        // from these 2 rows.
        QCOMPARE(mitglieder->model()->rowCount(), 2);
        shoot(gruppen, QStringLiteral("11-gruppe"));
        const QString pdf = globals.folder().file(QStringLiteral("Gruppenliste.pdf"));
        kvtest::presenter().answerButton(1); // "Ausgwählte Gruppe"
        // The group list comes up in the list preview and is printed from there.
        kvtest::presenter().answerDialog([](QDialog *d) {
            shoot(d, QStringLiteral("11-gruppenliste"));
            child<QPushButton>(d, "btPrint")->click();
            return int(QDialog::Accepted);
        });
        // The printer is asked for during the click on btPrint in the preview script, so the file
        // name has to be queued before btDrucken starts it all.
        kvtest::presenter().answerPrinterFile(pdf);
        QVERIFY(activate(*gruppen, "btDrucken"));
        QCOMPARE(kvtest::presenter().shown(Shown::Printer).size(), 1);
        dump();
// The size is 0 for a missing file as well, so this covers both no file and an empty one.
QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY2(kvtest::pdfText(pdf).contains(QStringLiteral("Schulchor")), qPrintable(kvtest::pdfText(pdf)));
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Every PDF file starts with these five characters.
            QVERIFY(f.read(5) == "%PDF-");
        }
        settle();

        QCOMPARE(gridColumn(grid, nameCol), (QStringList{"Adler, Anna", "Berg, Ben", "Clausen, Carla"}));

        // Class 5a into an exchange file for another machine, encrypted with a password typed twice.
        const QString austausch = globals.folder().file(QStringLiteral("5a.kvdat"));
        kvtest::presenter().answerDialog([austausch](QDialog *d) {
            // The step returns what went wrong as text, and an empty text means the file was
            // written.
            const QString fehler = walkthrough::writeExchangeFile(d, austausch, QStringLiteral("5a"), QStringLiteral("Sekretariat"));
            if (!fehler.isEmpty())
                return fail(fehler);
            shoot(d, QStringLiteral("11b-datenaustausch"));
            return int(QDialog::Accepted);
        });
        QVERIFY(activate(w, "btDatenaustausch"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        {
            QFile f(austausch);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.size() > 0);
            // An unencrypted SQLite file begins with these 15 characters followed by a zero byte.
            // Reading just 15 keeps that byte out of the comparison.
            QVERIFY(f.read(15) != "SQLite format 3"); // encrypted, not a plain database
        }
        settle();

        // The pupils the main list shows, exported for another program as a CSV file:
        // one line per pupil after the header, in the program's Windows code page.
        const QString csv = globals.folder().file(QStringLiteral("Schueler.csv"));
        // Starts at -1, which no row count can equal, so the comparison below also fails if the
        // script did not get as far as reading the number.
        int exportiert = -1;
        kvtest::presenter().answerDialog([csv, &exportiert](QDialog *d) {
            auto *x = qobject_cast<TfrmSchuelerExport *>(d);
            if (!x)
                return fail(QStringLiteral("pupil export expected, got ") + d->objectName());
            const QString anzahl = x->lbAnzSchueler->text();
            // remove() changes the string it is called on, so it works on a copy and the label's
            // full text stays available for the failure message. Only digits are kept; a label
            // without any gives 0.
            exportiert = QString(anzahl).remove(QRegularExpression(QStringLiteral("[^0-9]"))).toInt();
            x->cbDatenformat->setCurrentText(QStringLiteral("CSV-Datei (*.csv)"));
            shoot(d, QStringLiteral("11c-schuelerexport"));
            // Queued inside the script, directly before the call that asks for the file name.
            kvtest::presenter().answerFile(csv);
            // The handler is called directly instead of clicking the button because its return
            // value tells whether the file was written.
            if (!x->btSpeichernClick())
                return fail(QStringLiteral("pupil export not written: ") + anzahl);
            return int(QDialog::Accepted);
        });
        w.Ribbon()->setCurrentPage(mainpage::Schule);
        QVERIFY(activate(w, "pmnuExpotSchuelerdaten"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        QCOMPARE(exportiert, child<QTableView>(&w, "dbgDaten")->model()->rowCount());
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QList<QByteArray> zeilen = f.readAll().split('\n');
            // Three pupils make four lines with the header, each ending in a line feed. Splitting
            // at four line feeds gives five pieces, the last one empty, so 5 - 1 = 3 + 1. Text
            // after the last line feed would not change the count, but a missing or extra line
            // would.
            QCOMPARE(zeilen.size() - 1, exportiert + 1); // header, pupils, nothing after the last CR LF
            QVERIFY(zeilen.first().endsWith("\r"));
            // The semicolon belongs to the search text: it shows that the name stands as a field
            // of its own.
            QVERIFY(zeilen.join().contains("Berg;"));
        }
        settle();

        // A ZIP backup through the backup window: the school is closed for it and opened
        // again. A network database is backed up where its files are; the program says so.
        const QString zipFile = globals.folder().file(QStringLiteral("Sicherung.zip"));
        if (server) {
            QVERIFY(activate(w, "mnuMainDatensicherung"));
            // Only the notice may appear, and the school must still be open afterwards, unlike in
            // the local backup.
            QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Datensicherung")});
            QVERIFY(w.DataLink().connection());
            settle();
            // Closed and opened again through the server login.
            QVERIFY(activate(w, "mnuMainSchuleSchliessen"));
            QVERIFY(!w.DataLink().connection());
            settle();
            answerOpen();
            QVERIFY(activate(w, "btDBAuswahl"));
            QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
            QCOMPARE(shownOf(Shown::Dialog), (QStringList{"frmDBSelect", "frmZLDBServerLoginDaten"}));
            settle();
            w.Ribbon()->setCurrentPage(mainpage::Schueler);
            // The class filter is set again after opening, since the comparison needs the pupils
            // of both classes in the grid.
            choose(klassen, QStringLiteral("<Alle>"));
            QCOMPARE(gridColumn(grid, nameCol), (QStringList{"Adler, Anna", "Berg, Ben", "Clausen, Carla"}));
        } else {
            kvtest::presenter().answerDialog([](QDialog *d) {
                shoot(d, QStringLiteral("12-datensicherung"));
                child<QPushButton>(d, "btSichern")->click();
                return int(QDialog::Rejected);
            });
            // The file name is asked for during the click on btSichern. The same path serves the
            // restore later, so this file must stay as it is until then.
            kvtest::presenter().answerFile(zipFile);
            QVERIFY(activate(w, "mnuMainDatensicherung"));
            dump();
            QVERIFY(QFileInfo::exists(zipFile));
            settle();
            // The backup works on the closed school, which opens again by itself. The
            // group window, left open, went with the school.
            QVERIFY(w.DataLink().connection());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Holds only after the deferred deletes were delivered in the line before; until then
            // a closed window could still be found by its name.
            QVERIFY(!w.findChild<QWidget *>(QStringLiteral("frmGruppen")));
            QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
            settle();
            w.Ribbon()->setCurrentPage(mainpage::Schueler);
            choose(klassen, QStringLiteral("<Alle>"));
            QCOMPARE(gridColumn(grid, nameCol), (QStringList{"Adler, Anna", "Berg, Ben", "Clausen, Carla"}));
        }

        // Clausen deleted in her window: her group membership goes with her.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, nameCol, QStringLiteral("Clausen, Carla")), nameCol));
        kvtest::presenter().answerDialog([](QDialog *d) {
            if (child<QLineEdit>(d, "eName")->text() != QLatin1String("Clausen"))
                return fail(QStringLiteral("falscher Schüler zum Löschen"));
            child<QPushButton>(d, "btLoeschen")->click();
            shoot(d, QStringLiteral("13-nach-loeschen"));
            return int(QDialog::Rejected);
        });
        // The question and the password prompt both come up during the click on btLoeschen. Their
        // answers are of different kinds, a button and a dialog script.
        kvtest::presenter().answerButton(1); // "Schüler löschen"
        answerAdmin(QStringLiteral("Geheim-42")); // asked again after the school was opened again
        QVERIFY(activate(w, "btSchuelerdaten"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        dump();
        settle();
        QCOMPARE(gridColumn(grid, nameCol), (QStringList{"Adler, Anna", "Berg, Ben"}));
        {
            db::Connection &c = *w.DataLink().connection();
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Clausen'")).toInt(), 0);
            // The group had two members; with Clausen's row gone only Adler's is left.
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PGruppen_MB")).toInt(), 1);
        }

        // Restore and database password: local schools only (the server keeps its own).
        if (!server) {
            // The backup restored into the data folder on the backup window's restore page.
            kvtest::presenter().answerDialog([](QDialog *d) {
                auto *pages = child<QTabWidget>(d, "pcBackup");
                pages->setCurrentWidget(child<QWidget>(d, "tbsWiederherstellen"));
                shoot(d, QStringLiteral("14-wiederherstellen"));
                child<QPushButton>(d, "btWiederherstellen")->click();
                shoot(d, QStringLiteral("15-wiederhergestellt"));
                return int(QDialog::Rejected);
            });
            // The file choice and the question that follows both belong to the click on
            // btWiederherstellen, so both answers are queued before the window opens.
            kvtest::presenter().answerFile(zipFile);
            kvtest::presenter().answerButton(1); // "Datenbank wiederherstellen"
            QVERIFY(activate(w, "mnuMainDatensicherung"));
            dump();
            QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
            settle();
            // Whether the school is open after a restore is not taken for granted: it is closed if
            // necessary, so that the next step really opens the restored file.
            if (w.DataLink().connection())
                QVERIFY(activate(w, "mnuMainSchuleSchliessen"));
            settle();
            walkthrough::answerSchoolChoice(school, fail);
            QVERIFY(activate(w, "btDBAuswahl"));
            dump();
            settle();
            QVERIFY(w.DataLink().connection());
            w.Ribbon()->setCurrentPage(mainpage::Schueler);
            choose(klassen, QStringLiteral("<Alle>"));
            QCOMPARE(gridColumn(grid, nameCol), (QStringList{"Adler, Anna", "Berg, Ben", "Clausen, Carla"}));
            shoot(&w, QStringLiteral("16-clausen-wieder-da"));
            {
                // The restored school is the one of the backup: membership, lock and update included.
                db::Connection &c = *w.DataLink().connection();
                // Back from 1 to 2: Clausen's membership was in the backup, which was made before
                // she was deleted.
                QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PGruppen_MB")).toInt(), 2);
                QVERIFY(c.scalar(QStringLiteral("SELECT MLock FROM Schueler WHERE Name='Berg'")).toBool());
                QCOMPARE(c.scalar(QStringLiteral("SELECT Ort FROM Schueler WHERE Name='Adler'")).toString(),
                         QStringLiteral("Marktstadt"));
            }

            // A database password on the backup window's password page.
            kvtest::presenter().answerDialog([](QDialog *d) {
                auto *pages = child<QTabWidget>(d, "pcBackup");
                pages->setCurrentWidget(child<QWidget>(d, "tbsKennwort"));
                shoot(d, QStringLiteral("17-kennwort-seite"));
                child<QPushButton>(d, "btKennwortAendern")->click();
                return int(QDialog::Rejected);
            });
            // Needed again because the school was closed and opened since the last prompt. It is
            // queued before the script for the new password, as the prompt comes up first.
            answerAdmin(QStringLiteral("Geheim-42"));
            kvtest::presenter().answerDialog([](QDialog *d) {
                child<QLineEdit>(d, "edPassword")->setText(QStringLiteral("Daten-7"));
                child<QLineEdit>(d, "edPasswordWDH")->setText(QStringLiteral("Daten-7"));
                shoot(d, QStringLiteral("18-kennwort-aendern"));
                return int(QDialog::Accepted);
            });
            QVERIFY(activate(w, "mnuMainDatensicherung"));
            dump();
            QCOMPARE(shownOf(Shown::Dialog), (QStringList{"frmZLDBBackup", "frmZLGetKennwort", "frmZLKennwortChange"}));
            settle();

            // Closed and opened again: the school asks for its password and refuses a wrong one.
            if (w.DataLink().connection())
                QVERIFY(activate(w, "mnuMainSchuleSchliessen"));
            settle();
            walkthrough::answerSchoolChoice(school, fail);
            kvtest::presenter().answerDialog([](QDialog *d) {
                child<QLineEdit>(d, "edPassword")->setText(QStringLiteral("falsch"));
                return int(QDialog::Accepted);
            });
            // A wrong password brings the prompt back instead of ending the attempt, so a second
            // answer is needed. Cancelling it leaves no school open, which the missing connection
            // shows.
            kvtest::presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); }); // asked again
            QVERIFY(activate(w, "btDBAuswahl"));
            dump();
            QVERIFY(!w.DataLink().connection());
            QCOMPARE(shownOf(Shown::Dialog), (QStringList{"frmDBSelect", "frmZLPasswordGetDB", "frmZLPasswordGetDB"}));
            settle();
            walkthrough::answerSchoolChoice(school, fail);
            kvtest::presenter().answerDialog([](QDialog *d) {
                shoot(d, QStringLiteral("19-kennwort-beim-oeffnen"));
                child<QLineEdit>(d, "edPassword")->setText(QStringLiteral("Daten-7"));
                return int(QDialog::Accepted);
            });
            QVERIFY(activate(w, "btDBAuswahl"));
            dump();
            QVERIFY(w.DataLink().connection());
            choose(klassen, QStringLiteral("<Alle>"));
            QCOMPARE(gridColumn(grid, nameCol), (QStringList{"Adler, Anna", "Berg, Ben", "Clausen, Carla"}));
            shoot(&w, QStringLiteral("20-mit-kennwort-offen"));

            // The database password removed again: the school opens without the prompt.
            kvtest::presenter().answerDialog([](QDialog *d) {
                child<QTabWidget>(d, "pcBackup")->setCurrentWidget(child<QWidget>(d, "tbsKennwort"));
                child<QPushButton>(d, "btKennwortLoeschen")->click();
                return int(QDialog::Rejected);
            });
            answerAdmin(QStringLiteral("Geheim-42"));
            kvtest::presenter().answerButton(1); // "Kennwort löschen"
            QVERIFY(activate(w, "mnuMainDatensicherung"));
            dump();
            QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
            settle();
            if (w.DataLink().connection())
                QVERIFY(activate(w, "mnuMainSchuleSchliessen"));
            settle();
            walkthrough::answerSchoolChoice(school, fail);
            QVERIFY(activate(w, "btDBAuswahl"));
            // The password window would be listed here if the school still asked for it, so the
            // exact comparison proves that the password is gone.
            QCOMPARE(shownOf(Shown::Dialog), QStringList{QStringLiteral("frmDBSelect")});
            QVERIFY(w.DataLink().connection());
            choose(klassen, QStringLiteral("<Alle>"));
            QCOMPARE(gridColumn(grid, nameCol), (QStringList{"Adler, Anna", "Berg, Ben", "Clausen, Carla"}));
            settle();
        }

        // A pupil found by the search and changed in her window: the list shows the change.
        w.Ribbon()->setCurrentPage(mainpage::Schueler);
        kvtest::presenter().answerDialog([](QDialog *d) {
            // "Adl" fits Adler alone, so confirming at once opens the right pupil without choosing
            // a row.
            QTest::keyClicks(child<QLineEdit>(d, "eSuche"), QStringLiteral("Adl"));
            child<QPushButton>(d, "btOK")->click();
            return d->result();
        });
        kvtest::presenter().answerDialog([](QDialog *d) {
            child<QLineEdit>(d, "eVorname")->setText(QStringLiteral("Annika"));
            child<QPushButton>(d, "btSpeichern")->click();
            return int(QDialog::Rejected);
        });
        // On the server the password was given for deleting Clausen and the school has stayed open
        // since. The local school was opened again several times after that, so its first save
        // asks anew.
        if (!server)
            answerAdmin(QStringLiteral("Geheim-42"));
        QVERIFY(activate(w, "btSuchen"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        settle();
        // The server session has no restore step, so Clausen stays deleted there, while the local
        // school got her back from the backup.
        QCOMPARE(gridColumn(grid, nameCol),
                 (server ? QStringList{"Adler, Annika", "Berg, Ben"}
                         : QStringList{"Adler, Annika", "Berg, Ben", "Clausen, Carla"}));

        // Two newcomers from the school administration's CSV list, read through the pupil
        // import: previewed, marked and taken over into class 5b.
        const QString liste = globals.folder().file(QStringLiteral("Zugaenge.csv"));
        {
            // The block matters: the file is closed and its content written out when f goes out of
            // scope, before the import reads it. It is opened without text mode, so the line ends
            // stay exactly as given.
            QFile f(liste);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Name;Vorname;Geburtsdatum;Klasse;Geschlecht\r\nDorn;Dana;02.03.2014;5b;w\r\n"
                    "Esser;Emil;04.05.2014;5b;m\r\n");
        }
        kvtest::presenter().answerDialog([liste](QDialog *d) {
            auto *x = qobject_cast<TfrmSchuelerImport *>(d);
            if (!x)
                return fail(QStringLiteral("pupil import expected, got ") + d->objectName());
            // Chosen by position, so a new entry placed before this one in the format list would
            // select another format.
            x->cbDatenformat->setCurrentIndex(2); // CSV/TXT
            kvtest::presenter().answerFile(liste);
            x->btImportFileSelect->click();
            // The list has three lines. The first holds the column titles and must not be counted
            // as a pupil.
            if (x->dsVorschau->rowCount() != 2)
                return fail(QStringLiteral("import preview: %1 rows").arg(x->dsVorschau->rowCount()));
            x->btMarkAll->click();
            x->btImportAlle->click();
            shoot(d, QStringLiteral("11d-schuelerimport"));
            // The import's own count is checked here, the stored rows by the query below. A pupil
            // merely shown in the preview passes neither.
            if (x->FAnzahlImportOK != 2)
                return fail(QStringLiteral("pupils taken over: %1").arg(x->FAnzahlImportOK));
            x->btClose->click();
            return int(QDialog::Accepted);
        });
        QVERIFY(activate(w, "pmnuImportSchuelerDaten"));
        QVERIFY2(g_fail.isEmpty(), qPrintable(g_fail));
        {
            db::Connection &c = *w.DataLink().connection();
            // The class is part of the condition, so a newcomer stored without class 5b would
            // lower the count to 1.
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Klasse='5b' AND Name IN "
                                             "('Dorn', 'Esser')"))
                         .toInt(),
                     2);
        }
        settle();
        // Only one name is looked for, because the full list differs between the server and the
        // local session. The filter still stands at "<Alle>", otherwise 5b might not be listed.
        QVERIFY(gridColumn(grid, nameCol).contains(QStringLiteral("Dorn, Dana")));

        // The main window goes first, while the program's globals are still there, and only then
        // does the shutdown run. After this line w, grid and klassen must not be used any more.
        main.reset();
        ZLEndMainBody();
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below, after the class.
KV_TEST_MAIN(TestWalkthroughOffice)
#include "tst_walkthrough_office.moc"
