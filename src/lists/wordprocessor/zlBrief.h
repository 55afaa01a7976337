#pragma once
// The letter record: sender, recipient and the parts of one letter. It answers
// the merge scope "brief" of word-processor texts.

#include <QDateTime>
#include <QString>

class QSqlRecord;

class TZLBrief {
public:
    TZLBrief();

    QDateTime Datum;
    QString Versandart, Kopfzeile1, Kopfzeile2, Kopfzeile3, Postanschrift;
    QString AbsenderPLZ, AbsenderOrt, AbsenderStrasse, AbsenderHausNr, AbsenderTelefon, AbsenderFax,
        AbsenderEMail, AbsenderInternet, AbsenderAdresszeile;
    QString EMPFAnrede, EMPFName1, EMPFName2, EMPFName3, EMPFStrasse, EMPFHausNr, EMPFStaat, EMPFPLZ, EMPFOrt,
        EMPFTelefon, EMPFFax, EMPFEMail, EMPFInternet, EMPFName, EMPFVorname, EMPFGeschlecht;
    QDateTime EMPFGeburtsdatum;  // invalid: none
    QString Bearbeiter, IhrZeichen, MeinZeichen, Betreff, Briefanrede, Grussformel;

    // Empties every field but the three header lines; Datum becomes today.
    void Clear();
    // The value of one letter field; OldText for names the record does not know.
    QString GetFieldText(const QString &FieldName, const QString &OldText) const;
    // Takes the recipient from a row of an address table (columns by name).
    void ZLDatenFromDB(const QSqlRecord &row);
    // The recipient's postal address: Postanschrift, or one built from the EMPF fields.
    QString EMPFPostanschrift() const;
};

extern TZLBrief *gBrief;

// Start-up unit "zlBrief".
void ZLBriefInit();
void ZLBriefFinalize();
