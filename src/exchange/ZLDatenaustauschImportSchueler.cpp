#include "exchange/ZLDatenaustauschImportTeil.h"

#include "core/DataRecords.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "records/ZLSchuleHelpers.h"

#include <QSqlRecord>

using namespace austausch;

namespace {

// What a file leaves empty never erases what a known pupil has: empty texts,
// missing dates and numbers (files write no number as 0: zahlen names the number
// columns), and the flags the check filled in.
void ohneLeereWerte(db::Params &w, const QStringList &ausDatei, const QStringList &zahlen)
{
    for (auto it = w.begin(); it != w.end();) {
        const QVariant &v = it.value();
        const bool leer = v.isNull() ||
                          (!ausDatei.contains(it.key()) && v.typeId() == QMetaType::Bool && !v.toBool()) ||
                          (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) ||
                          (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty()) ||
                          (zahlen.contains(it.key()) && v.toInt() <= 0);
        it = leer ? w.erase(it) : std::next(it);
    }
}

} // namespace

int TDatenaustauschImport::ImportSchueler(int mode)
{
    if (!TableExistsUni(FDatei, QStringLiteral("Schueler")))
        return 0;
    static const TDateiSpalte gleich[] = {{"Name", "TEXT"},
                                          {"Vorname", "TEXT"},
                                          {"Rufname", "TEXT"},
                                          {"Geschlecht", "TEXT"},
                                          {"Geburtsdatum", "DATE"},
                                          {"Geburtsort", "TEXT"},
                                          {"Religion", "TEXT"},
                                          {"Staat", "TEXT"},
                                          {"Staat2", "TEXT"},
                                          {"Schulform", "TEXT"},
                                          {"Stufe", "INTEGER"},
                                          {"Klasse", "TEXT"},
                                          {"Strasse", "TEXT"},
                                          {"PLZ", "TEXT"},
                                          {"Ort", "TEXT"},
                                          {"Ortsteil", "TEXT"},
                                          {"Telefon", "TEXT"},
                                          {"Telefon2", "TEXT"},
                                          {"Telefon3", "TEXT"},
                                          {"Fax", "TEXT"},
                                          {"EMail", "TEXT"},
                                          {"EB1Kategorie", "TEXT"},
                                          {"EB1Anrede", "TEXT"},
                                          {"EB1Vorname", "TEXT"},
                                          {"EB1Name", "TEXT"},
                                          {"EB1Strasse", "TEXT"},
                                          {"EB1Ort", "TEXT"},
                                          {"EB1Telefon", "TEXT"},
                                          {"EB1Fax", "TEXT"},
                                          {"EB1EMail", "TEXT"},
                                          {"EB2Kategorie", "TEXT"},
                                          {"EB2Anrede", "TEXT"},
                                          {"EB2Vorname", "TEXT"},
                                          {"EB2Name", "TEXT"},
                                          {"EB2Strasse", "TEXT"},
                                          {"EB2Ort", "TEXT"},
                                          {"EB2Telefon", "TEXT"},
                                          {"EB2Fax", "TEXT"},
                                          {"EB2EMail", "TEXT"},
                                          {"Einschuldatum", "DATE"},
                                          {"Zugangdatum", "DATE"},
                                          {"Zugangschule", "TEXT"},
                                          {"Abgangdatum", "DATE"},
                                          {"Abgangschule", "TEXT"},
                                          {"Gruppe", "TEXT"},
                                          {"Klassenlehrer", "TEXT"},
                                          {"Betreuer", "TEXT"},
                                          {"Profil", "TEXT"},
                                          {"ProfilNr", "INTEGER"},
                                          {"Abschluss", "TEXT"},
                                          {"Ausbildungsberuf", "TEXT"},
                                          {"Ausbildungsbetrieb", "TEXT"},
                                          {"Muttersprache", "TEXT"},
                                          {"Fremdsprachen", "TEXT"},
                                          {"Religionsunterricht", "TEXT"},
                                          {"WPF", "TEXT"},
                                          {"WF", "TEXT"},
                                          {"AG", "TEXT"},
                                          {"FU", "TEXT"},
                                          {"Ganztagsangebote", "TEXT"},
                                          {"KursDE", "TEXT"},
                                          {"KursMA", "TEXT"},
                                          {"KursFS1", "TEXT"},
                                          {"KursFS2", "TEXT"},
                                          {"KursNW", "TEXT"},
                                          {"Bild", "BLOB"},
                                          {"NV", "BOOLEAN"},
                                          {"MIK", "BOOLEAN"},
                                          {"MHBG", "BOOLEAN"},
                                          {"Schulempfehlung", "TEXT"},
                                          {"SchulempfehlungSchule", "TEXT"},
                                          {"SchulempfehlungDatum", "DATE"},
                                          {"SchulempfehlungSJ", "TEXT"},
                                          // file column, type, local column
                                          {"Bemerkung", "BLOB", "Zusatzbemerkungen"},
                                          {"SchulempfehlungText", "BLOB", "SchulempfehlungBericht"}};

    QStringList gelesen{QStringLiteral("SNR")};
    QStringList zahlen{QStringLiteral("SNR")};
    for (const TDateiSpalte &s : gleich) {
        gelesen << QLatin1String(s.lokal ? s.lokal : s.datei);
        if (qstrcmp(s.typ, "INTEGER") == 0)
            zahlen << QLatin1String(s.lokal ? s.lokal : s.datei);
    }
    const TAustauschZeilen rows = zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM Schueler"));
    const int n = teil(QStringLiteral("Schülerdaten"), rows, QStringLiteral("Schülerdaten eingelesen"),
                       [&](const TAustauschZeile &r) {
        const QString zeile = QStringLiteral("Schülerdaten: ") + text(r, "Name") + QStringLiteral(", ") +
                              text(r, "Vorname") + QLatin1Char(' ') + datumText(wert(r, "Geburtsdatum"));
        // A name longer than the school's column holds is refused before any
        // lookup weighs it against every pupil.
        if (!namePasst(r)) {
            db::Params namen{{QStringLiteral("Name"), text(r, "Name").trimmed()},
                             {QStringLiteral("Vorname"), text(r, "Vorname").trimmed()}};
            return begrenzen(QStringLiteral("Schueler"), namen, {QStringLiteral("Name"), QStringLiteral("Vorname")},
                             zeile);
        }
        const TSchuelerIdentitaet wer = identitaet(r, true);
        if (const QString v = FDateiSchueler.value(wert(r, "ID").toLongLong()).Verschieden; !v.isEmpty())
            return uebersprungen(v, zeile);
        const TSchuelerHinweise h = hinweise(r);
        const TSchuelerHerkunft woher = herkunft(r);
        const TSchuelerTreffer t = suchen(wer, h, woher);
        // A namesake with another birth date is another child: the master row,
        // with its own birth date, makes a pupil of its own.
        const QString mitKlasse =
            zeile.trimmed() + (h.Klasse.isEmpty() ? QString() : QStringLiteral(" – Klasse ") + h.Klasse);
        if (t.art == TSchuelerTreffer::Unsicher)
            return uebersprungen(t.Grund, mitKlasse);
        const int id = t.gefunden() ? t.ID : -1;
        if (id >= 0 && mode != 1)
            return uebersprungen(QStringLiteral("Schüler vorhanden"), zeile);
        // Overwriting a pupil's master data needs more than a name: a namesake
        // would get another child's class, address and guardians.
        if (id >= 0 && !wer.Geburtsdatum.isValid() && !t.PerHerkunft)
            return uebersprungen(QStringLiteral("Schüler nicht eindeutig: Geburtsdatum fehlt, vorhandener Schüler wird "
                                                "nicht überschrieben"),
                                 mitKlasse);
        if (text(r, "Name").trimmed().isEmpty() || text(r, "Vorname").trimmed().isEmpty())
            return uebersprungen(QStringLiteral("ohne Namen"), zeile);
        db::Params w;
        if (id < 0) {
            DBVorgabedatenSchueler(w, TSchuelerVorgaben{});
            // The pupil keeps the GUID he left his school with, so that a file
            // written here finds him there again when it goes back.
            if (!woher.GUID.isEmpty() && !zuordnung().GuidVorhanden(woher.GUID))
                w.insert(QStringLiteral("GUID"), woher.GUID);
        }
        w.insert(QStringLiteral("SNR"), nummer(wert(r, "SNR")));
        spaltenWerte(w, r, gleich);
        const QStringList ausDatei = w.keys();
        DBDatencheckSchueler(w);
        SchuelerMailTrimmen(w);
        if (id >= 0)
            ohneLeereWerte(w, ausDatei, zahlen);
        // Before anything is written: the same on every engine.
        if (!begrenzen(QStringLiteral("Schueler"), w, {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("GUID")},
                       zeile))
            return false;
        // The pupil as found: the file's values go over these, and only where they
        // differ, so that what another machine saves meanwhile is not written over.
        // The columns are named, the same for every pupil, so that the statement is
        // kept prepared.
        std::optional<QSqlRecord> alt;
        if (id >= 0) {
            QStringList spalten = gelesen;
            for (auto it = w.cbegin(); it != w.cend(); ++it)
                if (!spalten.contains(it.key()))
                    spalten << it.key();
            alt = FSchule.firstRow(QStringLiteral("SELECT MLock, ") + spalten.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM Schueler WHERE ID=:ID"),
                                   {{QStringLiteral("ID"), id}});
            if (!alt)
                return uebersprungen(QStringLiteral("Schüler inzwischen an einem anderen Arbeitsplatz gelöscht – "
                                                    "nicht wieder angelegt"),
                                     zeile);
            // A locked pupil's entry is not changed by any file.
            if (alt->value(QStringLiteral("MLock")).toBool())
                return uebersprungen(QStringLiteral("Schüler gesperrt"), zeile);
        }
        if (id >= 0 && NachDemLesen())
            NachDemLesen()(QStringLiteral("Schueler"));
        // Found by his GUID under another name or birth date: which of the two
        // is right only a person can tell, so his master data stays as it is.
        if (t.Hier)
            return uebersprungen(QStringLiteral("Schüler hier unter anderem Namen oder Geburtsdatum, Schülerdaten "
                                                "nicht überschrieben"),
                                 mitKlasse);
        db::Params hier;
        if (alt)
            for (auto it = w.cbegin(); it != w.cend(); ++it)
                hier.insert(it.key(), alt->value(it.key()));
        // A file of another year keeps the class of its year; a leaver here stays
        // one whatever year the file is of: no file puts him back into a class.
        const QString gelassen =
            !alt ? QString()
            : dateiJahr() > 0 && dateiJahr() != SchuljahrToJahr(FSchuljahr) ? JahresdatenLassen(w, hier, dateiJahr())
                                                                            : AbgaengerKlasseLassen(w, *alt);
        qint64 neueID = id;
        if (!ueberGelesen(QStringLiteral("Schueler"), id, hier, w, zeile, &neueID))
            return false;
        if (!gelassen.isEmpty())
            log(QStringLiteral("Hinweis: ") + zeile + QStringLiteral(" – ") + gelassen);
        if (id < 0) // the same pupil twice in the file stays one
            zuordnung().Neu(int(neueID), wer, h, w.value(QStringLiteral("GUID")).toString());
        return true;
    });
    FTreffer.clear(); // pupils were added
    for (TDateiSchueler &d : FDateiSchueler)
        d.Treffer.clear();
    return n;
}
