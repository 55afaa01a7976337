#pragma once
// "Daten löschen": the deletion centre for report cards, the grade collection,
// pupils, leavers, subject assignments, marks, guardians and all data, and the
// two small windows that delete the documents or the absences of a date range.

#include <QDate>
#include <QDialog>
#include <QList>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmDatenLoeschen : public QDialog {
    Q_OBJECT
public:
    // The current rows of the main window's lists.
    struct TAuswahl {
        QList<int> Schueler;   // the pupil list in its order
        int SchuelerIndex = -1; // its current row
        int ZID = -1;           // the current report card
    };

    explicit TfrmDatenLoeschen(db::Connection &c, QWidget *parent = nullptr);

    void SetAuswahl(const TAuswahl &auswahl) { FAuswahl = auswahl; }
    // "Zeugnis", "Schueler" or "Alles" chooses the page; the school year and half-year
    // are the school's current ones. Refuses a read-only database. Always false.
    bool Execute(const QString &ABereich, const QString &aSchuljahr, int aHalbjahr, const QString &aKlasse);
    // Opening without showing (tests).
    void Vorbereiten(const QString &ABereich, const QString &aKlasse);

    // The commands; each asks first. True when something was changed.
    bool btDelZeugnisSchuelerAktuellClick();
    bool btDelZeugnisKlasseClick();
    bool btDelNotensammlungClick();
    bool btDelZeugnisSchuelerAlleClick();
    bool btDELNotensammlungAlleClick();
    bool btDELSchuelerAktuellClick();
    bool btDELSchuelerAbgangClick();
    bool btDelSchuelerKlasseClick();
    bool btDelFacherzuordnungenClick();
    bool btDelNVMarkierungenClick();
    bool btDelEBClick();
    bool btAllesLoeschenClick();
    void btDokumentensammlungClick();
    void btDelFehlzeitenClick();

    // Read at opening and after every deletion.
    int FSID_S = -1;
    QString FSchuelerName_S;
    int FZID = -1;
    int FSID = -1;
    QString FSchuelerName;
    QString FSchuljahr;
    int FHalbjahr = 0;
    int FSJ = 0;
    QString FKlasse;
    QString FFachKZ;
    QString FFachName; // the subject as the list shows it

private:
    void readSchueler();
    void readZeugnis();
    void fillKlassen();
    void fillSchuelerKlassen();
    void fillAbgangsjahre();
    void fillFaecher();
    bool frage(const QString &titel, const QString &button, const QString &text, const QString &aenderung);
    // Runs a command: what fails in it, a count before its question, the deletion or
    // the lists read again after it, is said once, under fehlerTitel while nothing was
    // deleted, and never leaves the click. Its result, or whether it deleted.
    bool sicher(const QString &fehlerTitel, const std::function<bool()> &befehl);
    // Runs one deletion behind the read-only stop and reports it; the result box plays
    // klang (empty: no sound). False when the database is read-only; throws db::Error.
    bool ausfuehren(const std::function<QString()> &run, const QString &klang = QStringLiteral("signal"));

    db::Connection &FDB;
    TAuswahl FAuswahl;
    bool FGeloescht = false; // the command in hand deleted and said so
    QTabWidget *pgc;
    QLabel *lbSchuljahr, *lbZeugnisAktuell, *lbZeugnisseAlle, *lbSchuelerAktuell;
    QComboBox *cbKlassen, *cbNotenauswahl, *cbAbgangdatum, *cbSchuelerKlasse;
    QLineEdit *eAllesLoeschen;
    QPushButton *btDelZeugnisSchuelerAktuell, *btDelZeugnisKlasse, *btDelNotensammlung, *btDelZeugnisSchuelerAlle,
        *btDELNotensammlungAlle, *btDELSchuelerAktuell, *btDELSchuelerAbgang, *btDelSchuelerKlasse,
        *btDokumentensammlung, *btDelFehlzeiten, *btDelFacherzuordnungen, *btDelNVMarkierungen, *btDelEB,
        *btAllesLoeschen, *btDatensicherung, *btClose;
};

// The documents or absences of a date range, both days included.
class TfrmZeitraumLoeschen : public QDialog {
    Q_OBJECT
public:
    enum Art { Dokumente, Fehlzeiten };
    TfrmZeitraumLoeschen(db::Connection &c, Art art, QWidget *parent = nullptr);
    // The arguments are not used; always false.
    bool Execute(int aSchuelerID, const QString &aKlasse);
    // "Löschen": asks, deletes; the number deleted, -1 when cancelled or failed.
    int btLoeschenClick();

private:
    db::Connection &FDB;
    Art FArt;
    QDateEdit *eDatumVon, *eDatumBis;
    QPushButton *btLoeschen, *btClose;
};

class TfrmDokumenteLoeschen : public TfrmZeitraumLoeschen {
public:
    explicit TfrmDokumenteLoeschen(db::Connection &c, QWidget *parent = nullptr)
        : TfrmZeitraumLoeschen(c, Dokumente, parent)
    {
    }
};

class TfrmFehlzeitenLoeschen : public TfrmZeitraumLoeschen {
public:
    explicit TfrmFehlzeitenLoeschen(db::Connection &c, QWidget *parent = nullptr)
        : TfrmZeitraumLoeschen(c, Fehlzeiten, parent)
    {
    }
};
