// The shared part of the tests of the roads between schools: the schools of
// the cases, every pair's writer and reader, and the check of one pair.

#include "exchange/SchuelerwegeFixture.h"

#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenImportKV4.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLFotoImport.h"
#include "exchange/ZLImportStaging.h"
#include "exchange/ZLNotenImport.h"
#include "exchange/ZLSchuelerExport.h"
#include "exchange/ZLSchuelerImport.h"
#include "exchange/ZLZeugnisdatenExport.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/ZLZeugnisdatei.h"
#include "exchange/ZLZeilenstrom.h"
#include "exchange/fSchuelerImportTabelle.h"
#include "grades/fImportNotensammlungEinzelnoten.h"
#include "platform/ui/StringGrid.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/Sheet.h"
#include "platform/formats/Zip.h"
#include "platform/db/Maintenance.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTableWidget>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <memory>

using namespace kvtest;

namespace schuelerwege {

// Turns a case into the words that stand after the pair's name in the failure list of
// WegeTest::wege. The switch has no default on purpose of the reader: a compiler that warns about
// unhandled enumerators points here when a case is added.
QString fallName(Fall f)
{
    switch (f) {
    case Fall::Namensvetter: return QStringLiteral("Namensvetter in anderer Klasse");
    case Fall::OhneDatum: return QStringLiteral("ohne Geburtsdatum, Namensvetter in anderer Klasse");
    case Fall::Abgaenger: return QStringLiteral("Namensvetter ist Abgänger");
    case Fall::KopieOhneDatum: return QStringLiteral("Kartenkopie ohne Geburtsdatum");
    case Fall::Schreibweise: return QStringLiteral("andere Schreibweise (Groß/klein, NFD)");
    case Fall::Gesperrt: return QStringLiteral("gesperrter Schüler");
    case Fall::ZweitesEinlesen: return QStringLiteral("zweites Einlesen");
    case Fall::ZweiAmTag: return QStringLiteral("zwei Fehlzeiten an einem Tag");
    case Fall::Umbenannt: return QStringLiteral("umbenannt, während die Datei unterwegs war");
    case Fall::OhneGuid: return QStringLiteral("ohne GUID (ältere Datenbank), umbenannt");
    case Fall::NotenOhneDatum: return QStringLiteral("nur Noten, ohne Geburtsdatum, Namensvetter in anderer Klasse");
    case Fall::FremdeGuid: return QStringLiteral("GUID eines anderen Kindes");
    case Fall::Korrigiert: return QStringLiteral("korrigierte Fehlzeit");
    case Fall::Angehaengt: return QStringLiteral("ein Wort zweimal angehängt");
    case Fall::ZweiArten: return QStringLiteral("Fehltag hier, Verspätung desselben Tages in der Datei");
    }
    // Reached only by a value that has no label above; the failure line then shows the pair with
    // an empty case name.
    return QString();
}

// The full set of cases. ohne() subtracts from it, and WegeTest::wege walks it to find what a pair
// leaves out. A new case has to be entered here too: otherwise pairs built from this list do not
// run it, and nobody is told that it was left out.
const QList<Fall> kAlleFaelle = {Fall::Namensvetter, Fall::OhneDatum,       Fall::Abgaenger,
                                 Fall::KopieOhneDatum, Fall::Schreibweise,  Fall::Gesperrt,
                                 Fall::ZweitesEinlesen, Fall::ZweiAmTag,     Fall::Umbenannt,
                                 Fall::OhneGuid,       Fall::NotenOhneDatum, Fall::FremdeGuid,
                                 Fall::Korrigiert,     Fall::Angehaengt,     Fall::ZweiArten};

// The SQL in this fixture writes the same year as the number 2024 in SJ, and verwaltungSchreiben
// cuts the short form out of this text: mid(2, 3) gives "24/", right(2) gives "25", together
// "24/25". A change of year has to be made in all these places.
const QString kSchuljahr = QStringLiteral("2024/2025");
const QString kKennwort = QStringLiteral("Kreide 7");
// The day fehlzeit() uses when none is given. The three days must stay different, because the
// cases count the rows of one pupil on one day. The check of Fall::ZweiArten also looks for the
// third day as the literal text "03.10.2024" in the log.
const QDate kTag(2024, 10, 1);
const QDate kTag2(2024, 10, 2); // Dora's corrected absence
const QDate kTag3(2024, 10, 3); // Anna late in the file, missing where it arrives
const QString kStrasse = QStringLiteral("Schulweg 2"); // the address of every pupil of 3a
const QString kWort = QStringLiteral("fleißig");         // Anna's text in the file
const QString kTextHier = QStringLiteral("Arbeitet mit."); // ... and where it arrives

// Leaves the pupil with exactly one row in the grade collection. The DELETE has no half-year or
// subject in its condition, so all his rows go, and with them any Text. That is why textSetzen is
// called after this function and not before it.
void noteSetzen(PupilsDB &s, int sid, const QString &note)
{
    s.db().exec(QStringLiteral("DELETE FROM Notensammlung WHERE SchuelerID=:S"), {{QStringLiteral("S"), sid}});
    s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024, 1, 'DE',"
                               " :N)"),
                {{QStringLiteral("S"), sid}, {QStringLiteral("N"), note}});
}

// gSchule is one global for all databases open at the time, and kv4Lesen and schuelerLesen take
// their school year from it. The tests therefore set it again after a database was opened and
// before a file is written or read, so that both sides work in the same half-year.
void halbjahr()
{
    gSchule->Schuljahr = kSchuljahr;
    gSchule->Halbjahr = 1;
}

// Builds a small card with three named fields. The names are a contract with noteDE and textVon,
// which look up "Note_DE@zeugnis" and "Text_DE@zeugnis"; a field renamed here reads as "<fehlt>"
// there.
QByteArray karte(const QString &note, const QString &text)
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Fach_DE@zeugnis"), QStringLiteral("Deutsch")).text(QStringLiteral(" "));
    b.field(QStringLiteral("Note_DE@zeugnis"), note).paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), text).paragraph();
    return wp::save(doc);
}

// Anna's German text on her card and in the grade collection.
void textSetzen(PupilsDB &s, int sid, const QString &note, const QString &text)
{
    const db::Params p{{QStringLiteral("S"), sid}, {QStringLiteral("T"), text}};
    // Both statements are updates and insert nothing: the grade row has to come from noteSetzen
    // and the card from karteAnlegen first, or the text is silently set nowhere.
    s.db().exec(QStringLiteral("UPDATE Notensammlung SET Text=:T WHERE SchuelerID=:S"), p);
    // The whole card is built anew, not just its text field, so the caller hands over the grade
    // again; otherwise the card would lose it.
    s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE SchuelerID=:S"),
                {{QStringLiteral("S"), sid}, {QStringLiteral("D"), karte(note, text)}});
}

// The German text of the card and of the grade collection, "Karte | Sammlung".
QString textVon(PupilsDB &s, int sid)
{
    wp::Document doc;
    const QByteArray daten = s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:S AND"
                                                    " Schuljahr=:J AND Halbjahr=1 ORDER BY ID"),
                                     {{QStringLiteral("S"), sid}, {QStringLiteral("J"), kSchuljahr}})
                                 .toByteArray();
    // Three outcomes stay apart: the field's text (which may be empty), "<fehlt>" for a card
    // without that field, and "<keine Karte>" for no data or data that does not load. A blank card
    // can thus not be mistaken for a lost one.
    const QString karteText = !daten.isEmpty() && wp::load(doc, daten)
                                  ? wp::fieldText(doc, QStringLiteral("Text_DE@zeugnis")).value_or(QStringLiteral("<fehlt>"))
                                  : QStringLiteral("<keine Karte>");
    // The separator is split again in the check of Fall::Angehaengt, where part 0 is the card and
    // part 1 the collection, for example "Arbeitet mit. fleißig | Arbeitet mit.". The texts of the
    // cases must not contain " | " themselves.
    return karteText + QStringLiteral(" | ") +
           s.value(QStringLiteral("SELECT Text FROM Notensammlung WHERE SchuelerID=:S AND SJ=2024 AND HJ=1 AND"
                                  " FachKZ='DE' ORDER BY ID"),
                   {{QStringLiteral("S"), sid}})
               .toString();
}

// Reads the German grade out of card data with the same markers as textVon. karteVon uses it for
// one pupil's card of the half-year, fingerabdruck for each card a pupil has.
QString noteDE(const QByteArray &daten)
{
    wp::Document doc;
    if (daten.isEmpty() || !wp::load(doc, daten))
        return QStringLiteral("<keine Karte>");
    return wp::fieldText(doc, QStringLiteral("Note_DE@zeugnis")).value_or(QStringLiteral("<fehlt>"));
}

// The standard proof that something arrived: a pair that names no probe of its own is checked with
// this one. kv4Schreiben also takes the grade for its file from here.
QString karteVon(PupilsDB &s, int sid)
{
    return noteDE(s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:S AND Schuljahr=:J"
                                         " AND Halbjahr=1 ORDER BY ID"),
                          {{QStringLiteral("S"), sid}, {QStringLiteral("J"), kSchuljahr}})
                      .toByteArray());
}

// The grade of the grade collection (German, 2024/2025 first half).
QString noteVon(PupilsDB &s, int sid)
{
    return s.value(QStringLiteral("SELECT Note FROM Notensammlung WHERE SchuelerID=:S AND SJ=2024 AND HJ=1 AND"
                                  " FachKZ='DE' ORDER BY ID"),
                   {{QStringLiteral("S"), sid}})
        .toString();
}

// A school's pupils for the cases, by role ("Ben", "Ben 4b", ...).
using Rollen = QHash<QString, int>;

// Makes a pupil and returns the ID that the role tables store. The level is the first character of
// the class read as a number: "3a" gives 3, while "<AB>" gives 0, because toInt() returns 0 for
// text that is no number.
int schueler(PupilsDB &s, const QString &name, const QString &vorname, const QString &klasse, const QDate &geb,
             const QString &ort)
{
    // Every pupil the program makes has a GUID.
    db::Params p{{QStringLiteral("Stufe"), klasse.left(1).toInt()},
                 {QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}};
    // Birth date and place are handed on only when given, so a pupil without them is created
    // without these columns rather than with an invalid date or an empty text.
    if (geb.isValid())
        p.insert(QStringLiteral("Geburtsdatum"), geb);
    if (!ort.isEmpty())
        p.insert(QStringLiteral("Geburtsort"), ort);
    return s.pupil(name, vorname, klasse, p);
}

// The card of the current half-year; copyDatum false leaves the card's copy of
// the birth date empty, as on cards made before the date was typed.
void karteAnlegen(PupilsDB &s, int sid, const QString &note, bool copyDatum)
{
    // Name, class and level are copied from the pupil's row at this moment. A later change of the
    // pupil, as in daheimGeaendert, does not touch this copy, so card and pupil can then differ.
    // For an ID that does not exist the SELECT yields no row and no card is made. Without a copied
    // date the parameter is a null that still has the type date.
    s.db().exec(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Geburtsdatum, Klasse, Stufe, Schuljahr,"
                       " Halbjahr, SJ, Formulartyp, Zeugnisdaten, Ausstellungsdatum)"
                       " SELECT ID, Name, Vorname, :G, Klasse, Stufe, :SJ, 1, 2024, 'KVZ', :D, :A FROM Schueler"
                       " WHERE ID=:S"),
        {{QStringLiteral("S"), sid},
         {QStringLiteral("G"), copyDatum ? s.value(QStringLiteral("SELECT Geburtsdatum FROM Schueler WHERE ID=:S"),
                                                   {{QStringLiteral("S"), sid}})
                                         : QVariant(QMetaType(QMetaType::QDate))},
         {QStringLiteral("SJ"), kSchuljahr},
         {QStringLiteral("D"), karte(note)},
         {QStringLiteral("A"), QDate(2025, 1, 31)}});
}

// Adds one row per call and never merges: Anna's missed day and her late arrival on the same day
// are two calls and two rows, which is what Fall::ZweiAmTag counts.
void fehlzeit(PupilsDB &s, int sid, const char *spalte, double n, const QString &grund, const QDate &tag = kTag)
{
    // A column name cannot be bound as a parameter, so it is put into the statement as text. Pass
    // only fixed column names such as "FTG_E" here.
    s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, %1, Grund_T) VALUES (:S, :D, :N, :G)")
                    .arg(QLatin1String(spalte)),
                {{QStringLiteral("S"), sid},
                 {QStringLiteral("D"), tag},
                 {QStringLiteral("N"), n},
                 {QStringLiteral("G"), grund}});
}

// The sending class 3a; every pupil with a card "2" and a grade row "2".
Rollen sendendeKlasse(PupilsDB &a)
{
    Rollen r;
    r[QStringLiteral("Anna")] = schueler(a, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                         QDate(2015, 3, 1), QStringLiteral("Kiel"));
    r[QStringLiteral("Ben")] = schueler(a, QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                        QDate(2015, 5, 5));
    // The invalid date makes Greta the pupil of Fall::OhneDatum: by name alone she cannot be told
    // from the Greta of 4b whom namensvetter adds.
    r[QStringLiteral("Greta")] =
        schueler(a, QStringLiteral("Groß"), QStringLiteral("Greta"), QStringLiteral("3a"), QDate());
    r[QStringLiteral("Cem")] = schueler(a, QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"),
                                        QDate(2015, 7, 7));
    r[QStringLiteral("Dora")] = schueler(a, QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("3a"),
                                         QDate(2015, 9, 9));
    r[QStringLiteral("Ümit")] = schueler(a, QStringLiteral("Öztürk"), QStringLiteral("Ümit"), QStringLiteral("3a"),
                                         QDate(2015, 3, 1));
    r[QStringLiteral("Fritz")] = schueler(a, QStringLiteral("Fink"), QStringLiteral("Fritz"), QStringLiteral("3a"),
                                          QDate(2015, 6, 6));
    // The role is called "Bauer" after his surname, because the key "Ben" already belongs to Ben
    // Brandt. The checks of Fall::Umbenannt go by this key.
    r[QStringLiteral("Bauer")] = schueler(a, QStringLiteral("Bauer"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                          QDate(2015, 2, 2));
    r[QStringLiteral("Karl")] = schueler(a, QStringLiteral("Kurz"), QStringLiteral("Karl"), QStringLiteral("3a"),
                                         QDate(2015, 8, 8));
    r[QStringLiteral("Nora")] = schueler(a, QStringLiteral("Nagel"), QStringLiteral("Nora"), QStringLiteral("3a"),
                                         QDate(2015, 10, 10));
    r[QStringLiteral("Hanna")] = schueler(a, QStringLiteral("Hahn"), QStringLiteral("Hanna"), QStringLiteral("3a"),
                                          QDate(2015, 4, 4));
    // schueler() gave her a GUID like the others; it is taken away so that she looks like a pupil
    // of an older database, for Fall::OhneGuid.
    a.db().exec(QStringLiteral("UPDATE Schueler SET GUID=NULL WHERE ID=:S"), {{QStringLiteral("S"), r.value(QStringLiteral("Hanna"))}});
    // Runs without a condition and so reaches the pupils made up to here. Gero, who is created
    // further down, needs his own update.
    a.db().exec(QStringLiteral("UPDATE Schueler SET Strasse=:S"), {{QStringLiteral("S"), kStrasse}});
    // A QHash has no fixed order, so the IDs of the cards and grade rows follow no order of the
    // pupils, and no check may rely on one. Gero is not yet in the table here and thus gets no
    // card.
    for (auto it = r.cbegin(); it != r.cend(); ++it) {
        // These two cards carry no birth date although the pupils have one. A reader that takes
        // the date from the card alone cannot tell Dora from the Dora of 4b, which is the point of
        // Fall::KopieOhneDatum.
        const bool ohneKopie = it.key() == QLatin1String("Ben") || it.key() == QLatin1String("Dora");
        karteAnlegen(a, it.value(), QStringLiteral("2"), !ohneKopie);
        noteSetzen(a, it.value(), QStringLiteral("2"));
    }
    textSetzen(a, r.value(QStringLiteral("Anna")), QStringLiteral("2"), kWort);
    // A grade without a card: nothing in the file names his class.
    r[QStringLiteral("Gero")] = schueler(a, QStringLiteral("Graf"), QStringLiteral("Gero"), QStringLiteral("3a"), QDate());
    a.db().exec(QStringLiteral("UPDATE Schueler SET Strasse=:S WHERE ID=:I"),
                {{QStringLiteral("S"), kStrasse}, {QStringLiteral("I"), r.value(QStringLiteral("Gero"))}});
    noteSetzen(a, r.value(QStringLiteral("Gero")), QStringLiteral("2"));
    // The four rows entered from here on are the number that Fall::ZweiAmTag expects in the log as
    // "Fehlzeiten eingelesen (4)". Another absence for this class changes that count.
    fehlzeit(a, r.value(QStringLiteral("Anna")), "FTG_E", 1, QStringLiteral("krank"));
    fehlzeit(a, r.value(QStringLiteral("Anna")), "VSP_E", 2, QStringLiteral("verspätet"));
    fehlzeit(a, r.value(QStringLiteral("Dora")), "FTG_UE", 1, QStringLiteral("Arzt"), kTag2);
    fehlzeit(a, r.value(QStringLiteral("Anna")), "VSP_E", 1, QStringLiteral("verspätet"), kTag3);
    return r;
}

// The other children of the cases, added to a receiving school.
void namensvetter(PupilsDB &b, Rollen &r)
{
    // These children share name and first name with a pupil of 3a but have another birth date and
    // class. What arrives for the pupil of 3a must not end up with them; WegeTest::wege compares
    // their fingerprints before and after.
    r[QStringLiteral("Ben 4b")] = schueler(b, QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4b"),
                                           QDate(2014, 2, 2), QStringLiteral("Ulm"));
    r[QStringLiteral("Greta 4b")] = schueler(b, QStringLiteral("Groß"), QStringLiteral("Greta"), QStringLiteral("4b"),
                                             QDate(2014, 8, 8), QStringLiteral("Ulm"));
    // Cem's namesake stands in the class "<AB>" instead of 4b, for Fall::Abgaenger. He is missing
    // from the list of cards below, so a card that turns up with him shows in his fingerprint.
    r[QStringLiteral("Cem AB")] = schueler(b, QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("<AB>"),
                                           QDate(2010, 1, 1), QStringLiteral("Ulm"));
    r[QStringLiteral("Dora 4b")] = schueler(b, QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("4b"),
                                            QDate(2014, 4, 4), QStringLiteral("Ulm"));
    r[QStringLiteral("Gero 4b")] = schueler(b, QStringLiteral("Graf"), QStringLiteral("Gero"), QStringLiteral("4b"),
                                            QDate(2014, 7, 7), QStringLiteral("Ulm"));
    // Zoe and Yara are nobody's namesakes. They are there to receive the GUIDs of Karl and Nora in
    // fremdeGuids, so that only the GUID speaks for them and the name against them.
    r[QStringLiteral("Zoe 4b")] = schueler(b, QStringLiteral("Zorn"), QStringLiteral("Zoe"), QStringLiteral("4b"),
                                           QDate(2014, 5, 5), QStringLiteral("Ulm"));
    r[QStringLiteral("Yara 4b")] = schueler(b, QStringLiteral("Yilmaz"), QStringLiteral("Yara"), QStringLiteral("4b"),
                                            QDate(2014, 6, 6), QStringLiteral("Ulm"));
    for (const char *k : {"Ben 4b", "Greta 4b", "Dora 4b", "Gero 4b", "Zoe 4b", "Yara 4b"})
        karteAnlegen(b, r.value(QLatin1String(k)), QString());
}

// A second school: the pupils of the cases that are there, and the other children.
Rollen fremdeSchule(PupilsDB &b)
{
    // Ben, Greta, Cem, Nora and Gero of 3a are not made here; of these names only the children
    // from namensvetter exist, and none for Nora. For a file that goes to this school, the checks
    // therefore cannot ask whether Ben's grade arrived, only that his namesake stayed as he was.
    Rollen r;
    r[QStringLiteral("Anna")] = schueler(b, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                         QDate(2015, 3, 1), QStringLiteral("Kiel"));
    r[QStringLiteral("Dora")] = schueler(b, QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("3a"),
                                         QDate(2015, 9, 9));
    // The same child in other letters: surname in capitals, first name in small letters, both
    // decomposed, so that "Ö" is an "O" followed by a combining mark. A plain comparison of
    // strings finds no match with "Öztürk", "Ümit".
    r[QStringLiteral("Ümit")] =
        schueler(b, QStringLiteral("ÖZTÜRK").normalized(QString::NormalizationForm_D),
                 QStringLiteral("ümit").normalized(QString::NormalizationForm_D), QStringLiteral("3a"),
                 QDate(2015, 3, 1));
    r[QStringLiteral("Fritz")] = schueler(b, QStringLiteral("Fink"), QStringLiteral("Fritz"), QStringLiteral("3a"),
                                          QDate(2015, 6, 6));
    r[QStringLiteral("Karl")] = schueler(b, QStringLiteral("Kurz"), QStringLiteral("Karl"), QStringLiteral("3a"),
                                         QDate(2015, 8, 8));
    r[QStringLiteral("Hanna")] = schueler(b, QStringLiteral("Hahn"), QStringLiteral("Hanna"), QStringLiteral("3a"),
                                          QDate(2015, 4, 4));
    for (const char *k : {"Anna", "Dora", "Ümit", "Karl", "Hanna"})
        karteAnlegen(b, r.value(QString::fromUtf8(k)), QString()); // UTF-8: "Ümit" is no Latin-1 text
    // The file says "2" for Fritz, so a "4" here makes any overwriting of the locked pupil visible
    // in both the card and the grade collection.
    karteAnlegen(b, r.value(QStringLiteral("Fritz")), QStringLiteral("4"));
    noteSetzen(b, r.value(QStringLiteral("Fritz")), QStringLiteral("4"));
    // Creates Anna's grade row without a grade; textSetzen in the next step only updates and needs
    // the row to be there.
    noteSetzen(b, r.value(QStringLiteral("Anna")), QString());
    textSetzen(b, r.value(QStringLiteral("Anna")), QString(), kTextHier);
    b.db().exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:S"),
                {{QStringLiteral("L"), true}, {QStringLiteral("S"), r.value(QStringLiteral("Fritz"))}});
    // The file has an unexcused day for Dora on this date, here it is an excused one.
    // Fall::Korrigiert expects the file's row to replace this one, not to be added to it.
    fehlzeit(b, r.value(QStringLiteral("Dora")), "FTG_E", 1, QStringLiteral("krank"), kTag2);
    // The file has Anna late on this day, here she is missing. These are two kinds of absence, and
    // Fall::ZweiArten expects both rows to stand afterwards.
    fehlzeit(b, r.value(QStringLiteral("Anna")), "FTG_E", 1, QStringLiteral("krank, Anruf Mutter"), kTag3);
    // Under the role "Bauer" this school has a different child: "Baur", "Ben" with the same birth
    // date as the file's Ben Bauer but a GUID of his own. He must not be taken for a renamed Ben
    // Bauer.
    r[QStringLiteral("Bauer")] = schueler(b, QStringLiteral("Baur"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                          QDate(2015, 2, 2), QStringLiteral("Ulm"));
    karteAnlegen(b, r.value(QStringLiteral("Bauer")), QString());
    // Adds the namesakes to the same table, so the caller finds the pupils of 3a and the other
    // children under one set of keys.
    namensvetter(b, r);
    return r;
}

// The sending school after the file left: the other children came, the office
// locked Fritz, wrote Ümit and Bauer otherwise; the cards here are blank again
// (Fritz's card and grade say "4") and the absences were entered where the file
// went, so that what arrives shows.
void daheimGeaendert(PupilsDB &a, Rollen &r)
{
    // Reaches every card of the school, so it has to come before the steps that give Anna her text
    // and Fritz his "4". The grade collection is not cleared: apart from Anna and Fritz the pupils
    // keep their "2" there, and for files that come home only the card can show an arrival.
    a.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D"), {{QStringLiteral("D"), karte()}});
    a.db().exec(QStringLiteral("DELETE FROM Fehlzeiten"));
    fehlzeit(a, r.value(QStringLiteral("Dora")), "FTG_E", 1, QStringLiteral("krank"), kTag2); // as before the correction
    fehlzeit(a, r.value(QStringLiteral("Anna")), "FTG_E", 1, QStringLiteral("krank, Anruf Mutter"), kTag3);
    noteSetzen(a, r.value(QStringLiteral("Fritz")), QStringLiteral("4"));
    noteSetzen(a, r.value(QStringLiteral("Anna")), QString());
    textSetzen(a, r.value(QStringLiteral("Anna")), QString(), kTextHier);
    a.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE SchuelerID=:S"),
                {{QStringLiteral("D"), karte(QStringLiteral("4"))}, {QStringLiteral("S"), r.value(QStringLiteral("Fritz"))}});
    a.db().exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:S"),
                {{QStringLiteral("L"), true}, {QStringLiteral("S"), r.value(QStringLiteral("Fritz"))}});
    // Only the surname is decomposed here; the first name differs just by its small first letter.
    // The pupil keeps ID and GUID.
    a.db().exec(QStringLiteral("UPDATE Schueler SET Name=:N, Vorname=:V WHERE ID=:S"),
                {{QStringLiteral("N"), QStringLiteral("ÖZTÜRK").normalized(QString::NormalizationForm_D)},
                 {QStringLiteral("V"), QStringLiteral("ümit")},
                 {QStringLiteral("S"), r.value(QStringLiteral("Ümit"))}});
    // Unlike in fremdeSchule, "Baur" is here the very pupil of the file under a corrected name.
    // The same role therefore has opposite expectations: arrival for a file of this database, no
    // change at a foreign school.
    a.db().exec(QStringLiteral("UPDATE Schueler SET Name='Baur' WHERE ID=:S"),
                {{QStringLiteral("S"), r.value(QStringLiteral("Bauer"))}});
    a.db().exec(QStringLiteral("UPDATE Schueler SET Name='Hahn-Berg' WHERE ID=:S"),
                {{QStringLiteral("S"), r.value(QStringLiteral("Hanna"))}});
    // Nora left and was deleted; Karl's GUID here is another than the file's.
    const db::Params nora{{QStringLiteral("S"), r.value(QStringLiteral("Nora"))}};
    // Nora's card and grade go before her pupil row, so that no row is left pointing to a pupil
    // who no longer exists. Her absences are already gone with the DELETE further up. Her old ID
    // stays in the role table and must not be used after this.
    for (const char *t : {"Zeugnisse", "Notensammlung"})
        a.db().exec(QStringLiteral("DELETE FROM %1 WHERE SchuelerID=:S").arg(QLatin1String(t)), nora);
    a.db().exec(QStringLiteral("DELETE FROM Schueler WHERE ID=:S"), nora);
    a.db().exec(QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:S"),
                {{QStringLiteral("G"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
                 {QStringLiteral("S"), r.value(QStringLiteral("Karl"))}});
    // The namesakes come last, so that the clearing of cards and absences above concerns only the
    // class that was sent.
    namensvetter(a, r);
}

// The file's GUIDs of Karl and Nora given to other children of the receiver.
void fremdeGuids(PupilsDB &s, const Rollen &r, const QHash<QString, QString> &guids)
{
    // Two different traps. Karl is present at the receiver under another GUID, so his name and
    // birth date point to him while the file's GUID points to Zoe. Nora is not there at all, so
    // the GUID of Yara is the only thing that matches. In neither case may the GUID alone win.
    for (const auto &[wer, von] : {std::pair{"Zoe 4b", "Karl"}, std::pair{"Yara 4b", "Nora"}})
        s.db().exec(QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:S"),
                    {{QStringLiteral("G"), guids.value(QLatin1String(von))}, {QStringLiteral("S"), r.value(QLatin1String(wer))}});
}



// What a file must lack for a pair to leave a case out: absences, a class (or
// anything else that tells namesakes apart), grades, the pupil's GUID, as far
// as the case needs it.
bool ohneFeldFuer(Fall f, const QStringList &felder, QString &grund)
{
    // Looks for any of the given parts inside any field name, ignoring case, and stores the first
    // hit in grund so that the failure can name it. "FTG_" thus finds "Fehlzeiten.FTG_E" as well
    // as a bare "FTG_UE".
    const auto hat = [&](std::initializer_list<const char *> teile) {
        for (const QString &feld : felder)
            for (const char *t : teile)
                if (feld.contains(QLatin1String(t), Qt::CaseInsensitive)) {
                    grund = feld;
                    return true;
                }
        return false;
    };
    // True means that the omission is justified, since the file has nothing the case could be
    // judged by. Every case not listed here falls to false: no pair may leave it out, whatever the
    // file lacks.
    switch (f) {
    case Fall::ZweiAmTag:
    case Fall::Korrigiert:
    case Fall::ZweiArten:
        return !hat({"Fehlzeit", "FTG_", "VSP_"});
    case Fall::NotenOhneDatum:
        return !hat({"Note"});
    // Without a birth date, under a name changed here, or from a database that
    // had no GUIDs: only the pupil's GUID tells who is meant.
    case Fall::OhneDatum:
    case Fall::Umbenannt:
    case Fall::OhneGuid:
        return !hat({"Schueler.GUID"});
    default:
        return false;
    }
}

// Works on a copy of the full list, so the order of the remaining cases stays as it is there.
// Naming a case that is not in the list changes nothing.
QList<Fall> ohne(std::initializer_list<Fall> weg)
{
    QList<Fall> f = kAlleFaelle;
    for (Fall w : weg)
        f.removeAll(w);
    return f;
}

// All writers of the pairs keep this convention: an empty string means the file was written,
// anything else is the reason why not. Here the reason is the exporter's log, one entry per line.
QString austauschSchreiben(PupilsDB &a, const QString &pfad, bool mitSchuelern)
{
    TDatenaustauschExport ex(a.db());
    ex.FKlasse = QStringLiteral("3a");
    // The only difference between the two exchange files: with the pupil part the file has the
    // pupils' own data, without it only cards, single grades and absences.
    ex.Teile.Schuelerdaten = mitSchuelern;
    ex.Teile.Zeugnisse = ex.Teile.Einzelnoten = ex.Teile.Fehlzeiten = true;
    return ex.WriteExchangeFile(pfad, kKennwort) ? QString() : ex.Protokoll.join(QLatin1Char('\n'));
}

// Gives a written exchange file another database's identity, its name kept.
QString andereDatenbank(const QString &pfad)
{
    try {
        auto f = db::Connection::openFile(pfad, db::KeyRequest{{kKennwort}, {}});
        // Only the identity is replaced. The pupil IDs in the file stay as they were and still
        // match those at home, so a reader that trusts IDs without looking at the identity would
        // assign the rows by them.
        f->exec(QStringLiteral("UPDATE Einstellungen SET VTXT=:K WHERE Kategorie='DATEI' AND Name='Datenbank'"),
                {{QStringLiteral("K"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
        // An update that matches no row is no error, so the entry is counted afterwards. Without
        // this check a file that names no database would pass as a foreign one and the pair would
        // test something else.
        return f->scalar(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Name='Datenbank' AND VTXT IS NOT NULL"))
                           .toInt() == 1
                   ? QString()
                   : QStringLiteral("die Datei nennt keine Datenbank");
    } catch (const db::Error &e) {
        return e.engineText();
    }
}

QStringList austauschLesen(PupilsDB &b, const QString &pfad, bool mitSchuelern, int modus)
{
    // Without the pupil part the file is a subject teacher's: his grades go
    // into the cards here, their texts appended to those there.
    auto f = AustauschDateiOeffnen(pfad, kKennwort);
    TDatenaustauschImport im(b.db(), *f);
    im.Optionen.Schuelerdaten = mitSchuelern;
    im.Optionen.SchuelerModus = modus; // 1 updates known pupils: the mode that can overwrite one
    im.Optionen.Einzelnoten = im.Optionen.Fehlzeiten = true;
    // With the pupil part the cards are taken over as such; without it this is off, and the single
    // grades are written into the cards that are already there. Exactly one of the two ways is
    // active in each reading.
    im.Optionen.Zeugnisse = mitSchuelern;
    im.Optionen.NotenInFormulare = im.Optionen.TextAnhaengen = !mitSchuelern;
    im.Einlesen(pfad);
    return im.Protokoll;
}

// The common end of the report-card file and the stick: both deliver rows with "ZG_Zeile", and
// every row is chosen for the import, as if the office had ticked all of them.
QStringList zeugnisdateiEinlesen(PupilsDB &b, const QList<QSqlRecord> &zeilen, bool stick)
{
    QSet<int> alle;
    for (const QSqlRecord &z : zeilen)
        alle.insert(z.value(QStringLiteral("ZG_Zeile")).toInt());
    TZeugnisdateiImport im(b.db());
    im.USBStick = stick;
    im.Einlesen(zeilen, alle);
    return im.slMessage;
}

QString zeugnisdateiSchreiben(PupilsDB &a, const QString &pfad)
{
    TZeugnisdateiAuswahl w;
    w.Schuljahr = kSchuljahr;
    w.Halbjahr = 1;
    w.Klasse = QStringLiteral("3a");
    QString fehler;
    // The result has to be greater than zero, so a file without a single card counts as a failure
    // as well. The fixed words in front keep the returned text from being empty when fehler has
    // nothing to say.
    return ZeugnisdateiSchreiben(a.db(), w, pfad, kKennwort, {}, &fehler) > 0 ? QString()
                                                                              : QStringLiteral("nicht geschrieben: ") + fehler;
}

QStringList zeugnisdateiLesen(PupilsDB &b, const QString &pfad)
{
    // A file that cannot be read becomes a line in the log instead of ending the test. The cases
    // then fail because nothing arrived, and the log printed with them gives the reason.
    const auto z = ZeugnisdateiLesen(pfad, []() -> std::optional<QString> { return kKennwort; });
    return z ? zeugnisdateiEinlesen(b, *z, false) : QStringList{QStringLiteral("nicht lesbar")};
}

// --- grade roads: the report-card variant of the grade-book file goes to a
// subject teacher and comes back; a grade archive goes to another school.

QString notenSchreiben(PupilsDB &a, const QString &pfad, bool notenbuch)
{
    TZeugnisdatenExport ex(a.db());
    ex.ASchuljahr = kSchuljahr;
    ex.AHalbjahr = 1;
    ex.AKlasse = QStringLiteral("3a");
    // The selection has to run before either way of writing, since both work on what it found. No
    // card, or an error, ends here, so that no empty grade file is sent on.
    if (ex.SelectZeugnisse() <= 0)
        return QStringLiteral("keine Zeugnisse");
    if (notenbuch) {
        const TNotenbuchErgebnis e = ex.WriteGradeBookFile(pfad, kKennwort);
        return e.Ok ? QString() : e.Anweisung + QLatin1Char(' ') + e.Text;
    }
    QString fehler;
    // The archive is packed by hand: the exporter writes its XML beside the target,
    // "3a.datei.kvnx.xml" for "3a.datei.kvnx", and that file then goes into the ZIP. It stays
    // behind and disappears with the test's temporary folder.
    const QString xml = pfad + QStringLiteral(".xml");
    if (!ex.ExportXML(xml, &fehler))
        return fehler;
    QFile f(xml);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    formats::ZipWriter z;
    if (!z.create(pfad))
        return QStringLiteral("Archiv nicht angelegt");
    z.setComment(QStringLiteral("ZLS KVNX-Datei"));
    // The password is set before the entry is added, so that it applies to it. The reader gets the
    // same one through its ArchivKennwort callback in notenLesen.
    z.setPassword(kKennwort);
    // close() runs only if the entry was added, and its result counts too: a ZIP's directory
    // stands at the end of the file, so without a proper close the archive cannot be opened.
    if (!z.addData(QStringLiteral("ZLS_Zeugnisnoten.xml"), f.readAll()) || !z.close())
        return QStringLiteral("Archiv nicht geschrieben");
    return QString();
}

// Reads a grade file and takes every row over, into the grade collection and
// into the report cards, as the office does, texts appended to those there;
// the log of both.
QStringList notenLesen(PupilsDB &b, const QString &pfad)
{
    // The way is file, staging table, database: TNotenLeser fills the staging, TNotenUebernahme
    // takes its rows from there one by one. Each early return is a log of one line, which the test
    // prints with its failures.
    auto st = NeueNotenImportStaging();
    if (!st->Oeffnen())
        return {QStringLiteral("Zwischentabelle nicht geöffnet")};
    TNotenLeser l(*st);
    l.Kennwort = [](const QString &) { return kKennwort; };
    l.ArchivKennwort = [](const QString &) { return kKennwort; };
    const TLeseErgebnis r = l.Lesen(pfad);
    if (!r.Ok)
        return {QStringLiteral("nicht gelesen: ") + r.Meldung};
    TNotenUebernahme u(b.db(), *st);
    u.TextAnhaengen = true;
    // Each row goes to both places, first into the grade collection, then into the report card. A
    // row that finds no pupil in one of them still gets its turn in the other.
    for (const qint64 id : st->IDs(false, QStringLiteral("ID"))) {
        u.TakeOverRowIntoNotensammlung(id);
        u.TakeOverRowIntoZeugnis(id);
    }
    return u.Protokoll;
}

// The pupils of class 3a: ID, name, first name, birth date (invalid: none), place of birth, sex.
QList<QSqlRecord> klasse3a(PupilsDB &a)
{
    // The callers read the columns by position: 0 ID, 1 name, 2 first name, 3 birth date, 4 place
    // of birth, 5 sex. A new column belongs at the end of the SELECT. The order by ID is the order
    // in which the pupils were made.
    QList<QSqlRecord> out;
    db::Rows q = a.db().query(QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum, Geburtsort, Geschlecht FROM"
                                             " Schueler WHERE Klasse='3a' ORDER BY ID"));
    while (q.next())
        out << q.record();
    return out;
}

// The teacher's database before the office's file arrives there (see Lehrer).
void lehrerDatenbank(PupilsDB &a, PupilsDB &t, Lehrer art)
{
    // A restored backup is the same database once more: same pupil IDs, same GUIDs, same identity.
    // The identity has to be there before the copy is made, otherwise the two would not share it.
    if (art == Lehrer::Sicherung) {
        DatenbankKennung(a.db(), true); // the office's identity, which its files carry
        db::restoreBackup(a.db(), t.db(), TdmData::SchoolTables(), AllTableDefinitions());
        t.reopen();
        return;
    }
    // Typed in another order than the office's: the same number is another child there.
    QList<QSqlRecord> klasse = klasse3a(a);
    std::reverse(klasse.begin(), klasse.end());
    for (const QSqlRecord &p : std::as_const(klasse)) {
        // The teacher's pupils are built from the office's names and dates, but no GUID is taken
        // over. Typed by hand they get GUIDs of their own, in the older version none at first. In
        // both cases the two databases have only name and birth date in common until the first
        // file arrives.
        db::Params w{{QStringLiteral("Geschlecht"), p.value(5)}, {QStringLiteral("Strasse"), kStrasse}};
        if (const QDate geb = AustauschDatum(p.value(3)); geb.isValid())
            w.insert(QStringLiteral("Geburtsdatum"), geb);
        if (art == Lehrer::VonHand)
            w.insert(QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        t.pupil(p.value(1).toString(), p.value(2).toString(), QStringLiteral("3a"), w);
    }
    if (art == Lehrer::AeltereVersion)
        t.reopen(); // the opening gives every pupil a GUID
}

// Writes the office's file of the pair, reads it into the teacher's database
// opened beside the office's, and writes the teacher's file of the same road
// to pfad; an error text or empty. The teacher's log goes to unterwegs.
QString ueberLehrer(const Paar &paar, PupilsDB &a, const QString &pfad, QStringList &unterwegs)
{
    // Two files are involved: the office's under the name with "-hin", and the teacher's under
    // pfad itself. The test later reads only the second, so what arrives at home has really passed
    // through the teacher's database.
    const QString hin = pfad + QStringLiteral("-hin");
    const QString fehler = paar.Schreiben(a, hin);
    if (!fehler.isEmpty())
        return fehler;
    PupilsDB t(a, QStringLiteral("Lehrer"));
    lehrerDatenbank(a, t, paar.Ueber);
    // Opening and filling the teacher's database lies between the two steps, so the global
    // half-year is set again before his import, and once more after his export for the work that
    // follows in the office.
    halbjahr();
    unterwegs << QStringLiteral("--- beim Lehrer ---") << paar.Lesen(t, hin);
    // Uses the same writer as the office did, now on the teacher's database. An error here is
    // returned like one of the first writing, and the caller stops on it.
    const QString zurueck = paar.Schreiben(t, pfad);
    halbjahr();
    return zurueck;
}

// --- a class file of the old version 4 (grade school, four half-year blocks):
// the header, then per pupil five personal lines and the blocks, the first
// block's line 0 holding the German grade of his card.

QString kv4Schreiben(PupilsDB &a, const QString &pfad)
{
    constexpr int zKL = 15, zSD = 15, zHJ = 60, anzHJ = 4;
    QStringList z{QStringLiteral("z34-V3"), QStringLiteral("3a"), kSchuljahr, QStringLiteral("1"), QStringLiteral("-"),
                  QStringLiteral("31.01.2025")};
    // Runs until there are 16 lines, one more than zKL, so that zKL is the last line of the
    // header. Six are given above, the other ten stay empty.
    while (z.size() <= zKL)
        z << QString();
    for (const QSqlRecord &p : klasse3a(a)) {
        const QDate geb = AustauschDatum(p.value(3));
        QStringList satz{p.value(1).toString(), p.value(2).toString(),
                         geb.isValid() ? geb.toString(QStringLiteral("dd.MM.yyyy")) : QString(), p.value(4).toString(),
                         p.value(5).toString().toLower()};
        // Pads the five personal lines to 15. The reader goes by position, so one line too many or
        // too few would shift the grade of this pupil and every line of those after him.
        while (satz.size() < zSD)
            satz << QString();
        for (int i = 0; i < anzHJ * zHJ; ++i)
            satz << (i == 0 ? karteVon(a, p.value(0).toInt()) : QString());
        z << satz;
    }
    QFile f(pfad);
    // The lines are joined with CR and LF and encoded in Windows-1252, which has the umlauts and
    // "ß" of the names as single bytes. The last line gets its line break too, so that the final
    // empty line of the last pupil is not lost.
    if (!f.open(QIODevice::WriteOnly) || f.write(formats::toWindows1252(z.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0)
        return f.errorString();
    return QString();
}

QStringList kv4Lesen(PupilsDB &b, const QString &pfad)
{
    TKV4Datei d;
    if (!d.Laden(pfad))
        return {QStringLiteral("nicht gelesen")};
    TKV4Import im(b.db());
    im.AktuellesSchuljahr = gSchule->Schuljahr; // the school's present one, as the program hands it
    QString fehler;
    if (!im.Einlesen(d, {}, &fehler))
        return {QStringLiteral("abgelehnt: ") + fehler};
    // The summary is appended to the importer's own messages, so it is the last line of the log. A
    // rejected file returns above with the reason alone.
    return im.slMessage << im.Zusammenfassung();
}

// --- photos named after the pupils ("Name_Vorname_ddmmyyyy.png"), as a
// photographer delivers them for class 3a.

QString fotosSchreiben(PupilsDB &a, const QString &ordner)
{
    // For this pair the path is a folder and not a file; it is created here and later searched for
    // photos by fotosLesen and fotoFelder.
    QDir().mkpath(ordner);
    QImage bild(30, 40, QImage::Format_RGB32);
    bild.fill(Qt::darkCyan);
    for (const QSqlRecord &p : klasse3a(a)) {
        const QDate geb = AustauschDatum(p.value(3));
        // For Anna this gives "Albers_Anna_01032015.png", for Greta, who has no birth date, just
        // "Groß_Greta.png". The missing last part is what makes the cases without a date
        // undecidable by photo.
        const QString name = p.value(1).toString() + QLatin1Char('_') + p.value(2).toString() +
                             (geb.isValid() ? QLatin1Char('_') + geb.toString(QStringLiteral("ddMMyyyy")) : QString());
        if (!bild.save(QDir(ordner).filePath(name + QStringLiteral(".png"))))
            return QStringLiteral("Foto nicht geschrieben: ") + name;
    }
    return QString();
}

QStringList fotosLesen(PupilsDB &b, const QString &ordner)
{
    TFotoImport im(b.db(), QStringLiteral("Schueler"));
    if (!im.Oeffnen())
        return {QStringLiteral("Schülertabelle nicht geöffnet")};
    QStringList log;
    for (const QString &datei : FotoDateien(ordner)) {
        const TFotoImport::Datei e = im.Importieren(ordner, datei);
        // One log line per file: the importer's own line when the photo was stored, otherwise its
        // reason for refusing it.
        log << datei + QStringLiteral(": ") + (e.Ergebnis == TFotoImport::Art::Gespeichert ? e.Zeile : e.Grund);
    }
    return log;
}

// Tells only whether there is a photo, not whose it is. That is enough, because neither schueler()
// nor the school set-ups give a pupil one. The returned "Foto" has to equal the arrival value of
// the photo pair.
QString fotoVon(PupilsDB &s, int sid)
{
    return s.value(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), sid}})
                   .toByteArray()
                   .isEmpty()
               ? QStringLiteral("<kein Foto>")
               : QStringLiteral("Foto");
}

// --- the pupil exchange file of the pupil export, read by the pupil import.

QString schuelerSchreiben(PupilsDB &a, const QString &pfad)
{
    QList<int> ids;
    for (const QSqlRecord &p : klasse3a(a))
        ids << p.value(0).toInt();
    // The function itself does not choose a format. The same call serves the ".zlsdat" road and
    // the ".csv" road, which differ in nothing but the path they pass.
    const TSchuelerExportErgebnis e = TSchuelerExport(a.db(), ids).Schreiben(pfad, kKennwort);
    return e.Ok ? QString() : e.Fehler;
}

QStringList schuelerLesen(PupilsDB &b, const QString &pfad)
{
    auto st = NeueSchuelerImportStaging();
    if (!st->Oeffnen())
        return {QStringLiteral("Zwischentabelle nicht geöffnet")};
    TSchuelerLeser l(*st);
    l.Kennwort = [](const QString &) { return kKennwort; };
    // The reader is told the school year of the receiving school, since a file like the one from
    // verwaltungSchreiben states class and level for a particular year. halbjahr() has to have run
    // before.
    l.FSchuljahr = gSchule->Schuljahr;
    const TLeseErgebnis r = l.Lesen(pfad);
    if (!r.Ok)
        return {QStringLiteral("nicht gelesen: ") + r.Meldung};
    TSchuelerUebernahme u(b.db(), *st);
    for (const qint64 id : st->IDs(false, QStringLiteral("ID")))
        u.MergeImportedSchueler(id);
    return u.Protokoll;
}

// Class 3a as the school-administration program's file gives it: names, sex,
// birth date, and the class and level of the school year.
QString verwaltungSchreiben(PupilsDB &a, const QString &pfad)
{
    QString xml = QStringLiteral("<danis>\n");
    for (const QSqlRecord &p : klasse3a(a)) {
        const QDate geb = AustauschDatum(p.value(3));
        // The five values are filled in with one arg() call, which replaces all places at once; a
        // name that itself contained "%3" would stay as it is. Names are escaped because "&" or
        // "<" would break the XML. Level 3 and class 3a are fixed, as klasse3a returns no other
        // class.
        xml += QStringLiteral("<s><person><nachname>%1</nachname><rufname>%2</rufname><geschlecht>%3</geschlecht>%4"
                              "</person><jahrgangsdatenliste><j><schulgliederungsbezeichnung>%5"
                              "</schulgliederungsbezeichnung><jahrgangsstufe>3</jahrgangsstufe><gruppenbezeichnung>3a"
                              "</gruppenbezeichnung></j></jahrgangsdatenliste></s>\n")
                   .arg(p.value(1).toString().toHtmlEscaped(), p.value(2).toString().toHtmlEscaped(),
                        p.value(5).toString().toUpper() == QLatin1String("W") ? QStringLiteral("gWeiblich")
                                                                               : QStringLiteral("gMaennlich"),
                        geb.isValid() ? QStringLiteral("<geburtsdatum>") + geb.toString(Qt::ISODate) +
                                            QStringLiteral("</geburtsdatum>")
                                      : QString(),
                        kSchuljahr.mid(2, 3) + kSchuljahr.right(2));
    }
    xml += QStringLiteral("</danis>\n");
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0)
        return f.errorString();
    return QString();
}

QList<Weg> schuelerWege()
{
    // Each road adds its extension in both lambdas, so the test can hand the same bare path to
    // writer and reader. The two extensions of a road must agree, or the reader looks for a file
    // that was never written.
    Weg datei{QStringLiteral("Schülerimport (Schüleraustauschdatei)"),
              [](PupilsDB &a, const QString &p) { return schuelerSchreiben(a, p + QStringLiteral(".zlsdat")); },
              [](PupilsDB &b, const QString &p) { return schuelerLesen(b, p + QStringLiteral(".zlsdat")); }};
    datei.Karten = false;
    Weg verwaltung{QStringLiteral("Schülerimport (Datei der Schulverwaltung)"),
                   [](PupilsDB &a, const QString &p) { return verwaltungSchreiben(a, p + QStringLiteral(".xml")); },
                   [](PupilsDB &b, const QString &p) { return schuelerLesen(b, p + QStringLiteral(".xml")); }};
    verwaltung.Herkunft = verwaltung.Karten = false;
    return {datei, verwaltung};
}

// The quick-entry grid: class 3a as the office types (or pastes) it there.
QString rasterSchreiben(PupilsDB &a, const QString &pfad)
{
    QStringList zeilen;
    for (const QSqlRecord &p : klasse3a(a)) {
        const QDate geb = AustauschDatum(p.value(3));
        // One line per pupil with tabs between the cells: level, class, name, first name, sex,
        // birth date. The order is that of the grid's columns; rasterLesen puts the cells in as
        // they come.
        zeilen << QStringList{QStringLiteral("3"), QStringLiteral("3a"), p.value(1).toString(), p.value(2).toString(),
                              p.value(5).toString().toUpper() == QLatin1String("W") ? QStringLiteral("w")
                                                                                     : QStringLiteral("m"),
                              geb.isValid() ? geb.toString(QStringLiteral("dd.MM.yyyy")) : QString()}
                      .join(QLatin1Char('\t'));
    }
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(zeilen.join(QLatin1Char('\n')).toUtf8()) < 0)
        return f.errorString();
    return QString();
}

QStringList rasterLesen(PupilsDB &b, const QString &pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("nicht gelesen: ") + f.errorString()};
    TfrmSchuelerImportTabelle w(b.db());
    const QStringList zeilen = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int r = 0; r < zeilen.size(); ++r) {
        // Empty cells are kept when splitting, so a pupil without birth date still has six cells
        // and nothing moves to the left.
        const QStringList zellen = zeilen.at(r).split(QLatin1Char('\t'));
        // The cells start in column 1, column 0 is left as the form made it. The table takes
        // ownership of each item, so they are not deleted here.
        for (int c = 0; c < zellen.size(); ++c)
            w.sg->setItem(r, c + 1, new QTableWidgetItem(zellen.at(c)));
    }
    // The answer has to be prepared before the click, because the import asks its question while
    // btnImportClick is still running. The last message shown is then the only report the form
    // gives, so its text is fetched before clear() drops it.
    kvtest::presenter().answerButton(1);
    w.btnImportClick();
    const QString text = kvtest::presenter().last().content;
    kvtest::presenter().clear();
    return text.split(QStringLiteral("<br>"));
}

QList<Weg> schuelerMachendeWege()
{
    QList<Weg> out;
    // The road without pupil data creates no pupils and is left out. It is recognised by its full
    // name, which has to match the one in wege() letter by letter; renamed in one place only, it
    // would slip back into this list.
    for (const Weg &w : wege())
        if (w.Name != QStringLiteral("Austauschdatei ohne Schülerdaten"))
            out << w;
    out << schuelerWege();
    Weg csv{QStringLiteral("Schülerimport (CSV-Datei)"),
            [](PupilsDB &a, const QString &p) { return schuelerSchreiben(a, p + QStringLiteral(".csv")); },
            [](PupilsDB &b, const QString &p) { return schuelerLesen(b, p + QStringLiteral(".csv")); }};
    csv.Herkunft = csv.Karten = false;
    Weg raster{QStringLiteral("Schnelleingabe Schülerdaten"),
               [](PupilsDB &a, const QString &p) { return rasterSchreiben(a, p + QStringLiteral(".txt")); },
               [](PupilsDB &b, const QString &p) { return rasterLesen(b, p + QStringLiteral(".txt")); }};
    raster.Herkunft = raster.Karten = false;
    return out << csv << raster;
}

// --- the single-mark grid: saved as a spreadsheet where the marks were kept,
// read into the grid of the receiving school and taken over.

QString einzelnotenSchreiben(PupilsDB &a, const QString &pfad)
{
    using S = TfrmImportNotensammlungEinzelnoten;
    S fenster(a.db());
    // The marks begin in row 1. Row 0 is the one that tabellenblattFelder later reads from the
    // saved sheet as the column headings.
    int zeile = 1;
    for (const QSqlRecord &p : klasse3a(a)) {
        const QDate geb = AustauschDatum(p.value(3));
        // The row is made with all columns of the form, and only the known ones are filled by
        // their constants; the others stay empty texts. The grade comes from the grade collection,
        // not from the card, so Gero, who has no card, is in the sheet too.
        QStringList z(S::SpAnzahl);
        z[S::SpName] = p.value(1).toString();
        z[S::SpVorname] = p.value(2).toString();
        z[S::SpGeburt] = geb.isValid() ? geb.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        z[S::SpSJ] = QStringLiteral("2024");
        z[S::SpHJ] = QStringLiteral("1");
        z[S::SpFach] = QStringLiteral("DE");
        z[S::SpNote] = noteVon(a, p.value(0).toInt());
        fenster.Grid()->grid()->setRowCells(zeile++, z);
    }
    QString fehler;
    return fenster.SpeichernAls(pfad, &fehler) ? QString() : fehler;
}

QStringList einzelnotenLesen(PupilsDB &b, const QString &pfad)
{
    TfrmImportNotensammlungEinzelnoten fenster(b.db());
    if (!fenster.Einlesen(pfad))
        return {QStringLiteral("nicht gelesen")};
    // The rows are taken over from the open form without a further question, and the result's log
    // becomes the log of the pair.
    return EinzelnotenUebernehmen(b.db(), fenster.Datenzeilen()).Protokoll;
}

// --- what a written file carries, read back from it.

// A file that cannot be read back proves nothing: every field counts as there.
const QStringList kUnlesbar = {QStringLiteral("Datei nicht lesbar: Fehlzeit Note Schueler.GUID")};

QStringList tabellenFelder(db::Connection &c)
{
    QStringList out;
    // Lists the columns the file has, whether or not a row fills them, in the form "Schueler.GUID"
    // that ohneFeldFuer searches for. A column that exists but is empty thus already forbids
    // leaving its case out.
    for (const QString &t : c.tables())
        for (const QString &spalte : c.columns(t))
            out << t + QLatin1Char('.') + spalte;
    return out;
}

QStringList austauschFelder(const QString &pfad)
{
    auto f = AustauschDateiOeffnen(pfad, kKennwort);
    return f ? tabellenFelder(*f) : kUnlesbar;
}

// The rows a report-card reader takes: card columns "ZG_...", the rest the pupil's.
QStringList zeilenFelder(const std::optional<QList<QSqlRecord>> &zeilen)
{
    // Without a row there is no record whose field names could be read, so an empty result is
    // treated like an unreadable file. kUnlesbar contains each word ohneFeldFuer looks for, and so
    // no case that depends on a field may be left out.
    if (!zeilen || zeilen->isEmpty())
        return kUnlesbar;
    QStringList out;
    // All rows of one query have the same fields, so the first one is enough. "ZG_Klasse" becomes
    // "Zeugnisse.Klasse" by dropping three characters, while a plain "GUID" becomes
    // "Schueler.GUID".
    const QSqlRecord &r = zeilen->first();
    for (int i = 0; i < r.count(); ++i) {
        const QString n = r.fieldName(i);
        out << (n.startsWith(QLatin1String("ZG_")) ? QStringLiteral("Zeugnisse.") + n.mid(3) : QStringLiteral("Schueler.") + n);
    }
    return out;
}

QStringList zeugnisdateiFelder(const QString &pfad)
{
    return zeilenFelder(ZeugnisdateiLesen(pfad, []() -> std::optional<QString> { return kKennwort; }));
}

// The stick road reads the stick's report-card table, with its pupils.
QStringList stickFelder(const QString &pfad)
{
    auto stick = db::Connection::openFile(QDir(TUSBStickExport::DatenbankOrdner(pfad)).filePath(TdmData::DatabaseFileName()),
                                          db::KeyRequest{{kKennwort}, {}}, true);
    return zeilenFelder(USBStickZeugnisse(*stick));
}

// The columns a staging reader filled from the file (a value in some row).
QStringList stagingFelder(TImportStaging &st)
{
    QStringList out;
    for (const qint64 id : st.IDs(false, QStringLiteral("ID"))) {
        const QSqlRecord r = st.Zeile(id);
        // Blank or null values do not count: a staging table has its columns for every kind of
        // file, and only a filled one says something about this file. Each name is listed once.
        for (int i = 0; i < r.count(); ++i)
            if (!r.value(i).isNull() && !r.value(i).toString().trimmed().isEmpty() && !out.contains(r.fieldName(i)))
                out << r.fieldName(i);
    }
    return out;
}

QStringList notenFelder(const QString &pfad)
{
    auto st = NeueNotenImportStaging();
    if (!st->Oeffnen())
        return kUnlesbar;
    // Set up with the same reader and the same passwords as in notenLesen, so the fields found are
    // those the import itself gets to see.
    TNotenLeser l(*st);
    l.Kennwort = [](const QString &) { return kKennwort; };
    l.ArchivKennwort = [](const QString &) { return kKennwort; };
    return l.Lesen(pfad).Ok ? stagingFelder(*st) : kUnlesbar;
}

QStringList schuelerdateiFelder(const QString &pfad)
{
    auto st = NeueSchuelerImportStaging();
    if (!st->Oeffnen())
        return kUnlesbar;
    TSchuelerLeser l(*st);
    l.Kennwort = [](const QString &) { return kKennwort; };
    return l.Lesen(pfad).Ok ? stagingFelder(*st) : kUnlesbar;
}

QStringList kv4Felder(const QString &pfad)
{
    TKV4Datei d;
    if (!d.Laden(pfad))
        return kUnlesbar;
    const auto schueler = KV4SchuelerLesen(d);
    if (!schueler)
        return kUnlesbar;
    // The five personal fields are part of every pupil's record in this format and are listed
    // without looking. The names of the card's fields are collected from the pupils, each once,
    // since they depend on what the file holds.
    QStringList out{QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Geburtsort"),
                    QStringLiteral("Geschlecht"), QStringLiteral("Geburtsdatum")};
    for (const TKV4Schueler &k : *schueler)
        for (const TFormularDatenfeld &f : k.Daten.Items)
            if (!out.contains(f.Name))
                out << f.Name;
    return out;
}

// A photo's name: name, first name and, where given, the birth date.
QStringList fotoFelder(const QString &ordner)
{
    QStringList out;
    for (const QString &datei : FotoDateien(ordner)) {
        const TFotoName n = FotoDateiname(datei);
        // A part is listed as soon as one photo has it. The class has pupils with a birth date, so
        // "Geburtsdatum" appears although Greta's file name has none.
        for (const auto &[feld, da] : {std::pair{"Name", !n.Name.isEmpty()}, std::pair{"Vorname", !n.Vorname.isEmpty()},
                                       std::pair{"Geburtsdatum", n.Geburtsdatum.isValid()}})
            if (da && !out.contains(QLatin1String(feld)))
                out << QLatin1String(feld);
    }
    // A folder without any photo yields no names and would look like a file that lacks everything;
    // it is reported as unreadable instead.
    return out.isEmpty() ? kUnlesbar : out;
}

QStringList tabellenblattFelder(const QString &pfad)
{
    formats::SheetRows zeilen;
    // The first row of the sheet holds the column headings, and these are the fields. A missing
    // sheet or one without rows counts as unreadable.
    if (!formats::readSheet(pfad, QStringLiteral("Schüler"), zeilen) || zeilen.isEmpty())
        return kUnlesbar;
    return zeilen.first();
}

// The probe for the road that brings pupils but no grades. Only the sending class is given this
// address; the pupils of fremdeSchule are made without one, so finding it there shows that the
// file's data reached the pupil.
QString strasseVon(PupilsDB &s, int sid)
{
    return s.value(QStringLiteral("SELECT Strasse FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), sid}}).toString();
}

QList<Paar> paare()
{
    QList<Paar> p;
    // Puts the pair into its group and appends it. WegeTest::wege_data later takes only the pairs
    // of the group its test program stands for, so a pair in the wrong group runs in another
    // program.
    const auto in = [&p](Gruppe g, Paar paar) {
        paar.Programm = g;
        p.append(paar);
    };
    // The first three pairs are picked up again further down by their position, as the base of the
    // roads through the teacher's database. A new pair must not be put before or between them. The
    // empty braces after the reader mean that the card is the proof of arrival.
    in(Gruppe::Austausch, {QStringLiteral("Austauschdatei mit Schülerdaten"), kAlleFaelle, false,
                           [](PupilsDB &a, const QString &pfad) { return austauschSchreiben(a, pfad, true); },
                           [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, true); }, {}, QStringLiteral("2"),
                           austauschFelder});
    in(Gruppe::Austausch, {QStringLiteral("Austauschdatei ohne Schülerdaten"), kAlleFaelle, false,
                           [](PupilsDB &a, const QString &pfad) { return austauschSchreiben(a, pfad, false); },
                           [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, false); }, {}, QStringLiteral("2"),
                           austauschFelder, false, true});
    in(Gruppe::ZeugnisNoten, {QStringLiteral("Zeugnisdatei"), ohne({Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), false, zeugnisdateiSchreiben,
                              zeugnisdateiLesen, {}, QStringLiteral("2"), zeugnisdateiFelder});
    // The office sends the class's file to the class teacher and reads it back.
    in(Gruppe::ZeugnisNoten, {QStringLiteral("Zeugnisdatei zurück vom Klassenlehrer"), ohne({Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), true,
                              zeugnisdateiSchreiben, zeugnisdateiLesen, {}, QStringLiteral("2"), zeugnisdateiFelder});
    in(Gruppe::ZeugnisNoten, {QStringLiteral("USB-Stick"), ohne({Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), true,
                              [](PupilsDB &a, const QString &pfad) {
                                  // The path is the root of the stick, not a file. The folder for
                                  // the database is made before the copy starts, and reader and
                                  // field list find the database through the same DatenbankOrdner
                                  // call.
                                  TUSBStickExport ex(a.db());
                                  ex.Optionen.Kennwort = kKennwort;
                                  QDir().mkpath(TUSBStickExport::DatenbankOrdner(pfad));
                                  return ex.CopyUSBStickData(pfad, QStringLiteral("3a")) ? QString() : ex.Fehler.join(QLatin1Char('\n'));
                              },
                              [](PupilsDB &b, const QString &pfad) {
                                  // The stick's database is opened and its cards are queried
                                  // directly; from there on the rows take the same way as those of
                                  // a report-card file, only with the stick flag set.
                                  auto stick = db::Connection::openFile(
                                      QDir(TUSBStickExport::DatenbankOrdner(pfad)).filePath(TdmData::DatabaseFileName()),
                                      db::KeyRequest{{kKennwort}, {}}, true);
                                  return zeugnisdateiEinlesen(b, USBStickZeugnisse(*stick), true);
                              },
                              {}, QStringLiteral("2"), stickFelder});
    // The grade import picks its reader by the file's extension.
    in(Gruppe::ZeugnisNoten, {QStringLiteral("Notenbuchdatei (Zeugnisnoten, zurück vom Fachlehrer)"), ohne({Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), true,
                              [](PupilsDB &a, const QString &pfad) { return notenSchreiben(a, pfad + QStringLiteral(".zlsnb"), true); },
                              [](PupilsDB &b, const QString &pfad) { return notenLesen(b, pfad + QStringLiteral(".zlsnb")); }, {},
                              QStringLiteral("2"), [](const QString &pfad) { return notenFelder(pfad + QStringLiteral(".zlsnb")); },
                              false, true, true});
    in(Gruppe::ZeugnisNoten, {QStringLiteral("Notendatei KVNX"), ohne({Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), false,
                              [](PupilsDB &a, const QString &pfad) { return notenSchreiben(a, pfad + QStringLiteral(".kvnx"), false); },
                              [](PupilsDB &b, const QString &pfad) { return notenLesen(b, pfad + QStringLiteral(".kvnx")); }, {},
                              QStringLiteral("2"), [](const QString &pfad) { return notenFelder(pfad + QStringLiteral(".kvnx")); },
                              false, true, true});
    // A teacher's machine sends the class's file back to the office.
    in(Gruppe::Austausch, {QStringLiteral("Austauschdatei zurück vom Lehrer, mit Schülerdaten"), kAlleFaelle, true,
                           [](PupilsDB &a, const QString &pfad) { return austauschSchreiben(a, pfad, true); },
                           [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, true); }, {}, QStringLiteral("2"),
                           austauschFelder});
    // Without the pupil part the file carries no GUID: written by this
    // database, its pupil IDs find a pupil renamed meanwhile, or one without
    // birth date beside a namesake here.
    in(Gruppe::Austausch, {QStringLiteral("Austauschdatei zurück vom Lehrer, ohne Schülerdaten"), kAlleFaelle, true,
                           [](PupilsDB &a, const QString &pfad) { return austauschSchreiben(a, pfad, false); },
                           [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, false); }, {}, QStringLiteral("2"),
                           austauschFelder, false, true});
    // The same file from another database with the same name and pupil IDs:
    // by name and birth date alone, a pupil renamed here is not found (and not
    // made anew), one without birth date beside a namesake is refused.
    Paar fremd{QStringLiteral("Austauschdatei einer anderen Datenbank mit gleichen Schüler-IDs"),
               ohne({Fall::OhneDatum, Fall::OhneGuid}), true,
               [](PupilsDB &a, const QString &pfad) {
                   // The identity is exchanged only after the file was written without error;
                   // otherwise the writer's own message is passed on.
                   const QString fehler = austauschSchreiben(a, pfad, false);
                   return fehler.isEmpty() ? andereDatenbank(pfad) : fehler;
               },
               [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, false); }, {}, QStringLiteral("2"),
               austauschFelder};
    fremd.Fremd = fremd.AnhaengenKarte = true;
    in(Gruppe::Austausch, fremd);
    // Through a teacher's database with a history of its own: the first file
    // that arrives there teaches it the office's names for its children, so
    // the teacher's file finds them at home whatever the office changed.
    const auto ueber = [](Paar paar, const QString &wie, Lehrer lehrer) {
        // Works on a copy of the pair, since the original road stays in the list too. Such a pair
        // always comes home, whatever its base says, because the office reads back what the
        // teacher wrote. The name gets an addition, as the tests find a pair by its name.
        paar.Name += QStringLiteral(", über die Datenbank des Lehrers (") + wie + QLatin1Char(')');
        paar.Heimkehr = true;
        paar.Ueber = lehrer;
        paar.Programm = lehrer == Lehrer::Sicherung ? Gruppe::Sicherung : Gruppe::Lehrer;
        return paar;
    };
    // Copies and not references: the appends that follow may move the list's storage and leave
    // references to its elements dangling.
    const Paar austauschMit = p.first();
    const Paar austauschOhne = p.at(1);
    const Paar zeugnisdatei = p.at(2);
    p.append(ueber(austauschMit, QStringLiteral("von Hand erfasst"), Lehrer::VonHand));
    p.append(ueber(zeugnisdatei, QStringLiteral("von Hand erfasst"), Lehrer::VonHand));
    p.append(ueber(austauschMit, QStringLiteral("beide aus der älteren Version"), Lehrer::AeltereVersion));
    p.append(ueber(zeugnisdatei, QStringLiteral("beide aus der älteren Version"), Lehrer::AeltereVersion));
    p.append(ueber(austauschMit, QStringLiteral("Sicherung der Schule"), Lehrer::Sicherung));
    p.append(ueber(austauschOhne, QStringLiteral("Sicherung der Schule"), Lehrer::Sicherung));
    // An old program's file carries no absences and never comes back.
    in(Gruppe::Klassendateien, {QStringLiteral("Klassendatei Version 4"), ohne({Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), false,
                                [](PupilsDB &a, const QString &pfad) { return kv4Schreiben(a, pfad + QStringLiteral(".z34")); },
                                [](PupilsDB &b, const QString &pfad) { return kv4Lesen(b, pfad + QStringLiteral(".z34")); }, {},
                                QStringLiteral("2"), [](const QString &pfad) { return kv4Felder(pfad + QStringLiteral(".z34")); }});
    // A photo's name says nothing but name and birth date: without the date the
    // only pupil of that name gets it, wherever he is (a photo is no grade).
    in(Gruppe::Klassendateien, {QStringLiteral("Fotos nach Dateinamen"),
                                ohne({Fall::OhneDatum, Fall::NotenOhneDatum, Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), false,
                                fotosSchreiben,
                                fotosLesen, fotoVon, QStringLiteral("Foto"), fotoFelder});
    // Grades only, always with a birth date; no absences.
    in(Gruppe::ZeugnisNoten, {QStringLiteral("Einzelnoten-Tabelle (Excel)"), ohne({Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), false,
                              [](PupilsDB &a, const QString &pfad) { return einzelnotenSchreiben(a, pfad + QStringLiteral(".xlsx")); },
                              [](PupilsDB &b, const QString &pfad) { return einzelnotenLesen(b, pfad + QStringLiteral(".xlsx")); },
                              noteVon, QStringLiteral("2"), [](const QString &pfad) { return tabellenblattFelder(pfad + QStringLiteral(".xlsx")); }});
    // Pupils only: no cards, grades or absences; a pupil without birth date is not taken at all.
    in(Gruppe::Klassendateien, {QStringLiteral("Schülerimport (Schüleraustauschdatei)"), ohne({Fall::ZweiAmTag, Fall::Korrigiert, Fall::ZweiArten}), false,
                                [](PupilsDB &a, const QString &pfad) { return schuelerSchreiben(a, pfad + QStringLiteral(".zlsdat")); },
                                [](PupilsDB &b, const QString &pfad) { return schuelerLesen(b, pfad + QStringLiteral(".zlsdat")); },
                                strasseVon, kStrasse, [](const QString &pfad) { return schuelerdateiFelder(pfad + QStringLiteral(".zlsdat")); }});
    return p;
}

// What a reader may change of a pupil who is not the file's: nothing.
QString fingerabdruck(PupilsDB &s, int sid)
{
    const db::Params p{{QStringLiteral("S"), sid}};
    QStringList teile;
    // Only the columns selected here are watched, together with the number of grades and absences
    // and the cards below. Bild has to remain the last column, because the code after this treats
    // the last one apart.
    const std::optional<QSqlRecord> r = s.db().firstRow(
        QStringLiteral("SELECT Name, Vorname, Klasse, Geburtsdatum, Geburtsort, Strasse, Bild FROM Schueler WHERE ID=:S"), p);
    if (!r)
        return QStringLiteral("<gelöscht>");
    // Stops before the photo, whose bytes make no readable text; its size stands for it in the
    // next step. The parts are joined with "|", so two fingerprints in a failure message can be
    // compared by eye.
    for (int i = 0; i < r->count() - 1; ++i)
        teile << r->value(i).toString();
    teile << QString::number(r->value(r->count() - 1).toByteArray().size()); // the photo
    teile << QString::number(s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:S"), p))
          << QString::number(s.count(QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID=:S"), p));
    db::Rows q = s.db().query(QStringLiteral("SELECT Klasse, Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:S ORDER BY ID"), p);
    // Every card enters with its class and its German grade. An added card makes the fingerprint
    // longer, a filled one changes "" to "2".
    while (q.next())
        teile << q.value(0).toString() << noteDE(q.value(1).toByteArray());
    return teile.join(QLatin1Char('|'));
}

// Counts pupils by the program's own name key instead of comparing in SQL, so that "ÖZTÜRK" in
// decomposed letters and "Öztürk" count as the same name. A result of 2 in Fall::Schreibweise
// means that the reader created the child again.
int namensgleiche(PupilsDB &s, const QString &name, const QString &vorname)
{
    int n = 0;
    db::Rows q = s.db().query(QStringLiteral("SELECT Name, Vorname FROM Schueler"));
    while (q.next())
        n += SchuelerNamenSchluessel(q.value(0).toString(), q.value(1).toString()) ==
             SchuelerNamenSchluessel(name, vorname);
    return n;
}

// A pupil's absences of a day: rows and the sums of missed days and late arrivals.
QString tag(PupilsDB &s, int sid, const QDate &datum)
{
    const db::Params p{{QStringLiteral("S"), sid}, {QStringLiteral("D"), datum}};
    QString t = QString::number(s.count(QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID=:S AND Datum=:D"), p)) +
                QStringLiteral(" Zeilen");
    // SUM over no rows is null, and COALESCE makes it 0, so a day without entries reads "0 Zeilen,
    // FTG_E 0, FTG_UE 0, VSP_E 0". The checks compare this text as a whole, so its wording must
    // not change without them.
    for (const char *spalte : {"FTG_E", "FTG_UE", "VSP_E"})
        t += QStringLiteral(", %1 %2").arg(QLatin1String(spalte)).arg(
            s.value(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM Fehlzeiten WHERE SchuelerID=:S AND Datum=:D")
                        .arg(QLatin1String(spalte)),
                    p)
                .toDouble());
    return t;
}

// Row counts of the four tables a file can add to. Equal texts before and after the second reading
// mean that no row was added or lost on balance; a row changed in place does not show here.
QString bestand(PupilsDB &s)
{
    QStringList t;
    for (const char *tabelle : {"Schueler", "Zeugnisse", "Notensammlung", "Fehlzeiten"})
        t << QLatin1String(tabelle) + QLatin1Char('=') + QString::number(s.count(QLatin1String(tabelle)));
    return t.join(QLatin1Char(' '));
}

// The presenter and the two password variables are globals that outlive a test. Left as they are,
// an unanswered question or a password typed in one row would be there in the next.
void aufraeumen()
{
    presenter().clear();
    ExtraDBPassword.clear();
    ExtraDBPasswordFor.clear();
}

// Qt Test calls this after each data row, also after one that failed.
void WegeTest::cleanup()
{
    aufraeumen();
}

void WegeTest::wege_data()
{
    // One row per pair of this program's group; addEngineRows turns the names into the data rows,
    // and the test finds its pair again through the name.
    QStringList namen;
    for (const Paar &p : paare())
        if (p.Programm == m_gruppe)
            namen << p.Name;
    addEngineRows(namen);
}

// One pair from end to end: build the sending class, write the file, compare its fields with the
// omitted cases, prepare the receiver, take fingerprints, read the file twice, then judge each
// case. Failures are collected and reported together at the end, so one run shows every broken
// case of the pair with the log beside it.
void WegeTest::wege()
{
    KV_ENGINE_ROW();
    QFETCH(QString, fall); // the pair
    const QList<Paar> alle = paare();
    // The result is used without comparing it with end(): the row names come from the same
    // paare(), so the pair is there. A pair's name has to be unique, since the first match is
    // taken.
    const Paar &paar = *std::find_if(alle.begin(), alle.end(), [&](const Paar &p) { return p.Name == fall; });
    const auto wo = serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
    QTemporaryDir dir;
    // A path without extension; roads whose reader goes by the extension add their own. For the
    // stick and the photos it becomes a folder.
    const QString pfad = dir.filePath(paar.Heimkehr ? QStringLiteral("stick") : QStringLiteral("3a.datei"));

    std::unique_ptr<PupilsDB> a = std::make_unique<PupilsDB>(wo);
    halbjahr();
    Rollen r = sendendeKlasse(*a);
    // Both sides come from the older version here, so the whole class loses its GUIDs, not just
    // Hanna. This has to happen before the reopening that hands out new ones.
    if (paar.Ueber == Lehrer::AeltereVersion)
        a->db().exec(QStringLiteral("UPDATE Schueler SET GUID=NULL"));
    // Opened again, as the program is before it writes a file: Hanna, from
    // the older version, gets her GUID.
    a->reopen();
    halbjahr();
    // The GUIDs as the file will carry them. They have to be read now: afterwards the sender
    // either changes Karl and deletes Nora or is closed altogether.
    QHash<QString, QString> guids;
    for (const char *k : {"Karl", "Nora"})
        guids[QLatin1String(k)] = a->value(QStringLiteral("SELECT GUID FROM Schueler WHERE ID=:S"),
                                           {{QStringLiteral("S"), r.value(QLatin1String(k))}})
                                      .toString();
    QStringList unterwegs;
    const QString fehler =
        paar.Ueber == Lehrer::Keiner ? paar.Schreiben(*a, pfad) : ueberLehrer(paar, *a, pfad, unterwegs);
    // Ends the test at once, because without a file none of the later checks would mean anything.
    QVERIFY2(fehler.isEmpty(), qPrintable(paar.Name + QStringLiteral(": ") + fehler));
    // A case left out needs a file without the field for it.
    QStringList fehlschlaege;
    const QStringList felder = paar.Felder(pfad);
    // Goes through all cases and not the pair's own list, since the omitted ones are of interest.
    // Leaving out a case while the file has the field for it is a failure, even if all tested
    // cases pass.
    for (Fall f : kAlleFaelle) {
        QString feld;
        if (!paar.Faelle.contains(f) && !ohneFeldFuer(f, felder, feld))
            fehlschlaege << paar.Name + QStringLiteral(" / ") + fallName(f) +
                                QStringLiteral(": ausgelassen, doch die Datei hat das Feld ") + feld;
    }
    std::unique_ptr<PupilsDB> b;
    // A file that comes home is read into the same database that wrote it, so IDs and identity
    // match. Otherwise the sender is closed first and a second school is built, and r is replaced:
    // from here on the roles stand for the receiver's pupils.
    if (paar.Heimkehr) {
        daheimGeaendert(*a, r);
        b = std::move(a);
    } else {
        a.reset();
        b = std::make_unique<PupilsDB>(wo);
        halbjahr();
        r = fremdeSchule(*b);
    }
    PupilsDB &s = *b;
    // Comes after both ways of preparing the receiver, because Zoe and Yara exist only then, and
    // before the fingerprints, so that these describe the finished state.
    fremdeGuids(s, r, guids);
    const QStringList andere = {QStringLiteral("Ben 4b"),  QStringLiteral("Greta 4b"), QStringLiteral("Cem AB"),
                                QStringLiteral("Dora 4b"), QStringLiteral("Gero 4b"),  QStringLiteral("Zoe 4b"),
                                QStringLiteral("Yara 4b")};
    QHash<QString, QString> vorher;
    for (const QString &k : andere)
        vorher[k] = fingerabdruck(s, r.value(k));
    // "Bauer" is watched as an untouched child at a foreign school, where he is somebody else, and
    // for a file from another database, which may not find him by his ID. If the file comes home
    // normally he is expected to change. The condition has to match the one under Fall::Umbenannt.
    if (!paar.Heimkehr || paar.Fremd)
        vorher[QStringLiteral("Bauer")] = fingerabdruck(s, r.value(QStringLiteral("Bauer")));
    const auto bringt = paar.Was ? paar.Was : karteVon;
    const int fritz = r.value(QStringLiteral("Fritz"));
    // Taken with the pair's own probe plus the grade collection, since a locked pupil could be
    // changed in either place.
    const QString fritzVorher = bringt(s, fritz) + QStringLiteral(", Note ") + noteVon(s, fritz);

    QStringList log = paar.Lesen(s, pfad);
    // The state between the two readings is the reference for Fall::ZweitesEinlesen and
    // Fall::Angehaengt, so both values have to be taken before the file is read again. All other
    // checks see the state after two readings.
    const QString nachEinmal = bestand(s);
    const QString annasTextNachEinmal = textVon(s, r.value(QStringLiteral("Anna")));
    log << QStringLiteral("--- zweites Einlesen ---") << paar.Lesen(s, pfad);

    const auto pruefen = [&](Fall f, bool ok, const QString &was) {
        if (!ok)
            fehlschlaege << paar.Name + QStringLiteral(" / ") + fallName(f) + QStringLiteral(": ") + was;
    };
    // Compares with the fingerprint taken before the reading. A role that is not in vorher would
    // be compared with an empty text and always fail, so it has to be entered there first.
    const auto unberuehrt = [&](Fall f, const QString &k) {
        const QString nachher = fingerabdruck(s, r.value(k));
        pruefen(f, nachher == vorher.value(k),
                k + QStringLiteral(" verändert: ") + vorher.value(k) + QStringLiteral(" -> ") + nachher);
    };
    // The value the pair promises, "2" for a card, has to stand with the pupil. The receiver never
    // starts with it, as its cards are blank.
    const auto angekommen = [&](Fall f, const QString &k) {
        const QString da = bringt(s, r.value(k));
        pruefen(f, da == paar.Ankunft, k + QStringLiteral(": ") + da + QStringLiteral(" statt ") + paar.Ankunft);
    };
    for (Fall f : paar.Faelle) {
        switch (f) {
        case Fall::Namensvetter:
            unberuehrt(f, QStringLiteral("Ben 4b"));
            // Only at home is the file's own Ben a pupil of the role table. At a foreign school he
            // did not exist before, and the check is limited to his namesake. The cases of Greta
            // and Cem below are split in the same way.
            if (paar.Heimkehr)
                angekommen(f, QStringLiteral("Ben"));
            break;
        case Fall::OhneDatum:
            unberuehrt(f, QStringLiteral("Greta 4b"));
            if (paar.Heimkehr)
                angekommen(f, QStringLiteral("Greta"));
            break;
        case Fall::Abgaenger:
            unberuehrt(f, QStringLiteral("Cem AB"));
            if (paar.Heimkehr)
                angekommen(f, QStringLiteral("Cem"));
            break;
        case Fall::KopieOhneDatum:
            unberuehrt(f, QStringLiteral("Dora 4b"));
            angekommen(f, QStringLiteral("Dora"));
            break;
        case Fall::Schreibweise:
            angekommen(f, QStringLiteral("Ümit"));
            pruefen(f, namensgleiche(s, QStringLiteral("Öztürk"), QStringLiteral("Ümit")) == 1,
                    QStringLiteral("Öztürk, Ümit doppelt angelegt"));
            break;
        case Fall::Gesperrt: {
            const QString nachher = bringt(s, fritz) + QStringLiteral(", Note ") + noteVon(s, fritz);
            pruefen(f, nachher == fritzVorher,
                    QStringLiteral("gesperrter Schüler geändert: ") + fritzVorher + QStringLiteral(" -> ") + nachher);
            break;
        }
        case Fall::ZweitesEinlesen:
            pruefen(f, bestand(s) == nachEinmal, nachEinmal + QStringLiteral(" -> ") + bestand(s));
            break;
        case Fall::ZweiAmTag: {
            // Two rows although the file was read twice: a reader that adds blindly would give
            // four. The log is searched for whole entries; the count of 4 belongs to the first
            // reading, the 0 to the second, which must find nothing new.
            pruefen(f, tag(s, r.value(QStringLiteral("Anna")), kTag) == QStringLiteral("2 Zeilen, FTG_E 1, FTG_UE 0, VSP_E 2"),
                    QStringLiteral("Anna am 01.10.2024: ") + tag(s, r.value(QStringLiteral("Anna")), kTag));
            // Anna's three rows and Dora's corrected one.
            pruefen(f, log.contains(QStringLiteral("Fehlzeiten eingelesen (4)")) &&
                           log.contains(QStringLiteral("Fehlzeiten eingelesen (0)")),
                    QStringLiteral("Zählung im Protokoll falsch"));
            break;
        }
        case Fall::Umbenannt:
            // Three situations. At a foreign school "Baur" is another child. With a file from
            // another database he is the right one, but nothing in the file proves it, so he stays
            // unchanged and no "Bauer" may be created either. Only a file of this database has to
            // reach him, checked after this block.
            if (!paar.Heimkehr || paar.Fremd) { // "Baur, Ben" here is another child
                unberuehrt(f, QStringLiteral("Bauer"));
                if (paar.Fremd)
                    pruefen(f, namensgleiche(s, QStringLiteral("Bauer"), QStringLiteral("Ben")) == 0,
                            QStringLiteral("neuer Schüler Bauer, Ben angelegt"));
                break;
            }
            angekommen(f, QStringLiteral("Bauer"));
            pruefen(f, namensgleiche(s, QStringLiteral("Bauer"), QStringLiteral("Ben")) == 0,
                    QStringLiteral("neuer Schüler Bauer, Ben angelegt"));
            // The grade lands with a pupil whose name differs from the file's, so one log line has
            // to mention the name used here.
            pruefen(f, std::any_of(log.cbegin(), log.cend(), [](const QString &z) {
                        return z.contains(QLatin1String("hier")) && z.contains(QLatin1String("Baur"));
                    }),
                    QStringLiteral("der andere Name hier steht nicht im Protokoll"));
            break;
        case Fall::OhneGuid:
            angekommen(f, QStringLiteral("Hanna"));
            // At home Hanna is now called "Hahn-Berg", so a pupil "Hahn" could only be a
            // duplicate: 0 are expected. At the other school she still has the old name and counts
            // as the one.
            pruefen(f, namensgleiche(s, QStringLiteral("Hahn"), QStringLiteral("Hanna")) == (paar.Heimkehr ? 0 : 1),
                    QStringLiteral("Hahn, Hanna doppelt angelegt"));
            break;
        case Fall::Korrigiert: {
            // The excused day that stood here is gone and the file's unexcused one has taken its
            // place. Two rows would mean that both versions of the same absence were kept.
            pruefen(f, tag(s, r.value(QStringLiteral("Dora")), kTag2) == QStringLiteral("1 Zeilen, FTG_E 0, FTG_UE 1, VSP_E 0"),
                    QStringLiteral("Dora am 02.10.2024: ") + tag(s, r.value(QStringLiteral("Dora")), kTag2));
            pruefen(f, std::any_of(log.cbegin(), log.cend(), [](const QString &z) { return z.contains(QLatin1String("ersetzt")); }),
                    QStringLiteral("das Ersetzen steht nicht im Protokoll"));
            break;
        }
        case Fall::ZweiArten:
            // The late arrival joins the missed day instead of replacing it: one row from here,
            // one from the file, and still two after the second reading. The office has to learn
            // from the log that the day now has both.
            pruefen(f, tag(s, r.value(QStringLiteral("Anna")), kTag3) == QStringLiteral("2 Zeilen, FTG_E 1, FTG_UE 0, VSP_E 1"),
                    QStringLiteral("Anna am 03.10.2024: ") + tag(s, r.value(QStringLiteral("Anna")), kTag3));
            pruefen(f, std::any_of(log.cbegin(), log.cend(), [](const QString &z) {
                        return z.contains(QLatin1String("03.10.2024")) && z.contains(QLatin1String("anderer Art"));
                    }),
                    QStringLiteral("der Tag steht nicht im Protokoll"));
            break;
        case Fall::NotenOhneDatum:
            // Nothing is asked about Gero of 3a himself, only that his grade did not go to the
            // Gero of another class.
            unberuehrt(f, QStringLiteral("Gero 4b"));
            break;
        case Fall::FremdeGuid:
            unberuehrt(f, QStringLiteral("Zoe 4b"));
            unberuehrt(f, QStringLiteral("Yara 4b"));
            break;
        case Fall::Angehaengt: {
            // Whatever a road does with the text, the same file read again
            // changes it no more; a road that appends adds the word once.
            const QString text = textVon(s, r.value(QStringLiteral("Anna")));
            pruefen(f, text == annasTextNachEinmal,
                    QStringLiteral("Anna beim zweiten Einlesen: ") + annasTextNachEinmal + QStringLiteral(" -> ") + text);
            const QString einmal = kTextHier + QLatin1Char(' ') + kWort;
            // value() returns an empty text if a part is missing, so an unexpected format fails
            // the comparison instead of reading past the end. The expected text is "Arbeitet mit.
            // fleißig"; a word appended twice would end in "fleißig fleißig".
            const QStringList teile = text.split(QStringLiteral(" | "));
            if (paar.AnhaengenKarte)
                pruefen(f, teile.value(0) == einmal, QStringLiteral("Anna, Zeugnis: ") + teile.value(0) +
                                                         QStringLiteral(" statt ") + einmal);
            if (paar.AnhaengenSammlung)
                pruefen(f, teile.value(1) == einmal, QStringLiteral("Anna, Notensammlung: ") + teile.value(1) +
                                                         QStringLiteral(" statt ") + einmal);
            break;
        }
        }
    }
    // The single verdict of the cases. The message carries the log of the teacher's import, where
    // there was one, in front of the receiver's two readings.
    QVERIFY2(fehlschlaege.isEmpty(),
             qPrintable(fehlschlaege.join(QLatin1Char('\n')) + QStringLiteral("\n--- Protokoll ---\n") +
                        (unterwegs + log).join(QLatin1Char('\n'))));
}

SchoolDatabase::Where wo()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

Klasse klasse(PupilsDB &s, const QString &name, const QDate &geb)
{
    // The values in the braces are evaluated from left to right, so Ben gets the lowest ID, then
    // Anna, then Cem. Only Ben's surname and birth date are the caller's choice. All three get a
    // card without a grade, so an arriving one can be seen.
    Klasse k{schueler(s, name, QStringLiteral("Ben"), QStringLiteral("3a"), geb),
             schueler(s, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), QDate(2015, 3, 1)),
             schueler(s, QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"), QDate(2015, 4, 4))};
    for (const int id : {k.ben, k.anna, k.cem})
        karteAnlegen(s, id, QString());
    return k;
}

// The pupil's card and grade collection say note.
void bewerten(PupilsDB &s, int sid, const QString &note)
{
    // Updates the card and therefore needs one, as klasse() creates it. Any text on the card is
    // lost because the card is built anew, and noteSetzen replaces the row in the grade collection
    // likewise.
    s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE SchuelerID=:S"),
                {{QStringLiteral("S"), sid}, {QStringLiteral("D"), karte(note)}});
    noteSetzen(s, sid, note);
}


// The roads shared by the tests that work with an office and a teacher. Their names serve as keys:
// weg() searches by them, wegeZeilen builds its rows from them, and schuelerMachendeWege excludes
// one of them.
QList<Weg> wege()
{
    return {
        {QStringLiteral("Austauschdatei mit Schülerdaten, Modus 1"),
         [](PupilsDB &a, const QString &p) { return austauschSchreiben(a, p, true); },
         [](PupilsDB &b, const QString &p) { return austauschLesen(b, p, true, 1); }},
        {QStringLiteral("Austauschdatei mit Schülerdaten, Modus 0"),
         [](PupilsDB &a, const QString &p) { return austauschSchreiben(a, p, true); },
         [](PupilsDB &b, const QString &p) { return austauschLesen(b, p, true, 0); }},
        {QStringLiteral("Austauschdatei ohne Schülerdaten"),
         [](PupilsDB &a, const QString &p) { return austauschSchreiben(a, p, false); },
         [](PupilsDB &b, const QString &p) { return austauschLesen(b, p, false); }},
        {QStringLiteral("Zeugnisdatei"), zeugnisdateiSchreiben, zeugnisdateiLesen},
        {QStringLiteral("Klassendatei Version 4"),
         [](PupilsDB &a, const QString &p) { return kv4Schreiben(a, p + QStringLiteral(".z34")); },
         [](PupilsDB &b, const QString &p) { return kv4Lesen(b, p + QStringLiteral(".z34")); }, false},
    };
}

Weg stickWeg()
{
    // Takes writer and reader from the pair in paare() so that the stick is described in one place
    // only. If that pair is renamed, an empty road comes back.
    for (const Paar &p : paare())
        if (p.Name == QLatin1String("USB-Stick"))
            return {p.Name, p.Schreiben, p.Lesen};
    return {};
}

Weg weg(const QString &name)
{
    // The lists overlap, as schuelerMachendeWege repeats most of wege(); the first match wins and
    // both entries describe the same road. An unknown name yields an empty road and no error, so a
    // typing mistake shows only when the road is used.
    for (const Weg &w : wege() + schuelerMachendeWege() + QList<Weg>{stickWeg()})
        if (w.Name == name)
            return w;
    return {};
}

// Rows of every road (a road left out names why in the test).
void wegeZeilen(const QStringList &ohne)
{
    QStringList namen;
    for (const Weg &w : wege())
        if (!ohne.contains(w.Name))
            namen << w.Name;
    addEngineRows(namen);
}

QString protokoll(const QStringList &log)
{
    return log.join(QLatin1Char('\n'));
}


std::unique_ptr<PupilsDB> wiederhergestellteKopie(PupilsDB &buero, const QString &name)
{
    // The office is opened again first, so that all its pupils have a GUID before they are copied;
    // otherwise the two databases would each hand out their own later.
    buero.reopen();
    halbjahr();
    auto kopie = std::make_unique<PupilsDB>(buero, name);
    lehrerDatenbank(buero, *kopie, Lehrer::Sicherung);
    halbjahr();
    return kopie;
}

void SchulenTest::cleanup()
{
    aufraeumen();
}

// Building two schools is needed by every row of a test, but bauen runs only for the first row of
// a test function on each engine. Its result is kept as a template and each call returns new
// copies of it. bauen must therefore not depend on the current data row, or later rows get the
// first one's schools.
Schulen SchulenTest::schulen(const std::function<void(Schulen &)> &bauen)
{
    Vorlage &v = m_vorlagen[QString::fromLatin1(QTest::currentTestFunction()) +
                          (serverRow() ? QStringLiteral(" postgres") : QStringLiteral(" sqlite"))];
    // The kept office marks a finished template. It is set only after bauen succeeded, so a failed
    // building leaves nothing behind and the next row tries again.
    if (!v.buero) {
        Schulen neu;
        neu.buero = std::make_unique<PupilsDB>(wo());
        bauen(neu);
        // The empty result has no databases; a caller has to check for it before using them.
        if (QTest::currentTestFailed() || !neu.lehrer)
            return {};
        v.lehrer = std::make_unique<KeptSchool>(neu.lehrer->school());
        v.buero = std::make_unique<KeptSchool>(neu.buero->school());
        v.ids = neu.ids;
        v.log = neu.log;
    }
    Schulen s;
    s.buero = std::make_unique<PupilsDB>(*v.buero);
    // The teacher's database is opened beside the office's copy, so the office has to be made
    // first. The stored IDs and log were taken from the template and go with each copy.
    s.lehrer = std::make_unique<PupilsDB>(*s.buero, QStringLiteral("Lehrer"), *v.lehrer);
    s.ids = v.ids;
    s.log = v.log;
    halbjahr();
    return s;
}

// One trip of a file from one database to the other. The half-year is set before each side works,
// as both share the global. The text returned is either the log of the reading or a line starting
// with "nicht geschrieben: ", in which case nach was not touched.
QString ueberbringen(const Weg &w, PupilsDB &von, PupilsDB &nach, const QString &pfad)
{
    halbjahr();
    const QString fehler = w.Schreiben(von, pfad);
    if (!fehler.isEmpty())
        return QStringLiteral("nicht geschrieben: ") + fehler;
    halbjahr();
    return protokoll(w.Lesen(nach, pfad));
}

} // namespace schuelerwege
