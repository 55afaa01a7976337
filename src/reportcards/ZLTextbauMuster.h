#pragma once
// The sample text-module collection: the file "Mustertextbausteine.zltbs" in the
// program folder when there is one, else the built-in description.

#include <QList>
#include <QString>

struct TZLTextbaustein;
class TZLTextbausteine;

// Registers the built-in text-module data (sample description, list template); the
// program library is static, so they are registered on use.
void InitTextbauResources();

// The sample file in the program folder ("Mustertextbausteine.zltbs", else ".db"); empty when none.
QString MusterTextbausteineDatei();
// The modules of the built-in description, in order.
QList<TZLTextbaustein> MusterTextbausteine();
// Imports the sample collection keeping its collection numbers; the number of modules stored.
int ImportMusterTextbausteine(TZLTextbausteine &store);
