/*
 * Shows a maximized dialog with one text memo and hands the edited text back either to the file it
 * came from or through Text(). Execute fills the memo, marks it unmodified and runs the dialog;
 * only an accepted dialog stores anything. The menu's save entry accepts at once, while closing
 * the window ends in reject, which asks about unsaved changes first. FClosing is the state both
 * share: it tells reject that the decision has already been made.
 */
#include "app/fZLTextFileEditor.h"
#include "platform/os/PrivateFiles.h"

#include "core/ZLProg.h"
#include "platform/formats/Codepage.h"
#include "platform/ui/Presenter.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QString readText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return formats::fromUtf8OrWindows1252(f.readAll());
}

} // namespace

TfrmZLTextFileEditor::TfrmZLTextFileEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLTextFileEditor"));
    setWindowTitle(
        QStringLiteral("Lernfelder für Zeugnisformulare einzelner Ausbildungsberufe/Studiengänge"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowState(Qt::WindowMaximized);

    auto *menu = new QMenuBar(this);
    QMenu *datei = menu->addMenu(QStringLiteral("Datei"));
    datei->setObjectName(QStringLiteral("mnuDatei"));
    QAction *import = datei->addAction(QStringLiteral("Textdatei importieren..."));
    import->setObjectName(QStringLiteral("acImport"));
    QAction *save = datei->addAction(QStringLiteral("Speichern und Beenden"));
    save->setObjectName(QStringLiteral("acSpeichern"));
    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    auto *status = new QLabel(QStringLiteral("Tragen Sie die Felder nach dem vorgegebenen Muster ein"), this);
    status->setObjectName(QStringLiteral("lbStatus"));
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(mmText, 1);
    layout->addWidget(status);
    resize(760, 520);

    connect(import, &QAction::triggered, this, &TfrmZLTextFileEditor::ImportTextFile);
    connect(save, &QAction::triggered, this, &TfrmZLTextFileEditor::SaveAndClose);
}

// Whether AFile counts as the target is decided once, before the dialog runs, so a file that
// appears or vanishes meanwhile does not change where the text goes. A path that names a folder
// counts as no file and AText is used. FText is emptied first, so Text() is empty after a cancel
// and also after saving to a file.
bool TfrmZLTextFileEditor::Execute(const QString &AFile, const QString &AText)
{
    const bool fromFile = !AFile.isEmpty() && QFileInfo(AFile).isFile();
    mmText->setPlainText(fromFile ? readText(AFile) : AText);
    // confirmClose goes by this flag, so freshly loaded text has to start as unmodified.
    mmText->document()->setModified(false);
    FText.clear();
    // SaveAndClose leaves the flag set; without the reset a second Execute on the same dialog
    // would close without its question.
    FClosing = false;
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    if (fromFile) {
        // The chain stops at the first failing step, so commit is reached only after a write that
        // reported no error.
        os::PrivateFile out(AFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(mmText->toPlainText().toUtf8()) < 0 ||
            !out.commit()) {
            ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern"), MsgText(out.errorString()),
                              QStringLiteral("W"));
            return false;
        }
    } else {
        FText = mmText->toPlainText();
    }
    return true;
}

void TfrmZLTextFileEditor::ImportTextFile()
{
    // Static, so the folder of the last import is shared by all editors of the run; the database
    // folder is only the first suggestion.
    static QString lastFolder;
    const QString start = lastFolder.isEmpty() ? gProg->DataDir() + gProg->FDataBase : lastFolder;
    const QString file = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Textdatei importieren"), start,
               QStringLiteral("Textdatei (*.txt *.csv);;Alle Dateien (*)")});
    if (file.isEmpty())
        return;
    lastFolder = QFileInfo(file).absolutePath();
    mmText->setPlainText(readText(file));
    // setPlainText clears the flag, yet the imported text is not stored anywhere so far: closing
    // has to ask about it.
    mmText->document()->setModified(true);
}

void TfrmZLTextFileEditor::SaveAndClose()
{
    // Saving is what the user asked for: no second question.
    FClosing = true;
    accept();
}

// True means that the changes are to be saved. Only answer 1 ("Ja") counts as that; with every
// other result reject drops the edits.
bool TfrmZLTextFileEditor::confirmClose()
{
    if (!mmText->document()->isModified())
        return false;
    ui::MessageRequest request{QStringLiteral("Lernfelder"),
                               QString(),
                               QStringLiteral("Möchten Sie die Änderungen speichern?"),
                               ui::Icon::Question,
                               {QStringLiteral("Ja"), QStringLiteral("Nein")},
                               1};
    return ui::Presenter::instance().showMessage(this, request) == 1;
}

// The event is ignored because reject hides the dialog itself. The window's close button thus
// takes the same way as the Escape key.
void TfrmZLTextFileEditor::closeEvent(QCloseEvent *event)
{
    event->ignore();
    reject();
}

void TfrmZLTextFileEditor::reject()
{
    if (FClosing)
        return QDialog::reject();
    // Set while the question is on screen, so that a further close request goes straight to
    // QDialog::reject instead of asking twice.
    FClosing = true;
    if (confirmClose())
        accept();
    else
        QDialog::reject();
    FClosing = false;
}
