#pragma once
// The document collection of the pupils: notes, word-processor texts, scans and
// files taken over from disk, each one row of "Dokumente" with its content in
// "Daten". gDokumente is the one service through which the program stores,
// finds, opens, reads back and deletes them.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/DataRecords.h"
#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

struct TSatzErgebnis;

// One document as read from or written to the table. Every operation works on a
// value of its own, so a look-up never disturbs a document being edited.
struct TZLDokument {
    bool M = false;
    int ID = -1;
    int PID = -1;
    QString Typ, Kategorie, Bezeichnung, Bemerkung;
    QString Text;  // the content to store in Daten; empty: the record carries none
    QString Ersteller, Bearbeiter;
    QDate DatumE, DatumB, DatumV;  // an invalid date is "none"
    int Status = 0;
    void Clear() { *this = TZLDokument(); }
};

class TZLDokumente {
public:
    TZLDokumente() = default;

    // The database the service works on; by default the data module's open database.
    std::function<db::Connection *()> Database;

    // Called at every opening of a school database, after the table was created.
    bool Setup();

    // The document with that number; ID -1 when there is none. Daten, Status and
    // Bearbeiter are not read.
    TZLDokument ADokument_Load(int aDID);
    // Stores the record: inserts for an ID below 0, else writes what changed from
    // aGelesen (the record as the window read it) over that row, so that what
    // another machine changed meanwhile in other columns stays. The number written;
    // -1, with a box that says why, when the row no longer exists or another machine
    // changed a column that was changed here too.
    int ADokument_Save(const TZLDokument &aDokument, const TZLDokument &aGelesen);

    // A note stored whole; -1 with a box that says why, or without one where aNicht takes why.
    int SaveNotiz(int aDID, int aPID, const QString &aBezeichnung, const QString &aText, const QString &aKategorie,
                  const QDate &aDatumE, const QDate &aDatumV, int aStatus, TSatzErgebnis *aNicht = nullptr);
    // A note edited in the notes table: only its date, text and category change,
    // written as ADokument_Save writes over aGelesen. The number, or -1 when the row
    // no longer exists or another machine changed what was changed here; why in
    // aNicht (no box is shown).
    int UpdateNotiz(int aDID, const TZLDokument &aGelesen, const QDate &aDatumE, const QString &aText,
                    const QString &aKategorie, TSatzErgebnis &aNicht);
    int SaveWDT(int aDID, int aPID, const QDate &aDatumE, const QString &aText, const QString &aBezeichnung,
                const QString &aKategorie, const QString &aBearbeiter, int aStatus);

    // Daten as text; for a note without Daten its Bemerkung; empty without a row.
    QString GetDocAsString(int aDID);
    QString GetBezeichnungFromDID(int aDID);
    int GetIDFromGUID(const QString &aGUID);
    int GetIDFromPIDBezeichungTyp(int aPID, const QString &ABezeichnung, const QString &ATyp);
    // The distinct values of "Kategorie", "Ersteller" or "Typ" (any other column
    // gives false), ALeerString on top unless it is "<kein Leerstring>".
    bool DatenfeldToStrings(const QString &AFeld, QStringList &AStrings, const QString &ALeerString);

    bool DeleteID(int aID, bool aSilent);
    int DeletePID(int aPID);
    // The documents dated within the range (both days whole), read for the question that
    // counts them; the deletion takes those IDs and leaves, named, what came or went
    // meanwhile (GefragteLoeschen). Throws db::Error.
    QList<int> IDsZeitraum(const QDate &aDatumVon, const QDate &aDatumBis);
    TSchuelerLoeschung DeleteZeitraum(const QDate &aDatumVon, const QDate &aDatumBis, const QList<int> &gefragt);
    // The same of a pupil's notes (type "NOTIZ"); his other documents stay.
    QList<int> NotizenIDs(int aPID);
    TSchuelerLoeschung DeleteNotizen(int aPID, const QList<int> &gefragt);
    int DeleteAll();

    // ---- taking over, opening and saving out

    // Stores a file or a text for a pupil, or changes the properties of document
    // aDID, normally after the document dialog. The number written, -1 for none.
    int SaveDocDLG(QWidget *AOwner, int aDID, int aPID, const QString &aTyp, const QString &aText,
                   const QString &aFile, const QString &aDocBezeichung, const QString &aPIDName);
    // Writes the temporary copy of the document and hands it to the desktop.
    bool OpenDocStandardprogramm(int aDID);
    // Reads a changed copy (aFile empty: the temporary copy) back into the document.
    bool UpdateDoc(int aDID, const QString &aFile, bool ASilent);
    // Saves the document under a name the user chooses.
    bool ExportDoc(QWidget *AOwner, int aDID);
    // Shows a stored picture, every page of it; true when a window was shown.
    bool OpenDocImage(QWidget *AOwner, int aDID);
    // Opens a document the way its type asks (note dialog, word processor, picture
    // viewer, desktop program); a type no program here opens is offered for saving.
    void OpenDoc(QWidget *AOwner, int aDID, const QString &aTyp);

    // The scan window for a pupil; true when it was closed with OK.
    bool ScanDokument(int aPID, const QString &ATitel);

    // The note dialog; true when the note was stored.
    bool DLGNotiz(QWidget *AOwner, int aDID, int aPID, const QString &aTyp);
    // The notes window of a pupil; true when closed with "Schließen".
    bool NotizenPID(QWidget *AOwner, int aSID);
    // One note in the list preview.
    void PrintNotiz(int aDID);

    // The word processor opens "WDT", "KVZ" and "TXT"; unset: those are offered for saving.
    std::function<bool(QWidget *owner, int docId)> OpenWPDBText;

    int APID = -1;
    QString AKategorie;  // the category chosen last in the notes window
    int ADokumentID = -1;
    bool MChanged = false;  // an operation changed the table; readers reset it

    db::Connection &DB() const;

private:
    // Inserts (ID below 0) or writes over gelesen; Daten only with aMitDaten or on
    // insert. A refusal is said in a box, or left in nicht when one is given.
    int Schreiben(const TZLDokument &w, const TZLDokument &gelesen, bool aMitDaten, const QByteArray &aDaten,
                  TSatzErgebnis *nicht = nullptr);
    // The stored content each temporary copy of this run was made from, by document.
    QHash<int, QByteArray> FKopieGelesen;
};

extern TZLDokumente *gDokumente;

// What the notes windows call a column of "Dokumente" (for the box that names the
// columns another machine changed).
QString DokumentSpaltenName(const QString &spalte);
// The category of a "all" entry of the category lists is stored as none.
QString DokumentKategorie(const QString &aKategorie);
// A document type fit to name a file: letters and digits, upper case, at most 10.
QString DokumentTyp(const QString &aTyp);
// True for the types handed to the desktop's programs (documents and pictures).
bool DokumentTypOeffnen(const QString &aTyp);
// The temporary copy of an opened document: "DID_" + number + "." + type in the
// program's private temporary folder.
QString DocumentTempFileName(int aDID, const QString &aTyp);
// A date as "dd.mm.yyyy"; empty for none.
QString DokumentDatumText(const QDate &aDatum);
// The text stored in Daten: UTF-8 for new texts, Windows-1252 for older rows.
QString DokumentText(const QByteArray &aDaten);

// The appointment field of the note and document windows: "eTermin" takes a date
// as "dd.mm.yyyy"; the button "btDatum" beside it fills it from the calendar and
// then calls picked, when given.
struct TDokumentTermin {
    QLineEdit *edit = nullptr;
    QPushButton *button = nullptr;
};
TDokumentTermin DokumentTerminFeld(QWidget *parent, const std::function<void()> &picked = {});

// Start-up unit "ZLDokument".
void ZLDokumentInit();
void ZLDokumentFinalize();
