#pragma once
// The non-modal wait window "Bitte warten!" that long operations show.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmZLWaitInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWaitInfo(QWidget *parent = nullptr);
    void SetText(const QString &text);
    QString Text() const;
    // A long job the user may stop: the bar and the button "Abbrechen" show, and
    // the window takes the input of the program until it closes.
    void SetAbbrechbar(bool an);
    bool Abbrechbar() const;
    // The bar: done of total steps; a total of 0 or less shows a running bar.
    void SetFortschritt(qint64 erledigt, qint64 gesamt);

Q_SIGNALS:
    void abbrechen();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *lbText;
    QProgressBar *pbFortschritt;
    QPushButton *btAbbrechen;
};
