#pragma once
// The settings dialog: the school's data, the current school year and half-year
// with their dates, report-card printing, recommendation dates, program switches
// and the administrator password, the selection lists, the learning-field list,
// the background picture and the counts of the database. Saved in one transaction.

#include <QDialog>
#include <QMap>

#include "platform/ui/WidgetsFwd.h"

class TfrmEinstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEinstellungen(QWidget *parent = nullptr);

    // Loads the pages, shows the window and saves on OK; true on OK.
    bool execute();
    // Fills every control from the variables and the info page from the database.
    void LoadEinstellungen();
    // The report-card header editor; what it stored (the school-name lines, its own
    // choices) is taken into the window, so that OK does not write the old values back.
    void ZeugniskopfBearbeiten();
    // Takes the controls into the variables and saves them in one transaction; false on failure.
    bool SaveEinstellungen();
    // Resets the controls to the recommended values (after asking); saved only with OK.
    void Standardwerte();
    void SelectPage(const QString &APage);

    // Another school year or half-year chosen: its dates are loaded.
    void HalbjahrWechsel();
    void SchulformenAuswahl();
    void HintergrundbildAuswahl();
    void HintergrundbildLoeschen();
    void Lernfelder();

protected:
    void done(int result) override;

private:
    void buildSchoolPages();
    void fillTermine();
    void updateWeekday();
    QCheckBox *check(const QString &name, const QString &text, QWidget *page);
    QComboBox *choice(const QString &name, const QStringList &items, bool editable, QWidget *page);
    void refreshHintergrundbild();
    void fillInfo();

    QTabWidget *pcEinstellungen;
    QWidget *tbsHalbjahr;
    QWidget *tbsSchule;
    QWidget *tbsSchulempfehlung;
    QComboBox *cbSchuljahr;
    QComboBox *cbHalbjahr;
    QLineEdit *edZeugnisdatum;
    QLabel *lbWochentag;
    QLabel *imgWarnung;
    QTableWidget *sgTermine;
    QComboBox *cbBundesland;
    QLabel *lbBundesland;
    QLineEdit *edSchulformen;
    QTableWidget *sgSchule;
    QLineEdit *edSLE[11];
    bool FLoading = false;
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

// Opens the settings dialog at a page ("SLE" the recommendation page, "SCHULE",
// "PROGRAMM", "ZEUGNISDRUCK"; anything else the half-year page); true on OK.
bool OpenEinstellungen(QWidget *AOwner, const QString &APage);
