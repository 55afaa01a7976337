/*
 * Reads the table Faecher into a single record, a count or a pick list, and refills it from a text
 * list in the resources. Queries throw db::Error; LoadFach, FillFaecherListe and
 * LoadFaecherVorgabe catch it, show a message and report failure in their result, while
 * CountFaecher lets it pass to the caller. LoadFaecherVorgabe takes its lines from
 * FaecherVorgabeLines and stores every subject as inactive, which is the case the second pass of
 * FillFaecherListe serves.
 */
#include "records/ZLFaecher.h"
#include "records/ZLRecordsRes.h"

#include "core/ZLProg.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

// The ID tells the outcomes apart: the row's own after a match, 0 without one, and still the -1
// from Clear when the query fails. A non-empty AName decides alone; AID is then ignored.
bool LoadFach(db::Connection &c, TZLFach &fach, int AID, const QString &AName)
{
    fach.Clear();
    try {
        db::Rows q =
            AName.isEmpty()
                ? c.query(QStringLiteral("SELECT * FROM Faecher WHERE ID=:ID"), {{QStringLiteral("ID"), AID}})
                : c.query(QStringLiteral("SELECT * FROM Faecher WHERE UPPER(Name)=:Name"),
                          {{QStringLiteral("Name"), AName.toUpper()}});
        const bool found = q.next();
        const QSqlRecord r = q.record();
        // Both helpers test found first, so no value is fetched when there is no current row.
        auto text = [&](const char *col) {
            return found ? q.value(QLatin1String(col)).toString() : QString();
        };
        auto flag = [&](const char *col) { return found && q.value(QLatin1String(col)).toBool(); };
        fach.ID = found ? q.value(QStringLiteral("ID")).toInt() : 0;
        fach.Name = text("Name");
        fach.Bezeichnung = text("Bezeichnung");
        fach.Bemerkung = text("Bemerkung");
        fach.Gruppe = text("Gruppe");
        // The column may be absent from the table. FeldArt then keeps the -1 from Clear, whereas a
        // present column without a matching row gives 0.
        if (r.indexOf(QStringLiteral("Feldart")) >= 0)
            fach.FeldArt = found ? q.value(QStringLiteral("Feldart")).toInt() : 0;
        fach.MTextfeld = flag("MTextfeld");
        fach.MNotenfeld = flag("MNotenfeld");
        fach.MAnkreuzfeld = flag("MAnkreuzfeld");
        fach.MEpochalfach = flag("MEpochalfach");
        fach.Kursbezeichnungen = text("Kursbezeichnungen");
        return true;
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler beim Lesen der Fachdaten"), MsgText(e.message()),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
}

// An empty group means the whole table, so this cannot count just the subjects that have no group.
int CountFaecher(db::Connection &c, const QString &AGruppe)
{
    if (AGruppe.isEmpty())
        return c.scalar(QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Faecher"), {}, 0).toInt();
    return c
        .scalar(QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Faecher WHERE Gruppe=:Gruppe"),
                {{QStringLiteral("Gruppe"), AGruppe}}, 0)
        .toInt();
}

// The match is exact, including letter case. Any other text comes back unchanged, so a name that
// is already a code, such as "MA", passes through.
QString FachKZFromName(const QString &AName)
{
    static const QList<QPair<QString, QString>> map = {
        {QStringLiteral("Bemerkungen"), QStringLiteral("BM")},
        {QStringLiteral("Versetzungsvermerk"), QStringLiteral("VS")},
        {QStringLiteral("Arbeitsverhalten"), QStringLiteral("AV")},
        {QStringLiteral("Sozialverhalten"), QStringLiteral("SV")},
        {QStringLiteral("Interessen"), QStringLiteral("IN")},
        {QStringLiteral("Schreiben"), QStringLiteral("DE:SR")},
        {QStringLiteral("Lesen"), QStringLiteral("DE:LE")},
        {QStringLiteral("Sprechen"), QStringLiteral("DE:SP")},
        {QStringLiteral("Zahlen"), QStringLiteral("MA:ZA")},
        {QStringLiteral("Messen"), QStringLiteral("MA:ME")},
        {QStringLiteral("RaumForm"), QStringLiteral("MA:RF")},
        {QStringLiteral("Mathe"), QStringLiteral("MA")},
    };
    for (const auto &[name, code] : map)
        if (name == AName)
            return code;
    return AName;
}

bool FillFaecherListe(db::Connection &c, QList<TFachEintrag> &list, const QString &AErsterEintrag)
{
    list.clear();
    // The loop below reads the columns by position (0 ID, 1 Name, 2 Bezeichnung, 3 Gruppe); a
    // change of order here must be followed there.
    const QString select = QStringLiteral(
        "SELECT ID, Name, Bezeichnung, Gruppe, Block, MNotenfeld, MTextfeld, Pos FROM Faecher ");
    const QString order = QStringLiteral(" ORDER BY Pos, ") + c.dialect().germanOrder(QStringLiteral("Name"));
    // Entries are gathered here first, so list stays empty when a query fails halfway.
    QList<TFachEintrag> rows;
    try {
        // The first pass takes active subjects only; the second, over all rows, runs just when the
        // first returned no row.
        for (bool onlyActive : {true, false}) {
            db::Rows q = onlyActive ? c.query(select + QStringLiteral("WHERE Aktiv=:Aktiv") + order,
                                               {{QStringLiteral("Aktiv"), true}})
                                     : c.query(select + order);
            bool any = false;
            while (q.next()) {
                // Set before the check for an empty name: active rows without a name still prevent
                // the second pass, and the result is then false.
                any = true;
                const QString name = q.value(1).toString();
                if (name.isEmpty())
                    continue;
                const QString label = q.value(2).toString();
                const QString gruppe = q.value(3).toString();
                QString text = name;
                // A label equal to the code is not repeated. Code "MA", label "Mathe" and group
                // "X" give "MA = Mathe [X]".
                if (!label.isEmpty() && label != name)
                    text += QStringLiteral(" = ") + label;
                if (gruppe != QLatin1String("FEHLZEITEN"))
                    text += QStringLiteral(" [") + gruppe + QLatin1Char(']');
                rows.append({text, q.value(0).toInt()});
            }
            if (any)
                break;
        }
    } catch (const db::Error &e) {
        ShowPlainMessage(QStringLiteral("Fehler beim Erstellen der Fächerliste\n\n") + e.message());
        return false;
    }
    if (rows.isEmpty())
        return false;
    // The ID -1 marks the leading entry as standing for no row.
    list.append({AErsterEintrag, -1});
    list.append(rows);
    return true;
}

QStringList FaecherVorgabeLines(const QString &AResName)
{
    InitRecordsResources();
    QFile f(QStringLiteral(":/vorgaben/%1.txt").arg(AResName));
    // A name with a slash is refused before the file is opened, which keeps the lookup to files
    // directly in the one resource folder.
    if (AResName.contains(QLatin1Char('/')) || !f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Only empty lines at the end go. Those in between stay, because LoadFaecherVorgabe derives
    // Pos from the line index.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int LoadFaecherVorgabe(db::Connection &c, const QString &AResName)
{
    const QStringList lines = FaecherVorgabeLines(AResName);
    // Checked before the transaction begins, so an unknown list leaves the table as it was.
    if (lines.isEmpty())
        return -1;
    const QString insert = QStringLiteral(
        "INSERT INTO Faecher (Name, Bezeichnung, Gruppe, MNotenfeld, MTextfeld, MAnkreuzfeld, MKurse, "
        "Kursbezeichnungen, Wertung, Datenfeld, Textbausteinkategorie, Aktiv, Pos) VALUES (:Name, "
        ":Bezeichnung, "
        ":Gruppe, :MNotenfeld, :MTextfeld, :MAnkreuzfeld, :MKurse, :Kursbezeichnungen, :Wertung, :Datenfeld, "
        ":Textbausteinkategorie, :Aktiv, :Pos)");
    int stored = 0;
    try {
        db::Transaction t(c);
        c.exec(QStringLiteral("DELETE FROM Faecher"));
        for (int n = 0; n < lines.size(); ++n) {
            // Fields of a line: code, label, letters for the kinds of field, group, course names.
            // Short lines are padded to five so that the at() calls below stay in range.
            QStringList f = lines.at(n).split(QLatin1Char(';'));
            while (f.size() < 5)
                f.append(QString());
            if (f.at(0).isEmpty() || f.at(1).isEmpty())
                continue;
            // A subject the database refuses is left out; the rest of the list is loaded.
            db::Savepoint subject(c);
            try {
                // The letters in the third field set the flags: "NT" gives a grade and a text
                // field but no check box. Pos is the line's number, so skipped lines leave gaps
                // without disturbing the order.
                c.exec(insert, {{QStringLiteral("Name"), f.at(0)},
                                {QStringLiteral("Bezeichnung"), f.at(1)},
                                {QStringLiteral("Gruppe"), f.at(3)},
                                {QStringLiteral("MNotenfeld"), f.at(2).contains(QLatin1Char('N'))},
                                {QStringLiteral("MTextfeld"), f.at(2).contains(QLatin1Char('T'))},
                                {QStringLiteral("MAnkreuzfeld"), f.at(2).contains(QLatin1Char('A'))},
                                {QStringLiteral("MKurse"), !f.at(4).isEmpty()},
                                {QStringLiteral("Kursbezeichnungen"), f.at(4)},
                                {QStringLiteral("Wertung"), 1},
                                {QStringLiteral("Datenfeld"), QString()},
                                {QStringLiteral("Textbausteinkategorie"), QString()},
                                {QStringLiteral("Aktiv"), false},
                                {QStringLiteral("Pos"), n + 1}});
                subject.release();
                // Counted only after the savepoint is released, so refused subjects are not
                // included. The result can be 0, which differs from -1: the old rows are gone then
                // too.
                ++stored;
            } catch (const db::Error &) {
            }
        }
        // The deletion and the inserts take effect together here; an error outside the inner try
        // skips this and ends in -1.
        t.commit();
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler beim Laden der Musterfächerliste"),
                          MsgText(e.message()), QStringLiteral("W"), QStringLiteral("signal"));
        return -1;
    }
    return stored;
}
