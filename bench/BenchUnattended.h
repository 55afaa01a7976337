#pragma once
// A presenter for benchmarks: no message box, file dialog or window ever waits
// for a user. Each one is written to stderr and answered as closed or cancelled;
// an error or warning box makes the benchmark fail at its end.

#include "platform/ui/Presenter.h"

#include <QDialog>
#include <cstdio>

namespace bench {

class UnattendedPresenter : public ui::Presenter {
public:
    UnattendedPresenter() { ui::Presenter::install(this); }
    ~UnattendedPresenter() override { ui::Presenter::install(nullptr); }

    int showMessage(QWidget *, ui::MessageRequest &request) override
    {
        std::fprintf(stderr, "message box answered as closed: %s | %s | %s\n", qPrintable(request.title),
                     qPrintable(request.instruction), qPrintable(request.content.left(200)));
        if (request.icon == ui::Icon::Error || request.icon == ui::Icon::Warning)
            ++m_problems;
        return 0;
    }
    QString openFileName(QWidget *, const ui::FileRequest &) override { return {}; }
    QStringList openFileNames(QWidget *, const ui::FileRequest &) override { return {}; }
    QString saveFileName(QWidget *, const ui::FileRequest &) override { return {}; }
    QString existingDirectory(QWidget *, const ui::FileRequest &) override { return {}; }
    bool choosePrinter(QWidget *, QPrinter *) override { return false; }
    int execDialog(QDialog *dialog) override
    {
        std::fprintf(stderr, "window answered as cancelled: %s\n", qPrintable(dialog->objectName()));
        return QDialog::Rejected;
    }
    void signal(const QString &) override {}

    // Error and warning boxes shown so far.
    int problems() const { return m_problems; }

private:
    int m_problems = 0;
};

}  // namespace bench
