/*
 * Exports text modules to a file whose format the user picks through the file name.
 * TZLTextbausteine::ExportFile opens the dialog, copies its public fields into an Auswahl and
 * passes that to ExportTo, then reports an empty result, replaced characters or an error. The
 * dialog fills its lists from gTextbausteine and sets the result fields only when a file name was
 * given, so they are valid only after execute has returned true. The last folder used is kept for
 * the next export while the program runs.
 */
#include "reportcards/fDLGTBExport.h"

#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Error.h"
#include "platform/ui/Presenter.h"
#include "reportcards/ZLTextbau.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// One string for all dialogs of this kind, handed out by reference so that Speichern can both read
// and replace the folder.
QString &startFolder()
{
    static QString folder;
    return folder;
}
}  // namespace

// Turns the answer of the save dialog into the final name: "a" becomes "a.zltbs", "a.XLS" becomes
// "a.xlsx", and "a.csv" stays as it is.
QString TBExportFileName(const QString &answer)
{
    // The suffix is whatever follows the last dot of the file name, so "Liste.v2" counts as having
    // an extension and gets no other.
    const QString suffix = QFileInfo(answer).suffix();
    // Spreadsheets are written in the newer format only, under its own extension.
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return answer.left(answer.size() - suffix.size()) + QStringLiteral("xlsx");
    // An empty answer means the dialog was cancelled and must stay empty; with an extension added,
    // Speichern would take it for a file name.
    if (answer.isEmpty() || !suffix.isEmpty())
        return answer;
    return answer + QStringLiteral(".zltbs");
}

TfrmDLGTBExport::TfrmDLGTBExport(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDLGTBExport"));
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ownRichLabel(QStringLiteral("<b>Textbausteine exportieren</b>"), this));
    auto *form = new QFormLayout;
    cbSammlung = new QComboBox(this);
    cbSammlung->setObjectName(QStringLiteral("cbSammlung"));
    form->addRow(QStringLiteral("Bausteinsammlung Nr."), cbSammlung);
    lbBereich = new QLabel(this);
    lbBereich->setObjectName(QStringLiteral("lbBereich"));
    cbFachbereich = new QComboBox(this);
    cbFachbereich->setObjectName(QStringLiteral("cbFachbereich"));
    cbFachbereich->setEditable(true);
    form->addRow(lbBereich, cbFachbereich);
    cbWertung = new QComboBox(this);
    cbWertung->setObjectName(QStringLiteral("cbWertung"));
    // "<alle>" has index 0 and the levels 1 to 9 follow in order, so the index equals the level.
    // Speichern relies on that; another entry in between would shift the exported level.
    cbWertung->addItem(QStringLiteral("<alle>"));
    for (int i = 1; i <= 9; ++i)
        cbWertung->addItem(QString::number(i));
    form->addRow(QStringLiteral("Wertungsstufe"), cbWertung);
    layout->addLayout(form);
    cbTBMark = new QCheckBox(QStringLiteral("  Nur markierte Bausteine (gelber Stern)"), this);
    cbTBMark->setObjectName(QStringLiteral("cbTBMark"));
    layout->addWidget(cbTBMark);
    btOK = ZLButton(QStringLiteral(" Speichern"), QStringLiteral("btOK"), this);
    btCancel = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btCancel"), this);
    ZLButtonRow(layout, {btOK, btCancel});
    connect(btOK, &QPushButton::clicked, this, &TfrmDLGTBExport::Speichern);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The star shows on the box only while it is ticked; an empty icon removes it again.
    connect(cbTBMark, &QCheckBox::toggled, this, [this](bool on) {
        cbTBMark->setIcon(on ? QIcon::fromTheme(QStringLiteral("starred")) : QIcon());
    });
}

// Needs gTextbausteine to be set, as it is dereferenced at once. Both lists are rebuilt on each
// call, so a dialog used twice shows the current collection.
bool TfrmDLGTBExport::execute(const QString &AFachbereich)
{
    const TZLTextbausteine &tb = *gTextbausteine;
    cbSammlung->clear();
    cbSammlung->addItem(QStringLiteral("<alle>"));
    // Collection 1 can be chosen even if the list lacks it. With Sammlungen 2 and 5 the entries
    // are <alle>, 1, 2, 5, and a current collection 5 selects index 3.
    if (!tb.Sammlungen.contains(QStringLiteral("1")))
        cbSammlung->addItem(QStringLiteral("1"));
    cbSammlung->addItems(tb.Sammlungen);
    const int s = cbSammlung->findText(QString::number(tb.ASammlungID));
    cbSammlung->setCurrentIndex(s < 0 ? 0 : s);
    lbBereich->setText(tb.Gruppenbezeichnung);
    cbFachbereich->clear();
    cbFachbereich->addItem(QStringLiteral("<alle>"));
    cbFachbereich->addItems(tb.Bereiche);
    // A group that is not in the list gives -1, and the box then starts at "<alle>".
    const int b = cbFachbereich->findText(AFachbereich);
    cbFachbereich->setCurrentIndex(b < 0 ? 0 : b);
    cbFachbereich->setFocus();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmDLGTBExport::Speichern()
{
    // The conversion fails for "<alle>", and isNumber records that: it decides the proposed file
    // name and later the value of SammlungID.
    bool isNumber = false;
    const int sammlung = cbSammlung->currentText().toInt(&isNumber);
    if (startFolder().isEmpty())
        startFolder() = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Collection 5 proposes "ZLS_Textbausteine-5.zltbs", all collections
    // "ZLS_Textbausteine.zltbs". The answer goes through TBExportFileName before it is used.
    const QString file = TBExportFileName(ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Textbausteindatei speichern unter..."),
               startFolder() + QLatin1Char('/') +
                   (isNumber ? QStringLiteral("ZLS_Textbausteine-%1.zltbs").arg(sammlung)
                             : QStringLiteral("ZLS_Textbausteine.zltbs")),
               QStringLiteral("ZLS Textbausteindatei (*.zltbs);;Textbausteindatei (*.tbs);;"
                              "Exceldatei (*.xlsx);;CSV-Datei (*.csv);;Textdatei (*.txt);;DBF-Datei (*.dbf);;"
                              "SQLite-Datei (*.db)")}));
    if (file.isEmpty())
        return;
    // The folder is remembered only after a choice, so a cancel keeps the previous one.
    startFolder() = QFileInfo(file).absolutePath();
    ExportFile = file;
    SammlungID = isNumber ? sammlung : 0;
    Fachbereich = cbFachbereich->currentText().trimmed();
    // The field is editable, so "<ALLE>" typed by hand counts too. Both this and an empty field
    // leave Fachbereich empty.
    if (Fachbereich.compare(QLatin1String("<alle>"), Qt::CaseInsensitive) == 0)
        Fachbereich.clear();
    // A box without a selection reports -1, which becomes 0 like "<alle>".
    Wertungsstufe = qMax(0, cbWertung->currentIndex());
    NurMarkierte = cbTBMark->isChecked();
    accept();
}

// Returns true only when modules were written; a cancel, an empty selection and an error give
// false. gProg has to exist by then, as the wait display is called without a check.
bool TZLTextbausteine::ExportFile(QWidget *owner)
{
    TfrmDLGTBExport dialog(owner ? owner : QApplication::activeWindow());
    if (!dialog.execute(ABereich))
        return false;
    Auswahl auswahl;
    auswahl.SammlungID = dialog.SammlungID;
    auswahl.Fachbereich = dialog.Fachbereich;
    auswahl.Wertung = dialog.Wertungsstufe;
    auswahl.NurMarkierte = dialog.NurMarkierte;
    // ExportTo collects here the characters that the character set of the file lacks. They do not
    // stop the export; the user is told afterwards that "?" stands in their place.
    QStringList notInAnsi;
    gProg->ShowWaitInfo(QStringLiteral("Textbausteine exportieren"));
    try {
        const int n = ExportTo(dialog.ExportFile, auswahl, &notInAnsi);
        gProg->HideWaitInfo();
        if (n == 0) {
            ShowMessageDialog(owner, QStringLiteral("Textbausteine exportieren"),
                              QString::fromUtf8("Es gibt keine Textbausteine für diese Auswahl; es wurde keine Datei geschrieben."),
                              QStringLiteral("I"));
            return false;
        }
        if (!notInAnsi.isEmpty())
            ShowMessageDialog(owner, QStringLiteral("Textbausteine exportieren"),
                              QString::fromUtf8("Einige Zeichen dieser Textbausteine gibt es im Zeichensatz der Datei nicht; "
                                                "sie wurden durch \"?\" ersetzt:<br><br>") +
                                  MsgText(notInAnsi.join(QStringLiteral(", "))),
                              QStringLiteral("W"));
        ui::Presenter::instance().signal(QString());
        // Only a successful export of one collection makes it the current one; 0 stands for all
        // and changes nothing.
        if (auswahl.SammlungID > 0)
            ASammlungID = auswahl.SammlungID;
        return true;
    } catch (const db::Error &e) {
        // An exception skips the hiding after ExportTo, so both handlers take the wait display
        // down before they show their message.
        gProg->HideWaitInfo();
        ShowPlainMessage(QStringLiteral("Fehler beim Exportieren der Textbausteinsammlung") + QStringLiteral("\n\n") +
                         e.message());
    } catch (const std::exception &e) {
        gProg->HideWaitInfo();
        ShowMessageDialog(owner, QStringLiteral("Fehler"),
                          QString::fromUtf8("Die Textbausteindatei konnte nicht gespeichert werden!<br><br>Vermutlich "
                                            "besitzen Sie nicht die erforderlichen Zugriffsrechte.<br><br>Wenden Sie sich "
                                            "an den Administrator.<br><br>") +
                              MsgText(FehlerText(e)),
                          QStringLiteral("W"));
    }
    return false;
}
