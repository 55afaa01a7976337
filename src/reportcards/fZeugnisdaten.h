#pragma once
// " Zeugnisdaten in Kopf- und Fußteil ändern": the header, footer and absence
// entries of the one report card open in the report-card window, and its
// additional functions (move to another half-year, fonts, margins, the school's
// own header, subjects from the pupil's data). The entries go back through
// gSchule, gSchueler and gZeugnis; the move and the pupil's master data are
// stored here.

#include <QDialog>
#include <QVariantMap>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class TfrmZeugnisdaten : public QDialog {
    Q_OBJECT
public:
    // The editor is the report-card window's; its document is changed directly by
    // the header functions, the move and "Fächer aktualisieren".
    TfrmZeugnisdaten(db::Connection &c, wp::Editor &editor, QWidget *parent = nullptr);

    enum Seite { Kopfteil, Fussteil, Fehlzeiten, Zusatzfunktionen };
    void SetSeite(Seite seite);

    // Fills the entries from gSchueler, gZeugnis and gSchule (what the report-card
    // window does before showing the dialog).
    void Fuellen();
    // Shows the dialog modally; true when something was changed and handed back.
    bool execute();
    // The steps before showing; and closing: with OK the entries are checked and
    // handed back (false, nothing handed back, when the absences do not add up).
    void Vorbereiten();
    bool Abschliessen(bool ok);

    bool MDataChanged() const { return FDataChanged; }
    void SetMDataChanged(bool changed);
    bool mSchuelerStammdatenChanged = false;
    bool MHalbjahrwechsel = false;
    int FSID = 0;
    // The stored card as the window read it: the move writes only over that.
    QByteArray Gelesen;
    int VSPE = 0; // late arrivals excused, derived when handed back
    // The pupil's master data as loaded (Name, Vorname, Geburtsdatum, Geburtsort,
    // Abschluss): an edit is written only over these.
    QVariantMap StammdatenGeladen;

    // Absences of the chosen period into the entries ("übernehmen").
    void FehlzeitenUebernehmen();
    // The pupil's absence list of the chosen period, printed.
    void FehlzeitenDrucken();
    // The promotion remark's code from the text-module table (area "VS") into its entry.
    void VersetzungsvermerkWaehlen();
    // "Ändern": moves the card to the chosen school year and half-year. A card with a
    // grade the school's scale does not know is not moved; its fields go into
    // AbgelehnteNotenfelder for the window to put the cursor there.
    bool HalbjahrAendern();
    QStringList AbgelehnteNotenfelder;
    void ZeugniskopfLoeschen();
    void ZeugniskopfEinfuegen();
    void FaecherAktualisieren();

private:
    // The master data as the entries hold them, in the form they are stored.
    QVariantMap stammdatenEintraege() const;
    // Writes what was edited of the master data; false, said, when refused.
    bool stammdatenSchreiben();
    QLineEdit *zahl(const char *name);
    QDateEdit *datum(const char *name);

    db::Connection &FDB;
    wp::Editor &FEditor;
    bool FDataChanged = false;
    QStackedWidget *pages;
    QLineEdit *eSchuelerName, *eSchuelervorname, *eSchuelergeburtsort, *eSchulname1, *eSchulname2, *eSchulname3;
    QLineEdit *eKlasse, *eSchulform, *eStufe, *eSchulbesuchsjahr;
    QDateEdit *eSchuelerGeburtsdatum, *eKonferenzdatum, *eAusgabedatum, *eDatumVon, *eDatumBis;
    QComboBox *eAbschluss, *eUnterschriftSL, *eUnterschriftKL, *eNewSchuljahr, *eNewHalbjahr;
    QLineEdit *eAusstellungsort, *eUnterrichtsbeginn, *eElternsprechtag, *eVersetzungsvermerkKZ;
    QLineEdit *eFTG, *eFTGUE, *eFST, *eFSTUE, *eVSP, *eVSPUE;
    QLabel *lbKlasse, *lbFormular, *lbIDs;
    QPushButton *btAendern;
};
