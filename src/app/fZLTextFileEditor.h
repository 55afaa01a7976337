#pragma once
// A plain text-list editor (one memo), used for the learning-field list.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmZLTextFileEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLTextFileEditor(QWidget *parent = nullptr);
    // Fills the memo from AFile when it exists, else from AText. On OK the memo is
    // saved to AFile when it exists, else it becomes Text(). False when cancelled.
    bool Execute(const QString &AFile, const QString &AText);
    QString Text() const { return FText; }
    void ImportTextFile();
    void SaveAndClose();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool confirmClose();

    QPlainTextEdit *mmText;
    QString FText;
    bool FClosing = false;
};
