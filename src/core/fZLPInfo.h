#pragma once
// The about box.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmZLPInfoFRM : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLPInfoFRM(QWidget *parent = nullptr);
    // Fills the texts from gProg (title: aTitle, else the program name) and shows the box.
    void Execute(const QString &aTitle);
    // Fills the texts without showing the box.
    void Prepare(const QString &aTitle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *lbTitle;
    QLabel *lbVersion;
    QLabel *lbWeb;
    QLabel *lbCopyright;
};
