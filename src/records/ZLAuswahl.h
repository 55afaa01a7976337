#pragma once
// Access to the selection lists (code -> label) that the records print.
// The settings store answers while a database is open; without one a code
// stands for itself, as the store does for a code it does not know.

#include <QString>
#include <QStringList>

class ZLAuswahlQuelle {
public:
    virtual ~ZLAuswahlQuelle() = default;
    // Label of a code; the code itself when the list has no such code.
    virtual QString bezeichnung(const QString &liste, const QString &code) const = 0;
    // Code of a label; empty when the list has no such label.
    virtual QString nameFromBezeichnung(const QString &liste, const QString &bezeichnung) const = 0;
    // The codes of a list in their order.
    virtual QStringList codes(const QString &liste) const = 0;
};

// Installs another source of the selection lists (not owned); nullptr: the
// settings store of the open database.
void SetAuswahlQuelle(const ZLAuswahlQuelle *quelle);
const ZLAuswahlQuelle *AuswahlQuelle();

QString GetBezeichnungFromName(const QString &liste, const QString &code);
QString GetNameFromBezeichnung(const QString &liste, const QString &bezeichnung);
QStringList AuswahlCodes(const QString &liste);
