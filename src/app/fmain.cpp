/*
 * Builds the main window around a data link and carries it through opening a school, losing it and
 * quitting. The constructor creates models, ribbon, sheets and status bar first, then reads the
 * user settings and shows them with a second RefreshView. Before the link closes the database,
 * closeDatabaseViews closes the non-modal windows and empties both grids, since they work on that
 * connection. AppException and closeEvent both take that path, but AppException leaves a lost
 * school open while another window may hold typing. Clicks on labels and panels arrive through
 * eventFilter, which tells the widgets apart by object name.
 */
#include "app/fmain.h"

#include "app/ZLApplication.h"
#include "app/ZLFormularArchiv.h"
#include "app/fmainGrids.h"
#include "core/ZLProg.h"
#include "platform/os/Clock.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Ribbon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Calm colours: white sheets, a light title band, one blue accent.
const char *kSheetStyle =
    "QWidget#tbsStart, QWidget#tbsSchule, QWidget#tbsHilfe, QWidget#tbsSchueler, QWidget#tbsZeugnis,"
    " QWidget#tbsNotensammlung { background: #ffffff; }"
    "QFrame#pnTitelSchueler, QFrame#pnTitelZeugnis { background: #f4f7fa; border-bottom: 1px solid #dde3ea; }"
    "QLabel#lbTitelSchueler, QLabel#lbTitelZeugnisse { font-size: 13pt; color: #1f3a5f; }"
    "QLabel#lbSchulname { font-size: 18pt; color: #1f3a5f; }"
    "QLabel#lbStartTitel { font-size: 20pt; color: #1f3a5f; }"
    "QLabel#lbZeugnisTitel { font-size: 13pt; color: #1f3a5f; }"
    "QFrame#pnLastFile { background: #ffffff; border: 1px solid #dde3ea; border-radius: 6px; }"
    "QFrame#pnLastFile[hover=\"true\"] { background: #fff6c8; }"
    "QFrame#pnKeinZeugnis { background: #ffffff; }"
    "QPushButton[flat=\"true\"] { text-align: left; padding: 6px 10px; border: 1px solid transparent; "
    "border-radius: 4px;"
    " color: #1f3a5f; font-size: 11pt; }"
    "QPushButton[flat=\"true\"]:hover { background: #eaf2fb; border-color: #cfe2f6; }"
    "QPushButton#btDBAuswahl { font-size: 12pt; padding: 10px 22px; }";

} // namespace

TRememberedRects gWindowRects;

// A rectangle that was never recorded has Right = 0 and leads to the main window's geometry, or to
// no change at all with keepOwnPlace or without a main window.
void PlaceAtRememberedRect(QWidget *window, const TWindowRect &rect, const QWidget *mainWindow,
                           bool keepOwnPlace)
{
    if (rect.Right > 0)
        window->setGeometry(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right, rect.Bottom)));
    else if (!keepOwnPlace && mainWindow)
        window->setGeometry(mainWindow->geometry());
}

// QRect::right() and bottom() are inclusive, and PlaceAtRememberedRect builds its rectangle from
// the two corner points, so the size survives: left 100 and width 400 store Right 499, which gives
// width 400 again.
void RememberRect(const QWidget *window, TWindowRect &rect)
{
    const QRect g = window->geometry();
    rect = {g.left(), g.top(), g.right(), g.bottom()};
}

// ------------------------------------------------------------------ creation

TfrmMain::TfrmMain(std::unique_ptr<TMainDataLink> link, QWidget *parent)
    : QMainWindow(parent), FLink(std::move(link))
{
    // CreateProgramDataLink may return nullptr as well, so FLink is tested again wherever it is
    // used below.
    if (!FLink)
        FLink = CreateProgramDataLink();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(gProg ? gProg->PName : ZLProgName());
    setMinimumSize(740, 640);
    resize(1019, 680);
    ui::ensureIconTheme();
    setStyleSheet(QString::fromLatin1(kSheetStyle));

    // The window is the parent of both models, so Qt deletes them with it.
    FSchueler = new TRecordGridModel(QStringLiteral("Schueler"), SchuelerGridColumns(), this);
    FZeugnisse = new TRecordGridModel(QStringLiteral("Zeugnisse"), ZeugnisGridColumns(), this);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FRibbon = new ui::Ribbon(central);
    FRibbon->setObjectName(QStringLiteral("AdvToolBarPager"));
    layout->addWidget(FRibbon);
    FPages = new QStackedWidget(central);
    FPages->setObjectName(QStringLiteral("pgc"));
    layout->addWidget(FPages, 1);
    setCentralWidget(central);

    buildRibbon();
    buildSheets();
    buildStatusBar();
    // Connected after the ribbon and the sheets are built, so page changes during the building do
    // not reach pageChanged.
    connect(FRibbon, &ui::Ribbon::currentPageChanged, this, &TfrmMain::pageChanged);
    // Some of these names may belong to widgets and some to actions. Looking them up as QObject
    // and setting the "enabled" property by name serves both, and a name that is not found is
    // skipped.
    if (!FLink) {
        for (const char *n : {"btDBAuswahl", "acDBSelect", "mnuMainSchuleAuswaehlen", "pnLastFile"})
            if (auto *o = findChild<QObject *>(QLatin1String(n)))
                o->setProperty("enabled", false);
    }

    // Exceptions that reach the event loop end up here.
    KvApplication::setExceptionHandler([this](std::exception_ptr e) { AppException(e); });
    // Both labels are used without a null test: the sheets built above must contain them under
    // exactly these names.
    if (gProg) {
        findChild<QLabel *>(QStringLiteral("lbHilfeProgVersion"))
            ->setText(gProg->PName + QStringLiteral("  (Version ") + gProg->PVersion + QLatin1Char(')'));
        findChild<QLabel *>(QStringLiteral("lbHilfeOSName"))->setText(gProg->POSName);
    }
    for (QWidget *child : findChildren<QWidget *>())
        child->setToolTipDuration(9000);
    RestoreWindowPlacement(this, TZLProg::WindowPlacementKey());
    // Gives the window a complete view before the settings are read, as the loading can fail and
    // put a message box in front of it.
    RefreshView();
    if (FLink && !FLink->loadUserSettings())
        ShowMessageDialog(this, QStringLiteral("Fehler: FC 1"),
                          QStringLiteral("Die Benutzereinstellungen konnten nicht gelesen werden."),
                          QStringLiteral("W"));
    RefreshView();

    // At most once in ten days, and only when the update command exists.
    if (gProg && FLink && HasCommand(QStringLiteral("btUpdates")) &&
        UpdateCheckDue(gProg->AutoUpdateCheck, gProg->PPortableVersion, gProg->DatumLastUpdateCheck.date(),
                       os::Clock::today())) {
        // The date is stored before the question is asked, so "Abbrechen" also counts as a check
        // and the question does not return at the next start.
        gProg->DatumLastUpdateCheck = os::Clock::now();
        FLink->saveUserSettings();
        if (ShowQuestionDialog(
                this, QStringLiteral("Programmupdates"),
                MsgText(gProg->PName) +
                    QStringLiteral(" wird ständig weiterentwickelt und verbessert.<BR><BR>"
                                   "Möchten Sie prüfen, ob Programmupdates verfügbar sind?<BR><BR>"),
                QStringLiteral("Nach Updates suchen"), QStringLiteral("Abbrechen")) == 1)
            runCommand(QStringLiteral("btUpdates"));
        RefreshView();
    }
}

// The handler captured this window; it has to go before the window does, or a later exception
// would call into a deleted object.
TfrmMain::~TfrmMain()
{
    KvApplication::setExceptionHandler({});
}

// The comparison is strict, so more than ten days must have passed: after a check on the 1st, the
// 11th gives 1 > 1 and no question, the 12th gives 2 > 1 and the question. Without a valid last
// date it is due at once; a portable version never asks.
bool TfrmMain::UpdateCheckDue(bool autoUpdateCheck, bool portable, const QDate &lastCheck, const QDate &today)
{
    if (!autoUpdateCheck || portable)
        return false;
    return !lastCheck.isValid() || today.addDays(-10) > lastCheck;
}

// ------------------------------------------------------------------ clicks on the sheets

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The exact names are tested before the general "lb" prefix further down. Labels such as
    // lbLastFileName and lbHinweisZeugnisseAnzahl start with it too and would otherwise open the
    // school data.
    const QString name = watched->objectName();
    const bool lastFile = name == QLatin1String("pnLastFile") || name == QLatin1String("lbLastFileName") ||
                          name == QLatin1String("imLasftFileOpen");
    if (name == QLatin1String("pnLastFile") &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        auto *panel = static_cast<QWidget *>(watched);
        panel->setProperty("hover", event->type() == QEvent::Enter);
        // The style sheet selects on hover="true", but Qt does not evaluate such a selector again
        // when the property changes; unpolish and polish make it do so.
        panel->style()->unpolish(panel);
        panel->style()->polish(panel);
    }
    // Acts on the release of the left button. Returning true consumes the event; everything else
    // goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (lastFile) {
            lbLastFileNameClick();
            return true;
        }
        if (name == QLatin1String("ImStartseite")) {
            acDBSelectExecute();
            return true;
        }
        if (name == QLatin1String("imHinweisZeugnisAnzahl") || name == QLatin1String("lbHinweisZeugnisseAnzahl")) {
            runCommand(QStringLiteral("btZeugnisNeuKlasse"));
            return true;
        }
        if (name.startsWith(QLatin1String("lb"))) { // school labels and sheet titles open the school data
            runCommand(QStringLiteral("acSchuldaten"));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ the open school

void TfrmMain::afterOpening()
{
    // The template folder is known now: an installation of templates that a
    // crash cut short is settled, and the user told what it left.
    if (gProg)
        ZLFormularInstallationBeimStart(gProg->TemplateDir());
    // A newly opened school starts from the defaults: lists filled with reset, all classes chosen,
    // page "Schule". A caller that wants an earlier choice back has to set it after this method,
    // as acBackupExecute does.
    FillKlassenListen(true);
    SetKlassenFilter(kKlassenwahlAlle);
    ListZeugnisse();
    // Emptied at every opening, so its content does not carry over from one school to the next.
    if (gProg)
        gProg->PWAdminTMP.clear();
    FZeugnisListLoaded = false;
    FRibbon->setCurrentPage(mainpage::Schule);
}

// Each model loses its connection before it reloads, so the reload empties it instead of querying
// a database that is going away. It may also run when the database is closed already, as after a
// choice that left none open.
void TfrmMain::afterClosing()
{
    FSchueler->setConnection(nullptr);
    FSchueler->reload();
    FZeugnisse->setConnection(nullptr);
    FZeugnisse->reload();
    FZeugnisListLoaded = false;
}

// Non-modal windows work on the open database: they close before it does.
void TfrmMain::closeNonModalWindows()
{
    // Modal dialogs are left alone because their own event loop is still running. The wait window
    // and menus are skipped because they hold no data.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !w->isModal() && w->isWindow() &&
            w->objectName() != QLatin1String("frmZLWaitInfo") && !qobject_cast<QMenu *>(w))
            w->close();
}

// Counts modal dialogs too, unlike closeNonModalWindows: typing in them would be lost just the
// same.
bool TfrmMain::andereFensterOffen() const
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isWindow() && w->objectName() != QLatin1String("frmZLWaitInfo") &&
            !qobject_cast<QMenu *>(w))
            return true;
    return false;
}

void TfrmMain::closeDatabaseViews()
{
    closeNonModalWindows();
    afterClosing();
}

// ------------------------------------------------------------------ errors and closing

void TfrmMain::AppException(std::exception_ptr error)
{
    // With a lost connection and an open editor, eingabenOffen is true: the box gets the extra
    // sentence and the method returns before anything is closed. With no other window open, the
    // same error closes the database if box.closeDatabase asks for it.
    const TAppErrorBox box = ClassifyException(error);
    // Closing would close the other windows too, and what was typed there would be lost:
    // the next load or save there offers to connect again.
    const bool eingabenOffen = box.connectionLost && andereFensterOffen();
    ShowMessageDialog(this, box.title,
                      MsgText(box.content) +
                          (eingabenOffen ? QStringLiteral("<br><br>Die Schule bleibt ge\u00F6ffnet, damit die Eingaben in "
                                                          "den offenen Fenstern erhalten bleiben.")
                                         : QString()),
                      QStringLiteral("W"));
    if (!box.closeDatabase || !FLink || eingabenOffen)
        return;
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Verbindung zum Datenbankserver wird beendet"));
    closeDatabaseViews();
    try {
        FLink->close();
    } catch (...) {
        // The box for the original failure has been shown; the session is gone either way.
    }
    FPages->setCurrentWidget(FPages->findChild<QWidget *>(QStringLiteral("tbsStart")));
    RefreshView();
    if (gProg)
        gProg->HideWaitInfo();
}

// A session of kind "L" with AutoBackup set offers the backup first, while the connection is still
// there. If autoBackup returns false, the event is ignored and window and database stay as they
// are.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (FLink && FLink->connection() && FLink->sessionKind() == QLatin1String("L") && gProg &&
        gProg->AutoBackup && !FLink->autoBackup()) {
        event->ignore();
        return;
    }
    QApplication::processEvents();
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Programm wird beendet"));
    try {
        if (FLink) {
            closeDatabaseViews();
            FLink->close();
            RefreshView();
            if (!FLink->saveUserSettings())
                ShowMessageDialog(
                    this, QStringLiteral("Fehler"),
                    QStringLiteral("Die Benutzereinstellungen konnten nicht gespeichert werden."),
                    QStringLiteral("W"));
        }
        SaveWindowPlacement(this, TZLProg::WindowPlacementKey());
    } catch (...) {
        // A failing step does not keep the program open: the wait window goes, the event is
        // accepted, and only then does the exception travel on.
        if (gProg)
            gProg->HideWaitInfo();
        event->accept();
        throw;
    }
    if (gProg)
        gProg->HideWaitInfo();
    event->accept();
}
