// The shared part of the two-machine rows: the school of a row, the roads of
// the record windows and what the other machine does on them.

#include "app/ZweiArbeitsplaetzeFixture.h"

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "grades/ZLNotensammlung.h"
#include "grades/fNotensammlung.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "support/ScriptedPresenter.h"

#include <QComboBox>
#include <QTest>

namespace zweiarbeitsplaetze {

using namespace kvtest;

// Two cards made here differ only in the remark: name and grade stay empty and the missed days are
// a fixed "x". The result is the saved document as bytes, the form in which anlegen() stores
// Anna's card and andererArbeitsplatz() later writes over it.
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

// The member s is built first, for the engine asked for, and anlegen() then fills it. qFatal ends
// the whole test program with the engine's own text, so no row goes on with a half-filled school.
Schule::Schule(kvtest::SchoolDatabase::Where where) : s(where)
{
    try {
        anlegen();
    } catch (const db::Error &e) {
        qFatal("%s", e.what());
    }
}

void Schule::anlegen()
{
    // Year and half-year have to agree with the literals in the Zeugnisse row below, so that
    // Anna's card belongs to the current half-year. The globals outlive a row, so both settings
    // objects are replaced as well and nothing carries over from the row before.
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
    gProg->ReadOnly = false;
    UserSettings = TUserSettings();
    DatabaseSettings = TDatabaseSettings();
    // The street, town and guardian name given here are the loaded values in wegDaten(), as are
    // the literals of the group, subject and text module below. Change them in both places
    // together.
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
    // The card comes last because its row needs Anna's ID. Name, class and level repeat her pupil
    // row, and the document is bound as bytes.
    zAnna = int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Stufe, "
                       "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, 'Albers', 'Anna', '3a', '2024/2025', 1, 3, "
                       "'KVZ', 'Zeugnis GS 3.1.kvz', :D)"),
        {{QStringLiteral("P"), anna}, {QStringLiteral("D"), karte(QStringLiteral("vom Vormittag"))}}));
}

// Table and column names cannot be bound as parameters, so they are put into the text; only the ID
// is bound.
QVariant Schule::wert(const QString &tabelle, const QString &spalte, int id)
{
    return s.value(QStringLiteral("SELECT %1 FROM %2 WHERE ID=:I").arg(spalte, tabelle), {{QStringLiteral("I"), id}});
}

// The values follow the order of the fields in Weg: table, column, loaded, typed, saved by the
// other machine.
Weg wegDaten(const QString &weg)
{
    if (weg == QLatin1String("schuelerdaten"))
        return {QStringLiteral("Schueler"), QStringLiteral("Ort"), QStringLiteral("Bonn"), QStringLiteral("K\u00F6ln"),
                QStringLiteral("Bremen")};
    // The last two values can stay empty because andererArbeitsplatz() handles "gleichesFeld" on
    // this road in a branch of its own, which replaces the card's document and never uses them.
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
    // There is no test for the name here, so every road not matched above gets the group's remark.
    return {QStringLiteral("PGruppen"), QStringLiteral("Bemerkung"), QStringLiteral("montags"),
            QStringLiteral("donnerstags"), QStringLiteral("dienstags")};
}

// The result is false also when the window stands on a pupil other than Anna, not just when the
// subject is absent from the list.
bool NotensammlungDeutsch(TfrmNotensammlung &w, Schule &x)
{
    x.s.db().exec(QStringLiteral("UPDATE Faecher SET MNotenfeld=:J WHERE ID=:I"),
                  {{QStringLiteral("J"), true}, {QStringLiteral("I"), x.fach}});
    w.Vorbereiten();
    w.show();
    QTest::keyClick(child(&w, "eLehrer"), Qt::Key_Return);
    auto *faecher = child<QComboBox>(&w, "cbFachauswahl");
    const int de = faecher->findText(QStringLiteral("DE"), Qt::MatchStartsWith);
    if (de < 0)
        return false;
    faecher->setCurrentIndex(de);
    // In Qt setCurrentIndex() does not emit activated(), which is kept for a choice by the user,
    // so the signal is sent by hand after the index is set.
    Q_EMIT faecher->activated(de);
    return w.SID() == x.anna;
}

// The road decides the table and record, the case decides the statement. For example "faecher"
// with "anderesFeld" takes the ID in x.fach and sets Kursbezeichnungen to 'A,B', while the road's
// own column Bezeichnung stays as it was.
bool andererArbeitsplatz(db::Connection &b, const QString &weg, const QString &fall, Schule &x)
{
    const Weg w = wegDaten(weg);
    const bool gruppe = w.tabelle == QLatin1String("PGruppen");
    const bool fach = w.tabelle == QLatin1String("Faecher");
    const bool baustein = w.tabelle == QLatin1String("Textbausteine");
    // Roads on the pupil table all act on Anna, whichever column they change.
    const int id = gruppe ? x.gruppe : fach ? x.fach : baustein ? x.baustein : x.anna;
    const db::Params p{{QStringLiteral("I"), id}};
    try {
        // Statement and commit share one try block, so an engine error in either of them makes the
        // result false.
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

// andererArbeitsplatz() compares these names as text, except "loeschen", which it reaches as its
// last alternative. A name added here without a branch there would therefore delete the record.
const QStringList kFaelle{QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld"), QStringLiteral("sperren"),
                          QStringLiteral("versetzen"), QStringLiteral("loeschen")};


// QtTest calls this after each data row, including one that failed and returned early.
void ZweiArbeitsplaetzeTest::cleanup()
{
    // A hook may refer to local objects of the row that set it, and those are gone by now. It must
    // be emptied before the next row reads a record.
    TZeugnisRepository::NachDemLesen() = nullptr;
    TNotensammlungRepository::NachDemLesen() = nullptr;
    presenter().clear();
    if (gProg)
        gProg->ReadOnly = false;
}

} // namespace zweiarbeitsplaetze
