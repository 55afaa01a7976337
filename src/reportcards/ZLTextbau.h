#pragma once
// The text-module store: the table Textbausteine of the open school database,
// code lookup, joining of several codes, placeholder filling for the current
// pupil and school, insert and update, the recently used texts, and the entry
// points of the text-module windows and files.

#include <QString>
#include <QStringList>

#include <memory>

#include "core/DataRecords.h"
#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class QIODevice;

// One text module.
struct TZLTextbaustein {
    bool M = false;
    int ID = -1;  // -1: not stored
    int SammlungID = 1;
    int GruppeID = 0;
    QString Code;     // column KZ
    QString Text;
    QString Format;   // "RTF" for rich texts saved by the edit dialog
    QString Bereich;  // column Fachbereich
    int Wertung = 0;
    int GruppeVon = 0;  // only in the ".tbs" stream
    int GruppeBis = 0;
    void Clear() { *this = TZLTextbaustein(); }
    // Writes and reads the record in the ".tbs" stream; Load throws TBSFormatError.
    void TBS_Save(QIODevice &out) const;
    void TBS_Load(QIODevice &in);
};

struct TTBCodeText {
    QString Code;
    QString Text;
};

// A rich text (our native document or RTF) that the filling and the grids leave alone.
bool IsRichTBText(const QString &text, const QString &format = QString());
// True for the name (without angle brackets) of a placeholder the filling replaces.
bool IsTBPlaceholderName(const QString &name);
// The grid label of a rich module: "[Textblock]" + separator + code.
QString TextblockLabel(const QString &code, const QString &separator);

struct TSatzErgebnis;

class TZLTextbausteine {
public:
    TZLTextbausteine();
    ~TZLTextbausteine();
    TZLTextbausteine(const TZLTextbausteine &) = delete;
    TZLTextbausteine &operator=(const TZLTextbausteine &) = delete;

    int ASammlungID = 1;  // negative: all collections for lookups
    int AGruppeID = 0;
    TZLTextbaustein ABaustein;
    QString ABereich;
    int AWertung = 0;
    QStringList Sammlungen;
    QStringList Bereiche;
    QStringList ListeLetzteBausteine;
    QString Gruppenbezeichnung = QStringLiteral("Fachbereich");
    bool NeueZeile = false;

    // --- Set-up and lists
    bool Setup();
    int TBAnzahl();
    void SetSammlungen();
    void SetFachbereiche();

    // --- Lookup and texts
    // Exact code first, else the code without regard to case; the lowest ID wins. -1 when none.
    int GetBausteinIDFromCode(const QString &aTBCode, int aSammlungID);
    bool TBExists(const QString &aTBCode);
    QString GetTBText(const QString &aTBCode);
    QString GetTBFromCode(const QString &aTBCode);
    // The raw texts of the "+"-joined codes, joined by a blank or "#".
    QString GetTBTextFromCodes(const QString &codes);
    QString TrimTBString(const QString &text) const;

    // --- Pick operations (modal windows)
    TTBCodeText GetTB();
    QString GetTBString(bool FillVariables);
    TTBCodeText GetTBFromTable(bool aTBTrim);
    QString GetTBCodeFromTable();
    QString GetTBTextFromTable(bool aTBTrim);

    // --- Editing (modal windows)
    bool DLGTBEdit(int FTBID, bool aOnlyTextChange, QWidget *owner);
    bool DLGTBNewFromText(const QString &ACode, const QString &AText, const QString &ABereichArg, int aWertung,
                          bool aOnlyTextChange, QWidget *owner);
    bool DLGTBEditProgrammBaustein(const QString &ACode, QWidget *owner);
    // The table editor, at the bounds of the sender (of the active window when none); returns "".
    QString ShowTBTable(QWidget *SenderForm);
    // Renames a Fachbereich of the current collection after the rename dialog.
    void DLGBereichRename(const QString &ABezeichnungAlt, QWidget *ASender);
    void DLGImportTabelle(QWidget *owner);
    void PrintTBListe();

    // --- Module records
    // Stores the module as AddTBABaustein does; false when it was found here and another
    // machine changed it since it was read (it stays as it is there, named in NichtUebernommen).
    bool AddTBString(const QString &aCode, const QString &aText, const QString &aBereich, int aWertung);
    int AddTBABaustein();
    void ABausteinLoadID(int ATBID);
    // Writes ABaustein. Over the module ABausteinLoadID read, only what was changed
    // since, and only while no other machine changed or deleted it: else false and
    // abgelehnt (when given) says why.
    bool ABausteinSaveID(int ATBID, TSatzErgebnis *abgelehnt = nullptr);
    void BausteinMarkID(int ATBID, bool aM);
    void BausteinMoveFachbereichMark(const QString &ANewFachbereich);
    int DeleteAll(int ADelSammlung);
    int DeleteBausteineSammlung(int aSammlungID);
    int DeleteBausteineGruppe(int aGruppeID);
    int DeleteBaustein(int ABausteinID);
    // Marked modules of the given collection (all collections when negative).
    // The deletions of the table window's questions: each question reads the IDs it
    // counts (the marked modules of a collection, all for aSammlungID below 0; those of
    // a Fachbereich; a whole collection), and the deletion takes those, leaving, named,
    // what another machine marked, added or moved meanwhile (GefragteLoeschen).
    // Throw db::Error.
    QList<int> MarkierteIDs(int aSammlungID);
    TSchuelerLoeschung DeleteBausteinAllMark(int aSammlungID, const QList<int> &gefragt);
    QList<int> FachbereichIDs(int ASammlung, const QString &AFachbereich);
    TSchuelerLoeschung DeleteBausteinFachbereich(int ASammlung, const QString &AFachbereich, const QList<int> &gefragt);
    QList<int> SammlungIDs(int ASammlung);
    TSchuelerLoeschung DeleteSammlung(int ASammlung, const QList<int> &gefragt);
    void ListeLetzteBausteineAdd(const QString &aText);

    // --- Files (ZLTextbauDateien.cpp). Readers merge into the school database;
    // a collection or group of 0 or less and an empty Fachbereich keep the file's values.
    // Each returns the number of modules stored; a failure throws and stores nothing.
    int ImportTBS(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich);
    int ImportSQLite(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich);
    // dBase: the fields SammlungID (or Sammlung), GruppeID (or Gruppe), Fachbereich
    // (or Fachbereic), KZ, Text and Wertung, those present.
    int ImportDBF(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich);
    // Spreadsheet: sheet "Textbausteine", columns found by their exact header in row 1.
    int ImportXLS(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich);
    // The import with its dialog; false when cancelled or failed (said to the user).
    bool ImportFile(const QString &AFile, QWidget *owner);
    // The modules (by code, a module without one by its text) an import or merge left
    // because another machine changed them meanwhile; emptied as a file or table import starts.
    QStringList NichtUebernommen;
    // The modules of the file an import left out for a text longer than its
    // column holds, each in one sentence; emptied as a file import starts.
    QStringList ZuLang;
    // Names them (and those left out for a text too long) in a box, when there are any.
    void NichtUebernommenMelden(QWidget *owner);
    bool ExportFile(QWidget *owner);

    // A selection of modules: collection (0 all), Fachbereich (empty all), rating (0 all), only marked.
    struct Auswahl {
        int SammlungID = 0;
        QString Fachbereich;
        int Wertung = 0;
        bool NurMarkierte = false;
    };
    // Writes the selected modules; by extension ".tbs", ".csv"/".txt", ".dbf", ".xlsx",
    // else ".zltbs" (SQLite).
    // The number of modules written; throws db::Error or TBSFormatError on failure.
    int ExportTo(const QString &file, const Auswahl &auswahl, QStringList *notInAnsi = nullptr);
    // The modules of a selection, in the order of every module list; columns by name.
    db::Rows ModulListe(const Auswahl &auswahl);
    int ExportTBS(db::Rows &rows, const QString &file);
    int ExportSQLite(db::Rows &rows, const QString &file);
    int ExportCSV(db::Rows &rows, const QString &file, QStringList *notInAnsi);
    int ExportDBF(db::Rows &rows, const QString &file, QStringList *notInAnsi);
    int ExportXLS(db::Rows &rows, const QString &file);

    // The ORDER BY of every module list.
    static QString OrderBy() { return QStringLiteral(" ORDER BY Fachbereich, KZ, POS, ID"); }

private:
    db::Connection &DB() const;
    // The modules a question counted that still meet b, deleted in one transaction.
    TSchuelerLoeschung gefragteLoeschen(const TSQLCondition &b, const QList<int> &gefragt);
    void newWorkRecord(const QString &code, const QString &text, const QString &bereich, int wertung);
    // Stores rec over row foundId (see writeRecord), or as a new row; its ID, -1 when refused.
    int storeRecord(const TZLTextbaustein &rec, int foundId, TSatzErgebnis *abgelehnt = nullptr);
    // Files a stored row anew in the merge index (it may have moved between collections).
    void indexNeu(int id, const TZLTextbaustein &rec);
    // Writes what rec changes over row foundId as it was read (by the import's index,
    // else now), or inserts rec when none was found or another machine deleted the row
    // meanwhile. -1, with the module named in NichtUebernommen and why in abgelehnt,
    // when another machine changed what this writes meanwhile.
    int writeRecord(const TZLTextbaustein &rec, int foundId, TSatzErgebnis *abgelehnt = nullptr);
    // The module ABausteinLoadID read: its ID (-1: none) and its row as read.
    int FGeladenID = -1;
    TZLTextbaustein FGeladen;
    QVariantMap FGeladenRoh;
    // Merges the modules read from a file into the table; the number stored.
    int storeImported(const QList<TZLTextbaustein> &modules);
    int findForMerge(int sammlung, const QString &code, const QString &text);

    // While a file is imported, the codes and texts of the touched collections are
    // held in memory so that merging each row costs no scan of the whole table.
    struct MergeIndex;
    std::unique_ptr<MergeIndex> FMergeIndex;
    friend class MergeIndexScope;
};

// Keeps the merge index for the lifetime of one import.
class MergeIndexScope {
public:
    explicit MergeIndexScope(TZLTextbausteine &tb);
    ~MergeIndexScope();
    MergeIndexScope(const MergeIndexScope &) = delete;
    MergeIndexScope &operator=(const MergeIndexScope &) = delete;

private:
    TZLTextbausteine &FTb;
};

extern TZLTextbausteine *gTextbausteine;

// The open-file filter of every text-module import.
QString TBImportFilter();

// Creates and frees gTextbausteine (program start and end); the collection
// in use comes from and goes back to the user settings.
void ZLTextbauInit();
void ZLTextbauFinalize();

// The short code typed before the cursor, selected: back to a blank, a line
// break or an object. Without a selection when there is none.
QTextCursor TBKurzcodeAmCursor(const QTextCursor &cursor);
