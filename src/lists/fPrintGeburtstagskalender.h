#pragma once
// The options of the birthday calendar: year and class.

#include "lists/ListDialogParts.h"

#include "platform/ui/WidgetsFwd.h"

class TfrmPrintGeburtstagskalender : public TListAuswahlDialog {
    Q_OBJECT
public:
    explicit TfrmPrintGeburtstagskalender(QWidget *parent = nullptr);
    bool Execute();
    void Vorbereiten();
    void Uebernehmen(bool ok);
    int Jahr = -1;
    QString Klasse;
    QComboBox *cbKlassen, *cbJahr;
};
