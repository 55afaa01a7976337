/*
 * Holds the rows of an import file in a temporary database table until the user has chosen which
 * of them to take over. A reader runs inside TImportLeser::lauf, which wraps it in one transaction
 * and turns its exceptions into a message; each row goes through speichern, which checks text
 * lengths, drops repeats and has Einfuegen convert the values to the column types. The preview
 * model copies the stored rows into memory and writes check marks straight back to the table, so
 * it has to be rebuilt with Neu() after changes made elsewhere. The staging has to be opened
 * before rows are inserted or read, and closing it discards them. TImportLauf accompanies a long
 * run with the wait cursor and watches for Escape.
 */
#include "exchange/ZLImportStaging.h"

#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Maintenance.h"
#include "platform/formats/Sheet.h"
#include "platform/formats/TextDecode.h"
#include "platform/os/RunFolder.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

namespace {

// Matches by prefix, so INT, INTEGER and "INTEGER PRIMARY KEY" all count as numbers.
bool istZahl(const QString &typ)
{
    return typ.startsWith(QLatin1String("INT"), Qt::CaseInsensitive);
}

// Converts a value to the type its column declares. A null result means "nothing to store":
// Einfuegen then leaves the column out of the INSERT.
QVariant umwandeln(const QVariant &v, const QString &typ)
{
    if (v.isNull() || !v.isValid())
        return {};
    const QString t = typ.toUpper();
    if (istZahl(t)) {
        bool ok = false;
        // Text is trimmed first, so " 12 " gives 12, while "12a" is no number and becomes null
        // rather than 0.
        const int n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    if (t == QLatin1String("BOOLEAN")) {
        // QVariant::toBool would take any text except an empty one, "0" and "false" as true,
        // "nein" included. Here only the four listed words are true, and other text is false, not
        // null.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            return QVariant(s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t") ||
                            s == QLatin1String("ja"));
        }
        return QVariant(v.toBool());
    }
    if (t == QLatin1String("DATE")) {
        QDate d;
        if (v.typeId() == QMetaType::QDate)
            d = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else {
            const QString s = v.toString().trimmed();
            // The ISO form is tried on the first ten characters, so "2015-02-01T08:00:00" still
            // gives its day. The German form has to fit the whole trimmed text.
            d = QDate::fromString(s.left(10), Qt::ISODate);
            if (!d.isValid())
                d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
            // A text that names no day ("31.02.2013") is kept as written: the
            // preview and the take-over say it is unreadable, never "missing".
            if (!d.isValid() && !s.isEmpty())
                return QVariant(s);
        }
        // The limit itself is excluded: 01.01.1900 is the first day stored, and anything earlier
        // becomes null like a missing date.
        return d.isValid() && d > QDate(1899, 12, 31) ? QVariant(d) : QVariant();
    }
    if (t == QLatin1String("BLOB"))
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    return v.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(v.toByteArray())) : QVariant(v.toString());
}

} // namespace

// Table and column names are pasted into the SQL text, because placeholders can stand for values
// only; hence the pass through identifier(). The column list has to bring ID, which the database
// must fill by itself, and M, the mark.
TImportStaging::TImportStaging(const QString &tabelle, const QString &dateiname, const QList<TStagingSpalte> &spalten,
                               const QStringList &indexSpalten)
    : FTabelle(db::Dialect::identifier(tabelle)), FDateiname(dateiname), FSpalten(spalten), FIndex(indexSpalten)
{
    for (const TStagingSpalte &s : spalten)
        db::Dialect::identifier(s.Name);
}

TImportStaging::~TImportStaging()
{
    Schliessen();
}

QString TImportStaging::Dateipfad() const
{
    return FOrdner ? QDir(FOrdner->path()).filePath(FDateiname) : QString();
}

// Opening an open staging changes nothing and keeps its rows. After a failure neither folder nor
// connection is left, so a later call starts from the beginning.
bool TImportStaging::Oeffnen(QString *fehler)
{
    if (FDB)
        return true;
    FOrdner = std::make_unique<os::RunFolder>(QStringLiteral("kv7-import"));
    if (!FOrdner->isValid()) {
        if (fehler)
            *fehler = FOrdner->errorString();
        FOrdner.reset();
        return false;
    }
    try {
        FDB = db::Connection::openPlainFile(Dateipfad());
        QStringList defs;
        // Name and type are joined as declared: {"Name", "VARCHAR(50)"} becomes "Name
        // VARCHAR(50)".
        for (const TStagingSpalte &s : std::as_const(FSpalten))
            defs << s.Name + QLatin1Char(' ') + s.Typ;
        FDB->exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(FTabelle, defs.join(QStringLiteral(", "))));
        if (!FIndex.isEmpty())
            FDB->exec(QStringLiteral("CREATE INDEX ixName ON %1 (%2)").arg(FTabelle, FIndex.join(QStringLiteral(", "))));
    } catch (const db::Error &e) {
        if (fehler)
            *fehler = e.message();
        // The connection may already exist when CREATE TABLE or CREATE INDEX fails; without this,
        // FDB would stay set and the next Oeffnen would report success without a usable table.
        Schliessen();
        return false;
    }
    return true;
}

// The connection goes first, since Windows does not delete a file that is still open. Both
// pointers are empty afterwards, so a second call, such as the one from the destructor, does
// nothing.
void TImportStaging::Schliessen()
{
    FDB.reset();
    if (FOrdner)
        FOrdner->remove();
    FOrdner.reset();
}

// Ignores case, so a reader may write "name" for "Name". The pointer leads into FSpalten and is
// null for an unknown column.
const TStagingSpalte *TImportStaging::Spalte(const QString &name) const
{
    for (const TStagingSpalte &s : FSpalten)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// Stores one row and returns what the insert reports. Needs an open staging. Keys without a column
// and ID are skipped, so {Name: "Meier", Foo: 1} becomes INSERT INTO ... (Name) VALUES (:Name).
qint64 TImportStaging::Einfuegen(const db::Params &werte)
{
    QStringList namen, platz;
    db::Params p;
    for (auto it = werte.cbegin(); it != werte.cend(); ++it) {
        const TStagingSpalte *s = Spalte(it.key());
        if (!s || s->Name == QLatin1String("ID"))
            continue;
        const QVariant v = umwandeln(it.value(), s->Typ);
        if (v.isNull())
            continue;
        // The declared spelling is used for column and placeholder alike, whatever spelling the
        // key had, so that the bound name matches the SQL text.
        namen << s->Name;
        platz << QLatin1Char(':') + s->Name;
        p.insert(s->Name, v);
    }
    // An INSERT with an empty column list is not valid SQL, so a row without any usable value
    // needs this form.
    if (namen.isEmpty())
        return FDB->insert(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(FTabelle));
    return FDB->insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(FTabelle, namen.join(QLatin1Char(',')), platz.join(QLatin1Char(','))),
                       p);
}

int TImportStaging::Anzahl()
{
    return FDB ? FDB->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + FTabelle).toInt() : 0;
}

QStringList TImportStaging::Werte(const QString &spalte)
{
    QStringList out;
    const TStagingSpalte *s = Spalte(spalte);
    if (!FDB || !s)
        return out;
    // GROUP BY returns each value once, which suits a choice list for a filter; null and empty
    // entries are skipped below, as SetFilter could not select them.
    db::Rows q = FDB->query(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY %1").arg(s->Name, FTabelle));
    while (q.next())
        if (!q.value(0).isNull() && !q.value(0).toString().isEmpty())
            out << q.value(0).toString();
    return out;
}

// Replaces the whole filter. An empty value means no restriction on that column. Unknown columns
// are dropped here, and FilterSQL relies on that when it uses the column without a null check.
void TImportStaging::SetFilter(const QList<QPair<QString, QString>> &bedingungen)
{
    FFilter.clear();
    for (const auto &b : bedingungen)
        if (!b.second.isEmpty() && Spalte(b.first))
            FFilter << b;
}

// Returns conditions that each begin with " AND", so the caller's statement must already have a
// WHERE. A filter on Klasse with "5a" gives " AND Klasse = :f0 COLLATE NOCASE" and binds f0; the
// running number keeps two conditions on the same column apart.
QString TImportStaging::FilterSQL(db::Params &params) const
{
    QString sql;
    for (int i = 0; i < FFilter.size(); ++i) {
        const TStagingSpalte *s = Spalte(FFilter.at(i).first);
        const QString name = QStringLiteral("f%1").arg(i);
        if (istZahl(s->Typ)) {
            bool ok = false;
            const int n = FFilter.at(i).second.trimmed().toInt(&ok);
            sql += QStringLiteral(" AND %1 = :%2").arg(s->Name, name);
            // Text that is no number is compared as 0.
            params.insert(name, ok ? n : 0);
        } else {
            sql += QStringLiteral(" AND %1 = :%2 COLLATE NOCASE").arg(s->Name, name);
            params.insert(name, FFilter.at(i).second);
        }
    }
    return sql;
}

// Changes only rows that pass the current filter and have a value in the column nichtLeer; all
// others keep the mark they had.
int TImportStaging::Markieren(bool mark, const QString &nichtLeer)
{
    if (!FDB)
        return 0;
    db::Params p{{QStringLiteral("Mark"), mark}};
    QString sql = QStringLiteral("UPDATE %1 SET M=:Mark WHERE %2 IS NOT NULL")
                      .arg(FTabelle, db::Dialect::identifier(nichtLeer));
    sql += FilterSQL(p);
    return FDB->exec(sql, p);
}

// The filter applies to marked rows too: a row marked earlier but hidden by the current filter is
// not returned. Clear the filter first to get every marked row.
QList<qint64> TImportStaging::IDs(bool nurMarkiert, const QString &orderBy)
{
    QList<qint64> out;
    if (!FDB)
        return out;
    db::Params p;
    // The condition that is always true lets the following ones be appended with AND, whether
    // there are none or several.
    QString sql = QStringLiteral("SELECT ID FROM %1 WHERE 1=1").arg(FTabelle);
    if (nurMarkiert)
        sql += QStringLiteral(" AND M=1");
    sql += FilterSQL(p);
    QStringList ordnung;
    for (const QString &o : orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ordnung << FDB->dialect().germanOrder(db::Dialect::identifier(o.trimmed()));  // "Ö" with "O", as everywhere
    // ID as the last key settles ties, so rows with equal names come in the same order on each
    // call.
    ordnung << QStringLiteral("ID");
    sql += QStringLiteral(" ORDER BY ") + ordnung.join(QStringLiteral(", "));
    db::Rows q = FDB->query(sql, p);
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// Gives an empty record when no row has this ID.
QSqlRecord TImportStaging::Zeile(qint64 id)
{
    db::Rows q = FDB->query(QStringLiteral("SELECT * FROM %1 WHERE ID=:ID").arg(FTabelle), {{QStringLiteral("ID"), id}});
    return q.next() ? q.record() : QSqlRecord();
}

// Writes to the table only. An existing preview shows the change after Neu(), because it displays
// its own copies.
void TImportStaging::SetM(qint64 id, bool mark)
{
    FDB->exec(QStringLiteral("UPDATE %1 SET M=:M WHERE ID=:ID").arg(FTabelle),
              {{QStringLiteral("M"), mark}, {QStringLiteral("ID"), id}});
}

// ---------------------------------------------------------------- preview model

TImportVorschauModel::TImportVorschauModel(TImportStaging &staging, const QList<Spalte> &spalten,
                                           const QString &orderBy, QObject *parent)
    : QAbstractTableModel(parent), FStaging(staging), FSpalten(spalten), FOrderBy(orderBy)
{
}

// Counterpart of the date branch in umwandeln: a stored day is shown as "01.02.2015", while a text
// kept because it names no day appears as "unlesbar: 31.02.2013".
QString StagingDatumText(const QVariant &wert)
{
    if (wert.isNull())
        return QString();
    const QDate d = wert.typeId() == QMetaType::QDate ? wert.toDate()
                                                      : QDate::fromString(wert.toString().left(10), Qt::ISODate);
    if (d.isValid())
        return d.toString(QStringLiteral("dd.MM.yyyy"));
    const QString t = wert.toString().trimmed();
    return t.isEmpty() ? QString() : QStringLiteral("unlesbar: ") + t;
}

// Returns true the first time a row is seen. Only its SHA-256 digest of 32 bytes is remembered, so
// large pictures in rows cost no lasting memory. Values are compared by their text, so the number
// 5 and the text "5" are alike.
bool TImportStaging::NeueZeile(const db::Params &werte)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (auto it = werte.cbegin(); it != werte.cend(); ++it) {
        h.addData(it.key().toUtf8());
        // The separator keeps key and value apart; without it, key "A" with "Bc" and key "AB" with
        // "c" would feed the same bytes.
        h.addData(QByteArrayView("\x1f", 1));
        const QVariant &v = it.value();
        h.addData(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
        // The closing byte ends the value and also tells a null from an empty text.
        h.addData(QByteArrayView(v.isNull() ? "\x1e" : "\x1d", 1));
    }
    const QByteArray schluessel = h.result();
    if (FGelesen.contains(schluessel))
        return false;
    FGelesen.insert(schluessel);
    return true;
}

// Rebuilds everything from the table. FIDs and FWerte run in parallel, so the same row number
// means the same record in both. A closed staging leaves the model empty.
void TImportVorschauModel::Neu()
{
    beginResetModel();
    FIDs.clear();
    FWerte.clear();
    if (FStaging.IsOpen()) {
        FIDs = FStaging.IDs(false, FOrderBy);
        for (qint64 id : std::as_const(FIDs)) {
            const QSqlRecord r = FStaging.Zeile(id);
            QList<QVariant> zeile;
            for (const Spalte &s : std::as_const(FSpalten)) {
                if (s.Check) {
                    zeile << r.value(s.Felder.value(0)).toBool();
                    continue;
                }
                QStringList teile;
                for (const QString &f : s.Felder) {
                    const TStagingSpalte *def = FStaging.Spalte(f);
                    const QVariant v = r.value(f);
                    if (def && def->Typ.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
                        teile << StagingDatumText(v);
                    else
                        teile << v.toString();
                }
                // Empty parts go before joining, so "Meier", "" and "Anna" give "Meier, Anna"
                // without a stray comma.
                teile.removeAll(QString());
                zeile << teile.join(QStringLiteral(", "));
            }
            FWerte << zeile;
        }
    }
    endResetModel();
}

qint64 TImportVorschauModel::ID(int row) const
{
    return row >= 0 && row < FIDs.size() ? FIDs.at(row) : -1;
}

int TImportVorschauModel::RowOfID(qint64 id) const
{
    return int(FIDs.indexOf(id));
}

// A table has no rows below a cell, so a valid parent must answer 0; columnCount does the same.
int TImportVorschauModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FIDs.size());
}

int TImportVorschauModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FSpalten.size());
}

QVariant TImportVorschauModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FWerte.size())
        return {};
    const QVariant &v = FWerte.at(index.row()).at(index.column());
    // A check column answers to the check role alone, otherwise the view would print "true" or
    // "false" beside the box.
    if (FSpalten.at(index.column()).Check) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return v;
    return {};
}

bool TImportVorschauModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !FSpalten.at(index.column()).Check)
        return false;
    const bool an = value.toInt() == Qt::Checked;
    const QString feld = FSpalten.at(index.column()).Felder.value(0);
    // The table is written before the copy in FWerte. If the statement throws, the preview still
    // shows the stored state and no signal goes out.
    FStaging.DB().exec(QStringLiteral("UPDATE %1 SET %2=:v WHERE ID=:ID").arg(FStaging.Tabelle(), db::Dialect::identifier(feld)),
                       {{QStringLiteral("v"), an}, {QStringLiteral("ID"), FIDs.at(index.row())}});
    FWerte[index.row()][index.column()] = an;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT markChanged();
    return true;
}

Qt::ItemFlags TImportVorschauModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && FSpalten.at(index.column()).Check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TImportVorschauModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FSpalten.size())
        return FSpalten.at(section).Kopf;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------- reader frame

TImportLeser::TImportLeser(TImportStaging &staging, const QString &daten) : FStaging(staging), FDaten(daten)
{
}

// Meant to be called from within the reader passed to lauf, which catches TLeseFehler and shows
// its text.
QByteArray TImportLeser::dateiLesen(const QString &datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        throw TLeseFehler{QStringLiteral("Die Datei kann nicht gelesen werden: ") + f.errorString(), {}};
    std::optional<QByteArray> inhalt = formats::readForeignFile(f);
    if (!inhalt)
        throw TLeseFehler{formats::foreignFileTooLargeText(), {}};
    return *std::move(inhalt);
}

// The first row has number 0 and is read without asking for a stop.
bool TImportLeser::weiter(int zeile)
{
    // The stop is looked at after each row, so that a row begun is finished.
    return zeile <= 0 || !stop();
}

// Once true, the answer stays true until lauf resets it, and the callback is not asked again.
bool TImportLeser::stop()
{
    if (!FStop && Stop && Stop())
        FStop = true;
    return FStop;
}

// "VARCHAR(50)" gives 50. Any other type gives 0, which ZuLangeTexteAuslassen takes as unlimited.
int StagingBreite(const TStagingSpalte &spalte)
{
    static const QRegularExpression breite(QStringLiteral("^\\s*VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = breite.match(spalte.Typ);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Handles texts wider than their column. In a column marked Kennt the whole row is refused and the
// result is false; in others only that entry is removed and the row goes on. With a width of 50,
// 50 characters pass and 51 do not. Each case adds a sentence to saetze.
bool ZuLangeTexteAuslassen(db::Params &zeile, const std::function<std::optional<TTextSpalte>(const QString &)> &spalte,
                           const QString &wo, QStringList &saetze)
{
    // The row as the sentences name it: a text of the file in its name is cut
    // short, so that a text far too long is named, never quoted whole.
    constexpr int WoZeichen = 120;
    const QString woKurz = wo.size() > WoZeichen ? wo.left(WoZeichen) + QStringLiteral("…") : wo;
    // The loop runs over a copy, because removing an entry from the container being walked would
    // invalidate the iterator.
    const db::Params gelesen = zeile;
    for (auto it = gelesen.cbegin(); it != gelesen.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            continue;
        const std::optional<TTextSpalte> s = spalte(it.key());
        if (!s || s->Breite <= 0 || it.value().toString().size() <= s->Breite)
            continue;
        if (s->Kennt) {
            saetze << QStringLiteral("%1 wurde nicht eingelesen, weil der Eintrag in der Spalte \"%2\" länger ist "
                                     "als die %3 Zeichen, die dort Platz haben.")
                          .arg(woKurz, s->Name)
                          .arg(s->Breite);
            return false;
        }
        saetze << QStringLiteral("%1: Der Eintrag in der Spalte \"%2\" wurde nicht eingelesen, weil er länger ist "
                                 "als die %3 Zeichen, die dort Platz haben.")
                      .arg(woKurz, s->Name)
                      .arg(s->Breite);
        zeile.remove(it.key());
    }
    return true;
}

// The returned function keeps the pointer to the table definition, not a copy. For an unknown
// table it knows no column, so no length is checked.
std::function<std::optional<TTextSpalte>(const QString &)> SchulTextSpalten(const QString &tabelle,
                                                                              const QStringList &kennende)
{
    const db::TableDef *def = TableDefinition(tabelle);
    return [def, kennende](const QString &name) -> std::optional<TTextSpalte> {
        const db::ColumnDef *c = def ? def->column(name) : nullptr;
        if (!c || (c->type != db::ColumnType::VarChar && c->type != db::ColumnType::Guid))
            return std::nullopt;
        return TTextSpalte{c->name, c->type == db::ColumnType::Guid ? 38 : c->size,
                           kennende.contains(c->name, Qt::CaseInsensitive)};
    };
}

// False means the row was left out, for a text too long or a failed insert. A repeated row returns
// true but is not counted. Repeats are looked for after long texts were removed, so rows differing
// only in such a text count as one.
bool TImportLeser::speichern(const db::Params &gelesen)
{
    ++FDatensatz;
    // The line number holds for one row only. Setting it back to 0 makes a later row without its
    // own number appear as "Datensatz n" instead of under a stale line.
    const int dateiZeile = std::exchange(FZeile, 0);
    db::Params zeile = gelesen;
    const QString wo = dateiZeile > 0 ? QStringLiteral("Zeile %1").arg(dateiZeile)
                                      : QStringLiteral("Datensatz %1").arg(FDatensatz);
    const bool ganz = ZuLangeTexteAuslassen(
        zeile,
        [this](const QString &name) -> std::optional<TTextSpalte> {
        const TStagingSpalte *s = FStaging.Spalte(name);
        if (!s)
            return std::nullopt;
        return TTextSpalte{s->Name, StagingBreite(*s), FStaging.FIndex.contains(s->Name, Qt::CaseInsensitive)};
    },
        wo, FZuLang);
    if (!ganz)
        return false;
    // A row the file holds twice, value for value, is one row.
    if (!FStaging.NeueZeile(zeile))
        return true;
    try {
        // The savepoint lies inside the transaction of lauf, so that a failed insert concerns this
        // row alone. The error is kept, not thrown; nichtsGelesenPruefen raises it if no row got
        // through.
        db::Savepoint sp(FStaging.DB());
        FStaging.Einfuegen(zeile);
        sp.release();
    } catch (const db::Error &e) {
        FSchreibfehler = e;
        return false;
    }
    ++FGelesen;
    if (Gezaehlt)
        Gezaehlt(FGelesen);
    return true;
}

// Runs one read from start to end. Rows are committed only if lesen returns with r.Ok set; an
// exception or a cleared r.Ok skips the commit, and the count goes back to 0. With a closed
// staging lesen is not called at all.
TLeseErgebnis TImportLeser::lauf(const QString &datei, const std::function<void(TLeseErgebnis &)> &lesen)
{
    TLeseErgebnis r;
    FGelesen = 0;
    FStop = false;
    FSchreibfehler.reset();
    FZuLang.clear();
    FZeile = 0;
    FDatensatz = 0;
    if (!FStaging.IsOpen())
        return r;
    const QString name = QFileInfo(datei).fileName();
    // This set of digests is distinct from the reader's own FGelesen, which counts the stored
    // rows.
    FStaging.FGelesen.clear(); // a row twice within this read is one; a second read adds to the first
    const auto fehler = [&](const QString &text) {
        r.Ok = false;
        r.Titel = QStringLiteral("Datei kann nicht gelesen werden");
        r.Meldung = QStringLiteral("Die Datei \"%1\" kann nicht eingelesen werden.<br><br>%2<br><br>Es wurden keine "
                                   "%3 übernommen.")
                        .arg(name, text, FDaten);
    };
    try {
        db::Transaction t(FStaging.DB());
        lesen(r);
        if (r.Ok)
            t.commit();
    } catch (const TLeseFehler &f) {
        fehler(f.Text);
        // An error with a title of its own brings a complete message and replaces the frame text;
        // one without stays embedded in it.
        if (!f.Titel.isEmpty()) {
            r.Titel = f.Titel;
            r.Meldung = f.Text;
        }
    } catch (const db::Error &e) {
        fehler(e.message());
    }
    if (!r.Ok)
        FGelesen = 0;
    // What was left out for a text too long is named, each in one sentence.
    if (r.Ok && !FZuLang.isEmpty() && r.Titel.isEmpty()) {
        // With 23 sentences, 20 are listed and "... und 3 weitere." follows. A title already set
        // by the reader is not overwritten.
        constexpr int Gezeigt = 20;
        r.Titel = QStringLiteral("Nicht alles eingelesen");
        r.Meldung = QStringLiteral("Aus der Datei \"%1\" wurde nicht alles eingelesen:<br><br>").arg(MsgText(name)) +
                    FZuLang.mid(0, Gezeigt).join(QStringLiteral("<br>"));
        if (FZuLang.size() > Gezeigt)
            r.Meldung += QStringLiteral("<br>... und %1 weitere.").arg(FZuLang.size() - Gezeigt);
    }
    FStaging.FGelesen.clear();
    r.Gelesen = FGelesen;
    // A stop is no failure: as long as r.Ok holds, the rows read up to then are committed.
    r.Abgebrochen = FStop;
    if (Gezaehlt && !r.Ok)
        Gezaehlt(0);
    return r;
}

// Returns null when the staging is closed, the password prompt was cancelled, or the file was
// refused; r tells the last two apart.
std::unique_ptr<db::Connection> TImportLeser::quelleOeffnen(const QString &datei, TLeseErgebnis &r,
                                                           const db::ForeignLimits &grenzen)
{
    if (!FStaging.IsOpen())
        return nullptr;
    const QString kennwort = Kennwort ? Kennwort(datei) : QString();
    // The callback reports a cancelled prompt with this special value, since an empty password
    // already means a file opened without one.
    if (kennwort == QLatin1String(CancelPassword)) {
        r.Abgebrochen = true;
        return nullptr;
    }
    try {
        std::unique_ptr<db::Connection> quelle =
            kennwort.isEmpty() ? db::Connection::openPlainFile(datei, true)
                               : db::Connection::openFile(datei, db::KeyRequest{{kennwort}, {}}, true);
        // Triggers and views of a file from outside would run on reading.
        db::checkForeignSchema(*quelle, quelle->tables());
        // Far more rows or far larger values than any school has: refused before reading.
        if (const QString zuGross = db::foreignSizeProblem(*quelle, quelle->tables(), grenzen); !zuGross.isEmpty()) {
            r.Ok = false;
            r.Titel = QStringLiteral("Einlesen nicht möglich");
            r.Meldung = zuGross;
            return nullptr;
        }
        return quelle;
    } catch (const db::Error &) {
        r.Ok = false;
        r.Titel = QStringLiteral("Kennwort ungültig oder Datei beschädigt");
        r.Meldung = QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: Kennwort ungültig oder Datei beschädigt.")
                        .arg(QFileInfo(datei).fileName());
        return nullptr;
    }
}

// Fills r and hands the same object back, so a reader can report and return in one step. The
// cleared Ok keeps lauf from committing.
TLeseErgebnis &TImportLeser::keineDaten(TLeseErgebnis &r, const QString &datei, const QString &was)
{
    r.Ok = false;
    r.Titel = QStringLiteral("Datei enthält keine verwendbaren Daten");
    r.Meldung = QStringLiteral("Die Datei \"%1\" enthält keine %2.<br><br>Die ausgewählte Datei enthält keine "
                               "verwendbaren Daten.")
                    .arg(QFileInfo(datei).fileName(), was);
    return r;
}

// Builds the exception but leaves throwing to the caller. As it carries a title, lauf shows the
// text unchanged, so the file name is escaped here for the HTML message.
TLeseFehler TImportLeser::keineZeilen(const QString &datei, const QString &grund) const
{
    return {QStringLiteral("Die Datei \"%1\" enthält keine %2.<br><br>%3").arg(QFileInfo(datei).fileName().toHtmlEscaped(), FDaten, grund),
            QStringLiteral("Datei enthält keine verwendbaren Daten")};
}

// To be called after the last row. If nothing was stored and nobody stopped the read, it throws
// the most telling cause: first a write error, then texts too long, and only then that the file
// has no rows.
void TImportLeser::nichtsGelesenPruefen(const QString &datei, const QString &grund) const
{
    if (FGelesen > 0 || FStop)
        return;
    if (FSchreibfehler)
        throw *FSchreibfehler;
    if (!FZuLang.isEmpty())
        throw TLeseFehler{FZuLang.mid(0, 20).join(QStringLiteral("<br>"))};
    throw keineZeilen(datei, grund);
}

void TImportLeser::tabelleLesen(const QString &datei, const std::function<void(const Zelle &zelle)> &zeile)
{
    formats::SheetRows grid;
    QString fehler;
    if (!formats::readSheetOrFirst(datei, QStringLiteral("Schüler"), grid, &fehler))
        throw TLeseFehler{fehler, {}};
    int kopfZeile = -1;
    // The heading must be a cell reading exactly "Name"; "name" or "Name " is not found. Rows
    // above it, such as a title, are skipped.
    for (int r = 0; r < grid.size() && r < KopfSuchZeilen && kopfZeile < 0; ++r)
        if (grid.at(r).contains(QStringLiteral("Name")))
            kopfZeile = r;
    if (kopfZeile < 0)
        throw keineZeilen(datei, QStringLiteral("In den ersten %1 Zeilen der Tabelle steht keine Spaltenüberschrift "
                                                "\"Name\" (so geschrieben). Die Spaltenüberschriften müssen in einer "
                                                "Zeile über den Daten stehen.")
                                     .arg(KopfSuchZeilen));
    const QStringList kopf = grid.at(kopfZeile);
    for (int r = kopfZeile + 1; r < grid.size() && weiter(r - kopfZeile - 1); ++r) {
        const QStringList &werte = grid.at(r);
        // Counts from 1 as a spreadsheet does: with the headings at index 2, the first data row
        // has index 3 and is named "Zeile 4". It must be set before the callback, where speichern
        // uses it up.
        FZeile = r + 1;
        // The accessor refers to local variables and is valid only during this call. A missing
        // heading or a row shorter than the headings gives an empty text; of two equal headings
        // the right-hand one wins.
        zeile([&](const char *name) {
            QString result;
            for (int c = 0; c < kopf.size(); ++c)
                if (kopf.at(c) == QLatin1String(name))
                    result = werte.value(c).trimmed();
            return result;
        });
    }
}

// ---------------------------------------------------------------- a running import

TImportLauf::~TImportLauf()
{
    // Also reached when an exception ends the import, so neither the wait cursor nor the event
    // filter stays behind.
    Ende();
}

void TImportLauf::Start()
{
    // Reset before the check for a running import, so an Escape from earlier does not stop the new
    // work.
    FEscape = false;
    if (FLaeuft)
        return;
    FLaeuft = true;
    qApp->installEventFilter(this);
    // Qt stacks override cursors, so each one set needs its own restore. FLaeuft keeps the two
    // paired when Start or Ende is called twice.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TImportLauf::Ende()
{
    if (!FLaeuft)
        return;
    FLaeuft = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool TImportLauf::Escape()
{
    // The import occupies the GUI thread, so a key press arrives only if events are processed
    // here. Other pending events run as well, so slots may be called in the middle of an import.
    QCoreApplication::processEvents();
    return FEscape;
}

bool TImportLauf::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, the filter sees keys for every widget. Escape is swallowed, so
    // it does not also close an open dialog.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        FEscape = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Splits a list such as "ID INTEGER PRIMARY KEY|Name VARCHAR(50)" into columns. Only the first
// blank separates name and type, so the type may contain blanks: "ID" and "INTEGER PRIMARY KEY".
// Each entry needs a blank, and none may stand around the "|".
QList<TStagingSpalte> StagingSpalten(const char *liste)
{
    QList<TStagingSpalte> out;
    for (const QString &s : QString::fromLatin1(liste).split(QLatin1Char('|'))) {
        const qsizetype blank = s.indexOf(QLatin1Char(' '));
        out << TStagingSpalte{s.left(blank), s.mid(blank + 1)};
    }
    return out;
}
