#pragma once
// Reads the grades, texts, absences and check-box tables of the report cards
// of a half-year back into the grade collection.

#include <QDialog>
#include <QVariantMap>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmZeugnisseInNotensammlung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZeugnisseInNotensammlung(db::Connection &c, QWidget *parent = nullptr);

    // Shows the window ("" or "*": all classes); false when closed with "Schließen".
    bool Execute(const QString &aKlasse);
    // Opening without showing (tests).
    void Vorbereiten(const QString &aKlasse);
    // The number of report cards of the chosen year, half-year and class.
    int Zaehlen();

    struct Ergebnis {
        int Zeugnisse = 0;
        int Eingefuegt = 0;
        int Aktualisiert = 0;
        QStringList Fehler;
    };
    // "Exportieren": asks, then runs; the counts of the run (all 0 when not asked through).
    Ergebnis btSaveClick();
    Ergebnis ZeugniseintraegeExportieren();

    QString ASchuljahr;
    int AHalbjahr = 1;
    QString AKlasse;

private:
    void ausDenSteuerungen();
    // FROM and WHERE of the report cards of the chosen year, half-year and class.
    QString auswahl(QVariantMap &params) const;

    db::Connection &FDB;
    QComboBox *cbSchuljahr, *eHalbjahr, *cbKlassen;
    QLabel *lbAnzahl;
    QPushButton *btSave, *btClose;
};
