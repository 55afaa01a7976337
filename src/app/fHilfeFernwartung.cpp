/*
 * Shows the support contact kept in the database options and starts the remote-support program
 * lying beside the program folder, or tells the user how to get it. The constructor only builds
 * and connects the controls; execute() fills the contact fields, decides whether they may be
 * edited, runs the window and writes them back. StartFernwartung() depends on
 * ZLFernwartungProgramm(), whose empty result means that there is nothing to start.
 */
#include "app/fHilfeFernwartung.h"

#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLAuswahldatenDBPrint.h"
#include "core/zlWeb.h"
#include "platform/os/PrivateFiles.h"
#include "platform/ui/Presenter.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Kategorie = QStringLiteral("HILFE");
// Matched by index with the field list in execute(): Keys[0] "Betreuer" belongs to edBetreuer,
// Keys[3] "Service-Nr" to edServiceNr. Reordering one list alone would show and store values under
// the wrong key, and a renamed key would no longer find the text stored under the old one.
const char *const Keys[] = {"Betreuer", "Telefon", "E-Mail", "Service-Nr"};

} // namespace

QString ZLFernwartungProgramm()
{
    // Only the installation's own "Fernwartung" folder, and only a program this
    // system runs itself: a file of another system is never handed to the
    // desktop, which might run it through an emulator.
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("TeamviewerQS.exe");
#else
    const QString name = QStringLiteral("TeamviewerQS");
#endif
    // The folder is a sibling of the program folder: with the program in /opt/kv/bin, the
    // candidate on Linux is /opt/kv/Fernwartung/TeamviewerQS.
    const QFileInfo candidate(QDir(GetParentDir(gProg->ProgDir())).filePath(QStringLiteral("Fernwartung/") + name));
    return os::isProgramFile(candidate) ? candidate.absoluteFilePath() : QString();
}

TfrmHilfeFernwartung::TfrmHilfeFernwartung(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHilfeFernwartung"));
    setWindowTitle(QStringLiteral(" Hilfe"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *title = ZLTitleLabel(QStringLiteral("Hilfe per Fernwartung"), QStringLiteral("lbTitle"), 1.4, this);
    auto *text =
        new QLabel(QStringLiteral("Bei einigen ZLS Programmen können Sie bei Problemen direkte Hilfe per "
                                  "Fernwartung erhalten.\n\nAuch Programmvorführungen oder "
                                  "Online-Schulungen sind auf diesem Weg möglich."),
                   this);
    text->setObjectName(QStringLiteral("lbText"));
    text->setWordWrap(true);
    auto *program = new QLabel(gProg->PName, this);
    program->setObjectName(QStringLiteral("lbProgramm"));
    auto *version = new QLabel(QStringLiteral("Version  ") + gProg->PVersion, this);
    version->setObjectName(QStringLiteral("lbVersion"));

    auto makeEdit = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        return edit;
    };
    edBetreuer = makeEdit(QStringLiteral("edBetreuer"));
    edTelefon = makeEdit(QStringLiteral("edTelefon"));
    edEMail = makeEdit(QStringLiteral("edEMail"));
    edServiceNr = makeEdit(QStringLiteral("edServiceNr"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name des Betreuers"), edBetreuer);
    form->addRow(QStringLiteral("Telefon-Nr."), edTelefon);
    form->addRow(QStringLiteral("E-Mail"), edEMail);
    form->addRow(QStringLiteral("Kunden- / Service-Nr."), edServiceNr);

    btHerunterladen = new QPushButton(QStringLiteral(" Herunterladen"), this);
    btHerunterladen->setObjectName(QStringLiteral("btHerunterladen"));
    btStarten = new QPushButton(QStringLiteral(" Starten"), this);
    btStarten->setObjectName(QStringLiteral("btStarten"));
    btDrucken = new QPushButton(QStringLiteral("Drucken"), this);
    btDrucken->setObjectName(QStringLiteral("btDrucken"));
    btDrucken->setToolTip(QStringLiteral("Übersicht mit Auswahldaten und Programmeinstellungen drucken"));
    btSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btSchliessen->setObjectName(QStringLiteral("btSchliessen"));
    // Enter in a contact field presses this button, so it closes the window and stores the fields.
    btSchliessen->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btHerunterladen);
    buttons->addWidget(btStarten);
    buttons->addWidget(btDrucken);
    buttons->addStretch();
    buttons->addWidget(btSchliessen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(program);
    layout->addWidget(version);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(btHerunterladen, &QPushButton::clicked, this, [] { gProg->StartURL(ZLRemoteSupportPageUrl()); });
    connect(btStarten, &QPushButton::clicked, this, &TfrmHilfeFernwartung::StartFernwartung);
    connect(btDrucken, &QPushButton::clicked, this, [] { AuswahldatenPrint(QString()); });
    // Only accept() leads to saving in execute(). Esc and the close box end in reject(), which
    // drops the edited contact.
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmHilfeFernwartung::StartFernwartung()
{
    // Looked up again on each click, so a program copied into the folder while the window is open
    // is found without reopening it.
    const QString program = ZLFernwartungProgramm();
    if (!program.isEmpty()) {
        // Not through the guarded helpers: a program of the installation's own folder.
        StartProgram(program);
        return;
    }
    ShowMessageDialog(
        this, QStringLiteral("Fernwartungsprogramm nicht gefunden"),
        QStringLiteral("Das Fernwartungsprogramm wurde auf Ihren Rechner nicht gefunden.<BR><BR>Bitte "
                       "installieren Sie ") +
            MsgText(gProg->PName) + QStringLiteral(" neu oder laden Sie das Fernwartungsprogramm von ") +
            QString::fromLatin1(kvversion::MakerWebAddress) + QStringLiteral(" herunter."),
        QStringLiteral("I"), QStringLiteral("signal"));
}

// The result only tells how the window was closed: with a read-only database it is true after
// "Schließen" although nothing was written.
bool TfrmHilfeFernwartung::execute()
{
    QLineEdit *const edits[] = {edBetreuer, edTelefon, edEMail, edServiceNr};
    // Both are needed, as gOptions is used below for reading and writing. Without them the fields
    // are emptied and locked.
    const bool dbOpen = gProg->DBOpen && gOptions;
    // A database opened read-only shows the contact but never takes a change.
    const bool writable = dbOpen && !gProg->ReadOnly;
    for (int i = 0; i < 4; ++i) {
        edits[i]->setText(dbOpen ? gOptions->ReadDBString(Kategorie, QString::fromLatin1(Keys[i]), QString())
                                 : QString());
        // Read-only rather than disabled, so the contact can still be selected and copied.
        edits[i]->setReadOnly(!writable);
    }
    btDrucken->setVisible(dbOpen);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    // Writes all four fields, changed or not; a field the user cleared is stored as empty text.
    if (ok && writable)
        for (int i = 0; i < 4; ++i)
            gOptions->WriteDBString(Kategorie, QString::fromLatin1(Keys[i]), edits[i]->text());
    return ok;
}
