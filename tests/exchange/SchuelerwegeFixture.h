#pragma once
// Every road on which a class leaves a school and arrives at another one (or
// comes back home): each writer and reader pair gets the same cases of a
// school, on both engines, and a failure names the pair and the case.
//
// The sending class 3a (school year 2024/2025, first half) has one pupil per
// case; each has a card with the German grade "2" and a grade row. The
// receiver is a second school (or, for a pair that comes back home, the
// sending school changed while the file was out) with:
//   Namensvetter    Brandt, Ben: the card's copy lacks the birth date; the
//                   receiver's only Ben is another child in 4b
//   ohne Datum      Groß, Greta: no birth date anywhere; the receiver's only
//                   Greta is another child in 4b
//   Abgänger        Celik, Cem: the receiver's only Cem is a leaver
//   Kopie ohne Datum Dahl, Dora: the card's copy lacks the birth date; the
//                   receiver has her and a namesake in 4b
//   Schreibweise    Öztürk, Ümit: the receiver writes him "ÖZTÜRK, ümit",
//                   decomposed
//   gesperrt        Fink, Fritz: locked at the receiver, his card and his
//                   grade there say "4"
//   zweites Einlesen the file read again changes nothing more
//   zwei am Tag     Albers, Anna: a missed day and a late arrival on one day
//   umbenannt       Bauer, Ben: the office wrote "Baur" while the file was out;
//                   at another school a child "Baur, Ben" of his birth date
//                   is not taken for him
//   ohne GUID       Hahn, Hanna: the sender's database came from an older
//                   version and had no GUID for her until it was opened; at
//                   home the office wrote "Hahn-Berg" while the file was out
//   Noten ohne Datum Graf, Gero: no birth date, a grade but no card (so the
//                   file names no class for his grade); the receiver's only
//                   Gero is another child in 4b
//   fremde GUID     the file's GUIDs of Kurz, Karl and Nagel, Nora belong to
//                   other children here (Zorn, Zoe and Yilmaz, Yara, both 4b):
//                   Karl is here with his name and birth date, Nora nowhere;
//                   the file reaches neither Zoe nor Yara
//   korrigiert      Dahl, Dora: her absence of 2 October, excused and "krank"
//                   where the file arrives, was corrected in the file to
//                   unexcused, "Arzt"
//   angehängt       Albers, Anna: the file's German text is the single word
//                   "fleißig", hers where it arrives "Arbeitet mit."; a road
//                   that appends texts is read in that mode, twice
//   zwei Arten      Albers, Anna: late on 3 October in the file; where it
//                   arrives she missed that day ("krank, Anruf Mutter"): two
//                   facts of one day, both kept
//
// A pair may travel through a teacher's database with a history of its own,
// open beside the office's on a connection of its own: the class typed there
// by hand (its own GUIDs and IDs), or both databases from the older version
// (each gave GUIDs when first opened), or a copy restored from the office's
// backup. The office's file is read there, and the teacher's file of the same
// road comes back.
//
// A pair is one entry of paare(): how it writes, how it reads, which cases it
// carries, whether its file comes back home, and what it brings a pupil (the
// grade of his card unless it says otherwise). The grade roads read every row
// into the grade collection and into the report cards. A road that cannot
// carry a case leaves it out only where its file has no field for it: the
// test reads the written file and fails when the field is there after all.
//
// The pairs are run by several test programs, one per group of roads, so that
// they run side by side; this is what they share.

#include "records/PupilsDB.h"
#include "support/SchoolDatabase.h"

#include <QDate>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace schuelerwege {

using kvtest::PupilsDB;

enum class Fall {
    Namensvetter,
    OhneDatum,
    Abgaenger,
    KopieOhneDatum,
    Schreibweise,
    Gesperrt,
    ZweitesEinlesen,
    ZweiAmTag,
    Umbenannt,
    OhneGuid,
    NotenOhneDatum,
    FremdeGuid,
    Korrigiert,
    Angehaengt,
    ZweiArten
};

// The teacher's database a pair travels through.
enum class Lehrer {
    Keiner,         // the file goes straight to where it is read
    VonHand,        // the class typed there: GUIDs and IDs of its own
    AeltereVersion, // both from the older version: each gave GUIDs at opening
    Sicherung       // a copy restored from the office's backup
};

// The test program a pair runs in.
enum class Gruppe {
    Austausch,       // the exchange file, there and back
    Lehrer,          // through a teacher's database typed by hand or from the older version
    Sicherung,       // through a teacher's copy of the office's backup
    ZeugnisNoten,    // report-card files, the stick and the grade files
    Klassendateien   // the version-4 class file, photos and the pupil import
};

struct Paar {
    QString Name;
    QList<Fall> Faelle;
    bool Heimkehr = false; // the file comes back to the school that wrote it
    // Writes class 3a of the open school to pfad (a file or a folder); an error text or empty.
    std::function<QString(PupilsDB &, const QString &)> Schreiben;
    // Reads pfad into the open school; the log.
    std::function<QStringList(PupilsDB &, const QString &)> Lesen;
    // What the road brings a pupil, and what that is when he got the sender's.
    std::function<QString(PupilsDB &, int)> Was;
    QString Ankunft = QStringLiteral("2");
    // The fields the written file carries ("Tabelle.Spalte" where it has
    // tables), read back from pfad: the proof for every case left out.
    std::function<QStringList(const QString &)> Felder;
    // The file comes back with this school's pupil IDs, but says another
    // database wrote it (a teacher's own database, named like the school's,
    // whose pupils were numbered alike): its IDs must reach nobody.
    bool Fremd = false;
    // The reader appends texts to those present (and is run so): into the
    // card, and into the grade collection too.
    bool AnhaengenKarte = false;
    bool AnhaengenSammlung = false;
    Lehrer Ueber = Lehrer::Keiner;
    Gruppe Programm = Gruppe::Austausch; // the test program that runs it
};

// Every pair, of every group.
QList<Paar> paare();

// The test of a group's pairs, on both engines: each pair's file written, read
// where it goes, and every case of it checked. A group's program derives from
// it (and may add tests of its own).
class WegeTest : public QObject {
    Q_OBJECT

public:
    explicit WegeTest(Gruppe gruppe) : m_gruppe(gruppe) {}

private Q_SLOTS:
    void cleanup();
    void wege_data();
    void wege();

private:
    Gruppe m_gruppe;
};

// What a test leaves behind in the program's globals.
void aufraeumen();
// The sender's half-year: 2024/2025, first half.
void halbjahr();
// A pupil with a GUID, as the program makes them; an invalid geb: none.
int schueler(PupilsDB &s, const QString &name, const QString &vorname, const QString &klasse, const QDate &geb,
             const QString &ort = QString());
// The card of the current half-year; copyDatum false leaves the card's copy of
// the birth date empty, as on cards made before the date was typed.
void karteAnlegen(PupilsDB &s, int sid, const QString &note, bool copyDatum = true);
// The pupil's German grade of the grade collection (2024/2025, first half).
void noteSetzen(PupilsDB &s, int sid, const QString &note);
// The teacher's database before the office's file arrives there (see Lehrer).
void lehrerDatenbank(PupilsDB &a, PupilsDB &t, Lehrer art);
// What a reader may change of a pupil who is not the file's: nothing.
QString fingerabdruck(PupilsDB &s, int sid);
// Writes class 3a's exchange file (with or without the pupil part); an error text or empty.
QString austauschSchreiben(PupilsDB &a, const QString &pfad, bool mitSchuelern);
// Reads an exchange file as the office does; the log. modus: how the pupil
// part is read (0 adds new pupils only, 1 updates known ones too).
QStringList austauschLesen(PupilsDB &b, const QString &pfad, bool mitSchuelern, int modus = 1);
// A card document whose German grade (and text) say so.
QByteArray karte(const QString &note = QString(), const QString &text = QString());
// The German grade of the pupil's card (2024/2025, first half); "<keine Karte>" without one.
QString karteVon(PupilsDB &s, int sid);
// The German grade of his grade collection (2024/2025, first half).
QString noteVon(PupilsDB &s, int sid);
// Class 3a's report-card file, written and read; an error text or empty, the log.
QString zeugnisdateiSchreiben(PupilsDB &a, const QString &pfad);
QStringList zeugnisdateiLesen(PupilsDB &b, const QString &pfad);
// Class 3a as a version-4 class file, written and read.
QString kv4Schreiben(PupilsDB &a, const QString &pfad);
QStringList kv4Lesen(PupilsDB &b, const QString &pfad);

// --- a school's set of databases: one class through the office's and the
// teachers' databases, each road from a teacher's database to the office.

// The engine of the current row.
kvtest::SchoolDatabase::Where wo();
// Class 3a: Ben (surname name, born geb), Anna and Cem, their cards blank.
struct Klasse {
    int ben, anna, cem;
};
Klasse klasse(PupilsDB &s, const QString &name, const QDate &geb);
// The pupil's card and grade collection say note.
void bewerten(PupilsDB &s, int sid, const QString &note);
// One road of class 3a from a teacher's database to the office.
struct Weg {
    QString Name;
    std::function<QString(PupilsDB &, const QString &)> Schreiben; // an error text or empty
    std::function<QStringList(PupilsDB &, const QString &)> Lesen;  // the log
    // The file says who each pupil is in the database that wrote it (his GUID or ID there).
    bool Herkunft = true;
    // It brings cards (else only pupils' data).
    bool Karten = true;
};
// The roads of cards, and those of pupils' data only (the pupil import of a
// pupil exchange file, and of a school-administration file).
QList<Weg> wege();
QList<Weg> schuelerWege();
// Every road that makes pupils: the exchange file with pupils (both modes), the
// report-card file, the version-4 file, the pupil imports (pupil exchange,
// school-administration and CSV file) and the quick-entry grid.
QList<Weg> schuelerMachendeWege();
// The stick, written from a database and read back into the school's.
Weg stickWeg();
Weg weg(const QString &name);
// Engine rows of every road but those left out.
void wegeZeilen(const QStringList &ohne = {});
QString protokoll(const QStringList &log);
// The office reopened, as before it writes a file, and a teacher's database
// restored from its backup beside it.
std::unique_ptr<PupilsDB> wiederhergestellteKopie(PupilsDB &buero, const QString &name);
// Writes class 3a on road w from von to pfad and reads it into nach; nach's
// log, or why the file was not written.
QString ueberbringen(const Weg &w, PupilsDB &von, PupilsDB &nach, const QString &pfad);

// The office and a teacher's database of a test row, and the pupils the row names.
struct Schulen {
    std::unique_ptr<PupilsDB> buero, lehrer;
    QList<int> ids;
    QString log; // what making them logged
};
// Both as a test's first row of an engine made them, kept for its later rows.
struct Vorlage {
    std::unique_ptr<kvtest::KeptSchool> buero, lehrer;
    QList<int> ids;
    QString log;
};
// A test whose rows share schools made once per test function and engine.
class SchulenTest : public QObject {
    Q_OBJECT

protected:
    // The schools of the current row: copies of those bauen made once for the
    // test function and the engine (bauen is handed the office, makes the
    // teacher's database beside it, and names the pupils). Empty when making
    // them failed.
    Schulen schulen(const std::function<void(Schulen &)> &bauen);

private Q_SLOTS:
    void cleanup();
    void cleanupTestCase() { m_vorlagen.clear(); }

private:
    std::map<QString, Vorlage> m_vorlagen;
};

} // namespace schuelerwege
