/*
 * Takes a SELECT statement apart by text search and serves its rows in batches sized by the bytes
 * of the batch before. The constructor picks one of two walks: by ranges of the key, or by a list
 * of keys read beforehand. next() drains the current batch and has stapelLesen() fetch another,
 * which ends in stapelMessen() setting the next batch size and rewinding. The log helper at the
 * end words the count of unlisted rows.
 */
#include "exchange/ZLZeilenstrom.h"

#include <QByteArray>
#include <QLocale>

namespace {

// What a batch may hold before the next one is made smaller.
constexpr qint64 kStapelBytes = qint64(8) << 20;

// An estimate: text counts two bytes per UTF-16 unit, and a value that is neither text nor bytes a
// flat 16.
qint64 bytesDerZeile(const db::Rows &r)
{
    qint64 n = 0;
    for (int i = 0; i < r.columnCount(); ++i) {
        const QVariant v = r.value(i);
        if (v.typeId() == QMetaType::QByteArray)
            n += v.toByteArray().size();
        else if (v.typeId() == QMetaType::QString)
            n += 2 * v.toString().size();
        else
            n += 16;
    }
    return n;
}

} // namespace

TZeilenstrom::TZeilenstrom(db::Connection &c, const QString &sql, const db::Params &p, const QString &schluessel)
    : FDB(c), FParams(p), FSchluesselSpalte(schluessel)
{
    QString rest = sql;
    // The last match is taken, so an earlier ORDER BY inside a subquery stays in the statement.
    const qsizetype ordnung = rest.lastIndexOf(QLatin1String(" ORDER BY "));
    QString reihe;
    if (ordnung >= 0) {
        reihe = rest.mid(ordnung + 10).trimmed();
        rest.truncate(ordnung);
    }
    // Compared as text: "ID DESC", or "ID" against the key "z.ID", goes the way of the key list.
    FInSchluesselOrdnung = reihe.isEmpty() || reihe == schluessel;
    // The key last, so that rows of equal order come in the same order every time.
    FOrdnung = QStringLiteral(" ORDER BY ") +
               (FInSchluesselOrdnung ? QString() : reihe + QStringLiteral(", ")) + schluessel;
    const qsizetype wo = rest.indexOf(QLatin1String(" WHERE "));
    if (wo >= 0) {
        FBedingung = rest.mid(wo + 7).trimmed();
        rest.truncate(wo);
    }
    const qsizetype von = rest.indexOf(QLatin1String(" FROM "));
    if (!rest.startsWith(QLatin1String("SELECT ")) || von < 0)
        throw db::Error(db::ErrorCode::General, QStringLiteral("Abfrage ohne FROM"), sql);
    const QString woBedingung = FBedingung.isEmpty() ? QString() : QStringLiteral(" WHERE ") + FBedingung;
    if (FInSchluesselOrdnung) {
        // The key must stay the last column: stapelLesen() takes the last key read from there.
        FSpalten = rest.left(von) + QStringLiteral(", ") + schluessel + QStringLiteral(" AS KVSchluessel") + rest.mid(von);
        FAnzahl = FDB.scalar(QStringLiteral("SELECT COUNT(*)") + rest.mid(von) + woBedingung, FParams, 0).toLongLong();
        return;
    }
    FSpalten = rest;
    // The keys stream: nothing else runs on the connection while they are read.
    db::Cursor k = FDB.stream(QStringLiteral("SELECT ") + schluessel + rest.mid(von) + woBedingung + FOrdnung, FParams);
    while (k.next())
        FSchluessel.append(k.value(0).toLongLong());
    FAnzahl = FSchluessel.size();
}

// The batch size learned so far and the key list are kept; the emptied batch makes next() read
// anew.
void TZeilenstrom::anfang()
{
    FNaechster = 0;
    FLetzter.reset();
    FEnde = false;
    FStapel = db::Rows();
}

void TZeilenstrom::stapelLesen()
{
    if (FInSchluesselOrdnung) {
        db::Params p = FParams;
        QStringList bedingung;
        if (!FBedingung.isEmpty())
            bedingung << QLatin1Char('(') + FBedingung + QLatin1Char(')');
        if (FLetzter) {
            bedingung << FSchluesselSpalte + QStringLiteral(" > :KVLetzter");
            p.insert(QStringLiteral("KVLetzter"), *FLetzter);
        }
        const QString sql = FSpalten +
                                (bedingung.isEmpty() ? QString()
                                                     : QStringLiteral(" WHERE ") + bedingung.join(QStringLiteral(" AND "))) +
                                FOrdnung + QStringLiteral(" LIMIT ") + QString::number(FStapelGroesse);
        FStapel = FDB.query(sql, p);
        // Must come before stapelMessen() changes the size asked for. With 512 rows in batches of
        // 256, a third, empty batch sets the end.
        FEnde = FStapel.size() < FStapelGroesse;
        if (FStapel.last())
            FLetzter = FStapel.value(FStapel.columnCount() - 1);
        stapelMessen();
        return;
    }
    const qsizetype n = qMin<qsizetype>(FStapelGroesse, FSchluessel.size() - FNaechster);
    db::Params p = FParams;
    QStringList namen;
    namen.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QString name = QStringLiteral("KVStrom") + QString::number(i);
        namen << QLatin1Char(':') + name;
        p.insert(name, FSchluessel.at(FNaechster + i));
    }
    const QString bedingung = (FBedingung.isEmpty() ? QString() : QLatin1Char('(') + FBedingung + QStringLiteral(") AND ")) +
                              FSchluesselSpalte + QStringLiteral(" IN (") + namen.join(QLatin1Char(',')) + QLatin1Char(')');
    FStapel = FDB.query(FSpalten + QStringLiteral(" WHERE ") + bedingung + FOrdnung, p);
    // Advances by keys, not by rows returned, so a row deleted meanwhile is passed over.
    FNaechster += n;
    stapelMessen();
}

void TZeilenstrom::stapelMessen()
{
    // Large rows (report cards, documents with pictures) make the next batch smaller.
    qint64 bytes = 0;
    FStapel.seek(-1);
    while (FStapel.next())
        bytes += bytesDerZeile(FStapel);
    FStapel.seek(-1);
    // 256 rows of 64 MB together give 8 * 256 / 64 = 32 rows next; one row of 20 MB gives 0,
    // raised to 1. Small rows let the size grow again.
    if (bytes > 0 && FStapel.size() > 0)
        FStapelGroesse = int(qBound<qint64>(1, kStapelBytes * FStapel.size() / bytes, qint64(kStapelHoechstens)));
}

bool TZeilenstrom::next()
{
    // A loop, since a batch of keys can come back empty while later keys still have rows.
    while (!FStapel.next()) {
        if (FInSchluesselOrdnung ? FEnde : FNaechster >= FSchluessel.size())
            return false;
        stapelLesen();
    }
    return true;
}

QString TZeilenProtokoll::schluss() const
{
    if (FWeitere == 0)
        return QString();
    return QStringLiteral("  (weitere ") + QLocale(QLocale::German, QLocale::Germany).toString(FWeitere) +
           QStringLiteral(" Zeilen nicht einzeln aufgeführt)");
}
