#pragma once
// The check-list picker: a field takes one or several codes of a selection list.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmDLGAuswahldatenDBSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGAuswahldatenDBSelect(QWidget *parent = nullptr);

    // Shows the list with the comma-separated preset codes ticked. On OK, result
    // holds the ticked codes joined with "," (only the first in single-choice
    // mode; "{EMPTY}" when the list has no entries); on cancel the preset.
    bool execute(const QString &AKategorie, const QString &AVorgabeKZ, QString &result,
                 bool AMehrfachauswahl);

    // The steps of the window, callable without showing it.
    void Load();
    void SetTicked(int row, bool ticked); // single choice: the others are unticked
    void TickAll(bool ticked);
    void EditList(); // administrator gate, list editor, reload
    void PrintList();
    QString Result() const;
    bool Ticked(int row) const;
    int Anzahl() const { return FAnzahl; }
    QTableWidget *Grid() const { return sg; }

private:
    void paintRow(int row);

    QString FKategorie;
    QString FVorgabeKZ;
    bool FMehrfachauswahl = true;
    int FAnzahl = 0;
    bool FLoading = false;

    QTableWidget *sg;
    QPushButton *btAlle;
    QPushButton *btKein;
    QPushButton *btOK;
    QMenu *pmListe;
    QAction *acDrucken;
};

// Opens the picker for a category; the preset when cancelled.
QString DLGAuswahldatenToString(const QString &AKategorie, const QString &AVorgabeKZ, bool AMehrfachauswahl);
