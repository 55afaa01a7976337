#pragma once
// The choice of report cards before a report-card file or a stick is read:
// one row per report card, ticked at first, with a preview of each.

#include <QDialog>
#include <QList>
#include <QSqlRecord>
#include <QStringList>
#include <functional>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// The report-card grid of a file's rows, shared by the choice before reading
// and the confirmation before saving: columns "M" (a check box, only with
// haken), "ID" (the row key, hidden), "Typ" (hidden), "Name" with the
// document-type icon, "geb." and "Zeugnis" (school year, half-year, class,
// joined by hjText). Always one row below the header, empty for no rows.
void ZeugnisGridEinrichten(ui::StringGrid *grid, bool haken);
void ZeugnisGridFuellen(ui::StringGrid *grid, const QList<QSqlRecord> &zeilen, const QString &hjText);
// The preview of the row with this key; false when it has no document.
bool ZeugnisVorschau(QWidget *owner, const QList<QSqlRecord> &zeilen, const QString &id);

// The choice part of the reading windows, made into haupt: the grid of report
// cards with ticks, "Alle" and "Kein" that tick or clear every row, and
// " Vorschau" that calls zeigen, as does a double click outside the tick column.
struct TZeugnisWahl {
    ui::StringGrid *grid;
    QPushButton *alle, *kein, *vorschau;
};
TZeugnisWahl ZeugnisWahlBauen(QVBoxLayout *haupt, QWidget *owner, const std::function<void()> &zeigen);
// The preview of the grid's current row; false when it has no document.
bool ZeugnisWahlVorschau(QWidget *owner, ui::StringGrid *grid, const QList<QSqlRecord> &zeilen);
// The row naming the school database read into (the box shows it, locked).
QComboBox *ZeugnisSchuleBauen(QVBoxLayout *haupt, const QString &text, QWidget *owner);

// The save dialog of a report-card file, starting in ordner with the suggested
// name (made a valid file name); ".kvx" is added to a name without ending, and ordner follows the
// choice. Empty when cancelled.
QString ZeugnisdateiZiel(QWidget *owner, QString &ordner, const QString &name);
// The boxes after writing a report-card file: the failure ("Datenfehler", with
// the reason) and the success naming file and folder (the class file window
// puts the name and the command in quotes).
void ZeugnisdateiDatenfehler(QWidget *owner, const QString &fehler, const QString &art, const QString &klang);
void ZeugnisdateiGespeichert(QWidget *owner, const QString &titel, const QString &datei, bool anfuehrung);

class TfrmZeugnisDateiEinlesen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZeugnisDateiEinlesen(QWidget *parent = nullptr);

    // Grid columns.
    enum { SpM, SpID, SpTyp, SpName, SpGeb, SpZeugnis, SpAnzahl };

    // Fills the grid from the rows (row key "ZG_Zeile"); shows the window
    // modally. False on cancel; on OK the list holds the keys of the ticked
    // rows, top to bottom.
    bool execute(const QList<QSqlRecord> &ATable, QStringList &AAuswahlIDList);
    void Fuellen(const QList<QSqlRecord> &ATable);
    QStringList Auswahl() const;
    // The preview of the selected row; false when it has no document.
    bool Vorschau();

    QLabel *lbTitel;
    ui::StringGrid *sgZeugnisse;
    QComboBox *cbSchule;
    QPushButton *btAlle, *btKein, *btVorschau, *btWeiter, *btAbbrechen;

private:
    QList<QSqlRecord> FTable;
};
