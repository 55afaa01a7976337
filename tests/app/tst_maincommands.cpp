// The main window's commands over a fresh school database: each control asks
// for its window, the administrator gate and the read-only stop come first,
// controls without a command stay disabled, and no window reached from them shows
// a button or menu entry that nothing answers, nor a button that answers a click twice.

#include "app/Wiring.h"
#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "core/zlWeb.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/fUSBStickProgramm.h"
#include "exchange/ZLZeugnisdatei.h"
#include "lists/FormularPrint.h"
#include "lists/fZLPreviewFR.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "platform/os/Clock.h"
#include "platform/report/Report.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/StatusPanel.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchuldatenDB.h"
#include "records/fSchuldaten.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/fDLGFormularsammlungExport.h"
#include "grades/fZensurentabelleDialoge.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "support/SchoolDatabase.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <functional>

using kvtest::SchoolDatabase;
using kvtest::Shown;

// QVERIFY for helpers that return a value: an empty one when the check fails.
#define KV_CHECK(condition)                                                                        \
    do {                                                                                           \
        if (!QTest::qVerify(static_cast<bool>(condition), #condition, "", __FILE__, __LINE__))    \
            return {};                                                                             \
    } while (false)

namespace {

// Clicks a button or triggers a menu item by its name; false when it is disabled or missing.
bool activate(TfrmMain &w, const QString &name)
{
    if (auto *b = w.findChild<QAbstractButton *>(name)) {
        if (!b->isEnabled())
            return false;
        b->click();
        return true;
    }
    if (auto *a = w.findChild<QAction *>(name)) {
        if (!a->isEnabled())
            return false;
        a->trigger();
        return true;
    }
    return false;
}

bool enabled(TfrmMain &w, const QString &name)
{
    if (auto *b = w.findChild<QAbstractButton *>(name))
        return b->isEnabled();
    if (auto *a = w.findChild<QAction *>(name))
        return a->isEnabled();
    qFatal("missing control %s", qPrintable(name));
    return false;
}

QStringList dialogsShown()
{
    QStringList names;
    for (const Shown &s : kvtest::presenter().shown(Shown::Dialog))
        names << s.objectName;
    return names;
}

void cancelDialog()
{
    kvtest::presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
}

// The controls that stay disabled with a school open, and why: the README's list of
// what the program does not do says the same.
const std::pair<const char *, const char *> kExplainedDisabled[] = {
    {"pmnuExportFehlzeiten", "\"Fehlzeiten exportieren...\" in the export menu has no function and stays disabled."},
    {"pmnuImportKVLight",
     "\"ZLS Notendatei (*.kvnx) mit Einzelfächern einlesen...\" in the import menu has no function and stays disabled."},
};

struct Control {
    QString name;
    QString where;
    bool enabled;
};

// Every control a user can reach with the school open: the buttons of each visible
// ribbon page and sheet, their menus, the grid menu on both lists and the application menu.
QList<Control> reachableControls(TfrmMain &w)
{
    QList<Control> out;
    std::function<void(QMenu *, const QString &)> addMenu = [&](QMenu *m, const QString &where) {
        Q_EMIT m->aboutToShow(); // the menus set their items' visibility when they open
        for (QAction *a : m->actions()) {
            if (a->isSeparator() || !a->isVisible() || qobject_cast<QWidgetAction *>(a))
                continue;
            if (a->menu())
                addMenu(a->menu(), where);
            else
                out << Control{a->objectName(), where, a->isEnabled()};
        }
    };
    ui::Ribbon *r = w.Ribbon();
    for (const QString &page : r->pageNames()) {
        if (!r->isPageVisible(page))
            continue;
        r->setCurrentPage(page);
        for (QToolButton *b : r->page(page)->findChildren<QToolButton *>()) {
            if (!b->isVisibleTo(r->page(page)))
                continue;
            if (b->menu() && b->isEnabled())
                addMenu(b->menu(), page);
            else
                out << Control{b->objectName(), page, b->isEnabled()};
        }
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->isVisibleTo(&w) && !b->objectName().isEmpty())
                out << Control{b->objectName(), page, b->isEnabled()};
        if (page == mainpage::Schueler || page == mainpage::Zeugnis)
            addMenu(w.findChild<QMenu *>(QStringLiteral("pmnuMarkData")), page);
    }
    addMenu(r->applicationMenu(), QStringLiteral("Datei"));
    return out;
}

// The sample school's pupils and report cards in the test's database, shown in the window.
void showSchool(TfrmMain &w)
{
    LoadSchuldaten();
    w.FillKlassenListen(true);
    w.SetKlassenFilter(QStringLiteral("<Alle>"));
    w.ListZeugnisse();
    w.RefreshView();
}

void fillSampleSchool(db::Connection &c, TfrmMain &w)
{
    FillMusterschule(c, TMusterschuleGroesse{});
    showSchool(w);
}


// --- the guard against controls that do nothing

// Whether a signal of an object has a receiver (the check is protected in QObject;
// naming it through a derived class is allowed).
struct SignalPeek : QObject {
    static int receiverCount(const QObject *o, const char *signal)
    {
        return (o->*(&SignalPeek::receivers))(signal);
    }
    static bool connected(const QObject *o, const char *signature)
    {
        const int i = o->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signature).constData());
        return i >= 0 && (o->*(&SignalPeek::isSignalConnected))(o->metaObject()->method(i));
    }
};

// Controls that are shown and enabled but do nothing on purpose, and why.
// (window/control; a name ending in "*" stands for the names it begins.)
const std::pair<const char *, const char *> kExplainedIdle[] = {
    {"frmZensurentabelle/btNote*", "The grade buttons answer the mouse through the window's event filter, so that the "
                                   "grid keeps the focus."},
};

// Qt's own parts of compound widgets (scroll and clear buttons, corner buttons,
// spin-box arrows, calendar navigation) work without the program.
bool qtsOwnPart(const QWidget *w, const QWidget *top)
{
    if (w->objectName().startsWith(QLatin1String("qt_")) ||
        QLatin1String(w->metaObject()->className()) == QLatin1String("QTableCornerButton"))
        return true;
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QTabBar *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QCalendarWidget *>(p) || qobject_cast<const QLineEdit *>(p) ||
            qobject_cast<const QComboBox *>(p) || qobject_cast<const QMessageBox *>(p) ||
            qobject_cast<const QFileDialog *>(p) || (qobject_cast<const QToolBar *>(p) && w->objectName().isEmpty()))
            return true;
    return false;
}

// The dead controls found that the list above does not explain.
QStringList unexplainedIdle(const QStringList &dead)
{
    QStringList out;
    for (const QString &d : dead) {
        const QString control = d.section(QLatin1Char(' '), 0, 0);
        const bool explained =
            std::any_of(std::begin(kExplainedIdle), std::end(kExplainedIdle), [&control](const auto &e) {
                const QString name = QString::fromUtf8(e.first);
                return name.endsWith(QLatin1Char('*')) ? control.startsWith(name.chopped(1))
                                                       : control == name;
            });
        if (!explained)
            out << d;
    }
    return out;
}

QString controlName(const QObject *o, const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('&'));
    return (o->objectName().isEmpty() ? QStringLiteral("(ohne Namen)") : o->objectName()) + QStringLiteral(" \"") + t.simplified() +
           QLatin1Char('"');
}

bool actionWorks(const QAction *a, const QWidget *owner)
{
    if (SignalPeek::connected(a, "triggered(bool)") || SignalPeek::connected(a, "toggled(bool)"))
        return true;
    if (a->actionGroup() && SignalPeek::connected(a->actionGroup(), "triggered(QAction*)"))
        return true;
    if (const auto *m = qobject_cast<const QMenu *>(owner))
        return SignalPeek::connected(m, "triggered(QAction*)");
    if (const auto *t = qobject_cast<const QToolBar *>(owner))
        return SignalPeek::connected(t, "actionTriggered(QAction*)");
    return false;
}

// The visible, enabled entries of a menu (and its submenus) that nothing answers.
void deadEntries(QMenu *m, const QString &where, QSet<QMenu *> &seen, QStringList &out)
{
    if (!m || seen.contains(m))
        return;
    seen << m;
    for (QAction *a : m->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || qobject_cast<QWidgetAction *>(a))
            continue;
        if (a->menu())
            deadEntries(a->menu(), where, seen, out);
        else if (!actionWorks(a, m))
            out << where + QLatin1Char('/') + controlName(a, a->text());
    }
}

// The visible, enabled buttons and menu entries of a window that nothing answers,
// and the buttons that answer one click twice.
QStringList deadControls(QWidget *top)
{
    QStringList out;
    const QString where = top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className()) : top->objectName();
    QSet<QMenu *> menus;
    // Qt's own dialogs (colour and font choosers) wire their buttons their own way.
    const bool qtsOwnWindow = QByteArray(top->metaObject()->className()).startsWith('Q');
    for (QAbstractButton *b : top->findChildren<QAbstractButton *>()) {
        // Check boxes and radio buttons hold a state the window reads when it works.
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
            continue;
        if (!b->isVisibleTo(top) || !b->isEnabled() || qtsOwnPart(b, top))
            continue;
        QMenu *menu = nullptr;
        if (auto *p = qobject_cast<QPushButton *>(b))
            menu = p->menu();
        if (auto *t = qobject_cast<QToolButton *>(b)) {
            menu = t->menu();
            if (t->defaultAction()) {
                if (!actionWorks(t->defaultAction(), nullptr))
                    out << where + QLatin1Char('/') + controlName(b, b->text());
                continue;
            }
        }
        if (menu) {
            deadEntries(menu, where + QLatin1Char('/') + b->objectName(), menus, out);
            continue;
        }
        bool works = SignalPeek::connected(b, "clicked(bool)") || SignalPeek::connected(b, "pressed()") ||
                     SignalPeek::connected(b, "released()") || (b->isCheckable() && SignalPeek::connected(b, "toggled(bool)"));
        if (b->group())
            works = works || SignalPeek::connected(b->group(), "idClicked(int)") ||
                    SignalPeek::connected(b->group(), "buttonClicked(QAbstractButton*)");
        if (auto *box = qobject_cast<QDialogButtonBox *>(b->parentWidget())) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(b);
            works = works || SignalPeek::connected(box, "clicked(QAbstractButton*)") ||
                    ((role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole) &&
                     SignalPeek::connected(box, "accepted()")) ||
                    ((role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::NoRole) &&
                     SignalPeek::connected(box, "rejected()"));
        }
        if (!works)
            out << where + QLatin1Char('/') + controlName(b, b->text());
        // A click answered twice is a repeat left beside the routine that took its place.
        if (!qtsOwnWindow && SignalPeek::receiverCount(b, SIGNAL(clicked(bool))) > 1)
            out << where + QLatin1Char('/') + controlName(b, b->text()) +
                       QStringLiteral(" (answers a click twice)");
    }
    for (QToolBar *bar : top->findChildren<QToolBar *>()) {
        if (!bar->isVisibleTo(top))
            continue;
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !a->menu() && !qobject_cast<QWidgetAction *>(a) &&
                !actionWorks(a, bar))
                out << where + QLatin1Char('/') + controlName(a, a->text());
    }
    // Menus the window keeps (context and tool menus) are reached when they open.
    for (QMenu *m : top->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        deadEntries(m, where + QLatin1Char('/') + m->objectName(), menus, out);
    return out;
}

// --- the guard that data shows as text

// Markup a record or a file may carry: a name hiding in 1-pixel type, a link. Every
// value planted holds one of these tags.
const QString kPlantedTag = QStringLiteral("<tt");
const QString kPlantedLink = QStringLiteral("<a href=\"x:\">");

bool carriesPlanted(const QString &text)
{
    return text.contains(kPlantedTag) || text.contains(kPlantedLink);
}

// The value as the planted school holds it (classes and file names): an open tag
// after the first letter, as a leading "<" marks the program's own entries such as
// "<Alle>" and a file name holds no "/".
QString planted(const QString &value)
{
    return value.left(1) + QStringLiteral("<tt>") + value.mid(1);
}

// Plants markup in every name, class, subject, group, text-module title, guardian
// and document title of the school (every row; values fit the server's columns).
void plantMarkup(db::Connection &c)
{
    auto wrap = [](const char *column, const QString &open, const QString &close) {
        const QString col = QString::fromLatin1(column);
        return col + QStringLiteral(" = CASE WHEN ") + col + QStringLiteral(" IS NULL OR ") + col +
               QStringLiteral(" = '' THEN ") + col + QStringLiteral(" ELSE '") + open + QStringLiteral("' || ") + col +
               QStringLiteral(" || '") + close + QStringLiteral("' END");
    };
    auto tt = [&wrap](const char *column) { return wrap(column, QStringLiteral("<tt>"), QStringLiteral("</tt>")); };
    auto klasse = [](const char *column) {
        const QString col = QString::fromLatin1(column);
        return col + QStringLiteral(" = substr(") + col + QStringLiteral(", 1, 1) || '<tt>' || substr(") + col +
               QStringLiteral(", 2)");
    };
    c.exec(QStringLiteral("UPDATE Schueler SET ") +
           QStringList{tt("Name"),
                       wrap("Vorname", kPlantedLink, QStringLiteral("</a>")), tt("Rufname"), klasse("Klasse"),
                       tt("EB1Name"), tt("EB1Vorname"), tt("EB2Name"), tt("EB2Vorname"), tt("Klassenlehrer"),
                       tt("Betreuer"), tt("Ort"),
                       wrap("Geburtsort", QStringLiteral("<tt style=\"font-size:1px\">Schmidt</tt>"), QString())}
               .join(QStringLiteral(", ")) +
           QStringLiteral(", Religion = '<tt>RK', Schulempfehlung = '<tt>GY', Ausbildungsberuf = '<tt>Koch</tt>'"));
    c.exec(QStringLiteral("UPDATE Zeugnisse SET ") + klasse("Klasse"));
    c.exec(QStringLiteral("UPDATE Faecher SET ") + tt("Bezeichnung"));
    c.exec(QStringLiteral("UPDATE Notensammlung SET ") + tt("FachName"));
    c.exec(QStringLiteral("UPDATE PGruppen SET ") + tt("Bezeichnung"));
    c.exec(QStringLiteral("UPDATE Textbausteine SET ") + tt("Name"));
    c.exec(QStringLiteral("UPDATE Dokumente SET ") + tt("Bezeichnung"));
}

// Whether Qt renders the label's text as markup.
bool rendersMarkup(const QLabel *label)
{
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// Every label of the window (on every page) that renders planted markup, every label
// that shows the program's own markup as text, every tooltip the program composes as
// rich text with planted markup in it. The window is polished first, as before it is shown.
QStringList markupShown(QWidget *top)
{
    static const QRegularExpression ownMarkup(QStringLiteral("</?(b|i|u|br|p|a|font|span)\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    top->ensurePolished();
    const QString where = top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className()) : top->objectName();
    for (QLabel *label : top->findChildren<QLabel *>()) {
        const QString text = label->text();
        const QString name = where + QLatin1Char('/') + label->objectName() + QStringLiteral(": ") + text;
        if (carriesPlanted(text) && rendersMarkup(label))
            out << name;
        else if (!carriesPlanted(text) && !rendersMarkup(label) && ownMarkup.match(text).hasMatch())
            out << name + QStringLiteral(" (the program's own markup shown as text)");
    }
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets << top;
    for (QWidget *w : std::as_const(widgets))
        if (ui::isOwnRichToolTip(w) && carriesPlanted(w->toolTip()))
            out << where + QLatin1Char('/') + w->objectName() + QStringLiteral(" (tooltip): ") + w->toolTip();
    return out;
}

// The message contents shown since the last clear that carry planted markup unescaped.
QStringList messagesWithMarkup()
{
    QStringList out;
    for (const Shown &m : kvtest::presenter().shown(Shown::Message))
        if (carriesPlanted(m.content))
            out << QStringLiteral("message \"") + m.instruction + QStringLiteral("\": ") + m.content;
    return out;
}

// The windows the markup guard's walk does not reach, and why. Their labels pass
// through the same plain-text default; the list shrinks as ways to them are added.
const std::pair<const char *, const char *> kNotWalkedForMarkup[] = {
    {"frmDBSelect", "the school choice: shown before a school is open; the walk keeps the school open"},
    {"frmDBNew", "a new school, from the school choice only"},
    {"frmZLDBServerLoginDaten", "the server login, from the school choice only"},
    {"frmZLGetKennwort", "the program password, asked at start-up before any school is open"},
    {"frmZLDBBackup", "the backup window closes the school first, so the walk leaves its command out"},
    {"frmDokumentScan", "the scanner window waits for a device; the walk presses no \"Scannen\""},
    {"frmScan", "the scanner choice, from the scanner window only"},
    {"frmFarben", "the scan's colour settings, from the scanner window only"},
    {"frmDownloadFormulare", "template download reaches the network; its window's buttons are not pressed"},
    {"frmFREditTextfeld", "opened by clicking a prepared text in a list preview, a step the walk does not take"},
    {"frmListenvorlageDesigner", "the list designer, from a list preview's design command on a template file"},
};

// Every window of the program by its name, read from the sources.
QSet<QString> windowsInSources()
{
    QSet<QString> out;
    static const QRegularExpression name(QStringLiteral("setObjectName\\(QStringLiteral\\(\"(frm\\w+)\"\\)\\)"));
    const QString src = qEnvironmentVariable("KV_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/../..")) +
                        QStringLiteral("/src");
    QDirIterator it(src, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = name.globalMatch(text); m.hasNext();)
            out << m.next().captured(1);
    }
    return out;
}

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

    WindowWalker() { qApp->installEventFilter(this); }
    ~WindowWalker() override { qApp->removeEventFilter(this); }

    // Looks at every page of the window's page controls.
    // Called for every window looked at, before its controls are gone through.
    std::function<void(QWidget *)> look;

    void inspect(QWidget *w)
    {
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        windows << name;
        if (look)
            look(w);
        auto sammeln = [&] {
            for (const QString &d : deadControls(w))
                if (!dead.contains(d))
                    dead << d;
        };
        sammeln();
        for (QTabWidget *tabs : w->findChildren<QTabWidget *>()) {
            if (!tabs->isVisibleTo(w))
                continue;
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == current || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                sammeln();
            }
            tabs->setCurrentIndex(current);
        }
    }

    // Answers the next windows of the presenter: each is looked at, its buttons
    // are pressed one by one (not deeper than the limit), and it is closed.
    void answerWindows(int count)
    {
        for (int i = 0; i < count; ++i)
            kvtest::presenter().answerDialog([this](QDialog *d) { return walk(d); });
    }

    int walk(QDialog *d)
    {
        m_byPresenter << d;
        connect(d, &QObject::destroyed, this, [this, d] { m_byPresenter.remove(d); });
        inspect(d);
        // Each window is gone through once from the shallowest place it was met; later it is only looked at.
        if (m_depth >= depthLimit || kNoPress.contains(d->objectName()) || m_walked.value(d->objectName(), depthLimit) <= m_depth)
            return int(QDialog::Rejected);
        m_walked.insert(d->objectName(), m_depth);
        ++m_depth;
        const QList<QPointer<QAbstractButton>> buttons = pressable(d);
        for (const QPointer<QAbstractButton> &b : buttons) {
            if (!d->isVisible())
                break;
            if (!b || !showPageOf(b, d) || !b->isEnabled())
                continue;
            answerWindows(2);
            QSet<QWidget *> before = visibleTops();
            b->click();
            closeNewTops(before, d);
        }
        // The entries of the menus the window keeps (those its buttons filled as well).
        for (QMenu *m : d->findChildren<QMenu *>()) {
            Q_EMIT m->aboutToShow();
            for (const QPointer<QAction> &a : entries(m)) {
                if (!d->isVisible())
                    break;
                if (!a || !a->isEnabled() || !a->isVisible() || device(a->text()))
                    continue;
                answerWindows(2);
                QSet<QWidget *> before = visibleTops();
                a->trigger();
                closeNewTops(before, d);
            }
        }
        --m_depth;
        return int(QDialog::Rejected);
    }

    // Turns the window's page controls to the page that holds the control, as the
    // user does before pressing it; false when it still stays hidden.
    static bool showPageOf(QWidget *control, QWidget *top)
    {
        for (QWidget *child = control, *p = control->parentWidget(); p && child != top;
             child = p, p = p->parentWidget())
            if (auto *pages = qobject_cast<QStackedWidget *>(p); pages && pages->indexOf(child) >= 0) {
                auto *tabs = qobject_cast<QTabWidget *>(pages->parentWidget());
                if (!tabs)
                    break; // pages turned by the window itself (wizard steps) stay as they are
                if (tabs->isTabEnabled(pages->indexOf(child)))
                    tabs->setCurrentIndex(pages->indexOf(child));
            }
        return control->isVisibleTo(top);
    }

    QSet<QWidget *> visibleTops() const
    {
        QSet<QWidget *> out;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                out << top;
        return out;
    }

    // Windows shown beside the one working (notes, pickers) are looked at and closed.
    void closeNewTops(const QSet<QWidget *> &before, QWidget *keep)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != keep && top->isVisible() && !before.contains(top) && !qobject_cast<QMenu *>(top)) {
                inspect(top);
                top->close();
            }
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show)
            return false;
        if (auto *m = qobject_cast<QMenu *>(o)) {
            QSet<QMenu *> seen;
            QStringList out;
            deadEntries(m, QStringLiteral("Men\u00FC ") + m->title() + m->objectName(), seen, out);
            for (const QString &d : out)
                if (!dead.contains(d))
                    dead << d;
            QTimer::singleShot(0, m, &QMenu::close);
        } else if (auto *d = qobject_cast<QDialog *>(o)) {
            // Shown without the presenter (which answers its windows at once): looked at and closed unanswered.
            QTimer::singleShot(0, d, [this, d] {
                if (d->isVisible() && !m_byPresenter.contains(d)) {
                    inspect(d);
                    d->reject();
                }
            });
        }
        return false;
    }

private:
    // Controls that wait for devices (scanners): looked at, not pressed.
    static bool device(const QString &text) { return text.trimmed() == QLatin1String("Scannen"); }
    // Windows whose buttons reach other machines or programs: looked at, not pressed.
    const QSet<QString> kNoPress{QStringLiteral("frmUpdates"), QStringLiteral("frmHilfeFernwartung"), QStringLiteral("frmZLWeb")};

    QList<QPointer<QAbstractButton>> pressable(QDialog *d) const
    {
        static const QSet<QString> closing{QStringLiteral("Schlie\u00DFen"), QStringLiteral("Abbrechen"), QStringLiteral("OK"),
                                           QStringLiteral("Beenden"), QStringLiteral("Schliessen"), QStringLiteral("Ok")};
        QList<QPointer<QAbstractButton>> out;
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
            if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || qtsOwnPart(b, d) ||
                qobject_cast<QDialogButtonBox *>(b->parentWidget()))
                continue;
            if (auto *p = qobject_cast<QPushButton *>(b); p && p->menu())
                continue;
            if (auto *t = qobject_cast<QToolButton *>(b); t && t->menu())
                continue;
            if (closing.contains(b->text().remove(QLatin1Char('&')).trimmed()) || device(b->text()))
                continue;
            out << b;
        }
        return out;
    }

    static QList<QPointer<QAction>> entries(QMenu *m)
    {
        QList<QPointer<QAction>> out;
        for (QAction *a : m->actions())
            if (!a->isSeparator() && !a->menu() && !qobject_cast<QWidgetAction *>(a))
                out << a;
        return out;
    }

    int m_depth = 0;
    QHash<QString, int> m_walked;
    QSet<QDialog *> m_byPresenter;
};

// Goes the way a teacher takes to the windows that open only from a chosen row or
// from inside another window, then lets the walker go through the window reached.
// The steps, each in the window the step before left open:
//   "command NAME"        a main-window command (on its ribbon page);
//   "click NAME"          a button, on the page that holds it;
//   "select GRID [TEXT]"  the first data row (the first holding TEXT) made current;
//   "dclick GRID [@HEAD]" a mouse double-click on the current cell (or the row's cell
//                         under that heading in the fixed columns);
//   "menu NAME/TEXT"      an entry of one of the window's menus;
//   "choose BOX TEXT"     the entry of a choice list that holds TEXT;
//   "answer N"            the next question answered with its N-th button;
//   "file PATH"           the next file dialog answered with that file;
//   "type EDIT TEXT"      the text typed into an entry field;
//   "accept"              the window confirmed (its OK);
//   "in"                  the steps after it run in the modal window the step before opens;
//   "beside NAME"         the steps after it run in the window NAME shown beside.
// The last step opens the window looked for.
class PathWalker {
public:
    PathWalker(TfrmMain &main, WindowWalker &walker) : m_main(main), m_walker(walker) {}
    QStringList failures;

    void run(QWidget *host, QStringList steps)
    {
        while (!steps.isEmpty()) {
            const QString step = steps.takeFirst();
            if (step.startsWith(QLatin1String("beside "))) {
                host = shownBeside(step.mid(7));
                if (!host) {
                    failures << step + QStringLiteral(": not shown");
                    return;
                }
                m_beside << host;
                m_walker.inspect(host);
                continue;
            }
            if (!steps.isEmpty() && steps.first() == QLatin1String("in")) {
                const QStringList rest = steps.mid(1);
                steps.clear();
                kvtest::presenter().answerDialog([this, rest](QDialog *d) {
                    m_walker.inspect(d); // looked at too, now with the chosen pupil's rows
                    run(d, rest);
                    return int(QDialog::Rejected);
                });
            } else if (steps.isEmpty()) {
                m_walker.answerWindows(1);
            }
            if (!take(host, step))
                failures << host->objectName() + QStringLiteral(": ") + step +
                                QStringLiteral(" not possible");
            else if (m_walker.look)
                m_walker.look(host); // what the step changed in the window
        }
    }

    // Closes the windows shown beside, as the user does at the end.
    void closeBeside()
    {
        for (const QPointer<QWidget> &w : std::as_const(m_beside))
            if (w)
                w->close();
        m_beside.clear();
    }

private:
    bool take(QWidget *host, const QString &step)
    {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString name = step.section(QLatin1Char(' '), 1, 1);
        const QString rest = step.section(QLatin1Char(' '), 2);
        if (verb == QLatin1String("command")) {
            for (const Control &c : reachableControls(m_main))
                if (c.name == name && c.where != QLatin1String("Datei"))
                    m_main.Ribbon()->setCurrentPage(c.where);
            return activate(m_main, name);
        }
        if (verb == QLatin1String("choose")) {
            auto *box = host->findChild<QComboBox *>(name);
            const int i =
                box && WindowWalker::showPageOf(box, host) ? box->findText(rest, Qt::MatchContains) : -1;
            if (i < 0)
                return false;
            box->setCurrentIndex(i);
            Q_EMIT box->activated(i);
            return true;
        }
        if (verb == QLatin1String("type")) {
            auto *edit = host->findChild<QLineEdit *>(name);
            if (!edit)
                return false;
            edit->setText(rest);
            return true;
        }
        if (verb == QLatin1String("accept")) {
            auto *d = qobject_cast<QDialog *>(host);
            if (!d)
                return false;
            d->accept();
            return true;
        }
        if (verb == QLatin1String("file")) {
            kvtest::presenter().answerFile(step.mid(5));
            return true;
        }
        if (verb == QLatin1String("answer")) {
            kvtest::presenter().answerButton(name.toInt());
            return true;
        }
        if (verb == QLatin1String("menu")) {
            auto *menu = host->findChild<QMenu *>(name.section(QLatin1Char('/'), 0, 0));
            if (!menu)
                return false;
            Q_EMIT menu->aboutToShow();
            const QString text = step.section(QLatin1Char('/'), 1);
            for (QAction *a : menu->actions())
                if (a->text() == text && a->isEnabled()) {
                    a->trigger();
                    return true;
                }
            return false;
        }
        if (verb == QLatin1String("click")) {
            auto *b = host->findChild<QAbstractButton *>(name);
            if (!b || !WindowWalker::showPageOf(b, host) || !b->isEnabled())
                return false;
            b->click();
            return true;
        }
        auto *grid = host->findChild<ui::StringGrid *>(name);
        if (!grid || !WindowWalker::showPageOf(grid, host))
            return false;
        if (verb == QLatin1String("select"))
            return select(grid, rest);
        if (verb == QLatin1String("dclick"))
            return doubleClick(grid, rest);
        return false;
    }

    static bool select(ui::StringGrid *grid, const QString &what)
    {
        const ui::StringGridModel *g = grid->grid();
        int col = g->fixedCols();
        while (col < g->gridCols() && grid->isGridColumnHidden(col))
            ++col;
        for (int r = g->fixedRows(); r < g->gridRows() && col < g->gridCols(); ++r)
            if (what.isEmpty() || g->rowCells(r).contains(what)) {
                grid->setCurrentCell(r, col);
                return true;
            }
        return false;
    }

    // The mouse's events of a double click on the current row: on its current cell,
    // or on the cell under a heading; cells of fixed columns are drawn by the row header.
    static bool doubleClick(ui::StringGrid *grid, const QString &heading)
    {
        const QModelIndex current = grid->currentIndex();
        if (!current.isValid())
            return false;
        QWidget *target = grid->viewport();
        QPoint at = grid->visualRect(current).center();
        if (heading.startsWith(QLatin1Char('@'))) {
            const ui::StringGridModel *g = grid->grid();
            int x = 0;
            int col = 0;
            for (; col < g->fixedCols() && g->cell(0, col) != heading.mid(1); ++col)
                x += grid->gridColumnWidth(col);
            if (col == g->fixedCols())
                return false; // the data columns are reached through select
            QHeaderView *rows = grid->verticalHeader();
            target = rows->viewport();
            at = QPoint(x + grid->gridColumnWidth(col) / 2,
                        rows->sectionViewportPosition(current.row()) + rows->sectionSize(current.row()) / 2);
        }
        const QPointF global = target->mapToGlobal(QPointF(at));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        }
        return true;
    }

    static QWidget *shownBeside(const QString &name)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == name)
                return top;
        return nullptr;
    }

    TfrmMain &m_main;
    WindowWalker &m_walker;
    QList<QPointer<QWidget>> m_beside;
};
} // namespace

class TestMainCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<SchoolDatabase> m_school;
    std::unique_ptr<TfrmMain> m_window;

    TfrmMain &window() { return *m_window; }

    using Path = std::pair<const char *, QStringList>;

    // Runs every enabled command of the main window once, the walker going through
    // the windows they open; not the commands that close the school. afterEach runs
    // after each command, before the next clears what was shown.
    void walkCommands(WindowWalker &walker, const std::function<void()> &afterEach = {})
    {
        const ShellHooks saved = Shell();
        Shell().openUrl = [](const QString &) { return true; };
        Shell().startDetached = [](const QString &, const QStringList &) { return true; };
        const QSet<QString> closing{"mnuMainSchuleSchliessen", "mnuMainBeenden", "mnuMainButtons0",
                                    "mnuMainDatensicherung",   "btHilfeDatensicherung", "pmnuHilfeMusterdaten",
                                    "mnuMainSchuleAuswaehlen", "AdvToolBarButton9"};
        walker.inspect(&window());
        for (const Control &c : reachableControls(window())) {
            if (!c.enabled || closing.contains(c.name) || c.name.isEmpty())
                continue;
            if (c.where != QLatin1String("Datei"))
                window().Ribbon()->setCurrentPage(c.where);
            kvtest::presenter().clear();
            if (auto *a = window().findChild<QAction *>(c.name))
                for (QObject *o : a->associatedObjects())
                    if (auto *m = qobject_cast<QMenu *>(o))
                        Q_EMIT m->aboutToShow();
            walker.answerWindows(3);
            const QSet<QWidget *> before = walker.visibleTops();
            activate(window(), c.name);
            walker.closeNewTops(before, &window());
            if (afterEach)
                afterEach();
            QVERIFY2(gProg->DBOpen, qPrintable(c.name + QStringLiteral(" closed the school")));
        }
        Shell() = saved;
    }

    // Goes each way to its window, the walker going through the windows on it;
    // returns what could not be done. afterEach as above.
    QStringList walkPaths(WindowWalker &walker, const QList<Path> &paths, const std::function<void()> &afterEach = {})
    {
        const ShellHooks saved = Shell();
        Shell().openUrl = [](const QString &) { return true; };
        Shell().startDetached = [](const QString &, const QStringList &) { return true; };
        PathWalker way(window(), walker);
        for (const auto &[target, steps] : paths) {
            kvtest::presenter().clear();
            const int failed = int(way.failures.size());
            way.run(&window(), steps);
            if (!dialogsShown().contains(QLatin1String(target)))
                way.failures << steps.join(QStringLiteral(" > ")) + QStringLiteral(": ") +
                                    QLatin1String(target) + QStringLiteral(" not reached");
            else if (int(way.failures.size()) > failed)
                way.failures << QStringLiteral("  (on the way to ") + QLatin1String(target) +
                                    QLatin1Char(')');
            way.closeBeside();
            if (afterEach)
                afterEach();
            if (!gProg->DBOpen)
                way.failures << QLatin1String(target) + QStringLiteral(": the school was closed");
        }
        Shell() = saved;
        return way.failures;
    }

    // The sample school's first pupil with a note, report cards, absences, a picture
    // and a letter, the files a teacher is sent, and the ways to the windows that open
    // only from a chosen row or from inside another window. plant (when given) changes
    // the school's data before the files are written; asData turns a class or file
    // name into the one the school then holds.
    QList<Path> prepareBehindSelection(const std::function<void(db::Connection &)> &plant,
                                       const std::function<QString(const QString &)> &asData)
    {
        db::Connection &c = m_school->db();
        const int pid = c.scalar(QStringLiteral("SELECT PID FROM Dokumente WHERE Typ='NOTIZ'")).toInt();
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        KV_CHECK(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        c.exec(QStringLiteral("INSERT INTO Dokumente (PID, Kategorie, Typ, Bezeichnung, Daten, DatumE) "
                              "VALUES (:P, 'Bild', 'PNG', 'Klassenfoto', :D, :E)"),
               {{QStringLiteral("P"), pid},
                {QStringLiteral("D"), png},
                {QStringLiteral("E"), os::Clock::today()}});
        c.exec(QStringLiteral("INSERT INTO Dokumente (PID, Kategorie, Typ, Bezeichnung, Daten, DatumE) "
                              "VALUES (:P, 'Brief', 'TXT', 'Einladung', :D, :E)"),
               {{QStringLiteral("P"), pid},
                {QStringLiteral("D"), QStringLiteral("Liebe Eltern").toUtf8()},
                {QStringLiteral("E"), os::Clock::today()}});
        // One subject takes texts instead of grades.
        c.exec(QStringLiteral("UPDATE Faecher SET MNotenfeld=0, MTextfeld=1 WHERE Name='SU'"));
        if (plant) {
            plant(c);
            showSchool(window());
        }
        // A report-card file of the current half-year, as another school sends it.
        const QString file = m_school->caseFolder().file(asData(QStringLiteral("Klasse")) + QStringLiteral(".kvx"));
        TZeugnisdateiAuswahl auswahl;
        auswahl.Schuljahr = gSchule->Schuljahr;
        auswahl.Halbjahr = gSchule->Halbjahr;
        auswahl.Klasse = QStringLiteral("<Alle>");
        KV_CHECK(ZeugnisdateiSchreiben(c, auswahl, file, QString()) > 0);
        // A text-module file chosen for import (read only once its window is confirmed).
        const QString bausteine = m_school->caseFolder().file(asData(QStringLiteral("Bausteine")) + QStringLiteral(".tbs"));
        QFile tbs(bausteine);
        KV_CHECK(tbs.open(QIODevice::WriteOnly) && tbs.write("TBS") == 3);
        tbs.close();
        // An exchange file of the class, as a colleague sends it.
        const QString austausch = m_school->caseFolder().file(asData(QStringLiteral("Klasse")) + QStringLiteral(".kvdat"));
        TDatenaustauschExport ex(c);
        ex.FKlasse = asData(QStringLiteral("4a"));
        ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = true;
        KV_CHECK(ex.WriteExchangeFile(austausch, QStringLiteral("geheim")));
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        auto *pupils = window().findChild<QTableView *>(QStringLiteral("dbgDaten"));
        KV_CHECK(window().SchuelerModel()->rowOfId(pid) >= 0);
        pupils->setCurrentIndex(window().SchuelerModel()->index(window().SchuelerModel()->rowOfId(pid), 1));

        return {
            {"frmFehlzeiten", {"command btSchuelerFehlzeiten", "in", "click btFehltage"}},
            {"frmNotiz", {"command btSchuelerdaten", "in", "click btDokNeu"}},
            {"frmNotiz", {"command btSchuelerdaten", "in", "select sgDokumente NOTIZ", "dclick sgDokumente"}},
            {"frmShowImage",
             {"command btSchuelerdaten", "in", "select sgDokumente PNG", "dclick sgDokumente"}},
            {"frmDokumenteEintrag",
             {"command btSchuelerdaten", "in", "select sgDokumente NOTIZ",
              "menu pmnuDokumente/Dokumenteigenschaften ändern..."}},
            {"frmDatenErziehungsberechtigte", {"command btSchuelerdaten", "in", "click btEBDaten"}},
            {"frmGruppen_Auswahl", {"command btSchuelerdaten", "in", "click btGruppen"}},
            {"frmSchuelerdatenInZeugnis",
             {"command btSchuelerdaten", "in", "select sgZeugnisse", "answer 1", "click btDatenZeugnis"}},
            {"frmGruppe_Daten", {"command btGruppen", "beside frmGruppen", "click btNeueGruppe"}},
            {"frmWPDBText", {"command btText", "in", "click btLeer"}},
            {"frmWPDBText",
             {"command btSchuelerdaten", "in", "select sgDokumente TXT", "dclick sgDokumente"}},
            // The saved letter printed: the choice of the pupils to print it for.
            {"frmWPDBTextPrint",
             {"command btSchuelerdaten", "in", "select sgDokumente TXT", "dclick sgDokumente", "in",
              "click btDrucken"}},
            {"frmTBImportTabelle",
             {"command btTextbausteine", "in", "menu mnuImport/Textbausteine aus Tabelle einfügen..."}},
            {"frmDLGTBImport",
             {"command btTextbausteine", "in", "file " + bausteine,
              "menu mnuImport/Textbausteine aus Textbausteindatei importieren..."}},
            {"frmDLGFaecher", {"command btNotensammlung", "in", "click btWeiter", "click btFach"}},
            {"frmNotensammlungEintragAlleText",
             {"command btNotensammlung", "in", "click btWeiter", "choose cbFachauswahl Sachunterricht",
              "click btEintragAlleText"}},
            {"frmZeugnisDateiSpeichern",
             {"command pmnuExportZeugnisseSchueler", "in", "choose cbKlassen " + asData(QStringLiteral("4a")), "click btSave"}},
            {"frmSchuelerExportKennwort",
             {"command pmnuExpotSchuelerdaten", "in",
              "file " + m_school->caseFolder().file(asData(QStringLiteral("Schueler")) + QStringLiteral(".zlsdat")), "click btSpeichern"}},
            {"frmZeugnisDateiEinlesen",
             {"command pmnuImportZeugnisdatei", "in", "file " + file, "click btImportZeugnisdatei"}},
            {"InputBox", {"command btNotiz", "in", "select sgNotizen", "dclick sgNotizen @Datum"}},
            // Last: the main window reads its lists anew after the exchange window.
            {"frmDatenaustauschDLGImport",
             {"command btDatenaustausch", "in", "file " + austausch, "click btImport", "in",
              "type edPassword geheim", "accept"}},
        };
    }

    // The windows the commands and the ways above do not lead to, opened as the
    // program opens them with the planted school: the school's own data (its names
    // planted too), the grade table's save question for a planted subject, the
    // template collection's export, the template editor's options and table
    // properties (no editor is needed for them to show), and the reading of a stick.
    // False when the subject carries no planted markup or the stick was not written.
    bool openDirectly(WindowWalker &walker)
    {
        const QString fach = m_school->db().scalar(QStringLiteral("SELECT MIN(Bezeichnung) FROM Faecher")).toString();
        if (!carriesPlanted(fach))
            return false;
        const TZLSchule saved = *gSchule;
        gSchule->schulname1 = QStringLiteral("<tt>") + gSchule->schulname1 + QStringLiteral("</tt>");
        gSchule->ort = QStringLiteral("<tt>") + gSchule->ort + QStringLiteral("</tt>");
        gSchule->LeitungName = QStringLiteral("<tt>Schmidt</tt>");
        gSchule->BriefUnterschrift = QStringLiteral("<tt>Die Schulleiterin</tt>");
        walker.answerWindows(1);
        TfrmSchuldaten::ShowDialog(&window());
        *gSchule = saved;
        walker.answerWindows(1);
        TfrmZensurentabelleSpeichern(&window()).Execute(fach);
        walker.answerWindows(1);
        TfrmDLGFormularsammlungExport(&window()).execute(0);
        walker.answerWindows(1);
        TfrmZLWPTTabelleneigenschaften(&window()).execute();
        const TWPTAnsichtOptionen options = WPTAnsichtOptionen;
        walker.answerWindows(1);
        ShowWPTOptions(&window(), nullptr);
        WPTAnsichtOptionen = options;
        // A stick written for a planted class, read back.
        const QString klasse = m_school->db().scalar(QStringLiteral("SELECT MIN(Klasse) FROM Schueler")).toString();
        const QString stick = m_school->caseFolder().file(QStringLiteral("Stick"));
        TUSBStickExport ex(m_school->db());
        ex.Optionen.Kennwort = QStringLiteral("St1ck");
        if (!QDir().mkpath(TUSBStickExport::DatenbankOrdner(stick)) || !ex.CopyUSBStickData(stick, klasse)) {
            qInfo("stick: %s", qPrintable(ex.Fehler.join(QLatin1Char('\n'))));
            return false;
        }
        walker.answerWindows(1);
        TfrmUSBStickProgrammImport(m_school->db(), &window()).execute(TUSBStickExport::DatenbankOrdner(stick));
        return true;
    }

private Q_SLOTS:
    // Every test runs on SQLite and on the PostgreSQL test server.
    void initTestCase_data() { kvtest::addEngineRows(); }
    void init()
    {
        KV_GLOBAL_ENGINE_ROW();
        kvtest::presenter().clear();
        m_school = std::make_unique<SchoolDatabase>(kvtest::globalServerRow() ? SchoolDatabase::Where::Server
                                                                              : SchoolDatabase::Where::Local);
        QVERIFY(m_school->isOpen());
        WireProgram();
        m_window = std::make_unique<TfrmMain>();
        m_school->useOwnFolders();
        QVERIFY(gProg->TemplateDir().startsWith(m_school->caseFolder().path()));
        m_window->FillKlassenListen(true);
        m_window->SetKlassenFilter(QStringLiteral("<Alle>"));
    }

    void cleanup()
    {
        m_window.reset();
        m_school.reset();
        QVERIFY2(kvtest::presenter().problems().isEmpty(),
                 qPrintable(kvtest::presenter().problems().join(QLatin1Char('\n'))));
    }

    void controlOpensItsWindow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Schuldaten") << "btSchuldaten" << mainpage::Schule << "frmEinstellungen";
        QTest::newRow("Schuldaten anpassen")
            << "btSchuleSchuldaten" << mainpage::Schule << "frmEinstellungen";
        QTest::newRow("Halbjahr wechseln") << "btZeugnisHalbjahr" << mainpage::Zeugnis << "frmEinstellungen";
        QTest::newRow("Druckeinstellungen")
            << "pmnuZeugnisDruckeinstellungen" << mainpage::Schule << "frmEinstellungen";
        QTest::newRow("Formularservice")
            << "pmnuZLSFormularservice" << mainpage::Schule << "frmZLRTFMessageWPT";
        QTest::newRow("Formulare installieren")
            << "pmnuFormulareInstallieren" << mainpage::Schule << "frmUpdates";
        QTest::newRow("Hilfe Programmübersicht")
            << "btSchuleHilfe" << mainpage::Schule << "frmZLRTFMessageWPT";
        QTest::newRow("Info") << "AdvToolBarButton7" << mainpage::Hilfe << "frmZLPInfoFRM";
        QTest::newRow("Fernwartung") << "btFernwartung" << mainpage::Hilfe << "frmHilfeFernwartung";
        QTest::newRow("Updates") << "btUpdates" << mainpage::Hilfe << "frmUpdates";
        QTest::newRow("Schülerdaten") << "btSchuelerdaten" << mainpage::Schueler << "frmSchuelerdaten";
        QTest::newRow("Fehlzeiten") << "btSchuelerFehlzeiten" << mainpage::Schueler << "frmSchuelerdaten";
        QTest::newRow("Fehlzeiten Übersicht") << "btFehlzeiten" << mainpage::Schule << "frmUebersichtFehlzeiten";
        QTest::newRow("Empfehlungen") << "btSchulempfehlung" << mainpage::Schule << "frmUebersichtschulempfehlungen";
        QTest::newRow("Statistik") << "btStatistik" << mainpage::Schule << "frmStatistik";
        QTest::newRow("Suchen") << "btSuchen" << mainpage::Schueler << "frmSchuelerSuchen";
        QTest::newRow("klassenweise ändern")
            << "pmnuCHSchuelerdaten" << mainpage::Schueler << "frmSchuelerdatenUpdate";
        QTest::newRow("Versetzung") << "btVersetzung" << mainpage::Schueler << "frmVSVersetzung";
        QTest::newRow("Schüler löschen") << "btDeleteSchueler" << mainpage::Schueler << "frmDatenLoeschen";
        QTest::newRow("Zeugnisse löschen") << "btDeleteZeugnis" << mainpage::Zeugnis << "frmDatenLoeschen";
        QTest::newRow("Dokumente") << "btDokumentensammlung" << mainpage::Schule << "frmDokumentenverwaltung";
        QTest::newRow("USB-Stick") << "btUSBStickprogramm" << mainpage::Schule << "frmUSBStickProgramm";
        QTest::newRow("Klarventa 4") << "pmnuImportKV4" << mainpage::Schule << "frmDatenImportKV4";
        QTest::newRow("Zeugniskopf") << "pmnuEditZeugniskopf" << mainpage::Schule << "frmZeugniskopf";
        QTest::newRow("Zeugnisformulare")
            << "pmnuEditZeugnisformulare" << mainpage::Schule << "frmFormularAuswahl";
        QTest::newRow("Schülerdaten exportieren")
            << "pmnuExpotSchuelerdaten" << mainpage::Schule << "frmSchuelerExport";
        QTest::newRow("Schülerfotos importieren")
            << "pmnuImportSchuelerFotos" << mainpage::Schule << "frmImportFotosSchueler";

        QTest::newRow("Zeugnisdaten importieren")
            << "pmnuImportZeugnisdaten" << mainpage::Schule << "frmImportZeugnisdaten";
        QTest::newRow("Notenbuchdateien importieren")
            << "pmnuImportNotenbuchdateien" << mainpage::Schule << "frmImportZeugnisdaten";
        QTest::newRow("Notenbuchdateien")
            << "pmnuExportZLSNotenbuchdatei" << mainpage::Schule << "frmExportZLSNotenbuchdatei";
        QTest::newRow("Zeugnisdaten exportieren")
            << "pmnuExportZeugnisdaten" << mainpage::Schule << "frmExportZeugnisdaten";
    }
    void controlOpensItsWindow()
    {
        QFETCH(QString, control);
        QFETCH(QString, page);
        QFETCH(QString, expected);
        window().Ribbon()->setCurrentPage(page);
        cancelDialog();
        QVERIFY2(activate(window(), control), qPrintable(control));
        QCOMPARE(dialogsShown(), QStringList{expected});
        QVERIFY(gProg->DBOpen);
    }

    // The guarded commands ask for the administrator password first; a wrong
    // one ends the command before its window.
    void administratorGateStopsCommand_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        QTest::newRow("Schuldaten") << "btSchuldaten" << mainpage::Schule;
        QTest::newRow("Updates") << "btUpdates" << mainpage::Hilfe;
        QTest::newRow("Druckeinstellungen") << "pmnuZeugnisDruckeinstellungen" << mainpage::Schule;
        QTest::newRow("klassenweise ändern") << "pmnuCHSchuelerdaten" << mainpage::Schueler;
        QTest::newRow("Formularsammlung einlesen") << "pmnuEigeneFormulareImport" << mainpage::Schule;
        QTest::newRow("Versetzung") << "btVersetzung" << mainpage::Schueler;
        QTest::newRow("Daten löschen") << "btDeleteSchueler" << mainpage::Schueler;
        QTest::newRow("Datenaustausch") << "btDatenaustausch" << mainpage::Schule;
        QTest::newRow("Schülerfotos") << "pmnuImportSchuelerFotos" << mainpage::Schule;
    }
    void administratorGateStopsCommand()
    {
        QFETCH(QString, control);
        QFETCH(QString, page);
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        gProg->PWAdminTMP.clear();
        window().Ribbon()->setCurrentPage(page);
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QWidget *>(QStringLiteral("ePW"))->setProperty("text", QStringLiteral("falsch"));
            return int(QDialog::Accepted);
        });
        QVERIFY(activate(window(), control));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZLGetKennwort")});
        QCOMPARE(kvtest::presenter().messageCount(), 1); // the refusal
        QVERIFY(kvtest::presenter().shown(Shown::OpenFile).isEmpty());

        // The right password opens the window, and the session keeps it open.
        kvtest::presenter().clear();
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QWidget *>(QStringLiteral("ePW"))->setProperty("text", QStringLiteral("geheim"));
            return int(QDialog::Accepted);
        });
        if (control == QLatin1String("pmnuEigeneFormulareImport"))
            kvtest::presenter().answerButton(2); // "Abbrechen" at the question
        else
            cancelDialog();
        QVERIFY(activate(window(), control));
        QCOMPARE(dialogsShown().first(), QStringLiteral("frmZLGetKennwort"));
        QCOMPARE(dialogsShown().size(), control == QLatin1String("pmnuEigeneFormulareImport") ? 1 : 2);
    }

    void readOnlyStopsChanges()
    {
        gProg->ReadOnly = true;
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        QVERIFY(activate(window(), QStringLiteral("pmnuCHSchuelerdaten")));
        QVERIFY(dialogsShown().isEmpty());
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QCOMPARE(
            kvtest::presenter().last().content,
            QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        // Looking at data still works.
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btSchuelerdaten")));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmSchuelerdaten")});
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btZeugnis")));
        QCOMPARE(dialogsShown().constLast(), QStringLiteral("frmZeugnis"));
        // The photo import changes pupils: stopped before its window.
        kvtest::presenter().clear();
        window().Ribbon()->setCurrentPage(mainpage::Schule);
        QVERIFY(activate(window(), QStringLiteral("pmnuImportSchuelerFotos")));
        QVERIFY(dialogsShown().isEmpty());
        QCOMPARE(kvtest::presenter().messageCount(), 1);
    }

    // With the sample school open and writable every control is enabled, except
    // those that the README names as not done.
    void everyControlWorksOrIsExplained()
    {
        fillSampleSchool(m_school->db(), window());
        QVERIFY(window().SchuelerModel()->rowCount() > 0);
        QVERIFY(window().ZeugnisModel()->rowCount() > 0);
        QStringList unexplained;
        QSet<QString> seen;
        for (const Control &c : reachableControls(window())) {
            seen << c.name;
            if (c.name.isEmpty())
                unexplained << c.where + QStringLiteral("/(a control without name)");
            const bool explained = std::any_of(std::begin(kExplainedDisabled), std::end(kExplainedDisabled),
                                               [&c](const auto &e) { return c.name == QLatin1String(e.first); });
            if (!c.enabled && !explained)
                unexplained << c.where + QLatin1Char('/') + c.name;
            if (c.enabled && explained)
                unexplained << c.where + QLatin1Char('/') + c.name + QStringLiteral(" (enabled, but listed as not done)");
        }
        QVERIFY2(unexplained.isEmpty(), qPrintable(unexplained.join(QLatin1Char('\n'))));
        QFile readme(qEnvironmentVariable("KV_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/../..")) +
                     QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll()).simplified();
        for (const auto &[name, reason] : kExplainedDisabled) {
            QVERIFY2(seen.contains(QLatin1String(name)), name);
            QVERIFY2(text.contains(QString::fromUtf8(reason)), reason);
        }
    }

    // Every window reached from the sample school's commands, on both engines: no
    // visible, enabled button or menu entry is left without something that answers it.
    void noControlWithoutFunction()
    {
        fillSampleSchool(m_school->db(), window());
        QVERIFY(MusterZeugnisseAnlegen(m_school->db()).Angelegt > 0);
        window().ListZeugnisse();
        WindowWalker walker;
        walkCommands(walker);
        kvtest::presenter().clear();
        const QStringList unexplained = unexplainedIdle(walker.dead);
        qInfo("%d windows looked at", int(walker.windows.size()));
        for (const char *name : {"frmZeugnis", "frmZLWPFormularEdit", "frmZLWPTNotentabelleInsert", "frmZLWPTTabelleAnkreuzfelder"})
            QVERIFY2(walker.windows.contains(QLatin1String(name)), name);
        QVERIFY2(unexplained.isEmpty(),
                 qPrintable(QStringLiteral("controls without function (or answering twice):\n") +
                            unexplained.join(QLatin1Char('\n'))));
    }

    // The windows that open only from a chosen row or from inside another window,
    // reached as a teacher goes there on the sample school (its first pupil, who has
    // a note, report cards, absences and here a picture too) and looked at the same way.
    void noControlWithoutFunctionBehindSelection()
    {
        fillSampleSchool(m_school->db(), window());
        QVERIFY(MusterZeugnisseAnlegen(m_school->db()).Angelegt > 0);
        window().ListZeugnisse();
        const QList<Path> paths = prepareBehindSelection({}, [](const QString &value) { return value; });
        QVERIFY(!paths.isEmpty());
        WindowWalker walker;
        const QStringList failures = walkPaths(walker, paths);
        kvtest::presenter().clear();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // A step further: the date picker of the note and the document entry, the
        // word processor's pupil choice.
        for (const char *name : {"frmKalender", "frmAuswahlPID"})
            QVERIFY2(walker.windows.contains(QLatin1String(name)), name);
        const QStringList unexplained = unexplainedIdle(walker.dead);
        QVERIFY2(unexplained.isEmpty(),
                 qPrintable(QStringLiteral("controls without function (or answering twice):\n") +
                            unexplained.join(QLatin1Char('\n'))));
    }

    // Data is text in every window: with markup planted in every name, class, subject,
    // group, text-module title, guardian, document title and file name of the sample
    // school, every window the commands open and every window behind a chosen row is
    // looked at on every page; none renders the markup, none shows the program's own
    // markup as text, and no message shows it. Every window of the sources is met.
    void dataShowsAsText()
    {
        fillSampleSchool(m_school->db(), window());
        QVERIFY(MusterZeugnisseAnlegen(m_school->db()).Angelegt > 0);
        const QList<Path> paths = prepareBehindSelection(plantMarkup, planted);
        QVERIFY(!paths.isEmpty());
        QVERIFY(carriesPlanted(m_school->db().scalar(QStringLiteral("SELECT MIN(Klasse) FROM Schueler")).toString()));
        QStringList shown;
        auto add = [&shown](const QStringList &found) {
            for (const QString &f : found)
                if (!shown.contains(f))
                    shown << f;
        };
        WindowWalker walker;
        walker.look = [&add](QWidget *w) { add(markupShown(w)); };
        const QStringList failures = walkPaths(walker, paths, [&add] { add(messagesWithMarkup()); });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        walkCommands(walker, [&add] { add(messagesWithMarkup()); });
        QVERIFY(openDirectly(walker));
        add(messagesWithMarkup());
        add(markupShown(&window()));
        kvtest::presenter().clear();
        QStringList missed;
        const QSet<QString> inSources = windowsInSources();
        QSet<QString> exempt;
        for (const auto &[name, reason] : kNotWalkedForMarkup) {
            exempt << QLatin1String(name);
            // An entry stays only while it is true: the window exists and the walk misses it.
            if (!inSources.contains(QLatin1String(name)) || walker.windows.contains(QLatin1String(name)))
                missed << QLatin1String(name) + QStringLiteral(" is listed as not reached, but ") +
                              (inSources.contains(QLatin1String(name)) ? QStringLiteral("was looked at")
                                                                       : QStringLiteral("is no window"));
        }
        for (const QString &name : inSources)
            if (!walker.windows.contains(name) && !exempt.contains(name))
                missed << name;
        missed.sort();
        // Listed whole (a failure's message is cut short).
        for (const QString &s : std::as_const(shown))
            qInfo("markup: %s", qPrintable(s.left(300)));
        if (!kvtest::globalServerRow())
            for (const QString &m : std::as_const(missed))
                qInfo("not looked at: %s", qPrintable(m));
        QVERIFY2(shown.isEmpty(), "markup rendered, or the program's own shown as text (listed above)");
        // A school on the server offers fewer commands (no stick, no serial letters to
        // files), so every window is met on the local school.
        if (!kvtest::globalServerRow())
            QVERIFY2(missed.isEmpty(), "windows not looked at (listed above)");
    }

    // Every reachable command runs once on the sample school: it opens its window
    // (closed again unanswered), asks (unanswered), opens a page or does its work
    // without a window; none fails, and the school stays open.
    void everyCommandRunsOnce()
    {
        fillSampleSchool(m_school->db(), window());
        const ShellHooks saved = Shell();
        QStringList started;
        Shell().openUrl = [&started](const QString &url) {
            started << url;
            return true;
        };
        Shell().startDetached = [&started](const QString &program, const QStringList &) {
            started << program;
            return true;
        };
        // Closing the school or the program and making a new one have tests of their own.
        const QSet<QString> closing{"mnuMainSchuleSchliessen", "mnuMainBeenden", "mnuMainButtons0",
                                    "mnuMainDatensicherung",   "btHilfeDatensicherung", "pmnuHilfeMusterdaten",
                                    "mnuMainSchuleAuswaehlen", "AdvToolBarButton9"};
        // Work without a window: sort orders, refresh, marks, locks, page changes.
        const QSet<QString> quiet{"pmnuSortName",     "pmnuSortGeschlecht", "pmnuSortSID",        "pmnuSortSNR",
                                  "pmnuSortKlasse",
                                  "pmnuDBRefresh",    "acMarkDS",           "pmnuPrintMarkSet",   "pmnuSchuelerLock",
                                  "pmnuCHSchuelerLock", "pmnuZLock",        "pmnuCHZLock",        "pmnuZeugnisseUpdateSNR",
                                  "btSchuleZeugnisse", "btSchuleSchueler",  "btKeinZeugnisSchuelerdaten"};
        QStringList idle;
        const QList<Control> controls = reachableControls(window());
        for (const Control &c : controls) {
            if (!c.enabled || closing.contains(c.name) || c.name.isEmpty())
                continue;
            if (c.where != QLatin1String("Datei"))
                window().Ribbon()->setCurrentPage(c.where);
            kvtest::presenter().clear();
            started.clear();
            QSet<QWidget *> before;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    before << top;
            // A menu item is chosen from its opened menu, which sets the items for the page.
            if (auto *a = window().findChild<QAction *>(c.name))
                for (QObject *o : a->associatedObjects())
                    if (auto *m = qobject_cast<QMenu *>(o))
                        Q_EMIT m->aboutToShow();
            QVERIFY2(activate(window(), c.name), qPrintable(c.name));
            bool worked = !kvtest::presenter().shown().isEmpty() || !started.isEmpty();
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && !before.contains(top) && !qobject_cast<QMenu *>(top)) {
                    worked = true; // a window beside the main window (groups, notes)
                    top->close();
                }
            if (!worked && !quiet.contains(c.name))
                idle << c.where + QLatin1Char('/') + c.name;
            QVERIFY2(gProg->DBOpen, qPrintable(c.name + QStringLiteral(" closed the school")));
        }
        Shell() = saved;
        kvtest::presenter().clear();
        QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("did nothing: ") + idle.join(QStringLiteral(", "))));
    }

    // The guarded commands added to the gate: a wrong password ends them before anything
    // else, and those that write stop on a read-only database.
    void changingCommandsAreGuarded_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("stopsReadOnly");
        QTest::newRow("SNR --> Zeugnis") << "pmnuZeugnisseUpdateSNR" << mainpage::Zeugnis << true;
        QTest::newRow("Druckmarkierung") << "pmnuPrintMarkSet" << mainpage::Zeugnis << true;
        QTest::newRow("Fach umbenennen") << "pmnuNotensammlungFachUmbenennen" << mainpage::Zeugnis << true;
        QTest::newRow("Zeugnis sperren") << "pmnuZLock" << mainpage::Zeugnis << true;
        QTest::newRow("Alle Schüler sperren") << "pmnuSchuelerLockAll" << mainpage::Schueler << true;
        QTest::newRow("Schülerdaten importieren") << "pmnuImportSchuelerDaten" << mainpage::Schule << true;
        QTest::newRow("Zeugnisdaten importieren") << "pmnuImportZeugnisdaten" << mainpage::Schule << true;
        QTest::newRow("Datenaustausch einlesen") << "mnuDatenaustauschdateiImport" << mainpage::Schule << true;
        QTest::newRow("Schülerdaten exportieren") << "pmnuExpotSchuelerdaten" << mainpage::Schule << false;
        QTest::newRow("Notenbuchdateien erstellen") << "pmnuExportZLSNotenbuchdatei" << mainpage::Schule << false;
    }
    void changingCommandsAreGuarded()
    {
        QFETCH(QString, control);
        QFETCH(QString, page);
        QFETCH(bool, stopsReadOnly);
        fillSampleSchool(m_school->db(), window());
        window().Ribbon()->setCurrentPage(page);
        window().findChild<QTableView *>(QStringLiteral("dbgZeugnisse"))
            ->setCurrentIndex(window().ZeugnisModel()->index(0, 1));
        const QString changes = QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE MLock = 1 OR MDruck = 1");
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        gProg->PWAdminTMP.clear();
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QWidget *>(QStringLiteral("ePW"))->setProperty("text", QStringLiteral("falsch"));
            return int(QDialog::Accepted);
        });
        QVERIFY(activate(window(), control));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZLGetKennwort")});
        QCOMPARE(kvtest::presenter().messageCount(), 1); // the refusal
        QCOMPARE(m_school->db().scalar(changes).toInt(), 0);

        kvtest::presenter().clear();
        gProg->PWAdmin.clear();
        gProg->ReadOnly = true;
        if (!stopsReadOnly) {
            cancelDialog(); // handing data out still works
            QVERIFY(activate(window(), control));
            QCOMPARE(dialogsShown().size(), 1);
            return;
        }
        QVERIFY(activate(window(), control));
        QVERIFY(dialogsShown().isEmpty());
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QCOMPARE(kvtest::presenter().last().content,
                 QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        QCOMPARE(m_school->db().scalar(changes).toInt(), 0);
    }

    // "Schüler sortiert nach": both lists follow, the choice becomes the user setting.
    void sortOrder_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("index");
        QTest::newRow("SNR") << "pmnuSortSNR" << "ixSchuelerNr";
        QTest::newRow("SID") << "pmnuSortSID" << "";
        QTest::newRow("Name") << "pmnuSortName" << "ixName";
        QTest::newRow("Klasse") << "pmnuSortKlasse" << "ixKlasse";
    }
    void sortOrder()
    {
        QFETCH(QString, item);
        QFETCH(QString, index);
        db::Connection &c = m_school->db();
        // Names, pupil numbers and IDs in three different orders.
        const std::tuple<const char *, int> pupils[] = {{"Berg", 30}, {"Adler", 20}, {"Cramer", 10}};
        QList<int> ids;
        for (const auto &[name, snr] : pupils) {
            ids << int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, SNR) "
                                               "VALUES (:N, 'V', '5a', :S)"),
                                {{QStringLiteral("N"), QLatin1String(name)}, {QStringLiteral("S"), snr}}));
            c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, SNR, SchuelerNr, Name, Vorname, Klasse, "
                                  "Schuljahr, Halbjahr) VALUES (:P, :S, :T, :N, 'V', '5a', :J, :H)"),
                   {{QStringLiteral("P"), ids.last()},
                    {QStringLiteral("S"), snr},
                    {QStringLiteral("T"), QString::number(snr)},
                    {QStringLiteral("N"), QLatin1String(name)},
                    {QStringLiteral("J"), gSchule->Schuljahr},
                    {QStringLiteral("H"), gSchule->Halbjahr}});
        }
        window().SetKlassenFilter(QStringLiteral("<Alle>"));
        window().ListZeugnisse();
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        QVERIFY(activate(window(), item));
        QCOMPARE(window().DataLink().indexSetting(), index);
        QCOMPARE(window().DataLink().pupilIndex(), index);
        auto names = [](const TRecordGridModel *m) {
            QStringList out;
            for (int row = 0; row < m->rowCount(); ++row)
                out << m->data(m->index(row, m->columnOf(QStringLiteral("Name"))), Qt::DisplayRole).toString().section(QLatin1Char(','), 0, 0);
            return out;
        };
        // One class: the class order is the name order.
        const QStringList expected = index == QLatin1String("ixName") || index == QLatin1String("ixKlasse")
                                         ? QStringList{"Adler", "Berg", "Cramer"}
                                     : index == QLatin1String("ixSchuelerNr") ? QStringList{"Cramer", "Adler", "Berg"}
                                                                              : QStringList{"Berg", "Adler", "Cramer"};
        QCOMPARE(names(window().SchuelerModel()), expected);
        QCOMPARE(names(window().ZeugnisModel()), expected);
        QCOMPARE(window().ViewInput().pupilIndex, index);
        QCOMPARE(window().findChild<QTableView *>(QStringLiteral("dbgDaten"))->currentIndex().row(), 0);
    }

    // The order chosen last time is the order of the next opening, and the class order
    // can be chosen again.
    void sortOrderRemembered()
    {
        db::Connection &c = m_school->db();
        const std::tuple<const char *, int, const char *> pupils[] = {{"Berg", 5, "5a"}, {"Adler", 6, "6a"}, {"Cramer", 5, "5b"}};
        for (const auto &[name, stufe, klasse] : pupils)
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Stufe, Klasse) VALUES (:N, 'V', :S, :K)"),
                   {{QStringLiteral("N"), QLatin1String(name)}, {QStringLiteral("S"), stufe}, {QStringLiteral("K"), QLatin1String(klasse)}});
        auto names = [this] {
            QStringList out;
            const TRecordGridModel *m = window().SchuelerModel();
            for (int row = 0; row < m->rowCount(); ++row)
                out << m->data(m->index(row, m->columnOf(QStringLiteral("Name"))), Qt::DisplayRole).toString().section(QLatin1Char(','), 0, 0);
            return out;
        };
        auto panel = [this] { return window().findChild<ui::StatusPanel *>(QStringLiteral("StatusPanel3"))->text(); };
        UserSettings.IndexSchueler = QStringLiteral("ixName");
        m_window.reset();
        QVERIFY(m_school->reopen());
        gProg->FDataBase = m_school->name();
        m_window = std::make_unique<TfrmMain>();
        window().FillKlassenListen(true);
        window().SetKlassenFilter(QStringLiteral("<Alle>"));
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        window().RefreshView();
        QCOMPARE(names(), (QStringList{"Adler", "Berg", "Cramer"}));
        QCOMPARE(panel(), QStringLiteral(" sortiert nach Name"));
        QVERIFY(activate(window(), "pmnuSortKlasse"));
        QCOMPARE(names(), (QStringList{"Berg", "Cramer", "Adler"}));
        QCOMPARE(panel(), QStringLiteral(" sortiert nach Klasse"));
        QCOMPARE(UserSettings.IndexSchueler, QStringLiteral("ixKlasse"));
    }

    // Leavers deleted in the deletion centre while "<AB>" is on screen: the class box and
    // the grid both say all pupils afterwards, and the centre offers no deletion of a pupil
    // that is gone.
    void leaversDeletedWhileShown()
    {
        db::Connection &c = m_school->db();
        for (const char *klasse : {"5a", "5a", "5b", "<AB>", "<AB>"})
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('N', 'V', :K)"),
                   {{QStringLiteral("K"), QLatin1String(klasse)}});
        window().FillKlassenListen(true);
        auto *box = window().findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        box->setCurrentIndex(box->findText(QStringLiteral("<AB>")));
        window().SetKlassenFilter(QStringLiteral("<AB>"));
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        QCOMPARE(window().SchuelerModel()->rowCount(), 2);
        bool leer = false, aus = false;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            kvtest::presenter().answerButton(1);
            d->findChild<QPushButton *>(QStringLiteral("btDELSchuelerAbgang"))->click();
            leer = d->findChild<QLabel *>(QStringLiteral("lbSchuelerAktuell"))->text().isEmpty();
            aus = !d->findChild<QPushButton *>(QStringLiteral("btDELSchuelerAktuell"))->isEnabled();
            return int(QDialog::Rejected);
        });
        QVERIFY(activate(window(), "btDeleteSchueler"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 3);
        QVERIFY(leer);
        QVERIFY(aus);
        QCOMPARE(box->currentText(), QStringLiteral("<Alle>"));
        QCOMPARE(window().SchuelerModel()->rowCount(), 3);
        QCOMPARE(window().findChild<ui::StatusPanel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral(" 3 Schüler"));
    }

    // The question before the grade table comes at 50 report cards, once per run.
    void manyReportCardsAskOnce_data()
    {
        QTest::addColumn<int>("cards");
        QTest::newRow("49") << 49;
        QTest::newRow("50") << 50;
    }
    void manyReportCardsAskOnce()
    {
        QFETCH(int, cards);
        db::Connection &c = m_school->db();
        {
            db::Transaction tx(c);
            for (int i = 0; i < cards; ++i)
                c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr) "
                                      "VALUES (:P, 'N', 'V', '5a', :J, :H)"),
                       {{QStringLiteral("P"), i + 1},
                        {QStringLiteral("J"), gSchule->Schuljahr},
                        {QStringLiteral("H"), gSchule->Halbjahr}});
            tx.commit();
        }
        QCOMPARE(window().ListZeugnisse(), cards);
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        if (cards >= 50)
            kvtest::presenter().answerButton(2); // "Abbrechen"
        else
            cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btZensurentabelle")));
        QCOMPARE(kvtest::presenter().instructions(),
                 cards >= 50 ? QStringList{QStringLiteral("Hinweis Zeugnisauswahl")} : QStringList{});
        QCOMPARE(dialogsShown().size(), cards >= 50 ? 0 : 1);
        // Asked once: the second time the table opens straight away.
        kvtest::presenter().clear();
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btZensurentabelle")));
        QVERIFY(kvtest::presenter().instructions().isEmpty());
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZensurentabelle")});
    }

    // A class whose pupils lack report cards says how many; "<Alle>" and "<M>" never do.
    void missingReportCardsHint()
    {
        db::Connection &c = m_school->db();
        for (int i = 0; i < 3; ++i) {
            const int id = int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('N', 'V', '5a')")));
            if (i == 0)
                c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, M) "
                                      "VALUES (:P, 'N', 'V', '5a', :J, :H, 1)"),
                       {{QStringLiteral("P"), id}, {QStringLiteral("J"), gSchule->Schuljahr},
                        {QStringLiteral("H"), gSchule->Halbjahr}});
        }
        window().FillKlassenListen(true);
        window().SetKlassenFilter(QStringLiteral("<Alle>"));
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        auto *box = window().findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
        auto *hint = window().findChild<QWidget *>(QStringLiteral("pnHinweisZeugnisAnzahl"));
        auto *text = window().findChild<QLabel *>(QStringLiteral("lbHinweisZeugnisseAnzahl"));
        auto choose = [box](const QString &entry) {
            box->setCurrentIndex(box->findText(entry));
            Q_EMIT box->activated(box->currentIndex());
        };
        choose(QStringLiteral("5a"));
        QVERIFY(hint->isVisibleTo(&window()));
        QCOMPARE(text->text(), QStringLiteral("Für 2 Schüler der Klasse 5a ist noch kein Zeugnis vorhanden.\n"
                                              "Klicken Sie auf den grünen Schalter [+ Neu] oben links, um Zeugnisse "
                                              "anzulegen."));
        for (const QString &entry : {QStringLiteral("<Alle>"), QStringLiteral("<M>")}) {
            choose(entry);
            QVERIFY2(!hint->isVisibleTo(&window()), qPrintable(entry));
        }
        // A click on the hint creates the report cards.
        choose(QStringLiteral("5a"));
        cancelDialog();
        QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(text, &click);
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZeugnisseAnlegen")});
    }

    void commandsWithoutWindowStayDisabled_data()
    {
        QTest::addColumn<QString>("control");
        for (const auto &[name, reason] : kExplainedDisabled)
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void commandsWithoutWindowStayDisabled()
    {
        QFETCH(QString, control);
        QVERIFY(!enabled(window(), control));
        QVERIFY(!activate(window(), control));
        QVERIFY(kvtest::presenter().shown().isEmpty());
    }

    // The pupil import and the quick-entry grid open from the import menu.
    void pupilImportOpens()
    {
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("pmnuImportSchuelerDaten")));
        QCOMPARE(dialogsShown().constLast(), QStringLiteral("frmSchuelerImport"));
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("pmnuImportSchuelerTabelle")));
        QCOMPARE(dialogsShown().constLast(), QStringLiteral("frmSchuelerImportTabelle"));
    }

    // The grade table opens only over report cards; without any it says so.
    void gradeTableNeedsReportCards()
    {
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        QVERIFY(enabled(window(), QStringLiteral("btZensurentabelle")));
        QVERIFY(activate(window(), QStringLiteral("btZensurentabelle")));
        QVERIFY(dialogsShown().isEmpty());
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Kein Zeugnis vorhanden"));
    }

    void menuWithOneCommandOpens()
    {
        // The template, export and import menus offer their wired items.
        for (const char *name : {"btFormularEdit", "AdvToolBarButton3", "AdvToolBarButton4", "btZLSHomepage"})
            QVERIFY2(enabled(window(), QLatin1String(name)), name);
    }

    void backupClosesTheDatabaseAndForgetsIt()
    {
        window().Ribbon()->setCurrentPage(mainpage::Hilfe);
        if (m_school->where() == SchoolDatabase::Where::Server) {
            // A network database is backed up where its files are; the school stays open.
            QVERIFY(activate(window(), QStringLiteral("btHilfeDatensicherung")));
            QVERIFY(dialogsShown().isEmpty());
            QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Datensicherung")});
            QVERIFY(gProg->DBOpen);
            return;
        }
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btHilfeDatensicherung")));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZLDBBackup")});
        QVERIFY(!gProg->DBOpen);
        QVERIFY(gProg->FDataBase.isEmpty());
        QVERIFY(gProg->FAFileName.isEmpty());
        QVERIFY(window().windowTitle().endsWith(QStringLiteral(" - [Schule auswählen]")));
        QVERIFY(!window().findChild<QWidget *>(QStringLiteral("pnLastFile"))->isVisibleTo(&window()));
    }

    void sampleSchoolIsCreatedNotOpened()
    {
        kvtest::presenter().answerButton(1);
        QVERIFY(activate(window(), QStringLiteral("pmnuHilfeMusterdaten")));
        QVERIFY(!gProg->DBOpen);
        QVERIFY(QFile::exists(gProg->DataDir() + QStringLiteral("Musterschule/Schuldaten.db")));
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Musterdaten angelegt"));
        QVERIFY(window().windowTitle().endsWith(QStringLiteral(" - [Schule auswählen]")));
    }

    void sampleSchoolCancelledKeepsTheDatabase()
    {
        kvtest::presenter().answerButton(2);
        QVERIFY(activate(window(), QStringLiteral("pmnuHilfeMusterdaten")));
        QVERIFY(gProg->DBOpen);
        QVERIFY(!QFile::exists(gProg->DataDir() + QStringLiteral("Musterschule/Schuldaten.db")));
    }

    void helpLinksOpenTheMakersPages()
    {
        const ShellHooks saved = Shell();
        QStringList opened;
        Shell().openUrl = [&opened](const QString &url) {
            opened << url;
            return true;
        };
        for (const char *name :
             {"pmnuZLSInternetseite", "pmnuZLSHilfeseite", "pmnuAnleitung", "pmnuZusatzformulare"})
            QVERIFY(activate(window(), QLatin1String(name)));
        Shell() = saved;
        QCOMPARE(opened, (QStringList{QString::fromLatin1(kvversion::MakerWebUrl), ZLHelpSiteUrl(),
                                      ZLManualUrl(), ZLFormsPageUrl()}));
        QVERIFY(opened[2].endsWith(QStringLiteral("/anleitungen/Klarventa7.pdf")));
        QVERIFY(opened[3].endsWith(QStringLiteral("/software/klarventa/zeugnisformulare")));
    }

    void pupilLocks()
    {
        db::Connection &c = m_school->db();
        for (const char *klasse : {"5a", "5a", "6b"})
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('N', 'V', :K)"),
                   {{QStringLiteral("K"), QLatin1String(klasse)}});
        window().FillKlassenListen(true);
        auto *box = window().findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        QVERIFY(box->findText(QStringLiteral("5a")) >= 2);
        box->setCurrentIndex(box->findText(QStringLiteral("5a")));
        window().SetKlassenFilter(QStringLiteral("5a"));
        QCOMPARE(window().SchuelerModel()->rowCount(), 2);
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        auto firstQuery = [&c](const QString &sql) {
            db::Rows q = c.query(sql);
            q.next();
            return q.value(0).toInt();
        };
        const QString countLocked = QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE MLock = 1");

        kvtest::presenter().answerButton(2); // "Abbrechen"
        QVERIFY(activate(window(), QStringLiteral("pmnuSchuelerLockAll")));
        QCOMPARE(firstQuery(countLocked), 0);

        kvtest::presenter().answerButton(1);
        QVERIFY(activate(window(), QStringLiteral("pmnuCHSchuelerLockAll")));
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Alle Schüler sperren"));
        QCOMPARE(firstQuery(countLocked), 2); // the class chosen, not 6b
        QCOMPARE(
            firstQuery(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE MLock = 1 AND Klasse = '6b'")), 0);

        // One pupil freed again, then all of the class.
        auto *grid = window().findChild<QTableView *>(QStringLiteral("dbgDaten"));
        grid->setCurrentIndex(window().SchuelerModel()->index(0, 1));
        QVERIFY(activate(window(), QStringLiteral("pmnuSchuelerLock")));
        QCOMPARE(firstQuery(countLocked), 1);
        kvtest::presenter().answerButton(1);
        QVERIFY(activate(window(), QStringLiteral("pmnuSchuelerUnlockAll")));
        QCOMPARE(firstQuery(countLocked), 0);
    }

    void reportCardToAnotherPupil_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("moved");
        QTest::newRow("right pupil") << "*" << true;
        QTest::newRow("not a number") << "abc" << false;
        QTest::newRow("negative") << "-3" << false;
        QTest::newRow("no such pupil") << "99999" << false;
    }
    void reportCardToAnotherPupil()
    {
        QFETCH(QString, typed);
        QFETCH(bool, moved);
        db::Connection &c = m_school->db();
        const int oldId =
            int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, SNR, Geschlecht) "
                                        "VALUES ('Alt', 'Anna', '5a', 11, 'W')")));
        const int newId =
            int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, SNR, Geschlecht) "
                                        "VALUES ('Neu', 'Ben', '5a', 12, 'M')")));
        c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, SNR, Name, Vorname, Geschlecht, Klasse, "
                              "Schuljahr, Halbjahr, Geburtsdatum, Zeugnisdaten) "
                              "VALUES (:P, 11, 'Alt', 'Anna', 'W', '5a', :J, :H, '2012-03-04', :D)"),
               {{QStringLiteral("P"), oldId},
                {QStringLiteral("J"), gSchule->Schuljahr},
                {QStringLiteral("H"), gSchule->Halbjahr},
                {QStringLiteral("D"), QByteArray("Zeugnis von Anna")}});
        QCOMPARE(window().ListZeugnisse(), 1);
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        window()
            .findChild<QTableView *>(QStringLiteral("dbgZeugnisse"))
            ->setCurrentIndex(window().ZeugnisModel()->index(0, 1));

        kvtest::presenter().answerButton(1);
        const QString answer = typed == QLatin1String("*") ? QString::number(newId) : typed;
        kvtest::presenter().answerDialog([answer](QDialog *d) {
            d->findChild<QLineEdit *>()->setText(answer);
            return int(QDialog::Accepted);
        });
        QVERIFY(activate(window(), QStringLiteral("pmnuZeugnisChangeSID")));
        db::Rows q = c.query(QStringLiteral("SELECT SchuelerID, SNR, SchuelerNr, Name, Vorname, Geschlecht, "
                                             "Geburtsdatum FROM Zeugnisse"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), moved ? newId : oldId);
        QCOMPARE(q.value(3).toString(), moved ? QStringLiteral("Neu") : QStringLiteral("Alt"));
        if (moved) {
            QCOMPARE(q.value(1).toInt(), 12);
            QCOMPARE(q.value(2).toString(), QStringLiteral("12"));
            QCOMPARE(q.value(5).toString(), QStringLiteral("M"));
            // The new pupil has no birth date: the report card keeps its own.
            QCOMPARE(q.value(6).toString(), QStringLiteral("2012-03-04"));
        }
    }

    // The recommendation window and the word processor ask for pupils first and
    // then open on the main list's pupils.
    void pupilWindowsNeedPupils()
    {
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        QVERIFY(activate(window(), QStringLiteral("btSchulemfehlungSchueler")));
        QCOMPARE(kvtest::presenter().last().content, QStringLiteral("Bitte zunächst Schüler auswählen."));
        QVERIFY(activate(window(), QStringLiteral("btText")));
        QCOMPARE(kvtest::presenter().last().content, QStringLiteral("Bitte zunächst Schüler auswählen."));
        m_school->db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('N', 'V', '4a')"));
        window().FillKlassenListen(true);
        window().SetKlassenFilter(QStringLiteral("<Alle>"));
        kvtest::presenter().clear();
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btSchulemfehlungSchueler")));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmSchulempfehlung")});
        kvtest::presenter().clear();
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btText")));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmWPTextFormularsammlung")}); // a new letter starts from a template
    }

    // The statistics form counts the current year's recommendations before it prints.
    void statisticsFormCountsRecommendations()
    {
        db::Connection &c = m_school->db();
        for (const char *staat : {"D", "TR"})
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, Staat, SchulempfehlungAM, "
                                  "SchulempfehlungSJ) VALUES ('N', 'V', '4a', :St, 'GY', :SJ)"),
                   {{QStringLiteral("St"), QLatin1String(staat)}, {QStringLiteral("SJ"), gSchule->Schuljahr}});
        const QString form = gProg->TemplateDir() + QStringLiteral("Schullaufbahnempfehlung/Erhebungsbogen nach Anlage 5.fr3");
        QVERIFY(QDir().mkpath(QFileInfo(form).path()));
        QFile f(form);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><report version=\"1\"><page name=\"Seite1\">"
                "<band kind=\"reportTitle\" name=\"Titel\" height=\"10\">"
                "<text name=\"Memo1\" x=\"0\" y=\"0\" width=\"80\" height=\"5\">[SLE.UG_GY]/[SLE.UG_GY-AL]</text>"
                "</band></page></report>");
        f.close();
        QVERIFY(ListAvailable(QStringLiteral("Erhebungsbogen nach Anlage 5")));
        QString printed;
        kvtest::presenter().answerDialog([&printed](QDialog *d) {
            if (auto *preview = qobject_cast<TfrmPreviewFR *>(d))
                for (const report::PreparedPage &p : preview->Report().prepared().pages)
                    for (const report::PreparedObject &o : p.objects)
                        if (o.name == QLatin1String("Memo1"))
                            printed = o.text;
            return 1;
        });
        PrintListByTitle(QStringLiteral("Erhebungsbogen nach Anlage 5"), true);
        QCOMPARE(printed, QStringLiteral("2/1"));
    }

    void templateCollectionSaved_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("own templates") << 1
                                       << QStringList{QStringLiteral("Bilder/logo.png"),
                                                      QStringLiteral("Eigene Zeugnisformulare/Mein.kvz")};
        QTest::newRow("whole folder") << 2
                                      << QStringList{QStringLiteral("Bilder/logo.png"),
                                                     QStringLiteral("Eigene Zeugnisformulare/Mein.kvz"),
                                                     QStringLiteral("Zeugnis NI/Standard.kvz")};
    }
    void templateCollectionSaved()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, entries);
        const QDir templates(gProg->TemplateDir());
        for (const QString &file :
             {QStringLiteral("Eigene Zeugnisformulare/Mein.kvz"), QStringLiteral("Bilder/logo.png"),
              QStringLiteral("Zeugnis NI/Standard.kvz")}) {
            QVERIFY(templates.mkpath(QFileInfo(templates.filePath(file)).path()));
            QFile f(templates.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
        const QString zipFile = m_school->caseFolder().file(QStringLiteral("Sammlung.zip"));
        kvtest::presenter().answerButton(choice);
        kvtest::presenter().answerFile(zipFile);
        QVERIFY(activate(window(), QStringLiteral("pmnuEigeneFormulareExport")));
        formats::ZipReader zip;
        QVERIFY(zip.open(zipFile));
        QCOMPARE(zip.comment(), QStringLiteral("ZLS_Formularsammlung"));
        QStringList names;
        for (const formats::ZipEntry &e : zip.entries())
            if (!e.isDir)
                names << e.name;
        names.sort();
        if (choice == 2) // the whole folder may hold the program's own templates too
            for (const QString &e : entries)
                QVERIFY2(names.contains(e), qPrintable(e));
        else
            QCOMPARE(names, entries);
    }

    void templateCollectionSaveCancelledWritesNothing()
    {
        const QString zipFile = m_school->caseFolder().file(QStringLiteral("Sammlung.zip"));
        kvtest::presenter().answerButton(1);
        kvtest::presenter().answerFile(QString());
        QVERIFY(activate(window(), QStringLiteral("pmnuExportFormularsammlung")));
        QVERIFY(!QFile::exists(zipFile));
        kvtest::presenter().answerButton(3); // "Abbrechen"
        QVERIFY(activate(window(), QStringLiteral("pmnuEigeneFormulareExport")));
        QVERIFY(kvtest::presenter().shown(Shown::SaveFile).size() == 1);
    }
};

KV_TEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
