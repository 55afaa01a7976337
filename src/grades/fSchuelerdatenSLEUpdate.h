#pragma once
// The class-wide entry of the recommendation year and the dates of trend
// conference, recommendation conference and talk with the parents.

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmSchuelerdatenSLEUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuelerdatenSLEUpdate(db::Connection &c, QWidget *parent = nullptr);

    // Shows the dialog for a class ("<alle>": every pupil); AFeld is not used.
    // True when the update ran.
    bool Execute(const QString &AKlasse, const QString &AFeld = QString());
    // Opening without showing (tests and Execute).
    void Vorbereiten(const QString &AKlasse);
    // "Ausführen": checks, asks and writes; true when the rows were written.
    bool Ausfuehren();

    QComboBox *cbSchuljahr;
    QLineEdit *eDatumTrendkonferenz, *eDatumKonferenz, *eDatumElterngespraech;
    QLabel *lbKlasse;
    QPushButton *btExecute, *btClose;

private:
    db::Connection &FDB;
    QString FKlasse;
    bool FAusgefuehrt = false;
};
