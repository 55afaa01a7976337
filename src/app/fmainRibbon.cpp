// The main window's ribbon: its pages, groups and buttons, the main menu and the
// mark menu, each control connected to the command of its name.
#include "app/fmain.h"

#include "platform/ui/Ribbon.h"
#include "platform/ui/RichHint.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

// Makes a window-owned action that can be found by its object name. Adding it to the window lets a
// shortcut set on it work although it sits in no menu.
QAction *TfrmMain::action(const QString &name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    addAction(a);
    return a;
}

// Builds the menus first, since the page table stores pointers to them, then the ribbon and last
// the mark menu. Most controls are bound through bindCommand() by their object name, so renaming a
// control cuts it off from its command. The enabled state of buttons with a menu, and of the three
// print buttons, is worked out once here, so commands registered later do not enable them.
void TfrmMain::buildRibbon()
{
    ui::Ribbon *r = FRibbon;
    r->setApplicationButton(QStringLiteral("btDatei"), QStringLiteral("Datei"));
    // Choosing and closing a school are slots of the window itself and are connected directly,
    // without the command registry.
    connect(r->addApplicationItem(QStringLiteral("mnuMainSchuleAuswaehlen"),
                                  QStringLiteral("Schule auswählen"), QStringLiteral("document-open")),
            &QAction::triggered, this, &TfrmMain::acDBSelectExecute);
    connect(r->addApplicationItem(QStringLiteral("mnuMainSchuleSchliessen"),
                                  QStringLiteral("Schule schließen"), QStringLiteral("document-close")),
            &QAction::triggered, this, &TfrmMain::mnuMainMenuItems2Click);
    r->addApplicationSeparator();
    // The three actions are kept because their object names differ from the commands they run;
    // they are bound from a table further down.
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
    // Both ways out call close(), so the window's close handling runs and can still refuse.
    connect(end, &QAction::triggered, this, &QWidget::close);
    connect(endButton, &QAction::triggered, this, &QWidget::close);
    // Commands of later parts: enabled once they are registered.
    const std::pair<QAction *, QString> seams[] = {{backup, QStringLiteral("acBackup")},
                                                   {exchange, QStringLiteral("btDatenaustausch")},
                                                   {print, QStringLiteral("acPrint")}};
    // The command is named explicitly here: the item mnuMainDatensicherung runs acBackup. The
    // menus below use the item's own name instead.
    for (const auto &[a, command] : seams)
        bindCommand(a, command);

    // Builds a menu from pairs of object name and text. The window owns the menu, so the pointer
    // stays valid for the buttons that show it.
    auto menu = [this](const QString &name,
                       std::initializer_list<std::pair<const char *, const char *>> items) {
        auto *m = new QMenu(this);
        m->setObjectName(name);
        for (const auto &[itemName, text] : items) {
            // A pair of empty texts stands for a separator; the test looks at the first character
            // of the name.
            if (!*itemName) {
                m->addSeparator();
                continue;
            }
            // The texts contain umlauts in UTF-8 and must be converted as such. The names are
            // plain ASCII, for which QLatin1String is enough.
            QAction *a = m->addAction(QString::fromUtf8(text));
            a->setObjectName(QLatin1String(itemName));
            // The object name must be set before this line, as it is passed on as the command's
            // name.
            bindCommand(a, a->objectName());
        }
        return m;
    };
    // An example of the naming rule: the item pmnuZeugnisDruckeinstellungen belongs to
    // pmnuZeugnisDruckeinstellungenClick in MainCommands. One item starts with "mnu" instead of
    // "pmnu"; its command has to be registered under exactly that spelling.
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
    // An item is addressed by its name, not by its place, so items can be reordered freely. The
    // spelling pmnuExpotSchuelerdaten is part of the key and must match the registration.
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
    // The last item's name starts with "mnu" and not with "pmnu" like its neighbours, which
    // matters when its command is registered.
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
    // One menu object serves two buttons, the one on the pupil page and the one on the report-card
    // page. Which items it offers is therefore settled when it opens.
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
    // Reached from the help page's button; its separator does not count when that button's enabled
    // state is worked out.
    QMenu *hilfeMenu = menu(QStringLiteral("pmnuHilfe"),
                            {{"pmnuZLSInternetseite", "Zelbo Software Internetseite"},
                             {"pmnuZLSHilfeseite", "Zelbo Software Hilfeseite"},
                             {"pmnuAnleitung", "ZLS Klarventa Anleitung herunterladen"},
                             {"pmnuZusatzformulare", "Zusätzliche Zeugnisformulare"},
                             {"", ""},
                             {"pmnuHilfeMusterdaten", "Musterschule mit Musterdaten erstellen"}});
    // The menu's pupil and report-card items depend on the sheet.
    connect(changeMenu, &QMenu::aboutToShow, this, [this, changeMenu] {
        // Asked at each opening, because the sheet may have changed since the last time. Every
        // sheet other than the pupil sheet counts as report cards.
        const bool pupils = isSchuelerSheet();
        // The result of findChild is used without a test, so each name here must also be in the
        // menu's list above. Items named in neither loop, such as pmnuZeugnisChangeSID, show on
        // both sheets.
        for (const char *n : {"pmnuCHSchuelerdaten", "pmnuCHSchuelerLock", "pmnuCHSchuelerLockAll",
                              "pmnuCHSchuelerUnlockAll"})
            changeMenu->findChild<QAction *>(QLatin1String(n))->setVisible(pupils);
        for (const char *n : {"pmnuCHZeugnisse", "pmnuCHZLock", "pmnuCHZLockAll", "pmnuCHZUnlockAll"})
            changeMenu->findChild<QAction *>(QLatin1String(n))->setVisible(!pupils);
    });

    // One ribbon button as data. The name doubles as the command's name unless a menu is given; an
    // empty hintTitle leaves the button without a rich hint, even if hintNotes has text.
    struct Button {
        const char *name, *text, *icon, *hintTitle, *hintNotes;
        QMenu *menu;
    };
    // The buttons appear in the order of the vector.
    struct Group {
        const char *name, *caption;
        std::vector<Button> buttons;
    };
    // The name is the page's key from mainpage; the title is the text the user reads.
    struct Page {
        QString name;
        const char *title;
        std::vector<Group> groups;
    };
    // Shared by the print buttons of three pages, so the wording is changed in one place.
    const char *printNotes = "Listen und Formulare drucken";
    // Used by the exchange buttons on the school and report-card pages. The two have different
    // object names and are therefore bound separately.
    const char *exchangeNotes =
        "Funktionen zum einfachen Datenaustausch mit anderen ZLS Klarventa-Anwendern oder zur "
        "Übertragung der Daten auf andere Rechner.";
    // The whole ribbon as a table: pages, their groups, their buttons, in display order. A button
    // needs a name that is unique across all pages, since the name is used both to look it up and
    // to bind it. The page for the Notensammlung has no groups and is added empty.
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
    // Turns the table into widgets. The table is local and needed only here; the strings are
    // converted while the controls are made.
    for (const Page &p : pages) {
        ui::RibbonPage *page = r->addPage(p.name, QString::fromUtf8(p.title));
        for (const Group &g : p.groups) {
            ui::RibbonGroup *group = page->addGroup(QLatin1String(g.name), QString::fromUtf8(g.caption));
            for (const Button &b : g.buttons) {
                // The menu is null for a plain button. Names and icons go through QLatin1String as
                // they are ASCII, the text through UTF-8.
                QToolButton *button = group->addButton(QLatin1String(b.name), QString::fromUtf8(b.text),
                                                       QLatin1String(b.icon), b.menu);
                // Each line of the notes becomes one entry: "A\n\nB" gives "A", an empty entry and
                // "B", which keeps the blank line between paragraphs.
                if (*b.hintTitle)
                    ui::setRichHint(button, QString::fromUtf8(b.hintTitle),
                                    QString::fromUtf8(b.hintNotes).split(QLatin1Char('\n')));
                // A button with a menu runs no command of its own, so its name, such as
                // AdvToolBarButton3, is not bound.
                if (b.menu) {
                    // A menu whose commands are all still to come stays closed.
                    const QList<QAction *> items = b.menu->actions();
                    // One enabled item is enough to open the menu. Separators are skipped because
                    // Qt creates them enabled, so a menu holding nothing else usable would open
                    // too.
                    button->setEnabled(std::any_of(items.cbegin(), items.cend(), [](QAction *a) {
                        return !a->isSeparator() && a->isEnabled();
                    }));
                    continue;
                }
                // For the three print buttons the enabled state left by this call is replaced
                // after the loop by whether acPrint is registered.
                bindCommand(button, button->objectName());
            }
        }
    }
    // Buttons whose commands this window runs itself.
    for (const char *n : {"btPrintSchule", "btPrintSchueler", "btPrintZeugnis"})
        r->button(QLatin1String(n))->setEnabled(HasCommand(QStringLiteral("acPrint")));

    // A second way to the same slot as the application menu's item, this time as an action of the
    // window.
    auto *acDBSelect = action(QStringLiteral("acDBSelect"), QStringLiteral(" Schule auswählen..."));
    connect(acDBSelect, &QAction::triggered, this, &TfrmMain::acDBSelectExecute);
    connect(action(QStringLiteral("acProgEnd"), QStringLiteral("&Beenden")), &QAction::triggered, this,
            &QWidget::close);
    // Neither action is connected here; both are owned by the window and can be found by name.
    action(QStringLiteral("acZeugnis"), QStringLiteral("Zeugnis"));
    action(QStringLiteral("acImportData"), QStringLiteral("Import"));

    // The context menu of both grids. Their request handler uses this pointer untested, so the
    // menu has to exist before a user can right-click a grid.
    FMarkMenu = new QMenu(this);
    FMarkMenu->setObjectName(QStringLiteral("pmnuMarkData"));
    // Adds an item that calls a member function of the window directly, and returns it so that a
    // shortcut can be set.
    auto markItem = [this](const QString &name, const QString &text, void (TfrmMain::*slot)()) {
        QAction *a = FMarkMenu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        // The action is added to the window as well, so that F8 marks the current row while the
        // menu is closed.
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
    // These items run registered commands. The lock items have relatives in the change menu under
    // other names (pmnuSchuelerLock here, pmnuCHSchuelerLock there), so each name needs its own
    // registration.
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
        // Same convention as in the menu helper above: an empty name makes a separator.
        if (!*itemName) {
            FMarkMenu->addSeparator();
            continue;
        }
        QAction *a = FMarkMenu->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(itemName));
        bindCommand(a, a->objectName());
    }
    QMenu *sort = FMarkMenu->addMenu(QStringLiteral("Schüler sortiert nach"));
    sort->setObjectName(QStringLiteral("pmnuSort"));
    // Each entry carries the name of the index to sort by. The entry for the SID has an empty one,
    // for which the data link's setPupilIndex() falls back to the order "ID".
    for (const auto &[itemName, text, index] : std::initializer_list<std::tuple<const char *, const char *, const char *>>{
             {"pmnuSortKlasse", "Klasse", "ixKlasse"},
             {"pmnuSortName", "Name", "ixName"},
             {"pmnuSortGeschlecht", "Geschlecht", "ixGeschlecht"},
             {"pmnuSortSID", "Schüler-ID (SID)", ""},
             {"pmnuSortSNR", "Schüler-Nr (SNR)", "ixSchuelerNr"}}) {
        QAction *a = sort->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(itemName));
        // All five items share one slot and differ in the captured index name. The capture holds
        // only a pointer and a length, which is enough because string literals live as long as the
        // program.
        connect(a, &QAction::triggered, this, [this, i = QLatin1String(index)] { pmnuSortNameClick(i); });
    }
    QAction *refresh = FMarkMenu->addAction(QStringLiteral("Anzeige aktualisieren"));
    refresh->setObjectName(QStringLiteral("pmnuDBRefresh"));
    // Connected directly to the window's slot, so it needs no registered command.
    connect(refresh, &QAction::triggered, this, &TfrmMain::pmnuDBRefreshClick);
    // Pupil items on the pupil sheet, report-card items elsewhere.
    connect(FMarkMenu, &QMenu::aboutToShow, this, [this] {
        // Decided at each opening, as in the change menu, because both grids share this menu.
        const bool pupils = isSchuelerSheet();
        // As above, these names must exist in the menu, since the found action is used untested.
        for (const char *n : {"pmnuSchuelerLock", "pmnuSchuelerLockAll", "pmnuSchuelerUnlockAll"})
            FMarkMenu->findChild<QAction *>(QLatin1String(n))->setVisible(pupils);
        // The print mark belongs to report cards and is hidden for pupils. Items in neither list,
        // such as the marking, sorting and list printing ones, are offered on both sheets.
        for (const char *n : {"pmnuZLock", "pmnuZLockAll", "pmnuZUnlockAll", "pmnuPrintMarkSet"})
            FMarkMenu->findChild<QAction *>(QLatin1String(n))->setVisible(!pupils);
    });
}
