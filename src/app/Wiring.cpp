/*
 * Connects windows that do not call each other directly, by filling function slots and registering
 * named commands of the main window. WireDataModule fills the slots used while a school is opened
 * or closed; WireProgram fills those of the windows and then registers the commands. The last
 * step, schutzVerdrahten, wraps registered commands in the administrator and read-only checks, so
 * it depends on the registrations before it. The handlers share the globals dmData, gProg,
 * gSchule, gDokumente and gTextbausteine and mostly test them when they run, because a school may
 * not be open at that moment.
 */
#include "app/Wiring.h"
#include "app/fDBSelect.h"
#include "app/fDownloadFormulare.h"
#include "app/fEinstellungen.h"
#include "app/fUpdates.h"
#include "app/fZLDBBackup.h"
#include "app/fmain.h"
#include "app/fmainCommands.h"
#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDirBackupZIP.h"
#include "core/fZLRTFMessageWPT.h"
#include "core/zlWeb.h"
#include "exchange/fImportMessage.h"
#include "exchange/fImportZeugnisdaten.h"
#include "grades/ZLDatenLoeschen.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "grades/ZLZensurenPraesentation.h"
#include "grades/fDatenLoeschen.h"
#include "grades/fFachUmbenennen.h"
#include "grades/fFehlzeiten.h"
#include "grades/fImportNotensammlungEinzelnoten.h"
#include "exchange/fDatenaustausch.h"
#include "exchange/fDatenaustauschKlassendatei.h"
#include "exchange/fDatenImportKV4.h"

#include "exchange/fExportZLSNotenbuchdatei.h"
#include "exchange/fExportZeugnisdaten.h"
#include "exchange/fExportZeugnisseSchueler.h"
#include "exchange/fUSBStickProgramm.h"

#include "exchange/fSchuelerImport.h"
#include "exchange/fSchuelerImportTabelle.h"
#include "exchange/fSchuelerExport.h"
#include "exchange/fImportFotosSchueler.h"
#include "grades/fNotensammlung.h"
#include "grades/fNotensammlungEintragAlleText.h"
#include "grades/fNotensammlungInZeugnisse.h"
#include "grades/ZLSLE.h"
#include "grades/fStatistik.h"
#include "grades/fUebersichtFehlzeiten.h"
#include "grades/fSchulempfehlung.h"
#include "grades/fUebersichtschulempfehlungen.h"
#include "grades/fVSVersetzung.h"
#include "grades/fZensurentabelle.h"
#include "grades/fZensurenuebersicht.h"
#include "grades/fZeugnisseInNotensammlung.h"
#include "lists/FormularPrint.h"
#include "lists/fPrint.h"
#include "lists/fZLPreviewFR.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fDokumentenverwaltung.h"
#include "lists/documents/fZwischenzeugnis.h"
#include "lists/wordprocessor/fSTextReport.h"
#include "lists/wordprocessor/fWPDBText.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLFaecher.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/fDLGFaecher.h"
#include "records/fGruppen.h"
#include "records/fSchuelerdaten.h"
#include "records/ZLSchuelerDB.h"
#include "reportcards/ZLFormular.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fEintragAlleText.h"
#include "reportcards/fFormularAuswahl.h"
#include "reportcards/fPreviewZeugnis.h"
#include "reportcards/fPrintZeugnis.h"
#include "reportcards/fTBSelectZeugnis.h"
#include "reportcards/fUebersichtAbschluesse.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fZeugnisseAendern.h"
#include "reportcards/fZeugnisseAnlegen.h"
#include "reportcards/fZeugnisseHJVerschieben.h"
#include "reportcards/fZLWPFormularEdit.h"
#include "reportcards/fVorlagenAuswahl.h"
#include "reportcards/fZeugniskopf.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTableView>

namespace MainCommands {
// The two answers point in opposite directions: adminGate() returning true means go on,
// readOnlyStop() returning true means stop. Hence the recurring test !adminGate() ||
// readOnlyStop().
bool adminGate();
bool readOnlyStop();
} // namespace MainCommands

namespace {
// --- The report-card window: from the main window's report-card list and from the pupil window.
void acZeugnisExecute(TfrmMain &w)
{
    // Both tests are needed: the data module may be missing, and it may exist without an open
    // connection. In either case the command ends without a message.
    db::Connection *c = dmData ? dmData->Connection() : nullptr;
    if (!c)
        return;
    // The IDs are copied in the order of the rows, so the window gets a fixed list to work with
    // that does not depend on the grid while it is open.
    const TRecordGridModel *m = w.ZeugnisModel();
    QList<int> ids;
    ids.reserve(m->rowCount());
    for (int row = 0; row < m->rowCount(); ++row)
        ids << m->idAt(row);
    const auto *grid = w.findChild<QTableView *>(QStringLiteral("dbgZeugnisse"));
    const int row = grid ? grid->currentIndex().row() : -1;
    // Picks the card to start on. With ids {7, 9}, row 1 gives 9; no current row gives 7; a row
    // beyond the list falls back to the first ID, 7. An empty list gives -1, so first() is not
    // called on it.
    const int zid = ids.isEmpty() ? -1 : ids.value(row < 0 ? 0 : row, ids.first());
    TfrmZeugnis window(*c, &w);
    // The remembered rectangle has to be applied before execute and saved after it, while the
    // window object still exists. The same frame stands around the other windows that use
    // gWindowRects.
    PlaceAtRememberedRect(&window, gWindowRects.Zeugnis, &w);
    window.execute(zid, ids);
    RememberRect(&window, gWindowRects.Zeugnis);
    w.RefreshView();
}

void zeugnisfensterVerdrahten()
{
    // The pupil window opens a single card through this slot. Unlike acZeugnisExecute it passes no
    // list of IDs, and a negative zid, meaning no card, opens nothing.
    TfrmSchuelerdaten::services().ZeugnisAnzeigen = [](QWidget *owner, int zid) {
        if (!dmData || !dmData->Connection() || zid < 0)
            return;
        TfrmZeugnis window(*dmData->Connection(), owner);
        PlaceAtRememberedRect(&window, gWindowRects.Zeugnis, owner, true);
        window.execute(zid);
        RememberRect(&window, gWindowRects.Zeugnis);
    };
    TfrmMain::RegisterCommand(QStringLiteral("acZeugnis"), acZeugnisExecute);
    TfrmMain::RegisterCommand(QStringLiteral("btZeugnis"), acZeugnisExecute);
    // The grade collection into the open card, by the rules of the transfer into many cards.
    TfrmZeugnis::services().NotensammlungEinfuegen = [](db::Connection &c, wp::Document &doc, int sid, int sj, int hj) {
        // Looks a text module up by its code. The empty optional tells the transfer that there is
        // no such module, which an empty string could not, since a module's text may itself be
        // empty.
        const auto textbaustein = [](const QString &code) -> std::optional<QString> {
            if (!gTextbausteine || !gTextbausteine->TBExists(code))
                return std::nullopt;
            return gTextbausteine->GetTBFromCode(code);
        };
        // The repository is a local object and keeps the refused entries, so it must live until
        // abgelehnt() has been asked, and that question comes only after rowsOf has read the rows.
        TNotensammlungRepository repo(c);
        NotensammlungInDokument(doc, repo.rowsOf(sid, sj, hj), textbaustein);
        // MsgText is applied to the joined lines first and the line breaks become <br> afterwards;
        // the other way round the inserted tags would pass through MsgText as part of the text.
        if (!repo.abgelehnt().isEmpty())
            ShowMessageDialog(nullptr, QStringLiteral("Nicht alle Noten wurden übernommen"),
                              MsgText(repo.abgelehnt().join(QLatin1Char('\n'))).replace(QLatin1Char('\n'), QStringLiteral("<br>")),
                              QStringLiteral("W"), QStringLiteral("signal"));
    };
}
// --- end of the report-card window

QString zeugnisKategorie()
{
    // Category under which the template choosers look: a bundesland of "Hessen" gives "Zeugnis
    // Hessen". Without school data only "Zeugnis " with its trailing blank is left.
    return QStringLiteral("Zeugnis ") + (gSchule ? gSchule->bundesland : QString());
}

// --- The template editor: the template menu's report-card templates.
void formulareditorVerdrahten()
{
    TfrmMain::RegisterCommand(QStringLiteral("pmnuEditZeugnisformulare"), [](TfrmMain &w) {
        // The checks run from left to right: the gate comes first, and gProg is tested before
        // TemplateDir() is called on it.
        if (!MainCommands::adminGate() || !gProg || !CheckWriteAccess(gProg->TemplateDir(), true))
            return;
        TfrmFormularAuswahl chooser(&w);
        chooser.Directory = gProg->TemplateDir();
        chooser.FileExtension = QStringLiteral("KVZ");
        chooser.ShowNeuesFormular(true);
        if (!chooser.Execute(zeugnisKategorie(), QString()))
            return;
        const QString datei = chooser.FileName;
        // The marker for a new template is not a path of an existing file, so it is let through
        // before the existence test; any other choice must still be on disk.
        if (datei != QLatin1String(NeuesFormularKVZ) && !QFileInfo::exists(datei))
            return;
        TfrmZLWPFormularEdit editor(&w);
        editor.pnHinweisZeugnisformulare->setVisible(true);
        // The folder name is appended without a separator, so ProgDir() has to end in one. The
        // template folders further down are joined to TemplateDir() in the same way.
        editor.execute(datei, gProg->ProgDir() + QStringLiteral("Formulare"));
    });
    // The school's header documents: from the template menu, the settings, the
    // chooser, creation and the header-data dialog.
    ZeugniskopfEditor() = [](QWidget *owner) {
        TfrmZeugniskopf window(owner);
        window.execute();
    };
    TfrmZeugniskopf::DownloadFenster() = [](QWidget *owner) {
        TfrmDownloadFormulare window(owner);
        window.execute();
    };
    // Sets the dialog 20 pixels right of and below the main window's corner: a frame at (100, 80)
    // puts it at (120, 100). It is captured by value below, because the command outlives this
    // function.
    auto verschoben = [](TfrmMain &w, QDialog &d) { d.move(w.frameGeometry().topLeft() + QPoint(20, 20)); };
    TfrmMain::RegisterCommand(QStringLiteral("pmnuEditZeugniskopf"), [verschoben](TfrmMain &w) {
        if (!MainCommands::adminGate())
            return;
        TfrmZeugniskopf window(&w);
        verschoben(w, window);
        window.execute();
        w.RefreshView();
    });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuFormulareBearbeitenBriefkopf"),
                              [](TfrmMain &w) { EditLetterhead(&w); });

    // Document templates: the chooser on a folder of the template folder, then the editor.
    TfrmMain::RegisterCommand(QStringLiteral("pmnuFormulareBearbeitenTextvorlagen"), [](TfrmMain &w) {
        EditDocumentTemplates(&w, QStringLiteral("Dokumentvorlagen"));
    });
    TfrmMain::RegisterCommand(QStringLiteral("mnuFormulareBearbeitenSLE"), [](TfrmMain &w) {
        EditDocumentTemplates(&w, QStringLiteral("Schullaufbahnempfehlung"), true);
    });

    // List templates: band reports go to the designer, word-processor lists to the editor.
    auto listenvorlagen = [](TfrmMain &w, const QString &wurzel, const QString &editorEndung) {
        // Shared by the three list-template commands, which differ in the root folder (wurzel) and
        // in the file extension that belongs to the editor (editorEndung). Gate and write access
        // are checked here, once for all three.
        if (!MainCommands::adminGate() || !gProg || !CheckWriteAccess(gProg->TemplateDir(), true))
            return;
        TfrmZLFormularAuswahlFR chooser(&w);
        chooser.RootDir = wurzel;
        if (!chooser.Execute(QString(), QString()) || !QFileInfo::exists(chooser.FileName))
            return;
        // Lower case makes the comparisons below independent of how the file name is written:
        // "Liste.FR3" counts as fr3.
        const QString endung = QFileInfo(chooser.FileName).suffix().toLower();
        // "fr3" goes to the designer. An empty editorEndung sends any chosen file there, as the
        // caller has no editor format. Otherwise the extension must equal editorEndung; a file
        // with a third extension opens nothing.
        if (endung == u"fr3" || editorEndung.isEmpty()) {
            TfrmPreviewFR designer(editorEndung == u"kvl" ? nullptr : &w);
            designer.executeEdit(chooser.FileName);
        } else if (endung == editorEndung) {
            TfrmZLWPFormularEdit editor(&w);
            editor.execute(chooser.FileName, QFileInfo(chooser.FileName).absolutePath());
        }
    };
    TfrmMain::RegisterCommand(QStringLiteral("pmnuFormulareBearbeitenKlassenlisten"), [listenvorlagen](TfrmMain &w) {
        // The argument is evaluated before listenvorlagen makes its own test, so gProg has to be
        // checked here too. The empty root is then not used, because the call returns at once
        // without gProg.
        listenvorlagen(w, gProg ? gProg->TemplateDir() + QStringLiteral("Klassenlisten") : QString(), QStringLiteral("skl"));
    });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuFormulareBearbeitenZensurenlisten"), [listenvorlagen](TfrmMain &w) {
        listenvorlagen(w, gProg ? gProg->TemplateDir() : QString(), QStringLiteral("kvl"));
    });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuFormulareBearbeitenBeamer"), [listenvorlagen](TfrmMain &w) {
        // The empty third argument says that this folder has no word-processor format, so whatever
        // is chosen opens in the designer.
        listenvorlagen(w, gProg ? gProg->TemplateDir() + QStringLiteral("Bildschirmpraesentation Konferenz") : QString(),
                       QString());
    });
    // The caller gets the chosen path, or an empty string when the choice is cancelled, and has to
    // treat empty as no choice.
    TZensurenPraesentation::VorlageWaehlen() = [](QWidget *owner, const QString &rootDir) {
        TfrmZLFormularAuswahlFR chooser(owner);
        chooser.RootDir = rootDir;
        return chooser.Execute(QString(), QString()) ? chooser.FileName : QString();
    };
}
// --- end of the template editor

// "Neu": the report cards of the current pupil's class.
void btZeugnisNeuKlasseClick(TfrmMain &w)
{
    using namespace MainCommands;
    // The gate comes first, then the test for pupils, and only then the read-only stop and the
    // connection. So a user without pupils gets the hint to enter or import them even when the
    // database is write-protected.
    if (!adminGate())
        return;
    if (w.SchuelerModel()->rowCount() == 0) {
        ShowMessageDialog(&w, QStringLiteral("Kein Schüler vorhanden"),
                          QStringLiteral("Zeugnisse können erst angelegt werden, wenn die Schüler vorhanden sind.<BR><BR>"
                                         "Bitte tragen Sie zunächst im Bereich \"Schüler\" die Schülerstammdaten ein "
                                         "oder importieren Sie diese aus dem Schülerverwaltungsprogramm."),
                          QStringLiteral("W"));
        return;
    }
    if (readOnlyStop() || !dmData || !dmData->Connection())
        return;
    db::Connection &c = *dmData->Connection();
    // The class is read from the database by the current pupil's ID and not from the grid. Without
    // a matching row the scalar is empty and so is klasse.
    QString klasse;
    // This query is the first access to the database here, so a lost connection shows up at this
    // point. VerbindungVerlorenMelden returns true when it has dealt with the error; any other
    // database error is thrown on.
    try {
        klasse = c.scalar(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID = :ID"),
                          {{QStringLiteral("ID"), currentPupilId(w)}})
                     .toString();
    } catch (const db::Error &e) {
        // Declined to connect again: said like every window says it, and the school stays open.
        if (VerbindungVerlorenMelden(&w, e, QStringLiteral("Es werden keine Zeugnisse angelegt.")))
            return;
        throw;
    }
    // The window may have created some cards before it failed, so the view is refreshed even then.
    // The bare throw passes on the original exception with its type.
    try {
        TfrmZeugnisseAnlegen window(c, &w);
        window.Execute(klasse);
    } catch (...) {
        w.RefreshView();
        throw;
    }
    // After a successful run the data is read again first, then the class lists, then the card
    // list, and the view is refreshed last, when the lists it shows are up to date.
    w.RefreshDBGrids();
    w.FillKlassenListen(true);
    w.ListZeugnisse();
    w.RefreshView();
}
// --- printing and the bulk tools on the main window's report-card class choice
QString zeugnisKlasse(const TfrmMain &w)
{
    // Without the combo box the choice counts as "<Alle>", so the tools work on all classes
    // instead of on an empty class name.
    const auto *cb = w.findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
    return cb ? cb->currentText() : QStringLiteral("<Alle>");
}

// Frame for the bulk tools: checks, opens a window of the given type and hands it to run, which
// calls its Execute. The gate is asked only when nurAdmin is set, while the read-only stop applies
// to each tool.
template <class Window, class Run> void zeugnisWerkzeug(TfrmMain &w, bool nurAdmin, Run run)
{
    using namespace MainCommands;
    if ((nurAdmin && !adminGate()) || readOnlyStop() || !dmData || !dmData->Connection())
        return;
    // The window lives only inside this lambda, so it is gone before the grids are read again.
    // Capturing by reference is enough, because the lambda is used within this call.
    thenRefresh(w, [&] {
        Window window(*dmData->Connection(), &w);
        run(window);
    });
    w.RefreshDBGrids();
}


// --- Lists: services of the list functions, the list prints of the other windows,
// and the main window's print centre and list commands.
void druckzentrumOeffnen(TfrmMain &w)
{
    MainCommands::thenRefresh(w, [&w] {
        TfrmPrint window(&w);
        // The entry chosen last names both the entry and the area to open.
        window.Execute(PrintSelection.Formular, PrintSelection.Formular);
    });
    w.FillKlassenListen(false);
    w.RefreshView();
}

// The class the user is looking at in the main window ("" without one).
QString hauptfensterKlasse()
{
    // Takes the first main window among the top-level widgets. The lookup is made at each call, so
    // the function can be stored in a slot before a main window exists.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<TfrmMain *>(top))
            return main->GezeigteKlasse();
    return QString();
}

void listenVerdrahten()
{
    // A reference to the shared table: the assignments below take effect for all users of
    // FormularPrintServices(). A copy would lose them at the end of the function.
    TFormularPrintServices &lists = FormularPrintServices();
    // A list opens on the class the user is looking at in the main window.
    lists.AktuelleKlasse = hauptfensterKlasse;
    lists.ZeugnisseStapel = [](const QString &schuljahr, int halbjahr, const QString &klasse, int zid,
                               const QString &druckart) {
        if (!dmData || !dmData->Connection())
            return;
        // The slot has no owner parameter, so the active window becomes the parent and the dialog
        // appears over the window the user works in.
        TfrmPrintZeugnis window(*dmData->Connection(), QApplication::activeWindow());
        window.Execute(schuljahr, halbjahr, klasse, zid, druckart);
    };
    lists.Leerformular = [] {
        TfrmFormularAuswahl chooser(QApplication::activeWindow());
        chooser.EnablePreview = true;
        chooser.Directory = gProg ? gProg->TemplateDir() : QString();
        chooser.FileExtension = QStringLiteral("KVZ");
        // isFile() is stricter than an existence test: it also refuses a folder. The empty name is
        // tested separately, so the preview opens only on a real file.
        if (!chooser.Execute(QString(), QString()) || chooser.FileName.isEmpty() || !QFileInfo(chooser.FileName).isFile())
            return;
        TfrmPreviewZeugnis preview(QApplication::activeWindow());
        preview.mEnableEdit = true;
        preview.ExecuteLeerformular(QStringLiteral("Formular ") + QFileInfo(chooser.FileName).fileName(), chooser.FileName,
                                    QString());
    };
    // The statistics form prints the recommendations of the current school year,
    // once for all pupils and once for those of foreign nationality.
    lists.SLEStatistik = []() -> bool {
        // false tells the caller that there are no figures to print; it is returned without a
        // school and after a database error alike.
        if (!dmData || !dmData->Connection() || !gSchule)
            return false;
        // Both counts must succeed. If the second one fails, gSLEStatistik is already filled while
        // gSLEStatistikAL is not, which is why the result is false for the pair and not for each
        // part.
        try {
            CalcSLEStatistik(*dmData->Connection(), gSchule->Schuljahr, false, gSLEStatistik);
            CalcSLEStatistik(*dmData->Connection(), gSchule->Schuljahr, true, gSLEStatistikAL);
            return true;
        } catch (const db::Error &e) {
            ShowPlainMessage(e.message());
            return false;
        }
    };
    TfrmPreviewFR::SLEStatistikValue = [](const QString &name, const QString &current) {
        return SLEStatistikValue(name, current);
    };
    lists.Textbausteinliste = [] {
        if (!gTextbausteine)
            return;
        // Clears the choice in the shared store so that the list covers all of it. These fields
        // stay cleared afterwards, and whoever needs a choice has to set it again, as ABereich and
        // AWertung are also used elsewhere.
        gTextbausteine->ABereich.clear();
        gTextbausteine->AWertung = 0;
        gTextbausteine->PrintTBListe();
    };

    // The subject list, the groups and the pupil window.
    TfrmDLGFaecher::PrintFaecherliste = [](QWidget *) { PrintFaecherliste(); };
    GruppenDruck().Gruppenliste = [](int gid) { PrintGruppenliste(gid); };
    GruppenDruck().Karteikarte = [](int pid) { PrintKarteikarte(pid); };
    auto &pupil = TfrmSchuelerdaten::services();
    pupil.PrintKarteikarte = [](QWidget *, int pid) { PrintKarteikarte(pid); };
    pupil.PrintAkteneintraege = [](QWidget *, int pid) { PrintAkteneintraege(pid); };
    // Here the pupil alone decides: year, half-year and class are left empty and pid is given. The
    // main window's list command does the reverse and passes year, half-year and class with -1 as
    // the pupil.
    pupil.PrintZeugnisliste = [](QWidget *, int pid) { PrintZeugnisliste(QString(), 0, QString(), pid); };
    pupil.PrintFehlzeiten = [](QWidget *, int pid, const QDate &von, const QDate &bis) {
        PrintFehlzeitenSchueler(pid, von, bis);
    };

    // The report-card window: the print dialog, one field over the class and the grade lists.
    auto &zeugnis = TfrmZeugnis::services();
    // The order of the last two values differs: the slot gets druckart before zid, the print
    // function expects zid before druckart. Keep the swap when changing either side.
    zeugnis.PrintZeugnisseStapel = [](QWidget *, const QString &schuljahr, int halbjahr, const QString &klasse,
                                      const QString &druckart, int zid) {
        PrintZeugnisseStapel(schuljahr, halbjahr, klasse, zid, druckart);
    };
    zeugnis.PrintZensurenlisteEinzelfach = [](QWidget *, const QString &schuljahr, int halbjahr, const QString &klasse,
                                              const QString &feld) {
        PrintZensurenlisteEinzelfach(schuljahr, halbjahr, klasse, feld);
    };
    // An empty entry name with the category "Zensurenlisten" opens the print centre on that area
    // without choosing a list. The overviews below do the same with their own category.
    zeugnis.Zensurenlisten = [](QWidget *owner) {
        TfrmPrint window(owner);
        window.Execute(QString(), QStringLiteral("Zensurenlisten"));
    };

    // The absence and recommendation overviews open the print centre on their category.
    const auto druckzentrale = [](QWidget *owner, const QString &kategorie) {
        // One lambda serves both overviews; it captures nothing, so it can be copied into two
        // slots without depending on this function's variables.
        TfrmPrint window(owner);
        window.Execute(QString(), kategorie);
    };
    TfrmUebersichtFehlzeiten::Druckzentrale() = druckzentrale;
    TfrmUebersichtschulempfehlungen::services().Druckzentrale = druckzentrale;
    TfrmZensurentabelle::EinzelfachDruck() = [](const QString &schuljahr, int halbjahr, const QString &klasse,
                                                const QString &schluessel) {
        PrintZensurenlisteEinzelfach(schuljahr, halbjahr, klasse, schluessel);
    };

    // The grade collection's lists.
    TfrmNotensammlung::services().Drucken = [](QWidget *, int liste, int sj, int hj, const QString &fachKZ, int sid,
                                               const QString &lehrer) {
        // liste chooses the report: 0 one subject, 1 one pupil, 2 the pupils of the chosen class
        // or group, and any other value the list by teacher.
        switch (liste) {
        case 0: {
            // The subject decides the layout only. If it cannot be loaded, Clear() removes
            // whatever the attempt left in it; without a connection the load is skipped and fach
            // stays as constructed.
            TZLFach fach;
            if (dmData && dmData->Connection() && !LoadFach(*dmData->Connection(), fach, -1, fachKZ))
                fach.Clear();
            // Grades are printed only for a subject marked as a grade field and not also as a text
            // field. With both marks set, or with neither, the text layout is used.
            const bool noten = !fach.MTextfeld && fach.MNotenfeld;
            PrintNotensammlungEinzelfach(sj, hj, fachKZ, ListenAuswahl.Klasse, ListenAuswahl.Gruppe,
                                         noten ? QStringLiteral("FR3_NotensammlungEinzelfachNoten")
                                               : QStringLiteral("FR3_NotensammlungEinzelfachText"),
                                         0);
            break;
        }
        case 1:
            // The pupil's ID selects the rows here, so subject, class and group stay empty. Case 2
            // calls the same function with -1 as the pupil and takes class and group from
            // ListenAuswahl.
            PrintNotensammlungSchueler(sj, hj, QString(), sid, QString(), QString(), QStringLiteral("FR3_NotensammlungSchueler"), 0);
            break;
        case 2:
            PrintNotensammlungSchueler(sj, hj, QString(), -1, ListenAuswahl.Klasse, ListenAuswahl.Gruppe,
                                       QStringLiteral("FR3_NotensammlungSchueler"), 0);
            break;
        default:
            PrintNotensammlungLehrer(sj, hj, lehrer, QStringLiteral("FR3_NotensammlungGesamtliste"), 0);
            break;
        }
    };

    // The main window: the print centre and the two lists of the grid menu.
    for (const char *name : {"acPrint", "btPrintSchule", "btPrintSchueler", "btPrintZeugnis"})
        TfrmMain::RegisterCommand(QLatin1String(name), druckzentrumOeffnen);
    TfrmMain::RegisterCommand(QStringLiteral("pmnuPrintSchuelerliste"), [](TfrmMain &w) {
        // This list follows the class choice of the pupil page, whereas the report-card list below
        // follows that of the report-card page through zeugnisKlasse.
        const auto *box = w.findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        PrintSchuelerliste(box ? box->currentText() : QString());
    });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuPrintZeugnisliste"), [](TfrmMain &w) {
        // Without school data the year is empty and the half-year 0. The -1 stands for no single
        // pupil, so the class choice applies.
        PrintZeugnisliste(gSchule ? gSchule->Schuljahr : QString(), gSchule ? gSchule->Halbjahr : 0, zeugnisKlasse(w), -1);
    });
}
// --- end of lists

// --- Grade table
// "Zensurentabelle": the report cards listed for the report-card class choice as one grid.
void acZensurenExecute(TfrmMain &w)
{
    if (!dmData || !dmData->Connection())
        return;
    // A missing model counts as zero cards and so leads to the same message as an empty list.
    const int m = w.ZeugnisModel() ? w.ZeugnisModel()->rowCount() : 0;
    if (m == 0) {
        ShowMessageDialog(&w, QStringLiteral("Kein Zeugnis vorhanden"),
                          QStringLiteral("Bitte legen Sie zunächst Zeugnisse für das aktuelle Halbjahr an."),
                          QStringLiteral("W"));
        return;
    }
    // The hint on many cards comes once per run, whatever the answer.
    if (m >= 50 && w.TakeHinweisSchuelerauswahl()) {
        // Only the answer 1, the button that continues, goes on; any other result leaves the
        // command. The hint is taken only once 50 cards are reached, since the count is tested
        // first: opening 49 cards does not use it up.
        if (ShowQuestionDialog(&w, QStringLiteral("Hinweis Zeugnisauswahl"),
                               QStringLiteral("<B>Sie haben ") + QString::number(m) +
                                   QStringLiteral(" Zeugnisse ausgewählt. </B>") +
                                   QStringLiteral("<br><br>Bei einer großen Anzahl von Zeugnissen kann die Erstellung und "
                                                  "Bearbeitung der Zensurentabelle längere Zeit dauern.<br><br>") +
                                   QStringLiteral("Über das Klassenauswahlfeld oben rechts können Sie die Zeugnisanzahl "
                                                  "eingrenzen."),
                               QStringLiteral("Weiter zur Zensurentabelle"), QStringLiteral("Abbrechen")) != 1)
            return;
    }
    auto *box = w.findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
    const QString klasse = box ? box->currentText() : QString();
    // If the window fails, the view is refreshed and the error passed on; the reload below is for
    // the normal end only.
    try {
        TfrmZensurentabelle window(*dmData->Connection(), &w);
        PlaceAtRememberedRect(&window, gWindowRects.Zensurentabelle, &w);
        window.execute(klasse, QString());
        RememberRect(&window, gWindowRects.Zensurentabelle);
    } catch (...) {
        w.RefreshView();
        throw;
    }
    // Grades may have been changed in the window, so the data is read again before the card list
    // and the class lists are rebuilt from it.
    w.RefreshDBGrids();
    w.ListZeugnisse();
    w.FillKlassenListen(false);
    w.RefreshView();
}
// --- end of grade table

// --- Year-end promotion and the deletion centre
// The current row of one of the main window's grids (the first when none is current).
int gridRow(const TfrmMain &w, const char *grid, int rows)
{
    // A missing grid is treated like a grid without a current row, so the result then depends on
    // rows alone.
    const auto *view = w.findChild<QTableView *>(QLatin1String(grid));
    const int row = view ? view->currentIndex().row() : -1;
    // With 5 rows, a current row 3 gives 3 and no current row gives 0. With 0 rows the result is
    // -1, which callers must test before they use it as an index.
    return rows == 0 ? -1 : (row < 0 ? 0 : row);
}

// Frame for actions that change many rows: checks first, then run on the open connection, then a
// reload. The flag zeugnisse says which list the main window has to rebuild.
template <class Run> void mitNeuladen(TfrmMain &w, bool zeugnisse, Run run)
{
    using namespace MainCommands;
    if (!adminGate() || readOnlyStop() || !dmData || !dmData->Connection())
        return;
    // Kept as a lambda because two paths need it, the normal one and the failing one. It reads the
    // grids in both cases and then either the card list or the class lists.
    auto neuladen = [&w, zeugnisse] {
        dataReload(w, [&w, zeugnisse] {
            w.RefreshDBGrids();
            if (zeugnisse) {
                w.ListZeugnisse();
            } else {
                w.FillKlassenListen(true);
            }
        });
    };
    // Part of the work may already be stored when run fails, so the lists are reloaded before the
    // error is thrown on. Without that, the main window could go on showing deleted rows.
    try {
        run(*dmData->Connection());
    } catch (...) {
        neuladen();
        throw;
    }
    neuladen();
}

void datenLoeschen(TfrmMain &w, const QString &bereich)
{
    // bereich does two jobs: "Zeugnis" makes the reload rebuild the card list, and the same text
    // is handed to the window as the area to open. Any other value reloads the class lists.
    mitNeuladen(w, bereich == QLatin1String("Zeugnis"), [&w, &bereich](db::Connection &c) {
        TfrmDatenLoeschen::TAuswahl auswahl;
        const TRecordGridModel *schueler = w.SchuelerModel();
        for (int row = 0; row < schueler->rowCount(); ++row)
            auswahl.Schueler << schueler->idAt(row);
        // The index refers to auswahl.Schueler, which was filled row by row from the same model,
        // so grid row and list position agree. With no pupils it is -1.
        auswahl.SchuelerIndex = gridRow(w, "dbgDaten", schueler->rowCount());
        const TRecordGridModel *zeugnisse = w.ZeugnisModel();
        const int z = gridRow(w, "dbgZeugnisse", zeugnisse->rowCount());
        // The -1 from gridRow must be caught here, because idAt needs a real row. ZID then says
        // that no card is chosen.
        auswahl.ZID = z < 0 ? -1 : zeugnisse->idAt(z);
        TfrmDatenLoeschen window(c, &w);
        // The choice has to be handed over before Execute, which opens the window with it.
        window.SetAuswahl(auswahl);
        window.Execute(bereich, QString(), 0, QString());
    });
}

void versetzungVerdrahten()
{
    TfrmMain::RegisterCommand(QStringLiteral("btVersetzung"), [](TfrmMain &w) {
        // Promotion changes pupils and classes rather than single cards, so false is passed and
        // the class lists are rebuilt afterwards.
        mitNeuladen(w, false, [&w](db::Connection &c) {
            TfrmVSVersetzung window(c, &w);
            window.execute();
        });
    });
    TfrmMain::RegisterCommand(QStringLiteral("btDeleteSchueler"),
                              [](TfrmMain &w) { datenLoeschen(w, QStringLiteral("Schueler")); });
    TfrmMain::RegisterCommand(QStringLiteral("btDeleteZeugnis"),
                              [](TfrmMain &w) { datenLoeschen(w, QStringLiteral("Zeugnis")); });
}
// --- end of promotion and deletion centre

// --- Documents: the pupils' document collection behind the pupil window and the deletion centre.
void dokumenteVerdrahten()
{
    auto &pupil = TfrmSchuelerdaten::services();
    // This slot and those below test gDokumente when they are called, not when they are set, so
    // they can be wired whether or not the collection exists. Without it they do nothing or return
    // false or an empty value.
    pupil.DokumentOeffnen = [](QWidget *owner, int, int docId, const QString &typ) {
        if (gDokumente)
            gDokumente->OpenDoc(owner, docId, typ);
    };
    pupil.DokumentNeu = [](QWidget *owner, int pid) {
        // The -1 stands in the place of a document ID because a new note has none yet. The &&
        // turns a missing collection into false.
        return gDokumente && gDokumente->DLGNotiz(owner, -1, pid, QStringLiteral("NOTIZ"));
    };
    pupil.DokumentDatei = [](QWidget *owner, int pid, const QString &file) {
        if (!gDokumente)
            return false;
        // The name is read by ID because the slot passes only the pupil's number. A missing row
        // gives an empty name, and the dialog is opened all the same.
        const QString name = gDokumente->DB()
                                 .scalar(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:ID"),
                                         {{QStringLiteral("ID"), pid}})
                                 .toString();
        // SaveDocDLG returns a number, and 0 or more counts as stored. The caller only needs to
        // know whether a document was added.
        return gDokumente->SaveDocDLG(owner, -1, pid, QString(), QString(), file, QString(), name) >= 0;
    };
    pupil.DokumentLoeschen = [](QWidget *, int docId) { return gDokumente && gDokumente->DeleteID(docId, false); };
    pupil.DokumentScannen = [](QWidget *, int pid, const QString &title) {
        return gDokumente && gDokumente->ScanDokument(pid, title);
    };
    pupil.DokumentEigenschaften = [](QWidget *owner, int docId, const QString &pupilName) {
        // The same dialog as for a new file, but with the roles exchanged: here the document's ID
        // is given and the pupil is -1, while a new document has -1 as its ID and a real pupil.
        return gDokumente &&
               gDokumente->SaveDocDLG(owner, docId, -1, QString(), QString(), QString(), QString(), pupilName) >= 0;
    };
    pupil.DokumentKopie = [](int docId) {
        if (!gDokumente)
            return QString();
        // The temporary name is formed from the document's ID and its type, so the stored entry
        // has to be loaded first to learn the type.
        return DocumentTempFileName(docId, gDokumente->ADokument_Load(docId).Typ);
    };
    pupil.DokumentAktualisieren = [](QWidget *, int docId) {
        return gDokumente && gDokumente->UpdateDoc(docId, QString(), false);
    };
    pupil.DokumentSpeichernUnter = [](QWidget *owner, int docId) {
        if (gDokumente)
            gDokumente->ExportDoc(owner, docId);
    };
    // The main window's notes of the current pupil.
    TfrmMain::RegisterCommand(QStringLiteral("btNotiz"), [](TfrmMain &w) {
        // Without a current pupil the ID is negative, and the button does nothing.
        const int pid = MainCommands::currentPupilId(w);
        if (gDokumente && pid >= 0)
            gDokumente->NotizenPID(&w, pid);
    });
    // The overview of all pupils' documents.
    TfrmMain::RegisterCommand(QStringLiteral("btDokumentensammlung"), [](TfrmMain &w) {
        if (!gDokumente || !dmData || !dmData->Connection())
            return;
        // The window takes the collection by reference, so the test above must come before the
        // dereference.
        TfrmDokumentenverwaltung window(*gDokumente, &w);
        window.execute();
    });
    // The notes of the pupil shown, from the report-card window and the conference overview.
    const auto notizen = [](QWidget *owner, int sid) {
        // One function for two windows, the report-card window and the conference overview. It
        // repeats the test for a pupil, since either may pass a negative ID.
        if (gDokumente && sid >= 0)
            gDokumente->NotizenPID(owner, sid);
    };
    TfrmZeugnis::services().Notizen = notizen;
    TfrmZensurenuebersicht::services().Notizen = notizen;
    // Interim report cards of the card open in the report-card window.
    TfrmZeugnis::services().Zwischenzeugnis = [](TfrmZeugnis &w, int sid) {
        if (!gDokumente)
            return;
        // The report-card window is passed twice: once as the window whose open card is worked on
        // and once as the parent. So the new window must not outlive it, which its place on the
        // stack ensures.
        TfrmZwischenzeugnis window(w, *gDokumente, &w);
        window.Execute(sid);
    };
    DokumenteZeitraumLoeschen().Lesen = [](const QDate &von, const QDate &bis) {
        return gDokumente ? gDokumente->IDsZeitraum(von, bis) : QList<int>();
    };
    // The second half of a pair: Lesen gives the IDs of the period so that the user can be asked,
    // and Loeschen gets those IDs back as gefragt along with the period. Without a collection an
    // empty result is returned.
    DokumenteZeitraumLoeschen().Loeschen = [](const QDate &von, const QDate &bis, const QList<int> &gefragt) {
        return gDokumente ? gDokumente->DeleteZeitraum(von, bis, gefragt) : TSchuelerLoeschung();
    };
}
// --- end of documents

// --- Conference grade overview
// "Zensuren": the current pupil of the main list, next and previous in the list's order and filter.
void btZensurentabelleSchuelerClick(TfrmMain &w)
{
    db::Connection *c = dmData ? dmData->Connection() : nullptr;
    const TRecordGridModel *m = w.SchuelerModel();
    // Connection and model are tested together and end the command silently; only the empty list
    // below is something the user can change, so only that case has a message.
    if (!c || !m)
        return;
    if (m->rowCount() == 0) {
        ShowPlainMessage(QStringLiteral("Bitte zunächst Schüler auswählen."));
        return;
    }
    // The order of this list is the order in which the overview moves to the next and the previous
    // pupil, so the rows must be taken as the grid shows them.
    QList<int> ids;
    ids.reserve(m->rowCount());
    for (int row = 0; row < m->rowCount(); ++row)
        ids << m->idAt(row);
    TfrmZensurenuebersicht window(*c, &w);
    PlaceAtRememberedRect(&window, gWindowRects.Zensurenuebersicht, &w);
    window.execute(MainCommands::currentPupilId(w), QString(), ids);
    RememberRect(&window, gWindowRects.Zensurenuebersicht);
    w.RefreshView();
}

void konferenzVerdrahten()
{
    // The way back from the overview to a card. Both directions check the connection and the ID on
    // their own, because each can be called from a window that has no valid entry.
    TfrmZensurenuebersicht::services().Zeugnis = [](QWidget *owner, int zid) {
        if (!dmData || !dmData->Connection() || zid < 0)
            return;
        TfrmZeugnis window(*dmData->Connection(), owner);
        PlaceAtRememberedRect(&window, gWindowRects.Zeugnis, owner);
        window.execute(zid);
        RememberRect(&window, gWindowRects.Zeugnis);
    };
    // From the report-card window: that card's pupil, without navigation or a further report-card window.
    TfrmZeugnis::services().Zensurenuebersicht = [](QWidget *owner, int sid) {
        if (!dmData || !dmData->Connection() || sid < 0)
            return;
        TfrmZensurenuebersicht window(*dmData->Connection(), owner);
        // Has to be called before execute, which shows the window; the mode decides what the
        // window offers.
        window.AlsZeugnisUebersicht();
        PlaceAtRememberedRect(&window, gWindowRects.Zensurenuebersicht, owner);
        // No list of IDs is passed here, unlike in the button's handler above, as this view stays
        // with one pupil.
        window.execute(sid, QString());
        RememberRect(&window, gWindowRects.Zensurenuebersicht);
    };
    TfrmMain::RegisterCommand(QStringLiteral("btZensurentabelleSchueler"), btZensurentabelleSchuelerClick);
}
// --- end of conference grade overview

// --- Report-card files: the class window writes and reads ".kvx" files; both
// change or carry the whole school's report cards, so they pass the administrator gate.
void zeugnisdateienVerdrahten()
{
    auto klassendatei = [](TfrmMain &w) {
        using namespace MainCommands;
        // The connection is tested before the gate, so nobody is asked for administrator rights
        // when there is no open school to work on.
        if (!dmData || !dmData->Connection() || !adminGate())
            return;
        const QString klasse = zeugnisKlasse(w);
        thenRefresh(w, [&w, &klasse] {
            TfrmDatenaustauschKlassendatei window(*dmData->Connection(), &w);
            // Without school data the half-year is 1 and the year empty. The class was read before
            // the window opened and stays the one the user had chosen.
            window.Execute(gSchule ? gSchule->Schuljahr : QString(), gSchule ? gSchule->Halbjahr : 1, klasse);
        });
        // Runs after the window has closed. Order matters: the grids first, then the school's
        // data, then the lists, because a file read in may have changed the year that decides
        // which cards are listed.
        dataReload(w, [&w] {
            w.RefreshDBGrids();
            LoadSchuldaten();  // a class file may bring the school's data (name, year) with it
            w.FillKlassenListen(true);
            w.ListZeugnisse();
        });
    };
    // Both menu entries share one handler, since one window does the writing and the reading.
    for (const char *name : {"pmnuExportZeugnisdatei", "pmnuImportZeugnisdatei"})
        TfrmMain::RegisterCommand(QLatin1String(name), klassendatei);
    TfrmMain::RegisterCommand(QStringLiteral("btUSBStickprogramm"), [](TfrmMain &w) {
        using namespace MainCommands;
        if (!dmData || !dmData->Connection() || !adminGate())
            return;
        // The same sequence as for class files: window, then a full reload with the school's data,
        // as the data brought back may have changed all of it.
        thenRefresh(w, [&w] {
            TfrmUSBStickProgramm window(*dmData->Connection(), &w);
            window.execute();
        });
        dataReload(w, [&w] {
            w.RefreshDBGrids();
            LoadSchuldaten();
            w.FillKlassenListen(true);
            w.ListZeugnisse();
        });
    });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuExportZeugnisseSchueler"), [](TfrmMain &w) {
        using namespace MainCommands;
        if (!dmData || !dmData->Connection() || !adminGate())
            return;
        // Only an export, so no dataReload follows as it does in the two commands above.
        thenRefresh(w, [&w] {
            TfrmExportZeugnisseSchueler window(*dmData->Connection(), &w);
            window.Execute(QString());
        });
    });
}

// --- Version-4 class files: pupils and report cards from the import menu; the
// import changes the whole school's data, so it passes the administrator gate.
void kv4ImportVerdrahten()
{
    TfrmMain::RegisterCommand(QStringLiteral("pmnuImportKV4"), [](TfrmMain &w) {
        using namespace MainCommands;
        // The read-only stop comes last, so its message appears only to someone who has an open
        // school and has passed the gate.
        if (!dmData || !dmData->Connection() || !adminGate() || readOnlyStop())
            return;
        // The class filter is lifted before the window opens, so that pupils of all classes are
        // shown after the import and not just those of the class chosen before.
        w.SetKlassenFilter(QString());
        thenRefresh(w, [&w] {
            TfrmDatenImportKV4 window(*dmData->Connection(), &w);
            window.Execute(QString());
        });
        dataReload(w, [&w] { w.RefreshDBGrids(); });
    });
}
// --- end of version-4 class files

// --- Grade export: grade-book files for subject teachers and report-card data
void notenexportVerdrahten()
{
    TfrmMain::RegisterCommand(QStringLiteral("pmnuExportZLSNotenbuchdatei"), [](TfrmMain &w) {
        if (!dmData || !dmData->Connection() || !MainCommands::adminGate())
            return;
        // The two exports below open their window directly, without thenRefresh and without a
        // reload, because they only hand data out.
        TfrmExportZLSNotenbuchdatei window(*dmData->Connection(), &w);
        window.Execute();
    });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuExportZeugnisdaten"), [](TfrmMain &w) {
        if (!dmData || !dmData->Connection() || !MainCommands::adminGate())
            return;
        TfrmExportZeugnisdaten window(*dmData->Connection(), &w);
        window.Execute(QString());
    });
}

// --- Recommendation window
// The pupils of the main window's list, in its order and filter.
QList<int> hauptlisteIDs(const TfrmMain &w)
{
    QList<int> ids;
    // A missing model gives an empty list, so callers need a single test for both "no main window
    // data" and "no pupils".
    if (const TRecordGridModel *m = w.SchuelerModel())
        for (int row = 0; row < m->rowCount(); ++row)
            ids << m->idAt(row);
    return ids;
}

// Opens the recommendation window for sid, with ids as the pupils it can move through. owner
// becomes the parent; main only serves as the reference for the position and may be null, as it is
// when no main window was found.
void schulempfehlungZeigen(QWidget *owner, const TfrmMain *main, int sid, const QList<int> &ids)
{
    if (!dmData || !dmData->Connection() || sid < 0)
        return;
    TfrmSchulempfehlung window(*dmData->Connection(), owner);
    PlaceAtRememberedRect(&window, gWindowRects.Schulempfehlung, main);
    window.Execute(sid, ids);
    RememberRect(&window, gWindowRects.Schulempfehlung);
}

void schulempfehlungVerdrahten()
{
    auto &sle = TfrmSchulempfehlung::services();
    sle.Notizen = [](QWidget *owner, int sid) {
        if (gDokumente && sid >= 0)
            gDokumente->NotizenPID(owner, sid);
    };
    sle.Einstellungen = [](QWidget *owner) { OpenEinstellungen(owner, QStringLiteral("SLE")); };
    sle.Schuelerbogen = [](QWidget *, int sid) {
        // The query is put together piece by piece; each << adds a part. The :SID and :Formulartyp
        // in the text must have an entry of the same name in q.values. The sorting puts the
        // pupil's latest half-year first.
        TListQuery q;
        q << QStringLiteral("SELECT * FROM zeugnisse WHERE SchuelerID=:SID") << QStringLiteral("AND (Formulartyp=:Formulartyp)")
          << QStringLiteral("ORDER BY Name, Vorname, Schuljahr DESC, Halbjahr DESC");
        q.values = {{QStringLiteral("SID"), sid}, {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")}};
        PrintListPreview(q, QStringLiteral("Formular "), QString(), QStringLiteral("FR3_SchuelerbogenGS34_Gutachtenkonferenz"));
    };
    // The serial-document window over the recommendation template.
    sle.Vorschau = [](QWidget *, const QString &formular) { PrintSLEReport(formular); };
    TfrmMain::RegisterCommand(QStringLiteral("btSchulemfehlungSchueler"), [](TfrmMain &w) {
        const QList<int> ids = hauptlisteIDs(w);
        // The user gets a message only for the empty list. Without this test the current pupil's
        // ID would be negative and the window would simply not open.
        if (ids.isEmpty()) {
            ShowPlainMessage(QStringLiteral("Bitte zunächst Schüler auswählen."));
            return;
        }
        schulempfehlungZeigen(&w, &w, MainCommands::currentPupilId(w), ids);
        w.RefreshView();
    });
    // From the pupil window: the pupils of the main list when the pupil is one of them.
    TfrmSchuelerdaten::services().Schulempfehlung = [](QWidget *owner, int pid) {
        // The pupil window may be opened without a main window behind it, so null is a valid
        // outcome here and is handled in the next lines.
        const TfrmMain *main = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<TfrmMain *>(top))
                main = m;
        QList<int> ids = main ? hauptlisteIDs(*main) : QList<int>();
        // Makes sure the pupil shown is part of the list: with {4, 8} from the main window and pid
        // 5 the list becomes {5}, while pid 8 keeps {4, 8}. Otherwise the window would start on a
        // pupil outside its own list.
        if (!ids.contains(pid))
            ids = {pid};
        schulempfehlungZeigen(owner, main, pid, ids);
        return true;
    };
}
// --- end of recommendation window

// --- Pupil import: the import window with its readers and leavers dialog, and
// the quick-entry grid, reached from the pupil launchers and the import menu.
void schuelerImportVerdrahten()
{
    // Read, change and write back: the set of slots is fetched first so that entries made
    // elsewhere survive. schuelerExportVerdrahten fills other members of the same set, and
    // starting from an empty one would drop the slots set here.
    SchuelerFenster fenster = GetSchuelerFenster();
    fenster.import = [](const QString &importFile) {
        if (!dmData || !dmData->Connection())
            return;
        TfrmSchuelerImport window(*dmData->Connection(), QApplication::activeWindow());
        window.execute(importFile);
    };
    fenster.importTabelle = [](const QString &tabelle) {
        // Each slot repeats the test for the connection, because it can be called from any window
        // and not just from the menu command.
        if (!dmData || !dmData->Connection())
            return;
        TfrmSchuelerImportTabelle window(*dmData->Connection(), QApplication::activeWindow());
        window.Execute(tabelle);
    };
    SetSchuelerFenster(fenster);
    // The import works on all pupils; afterwards the lists are read again, also after a failure.
    auto importieren = [](TfrmMain &w, const std::function<void()> &importFenster) {
        // Done before the window opens, so the reload afterwards shows the pupils of all classes,
        // including those the import has just added.
        w.SetKlassenFilter(QString());
        auto neuLaden = [&w] {
            MainCommands::dataReload(w, [&w] {
                w.RefreshDBGrids();
                w.FillKlassenListen(true);
            });
        };
        // An import that breaks off may have stored some pupils already. Reloading in both paths
        // keeps the lists in step with the database, and the bare throw lets the error reach the
        // caller unchanged.
        try {
            importFenster();
        } catch (...) {
            neuLaden();
            throw;
        }
        neuLaden();
    };
    TfrmMain::RegisterCommand(QStringLiteral("pmnuImportSchuelerDaten"), [importieren](TfrmMain &w) {
        importieren(w, [] { ShowSchuelerImport(QString()); });
    });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuImportSchuelerTabelle"), [importieren](TfrmMain &w) {
        importieren(w, [] { ShowSchuelerImportTabelle(); });
    });
}
// --- end of pupil import

// --- Pupil export and photo import: the export writes the pupils the main list
// shows; the photo import changes pupils and asks for the administrator first.
void schuelerExportVerdrahten()
{
    // Starts from the set that already holds the import slots and adds two more;
    // SetSchuelerFenster then stores the whole set again.
    SchuelerFenster fenster = GetSchuelerFenster();
    fenster.exportieren = [] {
        if (!dmData || !dmData->Connection())
            return;
        const TfrmMain *main = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<TfrmMain *>(top))
                main = m;
        // The export gets exactly the pupils listed in the main window. Without a main window the
        // list is empty, and it is up to the window what it does with that.
        TfrmSchuelerExport window(*dmData->Connection(), main ? hauptlisteIDs(*main) : QList<int>(),
                                  QApplication::activeWindow());
        window.Execute();
    };
    fenster.fotoImport = [](const QString &tabelle) {
        // The checks stand in the slot and not only in the menu command, so they hold for each
        // caller of fotoImport. The order is connection, administrator, write protection.
        if (!dmData || !dmData->Connection() || !MainCommands::adminGate() || MainCommands::readOnlyStop())
            return;
        TfrmImportFotosSchueler window(*dmData->Connection(), QApplication::activeWindow());
        window.execute(tabelle);
    };
    SetSchuelerFenster(fenster);
    TfrmMain::RegisterCommand(QStringLiteral("pmnuExpotSchuelerdaten"), [](TfrmMain &) { ShowSchuelerExport(); });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuImportSchuelerFotos"), [](TfrmMain &w) {
        // The filter is lifted and the lists are reloaded even if the slot stops at one of its
        // checks, since ShowFotoImport reports nothing back here.
        w.SetKlassenFilter(QString());
        ShowFotoImport();
        MainCommands::dataReload(w, [&w] {
            w.RefreshDBGrids();
            w.FillKlassenListen(true);
        });
    });
}
// --- end of pupil export and photo import

// --- Grade import: the main window's two import commands and the grade
// collection's tools open the import window (the second preselects grade-book files).
bool zeugnisdatenImportieren(QWidget *owner, const QString &importFile)
{
    // false covers two cases, no open school and a window that reports no import; the menu
    // commands refresh the grids only on true.
    if (!dmData || !dmData->Connection())
        return false;
    // A caller without a window of its own may pass null; the active window then becomes the
    // parent.
    TfrmImportZeugnisdaten window(*dmData->Connection(), owner ? owner : QApplication::activeWindow());
    return window.execute(importFile);
}

void notenimportVerdrahten()
{
    TfrmNotensammlung::services().ZeugnisdatenImport = [](QWidget *owner) {
        // What is passed is only an extension and not a path. The result is ignored, because the
        // grade collection does not show the main window's grids.
        zeugnisdatenImportieren(owner, QStringLiteral(".ZLSNB"));
    };
    TfrmMain::RegisterCommand(QStringLiteral("pmnuImportZeugnisdaten"), [](TfrmMain &w) {
        // && makes the gate a condition for opening the window at all, and the refresh depends on
        // both.
        if (MainCommands::adminGate() && zeugnisdatenImportieren(&w, QString()))
            w.RefreshDBGrids();
    });
    TfrmMain::RegisterCommand(QStringLiteral("pmnuImportNotenbuchdateien"), [](TfrmMain &w) {
        if (MainCommands::adminGate() && zeugnisdatenImportieren(&w, QStringLiteral(".ZLSNB")))
            w.RefreshDBGrids();
    });
}
// --- end of grade import

// --- Word processor: letters per pupil from the main window, the pupil window and the
// documents; the serial forms of the recommendation lists.
// The main window's pupil list, whose cursor follows the pupil of the word processor.
WPPupilTable mainPupilTable()
{
    // An empty table is a valid answer: it is returned when there is no main window or no pupil
    // model, and then follow is not set either, so users of the table must test it before calling.
    WPPupilTable table;
    TfrmMain *w = nullptr;
    // w is assigned in the condition itself, so each further widget would overwrite it, with null
    // if it is not a main window. The break keeps the one found.
    for (QWidget *top : QApplication::topLevelWidgets())
        if ((w = qobject_cast<TfrmMain *>(top)))
            break;
    if (!w || !w->SchuelerModel())
        return table;
    const TRecordGridModel *m = w->SchuelerModel();
    QTableView *grid = w->findChild<QTableView *>(QStringLiteral("dbgDaten"));
    for (int row = 0; row < m->rowCount(); ++row)
        table.ids << m->idAt(row);
    // Without a current cell the table starts on row 0, the same choice gridRow makes for the
    // deletion centre.
    table.row = grid && grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    // follow is called later, when the main window may already be closed. QPointer then turns
    // null, which a plain pointer would not.
    QPointer<TfrmMain> window(w);
    table.follow = [window, grid](int id) {
        // -1 covers a closed window, a missing model and a pupil who is not in the list. The grid
        // is a child of the window, so it may be touched only when this line has found a row.
        const int row = window && window->SchuelerModel() ? window->SchuelerModel()->rowOfId(id) : -1;
        // Keeps the column the user was in. An invalid current index has column -1, which qMax
        // raises to 0 so that the new index is valid.
        if (grid && row >= 0)
            grid->setCurrentIndex(grid->model()->index(row, qMax(0, grid->currentIndex().column())));
    };
    return table;
}

void textverarbeitungVerdrahten()
{
    // The address of the function is stored, not its result, so the list is read anew whenever a
    // word-processor window asks for it.
    TfrmWPDBText::services().PupilTable = &mainPupilTable;
    TfrmSTextReport::services().PupilTable = &mainPupilTable;
    TfrmSTextReport::services().Einstellungen = [](QWidget *owner) { OpenEinstellungen(owner, QStringLiteral("SLE")); };
    TfrmMain::RegisterCommand(QStringLiteral("btText"), [](TfrmMain &w) {
        const TRecordGridModel *m = w.SchuelerModel();
        // The collection is needed too, although the message speaks only of pupils: without
        // gDokumente the command ends in the same way.
        if (!gDokumente || !m || m->rowCount() == 0) {
            ShowMessageDialog(&w, QStringLiteral("Textverarbeitung starten"),
                              QStringLiteral("Bitte zunächst Schüler auswählen."), QStringLiteral("W"));
            return;
        }
        // The -1 says that no existing document is meant, so a new letter is begun for the current
        // pupil.
        OpenWPDBText(&w, MainCommands::currentPupilId(w), -1, QString(), false);
        w.RefreshView();
    });
    TfrmSchuelerdaten::services().BriefBericht = [](QWidget *owner, int pid) {
        // The result tells the pupil window whether the word processor was opened at all.
        if (!gDokumente || pid < 0)
            return false;
        OpenWPDBText(owner, pid, -1, QString(), true);
        return true;
    };
    // Unlike the other slots this one belongs to the collection object itself, so gDokumente has
    // to exist when the wiring runs. If it does not, the slot stays unset.
    if (gDokumente)
        gDokumente->OpenWPDBText = [](QWidget *owner, int docId) {
            // Only the document's ID is known here; the pupil it belongs to is read from the
            // stored entry.
            const int pid = gDokumente->ADokument_Load(docId).PID;
            OpenWPDBText(owner, pid, docId, QString(), true);
            return true;
        };
    FormularPrintServices().SLEReport = [](const QString &path) {
        if (!dmData || !dmData->Connection())
            return;
        TfrmSTextReport window(*dmData->Connection(), QApplication::activeWindow());
        window.execute(path, 0);
    };
}
// --- end of word processor
} // namespace

// Fills the slots the data module calls while it opens or closes a school, so it has to run before
// the first opening. It works only on the object passed in and does not need dmData.
void WireDataModule(TdmData &data)
{
    // Steps of the opening that live in the settings and school-data units.
    data.LoadDBSettings = LoadDBSettings;
    data.CreateVorlagenOrdner = [] { CreateVorlagenOrdner(); };
    data.LoadSchuldaten = &SchuldatenBeimOeffnen;
    // The backup window, the backup offer at closing and the template download.
    data.BackupWindow = [] { return ZLRunBackupWindow(); };
    data.AutoBackupDialog = [] { return RunBackupDialog(); };
    data.TemplateDownload = [] {
        // Has no parent, because the slot passes none; the window stands on its own.
        TfrmDownloadFormulare window;
        window.execute();
    };
    // The document-template chooser installs new templates in the update window.
    VorlagenAuswahlDienste().FormulareInstallieren = [](QWidget *owner) {
        TfrmUpdates window(owner);
        window.execute();
    };

    // Documents: the collection is set up at every opening of a school database.
    data.SetupDokumente = [] {
        // The slots for documents, templates and text modules follow one pattern: the global is
        // tested at each opening, so a collection that was not created is skipped and the opening
        // goes on.
        if (gDokumente)
            gDokumente->Setup();
    };
    // The template collection: bound at every opening of a school database.
    data.SetupFormulare = [] {
        if (gFormularsammlung)
            gFormularsammlung->Setup();
    };
    // Text modules: the store is set up at every opening of a school database.
    data.SetupTextbausteine = [] {
        if (gTextbausteine)
            gTextbausteine->Setup();
    };
    data.MusterZeugnisse = [](db::Connection &c) {
        gProg->ShowWaitInfo(QStringLiteral("Die Musterzeugnisse werden angelegt ..."));
        // The guard hides the message on leaving the function, also when creating the sample cards
        // throws. A plain call at the end would be skipped then and the message would stay on
        // screen.
        const auto hide = qScopeGuard([] { gProg->HideWaitInfo(); });
        MusterZeugnisseAnlegen(c);
    };
}

// Declared ahead because WireProgram calls it before its definition, which stands next to the
// table it works on.
void schutzVerdrahten();

// Wires everything that needs the data module, in three stages: slots of the windows and lists,
// registration of the commands, and the checks put around them. Without a data module it does
// nothing, so it must run after that has been created.
void WireProgram()
{
    if (!dmData)
        return;
    TdmData &data = *dmData;
    // Set only when the slot is still empty, so a check that was put there earlier is kept.
    if (!data.DatencheckSchueler)
        data.DatencheckSchueler = [](db::Params &row) { DBDatencheckSchueler(row); };

    // Choosing and creating a school.
    data.DBChooser = [](const QString &dataDir) {
        TfrmDBSelect chooser(QApplication::activeWindow());
        // The folder must be set before execute, which runs the dialog on it.
        chooser.FDBDirLokal = dataDir;
        return chooser.execute();
    };
    data.NewDBDialog = [](const QString &proposed, TdmData::NewDBChoice &choice) {
        TfrmDBNew dialog(QApplication::activeWindow());
        // On cancel the function returns before it writes to choice, so the caller's values stay
        // as they were; they are valid only together with true.
        if (!dialog.execute(proposed))
            return false;
        choice.Name = dialog.Name();
        choice.Bundesland = dialog.Bundesland();
        choice.Musterformulare = dialog.Musterformulare();
        return true;
    };

    // The pupil window writes its rows itself: the data module's check applies.
    TfrmSchuelerdaten::services().Datencheck = [](db::Params &row) {
        // Goes through the data module at each call instead of copying its function here, so the
        // pupil window uses whatever check is set there at that moment.
        if (dmData && dmData->DatencheckSchueler)
            dmData->DatencheckSchueler(row);
    };

    // Report cards: creation, the template chooser and the preview of stored cards.
    TfrmSchuelerdaten::services().ZeugnisseAnlegen = [](QWidget *owner, const QString &klasse) {
        if (!dmData || !dmData->Connection())
            return false;
        TfrmZeugnisseAnlegen window(*dmData->Connection(), owner);
        // Passes the window's result on to the pupil window, which gets false as well when no
        // school is open.
        return window.Execute(klasse);
    };
    TfrmDLGFaecher::TemplateChooser = [](QWidget *owner) {
        return ZeugnisformularAuswaehlen(owner, gProg ? gProg->TemplateDir() : QString(), zeugnisKategorie(), QString());
    };
    ZeugnisPreviewWindow() = [](const QString &titel, const QString &aufdruck, const QByteArray &document, int zid) {
        TfrmPreviewZeugnis preview(QApplication::activeWindow());
        // The scale belongs to the stored card and is looked up by its ID. It has to be set before
        // Execute builds the preview; without a connection the preview keeps its own default.
        if (dmData && dmData->Connection())
            preview.FSkala = SkalaDerKarte(*dmData->Connection(), zid);
        preview.Execute(titel, QString(), QString::fromUtf8(document), aufdruck);
    };

    // Printing and PDF of report cards: all cards of one pupil from the pupil window.
    TfrmSchuelerdaten::services().PDFAlleZeugnisse = [](QWidget *owner, int pid) {
        if (!dmData || !dmData->Connection())
            return;
        TfrmPrintZeugnis window(*dmData->Connection(), owner);
        window.PDFAlleZeugnisseSchueler(pid);
    };
    // The print dialog opened without a class starts on the class the main window shows,
    // else on its current card's.
    TfrmPrintZeugnis::GezeigteKlasse() = hauptfensterKlasse;
    TfrmPrintZeugnis::AktuellesZeugnis() = []() -> int {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // main is null for top-level widgets of other kinds, and then grid is null too, so the
            // single test on grid below covers both.
            auto *main = qobject_cast<TfrmMain *>(top);
            const auto *grid = main ? main->findChild<QTableView *>(QStringLiteral("dbgZeugnisse")) : nullptr;
            // Needs a real current row. Unlike gridRow there is no fallback to the first row:
            // without a choice the result is -1, and the dialog is not started on a card nobody
            // picked.
            if (grid && grid->currentIndex().isValid())
                return main->ZeugnisModel()->idAt(grid->currentIndex().row());
        }
        return -1;
    };
    // The list of leaving certificates goes through the list preview.
    AbschluesseListenVorschau() = [](QWidget *owner, const QString &titel, report::DataSource *zeilen, const QString &vorlage) {
        // The rows come in through the pointer zeilen and the preview object ends with this call,
        // so the data source has to stay alive only until execute returns.
        TfrmPreviewFR preview(owner);
        preview.execute(titel, QString(), zeilen, vorlage);
    };
    // Text modules: the picker reaches the table editor and the list print.
    TfrmTBSelectZeugnis::TableEditor() = [] {
        if (gTextbausteine)
            gTextbausteine->ShowTBTable(nullptr);
    };
    TfrmTBSelectZeugnis::ListPrint() = [] {
        if (gTextbausteine)
            gTextbausteine->PrintTBListe();
    };

    // --- Grade collection: the teachers' window reaches the transfer into report cards.
    TfrmNotensammlung::services().InZeugnisse = [](QWidget *owner) {
        if (!dmData || !dmData->Connection())
            return;
        // Tested here because the teachers' window is not a command of the main window and so is
        // not covered by the wrapping in schutzVerdrahten.
        if (gProg && gProg->ReadOnly) {
            ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
            return;
        }
        TfrmNotensammlungInZeugnisse window(*dmData->Connection(), owner);
        window.Execute(QString());
    };
    // The grade collection hands a teacher's grades on: pupils and grades ticked,
    // report cards and school data not.
    TfrmNotensammlung::services().Datenaustausch = [](QWidget *owner, const QString &lehrer, const QString &fachKZ) {
        // The password question stands last in the chain, so it is asked only when a school is
        // open and gProg exists.
        if (!dmData || !dmData->Connection() || !gProg || !gProg->CheckPWAdmin())
            return;
        TfrmDatenaustausch window(*dmData->Connection(), owner);
        // The window's own controls are preset before execute, so the user sees these choices and
        // can still change them.
        window.eErstellername->setText(lehrer);
        window.cbSchuelerdaten->setChecked(true);
        window.cbEinzelnoten->setChecked(true);
        window.cbEinzelnotenNotensammlung->setChecked(true);
        window.cbZeugnisse->setChecked(false);
        window.cbSchuldaten->setChecked(false);
        window.execute(fachKZ);
    };
    TfrmNotensammlung::services().EintragAlleText = [](QWidget *owner, const QString &fachKZ, const QString &klasse,
                                                       int sort) {
        if (!dmData || !dmData->Connection())
            return;
        // Subject, class and sort order are passed through unchanged, so the entry window opens on
        // the view the teacher had in the grade collection.
        TfrmNotensammlungEintragAlleText window(*dmData->Connection(), owner);
        window.Execute(fachKZ, klasse, sort);
    };
    TfrmImportNotensammlungEinzelnoten::Ergebnisfenster() = [](QWidget *owner, const QString &meldung,
                                                               const QStringList &protokoll) {
        // The import reports through this slot instead of opening the message window itself.
        TfrmImportMessage::Execute(owner, meldung, protokoll);
    };
    // --- end of grade collection

    // --- Absences: the pupil window's new row.
    TfrmSchuelerdaten::services().FehlzeitNeu = [](QWidget *owner, int pid, const QDate &von, const QDate &bis) {
        if (!dmData || !dmData->Connection())
            return false;
        TfrmFehlzeiten window(*dmData->Connection(), owner);
        // The result tells the pupil window whether a row was entered; without an open school it
        // is false.
        return window.execute(pid, von, bis);
    };
    TfrmUebersichtschulempfehlungen::services().Einstellungen = [](QWidget *owner) {
        OpenEinstellungen(owner, QStringLiteral("SLE"));
    };
    // --- end of absences

    // --- Lists: the list functions reach the windows they print from, and every
    // window prints its lists through them.
    listenVerdrahten();
    // --- end of lists

    RegisterMainCommands();
    // From here on the functions only add commands and slots of their own area, after the general
    // commands have been registered. Their order among each other does not matter, but all of them
    // have to come before the last call.
    zeugnisfensterVerdrahten();
    versetzungVerdrahten();
    dokumenteVerdrahten();
    konferenzVerdrahten();
    schuelerImportVerdrahten();
    schuelerExportVerdrahten();
    formulareditorVerdrahten();
    zeugnisdateienVerdrahten();
    kv4ImportVerdrahten();
    textverarbeitungVerdrahten();
    notenimportVerdrahten();
    notenexportVerdrahten();
    // Has to stay last. It wraps what is registered by now; a command registered after it under
    // one of the listed names would replace the wrapper and run without the checks.
    schutzVerdrahten();
}

// Commands that change the school or hand its data out pass the administrator
// gate first; those that only write into the school also stop on a read-only
// database. Wrapping the registered commands keeps the rule in one table, whatever
// window each command opens.
void schutzVerdrahten()
{
    using namespace MainCommands;
    // One entry per command: its registered name and whether a read-only database stops it as
    // well. The administrator gate applies to all entries, so it needs no flag.
    struct Schutz {
        const char *name;
        bool schreibgeschuetztStopp;
    };
    // The flag follows what a command does and not its name: pmnuExportZeugnisseInNotensammlung is
    // called an export but writes grades into the school, so it is set to true. A new command that
    // writes to the database or hands data out needs a line here.
    static const Schutz geschuetzt[] = {
        // Export menu and data exchange: the data leaves the school.
        {"pmnuExpotSchuelerdaten", false},
        {"pmnuExportZeugnisdaten", false},
        {"pmnuExportZeugnisseSchueler", false},
        {"pmnuExportTextbausteine", false},
        {"pmnuExportFormularsammlung", false},
        {"pmnuExportZeugnisdatei", false},
        {"pmnuExportZLSNotenbuchdatei", false},
        {"pmnuDatenaustauschdateiExport", false},
        {"btDatenaustausch", false},
        {"btDatenaustauschZeugnis", false},
        {"btUSBStickprogramm", false},
        {"pmnuImportZeugnisdatei", false},
        // Import menu: data comes into the school.
        {"pmnuExportZeugnisseInNotensammlung", true},
        {"pmnuImportSchuelerDaten", true},
        {"pmnuImportSchuelerTabelle", true},
        {"pmnuImportSchuelerFotos", true},
        {"pmnuImportZeugnisdaten", true},
        {"pmnuImportNotenbuchdateien", true},
        {"pmnuImportEinzelnotenTabelle", true},
        {"pmnuImportKV4", true},
        {"pmnuImportTextbausteine", false},
        {"pmnuImportFormulare", true},
        {"pmnuEigeneFormulareImport", true},
        {"pmnuImportNotensammlungInZeugnisse", true},
        {"pmnuZeugnisseNotensammlungEinlesen", true},
        {"mnuDatenaustauschdateiImport", true},
    };
    // Replaces each listed command with one that runs the checks and then the old command,
    // registered under the same name.
    for (const Schutz &s : geschuetzt) {
        const QString name = QLatin1String(s.name);
        // Fetched before the new registration below, which takes over the name; afterwards the
        // original could no longer be looked up.
        TfrmMain::Command inner = TfrmMain::CommandOf(name);
        // Names in the table without a registered command are passed over. So a misspelt name has
        // no effect and gives no message either.
        if (!inner)
            continue;
        // Both values are captured by copy, because the wrapper lives on after this loop has moved
        // to the next entry.
        TfrmMain::RegisterCommand(name, [inner, stopp = s.schreibgeschuetztStopp](TfrmMain &w) {
            // The stop is asked only after the gate has been passed, and only for entries that
            // have the flag. Some handlers, such as the one for pmnuImportKV4, make the same
            // checks themselves.
            if (!adminGate() || (stopp && readOnlyStop()))
                return;
            inner(w);
        });
    }
}

// Registers the commands whose handlers need little more than one call or one window. Names that
// appear together are menu entries and buttons that do the same. It must run before
// schutzVerdrahten, which looks several of these names up again.
void RegisterMainCommands()
{
    using namespace MainCommands;
    using W = TfrmMain;
    // Puts one handler under several names. The names are registered separately, so each of them
    // can be wrapped or replaced on its own later.
    auto reg = [](std::initializer_list<const char *> names, const TfrmMain::Command &command) {
        for (const char *name : names)
            TfrmMain::RegisterCommand(QLatin1String(name), command);
    };

    // School, templates, exchange, help.
    reg({"acBackup"}, [](W &w) { w.acBackupExecute(); });
    reg({"acSchuldaten", "btSchuldaten"}, acSchuldatenExecute);
    reg({"pmnuZeugnisDruckeinstellungen"}, pmnuZeugnisDruckeinstellungenClick);
    reg({"pmnuEigeneFormulareExport", "pmnuExportFormularsammlung"}, pmnuEigeneFormulareExportClick);
    reg({"pmnuEigeneFormulareImport", "pmnuImportFormulare"}, pmnuEigeneFormulareImportClick);
    reg({"pmnuFormulareBearbeitenOrdner"}, [](W &) { ZLOpenTemplateFolder(); });
    reg({"pmnuFormulareLoeschen"}, pmnuFormulareLoeschenClick);
    reg({"pmnuZLSFormularservice"},
        [](W &) { ShowRTFMessage(QStringLiteral("RFT_InfoZLSFormularservice"), QStringLiteral(" Hilfe")); });
    reg({"pmnuFormulareInstallieren"}, pmnuFormulareInstallierenClick);
    reg({"pmnuImportKV6"}, pmnuImportKV6Click);
    reg({"btSchuleHilfe"}, [](W &w) {
        thenRefresh(w, [] {
            ShowRTFMessage(QStringLiteral("RFT_InfoProgrammuebersicht"), QStringLiteral(" Hilfe"));
        });
    });
    reg({"AdvToolBarButton7"}, [](W &) { gProg->ShowProgInfo(QString()); });
    reg({"pmnuZLSInternetseite"}, [](W &) { startUrl(QString::fromLatin1(kvversion::MakerWebUrl)); });
    reg({"pmnuZLSHilfeseite"}, [](W &) { startUrl(ZLHelpSiteUrl()); });
    reg({"pmnuAnleitung"}, [](W &) { startUrl(ZLManualUrl()); });
    reg({"pmnuZusatzformulare"}, [](W &) { startUrl(ZLFormsPageUrl()); });
    reg({"pmnuHilfeMusterdaten"}, [](W &w) { w.pmnuHilfeMusterdatenClick(); });
    reg({"btFernwartung"}, btFernwartungClick);
    reg({"btUpdates"}, btUpdatesClick);
    reg({"AdvToolBarButton9"}, [](W &) { gProg->CreateDesktopIcon(); });

    // Data exchange within the school: writing and reading change the whole
    // school, so every entry passes the administrator gate.
    auto datenaustausch = [](W &w, bool einlesen) {
        // Connection first, then the gate. Filter, window and reload follow only when both have
        // passed, so a refused user keeps the class filter that was set.
        if (!dmData || !dmData->Connection() || !adminGate())
            return;
        w.SetKlassenFilter(QString());
        thenRefresh(w, [&w, einlesen] {
            TfrmDatenaustausch window(*dmData->Connection(), &w);
            // Writing and reading are two pages of one window; the flag picks the page, and it has
            // to be picked before execute shows the window.
            window.pgc->setCurrentWidget(einlesen ? window.tbsImport : window.tbsExport);
            window.execute(QString());
        });
        // Done for both directions, since the user can change the page inside the window. The
        // school's data is read again before the class and card lists, because an exchange file
        // may have changed it.
        dataReload(w, [&w] {
            w.RefreshDBGrids();
            LoadSchuldaten();
            w.FillKlassenListen(true);
            w.ListZeugnisse();
        });
    };
    // The helper is captured by copy, as the commands are called long after this function has
    // returned.
    reg({"btDatenaustausch", "btDatenaustauschZeugnis", "pmnuDatenaustauschdateiExport"},
        [datenaustausch](W &w) { datenaustausch(w, false); });
    reg({"mnuDatenaustauschdateiImport"}, [datenaustausch](W &w) { datenaustausch(w, true); });

    // Text modules.
    reg({"btTextbausteine", "btTextbausteineZeugnis"}, [](W &w) {
        // The store is tested first, so the password is asked only when there is something to
        // open.
        if (!gTextbausteine || !gProg->CheckPWAdmin())
            return;
        thenRefresh(w, [&w] { gTextbausteine->ShowTBTable(&w); });
    });
    reg({"pmnuExportTextbausteine"}, [](W &w) {
        if (gTextbausteine)
            gTextbausteine->ExportFile(&w);
    });
    reg({"pmnuImportTextbausteine"}, [](W &w) {
        if (!gTextbausteine)
            return;
        // Static, so the folder of the last import is offered again until the program ends. It is
        // empty for the first import.
        static QString folder;
        const QString file = ui::Presenter::instance().openFileName(
            &w, {QStringLiteral("Textbausteindatei importieren"), folder, TBImportFilter()});
        // A cancelled dialog gives an empty name; the remembered folder is then left as it was.
        if (file.isEmpty())
            return;
        folder = QFileInfo(file).absolutePath();
        gTextbausteine->ImportFile(file, &w);
    });

    // Pupils.
    reg({"acDatenblatt", "btSchuelerdaten"}, acDatenblattExecute);
    reg({"btSuchen"}, btSuchenClick);
    // Opens the same pupil window as the data-sheet command does, but directly on its absence
    // page.
    reg({"btSchuelerFehlzeiten"},
        [](W &w) { openPupilWindow(w, currentPupilId(w), TfrmSchuelerdaten::Fehlzeiten, false); });
    reg({"btGruppen"}, btGruppenClick);
    reg({"pmnuCHSchuelerdaten"}, pmnuCHSchuelerdatenClick);

    // Marks and locks of the grid menu and the change menu.
    reg({"pmnuPrintMarkSet"}, pmnuPrintMarkSetClick);
    reg({"pmnuSchuelerLock", "pmnuCHSchuelerLock"}, pmnuSchuelerLockClick);
    // The two flags of lockAll can be read from the four entries: the first is false for pupils
    // and true for report cards, the second is true to lock and false to unlock.
    reg({"pmnuSchuelerLockAll", "pmnuCHSchuelerLockAll"}, [](W &w) { lockAll(w, false, true); });
    reg({"pmnuSchuelerUnlockAll", "pmnuCHSchuelerUnlockAll"}, [](W &w) { lockAll(w, false, false); });
    reg({"pmnuZLock", "pmnuCHZLock"}, pmnuZLockClick);
    reg({"pmnuZLockAll", "pmnuCHZLockAll"}, [](W &w) { lockAll(w, true, true); });
    reg({"pmnuZUnlockAll", "pmnuCHZUnlockAll"}, [](W &w) { lockAll(w, true, false); });
    reg({"pmnuZeugnisseUpdateSNR"}, pmnuZeugnisseUpdateSNRClick);
    reg({"pmnuZeugnisChangeSID"}, pmnuZeugnisChangeSIDClick);

    // Report cards.
    reg({"btZeugnisNeuKlasse"}, btZeugnisNeuKlasseClick);
    reg({"pmnuZeugnisformularWechseln"}, [](W &w) {
        ShowMessageDialog(
            &w, QStringLiteral("Zeugnisformular nachträglich wechseln"),
            QStringLiteral(
                "Das Zeugnisformular wird immer beim Anlegen der Zeugnisse für das aktuelle Halbjahr festgelegt "
                "und bleibt dann genau in dieser Form gespeichert.<BR><BR>Da bei ZLS Klarventa die Zeugnisse "
                "direkt am Bildschirm in die Formulare hineingeschrieben werden, ist das Anlegen der Zeugnisse "
                "mit Formularauswahl ein entscheidender Vorgang <B>vor</B> den Zeugnisschreiben. Dabei sollte "
                "möglichst gleich das richtige Formular ausgewählt werden.<BR><BR>Wenn Sie das Formular von "
                "bereits angelegten Zeugnissen nachträglich wechseln möchten, müssen Sie die betreffenden "
                "Zeugnisse noch einmal neu anlegen (Zeugnisse>Neu) und dabei das richtige Formular auswählen."),
            QStringLiteral("I"));
        // The message only explains; the creation of new cards follows in any case and makes its
        // own checks, since changing a template means creating the card again.
        btZeugnisNeuKlasseClick(w);
    });
    // Report cards: the bulk tools on the report-card class choice.
    reg({"tbsZeugnisdatenAlle"}, [](W &w) {
        // false leaves the administrator gate out, so teachers can enter texts as well, but a
        // read-only database still stops the tool. The list is read again afterwards even when the
        // tool did not open.
        zeugnisWerkzeug<TfrmEintragAlleText>(w, false, [&w](TfrmEintragAlleText &t) { t.Execute(zeugnisKlasse(w), true); });
        w.ListZeugnisse();
    });
    reg({"pmnuCHZeugnisse"}, [](W &w) {
        // true asks for the administrator, as this tool changes the cards of a whole class choice.
        // The class is read when the tool starts, not when the command is registered.
        zeugnisWerkzeug<TfrmZeugnisseAendern>(w, true, [&w](TfrmZeugnisseAendern &t) { t.Execute(zeugnisKlasse(w)); });
    });
    reg({"btLernmittel"}, [](W &w) {
        // The button's name does not tell what it opens: it shows the overview of leaving
        // certificates. It only needs a connection and has no gate.
        if (!dmData || !dmData->Connection())
            return;
        MainCommands::thenRefresh(w, [&w] {
            TfrmUebersichtAbschluesse window(*dmData->Connection(), &w);
            window.execute();
        });
    });
    reg({"pmnuZeugnisChangeHJ"}, [](W &w) {
        zeugnisWerkzeug<TfrmZeugnisseHJVerschieben>(w, true, [&w](TfrmZeugnisseHJVerschieben &t) {
            // The lists are rebuilt only when Execute reports that cards were moved; a move
            // changes which cards belong to the half-year shown.
            if (t.Execute(zeugnisKlasse(w))) {
                w.FillKlassenListen(true);
                w.ListZeugnisse();
            }
        });
    });


    // --- Grade collection
    auto connection = []() -> db::Connection * { return dmData ? dmData->Connection() : nullptr; };
    reg({"btNotensammlung"}, [connection](W &w) {
        db::Connection *c = connection();
        // The setting that switches the grade collection off also switches off the transfer in
        // both directions, which is why the two commands below test it too.
        if (!c || DatabaseSettings.NotensammlungAUS)
            return;
        thenRefresh(w, [&w, c] {
            TfrmNotensammlung window(*c, &w);
            // The window takes the place and size of the main window and so covers it.
            window.setGeometry(w.geometry());
            window.execute();
            // Runs while the grade collection's window object still exists, but after its execute
            // has returned, so changes made there show up in the grids.
            w.RefreshDBGrids();
        });
    });
    reg({"pmnuZeugnisseNotensammlungEinlesen", "pmnuImportNotensammlungInZeugnisse"}, [connection](W &w) {
        db::Connection *c = connection();
        if (!c || DatabaseSettings.NotensammlungAUS || !adminGate() || readOnlyStop())
            return;
        // The combo box may be missing; the window then gets an empty class name instead of the
        // report-card page's choice.
        auto *klasse = w.findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
        thenRefresh(w, [&w, c, klasse] {
            TfrmNotensammlungInZeugnisse window(*c, &w);
            window.Execute(klasse ? klasse->currentText() : QString());
        });
    });
    reg({"pmnuExportZeugnisseInNotensammlung"}, [connection](W &w) {
        db::Connection *c = connection();
        // The silent tests come first and those that speak to the user last, so nobody is asked
        // for rights to a function that is switched off.
        if (!c || DatabaseSettings.NotensammlungAUS || !adminGate() || readOnlyStop())
            return;
        TfrmZeugnisseInNotensammlung window(*c, &w);
        window.Execute(QString());
    });
    reg({"pmnuImportEinzelnotenTabelle"}, [connection](W &w) {
        db::Connection *c = connection();
        if (!c || !adminGate() || readOnlyStop())
            return;
        // This command does not test the setting that switches the grade collection off; neither
        // does the renaming of subjects below.
        TfrmImportNotensammlungEinzelnoten window(*c, &w);
        window.Execute();
    });
    reg({"pmnuNotensammlungFachUmbenennen"}, [connection](W &w) {
        db::Connection *c = connection();
        if (!c || !adminGate() || readOnlyStop())
            return;
        TfrmFachUmbenennen window(*c, &w);
        window.Execute(QString());
    });
    // --- end of grade collection

    // Grade table.
    reg({"btZensurentabelle", "acZensuren"}, acZensurenExecute);

    // --- Absences, recommendations, statistics
    reg({"btFehlzeiten"}, [connection](W &w) {
        db::Connection *c = connection();
        if (!c)
            return;
        // c is captured by copy, as a pointer; it was tested just before and is used only while
        // this call runs.
        thenRefresh(w, [&w, c] {
            TfrmUebersichtFehlzeiten window(*c, &w);
            window.execute();
        });
    });
    reg({"btSchulempfehlung"}, [connection](W &w) {
        db::Connection *c = connection();
        if (!c)
            return;
        thenRefresh(w, [&w, c] {
            TfrmUebersichtschulempfehlungen window(*c, &w);
            window.execute();
        });
    });
    // Called from here and not from WireProgram like the other wiring functions; it sets slots as
    // well as its own command.
    schulempfehlungVerdrahten();
    reg({"btStatistik"}, [connection](W &w) {
        db::Connection *c = connection();
        if (!c)
            return;
        TfrmStatistik window(*c, &w);
        // Shifts the window 50 pixels from the main window's corner: a corner at (200, 100) puts
        // it at (250, 150), so the main window stays visible behind it.
        window.move(w.geometry().topLeft() + QPoint(50, 50));
        window.execute();
    });
    // --- end of absences, recommendations, statistics
}
