/*
 * Turns a title of the print centre, or a direct call for one list, into a preview window. A list
 * usually starts with an options dialog, whose answers go into the shared PrintSelection; a
 * statement is then built from them, tried once for rows and run again for the preview.
 * PrintSelection outlives each call, so a function sets the fields its list depends on before the
 * preview opens. Certificates, blank forms, text blocks and the recommendation statistics are
 * delegated to callbacks in FormularPrintServices, which may be unset and are tested before use.
 */
#include "lists/FormularPrint.h"

#include "core/Data.h"
#include "core/PrintSelection.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "lists/fKlassenlisteAuswahl.h"
#include "lists/fPrintFehlzeiten.h"
#include "lists/fPrintGeburtstagskalender.h"
#include "lists/fSLEListenPrint.h"
#include "lists/fTeilnehmerAuswahl.h"
#include "lists/fZLPreviewFR.h"
#include "lists/fZensurenlisteAuswahl.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/report/DataSource.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <functional>

// The one set of callbacks, handed out by reference so that other code can fill it in. An unset
// member tests as false, which is how ListAvailable and the print functions tell that a feature is
// not there.
TFormularPrintServices &FormularPrintServices()
{
    // Being local to the function, the object is built at the first call and does not depend on
    // the order in which global objects are initialised.
    static TFormularPrintServices services;
    return services;
}

namespace {

const QString kFormular = QStringLiteral("Formular ");

// Null as long as there is no data module; the callers test the pointer before they dereference
// it.
db::Connection *connection()
{
    return dmData ? dmData->Connection() : nullptr;
}

// Parent for dialogs and previews, asked for anew at each use because the active window changes as
// dialogs open and close. Qt returns null when no window of the application has the focus.
QWidget *owner()
{
    return QApplication::activeWindow();
}

// The template folder with a separator at its end.
QString templateDir()
{
    // Without gProg the folder is empty and stays empty: adding a separator to it would give "/",
    // the root of the file system. A backslash at the end counts as a separator too, so "C:\V\" is
    // kept and "C:/V" becomes "C:/V/".
    QString dir = gProg ? gProg->TemplateDir() : QString();
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir;
}

// Path of a template for the school recommendation: with the template folder "C:/V", "A.fr3"
// becomes "C:/V/Schullaufbahnempfehlung/A.fr3". Whether the file exists is left to the callers to
// check.
QString sleDatei(const QString &FileName)
{
    return templateDir() + QStringLiteral("Schullaufbahnempfehlung/") + FileName;
}

// Whether the list's statement selects any row (the result is given up at once).
bool hasRows(db::Connection &c, const TListQuery &Query)
{
    // This is a full run of the statement, and previewQuery runs it a second time. The two runs
    // are independent, so rows found here are no guarantee for the second one.
    db::Rows q = c.query(Query.sql(c.dialect()), Query.params());
    const bool any = q.next();
    // Ends the result before the caller goes on to its next statement; an open one could be
    // dropped by the server or get in the way.
    q.finish();
    return any;
}

// The preview over the list's rows. The window is made before the statement runs:
// a database server drops a result still being read when another statement runs.
void previewQuery(db::Connection &c, const TListQuery &Query, const QString &Title, const QString &FileName,
                  const QString &ResName)
{
    TfrmPreviewFR preview(owner());
    // Declared outside the try block because the data source below keeps a pointer to it and the
    // preview reads from it until execute returns.
    db::Rows q;
    try {
        q = c.query(Query.sql(c.dialect()), Query.params());
    } catch (const db::Error &e) {
        // The second run can fail although the check before it succeeded, so the error is caught
        // here as well and the preview is never shown.
        ShowMessageDialog(nullptr, QStringLiteral("Fehler: Druckvorschau"), MsgText(e.message()), QStringLiteral("W"));
        return;
    }
    report::SqlDataSource rows(QStringLiteral("QYPrint"), &q);
    preview.execute(Title, FileName, &rows, ResName);
}

// A grade-collection list: false (said) when it fails or selects nothing.
bool openOrSay(db::Connection &c, const TListQuery &Query, const QString &leer)
{
    // Stays false when the statement throws, so a failed query and an empty one both keep the
    // caller from opening a preview.
    bool any = false;
    try {
        any = hasRows(c, Query);
    } catch (const db::Error &e) {
        ShowPlainMessage(e.message());
    }
    if (!any)
        ShowPlainMessage(leer);
    return any;
}

// Opens a class or grade list's selection; false (said) when it fails or selects nothing.
bool openSelection(db::Connection &c, const TListQuery &query, const std::function<void(const db::Error &)> &onError)
{
    // Only a found row returns true. An empty result gets the common message, while a database
    // error goes to onError, because class lists and grade lists word that case differently; both
    // then end in false.
    try {
        if (hasRows(c, query))
            return true;
        ShowPlainMessage(QStringLiteral("Keine zur Auswahl passenden Daten vorhanden."));
    } catch (const db::Error &e) {
        onError(e);
    }
    return false;
}

// The class of the pupil current in the main window, "*" when it has none.
QString aktuelleKlasse()
{
    // The callback is optional; when it is unset the class is empty and falls through to "*", just
    // as for a pupil without a class.
    const QString klasse = FormularPrintServices().AktuelleKlasse ? FormularPrintServices().AktuelleKlasse() : QString();
    return klasse.isEmpty() ? QStringLiteral("*") : klasse;
}

// The selection a list window starts from: the school's current half-year and that class.
void listenAuswahl(const QString &klasse)
{
    // Only these three fields are reset. Group, gender, title and data field keep the values of
    // the list printed before, so a list that uses them must set them itself. Without gSchule the
    // year is empty and the half-year is 1.
    PrintSelection.Schuljahr = gSchule ? gSchule->Schuljahr : QString();
    PrintSelection.Halbjahr = gSchule ? gSchule->Halbjahr : 1;
    PrintSelection.Klasse = klasse;
}

// Carries year, half-year and class over to the shared gZeugnis object, in addition to
// PrintSelection. Does nothing when that object does not exist.
void setZeugnisAuswahl(const QString &Schuljahr, int Halbjahr, const QString &Klasse)
{
    if (!gZeugnis)
        return;
    // Has to come first: clearing after the assignments would wipe the selection just made.
    gZeugnis->Clear();
    gZeugnis->Schuljahr = Schuljahr;
    gZeugnis->Halbjahr = Halbjahr;
    gZeugnis->Klasse = Klasse;
}

// Ties the wait cursor to a scope. Qt stacks override cursors, so each set needs exactly one
// restore; the destructor provides it on early returns and exceptions too. Copying an instance
// would restore once too often.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Pupil sheets for which PrintZensurenliste presets the earlier report cards. The first two are
// resource names and the last two file names, because a sheet can be requested either way. The
// umlauts make it necessary to read them as UTF-8.
const char *const kVorzeugnisBoegen[] = {"FR3_SchuelerbogenGS34_Gutachtenkonferenz",
                                         "FR3_SchuelerbogenGS34_Schullaufbahnempfehlung",
                                         "Schülerbogen GS 3-4 für Trend-Gutachtenkonferenz.fr3",
                                         "Schülerbogen GS 3-4 zur Schullaufbahnempfehlung.fr3"};

// The titles of the print centre with the list each one prints.
struct TitelListe {
    // Compared as a whole and with case by titelListe, so it must match the title handed to
    // PrintListByTitle letter for letter.
    const char *titel;
    // A plain function pointer: functions without parameters are entered directly, others through
    // a lambda that fixes the arguments. Such a lambda cannot capture anything, or it would no
    // longer convert.
    void (*run)();
};
// Prints the survey form only after the statistics callback has returned true and at least one of
// the four totals has a value.
void sleFormularAnlage5()
{
    // The first test asks whether the callback is set, the second calls it. False from the call
    // ends the print without a message from here.
    if (!FormularPrintServices().SLEStatistik || !FormularPrintServices().SLEStatistik())
        return;
    // A form of nothing but empty counts is not printed: the school is told what is missing.
    bool any = false;
    // When no value function is set, any stays false and the message below appears. Once one total
    // is non-empty, the short circuit skips asking for the others.
    if (TfrmPreviewFR::SLEStatistikValue)
        for (const char *gesamt : {"TR_Gesamt", "EW_Gesamt", "SE_Gesamt", "UG_Gesamt"})
            any = any || !TfrmPreviewFR::SLEStatistikValue(QLatin1String(gesamt), QString()).isEmpty();
    if (!any) {
        ShowMessageDialog(nullptr, QStringLiteral("Keine Daten"),
                          QStringLiteral("Für das Schuljahr %1 sind keine Schulempfehlungen eingetragen (Schüler>Empfehlung). "
                                         "Es wurde nichts gedruckt.")
                              .arg(gSchule ? gSchule->Schuljahr : QString()),
                          QStringLiteral("W"));
        return;
    }
    PrintSLEFormular(QStringLiteral("Erhebungsbogen nach Anlage 5.fr3"));
}
// Prints the report cards of the school's current half-year with an empty class and -1 as the id,
// thus without narrowing the choice here. The print kind is empty for the plain certificate and
// otherwise a word such as "Entwurf".
void zeugnisStapel(const QString &druckart)
{
    PrintZeugnisseStapel(gSchule ? gSchule->Schuljahr : QString(), gSchule ? gSchule->Halbjahr : 1, QString(), -1,
                         druckart);
}
// A new title of the print centre needs an entry here. If it depends on a callback, ListAvailable
// needs a matching branch as well, since it returns true for titles it does not single out.
const TitelListe kTitel[] = {
    {"Textbausteinliste", [] { FormularPrintServices().Textbausteinliste(); }},
    {"Übersicht Schulversäumnisse Schule", PrintFehlzeitenSchule},
    {"Übersicht Schulversäumnisse Klassen", PrintFehlzeitenKlasse},
    {"Liste Schulversäumnisse nach Schülern", [] { PrintFehlzeitenSchueler(-1, QDate(), QDate()); }},
    {"Liste Schulversäumnisse nach Datum", PrintFehlzeitenDatum},
    {"Teilnehmerliste AG/Gruppen/Projekte", [] { PrintTeilnehmerliste(QStringLiteral("AG")); }},
    {"Teilnehmerliste Förderunterricht", [] { PrintTeilnehmerliste(QStringLiteral("FU")); }},
    {"Teilnehmerliste Ganztagsangebote", [] { PrintTeilnehmerliste(QStringLiteral("Ganztagsangebote")); }},
    {"Teilnahme Wahlfächer (WPF, WF, AG)", [] { PrintBelegung(QStringLiteral("Wahlfächer (WPF, WF, AG)")); }},
    {"Teilnahme Religionsunterricht (RE) und Sprachen (HS, FS)",
     [] { PrintBelegung(QStringLiteral("Religionsunterricht (RE) und Sprachen (HS, FS)")); }},
    {"Geburtstagskalender", PrintGeburtstagskalender},
    {"Liste Schulempfehlungen GS", [] { PrintSLEListe(QStringLiteral("Liste Schulempfehlungen GS.fr3"), QString()); }},
    {"Liste Schulempfehlungen GS mit Begründungen",
     [] { PrintSLEListe(QStringLiteral("Liste Schulempfehlungen GS mit Begründungen.fr3"), QString()); }},
    {"Liste Elternwunsch nach Schulen", [] { PrintSLEListe(QStringLiteral("Liste Elternwunsch nach Schulen.fr3"), QString()); }},
    {"Liste Übergang nach Schulen", [] { PrintSLEListe(QStringLiteral("Liste Übergang nach Schulen.fr3"), QString()); }},
    {"Terminplan Elterngespräche zur Schulempfehlung",
     [] { PrintSLEListe(QStringLiteral("Terminplan Elterngespräche zur Schulempfehlung.fr3"), QString()); }},
    {"Erhebungsbogen nach Anlage 5", sleFormularAnlage5},
    {"Zeugniseinträge Fehlzeiten",
     [] { PrintListenvorlage(QString(), QStringLiteral("FR3_Zeugniseintraege_Fehlzeiten"), QStringLiteral("Zensurenliste")); }},
    {"Erfassungsbogen Fehlzeiten Monat (Vordruck)",
     [] { PrintListenvorlage(QString(), QStringLiteral("FR3_Erfassungsbogen_Fehlzeiten_Monat"), QStringLiteral("Klassenliste")); }},
    {"Erfassungsbogen Fehlzeiten Schuljahr (Vordruck)",
     [] { PrintListenvorlage(QString(), QStringLiteral("FR3_Erfassungsbogen_Fehlzeiten_Schuljahr"), QStringLiteral("Klassenliste")); }},
    {"Schülerbogen für Gutachtenkonferenz",
     [] { PrintListenvorlage(QString(), QStringLiteral("FR3_SchuelerbogenGS34_Gutachtenkonferenz"), QStringLiteral("Zensurenliste")); }},
    {"Schülerbogen zur Schullaufbahnempfehlung",
     [] { PrintListenvorlage(QString(), QStringLiteral("FR3_SchuelerbogenGS34_Schullaufbahnempfehlung"), QStringLiteral("Zensurenliste")); }},
    {"Liste Schulempfehlungen nach Klassen",
     [] { PrintSLEListe(QStringLiteral("Liste Schulempfehlungen nach Klassen.fr3"), QString()); }},
    {"Liste Schulempfehlungen nach Schulformen",
     [] { PrintSLEListe(QStringLiteral("Liste Schulempfehlungen nach Schulformen.fr3"), QString()); }},
    {"Gesamtliste - Schüler", [] { PrintSchuelerliste(QString()); }},
    {"Gesamtliste - Schülergruppen", [] { PrintGruppenliste(-1); }},
    {"Gesamtliste - Schüler-Zeugnisse", PrintGesamtlisteSchuelerZeugnisse},
    {"Gesamtliste - Zeugnisse", [] { PrintZeugnisliste(QString(), -1, QString(), -1); }},
    {"Gesamtliste - Dokumentensammlung", [] { PrintAkteneintraege(-1); }},
    {"Schüler - Nicht versetzt", [] { PrintSchuelerlisteNV(QString()); }},
    {"Zeugnis", [] { zeugnisStapel(QString()); }},
    {"Zeugnis (Entwurf)", [] { zeugnisStapel(QStringLiteral("Entwurf")); }},
    {"Zeugnis (Zwischenzeugnis)", [] { zeugnisStapel(QStringLiteral("Zwischenzeugnis")); }},
    {"Zeugnis (Zeugniskopie)", [] { zeugnisStapel(QStringLiteral("Zeugniskopie")); }},
    {"Zeugnis (Zweitausfertigung)", [] { zeugnisStapel(QStringLiteral("Zweitausfertigung")); }},
    {"Zeugnis (Leerformular)", PrintLeerformular},
};

// Null means that the title is not in the table; the callers then go by the file extension in it.
// The table text is decoded as UTF-8, as a Latin-1 reading would split each umlaut into two
// characters and "Übersicht ..." would never match.
const TitelListe *titelListe(const QString &ATitle)
{
    for (const TitelListe &t : kTitel)
        if (ATitle == QString::fromUtf8(t.titel))
            return &t;
    return nullptr;
}

} // namespace

// Tells whether a title can be printed with the callbacks set at present. PrintListByTitle asks it
// before running a table entry, so both have to agree on which title needs which callback.
bool ListAvailable(const QString &ATitle)
{
    const TFormularPrintServices &s = FormularPrintServices();
    if (ATitle == QLatin1String("Textbausteinliste"))
        return bool(s.Textbausteinliste);
    // Must stand before the next test: "Zeugnis (Leerformular)" also starts with "Zeugnis (" and
    // would otherwise be judged by the callback for the batch print.
    if (ATitle.startsWith(QLatin1String("Zeugnis (Leerformular)")))
        return bool(s.Leerformular);
    // The bracket in the prefix keeps other titles that merely begin with "Zeugnis" out, for
    // example "Zeugniseinträge Fehlzeiten", which needs no callback.
    if (ATitle == QLatin1String("Zeugnis") || ATitle.startsWith(QLatin1String("Zeugnis (")))
        return bool(s.ZeugnisseStapel);
    if (ATitle == QLatin1String("Erhebungsbogen nach Anlage 5"))
        return bool(s.SLEStatistik);
    // Follows the order of PrintListByTitle: the table goes first, then ".fr3", then ".wdv". A
    // name containing both extensions is therefore treated as an .fr3 template and does not need
    // the SLEReport callback.
    if (!titelListe(ATitle) && ATitle.toLower().contains(QLatin1String(".wdv")) &&
        !ATitle.toLower().contains(QLatin1String(".fr3")))
        return bool(s.SLEReport);
    // Also the answer for unknown titles; PrintListByTitle reports those to the user when they are
    // chosen.
    return true;
}

// Common way of the simple lists: check for rows, then preview. False means no connection, a
// database error or no rows. True means that the preview step was reached, not that something was
// printed, since previewQuery handles an error of its own run without reporting it back.
bool PrintListPreview(const TListQuery &Query, const QString &Title, const QString &FileName, const QString &ResName)
{
    db::Connection *c = connection();
    if (!c)
        return false;
    try {
        // Checked before the preview window is made, so that an empty list ends in a message
        // instead of an empty page.
        if (!hasRows(*c, Query)) {
            ShowMessageDialog(nullptr, QStringLiteral("Keine Daten"),
                              QStringLiteral("Es sind keine zur Auswahl passenden Daten vorhanden."), QStringLiteral("W"));
            return false;
        }
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler: Druckvorschau"), MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
    previewQuery(*c, Query, Title, FileName, ResName);
    return true;
}

// Entry point of the print centre. The table has priority; only a title not found there is taken
// for a file name and judged by its extension. The second argument has no effect.
void PrintListByTitle(const QString &ATitle, bool)
{
    // Lets waiting events such as repaints be handled before a dialog or a longer query holds up
    // the caller.
    QCoreApplication::processEvents();
    if (const TitelListe *t = titelListe(ATitle)) {
        // A known title whose callback is unset ends here silently instead of calling an empty
        // function.
        if (!ListAvailable(ATitle))
            return;
        t->run();
        return;
    }
    const QString lower = ATitle.toLower();
    // Resource name and kind stay empty, so PrintListenvorlage has to find the file in its folders
    // and derives the kind of list from the folder.
    if (lower.contains(QLatin1String(".fr3"))) {
        PrintListenvorlage(ATitle, QString(), QString());
    } else if (lower.contains(QLatin1String(".wdv"))) {
        PrintSLEReport(ATitle);
    } else {
        ShowPlainMessage(QStringLiteral("Das ausgewählte Formular ist in der installierten Formularsammlung nicht "
                                        "enthalten.\nFragen Sie bei ") +
                         QString::fromLatin1(kvversion::Maker) + QStringLiteral(" (support@zelbo-software.example) nach."));
    }
}

void PrintSchuelerliste(const QString &Klasse)
{
    PrintListPreview(SqlSchuelerliste(Klasse), kFormular, QString(), QStringLiteral("FR3_Schuelerliste"));
}

void PrintSchuelerlisteNV(const QString &Klasse)
{
    PrintListPreview(SqlSchuelerlisteNV(Klasse), kFormular, QString(), QStringLiteral("FR3_Schuelerliste_NV"));
}

// The print centre calls this with an empty year and class and -1 for half-year and SID to get the
// complete list. The arguments go to the statement only; PrintSelection is left unchanged.
void PrintZeugnisliste(const QString &Schuljahr, int Halbjahr, const QString &Klasse, int SID)
{
    PrintListPreview(SqlZeugnisliste(Schuljahr, Halbjahr, Klasse, SID), kFormular, QString(),
                     QStringLiteral("FR3_Zeugnisliste"));
}

void PrintGesamtlisteSchuelerZeugnisse()
{
    PrintListPreview(SqlGesamtlisteSchuelerZeugnisse(), kFormular, QString(),
                     QStringLiteral("FR3_GesamtlisteSchuelerZeugnisse"));
}

void PrintAkteneintraege(int PID)
{
    // Its header names the list itself; a subtitle left by the list printed before would mislabel it.
    PrintSelection.Titel.clear();
    // A negative PID, as passed by the print centre, takes the template for the general list;
    // otherwise the one for a single pupil is used. The statement gets the same PID, so both have
    // to follow the same convention.
    PrintListPreview(SqlAkteneintraege(PID), kFormular, QString(),
                     PID < 0 ? QStringLiteral("FR3_Liste_Akteneintraege") : QStringLiteral("FR3_Liste_AkteneintraegeSchueler"));
}

void PrintFaecherliste()
{
    // Set before the preview opens, because the title is shared and would otherwise still be that
    // of the list printed before.
    PrintSelection.Titel = QStringLiteral("Fächer / Datenfelder");
    PrintListPreview(SqlFaecherliste(), kFormular, QString(), QStringLiteral("FR3_Faecherliste"));
}

void PrintKarteikarte(int PID)
{
    PrintSelection.Titel = QStringLiteral("Karteikarte");
    PrintListPreview(SqlKarteikarte(PID), kFormular, QString(), QStringLiteral("FR3_Karteikarte"));
}

void PrintGruppenliste(int GID)
{
    // A negative GID stands for the list of groups and gives the plural title; the print centre
    // passes -1.
    PrintSelection.Titel = GID < 0 ? QStringLiteral("Gruppen") : QStringLiteral("Gruppe");
    PrintListPreview(SqlGruppenliste(GID), kFormular, QString(), QStringLiteral("FR3_Gruppenliste"));
}

void PrintZensurenlisteEinzelfach(const QString &Schuljahr, int Halbjahr, const QString &Klasse,
                                  const QString &Datenfeld)
{
    // The template depends on the converted field name, not on the argument: a name containing
    // "Text_" gets the text layout, any other the grade layout.
    const QString feld = EinzelfachFeldname(Datenfeld);
    const QString res = feld.contains(QLatin1String("Text_")) ? QStringLiteral("FR3_ZensurenlisteEinzelfachText")
                                                              : QStringLiteral("FR3_ZensurenlisteEinzelfachNoten");
    PrintSelection.Schuljahr = Schuljahr;
    PrintSelection.Halbjahr = Halbjahr;
    PrintSelection.Klasse = Klasse;
    // The converted name is stored, and this together with the selection in gZeugnis has to happen
    // before the preview opens.
    PrintSelection.Datenfeld = feld;
    setZeugnisAuswahl(Schuljahr, Halbjahr, Klasse);
    WaitCursor wait;
    PrintListPreview(SqlZensurenlisteEinzelfach(Schuljahr, Halbjahr, Klasse), kFormular, QString(), res);
}

void PrintNotensammlungLehrer(int SJ, int HJ, const QString &LehrerKZ, const QString &ResName, int Sort)
{
    // For a database "Schule" and the teacher "MEI" the title becomes "Notensammlung - Zeugnis
    // [Schule]  MEI". An empty teacher code leaves out the last part, and without gProg the
    // brackets are empty.
    PrintSelection.Titel = QStringLiteral("Notensammlung - Zeugnis  [") + (gProg ? gProg->FDataBase : QString()) +
                           QStringLiteral("]");
    if (!LehrerKZ.isEmpty())
        PrintSelection.Titel += QStringLiteral("  ") + LehrerKZ;
    // The list covers every school year: the empty message names only the teacher.
    Q_UNUSED(SJ);
    Q_UNUSED(HJ);
    db::Connection *c = connection();
    const TListQuery query = SqlNotensammlungLehrer(LehrerKZ, Sort);
    // The connection is tested first because openOrSay takes a reference. Without a connection the
    // function ends silently; in the other cases openOrSay has already informed the user.
    if (!c || !openOrSay(*c, query,
                   QStringLiteral("Für das Lehrer-Namenskürzel \"") + LehrerKZ +
                       QStringLiteral("\" sind noch keine Einträge in der Notensammlung vorhanden. Tragen Sie zunächst "
                                      "Zensuren oder Textbeurteilungen ein.")))
        return;
    previewQuery(*c, query, kFormular, QString(), ResName);
}

namespace {
// Sets title and data field for the two grade collection lists below. Half-year 2 and school year
// 2023/24 give "Notensammlung - Zeugnis 2. HJ 2023/24", to which class and group are joined with "
// - ".
void notensammlungTitel(int HJ, const QString &Fach, const QString &Klasse, const QString &Gruppe)
{
    PrintSelection.Datenfeld = Fach;
    // "<Alle>" in any spelling of upper and lower case means no restriction and is left out of the
    // title. The statement still receives the original text from the callers.
    const QString klasse = Klasse.toUpper() == QLatin1String("<ALLE>") ? QString() : Klasse;
    const QString gruppe = Gruppe.toUpper() == QLatin1String("<ALLE>") ? QString() : Gruppe;
    QString titel = QStringLiteral("Notensammlung - Zeugnis ") + QString::number(HJ) + QStringLiteral(". HJ ") +
                    (gSchule ? gSchule->Schuljahr : QString());
    titel = JoinNonEmpty(titel, klasse, QStringLiteral(" - "));
    PrintSelection.Titel = JoinNonEmpty(titel, gruppe, QStringLiteral(" - "));
}
const QString kNotensammlungLeer =
    QStringLiteral("Für die Auswahl Klasse und Fach sind keine passenden Einträge in der Notensammlung vorhanden.");
} // namespace

void PrintNotensammlungSchueler(int SJ, int HJ, const QString &Fach, int SID, const QString &Klasse,
                                const QString &Gruppe, const QString &ResName, int Sort)
{
    // Done before the query, so title and data field are changed even when no preview follows.
    notensammlungTitel(HJ, Fach, Klasse, Gruppe);
    db::Connection *c = connection();
    const TListQuery query = SqlNotensammlungSchueler(SJ, HJ, Fach, SID, Klasse, Gruppe, Sort);
    if (c && openOrSay(*c, query, kNotensammlungLeer))
        previewQuery(*c, query, kFormular, QString(), ResName);
}

void PrintNotensammlungEinzelfach(int SJ, int HJ, const QString &Fach, const QString &Klasse, const QString &Gruppe,
                                  const QString &ResName, int Sort)
{
    notensammlungTitel(HJ, Fach, Klasse, Gruppe);
    db::Connection *c = connection();
    // Same course as for the pupil list, but the statement takes no pupil id.
    const TListQuery query = SqlNotensammlungEinzelfach(SJ, HJ, Fach, Klasse, Gruppe, Sort);
    if (c && openOrSay(*c, query, kNotensammlungLeer))
        previewQuery(*c, query, kFormular, QString(), ResName);
}

// Only passes the request on; when the callback is unset nothing happens and nothing is said, so a
// caller that wants to offer the print should ask ListAvailable first.
void PrintZeugnisseStapel(const QString &Schuljahr, int Halbjahr, const QString &Klasse, int AZID,
                          const QString &PrintTyp)
{
    if (FormularPrintServices().ZeugnisseStapel)
        FormularPrintServices().ZeugnisseStapel(Schuljahr, Halbjahr, Klasse, AZID, PrintTyp);
}

void PrintLeerformular()
{
    // Tested before the message, which announces a following step that would not come without the
    // callback.
    if (!FormularPrintServices().Leerformular)
        return;
    ShowMessageDialog(nullptr, QStringLiteral("Leerformular drucken"),
                      QStringLiteral("Im folgenden Schritt können Sie ein beliebiges Zeugnisformular aus der "
                                     "Formularsammlung auswählen und als Leerformular ausdrucken.<br><br>Hinweis:<br>Das "
                                     "Formular lässt sich bearbeiten.<br>Vor dem Druck können Sie direkt in der "
                                     "Druckvorschau Änderungen oder zusätzliche Eintragungen vornehmen."),
                      QStringLiteral("I"));
    FormularPrintServices().Leerformular();
}

// Previews a form that is not filled from list rows: no data source is handed over. The file is
// checked first so that a missing template is reported by its name.
void PrintSLEFormular(const QString &FileName)
{
    const QString path = sleDatei(FileName);
    if (!QFileInfo(path).isFile()) {
        ShowMessageDialog(nullptr, QStringLiteral("Formular nicht gefunden"), MsgText(FileName), QStringLiteral("W"));
        return;
    }
    TfrmPreviewFR preview(owner());
    preview.execute(kFormular, path, nullptr, QString());
}

void PrintSLEReport(const QString &FileName)
{
    if (!FormularPrintServices().SLEReport)
        return;
    // An empty name is permitted: it skips the file check and reaches the callback as an empty
    // path. A given name must exist in the recommendation folder.
    const QString path = FileName.isEmpty() ? QString() : sleDatei(FileName);
    if (!path.isEmpty() && !QFileInfo(path).isFile()) {
        ShowMessageDialog(nullptr, QStringLiteral("Formular nicht gefunden"), MsgText(FileName), QStringLiteral("W"));
        return;
    }
    FormularPrintServices().SLEReport(path);
}

// ---------------------------------------------------------------- class and grade lists

void PrintListenvorlage(const QString &FileName, const QString &ResName, const QString &Kind)
{
    // Finds the template and decides whether the class list or the grade list dialog belongs to
    // it. With a resource name alone the search is skipped and Kind decides, an empty one counting
    // as "Klassenliste". With a file name the folder where it is found overrides Kind.
    QString kind = Kind.isEmpty() ? QStringLiteral("Klassenliste") : Kind;
    QString path;
    if (!FileName.isEmpty()) {
        const QString dir = templateDir();
        const QString land = gSchule ? gSchule->bundesland : QString();
        // The order is the precedence: a template in the database folder wins over one of the same
        // name in the template folders. The second text of each pair is the kind of list the
        // folder stands for.
        const std::pair<QString, QString> ordner[] = {
            {dmData ? dmData->GetDBDir() : QString(), QStringLiteral("Zensurenliste")},
            {dir + QStringLiteral("Zeugnis ") + land, QStringLiteral("Zensurenliste")},
            {dir + QStringLiteral("Klassenlisten"), QStringLiteral("Klassenliste")},
            {dir + QStringLiteral("Schullaufbahnempfehlung"), QStringLiteral("Klassenliste")},
        };
        bool found = false;
        for (const auto &[folder, art] : ordner) {
            path = QDir(folder).filePath(FileName);
            // An empty folder is passed over, since QDir would take it for the working directory
            // and could find an unrelated file there.
            if (!folder.isEmpty() && QFileInfo(path).isFile()) {
                kind = art;
                found = true;
                break;
            }
        }
        if (!found)
            kind = QStringLiteral("Klassenliste");
    }
    // A resource name makes the file unnecessary. Without one, a file not found in the folders
    // ends here, before a dialog asks for options in vain.
    if (ResName.isEmpty() && !QFileInfo(path).isFile()) {
        ShowMessageDialog(nullptr, QStringLiteral("Formular nicht gefunden"), MsgText(FileName), QStringLiteral("W"));
        return;
    }
    // The kind is compared exactly; a value other than these two prints nothing.
    if (kind == QLatin1String("Klassenliste"))
        PrintKlassenliste(path, ResName);
    else if (kind == QLatin1String("Zensurenliste"))
        PrintZensurenliste(path, ResName);
}

// Offers the current class in the dialog and prints the class list for what was chosen there.
// Because the selection is preset before the dialog opens, cancelling leaves PrintSelection at the
// school's current half-year and class.
void PrintKlassenliste(const QString &FileName, const QString &ResName)
{
    listenAuswahl(aktuelleKlasse());
    const QString titel = FormularTitel(FileName, ResName);
    TfrmKlassenlisteAuswahl dialog(owner());
    if (!dialog.Execute(titel, PrintSelection.Klasse))
        return;
    PrintSelection.Klasse = dialog.Klasse;
    PrintSelection.Gruppe = dialog.Gruppe;
    // The position in the combo box is itself the sort code given to the statement, so reordering
    // its entries changes the meaning of the code.
    const int sort = dialog.cbSort->currentIndex();
    db::Connection *c = connection();
    if (!c)
        return;
    // This entry is no class name and must not reach the statement. The preview handles all
    // classes itself, receiving group and gender through its fields; the check for rows is not
    // made here. The text has to equal the entry of the dialog.
    if (dialog.Klasse == QLatin1String("<Alle Klassen getrennt>")) {
        TfrmPreviewFR preview(owner());
        preview.AlleKlassenGruppe = dialog.Gruppe;
        preview.AlleKlassenGeschlecht = dialog.Geschlecht;
        preview.executeListeAlleKlassen(kFormular, FileName, ResName, sort, QStringLiteral("Klassenliste"));
        return;
    }
    const TListQuery query = SqlKlassenliste(dialog.Klasse, dialog.Gruppe, dialog.Geschlecht, sort);
    if (openSelection(*c, query, [](const db::Error &e) {
            ShowPlainMessage(QStringLiteral("Datenfehler beim Erstellen der Klassenliste\n") + e.message());
        }))
        previewQuery(*c, query, kFormular, FileName, ResName);
}

// Like PrintKlassenliste, but with year and half-year in the selection, optional earlier report
// cards, and gZeugnis set to the same choice.
void PrintZensurenliste(const QString &FileName, const QString &ResName)
{
    listenAuswahl(aktuelleKlasse());
    const QString titel = FormularTitel(FileName, ResName);
    TfrmZensurenlisteAuswahl dialog(owner());
    // FileName can be a full path, while the table holds bare file names, so the folder is cut off
    // for the comparison.
    const QString datei = QFileInfo(FileName).fileName();
    for (const char *bogen : kVorzeugnisBoegen) {
        if (ResName == QString::fromUtf8(bogen) || (!datei.isEmpty() && datei == QString::fromUtf8(bogen))) {
            // Preset before Execute, so the dialog opens with these values and the user can still
            // change them; they are read back only afterwards.
            dialog.cbZensurenlisteAlleHalbjahre->setChecked(true);
            dialog.cbVorzeugnisseAbStufe->setCurrentIndex(3);
            dialog.cbVorzeugnisseAbStufe->setEnabled(true);
        }
    }
    if (!dialog.Execute(titel, PrintSelection.Schuljahr, PrintSelection.Halbjahr, PrintSelection.Klasse))
        return;
    PrintSelection.Schuljahr = dialog.Schuljahr;
    PrintSelection.Halbjahr = dialog.Halbjahr;
    PrintSelection.Klasse = dialog.Klasse;
    const int abStufe = dialog.cbVorzeugnisseAbStufe->currentIndex();
    const int sort = dialog.cbSort->currentIndex();
    const bool vorzeugnisse = dialog.cbZensurenlisteAlleHalbjahre->isChecked();
    // Precedes both ways of printing below, so that the preview of all classes and that of a
    // single one find the same selection in gZeugnis.
    setZeugnisAuswahl(dialog.Schuljahr, dialog.Halbjahr, dialog.Klasse);
    // Created only after the dialog is closed, and taken back on each of the returns that follow.
    WaitCursor wait;
    if (dialog.Klasse == QLatin1String("<Alle Klassen getrennt>")) {
        TfrmPreviewFR preview(owner());
        preview.executeListeAlleKlassen(kFormular, FileName, ResName, sort, QStringLiteral("Zensurenliste"));
        return;
    }
    db::Connection *c = connection();
    if (!c)
        return;
    const TListQuery query = SqlZensurenliste(dialog.Schuljahr, dialog.Halbjahr, dialog.Klasse, vorzeugnisse, abStufe, sort);
    // The error itself is not shown: the user gets a fixed text that leads to the repair function,
    // unlike the class list, which shows the database message.
    if (!openSelection(*c, query, [](const db::Error &) {
            ShowMessageDialog(nullptr, QStringLiteral("Datenfehler (ZL 500)"),
                              QStringLiteral("Die Datenbankdateien sind beschädigt und konnten nicht richtig eingelesen "
                                             "werden.<br><br>Bitte führen Sie die im Programm eingebaute "
                                             "Datenbank-Reparaturfunktion <b>\"Datei>Datensicherung>Reparieren\"</b> aus<br>und "
                                             "versuchen Sie es anschließend erneut.<br><br>Kontrollieren Sie, ob die "
                                             "einzelnen Zeugnisse im Zeugnisfenster richtig angezeigt werden."),
                              QStringLiteral("W"));
        }))
        return;
    previewQuery(*c, query, kFormular, FileName, ResName);
}

// ---------------------------------------------------------------- lists with options

namespace {
// The period of the absence lists as the templates print it.
void fehlzeitenTitel(const QDate &von, const QDate &bis)
{
    // Day and month are printed without leading zeros: 1 August 2023 to 31 January 2024 gives
    // "Zeitraum:  1.8.2023 - 31.1.2024".
    PrintSelection.Titel = QStringLiteral("Zeitraum:  ") + von.toString(QStringLiteral("d.M.yyyy")) +
                           QStringLiteral(" - ") + bis.toString(QStringLiteral("d.M.yyyy"));
}
} // namespace

void PrintFehlzeitenSchule()
{
    TfrmPrintFehlzeiten dialog(owner());
    // The statement for the whole school takes only the period, so the choices for class and
    // marked pupils are locked and the check box is hidden before the dialog appears.
    dialog.rbKlasse->setEnabled(false);
    dialog.rbMark->setEnabled(false);
    dialog.cbMW->hide();
    if (!dialog.Execute(QStringLiteral("Schulversäumnisse Schule"), QString()))
        return;
    fehlzeitenTitel(dialog.DatumVon(), dialog.DatumBis());
    PrintListPreview(SqlFehlzeitenSchule(dialog.DatumVon(), dialog.DatumBis()), kFormular, QString(),
                     QStringLiteral("FR3_Fehlzeiten_Schule"));
}

void PrintFehlzeitenKlasse()
{
    TfrmPrintFehlzeiten dialog(owner());
    if (!dialog.Execute(QStringLiteral("Schulversäumnisse Klasse"), QString()))
        return;
    // Stored only after the dialog was confirmed; a cancelled one leaves the class of the earlier
    // list in place.
    PrintSelection.Klasse = dialog.Klasse;
    fehlzeitenTitel(dialog.DatumVon(), dialog.DatumBis());
    PrintListPreview(SqlFehlzeitenKlasse(dialog.DatumVon(), dialog.DatumBis(), dialog.Klasse, dialog.cbMW->isChecked()),
                     kFormular, QString(), QStringLiteral("FR3_Fehlzeiten_Klasse"));
}

// Works in two ways: a negative SID asks for class and period in the dialog, while a given pupil
// is printed at once for the period passed in.
void PrintFehlzeitenSchueler(int SID, const QDate &Von, const QDate &Bis)
{
    // Copies, because the dialog may replace them. The print centre passes invalid dates together
    // with SID -1; they are overwritten before they are used.
    QDate von = Von, bis = Bis;
    bool mw = false;
    if (SID < 0) {
        PrintSelection.Klasse = aktuelleKlasse();
        TfrmPrintFehlzeiten dialog(owner());
        if (!dialog.Execute(QStringLiteral("Schulversäumnisse Liste"), PrintSelection.Klasse))
            return;
        PrintSelection.Klasse = dialog.Klasse;
        mw = dialog.cbMW->isChecked();
        von = dialog.DatumVon();
        bis = dialog.DatumBis();
    } else {
        // The statement below takes its class from PrintSelection, so one left by an earlier list
        // would otherwise be passed along with the pupil.
        PrintSelection.Klasse.clear();
    }
    fehlzeitenTitel(von, bis);
    PrintListPreview(SqlFehlzeitenSchueler(von, bis, PrintSelection.Klasse, SID, mw), kFormular, QString(),
                     QStringLiteral("FR3_Fehlzeiten_Schueler"));
}

void PrintFehlzeitenDatum()
{
    // Serves as the proposal in the dialog and is replaced by the class chosen there. It is set
    // before the dialog, so it also remains after cancelling.
    PrintSelection.Klasse = aktuelleKlasse();
    TfrmPrintFehlzeiten dialog(owner());
    if (!dialog.Execute(QStringLiteral("Schulversäumnisse Liste"), PrintSelection.Klasse))
        return;
    PrintSelection.Klasse = dialog.Klasse;
    fehlzeitenTitel(dialog.DatumVon(), dialog.DatumBis());
    PrintListPreview(SqlFehlzeitenDatum(dialog.DatumVon(), dialog.DatumBis(), dialog.Klasse, dialog.cbMW->isChecked()),
                     kFormular, QString(), QStringLiteral("FR3_Fehlzeiten_Datum"));
}

void PrintBelegung(const QString &Title)
{
    TfrmPrintTeilnehmerlisteWFRESprachen dialog(owner());
    // The result is kept and tested only after class and gender have been stored, so these two are
    // taken over even when the dialog is cancelled.
    const bool ok = dialog.Execute(Title);
    PrintSelection.Klasse = dialog.cbKlassen->currentText();
    PrintSelection.Geschlecht = dialog.cbGeschlecht->currentText();
    if (!ok)
        return;
    PrintSelection.Titel = Title;
    // The title also selects the template: only the exact text "Wahlfächer (WPF, WF, AG)" takes
    // the one for electives, everything else the one for religion and languages. The entries in
    // kTitel must therefore pass precisely this text.
    PrintListPreview(SqlBelegung(PrintSelection.Klasse, PrintSelection.Geschlecht), kFormular, QString(),
                     Title == QStringLiteral("Wahlfächer (WPF, WF, AG)") ? QStringLiteral("FR3_Belegung_Wahlfaecher")
                                                                         : QStringLiteral("FR3_Belegung_REundSprachen"));
}

// Kind has two uses: here it selects window title and group code for the dialog, and later it goes
// to the statement unchanged. "Ganztagsangebote", for instance, gives the dialog "GTA" but stays
// the full word for the statement. An unknown kind prints nothing.
void PrintTeilnehmerliste(const QString &Kind)
{
    QString titel, gruppe;
    if (Kind == QLatin1String("AG")) {
        titel = QStringLiteral("Teilnehmer AG/Gruppe/Projekt");
        gruppe = QStringLiteral("AG");
    } else if (Kind == QLatin1String("FU")) {
        titel = QStringLiteral("Teilnehmer Förderunterricht");
        gruppe = QStringLiteral("FU");
    } else if (Kind == QLatin1String("Ganztagsangebote")) {
        titel = QStringLiteral("Teilnehmer Ganztagsangebote");
        gruppe = QStringLiteral("GTA");
    } else {
        return;
    }
    TfrmTeilnehmerAuswahl dialog(owner());
    const QString auswahl = dialog.Execute(titel, gruppe);
    if (auswahl.isEmpty())
        return;
    const QString res = dialog.cbAnschrift->isChecked() ? QStringLiteral("FR3_Teilnehmerliste_Gruppen_Anschrift")
                                                        : QStringLiteral("FR3_Teilnehmerliste_Gruppen");
    PrintSelection.Klasse = dialog.cbKlassen->currentText();
    PrintSelection.Geschlecht = dialog.cbGeschlecht->currentText();
    // The choice has the form code=label and is split at the first "=", so further ones stay in
    // the label. "12=Chor" gives the code "12", the label "Chor" and the title "Teilnehmer Chor
    // (12)". Without "=" the whole text is the code and the label is empty.
    const int eq = auswahl.indexOf(QLatin1Char('='));
    const QString code = (eq >= 0 ? auswahl.left(eq) : auswahl).trimmed();
    const QString label = eq >= 0 ? auswahl.mid(eq + 1) : QString();
    // A choice such as "=Chor" has no code to select by. Class and gender are already stored at
    // this point, but the title is not yet changed.
    if (code.isEmpty())
        return;
    PrintSelection.Titel = QStringLiteral("Teilnehmer ") + label + QStringLiteral("  (") + code + QStringLiteral(")");
    PrintListPreview(SqlTeilnehmerliste(Kind, code, PrintSelection.Klasse, PrintSelection.Geschlecht), kFormular,
                     QString(), res);
}

void PrintGeburtstagskalender()
{
    // Needed here although PrintListPreview tests the connection again: the statement is built for
    // the dialect of this connection, which is dereferenced below.
    db::Connection *c = connection();
    if (!c)
        return;
    TfrmPrintGeburtstagskalender dialog(owner());
    // A cancelled calendar leaves the selection of earlier lists as it was.
    if (!dialog.Execute())
        return;
    PrintSelection.Jahr = dialog.Jahr;
    PrintSelection.Klasse = dialog.Klasse;
    PrintListPreview(SqlGeburtstagskalender(c->dialect(), dialog.Jahr, dialog.Klasse), kFormular, QString(),
                     QStringLiteral("FR3_Geburtstagskalender"));
}

void PrintSLEListe(const QString &FileName, const QString &ResName)
{
    const QString path = sleDatei(FileName);
    // The file must be there before the dialog opens, since both the statement and the preview
    // depend on it.
    if (!QFileInfo(path).isFile()) {
        ShowMessageDialog(nullptr, QStringLiteral("Formular nicht gefunden"), MsgText(FileName), QStringLiteral("W"));
        return;
    }
    // Starts with an empty class instead of the current pupil's; year and class are replaced by
    // those of the dialog once it is confirmed.
    listenAuswahl(QString());
    TfrmSLEListenPrint dialog(owner());
    if (!dialog.Execute(FileName, QString()))
        return;
    PrintSelection.Klasse = dialog.Klasse;
    PrintSelection.Schuljahr = dialog.cbSchuljahr->currentText();
    // The path goes to the statement as well as to the preview, because what is selected depends
    // on the template. A renamed template file can therefore change the rows, not just the layout.
    PrintListPreview(SqlSLEListe(path, PrintSelection.Schuljahr, dialog.Klasse, dialog.Geschlecht, dialog.cbMW->isChecked()),
                     kFormular, path, ResName);
}
