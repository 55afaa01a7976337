#pragma once
// Single marks kept in other programs into the grade collection: pasted from
// the clipboard or read from a spreadsheet into a grid, checked, taken over.
// Only pupils already in the database are matched; nothing else is created.

#include <QDialog>
#include <QStringList>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

struct TEinzelnotenErgebnis {
    int Eingefuegt = 0;
    int Aktualisiert = 0;
    int Fehler = 0;
    QStringList Protokoll;
};

// Takes the data rows (columns as in the grid) over into the grade collection.
// Every row passed over gets a protocol line with its reason; over-long values
// are cut to their column's size, with a line.
TEinzelnotenErgebnis EinzelnotenUebernehmen(db::Connection &c, const QList<QStringList> &zeilen);

// A birth date as typed or pasted ("010203", "1.2.03", "2003-02-01") as
// "dd.MM.yyyy"; empty when it is no date.
QString EinzelnotenGeburtsdatum(const QString &text);

class TfrmImportNotensammlungEinzelnoten : public QDialog {
    Q_OBJECT
public:
    enum Spalte { SpName, SpVorname, SpGeburt, SpSJ, SpHJ, SpFach, SpFachName, SpKurs, SpNote, SpText, SpAnzahl };
    static constexpr int kZeilen = 1100; // header and 1099 rows

    explicit TfrmImportNotensammlungEinzelnoten(db::Connection &c, QWidget *parent = nullptr);

    void Execute();
    // Pastes table text at the current cell and rewrites the birth dates.
    int Einfuegen(const QString &tabellentext);
    // "SJ und HJ des 1. Eintrags für alle übernehmen" (without asking).
    void SJHJFuerAlle();
    bool SpeichernAls(const QString &pfad, QString *fehler = nullptr);
    // Reads a spreadsheet; on failure the grid stays as it was.
    bool Einlesen(const QString &pfad);
    // "Übernehmen": asks, takes over, shows the result.
    TEinzelnotenErgebnis btUebernehmenClick();
    ui::StringGrid *Grid() const { return sg; }
    QList<QStringList> Datenzeilen() const;

    // The result window of the imports; unset: a plain message.
    static std::function<void(QWidget *owner, const QString &meldung, const QStringList &protokoll)> &Ergebnisfenster();

private:
    void datumsSpalte();

    db::Connection &FDB;
    ui::StringGrid *sg;
    QPushButton *btEinfuegen, *btTools, *btUebernehmen, *btHilfe, *btFertig;
    QMenu *pmnuTools;
    QString FOrdner;
};
