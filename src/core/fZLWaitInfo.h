#pragma once
// The non-modal wait window "Bitte warten!" that long operations show.

#include <QDialog>

class QLabel;

class TfrmZLWaitInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWaitInfo(QWidget *parent = nullptr);
    void SetText(const QString &text);
    QString Text() const;

private:
    QLabel *lbText;
};
