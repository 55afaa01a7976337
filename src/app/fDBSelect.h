#pragma once
// The database chooser: the local school databases (sub-folders of the data
// folder) and, when the user setting ZLSDBSVR is on, the database on the server.
// The choice is returned through DBConnection.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmDBSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDBSelect(QWidget *parent = nullptr);

    QString FDBDirLokal;

    // True when the user confirmed a choice.
    bool execute();

    // True for the names of the data folder's own sub-folders ("_" prefixes, "Backup",
    // "Formulare", "Textbausteine"), which are never listed as schools.
    static bool IsProgramFolderName(const QString &name);
    // The local databases of a folder in name order (no "_" prefixes, no program folders).
    static QStringList LocalDatabases(const QString &folder);
    void FillLokal();
    // Shows the server page or hides it (ZLSDBSVR).
    void Layout(bool withServer);
    void ShowPage(bool network);
    void btNeuClick();
    // Network OK: a missing login is asked first; false when that was cancelled.
    bool btOKNetzwerkClick();
    void btEinstellungenClick();

private:
    void selectLokal(QListWidgetItem *item);
    QWidget *FLeft;
    QStackedWidget *FPages;
    QListWidget *FLokal;
    QListWidget *FNetzwerk;
    QPushButton *FOK;
};

// The new-database dialog: name, state, sample templates.
class TfrmDBNew : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDBNew(QWidget *parent = nullptr);

    // presetName: shown and not editable when given. True for "Weiter" with a name
    // the data folder can take; a refused name is said and the dialog shown again.
    bool execute(const QString &presetName = QString());
    // Why a new school cannot have this name in the data folder; empty when it can.
    static QString NameRefusal(const QString &dataDir, const QString &name);

    QString Name() const;
    QString Bundesland() const;
    bool Musterformulare() const;

    QLineEdit *edName;
    QComboBox *cbLand;
    QLabel *lbLand;
    QCheckBox *cbMusterformulare;
    QPushButton *btWeiter;
};

// Name of a state code for the new-database dialog; empty for "--".
QString DBNewLandName(const QString &code);
