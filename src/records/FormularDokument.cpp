// The report-card document side of the form data: reading the grade fields,
// writing the average fields and carrying check-box states between documents.

#include "records/Formulardaten.h"

#include "core/Progini.h"
#include "records/ZLNotenskala.h"
#include "records/ZLWPT.h"

#include "platform/wp/Fields.h"
#include "platform/wp/NativeOutline.h"
#include "platform/wp/Tables.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTextTable>

namespace {

const QString kAnkreuzfeld = QStringLiteral("ANKREUZFELD");
const QString kAkTabelle = QStringLiteral("AKTB_");

// The prefixes are compared case-sensitively and only at the start of the data name, so the
// average fields ("Notendurchschnitt...") are not read back as grades.
bool istNotenfeld(const QString &daten)
{
    for (const char *praefix : {"Text_", "Note_", "Fach_", "Kurs_", "Zeitrichtwert_"}) {
        if (daten.startsWith(QLatin1String(praefix)))
            return true;
    }
    return false;
}

// The document's "zeugnis" fields as a list; the field's full name per data name
// is kept so the average fields can be written in the form they have.
TFormularDaten lesen(const wp::Document &doc, TSkala skala)
{
    TFormularDaten daten;
    daten.Skala = skala;
    const TNotenskala pruefung;
    for (const QString &feld : wp::fieldNames(doc)) {
        const TZLFieldName name = SplitFieldName(feld);
        // The scope matches in any case, the data prefixes only as written.
        if (name.Scope.compare(QLatin1String("zeugnis"), Qt::CaseInsensitive) != 0 ||
            !istNotenfeld(name.Data))
            continue;
        QString wert = wp::fieldText(doc, feld).value_or(QString());
        // A slip ("52") is no grade: it counts in no average.
        if (const QString fach = NotenfeldFach(name.Data); !fach.isEmpty() && !pruefung.kennt(fach, wert, skala))
            wert.clear();
        // A cleared slip still gets its entry, with empty text; only its value is lost to the
        // averages.
        daten.AddData(name.Data, wert);
    }
    return daten;
}

// Shared first half of FormularDNotenText and FormularDNotenSetzen. The text is emptied before the
// checks so that a refused run leaves no old averages showing; on false, daten has not been
// filled.
bool ausfuehren(const wp::Document &doc, TSkala skala, const QString &auswahl, QString &text,
                TFormularDaten &daten)
{
    text.clear();
    if (!UserSettings.DNotenImFormular || doc.isEmpty())
        return false;
    daten = lesen(doc, skala);
    text = daten.GetDNotenAuswahlStr(auswahl, QStringLiteral("   "));
    return true;
}

QList<wp::ObjectRef> ankreuzfelder(QTextTable *table)
{
    QList<wp::ObjectRef> felder;
    for (const wp::ObjectRef &ref : wp::textObjects(table)) {
        if (ref.object.name == kAnkreuzfeld)
            felder << ref;
    }
    return felder;
}

} // namespace

void FormularDNotenText(const wp::Document &doc, TSkala skala, const QString &auswahl, QString &text)
{
    TFormularDaten daten;
    ausfuehren(doc, skala, auswahl, text, daten);
}

void FormularDNotenSetzen(wp::Document &doc, TSkala skala, const QString &auswahl, QString &text)
{
    TFormularDaten daten;
    if (!ausfuehren(doc, skala, auswahl, text, daten))
        return;
    // Fields that already hold their value stay untouched: typing a grade relays
    // out only the averages that changed.
    auto setzen = [&doc](const QString &name, const QString &wert) {
        // Where fieldText gives no value nothing is written, so the full list of average fields
        // can be offered to a template that holds only some of them.
        const std::optional<QString> bisher = wp::fieldText(doc, name);
        if (bisher && *bisher != wert)
            FieldSetText(doc, name, wert);
    };
    for (const TFormularDatenfeld &feld : daten.DNotenFelder()) {
        // The name arrives in the form "NotendurchschnittD4@zeugnis"; the second call cuts it at
        // the "@" and tries "zeugnis.NotendurchschnittD4".
        setzen(feld.Name, feld.Data);
        // Older templates name the field "zeugnis." + data name.
        setzen(QStringLiteral("zeugnis.") + feld.Name.section(QLatin1Char('@'), 0, 0), feld.Data);
    }
}

// Builds an outline of the live document and passes it to the overload below, so an open document
// and a stored card get their entries by the same rules.
bool AnkreuzTabellenLesen(wp::Document &doc, TFormularDaten &liste)
{
    // Must run before the names are read: the prefix test below would pass over a table still
    // called "TBL".
    TabellenNummerieren(doc, QStringLiteral("TBL"), QStringLiteral("AKTB_Nr"));
    wp::NativeOutline karte;
    for (QTextTable *table : wp::tables(doc)) {
        wp::NativeOutline::Table t{wp::tableName(table), {}};
        if (t.name.startsWith(kAkTabelle))
            for (const wp::ObjectRef &ref : wp::textObjects(table))
                t.objects << ref.object;
        karte.tables << t;
    }
    AnkreuzTabellenLesen(karte, liste);
    return true;
}

void AnkreuzTabellenLesen(const wp::NativeOutline &karte, TFormularDaten &liste)
{
    int nr = 0;
    for (const wp::NativeOutline::Table &t : karte.tables) {
        // The counter moves on only at a "TBL" table, so other tables in between leave no gaps:
        // the second "TBL" becomes "AKTB_Nr1" wherever it stands.
        const QString name = t.name == QLatin1String("TBL") ? QStringLiteral("AKTB_Nr") + QString::number(nr++) : t.name;
        if (!name.startsWith(kAkTabelle))
            continue;
        QString zeilen;
        for (const wp::TextObject &o : t.objects)
            if (o.name == kAnkreuzfeld)
                zeilen += o.parameter + QLatin1String("\r\n");
        // A check-box table without check boxes is entered too, with empty text.
        liste.AddData(name, zeilen);
    }
}

// Counterpart of AnkreuzTabellenLesen. States are matched to check boxes purely by position, so
// the boxes must stand in the order in which they were read.
bool AnkreuzTabellenSchreiben(wp::Document &doc, const TFormularDaten &liste)
{
    TabellenNummerieren(doc, QStringLiteral("TBL"), QStringLiteral("AKTB_Nr"));
    for (const TFormularDatenfeld &eintrag : liste.Items) {
        if (!eintrag.Name.startsWith(kAkTabelle))
            continue;
        // Each state was stored with a line end, so "a\r\nb\r\n" splits into "a", "b" and an empty
        // rest, which is dropped. An empty state in the middle keeps its place; otherwise the
        // following ones would move up one box.
        QStringList zeilen = eintrag.Data.split(QRegularExpression(QStringLiteral("\r\n|\n")));
        if (!zeilen.isEmpty() && zeilen.last().isEmpty())
            zeilen.removeLast();
        // Only the first table of that name is filled; an entry whose table this document lacks is
        // skipped.
        const QList<QTextTable *> tabellen = wp::tablesNamed(doc, eintrag.Name);
        if (tabellen.isEmpty())
            continue;
        const QList<wp::ObjectRef> felder = ankreuzfelder(tabellen.first());
        // Check boxes beyond the last stored state keep the state they have.
        for (int i = 0; i < zeilen.size(); ++i) {
            if (i < felder.size())
                wp::setObjectParameter(felder.at(i), zeilen.at(i));
            else
                QApplication::beep(); // more states than check boxes in this template
        }
    }
    return true;
}
