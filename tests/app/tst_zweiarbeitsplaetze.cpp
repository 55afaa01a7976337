// The two-machine rows against the code: every file under src/ that writes a
// record table is run by rows of the programs that build two-machine rows, or
// proves from its own text why not.

#include "support/TestApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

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
        // a template replaced whole: made anew under its name, by a template file, by a collection file;
        // the exchange file's text modules
        {"vorlageneu", {QStringLiteral("reportcards/ZLFormular.cpp")}, {QStringLiteral("Formulare")}},
        {"vorlagendatei", {QStringLiteral("reportcards/ZLFormular.cpp")}, {QStringLiteral("Formulare")}},
        {"vorlagensammlung", {QStringLiteral("reportcards/ZLFormular.cpp")}, {QStringLiteral("Formulare")}},
        {"austauschtextbausteine", {QStringLiteral("exchange/ZLDatenaustauschImport.cpp"), QStringLiteral("reportcards/ZLTextbau.cpp")},
         {QStringLiteral("Textbausteine")}},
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
    for (auto eintrag = schreibt.begin(); eintrag != schreibt.end();)
        eintrag = eintrag.value().isEmpty() ? schreibt.erase(eintrag) : std::next(eintrag);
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
    static const QRegularExpression baut(
        QStringLiteral(R"(\b(zweiArbeitsplaetze(Weitere)?Zeilen|verbindungsZeile)\s*\()"));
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

class TestZweiArbeitsplaetze : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The roads above from the code: every file under src/ that writes a record
    // table, or saves one through the record layer's writers, is run by rows of
    // the two-machine programs (a window also by a lost-connection row), or proves
    // from its own text why not.
    void jederSchreiberHatZeilen()
    {
        const QString srcDir = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        QVERIFY2(QFile::exists(srcDir + QStringLiteral("/core/DataRecords.cpp")), qPrintable(srcDir));
        QStringList fehler;
        const QStringList programme = zeilenProgramme(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/tests"), fehler);
        const QHash<QString, QSet<QString>> zeilen = zeilenWege(programme, fehler);
        QVERIFY2(zeilen.contains(QStringLiteral("tst_zweiarbeitsplaetze_satzfenster satzfenster")),
                 qPrintable(fehler.join(u'\n')));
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
};

KV_TEST_MAIN(TestZweiArbeitsplaetze)
#include "tst_zweiarbeitsplaetze.moc"
