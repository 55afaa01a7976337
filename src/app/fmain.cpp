#include "app/fmain.h"

#include "app/ZLApplication.h"
#include "app/fmainGrids.h"
#include "core/DataRecords.h"
#include "core/ZLProg.h"
#include "core/zlWeb.h"
#include "platform/os/Clock.h"
#include "platform/ui/GridDelegates.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/RichHint.h"
#include "platform/ui/StatusPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QHash<QString, TfrmMain::Command> &commands()
{
    static QHash<QString, TfrmMain::Command> registry;
    return registry;
}

const QString kAlle = QStringLiteral("<Alle>");
const QString kMarked = QStringLiteral("<M>");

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

QLabel *label(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *flatButton(QWidget *parent, const QString &name, const QString &text,
                        const QString &icon = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
        b->setIcon(ui::themeIcon(icon));
        b->setIconSize(QSize(22, 22));
    }
    return b;
}

} // namespace

TRememberedRects gWindowRects;

void PlaceAtRememberedRect(QWidget *window, const TWindowRect &rect, const QWidget *mainWindow,
                           bool keepOwnPlace)
{
    if (rect.Right > 0)
        window->setGeometry(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right, rect.Bottom)));
    else if (!keepOwnPlace && mainWindow)
        window->setGeometry(mainWindow->geometry());
}

void RememberRect(const QWidget *window, TWindowRect &rect)
{
    const QRect g = window->geometry();
    rect = {g.left(), g.top(), g.right(), g.bottom()};
}

void TfrmMain::RegisterCommand(const QString &controlName, Command command)
{
    commands().insert(controlName, std::move(command));
}

bool TfrmMain::HasCommand(const QString &controlName)
{
    return commands().contains(controlName);
}

TfrmMain::Command TfrmMain::CommandOf(const QString &controlName)
{
    return commands().value(controlName);
}

// ------------------------------------------------------------------ creation

TfrmMain::TfrmMain(std::unique_ptr<TMainDataLink> link, QWidget *parent)
    : QMainWindow(parent), FLink(std::move(link))
{
    if (!FLink)
        FLink = CreateProgramDataLink();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(gProg ? gProg->PName : ZLProgName());
    setMinimumSize(740, 640);
    resize(1019, 680);
    ui::ensureIconTheme();
    setStyleSheet(QString::fromLatin1(kSheetStyle));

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
    connect(FRibbon, &ui::Ribbon::currentPageChanged, this, &TfrmMain::pageChanged);
    if (!FLink) {
        for (const char *n : {"btDBAuswahl", "acDBSelect", "mnuMainSchuleAuswaehlen", "pnLastFile"})
            if (auto *o = findChild<QObject *>(QLatin1String(n)))
                o->setProperty("enabled", false);
    }

    // Exceptions that reach the event loop end up here.
    KvApplication::setExceptionHandler([this](std::exception_ptr e) { AppException(e); });
    if (gProg) {
        findChild<QLabel *>(QStringLiteral("lbHilfeProgVersion"))
            ->setText(gProg->PName + QStringLiteral("  (Version ") + gProg->PVersion + QLatin1Char(')'));
        findChild<QLabel *>(QStringLiteral("lbHilfeOSName"))->setText(gProg->POSName);
    }
    for (QWidget *child : findChildren<QWidget *>())
        child->setToolTipDuration(9000);
    RestoreWindowPlacement(this, TZLProg::WindowPlacementKey());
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

TfrmMain::~TfrmMain()
{
    KvApplication::setExceptionHandler({});
}

bool TfrmMain::UpdateCheckDue(bool autoUpdateCheck, bool portable, const QDate &lastCheck, const QDate &today)
{
    if (!autoUpdateCheck || portable)
        return false;
    return !lastCheck.isValid() || today.addDays(-10) > lastCheck;
}

QAction *TfrmMain::action(const QString &name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    addAction(a);
    return a;
}

void TfrmMain::runCommand(const QString &name)
{
    const auto it = commands().constFind(name);
    if (it != commands().constEnd())
        (*it)(*this);
}

void TfrmMain::buildRibbon()
{
    ui::Ribbon *r = FRibbon;
    r->setApplicationButton(QStringLiteral("btDatei"), QStringLiteral("Datei"));
    connect(r->addApplicationItem(QStringLiteral("mnuMainSchuleAuswaehlen"),
                                  QStringLiteral("Schule auswählen"), QStringLiteral("document-open")),
            &QAction::triggered, this, &TfrmMain::acDBSelectExecute);
    connect(r->addApplicationItem(QStringLiteral("mnuMainSchuleSchliessen"),
                                  QStringLiteral("Schule schließen"), QStringLiteral("document-close")),
            &QAction::triggered, this, &TfrmMain::mnuMainMenuItems2Click);
    r->addApplicationSeparator();
    QAction *backup =
        r->addApplicationItem(QStringLiteral("mnuMainDatensicherung"), QStringLiteral("Datensicherung"),
                              QStringLiteral("document-save-all"));
    QAction *exchange =
        r->addApplicationItem(QStringLiteral("mnuMainDatenaustausch"), QStringLiteral("Datenaustausch"),
                              QStringLiteral("folder-sync"));
    QAction *print = r->addApplicationItem(QStringLiteral("mnuMainDrucken"), QStringLiteral("Drucken"),
                                           QStringLiteral("document-print"));
    r->addApplicationSeparator();
    QAction *end = r->addApplicationItem(QStringLiteral("mnuMainBeenden"), QStringLiteral("Beenden"),
                                         QStringLiteral("application-exit"));
    QAction *endButton =
        r->addApplicationFooterButton(QStringLiteral("mnuMainButtons0"), QStringLiteral("Programm beenden"),
                                      QStringLiteral("system-shutdown"));
    connect(end, &QAction::triggered, this, &QWidget::close);
    connect(endButton, &QAction::triggered, this, &QWidget::close);
    // Commands of later parts: enabled once they are registered.
    const std::pair<QAction *, QString> seams[] = {{backup, QStringLiteral("acBackup")},
                                                   {exchange, QStringLiteral("btDatenaustausch")},
                                                   {print, QStringLiteral("acPrint")}};
    for (const auto &[a, command] : seams) {
        a->setEnabled(HasCommand(command));
        connect(a, &QAction::triggered, this, [this, c = command] { runCommand(c); });
    }

    auto menu = [this](const QString &name,
                       std::initializer_list<std::pair<const char *, const char *>> items) {
        auto *m = new QMenu(this);
        m->setObjectName(name);
        for (const auto &[itemName, text] : items) {
            if (!*itemName) {
                m->addSeparator();
                continue;
            }
            QAction *a = m->addAction(QString::fromUtf8(text));
            a->setObjectName(QLatin1String(itemName));
            a->setEnabled(HasCommand(a->objectName()));
            connect(a, &QAction::triggered, this, [this, n = a->objectName()] { runCommand(n); });
        }
        return m;
    };
    QMenu *formulare =
        menu(QStringLiteral("pmnuFormulareBearbeiten"),
             {{"pmnuEditZeugniskopf", "Zeugnis: Zeugniskopf bearbeiten..."},
              {"pmnuEditZeugnisformulare", "Zeugnis: Zeugnisformulare bearbeiten..."},
              {"pmnuZeugnisDruckeinstellungen", "Zeugnis: Druckeinstellungen..."},
              {"", ""},
              {"pmnuFormulareBearbeitenBriefkopf", "Textverarbeitung: Briefkopf bearbeiten..."},
              {"pmnuFormulareBearbeitenTextvorlagen", "Textverarbeitung: Dokumentvorlagen bearbeiten..."},
              {"", ""},
              {"pmnuFormulareBearbeitenKlassenlisten", "Klassenlisten und Schülerformulare bearbeiten..."},
              {"pmnuFormulareBearbeitenZensurenlisten", "Zensurenlisten bearbeiten..."},
              {"pmnuFormulareBearbeitenBeamer", "Bildschirmpräsentation für Konferenz bearbeiten..."},
              {"mnuFormulareBearbeitenSLE", "Formulare Schullaufbahnempfehlung bearbeiten..."},
              {"", ""},
              {"pmnuEigeneFormulareExport", "Formularsammlung sichern..."},
              {"pmnuEigeneFormulareImport", "Formularsammlung einlesen..."},
              {"pmnuFormulareBearbeitenOrdner", "Formularordner öffnen"},
              {"pmnuFormulareLoeschen", "Formulare löschen"},
              {"", ""},
              {"pmnuZLSFormularservice", "ZLS Formularservice"},
              {"pmnuFormulareInstallieren", "Formulare und Zeugniskopf installieren..."}});
    QMenu *exportMenu =
        menu(QStringLiteral("pmnuExport"),
             {{"pmnuExpotSchuelerdaten", "Schülerdaten exportieren..."},
              {"pmnuExportZeugnisdaten", "Zeugnisdaten exportieren..."},
              {"pmnuExportZeugnisseSchueler", "Zeugnisse für andere Schulen exportieren..."},
              {"pmnuExportTextbausteine", "Textbausteinsammlung exportieren..."},
              {"pmnuExportFormularsammlung", "Formularsammlung exportieren..."},
              {"pmnuExportFehlzeiten", "Fehlzeiten exportieren..."},
              {"pmnuExportZeugnisdatei", "Zeugnisse in ZLS Zeugnisdatei (*.kvx) exportieren..."},
              {"pmnuExportZeugnisseInNotensammlung", "Zeugniseinträge in Notensammlung exportieren..."},
              {"pmnuExportZLSNotenbuchdatei", "ZLS Notenbuchdateien erstellen..."},
              {"pmnuDatenaustauschdateiExport", "ZLS Datenaustausch..."}});
    QMenu *importMenu =
        menu(QStringLiteral("pmnuImport"),
             {{"pmnuImportSchuelerDaten", "Schülerdaten  importieren..."},
              {"pmnuImportSchuelerTabelle", "Schülerdaten aus Tabelle importieren..."},
              {"pmnuImportSchuelerFotos", "Schülerfotos importieren..."},
              {"pmnuImportZeugnisdaten", "Zeugnisdaten importieren..."},
              {"pmnuImportNotenbuchdateien", "ZLS Notenbuchdateien importieren..."},
              {"pmnuImportEinzelnotenTabelle", "Einzelfachnoten aus Tabelle importieren..."},
              {"pmnuImportKV4", "Daten aus ZLS Klarventa 4 einlesen..."},
              {"pmnuImportKV6", "Daten aus ZLS Klarventa 5/6 übernehmen..."},
              {"pmnuImportZeugnisdatei", "Zeugnisse aus ZLS Zeugnisdatei (*.kvx, *.kv6, *.kv5) einlesen..."},
              {"pmnuImportKVLight", "ZLS Notendatei (*.kvnx) mit Einzelfächern einlesen..."},
              {"pmnuImportTextbausteine", "Textbausteinsammlung importieren..."},
              {"pmnuImportFormulare", "Formularsammlung importieren..."},
              {"pmnuImportNotensammlungInZeugnisse", "Notensammlung in Zeugnisformulare übernehmen..."},
              {"mnuDatenaustauschdateiImport", "ZLS Datenaustausch..."}});
    QMenu *changeMenu = menu(QStringLiteral("pmnuChange"),
                             {{"pmnuCHSchuelerdaten", "Schülerstammdaten klassenweise ändern..."},
                              {"pmnuCHZeugnisse", "Zeugnisse klassenweise ändern..."},
                              {"pmnuZeugnisseNotensammlungEinlesen",
                               "Einträge aus Notensammlung in Zeugnisformulare übernehmen..."},
                              {"pmnuZeugnisformularWechseln", "Zeugnisformular nachträglich wechseln..."},
                              {"pmnuZeugnisChangeHJ", "Zeugnisse in anderes Halbjahr verschieben..."},
                              {"pmnuZeugnisChangeSID", "Zeugnis einem anderen Schüler zuordnen..."},
                              {"pmnuZeugnisseUpdateSNR", "Daten aktualisieren: SNR --> Zeugnis"},
                              {"pmnuNotensammlungFachUmbenennen", "Notensammlung: Fach umbenennen..."},
                              {"", ""},
                              {"pmnuCHSchuelerLock", "Schüler sperren / freigeben"},
                              {"pmnuCHSchuelerLockAll", "Alle Schüler sperren"},
                              {"pmnuCHSchuelerUnlockAll", "Alle Schüler freigeben"},
                              {"pmnuCHZLock", "Zeugnis sperren/freigeben"},
                              {"pmnuCHZLockAll", "Alle Zeugnisse sperren"},
                              {"pmnuCHZUnlockAll", "Alle Zeugnisse freigeben"}});
    QMenu *hilfeMenu = menu(QStringLiteral("pmnuHilfe"),
                            {{"pmnuZLSInternetseite", "Zelbo Software Internetseite"},
                             {"pmnuZLSHilfeseite", "Zelbo Software Hilfeseite"},
                             {"pmnuAnleitung", "ZLS Klarventa Anleitung herunterladen"},
                             {"pmnuZusatzformulare", "Zusätzliche Zeugnisformulare"},
                             {"", ""},
                             {"pmnuHilfeMusterdaten", "Musterschule mit Musterdaten erstellen"}});
    // The menu's pupil and report-card items depend on the sheet.
    connect(changeMenu, &QMenu::aboutToShow, this, [this, changeMenu] {
        const bool pupils = isSchuelerSheet();
        for (const char *n : {"pmnuCHSchuelerdaten", "pmnuCHSchuelerLock", "pmnuCHSchuelerLockAll",
                              "pmnuCHSchuelerUnlockAll"})
            changeMenu->findChild<QAction *>(QLatin1String(n))->setVisible(pupils);
        for (const char *n : {"pmnuCHZeugnisse", "pmnuCHZLock", "pmnuCHZLockAll", "pmnuCHZUnlockAll"})
            changeMenu->findChild<QAction *>(QLatin1String(n))->setVisible(!pupils);
    });

    struct Button {
        const char *name, *text, *icon, *hintTitle, *hintNotes;
        QMenu *menu;
    };
    struct Group {
        const char *name, *caption;
        std::vector<Button> buttons;
    };
    struct Page {
        QString name;
        const char *title;
        std::vector<Group> groups;
    };
    const char *printNotes = "Listen und Formulare drucken";
    const char *exchangeNotes =
        "Funktionen zum einfachen Datenaustausch mit anderen ZLS Klarventa-Anwendern oder zur "
        "Übertragung der Daten auf andere Rechner.";
    const std::vector<Page> pages = {
        {mainpage::Schule,
         "Schule",
         {{"AdvTBUebersichten",
           "Übersicht",
           {{"btLernmittel", "Abschlüsse", "view-list-details", "", "", nullptr},
            {"btSchulempfehlung", "Empfehlungen", "go-jump", "", "", nullptr},
            {"btFehlzeiten", "Fehlzeiten", "view-calendar-holiday", "", "", nullptr},
            {"btDokumentensammlung", "Dokumente", "document-open-folder", "", "", nullptr},
            {"btStatistik", "Statistik", "office-chart-pie", "", "", nullptr}}},
          {"AdvTBExtrasAnpassen",
           "Schuldaten anpassen",
           {{"btFormularEdit", "Formulare", "document-edit", "Formulare bearbeiten",
             "Listen und Formulare mit dem eingebauten Formulareditor bearbeiten.", formulare},
            {"btTextbausteine", "Textbausteine", "view-list-text", "", "", nullptr},
            {"btSchuldaten", "Schuldaten", "institution", "Schuldaten",
             "Schuldaten und aktuelles Halbjahr eintragen", nullptr}}},
          {"AdvTBDatenaustausch",
           "Datenaustausch",
           {{"AdvToolBarButton3", "Export", "document-export", "Daten exportieren",
             "Daten zur Verwendung in anderen Programmen oder Übertragung auf andere Rechner exportieren",
             exportMenu},
            {"AdvToolBarButton4", "Import", "document-import", "Daten importieren",
             "Daten aus anderen Programmen importieren", importMenu},
            {"btDatenaustausch", "Austausch", "folder-sync", "Datenaustausch", exchangeNotes, nullptr},
            {"btUSBStickprogramm", "USB-Stick", "media-eject", "USB-Stick-Version erstellen",
             "Erstellt eine portable Version des Programms zur Verwendung von USB-Sticks.\n\nProgramm und "
             "Daten werden auf dem "
             "USB-Stick gespeichert. Das Programm kann ohne Installation direkt vom Stick gestartet werden.",
             nullptr}}},
          {"AdvTBSchuleDrucken",
           "Drucken",
           {{"btPrintSchule", "Drucken", "document-print", "Drucken", printNotes, nullptr}}}}},
        {mainpage::Schueler,
         "Schüler",
         {{"AdvTBEingabe",
           "Schüler eingeben",
           {{"btSchuelerdaten", "Schülerdaten", "system-users", "Schülerdaten",
             "Schülerdaten eingeben oder ansehen", nullptr},
            {"btSuchen", "Suchen", "zoom", "Suchen", "Bestimmten Schüler suchen", nullptr}}},
          {"AdvTBPrint",
           "Drucken",
           {{"btPrintSchueler", "Drucken", "document-print", "Drucken", printNotes, nullptr}}},
          {"AdvTBHilfsmittelSchueler",
           "Hilfsmittel",
           {{"btDeleteSchueler", "Löschen", "edit-delete", "Daten löschen", "Ausgewählte Daten löschen",
             nullptr},
            {"btDataChange", "Ändern", "document-edit", "Daten ändern",
             "Vorhandene Formulare oder Daten ändern", changeMenu},
            {"btVersetzung", "Versetzung", "go-up", "Versetzung",
             "Klassenfortschreibung, Versetzung oder Abgang\nzu Beginn eines neuen Schuljahrs", nullptr}}},
          {"AdvTBDokumentation",
           "Zusatzfunktionen",
           {{"btText", "Brief/Bericht", "document-new", "Textverarbeitung",
             "Briefe und Drucksachen mit der eingebauten Textverarbeitung erstellen", nullptr},
            {"btNotiz", "Notiz", "mail-message-new", "Notiz", "Aktennotiz zum Schüler eintragen", nullptr},
            {"btZensurentabelleSchueler", "Zensuren", "financial-list", "", "", nullptr},
            {"btSchulemfehlungSchueler", "Empfehlung", "go-jump", "Schullaufbahnempfehlung",
             "Empfehlung zum Übergang in eine weiterführende Schule", nullptr},
            {"btSchuelerFehlzeiten", "Fehlzeiten", "view-calendar-holiday", "Schulversäumnisse",
             "Eingabe von Fehltagen, Fehlstunden, Verspätungen", nullptr},
            {"btGruppen", "Gruppen", "view-group", "Schülerdaten", "Schülerdaten eingeben oder ansehen",
             nullptr}}}}},
        {mainpage::Zeugnis,
         "Zeugnisse",
         {{"AdvTBZeugnisSchreiben",
           "Zeugnisse schreiben",
           {{"btZeugnis", "Zeugnisformular", "document-preview", "Zeugnisformular Schüler",
             "Zeugnis anzeigen und Zensuren und Textbeurteilungen direkt in das Formular eintragen", nullptr},
            {"btZensurentabelle", "Zensurentabelle", "financial-list", "Zensurentabelle Klasse",
             "Zenusureneingabe in Zensurentabelle", nullptr}}},
          {"AdvTBZeugnisPrint",
           "Drucken",
           {{"btPrintZeugnis", "Drucken", "document-print", "Drucken", printNotes, nullptr}}},
          {"AdvTBZeugnisAnlegen",
           "Zeugnisse anlegen",
           {{"btZeugnisNeuKlasse", "Neu", "document-new", "Neue Zeugnisse anlegen",
             "Neue Zeugnisse für das aktuelle Halbjahr anlegen\n\nVor dem Zeugnischreiben müssen die "
             "Zeugnisse angelegt werden. "
             "Hierbei werden die Zeugnisformulare für die Schüler festgelegt.",
             nullptr}}},
          {"AdvTBZeugnisHilfsmittel",
           "Hilfsmittel",
           {{"btTextbausteineZeugnis", "Textbausteine", "view-list-text", "Textbausteinsammlung",
             "Textbausteinsammlung bearbeiten", nullptr},
            {"tbsZeugnisdatenAlle", "Eintrag Alle", "multiple", "Eintrag alle Zeugnisse",
             "Text oder Datenfeld in alle Zeugnisse der Klasse eintragen.", nullptr},
            {"btDatenaustauschZeugnis", "Austausch", "folder-sync", "Datenaustausch", exchangeNotes, nullptr},
            {"AdvToolBarButton8", "Ändern", "document-edit", "Daten ändern",
             "Vorhandene Formulare oder Daten ändern", changeMenu},
            {"btDeleteZeugnis", "Löschen", "edit-delete", "Daten löschen", "Ausgewählte Daten löschen",
             nullptr}}}}},
        {mainpage::Notensammlung, "Notensammlung", {}},
        {mainpage::Hilfe,
         "Hilfe",
         {{"AdvToolBar8",
           "Hilfen zum Programm",
           {{"AdvToolBarButton7", "Info", "help-about", "Programminfo",
             "Programminfo und Versionsnummer anzeigen", nullptr},
            {"btZLSHomepage", "ZLS Hilfe", "help-whatsthis", "Zelbo Software Hilfen", "", hilfeMenu},
            {"btFernwartung", "Fernwartung", "call-start", "Fernwartung",
             "Fernwartungsprogramm starten\nund Verbindung zum Zelbo Software-Support aufbauen.", nullptr}}},
          {"AdvTBInstallation",
           "Installation",
           {{"btUpdates", "Updates", "view-refresh", "Softwareupdates",
             "Internetverbindung zum Updateserver aufbauen und Softwareupdates herunterladen", nullptr},
            {"AdvToolBarButton9", "Desktopsymbol", "bookmark-new", "Desktopsymbol anlegen",
             "Programmsymbol zum schnellen Starten des Programms auf Desktop anlegen", nullptr}}}}},
    };
    for (const Page &p : pages) {
        ui::RibbonPage *page = r->addPage(p.name, QString::fromUtf8(p.title));
        for (const Group &g : p.groups) {
            ui::RibbonGroup *group = page->addGroup(QLatin1String(g.name), QString::fromUtf8(g.caption));
            for (const Button &b : g.buttons) {
                QToolButton *button = group->addButton(QLatin1String(b.name), QString::fromUtf8(b.text),
                                                       QLatin1String(b.icon), b.menu);
                if (*b.hintTitle)
                    ui::setRichHint(button, QString::fromUtf8(b.hintTitle),
                                    QString::fromUtf8(b.hintNotes).split(QLatin1Char('\n')));
                if (b.menu) {
                    // A menu whose commands are all still to come stays closed.
                    const QList<QAction *> items = b.menu->actions();
                    button->setEnabled(std::any_of(items.cbegin(), items.cend(), [](QAction *a) {
                        return !a->isSeparator() && a->isEnabled();
                    }));
                    continue;
                }
                button->setEnabled(HasCommand(button->objectName()));
                connect(button, &QToolButton::clicked, this,
                        [this, n = button->objectName()] { runCommand(n); });
            }
        }
    }
    // Buttons whose commands this window runs itself.
    for (const char *n : {"btPrintSchule", "btPrintSchueler", "btPrintZeugnis"})
        r->button(QLatin1String(n))->setEnabled(HasCommand(QStringLiteral("acPrint")));

    auto *acDBSelect = action(QStringLiteral("acDBSelect"), QStringLiteral(" Schule auswählen..."));
    connect(acDBSelect, &QAction::triggered, this, &TfrmMain::acDBSelectExecute);
    connect(action(QStringLiteral("acProgEnd"), QStringLiteral("&Beenden")), &QAction::triggered, this,
            &QWidget::close);
    action(QStringLiteral("acZeugnis"), QStringLiteral("Zeugnis"));
    action(QStringLiteral("acImportData"), QStringLiteral("Import"));

    FMarkMenu = new QMenu(this);
    FMarkMenu->setObjectName(QStringLiteral("pmnuMarkData"));
    auto markItem = [this](const QString &name, const QString &text, void (TfrmMain::*slot)()) {
        QAction *a = FMarkMenu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    markItem(QStringLiteral("acMarkDS"), QStringLiteral("Markierung setzen/entfernen [M]"),
             &TfrmMain::acMarkDSExecute)
        ->setShortcut(QKeySequence(Qt::Key_F8));
    markItem(QStringLiteral("acMarkDSAll"), QStringLiteral("Alle Einträge markieren [M]"),
             &TfrmMain::acMarkDSAllExecute);
    markItem(QStringLiteral("acMarkDSAllClear"), QStringLiteral("Alle Markierungen [M] entfernen"),
             &TfrmMain::acMarkDSAllClearExecute);
    FMarkMenu->addSeparator();
    for (const auto &[itemName, text] : std::initializer_list<std::pair<const char *, const char *>>{
             {"pmnuPrintMarkSet", "Druckmarkierung setzen/entfernen"},
             {"pmnuSchuelerLock", "Schüler sperren/freigeben"},
             {"pmnuSchuelerLockAll", "Alle Schüler sperren"},
             {"pmnuSchuelerUnlockAll", "Alle Schüler freigeben"},
             {"pmnuZLock", "Zeugnis sperren/freigeben"},
             {"pmnuZLockAll", "Alle Zeugnisse sperren"},
             {"pmnuZUnlockAll", "Alle Zeugnisse freigeben"},
             {"", ""},
             {"pmnuPrintSchuelerliste", "Schülerliste drucken"},
             {"pmnuPrintZeugnisliste", "Zeugnisliste drucken"}}) {
        if (!*itemName) {
            FMarkMenu->addSeparator();
            continue;
        }
        QAction *a = FMarkMenu->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(itemName));
        a->setEnabled(HasCommand(a->objectName()));
        connect(a, &QAction::triggered, this, [this, n = a->objectName()] { runCommand(n); });
    }
    QMenu *sort = FMarkMenu->addMenu(QStringLiteral("Schüler sortiert nach"));
    sort->setObjectName(QStringLiteral("pmnuSort"));
    for (const auto &[itemName, text, index] : std::initializer_list<std::tuple<const char *, const char *, const char *>>{
             {"pmnuSortName", "Name", "ixName"},
             {"pmnuSortGeschlecht", "Geschlecht", "ixGeschlecht"},
             {"pmnuSortSID", "Schüler-ID (SID)", ""},
             {"pmnuSortSNR", "Schüler-Nr (SNR)", "ixSchuelerNr"}}) {
        QAction *a = sort->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(itemName));
        connect(a, &QAction::triggered, this, [this, i = QLatin1String(index)] { pmnuSortNameClick(i); });
    }
    QAction *refresh = FMarkMenu->addAction(QStringLiteral("Anzeige aktualisieren"));
    refresh->setObjectName(QStringLiteral("pmnuDBRefresh"));
    connect(refresh, &QAction::triggered, this, &TfrmMain::pmnuDBRefreshClick);
    // Pupil items on the pupil sheet, report-card items elsewhere.
    connect(FMarkMenu, &QMenu::aboutToShow, this, [this] {
        const bool pupils = isSchuelerSheet();
        for (const char *n : {"pmnuSchuelerLock", "pmnuSchuelerLockAll", "pmnuSchuelerUnlockAll"})
            FMarkMenu->findChild<QAction *>(QLatin1String(n))->setVisible(pupils);
        for (const char *n : {"pmnuZLock", "pmnuZLockAll", "pmnuZUnlockAll", "pmnuPrintMarkSet"})
            FMarkMenu->findChild<QAction *>(QLatin1String(n))->setVisible(!pupils);
    });
}

QTableView *TfrmMain::buildGrid(const QString &name, TRecordGridModel *model)
{
    auto *grid = new QTableView;
    grid->setObjectName(name);
    grid->setModel(model);
    const auto &cols = model->gridColumns();
    int nameColumn = model->columnOf(QStringLiteral("Name"));
    ui::setupRecordGrid(grid, nameColumn);
    auto *checks = new ui::CheckBoxDelegate(grid);
    for (int i = 0; i < cols.size(); ++i) {
        if (cols[i].width == 0)
            grid->setColumnHidden(i, true);
        else if (i != nameColumn)
            grid->setColumnWidth(i, cols[i].width);
        if (cols[i].kind == TRecordGridModel::Kind::Check)
            grid->setItemDelegateForColumn(i, checks);
    }
    const bool reportCards = model == FZeugnisse;
    auto *symbols = new ui::SymbolDelegate(
        [model, reportCards](const QModelIndex &index) {
            QList<ui::CellSymbol> list;
            if (ui::isTicked(model->value(index.row(), QStringLiteral("MLock"))))
                list << ui::CellSymbol{ui::themeIcon(QStringLiteral("object-locked")), 1};
            const QString second = reportCards ? QStringLiteral("MDruck") : QStringLiteral("NV");
            if (ui::isTicked(model->value(index.row(), second)))
                list << ui::CellSymbol{ui::themeIcon(reportCards ? QStringLiteral("document-print")
                                                                 : QStringLiteral("emblem-important")),
                                       reportCards ? -18 : -17};
            return list;
        },
        grid);
    grid->setItemDelegateForColumn(int(cols.size()) - 1, symbols);
    // Double click or Enter opens the pupil's data window or the report card.
    connect(grid, &QAbstractItemView::activated, this, [this, reportCards] {
        runCommand(reportCards ? QStringLiteral("acZeugnis") : QStringLiteral("acDatenblatt"));
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &p) { FMarkMenu->popup(grid->viewport()->mapToGlobal(p)); });
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

QWidget *TfrmMain::buildStartPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsStart"));
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(2);
    auto *pnStart = new QFrame(page);
    pnStart->setObjectName(QStringLiteral("pnStartseite"));
    auto *col = new QVBoxLayout(pnStart);
    col->setSpacing(14);
    auto *im = new QLabel(pnStart);
    im->setObjectName(QStringLiteral("ImStartseite"));
    im->setPixmap(ui::themeIcon(QStringLiteral("institution")).pixmap(72, 72));
    im->setAlignment(Qt::AlignCenter);
    im->setCursor(Qt::PointingHandCursor);
    im->installEventFilter(this);
    col->addWidget(im);
    auto *title = label(pnStart, QStringLiteral("lbStartTitel"), gProg ? gProg->PName : ZLProgName());
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *choose = new QPushButton(ui::themeIcon(QStringLiteral("document-open")),
                                   QStringLiteral("  Schule auswählen"), pnStart);
    choose->setObjectName(QStringLiteral("btDBAuswahl"));
    choose->setDefault(true);
    connect(choose, &QPushButton::clicked, this, &TfrmMain::acDBSelectExecute);
    col->addWidget(choose, 0, Qt::AlignHCenter);

    auto *last = new QFrame(pnStart);
    last->setObjectName(QStringLiteral("pnLastFile"));
    last->setCursor(Qt::PointingHandCursor);
    last->setMinimumWidth(320);
    auto *row = new QHBoxLayout(last);
    auto *lastIcon = new QLabel(last);
    lastIcon->setObjectName(QStringLiteral("imLasftFileOpen"));
    lastIcon->setPixmap(ui::themeIcon(QStringLiteral("document-open-recent")).pixmap(22, 22));
    row->addWidget(lastIcon);
    auto *lastLabel = label(last, QStringLiteral("lbLastFileName"));
    lastLabel->setToolTip(QStringLiteral("Zuletzt verwendete Schule öffnen"));
    row->addWidget(lastLabel, 1);
    for (QWidget *w :
         {static_cast<QWidget *>(last), static_cast<QWidget *>(lastIcon), static_cast<QWidget *>(lastLabel)})
        w->installEventFilter(this);
    col->addWidget(last, 0, Qt::AlignHCenter);
    outer->addWidget(pnStart, 0, Qt::AlignHCenter);
    outer->addStretch(3);
    return page;
}

QWidget *TfrmMain::buildSchuelerSheet()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsSchueler"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *title = new QFrame(page);
    title->setObjectName(QStringLiteral("pnTitelSchueler"));
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(12, 6, 10, 6);
    row->addWidget(label(title, QStringLiteral("lbTitelSchueler"), QStringLiteral("Schüler")));
    row->addStretch(1);
    row->addWidget(label(title, QStringLiteral("lbKlasseSchueler"), QStringLiteral("Klasse ")));
    FKlasseSchueler = new QComboBox(title);
    FKlasseSchueler->setObjectName(QStringLiteral("cbKlasseSchueler"));
    FKlasseSchueler->setMinimumWidth(140);
    QFont bold = FKlasseSchueler->font();
    bold.setBold(true);
    FKlasseSchueler->setFont(bold);
    FKlasseSchueler->setToolTip(
        QStringLiteral("Schüler auswählen\n\nM = alle markierten Schüler\n       (Spalte [M] angekreuzt)\n\n"
                       "AB = alle abgegangenen Schüler\n         (Klasse = <AB>)"));
    connect(FKlasseSchueler, &QComboBox::activated, this,
            [this] { SetKlassenFilter(FKlasseSchueler->currentText()); });
    row->addWidget(FKlasseSchueler);
    col->addWidget(title);
    FGridSchueler = buildGrid(QStringLiteral("dbgDaten"), FSchueler);
    // Selected pupils are dragged into the groups window.
    FGridSchueler->setDragEnabled(true);
    FGridSchueler->setDragDropMode(QAbstractItemView::DragOnly);
    FGridSchueler->setDefaultDropAction(Qt::CopyAction);
    col->addWidget(FGridSchueler, 1);
    // Keeps the title at the top while the grid is hidden (no pupils yet).
    col->addStretch(0);
    return page;
}

QWidget *TfrmMain::buildZeugnisSheet()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsZeugnis"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *title = new QFrame(page);
    title->setObjectName(QStringLiteral("pnTitelZeugnis"));
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(12, 6, 10, 6);
    row->addWidget(label(title, QStringLiteral("lbTitelZeugnisse")));
    row->addStretch(1);
    auto *halbjahr = flatButton(title, QStringLiteral("btZeugnisHalbjahr"),
                                QStringLiteral("Halbjahr wechseln"), QStringLiteral("view-calendar-holiday"));
    halbjahr->setToolTip(QStringLiteral(
        "Aktuelles Halbjahr auswählen\n\nDie Datenbank enthält die Zeugnisses aller Schuljahre.\n"
        "Angezeigt werden immer die Zeugnisse des aktuellen Halbjahres."));
    halbjahr->setEnabled(HasCommand(QStringLiteral("acSchuldaten")));
    connect(halbjahr, &QPushButton::clicked, this, [this] { runCommand(QStringLiteral("acSchuldaten")); });
    row->addWidget(halbjahr);
    row->addSpacing(12);
    row->addWidget(label(title, QStringLiteral("lbKlasseZeugnis"), QStringLiteral("Klasse ")));
    FKlasseZeugnis = new QComboBox(title);
    FKlasseZeugnis->setObjectName(QStringLiteral("cbKlasseZeugnis"));
    FKlasseZeugnis->setMinimumWidth(140);
    QFont bold = FKlasseZeugnis->font();
    bold.setBold(true);
    FKlasseZeugnis->setFont(bold);
    FKlasseZeugnis->setToolTip(QStringLiteral(
        "Zeugnisse auswählen\n\nM = alle markierten Zeugnisse \n       (Spalte [M] angekreuzt)"));
    connect(FKlasseZeugnis, &QComboBox::activated, this, &TfrmMain::cbKlasseZeugnisClick);
    row->addWidget(FKlasseZeugnis);
    col->addWidget(title);

    auto *hint = new QFrame(page);
    hint->setObjectName(QStringLiteral("pnHinweisZeugnisAnzahl"));
    auto *hintRow = new QHBoxLayout(hint);
    auto *hintPicture = new QLabel(hint);
    hintPicture->setObjectName(QStringLiteral("imHinweisZeugnisAnzahl"));
    hintPicture->setPixmap(ui::themeIcon(QStringLiteral("document-new")).pixmap(32, 32));
    hintRow->addWidget(hintPicture);
    QLabel *hintText = label(hint, QStringLiteral("lbHinweisZeugnisseAnzahl"));
    hintRow->addWidget(hintText, 1);
    // A click on the hint creates the missing report cards.
    for (QWidget *clickable : {static_cast<QWidget *>(hintPicture), static_cast<QWidget *>(hintText)}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }
    hint->setStyleSheet(QStringLiteral("#pnHinweisZeugnisAnzahl { background: #fff4c2; }"));
    hint->hide();
    col->addWidget(hint);

    auto *none = new QFrame(page);
    none->setObjectName(QStringLiteral("pnKeinZeugnis"));
    auto *noneCol = new QVBoxLayout(none);
    noneCol->setContentsMargins(40, 30, 40, 30);
    noneCol->setSpacing(12);
    noneCol->addWidget(label(none, QStringLiteral("lbZeugnisTitel")));
    auto *text = label(
        none, QStringLiteral("lbKeinZeugnisText"),
        QStringLiteral(
            "Vor dem Zeugnisschreiben müssen die Zeugnisse für das aktuelle Halbjahr angelegt werden.\n"
            "Dabei werden die Zeugnisformulare für die einzelnen Schüler festgelegt.\n\n"
            "Wählen Sie zunächst das richtige Halbjahr aus und klicken Sie dann\n"
            "auf \"[+] Zeugnisse anlegen\", um Zeugnisse klassenweise oder für einzelne Schüler "
            "anzulegen.\n\n"
            "Die Schüler müssen vorher im Bereich \"Schüler\" eingetragen sein. Bitte kontrollieren Sie vor "
            "dem Anlegen der Zeugnisse, ob die Schülerdaten vollständig sind und alle den richtigen Klassen "
            "zugeordnet sind. (Nach Schuljahreswechsel Versetzung ausführen und neue Schüler einfügen)"));
    text->setWordWrap(true);
    text->setMaximumWidth(720);
    noneCol->addWidget(text);
    const struct {
        const char *step, *name, *text, *icon, *command;
    } steps[] = {{"1.", "btKeinZeugnisSchuldaten", " Aktuelles Halbjahr auswählen", "view-calendar-holiday",
                  "acSchuldaten"},
                 {"2.", "btKeinZeugnisSchuelerdaten", "Schülerdaten eingeben/ändern", "system-users", ""},
                 {"3.", "btKeinZeugnisNeueZeugnisseAnlegen", "Neue Zeugnisse anlegen", "document-new",
                  "btZeugnisNeuKlasse"}};
    for (const auto &s : steps) {
        auto *stepRow = new QHBoxLayout;
        stepRow->addWidget(new QLabel(QLatin1String(s.step), none));
        auto *b = flatButton(none, QLatin1String(s.name), QString::fromUtf8(s.text), QLatin1String(s.icon));
        if (*s.command) {
            b->setEnabled(HasCommand(QLatin1String(s.command)));
            connect(b, &QPushButton::clicked, this,
                    [this, c = QString::fromLatin1(s.command)] { runCommand(c); });
        } else {
            connect(b, &QPushButton::clicked, this, [this] { FRibbon->setCurrentPage(mainpage::Schueler); });
        }
        stepRow->addWidget(b);
        stepRow->addStretch(1);
        noneCol->addLayout(stepRow);
    }
    noneCol->addStretch(1);
    col->addWidget(none, 1);
    FGridZeugnisse = buildGrid(QStringLiteral("dbgZeugnisse"), FZeugnisse);
    col->addWidget(FGridZeugnisse, 1);
    return page;
}

QWidget *TfrmMain::buildSchuleSheet()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsSchule"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(40, 30, 40, 30);
    col->setSpacing(6);
    col->addWidget(label(page, QStringLiteral("lbSchulname")));
    col->addWidget(label(page, QStringLiteral("lbSchuleLand")));
    col->addSpacing(8);
    col->addWidget(label(page, QStringLiteral("lbSchuljahr")));
    col->addWidget(label(page, QStringLiteral("lbZeugnisausgabe")));
    col->addSpacing(24);
    const struct {
        const char *name, *text, *icon;
    } buttons[] = {{"btSchuleSchuldaten", " 1.  Schuldaten anpassen   ", "institution"},
                   {"btSchuleSchueler", " 2.  Schülerdaten eingeben", "system-users"},
                   {"btSchuleZeugnisse", " 3.  Zeugnisse schreiben     ", "document-preview"},
                   {"btSchuleHilfe", "Hilfe", "help-whatsthis"},
                   {"btNotensammlung", "Notensammlung Fachlehrer", "financial-list"}};
    for (const auto &b : buttons) {
        auto *button =
            flatButton(page, QLatin1String(b.name), QString::fromUtf8(b.text), QLatin1String(b.icon));
        col->addWidget(button, 0, Qt::AlignLeft);
    }
    auto *schuldaten = page->findChild<QPushButton *>(QStringLiteral("btSchuleSchuldaten"));
    schuldaten->setToolTip(
        QStringLiteral("1. Schritt: \nAllgemeine Schuldaten eingeben\nund aktuelles Halbjahr festlegen"));
    schuldaten->setEnabled(HasCommand(QStringLiteral("acSchuldaten")));
    connect(schuldaten, &QPushButton::clicked, this, [this] { runCommand(QStringLiteral("acSchuldaten")); });
    connect(page->findChild<QPushButton *>(QStringLiteral("btSchuleSchueler")), &QPushButton::clicked, this,
            [this] { FRibbon->setCurrentPage(mainpage::Schueler); });
    connect(page->findChild<QPushButton *>(QStringLiteral("btSchuleZeugnisse")), &QPushButton::clicked, this,
            [this] { FRibbon->setCurrentPage(mainpage::Zeugnis); });
    for (const char *n : {"btSchuleHilfe", "btNotensammlung"}) {
        auto *b = page->findChild<QPushButton *>(QLatin1String(n));
        b->setEnabled(HasCommand(QLatin1String(n)));
        connect(b, &QPushButton::clicked, this, [this, c = QString::fromLatin1(n)] { runCommand(c); });
    }
    page->findChild<QPushButton *>(QStringLiteral("btNotensammlung"))
        ->setToolTip(QStringLiteral("Noteneingabe Fachlehrer"));
    col->addStretch(1);
    return page;
}

QWidget *TfrmMain::buildHilfeSheet()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsHilfe"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("Datenbank:"), page), 0, 0);
    auto *db = label(page, QStringLiteral("lbHilfeDatenbank"));
    db->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(db, 0, 1);
    grid->addWidget(label(page, QStringLiteral("lbHilfeProgVersion")), 1, 1);
    grid->addWidget(label(page, QStringLiteral("lbHilfeOSName")), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("1. Hilfe bei Fehlern:"), page), 4, 0);
    auto *backup =
        flatButton(page, QStringLiteral("btHilfeDatensicherung"),
                   QStringLiteral("Daten sichern / reparieren"), QStringLiteral("document-save-all"));
    backup->setEnabled(HasCommand(QStringLiteral("acBackup")));
    connect(backup, &QPushButton::clicked, this, [this] { runCommand(QStringLiteral("acBackup")); });
    grid->addWidget(backup, 4, 1, Qt::AlignLeft);
    auto *site =
        label(page, QStringLiteral("lbZLSHilfeseite"),
              QStringLiteral("<a href=\"%1\">%2</a>").arg(ZLHelpSiteUrl(), QUrl(ZLHelpSiteUrl()).host()));
    site->setOpenExternalLinks(false);
    connect(site, &QLabel::linkActivated, this, [](const QString &url) {
        if (gProg)
            gProg->StartURL(url + QStringLiteral("index.php?action=show&cat=2"));
    });
    grid->addWidget(site, 5, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);
    return page;
}

void TfrmMain::buildSheets()
{
    FPages->addWidget(buildStartPage());
    FPages->addWidget(buildSchuelerSheet());
    FPages->addWidget(buildZeugnisSheet());
    FPages->addWidget(buildSchuleSheet());
    auto *noten = new QWidget;
    noten->setObjectName(QStringLiteral("tbsNotensammlung"));
    FPages->addWidget(noten);
    FPages->addWidget(buildHilfeSheet());
    for (const char *n : {"lbSchulname", "lbSchuljahr", "lbZeugnisausgabe", "lbSchuleLand", "lbTitelSchueler",
                          "lbTitelZeugnisse"})
        findChild<QLabel *>(QLatin1String(n))->installEventFilter(this);
}

void TfrmMain::buildStatusBar()
{
    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    const struct {
        ui::StatusPanel::Kind kind;
        int width;
        Qt::Alignment align;
    } panels[] = {{ui::StatusPanel::Kind::Label, 80, Qt::AlignCenter},
                  {ui::StatusPanel::Kind::Label, 100, Qt::AlignCenter},
                  {ui::StatusPanel::Kind::Button, 100, Qt::AlignCenter},
                  {ui::StatusPanel::Kind::Button, 300, Qt::AlignLeft | Qt::AlignVCenter},
                  {ui::StatusPanel::Kind::Label, 50, Qt::AlignRight | Qt::AlignVCenter}};
    for (int i = 0; i < 5; ++i) {
        FPanels[i] =
            new ui::StatusPanel(QStringLiteral("StatusPanel%1").arg(i), panels[i].kind, panels[i].width, bar);
        FPanels[i]->setAlignment(panels[i].align);
        FPanels[i]->addTo(bar);
        if (panels[i].kind == ui::StatusPanel::Kind::Button)
            connect(FPanels[i], &ui::StatusPanel::clicked, this, [this, i] { statusPanelClicked(i); });
    }
    ui::setRichHint(FPanels[3], QStringLiteral("Schüler sortiert nach..."),
                    {QStringLiteral("Anklicken, um Schülerreihenfolge zu ändern")});
}

// ------------------------------------------------------------------ view

bool TfrmMain::isSchuelerSheet() const
{
    return FPages->currentWidget() && FPages->currentWidget()->objectName() == QLatin1String("tbsSchueler");
}

TRecordGridModel *TfrmMain::currentModel() const
{
    return isSchuelerSheet() ? FSchueler : FZeugnisse;
}

QTableView *TfrmMain::currentGrid() const
{
    return isSchuelerSheet() ? FGridSchueler : FGridZeugnisse;
}

TMainViewInput TfrmMain::ViewInput() const
{
    TMainViewInput in;
    in.progName = gProg ? gProg->PName : ZLProgName();
    in.today = os::Clock::today();
    if (gProg) {
        in.dataBase = gProg->FDataBase;
        in.portable = gProg->PPortableVersion;
        in.admin = gProg->AdminSessionOpen();
        in.readOnly = gProg->ReadOnly;
    }
    in.page = FRibbon->currentPage();
    db::Connection *c = FLink ? FLink->connection() : nullptr;
    in.dbOpen = c != nullptr;
    if (!in.dbOpen)
        return in;
    const TMainDataLink::School s = FLink->school();
    in.groupWord = s.groupWord;
    in.schulname1 = s.schulname1;
    in.bundeslandName = s.bundeslandName;
    in.schuljahr = s.schuljahr;
    in.halbjahr = s.halbjahr;
    in.zeugnisausgabe = s.zeugnisausgabe;
    in.sessionKind = FLink->sessionKind();
    in.dbFolder = FLink->databaseFolder();
    in.serverAddress = FLink->serverAddress();
    in.serverDatabase = FLink->serverDatabase();
    in.pupilCount = FSchueler->rowCount();
    in.pupilIndex = FLink->pupilIndex();
    in.zeugnisActive = true;
    in.zeugnisCount = FZeugnisse->rowCount();
    in.zeugnisIndex = ZeugnisAuswahlOrder(FLink->indexSetting()).indexName;
    in.zeugnisKlasse = FKlasseZeugnis->currentText();
    FLink->fillSwitches(in);
    return in;
}

void TfrmMain::RefreshView()
{
    applyView(ComputeMainView(ViewInput()));
}

void TfrmMain::applyView(const TMainViewState &v)
{
    setWindowTitle(v.caption);
    const QSignalBlocker block(FRibbon);
    for (const QString &page : FRibbon->pageNames())
        FRibbon->setPageVisible(page, v.visiblePages.contains(page));
    if (!v.currentPage.isEmpty())
        FRibbon->setCurrentPage(v.currentPage);
    for (auto it = v.visible.cbegin(); it != v.visible.cend(); ++it) {
        const QString &name = it.key();
        if (FRibbon->button(name))
            FRibbon->setButtonVisible(name, it.value());
        else if (FRibbon->group(name))
            FRibbon->setGroupVisible(name, it.value());
        else if (auto *a = findChild<QAction *>(name))
            a->setVisible(it.value());
        else if (auto *w = findChild<QWidget *>(name))
            w->setVisible(it.value());
    }
    for (auto it = v.enabled.cbegin(); it != v.enabled.cend(); ++it) {
        const QString &name = it.key();
        // A command that no part provides yet stays disabled.
        const bool own = name == QLatin1String("acMarkDS") || name == QLatin1String("acImportData");
        const bool on = it.value() && (own || HasCommand(name));
        if (auto *a = findChild<QAction *>(name))
            a->setEnabled(on);
        else if (auto *w = findChild<QWidget *>(name))
            w->setEnabled(on);
    }
    for (auto it = v.text.cbegin(); it != v.text.cend(); ++it)
        if (auto *l = findChild<QLabel *>(it.key()))
            l->setText(it.value());
    for (int i = 0; i < 5; ++i)
        FPanels[i]->setText(v.panels[i]);
    FPanels[2]->setBold(v.panel2Bold);
    FPanels[3]->setIcon(v.panel3Icon ? ui::themeIcon(QStringLiteral("view-sort-ascending")) : QIcon());
    switch (v.panel4Icon) {
    case TMainViewState::LocationIcon::None:
        FPanels[4]->setIcon({});
        ui::setRichHint(FPanels[4], QString());
        break;
    case TMainViewState::LocationIcon::Local:
        FPanels[4]->setIcon(ui::themeIcon(QStringLiteral("drive-harddisk")));
        ui::setRichHint(FPanels[4], v.panel4HintTitle);
        break;
    case TMainViewState::LocationIcon::Network:
        FPanels[4]->setIcon(ui::themeIcon(QStringLiteral("network-server")));
        ui::setRichHint(FPanels[4], v.panel4HintTitle);
        break;
    }
    if (!v.groupHeader.isEmpty()) {
        FSchueler->setHeaderText(FSchueler->columnOf(QStringLiteral("Klasse")), v.groupHeader);
        FZeugnisse->setHeaderText(FZeugnisse->columnOf(QStringLiteral("Klasse")), v.groupHeader);
    }
    if (auto *sheet = FPages->findChild<QWidget *>(v.sheet, Qt::FindDirectChildrenOnly))
        FPages->setCurrentWidget(sheet);
    const bool open = FLink && FLink->connection();
    FSchueler->setWritable(open && !(gProg && gProg->ReadOnly));
    FZeugnisse->setWritable(open && !(gProg && gProg->ReadOnly));
}

void TfrmMain::pageChanged(const QString &page)
{
    if (page == mainpage::Zeugnis && !FZeugnisListLoaded && FLink && FLink->connection()) {
        FZeugnisListLoaded = true;
        ListZeugnisse();
    }
    RefreshView();
}

void TfrmMain::statusPanelClicked(int panel)
{
    if (!gProg || !gProg->DBOpen)
        return;
    if (panel == 2) {
        gProg->PWAdminTMP.clear();
        RefreshView();
    } else if (panel == 3) {
        const QString page = FRibbon->currentPage();
        if (page == mainpage::Schueler || page == mainpage::Zeugnis)
            FMarkMenu->popup(statusBar()->mapToGlobal(QPoint(25, -200)));
    }
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    const bool lastFile = name == QLatin1String("pnLastFile") || name == QLatin1String("lbLastFileName") ||
                          name == QLatin1String("imLasftFileOpen");
    if (name == QLatin1String("pnLastFile") &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        auto *panel = static_cast<QWidget *>(watched);
        panel->setProperty("hover", event->type() == QEvent::Enter);
        panel->style()->unpolish(panel);
        panel->style()->polish(panel);
    }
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

// ------------------------------------------------------------------ lists

void TfrmMain::reloadSchueler()
{
    const TKlassenFilter f = KlassenFilter(FKlassenFilter);
    FSchueler->setConnection(FLink ? FLink->connection() : nullptr);
    FSchueler->setCondition(f.where, f.params);
    FSchueler->setOrderBy(FLink ? FLink->pupilOrderBy() : QString());
    FSchueler->reload();
}

void TfrmMain::reloadZeugnisse()
{
    db::Connection *c = FLink ? FLink->connection() : nullptr;
    FZeugnisse->setConnection(c);
    if (c) {
        const TMainDataLink::School s = FLink->school();
        SetZeugnisAuswahl(*FZeugnisse, s.schuljahr, s.halbjahr, FKlasseZeugnis->currentText(), FLink->indexSetting());
    }
    FZeugnisse->reload();
}

int TfrmMain::ListZeugnisse()
{
    reloadZeugnisse();
    return FZeugnisse->rowCount();
}

void TfrmMain::RefreshDBGrids()
{
    if (gProg && gProg->DBOpen) {
        const int schueler = FSchueler->idAt(FGridSchueler->currentIndex().row());
        const int zeugnis = FZeugnisse->idAt(FGridZeugnisse->currentIndex().row());
        reloadSchueler();
        reloadZeugnisse();
        // Keep the current rows.
        if (int row = FSchueler->rowOfId(schueler); row >= 0)
            FGridSchueler->setCurrentIndex(FSchueler->index(row, 1));
        if (int row = FZeugnisse->rowOfId(zeugnis); row >= 0)
            FGridZeugnisse->setCurrentIndex(FZeugnisse->index(row, 1));
    }
    update();
}

void TfrmMain::FillKlassenListen(bool reset)
{
    if (!gProg || gProg->FDataBase.isEmpty())
        return;
    db::Connection *c = FLink ? FLink->connection() : nullptr;
    if (!c)
        return;
    auto fill = [](QComboBox *box, const QStringList &classes, bool keep) {
        const QString previous = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(QStringList{kAlle, kMarked} + classes);
        const int found = keep ? box->findText(previous) : -1;
        box->setCurrentIndex(found >= 1 ? found : 0);
    };
    try {
        QStringList classes;
        db::Rows q =
            c->query(QStringLiteral(
                         "SELECT Klasse FROM Schueler WHERE COALESCE(Klasse, '') <> '' GROUP BY Klasse ORDER BY ") +
                     c->dialect().germanOrder(QStringLiteral("Klasse")));
        while (q.next())
            classes << q.value(0).toString();
        fill(FKlasseSchueler, classes, !reset);
    } catch (const db::Error &e) {
        ShowPlainMessage(e.message());
    }
    const TMainDataLink::School s = FLink->school();
    fill(FKlasseZeugnis, SetKlassenMitZeugnis(*c, s.schuljahr, s.halbjahr), true);
}

void TfrmMain::SetKlassenFilter(const QString &choice)
{
    FKlassenFilter = choice;
    if (FLink && FLink->connection()) {
        FGridSchueler->setUpdatesEnabled(false);
        reloadSchueler();
        FGridSchueler->setUpdatesEnabled(true);
    }
    if (isSchuelerSheet() && FGridSchueler->isVisible())
        FGridSchueler->setFocus();
    RefreshView();
}

// ------------------------------------------------------------------ commands

void TfrmMain::afterOpening()
{
    FillKlassenListen(true);
    SetKlassenFilter(kAlle);
    ListZeugnisse();
    if (gProg)
        gProg->PWAdminTMP.clear();
    FZeugnisListLoaded = false;
    FRibbon->setCurrentPage(mainpage::Schule);
}

void TfrmMain::afterClosing()
{
    FSchueler->setConnection(nullptr);
    FSchueler->reload();
    FZeugnisse->setConnection(nullptr);
    FZeugnisse->reload();
    FZeugnisListLoaded = false;
}

// Non-modal windows work on the open database: they close before it does.
static void closeNonModalWindows(QWidget *mainWindow);

void TfrmMain::closeDatabaseViews()
{
    closeNonModalWindows(this);
    afterClosing();
}

static void closeNonModalWindows(QWidget *mainWindow)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != mainWindow && w->isVisible() && !w->isModal() && w->isWindow() &&
            w->objectName() != QLatin1String("frmZLWaitInfo") && !qobject_cast<QMenu *>(w))
            w->close();
}

void TfrmMain::acDBSelectExecute()
{
    if (!FLink)
        return;
    FRibbon->setCurrentPage(mainpage::Schule);
    closeNonModalWindows(this);
    // A cancelled choice leaves the open school as it was.
    const bool open = FLink->select();
    if (open)
        afterOpening();
    else if (!FLink->connection())
        afterClosing();
    QApplication::restoreOverrideCursor();
    RefreshView();
}

void TfrmMain::lbLastFileNameClick()
{
    if (!FLink || !gProg || gProg->FDataBase.isEmpty())
        return;
    if (auto *panel = findChild<QWidget *>(QStringLiteral("pnLastFile"))) {
        panel->setProperty("hover", false);
        panel->style()->polish(panel);
    }
    gProg->ShowWaitInfo(gProg->FDataBase + QStringLiteral(" öffnen"));
    bool open = false;
    try {
        open = FLink->openLast();
    } catch (...) {
        gProg->HideWaitInfo();
        RefreshView();
        throw;
    }
    gProg->HideWaitInfo();
    if (open)
        afterOpening();
    RefreshView();
}

void TfrmMain::mnuMainMenuItems2Click()
{
    if (!FLink)
        return;
    if (FLink->sessionKind() == QLatin1String("L") && gProg && gProg->AutoBackup)
        FLink->autoBackup();
    closeNonModalWindows(this);
    afterClosing();
    try {
        FLink->close();
    } catch (...) {
        FLink->forget();
        RefreshView();
        throw;
    }
    FLink->forget();
    RefreshView();
}

void TfrmMain::acMarkDSExecute()
{
    if (!gProg || gProg->ReadOnly || !FLink || !FLink->connection())
        return;
    TRecordGridModel *model = currentModel();
    QTableView *grid = currentGrid();
    const int row = grid->currentIndex().row();
    if (row < 0)
        return;
    const QModelIndex mark = model->index(row, model->columnOf(QStringLiteral("M")));
    model->setData(mark, !model->data(mark, Qt::EditRole).toBool(), Qt::EditRole);
    QApplication::beep();
}

void TfrmMain::acMarkDSAllExecute()
{
    if (!gProg || gProg->ReadOnly || !FLink || !FLink->connection())
        return;
    if (ShowQuestionDialog(
            this, QStringLiteral("Alle Einträge Markieren"),
            QStringLiteral(
                "Möchten Sie alle Einträge in der aktuellen Liste markieren? <br><br>(Wenn Sie in der "
                "Klassenauswahl die Klasse \"&lt;M&gt;\" auswählen, werden nur die markierten Einträge "
                "angezeigt)"),
            QStringLiteral("Alle Markieren"), QStringLiteral("Abbrechen")) != 1)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TRecordGridModel *model = currentModel();
    const bool pupils = isSchuelerSheet();
    try {
        db::Connection &c = *FLink->connection();
        db::Transaction tx(c);
        for (int row = 0; row < model->rowCount(); ++row)
            DSSetMark(c, model->table(), model->idAt(row), true);
        tx.commit();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        RefreshDBGrids();
        throw;
    }
    RefreshDBGrids();
    if (pupils)
        FillKlassenListen(false);
    QApplication::restoreOverrideCursor();
}

void TfrmMain::acMarkDSAllClearExecute()
{
    if (!gProg || gProg->ReadOnly || !FLink || !FLink->connection())
        return;
    if (ShowQuestionDialog(this, QStringLiteral("Markierungen entfernen"),
                           QStringLiteral("Möchten Sie alle Markierungen entfernen? "),
                           QStringLiteral("Alle Markierungen [M] enfernen"),
                           QStringLiteral("Abbrechen")) != 1)
        return;
    const bool pupils = isSchuelerSheet();
    DSMarkAll(*FLink->connection(), false, pupils ? QStringLiteral("Schueler") : QStringLiteral("Zeugnisse"));
    RefreshDBGrids();
    if (pupils)
        FillKlassenListen(false);
    QApplication::beep();
}

void TfrmMain::pmnuSortNameClick(const QString &indexName)
{
    if (!FLink)
        return;
    FLink->setPupilIndex(indexName);
    if (FLink->connection()) {
        FGridSchueler->setUpdatesEnabled(false);
        reloadSchueler();
        if (FSchueler->rowCount() > 0)
            FGridSchueler->setCurrentIndex(FSchueler->index(0, 1));
        FGridSchueler->setUpdatesEnabled(true);
        // The report-card selection follows the same setting ("" reads as by pupil ID).
        FGridZeugnisse->setUpdatesEnabled(false);
        reloadZeugnisse();
        if (FZeugnisse->rowCount() > 0)
            FGridZeugnisse->setCurrentIndex(FZeugnisse->index(0, 1));
        FGridZeugnisse->setUpdatesEnabled(true);
    }
    RefreshView();
    QApplication::beep();
}

void TfrmMain::pmnuDBRefreshClick()
{
    RefreshDBGrids();
    RefreshView();
}

void TfrmMain::cbKlasseZeugnisClick()
{
    auto *hint = findChild<QWidget *>(QStringLiteral("pnHinweisZeugnisAnzahl"));
    auto *hintText = findChild<QLabel *>(QStringLiteral("lbHinweisZeugnisseAnzahl"));
    hint->hide();
    auto refresh = qScopeGuard([this] { RefreshView(); });
    const int n = ListZeugnisse();
    // Entries 0 and 1 are "<Alle>" and "<M>"; from 2 on a class.
    if (FKlasseZeugnis->currentIndex() >= 2 && FLink && FLink->connection()) {
        const QString klasse = FKlasseZeugnis->currentText();
        const int pupils = FLink->connection()
                               ->scalar(QStringLiteral("SELECT COUNT(ID) FROM Schueler WHERE Klasse = :Klasse"),
                                        {{QStringLiteral("Klasse"), klasse}}, 0)
                               .toInt();
        const int missing = pupils - n;
        if (missing > 0) {
            hintText->setText(QStringLiteral("Für ") + QString::number(missing) +
                              QStringLiteral(" Schüler der Klasse ") + klasse +
                              QStringLiteral(" ist noch kein Zeugnis vorhanden.\n") +
                              QStringLiteral("Klicken Sie auf den grünen Schalter [+ Neu] oben links, um Zeugnisse "
                                             "anzulegen."));
            hint->show();
        } else {
            hintText->clear();
        }
    }
    if (FGridZeugnisse->isVisible())
        FGridZeugnisse->setFocus();
}

bool TfrmMain::TakeHinweisSchuelerauswahl()
{
    if (FMHinweisSchuelerauswahl)
        return false;
    FMHinweisSchuelerauswahl = true;
    return true;
}

// ------------------------------------------------------------------ errors and closing

void TfrmMain::AppException(std::exception_ptr error)
{
    const TAppErrorBox box = ClassifyException(error);
    ShowMessageDialog(this, box.title, MsgText(box.content), QStringLiteral("W"));
    if (!box.closeDatabase || !FLink)
        return;
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Verbindung zum Datenbankserver wird beendet"));
    closeNonModalWindows(this);
    afterClosing();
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
            closeNonModalWindows(this);
            afterClosing();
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
        if (gProg)
            gProg->HideWaitInfo();
        event->accept();
        throw;
    }
    if (gProg)
        gProg->HideWaitInfo();
    event->accept();
}
