#pragma once
// The report-card document and its row: loading and storing through the
// repository, the read and fill passes of the merge, carrying entries from one
// report card into another, grade-collection rows and the first-page header.

#include "core/DataRecords.h"
#include "records/Formulardaten.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TNotenskala;
class TZLSchueler;

#include "platform/db/Fwd.h"
#include "platform/wp/Fwd.h"

// --- school year and half-year
// The number of a school year: its first four characters, 0 when they are no number.
int SchuljahrZahl(const QString &schuljahr);
// The half-year before (schuljahr, halbjahr): (Y, 2) -> (Y, 1); (Y, 1) -> last year's 2.
void VorHalbjahr(const QString &schuljahr, int halbjahr, QString &vorSchuljahr, int &vorHalbjahr);

// --- the report-card row
struct TZeugnisZeile {
    int ID = 0;
    int SchuelerID = 0;
    QString Schuljahr;
    int Halbjahr = 0;
    QString Schulform;
    QString Stufe;
    QString Klasse;
    QString Formulartyp;
    QString Formular;
    bool MLock = false; // an unset lock counts as not locked
    QByteArray Zeugnisdaten;
};

// What a run that writes into many cards reads first of each card.
struct TZeugnisKopf {
    int SchuelerID = 0;
    QString Formulartyp;
    QString Schueler; // "Vorname Name" as on the card
    // "Zeugnis gesperrt" or "Schüler gesperrt" (the card's own lock first); empty when both are free.
    QString Sperre;
    TSkala Skala = TSkala::Noten; // from the card's school form and level
};

// Reads and writes report-card rows; db::Error passes through.
class TZeugnisRepository {
public:
    explicit TZeugnisRepository(db::Connection &c) : FDB(c) {}

    std::optional<TZeugnisZeile> loadById(int zid);
    // The card's pupil, type, name and lock; nullopt when the row is gone.
    std::optional<TZeugnisKopf> kopf(int zid);
    // The pupil's row of that half-year, whatever its type (the oldest when there are several).
    std::optional<TZeugnisZeile> findBySidSjHj(int sid, const QString &schuljahr, int halbjahr);
    // The pupil's "KVZ" rows with their documents by school year and half-year, oldest first
    // (newest first when neuesteZuerst).
    QList<TZeugnisZeile> kartenVon(int sid, bool neuesteZuerst);
    // The stored document of a "KVZ" row; empty when there is none. Keep it for the
    // write that follows: it is what the write compares with.
    QByteArray loadDocumentData(int zid);
    // The guarded write of an existing card (ZeugnisSchreiben): only over gelesen,
    // the stored document the change was made on, and only while neither the card
    // nor its pupil is locked. A document that does not read back is refused, and
    // so is one with a grade the school's scale does not know (Ungueltig, the
    // reason names grade, subject, pupil and half-year; nothing is written).
    TKartenSchreibErgebnis schreiben(int zid, const QByteArray &gelesen, const wp::Document &doc);
    // The same for a document already in its stored form, with header columns
    // written along and the replace flag of ZeugnisSchreiben. The grades are checked
    // as above.
    TKartenSchreibErgebnis schreiben(int zid, const QByteArray &gelesen, const QByteArray &daten,
                                     const db::Params &kopfSpalten = {}, bool ersetzen = false);
    // The grade fields ("Note_DE@zeugnis") whose grades made the last write refuse the
    // card, in the card's order; empty after every other outcome.
    const QStringList &abgelehnteNotenfelder() const { return FAbgelehnt; }

    // Called with the card's ID after each loadDocumentData and findBySidSjHj, before anything is
    // written: lets a test act as a second machine at that moment.
    static std::function<void(int zid)> &NachDemLesen();

private:
    db::Connection &FDB;
    std::shared_ptr<TNotenskala> FSkala; // read at the first card written
    QStringList FAbgelehnt;
};

// The document as it is stored; empty (reason in error) when it is empty or
// does not read back as the same kind of document.
QByteArray ZeugnisDokumentDaten(const wp::Document &doc, QString *error = nullptr);
// Loads stored data; false (document empty, reason in error) when it is no document.
bool ZeugnisDokumentLaden(wp::Document &doc, const QByteArray &data, QString *error = nullptr);

// --- merge passes
// Read pass: one entry per check-box table, then (data name, trimmed text) of
// every field of scope exactly "zeugnis", in merge order.
void ZeugnisDatenLesen(wp::Document &doc, TFormularDaten &daten);
// The same from a stored card, as its loaded document would give it; nothing when
// the data is no document. A card in our native format is read without building it
// wherever that gives exactly the same.
void ZeugnisDatenLesen(const QByteArray &data, TFormularDaten &daten);

// A window's own answer for a "zeugnis" field: the new text, or nullopt to keep
// what the records gave. Called with the data name and that text.
using ZeugnisFeldQuelle = std::function<std::optional<QString>(const QString &daten, const QString &text)>;

// Fill pass: every field but "Feld" is routed to the record of its scope
// (schule, schueler, zeugnis; others keep their text); for "zeugnis" the own
// answer follows and a non-empty carried value wins. A field whose text cannot
// be found keeps its text and its name goes into fehler. Returns the fields changed.
int ZeugnisDatenFuellen(wp::Document &doc, const TFormularDaten &carrier, const ZeugnisFeldQuelle &eigene,
                        QStringList *fehler = nullptr);

// Sets the check-box tables from the carrier, then runs the fill pass.
int ZeugnisDatenUebernehmen(wp::Document &doc, const TFormularDaten &carrier, const ZeugnisFeldQuelle &eigene,
                            QStringList *fehler = nullptr);

// --- grades on a card
// The grade fields of a card's stored data (a subject's "Note_" field, an absence
// count) whose grade the school's scale does not know, one message each naming
// grade, subject, pupil ("Name, Vorname") and half-year. A field that holds the
// same text in vorher (a card stored before grades were checked) is not counted:
// only what a writer changes is refused. felder receives the refused fields' names
// ("Note_DE@zeugnis").
// kartenSkala: the card's scale (SkalaDerKarte).
QStringList ZeugnisNotenPruefen(const TNotenskala &skala, TSkala kartenSkala, const QByteArray &daten,
                                const QByteArray &vorher, const QString &schueler, int sj, int hj,
                                QStringList *felder = nullptr);

// The grades already on the cards of a form and level (the form without regard to
// case and blanks) that the school's scale for it does not hold, one line each in
// the cards' order by name: "Haas, Tim DE „13“". Empty while the scale is open.
QStringList SkalaFremdeNoten(db::Connection &c, const QString &schulform, int stufe);

// --- grade collection
// Writes the pupil's grade-collection rows of the half-year into the document
// (grades, courses, texts, subject names, remark bookmarks "A_", absence counts);
// a later row of a subject overwrites an earlier one. A grade the school's scale
// does not know stays out of the card, and its message goes into abgelehnt.
// Returns the rows read.
int NotensammlungEinfuegen(db::Connection &c, wp::Document &doc, int sid, const QString &schuljahr,
                           int halbjahr, QStringList *abgelehnt = nullptr);

// --- learning fields
// Writes the learning fields of the pupil's training occupation from the
// learning-field list text: "Nr_LF" + i (i + "."), "Bezeichnung_LF" + i and
// "Zeitrichtwert_LF" + i ("@zeugnis"), from the "#" parts of the value "LF" + i.
// Nothing without an occupation. Returns the number of list lines.
int LernfelderEinfuegen(wp::Document &doc, const TZLSchueler &schueler, const QString &lernfelder);

// --- the first-page header
enum class TZeugniskopfArt { Formular = 0, Eigener = 1, BeimDruck = 2 };
extern const char ZeugniskopfPlatzhalter[]; // "<Zeugniskopf wird erst beim Druck eingefügt>"
// Replaces the whole first-page header by the placeholder or by the school's own
// header (a stored document text); Formular leaves the template's header.
// False when the own header is empty or cannot be read (the document is unchanged).
bool ZeugniskopfEinsetzen(wp::Document &doc, TZeugniskopfArt art, const QString &eigenerKopf = QString());
