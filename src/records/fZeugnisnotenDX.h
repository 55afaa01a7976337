#pragma once
// The average-grade settings: decimals and rounding or cutting of printed
// averages, and the school's fifty own averages DX1 to DX50. Openers pass the
// administrator gate first.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmZeugnisnotenDX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZeugnisnotenDX(QWidget *parent = nullptr);
    // Loads the lists, shows the window and, after "Speichern", stores lists,
    // decimals and method. True when saved.
    bool execute();

    // Shows the formatter's settings and the lists held in memory.
    void Anzeigen();
    // Takes the window's values into the formatter and the lists (blanks removed).
    void Uebernehmen();

private:
    QComboBox *cbDNotenFormat;
    QComboBox *cbDNotenBerechnungsmethode;
    QTableWidget *dgDXNoten;
};
