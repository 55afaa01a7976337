#include "reportcards/ZLMusterZeugnisse.h"

#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QFile>
#include <QSqlQuery>

namespace {

const QString kVerbal = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Verbal Klasse 2.kvz");
const QString kHalbjahr = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Halbjahr.kvz");

} // namespace

TMusterZeugnisseErgebnis MusterZeugnisseAnlegen(db::Connection &c)
{
    TMusterZeugnisseErgebnis erg;
    QFile archiv(FindDataResource(QStringLiteral("ZIP_Musterzeugnisse")));
    formats::ZipReader zip;
    if (archiv.fileName().isEmpty() || !archiv.open(QIODevice::ReadOnly) || !zip.openData(archiv.readAll()))
        return erg;
    const TZeugnisVorlage verbal(zip.read(kVerbal));
    const TZeugnisVorlage halbjahr(zip.read(kHalbjahr));

    struct Karte {
        int sid;
        QString schuljahr;
        int halbjahr;
        int stufe;
    };
    QList<Karte> karten;
    {
        QSqlQuery q = c.query(QStringLiteral("SELECT SchuelerID, Schuljahr, Halbjahr, Stufe FROM Zeugnisse ORDER BY ID"));
        while (q.next())
            karten.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt()});
    }
    const QString vorlagen = gProg ? gProg->TemplateDir() : QString();
    for (const Karte &k : std::as_const(karten)) {
        TZeugnisAnlegenDaten d;
        d.Schuljahr = k.schuljahr;
        d.Halbjahr = k.halbjahr;
        d.Bundesland = QStringLiteral("NI");
        const bool istVerbal = k.stufe <= 2;
        d.Zeugnisformular = vorlagen + (istVerbal ? kVerbal : kHalbjahr);
        d.ImportNotensammlung = true;
        d.Ausstellungsort = QStringLiteral("Musterstadt");
        d.UnterschriftKL = QStringLiteral("Lehmann");
        const TAnlegeErgebnis e = ZeugnisAnlegen(c, d, istVerbal ? verbal : halbjahr, k.sid);
        if (e.Status == TAnlegeStatus::Angelegt)
            ++erg.Angelegt;
        else
            ++erg.Fehler;
    }
    return erg;
}
