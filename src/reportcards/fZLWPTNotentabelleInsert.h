#pragma once
// "Hilfsmittel - Tabelle mit Zensurenfeldern erstellen": the grade block of a
// report-card template, a table "NTB" with one row per subject (name, remark
// bookmark "A_" + code, grade field "Note_" + code + "@zeugnis") in one or two
// column pairs with thin spacer rows between the subjects.

#include <QDialog>
#include <QFont>
#include <QList>
#include <optional>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

struct TNotentabelleEinstellungen {
    int Paare = 2;
    double BreiteFach = 4.5;  // cm
    double BreiteNote = 3.5;
    double Mittelabstand = 1.0;
    double Zeilenhoehe = 0.6;
    double Zeilenabstand = 0.2;
    int Schattierung = 20;    // % black behind the grades; 0 none
    bool RahmenNoten = false;
    bool RahmenUnten = false; // subjects and grades with a bottom line (grades: instead of the frame)
    bool FuellenTab = false;
    bool Mittellinie = false; // only with two pairs
    QFont FontFach = QFont(QStringLiteral("Arial"), 9);
    QFont FontNoten = QFont(QStringLiteral("Arial"), 12);
};

// One row of the data grid: subject name and code of each pair.
struct TNotentabelleFach {
    QString Name1, Code1, Name2, Code2;
};

// The entries of a generator's data grid as a text file: "Einträge speichern
// unter..." and "Datei auswählen...", both starting in the folder used last in
// this run. Saving is false when cancelled or failed (said); loading gives the
// file's lines, nothing when cancelled or unreadable (said).
bool EintraegeInDateiSpeichern(QWidget *owner, const QStringList &zeilen);
std::optional<QStringList> EintraegeAusDateiLaden(QWidget *owner);
// Text lines without their line ends; a last empty line is dropped.
QStringList TextZeilen(const QString &text);

// The table's column widths in cm: 2 columns for one pair, 5 for two (6 with the middle line).
QList<double> NotentabelleSpalten(const TNotentabelleEinstellungen &e);
// Defines the styles "Noten" and "Fächer" in the document and inserts the table
// "NTB" at the cursor; the cursor ends after the table.
QTextTable *NotentabelleEinfuegen(wp::Document &doc, QTextCursor &cursor, const TNotentabelleEinstellungen &e,
                                  const QList<TNotentabelleFach> &faecher);

class TfrmZLWPTNotentabelleInsert : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPTNotentabelleInsert(QWidget *parent = nullptr);
    // Shows the dialog; true when the table was inserted ("Einfügen").
    bool execute(wp::Editor *aWPT);
    void Vorbereiten(wp::Editor *aWPT);
    TNotentabelleEinstellungen Einstellungen() const;
    QList<TNotentabelleFach> Faecher() const;
    // "Einfügen": inserts into the editor and closes with OK.
    bool Einfuegen();
    void GridAnpassen();
    // The data grid's entries: columns "Fachname" to "Notenfeld" of both pairs,
    // tab-separated, one line per row.
    QStringList Eintraege() const;
    // Tab-separated lines into the grid from a cell on; rows are added as needed
    // (up to 50). The spacer column keeps no text.
    void EintraegeSetzen(const QStringList &zeilen, int zeile, int spalte);
    bool DateiSpeichern();
    bool DateiLaden();

    QSpinBox *eAnzahlFaecher, *eAnzahlSpalten, *eShadingNotenfelder;
    QDoubleSpinBox *eWidthFach, *eWidthNoten, *eWidthMittelabstand, *eHeightZeile, *eHeightAbstand;
    QCheckBox *eRahmenNoten, *eRahmenFach, *eFachFillTab, *cbMittellinie;
    QLabel *lbFontFach, *lbFontNoten;
    QTableWidget *sgDaten;
    QMenu *pmnuTools;

private:
    wp::Editor *text1136 = nullptr;
    QFont FFontFach = QFont(QStringLiteral("Arial"), 9);
    QFont FFontNoten = QFont(QStringLiteral("Arial"), 12);
};

// Opens the generator for an editor (the template editor's menu).
bool ShowNotentabelleInsert(QWidget *owner, wp::Editor &editor);
