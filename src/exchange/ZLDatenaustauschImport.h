#pragma once
// Reading a data-exchange file into the open school database: the chosen parts
// in a fixed order, each in one transaction, rows only for pupils found by the
// one pupil lookup; every taken, skipped or failed row is written to the log.

#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLZeilenstrom.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TZLFortschritt;

// A row of the exchange file. The rows of one statement share their columns,
// whose positions are found once per statement, by name.
class TAustauschZeile {
public:
    class Spalten {
    public:
        explicit Spalten(const QSqlRecord &namen);
        int index(const char *spalte) const; // -1 when the file lacks the column
    private:
        QSqlRecord FNamen;
        mutable QHash<const char *, int> FPositionen;
    };
    TAustauschZeile(std::shared_ptr<const Spalten> spalten, QVariantList werte)
        : FSpalten(std::move(spalten)), FWerte(std::move(werte))
    {
    }
    bool hat(const char *spalte) const { return FSpalten->index(spalte) >= 0; }
    // The value of the column; an invalid QVariant when the file lacks it.
    QVariant wert(const char *spalte) const;

private:
    std::shared_ptr<const Spalten> FSpalten;
    QVariantList FWerte;
};

#include "platform/db/Fwd.h"

// How often each entry of a part came, by a 64-bit hash of the entry. A part
// brings its entries by the million: each is held in 8 bytes, in one of a few
// thousand short sorted lists chosen by the hash, its count in the lowest byte
// (hashes that differ there only count as one entry; counts stop at 255).
class TEintragZaehler {
public:
    void clear()
    {
        FListen.clear();
        FTage.clear();
    }
    // The entry's count with this row.
    int zaehlen(size_t eintrag);
    // The count of a pupil's entry of one day and kind, exactly, in 4 bytes of his
    // own sorted list: the absences come by the million. tag: days since
    // 1.1.1900 (below 65536), art below 256.
    int zaehlenTag(int sid, int tag, int art);

private:
    std::vector<QList<quint64>> FListen;
    QHash<int, QList<quint32>> FTage;
};

// A pupil's card of a half-year, as the read notes the cards a file brought
// (a few bytes each: a whole school's history of cards may come).
struct TKartenSchluessel {
    int sid = 0;
    int jahr = 0; // the first year of the school year
    int halbjahr = 0;
    friend bool operator==(const TKartenSchluessel &, const TKartenSchluessel &) = default;
};
inline size_t qHash(const TKartenSchluessel &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.sid, k.jahr, k.halbjahr);
}

// The choices of the import dialog.
struct TAustauschImportOptionen {
    bool Schuelerdaten = false;
    int SchuelerModus = 0; // 0 keep known pupils, 1 update them
    bool Zeugnisse = false;
    bool Vorzeugnisse = false; // every report card of the file, not only the current half-year's
    bool Einzelnoten = false;
    bool NotenInFormulare = false; // the grades go into the report-card documents too
    bool TextAnhaengen = false;    // ... appended to a field's text instead of replacing it
    QString NotenFilter;           // "2019-1 DE,2019-1 MA"; empty: every subject
    bool Dokumente = false;
    bool Fehlzeiten = false;
    bool Schuldaten = false; // settings and subjects
    bool Formulare = false;
    bool Textbausteine = false;
};

class TDatenaustauschImport {
public:
    // The school database receives; the file is only read.
    TDatenaustauschImport(db::Connection &schule, db::Connection &datei);

    QString FSchuljahr; // current school-year text, from gSchule
    int FHJ = 1;
    QString FFormularOrdner; // the folder "Eigene Zeugnisformulare"
    TAustauschImportOptionen Optionen;

    QStringList Protokoll;
    std::function<void(const QString &)> OnLog;

    // Runs the chosen parts in one change of the school, showing its progress;
    // false when the database is read-only, a part failed, the user stopped the
    // read or its change could not be kept (then nothing of it stays, templates included).
    bool Einlesen(const QString &fileName);
    bool Abgebrochen() const { return FAbgebrochen; }
    // What the closing message says: rows taken and skipped, parts that failed.
    QString Zusammenfassung() const;

    // The parts; each returns the rows taken and throws db::Error when the part
    // failed as a whole (nothing of it stays then).
    int ImportSchueler(int mode);
    int ImportZeugnisse(int sj, int hj); // -1 or 0: every year or half-year
    int ImportNotensammlung();
    int ImportNotenInFormulare(const QString &schuljahr, int halbjahr);
    int ImportDokumente();
    int ImportFehlzeiten();
    int ImportEinstellungenUndFaecher();
    int ImportFormulare();
    int ImportTextbausteine();

    // The subject filter of the dialog as conditions with bound values:
    // "(SJ=:SJ0 AND HJ=:HJ0 AND FachKZ=:KZ0) OR ..."; empty for no filter.
    static QString NotenFilterSQL(const QString &filter, QVariantMap &params);
    // The subject codes of the filter, upper-cased.
    static QStringList NotenFilterFaecher(const QString &filter);

    int Uebernommen() const { return FUebernommen; }
    int Uebersprungen() const { return FUebersprungen; }

    // Called once the school's rows a part writes over ("Einstellungen", "Faecher";
    // a pupil's "Schueler", "Fehlzeiten" or his "Notensammlung" of a half-year) are
    // read and before the first of them is written, and with "Schueler gefunden"
    // once a part's row found its pupil here, before he is held (tests put another
    // machine there).
    static std::function<void(const QString &tabelle)> &NachDemLesen();

private:
    void log(const QString &text);
    // Progress of the read: a part's stage, and a row done (throws when stopped).
    void stufe(const QString &text, qsizetype zeilen);
    void weiter();
    // A row of the part tabelle that reaches pupil sid here: counted with the
    // part's other rows of his, and of his entry; a part that gives him more
    // than a real file does is refused (throws db::Error) before the row is written.
    void zaehlen(const QString &tabelle, int sid, const TAustauschZeile &r);
    QHash<int, qint64> FJeSchueler;  // the running part's rows, by the pupil here
    TEintragZaehler FJeEintrag;      // ... and by his entry
    void schuldatenNeuLaden();
    // The local pupil of a row; logs and counts a skipped row when there is none.
    // noten: the row brings grades, texts or a card (TSchuelerHinweise::Noten).
    // He is held against deletion from here to the end of the read; one another
    // machine deleted meanwhile is named and skipped.
    int schueler(const TAustauschZeile &zeile, const QString &logZeile, bool sexUndOrt = true, bool noten = true);
    // Logs the file's cards of half-years other than sj-hj, which the card part left.
    void andereHalbjahreNennen(int sj, int hj);
    int schuelerSuchen(const TAustauschZeile &zeile, const QString &logZeile, bool sexUndOrt, bool noten);
    // Whether the names the row gives its pupil (its own copy, and the file's pupil
    // row of its SID) fit the school's columns: a longer name is no pupil's here.
    bool namePasst(const TAustauschZeile &zeile);
    bool gehalten(int sid, const QString &logZeile);
    QHash<int, bool> FGehalten; // pupils the running part holds (true) or found deleted (false)
    void schluss(const QString &text, int n, int uebersprungenVorher);
    // Runs a part's rows: one change for the part, a progress stage, every row
    // handed to einer, which says whether the row was taken; then the closing line
    // (schlussText) counts what was taken and what was skipped since the part began,
    // or since uebersprungenVorher when the part sorted its rows first.
    template <class Zeilen, class Einer>
    int teil(const QString &stufeText, const Zeilen &rows, const QString &schlussText, Einer einer,
             std::optional<int> uebersprungenVorher = std::nullopt);
    // Logs "Übersprungen (grund): logZeile" and counts the row as skipped; false.
    bool uebersprungen(const QString &grund, const QString &logZeile);
    // The file's row w bounded to the columns of tabelle before it is written: a
    // text too long for its column is left out of w, or, in a column of kennende,
    // the whole row is left out (counted as skipped; false). Each in one sentence
    // of the log naming the row (logZeile) and the column.
    bool begrenzen(const QString &tabelle, db::Params &w, const QStringList &kennende, const QString &logZeile);
    // One row's change inside a savepoint, then logZeile in the log (none when empty);
    // a failure is logged (fehlerZeile and the engine's text), counted as skipped and
    // leaves the rest of the part intact. eineAnweisung: the change is one statement,
    // which the school file's engine takes back by itself when it fails, the change
    // around it going on: there it needs no savepoint (the server ends the whole
    // change at a failed statement, so there it has one all the same).
    bool speichern(const QString &fehlerZeile, const std::function<void()> &schritt,
                   const QString &logZeile = QString(), bool eineAnweisung = false);
    // The file's row w over the school's row id in tabelle, only where it differs
    // from hier (the row as read), or as a new row when id < 0 (its ID into neueID).
    // A row another machine changed, locked or deleted since it was read is left,
    // logged and counted as skipped. True when written.
    bool ueberGelesen(const QString &tabelle, qint64 id, const db::Params &hier, const db::Params &w,
                      const QString &logZeile, qint64 *neueID = nullptr);

    db::Connection &FSchule;
    db::Connection &FDatei;
    TSchuelerZuordnung &zuordnung();
    // Who a row is about: the file's pupil row of its SID first, then the row's copy.
    TSchuelerIdentitaet identitaet(const TAustauschZeile &zeile, bool sexUndOrt);
    // What else the file says about that pupil: class and level of the file's
    // pupil row (or of a current card), the sender's pupil number.
    TSchuelerHinweise hinweise(const TAustauschZeile &zeile);
    // The writer's pupil ID and the pupil's GUID, from the row itself (a pupil
    // row) or from the file's pupil row of its SID (a file without the pupil
    // part has no GUID), and whether this database wrote the file.
    TSchuelerHerkunft herkunft(const TAustauschZeile &zeile);
    bool eigeneDatei();
    std::optional<bool> FEigeneDatei;
    // The school year the file was written in (its first year); 0 when it says none.
    int dateiJahr();
    std::optional<int> FDateiJahr;
    // Looks the row's pupil up (ID and GUID first) and notes, once per pupil,
    // one found under another name here.
    TSchuelerTreffer suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &h, const TSchuelerHerkunft &herkunft);
    void dateiSchuelerLesen();
    // The read keeps a few texts of every pupil of the file: a text that many of
    // them share (class, sex, birthplace) is held once, from FTexte ...
    QString einmal(const QString &text);
    QSet<QString> FTexte;
    // ... and a text equal to one held already becomes that one.
    static void teilen(QString &text, const QString &gehalten);
    std::unique_ptr<TSchuelerZuordnung> FZuordnung;
    // Pupils looked up by who a row names, for rows the file's pupil rows do not settle.
    QHash<QString, TSchuelerTreffer> FTreffer;
    // One pupil of the file, by his ID there, whatever parts name him: who his row in
    // the file's pupil part says he is, what else it says, his GUIDs, and the pupil
    // found here for the kinds of rows that name him.
    struct TDateiSchueler {
        TSchuelerIdentitaet Wer; // empty where the file has no pupil row of his
        TSchuelerHinweise Hinweise;
        bool HinweiseDa = false;
        QString GUID;
        QStringList Gelernt; // those his database had learned
        QString Verschieden; // why none of his rows is taken: they name two children
        struct TTreffer {
            bool noten;    // the row brings grades, texts or a card
            bool sexUndOrt; // the lookup weighed sex and birthplace
            int snr;       // the pupil number the row gives, or his row in the file
            int id;        // -1: none, the row is skipped
            QString grund; // why none
            QString wer;   // ... and whom the row names, for the skip line
        };
        QList<TTreffer> Treffer;
    };
    QHash<qint64, TDateiSchueler> FDateiSchueler;
    QHash<int, TSchuelerIdentitaet> FHier;             // pupils found under another name here, as written here
    bool FDateiSchuelerGelesen = false;
    QSet<QString> FGeprueft; // the file's parts checked before their first row
    TZLFortschritt *FFortschritt = nullptr;
    bool FAbgebrochen = false;
    bool FNichtGespeichert = false; // the change as a whole could not be kept
    bool FVerbindungWeg = false;    // ... because the server connection broke
    int FUebernommen = 0;
    int FEinstellungen = 0; // of them, settings and school data rows
    int FUebersprungen = 0;
    TZeilenProtokoll FZeilen; // the rows of the running part listed in the log
    // The cards of this read's file written here or found as the file has them:
    // the grade collection of the same file goes into none of them.
    QSet<TKartenSchluessel> FKartenAusDatei;
    int FAndereHalbjahre = 0; // the file's cards of other half-years, left in the file
    QStringList FFehlerTeile;
};
