/*
 * Lets the user fetch archives of report templates from the download server and install them in
 * the template folder, either by a typed number or by ticks in the server's list. execute() loads
 * that list first and shows the window when there is one; both download commands then check the
 * administrator password and go through DownloadFormularsammlung(). That method downloads one
 * archive, stores it in a working folder and passes it to ZLInstallFormularArchivGemeldet().
 * FNummer must be set before the call, because its messages quote it, and FFailureShown holds just
 * for the last call, so it is read straight after it.
 */
#include "app/fDownloadFormulare.h"
#include "platform/os/RunFolder.h"

#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Folders are relative to ZLDownloadServer() and file names are simply appended to them, so the
// closing slash has to stay.
const QString ListFolder = QStringLiteral("formulare/");
const QString ListFile = QStringLiteral("KV7_Formularliste.txt");
const QString ArchiveFolder = QStringLiteral("formulare/kv/");
// Used for the second attempt of DownloadByNumber(), the .zlz archives.
const QString OldArchiveFolder = QStringLiteral("formulare/kv5/");

} // namespace

// The caller gets the full result even after a message was shown, so it can still tell a partly
// read archive (valid, with an errorString) from an unusable one (not valid).
TZLFormularArchivResult ZLInstallFormularArchivGemeldet(QWidget *owner, const QString &zipFile,
                                                        const QString &templateDir, bool withoutHeader,
                                                        const QString &headerFolder,
                                                        const QString &incompleteTitle)
{
    TZLFormularArchivResult result;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked in Qt: each set needs exactly one restore. An exception would
    // otherwise leave the whole program under the wait cursor, so it is restored before passing
    // the exception on.
    try {
        result = ZLInstallFormularArchiv(zipFile, templateDir, withoutHeader, headerFolder);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    // Restored before the messages below, which wait for the user.
    QApplication::restoreOverrideCursor();
    // Validity is tested first: an archive with nothing usable gets that one message, whatever
    // errorString holds.
    if (!result.valid)
        ShowMessageDialog(owner, QStringLiteral("Datei ungültig"),
                          QStringLiteral("Die ZIP-Datei enthält keine verwendbaren Daten"), QStringLiteral("I"));
    else if (!result.errorString.isEmpty())
        ShowMessageDialog(owner, incompleteTitle,
                          QStringLiteral("Die Formularsammlung wurde nicht vollständig eingelesen.<br><br>") +
                              MsgText(result.errorString),
                          QStringLiteral("W"));
    return result;
}

// The text goes into the markup as it stands; a caller adding names from outside has to convert
// them first.
QString ZLFormsInstalledContent(const QString &first)
{
    return QStringLiteral("<b>") + first +
           QStringLiteral("</b><BR><BR>Hinweis:<BR><BR>Mit dem eingebauten Formulareditor unter "
                          "\"Schule>Formulare\" können Sie alle Formulare selbst bearbeiten.");
}

namespace {

// The detail is appended as markup, so callers pass typed or downloaded names through MsgText()
// first.
void downloadError(QWidget *owner, const QString &what)
{
    ShowMessageDialog(
        owner, QStringLiteral("Downloadfehler"),
        QStringLiteral("Die ausgewählte Formularsammlung konnte nicht heruntergeladen werden.<br><br>") +
            what,
        QStringLiteral("W"));
}

} // namespace

TfrmDownloadFormulare::TfrmDownloadFormulare(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDownloadFormulare"));
    setWindowTitle(QStringLiteral(" ") + ZLProgName());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *title = ZLTitleLabel(QStringLiteral("Formulardownload"), QStringLiteral("lbTitle"), 1.4, this);

    auto *gbNummer =
        new QGroupBox(QStringLiteral(" Formulare oder Zeugniskopf mit Formular-Nr. herunterladen"), this);
    gbNummer->setObjectName(QStringLiteral("gbFormularNr"));
    auto *lbNummer = ZLTextLabel(
        QStringLiteral(
            "Wenn Sie vom ZLS-Formularservice oder Ihrer Schule eine Formular-Nr. erhalten haben, geben "
            "Sie diese hier ein und klicken Sie auf Download."),
        QString(), gbNummer);
    edFormularNr = new QLineEdit(gbNummer);
    edFormularNr->setObjectName(QStringLiteral("edFormularNr"));
    btDownloadNr = new QPushButton(QStringLiteral("Download"), gbNummer);
    btDownloadNr->setObjectName(QStringLiteral("btDownloadNr"));
    auto *nummerRow = new QHBoxLayout;
    nummerRow->addWidget(new QLabel(QStringLiteral("Formular-Nr."), gbNummer));
    nummerRow->addWidget(edFormularNr, 1);
    nummerRow->addWidget(btDownloadNr);
    auto *nummerLayout = new QVBoxLayout(gbNummer);
    nummerLayout->addWidget(lbNummer);
    nummerLayout->addLayout(nummerRow);

    auto *gbListe = new QGroupBox(QStringLiteral(" Musterformularsammlungen herunterladen "), this);
    gbListe->setObjectName(QStringLiteral("gbFormularliste"));
    auto *lbListe =
        ZLTextLabel(QStringLiteral("Bitte gewünschte Formularsammlungen ankreuzen und auf Download klicken"),
                    QString(), gbListe);
    clbFormulare = new QListWidget(gbListe);
    clbFormulare->setObjectName(QStringLiteral("clbFormulare"));
    btDownloadListe = new QPushButton(QStringLiteral("Download"), gbListe);
    btDownloadListe->setObjectName(QStringLiteral("btDownloadListe"));
    auto *listeLayout = new QVBoxLayout(gbListe);
    listeLayout->addWidget(lbListe);
    listeLayout->addWidget(clbFormulare, 1);
    ZLButtonRow(listeLayout, {btDownloadListe});

    btFormularordner = new QPushButton(QStringLiteral("Formularordner öffnen"), this);
    btFormularordner->setObjectName(QStringLiteral("btFormularordner"));
    btSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btSchliessen->setObjectName(QStringLiteral("btSchliessen"));
    btSchliessen->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btFormularordner);
    buttons->addStretch();
    buttons->addWidget(btSchliessen);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(gbNummer);
    layout->addWidget(gbListe, 1);
    layout->addLayout(buttons);
    resize(520, 480);

    connect(edFormularNr, &QLineEdit::textChanged, this, &TfrmDownloadFormulare::updateButtons);
    connect(clbFormulare, &QListWidget::itemChanged, this, &TfrmDownloadFormulare::updateButtons);
    connect(btDownloadNr, &QPushButton::clicked, this, &TfrmDownloadFormulare::DownloadByNumber);
    connect(btDownloadListe, &QPushButton::clicked, this, &TfrmDownloadFormulare::DownloadTicked);
    connect(btFormularordner, &QPushButton::clicked, this, [] { ZLOpenTemplateFolder(); });
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    // With no number and no rows yet, both download buttons start disabled.
    updateButtons();
}

// Runs on each change of the number and of a list row. The list counts only while it is enabled,
// because LoadFormularliste() disables it when it holds nothing but the placeholder line.
void TfrmDownloadFormulare::updateButtons()
{
    btDownloadNr->setEnabled(!edFormularNr->text().isEmpty());
    bool ticked = false;
    for (int i = 0; i < clbFormulare->count(); ++i)
        ticked = ticked || ((clbFormulare->item(i)->flags() & Qt::ItemIsUserCheckable) &&
                            clbFormulare->item(i)->checkState() == Qt::Checked);
    btDownloadListe->setEnabled(ticked && clbFormulare->isEnabled());
}

bool TfrmDownloadFormulare::execute()
{
    if (!LoadFormularliste())
        return false;
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// A failed download and a list without entries end the same way: FListe stays empty, the
// placeholder line is shown and the message follows.
bool TfrmDownloadFormulare::LoadFormularliste()
{
    FListe.clear();
    clbFormulare->clear();
    const QUrl url = ZLDownloadServer().resolved(QUrl(ListFolder + ListFile));
    const TZLHttpReply reply =
        ZLDownloadWithProgress(this, url, QStringLiteral("Formularliste wird geladen..."));
    if (reply.ok)
        FListe = ZLParseFormularliste(reply.data);
    if (FListe.isEmpty()) {
        clbFormulare->addItem(QStringLiteral("<keine Formularsammlung gefunden>"));
        clbFormulare->setEnabled(false);
        updateButtons();
        ShowMessageDialog(
            this, QStringLiteral("Formulardownload nicht möglich"),
            QStringLiteral(
                "Es konnte keine aktuelle Formularliste vom Formularserver heruntergeladen werden.<BR><BR>"
                "Bitte überprüfen Sie die Internetverbindung und wiederholen Sie den Vorgang.<BR><BR>"
                "Für Rechner ohne Internetzugang können Sie Formularsammlungen auch als \"ZIP-Dateien\" "
                "erhalten."),
            QStringLiteral("I"));
        return false;
    }
    clbFormulare->setEnabled(true);
    // Rows are added in the order of FListe and nothing sorts them; DownloadTicked() uses the row
    // number as the index into FListe.
    for (const TZLFormularlisteEintrag &entry : FListe) {
        auto *item = new QListWidgetItem(entry.Name, clbFormulare);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
    }
    updateButtons();
    return true;
}

// Returns false both with and without a message already shown; FFailureShown tells the caller
// which it was.
bool TfrmDownloadFormulare::DownloadFormularsammlung(const QString &aFileName, const QString &aBaseFolder)
{
    // The ending decides who reports a failure. DownloadByNumber() tries the .zip first, whose
    // failure must stay silent because the .zlz attempt follows; that one is the last and speaks
    // for both.
    const bool oldArchive = aFileName.toUpper().endsWith(QLatin1String(".ZLZ"));
    FFailureShown = false;
    auto failed = [&] {
        FFailureShown = oldArchive;
        if (oldArchive)
            downloadError(this, QStringLiteral("Formular-Nr.  ") + MsgText(FNummer));
        return false;
    };
    // The name becomes part of a web address and of a local path, so it is checked before either
    // is built.
    if (!ZLIsPlainArchiveName(aFileName))
        return failed();
    const QString templateDir = gProg->TemplateDir();
    ForceDirectoriesSafe(templateDir);
    const TZLHttpReply reply =
        ZLDownloadWithProgress(this, ZLDownloadServer().resolved(QUrl(aBaseFolder + aFileName)),
                               QStringLiteral("Formularsammlung wird heruntergeladen: ") + aFileName);
    if (!reply.ok || !CheckWriteAccess(templateDir, false))
        return failed();

    // The run folder is preferred, the system's temporary folder takes its place when there is
    // none. The folder object lives to the end of the method and so outlasts the installation that
    // reads the file.
    const QString runDir = ZLRunDir();
    const os::RunFolder download(QStringLiteral("Download_KV"), runDir.isEmpty() ? os::tempFolder() : runDir);
    const QString file = download.isValid() ? download.filePath(aFileName) : QString();
    // Written without the private writer: a downloaded template archive, in a private folder.
    QFile out(file);
    // An invalid folder gives an empty path, which is tested before open(). A write shorter than
    // the reply, as on a full disk, counts as a failure too.
    if (file.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(reply.data) != reply.data.size()) {
        FFailureShown = true;
        ShowMessageDialog(this, QStringLiteral("Downloadfehler"),
                          QStringLiteral("Die heruntergeladene Datei kann nicht gespeichert werden."),
                          QStringLiteral("W"));
        return false;
    }
    // Closing writes out the buffer; the installer opens the file by its name and has to find all
    // of it.
    out.close();

    // Without an open database there is no folder for a report header, and an empty path is
    // passed.
    const QString headerFolder = dmData && gProg->DBOpen ? dmData->GetDBDir() : QString();
    const TZLFormularArchivResult result = ZLInstallFormularArchivGemeldet(
        this, file, templateDir, true, headerFolder, QStringLiteral("Downloadfehler"));
    // The installer has already told the user, so the flag keeps DownloadTicked() from naming this
    // archive again.
    if (!result.valid) {
        FFailureShown = true;
        return false;
    }
    // An archive that brings only a report header counts as installed as well.
    return result.written > 0 || result.header;
}

// For the number 123 this asks for KV_Formulare_123.zip in the current folder and, only when that
// returned false, for KV5_123.zlz in the old one.
void TfrmDownloadFormulare::DownloadByNumber()
{
    if (!gProg->CheckPWAdmin())
        return;
    FNummer = edFormularNr->text().trimmed();
    // Checked before the file names are built from it; an empty or unsuitable number ends here
    // without a request to the server.
    if (!ZLIsPlainWebName(FNummer)) {
        downloadError(this, QStringLiteral("Formular-Nr.  ") + MsgText(FNummer));
        return;
    }
    const bool ok =
        DownloadFormularsammlung(QStringLiteral("KV_Formulare_") + FNummer + QStringLiteral(".zip"),
                                 ArchiveFolder) ||
        DownloadFormularsammlung(QStringLiteral("KV5_") + FNummer + QStringLiteral(".zlz"), OldArchiveFolder);
    if (ok)
        ReportFormsInstalled(this);
}

// Works through the ticked rows one by one. Failures without a message of their own are collected
// and named together at the end, so one bad archive does not stop the others, and a mixed result
// shows both the failure and the success message.
void TfrmDownloadFormulare::DownloadTicked()
{
    if (!gProg->CheckPWAdmin())
        return;
    // Clears the number of an earlier download, which a message could otherwise quote.
    FNummer.clear();
    int installed = 0;
    QStringList failedNames;
    // Both limits are needed: the placeholder line is a row without an entry in FListe.
    for (int i = 0; i < clbFormulare->count() && i < FListe.size(); ++i) {
        if (clbFormulare->item(i)->checkState() != Qt::Checked)
            continue;
        if (DownloadFormularsammlung(FListe.at(i).FileName, ArchiveFolder))
            ++installed;
        else if (!FFailureShown)
            failedNames << MsgText(FListe.at(i).Name);
    }
    if (!failedNames.isEmpty())
        downloadError(this, failedNames.join(QStringLiteral("<br>")));
    if (installed > 0)
        ReportFormsInstalled(this);
}

// Static, so it needs no download window, just an owner for the message.
void TfrmDownloadFormulare::ReportFormsInstalled(QWidget *owner)
{
    ShowMessageDialog(
        owner, QStringLiteral("Neue Formulare installiert"),
        ZLFormsInstalledContent(QStringLiteral("Die ausgewählten Formulare wurden heruntergeladen und in "
                                               "die eigene Formularsammlung eingefügt.")),
        QStringLiteral("I"));
}
