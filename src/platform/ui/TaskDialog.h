#pragma once
// A calm message window: a bold instruction line, rich content (<b>, <i>, <br>,
// links), an icon by kind, push buttons or large command links, an optional
// check box. The result is the 1-based number of the pressed button, 0 when the
// window was closed without one.

#include "platform/ui/Presenter.h"

#include <QDialog>
#include <QList>

class QAbstractButton;
class QCheckBox;
class QLabel;

namespace ui {

class TaskDialog : public QDialog {
    Q_OBJECT
public:
    // Object names: lbInstruction, lbContent, lbIcon, cbTaskCheck, btTask1..btTaskN.
    explicit TaskDialog(const MessageRequest &request, QWidget *parent = nullptr);

    // The 1-based number of the pressed button; 0 while none was pressed.
    int pressedButton() const { return m_pressed; }
    bool isChecked() const;
    QAbstractButton *button(int number) const { return m_buttons.value(number - 1); }
    QCheckBox *checkBox() const { return m_check; }

    // Shows the request modally and writes the check box state back into it.
    static int run(QWidget *owner, MessageRequest &request);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void press(int number);

    QList<QAbstractButton *> m_buttons;
    QCheckBox *m_check = nullptr;
    int m_pressed = 0;
    bool m_escapeCloses = false;
};

}  // namespace ui
