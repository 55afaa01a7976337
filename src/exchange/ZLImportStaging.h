#pragma once
// The staging table of a file import: a plain SQLite file in a private folder
// of its own (0700, unique, removed when the import ends), empty at each
// opening. Readers append rows inside one transaction per read; the user
// filters, marks and takes rows over. Filter and mark values are always bound.
// The pupil import and the grade import share it with their own columns.

#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/os/Fwd.h"

// One column of a staging table: its name and its SQLite type word
// ("INTEGER", "BOOLEAN", "DATE", "VARCHAR(60)", "TEXT", "BLOB", ...).
struct TStagingSpalte {
    QString Name;
    QString Typ;
};

// The columns of a list "Name TYPE|Name TYPE|...".
QList<TStagingSpalte> StagingSpalten(const char *liste);
// The letters a text column holds ("VARCHAR(60)": 60); 0 for any other type.
int StagingBreite(const TStagingSpalte &spalte);

// A text column of a file's row as the table it goes into holds it: its name as
// said, how many characters it holds (0: no bound) and whether rows are told
// apart by it.
struct TTextSpalte {
    QString Name;
    int Breite = 0;
    bool Kennt = false;
};

// A text longer than its column holds is never written, on every engine alike:
// a row whose text that tells rows apart is too long is left out (false), any
// other such text is left out of its row, whose other values stay. Each is said
// in one sentence naming the row (wo) and the column.
bool ZuLangeTexteAuslassen(db::Params &zeile, const std::function<std::optional<TTextSpalte>(const QString &)> &spalte,
                           const QString &wo, QStringList &saetze);
// The text columns of a table of the school database, rows told apart by those
// named in kennende.
std::function<std::optional<TTextSpalte>(const QString &)> SchulTextSpalten(const QString &tabelle,
                                                                              const QStringList &kennende);

class TImportStaging {
public:
    // The first column must be "ID", then "M" (mark) and "MImport" (taken over).
    TImportStaging(const QString &tabelle, const QString &dateiname, const QList<TStagingSpalte> &spalten,
                   const QStringList &indexSpalten);
    ~TImportStaging();
    TImportStaging(const TImportStaging &) = delete;
    TImportStaging &operator=(const TImportStaging &) = delete;

    // Creates the folder, the file and the table; an earlier file of this
    // object is kept (a second read adds to the first). False with the reason.
    bool Oeffnen(QString *fehler = nullptr);
    // Closes the file and removes the folder.
    void Schliessen();
    bool IsOpen() const { return FDB != nullptr; }
    db::Connection &DB() { return *FDB; }
    QString Tabelle() const { return FTabelle; }
    QString Dateipfad() const;
    const QList<TStagingSpalte> &Spalten() const { return FSpalten; }
    const TStagingSpalte *Spalte(const QString &name) const; // without regard to case

    // Appends a row; names the table lacks are left out, values are converted
    // to the column's type (a value that does not convert stays NULL). Throws db::Error.
    qint64 Einfuegen(const db::Params &werte);
    int Anzahl();
    // False when a row of exactly these values came earlier in the read that
    // runs (a row the file holds twice); notes the row otherwise.
    bool NeueZeile(const db::Params &werte);

    // The distinct non-empty values of a column, sorted.
    QStringList Werte(const QString &spalte);
    // Conditions column = value (texts without regard to case, number columns
    // as numbers); columns with an empty value are left out.
    void SetFilter(const QList<QPair<QString, QString>> &bedingungen);
    // " AND ..." for the filter, its values added to params.
    QString FilterSQL(db::Params &params) const;
    // Sets or clears M of every row that passes the filter and has the column
    // nichtLeer filled; returns the rows changed.
    int Markieren(bool mark, const QString &nichtLeer);
    // IDs of the rows passing the filter, in the preview's order; only marked
    // ones when nurMarkiert.
    QList<qint64> IDs(bool nurMarkiert, const QString &orderBy);
    QSqlRecord Zeile(qint64 id);
    void SetM(qint64 id, bool mark);

private:
    QString FTabelle;
    QString FDateiname;
    QList<TStagingSpalte> FSpalten;
    QStringList FIndex;
    QList<QPair<QString, QString>> FFilter;
    std::unique_ptr<os::RunFolder> FOrdner;
    std::unique_ptr<db::Connection> FDB;
    QSet<QByteArray> FGelesen; // the rows of the running read, by their values
    friend class TImportLeser;
};

// A staged date as the preview shows it: "dd.MM.yyyy", or "unlesbar: " and the
// text the file held when it names no day.
QString StagingDatumText(const QVariant &wert);

// The preview grid's model over the filtered staging rows. Check columns (the
// mark) are editable and written at once; other columns show texts, dates as
// "dd.MM.yyyy".
class TImportVorschauModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Spalte {
        QString Kopf;
        QStringList Felder; // joined by ", " when several
        bool Check = false;
    };
    TImportVorschauModel(TImportStaging &staging, const QList<Spalte> &spalten, const QString &orderBy,
                         QObject *parent = nullptr);

    void Neu(); // reloads the rows
    qint64 ID(int row) const;
    int RowOfID(qint64 id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void markChanged();

private:
    TImportStaging &FStaging;
    QList<Spalte> FSpalten;
    QString FOrderBy;
    QList<qint64> FIDs;
    QList<QList<QVariant>> FWerte;
};

// What a read says when it ends.
struct TLeseErgebnis {
    bool Ok = true;           // false: nothing of this read was kept
    bool Abgebrochen = false; // stopped by the user; the rows read stay
    int Gelesen = 0;          // rows staged by this read
    QString Titel;            // message for the user when not empty
    QString Meldung;
};

// Thrown inside a read: nothing of the read is kept, and the user is told.
// Without a title the message names the file and the reason.
struct TLeseFehler {
    QString Text;
    QString Titel;
};

// The frame every file reader runs in: one transaction on the staging file per
// read, a stop looked at after each row, a count of the rows staged.
class TImportLeser {
public:
    // daten: what the file would have given ("Schülerdaten", "Noten").
    TImportLeser(TImportStaging &staging, const QString &daten);

    // Called after each row; true stops the read (the window processes its
    // events and looks at Escape and its stop flag).
    std::function<bool()> Stop;
    // Called after each staged row with the rows staged by this read.
    std::function<void(int)> Gezaehlt;
    // The password of an encrypted SQLite file: empty for a plain one,
    // CancelPassword when cancelled.
    std::function<QString(const QString &datei)> Kennwort;
    // dBase texts in the OEM code page (850) or in Windows-1252.
    bool FConvertOEM = true;

protected:
    // Runs lesen in one transaction: kept when it ends normally or by a stop,
    // rolled back when it throws TLeseFehler or db::Error or sets Ok false.
    TLeseErgebnis lauf(const QString &datei, const std::function<void(TLeseErgebnis &)> &lesen);
    // Stages one row inside the read; false when the row was refused (its name
    // longer than its column holds). A text longer than its column holds is left
    // out; each is named when the read ends.
    bool speichern(const db::Params &zeile);
    // The file's row (from 1) of the row about to be staged, for the refusal's
    // sentence; a reader that knows it sets it before speichern.
    int FZeile = 0;
    // False when a stop came after the row before.
    bool weiter(int zeile);
    // The whole file; throws TLeseFehler when it cannot be read or is too large.
    static QByteArray dateiLesen(const QString &datei);
    TImportStaging &FStaging;
    // A SQLite file from outside, read-only, its password asked through
    // Kennwort; a schema that would run code on reading is refused. Null when
    // it is not read: r then says why, or that the user cancelled.
    std::unique_ptr<db::Connection> quelleOeffnen(const QString &datei, TLeseErgebnis &r,
                                                  const db::ForeignLimits &grenzen = {});
    // r, saying that the file holds no usable data of that kind ("Noten").
    static TLeseErgebnis &keineDaten(TLeseErgebnis &r, const QString &datei, const QString &was);
    // A spreadsheet's sheet "Schüler" (else its first) row by row after the
    // header, as long as weiter allows; zelle gives the cell under the last
    // header of exactly that name. The header is the first of the top rows with
    // a cell "Name", so that a title above it is passed over. Throws TLeseFehler
    // when the sheet cannot be read or has no such row.
    using Zelle = std::function<QString(const char *name)>;
    void tabelleLesen(const QString &datei, const std::function<void(const Zelle &zelle)> &zeile);
    // How many rows at the top of a list may stand above its header (a title, a date).
    static constexpr int KopfSuchZeilen = 10;
    // Throws the refusal of a file that gave no row (grund says why), unless a
    // row was staged or the user stopped.
    void nichtsGelesenPruefen(const QString &datei, const QString &grund) const;
    // The refusal of a file that holds no usable rows, saying why.
    TLeseFehler keineZeilen(const QString &datei, const QString &grund) const;

private:
    bool stop();
    QString FDaten;
    int FGelesen = 0;
    bool FStop = false;
    // A row the staging could not take (a full disk): its reason, not "no rows", is said.
    std::optional<db::Error> FSchreibfehler;
    int FDatensatz = 0;      // rows offered by this read
    QStringList FZuLang;     // what was left out for a text too long, each in a sentence
};

// A long read or take-over of an import window: the busy cursor, and Escape
// anywhere in the program marks the run to stop after its current row.
class TImportLauf : public QObject {
public:
    using QObject::QObject;
    ~TImportLauf() override;
    void Start();
    void Ende();
    bool Laeuft() const { return FLaeuft; }
    // Lets the program paint and take keys; true when Escape came since Start.
    bool Escape();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FLaeuft = false;
    bool FEscape = false;
};
