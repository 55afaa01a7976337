#pragma once
// The template collection: table Formulare of the school database holds
// templates of every kind (".kvz", ".wdv", ".fr3") as blobs, grouped by
// collection, category, state and school form; collection files carry them
// between schools as SQLite files.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

struct TSatzErgebnis;
struct TSchuelerLoeschung;

struct TZLFormular {
    bool M = false;
    int ID = 0;
    QString Typ = QStringLiteral("FR3");
    int SammlungID = 0;
    QString FormularData;
    QString Kategorie, Name, Bemerkung, Ersteller;
    QDateTime DatumE, DatumB;
    QString GruppeA, GruppeB;
    // Empties the texts (the type too), the collection and the dates; ID and mark stay.
    void Clear();
};

// Category, state (group A) and school form (group B) of a template by its name,
// where the caller gave none: "Zeugnis" / "Zensurenlisten" by words in the name,
// the first state code and the first school-form code that stand as whole words.
struct TFormularEinordnung {
    QString Kategorie, GruppeA, GruppeB;
};
TFormularEinordnung FormularEinordnen(const QString &name, const QString &kategorie = QString(),
                                      const QString &gruppeA = QString(), const QString &gruppeB = QString());

// A filter value as the collection takes it: one holding "<" ("<Alle>") is no filter.
inline QString FilterWert(const QString &v)
{
    return v.contains(QLatin1Char('<')) ? QString() : v;
}

// The rows an export takes; values holding "<" ("<Alle>") count as empty.
struct TFormularExportFilter {
    int SammlungID = 0;
    QString Kategorie, GruppeA, GruppeB, Typ;
    bool NurMarkierte = false;
};

class TZLFormularsammlung {
public:
    int ASammlungID = 1;
    QString AKategorie;
    int AFormularID = 0;
    TZLFormular AFormular;
    const QString BezeichnungGruppeA = QStringLiteral("Land");
    const QString BezeichnungGruppeB = QStringLiteral("Schulform");

    // Binds to the open school database (whose table the data module created).
    bool Setup();
    void Clear();

    int GetIDFromName(const QString &aFormularName);
    QString GetNameFromID(int aFormularID);
    // Fills AFormular from the row (without the blob); its ID, or 0 when there is none.
    int GetAFormularDatenFromID(int aFormularID);
    // Writes what changed in AFormular from gelesen (the row as read) into that
    // row, with AFormular's date of the change, while another machine changed none
    // of those properties meanwhile; otherwise nothing, and the result says why.
    TSatzErgebnis UpdateAFormularDatenFromID(int aFormularID, const TZLFormular &gelesen);
    int DeleteFormularID(int aFormularID);
    // The group deletion and the deletion of the whole collection delete the IDs their
    // question counted (KategorieIDs, alle for AlleIDs); a template another machine adds
    // or moves meanwhile stays and is named (GefragteLoeschen). Throw db::Error.
    QList<int> KategorieIDs(const QString &aKategorie);
    TSchuelerLoeschung DeleteFormularKategorie(const QString &aKategorie, const QList<int> &gefragt);
    QList<int> AlleIDs();
    TSchuelerLoeschung DeleteFormularAlle(const QList<int> &gefragt);
    // The distinct values of one of the listing columns (Kategorie, GruppeA,
    // GruppeB, TYP, SammlungID, Name, Ersteller); false for any other column.
    bool ListDatenfeldToStrings(QStringList &strings, const QString &datenfeld, const QString &leerString);
    // Inserts AFormular, or replaces the row of the same collection and name over
    // that row as read here. Its ID; 0 when another machine changed the row since
    // (it stays as it is there, and is named in NichtUebernommen). With nurNeu a
    // row of that name is never replaced: -1, and nothing is written.
    int AddAFormular(bool nurNeu = false);
    QByteArray FormularDaten(int aFormularID);
    // The blob into the row, over its blob as the caller read it (gelesen, the column
    // "Formular"; empty: as it is now), or a new row from AFormular, also when another
    // machine deleted the row meanwhile. False (said) on failure and when another
    // machine changed the template since it was read (it stays, named in NichtUebernommen).
    bool StreamToFormularsammlung(int aFormularID, const QByteArray &data, const QVariantMap &gelesen = {});
    bool ExportFormularFile(int aFormularID, const QString &aFileName);
    // Stores one template file in collection 1 (same collection and name: its blob is
    // replaced, as StreamToFormularsammlung does).
    bool ImportFormularFile(const QString &aFile, const QString &aKategorie, const QString &aGruppeA,
                            const QString &aGruppeB);

    // Another template of that collection carries the name already.
    bool NameVergeben(int sammlungID, const QString &name, int ausserID);
    // Sets or clears the user's mark of a template.
    bool MarkSetzen(int aFormularID, bool mark);
    // Shows the properties dialog for the row; true when changed properties were stored.
    bool DLGFormularSaveDB(int aFormularID, QWidget *owner = nullptr);

    // The export query and its parameters for a filter.
    static QString ExportAbfrage(const TFormularExportFilter &filter, QVariantMap *params);
    // How many templates the filter takes.
    int AnzahlExport(const TFormularExportFilter &filter);
    static QString DateiVorschlag(int sammlungID) { return QStringLiteral("ZLS_Formularsammlung-%1.db").arg(sammlungID); }
    // Writes a collection file (an existing one is replaced only when all went
    // well). The number of templates; throws db::Error on failure.
    int ExportSQLite(const QString &aExportFile, const TFormularExportFilter &filter);
    // Reads a collection file; rows of the same collection and name are replaced
    // after the question, over those rows as read before it: one another machine
    // changed meanwhile stays and is named in NichtUebernommen, one it deleted is
    // stored anew. The number of templates stored; -1 when the file was refused or
    // the user stopped (nothing changed).
    int ImportSQLite(const QString &aFilename);
    // The export dialog, then the collection file; the number of templates
    // written, 0 when the choice held none, -1 when cancelled or failed (said).
    int ExportFile(QWidget *owner = nullptr);
    // Reads a collection file and says how it went; as ImportSQLite.
    int ImportFile(const QString &aFile, QWidget *owner = nullptr);
    // The collection browser as a chooser ("Formularauswahl"): the chosen
    // template's ID, 0 when none was chosen. Without buttons it only shows the
    // collection for editing.
    int DLGFormularAuswahl(const QString &aKategorie, int aFormularID, bool aShowButtons, QWidget *owner = nullptr);

    // The templates (by name) the last replacement left because another machine
    // changed them after they were read here; emptied as each replacement starts.
    QStringList NichtUebernommen;
    // The German line that names them; empty when there are none.
    QString NichtUebernommenText() const;
    // Called with the row's ID between a replacement's read of that row and its
    // write: lets a test act as a second machine there.
    static std::function<void(int id)> &VorDemErsetzen();

    // The open school database; throws db::Error when none is open.
    db::Connection &DB() const;
};

extern TZLFormularsammlung *gFormularsammlung;
void ZLFormularsammlungInit();
void ZLFormularsammlungFinalize();
