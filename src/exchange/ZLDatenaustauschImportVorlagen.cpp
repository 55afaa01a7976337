/*
 * Takes form templates and text modules from the exchange file into places outside the school's
 * tables: files in FFormularOrdner and the collection behind gTextbausteine. Both methods return 0
 * when the file lacks their table, and walk all rows once with vorabLesen before the first write.
 * The templates then run in a loop of their own, the text modules through teil, and both end in
 * schluss with the count written and the skip count from before.
 */
#include "exchange/ZLDatenaustauschImportTeil.h"

#include "core/ZLFiles.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/os/PrivateFiles.h"
#include "reportcards/ZLTextbau.h"

#include <QDir>

using namespace austausch;

int TDatenaustauschImport::ImportFormulare()
{
    if (!TableExistsUni(FDatei, QStringLiteral("Formulare")) || FFormularOrdner.isEmpty())
        return 0;
    QDir().mkpath(FFormularOrdner);
    const TAustauschZeilen rows =
        zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM Formulare WHERE Kategorie=:Kategorie"),
               {{QStringLiteral("Kategorie"), QStringLiteral("Eigene Zeugnisformulare")}});
    vorabLesen(rows);
    const int vorher = FUebersprungen;
    int n = 0;
    stufe(QStringLiteral("Eigene Zeugnisformulare"), rows.size());
    // The same course as teil, but without a db::Step, since no row here writes to FSchule. A
    // template that fails is logged and counted, and the loop goes on with the next.
    for (const TAustauschZeile &r : rows) {
        weiter();
        const QString name = text(r, "Name");
        // Only a bare template name: a name from the file must not reach another folder.
        const QString pfad = IstAustauschVorlage(name) ? SafeFilePath(FFormularOrdner, name) : QString();
        if (pfad.isEmpty()) {
            uebersprungen(QStringLiteral("kein Formularname"), QStringLiteral("Formular: ") + name);
            continue;
        }
        os::PrivateFile f(pfad);
        // Only a negative result of write is a failure: an empty Formular writes 0 bytes, is still
        // committed and counts in n.
        if (f.open(QIODevice::WriteOnly) && f.write(wert(r, "Formular").toByteArray()) >= 0 && f.commit()) {
            ++n;
            log(QStringLiteral("Formular: ") + name);
        } else {
            log(QStringLiteral("Fehler Formular ") + name);
            ++FUebersprungen;
        }
    }
    schluss(QStringLiteral("Eigene Zeugnisformulare eingelesen"), n, vorher);
    return n;
}

int TDatenaustauschImport::ImportTextbausteine()
{
    if (!TableExistsUni(FDatei, QStringLiteral("TB")))
        return 0;
    if (!gTextbausteine)
        throw db::Error(db::ErrorCode::General,
                        QStringLiteral("Die Textbausteinsammlung ist nicht geöffnet."));
    const TAustauschZeilen rows = zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM TB"));
    vorabLesen(rows);
    return teil(QStringLiteral("Textbausteine"), rows, QStringLiteral("Textbausteinsammlung eingelesen"),
                [&](const TAustauschZeile &r) {
        const QString kz = text(r, "KZ");
        // Bounded like every part: a code too long for its column leaves the module out,
        // a subject area too long is left out of it.
        db::Params w{{QStringLiteral("KZ"), kz}, {QStringLiteral("Fachbereich"), text(r, "Fachbereich")}};
        // For the log only: a code of 60 characters shows its first 40 and an ellipsis, one of 40
        // stays whole.
        const QString wer = QStringLiteral("Textbaustein ") + (kz.size() > 40 ? kz.left(40) + QStringLiteral("…") : kz);
        if (!begrenzen(QStringLiteral("Textbausteine"), w, {QStringLiteral("KZ")}, wer))
            return false;
        bool uebernommen = true;
        if (!speichern(QStringLiteral("Fehler Textbaustein ") + kz, [&] {
                // The subject area comes from w, not from r, because begrenzen may have taken it
                // out; it is then passed as an empty text.
                uebernommen = gTextbausteine->AddTBString(kz, text(r, "Text"), w.value(QStringLiteral("Fachbereich")).toString(),
                                                          wert(r, "Wertung").toInt());
            }))
            return false;
        // A module another machine changed after it was read here stays as it is there.
        if (!uebernommen) {
            log(QStringLiteral("Am anderen Arbeitsplatz geändert, nicht übernommen: ") +
                gTextbausteine->NichtUebernommen.constLast());
            // Counted here because a false return only keeps teil from raising n.
            ++FUebersprungen;
        }
        return uebernommen;
    });
}
