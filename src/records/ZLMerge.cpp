/*
 * Splits a field name and lets the source of its scope supply the text. The three records are
 * asked first, then the table filled by RegisterMergeBereich, so a source registered as "schule"
 * is never reached.
 */
#include "records/ZLMerge.h"

#include "records/ZLWPT.h"

#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"

#include <QHash>

namespace {
// Built on first use, so other units may register even during static initialisation.
QHash<QString, MergeBereichQuelle> &weitereBereiche()
{
    static QHash<QString, MergeBereichQuelle> bereiche;
    return bereiche;
}
} // namespace

QString MergeFieldText(const QString &feldname, const QString &oldText, const QString &aCR)
{
    const TZLFieldName name = SplitFieldName(feldname);
    const QString bereich = name.Scope.toLower();
    if (bereich == QLatin1String("schueler"))
        return gSchueler ? gSchueler->GetFieldText(name.Data, oldText, aCR) : oldText;
    if (bereich == QLatin1String("schule"))
        return gSchule ? gSchule->GetFieldText(name.Data, oldText, aCR) : oldText;
    if (bereich == QLatin1String("zeugnis"))
        return gZeugnis ? gZeugnis->GetFieldText(name.Data, oldText, aCR) : oldText;
    // An unknown scope yields a null pointer and falls through to oldText.
    if (MergeBereichQuelle quelle = weitereBereiche().value(bereich))
        return quelle(name.Data, oldText, aCR);
    return oldText;
}

// Registering a scope again replaces its source; nullptr removes it.
void RegisterMergeBereich(const QString &bereich, MergeBereichQuelle quelle)
{
    if (quelle)
        weitereBereiche().insert(bereich.toLower(), quelle);
    else
        weitereBereiche().remove(bereich.toLower());
}
