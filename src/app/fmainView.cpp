/*
 * Decides what the main window shows and applies it in three stages. ViewInput gathers the state,
 * ComputeMainView derives every text, visibility and page choice from that input alone, and
 * applyView writes the result to the widgets. The stages are tied together by object names: a name
 * put into one of the maps takes effect only if the window has an element of that name, and a name
 * that matches nothing is skipped silently. RefreshView runs all three in order, and both a page
 * change and a click on status panel 2 end in it.
 */
#include "app/fmainView.h"

#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/DataRecords.h"
#include "core/ZLProg.h"
#include "platform/os/Clock.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/RichHint.h"
#include "platform/ui/StatusPanel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>

#include "core/ZLDatum.h"
#include "core/ZLText.h"

// Builds the status text from an index name: "ixName" becomes " sortiert nach Name". An empty name
// means the order by ID, and a name without "ix" gets no lead-in.
QString SortPanelText(const QString &indexName, bool reportCards)
{
    if (indexName.isEmpty())
        return QStringLiteral(" sortiert nach SID");
    QString s = indexName;
    const int ix = s.indexOf(QLatin1String("ix"));
    if (ix >= 0)
        s.replace(ix, 2, QStringLiteral(" sortiert nach "));
    // Must run before the "Schueler" replacement. For report cards "ixSchuelerNr" has to end as "
    // sortiert nach SNR"; the other way round it would read "SIDNr".
    s.replace(QLatin1String("SchuelerNr"), QLatin1String("SNR"));
    if (reportCards)
        s.replace(QLatin1String("Schueler"), QLatin1String("SID"));
    return s;
}

TMainViewState ComputeMainView(const TMainViewInput &in)
{
    // Elements not entered in the maps keep whatever state their widgets have, because applyView
    // only walks the entries.
    TMainViewState v;
    auto show = [&v](const QString &name, bool on) { v.visible.insert(name, on); };
    auto enable = [&v](const QString &name, bool on) { v.enabled.insert(name, on); };
    auto setText = [&v](const QString &name, const QString &t) { v.text.insert(name, t); };

    // Last database on the start page.
    show(QStringLiteral("pnLastFile"), !in.dataBase.isEmpty());
    setText(QStringLiteral("lbLastFileName"),
            in.dataBase.isEmpty() ? QString() : in.dataBase + QStringLiteral(" öffnen"));

    const bool open = in.dbOpen;
    for (const char *item : {"mnuMainSchuleSchliessen", "mnuMainDatenaustausch", "mnuMainDrucken"})
        show(QLatin1String(item), open);

    // With no database open only this short state is returned. The panel texts, the panel icons
    // and the hint stay at their empty defaults, so applying it also wipes what the last school
    // left in the status bar.
    if (!open) {
        v.visiblePages = {mainpage::Hilfe};
        // Set only here: the other tabs disappear, so the ribbon has to move to the one that
        // stays. With a database open currentPage remains empty and the user's page is kept.
        v.currentPage = mainpage::Hilfe;
        v.sheet = QStringLiteral("tbsStart");
        v.caption = in.progName + QStringLiteral(" - [Schule auswählen]");
        setText(QStringLiteral("lbHilfeDatenbank"), QString());
        show(QStringLiteral("dbgDaten"), false);
        show(QStringLiteral("dbgZeugnisse"), false);
        return v;
    }

    v.visiblePages = {mainpage::Schule, mainpage::Schueler, mainpage::Zeugnis, mainpage::Hilfe};
    const QString label = in.groupWord + QLatin1Char(' ');
    setText(QStringLiteral("lbKlasseSchueler"), label);
    setText(QStringLiteral("lbKlasseZeugnis"), label);
    v.groupHeader = in.groupWord;
    v.panels[0] = QLatin1Char(' ') + FormatDateText(QDateTime(in.today, QTime()), QStringLiteral("d.m.yyyy"));

    // Any kind other than "R" is treated as a local database.
    const bool remote = in.sessionKind == QLatin1String("R");
    if (remote) {
        setText(QStringLiteral("lbHilfeDatenbank"),
                in.serverAddress + QStringLiteral("  -  ") + in.serverDatabase);
        v.panels[4] = QStringLiteral("[N]");
        v.panel4HintTitle = QStringLiteral("Netzwerkdatenbank");
        v.panel4Icon = TMainViewState::LocationIcon::Network;
    } else {
        setText(QStringLiteral("lbHilfeDatenbank"), in.dbFolder);
        v.panels[4] = QStringLiteral("[L]");
        v.panel4HintTitle = QStringLiteral("Lokale Datenbank");
        v.panel4Icon = TMainViewState::LocationIcon::Local;
    }
    if (in.admin) {
        v.panels[2] = QStringLiteral("ADMIN");
        v.panel2Bold = true;
    }
    // A portable program X with database Y gives " X P - [Y]", otherwise " X - [Y]".
    v.caption = QLatin1Char(' ') + in.progName +
                (in.portable ? QStringLiteral(" P - [") : QStringLiteral(" - [")) + in.dataBase +
                QLatin1Char(']');

    // School sheet.
    setText(QStringLiteral("lbSchulname"), in.schulname1);
    setText(QStringLiteral("lbSchuleLand"), in.bundeslandName);
    // Reads for example "2024/2025  1. Halbjahr"; used for the school sheet and again in the
    // report-card title.
    const QString halbjahr =
        in.schuljahr + QStringLiteral("  ") + QString::number(in.halbjahr) + QStringLiteral(". Halbjahr");
    setText(QStringLiteral("lbSchuljahr"), halbjahr);
    // The limit itself is excluded: 9 January 1900 still leaves the label empty, 10 January 1900
    // is the first date shown.
    const bool issueDate = in.zeugnisausgabe.isValid() && in.zeugnisausgabe > QDate(1900, 1, 9);
    setText(QStringLiteral("lbZeugnisausgabe"),
            issueDate ? QStringLiteral("Zeugnisausgabe: ") +
                            DateToStrDef(in.zeugnisausgabe, QStringLiteral("dddd dd.mm.yyyy"))
                      : QString());

    // Pupil sheet.
    const bool pupils = in.pupilCount > 0;
    show(QStringLiteral("dbgDaten"), pupils);
    show(QStringLiteral("AdvTBDokumentation"), pupils);
    show(QStringLiteral("AdvTBPrint"), pupils);
    show(QStringLiteral("AdvTBHilfsmittelSchueler"), pupils && !in.schuelerRO);
    show(QStringLiteral("btDeleteSchueler"), pupils);
    enable(QStringLiteral("acZeugnis"), pupils);
    enable(QStringLiteral("btZensurentabelleSchueler"), pupils);

    // Report-card sheet.
    setText(QStringLiteral("lbTitelZeugnisse"), QStringLiteral("Zeugnisse  ") + halbjahr);
    // Grid and "Kein Zeugnis" notice take opposite values of this flag, so exactly one of them is
    // shown while a database is open.
    const bool cards = in.zeugnisActive && in.zeugnisCount > 0;
    show(QStringLiteral("dbgZeugnisse"), cards);
    show(QStringLiteral("pnKeinZeugnis"), !cards);
    setText(QStringLiteral("lbZeugnisTitel"), QStringLiteral("Kein Zeugnis für ") + in.groupWord +
                                                  QLatin1Char(' ') + in.zeugnisKlasse +
                                                  QStringLiteral(" vorhanden"));
    for (const char *name : {"AdvTBZeugnisSchreiben", "AdvTBZeugnisHilfsmittel", "AdvTBZeugnisPrint", "btDeleteZeugnis"})
        show(QLatin1String(name), cards);

    // Change-menu items: the report-card ones only on the report-card page.
    const bool zeugnisPage = in.page == mainpage::Zeugnis;
    // These need report cards to work on, so an empty list hides them even on the report-card
    // page. The two items after the loop depend on the page alone.
    for (const char *name : {"pmnuZeugnisseNotensammlungEinlesen", "pmnuNotensammlungFachUmbenennen",
                             "pmnuZeugnisChangeHJ", "pmnuZeugnisformularWechseln"})
        show(QLatin1String(name), zeugnisPage && cards);
    show(QStringLiteral("pmnuZeugnisseUpdateSNR"), zeugnisPage);
    show(QStringLiteral("pmnuZeugnisChangeSID"), zeugnisPage);

    // Status panels 1 and 3 follow the page.
    if (in.page == mainpage::Schueler) {
        // On pages other than the pupil and report-card ones panels 1 and 3 stay empty and the
        // sort icon is off.
        v.panels[1] = QLatin1Char(' ') + QString::number(in.pupilCount) + QStringLiteral(" Schüler");
        v.panels[3] = SortPanelText(in.pupilIndex, false);
        v.panel3Icon = true;
    } else if (zeugnisPage && in.zeugnisActive) {
        v.panels[1] = QLatin1Char(' ') +
                      CountText(in.zeugnisCount, QStringLiteral(" Zeugnis"), QStringLiteral(" Zeugnisse"));
        v.panels[3] = SortPanelText(in.zeugnisIndex, true);
        v.panel3Icon = true;
    }

    // Read-only database and feature switches, both ways.
    enable(QStringLiteral("acImportData"), !in.readOnly);
    enable(QStringLiteral("acMarkDS"), !in.readOnly);
    show(QStringLiteral("AdvTBDatenaustausch"), !in.datenaustauschAus);
    show(QStringLiteral("btDatenaustauschZeugnis"), !in.datenaustauschAus);
    // Needs a local database as well as the switch: a server session hides it even when data
    // exchange is allowed.
    show(QStringLiteral("btUSBStickprogramm"), !in.datenaustauschAus && !remote);
    show(QStringLiteral("btSchulempfehlung"), !in.schulempfehlungAus);
    show(QStringLiteral("btSchulemfehlungSchueler"), !in.schulempfehlungAus);
    show(QStringLiteral("mnuFormulareBearbeitenSLE"), !in.schulempfehlungAus);
    show(QStringLiteral("btFehlzeiten"), !in.fehlzeitenVWAus);
    show(QStringLiteral("btSchuelerFehlzeiten"), !in.fehlzeitenVWAus);
    show(QStringLiteral("btFormularEdit"), !in.formularBearbeitenAus);
    show(QStringLiteral("btNotensammlung"), !in.notensammlungAus);
    // Disabled rather than hidden. The first name also has a visibility entry above; the two maps
    // are independent, so it can be visible and still greyed out.
    for (const char *name : {"pmnuZeugnisseNotensammlungEinlesen", "pmnuImportNotensammlungInZeugnisse",
                             "pmnuExportZeugnisseInNotensammlung"})
        enable(QLatin1String(name), !in.notensammlungAus);

    // Every page name not tested here, an empty one included, falls back to the school sheet.
    if (in.page == mainpage::Schueler)
        v.sheet = QStringLiteral("tbsSchueler");
    else if (zeugnisPage)
        v.sheet = QStringLiteral("tbsZeugnis");
    else if (in.page == mainpage::Hilfe)
        v.sheet = QStringLiteral("tbsHilfe");
    else
        v.sheet = QStringLiteral("tbsSchule");
    return v;
}

// ------------------------------------------------------------------ the main window's view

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
    // Open means here that FLink exists and holds a connection; gProg->DBOpen is not consulted.
    db::Connection *c = FLink ? FLink->connection() : nullptr;
    in.dbOpen = c != nullptr;
    // Without a connection the school fields, counts and switches keep their defaults;
    // ComputeMainView does not read them in that case.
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
    // The feature switches and schuelerRO are not assigned in this method itself, so they stay
    // false unless this call sets them.
    FLink->fillSwitches(in);
    return in;
}

// The counts are taken from the rows the grids hold at this moment, so call it after a list has
// been reloaded, not before.
void TfrmMain::RefreshView()
{
    applyView(ComputeMainView(ViewInput()));
}

void TfrmMain::applyView(const TMainViewState &v)
{
    setWindowTitle(v.caption);
    // Changing tabs or the page below could otherwise signal a page change, and pageChanged would
    // lead back into this method. The block lasts until the method returns.
    const QSignalBlocker block(FRibbon);
    for (const QString &page : FRibbon->pageNames())
        FRibbon->setPageVisible(page, v.visiblePages.contains(page));
    if (!v.currentPage.isEmpty())
        FRibbon->setCurrentPage(v.currentPage);
    // The first match wins: ribbon button, ribbon group, action, then any widget. Ribbon parts are
    // switched through the ribbon itself, so they must be tried before the general widget search.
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
        // Both conditions must hold: with pupils present acZeugnis is wanted, yet it stays
        // disabled while HasCommand denies it. The two names in own skip that check.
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
    // Clears the icon and hint of a school that was open before.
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
    // With no school open the header is empty and both grids keep their last column title.
    if (!v.groupHeader.isEmpty()) {
        FSchueler->setHeaderText(FSchueler->columnOf(QStringLiteral("Klasse")), v.groupHeader);
        FZeugnisse->setHeaderText(FZeugnisse->columnOf(QStringLiteral("Klasse")), v.groupHeader);
    }
    const bool open = FLink && FLink->connection();
    // Only direct children count, since the stack can switch only to its own pages and a deeper
    // widget might carry the same name. If none matches, the present sheet stays.
    if (auto *sheet = FPages->findChild<QWidget *>(v.sheet, Qt::FindDirectChildrenOnly)) {
        FPages->setCurrentWidget(sheet);
        // With no school open, Return chooses one, as on the chooser itself.
        if (!open)
            if (auto *choose = sheet->findChild<QPushButton *>(QStringLiteral("btDBAuswahl")))
                choose->setFocus();
    }
    // Editing needs a connection and a database that is not read-only. This is read afresh from
    // FLink and gProg, not from the computed state.
    FSchueler->setWritable(open && !(gProg && gProg->ReadOnly));
    FZeugnisse->setWritable(open && !(gProg && gProg->ReadOnly));
}

// The report-card list is loaded on the first visit to its page with a connection; without one the
// flag stays false and a later visit tries again. Loading precedes the refresh so that the new
// rows are counted.
void TfrmMain::pageChanged(const QString &page)
{
    if (page == mainpage::Zeugnis && !FZeugnisListLoaded && FLink && FLink->connection()) {
        // Set before the call, so a page change arriving during the load does not start a second
        // one.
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
        // The refresh must follow: it asks AdminSessionOpen() again, and panel 2 shows "ADMIN"
        // only if that still holds.
        gProg->PWAdminTMP.clear();
        RefreshView();
    } else if (panel == 3) {
        const QString page = FRibbon->currentPage();
        // The menu's corner is placed 25 pixels right of and 200 above the status bar's top left
        // corner. The marking menu opens only on the two pages where panel 3 carries a sort order.
        if (page == mainpage::Schueler || page == mainpage::Zeugnis)
            FMarkMenu->popup(statusBar()->mapToGlobal(QPoint(25, -200)));
    }
}
