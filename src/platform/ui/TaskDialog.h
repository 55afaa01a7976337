#pragma once
// A calm message window: a bold instruction line, rich content (<b>, <i>, <br>,
// links; only those the request names open), an icon by kind, push buttons or large command links, an optional
// check box. The result is the 1-based number of the pressed button, 0 when the
// window was closed without one.

#include "platform/ui/Presenter.h"

#include <QDialog>
#include <QList>

#include "platform/ui/WidgetsFwd.h"

namespace ui {

class TaskDialog : public QDialog {
    Q_OBJECT
public:
    // Object names: lbInstruction, lbContent, lbIcon, cbTaskCheck, btTask1..btTaskN.
    explicit TaskDialog(const MessageRequest &request, QWidget *parent = nullptr);

    // The 1-based number of the pressed button; 0 while none was pressed.
    int pressedButton() const { return m_pressed; }
    bool isChecked() const;
    // The button Return answers while no other button has the focus, and the one Esc answers (0: none).
    int defaultButton() const { return m_default; }
    int cancelButton() const { return m_cancel; }
    QAbstractButton *button(int number) const { return m_buttons.value(number - 1); }
    QCheckBox *checkBox() const { return m_check; }

    // Shows the request modally and writes the check box state back into it.
    static int run(QWidget *owner, MessageRequest &request);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void press(int number);

    QList<QAbstractButton *> m_buttons;
    QCheckBox *m_check = nullptr;
    int m_pressed = 0;
    int m_default = 0;
    int m_cancel = 0;
};

}  // namespace ui
