#pragma once
// The settings dialog: report-card printing, program switches and the
// administrator password, the selection lists, the learning-field list, the
// background picture and the counts of the database. Saved in one transaction.

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class TfrmEinstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEinstellungen(QWidget *parent = nullptr);

    // Loads the pages, shows the window and saves on OK; true on OK.
    bool execute();
    // Fills every control from the variables and the info page from the database.
    void LoadEinstellungen();
    // Takes the controls into the variables and saves them in one transaction; false on failure.
    bool SaveEinstellungen();
    // Resets the controls to the recommended values (after asking); saved only with OK.
    void Standardwerte();
    void SelectPage(const QString &APage);

    void HintergrundbildAuswahl();
    void HintergrundbildLoeschen();
    void Lernfelder();

private:
    QCheckBox *check(const QString &name, const QString &text, QWidget *page);
    QComboBox *choice(const QString &name, const QStringList &items, bool editable, QWidget *page);
    void refreshHintergrundbild();
    void fillInfo();

    QTabWidget *pcEinstellungen;
    QWidget *tbsAuswahldaten;
    QWidget *tbsZeugnisdruck;
    QWidget *tbsProgramm;
    QWidget *tbsInfo;
    QMap<QString, QCheckBox *> FChecks;
    QMap<QString, QComboBox *> FChoices;
    QSpinBox *seRahmenAbstand;
    QSpinBox *seRahmenBreite;
    QLineEdit *edHintergrund[4];
    QLabel *lbHintergrundbild;
    QPushButton *btHintergrundbildLoeschen;
    QLineEdit *edPWAdmin;
    QTableWidget *sgInfo;
    QLabel *lbInfoDatenbank;
    QLabel *lbInfoOrt;
    QLabel *lbInfoFormulare;
    QPushButton *btInfoSichern;
    QPushButton *btInfoReparieren;
    bool FPWAdminChanged = false;
};

// Opens the settings dialog at a page ("PROGRAMM", "ZEUGNISDRUCK"; anything else
// the first page); true on OK.
bool OpenEinstellungen(QWidget *AOwner, const QString &APage);
