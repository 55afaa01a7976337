#pragma once
// Common layout of the database, new and file password windows: a panel with a
// picture, a bold title, an explanation, a framed section with a line and masked
// fields, and the buttons "Weiter" (or "Speichern") and "Abbrechen".

#include <QDialog>
#include <optional>

#include "platform/ui/WidgetsFwd.h"

class TZLPasswordWindow : public QDialog {
    Q_OBJECT
public:
    TZLPasswordWindow(const QString &objectName, const QString &title, const QString &explanation,
                      const QString &section, QWidget *parent);

protected:
    // Adds a masked field with its label to the section.
    QLineEdit *addPasswordField(const QString &objectName, const QString &label);
    // Centres the window on the main window and runs it through the presenter.
    int runModal(QLineEdit *focus);

    QLabel *lbTitle;
    QLabel *lbText;
    QLabel *lbLine;  // the database or file line of the section
    QPushButton *btOK;
    QPushButton *btCancel;

private:
    QGroupBox *FSection;
    QFormLayout *FFields;
};

// A window of them that asks for one password ("edPassword") to open something:
// the section's line (object name lineName) says what.
class TZLPasswordPrompt : public TZLPasswordWindow {
    Q_OBJECT
public:
    TZLPasswordPrompt(const QString &objectName, const QString &title, const QString &explanation,
                      const QString &section, const QString &lineName, QWidget *parent);

protected:
    // The typed password (possibly empty) on "Weiter"; nothing when cancelled. The
    // field is emptied again either way.
    std::optional<QString> ask(const QString &programName, const QString &line);

private:
    QLineEdit *edPassword;
};
