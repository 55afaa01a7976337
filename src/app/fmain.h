#pragma once

#include <QMainWindow>

// The main window. It keeps its placement between runs.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};
