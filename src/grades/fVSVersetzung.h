#pragma once
// "Schüler - Datenfortschreibung": the year-end promotion of whole classes,
// leavers and the marks "not promoted", in one run per window.

#include "grades/ZLVersetzung.h"

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmVSVersetzung : public QDialog {
    Q_OBJECT
public:
    enum Spalte { SpKlasse, SpKlasseNeu, SpStufe, SpSchulform, SpKlassenlehrer, SpVS, SpAB, SpAnzahl };

    explicit TfrmVSVersetzung(db::Connection &c, QWidget *parent = nullptr);

    // Fills the grid and shows the window modally; refuses a read-only database.
    void execute();
    // Fills the grid from the pupils' classes (tests call it without showing).
    void Vorbereiten();
    // "Ausführen": asks, then runs. False when nothing was changed.
    bool btExecuteClick();

    ui::StringGrid *Grid() const { return sg; }
    // The rows as the grid holds them now.
    QList<TVersetzungZeile> Zeilen() const;
    void SetZeile(int row, const TVersetzungZeile &zeile);

private:
    void showRun(bool running);

    db::Connection &FDB;
    ui::StringGrid *sg;
    QWidget *pnDatum;
    QDateEdit *dtAbgangDatum;
    QCheckBox *rbDeleteNVMark, *rbDeleteAbgaenger;
    QPushButton *btExecute, *btDatensicherung, *btHelp, *btClose;
    QProgressBar *pbProgress;
    QPlainTextEdit *MList;
};
