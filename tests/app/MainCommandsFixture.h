#pragma once
// What the programs that test the main window's commands share: a fresh school
// and main window per row (on both engines), the controls a user can reach, the
// walker that goes through every window they open, the ways to the windows behind
// a chosen row, and the school with markup planted in its data.

#include "app/fmain.h"
#include "platform/db/Connection.h"
#include "support/SchoolDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

class QAbstractButton;
class QAction;

namespace maincommands {

using kvtest::SchoolDatabase;
using kvtest::Shown;

// Clicks a button or triggers a menu item by its name; false when it is disabled or missing.
bool activate(TfrmMain &w, const QString &name);
bool enabled(TfrmMain &w, const QString &name);
QStringList dialogsShown();
void cancelDialog();

// The controls that stay disabled with a school open, and why: the README's list of
// what the program does not do says the same.
extern const std::pair<const char *, const char *> kExplainedDisabled[2];

struct Control {
    QString name;
    QString where;
    bool enabled;
};

// Every control a user can reach with the school open: the buttons of each visible
// ribbon page and sheet, their menus, the grid menu on both lists and the application menu.
QList<Control> reachableControls(TfrmMain &w);

// The sample school's pupils and report cards in the test's database, shown in the window.
void showSchool(TfrmMain &w);
void fillSampleSchool(db::Connection &c, TfrmMain &w);

// The dead controls found that the list of controls idle on purpose does not explain.
QStringList unexplainedIdle(const QStringList &dead);

// Markup a record or a file may carry (a name hiding in 1-pixel type, a link):
// whether a text holds it, a class or file name as the planted school holds it,
// and the planting itself (every name, class, subject, group, text-module title,
// guardian and document title of the school).
bool carriesPlanted(const QString &text);
QString planted(const QString &value);
void plantMarkup(db::Connection &c);

// Every label and composed tooltip of the window that renders planted markup or
// shows the program's own markup as text.
QStringList markupShown(QWidget *top);
// The message contents shown since the last clear that carry planted markup unescaped.
QStringList messagesWithMarkup();

// The windows the markup guard's walk does not reach, and why.
extern const std::pair<const char *, const char *> kNotWalkedForMarkup[11];

// Every window of the program by its name, read from the sources.
QSet<QString> windowsInSources();


// Opens every window it can reach and collects the dead controls of each: the
// windows a command opens (through the presenter), those they open from their own
// buttons (one step further), windows and menus shown beside them. Modal windows
// shown without the presenter (font and colour choosers) and menus that wait for
// a choice are closed at once.
class WindowWalker : public QObject {
public:
    QStringList dead;
    QSet<QString> windows;
    int depthLimit = 2;

    WindowWalker();
    ~WindowWalker() override { qApp->removeEventFilter(this); }

    // Looks at every page of the window's page controls.
    // Called for every window looked at, before its controls are gone through.
    std::function<void(QWidget *)> look;

    void inspect(QWidget *w);

    // Answers the next windows of the presenter: each is looked at, its buttons
    // are pressed one by one (not deeper than the limit), and it is closed.
    void answerWindows(int count);

    int walk(QDialog *d);

    // Turns the window's page controls to the page that holds the control, as the
    // user does before pressing it; false when it still stays hidden.
    static bool showPageOf(QWidget *control, QWidget *top);

    QSet<QWidget *> visibleTops() const;

    // Windows shown beside the one working (notes, pickers) are looked at and closed.
    void closeNewTops(const QSet<QWidget *> &before, QWidget *keep);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Controls that wait for devices (scanners): looked at, not pressed.
    static bool device(const QString &text);
    // Windows whose buttons reach other machines or programs: looked at, not pressed.
    const QSet<QString> kNoPress{QStringLiteral("frmUpdates"), QStringLiteral("frmHilfeFernwartung"), QStringLiteral("frmZLWeb")};

    QList<QPointer<QAbstractButton>> pressable(QDialog *d) const;

    static QList<QPointer<QAction>> entries(QMenu *m);

    int m_depth = 0;
    QHash<QString, int> m_walked;
    QSet<QDialog *> m_byPresenter;
};

// A fresh school and main window for each row, on SQLite and on the PostgreSQL test
// server, and the walks over the commands and the ways behind a chosen row.
class MainCommandsTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<SchoolDatabase> m_school;
    std::unique_ptr<TfrmMain> m_window;

    TfrmMain &window() { return *m_window; }

    using Path = std::pair<const char *, QStringList>;

    // Runs every enabled command of the main window once, the walker going through
    // the windows they open; not the commands that close the school. afterEach runs
    // after each command, before the next clears what was shown.
    void walkCommands(WindowWalker &walker, const std::function<void()> &afterEach = {});

    // Goes each way to its window, the walker going through the windows on it;
    // returns what could not be done. afterEach as above.
    QStringList walkPaths(WindowWalker &walker, const QList<Path> &paths, const std::function<void()> &afterEach = {});

    // The sample school's first pupil with a note, report cards, absences, a picture
    // and a letter, the files a teacher is sent, and the ways to the windows that open
    // only from a chosen row or from inside another window. plant (when given) changes
    // the school's data before the files are written; asData turns a class or file
    // name into the one the school then holds.
    QList<Path> prepareBehindSelection(const std::function<void(db::Connection &)> &plant,
                                       const std::function<QString(const QString &)> &asData);

    // The windows the commands and the ways above do not lead to, opened as the
    // program opens them with the planted school: the school's own data (its names
    // planted too), the grade table's save question for a planted subject, the
    // template collection's export, the template editor's options and table
    // properties (no editor is needed for them to show), and the reading of a stick.
    // False when the subject carries no planted markup or the stick was not written.
    bool openDirectly(WindowWalker &walker);

private Q_SLOTS:
    // Every test runs on SQLite and on the PostgreSQL test server.
    void initTestCase_data();
    void init();

    void cleanup();
};

} // namespace maincommands
