#pragma once
// The rows of a large selection read a batch at a time, on both engines alike.
//
// A whole school's report cards, grades or absences do not fit in memory at once,
// and the server ends a streamed result as soon as another statement runs on its
// connection. So the rows are read in batches, each read whole, so that any
// statement may run while its rows are walked, and a batch holds a few megabytes
// at most, whatever the size of the school.
//
// A selection in the order of its key is walked once, in ranges of the key: each
// batch is the next rows after the last key read ("key > last ORDER BY key LIMIT
// n"), found by the key's own index, and nothing is held between batches. A
// selection in another order (a few small ones: settings, subjects, pupils by
// name) reads its keys first, in that order (a few bytes a row), and then its rows
// in batches of keys.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TZeilenstrom {
public:
    // sql as the program writes it: "SELECT <columns> FROM <tables> [WHERE <condition>]
    // [ORDER BY <order>]", the keywords in capitals; schluessel names the column
    // that tells its rows apart ("ID", "z.ID"): unique and never empty. Counts the
    // rows (or reads the keys of another order); throws db::Error.
    TZeilenstrom(db::Connection &c, const QString &sql, const db::Params &p, const QString &schluessel);

    qsizetype size() const { return FAnzahl; }
    bool isEmpty() const { return FAnzahl == 0; }

    // Back before the first row.
    void anfang();
    // The next row, read with its batch when needed; false after the last.
    // Throws db::Error when a batch cannot be read.
    bool next();
    // The batch, positioned at the current row. A selection in key order has the
    // key as a column of its own, "KVSchluessel", after the statement's columns.
    const db::Rows &zeile() const { return FStapel; }

    // Rows of one batch at most; fewer where the rows are large.
    static constexpr int kStapelHoechstens = 256;

private:
    void stapelLesen();
    void stapelMessen();

    db::Connection &FDB;
    db::Params FParams;
    QString FSpalten;    // "SELECT <columns> FROM <tables>"
    QString FBedingung;  // the condition, empty for none
    QString FOrdnung;    // " ORDER BY ..., key"
    QString FSchluesselSpalte;
    bool FInSchluesselOrdnung = false; // walked in ranges of the key
    qsizetype FAnzahl = 0;
    // In ranges: the last key read, none before the first batch; the walk ends
    // with a batch shorter than asked for.
    std::optional<QVariant> FLetzter;
    bool FEnde = false;
    // In another order: the keys, and the first not yet read.
    QList<qint64> FSchluessel;
    qsizetype FNaechster = 0;
    int FStapelGroesse = kStapelHoechstens;
    db::Rows FStapel;
};

// The rows of a stream for a `for` loop, each made by `machen` from the batch at
// its row. Every walk starts at the first row again and reads the rows again.
template <class Zeile>
class TZeilenBereich {
public:
    using Machen = std::function<Zeile(const db::Rows &)>;

    TZeilenBereich() = default;
    TZeilenBereich(std::unique_ptr<TZeilenstrom> strom, Machen machen)
        : FStrom(std::move(strom)), FMachen(std::move(machen))
    {
    }

    qsizetype size() const { return FStrom ? FStrom->size() : 0; }
    bool isEmpty() const { return size() == 0; }

    struct Ende {};
    class iterator {
    public:
        iterator(TZeilenstrom *strom, const Machen *machen)
            : FStrom(strom), FMachen(machen), FDa(strom && strom->next())
        {
        }
        Zeile operator*() const { return (*FMachen)(FStrom->zeile()); }
        iterator &operator++()
        {
            FDa = FStrom->next();
            return *this;
        }
        bool operator!=(Ende) const { return FDa; }

    private:
        TZeilenstrom *FStrom;
        const Machen *FMachen;
        bool FDa;
    };
    iterator begin() const
    {
        if (FStrom)
            FStrom->anfang();
        return iterator(FStrom.get(), &FMachen);
    }
    Ende end() const { return {}; }

private:
    std::unique_ptr<TZeilenstrom> FStrom;
    Machen FMachen;
};

// The rows taken that a part lists one by one in its log. A whole school's
// rows, one line each, would fill the memory; past the limit a row taken is
// only counted, and the part's closing lines say how many were left out. A
// row refused or failed is never capped: each is named with its reason.
class TZeilenProtokoll {
public:
    static constexpr int kEinzeln = 5000;

    // A new part begins.
    void neu() { FAufgefuehrt = FWeitere = 0; }
    // Whether the line of a row taken goes into the log; counts it either way.
    bool aufnehmen()
    {
        if (FAufgefuehrt < kEinzeln) {
            ++FAufgefuehrt;
            return true;
        }
        ++FWeitere;
        return false;
    }
    // "  (weitere 25.000 Zeilen nicht einzeln aufgeführt)"; empty when every row was listed.
    QString schluss() const;

private:
    int FAufgefuehrt = 0;
    int FWeitere = 0;
};
