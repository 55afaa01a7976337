/*
 * Offers program updates and new form collections, and logs the started actions in the database
 * options. The window's buttons lead to ProgUpdate(), FormulareDownload() and FormulareAusZIP();
 * the first two lock the action buttons through setActionsEnabled() while they run and must
 * release them at the end. The form actions need an open database, the program update does not.
 * ZLFormulareAusZIP() does the ZIP import without depending on this window, so that any owner
 * widget can call it; the window's method only adds the success message.
 */
#include "app/fUpdates.h"

#include "app/fDownloadFormulare.h"
#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "core/zlWeb.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// Does nothing while no options object exists, so callers need not check for an open database
// first. The key is the time down to the minute: calls at 14:07:10 and 14:07:50 use the same key.
void ZLProtokoll(const QString &text)
{
    if (gOptions)
        gOptions->WriteDBString(QStringLiteral("PROTOKOLL"),
                                os::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm")), text);
}

TfrmUpdates::TfrmUpdates(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdates"));
    setWindowTitle(QStringLiteral(" ") + ZLProgName());
    // Replaces the whole set of window flags. CustomizeWindowHint switches off the default
    // title-bar buttons, so only the title remains, which fits the empty reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *title = ZLTitleLabel(QStringLiteral("Softwareupdates"), QStringLiteral("lbTitle"), 1.4, this);
    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    // Plain text keeps Qt from guessing a rich-text format from the version string.
    lbVersion->setTextFormat(Qt::PlainText);
    auto *memo = new QTextBrowser(this);
    memo->setObjectName(QStringLiteral("mmInfo"));
    memo->setOpenLinks(false);
    // Both %1 marks are filled by the single arg() call, since it replaces each occurrence of the
    // lowest-numbered mark.
    memo->setHtml(
        QStringLiteral("<p>Das Programm wird ständig weiterentwickelt. Programmupdates und neue Formulare "
                       "können Sie hier "
                       "kostenlos herunterladen.</p>"
                       "<p>Ein Programmupdate muss von einem Benutzer mit Administratorrechten installiert "
                       "werden. Bei einer neuen "
                       "Version wird die Download-Seite geöffnet, von der Sie das Installationsprogramm "
                       "herunterladen können.</p>"
                       "<p>Das Programm erhalten Sie außerdem unter %1.</p>"
                       "<p>Wünsche und Anregungen senden Sie bitte an den Programmservice unter %1.</p>")
            .arg(QString::fromLatin1(kvversion::MakerWebAddress)));

    btProgUpdate =
        ZLButton(QStringLiteral(" Programmupdate"), QStringLiteral("btProgUpdate"), this,
                 QStringLiteral("Nach einer neuen Programmversion suchen und die Download-Seite öffnen"));
    btFormulareDownload = ZLButton(QStringLiteral(" Formulare herunterladen"),
                                   QStringLiteral("btFormulareDownload"), this, QString());
    btFormulareZIP =
        ZLButton(QStringLiteral(" Formulare aus ZIP-Datei"), QStringLiteral("btFormulareZIP"), this,
                 QStringLiteral("Formularsammlung aus ZIP-Datei installieren (für Rechner ohne "
                                "Downloadmöglichkeit)"));
    btFormularordner = ZLButton(QStringLiteral("Formularordner öffnen"), QStringLiteral("btFormularordner"),
                                this, QString());
    btNeuerungen = ZLButton(QStringLiteral("Neuerungen"), QStringLiteral("btNeuerungen"), this, QString());
    btSchliessen = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btSchliessen"), this, QString());
    btSchliessen->setDefault(true);
    lbHinweis =
        new QLabel(QStringLiteral("Formularupdates sind nur bei geöffneter Schuldatenbank möglich. "), this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    lbHinweis->setWordWrap(true);

    auto *actions = new QVBoxLayout;
    for (QPushButton *b : {btProgUpdate, btFormulareDownload, btFormulareZIP, btFormularordner, btNeuerungen})
        actions->addWidget(b);
    actions->addWidget(lbHinweis);
    actions->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(memo, 1);
    middle->addLayout(actions);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbVersion, 1);
    bottom->addWidget(btSchliessen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(620, 380);

    connect(btProgUpdate, &QPushButton::clicked, this, &TfrmUpdates::ProgUpdate);
    connect(btFormulareDownload, &QPushButton::clicked, this, &TfrmUpdates::FormulareDownload);
    connect(btFormulareZIP, &QPushButton::clicked, this, &TfrmUpdates::FormulareAusZIP);
    connect(btFormularordner, &QPushButton::clicked, this, [] { ZLOpenTemplateFolder(); });
    connect(btNeuerungen, &QPushButton::clicked, this, [] { gProg->StartURL(ZLNewsPageUrl()); });
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    setActionsEnabled(true);
}

// QDialog passes both Esc and a close request from the window system to reject(), so the empty
// body keeps the window open in both cases. The button still works because it calls accept().
void TfrmUpdates::reject()
{
    // No close box and no Esc: " Schließen" is the way out.
}

// Combines the caller's wish with the database state. With true and no open database only
// btProgUpdate is usable and the hint is shown; with false and an open database all four buttons
// are off and the hint stays hidden, as it depends on the database alone.
void TfrmUpdates::setActionsEnabled(bool enabled)
{
    const bool dbOpen = gProg && gProg->DBOpen;
    btProgUpdate->setEnabled(enabled);
    btFormulareDownload->setEnabled(enabled && dbOpen);
    btFormulareZIP->setEnabled(enabled && dbOpen);
    btFormularordner->setEnabled(enabled && dbOpen);
    lbHinweis->setVisible(!dbOpen);
}

bool TfrmUpdates::execute()
{
    lbVersion->setText(QStringLiteral("Installierte Version:    ") + gProg->PVersion);
    // Repeated here because the database may have been opened or closed since the constructor ran.
    setActionsEnabled(true);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Fetches a small control file, reads the newest version from it and compares it with the
// installed one. The update itself is not installed here: the user is sent to the download page. A
// cancelled download matches none of the branches and just unlocks the buttons again.
void TfrmUpdates::ProgUpdate()
{
    setActionsEnabled(false);
    // The relative path replaces what follows the last slash of the server address: a base path
    // /kv/ gives /kv/updates/KV7_update.inf, while /kv would give /updates/KV7_update.inf.
    const TZLHttpReply reply = ZLDownloadWithProgress(
        this, ZLDownloadServer().resolved(QUrl(QStringLiteral("updates/KV7_update.inf"))),
        QStringLiteral("Updateprüfung..."));
    // Empty after a failed download as well, so the branches below test reply.ok before they take
    // an empty version to mean that the server has no update.
    const QString newest = reply.ok ? ZLUpdateVersionFromControlFile(reply.data) : QString();
    if (!reply.ok && !reply.cancelled) {
        ShowMessageDialog(this, QStringLiteral("Konnte den Updateserver nicht erreichen"),
                          MsgText(reply.errorString), QStringLiteral("W"));
    } else if (reply.ok && newest.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Kein Update vorhanden auf Server ..."),
                          QStringLiteral("Auf dem Server wurden keine Dateien gefunden"),
                          QStringLiteral("W"));
    } else if (reply.ok) {
        // Set only once a version could be read, so failed or cancelled attempts do not count as a
        // check.
        gProg->DatumLastUpdateCheck = os::Clock::now();
        const QString versions = QStringLiteral("Aktuelle Version: ") + MsgText(gProg->PVersion);
        // Zero or less means that the server has the same or an older version, so equal versions
        // end here without an offer.
        if (ZLCompareVersions(newest, gProg->PVersion) <= 0) {
            ShowMessageDialog(this, QStringLiteral("Keine neue Version verfügbar."), versions,
                              QStringLiteral("I"));
        } else if (ShowQuestionDialog(
                       this, QStringLiteral("Neue Version verfügbar"),
                       QStringLiteral("Neue Version: ") + MsgText(newest) + QStringLiteral("<br>") +
                           versions +
                           QStringLiteral("<br><br>Das Installationsprogramm der neuen Version "
                                          "können Sie von der Download-Seite herunterladen."),
                       QStringLiteral("Download-Seite öffnen"), QStringLiteral("Abbrechen")) == 1) {
            // The backup is offered only for session kind "L" with an open database, and runs
            // before the page is opened. Declining it does not stop the update.
            if (SessionKind() == QLatin1String("L") && gProg->DBOpen &&
                ShowQuestionDialog(this, QStringLiteral("Datensicherung anlegen?"),
                                   QStringLiteral("Vor dem Start des Programmupdates wird eine automatische "
                                                  "Datensicherung angelegt."),
                                   QStringLiteral("Datensicherung anlegen"),
                                   QStringLiteral("Ohne Datensicherung weiter")) == 1)
                dmData->DataBaseBackup();
            gProg->StartURL(ZLDownloadPageUrl());
            // Reached only when the user chose the download page. With 7.1 installed the entry
            // reads "Programmupdate gestartet (alte Version: 7.1)".
            ZLProtokoll(QStringLiteral("Programmupdate gestartet (alte Version: ") + gProg->PVersion +
                        QStringLiteral(")"));
        }
    }
    setActionsEnabled(true);
}

void TfrmUpdates::FormulareDownload()
{
    setActionsEnabled(false);
    {
        // The inner block destroys the download window before the log entry is written and the
        // buttons are released. Its result is not used, so the entry is written however the window
        // was closed.
        TfrmDownloadFormulare window(this);
        window.execute();
    }
    ZLProtokoll(QStringLiteral("Formular Download gestartet"));
    setActionsEnabled(true);
}

// Passes through password, confirmation and file choice in that order, and each can end it with
// false before any form is touched. True means that the archive was valid and something was taken
// from it.
bool ZLFormulareAusZIP(QWidget *owner)
{
    if (!gProg->CheckPWAdmin())
        return false;
    if (ShowQuestionDialog(
            owner, QStringLiteral("Formulare aus Formulardatei einlesen"),
            QStringLiteral(
                "Wenn Sie eine Formularsammlung (ZIP-Datei) mit Zeugnisformularen, Dokumentvorlagen oder "
                "Listen erhalten haben, können Sie diese im folgenden Schritt in die eigene "
                "Formularsammlung einlesen.<BR><BR>Bereits vorhandene Formulare mit gleichem Dateinamen, "
                "werden dabei durch die Version aus der Formulardatei ersetzt."),
            QStringLiteral("Weiter"), QStringLiteral("Abbrechen")) != 1)
        return false;
    // Static, so the folder is remembered between calls until the program ends; at first it is
    // empty.
    static QString lastFolder;
    const QString file = ui::Presenter::instance().openFileName(
        owner, {QStringLiteral("Formularsammlung auswählen..."), lastFolder,
                QStringLiteral("ZLS Formularsammlung (*.zip)")});
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // Remembered before the import, so the next file dialog starts in this folder even if the
    // archive is rejected.
    lastFolder = QFileInfo(file).absolutePath();
    const TZLFormularArchivResult result = ZLInstallFormularArchivGemeldet(
        owner, file, gProg->TemplateDir(), false, QString(), QStringLiteral("Fehler"));
    // A valid archive that wrote no file still counts when result.header is set; with written 0
    // and header false the result is false.
    return result.valid && (result.written > 0 || result.header);
}

void TfrmUpdates::FormulareAusZIP()
{
    // No message on false, because that also covers a user who simply cancelled.
    if (ZLFormulareAusZIP(this))
        ShowMessageDialog(
            this, QStringLiteral("Formularsammlung eingelesen"),
            ZLFormsInstalledContent(QStringLiteral("Die Formulare wurden aus der ZIP-Datei eingelesen "
                                                   "und in die eigene Formularsammlung eingefügt.")),
            QStringLiteral("I"));
}
