#pragma once
// Shows one of the built-in info pages and can print it.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmZLRTFMessageWPT : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLRTFMessageWPT(QWidget *parent = nullptr);
    // Loads the page (name case-insensitive); false when there is no such page.
    bool Load(const QString &resName, const QString &title);
    // Loads and shows the page modally; true when closed with " Schließen" or Esc.
    bool execute(const QString &resName, const QString &title);
    void Print();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTextBrowser *wpt1;
};

// Shows the info page; a missing page is reported as an error message and gives false.
bool ShowRTFMessage(const QString &resName, const QString &title);
