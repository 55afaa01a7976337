#pragma once
// "Hilfsmittel - Tabelle mit Zensurenfeldern erstellen": the grade block of a
// report-card template, a table "NTB" with one row per subject (name, remark
// bookmark "A_" + code, grade field "Note_" + code + "@zeugnis") in one or two
// column pairs with thin spacer rows between the subjects.

#include <QDialog>
#include <QFont>
#include <QList>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTableWidget;
class QTextCursor;
class QTextTable;
namespace wp {
class Document;
class Editor;
} // namespace wp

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

    QSpinBox *eAnzahlFaecher, *eAnzahlSpalten, *eShadingNotenfelder;
    QDoubleSpinBox *eWidthFach, *eWidthNoten, *eWidthMittelabstand, *eHeightZeile, *eHeightAbstand;
    QCheckBox *eRahmenNoten, *eRahmenFach, *eFachFillTab, *cbMittellinie;
    QLabel *lbFontFach, *lbFontNoten;
    QTableWidget *sgDaten;

private:
    wp::Editor *text1136 = nullptr;
    QFont FFontFach = QFont(QStringLiteral("Arial"), 9);
    QFont FFontNoten = QFont(QStringLiteral("Arial"), 12);
};

// Opens the generator for an editor (the template editor's menu).
bool ShowNotentabelleInsert(QWidget *owner, wp::Editor &editor);
