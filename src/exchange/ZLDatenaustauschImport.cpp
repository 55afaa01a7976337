#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLDatenaustauschImportTeil.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLImportStaging.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "platform/os/KillPoint.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <optional>

TAustauschZeile::Spalten::Spalten(const QSqlRecord &namen) : FNamen(namen) {}

int TAustauschZeile::Spalten::index(const char *spalte) const
{
    // Keyed by the name's address: the code asks by literals, a few per table.
    const auto it = FPositionen.constFind(spalte);
    if (it != FPositionen.constEnd())
        return *it;
    const int i = FNamen.indexOf(QLatin1String(spalte));
    FPositionen.insert(spalte, i);
    return i;
}

QVariant TAustauschZeile::wert(const char *spalte) const
{
    const int i = FSpalten->index(spalte);
    return i >= 0 && i < FWerte.size() ? FWerte.at(i) : QVariant();
}

namespace austausch {

QString text(const TAustauschZeile &r, const char *spalte)
{
    return r.wert(spalte).toString();
}

QVariant wert(const TAustauschZeile &r, const char *spalte)
{
    return r.wert(spalte);
}

QString textWert(const QVariant &v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

QString datumText(const QVariant &v)
{
    const QDate d = AustauschDatum(v);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QVariant lokal(const QVariant &v, const char *typ)
{
    return AustauschWert(v, QLatin1String(typ));
}

int nummer(const QVariant &v)
{
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : -1;
}

QString anderswoNichtGeschrieben(const TSatzErgebnis &e)
{
    switch (e.status) {
    case TSatzSchreiben::Geaendert:
        return QStringLiteral("inzwischen an einem anderen Arbeitsplatz geändert") +
               (e.Spalten.isEmpty() ? QString() : QStringLiteral(" (") + e.Spalten.join(QStringLiteral(", ")) + QLatin1Char(')')) +
               QStringLiteral(" – nicht überschrieben");
    case TSatzSchreiben::Gesperrt:
        return QStringLiteral("inzwischen an einem anderen Arbeitsplatz gesperrt – nicht geändert");
    default:
        return QStringLiteral("inzwischen an einem anderen Arbeitsplatz gelöscht – nicht wieder angelegt");
    }
}

TAustauschZeilen::Machen zeilenMacher()
{
    auto spalten = std::make_shared<std::shared_ptr<const TAustauschZeile::Spalten>>();
    return [spalten](const db::Rows &r) {
        if (!*spalten) {
            QSqlRecord namen = r.record();
            namen.clearValues();
            *spalten = std::make_shared<const TAustauschZeile::Spalten>(namen);
        }
        QVariantList werte;
        werte.reserve(r.columnCount());
        for (int i = 0; i < r.columnCount(); ++i)
            werte << r.value(i);
        return TAustauschZeile(*spalten, std::move(werte));
    };
}

TAustauschZeilen zeilen(QSet<QString> &geprueft, db::Connection &c, const QString &sql, const db::Params &p)
{
    const qsizetype von = sql.indexOf(QLatin1String(" FROM "));
    pruefen(geprueft, c, sql.mid(von + 6).section(QLatin1Char(' '), 0, 0));
    // The file is an SQLite database: its row numbers tell rows apart, also in a
    // table of another program that has no ID.
    return TAustauschZeilen(std::make_unique<TZeilenstrom>(c, sql, p, QStringLiteral("rowid")), zeilenMacher());
}

void vorabLesen(const TAustauschZeilen &rows)
{
    for ([[maybe_unused]] const TAustauschZeile &r : rows) {
    }
}

void spaltenWerte(db::Params &w, const TAustauschZeile &r, std::span<const TDateiSpalte> spalten,
                  bool ohneLeere)
{
    for (const TDateiSpalte &s : spalten) {
        if (!r.hat(s.datei))
            continue;
        const QVariant v = r.wert(s.datei);
        if (!(ohneLeere && v.isNull()))
            w.insert(QLatin1String(s.lokal ? s.lokal : s.datei), lokal(v, s.typ));
    }
}

} // namespace austausch

namespace {

// Thrown from a row loop when the user stopped the read.
struct TAbbruch {};

} // namespace

using namespace austausch;

TDatenaustauschImport::TDatenaustauschImport(db::Connection &schule, db::Connection &datei)
    : FSchule(schule), FDatei(datei)
{
    if (gSchule) {
        FSchuljahr = gSchule->Schuljahr;
        FHJ = gSchule->Halbjahr;
    }
    if (gProg)
        FFormularOrdner = gProg->TemplateDir() + QStringLiteral("Eigene Zeugnisformulare");
}

void TDatenaustauschImport::log(const QString &text)
{
    // A line quotes texts of the file, which may be far longer than any column
    // holds: the log names such a text by its start, never shows it whole.
    constexpr int Zeichen = 500;
    const QString zeile = text.size() > Zeichen ? text.left(Zeichen) + QStringLiteral("…") : text;
    Protokoll << zeile;
    if (OnLog)
        OnLog(zeile);
}

void TDatenaustauschImport::stufe(const QString &text, qsizetype zeilen)
{
    FZeilen.neu();
    FJeSchueler.clear();
    FJeEintrag.clear();
    // A part given up lets go of the pupils it held: the next holds them again.
    FGehalten.clear();
    if (FFortschritt)
        FFortschritt->Stufe(text + QStringLiteral(" einlesen"), zeilen);
}

void TDatenaustauschImport::weiter()
{
    if (FFortschritt && !FFortschritt->Schritt())
        throw TAbbruch{};
}

void TDatenaustauschImport::schuldatenNeuLaden()
{
    try {
        if (dmData && &dmData->DB() == &FSchule)
            LoadSchuldaten();
    } catch (const db::Error &) {
        // the school record shows the new values after the next start
    }
}

TSchuelerZuordnung &TDatenaustauschImport::zuordnung()
{
    if (!FZuordnung)
        FZuordnung = std::make_unique<TSchuelerZuordnung>(FSchule);
    return *FZuordnung;
}

QString TDatenaustauschImport::einmal(const QString &text)
{
    return *FTexte.insert(text);
}

void TDatenaustauschImport::teilen(QString &text, const QString &gehalten)
{
    if (text == gehalten)
        text = gehalten;
}

TSchuelerIdentitaet TDatenaustauschImport::identitaet(const TAustauschZeile &zeile, bool sexUndOrt)
{
    const bool s = zeile.hat("SNAME");
    TSchuelerIdentitaet kopie = SchuelerIdentitaetAus(
        zeile.wert(s ? "SNAME" : "Name"), zeile.wert(s ? "SVORNAME" : "Vorname"),
        sexUndOrt ? zeile.wert(s ? "SGESCHLECHT" : "Geschlecht") : QVariant(),
        sexUndOrt ? zeile.wert(s ? "SGEBORT" : "Geburtsort") : QVariant(), zeile.wert(s ? "SGEBDATUM" : "Geburtsdatum"));
    dateiSchuelerLesen();
    if (!s) {
        // A pupil row read again: the texts already held for him serve where they
        // are the same, so that what the read keeps of him is held once.
        if (const auto it = FDateiSchueler.constFind(wert(zeile, "ID").toLongLong()); it != FDateiSchueler.constEnd()) {
            teilen(kopie.Name, it->Wer.Name);
            teilen(kopie.Vorname, it->Wer.Vorname);
            teilen(kopie.Geschlecht, it->Wer.Geschlecht);
            teilen(kopie.Geburtsort, it->Wer.Geburtsort);
        }
        return kopie;
    }
    // The file's own pupil row names the pupil; the row's copy (often without the
    // birth date) only fills what that row lacks.
    const QVariant sid = wert(zeile, "SID");
    auto it = sid.isNull() ? FDateiSchueler.constEnd() : FDateiSchueler.constFind(sid.toLongLong());
    if (it == FDateiSchueler.constEnd())
        return kopie;
    TSchuelerIdentitaet w = it->Wer;
    if (!sexUndOrt)
        w.Geschlecht = w.Geburtsort = QString();
    w.Ergaenzen(kopie);
    return w;
}

void TDatenaustauschImport::dateiSchuelerLesen()
{
    if (FDateiSchuelerGelesen)
        return;
    FDateiSchuelerGelesen = true;
    if (TableExistsUni(FDatei, QStringLiteral("Schueler")))
        for (const TAustauschZeile &r : zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM Schueler"))) {
            TDateiSchueler &d = FDateiSchueler[wert(r, "ID").toLongLong()];
            d.Wer = SchuelerIdentitaetAus(r.wert("Name"), r.wert("Vorname"), r.wert("Geschlecht"), r.wert("Geburtsort"),
                                          r.wert("Geburtsdatum"));
            d.Wer.Rufname = text(r, "Rufname").trimmed();
            d.Wer.Geschlecht = einmal(d.Wer.Geschlecht);
            d.Wer.Geburtsort = einmal(d.Wer.Geburtsort);
            d.Hinweise = hinweise(r);
            d.Hinweise.Klasse = einmal(d.Hinweise.Klasse);
            d.HinweiseDa = true;
            d.GUID = text(r, "GUID").trimmed();
        }
    // The GUIDs the writer had learned only help to find a pupil: a part of
    // the file that cannot be read is said where that part is read.
    try {
        if (TableExistsUni(FDatei, QStringLiteral("Einstellungen")))
            for (const TAustauschZeile &r :
                 zeilen(FGeprueft, FDatei,
                        QStringLiteral("SELECT VI, VTXT FROM Einstellungen WHERE UPPER(Kategorie)='DATEI' AND Name LIKE :N"),
                        {{QStringLiteral("N"), AustauschGelernteGuidsName() + QStringLiteral(" %")}})) {
                const qint64 id = wert(r, "VI").toLongLong();
                TDateiSchueler &d = FDateiSchueler[id];
                int uebrig = 0;
                d.Gelernt = GelernteGuidsHierZuerst(text(r, "VTXT"), zuordnung(), &uebrig);
                if (uebrig > 0)
                    log(QStringLiteral("Hinweis: ") +
                        (d.Wer.Name.isEmpty() ? QStringLiteral("Schüler %1 der Datei").arg(id) : d.Wer.Text()) +
                        QStringLiteral(" – %1 von %2 Kennungen aus anderen Datenbanken nicht gelesen (gelesen: %3, "
                                       "die hier bekannten zuerst)")
                            .arg(uebrig)
                            .arg(uebrig + d.Gelernt.size())
                            .arg(d.Gelernt.size()));
            }
    } catch (const db::Error &) {
        for (TDateiSchueler &d : FDateiSchueler)
            d.Gelernt.clear();
    }
    // Without the pupil part, a card of the current half-year still tells the
    // class of its pupil, also for the grade rows of the same SID.
    if (TableExistsUni(FDatei, QStringLiteral("Zeugnisse")))
        for (const TAustauschZeile &r : zeilen(FGeprueft, FDatei, QStringLiteral("SELECT SID, Klasse, Stufe FROM Zeugnisse"
                                                                 " WHERE SID IS NOT NULL AND SJ=:SJ AND HJ=:HJ"),
                                          {{QStringLiteral("SJ"), SchuljahrToJahr(FSchuljahr)},
                                           {QStringLiteral("HJ"), FHJ}}))
            if (TDateiSchueler &d = FDateiSchueler[wert(r, "SID").toLongLong()]; !d.HinweiseDa) {
                d.Hinweise = TSchuelerHinweise{einmal(text(r, "Klasse").trimmed()), wert(r, "Stufe").toInt(), 0};
                d.HinweiseDa = true;
            }
    // A number of the file names one child: where its rows (the pupil row and
    // the copies the rows of the other parts carry) name two, none of them is
    // taken, and both are named.
    QHash<qint64, TSchuelerIdentitaet> erste;
    for (const char *teil : {"Schueler", "Zeugnisse", "Notensammlung", "Fehlzeiten", "Dokumente"}) {
        const QString tabelle = QLatin1String(teil);
        if (!TableExistsUni(FDatei, tabelle))
            continue;
        const bool schueler = tabelle == QLatin1String("Schueler");
        try {
            for (const TAustauschZeile &r :
                 zeilen(FGeprueft, FDatei,
                        schueler ? QStringLiteral("SELECT ID AS SID, Name AS SNAME, Vorname AS SVORNAME, Geburtsdatum "
                                                  "AS SGEBDATUM FROM Schueler WHERE ID IS NOT NULL")
                                 : QStringLiteral("SELECT SID, SNAME, SVORNAME, SGEBDATUM FROM %1 WHERE SID "
                                                  "IS NOT NULL")
                                       .arg(tabelle))) {
                const qint64 sid = wert(r, "SID").toLongLong();
                const TSchuelerIdentitaet wer =
                    SchuelerIdentitaetAus(r.wert("SNAME"), r.wert("SVORNAME"), {}, {}, r.wert("SGEBDATUM"));
                if (wer.Name.isEmpty() && wer.Vorname.isEmpty())
                    continue;
                const auto e = erste.find(sid);
                if (e == erste.end()) {
                    erste.insert(sid, wer);
                    continue;
                }
                TDateiSchueler &d = FDateiSchueler[sid];
                if (d.Verschieden.isEmpty() && AndereKinder(*e, {}, wer, {}))
                    d.Verschieden = AndereKinderText(sid, *e, wer);
                else
                    e->Ergaenzen(wer); // a birth date one copy lacks
            }
        } catch (const db::Error &) {
            // an older file without these columns: its rows are looked up one by one
        }
    }
    // Every pupil of the file before any row is written: two that come to one
    // pupil here are both refused. Without the pupil part, the copies his rows
    // carry (cards, grades, absences) say who he is.
    QList<TSchuelerZuordnung::TDateiZeile> alle;
    for (auto it = FDateiSchueler.cbegin(); it != FDateiSchueler.cend(); ++it)
        if (!it->Wer.Name.isEmpty() && !it->Wer.Vorname.isEmpty() && it->Verschieden.isEmpty())
            alle.append({it->Wer, it->Hinweise, {it.key(), it->GUID, eigeneDatei(), it->Gelernt}});
    if (alle.isEmpty()) {
        QList<qint64> nummern = erste.keys();
        std::sort(nummern.begin(), nummern.end());
        for (const qint64 sid : std::as_const(nummern)) {
            const TDateiSchueler &d = FDateiSchueler[sid];
            if (d.Verschieden.isEmpty())
                alle.append({erste.value(sid), d.Hinweise, {sid, d.GUID, eigeneDatei(), d.Gelernt}});
        }
    }
    zuordnung().DateiLesen(alle);
}

int TDatenaustauschImport::dateiJahr()
{
    if (!FDateiJahr) {
        try {
            FDateiJahr = AustauschDateiSchuljahr(FDatei);
        } catch (const db::Error &) {
            FDateiJahr = 0; // the file says no year: its classes count as this year's
        }
    }
    return *FDateiJahr;
}

TSchuelerHinweise TDatenaustauschImport::hinweise(const TAustauschZeile &zeile)
{
    TSchuelerHinweise h;
    h.SNR = std::max(0, nummer(wert(zeile, "SNR")));
    if (!zeile.hat("SNAME")) { // a pupil row
        h.Klasse = text(zeile, "Klasse").trimmed();
        h.Stufe = wert(zeile, "Stufe").toInt();
        return h;
    }
    dateiSchuelerLesen();
    const QVariant sid = wert(zeile, "SID");
    if (auto it = sid.isNull() ? FDateiSchueler.constEnd() : FDateiSchueler.constFind(sid.toLongLong());
        it != FDateiSchueler.constEnd() && it->HinweiseDa) {
        if (h.SNR <= 0)
            h.SNR = it->Hinweise.SNR;
        h.Klasse = it->Hinweise.Klasse;
        h.Stufe = it->Hinweise.Stufe;
    }
    return h;
}

bool TDatenaustauschImport::eigeneDatei()
{
    if (!FEigeneDatei) {
        // Written by this database or a copy of it (its identity, not its name:
        // a teacher's own database is often named like the school's).
        QString datei;
        try {
            datei = AustauschDateiKennung(FDatei);
        } catch (const db::Error &) {
            // file info unreadable: the file names no writer, its parts are read all the same
        }
        FEigeneDatei = !datei.isEmpty() &&
                       datei.compare(DatenbankKennung(FSchule, false), Qt::CaseInsensitive) == 0;
    }
    return *FEigeneDatei;
}

TSchuelerHerkunft TDatenaustauschImport::herkunft(const TAustauschZeile &zeile)
{
    // The writer's pupil ID and the pupil's GUID; the lookup decides what the
    // ID is worth (another database's numbers name other children here).
    dateiSchuelerLesen();
    const auto gelernt = [&](qint64 id) {
        const auto it = FDateiSchueler.constFind(id);
        return it == FDateiSchueler.constEnd() ? QStringList() : it->Gelernt;
    };
    if (!zeile.hat("SNAME")) { // a pupil row
        const qint64 id = wert(zeile, "ID").toLongLong();
        QString guid = text(zeile, "GUID").trimmed();
        if (const auto d = FDateiSchueler.constFind(id); d != FDateiSchueler.constEnd())
            teilen(guid, d->GUID);
        return {id, guid, eigeneDatei(), gelernt(id)};
    }
    const QVariant sid = wert(zeile, "SID");
    if (sid.isNull())
        return {};
    const auto d = FDateiSchueler.constFind(sid.toLongLong());
    return {sid.toLongLong(), d == FDateiSchueler.constEnd() ? QString() : d->GUID, eigeneDatei(), gelernt(sid.toLongLong())};
}

TSchuelerTreffer TDatenaustauschImport::suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &h,
                                               const TSchuelerHerkunft &herkunft)
{
    // A file this school wrote comes back to the pupil it left with, also when
    // his name was corrected here while the file was out.
    const TSchuelerTreffer t = zuordnung().Suchen(wer, h, herkunft);
    // Found here for another database's file: from now on both name him alike.
    zuordnung().GuidUebernehmen(FSchule, t, herkunft);
    if (t.gefunden() && (t.Hier || t.Abgaenger) && !FHier.contains(t.ID)) {
        FHier.insert(t.ID, t.Hier.value_or(wer));
        log(t.HinweisText(wer));
    }
    return t;
}

int TDatenaustauschImport::schueler(const TAustauschZeile &zeile, const QString &logZeile, bool sexUndOrt,
                                    bool noten)
{
    const int id = schuelerSuchen(zeile, logZeile, sexUndOrt, noten);
    return id < 0 || gehalten(id, logZeile) ? id : -1;
}

bool TDatenaustauschImport::gehalten(int sid, const QString &logZeile)
{
    // Rows go under a pupil only while he is here: held from his first row of a
    // part to the end of the read, he stays until the read is kept (another
    // machine may still change or lock him). One deleted since he was found is
    // named at each row of his, and nothing is written for him.
    auto da = FGehalten.constFind(sid);
    if (da == FGehalten.constEnd()) {
        if (NachDemLesen())
            NachDemLesen()(QStringLiteral("Schueler gefunden"));
        da = FGehalten.insert(sid, SchuelerHalten(FSchule, sid, TSchuelerHalt::Bleibt) != TSchuelerStand::Fehlt);
    }
    if (!*da)
        uebersprungen(QStringLiteral("Schüler inzwischen an einem anderen Arbeitsplatz gelöscht"), logZeile);
    return *da;
}

bool TDatenaustauschImport::namePasst(const TAustauschZeile &zeile)
{
    const bool s = zeile.hat("SNAME");
    if (!SchuelerNameHatPlatz(text(zeile, s ? "SNAME" : "Name"), text(zeile, s ? "SVORNAME" : "Vorname")))
        return false;
    if (!s)
        return true;
    dateiSchuelerLesen();
    const QVariant sid = wert(zeile, "SID");
    const auto it = sid.isNull() ? FDateiSchueler.constEnd() : FDateiSchueler.constFind(sid.toLongLong());
    return it == FDateiSchueler.constEnd() || SchuelerNameHatPlatz(it->Wer.Name, it->Wer.Vorname);
}

int TDatenaustauschImport::schuelerSuchen(const TAustauschZeile &zeile, const QString &logZeile, bool sexUndOrt,
                                          bool noten)
{
    // Told before any lookup weighs a name of megabytes against every pupil.
    if (!namePasst(zeile)) {
        uebersprungen(QStringLiteral("Schüler nicht gefunden"), logZeile);
        return -1;
    }
    // Rows of one pupil of the file name him by his ID there. Where his row in the
    // file's pupil part gives his names and birth date, the row's copy of them adds
    // nothing, and the pupil found for the first row of that kind (grades or not,
    // sex and birthplace weighed or not) and pupil number serves every row of his.
    std::optional<qint64> dateiID;
    int snr = 0;
    if (zeile.hat("SNAME")) {
        dateiSchuelerLesen();
        const QVariant sid = wert(zeile, "SID");
        const auto it = sid.isNull() ? FDateiSchueler.constEnd() : FDateiSchueler.constFind(sid.toLongLong());
        if (it != FDateiSchueler.constEnd() && !it->Verschieden.isEmpty()) {
            uebersprungen(it->Verschieden, logZeile);
            return -1;
        }
        if (it != FDateiSchueler.constEnd() && (!it->Wer.Name.isEmpty() || !it->Wer.Vorname.isEmpty()) &&
            it->Wer.Geburtsdatum.isValid()) {
            dateiID = sid.toLongLong();
            snr = std::max(0, nummer(wert(zeile, "SNR")));
            if (snr <= 0 && it->HinweiseDa)
                snr = it->Hinweise.SNR;
            for (const TDateiSchueler::TTreffer &t : it->Treffer) {
                if (t.noten != noten || t.sexUndOrt != sexUndOrt || t.snr != snr)
                    continue;
                if (t.id < 0)
                    uebersprungen(t.grund, logZeile + t.wer);
                return t.id;
            }
        }
    }
    const TSchuelerIdentitaet wer = identitaet(zeile, sexUndOrt);
    TSchuelerHinweise h = hinweise(zeile);
    h.Noten = noten;
    const TSchuelerHerkunft woher = herkunft(zeile);
    const QString werText =
        QStringLiteral(" – ") + wer.Text() + (h.Klasse.isEmpty() ? QString() : QStringLiteral(", Klasse ") + h.Klasse);
    if (dateiID) {
        const TSchuelerTreffer t = suchen(wer, h, woher);
        const int id = t.gefunden() ? t.ID : -1;
        FDateiSchueler[*dateiID].Treffer.append(
            {noten, sexUndOrt, snr, id, id < 0 ? t.Grund : QString(), id < 0 ? werText : QString()});
        if (id < 0)
            uebersprungen(t.Grund, logZeile + werText);
        return id;
    }
    // Many rows of a file belong to one pupil: each identity is looked up once per read.
    const QString schluessel = SchuelerNamenSchluessel(wer.Name, wer.Vorname) + QChar(0x1F) +
                               wer.Geburtsdatum.toString(Qt::ISODate) + QChar(0x1F) + h.Text() + QChar(0x1F) +
                               woher.GUID + QChar(0x1F) + (noten ? QLatin1Char('1') : QLatin1Char('0')) +
                               QChar(0x1F) + QString::number(woher.ID);
    auto gefunden = FTreffer.constFind(schluessel);
    if (gefunden == FTreffer.constEnd())
        gefunden = FTreffer.insert(schluessel, suchen(wer, h, woher));
    const int id = gefunden->gefunden() ? gefunden->ID : -1;
    if (id < 0)
        uebersprungen(gefunden->Grund, logZeile + werText);
    return id;
}

bool TDatenaustauschImport::uebersprungen(const QString &grund, const QString &logZeile)
{
    log(QStringLiteral("Übersprungen (") + grund + QStringLiteral("): ") + logZeile);
    ++FUebersprungen;
    return false;
}

bool TDatenaustauschImport::begrenzen(const QString &tabelle, db::Params &w, const QStringList &kennende,
                                      const QString &logZeile)
{
    QStringList saetze;
    const bool ganz = ZuLangeTexteAuslassen(w, SchulTextSpalten(tabelle, kennende), logZeile, saetze);
    for (const QString &s : std::as_const(saetze))
        log(s);
    if (!ganz)
        ++FUebersprungen;
    return ganz;
}

bool TDatenaustauschImport::ueberGelesen(const QString &tabelle, qint64 id, const db::Params &hier,
                                         const db::Params &w, const QString &logZeile, qint64 *neueID)
{
    TSatzErgebnis e{TSatzSchreiben::Geschrieben, {}, {}};
    // A row the file brings as it stands here is not written, and needs no step.
    const db::Params aenderungen = id < 0 ? db::Params() : GeaenderteWerte(hier, w);
    if (id >= 0 && aenderungen.isEmpty()) {
        if (FZeilen.aufnehmen())
            log(logZeile);
        return true;
    }
    if (!speichern(
            QStringLiteral("Fehler ") + logZeile,
            [&] {
        if (id < 0) {
            const qint64 neu = SchulZeileSchreiben(FSchule, tabelle, w, -1);
            if (neueID)
                *neueID = neu;
        } else {
            e = SatzSchreiben(FSchule, tabelle, int(id), hier, aenderungen);
        }
    },
            QString()))
        return false;
    if (!e.geschrieben())
        return uebersprungen(anderswoNichtGeschrieben(e), logZeile);
    if (FZeilen.aufnehmen())
        log(logZeile);
    return true;
}

bool TDatenaustauschImport::speichern(const QString &fehlerZeile, const std::function<void()> &schritt,
                                      const QString &logZeile, bool eineAnweisung)
{
    try {
        std::optional<db::Savepoint> sp;
        if (!eineAnweisung || FSchule.engine() != db::Engine::SQLite)
            sp.emplace(FSchule);
        schritt();
        if (sp)
            sp->release();
        if (!logZeile.isEmpty() && FZeilen.aufnehmen())
            log(logZeile);
        return true;
    } catch (const db::Error &e) {
        // The server gone, the disk full, the change ended by the engine: the read stops here.
        if (LaufAbbrechen(e))
            throw;
        log(fehlerZeile + QStringLiteral(" (") + e.message() + QLatin1Char(')'));
        ++FUebersprungen;
        return false;
    }
}

void TDatenaustauschImport::schluss(const QString &text, int n, int uebersprungenVorher)
{
    if (!FZeilen.schluss().isEmpty())
        log(FZeilen.schluss());
    FZeilen.neu();
    log(text + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')'));
    const int u = FUebersprungen - uebersprungenVorher;
    if (u > 0)
        log(QStringLiteral("  übersprungen (") + QString::number(u) + QLatin1Char(')'));
    FUebernommen += n;
}

bool TDatenaustauschImport::Einlesen(const QString &fileName)
{
    log(QStringLiteral("--- EINLESEN: ") + QFileInfo(fileName).fileName() + QStringLiteral(" ---"));
    if (FSchule.isReadOnly() || (gProg && gProg->ReadOnly)) {
        log(QStringLiteral("Die Datenbank ist schreibgeschützt - es wurden keine Daten eingelesen."));
        FFehlerTeile << QStringLiteral("Datenbank schreibgeschützt");
        log(QStringLiteral("--- E N D E ---"));
        log(QString());
        return false;
    }
    const TAustauschImportOptionen &o = Optionen;
    const int jahr = SchuljahrToJahr(FSchuljahr);
    struct Teil {
        bool an;
        std::function<void()> lauf;
        const char *fehler;
    };
    const Teil teile[] = {
        {o.Schuelerdaten, [&] { ImportSchueler(o.SchuelerModus); },
         "* Fehler beim Import der Schülerstammdaten"},
        {o.Zeugnisse, [&] { ImportZeugnisse(o.Vorzeugnisse ? -1 : jahr, o.Vorzeugnisse ? -1 : FHJ); },
         "* Fehler beim Import der Zeugnisse"},
        {o.Einzelnoten, [&] { ImportNotensammlung(); }, "* Fehler beim Import der Notensammlung"},
        {o.Einzelnoten && o.NotenInFormulare, [&] { ImportNotenInFormulare(FSchuljahr, FHJ); },
         "* Fehler beim Import der Notensammlung in Formulare"},
        {o.Dokumente, [&] { ImportDokumente(); }, "* Fehler beim Import der Dokumentensammlung"},
        {o.Fehlzeiten, [&] { ImportFehlzeiten(); }, "* Fehler beim Import der Fehlzeiten"},
        {o.Schuldaten, [&] { ImportEinstellungenUndFaecher(); },
         "* Fehler beim Import der Schuldaten und Einstellungen"},
        {o.Formulare, [&] { ImportFormulare(); }, "* Fehler beim Import der Formularsammlung"},
        {o.Textbausteine, [&] { ImportTextbausteine(); }, "* Fehler beim Import der Textbausteinsammlung"},
    };
    // A part that fails goes back alone, is named in the log and in the summary,
    // and the next part runs; whatever the file's damage, nothing leaves the read.
    auto geschuetzt = [&](const Teil &t, const std::function<void()> &lauf) {
        try {
            lauf();
        } catch (const std::exception &e) {
            if (const auto *f = dynamic_cast<const db::Error *>(&e); f && LaufAbbrechen(*f))
                throw;
            FFehlerTeile << QString::fromUtf8(t.fehler).mid(2);
            log(QString::fromUtf8(t.fehler));
            log(FehlerText(e));
        }
    };
    const Teil &vorlagen = teile[7];
    // The file's cards serve only the grades put into cards: the parts after them hold none.
    const Teil &nachKarten = teile[4];
    TZLFortschritt fortschritt(QStringLiteral("Datenaustauschdatei einlesen"));
    FFortschritt = &fortschritt;
    FAbgebrochen = FNichtGespeichert = FVerbindungWeg = false;
    try {
        // The whole read is one change of the school: a stop takes all of it back.
        // It looks its pupils up only once the reads of other machines are kept,
        // so that a child they made is found and not made twice.
        if (!SchuelerEinlesenBeginnen(FSchule, [&] { return fortschritt.Schritt(0); }))
            throw TAbbruch{};
        db::Transaction ganz(FSchule, std::adopt_lock);
        for (const Teil &t : teile) {
            if (&t == &nachKarten)
                FKartenAusDatei.clear();
            if (!t.an || &t == &vorlagen) // templates are files: written once the rest is kept
                continue;
            geschuetzt(t, [&] {
                db::Savepoint teil(FSchule);
                t.lauf();
                teil.release();
            });
        }
        os::killPoint("austausch.commit");
        ganz.commit();
    } catch (const TAbbruch &) {
        FAbgebrochen = true;
    } catch (const db::Error &e) {
        // The change as a whole could not be kept: nothing of the file stays. A lost
        // connection is offered for connecting again by the next read's first statement.
        FVerbindungWeg = VerbindungVerloren(e);
        log(FVerbindungWeg ? QStringLiteral("Verbindung zum Datenbankserver unterbrochen – das Einlesen wurde angehalten.")
                           : e.message());
        FNichtGespeichert = true;
    }
    // A few files once the database is kept: no stop halfway through them.
    FFortschritt = nullptr;
    if (FAbgebrochen || FNichtGespeichert) {
        FUebernommen = FUebersprungen = FEinstellungen = 0;
        log(FAbgebrochen ? QStringLiteral("*** Einlesen abgebrochen - es wurden keine Daten übernommen ***")
                         : QStringLiteral("*** Änderungen konnten nicht gespeichert werden - es wurden keine Daten "
                                          "übernommen ***"));
    } else {
        if (vorlagen.an)
            geschuetzt(vorlagen, vorlagen.lauf);
        if (o.Schuldaten)
            schuldatenNeuLaden();
    }
    log(QStringLiteral("--- E N D E ---"));
    log(QString());
    return FFehlerTeile.isEmpty() && !FAbgebrochen && !FNichtGespeichert;
}

QString TDatenaustauschImport::Zusammenfassung() const
{
    if (FAbgebrochen)
        return ZLAbgebrochenText();
    if (FNichtGespeichert && FVerbindungWeg)
        return QStringLiteral("Verbindung zum Datenbankserver unterbrochen. Es wurden keine Daten übernommen; die Daten "
                              "der Schule sind unverändert. Beim nächsten Einlesen wird angeboten, die Verbindung neu "
                              "aufzubauen.");
    if (FNichtGespeichert)
        return ZLNichtGespeichertText();
    // A part that failed must not read as a whole success.
    QString s = (FFehlerTeile.isEmpty() ? QStringLiteral("Datenaustauschdatei eingelesen.")
                                        : QStringLiteral("Datenaustauschdatei nur teilweise eingelesen.")) +
                QStringLiteral("\n\nÜbernommen: ") + QString::number(FUebernommen - FEinstellungen) +
                // The settings rows are many and no pupil's: counted apart.
                (FEinstellungen > 0 ? QStringLiteral(" (dazu %1 Einstellungen und Schuldaten)").arg(FEinstellungen)
                                    : QString()) +
                QStringLiteral("\nÜbersprungen: ") + QString::number(FUebersprungen);
    if (!FFehlerTeile.isEmpty())
        s += QStringLiteral("\n\nNicht eingelesen:\n") + FFehlerTeile.join(QLatin1Char('\n'));
    if (FAndereHalbjahre > 0)
        s += QStringLiteral("\n\n%1 Zeugnisse anderer Halbjahre in der Datei nicht eingelesen (siehe Hinweise); "
                            "dafür „Zusätzlich alle Vorzeugnisse“ ankreuzen.")
                 .arg(FAndereHalbjahre);
    return s;
}

std::function<void(const QString &tabelle)> &TDatenaustauschImport::NachDemLesen()
{
    static std::function<void(const QString &)> nachDemLesen;
    return nachDemLesen;
}
