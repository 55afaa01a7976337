#pragma once
// "ZLS Notenbuchdateien für Fachlehrer erstellen": writes grade-book files with
// the pupils' master data for subject teachers, one file for the selection in
// the lists or one file per class into a folder on the desktop.

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

struct TNotenbuchErgebnis;

class TfrmExportZLSNotenbuchdatei : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExportZLSNotenbuchdatei(db::Connection &c, QWidget *parent = nullptr);

    // Fills the window and shows it modally; true when closed with "Schließen" or
    // after a single file was written (the folder is then remembered).
    bool Execute();
    // Everything Execute does before showing (tests call it instead).
    void Vorbereiten();

    // The selection of the three lists into the fields, and the count label.
    void AuswahlLesen();
    // Shows or hides the save buttons after the password and the count.
    void UpdateButtons();
    // Writes FFileName for the selection in the fields; false (and said why) when no
    // complete file was written.
    bool WriteGradeBookFileMasterData();
    // "Notenbuchdatei speichern" and "Notenbuchdateien für alle Klassen erzeugen";
    // false when nothing (or not everything) was written.
    bool btSpeichernClick();
    bool btSpeichernAlleKlassenClick();

    // "Zeugnisnoten 2019-2 Klasse 7a.zlsnb": the per-class file name, valid on every system.
    static QString KlassenDateiname(int sj, int hj, const QString &klasse);

    QString FFileName;
    QString FSchulform;
    int FStufe = 0;
    QString FKlasse;
    int FSJ = 0;
    int FHJ = 1;
    int FAnzahlSchueler = 0;
    // Start folder of the save dialog (setting PROGRAMM/ExportOrdner) and the desktop
    // that holds the folder of the per-class run.
    QString FExportOrdner;
    QString FDesktopDir;

    QLineEdit *eKennwort, *eKennwortWiederholung;
    QLabel *lbKennwortHinweis, *lbAnzahlSchueler;
    QComboBox *cbSchuelerSchulform, *cbSchuelerStufe, *cbSchuelerKlasse;
    QPushButton *btSpeichern, *btSpeichernAlleKlassen, *btClose;

private:
    // The typed password, checked (typed twice alike); empty after saying why.
    QString kennwort();
    // Writes FFileName for the selection in the fields with a checked password.
    TNotenbuchErgebnis schreiben(const QString &kennwort);

    db::Connection &FDB;
    QWidget *FPanel;
};
