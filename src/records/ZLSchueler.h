#pragma once
// The current pupil: one field per printed column of table Schueler, filled by
// the loaders, or the sample pupil for previews. Answers merge scope "schueler".

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

class TZLSchueler {
public:
    TZLSchueler();

    int ID = 0;
    QString GUID;
    int SNR = 0;
    QString PIDCode;
    bool MLocked = false;
    bool MVJ = false;
    QString Schulform;
    int Stufe = 0;
    QString Geschlecht; // "M" or "W"
    QString Name, Vorname, Klasse, Gruppe, Profil;
    int ProfilNr = 0;
    int Jahrgang = 0;
    QDate Geburtsdatum; // invalid: no date
    QString Geburtsort, Herkunftsland, Kreis, Staat, Staat2;
    bool Aussiedler = false;
    QString Religion, Strasse, HausNr, PLZ, Ort, Ortsteil;
    QString Telefon, Telefon2, Telefon3, Fax, EMail;
    QString Schulempfehlung, SchulempfehlungTR, SchulempfehlungEW, SchulempfehlungSW, SchulempfehlungAM,
        SchulempfehlungKM;
    int Einschuljahr = 0;
    QDate Einschuldatum;
    QString Einschulschule;
    QDate Zugangdatum;
    QString Zugangschule;
    int Zugangstufe = 0;
    QDate Abgangdatum;
    QString Abgangschule;
    int Abgangstufe = 0;
    QString Abschluss;
    bool NV = false;
    QString Berufswunsch, AusbildungsberufKZ, Ausbildungsbetrieb, Wiederholungen, Relikurs;
    int AuFoe = 0;
    QString Muttersprache, Fremdsprachen, WPF, WF, AG, FU;
    QString KursDE, KursMA, KursFS1, KursFS2, KursNW;
    QString Ganztagsangebote, Klassenlehrer, Betreuer, Versetzungsvermerk, Linie, Haltestelle;
    QString EB1Kategorie, EB1Anrede, EB1Vorname, EB1Name, EB1Strasse, EB1Ort, EB1Telefon, EB1Telefon2, EB1Fax,
        EB1EMail, EB1Bemerkung;
    QString EB2Kategorie, EB2Anrede, EB2Vorname, EB2Name, EB2Strasse, EB2Ort, EB2Telefon, EB2Telefon2, EB2Fax,
        EB2EMail, EB2Bemerkung;
    QString Notfallhinweis;
    bool Nichtschwimmer = false, Schulessen = false, Ganztagsschule = false, Fahrschueler = false;
    bool Inklusion = false, Hochbegabt = false, Vorklasse = false, Sprachlernklasse = false,
         Rueckstellung = false;
    bool Fotoerlaubnis = false, Impfnachweis = false, Mittagessen = false;
    int Geschwisterzahl = 0;
    qint64 Beitrag = 0;          // monthly fee in ten-thousandths (four fixed decimals)
    QTime Ankommzeit, Abholzeit; // invalid: not set
    QString Bemerkung;

    void Clear();
    void SetMusterdaten();

    // Value of one "schueler" merge field (data name without "@schueler");
    // names are compared exactly; names outside the catalogue give oldText.
    QString GetFieldText(const QString &fieldName, const QString &oldText, const QString &aCR) const;
    // The catalogue of merge names in their order.
    static QStringList FieldNames();

    // Fills sl with the "key=value" lines of the learning-fields text's section
    // "Ausbildung-" + AusbildungsberufKZ; the text is parsed in memory.
    bool GetLernfelder(QStringList &sl, const QString &aText) const;
};

extern TZLSchueler *gSchueler;

// The salutation word of a guardian: "geehrter Herr", "geehrte Frau" or "geehrte(r) Frau/Herr".
QString AnredeGeehrt(const QString &anrede);
