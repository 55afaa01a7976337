#include "app/MainCommandsFixture.h"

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

namespace maincommands {


// QVERIFY for helpers that return a value: an empty one when the check fails.
#define KV_CHECK(condition)                                                                        \
    do {                                                                                           \
        if (!QTest::qVerify(static_cast<bool>(condition), #condition, "", __FILE__, __LINE__))    \
            return {};                                                                             \
    } while (false)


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
// --- the window walker

WindowWalker::WindowWalker() { qApp->installEventFilter(this); }

void WindowWalker::inspect(QWidget *w)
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

void WindowWalker::answerWindows(int count)
{
    for (int i = 0; i < count; ++i)
        kvtest::presenter().answerDialog([this](QDialog *d) { return walk(d); });
}

int WindowWalker::walk(QDialog *d)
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

bool WindowWalker::showPageOf(QWidget *control, QWidget *top)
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

QSet<QWidget *> WindowWalker::visibleTops() const
{
    QSet<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            out << top;
    return out;
}

void WindowWalker::closeNewTops(const QSet<QWidget *> &before, QWidget *keep)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != keep && top->isVisible() && !before.contains(top) && !qobject_cast<QMenu *>(top)) {
            inspect(top);
            top->close();
        }
}

bool WindowWalker::eventFilter(QObject *o, QEvent *e)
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

bool WindowWalker::device(const QString &text) { return text.trimmed() == QLatin1String("Scannen"); }

QList<QPointer<QAbstractButton>> WindowWalker::pressable(QDialog *d) const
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

QList<QPointer<QAction>> WindowWalker::entries(QMenu *m)
{
    QList<QPointer<QAction>> out;
    for (QAction *a : m->actions())
        if (!a->isSeparator() && !a->menu() && !qobject_cast<QWidgetAction *>(a))
            out << a;
    return out;
}

namespace {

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

// --- the fixture

void MainCommandsTest::walkCommands(WindowWalker &walker, const std::function<void()> &afterEach)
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

QStringList MainCommandsTest::walkPaths(WindowWalker &walker, const QList<Path> &paths, const std::function<void()> &afterEach)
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

QList<MainCommandsTest::Path> MainCommandsTest::prepareBehindSelection(const std::function<void(db::Connection &)> &plant,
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

bool MainCommandsTest::openDirectly(WindowWalker &walker)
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

void MainCommandsTest::initTestCase_data() { kvtest::addEngineRows(); }

void MainCommandsTest::init()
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

void MainCommandsTest::cleanup()
{
    m_window.reset();
    m_school.reset();
    QVERIFY2(kvtest::presenter().problems().isEmpty(),
             qPrintable(kvtest::presenter().problems().join(QLatin1Char('\n'))));
}

} // namespace maincommands
