#pragma once
// Routes a merge field to the record of its scope. A field is named
// data + "@" + scope ("Name@schueler"); the older form scope + "." + data
// ("schueler.Name") is read too (SplitFieldName); scopes match in any letter
// case. A name no record knows keeps its old text.

#include <QString>

struct ZLMergeFeldname {
    QString daten;
    QString bereich; // lower-cased scope; empty when the name has none
};

ZLMergeFeldname SplitMergeFeldname(const QString &feldname);

// The text a merge field gets from the records (gSchule, gSchueler, gZeugnis,
// and the scopes other units register); oldText for anything unknown.
QString MergeFieldText(const QString &feldname, const QString &oldText,
                       const QString &aCR = QStringLiteral("\n"));

// Scopes answered outside the records ("brief", "laufbahnempfehlung").
using MergeBereichQuelle = QString (*)(const QString &daten, const QString &oldText, const QString &aCR);
void RegisterMergeBereich(const QString &bereich, MergeBereichQuelle quelle);
