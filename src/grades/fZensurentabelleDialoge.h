#pragma once
// The small windows of the grade table: the save prompt, one entry for the
// whole class, the two grade-suffix dialogs, and the staging grid for cells
// pasted from other programs.

#include <QDialog>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TZensurentabelle;

// The report cards could not be read: the box with the repair advice.
void DatenfehlerMelden(QWidget *owner, const QString &titel);

// Save prompt: 2 all subjects, 1 the single subject, -1 cancelled.
class TfrmZensurentabelleSpeichern : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZensurentabelleSpeichern(QWidget *parent = nullptr);
    int Execute(const QString &AFachName);

private:
    int FResult = -1;
};

// "Eintrag für alle Schüler": the trimmed entry when confirmed, else empty.
class TfrmEintragAlleDaten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEintragAlleDaten(QWidget *parent = nullptr);
    QString execute(const QString &fach, const QString &text);

private:
    QLabel *lbFach;
    QLineEdit *eDaten;
};

// "Vornoten übernehmen" (take-over) or "Notenzusatz anfügen" (append): the key,
// the suffix; true on OK with the suffix in zusatz.
class TfrmZensurenlisteZusatz : public QDialog {
    Q_OBJECT
public:
    enum class Art { NotenUebernehmen, AddNotenZusatz };
    TfrmZensurenlisteZusatz(Art art, QWidget *parent = nullptr);
    bool execute(const QString &aFach, QString &aZusatzzeichen);

private:
    Art FArt;
    QLabel *lbFach;
    QComboBox *eZusatzzeichen;
};

// Pasting marks from the clipboard into a staging grid, then into the table.
class TfrmZensurenImportClipboard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZensurenImportClipboard(QWidget *parent = nullptr);
    // Shows the staging grid for the table's cards and keys; the number of cells taken over (-1: cancelled).
    int ExecuteImport(TZensurentabelle &tabelle);
    ui::StringGrid *Staging() const { return sg; }
    // Pastes text at the staging cursor; false with a message when the text is no table.
    bool Einfuegen(const QString &text);
    void TabelleLoeschen();
    // Asks, then takes the staging cells over; the number of cells changed (-1: not confirmed).
    int Uebernehmen();

private:
    ui::StringGrid *sg;
    TZensurentabelle *FTabelle = nullptr;
    int FUebernommen = -1;
};
