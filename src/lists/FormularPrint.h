#pragma once
// The list functions of the program. Each builds the statement of its list (a
// pure function below, so that the rows a list prints can be checked on every
// engine), sets what its template prints of the selection (PrintSelection),
// asks its options where the list has a selection dialog, and opens the list
// preview on a built-in template or a template file.

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// The statement of one list: its lines and the values it may name. Only the
// values the text names are bound.
struct TListQuery {
    QStringList lines;
    db::Params values;
    TListQuery &operator<<(const QString &line)
    {
        lines << line;
        return *this;
    }
    QString sql() const { return lines.join(QLatin1Char('\n')); }
    // The statement as it runs: names in its ORDER BY line sort in German
    // order (umlauts beside their base letters) whatever the engine's default;
    // output names (aliases) stay as they are, the server sorts only columns by a collation.
    QString sql(const db::Dialect &dialect) const;
    db::Params params() const;
};

// ---- the statements
TListQuery SqlSchuelerliste(const QString &Klasse);
TListQuery SqlSchuelerlisteNV(const QString &Klasse);
TListQuery SqlZeugnisliste(const QString &Schuljahr, int Halbjahr, const QString &Klasse, int SID);
TListQuery SqlGesamtlisteSchuelerZeugnisse();
TListQuery SqlAkteneintraege(int PID);
TListQuery SqlFaecherliste();
TListQuery SqlKarteikarte(int PID);
TListQuery SqlGruppenliste(int GID);
// The report-card field of a column key of the grade table ("N-DE" gives "Note_DE").
QString EinzelfachFeldname(const QString &Datenfeld);
TListQuery SqlZensurenlisteEinzelfach(const QString &Schuljahr, int Halbjahr, const QString &Klasse);
TListQuery SqlNotensammlungLehrer(const QString &LehrerKZ, int Sort);
TListQuery SqlNotensammlungSchueler(int SJ, int HJ, const QString &Fach, int SID, const QString &Klasse,
                                    const QString &Gruppe, int Sort);
TListQuery SqlNotensammlungEinzelfach(int SJ, int HJ, const QString &Fach, const QString &Klasse,
                                      const QString &Gruppe, int Sort);
// Geschlecht "W", "M" or empty.
TListQuery SqlKlassenliste(const QString &Klasse, const QString &Gruppe, const QString &Geschlecht, int Sort);
// ABStufe: the lowest grade level of the earlier report cards (0: all), with Vorzeugnisse only.
TListQuery SqlZensurenliste(const QString &Schuljahr, int Halbjahr, const QString &Klasse, bool Vorzeugnisse,
                            int ABStufe, int Sort);
TListQuery SqlFehlzeitenSchule(const QDate &Von, const QDate &Bis);
TListQuery SqlFehlzeitenKlasse(const QDate &Von, const QDate &Bis, const QString &Klasse, bool MW);
TListQuery SqlFehlzeitenSchueler(const QDate &Von, const QDate &Bis, const QString &Klasse, int SID, bool MW);
TListQuery SqlFehlzeitenDatum(const QDate &Von, const QDate &Bis, const QString &Klasse, bool MW);
// Geschlecht: the text of the sex box ("<Alle>", "Nur Mädchen", "Nur Jungen").
TListQuery SqlBelegung(const QString &Klasse, const QString &Geschlecht);
// Kind: "AG", "FU" or "Ganztagsangebote"; an empty query for any other column.
TListQuery SqlTeilnehmerliste(const QString &Kind, const QString &Code, const QString &Klasse,
                              const QString &Geschlecht);
TListQuery SqlGeburtstagskalender(const db::Dialect &d, int Jahr, const QString &Klasse);
TListQuery SqlSLEListe(const QString &FileName, const QString &Schuljahr, const QString &Klasse,
                       const QString &Geschlecht, bool MW);

// The pupils a class-list selection prints ("<Alle Klassen getrennt>" counts as "<Alle>").
int CountSchuelerAuswahl(db::Connection &c, const QString &Klasse, const QString &Gruppe, const QString &Geschlecht);
// The sort of the user setting IndexSchueler as an item of the sort boxes.
int SortIndexFromSetting(const QString &IndexSchueler);
// "W" for "Nur Mädchen", "M" for "Nur Jungen", empty otherwise.
QString GeschlechtKZ(const QString &Auswahl);
// The title a template shows in its selection dialog: the file name without
// folder, or the resource name without "FR3_", with blanks for "_".
QString FormularTitel(const QString &FileName, const QString &ResName);

// ---- the lists
// Opens the query and previews it; false when there was nothing to show.
bool PrintListPreview(const TListQuery &Query, const QString &Title, const QString &FileName,
                      const QString &ResName);
void PrintListByTitle(const QString &ATitle, bool AFlag);

void PrintSchuelerliste(const QString &Klasse);
void PrintSchuelerlisteNV(const QString &Klasse);
void PrintZeugnisliste(const QString &Schuljahr, int Halbjahr, const QString &Klasse, int SID);
void PrintGesamtlisteSchuelerZeugnisse();
void PrintAkteneintraege(int PID);
void PrintFaecherliste();
void PrintKarteikarte(int PID);
void PrintGruppenliste(int GID);
void PrintZensurenlisteEinzelfach(const QString &Schuljahr, int Halbjahr, const QString &Klasse,
                                  const QString &Datenfeld);
void PrintNotensammlungLehrer(int SJ, int HJ, const QString &LehrerKZ, const QString &ResName, int Sort);
void PrintNotensammlungSchueler(int SJ, int HJ, const QString &Fach, int SID, const QString &Klasse,
                                const QString &Gruppe, const QString &ResName, int Sort);
void PrintNotensammlungEinzelfach(int SJ, int HJ, const QString &Fach, const QString &Klasse, const QString &Gruppe,
                                  const QString &ResName, int Sort);
void PrintZeugnisseStapel(const QString &Schuljahr, int Halbjahr, const QString &Klasse, int AZID,
                          const QString &PrintTyp);
void PrintLeerformular();
void PrintSLEFormular(const QString &FileName);
void PrintSLEReport(const QString &FileName);

// Kind "Klassenliste" or "Zensurenliste" (empty: class list).
void PrintListenvorlage(const QString &FileName, const QString &ResName, const QString &Kind);
void PrintKlassenliste(const QString &FileName, const QString &ResName);
void PrintZensurenliste(const QString &FileName, const QString &ResName);

void PrintFehlzeitenSchule();
void PrintFehlzeitenKlasse();
void PrintFehlzeitenSchueler(int SID, const QDate &Von, const QDate &Bis);
void PrintFehlzeitenDatum();
void PrintBelegung(const QString &Title);
void PrintTeilnehmerliste(const QString &Kind);
void PrintGeburtstagskalender();
void PrintSLEListe(const QString &FileName, const QString &ResName);

// Windows of other parts and facts of the main window the lists need; set at
// start-up. An unset one leaves its list out (the print centre disables it).
struct TFormularPrintServices {
    // The class the main window shows ("" when none): a list opens on it.
    std::function<QString()> AktuelleKlasse;
    // The report-card print dialog.
    std::function<void(const QString &Schuljahr, int Halbjahr, const QString &Klasse, int AZID,
                       const QString &PrintTyp)>
        ZeugnisseStapel;
    // The empty report-card form: choose a template and preview it for editing.
    std::function<void()> Leerformular;
    // The list of text modules.
    std::function<void()> Textbausteinliste;
    // The serial-document window on a template (mode 0: with pupil navigation).
    std::function<void(const QString &FileName)> SLEReport;
    // The recommendation statistics of the current school year, computed before the
    // form prints; false (said) when they could not be computed: nothing prints then.
    std::function<bool()> SLEStatistik;
};
TFormularPrintServices &FormularPrintServices();
// Whether the list behind a print-centre title can run now (its window exists).
bool ListAvailable(const QString &ATitle);
