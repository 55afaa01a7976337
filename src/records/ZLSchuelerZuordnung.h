#pragma once

// Who a record from another machine is about, and the one table that finds
// his pupil in the school database. Every reader of a file from outside
// (exchange, report-card and grade files, the stick, photos, imports, the
// single-mark grid) hands over what its file carries and takes the answer.

#include "platform/db/Connection.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>

// A date as the exchange files mean it: invalid for NULL, unreadable text and
// any day up to 31.12.1899.
QDate AustauschDatum(const QVariant &value);

// A name as records from other machines are compared: letter case folded,
// letters to their base ("Şahin" as "Sahin", "Yılmaz" as "Yilmaz"), "ß" as
// "ss", a hyphen as a blank, blanks simplified; so "GROSS" finds "Groß" and
// "Müller Lüdenscheidt" finds "Müller-Lüdenscheidt".
QString SchuelerNameGefaltet(const QString &name);
// Name and first name, each folded so, as one key.
QString SchuelerNamenSchluessel(const QString &name, const QString &vorname);
// Whether a name and first name (trimmed) fit the school's columns: a longer one
// is no pupil's here, and is not weighed against every pupil.
bool SchuelerNameHatPlatz(const QString &name, const QString &vorname);

struct TSchuelerIdentitaet;
// Whether two rows a file gives one number (the pupil's ID where it was
// written) name two children: their names differ (folded, the parts of a name
// in any order), or both give a birth date, or a GUID, and these differ.
bool AndereKinder(const TSchuelerIdentitaet &a, const QString &guidA, const TSchuelerIdentitaet &b, const QString &guidB);
// The refusal of the rows of such a number: both children named.
QString AndereKinderText(qint64 nummer, const TSchuelerIdentitaet &a, const TSchuelerIdentitaet &b);

// Who a record from another machine is about: taken from the file's own pupil
// row where it has one, else from the copy a card or grade row carries.
struct TSchuelerIdentitaet {
    QString Name, Vorname, Geschlecht, Geburtsort;
    QDate Geburtsdatum; // invalid: none (also a day up to 31.12.1899)
    QString Rufname;    // the call name, where the source has one

    // Fills what this identity lacks from another source of the same pupil (a
    // birth date from the card's copy when the pupil row has none).
    void Ergaenzen(const TSchuelerIdentitaet &kopie);
    // "Name, Vorname (geb. dd.mm.yyyy)" or "... (ohne Geburtsdatum)".
    QString Text() const;
};

// The identity of a row from the named columns (those missing are left empty).
TSchuelerIdentitaet SchuelerIdentitaetAus(const QSqlRecord &zeile, const QString &name, const QString &vorname,
                                          const QString &geschlecht, const QString &geburtsort,
                                          const QString &geburtsdatum);
// ... from the values of those columns (an invalid value: the row lacks the column).
TSchuelerIdentitaet SchuelerIdentitaetAus(const QVariant &name, const QVariant &vorname, const QVariant &geschlecht,
                                          const QVariant &geburtsort, const QVariant &geburtsdatum);

// Whether the pupil's entry is locked (Schueler.MLock): then no road from
// another machine replaces his report cards. Throws db::Error.
bool SchuelerGesperrt(db::Connection &schule, qint64 schuelerID);

// What else a file says about the pupil of a record. A match by name alone
// stands only when none of it contradicts the pupil found; empty parts say
// nothing.
struct TSchuelerHinweise {
    QString Klasse;
    int Stufe = 0; // 0: not given
    int SNR = 0;   // the sender's pupil number; 0 or less: not given
    // The row brings grades, texts or a card: a name alone is then no proof,
    // something of the file must confirm the pupil (see the table below).
    bool Noten = false;
    // Class and level are those of a card of an earlier half-year, this many
    // school years back (0: the same year): they only show who the row could
    // be, never where the pupil stands now.
    bool Frueher = false;
    int Jahre = 0;

    bool leer() const { return Klasse.trimmed().isEmpty() && Stufe <= 0 && SNR <= 0; }
    // The class and level a card names, of its school year and half-year (0:
    // the whole year), seen from the school's present ones.
    static TSchuelerHinweise DerKarte(const QString &klasse, int stufe, const QString &schuljahr, int halbjahr,
                                      const QString &jetzt, int jetztHalbjahr);
    // "Klasse 3a, Stufe 3, Nr. 17", as far as given.
    QString Text() const;
};

// The one way a record from another machine finds its pupil in the school
// database. Every reader (exchange parts, report-card files and the stick,
// grade-book and grade files, photos, version-4 files, single marks, the pupil
// import) hands over only what its file carries -- names, birth date, class,
// level and number (TSchuelerHinweise), whether the row brings grades, and
// the GUID and the ID the record has in the database that wrote it
// (TSchuelerHerkunft) -- and takes what the table decides: no reader chooses
// among GUID, ID and name itself. Names are compared folded
// (SchuelerNameGefaltet); candidates include leavers. A pupil is found by his
// own GUID and by every GUID another database knew him by.
//
// The table is read top to bottom; the first row that applies decides.
//
//  #  what the row carries                                   -> result
//  1  no name or no first name / a header line               -> refused: "Name oder Vorname fehlt",
//                                                               "Kopfzeile, kein Schüler"
//     Rows 2-4 hold where the row's GUID names pupil P here, or, where no
//     GUID does, its ID names P and P's GUIDs do not contradict the row's;
//     an ID counts only in a file of this school's database or beside the
//     row's GUID (elsewhere the same number is another child).
//     A GUID the writing database had learned for him counts like his own.
//     By his own GUID, P is confirmed by his first name and his surname or
//     birth date: a first name that differs never confirms (twins share the
//     surname and the birth date). By a GUID this school only learned for
//     him from another database, both names confirm; otherwise it goes to
//     row 5 like an unconfirmed ID. By the ID, both names confirm, or the
//     first name and the birth date (a surname corrected), and only where
//     the birth dates do not differ; an unconfirmed ID goes to row 5, where
//     P counts among those the row could be.
//  2  P named, and another pupil Q here has the row's names while P has not
//     (with or without a birth date: twins), or the row's name and birth
//     date are exactly Q's and not P's own
//                                                            -> refused: "laut Datei ist es hier P, doch Name
//                                                               und Geburtsdatum sind die von Q" / "..., doch
//                                                               der Name ist der von Q"
//  3  P named and confirmed                                  -> P (PerHerkunft, PerGuid; Hier set when his
//                                                               name or birth date here differs: his master
//                                                               data is then not overwritten)
//  3a   but P is a leaver, and an active pupil could be him by (*) (a
//       leaver typed in again, perhaps with a corrected name or birth date;
//       also where a name finds the leaver in 5b or 5i)  -> refused, both named
//  4  P named by the GUID, nothing of the row confirms him   -> refused: "laut Datei ist es hier P, doch
//                                                               der Vorname ist ein anderer" (surname and
//                                                               birth date his) / "..., doch Name und
//                                                               Geburtsdatum passen nicht"
//  5  no GUID or ID names anybody here; by name. First, two pupils here whose
//     names fold alike but are written otherwise ("Groß", "Gross")
//                                                            -> refused, both named
//  5a   nobody of that name                                  -> NichtVorhanden (a reader may make him),
//                                                               unless he could be somebody here (*);
//       where the row's call name is to the letter the first name of
//       the one pupil here of its surname and birth date, and he is
//       the only one the row could be                        -> him (PerRufname)
//  5b   birth date given, one namesake of that date          -> him
//  5c   birth date given, several of that date               -> refused: "Schüler mehrfach vorhanden"
//  5d   birth date given, none of it, one without a date     -> refused: "nicht eindeutig ..."
//  5e   birth date given, every namesake has another one     -> AnderesGeburtsdatum (another child), unless
//                                                               he could be somebody here (*)
//  5f   no birth date, several namesakes                     -> refused: "nicht eindeutig ..."
//  5g   no birth date, one namesake whom the file's class, level or number
//       contradicts                                          -> refused: "nicht eindeutig ..."
//  5h   no birth date, one namesake, the row brings grades, texts or a card
//       (Noten) and no class, level or number of the file agrees with him
//                                                            -> refused: "nichts in der Datei bestätigt ihn"
//  5i   no birth date, one namesake otherwise                -> him
//
// (*) Before a reader may make a pupil, the table looks for who he could be,
// in every class, by one rule:
//   - a pupil of the row's birth date one of whose names could be the row's
//     by (**): the surname (whatever the first name: a call name or pet name
//     that is no part of the full name), the first name (whatever the
//     surname: marriage, adoption), or both names swapped between the fields;
//   - a pupil of a date one typing slip from the row's (one digit, two
//     neighbouring digits swapped, day and month swapped) both of whose names
//     could be the row's by (**), or swapped: one thing differs at a time;
//   - where the row or the pupil has no birth date, a pupil both of whose
//     names could be the row's by (**) (or swapped), in the row's class (any
//     class where the row names none); every pupil there is tested;
//   - a namesake with another birth date where a correction is plausible: he
//     stands in the row's class or level (for a card of an earlier year, a
//     level he may have reached since), or the dates are one typing slip
//     apart; never a leaver for a row of an active class. A namesake of
//     another age elsewhere is another child;
//   - the pupil an unconfirmed ID names where a name or the birth date is his.
// (**) A name could be the pupil's when, folded, it is the same, sounds the
// same ("Mohammed", "Muhammad"; "Mueller", "Müller"), is one key off, is one
// part of his double name (a double first name's call name; a second surname
// added or dropped), is the beginning of his name or a piece inside it of
// three letters or more ("Max" of "Maximilian", "Lisa" of "Elisabeth"), or is
// his call name (Rufname); each way round.
// So twins here are two children only while both are here: a twin who arrives
// while the other is here is refused, and typed with "Neu" he is found.
// A pupil this very read made is who a later row could be only when both
// names could be his and the birth dates differ by no more than a slip: twins
// with first names apart who arrive together come in as two, one child the
// file holds under two forms is made once. Where both rows carry a GUID and
// these differ while the first names differ (their parts in any order), the
// database that wrote the file keeps two children apart: they come in as two.
// Where the row and a pupil both give the sex and it differs, he is nobody
// the row could be; of a date a year apart on the same day, he is only where
// the first name is his too (siblings born on one day). For a row of a file of this
// school's database whose ID is above the highest the engine had ever given
// here when the read began (a pupil added to a copy of this database: a
// teacher's restored copy, a stick), the pupils the copy held stood beside him
// when he was typed there: they are left out, but those of the row's class.
// The copy is known to have held the pupils up to the highest number of this
// database whose GUID the file carries for it; everybody typed here since is
// who he could be.
// The refusal: "Schüler nicht eingelesen: vielleicht <wer> (<Klasse>, geb.
// <Datum>) – bitte prüfen; ist es dasselbe Kind, ...; ist es ein anderes Kind,
// ..." (what to do either way). Row 5e's refusal on a road that makes no
// pupil for it says the same. Every refusal that names a pupil here says what
// to do when it is the same child.
//
// One read, one child each: two pupils of one file (told apart by the file's
// GUID, else its ID, else names and birth date) are never one pupil here. A
// reader that knows the file's pupils before it writes hands them over first
// (DateiLesen): where two of them come to one pupil here, both are refused,
// named, and neither is written (twins whose row was copied with the first
// name kept; two namesakes one slip apart). Besides, the table remembers which
// pupil of the file each pupil here served in this read; a second that comes
// to him is refused, both named.
//
// The returning child: where the GUID or ID of a row names a leaver here while
// the row is, to the letter, one active pupil here (names as written and birth
// date) whom the leaver could be by (*), the teacher has written the row as
// the refusal asked: it is that pupil, typed in again when he came back (the
// reader logs RueckkehrText).
//
// A refusal is never guessed around: the reader logs the reason with the row.
struct TSchuelerTreffer {
    enum Art {
        Gefunden,            // ID is the pupil
        NichtVorhanden,      // no pupil of that name at all
        AnderesGeburtsdatum, // namesakes, each with another birth date
        Unsicher             // several fit, or a birth date is missing on one side
    };
    Art art = NichtVorhanden;
    int ID = -1;
    QString Grund; // empty when found
    // Found by the ID or GUID the record left this school with while the name
    // or birth date here differs: the pupil as written here; else empty.
    std::optional<TSchuelerIdentitaet> Hier;
    bool PerHerkunft = false; // found by the ID or GUID the record left with
    bool PerGuid = false;     // ... and it was the GUID
    bool GuidDiesesLesens = false; // ... one this read learned for him by his names
    // Found by the row's call name, which is his first name here to the letter
    // (the row's first names are all his given names).
    bool PerRufname = false;
    // The row's GUID or ID named this leaver; the pupil found is the same
    // child, typed in again when he came back.
    std::optional<TSchuelerIdentitaet> Abgaenger;

    bool gefunden() const { return art == Gefunden; }
    // "Hinweis: <wer> in der Datei ist hier <Hier> (gleiche GUID)", "(gleiche
    // Schüler-ID)" or, by a GUID this read learned, "(nach dem Namen)"; empty
    // without Hier.
    QString UmbenanntText(const TSchuelerIdentitaet &wer) const;
    // "Hinweis: <wer> in der Datei ist der Abgänger <...>, hier wieder
    // aufgenommen"; empty without Abgaenger.
    QString RueckkehrText(const TSchuelerIdentitaet &wer) const;
    // What a reader logs once for the pupil found: the two texts above.
    QString HinweisText(const TSchuelerIdentitaet &wer) const;
};

// Where a record says it comes from: the pupil's ID in the database that wrote
// the file and his GUID, as far as the file keeps them, and whether the file
// says this school's database wrote it (a stick, a grade-book file, an
// exchange file that carries this database's identity).
struct TSchuelerHerkunft {
    qint64 ID = 0; // 0 or less: none
    QString GUID;
    // The ID is a number of this school's database. In another database's file
    // it names another child here, and counts only beside the pupil's GUID.
    bool EigeneDatei = false;
    // The GUIDs the writing database had learned for him from others: one of
    // them may be this school's own name for him.
    QStringList Gelernt;
};

// The GUIDs each pupil was known by in other databases (pupil ID -> GUIDs),
// as far as this school learned them, of the pupils above ID ab. Throws db::Error.
QHash<int, QStringList> SchuelerGelernteGuids(db::Connection &schule, qint64 ab = 0);
// The learned GUIDs as one text of a file ("{..} {..}") and back.
QString GelernteGuidsText(const QStringList &guids);
QStringList GelernteGuidsAus(const QString &text);

class TSchuelerZuordnung {
public:
    // Reads ID, GUID, name, first name, birth date, class, level and number of
    // every pupil once, from the pupil table or another table of persons
    // (columns it lacks count as empty; the name comes from the program's own
    // list, never from a file). Throws db::Error.
    explicit TSchuelerZuordnung(db::Connection &schule, const QString &tabelle = QStringLiteral("Schueler"));

    TSchuelerTreffer Suchen(const TSchuelerIdentitaet &wer) const;
    TSchuelerTreffer Suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise) const;
    // The whole table above: a record that may have left this school (a
    // grade-book file, a stick, a report-card or exchange file back from a
    // teacher) comes back to the pupil it left with, also when his name was
    // corrected here meanwhile (rows 2-4); otherwise by name (row 5).
    TSchuelerTreffer Suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                            const TSchuelerHerkunft &herkunft) const;
    // Whether a pupil here has this GUID.
    bool GuidVorhanden(const QString &guid) const;
    // Two databases that exchange files know a child by each other's GUID
    // after their first confirmed match: a pupil found for a record of another
    // database learns its GUID while no pupil here has it, so that the next
    // file from any database that knows that GUID finds him, whatever was
    // renamed meanwhile. His own GUID is kept (other databases know him by
    // it); the learned one is kept beside it, or becomes his own where he had
    // none. Writes only while the pupil still has the GUID as read and is not
    // locked; true when it did. Throws db::Error.
    bool GuidUebernehmen(db::Connection &schule, const TSchuelerTreffer &t, const TSchuelerHerkunft &h);
    // Adds the pupils other machines committed since the table was read. Throws db::Error.
    void Nachladen(db::Connection &schule);
    // A pupil of a file as its reader hands him over.
    struct TDateiZeile {
        TSchuelerIdentitaet Wer;
        TSchuelerHinweise Hinweise;
        TSchuelerHerkunft Herkunft;
    };
    // Every pupil of the file, before the first is looked up to be written:
    // two of them that come to one pupil here are both refused from now on.
    // Also learns how far a copy of this database reached (see (*)).
    void DateiLesen(const QList<TDateiZeile> &schueler);
    // A pupil added during the read, so that later rows find it. The read
    // named him apart from everybody else: no later row is taken for him by a
    // guess. He serves the pupil of the file the last lookup found nobody for.
    void Neu(int id, const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise = {},
             const QString &guid = QString());

private:
    struct Kandidat {
        int ID;
        QDate Geburtsdatum;
        TSchuelerHinweise Hinweise; // the pupil's own class, level and number
        bool Neu = false;           // made by this read
    };
    struct Person {
        TSchuelerIdentitaet Wer;
        QString NameF, VornameF, RufnameF; // folded
        QString GUID;        // his own, upper case, without blanks
        QStringList Aliase;  // those other databases knew him by
        TSchuelerHinweise Hinweise;
        bool Neu = false;
    };
    void aufnehmen(int id, const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise, const QString &guid,
                   bool neu);
    const Person &person(int id) const;
    // "Baur, Ben (3a, geb. 02.02.2015)".
    QString nennen(int id) const;
    // Who of the file a lookup was for: his GUID there, else his ID there,
    // else his names and birth date.
    struct DateiSchueler {
        QString GUID;
        qint64 ID = 0;
        QString Name, Vorname;
        QDate Geburtsdatum;
        bool gleich(const DateiSchueler &o) const;
        QString text() const; // as TSchuelerIdentitaet::Text
    };
    // The whole table before the one-read-one-child rule.
    TSchuelerTreffer suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                            const TSchuelerHerkunft &herkunft) const;
    // t, or a refusal where a pupil already served another pupil of the file.
    TSchuelerTreffer bedienen(TSchuelerTreffer t, const DateiSchueler &d) const;
    // Row 5; genannt: the pupil an unconfirmed ID named; neuInKopie: the row is
    // of a pupil added to a copy of this database after it was made.
    TSchuelerTreffer nachName(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                              std::optional<int> genannt, bool neuInKopie = false) const;
    // A row's names folded, and how one pupil's names meet them.
    struct Namen {
        QString Name, Vorname, Rufname;
    };
    struct Aehnlich {
        bool Name = false, Vorname = false, Vertauscht = false;
        bool einer() const { return Name || Vorname || Vertauscht; }
        bool beide() const { return (Name && Vorname) || Vertauscht; }
    };
    static Namen namen(const TSchuelerIdentitaet &wer);
    static Aehnlich aehnlich(const Person &p, const Namen &n);
    // The rule of (**): whether pupil p could be the child of a row of these
    // names and birth date.
    static bool koennte(const Person &p, const Namen &n, const QDate &geb);
    // Every date one typing slip from d.
    static QList<QDate> vertippt(const QDate &d);
    // (*) of the table: who of the school the row could be (for a row new in
    // a copy, those the copy held left out, but one of its class).
    QList<int> kannSein(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise, std::optional<int> genannt,
                        const QList<Kandidat> &namensvettern, bool neuInKopie) const;
    // Row 3a: t, or a refusal where t is a leaver and an active pupil could be him.
    TSchuelerTreffer rueckkehrer(TSchuelerTreffer t, const TSchuelerIdentitaet &wer,
                                 const TSchuelerHinweise &hinweise) const;
    // (*) of the table: t as it is, or a refusal naming who the row could be.
    TSchuelerTreffer vielleicht(TSchuelerTreffer t, const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                                std::optional<int> genannt, const QList<Kandidat> &namensvettern,
                                bool neuInKopie) const;
    // The pupil the GUID or ID a record left with names (row 2 of the table);
    // nullopt for none. perGuid: named by a GUID; gelernt: only by one this
    // school learned for him from another database, not his own.
    std::optional<int> herkunft(const TSchuelerHerkunft &h, bool &perGuid, bool &gelernt) const;
    // Reads the rows above FStand (all before the first read) that are not known yet.
    void lesen(db::Connection &schule);
    QString FTabelle;
    QStringList FSpalten; // class, level, number and GUID, or NULL where the table lacks one
    std::optional<qint64> FStand; // the highest ID at the first read
    // The highest ID the engine had ever given when the read began: a pupil
    // deleted since (a duplicate merged) still counts.
    qint64 FVergeben = 0;
    QHash<QString, QList<Kandidat>> FNamen;
    QHash<int, Person> FPersonen;
    QHash<QString, QList<int>> FGuids;    // own GUIDs and those learned
    QHash<QDate, QList<int>> FTage;      // by birth date
    QHash<QString, QList<int>> FKlassenIDs; // by class, folded
    QSet<QString> FKlassen;              // each class's name held once for its pupils
    // This read: the pupil of the file each pupil here served (one: a second is
    // refused), and the pupil of the file the last lookup found nobody for.
    mutable QHash<int, DateiSchueler> FBedient;
    // Pupils here whom two pupils of the file came to: the refusal for each.
    QHash<int, QString> FStreitig;
    // The highest number of this database a copy is known to have held: the
    // highest whose GUID a file of this database carries for it.
    mutable qint64 FKopieStand = 0;
    // Learns FKopieStand from a row of a file of this database.
    void kopieStand(const TSchuelerHerkunft &h) const;
    // The one pupil whose surname and first name are, to the letter, the row's
    // surname and call name, of the row's birth date; nullopt for none or several.
    std::optional<int> perRufname(const TSchuelerIdentitaet &wer) const;
    // The active pupil the row is to the letter, other than the leaver named.
    std::optional<int> aktivGenau(const TSchuelerIdentitaet &wer, int abID) const;
    mutable std::optional<DateiSchueler> FOhneTreffer;
    // The GUID of the row being looked up (upper case; empty for none).
    mutable QString FZeilenGuid;
    bool FMitAliasen = false;             // the school keeps the GUIDs it learned
    QSet<QString> FJetztGelernt;          // GUIDs learned in this read
};
