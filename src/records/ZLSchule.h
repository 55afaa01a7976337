#pragma once
// The school of the open school database: name lines, address, authorities,
// state, school forms, level range, head, letterhead and letter lines, bank
// account, the current school year and half-year with its dates, and the
// settings of the school-career recommendation. Answers merge scope "schule".

#include <QDate>
#include <QString>
#include <QStringList>
#include <span>

class TZLSchule {
public:
    TZLSchule();

    QString schulname1, schulname2, schulname3;
    QString strasse, plz, ort, ortsteil;
    QString Telefon, fax, email, internet;
    QString schultraeger, Landkreis, bezirksregierung;
    QString bundesland;
    QString schulformen; // comma-separated school-form codes
    int StufeVon = 1;
    int StufeBis = 13;
    QString Gruppenbezeichnung;
    QString schulnummer;
    QString Unfallverband, UnfallverbandMitgliedsNr;
    QString LeitungName, LeitungUnterschrift;
    QString BriefkopfZ1, BriefkopfZ2, BriefkopfZ3;
    qint8 BriefkopfArt = 0;
    QString BriefAdresszeile, BriefBearbeitet, BriefUnterschrift;
    QString BriefPostanschrift; // lines separated by CR LF
    QString KontoInhaber, KontoNr, KontoBLZ, KontoBank, KontoIBAN, KontoBIC;
    QString Schuljahr;
    int Halbjahr = 1;
    // The dates of the current half-year (stored per school year and half-year).
    QDate DatErsterSchultagHJ, DatLetzterSchultagHJ, DatZeugnisausgabe, DatZeugniskonferenz;
    // The dates of the whole year, kept only in the legacy ini file.
    QDate DatErsterSchultagHJ1, DatLetzterSchultagHJ1, DatErsterSchultagHJ2, DatLetzterSchultagHJ2;
    QDate DatEinschulung;
    QDate DatZeugniskonferenzHJ1, DatZeugnisAusgabeHJ1, DatZeugniskonferenzHJ2, DatZeugnisAusgabeHJ2;
    QDate DatZeugnisausgabeAbgaenger, DatSLEKonferenz, DatSLEAusgabe;
    QString Elternsprechtag, Unterrichtsbeginn;
    QString SLESchuleHS, SLESchuleRS, SLESchuleGY, SLESchuleGE;
    QString SLEDatumHJAusgabe, SLEDatumHJRueckgabe, SLEDatumEMKonferenz, SLEDatumEMAusgabe, SLEDatumASAusgabe,
        SLEDatumASAnmeldung, SLEDatumASRueckgabe;
    // Path of the legacy ini file; empty until the database folder sets it.
    QString datafile;

    void Clear();
    // The school's first school form: the text of schulformen before the first ",".
    QString Schulform1() const;

    // Value of one "schule" merge field (data name without "@schule"), letters
    // A to Z compared without case; any other name gives oldText.
    QString GetFieldText(const QString &fieldName, const QString &oldText, const QString &aCR) const;
    // The catalogue of merge names in their order.
    static QStringList FieldNames();

    // Levels no school goes beyond; whatever a file, the database or a window
    // holds is kept within them.
    static constexpr int MinStufe = 0;
    static constexpr int MaxStufe = 20;
    void StufenBegrenzen();
    int StufenToSrings(QStringList &strings) const;

    // Legacy "schule.ini".
    void LoadData(const QString &aSchuljahr);
    bool SaveData() const;
    // The XML school-data file packed into report-card files; throws
    // std::runtime_error when the file cannot be written.
    void SaveDataXML(const QString &fileName) const;
};

// A text field of the school record and its names in the two stores: the
// database's settings (db; nullptr where the database keeps it otherwise) and
// the legacy ini file (ini). teil: the ini file writes the level range before
// the texts of teil 2 and the letterhead kind before those of teil 3.
struct TSchulTextFeld {
    QString TZLSchule::*feld;
    const char16_t *db;
    const char16_t *ini;
    int teil;
};
// The texts of category and section "Schule"/"SCHULE", in the ini file's order.
std::span<const TSchulTextFeld> SchulTextFelder();
// The texts of the school-career recommendation (category and section "SLE").
std::span<const TSchulTextFeld> SchulSLETextFelder();

extern TZLSchule *gSchule;

// Creates gSchule and then gSchueler; frees them in the opposite order.
void ZLSchuleInit();
void ZLSchuleFinalize();
