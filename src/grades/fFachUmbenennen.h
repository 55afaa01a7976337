#pragma once
// Renames a subject code in the subject list and in every grade-collection row.

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmFachUmbenennen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFachUmbenennen(db::Connection &c, QWidget *parent = nullptr);

    // Fills the subject list, selects aFachKZ when given, shows the dialog;
    // false when closed with "Schließen". Asks for the administrator password first.
    bool Execute(const QString &aFachKZ);
    // Opening without showing (tests).
    void Vorbereiten(const QString &aFachKZ);
    // "Ausführen": asks, then renames; the rows renamed, -1 when nothing changed.
    int btExecuteClick();

private:
    void fillFaecher();
    void enabling();

    db::Connection &FDB;
    QComboBox *cbFeldname;
    QLineEdit *eData;
    QPushButton *btExecute, *btClose;
};
