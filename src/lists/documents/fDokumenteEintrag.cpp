/*
 * Lets the user enter or change the descriptive data of one document: name, dates, remark,
 * category, editor and deadline. The constructor builds the form, SetDokument copies a record into
 * the widgets, execute refills the two choice lists and runs the dialog, and GetDokument copies
 * the widgets back into a record. The widgets are the only state between these calls, so they
 * belong in that order, with GetDokument called only after execute returned true. Nothing is
 * stored here; the service is asked only for the values offered in the lists.
 */
#include "lists/documents/fDokumenteEintrag.h"

#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/DateEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds all widgets as children of the dialog, which therefore deletes them. lbTitel and
// lbPIDName start empty and SetDokument does not fill them either.
TfrmDokumenteEintrag::TfrmDokumenteEintrag(TZLDokumente &service, QWidget *parent) : QDialog(parent), FService(service)
{
    setObjectName(QStringLiteral("frmDokumenteEintrag"));
    setWindowTitle(QStringLiteral(" Dokumentensammlung "));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    lbTitel = label(QStringLiteral("lbTitel"), QString());
    QFont f = lbTitel->font();
    f.setBold(true);
    // Relative to the dialog's own font, so the heading follows the user's font size: 10 pt
    // becomes 12 pt.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbTitel->setFont(f);
    auto *info = label(QStringLiteral("lbInfo"), QStringLiteral("Das Dokument wird unter der angegebenen Bezeichnung in "
                                                                "der Dokumentensammlung  gespeichert."));
    info->setWordWrap(true);
    lbPIDName = label(QStringLiteral("lbPIDName"), QString());
    // A QLabel guesses the format by default; plain text makes characters such as < or & in a name
    // appear as they are.
    lbPIDName->setTextFormat(Qt::PlainText);
    eBezeichnung = new QLineEdit(this);
    eBezeichnung->setObjectName(QStringLiteral("eBezeichnung"));
    // The limit also applies to setText, so SetDokument cannot show more than 150 characters, and
    // GetDokument returns what is shown.
    eBezeichnung->setMaxLength(150);
    eBezeichnung->setToolTip(QStringLiteral("Beizeichnung für das Dokument eintragen"));
    eDatum = ui::newDateEdit(QStringLiteral("eDatum"), this);
    eDatum->setToolTip(QStringLiteral("Erstellungsdatum des Dokuments"));
    lbDocType = label(QStringLiteral("lbDocType"), QString());
    eBemerkung = new QPlainTextEdit(this);
    eBemerkung->setObjectName(QStringLiteral("eBemerkung"));
    eKategorie = new QComboBox(this);
    eKategorie->setObjectName(QStringLiteral("eKategorie"));
    eKategorie->setEditable(true);
    eKategorie->setToolTip(QStringLiteral("Kategorie  (Kürzel)\r\n\r\nKategorie aus Liste auswählen oder neue Kategorie "
                                          "von Hand eintragen.\r\n\r\n* freiwillige Angabe"));
    eBearbeiter = new QComboBox(this);
    eBearbeiter->setObjectName(QStringLiteral("eBearbeiter"));
    eBearbeiter->setEditable(true);
    eBearbeiter->setToolTip(QStringLiteral("Bearbeiter (Namens-Kürzel)\r\n\r\nBearbeiter aus Liste auswählen oder neuen "
                                           "Bearbeiter von Hand eintragen.\r\n\r\n* freiwillige Angabe"));
    const TDokumentTermin terminFeld = DokumentTerminFeld(this);
    eTermin = terminFeld.edit;
    btDatum = terminFeld.button;
    lbDatumB = label(QStringLiteral("lbDatumB"), QString());
    lbDatumB->setToolTip(QStringLiteral("letzte Änderung"));
    btHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btnOK = new QPushButton(QStringLiteral("Speichern"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setToolTip(QStringLiteral("Das Dokument wird in der Dokumentensammlung gespeichert"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout;
    // row is advanced by the last widget of each line: Bezeichnung is in row 0, Datum and Typ
    // share row 1, Bemerkung follows in row 2. A new field must keep this pattern or it lands on
    // top of another.
    int row = 0;
    grid->addWidget(label(QStringLiteral("lbBezeichnung"), QStringLiteral("Bezeichnung")), row, 0);
    grid->addWidget(eBezeichnung, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("lbDatum"), QStringLiteral("Datum")), row, 0);
    grid->addWidget(eDatum, row, 1);
    grid->addWidget(label(QStringLiteral("lbTyp"), QStringLiteral("Typ")), row, 2, Qt::AlignRight);
    grid->addWidget(lbDocType, row++, 3);
    grid->addWidget(label(QStringLiteral("lbBemerkung"), QStringLiteral("Bemerkung")), row, 0, Qt::AlignTop);
    grid->addWidget(eBemerkung, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("lbKategorie"), QStringLiteral("Kategorie")), row, 0);
    grid->addWidget(eKategorie, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("lbBearbeiter"), QStringLiteral("Bearbeitet von")), row, 0);
    grid->addWidget(eBearbeiter, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("lbTermin"), QStringLiteral("Termin")), row, 0);
    auto *termin = new QHBoxLayout;
    termin->addWidget(eTermin);
    termin->addWidget(btDatum);
    grid->addLayout(termin, row, 1);
    grid->addWidget(lbDatumB, row++, 3, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTitel);
    layout->addWidget(info);
    layout->addWidget(lbPIDName);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    connect(eBezeichnung, &QLineEdit::textChanged, this, &TfrmDokumenteEintrag::updateOK);
    connect(eTermin, &QLineEdit::textChanged, this, &TfrmDokumenteEintrag::updateOK);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Dokumente einer Kategorie zuordnen"),
            QStringLiteral("Wenn Sie die eingetragenen Dokumente einer <b>Kategorie</b> zuordnen, können Sie später in "
                           "der Dokumentenverwaltung alle gleichartigen Dokumente einer Kategorie sehr einfach "
                           "herausfiltern.<br><br>Wählen Sie eine vorhandene Kategorie aus der Liste aus oder tragen "
                           "Sie einfach den Namen einer neuen Kategorie von Hand in das Feld ein."),
            QStringLiteral("I"));
    });
    // The fields are still empty and no textChanged has fired yet, so without this call the save
    // button would start enabled.
    updateOK();
}

// Runs on each change of the name, including those made by SetDokument and execute. Disabling the
// default button also stops the Enter key from accepting a dialog without a name.
void TfrmDokumenteEintrag::updateOK()
{
    btnOK->setEnabled(!eBezeichnung->text().isEmpty());
}

// Typ and DatumB are only displayed; GetDokument does not write them back.
void TfrmDokumenteEintrag::SetDokument(const TZLDokument &d)
{
    lbDocType->setText(d.Typ);
    // A record without a creation date gets today's, and GetDokument then returns that date even
    // if the user never touched the field.
    eDatum->setDate(d.DatumE.isValid() ? d.DatumE : os::Clock::today());
    eBezeichnung->setText(d.Bezeichnung);
    eBemerkung->setPlainText(d.Bemerkung);
    eKategorie->setEditText(d.Kategorie);
    eBearbeiter->setEditText(d.Ersteller);
    eTermin->setText(DokumentDatumText(d.DatumV));
    lbDatumB->setText(DokumentDatumText(d.DatumB));
}

// Overwrites six fields and leaves the rest of d as it was, so passing the record given to
// SetDokument keeps its other data.
void TfrmDokumenteEintrag::GetDokument(TZLDokument &d) const
{
    d.DatumE = eDatum->date();
    d.Bezeichnung = eBezeichnung->text();
    d.Bemerkung = eBemerkung->toPlainText();
    d.Kategorie = eKategorie->currentText();
    d.Ersteller = eBearbeiter->currentText();
    // A blank field gives a null date, meaning no deadline; other text goes through the date
    // parser.
    d.DatumV = eTermin->text().trimmed().isEmpty() ? QDate() : StrToDateDef(eTermin->text());
}

bool TfrmDokumenteEintrag::execute()
{
    // The lists offer what other documents use; the caller's texts stay in the boxes.
    for (auto [box, feld] : {std::pair{eKategorie, QStringLiteral("Kategorie")},
                             std::pair{eBearbeiter, QStringLiteral("Ersteller")}}) {
        // The text must be saved first, because clear also empties the edit field of an editable
        // box.
        const QString text = box->currentText();
        QStringList values;
        FService.DatenfeldToStrings(feld, values, QStringLiteral("<kein Leerstring>"));
        box->clear();
        box->addItems(values);
        // Filling an empty box selects its first entry. With "Attest" and "Zeugnis" in the list
        // the field would now show "Attest", so the selection is dropped and the saved text put
        // back.
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
    eBezeichnung->setFocus();
    if (ui::Presenter::instance().execDialog(this) == QDialog::Accepted)
        return true;
    // Clearing the name disables the save button through updateOK, while the other fields keep
    // their contents. Call SetDokument again before the next execute.
    eBezeichnung->clear();
    return false;
}
