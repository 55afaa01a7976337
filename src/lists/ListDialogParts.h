#pragma once
// The frame the selection dialogs of the lists share: a heading, a note, the
// options in a grid, and "Weiter"/"Abbrechen" with an optional help button.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TListAuswahlDialog : public QDialog {
    Q_OBJECT
public:
    TListAuswahlDialog(const QString &objectName, const QString &caption, const QString &header, const QString &note,
                       QWidget *parent = nullptr);

    QLabel *lbFormular;
    QLabel *lbHinweisText;
    QPushButton *btOK;
    QPushButton *btCancel;
    QPushButton *btHelp = nullptr;

protected:
    // A labelled box in the next row of the options.
    QComboBox *addBox(const QString &label, const QString &objectName, const QString &hint = QString(),
                      QLabel **labelOut = nullptr);
    void addRow(QWidget *left, QWidget *right);
    void addWide(QWidget *widget);
    // The order of the pupils (item index = sort code 0-3).
    QComboBox *addSortBox();
    // A help button showing an information box.
    void addHelp(const QString &instruction, const QString &content);
    // Shows the dialog modally; true for OK.
    bool run();

    QGridLayout *FGrid;
};

// The distinct values of a column as a box's entries (sorted, empty values as asked).
QStringList DistinctValues(const QString &table, const QString &column, bool keepEmpty);
// The school's word for a class ("Klasse" without a school).
QString GruppenWort();
