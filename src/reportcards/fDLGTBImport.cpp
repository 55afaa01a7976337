/*
 * Imports text modules from a file into the collection, optionally after deleting the modules
 * already there. The dialog only gathers the target number, the group and the delete option, and
 * offers them through its const methods. TZLTextbausteine::ImportFile checks the rights first,
 * then shows the dialog, and runs deletion and import in one transaction with a reader chosen by
 * the file extension. After that attempt, successful or not, it refreshes the lists and resets the
 * filters.
 */
#include "reportcards/fDLGTBImport.h"

#include "core/Data.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauTBS.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The angle bracket matters: Fachbereich() recognises this entry by its "<", so a new wording must
// keep it.
const char *const kAusDatei = "<Angaben aus Datei übernehmen>";
}

TfrmDLGTBImport::TfrmDLGTBImport(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDLGTBImport"));
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto *layout = new QVBoxLayout(this);
    auto *title = ui::ownRichLabel(QStringLiteral("<b>Textbausteine importieren</b>"), this);
    layout->addWidget(title);
    lbDatei = new QLabel(this);
    lbDatei->setObjectName(QStringLiteral("lbDatei"));
    // A file name is shown literally, even if it contains something that looks like markup.
    lbDatei->setTextFormat(Qt::PlainText);
    lbDatei->setWordWrap(true);
    layout->addWidget(lbDatei);
    auto *form = new QFormLayout;
    eBausteinsammlungID = new QLineEdit(this);
    eBausteinsammlungID->setObjectName(QStringLiteral("eBausteinsammlungID"));
    form->addRow(QStringLiteral("Bausteinsammlung Nr."), eBausteinsammlungID);
    lbBereich = new QLabel(this);
    lbBereich->setObjectName(QStringLiteral("lbBereich"));
    cbFachbereich = new QComboBox(this);
    cbFachbereich->setObjectName(QStringLiteral("cbFachbereich"));
    cbFachbereich->setEditable(true);
    cbFachbereich->setToolTip(QString::fromUtf8("Die Bausteine werden genau dem angegebenen Fachbereich zugeordnet, "
                                                "unabhängig von den Angaben in der Datei"));
    form->addRow(lbBereich, cbFachbereich);
    layout->addLayout(form);
    cbDeleteEigeneBausteine = new QCheckBox(QString::fromUtf8(" Alle eigenen Bausteine vorher löschen"), this);
    cbDeleteEigeneBausteine->setObjectName(QStringLiteral("cbDeleteEigeneBausteine"));
    layout->addWidget(cbDeleteEigeneBausteine);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("Weiter"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    // The button closes the dialog without checking the input; ImportFile catches a missing
    // collection number where one is needed.
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Resets all inputs for the given file. gTextbausteine must be set, as it is dereferenced at once.
bool TfrmDLGTBImport::execute(const QString &AFile)
{
    const TZLTextbausteine &tb = *gTextbausteine;
    lbDatei->setText(QStringLiteral("aus Datei: ") + AFile);
    // Current collections 0 and 1 both propose "1", while 7 proposes "7".
    eBausteinsammlungID->setText(tb.ASammlungID < 2 ? QStringLiteral("1") : QString::number(tb.ASammlungID));
    // Such files carry their own collection numbers.
    if (QFileInfo(AFile).suffix().toUpper() == QLatin1String("ZLTBS"))
        eBausteinsammlungID->clear();
    lbBereich->setText(tb.Gruppenbezeichnung);
    cbFachbereich->clear();
    cbFachbereich->addItem(QString::fromUtf8(kAusDatei));
    cbFachbereich->addItems(tb.Bereiche);
    // By default the groups named in the file are kept.
    cbFachbereich->setCurrentIndex(0);
    // Deletion has to be ticked anew each time the dialog is shown.
    cbDeleteEigeneBausteine->setChecked(false);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Returns 0 for an empty field, for text such as "abc" and for numbers below 1; " 12 " gives 12.
int TfrmDLGTBImport::SammlungID() const
{
    bool ok = false;
    const int n = eBausteinsammlungID->text().trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// An empty result means that no group was given. Text with a "<" counts as that, which also covers
// the first entry after it was partly edited.
QString TfrmDLGTBImport::Fachbereich() const
{
    const QString t = cbFachbereich->currentText().trimmed();
    return t.contains(QLatin1Char('<')) ? QString() : t;
}

bool TfrmDLGTBImport::DeleteEigeneBausteine() const
{
    return cbDeleteEigeneBausteine->isChecked();
}

// ------------------------------------------------------------------ the import

QString TBImportFilter()
{
    return QStringLiteral("Textbausteine (*.zltbs *.tbs *.db *.dbf *.xls *.xlsx);;ZLS Textbausteindatei (*.zltbs);;"
                          "Textbausteindatei (*.tbs);;SQLite-Datei (*.db);;DBF-Datei (*.dbf);;"
                          "Exceldatei (*.xls *.xlsx);;Alle Dateien (*)");
}

// Returns true only after the commit. Both rights are checked before the dialog opens, and in
// read-only mode the admin check is not reached.
bool TZLTextbausteine::ImportFile(const QString &AFile, QWidget *owner)
{
    if (gProg->CheckReadOnly(true) || !gProg->CheckPWAdmin())
        return false;
    TfrmDLGTBImport dialog(owner ? owner : QApplication::activeWindow());
    // A cancelled or failed import leaves the collection in use as it was.
    if (!dialog.execute(AFile))
        return false;
    const int sammlung = dialog.SammlungID();
    const QString bereich = dialog.Fachbereich();
    // DeleteAll works on one collection number, so deletion needs a number above 0. The check
    // stands before the transaction, and nothing has been changed when it returns.
    if (dialog.DeleteEigeneBausteine() && sammlung <= 0) {
        ShowMessageDialog(owner, QStringLiteral("Textbausteine importieren"),
                          QString::fromUtf8("Bitte geben Sie die Nummer der Bausteinsammlung an, deren Bausteine vor "
                                            "dem Import gelöscht werden sollen."),
                          QStringLiteral("I"));
        return false;
    }
    // Upper case makes "a.tbs" and "a.TBS" take the same branch below.
    const QString ext = QFileInfo(AFile).suffix().toUpper();
    gProg->ShowWaitInfo(QStringLiteral("Textbausteine importieren"));
    bool ok = false;
    try {
        // Deletion and import share this transaction so that the old modules are not given up for
        // an import that fails halfway. An exception leaves the block before commit(), and tx is
        // destroyed before a handler runs; the messages that nothing was changed depend on this
        // order.
        db::Transaction tx(DB());
        if (dialog.DeleteEigeneBausteine())
            DeleteAll(sammlung);
        // ZLTBS and DB have no branch of their own: they go to ImportSQLite, as does a file with
        // an unknown extension picked through "Alle Dateien".
        if (ext == QLatin1String("TBS"))
            ImportTBS(AFile, sammlung, AGruppeID, bereich);
        else if (ext == QLatin1String("DBF"))
            ImportDBF(AFile, sammlung, AGruppeID, bereich);
        else if (ext == QLatin1String("XLS") || ext == QLatin1String("XLSX"))
            ImportXLS(AFile, sammlung, AGruppeID, bereich);
        else
            ImportSQLite(AFile, sammlung, AGruppeID, bereich);
        tx.commit();
        // Set after commit(), so an exception thrown by the commit itself also counts as a
        // failure.
        ok = true;
    } catch (const tbs::WrongHeader &) {
        gProg->HideWaitInfo();
        ShowPlainMessage(QStringLiteral("Ungültiges Format der Textbausteindatei"));
    } catch (const db::Error &e) {
        gProg->HideWaitInfo();
        // A cancel by the user arrives as a database error with its own code and is shown as
        // information, not as an error.
        if (e.code() == db::ErrorCode::Cancelled)
            ShowMessageDialog(owner, QStringLiteral("Textbausteine importieren"), ZLAbgebrochenText(),
                              QStringLiteral("I"));
        else
            ShowMessageDialog(owner, QStringLiteral("Fehler"),
                              QStringLiteral("Die Textbausteine konnten nicht importiert werden; es wurde nichts geändert.<br><br>") +
                                  MsgText(e.message()),
                              QStringLiteral("W"));
    } catch (const std::exception &e) {
        gProg->HideWaitInfo();
        ShowMessageDialog(owner, QStringLiteral("Fehler"),
                          QStringLiteral("Die Textbausteine konnten nicht importiert werden; es wurde nichts geändert.<br><br>") +
                              MsgText(FehlerText(e)),
                          QStringLiteral("W"));
    }
    // Takes the wait display down after a successful import; the handlers have already done so
    // before their messages.
    gProg->HideWaitInfo();
    if (ok) {
        ui::Presenter::instance().signal(QString());
        NichtUebernommenMelden(owner);
        // A number given in the dialog becomes the current collection. With 0 the previous one
        // stays, since no single target was named.
        if (sammlung > 0)
            ASammlungID = sammlung;
    }
    // These last steps also run after a failed import, whereas the early returns above skip them.
    // ASammlungID is already final at this point.
    SetSammlungen();
    SetFachbereiche();
    // The group and level filters are dropped, so a choice made before the import does not narrow
    // the view of the refreshed collection.
    ABereich.clear();
    AWertung = 0;
    return ok;
}
