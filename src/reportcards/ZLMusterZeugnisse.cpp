#include "reportcards/ZLMusterZeugnisse.h"

#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QFile>
#include <functional>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kVerbal = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Verbal Klasse 2.kvz");
const QString kHalbjahr = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Halbjahr.kvz");

} // namespace

namespace {

struct TMusterKarte {
    int sid;
    QString schuljahr;
    int halbjahr;
    int stufe;
};

// Runs `anlegen` with the template and the creation data of each card; false when
// the sample archive cannot be read.
bool MusterKartenAnlegen(const QList<TMusterKarte> &karten,
                         const std::function<void(const TMusterKarte &, const TZeugnisAnlegenDaten &, const TZeugnisVorlage &)> &anlegen)
{
    QFile archiv(FindDataResource(QStringLiteral("ZIP_Musterzeugnisse")));
    formats::ZipReader zip;
    if (archiv.fileName().isEmpty() || !archiv.open(QIODevice::ReadOnly) || !zip.openData(archiv.readAll()))
        return false;
    const TZeugnisVorlage verbal(zip.read(kVerbal));
    const TZeugnisVorlage halbjahr(zip.read(kHalbjahr));
    const QString vorlagen = gProg ? gProg->TemplateDir() : QString();
    for (const TMusterKarte &k : karten) {
        TZeugnisAnlegenDaten d;
        d.Schuljahr = k.schuljahr;
        d.Halbjahr = k.halbjahr;
        d.Bundesland = QStringLiteral("NI");
        const bool istVerbal = k.stufe <= 2;
        d.Zeugnisformular = vorlagen + (istVerbal ? kVerbal : kHalbjahr);
        d.ImportNotensammlung = true;
        d.Ausstellungsort = QStringLiteral("Musterstadt");
        d.UnterschriftKL = QStringLiteral("Lehmann");
        anlegen(k, d, istVerbal ? verbal : halbjahr);
    }
    return true;
}

QList<TMusterKarte> MusterKarten(db::Connection &c, const QString &sql)
{
    QList<TMusterKarte> karten;
    db::Rows q = c.query(sql);
    while (q.next())
        karten.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt()});
    return karten;
}

} // namespace

TMusterZeugnisseErgebnis MusterZeugnisseAnlegen(db::Connection &c)
{
    TMusterZeugnisseErgebnis erg;
    const QList<TMusterKarte> karten =
        MusterKarten(c, QStringLiteral("SELECT SchuelerID, Schuljahr, Halbjahr, Stufe FROM Zeugnisse ORDER BY ID"));
    MusterKartenAnlegen(karten, [&](const TMusterKarte &k, const TZeugnisAnlegenDaten &d, const TZeugnisVorlage &v) {
        if (ZeugnisAnlegen(c, d, v, k.sid).Status == TAnlegeStatus::Angelegt)
            ++erg.Angelegt;
        else
            ++erg.Fehler;
    });
    return erg;
}

TMusterZeugnisseErgebnis MusterZeugnisseJeStufe(db::Connection &c)
{
    TMusterZeugnisseErgebnis erg;
    const QList<TMusterKarte> karten = MusterKarten(
        c, QStringLiteral("SELECT MIN(SchuelerID), Schuljahr, Halbjahr, Stufe FROM Zeugnisse GROUP BY Schuljahr, Halbjahr, Stufe "
                          "ORDER BY Schuljahr, Halbjahr, Stufe"));
    MusterKartenAnlegen(karten, [&](const TMusterKarte &k, const TZeugnisAnlegenDaten &d, const TZeugnisVorlage &v) {
        if (ZeugnisAnlegen(c, d, v, k.sid).Status != TAnlegeStatus::Angelegt) {
            ++erg.Fehler;
            return;
        }
        const std::optional<QSqlRecord> karte =
            c.firstRow(QStringLiteral("SELECT Zeugnisdaten, Formular FROM Zeugnisse WHERE SchuelerID = :SID AND "
                                      "Schuljahr = :SJ AND Halbjahr = :HJ"),
                       {{QStringLiteral("SID"), k.sid}, {QStringLiteral("SJ"), k.schuljahr}, {QStringLiteral("HJ"), k.halbjahr}});
        if (!karte) {
            ++erg.Fehler;
            return;
        }
        const int kopiert = c.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten = :D, Formular = :F WHERE Schuljahr = :SJ "
                                                  "AND Halbjahr = :HJ AND Stufe = :ST AND SchuelerID <> :SID"),
                                   {{QStringLiteral("D"), karte->value(0).toByteArray()},
                                    {QStringLiteral("F"), karte->value(1)},
                                    {QStringLiteral("SJ"), k.schuljahr},
                                    {QStringLiteral("HJ"), k.halbjahr},
                                    {QStringLiteral("ST"), k.stufe},
                                    {QStringLiteral("SID"), k.sid}});
        erg.Angelegt += 1 + kopiert;
    });
    return erg;
}
