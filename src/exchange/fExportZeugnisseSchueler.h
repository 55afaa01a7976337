#pragma once
// "Datenaustausch mit anderen Schulen": every report card of chosen pupils
// (by class or mark, leaving date and leaving school) with their master data
// into a report-card file for the next school, after a confirmation that
// lists the report cards and offers extras and the file password.

#include <QDate>
#include <QDialog>
#include <QList>
#include <QSqlRecord>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// The confirmation before a file for other schools is saved.
class TfrmZeugnisDateiSpeichern : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZeugnisDateiSpeichern(QWidget *parent = nullptr);

    // Shows the rows of the file's table; true for " Weiter" with a password typed twice alike.
    bool execute(const QList<QSqlRecord> &zeilen);
    void Fuellen(const QList<QSqlRecord> &zeilen);
    // The password check of " Weiter": empty (and said why) when missing or the two differ.
    QString Kennwort();
    bool Vorschau();

    ui::StringGrid *sgZeugnisse;
    QCheckBox *cbSchuldaten, *cbTextbausteine, *cbFormulare;
    QLineEdit *eDateikennwort, *eDateikennwortWiederholung;
    QPushButton *btVorschau, *btHilfe, *btWeiter, *btAbbrechen;

private:
    QList<QSqlRecord> FZeilen;
};

class TfrmExportZeugnisseSchueler : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExportZeugnisseSchueler(db::Connection &c, QWidget *parent = nullptr);

    // Shows the window modally; the window has no OK close, so false.
    bool Execute(const QString &aKlasse);
    void Vorbereiten(const QString &aKlasse);
    // The count of the three lists' choice, in the label; the button follows it.
    int AnzahlZeigen();
    // " Exportieren": false when nothing was written.
    bool WriteReportCardFileForSchools();

    QString FKlasse;
    QDate FAbgangsdatum;
    QString FAbgangsschule;
    // Password and extra choices of the last export, offered again while the window is open.
    QString ADateiPasswortExport;
    bool AExportSchuldaten = false, AExportTextbausteine = false, AExportFormulare = false;
    // Start folder of the save dialog.
    QString FDateiOrdner;

    QComboBox *cbKlassen, *cbAbgangsdatum, *cbAbgangsschule;
    QLabel *lbKlasse, *lbAnzahl;
    QPushButton *btSave, *btClose;

private:
    db::Connection &FDB;
};
