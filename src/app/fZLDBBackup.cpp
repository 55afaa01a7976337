/*
 * Runs a dialog with tab pages that back up, restore, repair, delete and password-protect database
 * folders and choose where the data and backup folders lie. ZLRunBackupWindow hands over the
 * database name, then execute sets the controls from gProg, shows the window and writes the
 * remaining choices back once it is accepted. Two names steer the actions: FDataBaseName is the
 * database the window was opened for, RepairDataBaseName the row selected in the repair list. The
 * radio buttons take effect through ApplyDataDirChoice, which has to run before a newly picked
 * data folder is read. The ZL backup functions and dmData do the file work, while this window asks
 * beforehand and reports afterwards.
 */
#include "app/fZLDBBackup.h"

#include "app/fDownloadFormulare.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLDatensicherung.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "core/fZLDirBackupZIP.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A label that runs an action when clicked.
class ClickLabel : public QLabel {
public:
    // The label starts without text; the caller or RefreshDisplay sets it later. Plain text format
    // keeps characters such as < or & in a path or database name from being taken for markup.
    ClickLabel(const QString &name, QWidget *parent, std::function<void()> onClick)
        : QLabel(parent), m_onClick(std::move(onClick))
    {
        setObjectName(name);
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The event is not looked at, so a release of any mouse button runs the action. An empty
    // function would throw std::bad_function_call here, so each label needs an action.
    void mouseReleaseEvent(QMouseEvent *) override { m_onClick(); }

private:
    std::function<void()> m_onClick;
};

} // namespace

// Creates the controls and connections only. FDataBaseName is still unset at this point, so texts
// and states that depend on the database or on gProg are filled in by Prepare and RefreshDisplay,
// and the click actions read the name when they run.
TfrmZLDBBackup::TfrmZLDBBackup(QWidget *parent) : TZLBackupWindow(parent)
{
    setObjectName(QStringLiteral("frmZLDBBackup"));
    setWindowTitle(QStringLiteral(" Datensicherung"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    pcBackup = new QTabWidget(this);
    pcBackup->setObjectName(QStringLiteral("pcBackup"));
    // The order of these calls gives the order of the tabs. Code elsewhere finds a page by its
    // pointer, not by a fixed index, so pages can be moved without touching it.
    tbsSichern = ZLPage(pcBackup, QStringLiteral("tbsSichern"), QStringLiteral("Sichern"));
    tbsWiederherstellen = ZLPage(pcBackup, QStringLiteral("tbsWiederherstellen"), QStringLiteral("Wiederherstellen"));
    tbsReparieren = ZLPage(pcBackup, QStringLiteral("tbsReparieren"), QStringLiteral("Reparieren"));
    tbsKennwort = ZLPage(pcBackup, QStringLiteral("tbsKennwort"), QStringLiteral("Kennwort"));
    tbsSpeichern = ZLPage(pcBackup, QStringLiteral("tbsSpeichern"), QStringLiteral("Speichern"));

    // Sichern
    lbDatenbank = new ClickLabel(QStringLiteral("lbDatenbank"), tbsSichern, [this] {
        ShowPlainMessage(QDir::toNativeSeparators(gProg->DataDir() + FDataBaseName));
    });
    // Opening the folder gives access to the database files, so it sits behind the administrator
    // check, as does the open button on the Speichern page.
    lbDatenordner = new ClickLabel(QStringLiteral("lbDatenordner"), tbsSichern, [this] {
        if (gProg->CheckPWAdmin())
            openDataFolder();
    });
    btSichern = ZLButton(QStringLiteral(" Sichern"), QStringLiteral("btSichern"), tbsSichern,
                         QStringLiteral("Sicherungsdatei (ZIP) der Datenbank anlegen"));
    auto *sichern = new QVBoxLayout(tbsSichern);
    sichern->addWidget(lbDatenbank);
    sichern->addWidget(lbDatenordner);
    sichern->addWidget(
        ZLTextLabel(QStringLiteral("Alle Dateien der Datenbank werden in eine Sicherungsdatei (ZIP) "
                                   "geschrieben, aus der sie sich wiederherstellen lassen."),
                    QStringLiteral("lbSichernInfo"), tbsSichern));
    sichern->addStretch();
    sichern->addWidget(btSichern, 0, Qt::AlignLeft);

    // Wiederherstellen
    btWiederherstellen =
        ZLButton(QStringLiteral(" Wiederherstellen"), QStringLiteral("btWiederherstellen"),
                 tbsWiederherstellen, QStringLiteral("Datenbank aus einer Sicherungsdatei wiederherstellen"));
    auto *wieder = new QVBoxLayout(tbsWiederherstellen);
    wieder->addWidget(
        ZLTextLabel(QStringLiteral("Eine Datenbank wird aus einer Sicherungsdatei (ZIP oder "
                                   "Datenbanksicherung) im aktuellen Datenordner wiederhergestellt."),
                    QStringLiteral("lbWiederherstellenInfo"), tbsWiederherstellen));
    wieder->addStretch();
    wieder->addWidget(btWiederherstellen, 0, Qt::AlignLeft);

    // Reparieren
    lbDatenbanken = new QListWidget(tbsReparieren);
    lbDatenbanken->setObjectName(QStringLiteral("lbDatenbanken"));
    btReparieren = ZLButton(QStringLiteral(" Reparieren"), QStringLiteral("btReparieren"), tbsReparieren);
    btLoeschen = ZLButton(QStringLiteral(" Löschen"), QStringLiteral("btLoeschen"), tbsReparieren);
    auto *repButtons = new QVBoxLayout;
    repButtons->addWidget(btReparieren);
    repButtons->addWidget(btLoeschen);
    repButtons->addStretch();
    auto *rep = new QHBoxLayout(tbsReparieren);
    rep->addWidget(lbDatenbanken, 1);
    rep->addLayout(repButtons);

    // Kennwort
    lbKennwortDB = ZLTextLabel(QString(), QStringLiteral("lbKennwortDB"), tbsKennwort);
    btKennwortAendern = ZLButton(QStringLiteral("Ändern"), QStringLiteral("btKennwortAendern"), tbsKennwort);
    btKennwortLoeschen =
        ZLButton(QStringLiteral("Löschen"), QStringLiteral("btKennwortLoeschen"), tbsKennwort);
    auto *pw = new QVBoxLayout(tbsKennwort);
    pw->addWidget(lbKennwortDB);
    pw->addWidget(
        ZLTextLabel(QStringLiteral("Mit einem Datenbankkennwort werden die Daten verschlüsselt gespeichert."),
                    QStringLiteral("lbKennwortInfo"), tbsKennwort));
    auto *pwButtons = new QHBoxLayout;
    pwButtons->addWidget(btKennwortAendern);
    pwButtons->addWidget(btKennwortLoeschen);
    pwButtons->addStretch();
    pw->addStretch();
    pw->addLayout(pwButtons);

    // Speichern
    rbStandard = new QRadioButton(QStringLiteral(" <Standardordner>"), tbsSpeichern);
    rbStandard->setObjectName(QStringLiteral("rbStandard"));
    rbProgramm = new QRadioButton(
        QStringLiteral(" <Programmordner>\\Daten  (bei Installation auf USB-Stick)"), tbsSpeichern);
    rbProgramm->setObjectName(QStringLiteral("rbProgramm"));
    rbEigeneDokumente = new QRadioButton(QStringLiteral(" <Eigene Dokumente>"), tbsSpeichern);
    rbEigeneDokumente->setObjectName(QStringLiteral("rbEigeneDokumente"));
    rbAnderer = new QRadioButton(QStringLiteral(" anderer Ordner:"), tbsSpeichern);
    rbAnderer->setObjectName(QStringLiteral("rbAnderer"));
    // Makes the four choices exclude one another, so ApplyDataDirChoice can test them one after
    // the other and stop at the first that is checked.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *rb : {rbStandard, rbProgramm, rbEigeneDokumente, rbAnderer})
        group->addButton(rb);
    edDatenordner = new QLineEdit(tbsSpeichern);
    edDatenordner->setObjectName(QStringLiteral("edDatenordner"));
    // The path can be read and copied but not typed. It changes through the buttons beside it,
    // whose handlers update the settings along with the display.
    edDatenordner->setReadOnly(true);
    edSicherungsordner = new QLineEdit(tbsSpeichern);
    edSicherungsordner->setObjectName(QStringLiteral("edSicherungsordner"));
    edSicherungsordner->setReadOnly(true);
    auto *btDatenordnerWaehlen = ZLButton(QStringLiteral("..."), QStringLiteral("btDatenordnerWaehlen"),
                                          tbsSpeichern, QStringLiteral("Datenordner auswählen"));
    auto *btDatenordnerLeeren =
        ZLButton(QStringLiteral("X"), QStringLiteral("btDatenordnerLeeren"), tbsSpeichern);
    auto *btDatenordnerOeffnen =
        ZLButton(QStringLiteral("Datenordner öffnen"), QStringLiteral("btDatenordnerOeffnen"), tbsSpeichern);
    auto *btSicherungsordnerWaehlen =
        ZLButton(QStringLiteral("..."), QStringLiteral("btSicherungsordnerWaehlen"), tbsSpeichern,
                 QStringLiteral("Sicherungsordner auswählen"));
    auto *btSicherungsordnerLeeren =
        ZLButton(QStringLiteral("X"), QStringLiteral("btSicherungsordnerLeeren"), tbsSpeichern);
    auto *btSicherungsordnerOeffnen = ZLButton(QStringLiteral("Sicherungsordner öffnen"),
                                               QStringLiteral("btSicherungsordnerOeffnen"), tbsSpeichern);
    auto *btHilfe = ZLButton(QStringLiteral("Hilfe"), QStringLiteral("btHilfe"), tbsSpeichern);
    // Holds just the buttons that change a folder, so that Prepare can disable them together in
    // the portable version. The open and help buttons are left out and stay usable there.
    FFolderButtons = {btDatenordnerWaehlen, btDatenordnerLeeren, btSicherungsordnerWaehlen,
                      btSicherungsordnerLeeren};
    auto *lbSicherungsordner = new ClickLabel(QStringLiteral("lbSicherungsordner"), tbsSpeichern, [] {
        ShowPlainMessage(QDir::toNativeSeparators(ZLRunDir()));
    });
    lbSicherungsordner->setText(QStringLiteral("Sicherungsordner"));
    auto *grid = new QGridLayout(tbsSpeichern);
    grid->addWidget(new QLabel(QStringLiteral("Datenordner"), tbsSpeichern), 0, 0, 1, 4);
    grid->addWidget(rbStandard, 1, 0, 1, 4);
    grid->addWidget(rbProgramm, 2, 0, 1, 4);
    grid->addWidget(rbEigeneDokumente, 3, 0, 1, 4);
    grid->addWidget(rbAnderer, 4, 0, 1, 4);
    grid->addWidget(edDatenordner, 5, 0, 1, 2);
    grid->addWidget(btDatenordnerWaehlen, 5, 2);
    grid->addWidget(btDatenordnerLeeren, 5, 3);
    grid->addWidget(btDatenordnerOeffnen, 6, 0);
    grid->addWidget(btHilfe, 6, 1);
    grid->addWidget(lbSicherungsordner, 7, 0, 1, 4);
    grid->addWidget(edSicherungsordner, 8, 0, 1, 2);
    grid->addWidget(btSicherungsordnerWaehlen, 8, 2);
    grid->addWidget(btSicherungsordnerLeeren, 8, 3);
    grid->addWidget(btSicherungsordnerOeffnen, 9, 0);
    // Rows 0 to 6 hold the data folder and rows 7 to 9 the backup folder. The empty row 10 takes
    // the spare height, so the controls stay together at the top when the window grows.
    grid->setRowStretch(10, 1);
    grid->setColumnStretch(1, 1);

    // Below the pages
    lbProgress = ZLTextLabel(QString(), QStringLiteral("lbProgress"), this);
    QHBoxLayout *progressRow = makeProgressRow();
    cbAutoBackup =
        new QCheckBox(QStringLiteral("  Beim Programmende Hinweis zur Datensicherung anzeigen"), this);
    cbAutoBackup->setObjectName(QStringLiteral("cbAutoBackup"));
    btSchliessen = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btSchliessen"), this,
                            QStringLiteral("Datensicherung beenden"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cbAutoBackup, 1);
    bottom->addWidget(btSchliessen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcBackup, 1);
    layout->addWidget(lbProgress);
    layout->addLayout(progressRow);
    layout->addLayout(bottom);
    resize(620, 440);

    connect(btSichern, &QPushButton::clicked, this, &TfrmZLDBBackup::Sichern);
    connect(btWiederherstellen, &QPushButton::clicked, this, &TfrmZLDBBackup::Wiederherstellen);
    connect(btReparieren, &QPushButton::clicked, this, &TfrmZLDBBackup::Reparieren);
    connect(btLoeschen, &QPushButton::clicked, this, &TfrmZLDBBackup::Loeschen);
    connect(btKennwortAendern, &QPushButton::clicked, this, &TfrmZLDBBackup::KennwortAendern);
    connect(btKennwortLoeschen, &QPushButton::clicked, this, &TfrmZLDBBackup::KennwortLoeschen);
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    // The selected row is the one source of RepairDataBaseName. Without a current row the text is
    // empty, which clears the name and disables both buttons. In read-only mode a selected
    // database can still be repaired but not deleted.
    connect(lbDatenbanken, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        RepairDataBaseName = text;
        btReparieren->setEnabled(!text.isEmpty());
        btLoeschen->setEnabled(!text.isEmpty() && !gProg->ReadOnly);
    });
    // Connected only after the pages were added, because a tab widget already reports a page
    // change when it gets its first page, before the radio buttons exist. The folder choice is
    // applied first so that the repair list and the labels show the folder just picked on the
    // Speichern page.
    connect(pcBackup, &QTabWidget::currentChanged, this, [this] {
        ApplyDataDirChoice();
        if (pcBackup->currentWidget() == tbsReparieren)
            FillRepairList();
        RefreshDisplay();
    });
    connect(btDatenordnerWaehlen, &QPushButton::clicked, this, &TfrmZLDBBackup::chooseDataDir);
    connect(btDatenordnerLeeren, &QPushButton::clicked, this, &TfrmZLDBBackup::clearDataDir);
    // A radio button only marks a choice. Applying it first opens the folder the user now sees
    // selected, and creates it if needed, instead of the one that was in force before.
    connect(btDatenordnerOeffnen, &QPushButton::clicked, this, [this] {
        if (!gProg->CheckPWAdmin())
            return;
        ApplyDataDirChoice();
        openDataFolder();
    });
    connect(btSicherungsordnerWaehlen, &QPushButton::clicked, this, &TfrmZLDBBackup::chooseBackupDir);
    // With an empty setting backupFolder falls back to the Backup folder inside the data folder.
    // The data folder choice is not affected.
    connect(btSicherungsordnerLeeren, &QPushButton::clicked, this, [this] {
        gProg->SetBackupDir(QString());
        RefreshDisplay();
    });
    connect(btSicherungsordnerOeffnen, &QPushButton::clicked, this, [this] {
        if (gProg->CheckPWAdmin())
            OpenFolder(backupFolder());
    });
    connect(btHilfe, &QPushButton::clicked, this, &TfrmZLDBBackup::showHelp);
    // Puts the controls into the idle state. The null action also tells setRunning that no wait
    // cursor was set, so none is taken off.
    setRunning(false, nullptr);
}

// Hiding the current page makes the tab widget move to another one and report a page change.
// Callers that may hide the current page block the signals of pcBackup, or the handler would run
// in the middle of their work.
void TfrmZLDBBackup::setPageVisible(QWidget *page, bool visible)
{
    pcBackup->setTabVisible(pcBackup->indexOf(page), visible);
}

// Brackets a long action: call it with true before and with false after, with the same button.
// Closing is barred meanwhile, so the window and the members used by the progress callback outlive
// the run.
void TfrmZLDBBackup::setRunning(bool running, QPushButton *action)
{
    showRunning(running);
    if (action)
        action->setEnabled(!running);
    btSchliessen->setEnabled(!running);
    // Override cursors form a stack, so each set needs exactly one restore. The test for an action
    // keeps the idle call of the constructor from removing a cursor that other code has set.
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (action)
        QApplication::restoreOverrideCursor();
}

// The configured folder counts only while it exists. If it is D:/Sicherung/ on a drive that has
// been unplugged and the data folder is C:/Daten/, the result is C:/Daten/Backup/. Nothing is
// created here; Sichern does that before it uses the path.
QString TfrmZLDBBackup::backupFolder() const
{
    const QString configured = gProg->BackupDir();
    if (!configured.isEmpty() && QFileInfo(configured).isDir())
        return configured;
    return gProg->DataDir() + QStringLiteral("Backup/");
}

void TfrmZLDBBackup::openDataFolder()
{
    OpenFolder(gProg->DataDir());
}

// Brings the window in line with gProg before it is shown. FDataBaseName must be set by then,
// because it decides which pages appear. This is the one place that makes pages visible again; the
// other methods only hide them.
void TfrmZLDBBackup::Prepare()
{
    // Pages shown, hidden or chosen here are no page change of the user.
    const QSignalBlocker quiet(pcBackup);
    mCancel = false;
    gProg->CheckDataDir(true);
    const bool hasDB = !FDataBaseName.isEmpty();
    // Read-only mode leaves the backup page, since a backup does not change the database, and
    // removes the password and restore pages. Without a database there is nothing to back up or to
    // encrypt, but a restore stays possible, as it can bring in the first database.
    if (gProg->ReadOnly) {
        setPageVisible(tbsSichern, hasDB);
        setPageVisible(tbsKennwort, false);
        setPageVisible(tbsWiederherstellen, false);
    } else {
        setPageVisible(tbsSichern, hasDB);
        setPageVisible(tbsKennwort, hasDB);
        setPageVisible(tbsWiederherstellen, true);
    }
    // The stored code is P, E or A; any other value, the empty one included, selects the standard
    // folder. ApplyDataDirChoice writes the same codes, so a new choice has to be added in both
    // places.
    const QString code = gProg->DataDirCode;
    QRadioButton *choice = code == QLatin1String("P")   ? rbProgramm
                           : code == QLatin1String("E") ? rbEigeneDokumente
                           : code == QLatin1String("A") ? rbAnderer
                                                        : rbStandard;
    // The portable version keeps its data beside the program, so the stored choice is overridden
    // and the others are locked. With a stored code A, for example, rbProgramm is checked here and
    // the code becomes P as soon as ApplyDataDirChoice runs.
    const bool portable = gProg->PPortableVersion;
    if (portable) {
        setWindowTitle(QStringLiteral(" ") + gProg->PName + QStringLiteral("  (P) - Datensicherung"));
        choice = rbProgramm;
        rbStandard->setText(QStringLiteral(" <Standardordner>"));
    } else {
        setWindowTitle(QStringLiteral(" ") + gProg->PName + QStringLiteral(" - Datensicherung"));
        rbStandard->setText(QStringLiteral(" <Standardordner>   (empfohlen)"));
    }
    choice->setChecked(true);
    for (QRadioButton *rb : {rbStandard, rbEigeneDokumente, rbAnderer})
        rb->setEnabled(!portable);
    for (QPushButton *b : FFolderButtons)
        b->setEnabled(!portable);
    edDatenordner->setEnabled(!portable);
    edSicherungsordner->setEnabled(!portable);
    // Has to follow the loop above, which would enable the button again. A path of fewer than two
    // characters is taken as no documents folder at all.
    if (GetMyDocumentsDir().length() < 2)
        rbEigeneDokumente->setEnabled(false);
    FillRepairList();
    // Runs after the pages were switched on, because it hides those whose folder is missing. The
    // start page is chosen after that, so its visibility test sees the final state.
    RefreshDisplay();
    cbAutoBackup->setChecked(gProg->AutoBackup);
    // Starts with the backup page if there is a database and the page is still visible, otherwise
    // with the restore page. Because signals are blocked, choosing it does not trigger
    // ApplyDataDirChoice.
    pcBackup->setCurrentWidget(
        hasDB && pcBackup->isTabVisible(pcBackup->indexOf(tbsSichern)) ? tbsSichern : tbsWiederherstellen);
}

// Returns true only when the window was accepted, which the Schließen button does. Otherwise the
// last radio choice and the reminder setting are not taken over here, though page changes and the
// folder buttons have already had their effect.
bool TfrmZLDBBackup::execute()
{
    Prepare();
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    ApplyDataDirChoice();
    gProg->AutoBackup = cbAutoBackup->isChecked();
    return true;
}

// Shows the current folders and database name and hides pages that can no longer work. It never
// shows a page again, so calling it repeatedly cannot undo what Prepare or chooseDataDir has
// hidden.
void TfrmZLDBBackup::RefreshDisplay()
{
    // Hiding the current page would report a page change, and its handler calls this method again.
    const QSignalBlocker quiet(pcBackup);
    edDatenordner->setText(QDir::toNativeSeparators(gProg->FDataDirA));
    edDatenordner->setToolTip(edDatenordner->text());
    edSicherungsordner->setText(QDir::toNativeSeparators(gProg->BackupDir()));
    edSicherungsordner->setToolTip(edSicherungsordner->text());
    lbDatenbank->setText(QStringLiteral("Datenbank:  ") + QFileInfo(FDataBaseName).fileName());
    lbDatenordner->setText(QDir::toNativeSeparators(gProg->DataDir() + FDataBaseName));
    lbKennwortDB->setText(QStringLiteral("Datenbank:  ") + FDataBaseName);
    // Without a data folder just the Speichern page is left, where another one can be chosen. If
    // only the database folder is missing, restoring and repairing stay available, since neither
    // needs FDataBaseName.
    if (!QFileInfo(gProg->DataDir()).isDir()) {
        for (QWidget *p : {tbsSichern, tbsWiederherstellen, tbsReparieren, tbsKennwort})
            setPageVisible(p, false);
    } else if (FDataBaseName.isEmpty() || !QFileInfo(gProg->DataDir() + FDataBaseName).isDir()) {
        setPageVisible(tbsSichern, false);
        setPageVisible(tbsKennwort, false);
    }
}

// Turns the checked radio button into the code and the path that gProg uses. It writes to gProg
// but does not save the settings itself.
void TfrmZLDBBackup::ApplyDataDirChoice()
{
    QString dir;
    if (rbProgramm->isChecked()) {
        gProg->DataDirCode = QStringLiteral("P");
        dir = gProg->ProgDir() + QStringLiteral("Daten/");
    } else if (rbEigeneDokumente->isChecked()) {
        gProg->DataDirCode = QStringLiteral("E");
        // For a documents folder C:/Users/x/Documents and a program name ZLS the data folder
        // becomes the ZLS subfolder there. showHelp builds the same path for its text, so both
        // have to change together.
        dir = JoinPath(GetMyDocumentsDir(), gProg->PName);
    } else if (rbAnderer->isChecked() && !gProg->FDataDirA.isEmpty()) {
        gProg->DataDirCode = QStringLiteral("A");
        dir = gProg->FDataDirA;
    } else {
        gProg->DataDirCode.clear();
        dir = gProg->DefaultDataDir();
    }
    // The rest of the window appends names directly, as in DataDir() + FDataBaseName. Without the
    // closing delimiter C:/Daten and Schule would run together as C:/DatenSchule.
    gProg->FDataDir = IncludePathDelimiter(dir);
    ForceDirectoriesSafe(gProg->FDataDir);
}

// Lists the subfolders of the data folder that may be databases, judged by their names alone. Call
// it after each change of the data folder or its contents; it also drops the selection.
void TfrmZLDBBackup::FillRepairList()
{
    lbDatenbanken->clear();
    QStringList names =
        QDir(gProg->DataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        // Comparing in upper case skips Backup, backup and BACKUP alike. The leading underscore
        // covers folders such as _Backup, and the leading dot covers hidden ones, which entryList
        // returns because of QDir::Hidden.
        const QString upper = name.toUpper();
        if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('_')) ||
            upper == QLatin1String("BACKUP") || upper == QLatin1String("PDF") ||
            upper == QLatin1String("FORMULARE"))
            continue;
        lbDatenbanken->addItem(name);
    }
    // No row is preselected, so repairing or deleting needs a deliberate click. The buttons and
    // the name are reset directly as well, so this state does not depend on whether the list sends
    // its signal.
    lbDatenbanken->setCurrentRow(-1);
    btReparieren->setEnabled(false);
    btLoeschen->setEnabled(false);
    RepairDataBaseName.clear();
}

// Asks for a target file, writes the ZIP and reports one of three outcomes: failed, cancelled or
// done. The folder is created before the dialog opens, so that the suggested path exists even for
// the first backup.
void TfrmZLDBBackup::Sichern()
{
    const QString folder = backupFolder();
    ForceDirectoriesSafe(folder);
    mCancel = false;
    iZipFileCount = 0;
    FBackupFile = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Sicherungsdatei speichern unter"),
               QDir(folder).filePath(ZLBackupZipName(FDataBaseName, os::Clock::now())),
               QStringLiteral("ZLS Sicherungsdatei (*.zip)")});
    if (FBackupFile.isEmpty())
        return;
    // A typed name without a suffix gets one, so Test becomes Test.zip. A name that already has a
    // suffix is left as it is.
    if (QFileInfo(FBackupFile).suffix().isEmpty())
        FBackupFile += QStringLiteral(".zip");

    lbProgress->setText(QStringLiteral("Sicherungsdatei wird erstellt..."));
    setRunning(true, btSichern);
    // The first callback passes progress to the window and returns its answer to the writer. The
    // second shows the notice for the checking stage. The notice is taken down after the call
    // whatever the outcome, so an early return cannot leave it on screen.
    const TZLBackupResult result = ZLWriteBackupZip(
        gProg->DataDir(), FDataBaseName, FBackupFile, gProg->PBackupCode,
        [this](int p) { return progress(p); },
        [] { gProg->ShowWaitInfo(QStringLiteral("Sicherungsdatei wird geprüft")); });
    gProg->HideWaitInfo();
    setRunning(false, btSichern);

    // A failed test counts as an error in any case, while a missing ok does so only if the user
    // did not cancel. With ok false and cancelled true the code goes on to the cancel message
    // below instead of reporting a failure.
    if (result.testFailed || (!result.ok && !result.cancelled)) {
        ShowMessageDialog(
            this,
            result.testFailed ? QStringLiteral("Die Sicherungsdatei enthält fehlerhafte Dateien")
                              : QStringLiteral("Datensicherung fehlgeschlagen"),
            QStringLiteral("Es wurde keine Sicherungsdatei erstellt.<br><br>") + MsgText(result.errorString),
            QStringLiteral("E"));
        return;
    }
    iZipFileCount = result.count;
    // A run that stored no files is treated like a cancelled one. The success message, which names
    // the file and its count, therefore needs a count other than zero.
    if (result.cancelled || iZipFileCount == 0) {
        showBackupCancelled(QStringLiteral("Datensicherung abgebrochen"));
        openDataFolder();
        return;
    }
    ShowMessageDialog(this, QStringLiteral("Datensicherung durchgeführt"),
                      QStringLiteral("Eine Sicherungsdatei mit dem Namen<br><br><b>") +
                          MsgText(QFileInfo(FBackupFile).fileName()) +
                          QStringLiteral("</b><br><br>wurde in folgendem Ordner gespeichert:<br><br><b>") +
                          MsgText(QDir::toNativeSeparators(QFileInfo(FBackupFile).absolutePath())) +
                          QStringLiteral("</b><br><br>(Die Sicherungsdatei enthält ") +
                          QString::number(iZipFileCount) + QStringLiteral(" Einzeldateien)"),
                      QStringLiteral("I"));
}

// Checks the chosen file step by step and leaves at the first objection. For a ZIP, the data
// folder is not written to before ZLRestoreBackupZip is called, so each return ahead of that call
// leaves the existing databases as they were.
void TfrmZLDBBackup::Wiederherstellen()
{
    if (!gProg->CheckPWAdmin())
        return;
    mCancel = false;
    // Only a starting folder for the file dialog, so nothing is created. Unlike backupFolder it
    // also tries _Backup when the data folder has no Backup folder.
    QString start = gProg->BackupDir();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QFileInfo(gProg->DataDir() + QStringLiteral("Backup/")).isDir()
                    ? gProg->DataDir() + QStringLiteral("Backup/")
                    : gProg->DataDir() + QStringLiteral("_Backup/");
    FRestoreFile = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("ZLS Sicherungsdatei auswählen"), start,
               QStringLiteral("ZLS Sicherungsdatei (*.zlz *.zip *.bkp);;ZLS Sicherungsdatei (*.zip);;"
                              "ZLS Sicherungsdatei (*.zlz);;ZLS Sicherungsdatei (*.bkp)")});
    if (FRestoreFile.isEmpty() || !QFileInfo(FRestoreFile).isFile())
        return;
    // A BKP file is no ZIP archive, so it goes straight to dmData and skips the archive checks and
    // the question below. The list is filled again because a database may have been added.
    if (QFileInfo(FRestoreFile).suffix().toUpper() == QLatin1String("BKP")) {
        if (dmData)
            dmData->DataBaseRestore(FRestoreFile);
        FillRepairList();
        return;
    }
    const TZLRestoreCheck check = ZLCheckBackupZip(FRestoreFile);
    RestoreDataBaseName = check.dataBaseName;
    if (!check.archive || RestoreDataBaseName.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Die ausgewählte Sicherungsdatei enhält keine verwendbaren Daten."));
        return;
    }
    // Backups of versions 5 and 6 hold the files of a database engine this
    // program cannot read: refused before anything in the data folder changes.
    if (check.comment == QLatin1String("Klarventa 5") || check.comment == QLatin1String("Klarventa 6")) {
        ShowMessageDialog(
            this, QStringLiteral("Wiederherstellen nicht möglich"),
            QStringLiteral("Die ausgewählte Sicherungsdatei wurde mit ZLS ") + MsgText(check.comment) +
                QStringLiteral(" erstellt. Sie enthält Datenbankdateien in einem älteren Format, das diese "
                               "Programmversion nicht lesen kann.<br><br>Es wurde nichts verändert."),
            QStringLiteral("W"));
        return;
    }
    // Read once, so that the question, the restore and the final message all name the same folder.
    const QString dataDir = gProg->DataDir();
    if (ShowQuestionDialog(
            this, QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?"),
            QStringLiteral("Die ausgewählte Sicherungsdatei \"") + MsgText(FRestoreFile) +
                QStringLiteral("\" enthält die Datenbank mit dem Namen:<BR><BR><B>") +
                MsgText(RestoreDataBaseName) +
                QStringLiteral("</B><BR><BR>Möchten Sie diese Datenbank im aktuellen Datenordner "
                               "wiederherstellen?<BR><BR><B>") +
                MsgText(QDir::toNativeSeparators(dataDir)) +
                QStringLiteral(
                    "</B><BR><BR>Die Datenbank wird aus der Sicherungsdatei ausgelesen und in den "
                    "Datenordner kopiert.<BR><BR>Falls im Datenordner bereits eine Datenbank mit dem "
                    "gleichen Namen vorhanden ist, wird diese gelöscht und durch die Version aus der "
                    "Sicherungsdatei ersetzt."),
            QStringLiteral("Datenbank wiederherstellen"), QStringLiteral("Abbrechen")) != 1)
        return;
    // The archive comment has to equal the code that Sichern passes to ZLWriteBackupZip. Changing
    // PBackupCode therefore shuts out backups written with the old value.
    if (check.comment != gProg->PBackupCode) {
        ShowMessageDialog(
            this, QStringLiteral("Wiederherstellen nicht möglich"),
            QStringLiteral("Die ausgewählte Sicherungsdatei enthält keine gültigen Daten, oder wurde mit "
                           "einer anderen Programmversion erstellt."),
            QStringLiteral("W"));
        return;
    }
    // An archive with entries that lead outside the database folder is refused as a whole; the
    // other entries are not restored either.
    if (!check.safe) {
        ShowMessageDialog(this, QStringLiteral("Wiederherstellen nicht möglich"),
                          QStringLiteral("Die ausgewählte Sicherungsdatei enthält Einträge außerhalb des "
                                         "Datenbankordners und wird nicht verwendet."),
                          QStringLiteral("W"));
        return;
    }

    lbProgress->setText(QStringLiteral("Datenbank wird wiederhergestellt..."));
    setRunning(true, btWiederherstellen);
    const TZLRestoreResult result =
        ZLRestoreBackupZip(FRestoreFile, dataDir, RestoreDataBaseName, [this](int p) { return progress(p); });
    setRunning(false, btWiederherstellen);
    if (result.ok) {
        ShowMessageDialog(
            this, QStringLiteral("Wiederherstellung ausgeführt"),
            QStringLiteral("Dateien wurden aus der ausgewählten Sicherungsdatei eingelesen und die "
                           "betreffende Datenbank im aktuellen Datenordner wiederhergestellt.<br><br>Über "
                           "<i>Datei>Datenbank auswählen</i>  können Sie jetzt die Datenbank auswählen "
                           "und öffnen.<br><br>Datenordner:<br><br>") +
                MsgText(QDir::toNativeSeparators(dataDir)),
            QStringLiteral("I"));
    } else if (result.cancelled) {
        ShowMessageDialog(
            this, QStringLiteral("Wiederherstellung abgebrochen"),
            QStringLiteral("Die Datensicherung wurde nicht wiederhergestellt. Die vorhandenen Daten "
                           "sind unverändert."),
            QStringLiteral("W"));
    } else {
        ShowMessageDialog(this, QStringLiteral("Wiederherstellen nicht möglich"),
                          MsgText(result.errorString) +
                              QStringLiteral("<br><br>Die vorhandenen Daten sind unverändert."),
                          QStringLiteral("W"));
    }
    // Needed after every outcome, so that the list shows what is now in the folder. The restored
    // database is not opened, and FDataBaseName keeps its value.
    FillRepairList();
}

// Works on the selected row, which need not be the database the window was opened for. The name is
// copied first, so the folder and the final message agree even if the selection changes meanwhile.
void TfrmZLDBBackup::Reparieren()
{
    const QString name = RepairDataBaseName;
    if (name.isEmpty())
        return;
    if (ShowQuestionDialog(
            this, QStringLiteral("Datenbank reparieren"),
            QStringLiteral("<b>Datenbank: ") + MsgText(name) +
                QStringLiteral(
                    "</b><br><br>Die Reparaturfunktion kann Fehler in den Datenbankdateien reparieren oder "
                    "nach Programmupdates erforderliche Änderungen vornehmen.<br><br>Sie können diese "
                    "Reparaturfunktion jederzeit ausführen und beliebig oft wiederholen.<br><br>Beim "
                    "Einsatz in Netzwerken, sollten vorher alle Verbindungen von anderen Rechnern beendet "
                    "werden.<br><br>Bei großen Datenbanken kann der Vorgang einige Minuten dauern."),
            QStringLiteral("Reparaturfunktion starten"), QStringLiteral("Abbrechen")) != 1)
        return;
    const QString folder = gProg->DataDir() + name;
    // setRunning handles one action button, but here repairing and deleting both have to be
    // locked, so the buttons and the cursor are set by hand. An exit added before the end must
    // undo them too.
    for (QPushButton *b : {btReparieren, btLoeschen, btSchliessen})
        b->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gProg->ShowWaitInfo(QStringLiteral("Datenbankreparatur: Schritt 1 von 3"));
    if (dmData)
        dmData->DBRepair(folder);
    gProg->WaitInfoSetText(QStringLiteral("Datenbankreparatur: Schritt 2 von 3"));
    // The repair runs twice on the same folder before the optimizing step, which matches the three
    // steps in the notices. Without dmData the steps do nothing.
    if (dmData)
        dmData->DBRepair(folder);
    gProg->WaitInfoSetText(QStringLiteral("Datenbankreparatur: Schritt 3 von 3"));
    if (dmData)
        dmData->DBOptimize(folder);
    gProg->HideWaitInfo();
    QApplication::restoreOverrideCursor();
    btReparieren->setEnabled(true);
    btLoeschen->setEnabled(!gProg->ReadOnly);
    btSchliessen->setEnabled(true);
    ShowMessageDialog(this, QStringLiteral("Datenbankreparatur ausgeführt"),
                      QStringLiteral("<b>Datenbank: ") + MsgText(name) +
                          QStringLiteral("</b><br><br>Soweit möglich, wurde die Datenbank repariert und neu "
                                         "geordnet.<br><br>Beenden Sie jetzt das Programm und starten Sie es "
                                         "anschließend neu."),
                      QStringLiteral("I"), QStringLiteral("signal"));
}

// Deletes the selected database folder after the read-only test, the administrator check and a
// question, in that order, so nobody is asked to confirm something they may not do.
void TfrmZLDBBackup::Loeschen()
{
    const QString name = RepairDataBaseName;
    if (name.isEmpty() || gProg->ReadOnly || !gProg->CheckPWAdmin())
        return;
    if (ShowQuestionDialog(
            this, QStringLiteral("Datenbank löschen"),
            QStringLiteral("<b>Datenbank: ") + MsgText(name) +
                QStringLiteral("</b><br><br>Die Datenbank wird komplett gelöscht.<br><br>Dieser "
                               "Vorgang kann nicht rückgängig gemacht werden.<BR><BR>Einige Dateien "
                               "werden erst nach einem Neustart des Programms gelöscht."),
            QStringLiteral("Datenbank löschen"), QStringLiteral("Abbrechen")) != 1)
        return;
    // SafeFilePath builds the path instead of plain joining, because a whole folder tree is
    // deleted afterwards. An empty result stops the chain below before any file is touched.
    const QString folder = SafeFilePath(gProg->DataDir(), name);
    gProg->FAFileName.clear();
    gProg->FDataBase.clear();
    // Windows does not delete files that are held open, so the connection goes first. This happens
    // whichever database was selected, and the program is left without a current database.
    if (dmData && dmData->Connection())
        dmData->DBClose();
    // The order matters: Windows refuses to delete files marked read-only, so the mark is removed
    // first. If a step fails, the following ones are skipped and the message below appears.
    const bool ok = !folder.isEmpty() && ClearReadOnlyInFolder(folder) && DeleteFolderTree(folder);
    if (ok)
        ui::Presenter::instance().signal(QString());
    else
        ShowMessageDialog(
            this, QStringLiteral("Datenbank konnte nicht gelöscht werden"),
            QStringLiteral("Die Datenbank <b>") + MsgText(name) +
                QStringLiteral("</b> konnte nicht vollständig gelöscht werden,da sie gerade verwendet "
                               "wird oder keine Berechtigung zum Löschen von Dateien vorhanden sind."),
            QStringLiteral("W"), QStringLiteral("signal"));
    // The window gives up its database only when that very one was selected and its folder is
    // gone. If files in use kept the folder alive, the name stays. Once it is cleared,
    // RefreshDisplay hides the backup and password pages.
    if (name == FDataBaseName && !QFileInfo::exists(folder))
        FDataBaseName.clear();
    FillRepairList();
    RefreshDisplay();
}

// An empty answer ends the action before the connection is touched, so this path cannot remove a
// password; KennwortLoeschen is there for that.
void TfrmZLDBBackup::KennwortAendern()
{
    if (FDataBaseName.isEmpty() || !gProg->CheckPWAdmin())
        return;
    const QString typed = gProg->KennwortChange(FDataBaseName, QStringLiteral("Passwort ändern"));
    if (typed.isEmpty() || !dmData)
        return;
    // The database is closed before its files are rewritten with the new password. This method
    // does not open it again.
    dmData->DBClose();
    // The program's password follows only when the current school was rekeyed.
    dmData->DBSetPassword(typed, schoolFolder());
}

void TfrmZLDBBackup::KennwortLoeschen()
{
    if (FDataBaseName.isEmpty() || !gProg->CheckPWAdmin())
        return;
    if (ShowQuestionDialog(
            this, QStringLiteral("Datenbankkennwort löschen"),
            QStringLiteral("<b>Datenbank: ") + MsgText(FDataBaseName) +
                QStringLiteral("</b><br><br>Das zum Schutz der Daten vergebene Datenbankkennwort wird "
                               "entfernt.<br><br>Anschließend werden die Daten wieder unverschlüsselt "
                               "gespeichert und sind für jeden lesbar."),
            QStringLiteral("Kennwort löschen"), QStringLiteral("Abbrechen")) != 1 ||
        !dmData)
        return;
    // An empty password stands for no encryption. Apart from that the steps match KennwortAendern:
    // close first, then convert the folder of the window's own database.
    dmData->DBClose();
    dmData->DBSetPassword(QString(), schoolFolder());
}

QString TfrmZLDBBackup::schoolFolder() const
{
    // The window's school by its folder: the program's current-school names may
    // have been cleared meanwhile (deleting a database does that).
    return gProg->DataDir() + FDataBaseName;
}

// Takes effect at once, not only when the window closes. Cancelling the folder dialog gives an
// empty path and changes nothing.
void TfrmZLDBBackup::chooseDataDir()
{
    const QString dir = BrowseForFolder(gProg->FDataDirA, QStringLiteral("Datenordner auswählen"));
    if (dir.isEmpty())
        return;
    // Has to be checked along with the code, because ApplyDataDirChoice goes by the radio buttons
    // and would otherwise restore the earlier choice at the next page change.
    rbAnderer->setChecked(true);
    gProg->DataDirCode = QStringLiteral("A");
    gProg->FDataDirA = IncludePathDelimiter(dir);
    // FDataBaseName still names a database from the previous folder, so backing up and changing
    // the password are withdrawn. The pages return when the window is opened again and Prepare
    // finds a database.
    setPageVisible(tbsSichern, false);
    setPageVisible(tbsKennwort, false);
    // Saving comes first, since loading would otherwise bring back the old values. The list and
    // the labels are filled last so that they read the folder now in force.
    SaveProgSettings();
    LoadProgSettings();
    FillRepairList();
    RefreshDisplay();
}

// Returns to the standard folder whichever choice was checked before, and forgets the own folder.
// The repair list is not filled here; that happens when its page is opened.
void TfrmZLDBBackup::clearDataDir()
{
    rbStandard->setChecked(true);
    gProg->FDataDirA.clear();
    gProg->DataDirCode.clear();
    SaveProgSettings();
    LoadProgSettings();
    RefreshDisplay();
}

// The current setting is where the folder dialog starts. Cancelling keeps it; the X button is the
// way to remove it.
void TfrmZLDBBackup::chooseBackupDir()
{
    const QString dir = BrowseForFolder(gProg->BackupDir(), QStringLiteral("Sicherungsordner auswählen"));
    if (dir.isEmpty())
        return;
    gProg->SetBackupDir(dir);
    RefreshDisplay();
}

// The paths are worked out when the help is shown, so the user sees the folders of this computer
// and account. They follow the same rules as ApplyDataDirChoice and must be kept in step with it.
void TfrmZLDBBackup::showHelp()
{
    ShowMessageDialog(
        this, QStringLiteral("Datenordner auswählen"),
        QStringLiteral(
            "Hier können Sie festlegen in welchem Ordner die Datenbankdateien gespeichert werden.<BR><BR>"
            "<B>Standardordner (empfohlen)</B><BR>") +
            MsgText(QDir::toNativeSeparators(gProg->DefaultDataDir())) +
            QStringLiteral("<BR><BR><B>Progammordner (bei USB-Stick-Version)</B><BR>") +
            MsgText(QDir::toNativeSeparators(gProg->ProgDir() + QStringLiteral("Daten/"))) +
            QStringLiteral(
                "<BR><BR> (nicht bei Festplatteninstallation verwenden)<BR><BR><B>Eigene Dokumente</B><BR>") +
            MsgText(
                QDir::toNativeSeparators(IncludePathDelimiter(JoinPath(GetMyDocumentsDir(), gProg->PName)))) +
            QStringLiteral(
                "<BR><BR><B>anderer Ordner</B><BR>ein beliebiger anderer Ordner<BR><BR>Normalerweise "
                "sollten Sie den vom Programm vorgegebenen persönlichen Standardordner verwenden.<BR><BR>"
                "<B>Wichtig</B><BR>Alle Benutzer benötigen Zugriffsrechte für den ausgwählten Ordner, um "
                "Daten speichern zu können. Wenn Sie unter Windows mit eingschränkten Benutzerrechten "
                "arbeiten, sollten Sie den Standardordner verwenden oder vom Administrator entsprechende "
                "Berechtigungen einrichten lassen."),
        QStringLiteral("I"));
}

// The name has to be set between construction and execute, because Prepare reads it there. It may
// be empty, in which case the window opens on the restore page if the data folder exists. The
// result is true when the window was closed with Schließen.
bool ZLRunBackupWindow(QWidget *owner)
{
    TfrmZLDBBackup window(owner);
    window.FDataBaseName = gProg->FAFileName;
    return window.execute();
}

