#pragma once
// The header of the report card in work (answers merge scope "zeugnis" for the
// fields that do not live in the document), the average-grade formatter and the
// school's fifty own average lists DX1 to DX50.

#include "records/ZLBruch.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

class TZLZeugnis {
public:
    TZLZeugnis();

    int ZID = 0;
    int SID = 0;
    bool MLocked = false;
    QString Formular, Formulartyp, ZeugnisArt;
    QString Schulname1, Schulname2, Schulname3;
    QString Schuljahr;
    int Halbjahr = 1; // 1, 2, or 3 for the whole year
    QString Bundesland, Schulform;
    int Stufe = 0;
    int SchuelerID = 0;
    QString PIDCode;
    int SNR = 0;
    QString Klasse, Name, Vorname, Geschlecht;
    QDate Geburtsdatum;
    QString Geburtsort;
    QString VersetzungsvermerkKZ, Versetzungsvermerk, Schulartempfehlung;
    int Einschuljahr = 0;
    QDate Zugangdatum, Abgangdatum;
    QString Abschluss;
    int FTG = 0, FTGE = 0, FTGUE = 0, FST = 0, FSTE = 0, FSTUE = 0, VSP = 0, VSPUE = 0;
    QString Ausstellungsort;
    QDate Ausstellungsdatum, Konferenzdatum;
    QString Unterrichtsbeginn, Elternsprechtag;
    QString UnterschriftKL, UnterschriftSL, UnterschriftSTL;

    void Clear();
    // Value of one "zeugnis" merge field (data name without "@zeugnis").
    QString GetFieldText(const QString &fieldName, const QString &oldText, const QString &aCR) const;
    // The names of the two catalogues in their order.
    static QStringList FieldNames();
};

class TZLZeugnisnoten {
public:
    int DNotenFormat = 0;             // decimals of printed averages
    int DNotenBerechnungsmethode = 0; // 0 rounding, anything else cutting

    // An average with "," as decimal mark. A negative stellen or methode takes
    // the record's setting. The exact form is the one the averages use; a double
    // is taken to six decimals first.
    QString ZLFormatDNote(const ZLBruch &aDNote, int aStellen = -1, int aBerechnungsmethode = -1) const;
    QString ZLFormatDNote(double aDNote, int aStellen = -1, int aBerechnungsmethode = -1) const;
    // "2,3" -> "Zwei-Komma-Drei".
    static QString ZLDNoteStrInWorten(const QString &aDNoteStr);
};

extern TZLZeugnis *gZeugnis;
extern TZLZeugnisnoten *gZeugnisnoten;

// The subject lists of the own averages: element n (1..50) for DXn; element 0 unused.
constexpr int kDNotenListenAnzahl = 50;
extern std::array<QString, kDNotenListenAnzahl + 1> DNotenListen;

// The text of a text module by its code; the text-module service installs it.
// Without one, "Versetzungsvermerk" keeps the field's old text.
using TextbausteinQuelle = QString (*)(const QString &code);
void SetTextbausteinQuelle(TextbausteinQuelle quelle);

// Creates gZeugnisnoten and then gZeugnis; frees them and empties DNotenListen.
void ZLZeugnisInit();
void ZLZeugnisFinalize();
