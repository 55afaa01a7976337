#pragma once
// The program's presenter: Qt dialogs as the default presenter shows them, with
// the program's sounds.

#include "platform/ui/Presenter.h"

class TZLPresenter : public ui::QtPresenter {
public:
    void signal(const QString &soundName) override;
};
