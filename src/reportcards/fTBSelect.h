#pragma once
// The table picker: ticks text modules in a filtered list of the current collection.

#include <QDialog>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

namespace tbgrid {
class ModulGrid;
}

class TfrmTBSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBSelect(QWidget *owner = nullptr);
    // Fills the grid and shows the window modally; true when confirmed with ticked modules.
    bool execute();
    void TBTableFill();
    // Confirms with the ticked rows (the current row ticked too when asked).
    void confirm(bool tickCurrent);

    QString aTBCode;

    tbgrid::ModulGrid *sgTB;
    QComboBox *cbSammlung;
    QComboBox *cbBereich;
    QComboBox *cbTBWertung;
    QLabel *lbBereich;
    QPushButton *btOK;
    QPushButton *btCancel;
    QPushButton *btHelp;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;
};
