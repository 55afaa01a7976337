#pragma once
// "Hilfsmittel - Tabelle mit Ankreuzfeldern erstellen": a named table "AKTB_..."
// of statements (rows) and degrees (check columns), previewed and inserted at an
// editor's cursor or saved as a text module.

#include <QDialog>
#include <QFont>
#include <QStringList>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

struct TAnkreuztabelleEinstellungen {
    int Zeilen = 8;
    int Spalten = 4;             // check columns
    double Breite = 17;          // cm
    double BreiteAKF = 1;        // each check column
    double Zeilenhoehe = 0.8;    // 0: flexible
    double ZeilenhoeheTitel = 1; // 0: flexible
    int Symbol = 3;              // index into AnkreuzfeldSymbole()
    int SymbolGroesse = 16;
    int Schattierung = 0;        // % black behind the check-column titles
    bool RahmenText = true, RahmenAKF = true, RahmenTitel = false;
    bool FesteHoehe = true, FesteHoeheTitel = true, FuellenTab = false, Gedreht = false;
    QFont FontTitel = QFont(QStringLiteral("Arial"), 8);
    QFont FontText = QFont(QStringLiteral("Arial"), 9);
    QString Ueberschrift;
    QString Zusatztextfeld;

    // The text column: the table width less the check columns.
    double Textbreite() const { return Breite - Spalten * BreiteAKF; }
};

struct TAnkreuztabelleDaten {
    QString Titel;
    QStringList Spaltentitel; // one per check column
    QStringList Zeilen;       // one text per body row
};

// The table name for a typed name: "AKTB_" put in front unless it begins so
// (letter case counts); empty for an empty name.
QString AnkreuztabellenName(const QString &eingabe);
// Why a table cannot be built or inserted: the text column too narrow, or a name
// the target document already has. Empty when it can.
QString AnkreuztabellePruefen(const TAnkreuztabelleEinstellungen &e, const wp::Document *ziel, const QString &name);
// Builds heading, table and extra field into an empty document.
void AnkreuztabelleBauen(wp::Document &doc, const TAnkreuztabelleEinstellungen &e, const TAnkreuztabelleDaten &d,
                         const QString &name);
// Column 1 of the grid from text lines: the first line is the title, the rest the
// rows. False (nothing changed) for one line or less.
bool AnkreuztabelleZeilenAusText(const QString &text, TAnkreuztabelleDaten &d);

class TfrmZLWPTTabelleAnkreuzfelder : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPTTabelleAnkreuzfelder(QWidget *parent = nullptr);
    // Shows the dialog; true when closed with "Schließen". The settings go back to
    // the store whenever it closes.
    bool execute(wp::Editor *aWPT);
    void Vorbereiten(wp::Editor *aWPT);
    void EinstellungenSpeichern();
    TAnkreuztabelleEinstellungen Einstellungen() const;
    TAnkreuztabelleDaten Daten() const;
    void SetDaten(const TAnkreuztabelleDaten &d);
    void VorschauBauen();
    // "Einfügen": false (said) without a name or with an unusable table.
    bool Einfuegen();
    bool AlsTextbaustein();
    // "Textbaustein bearbeiten...": a stored table chosen in the text-module
    // picker replaces the preview, to be changed and inserted again.
    bool TextbausteinLaden();
    bool ZwischenablageEinfuegen(const QString &text);
    // Column 1 (title, then the rows) as a text file, one cell per line.
    bool DateiSpeichern();
    bool DateiLaden();

    QTabWidget *pgc;
    QSpinBox *eAnzahlZeilen, *eAnzahlSpalten, *eSizeCheckbox, *eShadingAKFTitel;
    QDoubleSpinBox *eWidthTabelle, *eWidthNoten, *eHeightZeile, *eHeightZeileHeader;
    QComboBox *cbFormatAKF;
    QCheckBox *eRahmenTextSpalte, *eRahmenAnkreuzSpalten, *eRahmenTitel, *eFixedRowHeight, *eFixedRowHeightHeader,
        *eFachFillTab, *eTitelzeileRotate;
    QLineEdit *eUeberschrift, *eZusatztextfeld, *eTabellenName;
    QTableWidget *sgDaten;
    wp::Editor *wptResult;
    QPushButton *btEinfuegen, *btTextbaustein, *btSchliessen;
    QString TabellenName;
    QMenu *pmnuTools;
    // The preview's context menu.
    QMenu *pmnuVorschau;
    QLabel *lbFontTitel, *lbFontText;

protected:
    void done(int result) override;

private:
    void VorschauMenueBauen();
    // The preview as it will be inserted: rebuilt from the settings unless it
    // was changed by hand (ticks, formats, a loaded text module).
    void VorschauFuerEinfuegen();
    wp::Editor *text1328 = nullptr;
    QFont FFontTitel = QFont(QStringLiteral("Arial"), 8);
    QFont FFontText = QFont(QStringLiteral("Arial"), 9);
};

bool ShowTabelleAnkreuzfelder(QWidget *owner, wp::Editor &editor);
