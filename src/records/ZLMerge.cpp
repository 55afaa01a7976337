#include "records/ZLMerge.h"

#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"

#include <QHash>

namespace {
QHash<QString, MergeBereichQuelle> &weitereBereiche()
{
    static QHash<QString, MergeBereichQuelle> bereiche;
    return bereiche;
}
} // namespace

ZLMergeFeldname SplitMergeFeldname(const QString &feldname)
{
    const int at = feldname.indexOf(QLatin1Char('@'));
    if (at >= 0)
        return {feldname.left(at), feldname.mid(at + 1).toLower()};
    const int punkt = feldname.indexOf(QLatin1Char('.'));
    if (punkt >= 0)
        return {feldname.mid(punkt + 1), feldname.left(punkt).toLower()};
    return {feldname, QString()};
}

QString MergeFieldText(const QString &feldname, const QString &oldText, const QString &aCR)
{
    const ZLMergeFeldname name = SplitMergeFeldname(feldname);
    if (name.bereich == QLatin1String("schueler"))
        return gSchueler ? gSchueler->GetFieldText(name.daten, oldText, aCR) : oldText;
    if (name.bereich == QLatin1String("schule"))
        return gSchule ? gSchule->GetFieldText(name.daten, oldText, aCR) : oldText;
    if (name.bereich == QLatin1String("zeugnis"))
        return gZeugnis ? gZeugnis->GetFieldText(name.daten, oldText, aCR) : oldText;
    if (MergeBereichQuelle quelle = weitereBereiche().value(name.bereich))
        return quelle(name.daten, oldText, aCR);
    return oldText;
}

void RegisterMergeBereich(const QString &bereich, MergeBereichQuelle quelle)
{
    if (quelle)
        weitereBereiche().insert(bereich.toLower(), quelle);
    else
        weitereBereiche().remove(bereich.toLower());
}
