/*
 * Runs the ZIP backup of a school database held in a local folder, from the offer to the closing
 * message. RunBackupDialog decides whether there is anything to offer, copies the data folder,
 * name and backup code from gProg into the window and opens it. A click on btSichern leads to
 * Sichern, which picks the target file, hands the work to ZLWriteBackupZip and waits for it. That
 * routine calls progress back, which moves the bar, lets the window handle events and returns
 * false once mCancel is set. FRunning blocks closing during this time, so the window outlives the
 * run.
 */
#include "core/fZLDirBackupZIP.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDatensicherung.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Close requests can arrive in the middle of a run because progress processes pending events.
// Ignoring them keeps the window, and the callback that captures it, alive until ZLWriteBackupZip
// has returned.
void TZLBackupWindow::closeEvent(QCloseEvent *event)
{
    if (FRunning)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// QDialog sends the Escape key here without a close event, so the same rule has to stand in both
// overrides.
void TZLBackupWindow::reject()
{
    if (!FRunning)
        QDialog::reject();
}

QHBoxLayout *TZLBackupWindow::makeProgressRow()
{
    pbGesamt = new QProgressBar(this);
    pbGesamt->setObjectName(QStringLiteral("pbGesamt"));
    pbGesamt->setRange(0, 1000);
    pbGesamt->setTextVisible(false);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    // The click only sets a flag. The run learns of it from the return value of the next progress
    // call, so it stops there and not at once.
    connect(btAbbrechen, &QPushButton::clicked, this, [this] { mCancel = true; });
    auto *row = new QHBoxLayout;
    row->addWidget(pbGesamt, 1);
    row->addWidget(btAbbrechen);
    return row;
}

// lbProgress and the row from makeProgressRow must exist before the first call, since the pointers
// are used unchecked. The bar goes back to 0 both at the start and at the end of a run.
void TZLBackupWindow::showRunning(bool running)
{
    FRunning = running;
    lbProgress->setVisible(running);
    pbGesamt->setVisible(running);
    btAbbrechen->setVisible(running);
    pbGesamt->setValue(0);
}

void TZLBackupWindow::showBackupCancelled(const QString &title)
{
    mCancel = true;
    ShowMessageDialog(this, title,
                      QStringLiteral("Die Datensicherung wurde abgebrochen. Es wurde keine vollständige "
                                     "Sicherungsdatei erstellt.<br><br>Bitte wiederholen Sie den Vorgang oder "
                                     "öffnen Sie den Datenordner im Windows-Explorer und sichern Sie die Dateien "
                                     "von Hand"),
                      QStringLiteral("W"));
}

// The value is in thousandths, matching the range 0 to 1000 of the bar: 250 fills a quarter.
// Events are processed before mCancel is read, so a click on "Abbrechen" waiting in the queue
// already counts in this call.
bool TZLBackupWindow::progress(int perMille)
{
    pbGesamt->setValue(perMille);
    QApplication::processEvents();
    return !mCancel;
}

TfrmZLDirBackupZIP::TfrmZLDirBackupZIP(QWidget *parent) : TZLBackupWindow(parent)
{
    setObjectName(QStringLiteral("frmZLDirBackupZIP"));
    setWindowTitle(QStringLiteral(" Datensicherung"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *title = ZLTitleLabel(QStringLiteral("Datensicherung"), QStringLiteral("lbTitle"), 1.4, this);
    lbDatenbank = new QLabel(this);
    lbDatenbank->setObjectName(QStringLiteral("lbDatenbank"));
    lbDatenbank->setTextFormat(Qt::PlainText);
    auto *text =
        new QLabel(QStringLiteral("Hier können Sie eine Sicherungsdatei der kompletten Datenbank anlegen, "
                                  "aus der sich die Daten später wiederherstellen lassen.\n\n"
                                  "Wenn Sie keine Daten neu eingegeben oder verändert haben, können Sie "
                                  "auch ohne Datensicherung weitermachen."),
                   this);
    text->setObjectName(QStringLiteral("lbInfo"));
    text->setWordWrap(true);
    lbProgress = new QLabel(QStringLiteral("Sicherungsdatei wird erstellt..."), this);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    QHBoxLayout *progressRow = makeProgressRow();
    btSichern = new QPushButton(QStringLiteral(" Sichern"), this);
    btSichern->setObjectName(QStringLiteral("btSichern"));
    btSichern->setDefault(true);
    btWeiter = new QPushButton(QStringLiteral("ohne Sicherung weiter"), this);
    btWeiter->setObjectName(QStringLiteral("btWeiter"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSichern);
    buttons->addWidget(btWeiter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(lbDatenbank);
    layout->addWidget(text);
    layout->addStretch();
    layout->addWidget(lbProgress);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(btSichern, &QPushButton::clicked, this, &TfrmZLDirBackupZIP::Sichern);
    connect(btWeiter, &QPushButton::clicked, this, &QDialog::accept);
    setRunning(false);
}

void TfrmZLDirBackupZIP::setRunning(bool running)
{
    showRunning(running);
    btSichern->setEnabled(!running);
    btWeiter->setEnabled(!running);
}

bool TfrmZLDirBackupZIP::execute()
{
    mCancel = false;
    setWindowTitle(QStringLiteral(" ") + gProg->PName + QStringLiteral(" - Datensicherung"));
    lbDatenbank->setText(FDataBaseName);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmZLDirBackupZIP::Sichern()
{
    FBackupDir = IncludePathDelimiter(gProg->FBackupDir);
    // Never into the program's own folder: the data folder's "Backup" serves then.
    if (FBackupDir.isEmpty() || !QFileInfo(FBackupDir).isDir() || QDir(FBackupDir) == QDir(gProg->ProgDir()))
        FBackupDir = IncludePathDelimiter(FDataDir) + QStringLiteral("Backup/");
    ForceDirectoriesSafe(FBackupDir);
    const QDateTime now = os::Clock::now();
    if (FBackupDir.isEmpty() || !QFileInfo(FBackupDir).isDir() || !CheckWriteAccess(FBackupDir, false)) {
        // The backup folder cannot be used: the user picks the file.
        const QString chosen = ui::Presenter::instance().saveFileName(
            this, {QStringLiteral("ZLS Sicherungsdatei speichern unter"),
                   QDir(IncludePathDelimiter(FDataDir)).filePath(ZLBackupZipName(FDataBaseName, now)),
                   QStringLiteral("ZLS Sicherungsdatei (*.zip)")});
        // A cancelled file dialog leaves both folder and file empty, which the check below turns
        // into a message. Choosing /data/Schule gives the folder /data/ and the file
        // /data/Schule.zip; a name ending in .ZIP stays as typed.
        FBackupDir = chosen.isEmpty() ? QString() : IncludePathDelimiter(QFileInfo(chosen).absolutePath());
        FBackupFile = chosen;
        if (!FBackupFile.isEmpty() && !FBackupFile.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            FBackupFile += QStringLiteral(".zip");
    } else {
        FBackupFile = ZLUnusedBackupZipFile(FBackupDir, FDataBaseName, now);
    }
    // Both branches pass through here, because a folder picked by hand has not been tested yet. On
    // return the window is still open and the buttons work, so the user can try again.
    if (FBackupFile.isEmpty() || FBackupDir.isEmpty() || !QFileInfo(FBackupDir).isDir() ||
        !CheckWriteAccess(FBackupDir, false)) {
        ShowPlainMessage(QStringLiteral("Datensicherung kann nicht angelegt werden"));
        return;
    }

    // A cancel from an earlier try would otherwise make the first progress call return false and
    // stop the new run.
    mCancel = false;
    iZipFileCount = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setRunning(true);
    const TZLBackupResult result =
        ZLWriteBackupZip(FDataDir, FDataBaseName, FBackupFile, FBackupCode,
                         [this](int perMille) { return progress(perMille); });
    // FRunning must be false again before any message or return below, or the window would keep
    // refusing to close after a failed run.
    setRunning(false);
    QApplication::restoreOverrideCursor();

    if (!result.ok && !result.cancelled) {
        // The window stays open: the user may try again or go on without a backup.
        ShowMessageDialog(this, QStringLiteral("Fehler: Datensicherung fehlgeschlagen"),
                          QStringLiteral("Es wurde keine Sicherungsdatei erstellt.<br><br>") +
                              MsgText(result.errorString),
                          QStringLiteral("W"));
        return;
    }
    iZipFileCount = result.count;
    // A run that reports success with 0 files is treated like a cancelled one, so the success
    // message appears only with a count other than 0.
    if (result.cancelled || iZipFileCount == 0) {
        showBackupCancelled(QStringLiteral("Fehler: Datensicherung abgebrochen"));
    } else {
        ShowMessageDialog(
            this, QStringLiteral("Datensicherung durchgeführt"),
            QStringLiteral("Eine Sicherungsdatei mit dem Namen<br><br><b>") +
                MsgText(QFileInfo(FBackupFile).fileName()) +
                QStringLiteral("</b><br><br>wurde im Sicherungsordner gespeichert:<br><br><b>") +
                MsgText(QDir::toNativeSeparators(FBackupDir)) +
                QStringLiteral("</b><br><br>(Die Sicherungsdatei enthält ") + QString::number(iZipFileCount) +
                QStringLiteral(" Einzeldateien)"),
            QStringLiteral("I"));
    }
    accept();
}

void ServerSicherungMelden(QWidget *owner)
{
    ShowMessageDialog(owner, QStringLiteral("Datensicherung"),
                      ServerSicherungText() + QStringLiteral("<br><br>Das Programm legt von einer Schuldatenbank "
                                                             "auf dem Server keine Sicherungsdatei an."),
                      QStringLiteral("I"));
}

bool RunBackupDialog(QWidget *owner)
{
    // gProg is tested first, as the other conditions read through it. Each early return gives true
    // so that the caller is not held up when no backup is offered.
    if (!gProg || gProg->ReadOnly || gProg->FAFileName.isEmpty() || !gProg->PWAdmin.isEmpty())
        return true;
    // A school on the server has no folder here: a folder of its name holds none of its data.
    const db::Connection *open = dmData ? dmData->Connection() : nullptr;
    if (open && open->engine() == db::Engine::PostgreSQL) {
        ServerSicherungMelden(owner);
        return true;
    }
    if (!QFileInfo(gProg->DataDir()).isDir())
        return true;
    TfrmZLDirBackupZIP window(owner);
    window.FDataDir = gProg->DataDir();
    window.FDataBaseName = gProg->FAFileName;
    window.FBackupCode = gProg->PBackupCode;
    return window.execute();
}
