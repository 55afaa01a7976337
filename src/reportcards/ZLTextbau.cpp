/*
 * Keeps the text modules of the report cards in the table Textbausteine and turns a module code
 * into finished text. A code is looked up in the current collection, several codes are joined, and
 * the placeholders are then filled from the global pupil and school objects. Editing goes through
 * one shared work record, ABaustein: it is loaded or filled first, changed by a dialog and then
 * saved, and the values as loaded are kept to notice changes made elsewhere. Imports use the same
 * writing path, with an optional index in memory in place of a query per module. Deleting takes
 * two steps, reading the affected IDs for the question and then deleting with those IDs.
 * ZLTextbauInit makes the global store and ZLTextbauFinalize removes it.
 */
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauMarkierung.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLTextbauMuster.h"
#include "reportcards/fBereichRename.h"
#include "reportcards/fTBEditEx.h"
#include "reportcards/fTBImportTabelle.h"
#include "reportcards/fTBPreviewFR.h"
#include "reportcards/fTBTabelle.h"
#include "reportcards/fTBNummer.h"
#include "reportcards/fTBSelect.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextDocumentFragment>
#include <QVariant>

#include <map>
#include <optional>
#include <set>
#include <QTextBlock>
#include <QTextCursor>

// Owned by ZLTextbauInit and ZLTextbauFinalize; null before and after, so the free functions below
// test it.
TZLTextbausteine *gTextbausteine = nullptr;

namespace {

// Upper limit for the list of recently used modules, enforced when a text is added.
constexpr int kLetzteBausteineMax = 20;

QString T(const char *s)
{
    return QString::fromUtf8(s);
}

// What an unset date or number gives in a text: nothing.
QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
QString yearText(const QDate &d)
{
    return d.isValid() ? QString::number(d.year()) : QString();
}
QString numberText(int n)
{
    return n != 0 ? QString::number(n) : QString();
}

// Without a pupil, or with a gender other than M, the answer is false and TrimTBString takes the
// part after the slash.
bool isMale(const TZLSchueler *s)
{
    return s && s->Geschlecht.trimmed().toUpper() == QLatin1String("M");
}

// The last letter of the whole text decides: "Anna" gives "Annas", while "Jonas", "Max" and
// "Moritz" get an apostrophe only. With several first names it is the last one that takes the
// ending.
QString genitive(const QString &vorname)
{
    const QString last = vorname.right(1).toLower();
    if (last == QLatin1String("s") || last == QLatin1String("x") || last == QLatin1String("z") ||
        last == QString(QChar(0x00DF)))
        return vorname + QChar(0x2019);
    return vorname + QLatin1Char('s');
}

// A missing option store, an empty code and a database error all give an empty label, so that a
// failed lookup does not stop the filling of a text.
QString selectionLabel(const QString &kategorie, const QString &code)
{
    if (!gOptions || code.isEmpty())
        return QString();
    try {
        return gOptions->GetBezeichnungFromName(kategorie, code);
    } catch (const db::Error &) {
        return QString();
    }
}

// The value of a placeholder name (without angle brackets); false for an unknown name.
bool placeholderValue(const QString &name, QString &value)
{
    const TZLSchueler *pupil = gSchueler;
    const TZLSchule *school = gSchule;
    const QDate today = os::Clock::today();
    using Getter = QString (*)(const TZLSchueler *, const TZLSchule *, const QDate &);
    // The getters capture nothing and therefore convert to plain function pointers. Each receives
    // the pupil and school pointers as they are, possibly null, and has to test the one it uses.
    struct Entry {
        const char *name;
        Getter get;
    };
    // A new placeholder needs just a new row here: TrimTBString and IsTBPlaceholderName both go
    // through this table.
    static const Entry table[] = {
        {"Schülername", [](auto p, auto, auto &) { return p ? p->Name : QString(); }},
        {"Schülervorname", [](auto p, auto, auto &) { return p ? p->Vorname : QString(); }},
        {"Schülervorname1", [](auto p, auto, auto &) { return p ? p->Vorname.section(QLatin1Char(' '), 0, 0) : QString(); }},
        {"Schülervornames", [](auto p, auto, auto &) { return genitive(p ? p->Vorname : QString()); }},
        {"SchülerGeburtsjahr", [](auto p, auto, auto &) { return p ? yearText(p->Geburtsdatum) : QString(); }},
        {"SchülerGeburtsdatum", [](auto p, auto, auto &) { return p ? dateText(p->Geburtsdatum) : QString(); }},
        {"SchülerGeburtsort", [](auto p, auto, auto &) { return p ? p->Geburtsort : QString(); }},
        {"SchülerEinschuldatum", [](auto p, auto, auto &) { return p ? dateText(p->Einschuldatum) : QString(); }},
        {"SchülerEinschuljahr", [](auto p, auto, auto &) { return p ? numberText(p->Einschuljahr) : QString(); }},
        {"SchülerZugangdatum", [](auto p, auto, auto &) { return p ? dateText(p->Zugangdatum) : QString(); }},
        {"SchülerZugangjahr", [](auto p, auto, auto &) { return p ? yearText(p->Zugangdatum) : QString(); }},
        {"SchülerAbgangdatum", [](auto p, auto, auto &) { return p ? dateText(p->Abgangdatum) : QString(); }},
        {"SchülerAbgangjahr", [](auto p, auto, auto &) { return p ? yearText(p->Abgangdatum) : QString(); }},
        {"SchülerSchulform", [](auto p, auto, auto &) { return p ? p->Schulform : QString(); }},
        {"SchülerStufe", [](auto p, auto, auto &) { return p ? QString::number(p->Stufe) : QString(); }},
        {"SchülerNeueStufe", [](auto p, auto, auto &) { return p ? QString::number(p->Stufe + 1) : QString(); }},
        {"NeueStufe", [](auto p, auto, auto &) { return p ? QString::number(p->Stufe + 1) : QString(); }},
        {"SchülerKlasse", [](auto p, auto, auto &) { return p ? p->Klasse : QString(); }},
        {"SchülerAbschlussKZ", [](auto p, auto, auto &) { return p ? p->Abschluss : QString(); }},
        {"SchülerAbschluss",
         [](auto p, auto, auto &) {
             if (!p)
                 return QString();
             // A code without a label is shown as the code itself.
             const QString label = selectionLabel(QStringLiteral("ABSCHLUSS"), p->Abschluss);
             return label.isEmpty() ? p->Abschluss : label;
         }},
        {"SchülerAusbildungsberuf",
         [](auto p, auto, auto &) {
             if (!p)
                 return QString();
             // A label may hold both forms, as "Koch/Köchin": gender W takes the second part, any
             // other value the first. A label without a slash is used whole, and an unknown code
             // gives an empty text.
             const QString label = selectionLabel(QStringLiteral("BERUF"), p->AusbildungsberufKZ);
             if (!label.contains(QLatin1Char('/')))
                 return label;
             const bool female = p->Geschlecht.trimmed().toUpper() == QLatin1String("W");
             return label.section(QLatin1Char('/'), female ? 1 : 0, female ? 1 : 0);
         }},
        {"Schulname1", [](auto, auto s, auto &) { return s ? s->schulname1 : QString(); }},
        {"Schulname2", [](auto, auto s, auto &) { return s ? s->schulname2 : QString(); }},
        {"SchuleStrasse", [](auto, auto s, auto &) { return s ? s->strasse : QString(); }},
        {"SchulePLZ", [](auto, auto s, auto &) { return s ? s->plz : QString(); }},
        {"SchuleOrt", [](auto, auto s, auto &) { return s ? s->ort : QString(); }},
        {"SchuleTelefon", [](auto, auto s, auto &) { return s ? s->Telefon : QString(); }},
        {"SchuleEMail", [](auto, auto s, auto &) { return s ? s->email : QString(); }},
        {"SchuleInternet", [](auto, auto s, auto &) { return s ? s->internet : QString(); }},
        {"Schuljahr", [](auto, auto s, auto &) { return s ? s->Schuljahr : QString(); }},
        {"Halbjahr", [](auto, auto s, auto &) { return s ? QString::number(s->Halbjahr) : QString(); }},
        {"Konferenzdatum", [](auto, auto s, auto &) { return s ? dateText(s->DatZeugniskonferenz) : QString(); }},
        {"DatumZeugniskonferenz", [](auto, auto s, auto &) { return s ? dateText(s->DatZeugniskonferenz) : QString(); }},
        {"DatumZeugnisausgabe", [](auto, auto s, auto &) { return s ? dateText(s->DatZeugnisausgabe) : QString(); }},
        {"Unterrichtsbeginn", [](auto, auto s, auto &) { return s ? s->Unterrichtsbeginn : QString(); }},
        {"Elternsprechtag", [](auto, auto s, auto &) { return s ? s->Elternsprechtag : QString(); }},
        {"Datum", [](auto, auto, auto &d) { return dateText(d); }},
        {"Jahr", [](auto, auto, auto &d) { return QString::number(d.year()); }},
        {"Monat", [](auto, auto, auto &d) { return FormatDateText(d.startOfDay(), QStringLiteral("mmmm")); }},
        {"Tag", [](auto, auto, auto &d) { return FormatDateText(d.startOfDay(), QStringLiteral("dddd")); }},
    };
    // Names are compared exactly, including upper and lower case. The output parameter is left
    // alone when no row matches.
    for (const Entry &e : table) {
        if (name == QString::fromUtf8(e.name)) {
            value = e.get(pupil, school, today);
            return true;
        }
    }
    return false;
}

// Line breaks: CR LF and CR become LF, one LF at the very end goes, "#" becomes LF,
// and one blank right after each LF goes.
QString normaliseLineBreaks(QString text)
{
    // The pair must go first; if single CRs were replaced before it, each CR LF would turn into
    // two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Done before "#" is replaced, so that a "#" typed at the end still gives a line break: "Gut#"
    // plus a line end becomes "Gut" with one LF.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('#'), QLatin1Char('\n'));
    QString out;
    out.reserve(text.size());
    // Drops one blank after each line break, so "Eins# Zwei" starts its second line with "Zwei".
    // Of two blanks the second stays.
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text.at(i);
        if (text.at(i) == QLatin1Char('\n') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char(' '))
            ++i;
    }
    return out;
}

}  // namespace

// Decides from cheap to costly: the stored format, then known marks anywhere in the text, then the
// beginning, and at last a real check of the converted text. A format of RTF or WPT settles it
// without a look at the text.
bool IsRichTBText(const QString &text, const QString &format)
{
    const QString f = format.trimmed().toUpper();
    if (f == QLatin1String("RTF") || f == QLatin1String("WPT"))
        return true;
    if (text.contains(QLatin1String("{\\rtf1")) || text.contains(QLatin1String(wp::NativeSignature)))
        return true;
    // A document begins, after a byte-order mark and blanks, with "<?xml" or "{\rtf": any
    // other text is plain without converting it (the module lists ask this of every row).
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    // The range from tab to carriage return covers tab, line feed, vertical tab, form feed and
    // carriage return.
    while (i < text.size() && (text.at(i) == u' ' || (text.at(i) >= u'\t' && text.at(i) <= u'\r')))
        ++i;
    const QStringView head = QStringView(text).mid(i);
    if (!head.startsWith(QLatin1String("<?xml")) && !head.startsWith(QLatin1String("{\\rtf")))
        return false;
    return wp::isRichText(text.toUtf8());
}

// Asks whether the name is known, not whether it has a value now: a pupil placeholder is
// recognised even when no pupil is open.
bool IsTBPlaceholderName(const QString &name)
{
    QString value;
    return placeholderValue(name, value);
}

QString TextblockLabel(const QString &code, const QString &separator)
{
    return QStringLiteral("[Textblock]") + separator + code;
}

// ------------------------------------------------------------------ store

TZLTextbausteine::TZLTextbausteine() = default;
TZLTextbausteine::~TZLTextbausteine() = default;

// Throws when no database is open, so the methods that query the table can end in a db::Error even
// before a statement runs.
db::Connection &TZLTextbausteine::DB() const
{
    if (!dmData)
        throw db::Error(db::ErrorCode::General, QStringLiteral("Keine Datenbank geöffnet"));
    return dmData->DB();
}

// Fills the lists of collections and subject areas, then provides a first stock of modules if the
// table is empty: from a module file in the database folder, or else from the samples. The result
// is false when the lists could not be read; a failed import is reported in a message and does not
// change it.
bool TZLTextbausteine::Setup()
{
    bool ok = true;
    try {
        SetSammlungen();
        SetFachbereiche();
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, T("Fehler beim Einrichten der Textbausteintabellen"), MsgText(e.message()),
                          QStringLiteral("I"));
        ok = false;
    }
    // The imports below write to the database, so a read-only program stops here.
    if (gProg && gProg->ReadOnly)
        return ok;
    int anzahl = 0;
    try {
        anzahl = TBAnzahl();
    } catch (const db::Error &) {
        // A count that failed must not pass for an empty table, or modules would be imported into
        // one that is already filled.
        return ok;
    }
    if (anzahl <= 0 && gProg && dmData) {
        const QString tbs = dmData->GetDBDir() + QStringLiteral("/Textbausteine.tbs");
        if (QFileInfo::exists(tbs)) {
            try {
                ImportTBS(tbs, 1, 0, QString());
            } catch (const std::exception &e) {
                ShowMessageDialog(nullptr, T("Fehler Übernahme der Textbausteine"),
                                  MsgText(FehlerText(e)) + QStringLiteral("<br><br>") + MsgText(tbs),
                                  QStringLiteral("I"));
            }
            // Counted again, so that the samples come in only if the table is still empty after
            // this import.
            anzahl = TBAnzahl();
        }
    }
    if (anzahl <= 0) {
        QString muster = MusterTextbausteineDatei();
        try {
            ImportMusterTextbausteine(*this);
        } catch (const std::exception &e) {
            ShowMessageDialog(nullptr, T("Fehler Übernahme der Mustertextbausteine"),
                              MsgText(FehlerText(e)) + QStringLiteral("<br><br>") + MsgText(muster),
                              QStringLiteral("I"));
        }
    }
    return ok;
}

int TZLTextbausteine::TBAnzahl()
{
    return DB().scalar(QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Textbausteine WHERE ID IS NOT NULL"), {}, 0).toInt();
}

void TZLTextbausteine::SetSammlungen()
{
    Sammlungen.clear();
    db::Rows q = DB().query(QStringLiteral("SELECT SammlungID FROM Textbausteine GROUP BY SammlungID ORDER BY SammlungID"));
    while (q.next())
        if (!q.value(0).isNull())
            Sammlungen << QString::number(q.value(0).toInt());
}

// Lists the areas of the current collection, or of all collections when ASammlungID is 0 or less.
// It has to run again after modules change their area or another collection is chosen, since the
// list is not kept up by itself.
void TZLTextbausteine::SetFachbereiche()
{
    Bereiche.clear();
    QString sql = QStringLiteral("SELECT Fachbereich FROM Textbausteine");
    db::Params p;
    if (ASammlungID > 0) {
        sql += QStringLiteral(" WHERE SammlungID=:SammlungID");
        p.insert(QStringLiteral("SammlungID"), ASammlungID);
    }
    sql += QStringLiteral(" GROUP BY Fachbereich ORDER BY Fachbereich");
    db::Rows q = DB().query(sql, p);
    while (q.next()) {
        const QString b = q.value(0).toString();
        if (!b.isEmpty())
            Bereiche << b;
    }
}

// Finds a module by code without regard to case and returns -1 when there is none. A negative
// collection searches all of them, while 0 means the collection numbered 0.
int TZLTextbausteine::GetBausteinIDFromCode(const QString &aTBCode, int aSammlungID)
{
    QString sql = QStringLiteral(
        "SELECT ID FROM Textbausteine WHERE ((KZ=:KZ) OR (UPPER(KZ)=:KZU) OR (UPPER(KZ)=:KZA))");
    db::Params p{{QStringLiteral("KZ"), aTBCode},
                 {QStringLiteral("KZU"), aTBCode.toUpper()},
                 {QStringLiteral("KZX"), aTBCode}};
    // The engine's UPPER may fold ASCII letters only: an upper-cased ASCII part with other letters as typed.
    QString ascii = aTBCode;
    // Example: for "üb1" the fully folded form is "ÜB1" and this one is "üB1". An engine that
    // folds ASCII letters only turns a stored "üb1" into the latter, so both forms are compared.
    for (QChar &c : ascii)
        if (c.unicode() < 128)
            c = c.toUpper();
    p.insert(QStringLiteral("KZA"), ascii);
    if (aSammlungID >= 0) {
        sql += QStringLiteral(" AND (SammlungID=:SammlungID)");
        p.insert(QStringLiteral("SammlungID"), aSammlungID);
    }
    // A code spelt exactly as asked wins over one that differs in case, and after that the lowest
    // ID. The value is bound a second time under its own name for this use.
    sql += QStringLiteral(" ORDER BY CASE WHEN KZ=:KZX THEN 0 ELSE 1 END, ID");
    db::Rows q = DB().query(sql, p);
    return q.next() ? q.value(0).toInt() : -1;
}

bool TZLTextbausteine::TBExists(const QString &aTBCode)
{
    return GetBausteinIDFromCode(aTBCode, ASammlungID) >= 0;
}

// An unknown code and a module without text both give an empty string; use TBExists to tell them
// apart.
QString TZLTextbausteine::GetTBText(const QString &aTBCode)
{
    const int id = GetBausteinIDFromCode(aTBCode, ASammlungID);
    if (id < 0)
        return QString();
    return DB().scalar(QStringLiteral("SELECT Text FROM Textbausteine WHERE ID=:ID"), {{QStringLiteral("ID"), id}}).toString();
}

// Takes codes joined by "+". With "A1" as "Gut.", "B2" unknown and "C3" as "Weiter so.", the input
// "A1+B2+C3" gives "Gut. Weiter so.", or "Gut.#Weiter so." with NeueZeile set. The "#" becomes a
// line break later, in TrimTBString.
QString TZLTextbausteine::GetTBTextFromCodes(const QString &codes)
{
    QString joined;
    for (const QString &part : codes.split(QLatin1Char('+'))) {
        const QString text = GetTBText(part);
        if (text.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += NeueZeile ? QStringLiteral("#") : QStringLiteral(" ");
        joined += text;
    }
    return joined;
}

// The list of recent modules gets the raw text, placeholders included, so that an entry can be
// filled again for another pupil.
QString TZLTextbausteine::GetTBFromCode(const QString &aTBCode)
{
    const QString raw = GetTBTextFromCodes(aTBCode);
    ListeLetzteBausteineAdd(raw);
    return TrimTBString(raw);
}

// Formatted text is returned unchanged, since its markup is full of angle brackets. Example for a
// pupil Lena with gender W: "<Schülervorname> zeigt <seine/ihre> Arbeit" becomes "Lena zeigt ihre
// Arbeit". Inserted values are not searched for placeholders again, but the line break rules at
// the end do apply to them.
QString TZLTextbausteine::TrimTBString(const QString &text) const
{
    if (IsRichTBText(text))
        return text;
    // One pass over the angle-bracketed parts: a known placeholder takes its value,
    // a part with "/" the alternative for the pupil's gender; anything else (stray
    // brackets, unknown names) stays as written, so no text is ever lost.
    const bool male = isMale(gSchueler);
    QString out;
    out.reserve(text.size() + 32);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        const qsizetype nextOpen = text.indexOf(QLatin1Char('<'), open + 1);
        // Example: in "3 < 5 <Tag>" the second "<" comes before the first ">", so the first one is
        // copied and the search goes on right behind it.
        if (close < 0 || (nextOpen >= 0 && nextOpen < close)) {
            // No part starts here: the "<" is an ordinary character.
            out += QLatin1Char('<');
            i = open + 1;
            continue;
        }
        const QString inner = text.mid(open + 1, close - open - 1);
        QString value;
        // The first slash divides: "er/sie/es" gives "er" for a boy and "sie/es" otherwise. An
        // empty side is allowed, so "<in der/>" leaves nothing for the second case.
        if (placeholderValue(inner, value)) {
            out += value;
        } else if (const qsizetype slash = inner.indexOf(QLatin1Char('/')); slash >= 0) {
            out += male ? inner.left(slash) : inner.mid(slash + 1);
        } else {
            out += QStringView(text).mid(open, close - open + 1);
        }
        i = close + 1;
    }
    return normaliseLineBreaks(out);
}

// ------------------------------------------------------------------ pick operations

TTBCodeText TZLTextbausteine::GetTB()
{
    // Cancelling gives an empty code and an empty text. Otherwise the caller gets the code
    // together with the filled text, while the recent list keeps the raw one.
    TfrmTBNummer dialog(QApplication::activeWindow());
    if (!dialog.execute())
        return {};
    TTBCodeText r;
    r.Code = dialog.Code();
    const QString raw = GetTBTextFromCodes(r.Code);
    ListeLetzteBausteineAdd(raw);
    r.Text = TrimTBString(raw);
    return r;
}

// Here the recent list gets the text as it is returned, so with FillVariables the placeholders in
// the entry are already replaced.
QString TZLTextbausteine::GetTBString(bool FillVariables)
{
    TfrmTBNummer dialog(QApplication::activeWindow());
    dialog.HideHinweis();
    if (!dialog.execute())
        return QString();
    QString text = GetTBTextFromCodes(dialog.Code());
    if (FillVariables)
        text = TrimTBString(text);
    ListeLetzteBausteineAdd(text);
    return text;
}

// The flag affects the returned text alone; the recent list gets the raw text in both cases.
TTBCodeText TZLTextbausteine::GetTBFromTable(bool aTBTrim)
{
    TfrmTBSelect picker(QApplication::activeWindow());
    if (!picker.execute())
        return {};
    TTBCodeText r;
    r.Code = picker.aTBCode;
    const QString raw = GetTBTextFromCodes(r.Code);
    ListeLetzteBausteineAdd(raw);
    r.Text = aTBTrim ? TrimTBString(raw) : raw;
    return r;
}

QString TZLTextbausteine::GetTBCodeFromTable()
{
    TfrmTBSelect picker(QApplication::activeWindow());
    return picker.execute() ? picker.aTBCode : QString();
}

// Leaves the list of recent modules untouched, unlike GetTBFromTable.
QString TZLTextbausteine::GetTBTextFromTable(bool aTBTrim)
{
    TfrmTBSelect picker(QApplication::activeWindow());
    if (!picker.execute())
        return QString();
    const QString raw = GetTBTextFromCodes(picker.aTBCode);
    return aTBTrim ? TrimTBString(raw) : raw;
}

// ------------------------------------------------------------------ editing

bool TZLTextbausteine::DLGTBEdit(int FTBID, bool aOnlyTextChange, QWidget *owner)
{
    TfrmTBEditEx dialog(owner ? owner : QApplication::activeWindow());
    return dialog.Execute(FTBID, aOnlyTextChange);
}

// The text reaches the dialog through the work record, so that has to be filled before the dialog
// runs. NeuAusText takes the place of a row ID.
bool TZLTextbausteine::DLGTBNewFromText(const QString &ACode, const QString &AText, const QString &ABereichArg,
                                        int aWertung, bool aOnlyTextChange, QWidget *owner)
{
    newWorkRecord(ACode, AText, ABereichArg, aWertung);
    TfrmTBEditEx dialog(owner ? owner : QApplication::activeWindow());
    return dialog.Execute(TfrmTBEditEx::NeuAusText, aOnlyTextChange);
}

// Opens the module with this code for editing, or a new one if the current collection has none.
// The ID is then -1, for which loading finds no row and leaves the defaults in the work record.
bool TZLTextbausteine::DLGTBEditProgrammBaustein(const QString &ACode, QWidget *owner)
{
    const int id = GetBausteinIDFromCode(ACode, ASammlungID);
    ABausteinLoadID(id);
    if (id < 0)
        ABaustein.ID = -1;
    // These values are set after loading, because loading overwrites the whole work record and
    // ABereich too. A found module keeps the area it is stored with; a new one gets the program's
    // own area.
    ABaustein.Code = ACode;
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = 1;
    ABaustein.Wertung = 0;
    ABereich = QStringLiteral("PROGRAMM");
    if (id < 0)
        ABaustein.Bereich = ABereich;
    TfrmTBEditEx dialog(owner ? owner : QApplication::activeWindow());
    return dialog.Execute(id, false);
}

// The table window opens at the place and size of the calling window. The returned string is empty
// in every case.
QString TZLTextbausteine::ShowTBTable(QWidget *SenderForm)
{
    QWidget *sender = SenderForm ? SenderForm : QApplication::activeWindow();
    TfrmTBTabelle window(sender);
    if (sender)
        window.setGeometry(sender->geometry());
    window.execute();
    return QString();
}

// Renames the area in all modules of the current collection, not in other collections. Cancelling
// or an empty new name clears ABereich, so the caller is left without a chosen area.
void TZLTextbausteine::DLGBereichRename(const QString &ABezeichnungAlt, QWidget *ASender)
{
    TfrmBereichRename dialog(ASender ? ASender : QApplication::activeWindow());
    if (!dialog.execute(ABezeichnungAlt) || dialog.BezeichnungNeu.isEmpty()) {
        ABereich.clear();
        return;
    }
    DB().exec(QStringLiteral("UPDATE Textbausteine SET Fachbereich=:FachbereichNeu WHERE (SammlungID=:SammlungID) AND "
                             "(Fachbereich=:FachbereichAlt)"),
              {{QStringLiteral("FachbereichNeu"), dialog.BezeichnungNeu},
               {QStringLiteral("SammlungID"), ASammlungID},
               {QStringLiteral("FachbereichAlt"), dialog.BezeichnungAlt}});
    // The old name is gone from the table now, so the list is read again before the new name
    // becomes the current area.
    SetFachbereiche();
    ABereich = dialog.BezeichnungNeu;
}

void TZLTextbausteine::DLGImportTabelle(QWidget *owner)
{
    TfrmTBImportTabelle window(owner ? owner : QApplication::activeWindow());
    // Only a window has its geometry in screen coordinates; that of a child widget is relative to
    // its parent and would put the new window in the wrong place.
    if (owner && owner->isWindow())
        window.setGeometry(owner->geometry());
    window.Execute();
}

void TZLTextbausteine::PrintTBListe()
{
    // The notice covers the building of the preview and has to go before the preview itself runs.
    // The global program object must exist here.
    gProg->ShowWaitInfo(QStringLiteral("Textbausteinliste erstellen"));
    TfrmTBPreviewFR window(QApplication::activeWindow());
    gProg->HideWaitInfo();
    window.execute();
}

// ------------------------------------------------------------------ records

bool TZLTextbausteine::AddTBString(const QString &aCode, const QString &aText, const QString &aBereich, int aWertung)
{
    newWorkRecord(aCode, aText, aBereich, aWertung);
    // Success is read from the list of refused modules: if it has not grown, nothing was refused.
    // An empty text is skipped without an entry and therefore also gives true.
    const qsizetype vorher = NichtUebernommen.size();
    AddTBABaustein();
    return NichtUebernommen.size() == vorher;
}

// Starts a fresh work record in the current collection and group. Clearing first keeps leftovers
// of the previously edited module out of the new one.
void TZLTextbausteine::newWorkRecord(const QString &code, const QString &text, const QString &bereich, int wertung)
{
    ABaustein.Clear();
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = AGruppeID;
    ABaustein.Code = code;
    ABaustein.Text = text;
    ABaustein.Bereich = bereich;
    ABaustein.Wertung = wertung;
}

// Each filter left at 0, below or empty is dropped, and the remaining ones apply together. The
// sort clause is appended directly, so it has to bring its own leading blank.
db::Rows TZLTextbausteine::ModulListe(const Auswahl &auswahl)
{
    QString sql = QStringLiteral("SELECT ID, SammlungID, GruppeID, Nummer, Fachbereich, KZ, Text, Format, Wertung, M "
                                 "FROM Textbausteine WHERE ID IS NOT NULL");
    db::Params p;
    if (auswahl.SammlungID > 0) {
        sql += QStringLiteral(" AND SammlungID = :SammlungID");
        p.insert(QStringLiteral("SammlungID"), auswahl.SammlungID);
    }
    if (!auswahl.Fachbereich.isEmpty()) {
        sql += QStringLiteral(" AND Fachbereich = :Fachbereich");
        p.insert(QStringLiteral("Fachbereich"), auswahl.Fachbereich);
    }
    if (auswahl.Wertung > 0) {
        sql += QStringLiteral(" AND Wertung = :Wertung");
        p.insert(QStringLiteral("Wertung"), auswahl.Wertung);
    }
    if (auswahl.NurMarkierte) {
        sql += QStringLiteral(" AND M = :Mark");
        p.insert(QStringLiteral("Mark"), true);
    }
    return DB().query(sql + OrderBy(), p);
}

namespace {
// The columns of a module and their values, without the ID. The merge index, the comparison of old
// and new values and the insert all take their columns from here, so a new column belongs here and
// in the insert statement.
db::Params bausteinWerte(const TZLTextbaustein &rec)
{
    return {{QStringLiteral("SammlungID"), rec.SammlungID}, {QStringLiteral("GruppeID"), rec.GruppeID},
            {QStringLiteral("M"), rec.M},                   {QStringLiteral("Fachbereich"), rec.Bereich},
            {QStringLiteral("KZ"), rec.Code},               {QStringLiteral("Text"), rec.Text},
            {QStringLiteral("Format"), rec.Format},         {QStringLiteral("Wertung"), rec.Wertung}};
}
} // namespace

// Row IDs by key; the lowest ID answers, as the lookups on the table do.
struct TZLTextbausteine::MergeIndex {
    // The rows of one collection with three ways to find them: by exact code, by upper-cased code
    // and by text. Several modules may share a key, hence a set of IDs for each.
    struct Sammlung {
        std::map<int, db::Params> rows;  // ID -> the row's columns as read, or as written here since
        QHash<QString, std::set<int>> exact, upper, text;
        // Removing first takes the ID out from under its old code and text; otherwise a changed
        // module would still be found by them.
        void add(int id, const db::Params &werte)
        {
            remove(id);
            const QString code = werte.value(QStringLiteral("KZ")).toString();
            const QString t = werte.value(QStringLiteral("Text")).toString();
            rows[id] = werte;
            exact[code].insert(id);
            upper[code.toUpper()].insert(id);
            text[t].insert(id);
        }
        // The keys to clean up come from the stored row, so the row itself has to be erased last.
        // An unknown ID is ignored.
        void remove(int id)
        {
            const auto it = rows.find(id);
            if (it == rows.end())
                return;
            const QString code = it->second.value(QStringLiteral("KZ")).toString();
            exact[code].erase(id);
            upper[code.toUpper()].erase(id);
            text[it->second.value(QStringLiteral("Text")).toString()].erase(id);
            rows.erase(it);
        }
        // A set is ordered, so its first element is the lowest ID. Removing may leave an empty set
        // behind its key, which counts as not found.
        static int lowest(const QHash<QString, std::set<int>> &h, const QString &key)
        {
            const auto it = h.constFind(key);
            return it == h.cend() || it->empty() ? -1 : *it->begin();
        }
    };
    std::map<int, Sammlung> sammlungen;

    // The first request for a collection reads it whole, later ones are answered from memory.
    // Adding another collection does not move this one, so the reference stays valid.
    Sammlung &of(db::Connection &db, int sammlungID)
    {
        auto [it, neu] = sammlungen.try_emplace(sammlungID);
        if (neu) {
            // An empty record serves just to get the column names. The ID is selected in front of
            // them, so column i is found at position i + 1.
            const QStringList spalten = bausteinWerte({}).keys();
            db::Rows q = db.query(QStringLiteral("SELECT ID, %1 FROM Textbausteine WHERE SammlungID=:SammlungID")
                                      .arg(spalten.join(QStringLiteral(", "))),
                                  {{QStringLiteral("SammlungID"), sammlungID}});
            while (q.next()) {
                db::Params werte;
                for (int i = 0; i < spalten.size(); ++i)
                    werte.insert(spalten.at(i), q.value(i + 1));
                it->second.add(q.value(0).toInt(), werte);
            }
        }
        return it->second;
    }
    // The row as read or written here, empty when the index does not hold it.
    db::Params gelesen(int id) const
    {
        // The caller knows the ID but not the collection, so all collections read so far are
        // searched.
        for (const auto &[sid, s] : sammlungen)
            if (const auto r = s.rows.find(id); r != s.rows.end())
                return r->second;
        return {};
    }
};

// While this object lives, lookups and writes of the store go through the index. Do not nest two
// of them for one store: the second replaces the index and the first to end drops it for both. The
// store must outlive this object.
MergeIndexScope::MergeIndexScope(TZLTextbausteine &tb) : FTb(tb)
{
    FTb.FMergeIndex = std::make_unique<TZLTextbausteine::MergeIndex>();
}

// Also runs when an import ends in an exception, so later calls do not work with an outdated
// index.
MergeIndexScope::~MergeIndexScope()
{
    FTb.FMergeIndex.reset();
}

// Finds the module that a new one should overwrite, or -1. A module with a code is matched by
// code, one without by identical text, both within its own collection.
int TZLTextbausteine::findForMerge(int sammlung, const QString &code, const QString &text)
{
    if (FMergeIndex) {
        MergeIndex::Sammlung &s = FMergeIndex->of(DB(), sammlung);
        if (code.isEmpty())
            return MergeIndex::Sammlung::lowest(s.text, text);
        // The same order of preference as GetBausteinIDFromCode: the exact spelling first, then
        // any case, the lowest ID each time. Index and query have to agree, or an import would
        // depend on which one is used.
        const int exact = MergeIndex::Sammlung::lowest(s.exact, code);
        return exact >= 0 ? exact : MergeIndex::Sammlung::lowest(s.upper, code.toUpper());
    }
    if (!code.isEmpty())
        return GetBausteinIDFromCode(code, sammlung);
    db::Rows q = DB().query(
        QStringLiteral("SELECT ID FROM Textbausteine WHERE (SammlungID=:SammlungID) AND (Text=:Text) ORDER BY ID"),
        {{QStringLiteral("SammlungID"), sammlung}, {QStringLiteral("Text"), text}});
    return q.next() ? q.value(0).toInt() : -1;
}

// The index is updated only after a successful write, so a refused module stays in it as it was
// read.
int TZLTextbausteine::storeRecord(const TZLTextbaustein &rec, int foundId, TSatzErgebnis *abgelehnt)
{
    const int id = writeRecord(rec, foundId, abgelehnt);
    if (id >= 0)
        indexNeu(id, rec);
    return id;
}

void TZLTextbausteine::indexNeu(int id, const TZLTextbaustein &rec)
{
    if (!FMergeIndex)
        return;
    // A row may move between collections: forget it everywhere, then file it anew.
    for (auto &[sid, s] : FMergeIndex->sammlungen)
        s.remove(id);
    // If the collection is read for the first time here, the row just written is already among
    // those read, and adding replaces it.
    FMergeIndex->of(DB(), rec.SammlungID).add(id, bausteinWerte(rec));
}

// Updates the found row or inserts a new one, and returns its ID. A refused update gives -1, adds
// the module to NichtUebernommen and, if asked for, hands back the reason.
int TZLTextbausteine::writeRecord(const TZLTextbaustein &rec, int foundId, TSatzErgebnis *abgelehnt)
{
    const db::Params p = bausteinWerte(rec);
    if (foundId >= 0) {
        // Over the row as it was found: by the import's index, else as it is now. A
        // module another machine changed meanwhile in what this one writes stays and
        // is named; one it deleted meanwhile is stored anew.
        db::Params gelesen = FMergeIndex ? FMergeIndex->gelesen(foundId) : db::Params();
        // Without an index, or when it does not hold the row, the present state is read. If that
        // finds no row either, the values stay empty and the module is inserted below.
        if (gelesen.isEmpty()) {
            const QStringList spalten = p.keys();
            if (const std::optional<QSqlRecord> r =
                    DB().firstRow(QStringLiteral("SELECT %1 FROM Textbausteine WHERE ID=:ID").arg(spalten.join(QStringLiteral(", "))),
                                  {{QStringLiteral("ID"), foundId}}))
                for (const QString &spalte : spalten)
                    gelesen.insert(spalte, r->value(spalte));
        }
        if (!gelesen.isEmpty()) {
            // Passes the old values along with the differing columns, so that columns which did
            // not change are not written.
            const TSatzErgebnis e =
                SatzSchreiben(DB(), QStringLiteral("Textbausteine"), foundId, gelesen, GeaenderteWerte(gelesen, p));
            if (e.geschrieben())
                return foundId;
            // A row that no longer exists is not a conflict: control leaves the block and reaches
            // the insert.
            if (e.status != TSatzSchreiben::Fehlt) {
                // A module without a code is named by its text.
                NichtUebernommen << (rec.Code.isEmpty() ? rec.Text : rec.Code);
                if (abgelehnt)
                    *abgelehnt = e;
                return -1;
            }
        }
    }
    return int(DB().insert(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, Text, "
                                          "Format, Wertung) VALUES (:SammlungID, :GruppeID, :M, :Fachbereich, :KZ, "
                                          ":Text, :Format, :Wertung)"),
                           p));
}

// Reports what the imports gathered in the two lists, or nothing if both are empty. The lists are
// not cleared here.
void TZLTextbausteine::NichtUebernommenMelden(QWidget *owner)
{
    QStringList teile;
    if (!NichtUebernommen.isEmpty())
        teile << QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert, nicht \u00FCbernommen: ") +
                     MsgText(NichtUebernommen.join(QStringLiteral(", ")));
    constexpr int Gezeigt = 20;
    // Shows the first entries and counts the rest: 23 entries give 20 lines and "... und 3
    // weitere."
    if (!ZuLang.isEmpty())
        teile << ZuLang.mid(0, Gezeigt).join(QStringLiteral("<br>")) +
                     (ZuLang.size() > Gezeigt ? QStringLiteral("<br>... und %1 weitere.").arg(ZuLang.size() - Gezeigt)
                                              : QString());
    if (teile.isEmpty())
        return;
    ShowMessageDialog(owner, QStringLiteral("Textbausteine importieren"), teile.join(QStringLiteral("<br><br>")),
                      QStringLiteral("I"));
}

// Stores the work record over a matching module or as a new one and returns the number stored, 0
// or 1. An empty text stores nothing, and a collection of 0 or less becomes 1.
int TZLTextbausteine::AddTBABaustein()
{
    if (ABaustein.Text.isEmpty())
        return 0;
    if (ABaustein.SammlungID <= 0)
        ABaustein.SammlungID = 1;
    // Lookup and write share one transaction, so that the row found belongs to the same state that
    // is written to.
    db::Transaction tx(DB());
    const int id = storeRecord(ABaustein, findForMerge(ABaustein.SammlungID, ABaustein.Code, ABaustein.Text));
    tx.commit();
    if (id < 0)
        return 0;
    ABaustein.ID = id;
    return 1;
}

// Fills the work record from a row. If there is none, it keeps the defaults from the current
// collection, group, area and rating, which is how a new module starts.
void TZLTextbausteine::ABausteinLoadID(int ATBID)
{
    ABaustein.Clear();
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = AGruppeID;
    ABaustein.Bereich = ABereich;
    ABaustein.Wertung = AWertung;
    db::Rows q = DB().query(QStringLiteral("SELECT * FROM Textbausteine WHERE ID=:TBID"), {{QStringLiteral("TBID"), ATBID}});
    // The memory of the last loaded module is dropped first, so that after a miss ABausteinSaveID
    // does not take the record for a loaded one.
    FGeladenID = -1;
    FGeladenRoh.clear();
    if (q.next()) {
        // The values are kept as the database gave them, for comparing with the row at saving
        // time. The converted record FGeladen serves to find out what was edited.
        for (const QString &spalte : bausteinWerte(ABaustein).keys())
            FGeladenRoh.insert(spalte, q.value(spalte));
        ABaustein.ID = q.value(QStringLiteral("ID")).toInt();
        ABaustein.M = q.value(QStringLiteral("M")).toInt() != 0;
        ABaustein.SammlungID = q.value(QStringLiteral("SammlungID")).toInt();
        ABaustein.GruppeID = q.value(QStringLiteral("GruppeID")).toInt();
        ABaustein.Code = q.value(QStringLiteral("KZ")).toString();
        ABaustein.Text = q.value(QStringLiteral("Text")).toString();
        ABaustein.Format = q.value(QStringLiteral("Format")).toString();
        ABaustein.Bereich = q.value(QStringLiteral("Fachbereich")).toString();
        ABaustein.Wertung = q.value(QStringLiteral("Wertung")).toInt();
    }
    // The current area and rating follow the loaded module and become the defaults for the next
    // new one.
    ABereich = ABaustein.Bereich;
    AWertung = ABaustein.Wertung;
    if (!FGeladenRoh.isEmpty()) {
        FGeladenID = ABaustein.ID;
        FGeladen = ABaustein;
    }
}

// Saves the work record in one of two ways: back to the row it was loaded from, or over a row
// found by ID or code, or as a new one. False means an empty text or a refused write, and the
// reason for the latter is in abgelehnt if given.
bool TZLTextbausteine::ABausteinSaveID(int ATBID, TSatzErgebnis *abgelehnt)
{
    if (ABaustein.Text.isEmpty())
        return false;
    if (ABaustein.SammlungID <= 0)
        ABaustein.SammlungID = 1;
    db::Transaction tx(DB());
    int found = -1;
    // An ID whose row has been deleted meanwhile counts as not found.
    if (ATBID >= 0 && DB().scalar(QStringLiteral("SELECT ID FROM Textbausteine WHERE ID=:ID"), {{QStringLiteral("ID"), ATBID}}).isValid())
        found = ATBID;
    // Edits are found by comparing two converted records. The raw values go along to check the
    // row, so a mere difference in type between database and record does not look like an edit.
    if (ATBID >= 0 && ATBID == FGeladenID) {
        // The module that was read: only what was changed, and only while nobody else changed it.
        const TSatzErgebnis e = SatzSchreiben(DB(), QStringLiteral("Textbausteine"), ATBID, FGeladenRoh,
                                              GeaenderteWerte(bausteinWerte(FGeladen), bausteinWerte(ABaustein)));
        tx.commit();
        if (!e.geschrieben()) {
            if (abgelehnt)
                *abgelehnt = e;
            return false;
        }
        ABaustein.ID = ATBID;
        indexNeu(ATBID, ABaustein);
        // Loads the row anew, so that a second save compares with what is stored now and not with
        // the state before this save.
        ABausteinLoadID(ATBID);
    } else {
        // A new module whose code already exists in its collection overwrites that one, so a code
        // is not entered twice this way.
        if (found < 0 && !ABaustein.Code.isEmpty())
            found = GetBausteinIDFromCode(ABaustein.Code, ABaustein.SammlungID);
        const int id = storeRecord(ABaustein, found, abgelehnt);
        tx.commit();
        if (id < 0)
            return false;
        ABaustein.ID = id;
    }
    // A newly typed area goes into the list at once, in sorted place, without another query.
    if (!ABaustein.Bereich.isEmpty() && !Bereiche.contains(ABaustein.Bereich)) {
        Bereiche << ABaustein.Bereich;
        Bereiche.sort();
    }
    return true;
}

void TZLTextbausteine::BausteinMarkID(int ATBID, bool aM)
{
    DB().exec(QStringLiteral("UPDATE Textbausteine SET M=:Mark WHERE ID=:ID"),
              {{QStringLiteral("Mark"), aM}, {QStringLiteral("ID"), ATBID}});
}

// Moves the marked modules of the current collection; marked ones elsewhere stay. The current area
// is then that of the work record, not the new one.
void TZLTextbausteine::BausteinMoveFachbereichMark(const QString &ANewFachbereich)
{
    DB().exec(QStringLiteral("UPDATE Textbausteine SET Fachbereich=:Fachbereich WHERE (M=:MarkTrue) AND (SammlungID=:SammlungID)"),
              {{QStringLiteral("Fachbereich"), ANewFachbereich},
               {QStringLiteral("MarkTrue"), true},
               {QStringLiteral("SammlungID"), ASammlungID}});
    SetFachbereiche();
    ABereich = ABaustein.Bereich;
}

// A negative number empties the whole table, any other just that collection. Both lists are read
// again, as collections and areas may have vanished.
int TZLTextbausteine::DeleteAll(int ADelSammlung)
{
    int n = 0;
    if (ADelSammlung < 0)
        n = DB().exec(QStringLiteral("DELETE FROM Textbausteine"));
    else
        n = DB().exec(QStringLiteral("DELETE FROM Textbausteine WHERE SammlungID=:SammlungID"),
                      {{QStringLiteral("SammlungID"), ADelSammlung}});
    SetSammlungen();
    SetFachbereiche();
    return n;
}

// Does not refresh the lists of collections and areas; a caller that shows them has to do so.
int TZLTextbausteine::DeleteBausteineSammlung(int aSammlungID)
{
    return DB().exec(QStringLiteral("DELETE FROM Textbausteine WHERE SammlungID=:SammlungID"),
                     {{QStringLiteral("SammlungID"), aSammlungID}});
}

// Works across all collections: the group number alone decides.
int TZLTextbausteine::DeleteBausteineGruppe(int aGruppeID)
{
    return DB().exec(QStringLiteral("DELETE FROM Textbausteine WHERE GruppeID=:GruppeID"),
                     {{QStringLiteral("GruppeID"), aGruppeID}});
}

int TZLTextbausteine::DeleteBaustein(int ABausteinID)
{
    return DB().exec(QStringLiteral("DELETE FROM Textbausteine WHERE ID=:ID"), {{QStringLiteral("ID"), ABausteinID}});
}

namespace {

// The conditions built here and below serve both for reading the IDs before the question and for
// deleting afterwards, so both steps mean the same modules. A negative collection here takes in
// the marked modules of all collections.
TSQLCondition markiert(int sammlung)
{
    TSQLCondition b{QStringLiteral("M = :MarkTrue"), {{QStringLiteral("MarkTrue"), true}}};
    if (sammlung >= 0) {
        b.sql += QStringLiteral(" AND SammlungID = :SammlungID");
        b.params.insert(QStringLiteral("SammlungID"), sammlung);
    }
    return b;
}

TSQLCondition imFachbereich(int sammlung, const QString &fachbereich)
{
    return {QStringLiteral("SammlungID = :SammlungID AND Fachbereich = :Fachbereich"),
            {{QStringLiteral("SammlungID"), sammlung}, {QStringLiteral("Fachbereich"), fachbereich}}};
}

TSQLCondition derSammlung(int sammlung)
{
    return {QStringLiteral("SammlungID = :SammlungID"), {{QStringLiteral("SammlungID"), sammlung}}};
}

} // namespace

// Second step of a deletion. It receives the condition again together with the IDs the user was
// asked about, and returns what GefragteLoeschen reports. The areas are read again once the
// transaction is complete.
TSchuelerLoeschung TZLTextbausteine::gefragteLoeschen(const TSQLCondition &b, const QList<int> &gefragt)
{
    db::Transaction tx(DB());
    const TSchuelerLoeschung l =
        GefragteLoeschen(DB(), QStringLiteral("Textbausteine"), b, gefragt, GefragteAlsAnzahl("Textbaustein", "Textbausteine"));
    tx.commit();
    SetFachbereiche();
    return l;
}

// First step for the marked modules: its result is what DeleteBausteinAllMark expects as gefragt,
// with the same collection.
QList<int> TZLTextbausteine::MarkierteIDs(int aSammlungID)
{
    return GefragteLesen(DB(), QStringLiteral("Textbausteine"), markiert(aSammlungID));
}

TSchuelerLoeschung TZLTextbausteine::DeleteBausteinAllMark(int aSammlungID, const QList<int> &gefragt)
{
    return gefragteLoeschen(markiert(aSammlungID), gefragt);
}

QList<int> TZLTextbausteine::FachbereichIDs(int ASammlung, const QString &AFachbereich)
{
    // Never the whole collection: without a Fachbereich there is nothing to delete.
    return AFachbereich.isEmpty() ? QList<int>()
                                  : GefragteLesen(DB(), QStringLiteral("Textbausteine"), imFachbereich(ASammlung, AFachbereich));
}

TSchuelerLoeschung TZLTextbausteine::DeleteBausteinFachbereich(int ASammlung, const QString &AFachbereich,
                                                               const QList<int> &gefragt)
{
    // The same guard as in FachbereichIDs, so an empty area deletes nothing even if IDs are passed
    // in.
    if (AFachbereich.isEmpty())
        return {};
    return gefragteLoeschen(imFachbereich(ASammlung, AFachbereich), gefragt);
}

QList<int> TZLTextbausteine::SammlungIDs(int ASammlung)
{
    return GefragteLesen(DB(), QStringLiteral("Textbausteine"), derSammlung(ASammlung));
}

TSchuelerLoeschung TZLTextbausteine::DeleteSammlung(int ASammlung, const QList<int> &gefragt)
{
    const TSchuelerLoeschung l = gefragteLoeschen(derSammlung(ASammlung), gefragt);
    // The collection may have lost its last module and then has to leave the list, which the
    // common deletion does not take care of.
    SetSammlungen();
    return l;
}

// Puts a text at the front of the recent list. A text already there, in any case, is taken out
// first and so moves up; beyond 20 entries the oldest go.
void TZLTextbausteine::ListeLetzteBausteineAdd(const QString &aText)
{
    if (aText.isEmpty())
        return;
    // Runs from the end, because removing an entry shifts those behind it, which have then already
    // been checked.
    for (qsizetype i = ListeLetzteBausteine.size() - 1; i >= 0; --i)
        if (ListeLetzteBausteine.at(i).compare(aText, Qt::CaseInsensitive) == 0)
            ListeLetzteBausteine.removeAt(i);
    ListeLetzteBausteine.prepend(aText);
    while (ListeLetzteBausteine.size() > kLetzteBausteineMax)
        ListeLetzteBausteine.removeLast();
}

// ------------------------------------------------------------------ program start and end

namespace {
// A plain function, since SetTextbausteinQuelle is given a function pointer; it finds the store
// through the global pointer and gives an empty text without one.
QString textbausteinFromCode(const QString &code)
{
    return gTextbausteine ? gTextbausteine->GetTBFromCode(code) : QString();
}
}  // namespace

// Has to run after the user settings are loaded, since the collection last used comes from them.
// The store is registered as a source once it exists. No query is made here; filling the lists is
// left to Setup.
void ZLTextbauInit()
{
    gTextbausteine = new TZLTextbausteine;
    gTextbausteine->ASammlungID = UserSettings.Textbausteinsammlung;
    SetTextbausteinQuelle(&textbausteinFromCode);
}

void ZLTextbauFinalize()
{
    // The source is withdrawn first, so that nobody asks for a module while the store is being
    // deleted.
    SetTextbausteinQuelle(nullptr);
    try {
        // The collection must be read from the store before the store goes. The pointer is cleared
        // after the block, also when an error was reported.
        if (gTextbausteine)
            UserSettings.Textbausteinsammlung = gTextbausteine->ASammlungID;
        delete gTextbausteine;
    } catch (const std::exception &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler TB-F10"), MsgText(FehlerText(e)), QStringLiteral("I"));
    }
    gTextbausteine = nullptr;
}

QString TBTextAusMarkierung(const wp::Document &doc, const QTextCursor &selection, bool formatiert)
{
    if (formatiert)
        return QString::fromUtf8(wp::save(*wp::copySelection(doc, selection)));
    return selection.selection()
        .toPlainText()
        .remove(QChar::ObjectReplacementCharacter)
        .replace(QChar::LineSeparator, QLatin1Char('\n'))
        .trimmed();
}

// No value means nothing was selected and the user has been told. An empty string is different:
// something was selected, but it holds no text, for example just an object.
std::optional<QString> TBTextAusAuswahl(QWidget *owner, const QString &title, const wp::Editor &editor, bool formatiert)
{
    const QTextCursor c = editor.textCursor();
    if (!c.hasSelection()) {
        ShowMessageDialog(owner, title, QStringLiteral("Bitte zun\u00E4chst den gew\u00FCnschten Text mit der Maus markieren"),
                          QStringLiteral("I"));
        return std::nullopt;
    }
    return TBTextAusMarkierung(editor.wpDocument(), c, formatiert);
}

// Lets the user pick a module for a selection field and returns its raw text, with the
// placeholders still in it. A cancelled choice gives an empty text and leaves the cursor where it
// was.
QString TBAuswahlfeldWaehlen(wp::Editor &editor, const wp::ObjectRef &ref)
{
    const QString text = gTextbausteine ? gTextbausteine->GetTBTextFromTable(false) : QString();
    if (text.isEmpty())
        return text;
    // An embedded object takes up one character in the document. Selecting it lets text inserted
    // at the cursor replace the field.
    QTextCursor c(ref.text);
    c.setPosition(ref.position);
    c.setPosition(ref.position + 1, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    return text;
}

// Selects the word that ends at the cursor, as a code just typed. With "Hallo A1" and the cursor
// at 8, the start moves back to 6 and "A1" is selected. Text to the right of the cursor is not
// looked at, and the cursor passed in is not changed.
QTextCursor TBKurzcodeAmCursor(const QTextCursor &cursor)
{
    QTextCursor c = cursor;
    c.clearSelection();
    const QTextBlock block = c.block();
    const QString zeile = block.text();
    const int ende = c.position() - block.position();
    int anfang = ende;
    // Embedded objects and soft line breaks end a code just as blanks do, since they stand as
    // characters in the text of the block.
    const auto grenze = [](QChar z) {
        return z.isSpace() || z == QChar::ObjectReplacementCharacter || z == QChar::LineSeparator ||
               z == QChar::ParagraphSeparator || z == QChar::Nbsp;
    };
    while (anfang > 0 && !grenze(zeile.at(anfang - 1)))
        --anfang;
    // At the start of a block or right after a blank there is no code, and the cursor comes back
    // without a selection.
    if (anfang < ende) {
        c.setPosition(block.position() + anfang);
        c.setPosition(block.position() + ende, QTextCursor::KeepAnchor);
    }
    return c;
}
