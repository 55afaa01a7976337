// The report-variable catalogue of the list preview: the names list templates
// print in square brackets, where each value comes from and how it is written.

#include "core/Data.h"
#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "lists/fZLPreviewFR.h"
#include "platform/os/Clock.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLNotenskala.h"
#include "records/Formulardaten.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"

#include <QFileInfo>

namespace {

// Compares without regard to case, so a template may write [fehlzeiten.ftg] names in any spelling.
// Report-card, pupil and "ZListe" names are compared with == instead and must match exactly.
bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Gives the bare file name of the open database, or an empty text while gProg is not set. Used for
// the "ZListe.Titel" heading and for PDatei and PDatenbank.
QString openDatabaseName()
{
    if (!gProg)
        return QString();
    // QFileInfo treats a backslash as a separator only on Windows, so the path is turned to
    // forward slashes first: "C:\Daten\a.db" gives "a.db" on every platform.
    return QFileInfo(QString(gProg->FDataBase).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

// "DX7" of "NotendurchschnittDX7" / "NotendurchschnittDX7W": the list number, or 0.
int dxNumber(const QString &name, bool *inWorten)
{
    // *inWorten is written only once the prefix matches, so the caller must initialise it.
    static const QString prefix = QStringLiteral("NotendurchschnittDX");
    if (!name.startsWith(prefix))
        return 0;
    // Traced for "NotendurchschnittDX7W": rest is "7W", the W sets *inWorten and is cut, and "7"
    // becomes 7.
    QString rest = name.mid(prefix.size());
    *inWorten = rest.endsWith(QLatin1Char('W'));
    if (*inWorten)
        rest.chop(1);
    bool ok = false;
    const int n = rest.toInt(&ok);
    // The upper bound keeps the result usable as an index into DNotenListen. Comparing with the
    // number written back rejects spellings that toInt accepts, such as "07" or "+7"; these give 0
    // like any other name.
    if (!ok || n < 1 || n > kDNotenListenAnzahl || rest != QString::number(n))
        return 0;
    return n;
}

} // namespace

const TFormularDaten &TfrmPreviewFR::FormularDaten() const
{
    // The reference points to the window's single cache, whose content is replaced by every
    // LoadZeugnisRow. Read what you need before the next row is loaded.
    return *FListFormularDaten;
}

// All table values of the catalogue come through here. Without a table or a current row the answer
// is an invalid QVariant, which the callers turn into an empty text, 0 or false by the usual
// conversions.
QVariant TfrmPreviewFR::column(const QString &name) const
{
    if (!FTable || FTable->currentRow() < 0)
        return {};
    return FTable->value(name);
}

QString TfrmPreviewFR::columnText(const QString &name) const
{
    const QVariant v = column(name);
    return v.isNull() ? QString() : v.toString();
}

// Accepts a column holding a real date as well as one holding a date written as text; the text is
// parsed only when the direct conversion gives no valid date. Null ends early with an empty text.
QString TfrmPreviewFR::columnDateText(const QString &name) const
{
    const QVariant v = column(name);
    if (v.isNull())
        return QString();
    QDate d = v.toDate();
    if (!d.isValid())
        d = StrToDateDef(v.toString());
    return DateToStrDef(d);
}

// Works in numbered stages on one text: find it by name, adjust it by name pattern, clear
// placeholders, then let header names and the chosen data field replace it. The order counts,
// since later stages test flags taken before the adjustment. It reads the cache and gZeugnis, so
// LoadZeugnisRow must have run for the current row.
QVariant TfrmPreviewFR::zeugnisValue(const QString &name) const
{
    const TFormularDaten &fd = *FListFormularDaten;
    // The names are tried from top to bottom and case matters. Exact names come first, then the
    // averages whose subject list stands in the name itself, in parentheses, then "NotenAnzahl1"
    // to "NotenAnzahl6" (11 letters and one digit). Everything else is looked up as a field of the
    // card.
    QString value;
    // 1. By name.
    if (name == QLatin1String("Notendurchschnitt"))
        value = fd.GetDurchschnittsnoteStr(QStringLiteral("Note_"), false);
    else if (name == QLatin1String("NotendurchschnittW"))
        value = fd.GetDurchschnittsnoteStr(QStringLiteral("Note_"), true);
    else if (name == QLatin1String("NotendurchschnittWF"))
        value = fd.GetDurchschnittsnoteStr(QStringLiteral("Note_WF"), false);
    else if (name == QLatin1String("NotendurchschnittWPF"))
        value = fd.GetDurchschnittsnoteStr(QStringLiteral("Note_WPF"), false);
    else if (name == QLatin1String("NotendurchschnittPF"))
        value = fd.GetDurchschnittsnoteStr(QStringLiteral("Note_PF"), false);
    else if (name == QLatin1String("NotendurchschnittPFWPF") || name == QLatin1String("NotendurchschnittD1"))
        value = fd.GetDurchschnittsnotePFWPFStr();
    else if (name == QLatin1String("NotendurchschnittLF") || name == QLatin1String("DLFXX"))
        value = fd.GetDurchschnittsnoteLFStr(1, false);
    else if (name == QLatin1String("NotendurchschnittLFW"))
        value = fd.GetDurchschnittsnoteLFStr(1, true);
    else if (name == QLatin1String("DLFXX2"))
        value = fd.GetDurchschnittsnoteLFStr(2, false);
    else if (name == QLatin1String("Notendurchschnitt[MA,DE,EN]") || name == QLatin1String("NotendurchschnittDEMAEN") ||
             name == QLatin1String("NotendurchschnittD2"))
        value = fd.GetDurchschnittsnoteDeMaENStr();
    else if (name == QLatin1String("NotendurchschnittD3") || name == QLatin1String("NotendurchschnittD3W"))
        value = fd.GetDurchschnittsnoteD3Str(name.endsWith(QLatin1Char('W')));
    else if (name == QLatin1String("NotendurchschnittD4") || name == QLatin1String("NotendurchschnittD4W"))
        value = fd.GetDurchschnittsnoteD4Str(name.endsWith(QLatin1Char('W')));
    else if (name == QLatin1String("NotendurchschnittGS1"))
        value = fd.GetDurchschnittsnoteDeMaSUStr();
    else if (name == QLatin1String("NotendurchschnittGS2"))
        value = fd.GetDurchschnittsnoteDeMaFSSUStr();
    else if (name == QLatin1String("NotendurchschnittGS3"))
        value = fd.GetDurchschnittsnote2De2MaSUStr();
    else if (name.contains(QLatin1String("Notendurchschnitt(")))
        value = fd.GetDurchschnittsnoteFaecherlisteStr(name, false);
    else if (name.contains(QLatin1String("NotendurchschnittW(")))
        value = fd.GetDurchschnittsnoteFaecherlisteStr(name, true);
    else if (name.size() == 12 && name.startsWith(QLatin1String("NotenAnzahl")) && name.at(11) >= QLatin1Char('1') &&
             name.at(11) <= QLatin1Char('6'))
        value = IntToStrOrDefault(fd.GetNoteAnzahl(name.at(11).digitValue()), QString());
    else
        value = fd.GetData(name);
    bool inWorten = false;
    // A DX name matches no branch above and has gone through GetData; the average over its
    // numbered list replaces that result here. 0 means it is no such name and leaves the value
    // alone.
    if (const int dx = dxNumber(name, &inWorten))
        value = fd.GetDurchschnittsnoteDXStr(DNotenListen[dx], inWorten);

    // A placeholder grade must not survive as its first two characters ("--"); 0 points
    // on a card of points is a grade.
    const bool note = name.contains(QLatin1String("Note_"));
    // Taken before the adjustments because ListenNote may change the text, after which "---" could
    // no longer be recognised. A "0" in a grade field counts as a placeholder only if KeineNote
    // says so for the card's scale.
    const bool placeholder = value == QLatin1String("---") || (value == QLatin1String("0") && (!note || KeineNote(value, fd.Skala)));

    // 2. Adjustments by name pattern; the first that matches.
    if (name.contains(QLatin1String("Note_"))) {
        // Text in front of "Note_" is cut off before the subject is taken from the field name, so
        // prefixed names are treated like plain ones.
        value = ListenNote(NotenfeldFach(name.mid(name.indexOf(QLatin1String("Note_")))), value, fd.Skala);
    } else if (name.contains(QLatin1String("FachKZ_"))) {
        // 7 is the length of "FachKZ_". The value found under the original name is dropped and
        // read again from the matching subject field: "FachKZ_WPF1" reads "Fach_WPF1".
        const QString field = QString(name).replace(name.indexOf(QLatin1String("FachKZ_")), 7, QStringLiteral("Fach_"));
        value = fd.GetData(field);
        // Pairs a part of the field name with the option list that translates its value. The first
        // match ends the search; a field matching none of the pairs keeps the text just read.
        static const char *const lists[][2] = {{"Fach_WPF", "WPF"}, {"Fach_WF", "WF"}, {"Fach_FS", "FS"},
                                               {"Fach_HS", "HS"},   {"Fach_FU", "FU"}, {"Fach_AG", "AG"}};
        for (const auto &l : lists) {
            if (field.contains(QLatin1String(l[0]))) {
                // Without gOptions there is no list to translate with, and the value prints empty
                // instead of showing the untranslated subject.
                value = gOptions ? gOptions->GetNameFromBezeichnung(QLatin1String(l[1]), value) : QString();
                break;
            }
        }
    } else if (name.contains(QLatin1String("KursBZ_"))) {
        // Same replacement as for subjects, again over 7 characters: "KursBZ_MA" reads "Kurs_MA",
        // whose text is then translated through the "KURS" list.
        const QString field = QString(name).replace(name.indexOf(QLatin1String("KursBZ_")), 7, QStringLiteral("Kurs_"));
        value = fd.GetData(field);
        value = gOptions ? gOptions->GetBezeichnungFromName(QStringLiteral("KURS"), value) : QString();
    }

    // 3. Placeholders print empty; an absence count of 0 is a count, printed as the card prints it.
    const bool anzahl = NotenfeldFach(name) == name;
    // The last condition catches a grade placeholder that ListenNote has already shortened: the
    // text is no longer "---", but the flag from before still clears it. A "0" outside the grade
    // fields is cleared unless NotenfeldFach returns the name unchanged.
    if (value == QLatin1String("---") || (value == QLatin1String("0") && !anzahl && placeholder) ||
        (placeholder && note))
        value.clear();

    // 4. The header of the report card and the chosen data field.
    if (gZeugnis) {
        // From here on names return directly and so win over a card field of the same name.
        // SchuelerID, Stufe and Halbjahr stay numbers, which lets template expressions calculate
        // with them; the others are text.
        if (name == QLatin1String("SchuelerID"))
            return gSchueler ? QVariant(gSchueler->ID) : QVariant(0);
        if (name == QLatin1String("Schulform"))
            return gZeugnis->Schulform;
        if (name == QLatin1String("Stufe"))
            return gZeugnis->Stufe;
        if (name == QLatin1String("Klasse"))
            return gZeugnis->Klasse;
        if (name == QLatin1String("Schuljahr"))
            return gZeugnis->Schuljahr;
        if (name == QLatin1String("Halbjahr"))
            return gZeugnis->Halbjahr;
        // Built from the first four characters of the school year: one starting with "2023" and
        // half-year 2 give "2023-2".
        if (name == QLatin1String("HalbjahrKZ"))
            return gZeugnis->Schuljahr.left(4) + QLatin1Char('-') + QString::number(gZeugnis->Halbjahr);
    }
    if (name == QLatin1String("ADatenfeld")) {
        QString f = PrintSelection.Datenfeld;
        // Only the first underscore becomes a blank, for use as a heading: "Note_MA" prints as
        // "Note MA", and any further underscore stays.
        const qsizetype i = f.indexOf(QLatin1Char('_'));
        if (i >= 0)
            f[i] = QLatin1Char(' ');
        return f;
    }
    if (name == QLatin1String("AZeugnisdaten")) {
        // The field comes from the print selection, not from the template, so one template can
        // list whichever field was chosen. The text is returned as stored in the cache, without
        // the placeholder clearing above.
        const QString field = PrintSelection.Datenfeld;
        QString text = fd.GetData(field);
        if (field.contains(QLatin1String("Note_"))) {
            // 5 is the length of "Note_": for "Note_MA" the course is read from "Kurs_MA" and
            // joined to the grade with a blank.
            const QString kurs =
                fd.GetData(QString(field).replace(field.indexOf(QLatin1String("Note_")), 5, QStringLiteral("Kurs_")));
            text = JoinNonEmpty(text, kurs, QStringLiteral(" "), QString());
        }
        return text;
    }

    // 5. Conduct and work-habit grades only where the school writes them.
    if (DatabaseSettings.AVSVStufenFormat == 0 &&
        (name == QLatin1String("Note_AV") || name == QLatin1String("Note_SV") || name == QLatin1String("KZ_AV") ||
         name == QLatin1String("KZ_SV")))
        return QString();
    return value;
}

// Answers the group "ZListe" straight from the columns of the current row, without the card cache.
// Names must match exactly; an unknown one gives OldValue back, so the engine's own value remains.
QString TfrmPreviewFR::GetZListeValue(const QString &Name, const QString &OldValue) const
{
    if (Name == QLatin1String("Titel"))
        return QLatin1Char('[') + openDatabaseName() + QLatin1Char(']');
    // These go through toInt, so a null column prints "0" and not an empty text.
    for (const char *n : {"ZID", "SID", "Halbjahr", "Stufe"})
        if (Name == QLatin1String(n))
            return QString::number(column(Name).toInt());
    for (const char *n : {"Schuljahr", "Name", "Vorname", "Geschlecht", "Schulform", "Klasse", "SSchulform", "SStufe",
                          "SKlasse"})
        if (Name == QLatin1String(n))
            return columnText(Name);
    if (Name == QLatin1String("Geburtsdatum") || Name == QLatin1String("Ausstellungsdatum"))
        return columnDateText(Name);
    return OldValue;
}

// Picks the source of a value by the part before the dot. Once the group is known the result is
// true, even if the name in it is not: depending on the group, an unknown name then prints empty
// or keeps the old value. False is left for unknown groups, so that the caller can go on. Group
// names are case-sensitive.
bool TfrmPreviewFR::groupValue(const QString &group, const QString &name, QVariant &value)
{
    // Must be taken before value is overwritten; several groups hand the engine's value on as the
    // fallback.
    const QString old = report::Report::formatValue(value);
    if (group == QLatin1String("Schueler")) {
        // The pupil object answers first; the recommendation names below then replace its text
        // with columns of the current row.
        QString text = gSchueler ? gSchueler->GetFieldText(name, old, QStringLiteral("\n")) : old;
        if (name == QLatin1String("SchulempfehlungEWSchule"))
            text = columnText(QStringLiteral("SchulempfehlungEWSchule"));
        else if (name == QLatin1String("SchulempfehlungEGDatum"))
            text = columnDateText(QStringLiteral("SchulempfehlungEGDatum"));
        else if (name == QLatin1String("SchulempfehlungEGZeit")) {
            // The column may hold a time or a full date and time, so both conversions are tried.
            // Midnight counts as no time given, and the pupil object's text then stays.
            const QVariant t = column(QStringLiteral("SchulempfehlungEGZeit"));
            QTime time = t.toTime();
            if (!time.isValid())
                time = t.toDateTime().time();
            if (time.isValid() && time > QTime(0, 0))
                text = time.toString(QStringLiteral("hh:mm"));
        } else if (name == QLatin1String("SchulempfehlungText"))
            text = columnText(QStringLiteral("SchulempfehlungBericht"));
        if (name == QLatin1String("NameVorname") && FormularArt == faZensurenliste && gSchueler) {
            // The name prints once for a pupil's consecutive report cards. A row
            // is laid out again when it moves to the next page: it keeps its name.
            const int row = FTable ? FTable->currentRow() : -1;
            // Example: pupil 5 has rows 3 and 4. Row 3 prints the name and is remembered; row 4
            // has the same ID but another row number and stays blank. If row 3 is laid out again,
            // the row matches and the name prints again.
            if (gSchueler->ID == FNameVornameID && row != FNameVornameRow) {
                text.clear();
            } else {
                // Stored only when the name is printed. Storing it for blanked rows too would make
                // row 4 the remembered row, and its second layout would show the name.
                FNameVornameID = gSchueler->ID;
                FNameVornameRow = row;
            }
        }
        value = text;
        return true;
    }
    if (group == QLatin1String("Schule")) {
        value = gSchule ? gSchule->GetFieldText(name, old, QStringLiteral("\n")) : old;
        return true;
    }
    if (group == QLatin1String("Zeugnis")) {
        // The engine's value is not passed on here: a card field without content prints whatever
        // the cache lookup gives.
        value = zeugnisValue(name);
        return true;
    }
    if (group == QLatin1String("Fehlzeiten")) {
        // Absences may hold halves: the numbers keep their decimals.
        auto number = [this](const char *col) { return column(QLatin1String(col)).toDouble(); };
        // The invalid value serves as "not found yet". A matched text column always makes it
        // valid, even when the text is empty, so the test after the loop ends the search correctly
        // for null columns.
        value = QVariant();
        for (const char *col : {"Klasse", "Name", "Vorname", "Schulform", "Grund"})
            if (same(name, col))
                value = columnText(QLatin1String(col));
        if (value.isValid())
            return true;
        // The three short names are sums of two columns: FTGE 1.5 and FTGUE 0.5 give FTG 2. A null
        // column counts as 0. The results stay doubles so that the template can total and format
        // them.
        if (same(name, "FTG"))
            value = number("FTGE") + number("FTGUE");
        else if (same(name, "FST"))
            value = number("FSTE") + number("FSTUE");
        else if (same(name, "VSP"))
            value = number("VSPE") + number("VSPUE");
        else if (same(name, "FTGE") || same(name, "FTGUE") || same(name, "FSTE") || same(name, "FSTUE") ||
                 same(name, "VSPE") || same(name, "VSPUE"))
            value = column(name.toUpper()).toDouble();
        else if (same(name, "Datum")) {
            QDate d = column(QStringLiteral("Datum")).toDate();
            value = d.isValid() ? FormatDateText(QDateTime(d, QTime(0, 0)), QStringLiteral("ddd dd.mm.yyyy")) : QString();
        } else
            value = QString();
        return true;
    }
    if (group == QLatin1String("SLE")) {
        // The statistics set this static function; while none is set, the group prints empty.
        value = SLEStatistikValue ? SLEStatistikValue(name, old) : QString();
        return true;
    }
    if (group == QLatin1String("ZListe")) {
        value = GetZListeValue(name, old);
        return true;
    }
    if (group == QLatin1String("Notensammlung")) {
        auto text = [this](const char *col) { return columnText(QLatin1String(col)); };
        if (same(name, "ID") || same(name, "SID") || same(name, "SJ") || same(name, "HJ"))
            value = column(name.toUpper()).toInt();
        else if (same(name, "Halbjahr"))
            value = column(QStringLiteral("HJ")).toInt();
        else if (same(name, "Datum") || same(name, "Geburtsdatum"))
            value = columnDateText(same(name, "Datum") ? QStringLiteral("Datum") : QStringLiteral("Geburtsdatum"));
        else if (same(name, "LehrerKZ"))
            value = text("Lehrer");
        else if (same(name, "SJHJ"))
            value = text("SJ") + QLatin1Char('-') + text("HJ");
        else if (same(name, "Schuljahr")) {
            // The column holds only the first year: 2023 prints as "2023/2024".
            const int sj = column(QStringLiteral("SJ")).toInt();
            value = QString::number(sj) + QLatin1Char('/') + QString::number(sj + 1);
        } else if (same(name, "Daten")) {
            // Built in three steps whose order sets the layout: grade and course on one line, the
            // free text on the next, and the subject name at the end after four blanks.
            QString d = JoinNonEmpty(text("Note"), text("Kurs"), QStringLiteral(" "), QString());
            d = JoinNonEmpty(d, text("Text"), QStringLiteral("\n"), QString());
            value = JoinNonEmpty(d, text("FachName"), QStringLiteral("    "), QString());
        } else if (same(name, "SGEBDATUM")) {
            const QDate d = column(QStringLiteral("SGEBDATUM")).toDate();
            value = d.isValid() ? FormatDateText(QDateTime(d, QTime(0, 0)), QStringLiteral("d.m.yyyy")) : QString();
        } else {
            static const char *const texts[] = {"Klasse", "Name", "Vorname", "Note",    "Kurs",
                                                "Anmerkung", "Text", "FachKZ", "SNAME", "SVORNAME"};
            // Starts empty, so a name missing from the table above prints nothing.
            value = QString();
            for (const char *t : texts)
                if (same(name, t))
                    value = text(t);
        }
        return true;
    }
    if (group == QLatin1String("Fach")) {
        if (same(name, "Name") || same(name, "Bezeichnung") || same(name, "Gruppe") || same(name, "Kursbezeichnungen"))
            value = columnText(name);
        else if (same(name, "Feldart")) {
            // Collects a letter for each flag that is set: a subject with text and grade fields
            // but no check box gives "T N".
            QStringList kinds;
            if (column(QStringLiteral("MTextfeld")).toBool())
                kinds << QStringLiteral("T");
            if (column(QStringLiteral("MNotenfeld")).toBool())
                kinds << QStringLiteral("N");
            if (column(QStringLiteral("MAnkreuzfeld")).toBool())
                kinds << QStringLiteral("A");
            value = kinds.join(QLatin1Char(' '));
        } else if (same(name, "M"))
            value = column(QStringLiteral("Aktiv")).toBool() ? QStringLiteral("X") : QString();
        else
            value = QString();
        return true;
    }
    if (group == QLatin1String("Auswahl")) {
        // Comes from the selection made before printing and needs no current row, so it also works
        // in page headers. Half-year 3 prints as "1+2"; other half-years stay numbers.
        const TPrintSelection &s = PrintSelection;
        if (same(name, "Klasse"))
            value = s.Klasse;
        else if (same(name, "Schulform"))
            value = s.Schulform;
        else if (same(name, "Schuljahr"))
            value = s.Schuljahr;
        else if (same(name, "Kategorie"))
            value = s.Kategorie;
        else if (same(name, "Titel"))
            value = s.Titel;
        else if (same(name, "Datenfeld"))
            value = s.Datenfeld;
        else if (same(name, "Stufe"))
            value = s.Stufe;
        else if (same(name, "Halbjahr"))
            value = s.Halbjahr == 3 ? QVariant(QStringLiteral("1+2")) : QVariant(s.Halbjahr);
        else if (same(name, "Jahr"))
            value = QString::number(s.Jahr);
        else if (same(name, "Monat"))
            value = QString::number(s.Monat);
        else
            value = QString();
        return true;
    }
    if (group == QLatin1String("Dokument")) {
        // Several names differ from their columns: Titel reads Bezeichnung and DID reads ID. Text
        // shows the content only for the type "NOTIZ"; any other type appears just as its name in
        // parentheses. For the dates the last letter is put in upper case, so "datume" still finds
        // DatumE.
        if (same(name, "Titel"))
            value = columnText(QStringLiteral("Bezeichnung"));
        else if (same(name, "Daten"))
            value = JoinNonEmpty(columnText(QStringLiteral("Bemerkung")), columnText(QStringLiteral("Daten")),
                                 QStringLiteral(" "), QString());
        else if (same(name, "Text"))
            value = columnText(QStringLiteral("Typ")) == QLatin1String("NOTIZ")
                        ? JoinNonEmpty(columnText(QStringLiteral("Daten")), columnText(QStringLiteral("Bemerkung")),
                                       QStringLiteral(" "), QString())
                        : QLatin1Char('(') + columnText(QStringLiteral("Typ")) + QLatin1Char(')');
        else if (same(name, "DatumE") || same(name, "DatumV") || same(name, "DatumB"))
            value = columnDateText(QStringLiteral("Datum") + name.right(1).toUpper());
        else if (same(name, "DID"))
            value = columnText(QStringLiteral("ID"));
        else if (same(name, "SID") || same(name, "Klasse") || same(name, "Stufe") || same(name, "Schulform") ||
                 same(name, "Name") || same(name, "Vorname"))
            value = columnText(name);
        else
            value = old;
        return true;
    }
    if (group == QLatin1String("GebKalender")) {
        const QDate d = column(QStringLiteral("Geburtsdatum")).toDate();
        // Formats one part of the birth date, or gives an empty text when the row has none. For 7
        // March 2012, Geburtsjahr is "2012", Geburtstag "7" and Monat "03".
        auto fmt = [&d](const char *f) {
            return d.isValid() ? FormatDateText(QDateTime(d, QTime(0, 0)), QLatin1String(f)) : QString();
        };
        if (same(name, "Geburtsjahr"))
            value = fmt("yyyy");
        else if (same(name, "Geburtstag"))
            value = fmt("d");
        else if (same(name, "Monat"))
            value = fmt("mm");
        else if (same(name, "Monatname"))
            value = fmt("mmmm");
        else if (same(name, "GebInKalenderjahr"))
            value = QString::number(column(QStringLiteral("GebInKalenderjahr")).toInt());
        else if (same(name, "Name") || same(name, "Vorname") || same(name, "Klasse"))
            value = columnText(name);
        else
            value = QString();
        return true;
    }
    if (group == QLatin1String("Gruppen")) {
        value = QString();
        for (const char *n : {"GID", "Gruppenbezeichnung", "PID", "PName", "PVorname", "PSNR", "PKlasse"})
            if (same(name, n))
                value = columnText(QLatin1String(n));
        return true;
    }
    // Reached only by a group that is not in the catalogue.
    return false;
}

// Names with a dot go to groupValue; the rest are the program and date names compared below. None
// of those contains a dot, so a dotted name of an unknown group ends in false and Value stays as
// the engine set it.
bool TfrmPreviewFR::frxReport1GetValue(const QString &VarName, QVariant &Value)
{
    const bool dotted = VarName.contains(QLatin1Char('.'));
    const QString group = dotted ? GetToken(VarName, QLatin1Char('.'), 1) : VarName;
    const QString name = dotted ? GetToken(VarName, QLatin1Char('.'), 2) : QString();
    if (dotted) {
        // groupValue works on a copy, so Value changes only when there is an answer.
        QVariant v = Value;
        bool answered = false;
        try {
            answered = groupValue(group, name, v);
        } catch (...) {
            // A failing value prints empty and counts as answered; the exception must not reach
            // the report engine and break off the whole list. Anything half written to the copy is
            // discarded.
            v = QString();
            answered = true;
        }
        if (answered) {
            Value = v;
            return true;
        }
    }
    const QDate today = os::Clock::today();
    // Only day, month and year are formatted, so midnight serves as the time.
    const QDateTime now(today, QTime(0, 0));
    if (same(VarName, "Datum"))
        Value = FormatDateText(now, QStringLiteral("dd.mm.yyyy"));
    else if (same(VarName, "Jahr"))
        Value = FormatDateText(now, QStringLiteral("yyyy"));
    else if (same(VarName, "Monat"))
        Value = FormatDateText(now, QStringLiteral("mm"));
    else if (same(VarName, "Tag"))
        Value = FormatDateText(now, QStringLiteral("dd"));
    else if (same(VarName, "PName"))
        Value = gProg ? gProg->PName : QString();
    else if (same(VarName, "PVersion"))
        Value = gProg ? gProg->PVersion : QString();
    else if (same(VarName, "PDatei") || same(VarName, "PDatenbank"))
        Value = openDatabaseName();
    else
        return false;
    return true;
}

// Turns the current row into the state zeugnisValue reads: the header in gZeugnis, the grading
// scale, and the card's fields in the cache. gZeugnis, the cache and wptData must exist before the
// call.
void TfrmPreviewFR::LoadZeugnisRow()
{
    // Cleared first, so that a row without a card, or one whose reading fails, cannot print values
    // of the card before it.
    FListFormularDaten->Clear();
    if (!FTable || FTable->currentRow() < 0) {
        wptData->clear();
        return;
    }
    try {
        gZeugnis->Schuljahr = columnText(QStringLiteral("Schuljahr"));
        gZeugnis->Halbjahr = column(QStringLiteral("Halbjahr")).toInt();
        gZeugnis->Schulform = columnText(QStringLiteral("Schulform"));
        gZeugnis->Stufe = column(QStringLiteral("Stufe")).toInt();
        // Needs Schulform and Stufe from the lines above. The scale later decides which texts
        // count as no grade and how ListenNote writes a grade.
        FListFormularDaten->Skala = SkalaDerKarte(gZeugnis->Schulform, gZeugnis->Stufe);
        gZeugnis->Klasse = columnText(QStringLiteral("Klasse"));

        wptData->clear();
        const QVariant cardData = column(QStringLiteral("Zeugnisdaten"));
        // The card may be stored as bytes or as text. Text is encoded as UTF-8, and the loader
        // then recognises the document format itself.
        const QByteArray bytes = cardData.typeId() == QMetaType::QByteArray ? cardData.toByteArray() : cardData.toString().toUtf8();
        // An empty or unreadable card leaves an empty document; the steps below still run and
        // simply find no fields.
        if (!bytes.isEmpty() && !wp::load(*wptData, bytes, wp::Format::Auto))
            wptData->clear();

        const int format = DatabaseSettings.AVSVStufenFormat;
        // For the state "NI" the conduct grades are derived from the card's wording, according to
        // the chosen format. With format 0 this step is left out, and zeugnisValue prints these
        // four names empty.
        if (gSchule && gSchule->bundesland == QLatin1String("NI") && format > 0) {
            const QString av = wp::fieldText(*wptData, QStringLiteral("Text_Arbeitsverhalten@zeugnis")).value_or(QString());
            const QString sv = wp::fieldText(*wptData, QStringLiteral("Text_Sozialverhalten@zeugnis")).value_or(QString());
            const QString noteAV = VerhaltenToNote(QStringLiteral("AV"), av, format);
            const QString noteSV = VerhaltenToNote(QStringLiteral("SV"), sv, format);
            // Each grade is stored under its KZ_ and its Note_ name, since templates may ask for
            // either.
            FListFormularDaten->AddData(QStringLiteral("KZ_AV"), noteAV);
            FListFormularDaten->AddData(QStringLiteral("KZ_SV"), noteSV);
            FListFormularDaten->AddData(QStringLiteral("Note_AV"), noteAV);
            FListFormularDaten->AddData(QStringLiteral("Note_SV"), noteSV);
        }
        // This mark is read as a variable of the document, not as a field, so the loop below would
        // not pick it up. It is stored under two names.
        const QString kzvs = GetRTFVariable(*wptData, QStringLiteral("KZ_VS"));
        FListFormularDaten->AddData(QStringLiteral("KZ_VS"), kzvs);
        FListFormularDaten->AddData(QStringLiteral("KZ_BM"), kzvs);

        for (const wp::Range &field : wp::fields(*wptData)) {
            const TZLFieldName parts = SplitFieldName(field.name);
            // Fields of other scopes are passed over. The cache key is the data part without the
            // scope, which is how templates name the field.
            if (parts.Scope == QLatin1String("zeugnis") || parts.Scope == QLatin1String("schueler"))
                FListFormularDaten->AddData(parts.Data, field.plainText().trimmed());
        }
    } catch (...) {
        // Only the document is emptied here. Header values and cache entries written before the
        // exception stay until the next row is loaded.
        wptData->clear();
    }
}
