#pragma once
// The small windows of the report-card window: the save-or-discard prompt and
// the pick list of the cards being walked.

#include <QDialog>
#include <QList>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// "Zeugnis speichern": 1 for bt1, -1 for bt0 or closing.
class TfrmZeugnisSpeichern : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZeugnisSpeichern(QWidget *owner = nullptr);
    int Execute(const QString &aTitel, const QString &aText);
    QPushButton *bt1, *bt0;

private:
    QLabel *lbTitel, *lbText;
    int FResult = -1;
};

// "Zeugnisauswahl": one row per report card ("Name, Vorname  Klasse").
class TfrmZeugnisAuswahl : public QDialog {
    Q_OBJECT
public:
    TfrmZeugnisAuswahl(db::Connection &c, const QList<int> &ids, QWidget *owner = nullptr);
    // Starts on the card at index; true when a card was chosen.
    bool execute(int index);
    int Index() const;

private:
    QListWidget *dbgZeugnisse;
};

// "Löschen": which entries of the open card to empty. 0 the field at the
// cursor, 1 all data fields, 2 all grades, 3 all text fields, 4 all check-box
// tables; -1 cancelled.
class TfrmZeugnisDatenLoeschen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZeugnisDatenLoeschen(QWidget *owner = nullptr);
    int Execute(const QString &aFeld);
    QComboBox *cbFeld;
};

// "Daten aus Vorzeugnis übernehmen": an earlier (or later) card of the pupil and
// what to take from it; the index of the choice or -1.
class TfrmZeugnisVorzeugnisUebernehmen : public QDialog {
    Q_OBJECT
public:
    TfrmZeugnisVorzeugnisUebernehmen(db::Connection &c, QWidget *owner = nullptr);
    int Execute(int aSID, const QString &aFachKZ);
    QString Schuljahr;
    int Halbjahr = -1;
    QComboBox *cbHalbjahr, *cbFach;

private:
    db::Connection &FDB;
    QPushButton *btUebernehmen;
};

// "Einträge Notensammlung": the pupil's grade-collection entries of a half-year,
// shown before they go into the open card; true when "In Zeugnis übernehmen".
class TfrmNotenInEinzelzeugnis : public QDialog {
    Q_OBJECT
public:
    TfrmNotenInEinzelzeugnis(db::Connection &c, QWidget *owner = nullptr);
    // asj: the school year as a number (2024 for "2024/2025").
    bool execute(int aSID, int aSJ, int aHJ);
    // Fills the grid; false (message shown) when the entries cannot be read.
    bool Fuellen(int aSID, int aSJ, int aHJ);
    int Anzahl() const { return FAnzahl; }
    QTableWidget *sgNoten;
    QPushButton *btOK, *btCancel, *btHelp;

private:
    db::Connection &FDB;
    int FAnzahl = 0;
};
