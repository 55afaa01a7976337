#pragma once
// " Zeugnisse ändern": one later change to every ticked report card of the
// current half-year: dates, school data, pupil master data, the own header, a
// page margin, the font of a style, a field name, a text, a subject remark.

#include "reportcards/ZLZeugnisStapel.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QFont>
#include <optional>

#include "platform/ui/WidgetsFwd.h"

class TZLSchueler;

enum class TAenderungsArt {
    Ausgabedatum = 0,
    Schuldaten,
    Schuelerstammdaten,
    Zeugniskopf,
    Seitenrand,
    Schriften,
    Feld,
    TextErsetzen,
    Fachanmerkung
};

// One change with its entries (only those of its kind are read).
struct TZeugnisAenderung {
    TAenderungsArt Art = TAenderungsArt::Ausgabedatum;
    // Ausgabedatum: an invalid date leaves issue date or conference date alone;
    // empty texts leave their fields alone.
    QDate Ausgabedatum;
    QDate Konferenzdatum;
    QString Unterrichtsbeginn, Elternsprechtag;
    // Schuldaten: empty entries leave their fields alone.
    QString Ort, Schulname1, Schulname2, Schulname3, Schulnummer;
    // Zeugniskopf and "TextErsetzen" with "EigenerZeugniskopf": the school's own header.
    QString Zeugniskopf;
    // Seitenrand: "oben", "unten", "rechts" or "links", and the width in twips.
    QString Rand;
    int RandTwips = 567;
    // Schriften: the style and its font.
    QString Stil;
    QFont Schrift;
    // Feld and TextErsetzen: old and new.
    QString Alt, Neu;
    // Fachanmerkung: subject code and remark.
    QString Fach, Anmerkung;
};

// A margin width in centimetres ("1,5" or "1.5") as twips; nullopt when it is no number.
std::optional<int> RandInTwips(const QString &text);

// Applies the change to the document; the pupil (Schuelerstammdaten) is the
// card's. Columns of the card's row to write go into spalten. Throws when the
// change cannot be made (the card then stays as it was).
void ZeugnisAenderungAnwenden(wp::Document &doc, const TZeugnisAenderung &a, const TZLSchueler *schueler,
                              db::Params &spalten);

class TfrmZeugnisseAendern : public TfrmZeugnisStapel {
    Q_OBJECT
public:
    explicit TfrmZeugnisseAendern(db::Connection &c, QWidget *parent = nullptr);

    // True when closed with "Schliessen"; a read-only database is said and refused.
    bool Execute(const QString &aKlasse);
    void Vorbereiten(const QString &aKlasse);
    void SetAuswahl(TAenderungsArt art);
    // The change as entered; nullopt (said) when an entry is not usable.
    std::optional<TZeugnisAenderung> Aenderung();
    // "Änderung ausführen": asks, then changes every ticked card.
    QList<TStapelErgebnis> btAusfuehrenClick();

    QString FZeugniskopf;
    QFont FSchrift;

private:
    void schriftZeigen();

    QComboBox *cbAuswahl, *cbSeitenrandAuwahl, *cbSchriftFelderAuswahl;
    QStackedWidget *pcSeiten;
    QLineEdit *eAusgabedatum, *eKonferenzdatum, *eUnterrichtsbeginn, *eElternsprechtag;
    QLineEdit *eOrt, *eSchulname1, *eSchulname2, *eSchulname3, *eSchulnummer;
    QLineEdit *eRand, *eFieldNameOld, *eFieldNameNew, *eReplaceTextOld, *eReplaceTextNew;
    QLineEdit *eAnmerkungFachname, *eAnmerkung;
    QLabel *lbFont;
};
