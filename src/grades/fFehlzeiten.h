#pragma once
// "Eintrag Fehlzeiten": adds absence rows for one pupil, one row per "Eintragen".

#include <QDate>
#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmFehlzeiten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFehlzeiten(db::Connection &c, QWidget *parent = nullptr);

    // Shows the dialog for the pupil; true when rows were stored or it was closed with
    // "Schließen" (the caller reloads its list). A read-only database is refused at once.
    // von and bis: the period the caller's list shows; a date typed without its year
    // falls into it, and a row stored outside it is said.
    bool execute(int pid, const QDate &von = QDate(), const QDate &bis = QDate());
    // Opening without showing (tests): the pupil's label, today's date, the reason list.
    bool Vorbereiten(int pid, const QDate &von = QDate(), const QDate &bis = QDate());

    // "Eintragen": stores one row from the controls; true when a row was inserted.
    bool FehlzeitSpeichern();
    // Enter in the date field: the shorthand read and written back as "dd.MM.yyyy".
    void DatumVervollstaendigen();
    void FillGruende();

    // Closing with counts typed but not stored asks first; "Abbrechen" keeps the window open.
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateExecute();
    // A count is typed that would make a row (or cannot be read): closing would drop it.
    bool UngespeicherteWerte() const;
    // The fields in entry order; Return moves along them.
    QList<QWidget *> Eingabefolge() const;

    db::Connection &FDB;
    int FPID = 0;
    int FGespeichert = 0;
    QDate FVon, FBis;
    QLineEdit *eDatum, *eFTGE, *eFTGUE, *eFSTE, *eFSTUE, *eVSPE, *eVSPUE, *eGrund;
    QComboBox *eGrundKZ;
    QPushButton *btFehlzeitenGruende, *btExecute, *btHelp, *btClose;
    QLabel *lbName;
};
