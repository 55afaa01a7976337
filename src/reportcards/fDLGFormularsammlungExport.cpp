/*
 * Lets the user pick which templates go into a collection file and where that file is saved, then
 * writes it. TZLFormularsammlung::ExportFile opens the dialog, counts the matching templates, and
 * calls ExportSQLite only if there are some. The dialog itself writes nothing: it leaves the path
 * in ExportFile and the selection in Filter, both set by Speichern once a file has been chosen.
 * The start folder is shared by all dialogs of this kind while the program runs.
 */
#include "reportcards/fDLGFormularsammlungExport.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Error.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

const QString Alle = QStringLiteral("<Alle>");

// Returns a reference to a single string that lives until the program ends, so a folder assigned
// through it also holds for dialogs created later.
QString &startFolder()
{
    static QString folder;
    return folder;
}

QComboBox *auswahl(const char *name, QWidget *parent)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QLatin1String(name));
    // Keeps the boxes at least 18 characters wide, even when the entries are as short as a
    // collection number.
    cb->setMinimumContentsLength(18);
    return cb;
}

// Puts "<Alle>" at index 0, before the values of the column. With the values 1 and 3 and the
// vorgabe "3", the entries are <Alle>, 1, 3 and index 2 is selected; a vorgabe that is not found
// gives -1 and falls back to index 0.
void fuellen(QComboBox *cb, const QString &spalte, const QString &vorgabe = QString())
{
    QStringList liste;
    if (gFormularsammlung)
        gFormularsammlung->ListDatenfeldToStrings(liste, spalte, QString());
    cb->clear();
    cb->addItem(Alle);
    cb->addItems(liste);
    const int i = cb->findText(vorgabe);
    cb->setCurrentIndex(i < 0 ? 0 : i);
}

QString wert(const QComboBox *cb)
{
    return FilterWert(cb->currentText());
}

} // namespace

TfrmDLGFormularsammlungExport::TfrmDLGFormularsammlungExport(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDLGFormularsammlungExport"));
    setWindowTitle(QStringLiteral(" Formularsammlung"));
    lbTitel = ZLTitleLabel(QStringLiteral("Formulare exportieren"), QStringLiteral("lbTitel"), 1.3, this);
    cbSammlung = auswahl("cbSammlung", this);
    cbKategorie = auswahl("cbKategorie", this);
    cbGruppeA = auswahl("cbGruppeA", this);
    cbGruppeB = auswahl("cbGruppeB", this);
    cbTyp = auswahl("cbTyp", this);
    lbGruppeA = new QLabel(this);
    lbGruppeB = new QLabel(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Sammlung Nr."), cbSammlung);
    form->addRow(QStringLiteral("Kategorie"), cbKategorie);
    form->addRow(lbGruppeA, cbGruppeA);
    form->addRow(lbGruppeB, cbGruppeB);
    form->addRow(QStringLiteral("Typ"), cbTyp);
    cbNurMarkierte = new QCheckBox(QStringLiteral(" Nur markierte Formulare"), this);
    cbNurMarkierte->setObjectName(QStringLiteral("cbNurMarkierte"));
    btSpeichern = ZLButton(QStringLiteral(" Speichern"), QStringLiteral("btSpeichern"), this);
    btSpeichern->setDefault(true);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lbTitel);
    l->addLayout(form);
    l->addWidget(cbNurMarkierte);
    ZLButtonRow(l, {btSpeichern, btAbbrechen});
    connect(btSpeichern, &QPushButton::clicked, this, &TfrmDLGFormularsammlungExport::Speichern);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

// A collection number above 0 is preselected if the collection has it; the other boxes start at
// "<Alle>".
bool TfrmDLGFormularsammlungExport::execute(int aSammlungID)
{
    lbGruppeA->setText(gFormularsammlung ? gFormularsammlung->BezeichnungGruppeA : QStringLiteral("Land"));
    lbGruppeB->setText(gFormularsammlung ? gFormularsammlung->BezeichnungGruppeB : QStringLiteral("Schulform"));
    FSammlungID = aSammlungID;
    fuellen(cbSammlung, QStringLiteral("SammlungID"), aSammlungID > 0 ? QString::number(aSammlungID) : QString());
    fuellen(cbKategorie, QStringLiteral("Kategorie"));
    fuellen(cbGruppeA, QStringLiteral("GruppeA"));
    fuellen(cbGruppeB, QStringLiteral("GruppeB"));
    fuellen(cbTyp, QStringLiteral("TYP"));
    // Removes the path of an earlier run, so after a cancel no old file name is left.
    ExportFile.clear();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

TFormularExportFilter TfrmDLGFormularsammlungExport::Auswahl() const
{
    TFormularExportFilter f;
    // Text that is not a number converts to 0, and ExportFile treats 0 as no particular
    // collection.
    f.SammlungID = wert(cbSammlung).toInt();
    f.Kategorie = wert(cbKategorie);
    f.GruppeA = wert(cbGruppeA);
    f.GruppeB = wert(cbGruppeB);
    f.Typ = wert(cbTyp);
    f.NurMarkierte = cbNurMarkierte->isChecked();
    return f;
}

void TfrmDLGFormularsammlungExport::Speichern()
{
    const TFormularExportFilter f = Auswahl();
    // The documents folder is only the starting point for the first save; a folder already set is
    // kept.
    if (startFolder().isEmpty())
        startFolder() = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = ZLSpeichernUnter(this, QStringLiteral("Formularsammlung speichern unter..."), startFolder(),
                                          TZLFormularsammlung::DateiVorschlag(FSammlungID),
                                          QStringLiteral("Formularsammlung (*.db)"), QStringLiteral("db"));
    // A cancelled file dialog returns to the still open export dialog, with ExportFile and Filter
    // unchanged.
    if (file.isEmpty())
        return;
    ExportFile = file;
    Filter = f;
    accept();
}

// Returns the number of templates written, 0 if none match the selection, and -1 after a cancel or
// a database error.
int TZLFormularsammlung::ExportFile(QWidget *owner)
{
    TfrmDLGFormularsammlungExport dialog(owner ? owner : QApplication::activeWindow());
    if (!dialog.execute(ASammlungID))
        return -1;
    try {
        // Counting comes before writing, so an empty selection creates no file.
        if (AnzahlExport(dialog.Filter) == 0) {
            ShowMessageDialog(owner, QStringLiteral("Formulare exportieren"),
                              QStringLiteral("Es gibt keine Formulare f\u00FCr diese Auswahl; es wurde keine Datei geschrieben."),
                              QStringLiteral("I"));
            return 0;
        }
        if (gProg)
            gProg->ShowWaitInfo(QStringLiteral("Formularsammlung wird gespeichert"));
        const int n = ExportSQLite(dialog.ExportFile, dialog.Filter);
        // The wait display goes before the result message, so the two are not on screen together.
        if (gProg)
            gProg->HideWaitInfo();
        // The exported collection becomes the current one, but only after a successful export and
        // only if a single one was chosen; with 0 the current number stays.
        if (dialog.Filter.SammlungID > 0)
            ASammlungID = dialog.Filter.SammlungID;
        // The path is inserted last, so a "%1" in a folder name remains as it is.
        ShowMessageDialog(owner, QStringLiteral("Formularsammlung gespeichert"),
                          QStringLiteral("%1 Formular(e) wurden in die Datei <b>%2</b> geschrieben.")
                              .arg(n)
                              .arg(MsgText(QDir::toNativeSeparators(dialog.ExportFile))),
                          QStringLiteral("I"));
        return n;
    } catch (const db::Error &e) {
        // An exception from ExportSQLite skips the hiding above, so it is done here before the
        // message.
        if (gProg)
            gProg->HideWaitInfo();
        ShowMessageDialog(owner, QStringLiteral("Fehler beim Exportieren der Formularsammlung"), MsgText(e.message()),
                          QStringLiteral("W"));
    }
    return -1;
}
