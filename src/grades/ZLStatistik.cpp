/*
 * Turns a category name into a grouped count over the pupil table and runs it. A table of
 * categories gives for each one its value columns, extra condition and sort columns; StatistikSql
 * finds the entry by name and joins these parts into one SELECT, and StatistikTabelle runs that
 * text and copies headings and rows. The entry for first names serves just to list the name,
 * because its statement is written separately. The table is built for a given dialect, since
 * boolean literals and the year of a date depend on the engine.
 */
#include "grades/ZLStatistik.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The expression goes unchanged into both SELECT and GROUP BY, so it has to be valid SQL in both
// places.
struct TSpalte {
    QString ausdruck;
    QString name; // the column's heading; quoted, so both engines keep its spelling
};

// What sets one category apart from the others. The entries in bereiche() fill these members by
// position, so a member inserted in the middle shifts them all.
struct TBereich {
    QString name;
    QList<TSpalte> werte;   // value columns between class and count; they join the grouping
    QString bedingung;      // after the filter on the leavers' class
    QStringList ordnung;    // after the grouping columns where the category orders by them
    // True sorts by school form and class first and by value inside them; false sorts by ordnung
    // first and uses form and class to break ties.
    bool nachKlasseOrdnen = true;
};

// The name is not escaped, so a heading must not contain a double quote itself.
QString alias(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Begins with AND because the text is appended behind kFilter. A pupil whose mark is NULL fails
// the comparison and is not counted.
QString jaNein(const db::Dialect &d, const QString &spalte)
{
    return QStringLiteral("AND (") + spalte + QStringLiteral(" = ") + d.boolLiteral(true) + QLatin1Char(')');
}

QList<TBereich> bereiche(const db::Dialect &d)
{
    auto wert = [](const QString &spalte, const QString &name = QString()) {
        return TSpalte{spalte, name.isEmpty() ? spalte : name};
    };
    // An empty text passes this test and forms a group of its own. nichtLeer drops it, and NULL as
    // well, because LENGTH(NULL) is NULL.
    auto nichtNull = [](const QString &spalte) { return QStringLiteral("AND (") + spalte + QStringLiteral(" IS NOT NULL)"); };
    auto nichtLeer = [](const QString &spalte) { return QStringLiteral("AND (LENGTH(") + spalte + QStringLiteral(") > 0)"); };
    auto einfach = [&](const QString &name, const QString &spalte, const QString &kopf = QString()) {
        return TBereich{name, {wert(spalte, kopf)}, QString(), {spalte}};
    };
    return {
        {QStringLiteral("Übersicht"), {}, QString(), {}},
        einfach(QStringLiteral("Staatsangehörigkeit"), QStringLiteral("Staat"), QStringLiteral("Staatsangehörigkeit")),
        einfach(QStringLiteral("Religion"), QStringLiteral("Religion")),
        einfach(QStringLiteral("Religionsunterricht"), QStringLiteral("Religionsunterricht")),
        {QStringLiteral("Geburtsjahr"), {wert(d.yearOf(QStringLiteral("Geburtsdatum")), QStringLiteral("Geburtsjahr"))},
         QString(), {d.yearOf(QStringLiteral("Geburtsdatum"))}},
        {QStringLiteral("Orte"), {wert(QStringLiteral("Ort")), wert(QStringLiteral("Ortsteil"))}, QString(),
         {QStringLiteral("Ort"), QStringLiteral("Ortsteil")}, false},
        {QStringLiteral("Fahrschüler"), {wert(QStringLiteral("Linie")), wert(QStringLiteral("Haltestelle"))},
         jaNein(d, QStringLiteral("MFahrschueler")), {QStringLiteral("Linie"), QStringLiteral("Haltestelle")}, false},
        {QStringLiteral("Gruppen"), {wert(QStringLiteral("Gruppe"))}, nichtNull(QStringLiteral("Gruppe")),
         {QStringLiteral("Gruppe")}},
        {QStringLiteral("Herkunftssprache"), {wert(QStringLiteral("Muttersprache"), QStringLiteral("Herkunftssprache"))},
         nichtNull(QStringLiteral("Muttersprache")), {QStringLiteral("Muttersprache")}},
        {QStringLiteral("Nicht versetzt"), {}, jaNein(d, QStringLiteral("NV")), {}},
        {QStringLiteral("Schulempfehlung"), {wert(QStringLiteral("Schulempfehlung"))},
         nichtNull(QStringLiteral("Schulempfehlung")), {QStringLiteral("Schulempfehlung")}},
        {QStringLiteral("Abschlüsse"), {wert(QStringLiteral("Abschluss"))}, nichtNull(QStringLiteral("Abschluss")),
         {QStringLiteral("Abschluss")}},
        {QStringLiteral("Abgangschulen"), {wert(QStringLiteral("Abgangschule"))}, nichtNull(QStringLiteral("Abgangschule")),
         {QStringLiteral("Abgangschule")}},
        {QStringLiteral("Zugangschulen"), {wert(QStringLiteral("Zugangschule"))}, nichtNull(QStringLiteral("Zugangschule")),
         {QStringLiteral("Zugangschule")}},
        {QStringLiteral("Vornamen"), {}, QString(), {}},
        {QStringLiteral("Schwerpunkt / Profil"), {wert(QStringLiteral("Profil"))}, QString(),
         {QStringLiteral("Schulform"), QStringLiteral("Profil")}, false},
        {QStringLiteral("Hochbegabt"), {}, jaNein(d, QStringLiteral("MHBG")), {}},
        {QStringLiteral("Inklusionsschüler"), {}, jaNein(d, QStringLiteral("MIK")), {}},
        {QStringLiteral("Sprachlernklasse"), {}, jaNein(d, QStringLiteral("MSprachlernklasse")), {}},
        {QStringLiteral("Ganztagsschule"), {}, nichtLeer(QStringLiteral("Ganztagsangebote")), {}},
        {QStringLiteral("Förderunterricht"), {}, nichtLeer(QStringLiteral("FU")), {}},
        // The trainee categories and the profile list by value within the school form, not by class.
        {QStringLiteral("Ausbildungsberuf"), {wert(QStringLiteral("Ausbildungsberuf"))},
         nichtLeer(QStringLiteral("Ausbildungsberuf")), {QStringLiteral("Schulform"), QStringLiteral("Ausbildungsberuf")},
         false},
        {QStringLiteral("Ausbildungsbetrieb"), {wert(QStringLiteral("Ausbildungsbetrieb"))},
         nichtLeer(QStringLiteral("Ausbildungsbetrieb")),
         {QStringLiteral("Schulform"), QStringLiteral("Ausbildungsbetrieb")}, false},
    };
}

// The leavers' class is left out; a pupil without class is not one of them.
const QString kFilter = QStringLiteral("WHERE (Klasse IS NULL OR Klasse <> '<AB>')");

// Sums ones instead of filtering, so several counts fit into one grouped row. A NULL condition
// falls to ELSE: of 10 pupils with 5 'M', 4 'W' and one without Geschlecht, the row shows 10, 5
// and 4.
QString zaehle(const QString &bedingung, const QString &name)
{
    return QStringLiteral("SUM(CASE WHEN ") + bedingung + QStringLiteral(" THEN 1 ELSE 0 END) AS ") + alias(name);
}
} // namespace

QStringList SchuelerKlassen(db::Connection &c)
{
    QStringList klassen;
    // A NULL class fails the comparison too and adds no entry. The leavers' class is not filtered
    // out here, unlike in the statistics.
    db::Rows q = c.query(QStringLiteral("SELECT DISTINCT Klasse FROM Schueler WHERE Klasse <> '' ORDER BY Klasse"));
    while (q.next())
        klassen << q.value(0).toString();
    return klassen;
}

const QStringList &StatistikBereiche()
{
    // Built once, on the first call. Any dialect would do, as the names are the same for both
    // engines and the SQL parts are thrown away.
    static const QStringList namen = [] {
        QStringList n;
        for (const TBereich &b : bereiche(db::Dialect(db::Engine::SQLite)))
            n << b.name;
        return n;
    }();
    return namen;
}

QString StatistikSql(const db::Dialect &d, const QString &bereich, bool ganzeSchule)
{
    // Handled before the table because it groups by first name alone: ganzeSchule has no effect
    // and there are no form, class, M or W columns. The most frequent name comes first, equal
    // counts alphabetically.
    if (bereich == QLatin1String("Vornamen"))
        return QStringLiteral("SELECT Vorname AS \"Vorname\", COUNT(*) AS \"Schüler\" FROM Schueler ") + kFilter +
               QStringLiteral(" AND (Vorname IS NOT NULL) GROUP BY Vorname ORDER BY COUNT(*) DESC, ") +
               d.germanOrder(QStringLiteral("Vorname"));
    for (const TBereich &b : bereiche(d)) {
        if (b.name != bereich)
            continue;
        // Every selected column is grouped: by school form for the whole school, else by class too.
        QStringList gruppe{QStringLiteral("Schulform")};
        QStringList spalten{QStringLiteral("Schulform AS \"Schulform\"")};
        if (ganzeSchule) {
            // A constant needs no grouping. It keeps the class column in place, so the columns
            // have the same positions in both layouts.
            spalten << QStringLiteral("'' AS \"Klasse\"");
        } else {
            spalten << QStringLiteral("Klasse AS \"Klasse\"");
            gruppe << QStringLiteral("Klasse");
        }
        // Copied before the loop adds the value columns to gruppe; copied later, they would be
        // sorted by twice.
        QStringList ordnung = b.nachKlasseOrdnen ? gruppe : QStringList();
        for (const TSpalte &w : b.werte) {
            spalten << w.ausdruck + QStringLiteral(" AS ") + alias(w.name);
            gruppe << w.ausdruck;
        }
        // By class, "Religion" sorts by Schulform, Klasse, Religion, while "Orte" sorts by Ort,
        // Ortsteil, Schulform, Klasse. Where ordnung already names Schulform, its repetition
        // changes nothing.
        ordnung << b.ordnung;
        if (!b.nachKlasseOrdnen)
            ordnung << gruppe.mid(0, ganzeSchule ? 1 : 2); // a steady order inside equal values
        spalten << QStringLiteral("COUNT(*) AS \"Schüler\"") << zaehle(QStringLiteral("Geschlecht = 'M'"), QStringLiteral("M"))
                << zaehle(QStringLiteral("Geschlecht = 'W'"), QStringLiteral("W"));
        // These counts need not add up to the total: a pupil with another or no Religion is in
        // none of the four.
        if (b.name == QStringLiteral("Übersicht")) {
            // The program's own list of states codes Germany "DE"; older data has "D".
            spalten << zaehle(QStringLiteral("Staat IN ('D', 'DE')"), QStringLiteral("Deutsch"));
            for (const char *r : {"EV", "RK", "IS", "SO"})
                spalten << zaehle(QStringLiteral("Religion = '%1'").arg(QLatin1String(r)), QLatin1String(r));
        }
        QString sql = QStringLiteral("SELECT ") + spalten.join(QStringLiteral(", ")) + QStringLiteral(" FROM Schueler ") +
                      kFilter;
        if (!b.bedingung.isEmpty())
            sql += QLatin1Char(' ') + b.bedingung;
        // Empty values last and texts by German rules, so both engines give the same order.
        QStringList folge;
        // The year is recognised by comparing expression texts and sorted as it is; the other
        // columns go through germanOrder. Whatever is sorted by must also stand in gruppe, because
        // PostgreSQL rejects ordering by an ungrouped column.
        const QString jahr = d.yearOf(QStringLiteral("Geburtsdatum"));
        for (const QString &o : std::as_const(ordnung))
            folge << QLatin1Char('(') + o + QStringLiteral(" IS NULL)") << (o == jahr ? o : d.germanOrder(o));
        sql += QStringLiteral(" GROUP BY ") + gruppe.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY ") +
               folge.join(QStringLiteral(", "));
        return sql;
    }
    return QString();
}

TStatistikTabelle StatistikTabelle(db::Connection &c, const QString &bereich, bool ganzeSchule)
{
    TStatistikTabelle t;
    const QString sql = StatistikSql(c.dialect(), bereich, ganzeSchule);
    // An unknown category gives a table without headings or rows, and no statement is sent.
    if (sql.isEmpty())
        return t;
    db::Rows q = c.query(sql);
    // Headings come from the result and not from a row, so a category that matches no pupil still
    // shows its columns.
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        t.Spalten << r.fieldName(i);
    while (q.next()) {
        QVariantList zeile;
        for (int i = 0; i < r.count(); ++i) {
            // NULL is passed on as NULL, because toLongLong would turn a missing year of birth
            // into 0.
            const QVariant v = q.value(i);
            // Counts come back as different integer types per engine; the table shows numbers alike.
            zeile << (!v.isNull() && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) ? QVariant(v.toLongLong()) : v);
        }
        t.Zeilen << zeile;
    }
    return t;
}
