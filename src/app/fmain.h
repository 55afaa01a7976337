#pragma once
// The main window: ribbon with the pages "Schule", "Schüler", "Zeugnisse" and
// "Hilfe", a page control whose sheet follows the ribbon page (start page,
// pupil grid, report-card grid, school overview, help), and five status panels.
// RefreshView computes the whole view from the program's state (fmainView.h)
// and applies it.
// fmain.cpp creates the window and carries its life cycle; the ribbon and its
// menus are built in fmainRibbon.cpp, the sheets and the status bar in
// fmainSheets.cpp; the grids live in fmainGrids, the view in fmainView, the
// commands in fmainCommands and the program's data link in fmainLink.cpp.

#include "app/fmainView.h"

#include <QMainWindow>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TRecordGridModel;

// What the main window reads from and asks of the data module, the school
// record and the database settings. The program uses the data module's link;
// tests may give their own.
class TMainDataLink {
public:
    virtual ~TMainDataLink() = default;
    // The open school database, or nullptr.
    virtual db::Connection *connection() const = 0;
    // The database choice (choose, close, open); true when a database is open afterwards.
    virtual bool select() = 0;
    // Opens the last used database; true when open.
    virtual bool openLast() = 0;
    virtual void close() = 0;
    // Offers the automatic backup; true when closing may go on.
    virtual bool autoBackup() = 0;
    // After "Schule schließen": no last database, no password, next opening local.
    virtual void forget() = 0;
    // The user settings: read when the window is created, written when it
    // closes; false when the store could not be read or written.
    virtual bool loadUserSettings() = 0;
    virtual bool saveUserSettings() = 0;

    struct School {
        QString groupWord = QStringLiteral("Klasse");
        QString schulname1;
        QString bundeslandName;
        QString schuljahr;
        int halbjahr = 1;
        QDate zeugnisausgabe;
    };
    virtual School school() const = 0;
    // The database's feature switches go into the view input.
    virtual void fillSwitches(TMainViewInput &in) const = 0;
    virtual QString sessionKind() const = 0;
    virtual QString serverAddress() const { return {}; }
    virtual QString serverDatabase() const { return {}; }
    virtual QString databaseFolder() const = 0;
    // The pupil order: index name (for the status panel) and ORDER BY.
    virtual QString pupilIndex() const = 0;
    virtual QString pupilOrderBy() const = 0;
    // The user setting IndexSchueler (decides the report-card order).
    virtual QString indexSetting() const = 0;
    // A new pupil order by index name ("" = by ID), kept as the user setting.
    virtual void setPupilIndex(const QString &indexName) = 0;
};

// The program's link to the data module; nullptr while the program has none.
std::unique_ptr<TMainDataLink> CreateProgramDataLink();

// A window rectangle remembered for the run; Right > 0 means one was recorded.
struct TWindowRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
// The windows that open where they were last closed: report-card window, grade
// table, notes, conference grade overview, recommendation window.
struct TRememberedRects {
    TWindowRect Zeugnis, Zensurentabelle, Notizen, Zensurenuebersicht, Schulempfehlung;
};
extern TRememberedRects gWindowRects;
// Places a window at its remembered rectangle, or else at the main window's
// position and size (keepOwnPlace: the window's own default place).
void PlaceAtRememberedRect(QWidget *window, const TWindowRect &rect, const QWidget *mainWindow,
                           bool keepOwnPlace = false);
void RememberRect(const QWidget *window, TWindowRect &rect);

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Entry points of the commands that later parts of the program provide,
    // keyed by the name of the control that runs them. A control without a
    // registered command stays disabled.
    using Command = std::function<void(TfrmMain &)>;
    static void RegisterCommand(const QString &controlName, Command command);
    static bool HasCommand(const QString &controlName);
    // The command registered for a control; empty when there is none.
    static Command CommandOf(const QString &controlName);

    // Without a link the program's own one (CreateProgramDataLink) is used; while
    // the program has none, the database commands stay disabled.
    explicit TfrmMain(std::unique_ptr<TMainDataLink> link = nullptr, QWidget *parent = nullptr);
    ~TfrmMain() override;

    TMainDataLink &DataLink() const { return *FLink; }

    void RefreshView();
    void RefreshDBGrids();
    void FillKlassenListen(bool reset);
    void SetKlassenFilter(const QString &choice);
    // Lists the report cards of the school's current half-year for the report-card class choice.
    int ListZeugnisse();

    // The view input as the window sees the program now.
    TMainViewInput ViewInput() const;
    // Routes an uncaught exception (installed as the application's handler).
    void AppException(std::exception_ptr error);
    // The update question's date rule: true when it is due today.
    static bool UpdateCheckDue(bool autoUpdateCheck, bool portable, const QDate &lastCheck,
                               const QDate &today);

    // Commands of this window (fmainCommands.cpp).
    void acDBSelectExecute();
    void lbLastFileNameClick();
    void mnuMainMenuItems2Click(); // "Schule schließen"
    void acMarkDSExecute();
    void acMarkDSAllExecute();
    void acMarkDSAllClearExecute();
    // "Schüler sortiert nach": the pupil list and the report-card selection by an index name.
    void pmnuSortNameClick(const QString &indexName);
    void pmnuDBRefreshClick();
    // Choosing in the report-card class choice: relist and the hint on missing report cards.
    void cbKlasseZeugnisClick();
    // The hint on a large report-card selection comes once per run; true when it is due now.
    bool TakeHinweisSchuelerauswahl();
    // Commands with a database step of their own.
    void acBackupExecute();
    void pmnuHilfeMusterdatenClick();

    // The class the window shows: the report cards' class choice on their page,
    // the pupils' everywhere else ("<Alle>" and "<M>" included); empty without a school.
    QString GezeigteKlasse() const;

    TRecordGridModel *SchuelerModel() const { return FSchueler; }
    TRecordGridModel *ZeugnisModel() const { return FZeugnisse; }
    ui::Ribbon *Ribbon() const { return FRibbon; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRibbon();
    void buildSheets();
    void buildStatusBar();
    QWidget *buildStartPage();
    QWidget *buildSchuelerSheet();
    QWidget *buildZeugnisSheet();
    QWidget *buildSchuleSheet();
    QWidget *buildHilfeSheet();
    QTableView *buildGrid(const QString &name, TRecordGridModel *model);
    QAction *action(const QString &name, const QString &text);
    void applyView(const TMainViewState &v);
    void afterOpening();
    void afterClosing();
    // The class choices and the pupil in view as they were before the school was
    // closed and opened again; a class or pupil gone meanwhile leaves the default.
    void wiederherstellen(const QString &klasse, const QString &zeugnisKlasse, int schueler);
    // Before the database goes away: non-modal windows closed, grids emptied.
    void closeDatabaseViews();
    // A window besides this one is open (it may hold typing).
    bool andereFensterOffen() const;
    void closeNonModalWindows();
    void pageChanged(const QString &page);
    void statusPanelClicked(int panel);
    void runCommand(const QString &name);
    // The control runs the registered command of that name; without one it stays disabled.
    void bindCommand(QAbstractButton *button, const QString &command);
    void bindCommand(QAction *action, const QString &command);
    bool isSchuelerSheet() const;
    TRecordGridModel *currentModel() const;
    QTableView *currentGrid() const;
    void reloadSchueler();
    void reloadZeugnisse();

    std::unique_ptr<TMainDataLink> FLink;
    ui::Ribbon *FRibbon = nullptr;
    QStackedWidget *FPages = nullptr;
    ui::StatusPanel *FPanels[5] = {};
    TRecordGridModel *FSchueler = nullptr;
    TRecordGridModel *FZeugnisse = nullptr;
    QTableView *FGridSchueler = nullptr;
    QTableView *FGridZeugnisse = nullptr;
    QComboBox *FKlasseSchueler = nullptr;
    QComboBox *FKlasseZeugnis = nullptr;
    QMenu *FMarkMenu = nullptr;
    QString FKlassenFilter;
    bool FZeugnisListLoaded = false;
    bool FMHinweisSchuelerauswahl = false;
};
