// Two machines on one school: every window and job that loads a record and
// writes it back, run while the other machine changes another field, the same
// field, locks the pupil, promotes him or deletes him. Nothing the other machine
// saved is lost without a word, and no lock is passed. Both engines, with a
// second connection to the same school database as the other machine.

#include "app/fmain.h"
#include "app/fmainCommands.h"
#include "app/fmainGrids.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "app/fEinstellungen.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "platform/ui/GridDelegates.h"
#include "platform/ui/StringGrid.h"
#include "records/fDLGFaecher.h"
#include "records/fDatenErziehungsberechtigte.h"
#include "records/fGruppen.h"
#include "records/fSchuelerdaten.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fZeugnisseAnlegen.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/ZLNotensammlung.h"
#include "grades/fDatenLoeschen.h"
#include "grades/fFehlzeiten.h"
#include "grades/fFehlzeitenAlleZeugnisse.h"
#include "grades/fUebersichtFehlzeiten.h"
#include "grades/fImportNotensammlungEinzelnoten.h"
#include "grades/fNotensammlung.h"
#include "grades/fVSVersetzung.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fNotiz.h"
#include "lists/documents/fNotizenPID.h"
#include "grades/fZensurentabelle.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <optional>

using namespace kvtest;

namespace {

template <typename T = QLineEdit> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

QByteArray karte(const QString &bemerkung)
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Name@schueler"), QString()).paragraph();
    b.field(QStringLiteral("Note_DE@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("FTG@zeugnis"), QStringLiteral("x")).paragraph();
    b.field(QStringLiteral("Text_Bemerkungen@zeugnis"), bemerkung).paragraph();
    return wp::save(doc);
}

QString feld(const QByteArray &daten, const QString &name)
{
    wp::Document doc;
    wp::load(doc, daten);
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}

QString bemerkung(const QByteArray &daten)
{
    return feld(daten, QStringLiteral("Text_Bemerkungen@zeugnis"));
}

struct Schule {
    PupilsDB s;
    int anna = 0, ben = 0, gruppe = 0, fach = 0, baustein = 0, zAnna = 0;
    explicit Schule(SchoolDatabase::Where where) : s(where)
    {
        try {
            anlegen();
        } catch (const db::Error &e) {
            qFatal("%s", e.what());
        }
    }
    void anlegen()
    {
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gProg->ReadOnly = false;
        UserSettings = TUserSettings();
        DatabaseSettings = TDatabaseSettings();
        anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                       {{QStringLiteral("Stufe"), 3},
                        {QStringLiteral("Strasse"), QStringLiteral("Weg 1")},
                        {QStringLiteral("Ort"), QStringLiteral("Bonn")},
                        {QStringLiteral("EB1Name"), QStringLiteral("Albers")},
                        {QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
        ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                      {{QStringLiteral("Stufe"), 3}, {QStringLiteral("Geburtsdatum"), QDate(2015, 6, 1)}});
        gruppe = int(s.db().insert(QStringLiteral("INSERT INTO PGruppen (PTID, KTID, KZ, Bezeichnung, Bemerkung) "
                                                  "VALUES (-1, -1, '', 'AG Chor', 'montags')")));
        fach = int(s.db().insert(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Gruppe, Pos, Aktiv, Kursbezeichnungen) "
                                                "VALUES ('DE', 'Deutsch', 'PF', 1, 1, '')")));
        baustein = int(s.db().insert(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, Text, "
                                                    "Format, Wertung) VALUES (1, 0, 0, 'Deutsch', 'ZWA1', 'arbeitet gut mit.', '', 0)")));
        zAnna = int(s.db().insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Stufe, "
                           "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, 'Albers', 'Anna', '3a', '2024/2025', 1, 3, "
                           "'KVZ', 'Zeugnis GS 3.1.kvz', :D)"),
            {{QStringLiteral("P"), anna}, {QStringLiteral("D"), karte(QStringLiteral("vom Vormittag"))}}));
    }
    QVariant wert(const QString &tabelle, const QString &spalte, int id)
    {
        return s.value(QStringLiteral("SELECT %1 FROM %2 WHERE ID=:I").arg(spalte, tabelle), {{QStringLiteral("I"), id}});
    }
};

// A road: a window that loaded a record, the column the teacher changes there,
// its value as loaded, what the teacher types and what the other machine saves in it.
struct Weg {
    QString tabelle;
    QString spalte;
    QString geladen, getippt, anderswo;
};

Weg wegDaten(const QString &weg)
{
    if (weg == QLatin1String("schuelerdaten"))
        return {QStringLiteral("Schueler"), QStringLiteral("Ort"), QStringLiteral("Bonn"), QStringLiteral("K\u00F6ln"),
                QStringLiteral("Bremen")};
    if (weg == QLatin1String("zeugnisanlegen")) // the pupil's card: the other machine acts on it and its pupil
        return {QStringLiteral("Schueler"), QStringLiteral("Strasse"), QStringLiteral("Weg 1"), QString(), QString()};
    if (weg == QLatin1String("erziehungsberechtigte"))
        return {QStringLiteral("Schueler"), QStringLiteral("EB1Name"), QStringLiteral("Albers"), QStringLiteral("Krause"),
                QStringLiteral("Berg")};
    if (weg == QLatin1String("textbausteine"))
        return {QStringLiteral("Textbausteine"), QStringLiteral("Text"), QStringLiteral("arbeitet gut mit."),
                QStringLiteral("arbeitet sehr gut mit."), QStringLiteral("arbeitet gern mit.")};
    if (weg == QLatin1String("faecher"))
        return {QStringLiteral("Faecher"), QStringLiteral("Bezeichnung"), QStringLiteral("Deutsch"),
                QStringLiteral("Deutsch neu"), QStringLiteral("Deutsch (Sprache)")};
    return {QStringLiteral("PGruppen"), QStringLiteral("Bemerkung"), QStringLiteral("montags"),
            QStringLiteral("donnerstags"), QStringLiteral("dienstags")};
}

// What the other machine does; false when its engine kept it waiting for the first machine.
bool andererArbeitsplatz(db::Connection &b, const QString &weg, const QString &fall, Schule &x)
{
    const Weg w = wegDaten(weg);
    const bool gruppe = w.tabelle == QLatin1String("PGruppen");
    const bool fach = w.tabelle == QLatin1String("Faecher");
    const bool baustein = w.tabelle == QLatin1String("Textbausteine");
    const int id = gruppe ? x.gruppe : fach ? x.fach : baustein ? x.baustein : x.anna;
    const db::Params p{{QStringLiteral("I"), id}};
    try {
        db::Transaction t(b);
        if (fall == QLatin1String("anderesFeld"))
            b.exec(gruppe ? QStringLiteral("UPDATE PGruppen SET Bezeichnung='AG Chor 2' WHERE ID=:I")
                   : fach ? QStringLiteral("UPDATE Faecher SET Kursbezeichnungen='A,B' WHERE ID=:I")
                   : baustein ? QStringLiteral("UPDATE Textbausteine SET Fachbereich='Sachunterricht' WHERE ID=:I")
                          : QStringLiteral("UPDATE Schueler SET Strasse='Lindenweg 9' WHERE ID=:I"),
                   p);
        else if (fall == QLatin1String("gleichesFeld") && weg == QLatin1String("zeugnisanlegen"))
            b.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                   {{QStringLiteral("D"), karte(QStringLiteral("Frau Berg: liest fl\u00FCssig"))},
                    {QStringLiteral("Z"), x.zAnna}});
        else if (fall == QLatin1String("gleichesFeld"))
            b.exec(QStringLiteral("UPDATE %1 SET %2=:V WHERE ID=:I").arg(w.tabelle, w.spalte),
                   {{QStringLiteral("V"), w.anderswo}, {QStringLiteral("I"), id}});
        else if (fall == QLatin1String("sperren"))
            b.exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), id}});
        else if (fall == QLatin1String("versetzen"))
            b.exec(QStringLiteral("UPDATE Schueler SET Klasse='4a', Stufe=4 WHERE ID=:I"), p);
        else if (gruppe || fach || baustein)
            b.exec(QStringLiteral("DELETE FROM %1 WHERE ID=:I").arg(w.tabelle), p);
        else
            SchuelerLoeschenWennFrei(b, id);
        t.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

const QStringList kFaelle{QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld"), QStringLiteral("sperren"),
                          QStringLiteral("versetzen"), QStringLiteral("loeschen")};

void zeilen(const QStringList &wege, const QStringList &faelle)
{
    zweiArbeitsplaetzeZeilen("weg", wege, faelle);
}

// ------------------------------------------------------------------ the guard

// Every road the rows name (the first word of a row's tag, in any test program
// that builds two-machine rows) and the files under src/ whose writes and saves
// its rows run; with tables, only the writes of those tables there. A row whose
// road is not listed fails the guard: name its files here.
struct WegQuellen {
    const char *weg;
    QStringList dateien;
    QStringList tabellen = {};
};

const QList<WegQuellen> &wegQuellen()
{
    static const QList<WegQuellen> liste{
        {"schuelerdaten", {QStringLiteral("records/fSchuelerdaten.cpp"), QStringLiteral("core/DataRecords.cpp"),
                           QStringLiteral("core/Data.cpp")}},
        {"erziehungsberechtigte", {QStringLiteral("records/fDatenErziehungsberechtigte.cpp")}},
        {"gruppe", {QStringLiteral("records/fGruppen.cpp")}},
        {"faecher", {QStringLiteral("records/fDLGFaecher.cpp"), QStringLiteral("records/ZLFaecher.cpp")}},
        {"textbausteine", {QStringLiteral("reportcards/ZLTextbau.cpp")}},
        {"zeugnis", {QStringLiteral("reportcards/fZeugnis.cpp"), QStringLiteral("reportcards/ZLZeugnisDokument.cpp")}},
        {"zeugnisanlegen", {QStringLiteral("reportcards/fZeugnisseAnlegen.cpp")}},
        {"einstellungen", {QStringLiteral("app/fEinstellungen.cpp"), QStringLiteral("core/ZLEinstellungen.cpp")}},
        {"schuldaten", {QStringLiteral("records/ZLSchule.cpp")}},
        {"fehlzeiten", {QStringLiteral("grades/fFehlzeiten.cpp"), QStringLiteral("grades/ZLFehlzeiten.cpp")}},
        {"fehlzeitenzeugnisse", {QStringLiteral("grades/fFehlzeitenAlleZeugnisse.cpp"), QStringLiteral("grades/ZLKartenBilanz.cpp")}},
        {"versetzung", {QStringLiteral("grades/fVSVersetzung.cpp"), QStringLiteral("grades/ZLVersetzung.cpp")}},
        {"notensammlung", {QStringLiteral("grades/fNotensammlung.cpp"), QStringLiteral("grades/ZLNotensammlung.cpp")}},
        {"einzelnoten", {QStringLiteral("grades/fImportNotensammlungEinzelnoten.cpp")}},
        {"datenloeschen", {QStringLiteral("grades/fDatenLoeschen.cpp"), QStringLiteral("grades/ZLDatenLoeschen.cpp")}},
        {"zensurentabelle", {QStringLiteral("grades/fZensurentabelle.cpp"), QStringLiteral("grades/ZLZensurentabelle.cpp")}},
        // the card writers with the other machine between read and write
        {"fenster", {QStringLiteral("reportcards/fZeugnis.cpp"), QStringLiteral("reportcards/ZLZeugnisDokument.cpp")}},
        {"notenimport", {QStringLiteral("exchange/ZLNotenImport.cpp")}},
        {"austausch", {QStringLiteral("exchange/ZLDatenaustauschImport.cpp")}, {QStringLiteral("Zeugnisse")}},
        {"kopfteil", {QStringLiteral("reportcards/fZeugnisdaten.cpp")}, {QStringLiteral("Schueler")}},
        {"auswahldaten", {QStringLiteral("core/fDLGAuswahldatenDBEdit.cpp")}},
        {"fotospeichern", {QStringLiteral("records/ZLSchuelerBild.cpp")}},
        {"fotoentfernen", {QStringLiteral("records/ZLSchuelerBild.cpp")}},
        // one change for many pupils, the recommendation, the conference overview
        {"schuelerdatenupdate", {QStringLiteral("records/fSchuelerdatenUpdate.cpp"), QStringLiteral("records/ZLSchuelerDB.cpp")}},
        {"abgang", {QStringLiteral("exchange/fSchuelerAbgang.cpp"), QStringLiteral("records/ZLSchuelerDB.cpp")}},
        {"schulempfehlungklasse", {QStringLiteral("grades/ZLSchulempfehlung.cpp"), QStringLiteral("records/ZLSchuelerDB.cpp"),
                                   QStringLiteral("grades/fSchuelerdatenSLEUpdate.cpp")}},
        {"schulempfehlung", {QStringLiteral("grades/ZLSchulempfehlung.cpp"), QStringLiteral("grades/fSchulempfehlung.cpp")}},
        {"zensurenuebersicht", {QStringLiteral("grades/fZensurenuebersicht.cpp")}},
        // the pupil import, the exchange file's settings and subjects (written through the
        // record writer, the table a variable there), the database's identity
        {"schuelerimport", {QStringLiteral("exchange/ZLSchuelerImport.cpp")}},
        {"austauscheinstellungen", {QStringLiteral("exchange/ZLDatenaustauschImport.cpp")},
         {QStringLiteral("Einstellungen"), QStringLiteral("SatzSchreiben")}},
        {"austauschfaecher", {QStringLiteral("exchange/ZLDatenaustauschImport.cpp")},
         {QStringLiteral("Faecher"), QStringLiteral("SatzSchreiben")}},
        {"datenbankkennung", {QStringLiteral("exchange/ZLDatenaustauschDB.cpp"), QStringLiteral("exchange/ZLDatenaustauschExport.cpp")},
         {QStringLiteral("Einstellungen")}},
        // the runs of the card list, a card deleted in the pupil window, the cards' other writers
        {"zeugnisseaendern", {QStringLiteral("reportcards/fZeugnisseAendern.cpp"), QStringLiteral("reportcards/ZLZeugnisStapel.cpp")}},
        {"hjverschieben", {QStringLiteral("reportcards/fZeugnisseHJVerschieben.cpp"), QStringLiteral("reportcards/ZLZeugnisStapel.cpp")}},
        {"zeugnisloeschen", {QStringLiteral("records/fSchuelerdatenGrids.cpp")}},
        {"schuelerinzeugnis", {QStringLiteral("records/fSchuelerdatenInZeugnis.cpp")}},
        {"notensammlungzeugnisse", {QStringLiteral("grades/fNotensammlungInZeugnisse.cpp")}},
        {"halbjahraendern", {QStringLiteral("reportcards/fZeugnisdaten.cpp")}, {QStringLiteral("Zeugnisse")}},
        {"zuordnen", {QStringLiteral("app/fmainCommands.cpp")}, {QStringLiteral("Zeugnisse")}},
        {"sperrbefehl", {QStringLiteral("app/fmainCommands.cpp")}, {QStringLiteral("Schueler"), QStringLiteral("Zeugnisse")}},
        // a note saved in the note window or the notes table
        {"notiz", {QStringLiteral("lists/documents/fNotiz.cpp"), QStringLiteral("lists/documents/ZLDokument.cpp")}},
        // the absence overview and the card preview, as they read
        {"uebersichtfehlzeiten", {QStringLiteral("grades/fUebersichtFehlzeiten.cpp")}},
        {"vorschau", {QStringLiteral("core/DataRecords.cpp")}},
        {"notizen", {QStringLiteral("lists/documents/fNotizenPID.cpp"), QStringLiteral("lists/documents/ZLDokument.cpp")}},
        // the quick-entry grid of pupils, the photo import
        {"schuelertabelle", {QStringLiteral("exchange/fSchuelerImportTabelle.cpp")}},
        {"fotoimport", {QStringLiteral("exchange/ZLFotoImport.cpp")}},
        // the exchange file's pupils and absences
        {"austauschschueler", {QStringLiteral("exchange/ZLDatenaustauschImport.cpp")}, {QStringLiteral("Schueler")}},
        {"austauschfehlzeiten", {QStringLiteral("exchange/ZLDatenaustauschImport.cpp")}, {QStringLiteral("Fehlzeiten")}},
        // the report-card file's cards written over those here
        {"zeugnisdatei", {QStringLiteral("exchange/ZLZeugnisdatei.cpp")}, {QStringLiteral("Zeugnisse")}},
        // a pupil added to a group in the pupil window, pupils dropped into the groups window
        {"gruppenmitglied", {QStringLiteral("records/fSchuelerdatenPages.cpp"), QStringLiteral("records/fGruppen.cpp")},
         {QStringLiteral("PGruppen_MB")}},
        {"gruppenablage", {QStringLiteral("records/fGruppen.cpp")}, {QStringLiteral("PGruppen_MB")}},
        // the older version's class file: a pupil found here and his card
        {"kv4schueler", {QStringLiteral("exchange/ZLDatenImportKV4.cpp")}},
        {"kv4zeugnis", {QStringLiteral("exchange/ZLDatenImportKV4.cpp")}},
        // the report-card file's new pupils, two reads at once, a pupil found while another machine acts
        {"zeugnisdateischueler", {QStringLiteral("exchange/ZLZeugnisdatei.cpp")}, {QStringLiteral("Schueler")}},
        // a template's properties, a document's content read back, a text-module file merged,
        // the main window's lists refreshed
        {"vorlageeigenschaften", {QStringLiteral("reportcards/ZLFormular.cpp")}, {QStringLiteral("Formulare")}},
        {"dokumentaktualisieren", {QStringLiteral("lists/documents/ZLDokument.cpp")}, {QStringLiteral("Dokumente")}},
        {"textbausteinimport", {QStringLiteral("reportcards/ZLTextbau.cpp")}, {QStringLiteral("Textbausteine")}},
        {"schuelerliste", {QStringLiteral("app/fmainGrids.cpp")}},
    };
    return liste;
}

// A write of a record table in a line of code: pupils and their guardians,
// cards, grades, absences, settings and selection data, subjects, groups, text modules.
const QRegularExpression &satzSchreibend()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\b(INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s+(Schueler|Zeugnisse|Notensammlung|Fehlzeiten|Einstellungen|Faecher|PGruppen|PGruppen_MB|Textbausteine)\b)"));
    return re;
}

// A save through the record layer's one writers (a record, a card, a run's card,
// one change for many pupils).
const QRegularExpression &speichertUeber()
{
    static const QRegularExpression re(
        QStringLiteral(R"(\b(SatzSchreiben|ZeugnisSchreiben|KarteBeschreiben|SchuelerSchreiben)\s*\(|\b(karten|repo)\.schreiben\s*\()"));
    return re;
}

// The record tables a line of code writes: by statement, or by the writer it calls
// (the card writers write cards; the record writer names its table).
QSet<QString> geschriebeneTabellen(const QString &zeile)
{
    static const QRegularExpression satzTabelle(QStringLiteral(R"re(SatzSchreiben\s*\([^,]*,\s*QStringLiteral\("(\w+)"\))re"));
    QSet<QString> tabellen;
    for (auto m = satzSchreibend().globalMatch(zeile); m.hasNext();)
        tabellen.insert(m.next().captured(2));
    for (auto m = speichertUeber().globalMatch(zeile); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (w.captured(1) == QLatin1String("SchuelerSchreiben"))
            tabellen.insert(QStringLiteral("Schueler"));
        else if (w.captured(1) != QLatin1String("SatzSchreiben"))
            tabellen.insert(QStringLiteral("Zeugnisse"));
        else if (const QRegularExpressionMatch t = satzTabelle.match(zeile); t.hasMatch())
            tabellen.insert(t.captured(1));
        else
            tabellen.insert(QStringLiteral("SatzSchreiben"));
    }
    return tabellen;
}

// A write whose table is a variable: a writer that serves many tables.
const QRegularExpression &tabelleVariabel()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(\b(INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s*(%\d|"\s*\)?\s*\+))re"));
    return re;
}

// A function defined at a file's top level, by the line that opens it: "qint64 Name(...".
// Member functions ("T::name(") and declarations (";") are no such line.
const QRegularExpression &freieFunktion()
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(?!return\b|namespace\b|class\b|struct\b|using\b|enum\b|template\b)[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]([A-Za-z_]\w*)\s*\()"));
    return re;
}

// The record tables every file under src/ writes, each with the first line that
// does: by its own statements and writer calls, and by calls of a function another
// file offers in a header that writes them itself (for one whose table is a
// variable, the record table the call names).
QHash<QString, QMap<QString, QString>> schreibtJeDatei(const QString &srcDir)
{
    QHash<QString, QStringList> zeilen;
    QString koepfe;
    QDirIterator it(srcDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        const QString rel = QDir(srcDir).relativeFilePath(pfad);
        if (rel.startsWith(QLatin1String("platform/")))
            continue;
        QFile f(pfad);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        if (rel.endsWith(QLatin1String(".h")))
            koepfe += text;
        else
            zeilen.insert(rel, text.split(u'\n'));
    }
    static const QRegularExpression benannt(QStringLiteral(R"re(QStringLiteral\("(\w+)"\))re"));
    const auto satzTabelle = [](const QString &t) {
        return satzSchreibend().match(QStringLiteral("UPDATE ") + t).hasMatch();
    };
    QHash<QString, QMap<QString, QString>> schreibt;
    QHash<QString, QSet<QString>> funktionen; // writer function -> tables ("" for a variable one)
    const auto exportiert = [&](const QString &name) {
        return QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(name)).match(koepfe).hasMatch();
    };
    // Each line with the free function it stands in (a member function's definition ends the free one before).
    const auto zeilenMitFunktion = [&](const QStringList &datei, const auto &tun) {
        QString funktion;
        for (const QString &zeile : datei) {
            if (!zeile.isEmpty() && (zeile.at(0).isLetter() || zeile.at(0) == u'_') && zeile.contains(u'(') &&
                !zeile.trimmed().endsWith(u';')) {
                const QRegularExpressionMatch m = freieFunktion().match(zeile);
                funktion = m.hasMatch() ? m.captured(1) : QString();
            }
            const QString z = zeile.trimmed();
            if (!z.startsWith(QLatin1String("//")))
                tun(z, funktion);
        }
    };
    // The writes of a line itself; a function offered in a header that writes so is a writer.
    for (auto d = zeilen.cbegin(); d != zeilen.cend(); ++d)
        zeilenMitFunktion(d.value(), [&](const QString &z, const QString &funktion) {
            const QSet<QString> tabellen = geschriebeneTabellen(z);
            for (const QString &t : tabellen)
                if (!schreibt[d.key()].contains(t))
                    schreibt[d.key()].insert(t, z);
            const bool variabel = tabelleVariabel().match(z).hasMatch();
            if (funktion.isEmpty() || (tabellen.isEmpty() && !variabel) || !exportiert(funktion))
                return;
            for (const QString &t : tabellen)
                funktionen[funktion].insert(satzTabelle(t) ? t : QString()); // a writer's own writer call: a variable table
            if (variabel)
                funktionen[funktion].insert(QString());
        });
    // The calls of such writers elsewhere (one level: a writer's callers, not theirs).
    for (auto d = zeilen.cbegin(); d != zeilen.cend(); ++d)
        zeilenMitFunktion(d.value(), [&](const QString &z, const QString &funktion) {
            for (auto f = funktionen.cbegin(); f != funktionen.cend(); ++f) {
                if (f.key() == funktion || !z.contains(f.key()) ||
                    !QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(f.key())).match(z).hasMatch())
                    continue;
                QSet<QString> tabellen;
                for (const QString &t : f.value())
                    if (!t.isEmpty())
                        tabellen.insert(t);
                if (f.value().contains(QString()))
                    for (auto b = benannt.globalMatch(z); b.hasNext();)
                        if (const QString t = b.next().captured(1); satzTabelle(t))
                            tabellen.insert(t);
                for (const QString &t : std::as_const(tabellen))
                    if (!schreibt[d.key()].contains(t))
                        schreibt[d.key()].insert(t, z);
            }
        });
    for (auto it = schreibt.begin(); it != schreibt.end();)
        it = it.value().isEmpty() ? schreibt.erase(it) : std::next(it);
    return schreibt;
}

// A file that writes on purpose without a row, with what its own text holds that shows why.
struct Ausnahme {
    const char *datei;
    const char *grund;
    QString beleg;
    QStringList tabellen = {}; // only these tables' writes; none named: the whole file
};

const QList<Ausnahme> &ausnahmen()
{
    static const QList<Ausnahme> liste{
        {"core/ZLMusterdaten.cpp", "fills a sample school that is being made; no other machine has it open",
         QStringLiteral("void FillMusterschule(db::Connection &c, const TMusterschuleGroesse &g)")},
        {"reportcards/ZLMusterZeugnisse.cpp", "makes the cards of a sample school that is being made",
         QStringLiteral("TMusterZeugnisseErgebnis MusterZeugnisseAnlegen(db::Connection &c, const QString &vorlage)")},
        {"records/ZLSchuelerZuordnung.cpp",
         "writes a pupil's GUID alone, which no window shows or edits, so no typing can be overwritten",
         QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:S")},
        {"reportcards/fPrintZeugnis.cpp", "sets or clears the cards' print mark alone, which no window edits",
         QStringLiteral("ZeugnisSetPrintMarkierung(FDB, e.ZID, true);")},
        {"reportcards/fZeugnisOutput.cpp", "sets the card's print mark alone, which no window edits",
         QStringLiteral("ZeugnisSetPrintMarkierung(FDB, FZID, true);")},
        {"exchange/ZLZeugnisdatenExport.cpp", "its grade rows go into the grade-book file it writes, not into the school",
         QStringLiteral("const auto eintraege = [this](db::Connection &nb) {")},
    };
    return liste;
}

// Writers still without a row in this table: each is named on every run and
// leaves this list when its row comes; a new writer without a row fails.
struct Offen {
    const char *datei;
    const char *was;
};

const QList<Offen> &offeneWege()
{
    static const QList<Offen> liste{};
    return liste;
}

// The test programs that build rows of two machines, found from their sources
// (tests/<folder>/tst_x.cpp is the program <build>/tests/<folder>/tst_x).
QStringList zeilenProgramme(const QString &testsDir, QStringList &fehler)
{
    static const QRegularExpression baut(QStringLiteral(R"(\bzweiArbeitsplaetze(Weitere)?Zeilen\s*\()"));
    const QString bauDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    QStringList programme;
    QDirIterator it(testsDir, {QStringLiteral("tst_*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString quelle = it.next();
        QFile f(quelle);
        if (!f.open(QIODevice::ReadOnly) || !baut.match(QString::fromUtf8(f.readAll())).hasMatch())
            continue;
        const QString rel = QDir(testsDir).relativeFilePath(quelle);
        const QString programm = QDir::cleanPath(bauDir + QLatin1Char('/') + rel.chopped(4));
        if (QFileInfo(programm).isExecutable() || QFileInfo(programm + QStringLiteral(".exe")).isExecutable())
            programme << programm;
        else
            fehler << QStringLiteral("tests/%1 builds two-machine rows, but its program %2 was not found").arg(rel, programm);
    }
    return programme;
}

// The roads and cases of the rows ("<road> <case>"), by "<program> <test function>",
// as each program lists them.
QHash<QString, QSet<QString>> zeilenWege(const QStringList &programme, QStringList &fehler)
{
    QHash<QString, QSet<QString>> wege;
    for (const QString &programm : programme) {
        QProcess p;
        p.start(programm, {QStringLiteral("-datatags")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            fehler << QStringLiteral("%1 -datatags did not list its rows").arg(programm);
            continue;
        }
        for (const QString &zeile : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
            // "<class> <function> <road> <case ...> sqlite|postgres": rows of roads end with their engine.
            const QStringList teile = zeile.split(u' ', Qt::SkipEmptyParts);
            if (teile.size() >= 4 && (teile.last() == QLatin1String("sqlite") || teile.last() == QLatin1String("postgres")))
                wege[QFileInfo(programm).completeBaseName() + u' ' + teile.at(1)].insert(teile.at(2) + u' ' + teile.at(3));
        }
    }
    return wege;
}

} // namespace

// A row of the table: its road and case, its school on the row's engine (x, the
// first machine's connection a) and the other machine's connection b.
#define ZWEI_ARBEITSPLAETZE_ZEILE()         \
    KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);      \
    Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);    \
    db::Connection &a = x.s.db();           \
    std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a)

class TestZweiArbeitsplaetze : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        TZeugnisRepository::NachDemLesen() = nullptr;
        TNotensammlungRepository::NachDemLesen() = nullptr;
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
    }

    // The record windows: only what the teacher changed is written, over the
    // values as loaded and while the pupil is not locked; a refusal is said,
    // and the typing stays in the window to be saved again.
    void satzfenster_data()
    {
        zeilen({QStringLiteral("schuelerdaten"), QStringLiteral("erziehungsberechtigte"), QStringLiteral("gruppe"),
                QStringLiteral("faecher"), QStringLiteral("textbausteine")},
               kFaelle);
    }
    void satzfenster()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        const Weg w = wegDaten(weg);
        const bool gruppe = w.tabelle == QLatin1String("PGruppen");
        const bool fach = w.tabelle == QLatin1String("Faecher");
        const bool baustein = w.tabelle == QLatin1String("Textbausteine");
        if ((gruppe || fach || baustein) && (fall == QLatin1String("sperren") || fall == QLatin1String("versetzen"))) {
            // A group, a subject or a text module has no lock and no class: nothing another machine could set or promote.
            QVERIFY(!a.columnExists(w.tabelle, QStringLiteral("MLock")));
            QVERIFY(!a.columnExists(w.tabelle, QStringLiteral("Klasse")));
            return;
        }
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const int id = gruppe ? x.gruppe : fach ? x.fach : baustein ? x.baustein : x.anna;

        bool gespeichert = false;
        QString angezeigt;
        bool anderer = false;
        if (weg == QLatin1String("schuelerdaten")) {
            TfrmSchuelerdaten f(a);
            f.Open(x.anna, {x.anna, x.ben}, true);
            child(&f, "eOrt")->setText(w.getippt);
            anderer = andererArbeitsplatz(*b, weg, fall, x);
            gespeichert = f.SaveData();
            angezeigt = child(&f, "eOrt")->text();
        } else if (weg == QLatin1String("erziehungsberechtigte")) {
            TfrmDatenErziehungsberechtigte g(a);
            presenter().answerDialog([&](QDialog *d) {
                auto *fenster = static_cast<TfrmDatenErziehungsberechtigte *>(d);
                child(d, "eEB1Name")->setText(w.getippt);
                anderer = andererArbeitsplatz(*b, weg, fall, x);
                gespeichert = fenster->SaveData();
                angezeigt = child(d, "eEB1Name")->text();
                fenster->setMDataChanged(false);
                return int(QDialog::Rejected);
            });
            g.execute(x.anna);
        } else if (baustein) {
            gTextbausteine->ASammlungID = 1;
            gTextbausteine->ABausteinLoadID(x.baustein);
            presenter().answerDialog([&](QDialog *d) {
                auto *text = child<QPlainTextEdit>(d, "edText");
                text->setPlainText(w.getippt);
                anderer = andererArbeitsplatz(*b, weg, fall, x);
                child<QPushButton>(d, "btnOK")->click();
                gespeichert = d->result() == QDialog::Accepted && !d->isVisible();
                angezeigt = text->toPlainText();
                return int(QDialog::Rejected);
            });
            gTextbausteine->DLGTBEdit(x.baustein, false, nullptr);
        } else if (fach) {
            TfrmDLGFaecher f(a);
            f.LoadGrid();
            ui::StringGridModel *g = f.grid()->grid();
            QCOMPARE(g->cell(1, TfrmDLGFaecher::ColKZ), QStringLiteral("DE"));
            g->setCell(1, TfrmDLGFaecher::ColBez, w.getippt);
            anderer = andererArbeitsplatz(*b, weg, fall, x);
            gespeichert = f.SaveGrid();
            angezeigt = g->cell(1, TfrmDLGFaecher::ColBez);
        } else {
            TfrmGruppe_Daten g(a);
            presenter().answerDialog([&](QDialog *d) {
                auto *fenster = static_cast<TfrmGruppe_Daten *>(d);
                child<QPlainTextEdit>(d, "eBemerkung")->setPlainText(w.getippt);
                anderer = andererArbeitsplatz(*b, weg, fall, x);
                gespeichert = fenster->GruppeSpeichern();
                angezeigt = child<QPlainTextEdit>(d, "eBemerkung")->toPlainText();
                return int(QDialog::Rejected);
            });
            g.Execute(x.gruppe);
        }
        QVERIFY2(anderer, "the other machine could not save");

        const QString gespeichertWert = x.wert(w.tabelle, w.spalte, id).toString();
        if (fall == QLatin1String("anderesFeld")) {
            QVERIFY(gespeichert);
            QCOMPARE(gespeichertWert, w.getippt);
            const QString andereSpalte = gruppe ? QStringLiteral("Bezeichnung")
                                         : fach ? QStringLiteral("Kursbezeichnungen")
                                         : baustein ? QStringLiteral("Fachbereich")
                                                    : QStringLiteral("Strasse");
            QCOMPARE(x.wert(w.tabelle, andereSpalte, id).toString(),
                     gruppe ? QStringLiteral("AG Chor 2") : fach ? QStringLiteral("A,B")
                     : baustein ? QStringLiteral("Sachunterricht") : QStringLiteral("Lindenweg 9"));
        } else if (fall == QLatin1String("versetzen")) {
            QVERIFY(gespeichert);
            QCOMPARE(gespeichertWert, w.getippt);
            QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), id).toString(), QStringLiteral("4a"));
            QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Stufe"), id).toInt(), 4);
        } else {
            QVERIFY(!gespeichert);
            // Said, and the typing stays in the window.
            QVERIFY(presenter().messageCount() > 0);
            QVERIFY2(presenter().last().instruction == QLatin1String("Nicht gespeichert") ||
                         presenter().last().instruction == QLatin1String("Gruppe nicht mehr vorhanden"),
                     qPrintable(presenter().last().instruction));
            QCOMPARE(angezeigt, w.getippt);
            if (fall == QLatin1String("gleichesFeld")) {
                QCOMPARE(gespeichertWert, w.anderswo);
                QVERIFY(presenter().last().content.contains(
                    QStringLiteral("Der Datensatz wurde von einem anderen Benutzer ge\u00E4ndert.")));
                // The column by the window's word for it.
                if (weg == QLatin1String("schuelerdaten"))
                    QVERIFY2(presenter().last().content.contains(QStringLiteral("ge\u00E4ndert: PLZ / Ort")),
                             qPrintable(presenter().last().content));
            } else if (fall == QLatin1String("sperren")) {
                QCOMPARE(gespeichertWert, w.geladen);
                QVERIFY(x.wert(QStringLiteral("Schueler"), QStringLiteral("MLock"), id).toBool());
            } else {
                QCOMPARE(x.s.count(w.tabelle, QStringLiteral("ID=:I"), {{QStringLiteral("I"), id}}), 0);
            }
        }
    }

    // Creating a card over an existing one writes over the card as it was read:
    // a save or a lock of the other machine holds, and the closing box names the pupil.
    void zeugnisAnlegen_data() { zeilen({QStringLiteral("zeugnisanlegen")}, kFaelle); }
    void zeugnisAnlegen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const QString formular = x.s.folder().write(QStringLiteral("Formulare/Zeugnis GS 3.1.kvz"), karte(QString()));
        const QByteArray vorher = x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();

        std::optional<bool> anderer;
        TZeugnisRepository::NachDemLesen() = [&](int zid) {
            if (zid == x.zAnna && !anderer)
                anderer = andererArbeitsplatz(*b, weg, fall, x);
        };
        TfrmZeugnisseAnlegen w(a);
        w.Vorbereiten(QStringLiteral("3a"));
        w.SetZeugnisformular(formular);
        w.AlleAnkreuzen(true); // Anna has a card: a new one is made over it
        presenter().answerButton(1);
        const QList<TAnlegeErgebnis> erg = w.btExecuteClick();
        QVERIFY2(anderer.has_value(), qPrintable(presenter().instructions().join(u'|') + QString::number(erg.size())));
        TAnlegeErgebnis fuerAnna;
        for (const TAnlegeErgebnis &e : erg)
            if (e.ZID == x.zAnna)
                fuerAnna = e;
        const QString box = presenter().last().content;
        const QByteArray nachher = x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();

        if (!*anderer) {
            // This engine made the other machine wait until the run was done: nothing of it to lose.
            QCOMPARE(fuerAnna.Status, TAnlegeStatus::Angelegt);
            return;
        }
        if (fall == QLatin1String("anderesFeld") || fall == QLatin1String("versetzen")) {
            QCOMPARE(fuerAnna.Status, TAnlegeStatus::Angelegt);
            QVERIFY(nachher != vorher);
            QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Strasse"), x.anna).toString(),
                     fall == QLatin1String("anderesFeld") ? QStringLiteral("Lindenweg 9") : QStringLiteral("Weg 1"));
            if (fall == QLatin1String("versetzen"))
                QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), x.anna).toString(), QStringLiteral("4a"));
            return;
        }
        QVERIFY2(box.contains(QStringLiteral("Anna Albers")), qPrintable(box));
        QVERIFY(!box.startsWith(QStringLiteral("F\u00FCr alle ausgew\u00E4hlten")));
        if (fall == QLatin1String("gleichesFeld")) {
            QCOMPARE(fuerAnna.Status, TAnlegeStatus::Geaendert);
            QCOMPARE(bemerkung(nachher), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
        } else if (fall == QLatin1String("sperren")) {
            QCOMPARE(fuerAnna.Status, TAnlegeStatus::Gesperrt);
            QCOMPARE(nachher, vorher);
        } else {
            QVERIFY(fuerAnna.Status != TAnlegeStatus::Angelegt);
            QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 0);
        }
    }

    // The shared settings and the school data (one window): the window shows what
    // the other machine stored, and writes only what was changed here. The same key
    // changed on both machines: the last save wins, on purpose (a setting has no
    // owner to ask). A school record has no lock, no class and is never deleted.
    // A new card for each pupil of the class: the other machine locks one of them and
    // keeps that open as the run comes to her. She gets no card and the closing box
    // names her; the others get theirs. (On a file the engine lets one write at a time.)
    void zeugnisAnlegenGesperrt_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        QTest::newRow("zeugnisanlegen neuGesperrt postgres") << QStringLiteral("zeugnisanlegen")
                                                             << QStringLiteral("neuGesperrt") << true;
    }
    void zeugnisAnlegenGesperrt()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const QString formular = x.s.folder().write(QStringLiteral("Formulare/Zeugnis GS 3.1.kvz"), karte(QString()));
        a.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), x.zAnna}});
        TfrmZeugnisseAnlegen w(a);
        w.Vorbereiten(QStringLiteral("3a"));
        w.SetZeugnisformular(formular);
        w.AlleAnkreuzen(true);
        AndererHaeltOffen anderer([&] { return zweiterArbeitsplatz(a); },
                                  [&](db::Connection &c) {
                                      c.exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"),
                                             {{QStringLiteral("L"), true}, {QStringLiteral("I"), x.anna}});
                                  },
                                  std::chrono::milliseconds(1000));
        presenter().answerButton(1);
        w.btExecuteClick();
        QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
        const auto karten = [&](int sid) {
            return x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), sid}});
        };
        QCOMPARE(karten(x.anna), 0);
        QCOMPARE(karten(x.ben), 1);
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Anna Albers")), qPrintable(presenter().last().content));
    }

    void einstellungen_data()
    {
        zeilen({QStringLiteral("einstellungen"), QStringLiteral("schuldaten")},
               {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld letzte Speicherung gewinnt")});
    }
    void einstellungen()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        LoadDBSettings();
        const QString hash = zlpassword::HashPassword(QStringLiteral("geheim"));
        // Stored on the other machine after this one opened the school.
        gOptions->WriteDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("NotensammlungAUS"), true);
        QString gewaehlt;
        bool gezeigt = false;
        const bool schule = weg == QLatin1String("schuldaten");
        const QString kSchule = QStringLiteral("Schule");
        presenter().answerDialog([&](QDialog *d) {
            gezeigt = child<QCheckBox>(d, "cbNotensammlungAUS")->isChecked();
            if (schule) {
                // Row "Ort" of the school grid, then the other machine's save.
                auto *grid = child<QTableWidget>(d, "sgSchule");
                if (grid->item(6, 0)->text() != QLatin1String("Ort"))
                    return int(QDialog::Rejected);
                grid->item(6, 1)->setText(QStringLiteral("Hameln"));
                gOptions->WriteDBString(kSchule, fall == QLatin1String("anderesFeld") ? QStringLiteral("Strasse")
                                                                                       : QStringLiteral("Ort"),
                                        fall == QLatin1String("anderesFeld") ? QStringLiteral("Lindenweg 9")
                                                                             : QStringLiteral("Bremen"));
                child<QPushButton>(d, "btOK")->click();
                return d->result();
            }
            auto *format = child<QComboBox>(d, "cbDatumsformat");
            format->setCurrentIndex((format->currentIndex() + 1) % format->count());
            gewaehlt = format->currentText();
            if (fall == QLatin1String("anderesFeld")) {
                gOptions->WriteDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("SchuelerRO"), true);
                gOptions->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), hash);
            } else {
                gOptions->WriteDBString(QStringLiteral("PROGRAMM"), QStringLiteral("Datumsformat"), QStringLiteral("yyyy-mm-dd"));
            }
            child<QPushButton>(d, "btOK")->click();
            return d->result();
        });
        TfrmEinstellungen window;
        QVERIFY(window.execute());
        QVERIFY(gezeigt);
        if (schule) {
            QCOMPARE(gOptions->ReadDBString(kSchule, QStringLiteral("Ort"), QString()), QStringLiteral("Hameln"));
            if (fall == QLatin1String("anderesFeld"))
                QCOMPARE(gOptions->ReadDBString(kSchule, QStringLiteral("Strasse"), QString()), QStringLiteral("Lindenweg 9"));
            return;
        }
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("PROGRAMM"), QStringLiteral("Datumsformat"), QString()), gewaehlt);
        QVERIFY(gOptions->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("NotensammlungAUS"), false));
        if (fall == QLatin1String("anderesFeld")) {
            QVERIFY(gOptions->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("SchuelerRO"), false));
            QCOMPARE(gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString()), hash);
        }
    }

    // Deleting a pupil in the pupil window: a lock set on another machine after the
    // window read the pupil holds, and is said. Another machine's change of a field,
    // of the same field or of the class does not stop a deletion the user confirmed:
    // the deletion wins, on purpose (those rows name it).
    void schuelerLoeschen_data()
    {
        zeilen({QStringLiteral("schuelerdaten")},
               {QStringLiteral("anderesFeld loeschen gewinnt"), QStringLiteral("gleichesFeld loeschen gewinnt"),
                QStringLiteral("sperren"), QStringLiteral("versetzen loeschen gewinnt"), QStringLiteral("loeschen")});
    }
    void schuelerLoeschen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear(); // no administrator password to ask for
        TfrmSchuelerdaten f(a);
        f.Open(x.anna, {x.anna, x.ben}, true);
        QVERIFY(andererArbeitsplatz(*b, weg, fall.section(QLatin1Char(' '), 0, 0), x));
        presenter().answerButton(1); // "Schüler löschen"
        const bool geloescht = f.DeleteSchueler();
        const int anna = x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), x.anna}});
        if (fall == QLatin1String("sperren")) {
            QVERIFY(!geloescht);
            QCOMPARE(anna, 1);
            QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 1);
            QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gel\u00F6scht"));
        } else {
            QCOMPARE(anna, 0);
            QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 0);
        }
        QCOMPARE(x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), x.ben}}), 1);
    }

    // The jobs that add to a pupil or move him: the grade collection, the absence
    // entry and the promotion. The grade collection writes only what the teacher
    // changed over the entry as loaded; none of them writes for a pupil deleted
    // meanwhile. The absence entry and the promotion leave a locked pupil alone
    // (the promotion names him). The grade collection is the teacher's own record,
    // not the pupil's: a lock does not stop it, on purpose (that row names it);
    // its grades reach a locked pupil's card only through the card's guarded write.
    void schuelerJobs_data()
    {
        zeilen({QStringLiteral("fehlzeiten"), QStringLiteral("versetzung")}, kFaelle);
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("notensammlung")},
                                        {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld"),
                                         QStringLiteral("sperren Notensammlung ohne Sperre"), QStringLiteral("versetzen"),
                                         QStringLiteral("loeschen")});
    }
    void schuelerJobs()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const QString art = fall.section(QLatin1Char(' '), 0, 0);
        const db::Params anna{{QStringLiteral("P"), x.anna}};
        // What the other machine does; for the same field of the job its own record.
        const auto anderer = [&](const QString &gleichesFeld, const db::Params &p) {
            if (art != QLatin1String("gleichesFeld"))
                return andererArbeitsplatz(*b, QStringLiteral("schuelerdaten"), art, x);
            b->exec(gleichesFeld, p);
            return true;
        };
        const auto klasse = [&](int id) { return x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), id).toString(); };
        const auto annaDa = [&] { return x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), x.anna}}) == 1; };

        if (weg == QLatin1String("fehlzeiten")) {
            TfrmFehlzeiten w(a);
            QVERIFY(w.Vorbereiten(x.anna));
            child(&w, "eDatum")->setText(QStringLiteral("14.11.2024"));
            child(&w, "eVSPUE")->setText(QStringLiteral("1"));
            QVERIFY(anderer(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, "
                                           "VSP_UE) VALUES (:P, :D, 1, 0, 0, 0, 0, 0)"),
                            {{QStringLiteral("P"), x.anna}, {QStringLiteral("D"), QDate(2024, 11, 14)}}));
            const bool gespeichert = w.FehlzeitSpeichern();
            const int zeilen = x.s.count(QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID=:P"), anna);
            if (art == QLatin1String("sperren") || art == QLatin1String("loeschen")) {
                QVERIFY(!gespeichert);
                QCOMPARE(zeilen, 0);
                QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
                QVERIFY2(presenter().last().content.contains(art == QLatin1String("sperren") ? QStringLiteral("gesperrt")
                                                                                               : QStringLiteral("gel\u00F6scht")),
                         qPrintable(presenter().last().content));
                QCOMPARE(child(&w, "eVSPUE")->text(), QStringLiteral("1")); // the typing stays
                QCOMPARE(annaDa(), art == QLatin1String("sperren"));
            } else {
                QVERIFY(gespeichert);
                QCOMPARE(zeilen, art == QLatin1String("gleichesFeld") ? 2 : 1); // both entries of the day count
                if (art == QLatin1String("anderesFeld"))
                    QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Strasse"), x.anna).toString(),
                             QStringLiteral("Lindenweg 9"));
                if (art == QLatin1String("versetzen"))
                    QCOMPARE(klasse(x.anna), QStringLiteral("4a"));
            }
        } else if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            ui::StringGridModel *g = w.Grid()->grid();
            QCOMPARE(g->cell(1, TfrmVSVersetzung::SpKlasse), QStringLiteral("3a"));
            QCOMPARE(g->cell(1, TfrmVSVersetzung::SpKlasseNeu), QStringLiteral("4a"));
            g->setCell(1, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
            QVERIFY(anderer(QStringLiteral("UPDATE Schueler SET Klasse='3b' WHERE ID=:P"), anna));
            presenter().answerButton(1); // "Ausführen"
            QVERIFY(w.btExecuteClick());
            const QString liste = child<QPlainTextEdit>(&w, "MList")->toPlainText();
            QCOMPARE(klasse(x.ben), QStringLiteral("4a"));
            QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Stufe"), x.ben).toInt(), 4);
            if (art == QLatin1String("loeschen")) {
                QVERIFY(!annaDa());
            } else {
                // Another machine's class stays, a promotion made there is not made twice, a lock holds and is named.
                const QString erwartet = art == QLatin1String("gleichesFeld") ? QStringLiteral("3b")
                                         : art == QLatin1String("sperren")    ? QStringLiteral("3a")
                                                                              : QStringLiteral("4a");
                QCOMPARE(klasse(x.anna), erwartet);
                QCOMPARE(liste.contains(QStringLiteral("Gesperrt, nicht ver\u00E4ndert: Anna Albers (3a)")),
                         art == QLatin1String("sperren"));
                if (art == QLatin1String("sperren"))
                    QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Stufe"), x.anna).toInt(), 3);
                if (art == QLatin1String("anderesFeld"))
                    QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Strasse"), x.anna).toString(),
                             QStringLiteral("Lindenweg 9"));
            }
        } else {
            a.exec(QStringLiteral("UPDATE Faecher SET MNotenfeld=:J WHERE ID=:I"),
                   {{QStringLiteral("J"), true}, {QStringLiteral("I"), x.fach}});
            const int eintrag = int(a.insert(
                QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, Anmerkung) "
                               "VALUES (:P, 2024, 1, 'DE', '4', 4, 'mdl')"),
                anna));
            TfrmNotensammlung w(a);
            w.Vorbereiten();
            w.show();
            QTest::keyClick(child(&w, "eLehrer"), Qt::Key_Return);
            auto *faecher = child<QComboBox>(&w, "cbFachauswahl");
            const int de = faecher->findText(QStringLiteral("DE"), Qt::MatchStartsWith);
            QVERIFY(de >= 0);
            faecher->setCurrentIndex(de);
            Q_EMIT faecher->activated(de);
            QCOMPARE(w.SID(), x.anna);
            QCOMPARE(w.NID(), eintrag);
            auto *note = child(&w, "eNote");
            note->selectAll();
            QTest::keyClicks(note, QStringLiteral("2"));
            QVERIFY(w.MDataChanged());
            QVERIFY(anderer(QStringLiteral("UPDATE Notensammlung SET Note='3', Note_I=3 WHERE ID=:E"),
                            {{QStringLiteral("E"), eintrag}}));
            if (art == QLatin1String("anderesFeld"))
                b->exec(QStringLiteral("UPDATE Notensammlung SET Anmerkung='schr' WHERE ID=:E"),
                        {{QStringLiteral("E"), eintrag}});
            const bool gespeichert = w.SaveEintrag();
            const auto wert = [&](const QString &spalte) { return x.wert(QStringLiteral("Notensammlung"), spalte, eintrag).toString(); };
            if (art == QLatin1String("gleichesFeld") || art == QLatin1String("loeschen")) {
                QVERIFY(!gespeichert);
                QCOMPARE(note->text(), QStringLiteral("2")); // the typing stays
                QVERIFY(w.MDataChanged());
                QCOMPARE(wert(QStringLiteral("Note")), art == QLatin1String("gleichesFeld") ? QStringLiteral("3") : QStringLiteral("4"));
                QVERIFY2(presenter().last().content.contains(art == QLatin1String("gleichesFeld")
                                                                 ? QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert: Note")
                                                                 : QStringLiteral("gel\u00F6scht")),
                         qPrintable(presenter().last().content));
                QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:P"), anna), 1);
                if (art == QLatin1String("gleichesFeld")) {
                    // Said once; saved again, the teacher's grade goes over the one seen now.
                    QVERIFY(w.SaveEintrag());
                    QCOMPARE(wert(QStringLiteral("Note")), QStringLiteral("2"));
                }
            } else {
                QVERIFY(gespeichert);
                QCOMPARE(wert(QStringLiteral("Note")), QStringLiteral("2"));
                QCOMPARE(wert(QStringLiteral("Anmerkung")),
                         art == QLatin1String("anderesFeld") ? QStringLiteral("schr") : QStringLiteral("mdl"));
                if (art == QLatin1String("sperren"))
                    QVERIFY(x.wert(QStringLiteral("Schueler"), QStringLiteral("MLock"), x.anna).toBool());
                if (art == QLatin1String("versetzen"))
                    QCOMPARE(klasse(x.anna), QStringLiteral("4a"));
            }
            w.SetMDataChanged(false);
        }
    }

    // Leaving a record window with "Speichern" (paging on, closing): a refused
    // save keeps the window on the pupil with the typing; after a save that ran,
    // the window goes on.
    void satzfensterVerlassen_data()
    {
        zeilen({QStringLiteral("schuelerdaten blaettern"), QStringLiteral("schuelerdaten schliessen"),
                QStringLiteral("erziehungsberechtigte schliessen")},
               kFaelle);
    }
    void satzfensterVerlassen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear(); // no administrator password to ask for
        const QString fenster = weg.section(QLatin1Char(' '), 0, 0);
        const Weg w = wegDaten(fenster);
        const bool abgelehnt = fall == QLatin1String("gleichesFeld") || fall == QLatin1String("sperren") ||
                               fall == QLatin1String("loeschen");
        int beendet = 0;
        QString angezeigt;
        if (fenster == QLatin1String("schuelerdaten")) {
            TfrmSchuelerdaten f(a);
            connect(&f, &QDialog::finished, this, [&] { ++beendet; });
            f.Open(x.anna, {x.anna, x.ben}, true);
            f.show();
            child(&f, "eOrt")->setText(w.getippt);
            QVERIFY(f.MDataChanged());
            QVERIFY(andererArbeitsplatz(*b, fenster, fall, x));
            presenter().answerButton(1); // "Speichern"
            if (weg.endsWith(QLatin1String("blaettern")))
                QTest::keyClick(&f, Qt::Key_PageDown);
            else
                f.close();
            angezeigt = child(&f, "eOrt")->text();
            if (abgelehnt) {
                QCOMPARE(f.PID(), x.anna);
                QVERIFY(f.isVisible());
                QVERIFY(f.MDataChanged());
            } else if (weg.endsWith(QLatin1String("blaettern"))) {
                QCOMPARE(f.PID(), x.ben);
            }
            f.setMDataChanged(false);
        } else {
            TfrmDatenErziehungsberechtigte g(a);
            connect(&g, &QDialog::finished, this, [&] { ++beendet; });
            bool anderer = false, offen = false;
            int imFenster = 0;
            presenter().answerDialog([&](QDialog *d) {
                child(d, "eEB1Name")->setText(w.getippt);
                anderer = andererArbeitsplatz(*b, fenster, fall, x);
                presenter().answerButton(1); // "Speichern"
                d->reject();                 // Escape, the close button
                angezeigt = child(d, "eEB1Name")->text();
                offen = d->isVisible();
                imFenster = beendet;
                static_cast<TfrmDatenErziehungsberechtigte *>(d)->setMDataChanged(false);
                return int(QDialog::Rejected);
            });
            g.execute(x.anna);
            QVERIFY(anderer);
            QCOMPARE(offen, abgelehnt);
            beendet = imFenster; // the harness then ends a window left open
        }
        QCOMPARE(presenter().pendingAnswers(), 0);
        const QString gespeichert = x.wert(w.tabelle, w.spalte, x.anna).toString();
        if (abgelehnt) {
            QCOMPARE(beendet, 0);
            QCOMPARE(angezeigt, w.getippt); // the typing stays
            QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
            QCOMPARE(gespeichert, fall == QLatin1String("gleichesFeld") ? w.anderswo
                                  : fall == QLatin1String("sperren")    ? w.geladen
                                                                        : QString());
        } else {
            QCOMPARE(gespeichert, w.getippt);
            if (!weg.endsWith(QLatin1String("blaettern")))
                QCOMPARE(beendet, 1);
        }
    }

    // The grade-collection import writes an entry over the entry as it read it:
    // a grade or text another machine saved meanwhile stays, as does a lock set
    // meanwhile; such entries are named in the report, the other rows are written.
    void notenImport_data() { zeilen({QStringLiteral("einzelnoten")}, kFaelle); }
    void notenImport()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const db::Params anna{{QStringLiteral("P"), x.anna}};
        const int eintrag = int(a.insert(
            QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, Anmerkung) "
                           "VALUES (:P, 2024, 1, 'DE', '4', 4, 'mdl')"),
            anna));
        bool anderer = false;
        TNotensammlungRepository::NachDemLesen() = [&](int id) {
            if (id != eintrag || anderer)
                return;
            const db::Params e{{QStringLiteral("E"), eintrag}};
            if (fall == QLatin1String("gleichesFeld"))
                anderer = b->exec(QStringLiteral("UPDATE Notensammlung SET Note='3', Note_I=3 WHERE ID=:E"), e) == 1;
            else if (fall == QLatin1String("anderesFeld"))
                anderer = b->exec(QStringLiteral("UPDATE Notensammlung SET Anmerkung='schr' WHERE ID=:E"), e) == 1;
            else
                anderer = andererArbeitsplatz(*b, QStringLiteral("schuelerdaten"), fall, x);
        };
        const TEinzelnotenErgebnis erg = EinzelnotenUebernehmen(
            a, {{QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("01.03.2015"), QStringLiteral("2024"),
                 QStringLiteral("1"), QStringLiteral("DE"), QString(), QString(), QStringLiteral("2"),
                 QStringLiteral("liest sicher")},
                {QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("01.06.2015"), QStringLiteral("2024"),
                 QStringLiteral("1"), QStringLiteral("DE"), QString(), QString(), QStringLiteral("1"), QString()}});
        QVERIFY2(anderer, "the other machine could not save");
        const QString bericht = erg.Protokoll.join(u'\n');
        const auto wert = [&](const QString &spalte) {
            return x.wert(QStringLiteral("Notensammlung"), spalte, eintrag).toString();
        };
        // Ben's row is written whatever happens to Anna's.
        QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:P AND Note='1'"),
                           {{QStringLiteral("P"), x.ben}}),
                 1);
        if (fall == QLatin1String("anderesFeld") || fall == QLatin1String("versetzen")) {
            QCOMPARE(erg.Fehler, 0);
            QCOMPARE(wert(QStringLiteral("Note")), QStringLiteral("2"));
            QCOMPARE(wert(QStringLiteral("Anmerkung")),
                     fall == QLatin1String("anderesFeld") ? QStringLiteral("schr") : QStringLiteral("mdl"));
        } else {
            QCOMPARE(erg.Fehler, 1);
            QVERIFY2(bericht.contains(QStringLiteral("Anna Albers:")) && bericht.contains(QStringLiteral("nicht gespeichert")),
                     qPrintable(bericht));
            QVERIFY2(bericht.contains(fall == QLatin1String("gleichesFeld") ? QStringLiteral("anderen Arbeitsplatz ge\u00E4ndert (Note)")
                                      : fall == QLatin1String("sperren")    ? QStringLiteral("gesperrt")
                                                                            : QStringLiteral("gel\u00F6scht")),
                     qPrintable(bericht));
            QCOMPARE(wert(QStringLiteral("Note")), fall == QLatin1String("gleichesFeld") ? QStringLiteral("3") : QStringLiteral("4"));
            QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:P"), anna), 1);
        }
    }

    // Deleting the leavers, after a promotion or in the deletion window: a leaver
    // locked on another machine stays and is named. A leaver whose other field was
    // changed there is deleted all the same (the deletion wins, on purpose: that
    // row names it); one moved out of the leavers there stays.
    void abgaengerLoeschen_data()
    {
        zeilen({QStringLiteral("versetzung"), QStringLiteral("datenloeschen")},
               {QStringLiteral("anderesFeld loeschen gewinnt"), QStringLiteral("gleichesFeld"), QStringLiteral("sperren"),
                QStringLiteral("versetzen"), QStringLiteral("loeschen")});
    }
    void abgaengerLoeschen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const QString art = fall.section(QLatin1Char(' '), 0, 0);
        gProg->PWAdmin.clear();
        // Anna and a third pupil left the school; Ben is promoted.
        a.exec(QStringLiteral("UPDATE Schueler SET Klasse=:AB WHERE ID=:I"),
               {{QStringLiteral("AB"), VersetzungAbgaenger}, {QStringLiteral("I"), x.anna}});
        const int carl = x.s.pupil(QStringLiteral("Cramer"), QStringLiteral("Carl"), VersetzungAbgaenger,
                                   {{QStringLiteral("Geburtsdatum"), QDate(2014, 2, 1)}});
        const auto anderer = [&] {
            if (art == QLatin1String("gleichesFeld")) // back in a class
                return b->exec(QStringLiteral("UPDATE Schueler SET Klasse='3b' WHERE ID=:I"), {{QStringLiteral("I"), x.anna}}) == 1;
            return andererArbeitsplatz(*b, QStringLiteral("schuelerdaten"), art, x);
        };
        QString bericht;
        if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            ui::StringGridModel *g = w.Grid()->grid();
            QCOMPARE(g->cell(1, TfrmVSVersetzung::SpKlasse), QStringLiteral("3a"));
            g->setCell(1, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
            child<QCheckBox>(&w, "rbDeleteAbgaenger")->setChecked(true);
            QVERIFY(anderer());
            presenter().answerButton(1); // "Ausführen"
            presenter().answerButton(1); // "Abgänger löschen"
            QVERIFY(w.btExecuteClick());
            bericht = child<QPlainTextEdit>(&w, "MList")->toPlainText();
        } else {
            TfrmDatenLoeschen w(a);
            w.Vorbereiten(QStringLiteral("Schueler"), QString());
            QVERIFY(anderer());
            presenter().answerButton(1); // "Abgänger löschen"
            QVERIFY(w.btDELSchuelerAbgangClick());
            bericht = presenter().last().content;
        }
        QCOMPARE(presenter().pendingAnswers(), 0);
        const auto da = [&](int id) {
            return x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), id}}) == 1;
        };
        QVERIFY(!da(carl));
        QVERIFY(da(x.ben));
        const bool annaBleibt = art == QLatin1String("gleichesFeld") || art == QLatin1String("sperren") ||
                                art == QLatin1String("versetzen");
        QCOMPARE(da(x.anna), annaBleibt);
        QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}),
                 annaBleibt ? 1 : 0);
        QVERIFY2(bericht.contains(QStringLiteral("Gesperrt, nicht gel\u00F6scht: Anna Albers")) ==
                     (art == QLatin1String("sperren")),
                 qPrintable(bericht));
        if (art == QLatin1String("sperren"))
            QVERIFY(x.wert(QStringLiteral("Schueler"), QStringLiteral("MLock"), x.anna).toBool());
    }

    // The other machine moves a pupil out of the list a deletion was read by (a leaver
    // back into a class, a pupil into another class) and keeps that change open while
    // this machine reads the list and deletes: the pupil stays with her card and is
    // named, the rest of the list is deleted. (On a file the engine lets no machine
    // read while another writes, so only the server meets this.)
    void loeschenWaehrendVerschoben_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        for (const char *zeile : {"versetzung abgaenger", "datenloeschen abgaenger", "datenloeschen klasse"})
            QTest::newRow(qPrintable(QLatin1String(zeile) + QStringLiteral(" postgres")))
                << QString::fromLatin1(zeile).section(u' ', 0, 0) << QString::fromLatin1(zeile).section(u' ', 1) << true;
    }
    void loeschenWaehrendVerschoben()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear();
        const bool abgaenger = fall == QLatin1String("abgaenger");
        if (abgaenger)
            a.exec(QStringLiteral("UPDATE Schueler SET Klasse=:AB WHERE ID=:I"),
                   {{QStringLiteral("AB"), VersetzungAbgaenger}, {QStringLiteral("I"), x.anna}});
        // A second pupil of the list, who stays in it.
        const int carl = x.s.pupil(QStringLiteral("Cramer"), QStringLiteral("Carl"),
                                   abgaenger ? VersetzungAbgaenger : QStringLiteral("3a"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2014, 2, 1)}});
        // Begun as the user confirms the deletion, kept a while later.
        std::unique_ptr<AndererHaeltOffen> anderer;
        const auto verschieben = [&] {
            anderer = std::make_unique<AndererHaeltOffen>(
                [&] { return zweiterArbeitsplatz(a); },
                [&](db::Connection &c) {
                    c.exec(QStringLiteral("UPDATE Schueler SET Klasse='4a', Stufe=4 WHERE ID=:I"), {{QStringLiteral("I"), x.anna}});
                },
                std::chrono::milliseconds(1500));
        };
        QString bericht;
        if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            child<QCheckBox>(&w, "rbDeleteAbgaenger")->setChecked(true);
            presenter().answerButton(1);              // "Ausführen"
            presenter().answerButton(1, verschieben); // "Abgänger löschen"
            QVERIFY(w.btExecuteClick());
            bericht = child<QPlainTextEdit>(&w, "MList")->toPlainText();
        } else {
            TfrmDatenLoeschen w(a);
            w.Vorbereiten(QStringLiteral("Schueler"), QString());
            if (!abgaenger) {
                auto *klassen = child<QComboBox>(&w, "cbSchuelerKlasse");
                klassen->setCurrentIndex(klassen->findText(QStringLiteral("3a")));
            }
            presenter().answerButton(1, verschieben); // "Abgänger löschen", "Schüler löschen"
            QVERIFY(abgaenger ? w.btDELSchuelerAbgangClick() : w.btDelSchuelerKlasseClick());
            bericht = presenter().last().content;
        }
        QVERIFY(anderer);
        QVERIFY2(anderer->fehler().isEmpty(), qPrintable(anderer->fehler()));
        QCOMPARE(presenter().pendingAnswers(), 0);
        const auto da = [&](int id) {
            return x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), id}}) == 1;
        };
        QVERIFY(!da(carl));
        QVERIFY(da(x.anna));
        QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), x.anna).toString(), QStringLiteral("4a"));
        QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 1);
        QVERIFY2(bericht.contains(QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert, nicht gel\u00F6scht: Anna Albers (4a)")),
                 qPrintable(bericht));
    }

    // A note saved in the note window or in the notes table writes only what the
    // teacher changed, over the note as read: the office's change of another column
    // stays. Its change of the note's text, kept or still open on the server as the
    // teacher saves, holds and is said with the window's word for the column; the
    // typing stays in the window, and saved again it goes over the note as it is then.
    void notizen_data()
    {
        zeilen({QStringLiteral("notiz"), QStringLiteral("notizen")},
               {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld")});
        for (const char *weg : {"notiz", "notizen"})
            QTest::newRow(qPrintable(QStringLiteral("%1 gleichzeitig postgres").arg(QLatin1String(weg))))
                << QString::fromLatin1(weg) << QStringLiteral("gleichzeitig") << true;
    }
    void notizen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        TZLDokumente d;
        d.Database = [&a] { return &a; };
        const int id = d.SaveNotiz(-1, x.anna, QStringLiteral("Notiz"), QStringLiteral("Mutter angerufen"),
                                   QStringLiteral("Eltern"), QDate(2024, 11, 4), QDate(), 0);
        const QString buero = QStringLiteral("Mutter angerufen; Sekretariat: Vater meldet sich");
        const QString getippt = QStringLiteral("Mutter angerufen, R\u00FCckruf morgen");
        const bool anderesFeld = fall == QLatin1String("anderesFeld");
        const QString aenderung = anderesFeld ? QStringLiteral("UPDATE Dokumente SET Kategorie='Gesundheit' WHERE ID=:I")
                                              : QStringLiteral("UPDATE Dokumente SET Bemerkung=:B WHERE ID=:I");
        const db::Params werte = anderesFeld ? db::Params{{QStringLiteral("I"), id}}
                                             : db::Params{{QStringLiteral("B"), buero}, {QStringLiteral("I"), id}};
        std::optional<AndererHaeltOffen> offen;
        const auto anderer = [&] {
            if (fall == QLatin1String("gleichzeitig"))
                offen.emplace([&] { return zweiterArbeitsplatz(a); }, [&](db::Connection &c) { c.exec(aenderung, werte); },
                              std::chrono::milliseconds(1000));
            else
                QCOMPARE(b->exec(aenderung, werte), 1);
        };
        const auto gespeichert = [&](const QString &spalte) {
            return x.s.value(QStringLiteral("SELECT %1 FROM Dokumente WHERE ID=:I").arg(spalte), {{QStringLiteral("I"), id}})
                .toString();
        };
        QString nachDemErsten, box;
        bool tippenBleibt = false;
        if (weg == QLatin1String("notiz")) {
            presenter().answerDialog([&](QDialog *dlg) -> int {
                auto *n = qobject_cast<TfrmNotiz *>(dlg);
                n->eMemo->setPlainText(getippt);
                anderer();
                n->btSave->click();
                nachDemErsten = gespeichert(QStringLiteral("Bemerkung"));
                if (!anderesFeld) {
                    box = presenter().last().content;
                    tippenBleibt = n->result() != QDialog::Accepted && n->eMemo->toPlainText() == getippt;
                    n->btSave->click();
                }
                return n->result();
            });
            QVERIFY(d.DLGNotiz(nullptr, id, x.anna, QStringLiteral("NOTIZ")));
        } else {
            TfrmNotizenPID w(d);
            w.Open(x.anna);
            ui::StringGridModel *g = w.sgNotizen->grid();
            QCOMPARE(g->cell(1, 0), QString::number(id));
            g->setData(g->cellIndex(1, 2), getippt);
            anderer();
            w.DataWrite();
            nachDemErsten = gespeichert(QStringLiteral("Bemerkung"));
            if (!anderesFeld) {
                box = presenter().last().content;
                tippenBleibt = w.GridChanged() && g->cell(1, 2) == getippt;
                QCOMPARE(w.DataWrite(), 1);
                QVERIFY(!w.GridChanged());
            }
        }
        if (offen)
            QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        if (anderesFeld) {
            QCOMPARE(nachDemErsten, getippt);
            QCOMPARE(gespeichert(QStringLiteral("Kategorie")), QStringLiteral("Gesundheit"));
            QCOMPARE(presenter().messageCount(), 0);
        } else {
            QCOMPARE(nachDemErsten, buero);
            QVERIFY2(box.contains(QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert: Notiz")), qPrintable(box));
            QVERIFY(tippenBleibt);
            QCOMPARE(gespeichert(QStringLiteral("Bemerkung")), getippt); // saved again, after the box
        }
    }

    // Taking a pupil out of a group: a lock set on another machine after the groups
    // window read him, kept or on the server still open as he is taken out, holds
    // and is said; he stays a member.
    void gruppenmitgliedEntfernen_data()
    {
        zeilen({QStringLiteral("gruppenablage")}, {QStringLiteral("sperren")});
        QTest::newRow("gruppenablage gleichzeitig postgres") << QStringLiteral("gruppenablage")
                                                             << QStringLiteral("gleichzeitig") << true;
    }
    void gruppenmitgliedEntfernen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        QCOMPARE(GruppeMitgliedAdd(a, x.anna, x.gruppe), TMitgliedAufnahme::Aufgenommen);
        const QString sperren = QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I");
        const db::Params werte{{QStringLiteral("L"), true}, {QStringLiteral("I"), x.anna}};
        std::optional<AndererHaeltOffen> offen;
        if (fall == QLatin1String("gleichzeitig"))
            offen.emplace([&] { return zweiterArbeitsplatz(a); }, [&](db::Connection &c) { c.exec(sperren, werte); },
                          std::chrono::milliseconds(1000));
        else
            QCOMPARE(b->exec(sperren, werte), 1);
        presenter().answerButton(1); // "Schüler entfernen"
        QVERIFY(!GruppeMitgliedDelete(a, x.anna, x.gruppe));
        if (offen)
            QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        QCOMPARE(x.s.count(QStringLiteral("PGruppen_MB"), QStringLiteral("GID=:G AND PID=:P"),
                           {{QStringLiteral("G"), x.gruppe}, {QStringLiteral("P"), x.anna}}),
                 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gel\u00F6scht"));
        QCOMPARE(presenter().last().content, SchuelerStandText(TSchuelerStand::Gesperrt));
    }

    // Two machines give the database its identity at the same moment: the other
    // machine's is still open as this one gives one. One identity stays, the same
    // on both. (On a file the engine lets one write at a time.)
    void datenbankkennungOffen_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        QTest::newRow("datenbankkennung offen postgres") << QStringLiteral("datenbankkennung") << QStringLiteral("offen")
                                                         << true;
    }
    void datenbankkennungOffen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        a.exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie='DATEI' AND Name='DatenbankGUID'"));
        QString andere;
        AndererHaeltOffen anderer([&] { return zweiterArbeitsplatz(a); },
                                  [&](db::Connection &c) { andere = DatenbankKennung(c, true); },
                                  std::chrono::milliseconds(1000));
        const QString kennung = DatenbankKennung(a, true);
        QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
        QVERIFY(!kennung.isEmpty());
        QCOMPARE(kennung, andere);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie='DATEI' AND "
                                          "Name='DatenbankGUID'"))
                     .toInt(),
                 1);
    }

    // "Schüler sperren/freigeben" and "Zeugnis sperren/freigeben" in the main window set
    // the opposite of what its list shows. The other machine locks the same pupil or
    // card and keeps that open while this one runs the command: the row ends locked,
    // and the box says it had been locked there. Alone, the command locks and says
    // nothing.
    void sperrbefehl_data()
    {
        zeilen({QStringLiteral("sperrbefehl")}, {QStringLiteral("schueler allein"), QStringLiteral("zeugnis allein")});
        // The other machine's change held open meets this machine only on the server.
        for (const char *fall : {"schueler gleichzeitig", "zeugnis gleichzeitig"})
            QTest::newRow(qPrintable(QStringLiteral("sperrbefehl %1 postgres").arg(QLatin1String(fall))))
                << QStringLiteral("sperrbefehl") << QString::fromLatin1(fall) << true;
    }
    void sperrbefehl()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear();
        const bool karte = fall.startsWith(QLatin1String("zeugnis"));
        const QString tabelle = karte ? QStringLiteral("Zeugnisse") : QStringLiteral("Schueler");
        const int id = karte ? x.zAnna : x.anna;
        const QString vorher = gProg->FDataBase;
        const auto zurueck = qScopeGuard([&] { gProg->FDataBase = vorher; });
        gProg->FDataBase = x.s.school().name().isEmpty() ? QStringLiteral("Schule") : x.s.school().name();
        TfrmMain w;
        w.FillKlassenListen(true);
        w.SetKlassenFilter(QStringLiteral("<Alle>"));
        auto *kartenKlasse = w.findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
        if (kartenKlasse->findText(QStringLiteral("<Alle>")) < 0)
            kartenKlasse->addItem(QStringLiteral("<Alle>"));
        kartenKlasse->setCurrentText(QStringLiteral("<Alle>"));
        w.ListZeugnisse();
        TRecordGridModel *m = karte ? w.ZeugnisModel() : w.SchuelerModel();
        auto *grid = w.findChild<QTableView *>(karte ? QStringLiteral("dbgZeugnisse") : QStringLiteral("dbgDaten"));
        QVERIFY(m->rowOfId(id) >= 0);
        grid->setCurrentIndex(m->index(m->rowOfId(id), 1));
        std::optional<AndererHaeltOffen> anderer;
        if (fall.endsWith(QLatin1String("gleichzeitig")))
            anderer.emplace([&] { return zweiterArbeitsplatz(a); },
                            [&](db::Connection &c) {
                                c.exec(QStringLiteral("UPDATE %1 SET MLock=:L WHERE ID=:I").arg(tabelle),
                                       {{QStringLiteral("L"), true}, {QStringLiteral("I"), id}});
                            },
                            std::chrono::milliseconds(1000));
        const qsizetype ab = presenter().shown().size();
        if (karte)
            MainCommands::pmnuZLockClick(w);
        else
            MainCommands::pmnuSchuelerLockClick(w);
        if (anderer)
            QVERIFY2(anderer->fehler().isEmpty(), qPrintable(anderer->fehler()));
        QVERIFY(x.wert(tabelle, QStringLiteral("MLock"), id).toBool());
        QStringList gezeigt; // the boxes with a text since the command (no beeps)
        for (const auto &g : presenter().shown().mid(ab))
            if (!g.content.isEmpty())
                gezeigt << g.content;
        if (anderer) {
            QCOMPARE(gezeigt.size(), 1);
            QCOMPARE(gezeigt.first(), (karte ? QStringLiteral("Das Zeugnis") : QStringLiteral("Der Sch\u00FCler")) +
                                                  QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz gesperrt."));
        } else {
            QVERIFY(gezeigt.isEmpty());
        }
        QVERIFY(ui::isTicked(m->value(m->rowOfId(id), QStringLiteral("MLock")))); // the list shows it
    }

    // The grade table's code columns write a text module into the cards' fields
    // over the cards as read: another machine's save of such a field, a lock and
    // a deletion meanwhile hold and are said; the class's other cards are saved.
    void zensurentabelleKuerzel_data() { zeilen({QStringLiteral("zensurentabelle")}, kFaelle); }
    void zensurentabelleKuerzel()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        a.exec(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, Text, Format, Wertung) "
                              "VALUES (1, 0, 0, 'Bemerkungen', 'ZWB2', 'nimmt aktiv teil.', '', 0)"));
        const int zBen = int(a.insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Stufe, "
                           "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, 'Brandt', 'Ben', '3a', '2024/2025', 1, 3, "
                           "'KVZ', 'Zeugnis GS 3.1.kvz', :D)"),
            {{QStringLiteral("P"), x.ben}, {QStringLiteral("D"), karte(QString())}}));
        gTextbausteine->ASammlungID = 1;
        UserSettings.Zensurentabelle = QStringLiteral("KZ-BM");
        UserSettings.ZTBVorzensur = false;
        TfrmZensurentabelle w(a);
        QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
        ui::StringGridModel *m = w.Grid()->grid();
        int zeilen = 0;
        for (int row = 1; row < m->gridRows(); ++row)
            if (w.Tabelle().IstAktuell(row)) {
                QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), QStringLiteral("ZWB2")));
                ++zeilen;
            }
        QCOMPARE(zeilen, 2);
        QVERIFY(fall == QLatin1String("gleichesFeld") ? andererArbeitsplatz(*b, QStringLiteral("zeugnisanlegen"), fall, x)
                                                      : andererArbeitsplatz(*b, QStringLiteral("schuelerdaten"), fall, x));
        presenter().answerDialog([](QDialog *d) {
            child<QPushButton>(d, "bt2")->click(); // all columns
            return d->result();
        });
        w.btSaveClick();
        const auto bemerkungVon = [&](int zid) {
            return bemerkung(x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), zid).toByteArray());
        };
        QCOMPARE(bemerkungVon(zBen), QStringLiteral("nimmt aktiv teil."));
        if (fall == QLatin1String("anderesFeld") || fall == QLatin1String("versetzen")) {
            QCOMPARE(bemerkungVon(x.zAnna), QStringLiteral("nimmt aktiv teil."));
            QVERIFY(!w.DataChanged());
            if (fall == QLatin1String("anderesFeld"))
                QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Strasse"), x.anna).toString(),
                         QStringLiteral("Lindenweg 9"));
        } else {
            const QString box = presenter().last().content;
            QVERIFY2(box.contains(QStringLiteral("nicht gespeichert: 1")), qPrintable(box));
            if (fall != QLatin1String("loeschen")) {
                QVERIFY(w.DataChanged()); // Anna's entry stays in the table, unsaved
                QVERIFY2(box.contains(QStringLiteral("Albers, Anna")), qPrintable(box));
            }
            if (fall == QLatin1String("gleichesFeld")) {
                QCOMPARE(bemerkungVon(x.zAnna), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
                QVERIFY2(box.contains(QStringLiteral("anderen Arbeitsplatz")), qPrintable(box));
            } else if (fall == QLatin1String("sperren")) {
                QCOMPARE(bemerkungVon(x.zAnna), QStringLiteral("vom Vormittag"));
                QVERIFY2(box.contains(QStringLiteral("gesperrt")), qPrintable(box));
            } else {
                QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), x.zAnna}}), 0);
            }
        }
    }

    // The deletion window with the connection cut after it read its lists: while its
    // own question is shown (the deletion meets the loss), or before the click (its
    // count does). Leavers with their cards, a class's cards, and every kind at once.
    // Connected again, the deletion runs; declined, nothing is deleted, one box says so,
    // and the window stays usable.
    void verbindungDatenLoeschen_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("art");
        for (const char *art : {"abgaenger", "abgaengerVorDerFrage", "zeugnisse", "alles"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                QTest::newRow(qPrintable(QStringLiteral("datenloeschen %1 %2 postgres").arg(QLatin1String(fall), QLatin1String(art))))
                    << QString::fromLatin1(fall) << QString::fromLatin1(art);
    }
    void verbindungDatenLoeschen()
    {
        QFETCH(QString, fall);
        QFETCH(QString, art);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        // Anna and Carl left the school; Ben and Anna have a card of this half-year.
        a.exec(QStringLiteral("UPDATE Schueler SET Klasse=:AB WHERE ID=:I"),
               {{QStringLiteral("AB"), VersetzungAbgaenger}, {QStringLiteral("I"), x.anna}});
        x.s.pupil(QStringLiteral("Cramer"), QStringLiteral("Carl"), VersetzungAbgaenger);
        a.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp, "
                              "Zeugnisdaten) VALUES (:P, 'Brandt', 'Ben', '3a', '2024/2025', 1, 'KVZ', :D)"),
               {{QStringLiteral("P"), x.ben}, {QStringLiteral("D"), karte(QString())}});
        a.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I) VALUES (:P, 2024, 1, 'DE', '2', 2)"),
               {{QStringLiteral("P"), x.ben}});
        const auto anzahl = [&](const char *tabelle) {
            return b->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabelle))).toInt();
        };
        qsizetype abDemSchnitt = 0;
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        const bool abgaenger = art.startsWith(QLatin1String("abgaenger"));
        TfrmDatenLoeschen w(a);
        w.Vorbereiten(abgaenger ? QStringLiteral("Schueler") : art == QLatin1String("alles") ? QStringLiteral("Alles") : QString(),
                      QString());
        if (art == QLatin1String("abgaengerVorDerFrage")) {
            trennen();
            if (neu)
                presenter().answerButton(1); // the window's own question, after the count
        } else {
            presenter().answerButton(1, trennen); // cut while the window asks
        }
        // The user's choice and click, as often as he likes.
        const auto klick = [&] {
            if (abgaenger)
                return w.btDELSchuelerAbgangClick();
            if (art == QLatin1String("zeugnisse")) {
                auto *klassen = child<QComboBox>(&w, "cbKlassen");
                klassen->setCurrentIndex(klassen->findText(QStringLiteral("3a")));
                return w.btDelZeugnisKlasseClick();
            }
            child(&w, "eAllesLoeschen")->setText(QStringLiteral("ICH WILL ALLES L\u00D6SCHEN"));
            return w.btAllesLoeschenClick();
        };
        QCOMPARE(klick(), neu);
        QCOMPARE(presenter().pendingAnswers(), 0);
        verbindungVerlorenGesagt(abDemSchnitt);
        const QString box = presenter().last().content;
        if (neu) {
            QCOMPARE(presenter().last().instruction, QStringLiteral("Daten gel\u00F6scht"));
        } else {
            // One box after the question: nothing was deleted, and why.
            const auto seitDemSchnitt = presenter().shown().mid(abDemSchnitt);
            QCOMPARE(std::count_if(seitDemSchnitt.cbegin(), seitDemSchnitt.cend(),
                                   [](const Shown &g) { return g.kind == Shown::Message; }),
                     2);
            QVERIFY2(presenter().last().instruction.startsWith(QStringLiteral("Fehler beim L\u00F6schen")) &&
                         box.contains(QStringLiteral("Es wurde nichts gel\u00F6scht")) &&
                         box.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                     qPrintable(presenter().last().instruction + box));
        }
        // Declined, every row stays; connected again, what was chosen is gone, and only that.
        QCOMPARE(anzahl("Schueler"), !neu ? 3 : abgaenger ? 1 : art == QLatin1String("alles") ? 0 : 3);
        QCOMPARE(anzahl("Zeugnisse"), !neu ? 2 : abgaenger ? 1 : 0);
        QCOMPARE(anzahl("Notensammlung"), neu && art == QLatin1String("alles") ? 0 : 1);
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!neu) {
            // The window is still there: connected again, the same click deletes.
            a.reconnect();
            presenter().clear();
            presenter().answerButton(1);
            QVERIFY(klick());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Daten gel\u00F6scht"));
            QCOMPARE(anzahl("Zeugnisse"), abgaenger ? 1 : 0);
        }
        if (!a.database().isOpen())
            a.reconnect(); // for the school's cleanup
    }

    // A connection cut while a window holds typing (the server ends its session;
    // another machine's connection does it) is met in one place for every window
    // and job: one German sentence with the offer "Neu verbinden"; connected again
    // with the stored login, the same save runs with its usual checks (another
    // machine's save meanwhile still wins and is said); declined, nothing is
    // written, the typing stays, and no engine text is shown. A job stops at the
    // first loss and its closing box says what was done.
    // A window that reads when it opens, or the card preview, meets the lost
    // connection, and the user declines to connect again: what it shows then is the
    // program's German sentence, never the engine's text nor damaged files.
    void verbindungLesen_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"fehlzeiten", "uebersichtfehlzeiten", "vorschau"})
            verbindungsZeile(weg, "abbrechen");
    }
    void verbindungLesen()
    {
        QFETCH(QString, weg);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        sitzungBeenden(a, *b);
        const qsizetype ab = presenter().shown().size();
        presenter().answerButton(2); // "Abbrechen"
        if (weg == QLatin1String("fehlzeiten")) {
            TfrmFehlzeiten w(a);
            QVERIFY(!w.Vorbereiten(x.anna));
        } else if (weg == QLatin1String("uebersichtfehlzeiten")) {
            TfrmUebersichtFehlzeiten w(a);
            w.Vorbereiten();
        } else {
            QVERIFY(!PreviewZeugnisID(a, x.zAnna, QString(), QString()));
        }
        verbindungVerlorenGesagt(ab);
        QStringList gezeigt;
        for (const auto &g : presenter().shown().mid(ab))
            gezeigt << g.instruction + QLatin1Char(' ') + g.content;
        const QString alles = gezeigt.join(u'|');
        QVERIFY2(gezeigt.size() >= 2, qPrintable(alles)); // the offer, then what the window says
        for (const char *nie : {"QPSQL", "FATAL", "terminating", "besch\u00E4digt", "Reparatur"})
            QVERIFY2(!alles.contains(QString::fromUtf8(nie)), qPrintable(alles));
        a.reconnect(); // for the school's cleanup
    }

    void verbindungWeg_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        const auto zeile = verbindungsZeile;
        for (const char *weg : {"zeugnis", "schuelerdaten", "zensurentabelle", "fehlzeitenzeugnisse"})
            zeile(weg, "anderswoGespeichert");
        for (const char *weg : {"zeugnis", "schuelerdaten", "erziehungsberechtigte", "gruppe", "faecher", "textbausteine",
                                "zensurentabelle", "fehlzeitenzeugnisse", "fehlzeiten", "notensammlung", "einstellungen",
                                "versetzung", "zeugnisanlegen"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                zeile(weg, fall);
    }
    void verbindungWeg()
    {
        QFETCH(QString, weg);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall != QLatin1String("abbrechen");
        const bool anderswo = fall == QLatin1String("anderswoGespeichert");
        QString getippt = QStringLiteral("liest sicher vor");
        const QByteArray vorher = x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();
        // The other machine's save while this one has no connection: into the field this one writes.
        const auto andererSpeichert = [&](const QString &feldName, const QString &wert) {
            if (!anderswo)
                return;
            wp::Document doc;
            wp::load(doc, vorher);
            wp::setFieldText(doc, feldName, wert);
            b->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                    {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), x.zAnna}});
        };
        // Read on the other machine: this one may stay without a connection.
        const auto bei = [&](const QString &tabelle, const QString &spalte, int id) {
            return b->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=:I").arg(spalte, tabelle), {{QStringLiteral("I"), id}});
        };
        // Answers queued before the cut come first (a window's own question before its first statement).
        qsizetype abDemSchnitt = 0; // the messages shown since the cut
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };

        bool gespeichert = false;
        bool tippenBleibt = false;
        bool lauf = false; // a job: its closing box is checked below
        QString eigeneFrage; // the window's own question, which may speak of deleting
        QString gespeichertWert, andererWert;
        if (weg == QLatin1String("zeugnis")) {
            TfrmZeugnis w(a);
            w.Vorbereiten(x.zAnna);
            auto *liste = child<QListWidget>(&w, "lbxFeldliste");
            Q_EMIT liste->itemClicked(liste->findItems(QStringLiteral("Text_Bemerkungen"), Qt::MatchExactly).value(0));
            QTest::keyClicks(w.editor(), getippt);
            trennen();
            andererSpeichert(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
            gespeichert = w.SaveZeugnis();
            tippenBleibt = w.editor()->isModified() &&
                           wp::fieldText(w.editor()->wpDocument(), QStringLiteral("Text_Bemerkungen@zeugnis"))
                               .value_or(QString())
                               .contains(getippt);
            gespeichertWert = bemerkung(bei(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray());
            andererWert = QStringLiteral("Frau Berg: liest fl\u00FCssig");
        } else if (weg == QLatin1String("schuelerdaten")) {
            TfrmSchuelerdaten f(a);
            f.Open(x.anna, {x.anna, x.ben}, true);
            getippt = QStringLiteral("K\u00F6ln");
            child(&f, "eOrt")->setText(getippt);
            trennen();
            if (anderswo)
                b->exec(QStringLiteral("UPDATE Schueler SET Ort='Bremen' WHERE ID=:I"), {{QStringLiteral("I"), x.anna}});
            gespeichert = f.SaveData();
            tippenBleibt = child(&f, "eOrt")->text() == getippt;
            gespeichertWert = bei(QStringLiteral("Schueler"), QStringLiteral("Ort"), x.anna).toString();
            andererWert = QStringLiteral("Bremen");
        } else if (weg == QLatin1String("erziehungsberechtigte")) {
            getippt = QStringLiteral("Krause");
            TfrmDatenErziehungsberechtigte g(a);
            presenter().answerDialog([&](QDialog *d) {
                auto *fenster = static_cast<TfrmDatenErziehungsberechtigte *>(d);
                child(d, "eEB1Name")->setText(getippt);
                trennen();
                gespeichert = fenster->SaveData();
                tippenBleibt = child(d, "eEB1Name")->text() == getippt;
                fenster->setMDataChanged(false);
                return int(QDialog::Rejected);
            });
            g.execute(x.anna);
            gespeichertWert = bei(QStringLiteral("Schueler"), QStringLiteral("EB1Name"), x.anna).toString();
        } else if (weg == QLatin1String("gruppe")) {
            getippt = QStringLiteral("donnerstags");
            TfrmGruppe_Daten g(a);
            presenter().answerDialog([&](QDialog *d) {
                auto *bemerkung = child<QPlainTextEdit>(d, "eBemerkung");
                bemerkung->setPlainText(getippt);
                trennen();
                gespeichert = static_cast<TfrmGruppe_Daten *>(d)->GruppeSpeichern();
                tippenBleibt = bemerkung->toPlainText() == getippt;
                return int(QDialog::Rejected);
            });
            g.Execute(x.gruppe);
            gespeichertWert = bei(QStringLiteral("PGruppen"), QStringLiteral("Bemerkung"), x.gruppe).toString();
        } else if (weg == QLatin1String("faecher")) {
            getippt = QStringLiteral("Deutsch neu");
            TfrmDLGFaecher f(a);
            f.LoadGrid();
            ui::StringGridModel *g = f.grid()->grid();
            QCOMPARE(g->cell(1, TfrmDLGFaecher::ColKZ), QStringLiteral("DE"));
            g->setCell(1, TfrmDLGFaecher::ColBez, getippt);
            trennen();
            gespeichert = f.SaveGrid();
            tippenBleibt = g->cell(1, TfrmDLGFaecher::ColBez) == getippt;
            gespeichertWert = bei(QStringLiteral("Faecher"), QStringLiteral("Bezeichnung"), x.fach).toString();
        } else if (weg == QLatin1String("textbausteine")) {
            getippt = QStringLiteral("arbeitet sehr gut mit.");
            gTextbausteine->ASammlungID = 1;
            gTextbausteine->ABausteinLoadID(x.baustein);
            presenter().answerDialog([&](QDialog *d) {
                auto *text = child<QPlainTextEdit>(d, "edText");
                text->setPlainText(getippt);
                trennen();
                child<QPushButton>(d, "btnOK")->click();
                gespeichert = d->result() == QDialog::Accepted && !d->isVisible();
                tippenBleibt = text->toPlainText() == getippt;
                return int(QDialog::Rejected);
            });
            gTextbausteine->DLGTBEdit(x.baustein, false, nullptr);
            gespeichertWert = bei(QStringLiteral("Textbausteine"), QStringLiteral("Text"), x.baustein).toString();
        } else if (weg == QLatin1String("zensurentabelle")) {
            UserSettings.Zensurentabelle = QStringLiteral("DE");
            UserSettings.ZTBVorzensur = false;
            TfrmZensurentabelle w(a);
            QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
            ui::StringGridModel *m = w.Grid()->grid();
            for (int row = 1; row < m->gridRows(); ++row)
                if (w.Tabelle().IstAktuell(row))
                    QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), QStringLiteral("2")));
            presenter().answerDialog([](QDialog *d) {
                child<QPushButton>(d, "bt2")->click();
                return d->result();
            });
            trennen();
            andererSpeichert(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("3"));
            w.btSaveClick();
            gespeichert = !w.DataChanged();
            tippenBleibt = w.DataChanged();
            gespeichertWert = feld(bei(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray(),
                                   QStringLiteral("Note_DE@zeugnis"));
            getippt = QStringLiteral("2");
            andererWert = QStringLiteral("3");
        } else if (weg == QLatin1String("fehlzeitenzeugnisse")) {
            TfrmFehlzeitenAlleZeugnisse w(a);
            w.setZeitraum(QDate(2024, 8, 1), QDate(2025, 1, 31));
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1); // "Fehlzeiten eintragen"
            trennen();
            // Another field of the card: the transfer reads the card afresh and keeps it.
            andererSpeichert(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
            const auto erg = w.btExecuteClick();
            QCOMPARE(erg.size(), 1);
            gespeichert = erg.first().status == TKartenStatus::Geschrieben;
            const QByteArray jetzt = bei(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();
            gespeichertWert = feld(jetzt, QStringLiteral("FTG@zeugnis"));
            getippt = QStringLiteral("0");
            tippenBleibt = true; // nothing typed: the run is started again
            lauf = true;
            if (anderswo)
                QCOMPARE(bemerkung(jetzt), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
            const QString box = presenter().last().content;
            QVERIFY2(neu == box.contains(QStringLiteral("Eingetragen: 1 Zeugnisse")), qPrintable(box));
            if (!neu)
                QVERIFY2(box.contains(QStringLiteral("Anna Albers")) &&
                             box.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                         qPrintable(box));
        } else if (weg == QLatin1String("fehlzeiten")) {
            TfrmFehlzeiten w(a);
            QVERIFY(w.Vorbereiten(x.anna));
            child(&w, "eDatum")->setText(QStringLiteral("14.11.2024"));
            child(&w, "eVSPUE")->setText(QStringLiteral("3"));
            trennen();
            gespeichert = w.FehlzeitSpeichern();
            tippenBleibt = child(&w, "eVSPUE")->text() == QStringLiteral("3");
            gespeichertWert = b->scalar(QStringLiteral("SELECT COALESCE(SUM(VSP_UE), 0) FROM Fehlzeiten WHERE SchuelerID=:P"),
                                        {{QStringLiteral("P"), x.anna}})
                                  .toString();
            getippt = QStringLiteral("3");
        } else if (weg == QLatin1String("notensammlung")) {
            a.exec(QStringLiteral("UPDATE Faecher SET MNotenfeld=:J WHERE ID=:I"),
                   {{QStringLiteral("J"), true}, {QStringLiteral("I"), x.fach}});
            const int eintrag = int(a.insert(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, "
                                                            "Anmerkung) VALUES (:P, 2024, 1, 'DE', '4', 4, 'mdl')"),
                                             {{QStringLiteral("P"), x.anna}}));
            TfrmNotensammlung w(a);
            w.Vorbereiten();
            w.show();
            QTest::keyClick(child(&w, "eLehrer"), Qt::Key_Return);
            auto *faecher = child<QComboBox>(&w, "cbFachauswahl");
            const int de = faecher->findText(QStringLiteral("DE"), Qt::MatchStartsWith);
            QVERIFY(de >= 0);
            faecher->setCurrentIndex(de);
            Q_EMIT faecher->activated(de);
            QCOMPARE(w.NID(), eintrag);
            auto *note = child(&w, "eNote");
            note->selectAll();
            QTest::keyClicks(note, QStringLiteral("2"));
            trennen();
            gespeichert = w.SaveEintrag();
            tippenBleibt = note->text() == QStringLiteral("2") && w.MDataChanged();
            gespeichertWert = bei(QStringLiteral("Notensammlung"), QStringLiteral("Note"), eintrag).toString();
            getippt = QStringLiteral("2");
            w.SetMDataChanged(false);
        } else if (weg == QLatin1String("einstellungen")) {
            LoadDBSettings();
            presenter().answerDialog([&](QDialog *d) {
                auto *format = child<QComboBox>(d, "cbDatumsformat");
                format->setCurrentIndex((format->currentIndex() + 1) % format->count());
                getippt = format->currentText();
                trennen();
                child<QPushButton>(d, "btOK")->click();
                tippenBleibt = format->currentText() == getippt;
                return d->result();
            });
            TfrmEinstellungen window;
            gespeichert = window.execute();
            gespeichertWert = b->scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie='PROGRAMM' AND "
                                                       "Name='Datumsformat'"))
                                  .toString();
        } else if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            ui::StringGridModel *g = w.Grid()->grid();
            QCOMPARE(g->cell(1, TfrmVSVersetzung::SpKlasse), QStringLiteral("3a"));
            g->setCell(1, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
            trennen(); // the class list is read before the window asks; declined, it asks nothing
            if (neu)
                presenter().answerButton(1); // "Ausführen"
            eigeneFrage = QStringLiteral("Versetzung und Abgang");
            w.btExecuteClick();
            gespeichertWert = bei(QStringLiteral("Schueler"), QStringLiteral("Klasse"), x.ben).toString();
            getippt = QStringLiteral("4a");
            gespeichert = gespeichertWert == getippt;
            tippenBleibt = g->cell(1, TfrmVSVersetzung::SpVS) == QStringLiteral("1");
        } else {
            // Creation for the class: Anna first, then Ben; the cut comes after Anna's card was read.
            const QString formular = x.s.folder().write(QStringLiteral("Formulare/Zeugnis GS 3.1.kvz"), karte(QString()));
            bool getrennt = false;
            TZeugnisRepository::NachDemLesen() = [&](int zid) {
                if (zid == x.zAnna && !getrennt) {
                    getrennt = true;
                    trennen();
                }
            };
            TfrmZeugnisseAnlegen w(a);
            w.Vorbereiten(QStringLiteral("3a"));
            w.SetZeugnisformular(formular);
            w.AlleAnkreuzen(true);
            presenter().answerButton(1); // "Zeugnisse anlegen"
            const QList<TAnlegeErgebnis> erg = w.btExecuteClick();
            lauf = true;
            tippenBleibt = true;
            const int karten = b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt();
            const QString box = presenter().last().content;
            if (neu) {
                gespeichert = erg.size() == 2 && karten == 2;
                QCOMPARE(presenter().last().instruction, QStringLiteral("Neue Zeugnisse angelegt"));
            } else {
                // Stopped at the first loss: Ben was not reached, one box says it all.
                QCOMPARE(erg.size(), 1);
                QCOMPARE(karten, 1);
                QCOMPARE(presenter().messageCount(), 3); // the run's question, the connection's, the closing box
                QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse angelegt"));
                QVERIFY2(box.contains(QStringLiteral("Anna Albers: Verbindung zum Datenbankserver unterbrochen")) &&
                             box.contains(QStringLiteral("1 weitere Sch\u00FCler")),
                         qPrintable(box));
            }
            gespeichertWert = QString::number(karten);
            getippt = QStringLiteral("2");
        }

        // Named as a lost connection, with the offer to connect again; never a damaged card, never advice to delete.
        QVERIFY2(presenter().instructions().contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                 qPrintable(presenter().instructions().join(u'|')));
        bool angeboten = false;
        for (const auto &gezeigt : presenter().shown().mid(abDemSchnitt)) {
            angeboten = angeboten || gezeigt.buttons.contains(QStringLiteral("Neu verbinden"));
            if (gezeigt.instruction == eigeneFrage)
                continue;
            const QString alles = gezeigt.instruction + gezeigt.content;
            QVERIFY2(!alles.contains(QStringLiteral("besch\u00E4digt")) && !alles.contains(QStringLiteral("L\u00F6schen")) &&
                         !alles.contains(QStringLiteral("terminating")) && !alles.contains(QStringLiteral("server closed")) &&
                         !alles.contains(QStringLiteral("QPSQL")) && !alles.contains(QStringLiteral("FATAL")),
                     qPrintable(alles));
        }
        QVERIFY(angeboten);
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!a.database().isOpen() || !neu)
            a.reconnect(); // for the school's cleanup
        if (neu && (!anderswo || lauf)) {
            QVERIFY(gespeichert);
            QVERIFY2(gespeichertWert.contains(getippt), qPrintable(gespeichertWert));
        } else {
            QVERIFY(!gespeichert);
            QVERIFY(tippenBleibt);
            if (anderswo) {
                QCOMPARE(gespeichertWert, andererWert);
                QVERIFY2(presenter().last().instruction == QLatin1String("Nicht gespeichert") ||
                             presenter().last().instruction == QLatin1String("Zeugnis nicht gespeichert") ||
                             presenter().last().instruction == QLatin1String("Fehler beim Speichern"),
                         qPrintable(presenter().last().instruction));
            } else if (!lauf) {
                QVERIFY2(!gespeichertWert.contains(getippt), qPrintable(gespeichertWert));
            }
        }
    }

    // The tables above from the code: every file under src/ that writes a record
    // table, or saves one through the record layer's writers, is run by rows of
    // these tables (a window also by a lost-connection row), or proves from its
    // own text why not.
    void jederSchreiberHatZeilen()
    {
        const QString srcDir = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        QVERIFY2(QFile::exists(srcDir + QStringLiteral("/core/DataRecords.cpp")), qPrintable(srcDir));
        QStringList fehler;
        const QStringList programme = zeilenProgramme(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/tests"), fehler);
        const QHash<QString, QSet<QString>> zeilen = zeilenWege(programme, fehler);
        QVERIFY2(zeilen.contains(QStringLiteral("tst_zweiarbeitsplaetze satzfenster")), qPrintable(fehler.join(u'\n')));
        QVERIFY2(zeilen.contains(QStringLiteral("tst_anderswogespeichert kopfdaten")), qPrintable(fehler.join(u'\n')));
        // file -> tables its rows cover (an empty set: all it writes); a window's lost-connection rows apart
        QHash<QString, QSet<QString>> mitZeilen;
        QSet<QString> mitVerbindungszeilen;
        const QHash<QString, QMap<QString, QString>> alleSchreiber = schreibtJeDatei(srcDir);
        const auto bekannt = [](const QString &weg) {
            return std::any_of(wegQuellen().cbegin(), wegQuellen().cend(),
                               [&](const WegQuellen &w) { return weg == QLatin1String(w.weg); });
        };
        for (auto it = zeilen.cbegin(); it != zeilen.cend(); ++it) {
            // A lost-connection row; one where another machine saved meanwhile is a two-machine row too.
            const bool verbindung = it.key().section(u' ', 1).startsWith(QLatin1String("verbindung"));
            for (const QString &wegFall : it.value()) {
                const QString weg = wegFall.section(u' ', 0, 0);
                const bool zweiMaschinen = !verbindung || wegFall.section(u' ', 1).startsWith(QLatin1String("anderswo"));
                if (!bekannt(weg))
                    fehler << QStringLiteral("road \"%1\" of %2 names no files in wegQuellen()").arg(weg, it.key());
                for (const WegQuellen &w : wegQuellen())
                    if (weg == QLatin1String(w.weg))
                        for (const QString &d : w.dateien) {
                            if (verbindung)
                                mitVerbindungszeilen.insert(d);
                            if (zweiMaschinen)
                                mitZeilen[d].insert(w.tabellen.isEmpty() ? QStringLiteral("*") : w.tabellen.join(u','));
                        }
            }
        }
        QStringList gefunden;
        int dateien = 0;
        QDirIterator it(srcDir, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(srcDir).relativeFilePath(it.next());
            if (rel.startsWith(QLatin1String("platform/")))
                continue;
            ++dateien;
            QFile f(srcDir + QLatin1Char('/') + rel);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            // every record table the file writes, with the first line that writes it
            const QMap<QString, QString> schreibt = alleSchreiber.value(rel);
            if (schreibt.isEmpty())
                continue;
            gefunden << rel;
            QSet<QString> gedeckteTabellen;
            // An exemption for some tables covers those; the file's other writes are checked as any.
            auto a = std::find_if(ausnahmen().cbegin(), ausnahmen().cend(),
                                  [&](const Ausnahme &x) { return rel == QLatin1String(x.datei); });
            if (a != ausnahmen().cend() && !a->tabellen.isEmpty()) {
                if (!text.contains(a->beleg))
                    fehler << QStringLiteral("src/%1 (%2) no longer holds: %3").arg(rel, QLatin1String(a->grund), a->beleg);
                for (const QString &t : a->tabellen)
                    gedeckteTabellen.insert(t);
                a = ausnahmen().cend();
            }
            bool alles = false; // a lost-connection row covers no other machine's write
            for (const QString &t : mitZeilen.value(rel)) {
                if (t == QLatin1String("*"))
                    alles = true;
                else
                    for (const QString &einzeln : t.split(u','))
                        gedeckteTabellen.insert(einzeln);
            }
            QStringList ungedeckt;
            for (auto t = schreibt.cbegin(); t != schreibt.cend(); ++t)
                if (!alles && !gedeckteTabellen.contains(t.key()))
                    ungedeckt << t.key() + QStringLiteral(": ") + t.value();
            // a window also meets a lost connection in a row of its own
            if (QFileInfo(rel).fileName().startsWith(u'f') && !mitVerbindungszeilen.contains(rel))
                ungedeckt << QStringLiteral("a window without a lost-connection row");
            const auto o = std::find_if(offeneWege().cbegin(), offeneWege().cend(),
                                        [&](const Offen &x) { return rel == QLatin1String(x.datei); });
            if (a != ausnahmen().cend()) {
                if (!text.contains(a->beleg))
                    fehler << QStringLiteral("src/%1 (%2) no longer holds: %3").arg(rel, QLatin1String(a->grund), a->beleg);
            } else if (o != offeneWege().cend()) {
                if (ungedeckt.isEmpty())
                    fehler << QStringLiteral("src/%1 has rows now: take it off offeneWege()").arg(rel);
                else
                    qWarning("still without a row in the two-machine table: src/%s (%s): %s", o->datei, o->was,
                             qPrintable(ungedeckt.join(QStringLiteral("; "))));
            } else if (!ungedeckt.isEmpty()) {
                fehler << QStringLiteral("src/%1 writes records without a row: %2").arg(rel, ungedeckt.join(QStringLiteral("; ")));
            }
        }
        QVERIFY(dateien > 100);
        // An exemption or an open road whose file writes no more goes.
        for (const Ausnahme &a : ausnahmen())
            if (!gefunden.contains(QLatin1String(a.datei)))
                fehler << QStringLiteral("exemption for src/%1 is no longer needed").arg(QLatin1String(a.datei));
        for (const Offen &o : offeneWege())
            if (!gefunden.contains(QLatin1String(o.datei)))
                fehler << QStringLiteral("src/%1 writes no record any more: take it off offeneWege()").arg(QLatin1String(o.datei));
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(u'\n')));
    }

    // The walk's rules on made-up lines: a guard that cannot fail guards nothing.
    void schreiberRegel_data()
    {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("schreibt");
        QTest::newRow("update pupils") << QStringLiteral("c.exec(QStringLiteral(\"UPDATE Schueler SET Ort=:O WHERE ID=:I\"),")
                                       << QStringLiteral("Schueler");
        QTest::newRow("delete absences") << QStringLiteral("\"DELETE FROM Fehlzeiten WHERE ID=:I\"") << QStringLiteral("Fehlzeiten");
        QTest::newRow("insert settings") << QStringLiteral("\"INSERT INTO Einstellungen (Kategorie, Name) VALUES\"")
                                         << QStringLiteral("Einstellungen");
        QTest::newRow("groups' members") << QStringLiteral("\"DELETE FROM PGruppen_MB WHERE GID=:G\"") << QStringLiteral("PGruppen_MB");
        QTest::newRow("two in a line") << QStringLiteral("? \"DELETE FROM Faecher\" : \"UPDATE Einstellungen SET W=1\"")
                                       << QStringLiteral("Einstellungen,Faecher");
        QTest::newRow("record writer, named") << QStringLiteral("e = SatzSchreiben(FDB, QStringLiteral(\"PGruppen\"), FGID, g, a);")
                                              << QStringLiteral("PGruppen");
        QTest::newRow("record writer") << QStringLiteral("const TSatzErgebnis e = SatzSchreiben(FDB, t, id, g, a);")
                                       << QStringLiteral("SatzSchreiben");
        QTest::newRow("card writer") << QStringLiteral("karten.schreiben(zid, gelesen, doc);") << QStringLiteral("Zeugnisse");
        QTest::newRow("card store") << QStringLiteral("const auto e = repo.schreiben(z.ZID, gelesen, doc, kopf);")
                                    << QStringLiteral("Zeugnisse");
        QTest::newRow("run's card") << QStringLiteral("return KarteBeschreiben(FDB, zid, s, f);") << QStringLiteral("Zeugnisse");
        QTest::newRow("many pupils") << QStringLiteral("const TSchuelerLauf lauf = SchuelerSchreiben(FDB, schueler, w);")
                                     << QStringLiteral("Schueler");
        QTest::newRow("read") << QStringLiteral("\"SELECT * FROM Schueler WHERE ID=:I\"") << QString();
        QTest::newRow("other table") << QStringLiteral("\"UPDATE Dokumente SET Titel=:T\"") << QString();
        QTest::newRow("longer name") << QStringLiteral("\"UPDATE SchuelerAlt SET X=1\"") << QString();
    }
    void schreiberRegel()
    {
        QFETCH(QString, zeile);
        QFETCH(QString, schreibt);
        QStringList tabellen = geschriebeneTabellen(zeile).values();
        tabellen.sort();
        QCOMPARE(tabellen.join(u','), schreibt);
    }

    // The writers of other files, found through the functions they offer: the caller of
    // a function that writes pupils writes pupils; one of a writer whose table is a
    // variable writes the record table it names; a member function's write is not the
    // free function's before it, and a helper in no header is nobody else's.
    void schreiberWeitergegeben()
    {
        QTemporaryDir dir;
        const auto datei = [&](const char *name, const char *text) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        QDir(dir.path()).mkpath(QStringLiteral("x"));
        datei("x/Schreiber.h", "qint64 ZeileSchreiben(Connection &c, const Params &w);\n"
                               "void TabelleSchreiben(Connection &c, const QString &t);\nvoid Lesen(Connection &c);\n");
        datei("x/Schreiber.cpp",
              "qint64 ZeileSchreiben(Connection &c, const Params &w)\n{\n    return c.insert(\"INSERT INTO Schueler (Name)\", w);\n}\n"
              "void TabelleSchreiben(Connection &c, const QString &t)\n{\n    c.exec(QStringLiteral(\"DELETE FROM \") + t);\n}\n"
              "void Lesen(Connection &c)\n{\n    c.query(\"SELECT 1\");\n}\n"
              "void TFenster::speichern()\n{\n    c.exec(\"UPDATE Faecher SET Name=1\");\n}\n"
              "void verborgen(Connection &c)\n{\n    c.exec(\"UPDATE Fehlzeiten SET X=1\");\n}\n");
        datei("x/fFenster.cpp", "void TfFenster::ok()\n{\n    ZeileSchreiben(FDB, w);\n    Lesen(FDB);\n"
                                "    TabelleSchreiben(FDB, QStringLiteral(\"Zeugnisse\"));\n    verborgen(FDB);\n}\n");
        const QHash<QString, QMap<QString, QString>> s = schreibtJeDatei(dir.path());
        QCOMPARE(s.value(QStringLiteral("x/fFenster.cpp")).keys(), (QStringList{QStringLiteral("Schueler"), QStringLiteral("Zeugnisse")}));
        QCOMPARE(s.value(QStringLiteral("x/Schreiber.cpp")).keys(),
                 (QStringList{QStringLiteral("Faecher"), QStringLiteral("Fehlzeiten"), QStringLiteral("Schueler")}));
    }

    // A card given to another pupil stays with him: the card window that still
    // shows it under its old pupil cannot save it back there.
    void zuordnungHaelt_data() { addEngineRows(); }
    void zuordnungHaelt()
    {
        KV_ENGINE_ROW();
        Schule x(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        TfrmZeugnis w(a);
        w.Vorbereiten(x.zAnna);
        const QByteArray gelesen = x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();
        const TKartenSchreibErgebnis e =
            ZeugnisSchreiben(*b, x.zAnna, gelesen, gelesen, {{QStringLiteral("SchuelerID"), x.ben}}, true);
        QVERIFY(e.geschrieben());
        w.editor()->document()->setModified(true);
        QVERIFY(!w.SaveZeugnis());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht gespeichert"));
        QCOMPARE(x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID"), x.zAnna).toInt(), x.ben);
    }
};

KV_TEST_MAIN(TestZweiArbeitsplaetze)
#include "tst_zweiarbeitsplaetze.moc"
