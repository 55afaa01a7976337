// The two-machine rows against the code: every statement under src/ that changes
// a record table stands in the record layer's guarded writers or in one table with
// its proof (the roads whose rows run it, or why it needs none), and every file
// that writes, by its statements or through the writers it calls, is run by rows of
// the programs that build two-machine rows, or proves from its own text why not.

#include "support/SourceScan.h"
#include "support/TestApp.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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
#include <cstdio>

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
        {"zeugnisanlegenLauf", {QStringLiteral("reportcards/fZeugnisseAnlegen.cpp")}},
        {"einstellungen", {QStringLiteral("app/fEinstellungen.cpp"), QStringLiteral("core/ZLEinstellungen.cpp")}},
        {"schuldaten", {QStringLiteral("records/ZLSchule.cpp")}},
        {"fehlzeiten", {QStringLiteral("grades/fFehlzeiten.cpp"), QStringLiteral("grades/ZLFehlzeiten.cpp")}},
        {"fehlzeitenzeugnisse", {QStringLiteral("grades/fFehlzeitenAlleZeugnisse.cpp"), QStringLiteral("grades/ZLKartenBilanz.cpp")}},
        {"versetzung", {QStringLiteral("grades/fVSVersetzung.cpp"), QStringLiteral("grades/ZLVersetzung.cpp")}},
        {"notensammlung", {QStringLiteral("grades/fNotensammlung.cpp"), QStringLiteral("grades/ZLNotensammlung.cpp")}},
        {"einzelnoten", {QStringLiteral("grades/fImportNotensammlungEinzelnoten.cpp")}},
        {"datenloeschen", {QStringLiteral("grades/fDatenLoeschen.cpp"), QStringLiteral("grades/ZLDatenLoeschen.cpp")}},
        // the leavers' deletion question
        {"abgaenger", {QStringLiteral("grades/fDatenLoeschen.cpp")}},
        {"zensurentabelle", {QStringLiteral("grades/fZensurentabelle.cpp"), QStringLiteral("grades/ZLZensurentabelle.cpp")}},
        {"zensurentabelleloeschen", {QStringLiteral("grades/fZensurentabelle.cpp")}, {QStringLiteral("Zeugnisse")}},
        // the card writers with the other machine between read and write
        {"fenster", {QStringLiteral("reportcards/fZeugnis.cpp"), QStringLiteral("reportcards/ZLZeugnisDokument.cpp")}},
        {"notenimport", {QStringLiteral("exchange/ZLNotenImport.cpp")}},
        {"austausch", {QStringLiteral("exchange/ZLDatenaustauschImportZeugnisse.cpp"), QStringLiteral("exchange/ZLDatenaustauschImportNoten.cpp")}, {QStringLiteral("Zeugnisse")}},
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
        {"austauscheinstellungen", {QStringLiteral("exchange/ZLDatenaustauschImportSchuldaten.cpp"), QStringLiteral("exchange/ZLDatenaustauschImport.cpp")},
         {QStringLiteral("Einstellungen"), QStringLiteral("SatzSchreiben")}},
        {"austauschfaecher", {QStringLiteral("exchange/ZLDatenaustauschImportSchuldaten.cpp"), QStringLiteral("exchange/ZLDatenaustauschImport.cpp")},
         {QStringLiteral("Faecher"), QStringLiteral("SatzSchreiben")}},
        {"datenbankkennung", {QStringLiteral("exchange/ZLDatenaustauschDB.cpp"), QStringLiteral("exchange/ZLDatenaustauschExport.cpp"),
                              QStringLiteral("exchange/ZLZeugnisdatei.cpp")},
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
        {"markierung", {QStringLiteral("app/fmainCommands.cpp"), QStringLiteral("app/fmainGrids.cpp")},
         {QStringLiteral("Schueler"), QStringLiteral("Zeugnisse")}},
        // a note saved in the note window or the notes table
        {"notiz", {QStringLiteral("lists/documents/fNotiz.cpp"), QStringLiteral("lists/documents/ZLDokument.cpp")}},
        // the absence overview and the card preview, as they read
        {"uebersichtfehlzeiten", {QStringLiteral("grades/fUebersichtFehlzeiten.cpp")}},
        {"uebersichtempfehlungen", {QStringLiteral("grades/fUebersichtschulempfehlungen.cpp")}},
        // document management, the leavers overview and the print window, as they read
        {"dokumentenverwaltung", {QStringLiteral("lists/documents/fDokumentenverwaltung.cpp")}},
        {"abschluesse", {QStringLiteral("reportcards/fUebersichtAbschluesse.cpp")}},
        {"printzeugnis", {QStringLiteral("reportcards/fPrintZeugnis.cpp")}},
        {"printzeugnisKlasse", {QStringLiteral("reportcards/fPrintZeugnis.cpp")}},
        {"vorschau", {QStringLiteral("core/DataRecords.cpp")}},
        {"notizen", {QStringLiteral("lists/documents/fNotizenPID.cpp"), QStringLiteral("lists/documents/ZLDokument.cpp")}},
        // the quick-entry grid of pupils, the photo import
        {"schuelertabelle", {QStringLiteral("exchange/fSchuelerImportTabelle.cpp")}},
        {"fotoimport", {QStringLiteral("exchange/ZLFotoImport.cpp")}},
        // the exchange file's pupils and absences
        {"austauschschueler", {QStringLiteral("exchange/ZLDatenaustauschImportSchueler.cpp")}, {QStringLiteral("Schueler")}},
        {"austauschfehlzeiten", {QStringLiteral("exchange/ZLDatenaustauschImportFehlzeiten.cpp")}, {QStringLiteral("Fehlzeiten")}},
        {"austauschdokumente", {QStringLiteral("exchange/ZLDatenaustauschImportDokumente.cpp")}, {QStringLiteral("Dokumente")}},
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
        // the template collection's group and whole deletions
        {"formularsammlung", {QStringLiteral("reportcards/fZLFormularAuswahlDB.cpp"), QStringLiteral("reportcards/ZLFormular.cpp")},
         {QStringLiteral("Formulare")}},
        {"schuelerliste", {QStringLiteral("app/fmainGrids.cpp")}},
        // a template replaced whole: made anew under its name, by a template file, by a collection file;
        // the exchange file's text modules
        {"vorlageneu", {QStringLiteral("reportcards/ZLFormular.cpp")}, {QStringLiteral("Formulare")}},
        {"vorlagendatei", {QStringLiteral("reportcards/ZLFormular.cpp")}, {QStringLiteral("Formulare")}},
        {"vorlagensammlung", {QStringLiteral("reportcards/ZLFormular.cpp")}, {QStringLiteral("Formulare")}},
        {"austauschtextbausteine", {QStringLiteral("exchange/ZLDatenaustauschImportVorlagen.cpp"), QStringLiteral("reportcards/ZLTextbau.cpp")},
         {QStringLiteral("Textbausteine")}},
    };
    return liste;
}

// ------------------------------------------------------------------ the statements

// The tables of the schema scripts that hold no records, each with its reason. The
// database layer's own tables (the tables' versions, a backup's note) are made by
// that layer, not by the scripts, and so are no record tables; every table the
// scripts make is written by a window or a file reader today, the pupils' known
// GUIDs included.
struct KeinSatz {
    const char *tabelle;
    const char *grund;
};

const QList<KeinSatz> &keineSaetze()
{
    static const QList<KeinSatz> liste{};
    return liste;
}

// The record tables: every table the schema scripts make, but those above.
QStringList satzTabellen(const QString &srcDir)
{
    static const QRegularExpression tabelle(QStringLiteral(R"(^TABLE\s+(\w+))"),
                                            QRegularExpression::MultilineOption);
    QStringList tabellen;
    QDirIterator it(srcDir + QStringLiteral("/resources/db"), {QStringLiteral("*.kvs")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (auto m = tabelle.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) {
            const QString t = m.next().captured(1);
            if (std::none_of(keineSaetze().cbegin(), keineSaetze().cend(),
                             [&](const KeinSatz &k) { return t == QLatin1String(k.tabelle); }))
                tabellen << t;
        }
    }
    tabellen.sort();
    return tabellen;
}

// A statement that changes rows of a record table, as the code spells it.
struct Anweisung {
    QString datei;    // below src/
    QString funktion; // the function it stands in ("Klasse::name"; empty outside any)
    QString tabelle;  // the record table; empty for a table given by a variable
    QString abdruck;  // the statement's verb, table and two words after it, to read
    QString fingerabdruck; // of the whole statement as the code joins it, space and case normalised
    QString text;     // the statement as the code joins it, for the message
    int zeile = 0;
    QString unlesbar; // why the guard cannot read it to its end (empty: read whole)
};

// A call in a function: the callee, the object it is called on, the texts among its arguments.
struct Aufruf {
    QString datei;
    QString funktion;
    QString name;
    QString objekt;
    QStringList texte;
    int zeile = 0;
    bool mitglied = false; // called on an object: obj.name( or obj->name(
};

struct DateiScan {
    QList<Anweisung> anweisungen;
    QList<Aufruf> aufrufe;
    QStringList funktionen; // the functions the file defines
};

// Where a table given by a variable stands in a joined statement.
constexpr QChar variabel(0x2026); // "…"

bool istHuelle(const QString &name)
{
    static const QSet<QString> huellen{QStringLiteral("QStringLiteral"),    QStringLiteral("QLatin1String"),
                                       QStringLiteral("QLatin1StringView"), QStringLiteral("QString"),
                                       QStringLiteral("QStringView"),       QStringLiteral("QByteArray"),
                                       QStringLiteral("QByteArrayLiteral"), QStringLiteral("fromLatin1"),
                                       QStringLiteral("fromUtf8"),          QStringLiteral("fromStdString")};
    return huellen.contains(name);
}

// The verbs that change rows or a table, with the table after them: a plain name, one
// quoted in any of the three ways, behind a schema or not, a placeholder of .arg() or a variable.
const QString &tabellenName()
{
    static const QString name = QStringLiteral(R"re((?:["`\[]?\w+["`\]]?\.)?["`\[]?(\w+|%\d+|)re") + variabel +
                                QStringLiteral(")?");
    return name;
}

const QRegularExpression &aendernd()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"re((?<!FOR )(?<!DO )(?<!ON )\b(INSERT(?:\s+OR\s+[A-Z]+)?\s+INTO|REPLACE\s+INTO|MERGE\s+INTO|)re"
            R"re(UPDATE(?:\s+OR\s+[A-Z]+)?(?:\s+ONLY)?|DELETE\s+FROM(?:\s+ONLY)?|TRUNCATE(?:\s+TABLE)?(?:\s+ONLY)?|)re"
            R"re((?:DROP|ALTER)\s+TABLE(?:\s+IF\s+EXISTS)?(?:\s+ONLY)?)\s+)re") +
            tabellenName(),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A statement whose verb the code does not spell: a variable or a placeholder stands
// before the table ("… FROM Schueler", "… Schueler SET").
const QRegularExpression &ohneVerb()
{
    static const QRegularExpression re(
        QStringLiteral("^") + variabel +
            QStringLiteral(R"re(\s*(?:(FROM|INTO|TABLE)(?:\s+ONLY)?\s+)re") + tabellenName() +
            QStringLiteral(R"re(|(?:["`\[]?\w+["`\]]?\.)?["`\[]?(\w+)["`\]]?\s+SET\b))re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A word of the language that makes a clause (which rows, how, what else), as
// opposed to a column's name, a placeholder or a separator.
const QRegularExpression &klauselWort()
{
    static const QRegularExpression re(
        QStringLiteral(R"(\b(AND|OR|NOT|WHERE|EXISTS|IN|IS|NULL|LIKE|GLOB|BETWEEN|SELECT|FROM|JOIN|UNION|ON|USING|LIMIT|)"
                       R"(OFFSET|ORDER|GROUP|HAVING|CASE|WHEN|THEN|ELSE|CONFLICT|DO|RETURNING|DEFAULT|COALESCE|SET)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString fingerabdruckVon(const QString &anweisung)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(anweisung.simplified().toUpper().toUtf8(), QCryptographicHash::Sha256).toHex().left(10));
}

// The texts from token i on that one statement joins: adjacent literals, literals
// joined by + or %, wrapped in QStringLiteral and its kin, placeholders filled by
// .arg() where it names a text, and what follows a variable joined in, which stands
// as variabel, as does what is left open at the end ("DELETE FROM " followed by
// nothing here). Each literal taken is marked in genommen.
QString verbundenerText(const QList<kvtest::CodeToken> &t, int &i, QList<bool> &genommen)
{
    using kvtest::CodeToken;
    const int n = int(t.size());
    const auto ist = [&](int k, const char *p) {
        return k < n && t.at(k).kind != CodeToken::Text && t.at(k).text == QLatin1String(p);
    };
    const auto klebt = [&](int k) {
        return k < n && ((t.at(k).kind == CodeToken::Punct && (t.at(k).text == u'(' || t.at(k).text == u')' ||
                                                               t.at(k).text == QLatin1String("::"))) ||
                         (t.at(k).kind == CodeToken::Name && istHuelle(t.at(k).text)));
    };
    QString text;
    while (i < n) {
        if (t.at(i).kind == CodeToken::Text) {
            genommen[i] = true;
            text += t.at(i++).text;
            continue;
        }
        if (klebt(i)) {
            ++i;
            continue;
        }
        if (ist(i, "+") || ist(i, "%")) {
            int k = i + 1;
            while (klebt(k))
                ++k;
            if (k < n && t.at(k).kind == CodeToken::Text) {
                i = k;
                continue;
            }
            // the variable, up to the next join or the end of the expression
            text += variabel;
            int tiefe = 0;
            for (i = k; i < n; ++i) {
                const CodeToken &x = t.at(i);
                if (x.kind != CodeToken::Punct)
                    continue;
                if (x.text == u'(' || x.text == u'[' || x.text == u'{')
                    ++tiefe;
                else if (x.text == u')' || x.text == u']' || x.text == u'}') {
                    if (--tiefe < 0)
                        break;
                } else if (tiefe == 0 && (x.text == u'+' || x.text == u'%' || x.text == u',' || x.text == u';' ||
                                          x.text == u'?' || x.text == u':'))
                    break;
            }
            if (ist(i, "+") || ist(i, "%"))
                continue;
            return text;
        }
        if (ist(i, ".") && ist(i + 1, "arg") && ist(i + 2, "(")) {
            // the arguments, each a text or not
            QList<std::optional<QString>> args;
            int k = i + 3, tiefe = 1;
            std::optional<QString> arg = QString();
            for (; k < n && tiefe > 0; ++k) {
                const CodeToken &x = t.at(k);
                if (x.kind == CodeToken::Punct && (x.text == u'(' || x.text == u'{' || x.text == u'['))
                    ++tiefe;
                else if (x.kind == CodeToken::Punct && (x.text == u')' || x.text == u'}' || x.text == u']'))
                    --tiefe;
                if (tiefe == 0 || (tiefe == 1 && x.kind == CodeToken::Punct && x.text == u',')) {
                    args << arg;
                    arg = QString();
                } else if (x.kind == CodeToken::Text && arg) {
                    *arg += x.text;
                } else if (!klebt(k)) {
                    arg.reset();
                }
            }
            // each fills the lowest placeholder left
            static const QRegularExpression platzhalter(QStringLiteral(R"(%(\d+))"));
            for (const std::optional<QString> &a : std::as_const(args)) {
                int kleinste = -1;
                for (auto m = platzhalter.globalMatch(text); m.hasNext();) {
                    const int z = m.next().captured(1).toInt();
                    if (kleinste < 0 || z < kleinste)
                        kleinste = z;
                }
                if (kleinste < 0)
                    break;
                text.replace(QStringLiteral("%") + QString::number(kleinste), a ? *a : QString(variabel));
            }
            i = k;
            continue;
        }
        break;
    }
    if (!text.isEmpty() && text.back().isSpace())
        text += variabel;
    return text;
}

// The literals that flow into a statement (tokens von to bis) inside its function:
// what the code assigns, appends or joins to each variable the statement is built
// from, and to the variable the statement itself is assigned to, followed through
// those variables' own pieces, in code order. A helper's argument is not followed:
// the rows that drive the helper prove it. A literal that reaches the statement
// otherwise than in its variable's one given value (appended, assigned again, or
// chosen by a ternary) makes the statement one the code shapes around the text: it
// is named in *unlesbar with its line.
QStringList zufliessend(const QList<kvtest::CodeToken> &t, const QStringList &funktionAn, int von, int bis,
                        QStringList *unlesbar = nullptr)
{
    using kvtest::CodeToken;
    const int n = int(t.size());
    const QString f = von < n ? funktionAn.at(von) : QString();
    if (f.isEmpty())
        return {};
    int lo = von, hi = von;
    while (lo > 0 && funktionAn.at(lo - 1) == f)
        --lo;
    while (hi + 1 < n && funktionAn.at(hi + 1) == f)
        ++hi;
    const auto punkt = [&](int k, const char *p) {
        return k >= lo && k <= hi && t.at(k).kind == CodeToken::Punct && t.at(k).text == QLatin1String(p);
    };
    static const QSet<QString> schluessel{QStringLiteral("return"), QStringLiteral("else"), QStringLiteral("case"),
                                          QStringLiteral("throw"),  QStringLiteral("new"),  QStringLiteral("delete")};
    // A name of its own: not a member, a scope's, a keyword or a wrapper.
    const auto eigenerName = [&](int k) {
        return k >= lo && k <= hi && t.at(k).kind == CodeToken::Name && !istHuelle(t.at(k).text) &&
               !schluessel.contains(t.at(k).text) && !punkt(k - 1, ".") && !punkt(k - 1, "->") && !punkt(k - 1, "::");
    };
    // A variable: such a name that is not called and names no scope.
    const auto variable = [&](int k) { return eigenerName(k) && !punkt(k + 1, "(") && !punkt(k + 1, "::"); };
    // The end of an expression from k: the ; at its depth, or the bracket that closes it.
    const auto ende = [&](int k) {
        int tiefe = 0;
        for (; k <= hi; ++k) {
            if (punkt(k, "(") || punkt(k, "{") || punkt(k, "["))
                ++tiefe;
            else if (punkt(k, ")") || punkt(k, "}") || punkt(k, "]")) {
                if (--tiefe < 0)
                    return k;
            } else if (tiefe == 0 && punkt(k, ";"))
                return k;
        }
        return hi + 1;
    };
    QStringList offen;
    QSet<QString> gesehen;
    const auto namenIn = [&](int a, int b) {
        for (int k = a; k < b; ++k)
            if (variable(k) && !gesehen.contains(t.at(k).text)) {
                gesehen.insert(t.at(k).text);
                offen << t.at(k).text;
            }
    };
    namenIn(von, bis);
    // the variable the statement is assigned to: "x = <statement>", "x += <statement>", "T x(<statement>)"
    int k = von - 1;
    const auto deklariert = [&](int klammer) { // "T x(" or "T x{"
        return (punkt(klammer, "(") || punkt(klammer, "{")) && eigenerName(klammer - 1) && klammer - 2 >= lo &&
               (t.at(klammer - 2).kind == CodeToken::Name || punkt(klammer - 2, ">")) &&
               !schluessel.contains(t.at(klammer - 2).text);
    };
    while (k >= lo && ((t.at(k).kind == CodeToken::Name && istHuelle(t.at(k).text)) || punkt(k, "(")) && !deklariert(k))
        --k;
    int ziel = -1;
    if (punkt(k, "=") && !punkt(k - 1, "=") && !punkt(k - 1, "!") && !punkt(k - 1, "<") && !punkt(k - 1, ">"))
        ziel = punkt(k - 1, "+") ? k - 2 : k - 1;
    else if (deklariert(k))
        ziel = k - 1;
    if (ziel >= lo && eigenerName(ziel) && !gesehen.contains(t.at(ziel).text)) {
        gesehen.insert(t.at(ziel).text);
        offen << t.at(ziel).text;
    }
    QMap<int, QString> texte;
    static const QSet<QString> anfuegen{QStringLiteral("append"), QStringLiteral("prepend"), QStringLiteral("insert"),
                                        QStringLiteral("replace"), QStringLiteral("push_back"), QStringLiteral("arg")};
    while (!offen.isEmpty()) {
        const QString name = offen.takeFirst();
        for (int j = lo; j <= hi; ++j) {
            if (t.at(j).kind != CodeToken::Name || t.at(j).text != name || punkt(j - 1, ".") || punkt(j - 1, "->"))
                continue;
            int m = j + 1;
            while (punkt(m, ".") && m + 1 <= hi && t.at(m + 1).kind == CodeToken::Name &&
                   !anfuegen.contains(t.at(m + 1).text))
                m += 2; // a member of it: "b.sql += ..."
            int a = -1; // where the expression given to it begins
            bool einmal = false; // the variable's one value, given where it is declared
            // declared here: a type name or a type's end before it, no member or scope
            const bool deklariertHier = m == j + 1 && j - 1 >= lo &&
                                        (t.at(j - 1).kind == CodeToken::Name || punkt(j - 1, ">") || punkt(j - 1, "&") ||
                                         punkt(j - 1, "*")) &&
                                        !schluessel.contains(t.at(j - 1).text);
            if (punkt(m, "=") && !punkt(m + 1, "=")) {
                a = m + 1;
                einmal = deklariertHier;
            } else if ((punkt(m, "+") || punkt(m, "%")) && punkt(m + 1, "=")) {
                a = m + 2;
            } else if (punkt(m, "<") && punkt(m + 1, "<")) {
                a = m + 2;
            } else if (punkt(m, ".") && m + 2 <= hi && anfuegen.contains(t.at(m + 1).text) && punkt(m + 2, "(")) {
                a = m + 3;
                einmal = t.at(m + 1).text == QLatin1String("arg"); // a copy filled in, the variable as given
            } else if (deklariertHier && (punkt(m, "(") || punkt(m, "{"))) {
                a = m + 1; // declared with its value: "QString x(...)", "T x{...}"
                einmal = true;
            }
            if (a < 0)
                continue;
            const int b = ende(a);
            bool klausel = false, wahl = false, ganz = false;
            for (int x = a; x < b; ++x) {
                if (t.at(x).kind == CodeToken::Text && (x < von || x >= bis)) {
                    texte.insert(x, t.at(x).text);
                    klausel = klausel || klauselWort().match(t.at(x).text).hasMatch();
                    ganz = ganz || aendernd().match(t.at(x).text).hasMatch();
                }
                wahl = wahl || punkt(x, "?");
            }
            // Names and placeholders may be listed by code (a column list); a clause may
            // not: it is chosen with its whole statement. A whole statement assigned
            // instead of another is a shape of its own.
            if (unlesbar && klausel && !ganz && (!einmal || wahl))
                *unlesbar << QStringLiteral("%1 on line %2").arg(wahl ? QStringLiteral("a piece chosen by a ternary")
                                                                      : QStringLiteral("a piece joined to it later"))
                                 .arg(t.at(j).line);
            namenIn(a, b);
        }
    }
    return texte.values();
}

bool istMakro(const QString &name)
{
    static const QRegularExpression makro(QStringLiteral(R"(^[A-Z][A-Z0-9]*_[A-Z0-9_]*$)"));
    return makro.match(name).hasMatch();
}

// The statements of one file, each with the function it stands in, and the calls
// of its functions.
DateiScan scanDatei(const QString &quelle, const QString &datei, const QStringList &tabellen)
{
    using kvtest::CodeToken;
    const QList<CodeToken> t = kvtest::codeTokens(quelle);
    const int n = int(t.size());
    const auto punkt = [&](int k, const char *p) {
        return k >= 0 && k < n && t.at(k).kind == CodeToken::Punct && t.at(k).text == QLatin1String(p);
    };
    DateiScan scan;
    // The function each token stands in, from the braces and what opens them.
    enum Art { Umgebung, Klasse, Daten, Funktion, Block, Initialisierung };
    struct Ebene {
        Art art;
        QString name;
    };
    QList<Ebene> stapel;
    QList<int> kopf;
    QStringList funktionAn(n);
    QString funktion;
    for (int i = 0; i < n; ++i) {
        const bool drin = !funktion.isNull();
        funktionAn[i] = funktion;
        if (punkt(i, "{")) {
            if (drin) {
                stapel.append(Ebene{Block, QString()});
                continue;
            }
            if (!stapel.isEmpty() && stapel.last().art == Daten) {
                stapel.append(Ebene{Daten, QString()});
                continue;
            }
            // the declaration before it: a namespace, a class, a function, or data
            int klammer = -1, zu = -1, tiefe = 0, gleich = -1, art = -1;
            bool initListe = false;
            for (int k = 0; k < kopf.size(); ++k) {
                const CodeToken &x = t.at(kopf.at(k));
                if (x.kind == CodeToken::Punct && x.text == u'(') {
                    if (tiefe++ == 0 && klammer < 0 && k > 0 &&
                        t.at(kopf.at(k - 1)).kind == CodeToken::Name && !istMakro(t.at(kopf.at(k - 1)).text))
                        klammer = k;
                } else if (x.kind == CodeToken::Punct && x.text == u')') {
                    if (--tiefe == 0 && klammer >= 0 && zu < 0)
                        zu = k;
                } else if (tiefe == 0 && x.kind == CodeToken::Punct && x.text == u'=' && klammer < 0 &&
                           gleich < 0) {
                    gleich = k;
                } else if (tiefe == 0 && x.kind == CodeToken::Punct && x.text == u':' && zu >= 0) {
                    initListe = true;
                } else if (x.kind == CodeToken::Name && klammer < 0 && art < 0 &&
                           (x.text == QLatin1String("class") || x.text == QLatin1String("struct") ||
                            x.text == QLatin1String("union") || x.text == QLatin1String("enum"))) {
                    art = k;
                }
            }
            // a class's name: the last plain name after its keyword, before its bases
            QString klasse;
            for (int k = art + 1; art >= 0 && k < kopf.size() && !punkt(kopf.at(k), ":"); ++k)
                if (t.at(kopf.at(k)).kind == CodeToken::Name && !istMakro(t.at(kopf.at(k)).text) &&
                    t.at(kopf.at(k)).text != QLatin1String("final") &&
                    t.at(kopf.at(k)).text != QLatin1String("class"))
                    klasse = t.at(kopf.at(k)).text;
            const bool namensraum = std::any_of(kopf.cbegin(), kopf.cend(), [&](int k) {
                return t.at(k).kind == CodeToken::Name && (t.at(k).text == QLatin1String("namespace") ||
                                                           t.at(k).text == QLatin1String("extern"));
            });
            if (initListe && i > 0 && (t.at(i - 1).kind == CodeToken::Name || punkt(i - 1, ">"))) {
                stapel.append(Ebene{Initialisierung, QString()});
                continue;
            }
            if (namensraum) {
                stapel.append(Ebene{Umgebung, QString()});
            } else if (art >= 0 && klammer < 0) {
                stapel.append(Ebene{Klasse, klasse});
            } else if (gleich >= 0 && gleich > 0 && t.at(kopf.at(gleich - 1)).kind == CodeToken::Name &&
                       std::any_of(kopf.cbegin() + gleich, kopf.cend(),
                                   [&](int k) { return punkt(k, "("); })) {
                funktion = t.at(kopf.at(gleich - 1)).text; // a lambda held by a name
                stapel.append(Ebene{Funktion, funktion});
            } else if (klammer > 0) {
                int k = klammer - 1;
                QString name = t.at(kopf.at(k)).text;
                while (k >= 2 && punkt(kopf.at(k - 1), "::") &&
                       t.at(kopf.at(k - 2)).kind == CodeToken::Name) {
                    k -= 2;
                    name = t.at(kopf.at(k)).text + QStringLiteral("::") + name;
                }
                if (k >= 1 && punkt(kopf.at(k - 1), "~"))
                    name = u'~' + name;
                if (!name.contains(QLatin1String("::")) && !stapel.isEmpty() && stapel.last().art == Klasse)
                    name = stapel.last().name + QStringLiteral("::") + name;
                funktion = name;
                scan.funktionen << name;
                stapel.append(Ebene{Funktion, name});
            } else {
                stapel.append(Ebene{Daten, QString()});
            }
            kopf.clear();
        } else if (punkt(i, "}")) {
            if (stapel.isEmpty())
                continue;
            const Ebene e = stapel.takeLast();
            if (e.art == Initialisierung)
                continue;
            if (e.art == Funktion)
                funktion = QString();
            if (!drin || e.art == Funktion)
                kopf.clear();
        } else if (!drin) {
            if (punkt(i, ";"))
                kopf.clear();
            else
                kopf.append(i);
        }
    }

    // The statements, from the texts the code joins.
    const auto satzTabelle = [&](const QString &name) {
        const auto it = std::find_if(tabellen.cbegin(), tabellen.cend(),
                                     [&](const QString &x) { return x.compare(name, Qt::CaseInsensitive) == 0; });
        return it == tabellen.cend() ? std::optional<QString>() : std::optional<QString>(*it);
    };
    // A statement is read to its end when its join stops where its expression does (at a
    // comma, a semicolon or a closing bracket), with no choice inside it or around it
    // (a ternary whose branch it is, or one among its pieces).
    const auto lesbarBisZumEnde = [&](int von, int bis) {
        QStringList warum;
        int k = von - 1;
        while (k >= 0 && ((t.at(k).kind == CodeToken::Name && istHuelle(t.at(k).text)) || punkt(k, "(")))
            --k;
        if ((punkt(k, "+") || punkt(k, "%")) && k >= 2)
            k -= 2; // a verb joined in front
        if (punkt(k, "?") || punkt(k, ":"))
            warum << QStringLiteral("a branch of a ternary");
        for (int x = von; x < bis && warum.isEmpty(); ++x)
            if (punkt(x, "?"))
                warum << QStringLiteral("a ternary inside it on line %1").arg(t.at(x).line);
        if (warum.isEmpty() && bis < n && (punkt(bis, "?") || punkt(bis, ":")))
            warum << QStringLiteral("a ternary inside it on line %1").arg(t.at(bis).line);
        return warum;
    };
    const auto anweisung = [&](const QString &text, const QString &verb, const QString &tabelle, qsizetype anfang,
                               qsizetype ende, int token, int bisToken) {
        static const QRegularExpression wort(QStringLiteral(R"(\w+)"));
        QStringList abdruck{verb, tabelle.isEmpty() ? QStringLiteral("?") : tabelle};
        for (auto w = wort.globalMatch(text, ende); w.hasNext() && abdruck.size() < 4;)
            abdruck << w.next().captured(0);
        const QString ganz = text.mid(anfang);
        // The pieces that flow in through the function's variables are part of what was proven.
        QString mitZufluss = ganz;
        QStringList unlesbar = lesbarBisZumEnde(token, bisToken);
        for (const QString &stueck : zufliessend(t, funktionAn, token, bisToken, &unlesbar))
            mitZufluss += QStringLiteral(" \u2192 ") + stueck;
        scan.anweisungen.append({datei, funktionAn.at(token), tabelle, abdruck.join(u' '), fingerabdruckVon(mitZufluss),
                                 ganz.simplified(), t.at(token).line, unlesbar.join(QStringLiteral("; "))});
    };
    QList<bool> genommen(t.size(), false);
    for (int anfang = 0; anfang < n; ++anfang) {
        if (t.at(anfang).kind != CodeToken::Text || genommen.at(anfang))
            continue;
        int i = anfang;
        QString text = verbundenerText(t, i, genommen);
        // A variable joined in front, as the whole expression's start: "verb + QStringLiteral(...)".
        int k = anfang - 1;
        while (k >= 0 && ((t.at(k).kind == CodeToken::Punct && t.at(k).text == u'(' && k > 0 &&
                           t.at(k - 1).kind == CodeToken::Name && istHuelle(t.at(k - 1).text)) ||
                          (t.at(k).kind == CodeToken::Name && istHuelle(t.at(k).text))))
            --k;
        if (k >= 1 && (punkt(k, "+") || punkt(k, "%")) && t.at(k - 1).kind == CodeToken::Name &&
            (k < 2 || punkt(k - 2, "(") || punkt(k - 2, ",") || punkt(k - 2, "=") ||
             (t.at(k - 2).kind == CodeToken::Name && t.at(k - 2).text == QLatin1String("return"))))
            text.prepend(variabel);
        bool gefunden = false;
        for (auto m = aendernd().globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch s = m.next();
            const QString name = s.captured(2);
            if (name.isEmpty())
                continue; // a verb with nothing after it
            QString tabelle;
            if (name != variabel && !name.startsWith(u'%')) {
                const std::optional<QString> x = satzTabelle(name);
                if (!x)
                    continue; // not a record table
                tabelle = *x;
            }
            gefunden = true;
            anweisung(text, s.captured(1).toUpper().simplified(), tabelle, s.capturedStart(0), s.capturedEnd(0), anfang, i);
        }
        const QRegularExpressionMatch o = ohneVerb().match(text);
        if (!gefunden && o.hasMatch()) {
            const QString name = o.captured(2).isEmpty() ? o.captured(3) : o.captured(2);
            if (const std::optional<QString> x = satzTabelle(name))
                anweisung(text, QStringLiteral("?") + (o.captured(1).isEmpty() ? QString() : u' ' + o.captured(1).toUpper()),
                          *x, 0, o.captured(1).isEmpty() ? o.capturedEnd(3) : o.capturedEnd(0), anfang, i);
        }
    }

    // The calls in functions, with the texts among their arguments.
    for (int i = 1; i + 1 < n; ++i) {
        if (t.at(i).kind != CodeToken::Name || !punkt(i + 1, "(") || funktionAn.at(i).isNull())
            continue;
        Aufruf a{datei, funktionAn.at(i), t.at(i).text, {}, {}, t.at(i).line};
        a.mitglied = punkt(i - 1, ".") || punkt(i - 1, "->");
        if (a.mitglied && i >= 2 && t.at(i - 2).kind == CodeToken::Name)
            a.objekt = t.at(i - 2).text;
        for (int k = i + 2, tiefe = 1; k < n && tiefe > 0; ++k) {
            if (punkt(k, "("))
                ++tiefe;
            else if (punkt(k, ")"))
                --tiefe;
            else if (t.at(k).kind == CodeToken::Text)
                a.texte << t.at(k).text;
        }
        scan.aufrufe << a;
    }
    return scan;
}

// Every header and source file below src/, the platform layer included.
QHash<QString, DateiScan> scanQuellen(const QString &srcDir, const QStringList &tabellen,
                                      QHash<QString, QString> *texte = nullptr)
{
    QHash<QString, DateiScan> scans;
    QDirIterator it(srcDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        QFile f(pfad);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString rel = QDir(srcDir).relativeFilePath(pfad);
        const QString text = QString::fromUtf8(f.readAll());
        scans.insert(rel, scanDatei(text, rel, tabellen));
        if (texte)
            texte->insert(rel, text);
    }
    return scans;
}

// The record layer's one writers: a statement inside them is guarded by them.
struct Schreiber {
    const char *datei;
    const char *funktion;
};

const QList<Schreiber> &bewachteSchreiber()
{
    static const QList<Schreiber> liste{
        {"core/DataRecords.cpp", "SatzSchreiben"},
        {"core/DataRecords.cpp", "ZeugnisSchreiben"},
        {"grades/ZLKartenBilanz.cpp", "KarteBeschreiben"},
        {"records/ZLSchuelerDB.cpp", "SchuelerSchreiben"},
        {"reportcards/ZLZeugnisDokument.cpp", "TZeugnisRepository::schreiben"},
    };
    return liste;
}

bool bewacht(const Anweisung &a)
{
    return std::any_of(bewachteSchreiber().cbegin(), bewachteSchreiber().cend(), [&](const Schreiber &s) {
        return a.datei == QLatin1String(s.datei) && a.funktion == QLatin1String(s.funktion);
    });
}

QString kurzname(const QString &funktion)
{
    return funktion.section(QStringLiteral("::"), -1);
}

// The record tables a call writes through the record layer's writers: the card
// writers write cards, the pupils' writer pupils, the record writer the table the
// call names (empty: one given by a variable).
std::optional<QSet<QString>> schreibtUeberWriter(const Aufruf &a, const QStringList &tabellen)
{
    if (a.name == QLatin1String("SchuelerSchreiben"))
        return QSet<QString>{QStringLiteral("Schueler")};
    if (a.name == QLatin1String("ZeugnisSchreiben") || a.name == QLatin1String("KarteBeschreiben") ||
        (a.name == QLatin1String("schreiben") &&
         (a.objekt == QLatin1String("karten") || a.objekt == QLatin1String("repo"))))
        return QSet<QString>{QStringLiteral("Zeugnisse")};
    if (a.name == QLatin1String("SatzSchreiben")) {
        QSet<QString> s;
        for (const QString &x : a.texte)
            if (tabellen.contains(x))
                s.insert(x);
        return s.isEmpty() ? QSet<QString>{QString()} : s;
    }
    return std::nullopt;
}

struct Schreibende {
    QHash<QString, QSet<QString>> tabellen; // by function ("Klasse::name")
    QSet<QString> angeboten;                // the free functions whose callers write too
};

// The tables a call writes through a writer (empty: a table given by a variable).
QSet<QString> schreibtDurch(const Aufruf &a, const Schreibende &s, const QStringList &tabellen)
{
    if (const auto t = schreibtUeberWriter(a, tabellen))
        return *t;
    QSet<QString> dazu;
    if (a.mitglied || !s.angeboten.contains(a.name) || a.funktion == a.name)
        return dazu;
    for (const QString &t : s.tabellen.value(a.name))
        if (!t.isEmpty())
            dazu.insert(t);
    if (s.tabellen.value(a.name).contains(QString())) {
        bool benannt = false;
        for (const QString &x : a.texte)
            if (tabellen.contains(x)) {
                dazu.insert(x);
                benannt = true;
            }
        if (!benannt)
            dazu.insert(QString());
    }
    return dazu;
}

// The tables each function writes (empty: a table given by a variable), followed
// through the calls at every level: a free function offered in a header that
// writes, by its own statements or through a writer it calls, makes its callers
// writers. A name that is a member function's too is nobody's: a call of it could
// be either.
Schreibende schreibendeFunktionen(const QHash<QString, DateiScan> &scans, const QString &koepfe,
                                  const QStringList &tabellen)
{
    QSet<QString> frei, mitglieder;
    for (const DateiScan &s : scans)
        for (const QString &f : s.funktionen)
            (f.contains(QLatin1String("::")) ? mitglieder : frei).insert(kurzname(f));
    Schreibende e;
    for (const QString &name : std::as_const(frei))
        if (!mitglieder.contains(name) &&
            QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(name)).match(koepfe).hasMatch())
            e.angeboten.insert(name);
    for (const DateiScan &s : scans) {
        for (const Anweisung &a : s.anweisungen)
            if (!a.funktion.isEmpty())
                e.tabellen[a.funktion].insert(a.tabelle);
        for (const Aufruf &a : s.aufrufe)
            if (const auto t = schreibtUeberWriter(a, tabellen))
                e.tabellen[a.funktion].unite(*t);
    }
    for (bool weiter = true; weiter;) {
        weiter = false;
        for (const DateiScan &s : scans)
            for (const Aufruf &a : s.aufrufe) {
                if (!e.tabellen.contains(a.name))
                    continue;
                const QSet<QString> dazu = schreibtDurch(a, e, tabellen);
                if (dazu.isEmpty())
                    continue;
                QSet<QString> &hat = e.tabellen[a.funktion];
                if (!hat.contains(dazu)) {
                    hat.unite(dazu);
                    weiter = true;
                }
            }
    }
    return e;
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
        {"reportcards/ZLMusterZeugnisse.cpp", "makes the cards of a sample school that is being made",
         QStringLiteral(
             "TMusterZeugnisseErgebnis MusterZeugnisseAnlegen(db::Connection &c, const QString &vorlage)")},
        {"reportcards/fPrintZeugnis.cpp", "sets or clears the cards' print mark alone, which no window edits",
         QStringLiteral("ZeugnisseSetPrintMarkierung(FDB, ids, true);")},
        {"reportcards/fZeugnisOutput.cpp", "sets the card's print mark alone, which no window edits",
         QStringLiteral("ZeugnisSetPrintMarkierung(FDB, FZID, true);")},
        // The start-up wiring hands the writers to the windows as commands; each runs
        // when its command does, on the roads of its window.
        {"app/Wiring.cpp",
         "wires the commands and the sample school's making at start-up; it writes nothing itself",
         QStringLiteral("void RegisterMainCommands()")},
        {"app/ZLStartup.cpp", "starts the wiring; it writes nothing itself",
         QStringLiteral("WireProgram();")},
        {"main.cpp", "starts the program's body; it writes nothing itself",
         QStringLiteral("ZLStartMainBody(")},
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

// ------------------------------------------------------------------ the statements' proofs

// Why a statement needs no two-machine row.
constexpr const char *musterschule = "fills a sample school that is being made; no other machine has it open";
constexpr const char *dateiNeu =
    "writes a file being made (an export, a copy, a backup, the stick, an import's own "
    "staging file), not the school";
constexpr const char *neueZeile = "adds a new row: nothing another machine wrote is written over";
constexpr const char *markierung =
    "sets a selection or print mark alone, which no window types; the last tick stands";
constexpr const char *loeschen =
    "deletes what the user chose to delete; a save elsewhere afterwards finds the row gone "
    "and says so";
constexpr const char *oeffnen =
    "repairs or upgrades an older school's rows while it is opened, before any window shows them";
constexpr const char *guid =
    "writes a pupil's GUID alone, which no window shows or edits, so no typing can be overwritten";
constexpr const char *keinAufrufer = "no caller in the program; a caller must come with its row";
constexpr const char *nurMitID =
    "the change of a pupil found by his ID, which no caller asks for: every caller adds a new pupil";
constexpr const char *wiederherstellen =
    "restores the backup the user chose over the whole school, as the restore window says";
constexpr const char *schuelernummer =
    "copies each pupil's number onto his cards as the user asked, a set-based change "
    "that writes over no typing";
constexpr const char *sperreKlasse =
    "sets the lock of a whole class to the state the user chose (it inverts nothing), "
    "the lock column alone";
constexpr const char *vorgaben =
    "fills a category of selection data with the program's defaults or a list the user "
    "loads, replacing that category as asked";
constexpr const char *versetzungSperre =
    "runs under the table lock the promotion takes (LOCK TABLE Schueler), whose moves "
    "the versetzung rows run";
constexpr const char *faechervorgabe =
    "replaces the whole subject list with the program's defaults, as the user chose";
constexpr const char *ersetztGelesene =
    "deletes by ID only the school's rows this read found for the keys the file replaces and no row of "
    "the file took; a row another machine adds meanwhile was not read and stays";
constexpr const char *bereichSetzen =
    "sets the subject area alone, in the rows still in the old area or still marked, as the user asked; "
    "a module's text another machine saved meanwhile stays";

// A statement that changes a record table outside the guarded writers, with its
// proof: the roads whose two-machine rows run it, or why it needs none; or, still
// open, what another machine could lose by it (named on every run until its row
// comes).
struct Beleg {
    const char *datei;
    const char *funktion;
    const char *abdruck;
    const char *fingerabdruck; // of the whole statement as proven: any change asks for its proof again
    QStringList wege = {};
    const char *grund = nullptr;
    const char *offen = nullptr;
};

const QList<Beleg> &belege()
{
    static const QList<Beleg> liste{
        {"core/Data.cpp", "SchuelerGuidsVergeben", "UPDATE Schueler SET GUID", "8220c094bc", {}, guid},
        {"core/Data.cpp", "TdmData::repairOn", "UPDATE Schueler SET 0", "4484c13784", {}, oeffnen},
        {"core/Data.cpp", "TdmData::repairOn", "UPDATE Schueler SET SNR", "2d758d8a19", {}, oeffnen},
        {"core/Data.cpp", "TdmData::repairOn", "UPDATE Schueler SET Schulempfehlung", "fd0b1dcf35", {}, oeffnen},
        {"core/Data.cpp", "TdmData::repairOn", "UPDATE Zeugnisse SET SchuelerNr", "74bd6507bb", {}, oeffnen},
        {"core/Data.cpp", "TdmData::repairOn", "UPDATE Zeugnisse SET Geburtsdatum", "b7f706a3b3", {}, oeffnen},
        {"core/Data.cpp", "eintraegeEinzeln", "UPDATE Notensammlung SET FachKZ", "36e0076ac2", {}, oeffnen},
        {"core/Data.cpp", "eintraegeEinzeln", "UPDATE Notensammlung SET FachKZ", "9cbf0c7749", {}, oeffnen},
        {"core/Data.cpp", "TdmData::update6On", "INSERT INTO Dokumente GUID PID", "59027e8256", {}, oeffnen},
        {"core/Data.cpp", "TdmData::update6On", "UPDATE Schueler SET Bemerkung", "1c1c0c8c46", {}, oeffnen},
        {"core/Data.cpp", "TdmData::update7On", "UPDATE Zeugnisse SET Name", "a12693e24a", {}, oeffnen},
        {"core/Data.cpp", "TdmData::update7On", "UPDATE Zeugnisse SET Name", "797e439cd8", {}, oeffnen},
        {"core/Data.cpp", "TdmData::update7On", "UPDATE Schueler SET neu", "d229c762d5", {}, oeffnen},
        {"core/Data.cpp", "TdmData::DBEmpty", "DELETE FROM ?", "d12ce16ddb", {}, keinAufrufer},
        {"core/DataRecords.cpp", "deleteOfPupil", "DELETE FROM ?", "d12ce16ddb", {"datenloeschen"}},
        {"core/DataRecords.cpp", "deleteOfPupil", "DELETE FROM ? WHERE SID", "cde6d04a03", {"datenloeschen"}},
        // the deletions and clearings of what a question counted (the deletion centre's, a
        // pupil's notes, text modules)
        {"core/DataRecords.cpp", "GefragteLoeschen", "DELETE FROM ? AND", "fe682046b6", {"datenloeschen", "notizen", "textbausteine", "formularsammlung"}},
        {"core/DataRecords.cpp", "GefragteLoeschen", "DELETE FROM ?", "55dc6f2836", {"datenloeschen", "notizen", "textbausteine", "formularsammlung"}},
        {"core/DataRecords.cpp", "GefragteLoeschen", "UPDATE ? SET AND", "f4c48cb9a6", {"datenloeschen"}},
        {"core/DataRecords.cpp", "GefragteLoeschen", "UPDATE ? SET", "20dae4db37", {"datenloeschen"}},
        {"core/DataRecords.cpp", "SetZeugnisKVZFromString", "UPDATE Zeugnisse SET Zeugnisdaten", "64fe08802a",
         {},
         keinAufrufer},
        {"core/DataRecords.cpp", "ZeugnisLoeschenWennUnveraendert", "DELETE FROM Zeugnisse WHERE ID", "35bcbd4eb2",
         {"hjverschieben"}},
        {"core/DataRecords.cpp", "GridZeilenSpeichern", "DELETE FROM ? WHERE ID", "5510dc3709", {}, loeschen},
        {"core/DataRecords.cpp", "ZeugnisseSetPrintMarkierung", "UPDATE Zeugnisse SET MDruck", "a2c8c736e5", {}, markierung},
        {"core/DataRecords.cpp", "ZeugnisseUpdateSNR", "UPDATE Zeugnisse SET SchuelerNr", "c941fed4a2", {}, schuelernummer},
        {"core/DataRecords.cpp", "DSMarkAll", "UPDATE ? SET M", "81fcd6ea40", {}, markierung},
        {"core/DataRecords.cpp", "DSSetMark", "UPDATE ? SET M", "b35ce3a19a", {}, markierung},
        {"core/DataRecords.cpp", "gegenteilSetzen", "UPDATE ? SET Wert", "62c3b90e2d", {"sperrbefehl", "markierung"}},
        {"core/DataRecords.cpp", "DSLockKlasse", "UPDATE ? SET MLock", "ff9c7959c5", {}, sperreKlasse},
        {"core/DataRecords.cpp", "DSLockKlasse", "UPDATE ? SET MLock", "6dc36de867", {}, sperreKlasse},
        {"core/DataRecords.cpp", "DSLockKlasse", "UPDATE ? SET MLock", "9259db2010", {}, sperreKlasse},
        {"core/DataRecords.cpp", "DSZLockKlasse", "UPDATE ? SET MLock", "b195a543a3", {}, sperreKlasse},
        {"core/DataRecords.cpp", "DSZLockKlasse", "UPDATE ? SET MLock", "2bd06a01ca", {}, sperreKlasse},
        {"core/DataRecords.cpp", "DSZLockKlasse", "UPDATE ? SET MLock", "11f1b3b707", {}, sperreKlasse},
        {"core/DataRecords.cpp", "ZeugnisDelSIDHalbjahr", "DELETE FROM Zeugnisse WHERE SchuelerID", "01152eefaf",
         {"halbjahraendern"}},
        {"core/DataRecords.cpp", "FehlzeitenDelFID", "DELETE FROM Fehlzeiten WHERE ID", "f8f6c2433f", {}, loeschen},
        {"core/DataRecords.cpp", "FehlzeitenDelSID", "DELETE FROM Fehlzeiten WHERE SchuelerID", "f1067f0135",
         {},
         keinAufrufer},
        {"core/DataRecords.cpp", "FehlzeitenDelZeitraum", "DELETE FROM Fehlzeiten WHERE Datum", "afc2f97cc1",
         {},
         keinAufrufer},
        {"core/ZLEinstellungen.cpp", "TZLOptions::write", "INSERT INTO Einstellungen Kategorie Name", "f096384d62",
         {"einstellungen", "schuldaten"}},
        {"core/ZLEinstellungen.cpp", "TZLOptions::write", "UPDATE Einstellungen SET Kategorie", "f63766b7bf",
         {"einstellungen", "schuldaten"}},
        {"core/ZLEinstellungen.cpp", "TZLOptions::DeleteEinstellung", "DELETE FROM Einstellungen WHERE Kategorie", "e320d80dbd",
         {},
         loeschen},
        {"core/ZLEinstellungen.cpp", "TZLOptions::DeleteEinstellungenKategorie", "DELETE FROM Einstellungen", "8165bbd2f7",
         {},
         vorgaben},
        {"core/ZLEinstellungen.cpp", "TZLOptions::DeleteEinstellungenKategorie", "DELETE FROM Einstellungen WHERE Kategorie", "cb4e43ddca",
         {},
         vorgaben},
        {"core/ZLEinstellungen.cpp", "TZLOptions::AuswahldatenImportFromResTXT", "DELETE FROM Einstellungen WHERE Kategorie", "cb4e43ddca",
         {},
         vorgaben},
        {"core/ZLEinstellungen.cpp", "TZLOptions::AuswahldatenImportFromResTXT", "INSERT INTO Einstellungen Kategorie Name", "4b4b592ea7",
         {},
         vorgaben},
        {"core/ZLEinstellungen.cpp", "TZLOptions::AuswahldatenImportFromStringList", "INSERT INTO Einstellungen Kategorie Name", "7a0476a9e5",
         {},
         vorgaben},
        {"core/ZLMusterdaten.cpp", "einstellung", "DELETE FROM Einstellungen WHERE Kategorie", "8b510cd6ae",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "einstellung", "INSERT INTO Einstellungen Kategorie Name", "5db2496124", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "einstellung", "INSERT INTO Einstellungen Kategorie Name", "25d24f5c9a", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "einstellung", "INSERT INTO Einstellungen Kategorie Name", "6df673cbbe", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "schuldatenSchreiben", "DELETE FROM Einstellungen WHERE Kategorie", "e8b324a7cb",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "schuldatenSchreiben", "INSERT INTO Einstellungen Kategorie Name", "2b35371180",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "zeugnistexte", "INSERT INTO Notensammlung SJ HJ", "f8fc506d7e", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "jahresdatenSchreiben", "UPDATE Schueler SET SchulempfehlungSJ", "15445efee9",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "jahresdatenSchreiben", "INSERT INTO Einstellungen Kategorie Name", "fb70f49ddc",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "jahresdatenSchreiben", "UPDATE Schueler SET AG", "dcdf7fbb7e", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "jahresdatenSchreiben", "UPDATE Schueler SET NV", "475df9a8e6", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "jahresdatenSchreiben", "INSERT INTO Dokumente PID Kategorie", "5ef3d5f1d8",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO Faecher Nummer Name", "c114cb6970", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO PGruppen KZ Bezeichnung", "6adffed2e4",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO Schueler GUID SNR", "b1d968c679", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO Zeugnisse GUID M", "5af03e2149", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO Notensammlung Nummer SJ", "a97151b645",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO Notensammlung SJ HJ", "f8fc506d7e", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO Fehlzeiten SchuelerID Datum", "512ef83992",
         {},
         musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO Notensammlung SJ HJ", "171075cfba", {}, musterschule},
        {"core/ZLMusterdaten.cpp", "FillMusterschule", "INSERT INTO PGruppen_MB GID PID", "6bcad6d934", {}, musterschule},
        {"core/fDLGAuswahldatenDBEdit.cpp", "TfrmDLGAuswahldatenDBEdit::Save", "INSERT INTO Einstellungen VALUES", "44cba3f31e",
         {},
         neueZeile},
        {"exchange/ZLDatenaustauschDB.cpp", "schulZeileAendern", "UPDATE ? SET WHERE", "e86f47e305",
         {"austauschfehlzeiten", "zeugnisdatei"}},
        {"exchange/ZLDatenaustauschDB.cpp", "schulZeileAendern", "UPDATE ? SET WHERE", "bd6da5578d",
         {"austauschfehlzeiten", "zeugnisdatei"}},
        {"exchange/ZLDatenaustauschDB.cpp", "schulZeileAendern", "UPDATE ? SET WHERE", "e64d45c4b4",
         {"austauschfehlzeiten", "zeugnisdatei"}},
        {"exchange/ZLDatenaustauschDB.cpp", "schulZeileAendern", "UPDATE OR FAIL ? SET WHERE", "d7456e4744",
         {"austauschfehlzeiten", "zeugnisdatei"}},
        {"exchange/ZLDatenaustauschDB.cpp", "schulZeileAendern", "UPDATE OR FAIL ? SET WHERE", "7558994114",
         {"austauschfehlzeiten", "zeugnisdatei"}},
        {"exchange/ZLDatenaustauschDB.cpp", "schulZeileAendern", "UPDATE OR FAIL ? SET WHERE", "e0df02ac1a",
         {"austauschfehlzeiten", "zeugnisdatei"}},
        {"exchange/ZLDatenaustauschDB.cpp", "SchulZeileSchreiben", "INSERT INTO ? VALUES", "1c6223f6da", {}, neueZeile},
        {"exchange/ZLDatenaustauschDB.cpp", "AustauschZeileEinfuegen", "INSERT INTO ? VALUES", "d16e56a99c", {}, dateiNeu},
        {"exchange/ZLDatenaustauschDB.cpp", "DatenbankKennung", "INSERT INTO Einstellungen Kategorie Name", "1788fd8758",
         {"datenbankkennung"}},
        {"exchange/ZLDatenaustauschImportSchuldaten.cpp", "TGelesen::rest", "DELETE FROM ? WHERE ID", "5510dc3709",
         {},
         ersetztGelesene},
        {"exchange/ZLImportStaging.cpp", "TImportStaging::Einfuegen", "INSERT INTO ? DEFAULT VALUES", "4c574ad58b",
         {},
         dateiNeu},
        {"exchange/ZLImportStaging.cpp", "TImportStaging::Einfuegen", "INSERT INTO ? VALUES", "850e246c09", {}, dateiNeu},
        {"exchange/ZLImportStaging.cpp", "TImportStaging::Markieren", "UPDATE ? SET M", "363f7b15f2", {}, dateiNeu},
        {"exchange/ZLImportStaging.cpp", "TImportStaging::SetM", "UPDATE ? SET M", "948b2e1e97", {}, dateiNeu},
        {"exchange/ZLImportStaging.cpp", "TImportVorschauModel::setData", "UPDATE ? SET v", "97af4fe8a8", {}, dateiNeu},
        {"exchange/ZLNotenImport.cpp", "TNotenUebernahme::erledigt", "UPDATE ? SET M", "d7353e13c1", {}, dateiNeu},
        {"exchange/ZLNotenbuchdatei.cpp", "CopyTableRows", "INSERT OR IGNORE INTO ? VALUES", "0e1799cfa8", {}, dateiNeu},
        {"exchange/ZLSchuelerImport.cpp", "SchuelerZeileSchreiben", "INSERT INTO Schueler VALUES", "576fd28181",
         {},
         neueZeile},
        {"exchange/ZLSchuelerImport.cpp", "SchuelerZeileSchreiben", "UPDATE Schueler SET WHERE", "c4e64c9854",
         {},
         nurMitID},
        {"exchange/ZLSchuelerImport.cpp", "TSchuelerUebernahme::MergeImportedSchueler", "UPDATE ? SET M", "d7353e13c1",
         {},
         dateiNeu},
        {"exchange/ZLUSBStick.cpp", "zeilenKopieren", "INSERT INTO ? VALUES", "7d5ccb25be", {}, dateiNeu},
        {"exchange/ZLZeugnisdatei.cpp", "TZeugnisdateiNeu::TabelleSchreiben", "INSERT INTO ? VALUES", "42d51f53bb",
         {},
         dateiNeu},
        {"exchange/ZLZeugnisdatenExport.cpp", "TZeugnisdatenExport::WriteGradeBookFile", "INSERT INTO Notensammlung SID SJ", "f8d81e51a9",
         {},
         dateiNeu},
        {"grades/ZLDatenLoeschen.cpp", "LoeschProtokoll", "INSERT INTO Einstellungen Kategorie Name", "a9391c2e41",
         {"datenloeschen"}},
        {"grades/ZLDatenLoeschen.cpp", "LoeschenZeugnis", "DELETE FROM Zeugnisse WHERE ID", "35bcbd4eb2",
         {},
         loeschen},
        {"grades/ZLDatenLoeschen.cpp", "LoeschenAlleDaten", "DELETE FROM Zeugnisse", "e49829e7a4", {}, loeschen},
        {"grades/ZLDatenLoeschen.cpp", "LoeschenAlleDaten", "DELETE FROM Schueler", "54b2625e85", {}, loeschen},
        {"grades/ZLDatenLoeschen.cpp", "LoeschenAlleDaten", "DELETE FROM Notensammlung", "5287000c0b", {}, loeschen},
        {"grades/ZLDatenLoeschen.cpp", "LoeschenAlleDaten", "DELETE FROM Dokumente", "0093827a4c", {}, loeschen},
        {"grades/ZLDatenLoeschen.cpp", "LoeschenAlleDaten", "DELETE FROM Fehlzeiten", "482345cc3a", {}, loeschen},
        {"grades/ZLDatenLoeschen.cpp", "LoeschenAlleDaten", "DELETE FROM PGruppen_MB", "f6b55684f8", {}, loeschen},
        {"grades/ZLFehlzeiten.cpp", "FehlzeitEinfuegen", "INSERT INTO Fehlzeiten SchuelerID Datum", "ccfc063d4e",
         {"fehlzeiten"}},
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::aktualisieren", "UPDATE Notensammlung SET WHERE", "3bffedbd0e",
         {"notensammlung", "einzelnoten"}},
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::aktualisieren", "UPDATE OR FAIL Notensammlung SET WHERE",
         "7b39ffae9a", {"notensammlung", "einzelnoten"}},
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::aktualisieren", "UPDATE Notensammlung SET WHERE", "6919328db7",
         {"notensammlung", "einzelnoten"}},
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::aktualisieren", "UPDATE OR FAIL Notensammlung SET WHERE",
         "24de825e13", {"notensammlung", "einzelnoten"}},
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::schreiben", "INSERT INTO Notensammlung VALUES", "c403ca0007",
         {"notensammlung", "einzelnoten"}},
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::renameFach", "UPDATE Notensammlung SET FachKZ", "14dd4733f7",
         {"notensammlung"}},
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::renameFach", "UPDATE Faecher SET Name", "46991f34a6",
         {"notensammlung"}},
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::renameFach", "INSERT INTO Einstellungen Kategorie Name",
         "0de457c407", {"notensammlung"}},
        // a late entry under a subject's earlier code goes to the subject only where its
        // pupil's half-year has none of it (the key refuses one another machine adds meanwhile)
        {"grades/ZLNotensammlung.cpp", "TNotensammlungRepository::spaetEingetragene", "UPDATE Notensammlung SET FachKZ",
         "503647cbdc", {"notensammlung"}},
        {"grades/ZLVersetzung.cpp", "VersetzungAusfuehren", "UPDATE Schueler SET Abgangdatum", "21b8e38889",
         {},
         versetzungSperre},
        {"grades/ZLVersetzung.cpp", "VersetzungAusfuehren", "UPDATE Schueler SET Klasse", "99b5d0c58d", {"versetzung"}},
        {"grades/ZLVersetzung.cpp", "VersetzungAusfuehren", "UPDATE Schueler SET NV", "c242ee0e04", {}, versetzungSperre},
        {"lists/documents/ZLDokument.cpp", "TZLDokumente::Schreiben", "INSERT INTO Dokumente GUID PID", "a301dbca58",
         {"notiz", "notizen"}},
        {"lists/documents/ZLDokument.cpp", "TZLDokumente::DeleteID", "DELETE FROM Dokumente WHERE ID", "d3cf8b02f7",
         {},
         loeschen},
        {"lists/documents/ZLDokument.cpp", "TZLDokumente::DeletePID", "DELETE FROM Dokumente WHERE PID", "d634cdabb8",
         {},
         loeschen},
        {"lists/documents/ZLDokument.cpp", "TZLDokumente::DeleteAll", "DELETE FROM Dokumente", "0093827a4c", {}, loeschen},
        {"platform/db/Maintenance.cpp", "copyRows", "INSERT INTO ? VALUES", "850e246c09", {}, dateiNeu},
        {"platform/db/Maintenance.cpp", "restoreBackup", "DELETE FROM ?", "d12ce16ddb", {}, wiederherstellen},
        {"platform/db/Maintenance.cpp", "salvage", "DELETE FROM ?", "d12ce16ddb", {}, dateiNeu},
        {"platform/db/Maintenance.cpp", "salvage", "INSERT INTO ? VALUES", "850e246c09", {}, dateiNeu},
        {"platform/db/Maintenance.cpp", "writeBackup", "DROP TABLE ?", "286b0df5ce", {}, dateiNeu},
        {"platform/db/Maintenance.cpp", "renameColumns", "ALTER TABLE ? RENAME COLUMN", "207c8a1ae3", {}, oeffnen},
        {"platform/db/Maintenance.cpp", "renameColumns", "ALTER TABLE ? RENAME TO", "5473be4e4d", {}, oeffnen},
        {"platform/db/Maintenance.cpp", "renameColumns", "ALTER TABLE ? ADD COLUMN", "758ff24719", {}, oeffnen},
        {"platform/db/Maintenance.cpp", "renameColumns", "ALTER TABLE ? ADD COLUMN", "7c0cca683d", {}, oeffnen},
        {"platform/db/Maintenance.cpp", "renameColumns", "INSERT INTO ? SELECT FROM", "a8923411c0", {}, oeffnen},
        {"platform/db/Maintenance.cpp", "renameColumns", "DROP TABLE ?", "9d549b9660", {}, oeffnen},
        {"platform/db/Schema.cpp", "upgradeTable", "ALTER TABLE ? ADD COLUMN", "e8fd448488", {}, oeffnen},
        {"platform/db/Schema.cpp", "upgradeTable", "ALTER TABLE ? ALTER COLUMN", "9e8d8a4deb", {}, oeffnen},
        {"records/ZLFaecher.cpp", "LoadFaecherVorgabe", "INSERT INTO Faecher Name Bezeichnung", "05f7cba0fa",
         {},
         faechervorgabe},
        {"records/ZLFaecher.cpp", "LoadFaecherVorgabe", "DELETE FROM Faecher", "23111468f7", {}, faechervorgabe},
        {"records/ZLSchuelerBild.cpp", "SchuelerBildSchreiben", "UPDATE Schueler SET Bild", "c86bb0867c", {"fotoimport"}},
        {"records/ZLSchuelerZuordnung.cpp", "TSchuelerZuordnung::GuidUebernehmen", "UPDATE Schueler SET GUID", "a9b7e71133",
         {},
         guid},
        {"records/ZLSchuelerZuordnung.cpp", "TSchuelerZuordnung::GuidUebernehmen", "INSERT INTO SchuelerGUIDs SID SGUID", "6c9e6c5cf3",
         {},
         neueZeile},
        {"records/fDLGFaecher.cpp", "TfrmDLGFaecher::SaveGrid", "INSERT INTO Faecher Nummer Name", "462b3658e1",
         {"faecher"}},
        {"records/fGruppen.cpp", "GruppeLoeschen", "DELETE FROM PGruppen WHERE ID", "0846eda078", {}, loeschen},
        {"records/fGruppen.cpp", "GruppeLoeschen", "DELETE FROM PGruppen_MB WHERE GID", "67295ce3c3", {}, loeschen},
        {"records/fGruppen.cpp", "GruppeMitgliedAdd", "INSERT INTO PGruppen_MB GID PID", "4dc8f4af6f",
         {"gruppenmitglied", "gruppenablage"}},
        {"records/fGruppen.cpp", "GruppeMitgliedAdd", "INSERT INTO PGruppen_MB GID PID", "cbc5f74d28",
         {"gruppenmitglied", "gruppenablage"}},
        {"records/fGruppen.cpp", "GruppeMitgliedDelete", "DELETE FROM PGruppen_MB WHERE GID", "221a630774",
         {"gruppenablage"}},
        {"records/fGruppen.cpp", "TfrmGruppe_Daten::GruppeSpeichern", "INSERT INTO PGruppen PTID KTID", "a37f40e6d1",
         {},
         neueZeile},
        {"records/fSchuelerdaten.cpp", "TfrmSchuelerdaten::SaveData", "INSERT INTO Schueler VALUES", "4cd08bd93e",
         {},
         neueZeile},
        {"reportcards/ZLFormular.cpp", "TZLFormularsammlung::DeleteFormularID", "DELETE FROM Formulare WHERE ID", "128b868240",
         {},
         loeschen},
        {"reportcards/ZLFormular.cpp", "TZLFormularsammlung::AddAFormular", "INSERT INTO Formulare SammlungID Name", "1099dea2df",
         {},
         neueZeile},
        {"reportcards/ZLFormular.cpp", "TZLFormularsammlung::StreamToFormularsammlung", "INSERT INTO Formulare SammlungID Name", "1099dea2df",
         {},
         neueZeile},
        {"reportcards/ZLFormular.cpp", "TZLFormularsammlung::MarkSetzen", "UPDATE Formulare SET M", "94ca53a078",
         {},
         markierung},
        {"reportcards/ZLFormular.cpp", "TZLFormularsammlung::ExportSQLite", "INSERT INTO Formulare VALUES", "572d7b073d",
         {},
         dateiNeu},
        {"reportcards/ZLFormular.cpp", "TZLFormularsammlung::ImportSQLite", "INSERT INTO Formulare VALUES", "27d9291845",
         {},
         neueZeile},
        {"reportcards/ZLMusterZeugnisse.cpp", "FruehereKlasseSetzen", "UPDATE Zeugnisse SET Klasse", "255a226d8a",
         {},
         musterschule},
        {"reportcards/ZLMusterZeugnisse.cpp", "KompetenzenAnkreuzen", "UPDATE Zeugnisse SET Zeugnisdaten", "4b25bfa0c7",
         {},
         musterschule},
        {"reportcards/ZLMusterZeugnisse.cpp", "MusterZeugnisseJeStufe", "UPDATE Zeugnisse SET Stufe", "8577734e8e",
         {},
         musterschule},
        {"reportcards/ZLMusterZeugnisse.cpp", "MusterZeugnisseJeStufe", "UPDATE Zeugnisse SET Zeugnisdaten", "265d51ed1a",
         {},
         musterschule},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::DLGBereichRename", "UPDATE Textbausteine SET Fachbereich", "94efda7ff3",
         {},
         bereichSetzen},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::writeRecord", "INSERT INTO Textbausteine SammlungID GruppeID", "d18d4c09d4",
         {"textbausteinimport"}},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::BausteinMarkID", "UPDATE Textbausteine SET M", "667a349a8c",
         {},
         markierung},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::BausteinMoveFachbereichMark", "UPDATE Textbausteine SET Fachbereich", "83e5f83a30",
         {},
         bereichSetzen},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::DeleteAll", "DELETE FROM Textbausteine", "2cec46b18e",
         {"textbausteinimport"}},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::DeleteAll", "DELETE FROM Textbausteine WHERE SammlungID", "f9080e57e6",
         {},
         loeschen},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::DeleteBausteineSammlung", "DELETE FROM Textbausteine WHERE SammlungID", "f9080e57e6",
         {},
         loeschen},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::DeleteBausteineGruppe", "DELETE FROM Textbausteine WHERE GruppeID", "de0f6b2961",
         {},
         loeschen},
        {"reportcards/ZLTextbau.cpp", "TZLTextbausteine::DeleteBaustein", "DELETE FROM Textbausteine WHERE ID", "68bb3faece",
         {},
         loeschen},
        {"reportcards/ZLTextbauDateien.cpp", "TZLTextbausteine::ExportSQLite", "INSERT INTO Textbausteine SammlungID GruppeID", "33f2736c4b",
         {},
         dateiNeu},
        {"reportcards/fZeugnisseAnlegen.cpp", "ZeugnisAnlegen", "INSERT INTO Zeugnisse GUID SchuelerID", "a0546f217d",
         {"zeugnisanlegen"}},
        {"reportcards/fZeugnisseAnlegen.cpp", "ZeugnisAnlegen", "INSERT INTO Zeugnisse GUID SchuelerID", "ab1924c98a",
         {"zeugnisanlegen"}},
    };
    return liste;
}

// The statement an entry was written for, by file, function and first words; letter
// case alone makes no other statement, as it makes no other fingerprint.
bool gleicheStelle(const Anweisung &a, const Beleg &x)
{
    return a.datei == QLatin1String(x.datei) && a.funktion == QLatin1String(x.funktion) &&
           a.abdruck.compare(QString::fromUtf8(x.abdruck), Qt::CaseInsensitive) == 0;
}

// The entry proves the statement as it stands now.
bool belegPasst(const Anweisung &a, const Beleg &x)
{
    return gleicheStelle(a, x) && a.fingerabdruck == QLatin1String(x.fingerabdruck);
}

// Each statement outside the guarded writers with the proof it stands in belege()
// (-1: none); the proofs no statement uses any more.
struct Zuordnung {
    QList<std::pair<Anweisung, int>> anweisungen;
    QList<int> unbenutzt;
};

// ohneFingerabdruck: matched by the first words alone (or their start), to print the entries anew.
Zuordnung belegeZuordnen(const QHash<QString, DateiScan> &scans, bool ohneFingerabdruck = false)
{
    Zuordnung z;
    QSet<int> benutzt;
    QStringList dateien = scans.keys();
    dateien.sort();
    for (const QString &d : std::as_const(dateien))
        for (const Anweisung &a : scans.value(d).anweisungen) {
            if (bewacht(a))
                continue;
            int treffer = -1;
            for (int b = 0; b < belege().size() && treffer < 0; ++b) {
                const Beleg &x = belege().at(b);
                if (!benutzt.contains(b) && (ohneFingerabdruck ? gleicheStelle(a, x) ||
                                                                   (a.datei == QLatin1String(x.datei) &&
                                                                    a.funktion == QLatin1String(x.funktion) &&
                                                                    a.abdruck.startsWith(QString::fromUtf8(x.abdruck) + u' ',
                                                                                         Qt::CaseInsensitive))
                                                             : belegPasst(a, x)))
                    treffer = b;
            }
            if (treffer >= 0)
                benutzt.insert(treffer);
            z.anweisungen.append({a, treffer});
        }
    for (int b = 0; b < belege().size(); ++b)
        if (!benutzt.contains(b))
            z.unbenutzt << b;
    return z;
}

// The entry a statement without a proof would need, to be completed with its roads or reason.
QString eintragFuer(const Anweisung &a)
{
    return QStringLiteral("{\"%1\", \"%2\", \"%3\", \"%4\", {\"<road>\"}}")
        .arg(a.datei, a.funktion, a.abdruck, a.fingerabdruck);
}

// The record tables every file under src/ writes, each with the first line that
// does: by its statements proven by roads (a statement proven by its reason writes
// nothing another machine edits), by calls of the record layer's writers, and by
// calls of a function offered in a header that writes, at any depth (for one whose
// table is a variable, the record table the call names).
QHash<QString, QMap<QString, QString>> schreibtJeDatei(const QHash<QString, DateiScan> &scans,
                                                       const QHash<QString, QString> &texte,
                                                       const QStringList &tabellen)
{
    QString koepfe;
    for (auto it = texte.cbegin(); it != texte.cend(); ++it)
        if (it.key().endsWith(QLatin1String(".h")))
            koepfe += it.value();
    const Schreibende schreibende = schreibendeFunktionen(scans, koepfe, tabellen);
    QHash<QString, QMap<QString, QString>> schreibt;
    const auto zeile = [&](const QString &datei, int z) {
        return texte.value(datei).section(u'\n', z - 1, z - 1).trimmed();
    };
    const auto eintragen = [&](const QString &datei, const QString &tabelle, int z) {
        if (!schreibt[datei].contains(tabelle))
            schreibt[datei].insert(tabelle, zeile(datei, z));
    };
    for (const auto &[a, b] : belegeZuordnen(scans).anweisungen)
        if (!a.tabelle.isEmpty() && (b < 0 || !belege().at(b).wege.isEmpty()))
            eintragen(a.datei, a.tabelle, a.zeile);
    for (const DateiScan &s : scans)
        for (const Aufruf &a : s.aufrufe)
            for (const QString &t : schreibtDurch(a, schreibende, tabellen)) {
                if (!t.isEmpty())
                    eintragen(a.datei, t, a.zeile);
                else if (a.name == QLatin1String("SatzSchreiben"))
                    eintragen(a.datei, QStringLiteral("SatzSchreiben"), a.zeile);
            }
    for (auto it = schreibt.begin(); it != schreibt.end();)
        it = it.value().isEmpty() ? schreibt.erase(it) : std::next(it);
    return schreibt;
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

// The roads of the two-machine rows, listed once for the whole run.
const QHash<QString, QSet<QString>> &zeilenDerProgramme(QStringList &fehler)
{
    static QStringList programmFehler;
    static const QHash<QString, QSet<QString>> zeilen = [] {
        const QStringList programme =
            zeilenProgramme(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/tests"), programmFehler);
        return zeilenWege(programme, programmFehler);
    }();
    fehler += programmFehler;
    return zeilen;
}

// Each fault on a line of its own: a long list would be cut short in one message.
void melden(const QStringList &fehler)
{
    for (const QString &f : fehler)
        qWarning().noquote() << f;
}

QString quellen()
{
    return qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
}

// The statements a scan of one file finds, as "function: fingerprint" (the record
// tables those of the source tree).
QStringList gefundeneAnweisungen(const QString &pfad, const QString &rel)
{
    static const QStringList tabellen = satzTabellen(quellen());
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    QStringList out;
    for (const Anweisung &a : scanDatei(QString::fromUtf8(f.readAll()), rel, tabellen).anweisungen)
        out << a.funktion + QStringLiteral(": ") + a.abdruck;
    return out;
}

} // namespace

class TestZweiArbeitsplaetze : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every statement under src/ that inserts, updates or deletes rows of a record
    // table stands in the record layer's guarded writers, or in belege() with the
    // roads whose two-machine rows run it or the reason it needs none.
    void jedeAnweisungBelegt()
    {
        const QString srcDir = quellen();
        const QStringList tabellen = satzTabellen(srcDir);
        if (qEnvironmentVariableIsSet("KV_FINGERABDRUECKE")) {
            // The fingerprints of the statements as they stand now, by entry of belege(), to
            // write into the table once every entry's proof has been checked again.
            QMap<int, QString> neu;
            for (const auto &[a, b] : belegeZuordnen(scanQuellen(srcDir, tabellen), true).anweisungen)
                if (b >= 0)
                    neu.insert(b, a.fingerabdruck + u'|' + a.abdruck);
            for (auto it = neu.cbegin(); it != neu.cend(); ++it)
                std::printf("FINGERABDRUCK %d|%s\n", it.key(), qPrintable(it.value()));
            QSKIP("fingerprints printed");
        }
        QVERIFY2(tabellen.contains(QStringLiteral("Dokumente")) &&
                     tabellen.contains(QStringLiteral("Formulare")) &&
                     tabellen.contains(QStringLiteral("Schueler")),
                 qPrintable(tabellen.join(u',')));
        for (const KeinSatz &k : keineSaetze())
            QVERIFY2(!QString::fromUtf8(k.grund).isEmpty(), k.tabelle);
        const QHash<QString, DateiScan> scans = scanQuellen(srcDir, tabellen);
        QStringList fehler;
        for (const Schreiber &s : bewachteSchreiber())
            if (!scans.value(QLatin1String(s.datei)).funktionen.contains(QLatin1String(s.funktion)))
                fehler << QStringLiteral("the guarded writer %1 is no longer in src/%2")
                              .arg(QLatin1String(s.funktion), QLatin1String(s.datei));
        // Every statement that changes a record, the guarded writers' too, is read to its end.
        for (const DateiScan &scan : scans)
            for (const Anweisung &a : scan.anweisungen)
                if (!a.unlesbar.isEmpty())
                    fehler << QStringLiteral("src/%1:%2 %3() \"%4\" cannot be read to its end (%5): write each shape "
                                             "of the statement as one literal, chosen by plain code outside the text")
                                  .arg(a.datei)
                                  .arg(a.zeile)
                                  .arg(a.funktion.isEmpty() ? QStringLiteral("(file scope)") : a.funktion, a.abdruck,
                                       a.unlesbar);
        const Zuordnung z = belegeZuordnen(scans);
        const QHash<QString, QSet<QString>> &zeilen = zeilenDerProgramme(fehler);
        QSet<QString> wegeMitZeilen;
        for (const QSet<QString> &wege : zeilen)
            for (const QString &w : wege)
                wegeMitZeilen.insert(w.section(u' ', 0, 0));
        for (const auto &[a, b] : z.anweisungen) {
            if (b < 0) {
                const bool geaendert = std::any_of(belege().cbegin(), belege().cend(),
                                                   [&](const Beleg &x) { return gleicheStelle(a, x); });
                if (geaendert)
                    fehler << QStringLiteral("src/%1:%2 %3() changed since its entry in belege() was proven: check "
                                             "its roads or reason again, then give it the fingerprint %4")
                                  .arg(a.datei)
                                  .arg(a.zeile)
                                  .arg(a.funktion, a.fingerabdruck);
                else
                    fehler << QStringLiteral("src/%1:%2 %3() writes outside the guarded writers: \"%4\"\n    "
                                             "guard it, or add %5 to belege()")
                                  .arg(a.datei)
                                  .arg(a.zeile)
                                  .arg(a.funktion.isEmpty() ? QStringLiteral("(file scope)") : a.funktion,
                                       a.text.left(140), eintragFuer(a));
                continue;
            }
            const Beleg &x = belege().at(b);
            if (int(!x.wege.isEmpty()) + int(x.grund != nullptr) + int(x.offen != nullptr) != 1)
                fehler << QStringLiteral(
                              "src/%1 %2() \"%3\": name its roads, its reason or what is open, one of them")
                              .arg(a.datei, a.funktion, a.abdruck);
            if (x.offen)
                qWarning("still without a row: src/%s:%d %s() \"%s\": %s", qPrintable(a.datei), a.zeile,
                         qPrintable(a.funktion), x.abdruck, x.offen);
            for (const QString &weg : x.wege) {
                const auto w = std::find_if(wegQuellen().cbegin(), wegQuellen().cend(),
                                            [&](const WegQuellen &q) { return weg == QLatin1String(q.weg); });
                if (w == wegQuellen().cend())
                    fehler << QStringLiteral("road \"%1\" of src/%2 %3() \"%4\" is not in wegQuellen()")
                                  .arg(weg, a.datei, a.funktion, a.abdruck);
                else if (!wegeMitZeilen.contains(weg))
                    fehler << QStringLiteral("road \"%1\" of src/%2 %3() \"%4\" has no rows")
                                  .arg(weg, a.datei, a.funktion, a.abdruck);
            }
        }
        for (int b : z.unbenutzt) {
            const Beleg &x = belege().at(b);
            if (std::any_of(z.anweisungen.cbegin(), z.anweisungen.cend(), [&](const auto &ab) {
                    return ab.second < 0 && gleicheStelle(ab.first, x);
                }))
                continue; // its statement changed: said above
            fehler
                << QStringLiteral(
                       "belege() entry {\"%1\", \"%2\", \"%3\"} is no longer needed: no such statement there")
                       .arg(QLatin1String(x.datei), QLatin1String(x.funktion), QString::fromUtf8(x.abdruck));
        }
        melden(fehler);
        QVERIFY2(fehler.isEmpty(),
                 qPrintable(QStringLiteral("%1 faults, each named above").arg(fehler.size())));
    }

    // The roads above from the code: every file under src/ that writes a record
    // table, or saves one through the record layer's writers, is run by rows of
    // the two-machine programs (a window also by a lost-connection row), or proves
    // from its own text why not.
    void jederSchreiberHatZeilen()
    {
        const QString srcDir = quellen();
        QVERIFY2(QFile::exists(srcDir + QStringLiteral("/core/DataRecords.cpp")), qPrintable(srcDir));
        QStringList fehler;
        const QHash<QString, QSet<QString>> &zeilen = zeilenDerProgramme(fehler);
        QVERIFY2(zeilen.contains(QStringLiteral("tst_zweiarbeitsplaetze_satzfenster satzfenster")),
                 qPrintable(fehler.join(u'\n')));
        QVERIFY2(zeilen.contains(QStringLiteral("tst_anderswogespeichert kopfdaten")), qPrintable(fehler.join(u'\n')));
        // file -> tables its rows cover (an empty set: all it writes); a window's lost-connection rows apart
        QHash<QString, QSet<QString>> mitZeilen;
        QSet<QString> mitVerbindungszeilen;
        const QStringList tabellen = satzTabellen(srcDir);
        QHash<QString, QString> texte;
        const QHash<QString, DateiScan> scans = scanQuellen(srcDir, tabellen, &texte);
        const QHash<QString, QMap<QString, QString>> alleSchreiber = schreibtJeDatei(scans, texte, tabellen);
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
        const int dateien = int(texte.size());
        QStringList alleDateien = texte.keys();
        alleDateien.sort();
        for (const QString &rel : std::as_const(alleDateien)) {
            const QString text = texte.value(rel);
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
        melden(fehler);
        QVERIFY2(fehler.isEmpty(),
                 qPrintable(QStringLiteral("%1 faults, each named above").arg(fehler.size())));
    }

    // The scanner on throwaway statements, one form a row: each must be found with
    // its function and table, and what only looks like a write must not.
    void anweisungGefunden_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("gefunden");
        const auto in = [](const char *body) {
            return QStringLiteral("void TfProbe::speichern()\n{\n    %1\n}\n").arg(QString::fromUtf8(body));
        };
        const auto einmal = [](const char *abdruck) {
            return QStringList{QStringLiteral("TfProbe::speichern: ") + QString::fromUtf8(abdruck)};
        };
        const QString cpp = QStringLiteral("records/fProbe.cpp");
        QTest::newRow("lower case")
            << cpp << in("FDB.exec(QStringLiteral(\"update schueler set Ort=:O where ID=:I\"), w);")
            << einmal("UPDATE Schueler set Ort");
        QTest::newRow("mixed case") << cpp << in("FDB.exec(\"Delete From Zeugnisse Where SID=:S\");")
                                    << einmal("DELETE FROM Zeugnisse Where SID");
        QTest::newRow("two literals")
            << cpp << in("FDB.exec(QStringLiteral(\"INSERT INTO \" \"Fehlzeiten (SID) VALUES (:S)\"));")
            << einmal("INSERT INTO Fehlzeiten SID VALUES");
        QTest::newRow("over lines")
            << cpp
            << in("FDB.exec(QStringLiteral(\"DELETE \"\n                                 \"FROM \"\n"
                  "                                 \"Notensammlung WHERE SID=:S\"), p);")
            << einmal("DELETE FROM Notensammlung WHERE SID");
        QTest::newRow("joined by +") << cpp
                                     << in("FDB.exec(QStringLiteral(\"UPDATE \") + "
                                           "QLatin1String(\"Faecher\") + QString(u\" SET Name=:N\"));")
                                     << einmal("UPDATE Faecher SET Name");
        QTest::newRow("double quotes")
            << cpp << in("FDB.exec(QStringLiteral(\"DELETE FROM \\\"Schueler\\\" WHERE ID=:I\"));")
            << einmal("DELETE FROM Schueler WHERE ID");
        QTest::newRow("back quotes") << cpp
                                     << in("FDB.exec(QString(\"DELETE FROM `PGruppen_MB` WHERE GID=:G\"));")
                                     << einmal("DELETE FROM PGruppen_MB WHERE GID");
        QTest::newRow("brackets") << cpp << in("FDB.exec(R\"(UPDATE [Textbausteine] SET Text=:T)\");")
                                  << einmal("UPDATE Textbausteine SET Text");
        QTest::newRow("table by arg") << cpp
                                      << in("FDB.exec(QStringLiteral(\"DELETE FROM %1 WHERE "
                                            "ID=:I\").arg(QStringLiteral(\"Schueler\")));")
                                      << einmal("DELETE FROM Schueler WHERE ID");
        QTest::newRow("table by variable")
            << cpp
            << in("FDB.exec(QStringLiteral(\"DELETE FROM \") + tabelle + QStringLiteral(\" WHERE ID=:I\"));")
            << einmal("DELETE FROM ? WHERE ID");
        QTest::newRow("variable by arg")
            << cpp << in("FDB.exec(QStringLiteral(\"UPDATE %1 SET M=1\").arg(t));")
            << einmal("UPDATE ? SET M");
        QTest::newRow("in a header") << QStringLiteral("records/Probe.h")
                                     << QStringLiteral("class TProbe {\n    void leeren(db::Connection &c) { "
                                                       "c.exec(\"DELETE FROM Einstellungen\"); }\n};\n")
                                     << QStringList{
                                            QStringLiteral("TProbe::leeren: DELETE FROM Einstellungen")};
        QTest::newRow("in the platform layer")
            << QStringLiteral("platform/db/Probe.cpp")
            << QStringLiteral("namespace db {\nvoid leeren(Connection &c)\n{\n    "
                              "c.exec(QStringLiteral(\"DELETE FROM Gruppen\"));\n"
                              "    c.exec(QStringLiteral(\"delete from PGruppen\"));\n}\n}\n")
            << QStringList{QStringLiteral("leeren: DELETE FROM PGruppen")};
        QTest::newRow("insert or replace")
            << cpp << in("FDB.exec(\"INSERT OR REPLACE INTO Einstellungen (Kategorie) VALUES (:K)\");")
            << einmal("INSERT OR REPLACE INTO Einstellungen Kategorie VALUES");
        QTest::newRow("two in a line")
            << cpp << in("FDB.exec(alle ? \"DELETE FROM Faecher\" : \"UPDATE Einstellungen SET W=1\");")
            << QStringList{QStringLiteral("TfProbe::speichern: DELETE FROM Faecher"),
                           QStringLiteral("TfProbe::speichern: UPDATE Einstellungen SET W")};
        QTest::newRow("documents")
            << cpp << in("FDB.exec(QStringLiteral(\"UPDATE Dokumente SET Notiz=:N WHERE ID=:I\"), p);")
            << einmal("UPDATE Dokumente SET Notiz");
        QTest::newRow("templates") << cpp
                                   << in("FDB.exec(QStringLiteral(\"DELETE FROM Formulare WHERE ID=:I\"));")
                                   << einmal("DELETE FROM Formulare WHERE ID");
        QTest::newRow("merge")
            << cpp << in("FDB.exec(QStringLiteral(\"MERGE INTO Schueler s USING Import i ON s.ID = i.ID\"));")
            << einmal("MERGE INTO Schueler s USING");
        QTest::newRow("truncate") << cpp << in("FDB.exec(QStringLiteral(\"TRUNCATE TABLE Fehlzeiten\"));")
                                  << einmal("TRUNCATE TABLE Fehlzeiten");
        QTest::newRow("truncate, short") << cpp << in("FDB.exec(\"truncate Notensammlung restart identity\");")
                                         << einmal("TRUNCATE Notensammlung restart identity");
        QTest::newRow("drop") << cpp << in("FDB.exec(QStringLiteral(\"DROP TABLE IF EXISTS Zeugnisse\"));")
                              << einmal("DROP TABLE IF EXISTS Zeugnisse");
        QTest::newRow("alter") << cpp
                               << in("FDB.exec(QStringLiteral(\"ALTER TABLE %1 ADD COLUMN X INTEGER\").arg(QStringLiteral(\"Schueler\")));")
                               << einmal("ALTER TABLE Schueler ADD COLUMN");
        QTest::newRow("update only") << cpp << in("FDB.exec(QStringLiteral(\"UPDATE ONLY Schueler SET Ort=:O\"));")
                                     << einmal("UPDATE ONLY Schueler SET Ort");
        QTest::newRow("delete only") << cpp << in("FDB.exec(QStringLiteral(\"DELETE FROM ONLY Zeugnisse WHERE ID=:I\"));")
                                     << einmal("DELETE FROM ONLY Zeugnisse WHERE ID");
        QTest::newRow("schema") << cpp << in("FDB.exec(QStringLiteral(\"UPDATE public.Schueler SET Ort=:O\"));")
                                << einmal("UPDATE Schueler SET Ort");
        QTest::newRow("quoted schema")
            << cpp << in("FDB.exec(QStringLiteral(\"DELETE FROM \\\"public\\\".\\\"Zeugnisse\\\" WHERE ID=:I\"));")
            << einmal("DELETE FROM Zeugnisse WHERE ID");
        QTest::newRow("verb by variable")
            << cpp << in("FDB.exec(verb + QStringLiteral(\" FROM Schueler WHERE ID=:I\"), p);")
            << einmal("? FROM Schueler WHERE ID");
        QTest::newRow("verb by arg") << cpp
                                     << in("FDB.exec(QStringLiteral(\"%1 Zeugnisse SET MLock=1\").arg(verb));")
                                     << einmal("? Zeugnisse SET MLock");
        // none of these writes a record
        QTest::newRow("columns by variable")
            << cpp << in("FDB.query(QStringLiteral(\"SELECT \") + spalten + QStringLiteral(\" FROM Schueler\"));")
            << QStringList();
        QTest::newRow("count in a message")
            << cpp << in("Melden(anzahl + QStringLiteral(\" Zeugnisse wurden gel\\u00F6scht.\"));") << QStringList();
        QTest::newRow("read")
            << cpp << in("FDB.query(QStringLiteral(\"SELECT * FROM Schueler WHERE ID=:I FOR UPDATE\"));")
            << QStringList();
        QTest::newRow("longer name") << cpp << in("FDB.exec(QStringLiteral(\"UPDATE SchuelerAlt SET X=1\"));")
                                     << QStringList();
        QTest::newRow("word in a comment")
            << cpp
            << in("// update Schueler when the list is refreshed\n    /* DELETE FROM Zeugnisse */ lesen();")
            << QStringList();
        QTest::newRow("message text") << cpp
                                      << in("Melden(QStringLiteral(\"Update verf\\u00FCgbar\"), "
                                            "QStringLiteral(\"Bitte das Update installieren\"));")
                                      << QStringList();
        QTest::newRow("create table")
            << cpp
            << in("FDB.exec(QStringLiteral(\"CREATE TABLE IF NOT EXISTS \\\"Schueler\\\" (ID INTEGER)\"));")
            << QStringList();
    }
    void anweisungGefunden()
    {
        QFETCH(QString, datei);
        QFETCH(QString, code);
        QFETCH(QStringList, gefunden);
        QCOMPARE(kvtest::scanProbe(code, datei, gefundeneAnweisungen), gefunden);
    }

    // A statement the guard cannot read to its end is refused, whatever it says: a
    // ternary inside it (the group member's insert whose lock clause and AND NOT
    // EXISTS could turn into OR unseen), a piece appended under an if (the class
    // lock's inverted condition), a branch of a ternary. One literal per shape, chosen
    // by plain code outside the text, is read whole, with a table or value given by
    // a variable.
    void unlesbarAbgelehnt_data()
    {
        QTest::addColumn<QString>("rumpf");
        QTest::addColumn<bool>("abgelehnt");
        QTest::newRow("ternary inside")
            << QStringLiteral("c.exec(QStringLiteral(\"INSERT INTO PGruppen_MB (GID, PID) SELECT g.ID, s.ID FROM PGruppen g, "
                              "Schueler s WHERE g.ID=:GID\") +\n        (sperre ? QStringLiteral(\" AND s.MLock = 0\") : QString()) +\n"
                              "        QStringLiteral(\" AND NOT EXISTS (SELECT 1 FROM PGruppen_MB m WHERE m.PID=:PID)\"), p);")
            << true;
        QTest::newRow("ternary inside, turned into OR")
            << QStringLiteral("c.exec(QStringLiteral(\"INSERT INTO PGruppen_MB (GID, PID) SELECT g.ID, s.ID FROM PGruppen g, "
                              "Schueler s WHERE g.ID=:GID\") +\n        (sperre ? QStringLiteral(\" OR s.MLock = 0\") : QString()) +\n"
                              "        QStringLiteral(\" OR NOT EXISTS (SELECT 1 FROM PGruppen_MB m WHERE m.PID=:PID)\"), p);")
            << true;
        QTest::newRow("inverted condition")
            << QStringLiteral("QString sql = QStringLiteral(\"UPDATE %1 SET MLock = :Lock WHERE Schuljahr = :SJ\").arg(t);\n"
                              "    if (k.isEmpty())\n        sql += QStringLiteral(\" AND Klasse = :Klasse\");\n    c.exec(sql, p);")
            << true;
        QTest::newRow("a piece assigned again under a condition")
            << QStringLiteral("QString wo = QStringLiteral(\" WHERE ID = :I\");\n"
                              "    if (!nurEiner)\n        wo = QStringLiteral(\" WHERE M = 1\");\n"
                              "    c.exec(QStringLiteral(\"DELETE FROM Zeugnisse\") + wo, p);")
            << true;
        QTest::newRow("ternary in a piece")
            << QStringLiteral("const QString wo = alle ? QStringLiteral(\"\") : QStringLiteral(\" WHERE M = 1\");\n"
                              "    c.exec(QStringLiteral(\"DELETE FROM Dokumente\") + wo);")
            << true;
        QTest::newRow("ternary in an argument")
            << QStringLiteral("c.exec(QStringLiteral(\"UPDATE %1 SET MLock = 1\").arg(schueler ? QStringLiteral(\"Schueler\") "
                              ": QStringLiteral(\"Zeugnisse\")));")
            << true;
        QTest::newRow("branch of a ternary")
            << QStringLiteral("c.exec(alle ? QStringLiteral(\"DELETE FROM Fehlzeiten\") : QStringLiteral(\"DELETE FROM Fehlzeiten "
                              "WHERE ID = :I\"), p);")
            << true;
        // read whole
        QTest::newRow("each shape whole, chosen by if")
            << QStringLiteral("if (sperre)\n        c.exec(QStringLiteral(\"UPDATE Schueler SET MLock = 1 WHERE ID = :I\"), p);\n"
                              "    else\n        c.exec(QStringLiteral(\"UPDATE Schueler SET MLock = 0 WHERE ID = :I\"), p);")
            << false;
        QTest::newRow("each shape whole, assigned by if")
            << QStringLiteral("QString sql = QStringLiteral(\"DELETE FROM Zeugnisse WHERE ID = :I\");\n"
                              "    if (!nurEiner)\n        sql = QStringLiteral(\"DELETE FROM Zeugnisse WHERE M = 1\");\n    c.exec(sql, p);")
            << false;
        QTest::newRow("a column list joined by code")
            << QStringLiteral("QStringList sets;\n    for (const QString &s : spalten)\n        sets << s + QStringLiteral(\"=:\") + s;\n"
                              "    c.exec(QStringLiteral(\"UPDATE Schueler SET %1 WHERE ID = :I\").arg(sets.join(QStringLiteral(\", \"))), p);")
            << false;
        QTest::newRow("a piece given once")
            << QStringLiteral("const QString wo = QStringLiteral(\" WHERE ID = :I\");\n    c.exec(QStringLiteral(\"DELETE FROM "
                              "Schueler\") + wo, p);")
            << false;
        QTest::newRow("table by variable")
            << QStringLiteral("c.exec(QStringLiteral(\"UPDATE %1 SET M = :M WHERE ID = :I\").arg(RecordTable(t)), p);") << false;
    }
    void unlesbarAbgelehnt()
    {
        QFETCH(QString, rumpf);
        QFETCH(bool, abgelehnt);
        static const QStringList tabellen = satzTabellen(quellen());
        const QList<Anweisung> gefunden =
            scanDatei(QStringLiteral("void TfProbe::ok()\n{\n    %1\n}\n").arg(rumpf), QStringLiteral("x/fProbe.cpp"), tabellen)
                .anweisungen;
        QVERIFY(!gefunden.isEmpty());
        for (const Anweisung &a : gefunden) {
            QCOMPARE(!a.unlesbar.isEmpty(), abgelehnt);
            if (abgelehnt)
                QVERIFY(a.zeile > 0);
        }
    }

    // An entry proves the statement it was written for: any change of the joined
    // statement, however far behind its first words, or of a piece that flows into it
    // inside its function (joined with +=, through a variable, into the variable it is
    // assigned to) asks for its proof again; a change of space or letter case alone
    // does not. Each row is a function's body as proven and as it is now.
    void fingerabdruck_data()
    {
        QTest::addColumn<QString>("bewiesen");
        QTest::addColumn<QString>("jetzt");
        QTest::addColumn<bool>("gleich");
        const auto exec = [](const char *ausdruck) { return QStringLiteral("FDB.exec(%1);").arg(QLatin1String(ausdruck)); };
        QTest::newRow("or 1=1") << exec("\"UPDATE Zeugnisse SET MDruck = :M WHERE ID = :ZID\"")
                                << exec("\"UPDATE Zeugnisse SET MDruck = :M WHERE ID = :ZID OR 1=1\"") << false;
        QTest::newRow("every row")
            << exec("QStringLiteral(\"UPDATE %1 SET MLock = :Lock WHERE ID = :ID\").arg(t)")
            << exec("QStringLiteral(\"UPDATE %1 SET MLock = :Lock WHERE ID IS NOT NULL\").arg(t)") << false;
        QTest::newRow("on conflict")
            << exec("\"INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES (:K, :N, :VS)\"")
            << exec("\"INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES (:K, :N, :VS) \"\n"
                    "        \"ON CONFLICT (Kategorie, Name) DO UPDATE SET VS = :VS\"")
            << false;
        QTest::newRow("behind a variable")
            << exec("QStringLiteral(\"DELETE FROM Zeugnisse WHERE \") + b.sql + QStringLiteral(\" AND ID = :I AND M = 1\")")
            << exec("QStringLiteral(\"DELETE FROM Zeugnisse WHERE \") + b.sql + QStringLiteral(\" AND ID = :I OR M = 1\")")
            << false;
        QTest::newRow("space and case")
            << exec("\"UPDATE Schueler SET Ort=:O WHERE ID=:I\"")
            << exec("QStringLiteral(\"update  schueler \"\n        \"set ORT=:O where id=:I\")") << true;
        // the pieces that flow in
        QTest::newRow("joined with +=")
            << QStringLiteral("QString sql = QStringLiteral(\"DELETE FROM Zeugnisse WHERE ID = :I\");\n"
                              "    if (nurMarkierte)\n        sql += QStringLiteral(\" AND M = 1\");\n    FDB.exec(sql, p);")
            << QStringLiteral("QString sql = QStringLiteral(\"DELETE FROM Zeugnisse WHERE ID = :I\");\n"
                              "    if (nurMarkierte)\n        sql += QStringLiteral(\" OR M = 1\");\n    FDB.exec(sql, p);")
            << false;
        QTest::newRow("through a variable")
            << QStringLiteral("const QString nur = QStringLiteral(\" WHERE ID IN (\") + liste + QLatin1Char(')');\n"
                              "    FDB.exec(QStringLiteral(\"DELETE FROM \") + tabelle + nur, p);")
            << QStringLiteral("const QString nur = QStringLiteral(\" WHERE ID NOT IN (\") + liste + QLatin1Char(')');\n"
                              "    FDB.exec(QStringLiteral(\"DELETE FROM \") + tabelle + nur, p);")
            << false;
        QTest::newRow("through two variables")
            << QStringLiteral("QString bedingung = QStringLiteral(\"M = 1\");\n"
                              "    const QString wo = QStringLiteral(\" WHERE \") + bedingung;\n"
                              "    FDB.exec(QStringLiteral(\"UPDATE Schueler SET MLock = 1\") + wo);")
            << QStringLiteral("QString bedingung = QStringLiteral(\"M = 1 OR 1 = 1\");\n"
                              "    const QString wo = QStringLiteral(\" WHERE \") + bedingung;\n"
                              "    FDB.exec(QStringLiteral(\"UPDATE Schueler SET MLock = 1\") + wo);")
            << false;
        QTest::newRow("a member's piece")
            << QStringLiteral("TSQLCondition b{QStringLiteral(\"SJ = :SJ\"), {}};\n    b.sql += QStringLiteral(\" AND HJ = :HJ\");\n"
                              "    FDB.exec(QStringLiteral(\"DELETE FROM Notensammlung WHERE \") + b.sql, b.params);")
            << QStringLiteral("TSQLCondition b{QStringLiteral(\"SJ = :SJ\"), {}};\n    b.sql += QStringLiteral(\" OR HJ = :HJ\");\n"
                              "    FDB.exec(QStringLiteral(\"DELETE FROM Notensammlung WHERE \") + b.sql, b.params);")
            << false;
        QTest::newRow("a flowing piece's case")
            << QStringLiteral("QString sql = QStringLiteral(\"DELETE FROM Zeugnisse WHERE ID = :I\");\n"
                              "    sql += QStringLiteral(\" AND M = 1\");\n    FDB.exec(sql, p);")
            << QStringLiteral("QString sql = QStringLiteral(\"delete from Zeugnisse where id = :I\");\n"
                              "    sql += QStringLiteral(\" and m = 1\");\n    FDB.exec(sql, p);")
            << true;
        QTest::newRow("another function's piece")
            << QStringLiteral("FDB.exec(QStringLiteral(\"DELETE FROM Zeugnisse WHERE \") + w, p);\n}\n"
                              "void TfProbe::anders()\n{\n    const QString w = QStringLiteral(\"ID = :I\");")
            << QStringLiteral("FDB.exec(QStringLiteral(\"DELETE FROM Zeugnisse WHERE \") + w, p);\n}\n"
                              "void TfProbe::anders()\n{\n    const QString w = QStringLiteral(\"ID > 0\");")
            << true;
    }
    void fingerabdruck()
    {
        QFETCH(QString, bewiesen);
        QFETCH(QString, jetzt);
        QFETCH(bool, gleich);
        const auto scan = [](const QString &rumpf) {
            static const QStringList tabellen = satzTabellen(quellen());
            return scanDatei(QStringLiteral("void TfProbe::ok()\n{\n    %1\n}\n").arg(rumpf), QStringLiteral("x/fProbe.cpp"),
                             tabellen)
                .anweisungen;
        };
        const QList<Anweisung> vorher = scan(bewiesen), nachher = scan(jetzt);
        QCOMPARE(vorher.size(), 1);
        QCOMPARE(nachher.size(), 1);
        // The entry written for the statement as proven, matched against it as it is now.
        const QByteArray datei = vorher.first().datei.toUtf8(), funktion = vorher.first().funktion.toUtf8(),
                         abdruck = vorher.first().abdruck.toUtf8(), abdruckNeu = vorher.first().fingerabdruck.toUtf8();
        const Beleg beleg{datei.constData(), funktion.constData(), abdruck.constData(), abdruckNeu.constData(), {},
                          "probe"};
        QVERIFY(belegPasst(vorher.first(), beleg));
        // The first words alone, as entries were matched before, do not tell them apart.
        QVERIFY(gleicheStelle(nachher.first(), beleg));
        QCOMPARE(belegPasst(nachher.first(), beleg), gleich);
    }

    // A save through the record layer's one writers writes what each of them writes:
    // the card writers cards, the pupils' writer pupils, the record writer the table
    // the call names (? for one given by a variable).
    void schreiberAufruf_data()
    {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("schreibt");
        QTest::newRow("record writer, named") << QStringLiteral("e = SatzSchreiben(FDB, QStringLiteral(\"PGruppen\"), FGID, g, a);")
                                              << QStringLiteral("PGruppen");
        QTest::newRow("record writer")
            << QStringLiteral("const TSatzErgebnis e = SatzSchreiben(FDB, t, id, g, a);")
            << QStringLiteral("?");
        QTest::newRow("card writer") << QStringLiteral("karten.schreiben(zid, gelesen, doc);") << QStringLiteral("Zeugnisse");
        QTest::newRow("card store") << QStringLiteral("const auto e = repo.schreiben(z.ZID, gelesen, doc, kopf);")
                                    << QStringLiteral("Zeugnisse");
        QTest::newRow("run's card") << QStringLiteral("return KarteBeschreiben(FDB, zid, s, f);") << QStringLiteral("Zeugnisse");
        QTest::newRow("many pupils") << QStringLiteral("const TSchuelerLauf lauf = SchuelerSchreiben(FDB, schueler, w);")
                                     << QStringLiteral("Schueler");
        QTest::newRow("another object's") << QStringLiteral("datei.schreiben(text);") << QString();
    }
    void schreiberAufruf()
    {
        QFETCH(QString, zeile);
        QFETCH(QString, schreibt);
        const QStringList tabellen = satzTabellen(quellen());
        const DateiScan scan = scanDatei(QStringLiteral("void TfProbe::ok()\n{\n    %1\n}\n").arg(zeile),
                                         QStringLiteral("x/fProbe.cpp"), tabellen);
        QStringList gefunden;
        for (const Aufruf &a : scan.aufrufe)
            if (const auto t = schreibtUeberWriter(a, tabellen))
                for (const QString &x : *t)
                    gefunden << (x.isEmpty() ? QStringLiteral("?") : x);
        gefunden.sort();
        QCOMPARE(gefunden.join(u','), schreibt);
    }

    // Writers found through the functions they offer, at every depth: the caller of a
    // function that writes pupils writes pupils, and so does the caller of that caller;
    // one of a writer whose table is a variable writes the record table it names; a
    // member function's write is not the free function's before it, and a helper in
    // no header is nobody else's.
    void schreiberWeitergegeben()
    {
        QTemporaryDir dir;
        const auto datei = [&](const char *name, const char *text) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        QDir(dir.path()).mkpath(QStringLiteral("x"));
        datei("x/Schreiber.h",
              "qint64 ZeileSchreiben(Connection &c, const Params &w);\n"
              "void TabelleSchreiben(Connection &c, const QString &t);\nvoid Lesen(Connection &c);\n"
              "void Weiter(Connection &c);\nvoid NochWeiter(Connection &c);\n");
        datei("x/Schreiber.cpp",
              "qint64 ZeileSchreiben(Connection &c, const Params &w)\n{\n    return c.insert(\"INSERT INTO Schueler (Name)\", w);\n}\n"
              "void TabelleSchreiben(Connection &c, const QString &t)\n{\n    c.exec(QStringLiteral(\"DELETE FROM \") + t);\n}\n"
              "void Lesen(Connection &c)\n{\n    c.query(\"SELECT 1\");\n}\n"
              "void TFenster::speichern()\n{\n    c.exec(\"UPDATE Faecher SET Name=1\");\n}\n"
              "void verborgen(Connection &c)\n{\n    c.exec(\"UPDATE Fehlzeiten SET X=1\");\n}\n");
        datei("x/Weiter.cpp", "void Weiter(Connection &c)\n{\n    ZeileSchreiben(c, {});\n}\n"
                              "void NochWeiter(Connection &c)\n{\n    Weiter(c);\n}\n");
        datei("x/fFenster.cpp", "void TfFenster::ok()\n{\n    ZeileSchreiben(FDB, w);\n    Lesen(FDB);\n"
                                "    TabelleSchreiben(FDB, QStringLiteral(\"Zeugnisse\"));\n    verborgen(FDB);\n}\n");
        datei("x/fTief.cpp", "void TfTief::ok()\n{\n    NochWeiter(FDB);\n}\n");
        const QStringList tabellen = satzTabellen(quellen());
        QHash<QString, QString> texte;
        const QHash<QString, DateiScan> scans = scanQuellen(dir.path(), tabellen, &texte);
        const QHash<QString, QMap<QString, QString>> s = schreibtJeDatei(scans, texte, tabellen);
        QCOMPARE(s.value(QStringLiteral("x/fFenster.cpp")).keys(), (QStringList{QStringLiteral("Schueler"), QStringLiteral("Zeugnisse")}));
        QCOMPARE(s.value(QStringLiteral("x/fTief.cpp")).keys(), QStringList{QStringLiteral("Schueler")});
        QCOMPARE(s.value(QStringLiteral("x/fTief.cpp")).value(QStringLiteral("Schueler")),
                 QStringLiteral("NochWeiter(FDB);"));
        QCOMPARE(s.value(QStringLiteral("x/Schreiber.cpp")).keys(),
                 (QStringList{QStringLiteral("Faecher"), QStringLiteral("Fehlzeiten"), QStringLiteral("Schueler")}));
    }
};

KV_TEST_MAIN(TestZweiArbeitsplaetze)
#include "tst_zweiarbeitsplaetze.moc"
