/*
 * Edits the properties of one template and stores them so that changes made meanwhile on another
 * machine are noticed. DLGFormularSaveDB loads the row into AFormular, keeps a copy of it as read,
 * and lets the dialog write its edits into AFormular. The dialog closes confirmed only after
 * Speichern has accepted the name; a refused store reloads the row and opens the same dialog
 * again. The helper functions build the editable boxes and fill them with the values already used
 * in the collection.
 */
#include "reportcards/fDLGFormulareigenschaften.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Error.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "reportcards/ZLFormular.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Builds an editable box. NoInsert keeps Enter from adding typed text to the list, so the entries
// stay those that fuellen put there.
QComboBox *auswahl(const char *name, int laenge, QWidget *parent)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QLatin1String(name));
    cb->setEditable(true);
    cb->setInsertPolicy(QComboBox::NoInsert);
    // lineEdit() is null until the box is editable, so this has to follow setEditable(true).
    cb->lineEdit()->setMaxLength(laenge);
    return cb;
}

// The values to choose from, with the current one selected (also when it is new).
void fuellen(QComboBox *cb, QStringList werte, const QString &aktuell)
{
    cb->clear();
    // Without this step a current value unknown to the list would be missing from the choices:
    // values A and B with current value C give A, B, C. An empty value gets no entry.
    if (!aktuell.isEmpty() && !werte.contains(aktuell))
        werte.append(aktuell);
    cb->addItems(werte);
    cb->setCurrentText(aktuell);
}

// Without a loaded collection the list stays empty, and fuellen then offers just the current value
// of the template.
QStringList werte(const QString &spalte)
{
    QStringList liste;
    if (gFormularsammlung)
        gFormularsammlung->ListDatenfeldToStrings(liste, spalte, QString());
    return liste;
}

} // namespace

TfrmDLGFormulareigenschaften::TfrmDLGFormulareigenschaften(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDLGFormulareigenschaften"));
    setWindowTitle(QStringLiteral("Formularsammlung"));
    lbTitel = ZLTitleLabel(QStringLiteral("Formulareigenschaften"), QStringLiteral("lbTitel"), 1.3, this);
    cbKategorie = auswahl("cbKategorie", 100, this);
    eName = new QLineEdit(this);
    eName->setObjectName(QStringLiteral("eName"));
    eName->setMaxLength(100);
    eBemerkung = new QPlainTextEdit(this);
    eBemerkung->setObjectName(QStringLiteral("eBemerkung"));
    // Tab moves on to the next field instead of putting a tab character into the remark.
    eBemerkung->setTabChangesFocus(true);
    // Room for four lines of text in the current font, plus 12 pixels.
    eBemerkung->setFixedHeight(eBemerkung->fontMetrics().lineSpacing() * 4 + 12);
    eSammlungID = new QSpinBox(this);
    eSammlungID->setObjectName(QStringLiteral("eSammlungID"));
    // The spin box also clamps values set by execute to this range.
    eSammlungID->setRange(0, 999999);
    cbGruppeA = auswahl("cbGruppeA", 25, this);
    cbGruppeB = auswahl("cbGruppeB", 25, this);
    cbTyp = auswahl("cbTyp", 10, this);
    lbID = new QLabel(this);
    lbID->setObjectName(QStringLiteral("lbID"));
    lbGruppeA = new QLabel(this);
    lbGruppeB = new QLabel(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Kategorie"), cbKategorie);
    form->addRow(QStringLiteral("Name"), eName);
    form->addRow(QStringLiteral("Bemerkung"), eBemerkung);
    form->addRow(QStringLiteral("Sammlung Nr."), eSammlungID);
    form->addRow(lbGruppeA, cbGruppeA);
    form->addRow(lbGruppeB, cbGruppeB);
    form->addRow(QStringLiteral("Typ"), cbTyp);
    form->addRow(QStringLiteral("ID"), lbID);

    btSpeichern = ZLButton(QStringLiteral("Speichern"), QStringLiteral("btSpeichern"), this);
    btSpeichern->setDefault(true);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lbTitel);
    l->addLayout(form);
    ZLButtonRow(l, {btSpeichern, btAbbrechen});
    setMinimumWidth(440);

    connect(btSpeichern, &QPushButton::clicked, this, &TfrmDLGFormulareigenschaften::Speichern);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmDLGFormulareigenschaften::execute(TZLFormular &formular)
{
    // Speichern passes this ID to NameVergeben along with the name and the collection number.
    FID = formular.ID;
    lbGruppeA->setText(gFormularsammlung ? gFormularsammlung->BezeichnungGruppeA : QStringLiteral("Land"));
    lbGruppeB->setText(gFormularsammlung ? gFormularsammlung->BezeichnungGruppeB : QStringLiteral("Schulform"));
    fuellen(cbKategorie, werte(QStringLiteral("Kategorie")), formular.Kategorie);
    fuellen(cbGruppeA, werte(QStringLiteral("GruppeA")), formular.GruppeA);
    fuellen(cbGruppeB, werte(QStringLiteral("GruppeB")), formular.GruppeB);
    // These three types are offered first, even in an empty collection; types found there follow
    // if they are not yet listed. Stored types FR3 and XYZ give KVZ, WDV, FR3, XYZ.
    QStringList typen = {QStringLiteral("KVZ"), QStringLiteral("WDV"), QStringLiteral("FR3")};
    for (const QString &t : werte(QStringLiteral("TYP")))
        if (!typen.contains(t))
            typen << t;
    fuellen(cbTyp, typen, formular.Typ);
    eName->setText(formular.Name);
    eBemerkung->setPlainText(formular.Bemerkung);
    eSammlungID->setValue(formular.SammlungID);
    lbID->setText(formular.ID > 0 ? QString::number(formular.ID) : QStringLiteral("neu"));
    eName->setFocus();
    // Leaving here on a cancel keeps formular untouched, since the edits are copied only below.
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    formular.Kategorie = cbKategorie->currentText().trimmed();
    formular.Name = eName->text().trimmed();
    formular.Bemerkung = eBemerkung->toPlainText();
    formular.SammlungID = eSammlungID->value();
    formular.GruppeA = cbGruppeA->currentText().trimmed();
    formular.GruppeB = cbGruppeB->currentText().trimmed();
    // Upper case keeps the types uniform: a typed "fr3" is stored as "FR3" and matches the fixed
    // entry.
    formular.Typ = cbTyp->currentText().trimmed().toUpper();
    return true;
}

// Collects at most one error text. If there is one, it is shown and the dialog stays open with the
// focus on the name; otherwise the dialog closes and execute copies the fields.
void TfrmDLGFormulareigenschaften::Speichern()
{
    const QString name = eName->text().trimmed();
    QString fehler;
    if (name.isEmpty())
        fehler = QStringLiteral("Bitte geben Sie einen Namen f\u00FCr das Formular ein.");
    else {
        // Collection files and imports find a template by collection and name.
        bool vergeben = false;
        // A failed lookup becomes a message like a rejected name, so the dialog stays open with
        // the typing and no database exception leaves this slot.
        try {
            vergeben = gFormularsammlung && gFormularsammlung->NameVergeben(eSammlungID->value(), name, FID);
        } catch (const db::Error &e) {
            fehler = MsgText(e.message());
        }
        // The name is filled in last, so a "%1" typed as part of it is not taken for a
        // placeholder.
        if (vergeben)
            fehler = QStringLiteral("In der Sammlung %1 gibt es schon ein Formular mit dem Namen <b>%2</b>.")
                         .arg(eSammlungID->value())
                         .arg(MsgText(name));
    }
    if (!fehler.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Formulareigenschaften"), fehler, QStringLiteral("I"));
        eName->setFocus();
        return;
    }
    accept();
}

// Returns true only for the status Geschrieben. A row that cannot be loaded, a cancel, and a
// refusal other than Geaendert all give false.
bool TZLFormularsammlung::DLGFormularSaveDB(int aFormularID, QWidget *owner)
{
    if (GetAFormularDatenFromID(aFormularID) <= 0)
        return false;
    // The state the user started from. The update receives it next to the edited AFormular, which
    // lets it tell the user's changes from those made elsewhere.
    TZLFormular gelesen = AFormular;
    TfrmDLGFormulareigenschaften dialog(owner);
    // A store refused because another machine changed the same property shows the
    // window again with the typing; saved then, it goes over the row as it is now.
    while (dialog.execute(AFormular)) {
        // Set before each attempt, so a repeated store carries its own time and not that of the
        // refused one.
        AFormular.DatumB = os::Clock::now();
        const TSatzErgebnis e = UpdateAFormularDatenFromID(aFormularID, gelesen);
        if (e.geschrieben())
            return e.status == TSatzSchreiben::Geschrieben;
        SatzKonfliktMelden(&dialog, e);
        // The reload below overwrites AFormular, so the typing has to be put aside first.
        const TZLFormular getippt = AFormular;
        if (e.status != TSatzSchreiben::Geaendert || GetAFormularDatenFromID(aFormularID) <= 0)
            return false;
        // The fresh row becomes the new basis and the typing goes back into the dialog. If the
        // name was read as A, typed as B and meanwhile stored elsewhere as C, gelesen now holds C
        // and AFormular holds B, so the next store is compared with C.
        gelesen = AFormular;
        AFormular = getippt;
    }
    return false;
}
