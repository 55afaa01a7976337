/*
 * Writes a chosen part of a school database into one encrypted exchange file. WriteExchangeFile
 * leads the run: it opens the new file, points FDatei at it, writes the settings table with the
 * file info, runs the switched-on part writers in list order and at the end lets the file take its
 * target name. A part writer that reads the database selects its rows, has its table created by
 * tabelle() and hands the rows one by one to zeile(), which inserts, counts and logs them. The
 * parts share FDatei, the selection (FSchulform, FStufe, FKlasse) and the term (FSchuljahr, FHJ,
 * FSJ), so they work just while WriteExchangeFile runs. Failure has two grades: a part that
 * returns false is left out, while a db::Error gives up the whole file.
 */
#include "exchange/ZLDatenaustauschExport.h"

#include "core/ZLDatum.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLZeilenstrom.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "platform/db/Connection.h"
#include "platform/wp/Document.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchuelerDB.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlRecord>

namespace {

// These three setting categories describe a file or a run rather than the school.
// ExportEinstellungen compares them with UPPER(Kategorie), so they have to stay in capitals. The
// file's own rows stand under DATEI and PROGRAMM.
const QString kDatei = QStringLiteral("DATEI");
const QString kProgramm = QStringLiteral("PROGRAMM");
const QString kProtokoll = QStringLiteral("PROTOKOLL");

// For log lines: a date that AustauschDatum does not accept becomes an empty text, so the line
// simply ends without a date.
QString datumText(const QVariant &v)
{
    const QDate d = AustauschDatum(v);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// NULL, and a column the record lacks, both come back as an empty text. A misspelt column name
// therefore shows up as missing text and not as an error.
QString text(const QSqlRecord &r, const char *spalte)
{
    return r.value(QLatin1String(spalte)).toString();
}

// The rows of a statement, a batch at a time as they are walked; the count is
// known at once, for the log lines that come first. The statement's last ORDER BY
// column tells its rows apart ("z.ID"). The parts that grow with the school's
// history are read in the order of that key alone, each row found once; the
// receiver puts a pupil's rows together itself.
TZeilenBereich<QSqlRecord> zeilen(db::Connection &c, const QString &sql, const db::Params &p)
{
    // Cuts the key out of the statement's end: the piece after the last comma, then the word after
    // its last blank. "... ORDER BY Name, Vorname, ID" gives "ID", "... ORDER BY z.ID" gives
    // "z.ID". Every statement passed in must therefore end with its unique key, with no DESC,
    // LIMIT or trailing blank after it.
    const QString schluessel = sql.section(QLatin1Char(','), -1).section(QLatin1Char(' '), -1).trimmed();
    return TZeilenBereich<QSqlRecord>(std::make_unique<TZeilenstrom>(c, sql, p, schluessel),
                                      [](const db::Rows &r) { return r.record(); });
}

} // namespace

// Vorzeugnisse and the two EinzelnotenXxx switches are not asked, since they merely narrow or
// widen a part that has its own switch: set alone they write nothing.
bool TAustauschTeile::Irgendeiner() const
{
    return Schuelerdaten || Zeugnisse || Einzelnoten || Dokumente || Fehlzeiten || Schuldaten ||
           Textbausteine;
}

// Takes over the term and the program's data once. A later change of gSchule or gProg does not
// reach an export object that already exists.
TDatenaustauschExport::TDatenaustauschExport(db::Connection &schule) : FSchule(schule)
{
    // Either global may be null; the fields it would fill then keep their initial values. An empty
    // FFormularOrdner, for one, makes ExportFormulare write no templates.
    if (gSchule) {
        FSchuljahr = gSchule->Schuljahr;
        FHJ = gSchule->Halbjahr;
        // The term is held twice because the tables store it differently: Zeugnisse is searched
        // with the text FSchuljahr, Notensammlung with the number FSJ.
        FSJ = SchuljahrStartYear(FSchuljahr);
    }
    if (gProg) {
        FProgramm = gProg->PName;
        FVersion = gProg->PVersion;
        FDatenbank = gProg->DBDataBaseName;
        FFormularOrdner = gProg->TemplateDir() + QStringLiteral("Eigene Zeugnisformulare");
    }
}

// Example: 2024, 1, "Sekretariat", "3a" gives "KVDaten_S2024-1_Sekret_3a.kvdat", as the writer's
// name is cut to six characters. The class can be a selection word such as "<AB>", so the finished
// name still goes through MakeValidFileName.
QString TDatenaustauschExport::Dateiname(int sj, int hj, const QString &ersteller, const QString &klasse)
{
    return MakeValidFileName(QStringLiteral("KVDaten_S") + QString::number(sj) + QLatin1Char('-') +
                                 QString::number(hj) + QLatin1Char('_') + ersteller.left(6) +
                                 QLatin1Char('_') + klasse + QStringLiteral(".kvdat"),
                             false);
}

// The name AlleKlassen gives its files: 2024, 2, "3a" is put together as "KV7Daten 2024-2
// Klasse3a.kv7dat". The class is the one part that differs within such a run, so it has to stay in
// the name to keep the files apart.
QString TDatenaustauschExport::KlassenDateiname(int sj, int hj, const QString &klasse)
{
    return MakeValidFileName(QStringLiteral("KV7Daten ") + QString::number(sj) + QLatin1Char('-') +
                                 QString::number(hj) + QStringLiteral(" Klasse") + klasse +
                                 QStringLiteral(".kv7dat"),
                             false);
}

// Protokoll keeps the whole run for later reading, OnLog hands on the same line at once when
// somebody listens. An empty text is a blank line, which WriteExchangeFile uses to set runs apart.
void TDatenaustauschExport::log(const QString &text)
{
    Protokoll << text;
    if (OnLog)
        OnLog(text);
}

// The form for the file info, where "all" is shown as nothing. The log lines of the parts print
// FSchulform itself and so keep the "<Alle>" of the selection.
QString TDatenaustauschExport::schulform() const
{
    return OhneAlle(FSchulform);
}

QString TDatenaustauschExport::klasse() const
{
    return OhneAlle(FKlasse);
}

// Turns the selection word for "all", in whatever case it is written, into the empty text that
// means "no restriction". Other bracketed words such as "<M>" and "<AB>" pass unchanged and are
// told apart in SchuelerAuswahlBedingung.
QString OhneAlle(const QString &text)
{
    return text.toUpper() == QLatin1String("<ALLE>") ? QString() : text;
}

// A database error counts as 0 pupils here, so the caller cannot tell it from an empty selection.
// AnzahlSchueler reports the same case as -1.
int SchuelerAnzahlOderNull(const QString &schulform, int stufe, const QString &klasse)
{
    try {
        return SchuelerAnzahl(schulform, stufe, klasse);
    } catch (const db::Error &) {
        return 0;
    }
}

// Builds the pupil condition as a chain of " AND ..." pieces, so the statement must already have a
// WHERE before it. Values go into p under the names Schulform, Stufe, Mark, Klasse and KlasseAB,
// which the rest of the statement must not use for something else. Example: alias "s", "<Alle>",
// 3, "3a" gives " AND s.Stufe=:Stufe AND s.Klasse=:Klasse" with 3 and "3a" bound.
QString SchuelerAuswahlBedingung(const QString &alias, const QString &schulformText, int stufe,
                                 const QString &klasseText, QVariantMap &p)
{
    // Statements over several tables need the alias, because columns such as Stufe and Klasse also
    // exist on the report cards; without one the bare names are used.
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString sql;
    const QString schulform = OhneAlle(schulformText);
    if (!schulform.isEmpty()) {
        sql += QStringLiteral(" AND ") + a + QStringLiteral("Schulform=:Schulform");
        p.insert(QStringLiteral("Schulform"), schulform);
    }
    // 0 or a negative number stands for all years.
    if (stufe > 0) {
        sql += QStringLiteral(" AND ") + a + QStringLiteral("Stufe=:Stufe");
        p.insert(QStringLiteral("Stufe"), stufe);
    }
    const QString k = OhneAlle(klasseText);
    // The marked pupils are taken by their mark alone. No class condition is added in this branch,
    // so a marked leaver is included.
    if (k == QLatin1String("<M>")) {
        sql += QStringLiteral(" AND ") + a + QStringLiteral("M=:Mark");
        p.insert(QStringLiteral("Mark"), true);
    } else if (k == QLatin1String("<AB>")) {
        // Leavers are stored with the literal class "<AB>", so choosing them is a plain comparison
        // with that text.
        sql += QStringLiteral(" AND ") + a + QStringLiteral("Klasse=:KlasseAB");
        p.insert(QStringLiteral("KlasseAB"), QStringLiteral("<AB>"));
    } else if (!k.isEmpty()) {
        sql += QStringLiteral(" AND ") + a + QStringLiteral("Klasse=:Klasse");
        p.insert(QStringLiteral("Klasse"), k);
    } else {
        // "all" leaves the leavers out
        sql += QStringLiteral(" AND ") + a + QStringLiteral("Klasse<>:KlasseAB");
        // In SQL a NULL class does not satisfy <> either, so a pupil whose Klasse is NULL is not
        // part of "all".
        p.insert(QStringLiteral("KlasseAB"), QStringLiteral("<AB>"));
    }
    return sql;
}

// Binds the selection of this export to one statement. The map that p refers to has to be the one
// the statement is run with, otherwise its placeholders have no values.
QString TDatenaustauschExport::filter(const QString &alias, QVariantMap &p) const
{
    return SchuelerAuswahlBedingung(alias, FSchulform, FStufe, FKlasse, p);
}

// Counts with the same condition that ExportSchueler selects by, so the number shown beforehand
// matches the rows written if nothing changes in between. -1 means the count could not be read, 0
// that nobody is selected.
int TDatenaustauschExport::AnzahlSchueler()
{
    db::Params p;
    try {
        return FSchule
            .scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE ID IS NOT NULL") +
                        filter(QString(), p),
                    p, 0)
            .toInt();
    } catch (const db::Error &) {
        return -1;
    }
}

// Makes one of the exchange format's tables ready in the file and logs its heading. The name must
// be a known one, as the description is used without a check. CreateSQL says IF NOT EXISTS, so
// ExportNotensammlung and ExportZeugnisdaten can both ask for "Notensammlung" in one run. On a
// database error the result is nullptr and the caller ends its part.
const TAustauschTabelle *TDatenaustauschExport::tabelle(const QString &name, const QString &logName)
{
    const TAustauschTabelle *t = AustauschTabelle(name);
    try {
        FDatei->exec(t->CreateSQL());
        if (!t->IndexSQL().isEmpty())
            FDatei->exec(t->IndexSQL());
        log(QLatin1Char('[') + logName + QLatin1Char(']'));
        return t;
    } catch (const db::Error &) {
        log(QStringLiteral("Fehler beim Anlegen der Tabelle ") + name);
        return nullptr;
    }
}

// Called for each card before a row is made from it. The record must hold Schulform, Stufe,
// Halbjahr, Zeugnisdaten, Name and Vorname: a column missing from the statement would be read as
// empty instead of raising an error. False means the caller skips this card and goes on with the
// next.
bool TDatenaustauschExport::notenOhneVersehen(const TNotenskala &skala, const QSqlRecord &r, const QString &schuljahr)
{
    // A slip among a card's grades ("52") leaves in no file: the card stays here and is named.
    const QStringList versehen =
        ZeugnisNotenPruefen(skala, SkalaDerKarte(FSchule, text(r, "Schulform"), r.value(QStringLiteral("Stufe")).toInt()),
                            r.value(QStringLiteral("Zeugnisdaten")).toByteArray(), {},
                            text(r, "Name") + QStringLiteral(", ") + text(r, "Vorname"), SchuljahrZahl(schuljahr),
                            r.value(QStringLiteral("Halbjahr")).toInt());
    if (versehen.isEmpty())
        return true;
    log(QStringLiteral("Fehler: Zeugnis nicht weitergegeben: ") + versehen.join(QLatin1Char(' ')));
    return false;
}

// Inserts one row and swallows a failure: the line goes to the log, the part goes on and its
// transaction still commits the other rows. An empty logZeile writes silently, for tables whose
// single rows are of no interest in the log. Without a fehlerZeile the error line is "Fehler: "
// followed by logZeile, so at least one of the two should be given.
bool TDatenaustauschExport::zeile(const TAustauschTabelle &tabelle, const QVariantMap &werte,
                                  const QString &logZeile, const QString &fehlerZeile)
{
    try {
        AustauschZeileEinfuegen(*FDatei, tabelle, werte);
    } catch (const db::Error &) {
        log(fehlerZeile.isEmpty() ? QStringLiteral("Fehler: ") + logZeile : fehlerZeile);
        return false;
    }
    // Counts inserted rows since WriteExchangeFile reset it for the part; failed rows are missing
    // from the "gespeichert (n)" line.
    ++FGeschrieben;
    // FZeilen decides whether this line still goes to the log, and its closing line is added by
    // WriteExchangeFile after the part. Error lines do not pass through it, so each failed row is
    // named.
    if (!logZeile.isEmpty() && FZeilen.aufnehmen())
        log(logZeile);
    return true;
}

// Returns true once the finished file stands under fileName. A part with nothing to write does not
// make it false; a missing password, a db::Error from the file info or a part, or a failure to put
// the file in place does.
bool TDatenaustauschExport::WriteExchangeFile(const QString &fileName, const QString &kennwort)
{
    const QString kurz = QFileInfo(fileName).fileName();
    log(QStringLiteral("--- SPEICHERN: ") + kurz + QStringLiteral(" ---"));
    if (kennwort.isEmpty()) {
        // Pupils' data never leave the machine unencrypted.
        log(QStringLiteral("Ohne Dateikennwort wird keine Datei gespeichert - Vorgang abgebrochen"));
        return false;
    }
    // Held by pointer because it is made inside the try block but has to live until the end of the
    // run.
    std::unique_ptr<TAustauschDateiNeu> datei;
    try {
        datei = std::make_unique<TAustauschDateiNeu>(fileName, kennwort);
    } catch (const db::Error &e) {
        log(QStringLiteral("Dateifehler - Vorgang abgebrochen"));
        log(e.message());
        return false;
    }
    // Borrowed from datei, not owned. The part writers and zeile() use it without a check, so none
    // of them may be called outside this stretch.
    FDatei = &datei->DB();

    // One entry of the work list. The writers take no arguments, as they read their selection from
    // the object's fields. The texts hold umlauts as UTF-8 and have to be read with fromUtf8.
    struct Teil {
        bool an;
        bool (TDatenaustauschExport::*schreiber)();
        const char *name; // "* <name> gespeichert (n)" once the part has written its rows
        const char *fehler;
    };
    TAustauschTeile t = Teile;
    // Einzelnoten with neither source chosen means both. The rule is applied to a copy, so the
    // caller's Teile stay as set; WriteExchangeFileInfo works from Teile too and has to follow the
    // same rule.
    if (t.Einzelnoten && !t.EinzelnotenNotensammlung && !t.EinzelnotenFormular)
        t.EinzelnotenNotensammlung = t.EinzelnotenFormular = true;
    // The list order is the order of writing. Schuldaten switches three writers at once, and the
    // two sources of Einzelnoten fill the same table one after the other.
    const Teil teile[] = {
        {t.Schuldaten, &TDatenaustauschExport::ExportEinstellungen, "Schuldaten und Einstellungen",
         "* Fehler beim Speichern der Schuldaten und Einstellungen"},
        {t.Schuldaten, &TDatenaustauschExport::ExportFaecher, "Fächerliste",
         "* Fehler beim Speichern der Fächerliste"},
        {t.Schuldaten, &TDatenaustauschExport::ExportFormulare, "Eigene Zeugnisformulare",
         "* Fehler beim Speichern der Formularsammlung"},
        {t.Schuelerdaten, &TDatenaustauschExport::ExportSchueler, "Schülerdaten",
         "* Fehler beim Speichern der Schülerdaten"},
        {t.Zeugnisse, &TDatenaustauschExport::ExportZeugnisse, "Zeugnisse",
         "* Fehler beim Speichern der Zeugnisse"},
        {t.Einzelnoten && t.EinzelnotenNotensammlung, &TDatenaustauschExport::ExportNotensammlung,
         "Notensammlung", "* Fehler beim Speichern der Notensammlung"},
        {t.Einzelnoten && t.EinzelnotenFormular, &TDatenaustauschExport::ExportZeugnisdaten, "Zeugnisdaten",
         "* Fehler beim Speichern der Zeugnisdaten"},
        {t.Dokumente, &TDatenaustauschExport::ExportDokumente, "Dokumentensammlung",
         "* Fehler beim Speichern der Dokumentensammlung"},
        {t.Fehlzeiten, &TDatenaustauschExport::ExportFehlzeiten, "Fehlzeiten",
         "* Fehler beim Speichern der Fehlzeiten"},
        {t.Textbausteine, &TDatenaustauschExport::ExportTextbausteine, "Textbausteinsammlung",
         "* Fehler beim Speichern der Textbausteinsammlung"},
    };

    // Once false, the remaining parts are skipped and the file is not put in place.
    bool ok = true;
    try {
        // Has to come before the parts: ExportEinstellungen and ExportSchueler add rows to the
        // table Einstellungen without creating it.
        CreateExchangeSettingsTable();
        WriteExchangeFileInfo(fileName);
    } catch (const db::Error &e) {
        log(QStringLiteral("* Fehler beim Schreiben der Dateiinfo"));
        log(e.message());
        ok = false;
    }
    for (const Teil &teil : teile) {
        if (!ok || !teil.an)
            continue;
        // Each part is one transaction: a part that fails leaves nothing half-written.
        try {
            db::Transaction tr(*FDatei);
            // Both are reset per part, so the number and the closing line logged below belong to
            // this part alone.
            FGeschrieben = 0;
            FZeilen.neu();
            // False stands for "nothing to write" or a part that gave up by itself. It suppresses
            // the success line, but the transaction is still committed and the next part runs.
            const bool geschrieben = (this->*teil.schreiber)();
            if (!FZeilen.schluss().isEmpty())
                log(FZeilen.schluss());
            if (geschrieben)
                log(QStringLiteral("* ") + QString::fromUtf8(teil.name) + QStringLiteral(" gespeichert (") +
                    QString::number(FGeschrieben) + QLatin1Char(')'));
            tr.commit();
        } catch (const db::Error &e) {
            log(QString::fromUtf8(teil.fehler));
            log(e.message());
            ok = false;
        }
        // Lets the window repaint and react between parts. Handlers run here while FDatei is still
        // set, so none of them may start another export on this object: it would replace FDatei
        // and then clear it under this loop.
        QCoreApplication::processEvents();
    }
    // Cleared before Fertigstellen closes the connection it points to.
    FDatei = nullptr;
    QString fehler;
    // Skipped after a failure, which leaves an older file of that name as it was.
    if (ok && !datei->Fertigstellen(&fehler)) {
        log(QStringLiteral("Dateifehler - Vorgang abgebrochen"));
        log(fehler);
        ok = false;
    }
    // Gives up the working file, if it was not put in place, before the log says that nothing was
    // saved.
    datei.reset();
    if (!ok)
        log(QStringLiteral("Die Datei wurde nicht gespeichert: ") + kurz);
    log(QStringLiteral("--- E N D E ---"));
    log(QString());
    return ok;
}

// Logs the failure and throws it on, unlike tabelle(), which returns nullptr: without this table
// neither the file info nor the settings have a place, so the run must end.
void TDatenaustauschExport::CreateExchangeSettingsTable()
{
    try {
        FDatei->exec(AustauschTabelle(QStringLiteral("Einstellungen"))->CreateSQL());
    } catch (const db::Error &) {
        log(QStringLiteral("Fehler beim Anlegen der Tabelle Einstellungen"));
        throw;
    }
    log(QStringLiteral("Datei angelegt"));
}

// Writes the rows by which a file introduces itself: the program under PROGRAMM; database, writer
// and a readable summary under DATEI. Errors are not caught here, so a file without its info is
// not kept.
void TDatenaustauschExport::WriteExchangeFileInfo(const QString &fileName)
{
    QStringList zeilenText;
    // This text is not just for people: AustauschDateiSchuljahr takes a file's school year from
    // the file info. A change to the Schuljahr line, such as "Schuljahr: 2024/2025 1. Halbjahr",
    // has to be matched there.
    zeilenText << QFileInfo(fileName).fileName() << QString() << QStringLiteral("Datenbank: ") + FDatenbank
               << QStringLiteral("Ersteller: ") + FErstellername
               << QStringLiteral("Erstellungsdatum: ") +
                      QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))
               << QStringLiteral("Programm: ") + FProgramm + QStringLiteral(" [") + FVersion +
                      QLatin1Char(']')
               << QStringLiteral("Schuljahr: ") + FSchuljahr + QLatin1Char(' ') + QString::number(FHJ) +
                      QStringLiteral(". Halbjahr")
               << QStringLiteral("Schulform: ") + schulform() + QStringLiteral("  Stufe: ") +
                      (FStufe > 0 ? QString::number(FStufe) : QString()) + QStringLiteral("  Klasse: ") +
                      klasse()
               << QString() << QStringLiteral("Inhalt:");
    TAustauschTeile t = Teile;
    // Repeats the "neither means both" rule for Einzelnoten. With both sub-switches off, each
    // condition is met through its negated half and both lines appear; with
    // EinzelnotenNotensammlung alone, the first line appears and the second does not.
    const std::pair<bool, const char *> inhalt[] = {
        {t.Schuelerdaten, "- Schülerstammdaten"},
        {t.Einzelnoten && (t.EinzelnotenNotensammlung || !t.EinzelnotenFormular), "- Notensammlung"},
        {t.Zeugnisse, "- Komplette Zeugnisse inkl. Formular"},
        {t.Einzelnoten && (t.EinzelnotenFormular || !t.EinzelnotenNotensammlung),
         "- Zeugniseinträge in Notensammlung"},
        {t.Dokumente, "- Dokumentensammlung u. Notizen"},
        {t.Fehlzeiten, "- Fehlzeiten"},
        {t.Schuldaten, "- Schuldaten - Zeugniskopf - Eigene Zeugnisformulare"},
        {t.Textbausteine, "- Textbausteinsammlung"}};
    for (const auto &[an, teil] : inhalt)
        if (an)
            zeilenText << QString::fromUtf8(teil);
    QString info;
    for (const QString &z : zeilenText)
        info += z + QLatin1Char('\n');
    // Takes the brackets off selection words, so that class "<AB>" reads "Klasse: AB" in the
    // summary.
    info.remove(QLatin1Char('<')).remove(QLatin1Char('>'));

    const TAustauschTabelle &e = *AustauschTabelle(QStringLiteral("Einstellungen"));
    // Adds one setting row; spalte names the value column that fits the kind of value: VS for
    // short text, VDT for a timestamp, VTXT for long text. mehr brings further columns of the same
    // row and is overwritten where it names the same ones.
    auto eintrag = [&](const QString &kat, const char *name, const char *spalte, const QVariant &wert,
                       const db::Params &mehr = {}) {
        db::Params w = mehr;
        w.insert(QStringLiteral("Kategorie"), kat);
        w.insert(QStringLiteral("Name"), QString::fromLatin1(name));
        w.insert(QString::fromLatin1(spalte), wert);
        AustauschZeileEinfuegen(*FDatei, e, w);
    };
    eintrag(kProgramm, "Programm", "VS", FProgramm);
    eintrag(kProgramm, "Version", "VS", FVersion);
    eintrag(kProgramm, "Datum", "VDT", QDateTime::currentDateTime());
    // The database's identity beside its name: a file that comes back to it
    // finds its pupils by their IDs here.
    QString kennung;
    try {
        // true gives the school database an identity when it has none, so an export can write a
        // setting into the database it reads from.
        kennung = DatenbankKennung(FSchule, true);
    } catch (const db::Error &) {
        // a database that cannot be written: the file names no identity
    }
    // Name and identity share one row. Without an identity VTXT is not given at all and stays
    // NULL.
    eintrag(kDatei, "Datenbank", "VS", FDatenbank,
            kennung.isEmpty() ? db::Params{} : db::Params{{QStringLiteral("VTXT"), kennung}});
    eintrag(kDatei, "Erstellername", "VS", FErstellername);
    eintrag(kDatei, "Dateiinfo", "VTXT", info);
    eintrag(kDatei, "Bemerkungen", "VTXT", QString());
    log(QStringLiteral("Dateiinfo gespeichert"));
}

// Runs a part's SELECT and tells whether the part should go on. A failed query logs fehler and
// gives false. An empty result gives false only when a text for leer was passed; otherwise it
// counts as read, which lets ExportSchueler and ExportZeugnisse log their count of 0 before they
// stop.
bool TDatenaustauschExport::auswaehlen(TZeilenBereich<QSqlRecord> &rows, const QString &sql, const db::Params &p,
                                       const QString &fehler, const QString &leer)
{
    try {
        rows = zeilen(FSchule, sql, p);
    } catch (const db::Error &) {
        log(fehler);
        return false;
    }
    if (rows.isEmpty() && !leer.isEmpty()) {
        log(leer);
        return false;
    }
    return true;
}

// The pupil row's columns of a statement over report cards, beside the card's
// copy of them; see schuelerKopie.
const QString kSchuelerSpalten =
    QStringLiteral(", s.Name AS P_Name, s.Vorname AS P_Vorname, s.Geschlecht AS P_Geschlecht,"
                   " s.Geburtsdatum AS P_Geburtsdatum, s.Geburtsort AS P_Geburtsort, s.SNR AS P_SNR");

// Fills the pupil columns (SNAME to SGEBORT, and SNR) of a row about him. Statements with
// kSchuelerSpalten offer each value twice, as P_... and as the card's copy; a statement without
// them, as in ExportNotensammlung, falls back to the plain names. Example: P_SNR 0 and a card's
// SNR of 512 sends 512; if both are 0, SNR becomes NULL.
void TDatenaustauschExport::schuelerKopie(db::Params &w, const QSqlRecord &r)
{
    // The receiver finds the pupil by these values, so they come from the pupil
    // row (P_...); a card's copy, often made before the birth date was typed,
    // stands in only where the pupil row has nothing.
    const auto wert = [&r](const QString &spalte) {
        // "Nothing" covers a missing column, NULL, blank text and, for SNR, a number of 0 or less.
        const int p = r.indexOf(QStringLiteral("P_") + spalte);
        if (p >= 0 && !r.value(p).isNull() && !r.value(p).toString().trimmed().isEmpty() &&
            !(spalte == QLatin1String("SNR") && r.value(p).toInt() <= 0))
            return r.value(p);
        return r.value(spalte);
    };
    w.insert(QStringLiteral("SNAME"), wert(QStringLiteral("Name")));
    w.insert(QStringLiteral("SVORNAME"), wert(QStringLiteral("Vorname")));
    w.insert(QStringLiteral("SGESCHLECHT"), wert(QStringLiteral("Geschlecht")));
    w.insert(QStringLiteral("SGEBDATUM"), wert(QStringLiteral("Geburtsdatum")));
    w.insert(QStringLiteral("SGEBORT"), wert(QStringLiteral("Geburtsort")));
    // Without P_SNR in the statement the caller's own SNR in w is left untouched.
    if (r.indexOf(QStringLiteral("P_SNR")) >= 0) {
        const QVariant snr = wert(QStringLiteral("SNR"));
        w.insert(QStringLiteral("SNR"), snr.isNull() || snr.toInt() <= 0 ? QVariant() : snr);
    }
}

// Copies the school's settings except the categories that describe a file or a run. Rows of DATEI
// or PROGRAMM from here would otherwise stand beside the ones WriteExchangeFileInfo has just
// written, and a reader could take this file for another.
bool TDatenaustauschExport::ExportEinstellungen()
{
    TZeilenBereich<QSqlRecord> rows;
    if (!auswaehlen(
            rows,
            QStringLiteral(
                "SELECT * FROM Einstellungen WHERE UPPER(Kategorie) NOT IN (:Datei, :Programm, :Protokoll)"
                " ORDER BY Kategorie, ID"),
            {{QStringLiteral("Datei"), kDatei},
             {QStringLiteral("Programm"), kProgramm},
             {QStringLiteral("Protokoll"), kProtokoll}},
            QStringLiteral("Keine Einträge in der Tabelle Einstellungen vorhanden")))
        return false;
    // The table is there from the start: it carries the file info.
    const TAustauschTabelle &t = *AustauschTabelle(QStringLiteral("Einstellungen"));
    // SpaltenNachNamen drops a name the record lacks, so a column that this school database does
    // not have ends up NULL in the file instead of stopping the part.
    static const QStringList cols = {
        QStringLiteral("ParentID"),  QStringLiteral("Nr"),    QStringLiteral("Kategorie"),
        QStringLiteral("Name"),      QStringLiteral("Typ"),   QStringLiteral("POS"),
        QStringLiteral("Statistik"), QStringLiteral("Aktiv"), QStringLiteral("Standard"),
        QStringLiteral("Feldname"),  QStringLiteral("VS"),    QStringLiteral("VI"),
        QStringLiteral("VB"),        QStringLiteral("VF"),    QStringLiteral("VD"),
        QStringLiteral("VT"),        QStringLiteral("VDT"),   QStringLiteral("VTXT"),
        QStringLiteral("VBLB")};
    for (const QSqlRecord &r : rows)
        zeile(t, SpaltenNachNamen(r, cols), QString(),
              QStringLiteral("Fehler beim Speichern von Einstellung ") + text(r, "Name"));
    return true;
}

// Writes the whole list of subjects, whatever pupils are selected. A row that fails is named by
// its subject and the others still go out.
bool TDatenaustauschExport::ExportFaecher()
{
    TZeilenBereich<QSqlRecord> rows;
    if (!auswaehlen(rows, QStringLiteral("SELECT * FROM Faecher ORDER BY Gruppe, POS, ID"), {},
                    QStringLiteral("Keine Einträge in der Fächertabelle vorhanden")))
        return false;
    const TAustauschTabelle *t = tabelle(QStringLiteral("Faecher"), QStringLiteral("Faecher"));
    if (!t)
        return false;
    static const QStringList cols = {QStringLiteral("Name"),         QStringLiteral("Bezeichnung"),
                                     QStringLiteral("Bemerkung"),    QStringLiteral("Auswahldaten"),
                                     QStringLiteral("Gruppe"),       QStringLiteral("Feldart"),
                                     QStringLiteral("MTextfeld"),    QStringLiteral("MNotenfeld"),
                                     QStringLiteral("MAnkreuzfeld"), QStringLiteral("MEpochalfach"),
                                     QStringLiteral("MKurse"),       QStringLiteral("Kursbezeichnungen"),
                                     QStringLiteral("Wertung"),      QStringLiteral("Block"),
                                     QStringLiteral("Art"),          QStringLiteral("Stufen"),
                                     QStringLiteral("Datenfeld"),    QStringLiteral("Textbausteinkategorie"),
                                     QStringLiteral("Aktiv"),        QStringLiteral("Pos")};
    for (const QSqlRecord &r : rows) {
        db::Params p = SpaltenNachNamen(r, cols);
        // StufeV and StufeB are written as 0 for each subject and not read from the school's row.
        p.insert(QStringLiteral("StufeV"), 0);
        p.insert(QStringLiteral("StufeB"), 0);
        zeile(*t, p, QString(), QStringLiteral("Fehler beim Speichern der Fächerdaten ") + text(r, "Name"));
    }
    return true;
}

// Takes its rows from the folder of own templates instead of the database. A missing folder is no
// error: the table is created and the part reports 0 rows.
bool TDatenaustauschExport::ExportFormulare()
{
    const TAustauschTabelle *t = tabelle(QStringLiteral("Formulare"), QStringLiteral("Formulare"));
    if (!t)
        return false;
    QStringList dateien;
    if (!FFormularOrdner.isEmpty() && QDir(FFormularOrdner).exists()) {
        // Subfolders are searched as well, but the row stores the bare file name, so the place
        // within the folder does not travel.
        QDirIterator it(FFormularOrdner, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            dateien << it.next();
    }
    // QDirIterator promises no order; sorting the full paths makes file and log the same on each
    // run.
    dateien.sort();
    for (const QString &pfad : dateien) {
        const QFileInfo fi(pfad);
        if (!IstAustauschVorlage(pfad))
            continue; // stray files of the folder stay at home
        QFile f(pfad);
        // One unreadable template, for instance one locked by another program, is logged and left
        // out; the part still counts as successful.
        if (!f.open(QIODevice::ReadOnly)) {
            log(QStringLiteral("Fehler beim Speichern von Formular ") + fi.fileName());
            continue;
        }
        // The whole file goes into one column as bytes. TYP is the extension after the last dot in
        // capitals, so "Brief.rtf" is stored with "RTF".
        zeile(*t,
              {{QStringLiteral("Kategorie"), QStringLiteral("Eigene Zeugnisformulare")},
               {QStringLiteral("Gruppe"), QString()},
               {QStringLiteral("Name"), fi.fileName()},
               {QStringLiteral("TYP"), fi.suffix().toUpper()},
               {QStringLiteral("Formular"), f.readAll()}},
              QStringLiteral("Formular: ") + fi.fileName(),
              QStringLiteral("Fehler beim Speichern von Formular ") + fi.fileName());
    }
    return true;
}

// Writes the selected pupils with their IDs, and for a pupil with learned GUIDs an additional row
// in Einstellungen. The IDs must go out unchanged, since those rows and the SID column of the
// other parts refer to them.
bool TDatenaustauschExport::ExportSchueler()
{
    db::Params p;
    TZeilenBereich<QSqlRecord> rows;
    // filter() fills p in the same call that passes it. This works because auswaehlen takes p by
    // reference and reads it after all arguments are evaluated; taking it by value would make the
    // bound values depend on the order of evaluation.
    const bool gelesen = auswaehlen(rows,
                                    QStringLiteral("SELECT * FROM Schueler WHERE ID IS NOT NULL") +
                                        filter(QString(), p) + QStringLiteral(" ORDER BY Name, Vorname, ID"),
                                    p, QStringLiteral("Fehler Schülerauswahl"));
    // The count is known before the first row is walked, so the log shows the size of the
    // selection first, also when it is 0.
    if (gelesen)
        log(QStringLiteral("<Schülerauswahl> Alle Schüler Schulform: ") + FSchulform +
            QStringLiteral(" Stufe: ") + QString::number(FStufe) + QStringLiteral(" Klasse: ") + FKlasse +
            QStringLiteral(" (") + QString::number(rows.size()) + QLatin1Char(')'));
    if (!gelesen || rows.isEmpty()) {
        log(QStringLiteral("Keine Schülerdaten gespeichert"));
        return false;
    }
    const TAustauschTabelle *t = tabelle(QStringLiteral("Schueler"), QStringLiteral("Schueler"));
    if (!t)
        return false;
    // The pupil's ID and GUID travel, so that a file that comes back (from a
    // teacher's machine, say) finds him again after a change of name here.
    static const QSet<QString> nichtGefuellt = {
        QStringLiteral("Status"),
        QStringLiteral("M"),           QStringLiteral("FaecherlisteID"),
        QStringLiteral("EB1Telefon2"), QStringLiteral("EB2Telefon2"),
        QStringLiteral("Bemerkung"),   QStringLiteral("SchulempfehlungText")};
    // Starts from the exchange table's own columns, so a column added there is exported without a
    // change here. ID has to be named because Spalten lists just the columns after it. Of the
    // names held back above, Bemerkung and SchulempfehlungText are filled from other columns in
    // the loop, the rest stay NULL.
    QStringList cols{QStringLiteral("ID")};
    for (const TAustauschSpalte &s : t->Spalten)
        if (!nichtGefuellt.contains(s.Name))
            cols << s.Name;
    // The GUIDs other databases knew a pupil by travel beside the file's own
    // identity: the database that gave one of them finds him by it again.
    QHash<int, QStringList> gelernt;
    // Read in one go for all pupils instead of once per row. If that fails, the part ends before
    // any pupil is written.
    try {
        gelernt = SchuelerGelernteGuids(FSchule);
    } catch (const db::Error &) {
        log(QStringLiteral("Fehler Schülerauswahl"));
        return false;
    }
    const TAustauschTabelle &einstellungen = *AustauschTabelle(QStringLiteral("Einstellungen"));
    for (const QSqlRecord &r : rows) {
        const QString schueler = QStringLiteral("Schülerdaten: ") + text(r, "Name") + QStringLiteral(", ") +
                                 text(r, "Vorname") + QLatin1Char(' ') +
                                 datumText(r.value(QStringLiteral("Geburtsdatum")));
        // A row beside his, not a pupil: the part counts pupils.
        if (const QStringList g = gelernt.value(r.value(QStringLiteral("ID")).toInt()); !g.isEmpty()) {
            try {
                // For the pupil with ID 17 the name ends in " 17" and VI holds 17, the same ID his
                // row in Schueler carries. A failure here costs him these GUIDs but not his own
                // row.
                AustauschZeileEinfuegen(*FDatei, einstellungen,
                                        {{QStringLiteral("Kategorie"), kDatei},
                                         {QStringLiteral("Name"), AustauschGelernteGuidsName() + QLatin1Char(' ') +
                                                                      r.value(QStringLiteral("ID")).toString()},
                                         {QStringLiteral("VI"), r.value(QStringLiteral("ID"))},
                                         {QStringLiteral("VTXT"), GelernteGuidsText(g)}});
            } catch (const db::Error &) {
                log(QStringLiteral("Fehler: ") + schueler + QStringLiteral(" – Kennungen aus anderen Datenbanken "
                                                                            "nicht gespeichert"));
            }
        }
        db::Params werte = SpaltenNachNamen(r, cols);
        // The file's Bemerkung carries the school's Zusatzbemerkungen, and its SchulempfehlungText
        // the SchulempfehlungBericht. The column names differ between the two sides, which is why
        // both are held back from cols above.
        werte.insert(QStringLiteral("Bemerkung"), r.value(QStringLiteral("Zusatzbemerkungen")));
        werte.insert(QStringLiteral("SchulempfehlungText"),
                     r.value(QStringLiteral("SchulempfehlungBericht")));
        werte.insert(QStringLiteral("ID"), r.value(QStringLiteral("ID")));
        zeile(*t, werte, schueler);
    }
    return true;
}

// Writes complete report cards, document included. The pupils are filtered by their present class,
// not by the class on the card: with Vorzeugnisse, selecting "4a" also brings the cards those
// pupils got in earlier years.
bool TDatenaustauschExport::ExportZeugnisse()
{
    db::Params p;
    QString sql =
        QStringLiteral("SELECT z.*, s.ID AS SID") + kSchuelerSpalten +
        QStringLiteral(" FROM Schueler s, Zeugnisse z WHERE z.ID IS NOT NULL") +
        filter(QStringLiteral("s"), p);
    if (!Teile.Vorzeugnisse) {
        sql += QStringLiteral(" AND z.Schuljahr=:Schuljahr AND z.Halbjahr=:Halbjahr");
        p.insert(QStringLiteral("Schuljahr"), FSchuljahr);
        p.insert(QStringLiteral("Halbjahr"), FHJ);
    }
    // The join to the pupil comes last in the WHERE part, and the statement must end in z.ID for
    // zeilen(). Further conditions belong before this line.
    sql += QStringLiteral(" AND z.SchuelerID=s.ID ORDER BY z.ID");
    TZeilenBereich<QSqlRecord> rows;
    if (!auswaehlen(rows, sql, p, QStringLiteral("Fehler bei Auswahl der Zeugnisse")))
        return false;
    const QString auswahl = QStringLiteral("Schulform: ") + FSchulform + QStringLiteral(" Stufe: ") +
                            QString::number(FStufe) + QStringLiteral(" Klasse: ") + FKlasse;
    log(QStringLiteral("<Zeugnisauswahl> ") +
        (Teile.Vorzeugnisse ? QStringLiteral("Alle Zeugnisse der Schüler ") + auswahl
                            : QStringLiteral("Zeugnisse ") + FSchuljahr + QLatin1Char('-') +
                                  QString::number(FHJ) + QStringLiteral(" der Schüler ") + auswahl) +
        QStringLiteral(" (") + QString::number(rows.size()) + QLatin1Char(')'));
    // An empty selection just ends the part; the line above has already logged it with a count of
    // 0.
    if (rows.isEmpty())
        return false;
    const TAustauschTabelle *t = tabelle(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisse"));
    if (!t)
        return false;
    // Columns that are called the same on both sides. Name, birth data and SNR are then set by
    // schuelerKopie, which replaces the SNR taken here; year and half-year are derived in the
    // loop.
    static const QStringList gleich = {QStringLiteral("SID"),
                                       QStringLiteral("SNR"),
                                       QStringLiteral("Geschlecht"),
                                       QStringLiteral("GUID"),
                                       QStringLiteral("Ausstellungsdatum"),
                                       QStringLiteral("Bundesland"),
                                       QStringLiteral("Schulform"),
                                       QStringLiteral("Stufe"),
                                       QStringLiteral("Klasse"),
                                       QStringLiteral("Abschluss"),
                                       QStringLiteral("Formular"),
                                       QStringLiteral("Formulartyp"),
                                       QStringLiteral("Zeugnisdaten")};
    const TNotenskala skala = TNotenskala::derSchule(FSchule);
    for (const QSqlRecord &r : rows) {
        if (!notenOhneVersehen(skala, r, text(r, "Schuljahr")))
            continue;
        db::Params w = SpaltenNachNamen(r, gleich);
        schuelerKopie(w, r);
        const QString schuljahr = text(r, "Schuljahr");
        // The card holds the year as text, the file as a number: "2024/2025" becomes 2024. A text
        // that does not begin with four digits normally becomes 0.
        w.insert(QStringLiteral("SJ"), schuljahr.left(4).toInt());
        w.insert(QStringLiteral("HJ"), r.value(QStringLiteral("Halbjahr")));
        zeile(*t, w,
              QStringLiteral("Zeugnis: ") + schuljahr + QLatin1Char('-') + text(r, "Halbjahr") +
                  QLatin1Char(' ') + text(r, "Name") + QStringLiteral(", ") + text(r, "Vorname"));
        // Handled per card, so that a long part does not freeze the window. The part's transaction
        // on the file is open meanwhile.
        QCoreApplication::processEvents();
    }
    return true;
}

// Writes the grades of the current half-year from the grade collection. Vorzeugnisse has no effect
// here; that switch is asked by ExportZeugnisse alone.
bool TDatenaustauschExport::ExportNotensammlung()
{
    db::Params p{{QStringLiteral("SJ"), FSJ}, {QStringLiteral("HJ"), FHJ}};
    const QString sql =
        QStringLiteral(
            "SELECT s.ID AS SID, s.SNR AS SNR, s.Name, s.Vorname, s.Geschlecht, s.Geburtsdatum, s.Geburtsort,"
            " n.Nummer, n.SJ, n.HJ, n.FachKZ, n.FachName, n.Note, n.Note_I, n.Kurs, n.Anmerkung, n.Text,"
            " n.Art, n.Lehrer AS NLehrer, n.Block, n.Wertung, n.Datum"
            " FROM Schueler s, Notensammlung n WHERE n.SJ=:SJ AND n.HJ=:HJ") +
        filter(QStringLiteral("s"), p) +
        QStringLiteral(" AND n.SchuelerID=s.ID ORDER BY n.ID");
    TZeilenBereich<QSqlRecord> rows;
    if (!auswaehlen(rows, sql, p, QStringLiteral("Fehler bei Auswahl der Notensammlung"),
                    QStringLiteral("Keine Einträge in der Notensammlung vorhanden")))
        return false;
    const TAustauschTabelle *t = tabelle(QStringLiteral("Notensammlung"), QStringLiteral("Notensammlung"));
    if (!t)
        return false;
    static const QStringList gleich = {
        QStringLiteral("SID"),       QStringLiteral("Nummer"),  QStringLiteral("SJ"),
        QStringLiteral("HJ"),        QStringLiteral("FachKZ"),  QStringLiteral("FachName"),
        QStringLiteral("Note"),      QStringLiteral("Note_I"),  QStringLiteral("Kurs"),
        QStringLiteral("Anmerkung"), QStringLiteral("Text"),    QStringLiteral("Art"),
        QStringLiteral("Block"),     QStringLiteral("Wertung"), QStringLiteral("Datum")};
    for (const QSqlRecord &r : rows) {
        db::Params w = SpaltenNachNamen(r, gleich);
        const QVariant snr = r.value(QStringLiteral("SNR"));
        // Set here because schuelerKopie leaves SNR alone without a P_SNR column. A negative
        // number is sent as NULL.
        w.insert(QStringLiteral("SNR"), snr.isNull() || snr.toInt() < 0 ? QVariant() : snr);
        // The statement reads name and birth data straight from the pupil row, so the plain names
        // that schuelerKopie falls back to are already the right source.
        schuelerKopie(w, r);
        // The statement calls this column NLehrer, so SpaltenNachNamen cannot find it under the
        // file's name Lehrer and it is copied by hand.
        w.insert(QStringLiteral("Lehrer"), r.value(QStringLiteral("NLehrer")));
        zeile(*t, w,
              QStringLiteral("Note: ") + text(r, "Name") + QStringLiteral(", ") + text(r, "Vorname") +
                  QLatin1Char(' ') + text(r, "SJ") + QLatin1Char('-') + text(r, "HJ") + QLatin1Char(' ') +
                  text(r, "FachKZ"));
    }
    return true;
}

// Reads the grades out of the report card documents and writes them as rows of Notensammlung, one
// for each entry. Each card passes the check for slips, is loaded, gets a set of common columns
// and is then split into entries. The count in the log is therefore that of entries, not of cards.
bool TDatenaustauschExport::ExportZeugnisdaten()
{
    // Just the cards of the current half-year whose Formulartyp is "KVZ" are read.
    db::Params p{{QStringLiteral("Schuljahr"), FSchuljahr},
                 {QStringLiteral("Halbjahr"), FHJ},
                 {QStringLiteral("FormularTyp"), QStringLiteral("KVZ")}};
    // Schulform, Stufe and Zeugnisdaten are selected for notenOhneVersehen as well, and z.Name to
    // z.SNR are the card's copy that schuelerKopie falls back on. Dropping one of them would not
    // fail but would change the result.
    const QString sql =
        QStringLiteral("SELECT z.ID, z.SchuelerID AS SID, z.Name, z.Vorname, z.Geschlecht, z.Geburtsdatum,"
                       " z.Geburtsort, z.SNR, z.Schuljahr, z.Halbjahr, z.Schulform, z.Stufe, z.Ausstellungsdatum, z.Zeugnisdaten") +
        kSchuelerSpalten +
        QStringLiteral(" FROM Zeugnisse z JOIN Schueler s ON (z.SchuelerID=s.ID)"
                       " WHERE z.ID IS NOT NULL AND z.Schuljahr=:Schuljahr AND z.Halbjahr=:Halbjahr") +
        filter(QStringLiteral("s"), p) +
        QStringLiteral(" AND z.Formulartyp=:FormularTyp ORDER BY z.ID");
    TZeilenBereich<QSqlRecord> rows;
    if (!auswaehlen(rows, sql, p, QStringLiteral("Fehler bei Auswahl der Zeugnisdaten"),
                    QStringLiteral("Keine Zeugnisdaten vorhanden")))
        return false;
    const TAustauschTabelle *t = tabelle(QStringLiteral("Notensammlung"), QStringLiteral("Notensammlung"));
    if (!t)
        return false;
    const TNotenskala skala = TNotenskala::derSchule(FSchule);
    for (const QSqlRecord &r : rows) {
        if (!notenOhneVersehen(skala, r, text(r, "Schuljahr")))
            continue;
        const QString schueler = text(r, "Name") + QStringLiteral(", ") + text(r, "Vorname");
        wp::Document doc;
        QString fehler;
        if (!ZeugnisDokumentLaden(doc, r.value(QStringLiteral("Zeugnisdaten")).toByteArray(), &fehler)) {
            // Grades silently missing from the file would look like empty report cards.
            log(QStringLiteral("Fehler: Zeugnisdaten: ") + schueler + QStringLiteral(" (") + fehler +
                QLatin1Char(')'));
            continue;
        }
        // The columns that all entries of one card have in common. SNR is a placeholder that
        // schuelerKopie replaces, as this statement brings P_SNR; Nummer stays NULL.
        db::Params basis{{QStringLiteral("SID"), r.value(QStringLiteral("SID"))},
                         {QStringLiteral("SNR"), QVariant()},
                         {QStringLiteral("Nummer"), QVariant()},
                         {QStringLiteral("SJ"), text(r, "Schuljahr").left(4).toInt()},
                         {QStringLiteral("HJ"), r.value(QStringLiteral("Halbjahr"))},
                         {QStringLiteral("Datum"), r.value(QStringLiteral("Ausstellungsdatum"))}};
        schuelerKopie(basis, r);
        for (const TZeugnisEintrag &e : ZeugnisEintraegeLesen(doc)) {
            const TNotensammlungWerte &v = e.Werte;
            // An absence count of 0 is no entry.
            if (IstFehlzeitenKZ(e.FachKZ) && v.Note.value_or(QString()) == QLatin1String("0"))
                continue;
            // A fresh copy per entry, so that no value of one subject is carried into the next.
            db::Params w = basis;
            w.insert(QStringLiteral("FachKZ"), e.FachKZ);
            // The pairs refer to the entry's own values and do not copy them, so the list must not
            // outlive this pass of the loop. An absent value and an empty one both become NULL.
            const std::pair<const char *, const std::optional<QString> &> felder[] = {
                {"FachName", v.FachName}, {"Note", v.Note}, {"Kurs", v.Kurs}, {"Anmerkung", v.Anmerkung}};
            for (const auto &[spalte, wert] : felder)
                w.insert(QString::fromLatin1(spalte),
                         wert && !wert->isEmpty() ? QVariant(*wert) : QVariant());
            // Text goes out as UTF-8 bytes, whereas the four fields above go out as strings.
            w.insert(QStringLiteral("Text"),
                     v.Text && !v.Text->isEmpty() ? QVariant(v.Text->toUtf8()) : QVariant());
            // Note_I is filled when the grade's text is nothing but the number: "2" and " 2 " can
            // give 2, while "2-" and "02" stay NULL because they differ from "2". Without a Note
            // the number is 0, and the check stops before v.Note is read.
            const int note = v.Note ? NoteZahl(*v.Note) : 0;
            w.insert(QStringLiteral("Note_I"),
                     note > 0 && QString::number(note) == v.Note->trimmed() ? QVariant(note) : QVariant());
            zeile(*t, w,
                  QStringLiteral("Zeugnisdaten: ") + schueler + QLatin1Char(' ') + text(r, "Schuljahr") +
                      QLatin1Char('-') + text(r, "Halbjahr") + QLatin1Char(' ') + e.FachKZ);
        }
        QCoreApplication::processEvents();
    }
    return true;
}

// Writes all documents of the selected pupils, without regard to the term. Name and birth date
// come from the pupil row, because the receiver needs them beside SID to recognise the pupil.
bool TDatenaustauschExport::ExportDokumente()
{
    db::Params p;
    const QString sql =
        QStringLiteral("SELECT d.*, s.ID AS SID, s.Name AS SName, s.Vorname AS SVorname,"
                       " s.Geburtsdatum AS SGebdatum FROM Dokumente d, Schueler s WHERE d.ID IS NOT NULL") +
        filter(QStringLiteral("s"), p) + QStringLiteral(" AND d.PID=s.ID ORDER BY d.ID");
    TZeilenBereich<QSqlRecord> rows;
    if (!auswaehlen(rows, sql, p, QStringLiteral("Fehler bei der Auswahl der Dokumenten"),
                    QStringLiteral("Keine Einträge in der Dokumentensammlung vorhanden")))
        return false;
    const TAustauschTabelle *t = tabelle(QStringLiteral("Dokumente"), QStringLiteral("Dokumente"));
    if (!t)
        return false;
    static const QStringList gleich = {
        QStringLiteral("SID"),         QStringLiteral("SNAME"),     QStringLiteral("SVORNAME"),
        QStringLiteral("SGEBDATUM"),   QStringLiteral("GUID"),      QStringLiteral("Status"),
        QStringLiteral("DatumE"),      QStringLiteral("DatumB"),    QStringLiteral("DatumV"),
        QStringLiteral("Bezeichnung"), QStringLiteral("Kategorie"), QStringLiteral("Typ"),
        QStringLiteral("Bearbeiter"),  QStringLiteral("Daten"),     QStringLiteral("Bemerkung"),
        QStringLiteral("Ersteller")};
    for (const QSqlRecord &r : rows)
        zeile(*t, SpaltenNachNamen(r, gleich),
              QStringLiteral("Dokument: ") + text(r, "SName") + QStringLiteral(", ") + text(r, "SVorname") +
                  QStringLiteral(" (") + text(r, "Bezeichnung") + QLatin1Char(')'));
    return true;
}

// Writes the absences of the selected pupils from all years; the current half-year plays no part
// in the selection.
bool TDatenaustauschExport::ExportFehlzeiten()
{
    db::Params p;
    const QString sql =
        QStringLiteral("SELECT f.*, s.ID AS SID, s.Name AS SName, s.Vorname AS SVorname,"
                       " s.Geburtsdatum AS SGebdatum FROM Schueler s, Fehlzeiten f WHERE f.ID IS NOT NULL") +
        filter(QStringLiteral("s"), p) +
        QStringLiteral(" AND f.SchuelerID=s.ID ORDER BY f.ID");
    TZeilenBereich<QSqlRecord> rows;
    if (!auswaehlen(rows, sql, p, QStringLiteral("Fehler bei der Auswahl der Fehlzeiten"),
                    QStringLiteral("Keine Einträge in der Fehlzeitenverwaltung vorhanden")))
        return false;
    const TAustauschTabelle *t = tabelle(QStringLiteral("Fehlzeiten"), QStringLiteral("Fehlzeiten"));
    if (!t)
        return false;
    // The counts travel as they are: half days must not be rounded away.
    static const QStringList gleich = {
        QStringLiteral("SID"),       QStringLiteral("SNAME"),  QStringLiteral("SVORNAME"),
        QStringLiteral("SGEBDATUM"), QStringLiteral("Datum"),  QStringLiteral("FTG_E"),
        QStringLiteral("FTG_UE"),    QStringLiteral("FST_E"),  QStringLiteral("FST_UE"),
        QStringLiteral("VSP_E"),     QStringLiteral("VSP_UE"), QStringLiteral("Grund_K"),
        QStringLiteral("Grund_T")};
    for (const QSqlRecord &r : rows) {
        const QString logZeile = QStringLiteral("Fehlzeit: ") + text(r, "SName") + QStringLiteral(", ") +
                                 text(r, "SVorname") + QLatin1Char(' ') +
                                 datumText(r.value(QStringLiteral("Datum")));
        // On failure the same line appears with "Fehler " before it, so the log names pupil and
        // day in both cases.
        zeile(*t, SpaltenNachNamen(r, gleich), logZeile, QStringLiteral("Fehler ") + logZeile);
    }
    return true;
}

// Writes the whole collection of text modules, independent of the pupil selection. An empty
// collection is no failure and is reported with 0. A single row that cannot be inserted is logged
// by zeile() and does not stop the others.
bool TDatenaustauschExport::ExportTextbausteine()
{
    TZeilenBereich<QSqlRecord> rows;
    try {
        // Calls zeilen() directly, since auswaehlen would turn the error into a mere false and the
        // file would be kept without the collection.
        rows = zeilen(FSchule,
                      QStringLiteral("SELECT * FROM Textbausteine ORDER BY SammlungID, GruppeID, Nummer, ID"),
                      {});
    } catch (const db::Error &) {
        // Unlike the pupils' parts, a collection that cannot be read fails the file.
        log(QStringLiteral("Fehler beim Lesen der Textbausteinsammlung"));
        throw;
    }
    const TAustauschTabelle *t = tabelle(QStringLiteral("TB"), QStringLiteral("Textbausteine"));
    // Thrown for the same reason: returning false would let WriteExchangeFile finish the file.
    if (!t)
        throw db::Error(db::ErrorCode::General, QStringLiteral("Fehler beim Anlegen der Tabelle TB"));
    static const QStringList gleich = {QStringLiteral("SammlungID"),  QStringLiteral("GruppeID"),
                                       QStringLiteral("Nummer"),      QStringLiteral("KZ"),
                                       QStringLiteral("Text"),        QStringLiteral("Format"),
                                       QStringLiteral("Fachbereich"), QStringLiteral("Wertung")};
    for (const QSqlRecord &r : rows)
        zeile(*t, SpaltenNachNamen(r, gleich), QString(),
              QStringLiteral("Fehler beim Speichern von Textbaustein ") + text(r, "KZ"));
    return true;
}

// Writes one file per class into ordner by running WriteExchangeFile with the selection set to
// that class. The selection made before is overwritten: afterwards school form and year are
// cleared and FKlasse holds the last class. An error while reading the class names is thrown to
// the caller.
TDatenaustauschExport::KlassenErgebnis TDatenaustauschExport::AlleKlassen(const QString &ordner,
                                                                          const QString &kennwort)
{
    KlassenErgebnis out;
    FStufe = 0;
    FSchulform.clear();
    QStringList klassen;
    // Leavers carry "<AB>" in Klasse, so they appear in this list like a class and get a file of
    // their own.
    db::Rows q = FSchule.query(
        QStringLiteral("SELECT DISTINCT Klasse FROM Schueler WHERE Klasse IS NOT NULL ORDER BY Klasse"));
    // The names are collected before the first file is written, so the exports do not run while
    // this query is still being walked.
    while (q.next())
        if (!q.value(0).toString().isEmpty())
            klassen << q.value(0).toString();
    if (klassen.isEmpty())
        return out;
    QDir().mkpath(ordner);
    for (const QString &k : klassen) {
        FKlasse = k;
        const QString datei = QDir(ordner).filePath(KlassenDateiname(FSJ, FHJ, k));
        // A class that fails does not stop the rest. Geschrieben collects file paths,
        // Fehlgeschlagen class names; with an empty password every class ends up in the second
        // list.
        if (WriteExchangeFile(datei, kennwort))
            out.Geschrieben << datei;
        else
            out.Fehlgeschlagen << k;
        QCoreApplication::processEvents();
    }
    return out;
}
