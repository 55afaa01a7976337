#pragma once
// Renames a Fachbereich of the current text-module collection.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

// "Ausführen" is possible when the old name is not "<alle>" and the new one is not empty and differs.
bool BereichRenameMoeglich(const QString &alt, const QString &neu);

class TfrmBereichRename : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBereichRename(QWidget *owner = nullptr);
    bool execute(const QString &ABezeichnungAlt);

    QString BezeichnungAlt;
    QString BezeichnungNeu;

    QLabel *lbTitel;
    QComboBox *eBezeichnungAlt;
    QLineEdit *eBezeichnungNeu;
    QPushButton *btOK;
    QPushButton *btCancel;

private:
    void check();
};
