#pragma once
// The splash window shown while the program starts.

#include <QIcon>
#include <QWidget>

// The program's icon, drawn in code: a navy tile with the program's short name.
QIcon ZLProgramIcon();

class TZLSplashFRM : public QWidget {
    Q_OBJECT
public:
    explicit TZLSplashFRM(QWidget *parent = nullptr);
    // Shows the window centred on the screen and paints it at once.
    void ShowNow();

protected:
    void paintEvent(QPaintEvent *event) override;
};
