#pragma once
// " Statistik": one pupil's entries of one column key over all report cards,
// oldest first, as a list and a bar chart with their average, beside the spread
// of that column over the class in the grade table.

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class QChartView;

struct TEntwicklungsEintrag {
    QString Zeugnis; // school year + "-" + half-year
    QString Eintrag; // the field's text, empty when the card has no such field
    int Note = 0;    // first character of the trimmed text as a digit, 0 otherwise
};

struct TZensurenentwicklung {
    QList<TEntwicklungsEintrag> Eintraege;
    int Summe = 0;
    int Anzahl = 0;
    // "%.1f" with "," whatever the system's separator; empty without a counted grade.
    QString Durchschnitt() const;
};

// The grade number of an entry: its first character after trimming, 0 when no digit.
int EntwicklungsNote(const QString &eintrag);
// Bar colours: green 1-2, yellow 3-4, red 5-6, blue anything else.
QColor EntwicklungsFarbe(int note);
// The pupil's "KVZ" cards oldest first with the entry of the column key (the
// grade table's key-to-field mapping).
TZensurenentwicklung ZensurenentwicklungLesen(db::Connection &c, int sid, const QString &key);
// The entries of one column over the grade table's current rows: every non-empty
// text counted without regard to case (first form met shown), sorted by text.
QList<QPair<QString, int>> KlassenVerteilung(const ui::StringGridModel &grid, const QString &key);

class TfrmZensurenentwicklung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZensurenentwicklung(db::Connection &c, QWidget *parent = nullptr);

    // Modal; true when closed with " Schließen", Esc or F8. grid: the grade
    // table's grid; SchuelerID 0 has no pupil of its own here and shows nothing.
    bool execute(const ui::StringGridModel *grid, int SchuelerID, const QString &Fach);
    void Vorbereiten(const ui::StringGridModel *grid, int SchuelerID, const QString &Fach);
    QString Fach() const;
    // The subject chosen last in this window during this run.
    static QString &LetztesFach();

    void FachLesen();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    db::Connection &FDB;
    const ui::StringGridModel *FSGTabelle = nullptr;
    int FSchuelerID = 0;
    QLabel *lbName;
    QComboBox *cbFach;
    ui::StringGrid *sg;
    QChartView *chartZG;
    QLabel *lbD, *lbDurchschnittsnote;
    QWidget *pnFach;
    QLabel *lbFach;
    ui::StringGrid *sgFach;
    QProgressBar *pbFortschritt;
    QPushButton *btClose;
};
