#pragma once
// The program's presenter: Qt dialogs as the default presenter shows them, with
// the program's sounds and, where asked, the buttons as command links.

#include "platform/ui/Presenter.h"

class TZLPresenter : public ui::QtPresenter {
public:
    int showMessage(QWidget *owner, ui::MessageRequest &request) override;
    void signal(const QString &soundName) override;
};
