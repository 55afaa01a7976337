/*
 * Turns a set of pupil filters into SQL fragments with bound values, and shows the modal dialog in
 * which those filters are picked. The static entry point builds a dialog, which refills its lists
 * from the database, runs, and hands back its widgets' state as a plain struct. A confirmed choice
 * is also partly written to the shared ListenAuswahl, which supplies the class shown in the
 * dialog. The struct and the SQL builder share one convention: an empty text, "<alle>" or grade 0
 * means that the field sets no condition.
 */
#include "records/fSchuelerAuswahlErweitert.h"

#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBSelect.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLAenderung.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

// Appends to sql and p without clearing them. The caller's statement must already select from the
// pupil table under the alias s, and the fragments must be joined in order with white space
// between them. A null k leaves only the class condition.
void SchuelerAuswahlBedingungen(const QString &klasse, const TSchuelerAuswahlErweitert *k, QStringList &sql,
                                QVariantMap &p)
{
    // Upper-casing makes the test ignore case, so the "<alle>" of the combo boxes counts as no
    // condition, just like an empty text.
    auto gegeben = [](const QString &t) { return !t.isEmpty() && t.toUpper() != QLatin1String("<ALLE>"); };
    // The joins have to come before WHERE, so the group is handled first. Both branches end in a
    // WHERE clause, which lets everything after them start with AND.
    if (k && gegeben(k->Gruppe)) {
        sql << QStringLiteral("JOIN PGruppen_MB g ON (s.ID=g.PID)") << QStringLiteral("JOIN PGruppen p ON (g.GID=p.ID)")
            << QStringLiteral("WHERE p.Bezeichnung=:Gruppe");
        p.insert(QStringLiteral("Gruppe"), k->Gruppe);
    } else {
        // A condition that holds for every stored pupil; it is there only to open the WHERE
        // clause.
        sql << QStringLiteral("WHERE s.ID IS NOT NULL");
    }
    // Without a chosen class, pupils in the class "<AB>" are left out. They are listed only when
    // klasse is "<AB>" itself, which reaches the last branch as an ordinary class name.
    if (!gegeben(klasse)) {
        sql << QStringLiteral("AND s.Klasse<>:AB");
        p.insert(QStringLiteral("AB"), QStringLiteral("<AB>"));
    } else if (klasse == QLatin1String("<M>")) {
        // "<M>" is not compared with the class column but selects by the flag column M.
        sql << QStringLiteral("AND s.M=:MTrue");
        p.insert(QStringLiteral("MTrue"), true);
    } else {
        sql << QStringLiteral("AND s.Klasse=:Klasse");
        p.insert(QStringLiteral("Klasse"), klasse);
    }
    if (!k)
        return;
    // Pairs each text column with its wanted value. The column names go into the SQL text itself,
    // so they must stay fixed literals; the values are only ever bound.
    const struct {
        const char *spalte;
        QString wert;
    } texte[] = {{"Geschlecht", k->Geschlecht},       {"Abschluss", k->Abschluss}, {"Schulform", k->Schulform},
                 {"Klassenlehrer", k->Klassenlehrer}, {"Profil", k->Profil},       {"Ausbildungsberuf", k->Ausbildungsberuf}};
    if (k->Stufe > 0) {
        sql << QStringLiteral("AND s.Stufe=:Stufe");
        p.insert(QStringLiteral("Stufe"), k->Stufe);
    }
    for (const auto &t : texte) {
        if (!gegeben(t.wert))
            continue;
        const QString name = QLatin1String(t.spalte);
        // arg() replaces both %1, so column and placeholder share the name: "Profil" gives "AND
        // s.Profil=:Profil", with the value stored under "Profil".
        sql << QStringLiteral("AND s.%1=:%1").arg(name);
        p.insert(name, t.wert);
    }
    // NV and MIK share the placeholder :MTrue with the "<M>" class. Inserting it again just
    // overwrites true with true.
    if (k->NV || k->MIK)
        p.insert(QStringLiteral("MTrue"), true);
    if (k->NV)
        sql << QStringLiteral("AND s.NV=:MTrue");
    if (k->MIK)
        sql << QStringLiteral("AND s.MIK=:MTrue");
}

namespace {
// First entry of every combo box. It must stay equal, apart from case, to the text the SQL builder
// skips, or it would be searched for as a real value.
const QString kAlle = QStringLiteral("<alle>");
}

// The object name is set from the argument, and the dialog as parent owns the box.
QComboBox *TfrmSchuelerAuswahlErweitert::combo(const char *name)
{
    auto *cb = new QComboBox(this);
    cb->setObjectName(QLatin1String(name));
    cb->setMinimumWidth(200);
    return cb;
}

// Builds the widgets only; the combo boxes stay empty until FillLists runs.
TfrmSchuelerAuswahlErweitert::TfrmSchuelerAuswahlErweitert(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSchuelerAuswahlErweitert"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(
        ZLTitleLabel(QStringLiteral("Erweiterte Schülerauswahl"), QStringLiteral("lbTitel"), 1.3, this));
    v->addWidget(new QLabel(
        QStringLiteral("Nur Schüler auflisten, welche die ausgewählten Bedingungen erfüllen."), this));
    auto *form = new QFormLayout;
    lbGruppenwort = new QLabel(this);
    lbKlasse = new QLabel(this);
    lbKlasse->setObjectName(QStringLiteral("lbKlasse"));
    // The class is a label, not a choice: this dialog narrows the class already selected
    // elsewhere.
    form->addRow(lbGruppenwort, lbKlasse);
    cbGruppe = combo("cbGruppe");
    cbGeschlecht = combo("cbGeschlecht");
    cbSchulform = combo("cbSchulform");
    cbStufe = combo("cbStufe");
    cbAbschluss = combo("cbAbschluss");
    cbKlassenlehrer = combo("cbKlassenlehrer");
    cbProfil = combo("cbProfil");
    form->addRow(QStringLiteral("Gruppe"), cbGruppe);
    form->addRow(QStringLiteral("Geschlecht"), cbGeschlecht);
    form->addRow(QStringLiteral("Schulform"), cbSchulform);
    form->addRow(QStringLiteral("Jahrgangsstufe"), cbStufe);
    form->addRow(QStringLiteral("Abschluss"), cbAbschluss);
    form->addRow(QStringLiteral("Klassenlehrer"), cbKlassenlehrer);
    form->addRow(QStringLiteral("Profil"), cbProfil);
    auto *beruf = new QHBoxLayout;
    eAusbildungsberuf = new QLineEdit(this);
    eAusbildungsberuf->setObjectName(QStringLiteral("eAusbildungsberuf"));
    eAusbildungsberuf->setToolTip(QStringLiteral("Ausbildungsberuf\r\n(Kürzel)"));
    auto *btBeruf = new QToolButton(this);
    btBeruf->setObjectName(QStringLiteral("btAusbildungsberuf"));
    btBeruf->setText(QStringLiteral("..."));
    btBeruf->setToolTip(QStringLiteral("Beruf auswählen"));
    beruf->addWidget(eAusbildungsberuf, 1);
    beruf->addWidget(btBeruf);
    form->addRow(QStringLiteral("Ausbildungsberuf"), beruf);
    lbAusbildungsberuf = new QLabel(this);
    lbAusbildungsberuf->setObjectName(QStringLiteral("lbAusbildungsberuf"));
    form->addRow(QString(), lbAusbildungsberuf);
    v->addLayout(form);
    cbNV = new QCheckBox(QStringLiteral(" Nicht versetzt (NV)"), this);
    cbNV->setObjectName(QStringLiteral("cbNV"));
    cbMIK = new QCheckBox(QStringLiteral(" Inklusionsschüler"), this);
    cbMIK->setObjectName(QStringLiteral("cbMIK"));
    v->addWidget(cbNV);
    v->addWidget(cbMIK);
    v->addLayout(
        ZLDialogButtons(this, "btOK", QStringLiteral("&OK"), "btAbbrechen", QStringLiteral("Abbrechen")));
    connect(btBeruf, &QToolButton::clicked, this, &TfrmSchuelerAuswahlErweitert::PickBeruf);
}

// Resets the whole dialog to "no condition" and reloads the choices. A database error is reported
// but does not stop the dialog from opening.
void TfrmSchuelerAuswahlErweitert::FillLists()
{
    // The group box is not in this table because its names come from PGruppen rather than from a
    // column of Schueler.
    const QList<QPair<QComboBox *, QString>> lists = {{cbGeschlecht, QStringLiteral("Geschlecht")},
                                                      {cbSchulform, QStringLiteral("Schulform")},
                                                      {cbStufe, QStringLiteral("Stufe")},
                                                      {cbAbschluss, QStringLiteral("Abschluss")},
                                                      {cbKlassenlehrer, QStringLiteral("Klassenlehrer")},
                                                      {cbProfil, QStringLiteral("Profil")}};
    // "<alle>" stands in every list first, so a list the database cannot fill still means "no condition".
    for (QComboBox *cb :
         {cbGruppe, cbGeschlecht, cbSchulform, cbStufe, cbAbschluss, cbKlassenlehrer, cbProfil}) {
        cb->clear();
        cb->addItem(kAlle);
    }
    // One try block covers all lists, so the first error ends the loading: lists filled before it
    // keep their values, the later ones offer only "<alle>".
    try {
        for (const auto &[cb, column] : lists) {
            QStringList values;
            DistinctFieldValues(QStringLiteral("Schueler"), column, values,
                                QStringLiteral("<kein Leerstring>"), false);
            // Grade 0 stands for "no condition" in the result, so offering it as a choice would
            // filter nothing.
            if (cb == cbStufe)
                values.removeAll(QStringLiteral("0"));
            cb->addItems(values);
        }
        QStringList gruppen;
        DistinctFieldValues(QStringLiteral("PGruppen"), QStringLiteral("Bezeichnung"), gruppen,
                            QStringLiteral("<kein Leerstring>"), false);
        cbGruppe->addItems(gruppen);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), MsgText(e.message()), QStringLiteral("W"));
    }
    for (QComboBox *cb :
         {cbGruppe, cbGeschlecht, cbSchulform, cbStufe, cbAbschluss, cbKlassenlehrer, cbProfil})
        cb->setCurrentIndex(0);
    eAusbildungsberuf->clear();
    lbAusbildungsberuf->clear();
    cbNV->setChecked(false);
    cbMIK->setChecked(false);
}

// Puts the picked code into the edit field and its description into the label below. The answer
// "{EMPTY}" clears the field instead of being stored as text; without gOptions the label stays
// empty.
void TfrmSchuelerAuswahlErweitert::PickBeruf()
{
    const QString result = DLGAuswahldatenToString(QStringLiteral("BERUF"), QString(), true);
    eAusbildungsberuf->setText(result == QLatin1String("{EMPTY}") ? QString() : result);
    lbAusbildungsberuf->setText(
        gOptions ? gOptions->GetBezeichnungFromName(QStringLiteral("BERUF"), eAusbildungsberuf->text())
                 : QString());
}

// Reads the current widget state and changes nothing, so it can be called repeatedly while the
// dialog exists. Combo texts are passed on as they stand, "<alle>" included, since the SQL builder
// skips that entry.
TSchuelerAuswahlErweitert TfrmSchuelerAuswahlErweitert::Ergebnis() const
{
    TSchuelerAuswahlErweitert r;
    r.Gruppe = cbGruppe->currentText();
    r.Geschlecht = cbGeschlecht->currentText();
    r.Schulform = cbSchulform->currentText();
    r.Abschluss = cbAbschluss->currentText();
    r.Klassenlehrer = cbKlassenlehrer->currentText();
    r.Profil = cbProfil->currentText();
    r.Ausbildungsberuf = eAusbildungsberuf->text();
    // Index 0 is "<alle>" and gives 0; an entry such as "7" gives 7, which the SQL builder turns
    // into a condition because it is above 0.
    r.Stufe = cbStufe->currentIndex() > 0 ? cbStufe->currentText().toInt() : 0;
    r.NV = cbNV->isChecked();
    r.MIK = cbMIK->isChecked();
    return r;
}

// Runs the dialog once. The lists are refilled before each showing, so earlier choices are not
// kept. ListenAuswahl is written only after acceptance; cancelling leaves it as it was.
bool TfrmSchuelerAuswahlErweitert::execute()
{
    setWindowTitle(ZLProgName());
    lbGruppenwort->setText(ZLGruppenwort());
    lbKlasse->setText(ListenAuswahl.Klasse);
    FillLists();
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    const TSchuelerAuswahlErweitert r = Ergebnis();
    ListenAuswahl.Geschlecht = r.Geschlecht;
    // ListenAuswahl holds the grade as text, so "no condition" is stored here as "0", not as
    // "<alle>".
    ListenAuswahl.Stufe = QString::number(r.Stufe);
    ListenAuswahl.Gruppe = r.Gruppe;
    ListenAuswahl.Klassenlehrer = r.Klassenlehrer;
    ListenAuswahl.Abschluss = r.Abschluss;
    ListenAuswahl.Ausbildungsberuf = r.Ausbildungsberuf;
    return true;
}

// Returns false both without a database connection and on cancel; result is then left untouched,
// so the caller can keep its previous filter.
bool TfrmSchuelerAuswahlErweitert::Execute(TSchuelerAuswahlErweitert &result, QWidget *parent)
{
    if (!dmData || !dmData->Connection())
        return false;
    TfrmSchuelerAuswahlErweitert w(parent);
    if (!w.execute())
        return false;
    // The dialog is closed by now, but w still exists and its widgets hold the accepted choices.
    result = w.Ergebnis();
    return true;
}
