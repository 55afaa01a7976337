#pragma once
// The extended pupil selection: collects further conditions (group, sex, school
// form, level, leaving certificate, class teacher, profile, occupation, NV,
// inclusion) before report cards are created or grade entries listed.

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

#include "platform/ui/WidgetsFwd.h"

// The chosen conditions; a text "<alle>" and level 0 mean no condition.
struct TSchuelerAuswahlErweitert {
    QString Gruppe, Geschlecht, Schulform, Abschluss, Klassenlehrer, Profil, Ausbildungsberuf;
    int Stufe = 0;
    bool NV = false;
    bool MIK = false;
};

// The JOIN and WHERE lines of a pupil list over "Schueler s" for a class
// ("<Alle>" or empty: everybody but the leavers "<AB>", "<M>": the marked pupils)
// and the optional conditions; every value is bound in params.
void SchuelerAuswahlBedingungen(const QString &klasse, const TSchuelerAuswahlErweitert *k, QStringList &sql,
                                QVariantMap &params);

class TfrmSchuelerAuswahlErweitert : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuelerAuswahlErweitert(QWidget *parent = nullptr);

    // Entry point: the window for the class in ListenAuswahl; on OK the conditions
    // go into ListenAuswahl (sex, level, group, class teacher, certificate,
    // occupation) and into `result`. False when cancelled: nothing is set.
    static bool Execute(TSchuelerAuswahlErweitert &result, QWidget *parent = nullptr);
    bool execute();
    // Fills the lists from the open school database.
    void FillLists();
    TSchuelerAuswahlErweitert Ergebnis() const;
    void PickBeruf();

private:
    QComboBox *combo(const char *name);
    QLabel *lbKlasse;
    QLabel *lbGruppenwort;
    QComboBox *cbGruppe, *cbGeschlecht, *cbSchulform, *cbStufe, *cbAbschluss, *cbKlassenlehrer, *cbProfil;
    QLineEdit *eAusbildungsberuf;
    QLabel *lbAusbildungsberuf;
    QCheckBox *cbNV, *cbMIK;
};
