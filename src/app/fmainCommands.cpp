/*
 * Carries out the commands behind the main window's ribbon, menus and sheets, and keeps the
 * registry that ties a control's name to its function. bindCommand connects a control to
 * runCommand, which looks the name up and calls the function with the window. Many commands that
 * change data pass adminGate and readOnlyStop first, act on the row or class on display, then
 * reload the grids and refresh the view. Commands that need the database closed run
 * closeDatabaseViews, then FLink->close(), then their own work. Failures are mostly passed on
 * after the wait display is taken back and the view is refreshed.
 */
#include "app/fmainCommands.h"

#include "app/fDownloadFormulare.h"
#include "app/fEinstellungen.h"
#include "app/fHilfeFernwartung.h"
#include "app/fUpdates.h"
#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDirBackupZIP.h"
#include "core/fZLRTFMessageWPT.h"
#include "core/zlWeb.h"
#include "platform/formats/Zip.h"
#include "platform/ui/GridDelegates.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Ribbon.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/fGruppen.h"
#include "records/fSchueler_Suchen.h"
#include "records/fSchuelerdaten.h"
#include "records/fSchuelerdatenUpdate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTableView>

namespace MainCommands {

// Also false while gProg does not exist, so a gated command cannot run without the program object.
bool adminGate()
{
    return gProg && gProg->CheckPWAdmin();
}

// True when the command must stop: the database cannot be changed.
bool readOnlyStop()
{
    // Callers write !adminGate() || readOnlyStop(), in this order: the short circuit keeps the
    // message below from appearing when the gate has already refused.
    if (!gProg || !gProg->ReadOnly)
        return false;
    ShowPlainMessage(
        QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
    return true;
}

// The wait window around the reload steps; the view is refreshed also when a step fails.
void dataReload(TfrmMain &w, const std::function<void()> &steps)
{
    // steps runs before this function returns, so the callers' lambdas may capture their locals by
    // reference. The wait window is hidden before the view is refreshed, on both ways out.
    gProg->ShowWaitInfo(QStringLiteral("Daten aktualisieren"));
    try {
        steps();
    } catch (...) {
        gProg->HideWaitInfo();
        w.RefreshView();
        throw;
    }
    gProg->HideWaitInfo();
    w.RefreshView();
}

// Returns the text and not the index, so the special entries "<Alle>" and "<M>" arrive as they
// stand. A box that does not exist gives an empty string.
QString choiceText(const TfrmMain &w, const char *name)
{
    auto *box = w.findChild<QComboBox *>(QLatin1String(name));
    return box ? box->currentText() : QString();
}

// The grid is a private member of the window, so the functions here find it by its object name.
QTableView *pupilGrid(const TfrmMain &w)
{
    return w.findChild<QTableView *>(QStringLiteral("dbgDaten"));
}

// The current pupil's ID; -1 (a new pupil) when the list is empty.
int currentPupilId(const TfrmMain &w)
{
    const TRecordGridModel *m = w.SchuelerModel();
    // The empty list has to be dealt with first, because the fallback below reads row 0. With
    // pupils 7, 12 and 15 listed and no current row, row() is -1 and the result is 7.
    if (m->rowCount() == 0)
        return -1;
    const int row = pupilGrid(w)->currentIndex().row();
    return m->idAt(row < 0 ? 0 : row);
}

// The IDs keep the order of the list, so the pupil window gets the same sequence as the user sees.
QList<int> pupilIds(const TfrmMain &w)
{
    const TRecordGridModel *m = w.SchuelerModel();
    QList<int> ids;
    ids.reserve(m->rowCount());
    for (int row = 0; row < m->rowCount(); ++row)
        ids << m->idAt(row);
    return ids;
}

// The pupil data window over the main window's pupil list.
void openPupilWindow(TfrmMain &w, int pid, TfrmSchuelerdaten::Page page, bool reloadWhenSaved)
{
    bool saved = false;
    try {
        saved = TfrmSchuelerdaten::Execute(pid, pupilIds(w), true, page, &w);
    } catch (...) {
        // Something may have been saved before the failure, so the class lists and the view are
        // brought up to date before the exception goes on.
        w.FillKlassenListen(false);
        w.RefreshView();
        throw;
    }
    // Taken before RefreshDBGrids: after the reload the new pupil may already be in the list, and
    // the count would no longer tell that it had been empty.
    const bool wasEmpty = w.SchuelerModel()->rowCount() == 0;
    if (saved && reloadWhenSaved)
        w.RefreshDBGrids();
    w.FillKlassenListen(false);
    // A pupil added to an empty list shows under the first choice ("<Alle>").
    if (saved && reloadWhenSaved && wasEmpty) {
        auto *box = w.findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        if (box && box->count() > 0) {
            // The filter is set explicitly from the text now shown, so that the choice box and the
            // list agree.
            box->setCurrentIndex(0);
            w.SetKlassenFilter(box->currentText());
        }
    }
    w.RefreshView();
}

void acDatenblattExecute(TfrmMain &w)
{
    openPupilWindow(w, currentPupilId(w), TfrmSchuelerdaten::Hauptdaten, true);
}

void btSuchenClick(TfrmMain &w)
{
    if (w.Ribbon()->currentPage() != mainpage::Schueler)
        return;
    // The list is read again before the search, so the row looked up afterwards belongs to current
    // data.
    w.RefreshDBGrids();
    const int id = TfrmSchuelerSuchen::Execute(&w);
    // ID 0 is a valid hit; a negative ID means that no pupil was chosen, and only the view is
    // refreshed.
    if (id >= 0) {
        QTableView *grid = pupilGrid(w);
        // The pupil may lie outside the class on display. Then no row is found, the grid keeps its
        // current one, and the data window opens all the same.
        const int row = w.SchuelerModel()->rowOfId(id);
        if (row >= 0) {
            grid->setUpdatesEnabled(false);
            grid->setCurrentIndex(w.SchuelerModel()->index(row, 1));
            grid->setUpdatesEnabled(true);
        }
        // Changes made in the window show in the list, as when it is opened from the ribbon.
        openPupilWindow(w, id, TfrmSchuelerdaten::Hauptdaten, true);
        return;
    }
    w.RefreshView();
}

void pmnuCHSchuelerdatenClick(TfrmMain &w)
{
    if (!adminGate() || readOnlyStop())
        return;
    // Read before the update window opens, so the class is the one the user had in view when
    // starting the command.
    const QString klasse = choiceText(w, "cbKlasseSchueler");
    auto reload = [&w] {
        dataReload(w, [&w] {
            w.RefreshDBGrids();
            w.FillKlassenListen(false);
        });
    };
    // A failure can come after some pupils were changed, so the reload runs on this way too before
    // the exception is passed on.
    try {
        TfrmSchuelerdatenUpdate::Execute(klasse, QString(), &w);
    } catch (...) {
        reload();
        throw;
    }
    reload();
}

void btGruppenClick(TfrmMain &w)
{
    if (dmData && dmData->Connection())
        GruppenAnzeigen(&w, dmData->DB());
}

void acSchuldatenExecute(TfrmMain &w)
{
    if (!adminGate())
        return;
    // On failure only the view is refreshed and the lists keep their choices; the resets below
    // belong to a settings window that ended normally.
    try {
        OpenEinstellungen(&w, QString());
    } catch (...) {
        w.RefreshView();
        throw;
    }
    w.FillKlassenListen(true);
    // The choice goes back to its first entry before ListZeugnisse runs, since that lists the
    // cards for the class chosen here.
    if (auto *box = w.findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis")); box && box->count() > 0)
        box->setCurrentIndex(0);
    // The hint counted missing cards for the class chosen before and no longer fits.
    if (auto *hint = w.findChild<QWidget *>(QStringLiteral("pnHinweisZeugnisAnzahl")))
        hint->hide();
    w.ListZeugnisse();
    w.RefreshView();
    // The state may have been changed in the settings, so its template folder is made sure of
    // here: bundesland "Hessen" gives "Zeugnis Hessen" below the template folder.
    if (gProg && gSchule && !gProg->TemplateDir().isEmpty())
        ForceDirectoriesSafe(
            QDir(gProg->TemplateDir()).filePath(QStringLiteral("Zeugnis ") + gSchule->bundesland));
}

void pmnuZeugnisDruckeinstellungenClick(TfrmMain &w)
{
    if (!adminGate())
        return;
    thenRefresh(w, [&] { OpenEinstellungen(&w, QStringLiteral("ZEUGNISDRUCK")); });
}

// The own template collection, or the whole template folder, into a ZIP file.
void pmnuEigeneFormulareExportClick(TfrmMain &w)
{
    const int choice = ShowChoiceDialog(
        &w, QStringLiteral("Eigene Formularsammlung sichern"),
        QStringLiteral(
            "Im folgenden Schritt können Sie die eigene Formularsammlung zur Datensicherung oder zur "
            "Weitergabe der Formulare an andere Anwender in eine ZIP-Datei speichern.<BR><BR>Über "
            "\"Formularsammlung einlesen\" lassen sich daraus auf anderen Rechnern die Formulare "
            "einlesen."),
        QStringLiteral(
            "Ordner \"Eigene Zeugnisformulare\" sichern|Kompletten Formularordner sichern|Abbrechen"));
    // Answers count from 1 in the order of the button texts: 1 is the own forms, 2 the complete
    // folder, 3 "Abbrechen". Anything but 1 and 2 ends here, as does a program without a template
    // folder.
    if (choice < 1 || choice > 2 || gProg->TemplateDir().isEmpty())
        return;
    const QString name = choice == 1 ? QStringLiteral("KV7 Eigene Zeugnisformulare.zip")
                                     : QStringLiteral("KV7 Formularsammlung.zip");
    QString file = ui::Presenter::instance().saveFileName(
        &w, {QStringLiteral("Formularsammlung speichern unter..."), QDir(GetMyDocumentsDir()).filePath(name),
             QStringLiteral("ZLS Formularsammlung (*.zip)")});
    if (file.isEmpty())
        return;
    // A name typed without an ending gets one: "Formulare" becomes "Formulare.zip". A name that
    // already has an ending stays as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".zip");
    const QString templates = gProg->TemplateDir();
    // Qt keeps override cursors on a stack, so each way out below has to restore exactly once, or
    // the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gProg->ShowWaitInfo(QStringLiteral("Formulare speichern"));
    QString error;
    try {
        formats::ZipWriter zip;
        // ok runs through all the steps: after the first failure no folder is added and close is
        // not called, and the error text is read while zip still exists.
        bool ok = zip.create(file);
        zip.setComment(QStringLiteral("ZLS_Formularsammlung"));
        if (choice == 1) {
            // A folder that does not exist is passed over and is no error. The prefix keeps the
            // two folders apart inside the archive, for example "Bilder/"; the complete collection
            // below has no prefix and lies at the top level.
            for (const QString &sub : {QStringLiteral("Eigene Zeugnisformulare"), QStringLiteral("Bilder")})
                if (ok && QFileInfo(QDir(templates).filePath(sub)).isDir())
                    ok = zip.addFolder(QDir(templates).filePath(sub), sub + QLatin1Char('/')) >= 0;
        } else if (ok) {
            ok = zip.addFolder(templates, QString()) >= 0;
        }
        ok = ok && zip.close();
        if (!ok)
            error = zip.errorString();
    } catch (...) {
        gProg->HideWaitInfo();
        QApplication::restoreOverrideCursor();
        throw;
    }
    gProg->HideWaitInfo();
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        ShowMessageDialog(&w, QStringLiteral("Fehler beim Speichern der Formularsammlung"), MsgText(error),
                          QStringLiteral("W"));
}

void pmnuEigeneFormulareImportClick(TfrmMain &w)
{
    // Both notes belong to a finished import; when nothing was read in, the command ends here
    // without them.
    if (!ZLFormulareAusZIP(&w))
        return;
    ShowMessageDialog(
        &w, QStringLiteral("Formularsammlung eingelesen"),
        QStringLiteral("Die Formulare wurden aus der Formulardatei eingelesen und sollten jetzt in "
                       "der Formularsammlung des Programms erscheinen."),
        QStringLiteral("I"));
    ShowMessageDialog(
        &w, QStringLiteral("Hinweis zu Zeugnisformularen"),
        QStringLiteral(
            "Die Zeugnisformulare für das aktuelle Halbjahr werden immer beim Anlegen der Zeugnisse über "
            "\"Zeugnisse>Neue Zeugnisse anlegen\" festgelegt und bleiben danach genau in dieser Form "
            "erhalten.<BR><BR><B>Änderungen an den Formularvorlagen in der Formularsammlung oder am "
            "Zeugniskopf gelten erst für nachfolgend angelegte Zeugnisse.</B><BR><BR>Wenn Sie das Formular "
            "in "
            "bereits gespeicherten Zeugnissen nachträglich austauschen möchten, müssen Sie die Zeugnisse "
            "noch "
            "einmal neu anlegen und dabei das Feld \"Formularwechsel\" ankreuzen, um bereits eingegebene "
            "Zensuren und Texte in das geänderte Formular zu übernehmen.<BR><BR>(Kleinere nachträgliche "
            "Änderungen können Sie über die Funktion \"Zeugnisse>Ändern>Zeugnisse klassenweise ändern\" "
            "durchführen.)"),
        QStringLiteral("I"));
}

void pmnuFormulareLoeschenClick(TfrmMain &w)
{
    if (!adminGate())
        return;
    ShowMessageDialog(
        &w, QStringLiteral("Formulare löschen"),
        QStringLiteral(
            "Die Formularvorlagen für Zeugnisse und Liste werden als einzelne Dateien im \"Formularordner\" "
            "des "
            "Programms gespeichert.<br><br>Wenn Sie alte oder nicht benötigte Formulare aus der "
            "Formularsammlung entfernen möchten, können Sie den Formularordner im Windows-Explorer öffnen "
            "und "
            "die betreffenden Formulardateien löschen.<br><br>Bei Bedarf können Sie über die Updatefunktion "
            "\"Hilfe>Updates\" die aktuelle Formularsammlung neu herunterladen."),
        QStringLiteral("I"));
    const QString folder = gProg->TemplateDir();
    // The command deletes nothing itself. It makes sure the folder exists and then opens it, so
    // that the user can remove files there.
    if (!folder.isEmpty() && ForceDirectoriesSafe(folder))
        OpenFolder(folder);
}

void pmnuImportKV6Click(TfrmMain &w)
{
    ShowMessageDialog(
        &w, QStringLiteral("Daten aus ZLS Klarventa 5/6"),
        QStringLiteral(
            "Die Übernahme der kompletten Schuldatenbank aus dem Programm ZLS Klarventa 5 oder 6 ist sehr "
            "einfach über die eingebaute Datensicherungsfuntkion möglich<br><br><B>In Klarventa "
            "5/6:</B><br>Über "
            "\"Datei>Datensicherung>Sichern\" eine Sicherungsdatei (Dateiendung *.zip oder *.zlz) der "
            "Datenbank "
            "erstellen.<br><br><B>In Klarventa 7:</b><br>Über \"Datei>Datensicherung>Wiederherstellen\" die "
            "in "
            "KV6 erstellte Sicherungsdatei einlesen.<br><br>Anschließend einmal die Reparaturfunktion "
            "\"Datei>Datensicherung>Reparieren\" ausführen und über Datei>Schule auswählen\" die übernommene "
            "Datenbank öffnen<br><br>Eine ausführliche Beschreibung finden Sie in der Anleitung zu ZLS "
            "Klarventa 7<br>(Download bei ") +
            QLatin1String(kvversion::MakerWebAddress) + QLatin1Char(')'),
        QStringLiteral("I"));
}

void btUpdatesClick(TfrmMain &w)
{
    if (!adminGate())
        return;
    thenRefresh(w, [&] {
        TfrmUpdates window(&w);
        window.execute();
    });
}

void pmnuFormulareInstallierenClick(TfrmMain &w)
{
    if (!adminGate())
        return;
    TfrmUpdates window(&w);
    window.execute();
}

void btFernwartungClick(TfrmMain &w)
{
    TfrmHilfeFernwartung window(&w);
    window.execute();
}

void startUrl(const QString &url)
{
    if (gProg)
        gProg->StartURL(url);
}

// Needs the program's open flag as well as the data module. Callers take nullptr to mean that no
// school is open and return without a message.
db::Connection *openDatabase()
{
    return gProg && gProg->DBOpen && dmData ? dmData->Connection() : nullptr;
}

// The ID of the current row of a grid, the first row while none is current (as the
// list's cursor stands on its first entry); 0 when the list is empty.
int currentId(const TfrmMain &w, const char *grid, const TRecordGridModel *model)
{
    const int row = w.findChild<QTableView *>(QLatin1String(grid))->currentIndex().row();
    if (model->rowCount() == 0)
        return 0;
    // A row beyond the end also falls back to the first: current row 9 in a list of 4 gives the ID
    // of row 0. Unlike currentPupilId, an empty list gives 0, so callers test for an ID above 0.
    return model->idAt(row < 0 || row >= model->rowCount() ? 0 : row);
}

void pmnuPrintMarkSetClick(TfrmMain &w)
{
    db::Connection *c = openDatabase();
    const int zid = currentId(w, "dbgZeugnisse", w.ZeugnisModel());
    // The gate comes after the tests for database and card, so nobody is asked for a permission
    // when there is nothing to mark.
    if (!c || zid <= 0 || !adminGate() || readOnlyStop())
        return;
    // The opposite of what the list shows: two machines ticking one card leave it ticked.
    const TRecordGridModel *model = w.ZeugnisModel();
    const bool gesehen = ui::isTicked(model->value(model->rowOfId(zid), QStringLiteral("MDruck")));
    // Only a card that no longer exists is reported. The reload afterwards also takes its row out
    // of the list.
    if (ZeugnisTogglePrintmarkierung(*c, zid, gesehen) == TSperrErgebnis::Fehlt)
        ShowMessageDialog(&w, QStringLiteral("Druckmarkierung setzen/entfernen"),
                          SperrErgebnisText(QStringLiteral("Zeugnisse"), !gesehen, TSperrErgebnis::Fehlt),
                          QStringLiteral("I"));
    w.RefreshDBGrids();
}

// Locks or unlocks the current pupil or report card.
void lockCurrent(TfrmMain &w, bool reportCards)
{
    db::Connection *c = openDatabase();
    if (!c || !adminGate() || readOnlyStop())
        return;
    // Model, grid and table name are all picked by the same flag and must stay matched: the row
    // comes from the grid, the ID from the model, and the lock goes to the table.
    const TRecordGridModel *model = reportCards ? w.ZeugnisModel() : w.SchuelerModel();
    const int id = currentId(w, reportCards ? "dbgZeugnisse" : "dbgDaten", model);
    if (id > 0) {
        // The opposite of what the list shows, not of what is stored now: another
        // machine may have set the same lock a moment ago.
        const bool gesehen = ui::isTicked(model->value(model->rowOfId(id), QStringLiteral("MLock")));
        const QString tabelle = reportCards ? QStringLiteral("Zeugnisse") : QStringLiteral("Schueler");
        // DSZLock is given the state the user saw, and the wanted state is its opposite. For a row
        // shown as locked, gesehen is true, and the message text gets !gesehen = false, which
        // stands for freeing. Every result other than Gesetzt is explained to the user.
        const TSperrErgebnis e = DSZLock(*c, tabelle, id, gesehen);
        if (e != TSperrErgebnis::Gesetzt)
            ShowMessageDialog(&w,
                              reportCards ? QStringLiteral("Zeugnis sperren/freigeben")
                                          : QStringLiteral("Sch\u00FCler sperren/freigeben"),
                              SperrErgebnisText(tabelle, !gesehen, e), QStringLiteral("I"));
    }
    // Reloaded after a refused lock as well, so the list then shows what is really stored.
    w.RefreshDBGrids();
}

void pmnuSchuelerLockClick(TfrmMain &w)
{
    lockCurrent(w, false);
}

void pmnuZLockClick(TfrmMain &w)
{
    lockCurrent(w, true);
}

// lockAll puts "Zeugnisse" or "Schüler" in place of %1 and adds the question about freeing only
// when it unlocks.
const QString kLockNote = QStringLiteral("Gesperrte %1 werden durch ein kleines Schloss-Symbol "
                                         "gekennzeichnet und lassen sich nicht mehr verändern.");

// Locks or frees every pupil of the pupil class choice, or every report card of the
// report-card class choice in the current half-year.
void lockAll(TfrmMain &w, bool reportCards, bool lock)
{
    if (!adminGate() || readOnlyStop())
        return;
    const QString what = reportCards ? QStringLiteral("Zeugnisse") : QStringLiteral("Schüler");
    const QString title =
        QStringLiteral("Alle ") + what + (lock ? QStringLiteral(" sperren") : QStringLiteral(" freigeben"));
    QString content = kLockNote.arg(what);
    if (!lock)
        content += QStringLiteral("<br><br>Möchten Sie alle gesperrente ") + what +
                   QStringLiteral(" wieder freigeben?");
    // The title also serves as the text of the confirming button, so the button names the action,
    // for example "Alle Schüler sperren". Only answer 1 goes on.
    if (ShowQuestionDialog(&w, title, content, title, QStringLiteral("Abbrechen")) != 1)
        return;
    // Fetched after the question and not before it: the dialog runs an event loop, and the
    // connection has to be the one that is valid when the locking starts.
    db::Connection *c = openDatabase();
    if (!c)
        return;
    // Report cards are limited to the school's current half-year, pupils only by class. The choice
    // text is passed on unchanged, "<Alle>" and "<M>" included.
    if (reportCards)
        DSZLockKlasse(*c, QStringLiteral("Zeugnisse"), gSchule->Schuljahr, gSchule->Halbjahr,
                      choiceText(w, "cbKlasseZeugnis"), lock);
    else
        DSLockKlasse(*c, QStringLiteral("Schueler"), choiceText(w, "cbKlasseSchueler"), lock);
    w.RefreshDBGrids();
}

// A report card given to the wrong pupil goes to the pupil with the typed ID.
void pmnuZeugnisChangeSIDClick(TfrmMain &w)
{
    // The order is: ask for the new pupil's ID, load that pupil, refuse an unknown or locked one,
    // collect the head fields, write the card. Up to the write, every return leaves the card as it
    // was.
    if (!adminGate() || readOnlyStop())
        return;
    db::Connection *c = openDatabase();
    // The card is fixed here, before the dialogs, so a change of the current row meanwhile does
    // not switch to another card. The same number appears in each message.
    const int zid = currentId(w, "dbgZeugnisse", w.ZeugnisModel());
    if (!c || zid <= 0)
        return;
    const QString zidText = QString::number(zid);
    if (ShowQuestionDialog(
            &w, QStringLiteral("Zeugnis ändern"),
            QStringLiteral("Im folgenden Schritt können Sie das ausgewählte Zeugnis ZID ") + zidText +
                QStringLiteral(
                    " einem anderen Schüler zuordnen.<BR><BR>Dies ist nur erforderlich, wenn das "
                    "Zeugnis versehentlich falsch zugeordnet wurde.<BR><BR>Geben Sie die Schüler-ID "
                    "(SID) des richtigen Schülers ein. Diese können Sie unter \"Schüler>Schülerdaten\" "
                    "in der Titelzeile des Fenster ablesen."),
            QStringLiteral("Weiter"), QStringLiteral("Abbrechen")) != 1)
        return;
    QInputDialog input(&w);
    input.setObjectName(QStringLiteral("InputBox"));
    input.setWindowTitle(QStringLiteral("Zeugnis ZID ") + zidText +
                         QStringLiteral(" anderem Schüler zuordnen"));
    input.setLabelText(QStringLiteral("Schüler-ID (SID) des richtigen Schülers"));
    input.setTextValue(QString());
    if (ui::Presenter::instance().execDialog(&input) != QDialog::Accepted)
        return;
    // toInt returns 0 for text that is no number, and 0 is accepted as an ID, so the flag has to
    // tell the two apart. " 12 " gives 12; "abc", a number too large for int, and -3 end the
    // command without a change.
    bool number = false;
    const int sid = input.textValue().trimmed().toInt(&number);
    if (!number || sid < 0)
        return;
    // A successful load leaves the pupil in gSchueler. The lock test and the head fields below
    // read from there, so no other pupil may be loaded in between.
    if (!LoadSchueler(sid)) {
        ShowMessageDialog(
            &w, QStringLiteral("Zeugnis \u00E4ndern"),
            QStringLiteral("Das Zeugnis ZID ") + zidText +
                QStringLiteral(" wurde nicht zugeordnet: Es gibt keinen Sch\u00FCler mit der ID ") +
                QString::number(sid) + QLatin1Char('.'),
            QStringLiteral("W"));
        return;
    }
    // The card goes to a pupil who may get cards: a locked pupil's cards stay as they are.
    if (gSchueler->MLocked) {
        ShowMessageDialog(&w, QStringLiteral("Zeugnis \u00E4ndern"),
                          QStringLiteral("Das Zeugnis ZID ") + zidText +
                              QStringLiteral(" wurde nicht zugeordnet: Sch\u00FCler gesperrt."),
                          QStringLiteral("W"));
        return;
    }
    // A pupil without a number gives the card none (never "-1").
    const bool mitNummer = gSchueler->SNR >= 1;
    // Number 17 goes in as 17 for SNR and as the text "17" for SchuelerNr. With 0 or -1 both
    // become typed null values, so the card's old number is cleared instead of staying with the
    // new pupil.
    db::Params kopf{{QStringLiteral("SchuelerID"), sid},
                    {QStringLiteral("SNR"), mitNummer ? QVariant(gSchueler->SNR) : QVariant(QMetaType::fromType<int>())},
                    {QStringLiteral("SchuelerNr"),
                     mitNummer ? QVariant(QString::number(gSchueler->SNR)) : QVariant(QMetaType::fromType<QString>())},
                    {QStringLiteral("Name"), gSchueler->Name},
                    {QStringLiteral("Vorname"), gSchueler->Vorname},
                    {QStringLiteral("Geschlecht"), gSchueler->Geschlecht}};
    // An unset birth date leaves the report card's date alone.
    if (gSchueler->Geburtsdatum.isValid())
        kopf.insert(QStringLiteral("Geburtsdatum"), gSchueler->Geburtsdatum);
    TKartenSchreibErgebnis e;
    // Only database errors are dealt with here; any other exception goes on to the caller. The
    // result is declared outside the block because it is judged after it.
    try {
        // Through the card's one guarded write: its lock and its pupil's are read again, and a window
        // that still shows the card under its old pupil can no longer save it back there.
        const std::optional<QSqlRecord> karte =
            c->firstRow(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID = :ZID"),
                        {{QStringLiteral("ZID"), zid}});
        // The card's stored data is passed twice, as the state read and as the state to write, so
        // that only the head fields differ. When the row is gone, a result of kind Fehlt is built
        // by hand, and the test below handles it like any refused write.
        e = karte ? ZeugnisSchreiben(*c, zid, karte->value(0).toByteArray(), karte->value(0).toByteArray(),
                                     kopf, true)
                  : TKartenSchreibErgebnis{TKarteSchreiben::Fehlt, ZeugnisAnderswoGeloescht()};
    } catch (const db::Error &err) {
        // The row stays as it was, and the user learns why; a lost connection was said when it was met.
        if (!VerbindungVerloren(err))
            ShowMessageDialog(&w, QStringLiteral("Zeugnis \u00E4ndern"),
                              QStringLiteral("Das Zeugnis ZID ") + zidText +
                                  QStringLiteral(" konnte nicht zugeordnet werden.<br><br>") +
                                  MsgText(err.message()),
                              QStringLiteral("W"));
        return;
    }
    // Covers both a card deleted elsewhere and a write that was refused; Grund says which it was.
    if (!e.geschrieben()) {
        ShowMessageDialog(&w, QStringLiteral("Zeugnis \u00E4ndern"),
                          QStringLiteral("Das Zeugnis ZID ") + zidText +
                              QStringLiteral(" wurde nicht zugeordnet: ") + MsgText(e.Grund),
                          QStringLiteral("W"));
        return;
    }
    // The card now carries another pupil's name, so the list is read again and not just repainted.
    w.ListZeugnisse();
    w.RefreshView();
}

void pmnuZeugnisseUpdateSNRClick(TfrmMain &w)
{
    db::Connection *c = openDatabase();
    // It rewrites every report-card row: the same gate and stop as every other change.
    if (!c || !adminGate() || readOnlyStop())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ZeugnisseUpdateSNR(*c);
        dmData->DBUpdate7(gProg->DBDataBaseName);
    } catch (...) {
        // Each way out restores the cursor once; the relisting below runs only after both steps
        // went through.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    w.ListZeugnisse();
    w.RefreshView();
}

} // namespace MainCommands

// ------------------------------------------------------------------ commands with a database step

void TfrmMain::acBackupExecute()
{
    if (!FLink || !dmData || !gProg)
        return;
    // A session of kind "R" gets its message and returns before anything is closed, so the school
    // stays open.
    if (FLink->sessionKind() == QLatin1String("R")) {
        ServerSicherungMelden();
        return;
    }
    // The backup works on the closed database. Afterwards the same school opens
    // again as the user left it (its half-year is the school's own); when the data
    // folder was changed in the backup window, the school is not there any more
    // and stays closed, with no last database offered.
    const QString datei = gProg->FAFileName.isEmpty() ? gProg->FDataBase : gProg->FAFileName;
    // All that is needed for coming back is copied now, while the school is open: closing empties
    // the grids, and the backup window can change the program's data folder. The current pupil is
    // kept by ID, because its row may differ after the reload.
    const QString datenbank = gProg->FDataBase;
    const QString ordner = gProg->DataDir();
    const QString klasse = FKlasseSchueler->currentText();
    const QString zeugnisKlasse = FKlasseZeugnis->currentText();
    const QString seite = FRibbon->currentPage();
    const int schueler = MainCommands::currentPupilId(*this);
    // Used when the backup fails and when the school cannot be opened again: with both names
    // empty, lbLastFileNameClick finds no database to open.
    auto forgetLast = [] {
        gProg->FAFileName.clear();
        gProg->FDataBase.clear();
    };
    closeDatabaseViews();
    try {
        FLink->close();
        RefreshView();
        dmData->DBBackup();
    } catch (...) {
        // After a failure nothing is reopened. The names are cleared before the refresh, so the
        // view is computed without a last database.
        forgetLast();
        RefreshView();
        throw;
    }
    bool offen = false;
    // openLast takes no argument, so the names kept above are put back into gProg first. If the
    // folder was "D:/Daten/" and is another one now, the comparison fails, offen stays false and
    // the school remains closed.
    if (!datei.isEmpty() && gProg->DataDir() == ordner) {
        gProg->FAFileName = datei;
        gProg->FDataBase = datenbank;
        offen = FLink->openLast();
    }
    // openLast may have failed halfway, so the grids are emptied once more and the class filter is
    // cleared, as is fitting for a window without a school.
    if (!offen) {
        forgetLast();
        afterClosing();
        RefreshView();
        SetKlassenFilter(QString());
        FZeugnisListLoaded = false;
        return;
    }
    // afterOpening sets all classes and the page "Schule", so the user's classes, pupil and page
    // can only be put back after it. The page comes last, because an earlier change would be
    // overwritten.
    afterOpening();
    wiederherstellen(klasse, zeugnisKlasse, schueler);
    if (!seite.isEmpty())
        FRibbon->setCurrentPage(seite);
    RefreshView();
}

void TfrmMain::pmnuHilfeMusterdatenClick()
{
    if (!FLink || !dmData)
        return;
    if (ShowQuestionDialog(
            this, QStringLiteral("Musterschule erstellen"),
            QStringLiteral("<b>Möchten Sie eine Musterdatenbank mit Musterschülern erstellen?</b>"
                           "<br><br>Sie können diese zu Übungszwecken verwenden."),
            QStringLiteral("Muterschule erstellen"), QStringLiteral("Abbrechen")) != 1)
        return;
    // The sample school is created with no school open. None is reopened afterwards; the closing
    // message tells the user where to find the new one.
    closeDatabaseViews();
    try {
        FLink->close();
        dmData->DBCreateMusterdaten();
    } catch (...) {
        // The school may already be closed when the creation fails, so the view has to be computed
        // anew on this way too.
        RefreshView();
        throw;
    }
    RefreshView();
    ShowMessageDialog(
        this, QStringLiteral("Musterdaten angelegt"),
        QStringLiteral("<b>Unter \"Datei>Schule auswählen\" finden Sie eine \"Musterschule\".</b>"
                       "<br><br>(Bitte verwenden Sie diese nur zu Übungszwecken und legen Sie zur "
                       "Eingabe ihrer echten Daten eine eigene Schule an)"),
        QStringLiteral("I"));
}

// ------------------------------------------------------------------ the command registry

namespace {

// A static inside a function is built on first use, so commands can be registered during program
// start-up from other source files, whatever the order of their initialisation.
QHash<QString, TfrmMain::Command> &commands()
{
    static QHash<QString, TfrmMain::Command> registry;
    return registry;
}

} // namespace

// Registering a name a second time replaces the earlier command.
void TfrmMain::RegisterCommand(const QString &controlName, Command command)
{
    commands().insert(controlName, std::move(command));
}

bool TfrmMain::HasCommand(const QString &controlName)
{
    return commands().contains(controlName);
}

// QHash::value returns a default-made entry for an unknown name, here an empty std::function,
// which must be tested before it is called.
TfrmMain::Command TfrmMain::CommandOf(const QString &controlName)
{
    return commands().value(controlName);
}

// An unknown name does nothing, so callers such as eventFilter need no test of their own. The
// function is called inside the table, so a command must not register others while it runs: an
// insertion can move the entry being executed.
void TfrmMain::runCommand(const QString &name)
{
    const auto it = commands().constFind(name);
    if (it != commands().constEnd())
        (*it)(*this);
}

// HasCommand is asked once, while the control is being bound, so commands have to be registered
// before the window is built. The function itself is looked up at every click, so a replaced
// command takes effect at once.
void TfrmMain::bindCommand(QAbstractButton *button, const QString &command)
{
    button->setEnabled(HasCommand(command));
    connect(button, &QAbstractButton::clicked, this, [this, command] { runCommand(command); });
}

// The same for menu and ribbon actions, which report through triggered instead of clicked.
void TfrmMain::bindCommand(QAction *action, const QString &command)
{
    action->setEnabled(HasCommand(command));
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
}

// ------------------------------------------------------------------ the window's own commands

void TfrmMain::acDBSelectExecute()
{
    if (!FLink)
        return;
    // The page is changed and the other windows are closed before the choice appears, because
    // select may close the database they work on.
    FRibbon->setCurrentPage(mainpage::Schule);
    closeNonModalWindows();
    // A cancelled choice leaves the open school as it was.
    const bool open = FLink->select();
    // There are three outcomes: true sets the window up for the school; false with no connection
    // left empties the grids; false with the connection still there changes nothing.
    if (open)
        afterOpening();
    else if (!FLink->connection())
        afterClosing();
    // Takes back a wait cursor left over from the choice; without an override cursor the call has
    // no effect.
    QApplication::restoreOverrideCursor();
    RefreshView();
}

void TfrmMain::lbLastFileNameClick()
{
    if (!FLink || !gProg || gProg->FDataBase.isEmpty())
        return;
    if (auto *panel = findChild<QWidget *>(QStringLiteral("pnLastFile"))) {
        // The panel can vanish with the start page without getting a leave event, so its highlight
        // is taken away by hand.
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
    // Hidden before afterOpening, since that can show a message to the user.
    gProg->HideWaitInfo();
    if (open)
        afterOpening();
    RefreshView();
}

void TfrmMain::mnuMainMenuItems2Click()
{
    if (!FLink)
        return;
    // The backup needs the open connection and so comes first. Its answer does not stop the
    // closing here, unlike in closeEvent.
    if (FLink->sessionKind() == QLatin1String("L") && gProg && gProg->AutoBackup)
        FLink->autoBackup();
    closeDatabaseViews();
    try {
        FLink->close();
    } catch (...) {
        // forget runs on both ways out, so a school the user closed is not offered again even when
        // closing it failed.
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
    // Model and grid both follow the visible sheet, so the row taken from the grid fits the model.
    // Without a current row nothing is marked.
    TRecordGridModel *model = currentModel();
    QTableView *grid = currentGrid();
    const int row = grid->currentIndex().row();
    if (row < 0)
        return;
    // The new value is the opposite of the one the model holds: an unmarked entry gives false and
    // is written as true.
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
    // Remembered before the reload, so the later step depends on the sheet on which the command
    // was started.
    const bool pupils = isSchuelerSheet();
    try {
        db::Connection &c = *FLink->connection();
        // One transaction for all rows: commit is reached only when each mark was set, so a
        // failure in row 30 of 50 does not leave the first 29 marked.
        db::Transaction tx(c);
        // Goes through the rows of the model, so only entries of the list on display are marked,
        // not the whole table.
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
    // Gets the table and no class or row, so the clearing does not depend on the class on display,
    // in contrast to the marking above.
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
    // The order is stored even while no school is open; the grids are reloaded only when there is
    // a connection.
    FLink->setPupilIndex(indexName);
    if (FLink->connection()) {
        // Painting stays off during the reload and the jump to the first row, so the list changes
        // in one step. The first row is made current because the old row number belongs to another
        // pupil after sorting.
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
    // The class lists too: a pupil another machine put into a new class is chosen there.
    FillKlassenListen(false);
    RefreshDBGrids();
    RefreshView();
}

void TfrmMain::cbKlasseZeugnisClick()
{
    auto *hint = findChild<QWidget *>(QStringLiteral("pnHinweisZeugnisAnzahl"));
    auto *hintText = findChild<QLabel *>(QStringLiteral("lbHinweisZeugnisseAnzahl"));
    // Hidden at once, so the hint for the previous class does not stay when the new choice needs
    // none or the listing fails.
    hint->hide();
    // The guard runs at the end of the method and also when the listing or the count throws, so
    // the view is refreshed either way.
    auto refresh = qScopeGuard([this] { RefreshView(); });
    const int n = ListZeugnisse();
    // Entries 0 and 1 are "<Alle>" and "<M>"; from 2 on a class.
    if (FKlasseZeugnis->currentIndex() >= 2 && FLink && FLink->connection()) {
        const QString klasse = FKlasseZeugnis->currentText();
        const int pupils = FLink->connection()
                               ->scalar(QStringLiteral("SELECT COUNT(ID) FROM Schueler WHERE Klasse = :Klasse"),
                                        {{QStringLiteral("Klasse"), klasse}}, 0)
                               .toInt();
        // n is the number of cards just listed for this class: 24 pupils and 21 cards give 3 and
        // the hint. Zero or a negative difference, with more cards than pupils, clears the text.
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
    // Focus goes to the list, so that the arrow keys move through the cards and no longer change
    // the class.
    if (FGridZeugnisse->isVisible())
        FGridZeugnisse->setFocus();
}

// Asking uses the hint up: the first call sets the flag and returns true, later ones return false.
// Call it only when the hint will really be shown.
bool TfrmMain::TakeHinweisSchuelerauswahl()
{
    if (FMHinweisSchuelerauswahl)
        return false;
    FMHinweisSchuelerauswahl = true;
    return true;
}
