#pragma once
// The grade collection (table Notensammlung): one entry per pupil, school year,
// half-year and subject code. Every writer goes through this repository, so the
// lookup rule, the numeric grade and the text encoding are the same everywhere:
// - a row is found by (SchuelerID, SJ, HJ, FachKZ), the code without regard to
//   case; the table's unique key holds it to one row, so a second machine's new
//   entry of the key is refused (TEintragAngelegt), not added beside it;
// - writing Note always writes Note_I (the grade as a whole number, 0 when none);
// - Text is stored as UTF-8 bytes;
// - a grade the school's scale does not know is refused (TNoteUnbekannt) before
//   anything of the write is stored, on every road: entry window, imports,
//   transfers.

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "platform/db/Error.h"
#include "platform/db/Fwd.h"

struct TNotensammlungZeile {
    int ID = -1;
    int SchuelerID = -1;
    int SJ = 0;
    int HJ = 0;
    QString FachKZ;
    QString FachName;
    QString Kurs;
    QString Note;
    int Note_I = 0;
    QString Anmerkung;
    QString Text;
    int Art = 0;
    QString Lehrer;
    int Block = 0;
    int Wertung = 0;
    QDateTime Datum;
};

// The columns a write changes; unset ones keep what a found row holds (a new
// row leaves them NULL). Text: an empty text is stored as NULL.
struct TNotensammlungWerte {
    std::optional<QString> FachName, Kurs, Note, Anmerkung, Text, Lehrer;
    std::optional<int> Art, Block, Wertung;
    std::optional<QDateTime> Datum;
};

// The grade as a whole number: "3" -> 3, "2-" or "" -> 0.
int NoteZahl(const QString &note);

// Whether appending neu would add nothing: it is empty, it is the whole present
// text, or it is a sentence (ending in ".", "!" or "?") that the present text
// ends with after a blank, as a file read twice would leave it.
bool TextSchonAngefuegt(const QString &alt, const QString &neu);
// A text added to the one present, after one blank; the present text as it is
// when TextSchonAngefuegt.
QString TextAnfuegen(const QString &alt, const QString &neu);

// One entry's values arriving from another machine (exchange file, grade file).
// Empty texts and unset numbers are "not sent"; an entry without a number keeps
// none for an arriving 0 (files write no number as 0). Datum is a day: an entry
// stamped at any time of that day keeps its stamp.
struct TNotenEingang {
    QString FachName, Note, Kurs, Anmerkung, Text, Lehrer;
    std::optional<int> Art, Block, Wertung;
    std::optional<QDateTime> Datum;
};

class TNotenskala;

// A grade-collection entry changed on another machine since a window read it.
struct TEintragGeaendert {
    QStringList Spalten;     // the texts that were changed there
    TNotensammlungZeile Jetzt; // the row as stored now
};

// A write of an entry refused because another machine changed one of its texts
// after it was read (or, for a writer that heeds locks, locked or deleted the
// pupil). The text is German and names what was changed; nothing was written.
class TEintragNichtGeschrieben : public db::Error {
public:
    explicit TEintragNichtGeschrieben(const QString &text);
};

// A new entry refused because another machine made the entry of its key
// meanwhile (the table holds one entry per key); nothing was written. Dort: that
// entry as stored now, when it can be read.
class TEintragAngelegt : public TEintragNichtGeschrieben {
public:
    explicit TEintragAngelegt(const std::optional<TNotensammlungZeile> &dort);
    std::optional<TNotensammlungZeile> Dort;
};

class TNotensammlungRepository {
public:
    explicit TNotensammlungRepository(db::Connection &c) : FDB(c) {}

    // Imports: an entry is written only while its pupil is not locked, the lock
    // read again with the pupil held (TEintragNichtGeschrieben otherwise).
    void setSperreBeachten(bool beachten) { FSperreBeachten = beachten; }
    // The subject the writes are for, by its row in the subject list (a window that chose
    // it): a new entry goes under the code that row holds when it is written, so a
    // rename made since the code was read is followed, inside the write's transaction.
    void setFach(int fachID) { FFachID = fachID; }
    // Called between reading an entry and writing it (tests: another machine acts there).
    static std::function<void(int id)> &NachDemLesen();

    std::optional<TNotensammlungZeile> find(int sid, int sj, int hj, const QString &fachKZ);
    std::optional<TNotensammlungZeile> loadById(int id);
    // The pupil's rows of a half-year in ID order; with a code only that code's rows.
    // What goes to a card: a grade the scale does not know is left out of its row
    // (the row's other values stay) and named in abgelehnt().
    QList<TNotensammlungZeile> rowsOf(int sid, int sj, int hj, const QString &fachKZ = QString());
    // The grades left out by rowsOf, one message each, since this repository was made.
    const QStringList &abgelehnt() const { return FAbgelehnt; }

    enum class Ergebnis { Eingefuegt, Aktualisiert };
    // Changes the row of the key or inserts one; a row that holds the values already is
    // not written. The row's ID in *id. The row is written over the row as read: a
    // text it sets that another machine changed meanwhile throws
    // TEintragNichtGeschrieben; a row deleted meanwhile is made anew.
    // db::Error passes through (nothing written then).
    Ergebnis write(int sid, int sj, int hj, const QString &fachKZ, const TNotensammlungWerte &werte,
                   int *id = nullptr);
    // A new entry for a window that found none for the key: an entry another machine
    // made meanwhile is written only in the texts it leaves empty (or holds as typed
    // here); a text it holds otherwise throws TEintragGeaendert with it, nothing
    // written. TEintragAngelegt when it cannot be read back.
    Ergebnis anlegen(int sid, int sj, int hj, const QString &fachKZ, const TNotensammlungWerte &werte,
                     int *id = nullptr);
    // Merges arriving values into the entry of the key: what the source leaves
    // empty keeps what the entry holds, so the grade row and the text row of one
    // subject end as one entry with both. The text replaces the present one, or
    // with anhaengen is added by TextAnfuegen.
    Ergebnis merge(int sid, int sj, int hj, const QString &fachKZ, const TNotenEingang &eingang, bool anhaengen,
                   int *id = nullptr);
    // Imports that bring many entries of one pupil and half-year read his entries
    // of that half-year once: merge() then finds the entry of a key among them,
    // and unveraendert() tells from them, without a statement, an arriving entry
    // that would change nothing. Throws db::Error.
    void vorlesen(int sid, int sj, int hj);
    // Whether merge() would leave the entry of the key as vorlesen() read it; false
    // whenever that read cannot tell (another pupil or half-year, no entry yet, a
    // code the engines may fold otherwise, an entry written since).
    bool unveraendert(int sid, int sj, int hj, const QString &fachKZ, const TNotenEingang &eingang, bool anhaengen);
    // merge() of an entry vorlesen() read, in one statement for an import that checked
    // the pupil's lock once for his rows: written only while the entry holds, in each
    // text it sets, what was read there or what it writes, and the pupil is not
    // locked. False, with nothing written, when the entry was not read so or those
    // no longer hold: merge() then says what became of it.
    bool mergeWieGelesen(int sid, int sj, int hj, const QString &fachKZ, const TNotenEingang &eingang,
                         bool anhaengen);
    // Writes the values into the row with this ID; false when there is none.
    bool update(int id, const TNotensammlungWerte &werte);
    // An entry a window loaded (gelesen) and the teacher changed: of the texts
    // (FachName, Kurs, Note, Anmerkung, Text) only those that differ from gelesen
    // are written, with the stamps (Art, Lehrer, Block, Wertung, Datum) along, and
    // only while the row holds what was read in them; the row is held while it is
    // checked. False when the row is gone (nothing written). A text another
    // machine changed meanwhile throws TEintragGeaendert (nothing written) with the
    // row as it is now, so the window can keep the typing over it.
    bool aendern(const TNotensammlungZeile &gelesen, const TNotensammlungWerte &werte);

    // Renames a subject code in the subject list and in every row of every year,
    // in one transaction; the number of rows renamed. The new code is stored
    // without blanks around it, and rows whose code differs from the old one only
    // by blanks or letter case are renamed with it. Refuses (std::nullopt,
    // reason in *fehler) an empty new code or one that another subject has.
    // Entries written under an earlier code of the subject after it was renamed (by a
    // machine that did not know) are taken along where the pupil's half-year has no
    // entry of the subject; *spaeter says how many under which code, and names those
    // left (empty when there were none). The count returned is of the old code's rows.
    std::optional<int> renameFach(const QString &alt, const QString &neu, QString *fehler = nullptr,
                                  QString *spaeter = nullptr);

private:
    // renameFach's taking along of entries under earlier codes: the sentences said of them.
    QString spaetEingetragene(const QString &alt, const QString &neu);
    // Throws TNoteUnbekannt when the values carry a slip for a grade (TNotenskala); the
    // grade the row already stores (bisher) is kept as it is.
    void notePruefen(int sid, int sj, int hj, const QString &fachKZ, const TNotensammlungWerte &werte,
                     const std::optional<QString> &bisher = std::nullopt);
    // The stored row of the key (columns as find reads them), or none.
    std::optional<QSqlRecord> gespeichert(int sid, int sj, int hj, const QString &fachKZ);
    // The UPDATE of the set values over the row id, only where bedingung holds (its
    // values bound in p; empty: always); whether a row was written.
    bool aktualisieren(int id, const TNotensammlungWerte &werte, const QString &bedingung = QString(),
                       QVariantMap p = {});
    // write on the row looked up already.
    Ergebnis schreiben(const std::optional<QSqlRecord> &alt, int sid, int sj, int hj, const QString &fachKZ,
                       const TNotensammlungWerte &werte, int *id);

    // The entries vorlesen() read: of one pupil and half-year, in ID order. A code
    // written since, or any code where one of them is not plain ASCII (whose
    // upper case the engines may form otherwise), is sought in the database again.
    struct TVorrat {
        int sid = -1, sj = 0, hj = 0;
        QList<QSqlRecord> zeilen;
        QStringList geschrieben; // codes in upper case
        bool unsicher = false;
    };
    // The entry of the key among those read, when the read tells (found or none).
    std::optional<std::optional<QSqlRecord>> ausVorrat(int sid, int sj, int hj, const QString &fachKZ) const;
    void geschrieben(int sid, int sj, int hj, const QString &fachKZ);

    db::Connection &FDB;
    std::optional<TVorrat> FVorrat;
    bool FSperreBeachten = false;
    int FFachID = -1;
    std::shared_ptr<TNotenskala> FSkala; // read once, at the first grade written
    QStringList FAbgelehnt;
};
