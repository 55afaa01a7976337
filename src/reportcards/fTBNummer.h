#pragma once
// The code dialog: asks for one or more text-module codes joined by "+".

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

// Every usual separator typed into the code field becomes "+": ",", "-", ".", "/",
// tab, blank and "!" up to "*".
QString TBCodeEingabe(const QString &typed);

class TfrmTBNummer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBNummer(QWidget *owner = nullptr);
    // Empties the field, shows the window modally; true when confirmed.
    bool execute();
    QString Code() const;
    // The hint about "+" is blanked (joining works all the same).
    void HideHinweis();

    QLineEdit *edTBCode;
    QLabel *lbHinweis;
    QLabel *lbSammlungID;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void codeEdited(const QString &text);
};
