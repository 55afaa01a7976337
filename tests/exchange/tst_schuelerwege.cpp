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
//   umbenannt       Bauer, Ben: the office wrote "Baur" while the file was out
//
// A pair is one entry of paare(): how it writes, how it reads, which cases it
// carries, whether its file comes back home, and what it brings a pupil (the
// grade of his card unless it says otherwise). The grade roads read every row
// into the grade collection and into the report cards. A road that cannot
// carry a case leaves it out and says why.

#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenImportKV4.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLFotoImport.h"
#include "exchange/ZLNotenImport.h"
#include "exchange/ZLSchuelerExport.h"
#include "exchange/ZLSchuelerImport.h"
#include "exchange/ZLZeugnisdatenExport.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/ZLZeugnisdatei.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/Zip.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <memory>

using namespace kvtest;

namespace {

enum class Fall {
    Namensvetter,
    OhneDatum,
    Abgaenger,
    KopieOhneDatum,
    Schreibweise,
    Gesperrt,
    ZweitesEinlesen,
    ZweiAmTag,
    Umbenannt
};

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
    }
    return QString();
}

const QList<Fall> kAlleFaelle = {Fall::Namensvetter, Fall::OhneDatum,       Fall::Abgaenger,
                                 Fall::KopieOhneDatum, Fall::Schreibweise,  Fall::Gesperrt,
                                 Fall::ZweitesEinlesen, Fall::ZweiAmTag,     Fall::Umbenannt};

const QString kSchuljahr = QStringLiteral("2024/2025");
const QString kKennwort = QStringLiteral("Kreide 7");
const QDate kTag(2024, 10, 1);
const QString kStrasse = QStringLiteral("Schulweg 2"); // the address of every pupil of 3a

void noteSetzen(PupilsDB &s, int sid, const QString &note)
{
    s.db().exec(QStringLiteral("DELETE FROM Notensammlung WHERE SchuelerID=:S"), {{QStringLiteral("S"), sid}});
    s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024, 1, 'DE',"
                               " :N)"),
                {{QStringLiteral("S"), sid}, {QStringLiteral("N"), note}});
}

void halbjahr()
{
    gSchule->Schuljahr = kSchuljahr;
    gSchule->Halbjahr = 1;
}

QByteArray karte(const QString &note = QString())
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Fach_DE@zeugnis"), QStringLiteral("Deutsch")).text(QStringLiteral(" "));
    b.field(QStringLiteral("Note_DE@zeugnis"), note).paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), QString()).paragraph();
    return wp::save(doc);
}

QString noteDE(const QByteArray &daten)
{
    wp::Document doc;
    if (daten.isEmpty() || !wp::load(doc, daten))
        return QStringLiteral("<keine Karte>");
    return wp::fieldText(doc, QStringLiteral("Note_DE@zeugnis")).value_or(QStringLiteral("<fehlt>"));
}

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

int schueler(PupilsDB &s, const QString &name, const QString &vorname, const QString &klasse, const QDate &geb,
             const QString &ort = QString())
{
    // Every pupil the program makes has a GUID.
    db::Params p{{QStringLiteral("Stufe"), klasse.left(1).toInt()},
                 {QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}};
    if (geb.isValid())
        p.insert(QStringLiteral("Geburtsdatum"), geb);
    if (!ort.isEmpty())
        p.insert(QStringLiteral("Geburtsort"), ort);
    return s.pupil(name, vorname, klasse, p);
}

// The card of the current half-year; copyDatum false leaves the card's copy of
// the birth date empty, as on cards made before the date was typed.
void karteAnlegen(PupilsDB &s, int sid, const QString &note, bool copyDatum = true)
{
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

void fehlzeit(PupilsDB &s, int sid, const char *spalte, double n, const QString &grund)
{
    s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, %1, Grund_T) VALUES (:S, :D, :N, :G)")
                    .arg(QLatin1String(spalte)),
                {{QStringLiteral("S"), sid},
                 {QStringLiteral("D"), kTag},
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
    r[QStringLiteral("Bauer")] = schueler(a, QStringLiteral("Bauer"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                          QDate(2015, 2, 2));
    a.db().exec(QStringLiteral("UPDATE Schueler SET Strasse=:S"), {{QStringLiteral("S"), kStrasse}});
    for (auto it = r.cbegin(); it != r.cend(); ++it) {
        const bool ohneKopie = it.key() == QLatin1String("Ben") || it.key() == QLatin1String("Dora");
        karteAnlegen(a, it.value(), QStringLiteral("2"), !ohneKopie);
        noteSetzen(a, it.value(), QStringLiteral("2"));
    }
    fehlzeit(a, r.value(QStringLiteral("Anna")), "FTG_E", 1, QStringLiteral("krank"));
    fehlzeit(a, r.value(QStringLiteral("Anna")), "VSP_E", 2, QStringLiteral("verspätet"));
    return r;
}

// The other children of the cases, added to a receiving school.
void namensvetter(PupilsDB &b, Rollen &r)
{
    r[QStringLiteral("Ben 4b")] = schueler(b, QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4b"),
                                           QDate(2014, 2, 2), QStringLiteral("Ulm"));
    r[QStringLiteral("Greta 4b")] = schueler(b, QStringLiteral("Groß"), QStringLiteral("Greta"), QStringLiteral("4b"),
                                             QDate(2014, 8, 8), QStringLiteral("Ulm"));
    r[QStringLiteral("Cem AB")] = schueler(b, QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("<AB>"),
                                           QDate(2010, 1, 1), QStringLiteral("Ulm"));
    r[QStringLiteral("Dora 4b")] = schueler(b, QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("4b"),
                                            QDate(2014, 4, 4), QStringLiteral("Ulm"));
    for (const char *k : {"Ben 4b", "Greta 4b", "Dora 4b"})
        karteAnlegen(b, r.value(QLatin1String(k)), QString());
}

// A second school: the pupils of the cases that are there, and the other children.
Rollen fremdeSchule(PupilsDB &b)
{
    Rollen r;
    r[QStringLiteral("Anna")] = schueler(b, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                         QDate(2015, 3, 1), QStringLiteral("Kiel"));
    r[QStringLiteral("Dora")] = schueler(b, QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("3a"),
                                         QDate(2015, 9, 9));
    r[QStringLiteral("Ümit")] =
        schueler(b, QStringLiteral("ÖZTÜRK").normalized(QString::NormalizationForm_D),
                 QStringLiteral("ümit").normalized(QString::NormalizationForm_D), QStringLiteral("3a"),
                 QDate(2015, 3, 1));
    r[QStringLiteral("Fritz")] = schueler(b, QStringLiteral("Fink"), QStringLiteral("Fritz"), QStringLiteral("3a"),
                                          QDate(2015, 6, 6));
    for (const char *k : {"Anna", "Dora", "Ümit"})
        karteAnlegen(b, r.value(QString::fromUtf8(k)), QString()); // UTF-8: "Ümit" is no Latin-1 text
    karteAnlegen(b, r.value(QStringLiteral("Fritz")), QStringLiteral("4"));
    noteSetzen(b, r.value(QStringLiteral("Fritz")), QStringLiteral("4"));
    b.db().exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:S"),
                {{QStringLiteral("L"), true}, {QStringLiteral("S"), r.value(QStringLiteral("Fritz"))}});
    namensvetter(b, r);
    return r;
}

// The sending school after the file left: the other children came, the office
// locked Fritz, wrote Ümit and Bauer otherwise; the cards here are blank again
// (Fritz's card and grade say "4") and the absences were entered where the file
// went, so that what arrives shows.
void daheimGeaendert(PupilsDB &a, Rollen &r)
{
    a.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D"), {{QStringLiteral("D"), karte()}});
    a.db().exec(QStringLiteral("DELETE FROM Fehlzeiten"));
    noteSetzen(a, r.value(QStringLiteral("Fritz")), QStringLiteral("4"));
    a.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE SchuelerID=:S"),
                {{QStringLiteral("D"), karte(QStringLiteral("4"))}, {QStringLiteral("S"), r.value(QStringLiteral("Fritz"))}});
    a.db().exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:S"),
                {{QStringLiteral("L"), true}, {QStringLiteral("S"), r.value(QStringLiteral("Fritz"))}});
    a.db().exec(QStringLiteral("UPDATE Schueler SET Name=:N, Vorname=:V WHERE ID=:S"),
                {{QStringLiteral("N"), QStringLiteral("ÖZTÜRK").normalized(QString::NormalizationForm_D)},
                 {QStringLiteral("V"), QStringLiteral("ümit")},
                 {QStringLiteral("S"), r.value(QStringLiteral("Ümit"))}});
    a.db().exec(QStringLiteral("UPDATE Schueler SET Name='Baur' WHERE ID=:S"),
                {{QStringLiteral("S"), r.value(QStringLiteral("Bauer"))}});
    namensvetter(a, r);
}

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
};

QList<Fall> ohne(std::initializer_list<Fall> weg)
{
    QList<Fall> f = kAlleFaelle;
    for (Fall w : weg)
        f.removeAll(w);
    return f;
}

QString austauschSchreiben(PupilsDB &a, const QString &pfad, bool mitSchuelern)
{
    TDatenaustauschExport ex(a.db());
    ex.FKlasse = QStringLiteral("3a");
    ex.Teile.Schuelerdaten = mitSchuelern;
    ex.Teile.Zeugnisse = ex.Teile.Einzelnoten = ex.Teile.Fehlzeiten = true;
    return ex.WriteExchangeFile(pfad, kKennwort) ? QString() : ex.Protokoll.join(QLatin1Char('\n'));
}

QStringList austauschLesen(PupilsDB &b, const QString &pfad, bool mitSchuelern)
{
    auto f = AustauschDateiOeffnen(pfad, kKennwort);
    TDatenaustauschImport im(b.db(), *f);
    im.Optionen.Schuelerdaten = mitSchuelern;
    im.Optionen.SchuelerModus = 1; // update known pupils: the mode that can overwrite one
    im.Optionen.Zeugnisse = im.Optionen.Einzelnoten = im.Optionen.Fehlzeiten = true;
    im.Optionen.NotenInFormulare = !mitSchuelern;
    im.Einlesen(pfad);
    return im.Protokoll;
}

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

// --- grade roads: the report-card variant of the grade-book file goes to a
// subject teacher and comes back; a grade archive goes to another school.

QString notenSchreiben(PupilsDB &a, const QString &pfad, bool notenbuch)
{
    TZeugnisdatenExport ex(a.db());
    ex.ASchuljahr = kSchuljahr;
    ex.AHalbjahr = 1;
    ex.AKlasse = QStringLiteral("3a");
    if (ex.SelectZeugnisse() <= 0)
        return QStringLiteral("keine Zeugnisse");
    if (notenbuch) {
        const TNotenbuchErgebnis e = ex.WriteGradeBookFile(pfad, kKennwort);
        return e.Ok ? QString() : e.Anweisung + QLatin1Char(' ') + e.Text;
    }
    QString fehler;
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
    z.setPassword(kKennwort);
    if (!z.addData(QStringLiteral("ZLS_Zeugnisnoten.xml"), f.readAll()) || !z.close())
        return QStringLiteral("Archiv nicht geschrieben");
    return QString();
}

// Reads a grade file and takes every row over, into the grade collection and
// into the report cards, as the office does; the log of both.
QStringList notenLesen(PupilsDB &b, const QString &pfad)
{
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
    for (const qint64 id : st->IDs(false, QStringLiteral("ID"))) {
        u.TakeOverRowIntoNotensammlung(id);
        u.TakeOverRowIntoZeugnis(id);
    }
    return u.Protokoll;
}

// The pupils of class 3a: ID, name, first name, birth date (invalid: none), place of birth, sex.
QList<QSqlRecord> klasse3a(PupilsDB &a)
{
    QList<QSqlRecord> out;
    db::Rows q = a.db().query(QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum, Geburtsort, Geschlecht FROM"
                                             " Schueler WHERE Klasse='3a' ORDER BY ID"));
    while (q.next())
        out << q.record();
    return out;
}

// --- a class file of the old version 4 (grade school, four half-year blocks):
// the header, then per pupil five personal lines and the blocks, the first
// block's line 0 holding the German grade of his card.

QString kv4Schreiben(PupilsDB &a, const QString &pfad)
{
    constexpr int zKL = 15, zSD = 15, zHJ = 60, anzHJ = 4;
    QStringList z{QStringLiteral("z34-V3"), QStringLiteral("3a"), kSchuljahr, QStringLiteral("1"), QStringLiteral("-"),
                  QStringLiteral("31.01.2025")};
    while (z.size() <= zKL)
        z << QString();
    for (const QSqlRecord &p : klasse3a(a)) {
        const QDate geb = AustauschDatum(p.value(3));
        QStringList satz{p.value(1).toString(), p.value(2).toString(),
                         geb.isValid() ? geb.toString(QStringLiteral("dd.MM.yyyy")) : QString(), p.value(4).toString(),
                         p.value(5).toString().toLower()};
        while (satz.size() < zSD)
            satz << QString();
        for (int i = 0; i < anzHJ * zHJ; ++i)
            satz << (i == 0 ? karteVon(a, p.value(0).toInt()) : QString());
        z << satz;
    }
    QFile f(pfad);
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
    im.AktuellesSchuljahr = kSchuljahr;
    QString fehler;
    if (!im.Einlesen(d, {}, &fehler))
        return {QStringLiteral("abgelehnt: ") + fehler};
    return im.slMessage << im.Zusammenfassung();
}

// --- photos named after the pupils ("Name_Vorname_ddmmyyyy.png"), as a
// photographer delivers them for class 3a.

QString fotosSchreiben(PupilsDB &a, const QString &ordner)
{
    QDir().mkpath(ordner);
    QImage bild(30, 40, QImage::Format_RGB32);
    bild.fill(Qt::darkCyan);
    for (const QSqlRecord &p : klasse3a(a)) {
        const QDate geb = AustauschDatum(p.value(3));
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
        log << datei + QStringLiteral(": ") + (e.Ergebnis == TFotoImport::Art::Gespeichert ? e.Zeile : e.Grund);
    }
    return log;
}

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
    const TLeseErgebnis r = l.Lesen(pfad);
    if (!r.Ok)
        return {QStringLiteral("nicht gelesen: ") + r.Meldung};
    TSchuelerUebernahme u(b.db(), *st);
    for (const qint64 id : st->IDs(false, QStringLiteral("ID")))
        u.MergeImportedSchueler(id);
    return u.Protokoll;
}

QString strasseVon(PupilsDB &s, int sid)
{
    return s.value(QStringLiteral("SELECT Strasse FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), sid}}).toString();
}

QList<Paar> paare()
{
    QList<Paar> p;
    p.append({QStringLiteral("Austauschdatei mit Schülerdaten"), ohne({Fall::Umbenannt}), false,
              [](PupilsDB &a, const QString &pfad) { return austauschSchreiben(a, pfad, true); },
              [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, true); }});
    p.append({QStringLiteral("Austauschdatei ohne Schülerdaten"), ohne({Fall::Umbenannt}), false,
              [](PupilsDB &a, const QString &pfad) { return austauschSchreiben(a, pfad, false); },
              [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, false); }});
    p.append({QStringLiteral("Zeugnisdatei"), ohne({Fall::Umbenannt, Fall::ZweiAmTag}), false,
              [](PupilsDB &a, const QString &pfad) {
                  TZeugnisdateiAuswahl w;
                  w.Schuljahr = kSchuljahr;
                  w.Halbjahr = 1;
                  w.Klasse = QStringLiteral("3a");
                  QString fehler;
                  return ZeugnisdateiSchreiben(a.db(), w, pfad, kKennwort, {}, &fehler) > 0
                             ? QString()
                             : QStringLiteral("nicht geschrieben: ") + fehler;
              },
              [](PupilsDB &b, const QString &pfad) {
                  const auto z = ZeugnisdateiLesen(pfad, []() -> std::optional<QString> { return kKennwort; });
                  return z ? zeugnisdateiEinlesen(b, *z, false) : QStringList{QStringLiteral("nicht lesbar")};
              }});
    p.append({QStringLiteral("USB-Stick"), ohne({Fall::ZweiAmTag}), true,
              [](PupilsDB &a, const QString &pfad) {
                  TUSBStickExport ex(a.db());
                  ex.Optionen.Kennwort = kKennwort;
                  QDir().mkpath(TUSBStickExport::DatenbankOrdner(pfad));
                  return ex.CopyUSBStickData(pfad, QStringLiteral("3a")) ? QString() : ex.Fehler.join(QLatin1Char('\n'));
              },
              [](PupilsDB &b, const QString &pfad) {
                  auto stick = db::Connection::openFile(
                      QDir(TUSBStickExport::DatenbankOrdner(pfad)).filePath(TdmData::DatabaseFileName()),
                      db::KeyRequest{{kKennwort}, {}}, true);
                  return zeugnisdateiEinlesen(b, USBStickZeugnisse(*stick), true);
              }});
    // The grade import picks its reader by the file's extension.
    p.append({QStringLiteral("Notenbuchdatei (Zeugnisnoten, zurück vom Fachlehrer)"), ohne({Fall::ZweiAmTag}), true,
              [](PupilsDB &a, const QString &pfad) { return notenSchreiben(a, pfad + QStringLiteral(".zlsnb"), true); },
              [](PupilsDB &b, const QString &pfad) { return notenLesen(b, pfad + QStringLiteral(".zlsnb")); }});
    p.append({QStringLiteral("Notendatei KVNX"), ohne({Fall::Umbenannt, Fall::ZweiAmTag}), false,
              [](PupilsDB &a, const QString &pfad) { return notenSchreiben(a, pfad + QStringLiteral(".kvnx"), false); },
              [](PupilsDB &b, const QString &pfad) { return notenLesen(b, pfad + QStringLiteral(".kvnx")); }});
    // A teacher's machine sends the class's file back to the office.
    p.append({QStringLiteral("Austauschdatei zurück vom Lehrer, mit Schülerdaten"), kAlleFaelle, true,
              [](PupilsDB &a, const QString &pfad) { return austauschSchreiben(a, pfad, true); },
              [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, true); }});
    // Without the pupil part the file names its pupils by name and birth date
    // alone (its IDs may be another database's): a pupil renamed meanwhile, or
    // one without birth date beside a namesake here, is refused and named,
    // never made anew or guessed.
    p.append({QStringLiteral("Austauschdatei zurück vom Lehrer, ohne Schülerdaten"),
              ohne({Fall::OhneDatum, Fall::Umbenannt}), true,
              [](PupilsDB &a, const QString &pfad) { return austauschSchreiben(a, pfad, false); },
              [](PupilsDB &b, const QString &pfad) { return austauschLesen(b, pfad, false); }});
    // An old program's file carries no absences and never comes back; a record
    // without birth date goes to the only pupil of that name, as the file's class
    // places pupils rather than telling them apart (a current year's file moves
    // them on).
    p.append({QStringLiteral("Klassendatei Version 4"), ohne({Fall::OhneDatum, Fall::ZweiAmTag, Fall::Umbenannt}), false,
              [](PupilsDB &a, const QString &pfad) { return kv4Schreiben(a, pfad + QStringLiteral(".z34")); },
              [](PupilsDB &b, const QString &pfad) { return kv4Lesen(b, pfad + QStringLiteral(".z34")); }});
    // A photo's name says nothing but name and birth date: without the date the
    // only pupil of that name gets it, wherever he is.
    p.append({QStringLiteral("Fotos nach Dateinamen"), ohne({Fall::OhneDatum, Fall::ZweiAmTag, Fall::Umbenannt}),
              false, fotosSchreiben, fotosLesen, fotoVon, QStringLiteral("Foto")});
    // Pupils only: no cards, grades or absences; a pupil without birth date is not taken at all.
    p.append({QStringLiteral("Schülerimport (Schüleraustauschdatei)"), ohne({Fall::ZweiAmTag, Fall::Umbenannt}), false,
              [](PupilsDB &a, const QString &pfad) { return schuelerSchreiben(a, pfad + QStringLiteral(".zlsdat")); },
              [](PupilsDB &b, const QString &pfad) { return schuelerLesen(b, pfad + QStringLiteral(".zlsdat")); },
              strasseVon, kStrasse});
    return p;
}

// What a reader may change of a pupil who is not the file's: nothing.
QString fingerabdruck(PupilsDB &s, int sid)
{
    const db::Params p{{QStringLiteral("S"), sid}};
    QStringList teile;
    const std::optional<QSqlRecord> r = s.db().firstRow(
        QStringLiteral("SELECT Name, Vorname, Klasse, Geburtsdatum, Geburtsort, Strasse, Bild FROM Schueler WHERE ID=:S"), p);
    if (!r)
        return QStringLiteral("<gelöscht>");
    for (int i = 0; i < r->count() - 1; ++i)
        teile << r->value(i).toString();
    teile << QString::number(r->value(r->count() - 1).toByteArray().size()); // the photo
    teile << QString::number(s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:S"), p))
          << QString::number(s.count(QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID=:S"), p));
    db::Rows q = s.db().query(QStringLiteral("SELECT Klasse, Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:S ORDER BY ID"), p);
    while (q.next())
        teile << q.value(0).toString() << noteDE(q.value(1).toByteArray());
    return teile.join(QLatin1Char('|'));
}

int namensgleiche(PupilsDB &s, const QString &name, const QString &vorname)
{
    int n = 0;
    db::Rows q = s.db().query(QStringLiteral("SELECT Name, Vorname FROM Schueler"));
    while (q.next())
        n += SchuelerNamenSchluessel(q.value(0).toString(), q.value(1).toString()) ==
             SchuelerNamenSchluessel(name, vorname);
    return n;
}

QString bestand(PupilsDB &s)
{
    QStringList t;
    for (const char *tabelle : {"Schueler", "Zeugnisse", "Notensammlung", "Fehlzeiten"})
        t << QLatin1String(tabelle) + QLatin1Char('=') + QString::number(s.count(QLatin1String(tabelle)));
    return t.join(QLatin1Char(' '));
}

} // namespace

class TestSchuelerwege : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        presenter().clear();
        ExtraDBPassword.clear();
        ExtraDBPasswordFor.clear();
    }

    void wege_data()
    {
        QStringList namen;
        for (const Paar &p : paare())
            namen << p.Name;
        addEngineRows(namen);
    }
    void wege()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall); // the pair
        const QList<Paar> alle = paare();
        const Paar &paar = *std::find_if(alle.begin(), alle.end(), [&](const Paar &p) { return p.Name == fall; });
        const auto wo = serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
        QTemporaryDir dir;
        const QString pfad = dir.filePath(paar.Heimkehr ? QStringLiteral("stick") : QStringLiteral("3a.datei"));

        std::unique_ptr<PupilsDB> a = std::make_unique<PupilsDB>(wo);
        halbjahr();
        Rollen r = sendendeKlasse(*a);
        const QString fehler = paar.Schreiben(*a, pfad);
        QVERIFY2(fehler.isEmpty(), qPrintable(paar.Name + QStringLiteral(": ") + fehler));
        std::unique_ptr<PupilsDB> b;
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
        const QStringList andere = {QStringLiteral("Ben 4b"), QStringLiteral("Greta 4b"), QStringLiteral("Cem AB"),
                                    QStringLiteral("Dora 4b")};
        QHash<QString, QString> vorher;
        for (const QString &k : andere)
            vorher[k] = fingerabdruck(s, r.value(k));
        const auto bringt = paar.Was ? paar.Was : karteVon;
        const int fritz = r.value(QStringLiteral("Fritz"));
        const QString fritzVorher = bringt(s, fritz) + QStringLiteral(", Note ") + noteVon(s, fritz);

        QStringList log = paar.Lesen(s, pfad);
        const QString nachEinmal = bestand(s);
        log << QStringLiteral("--- zweites Einlesen ---") << paar.Lesen(s, pfad);

        QStringList fehlschlaege;
        const auto pruefen = [&](Fall f, bool ok, const QString &was) {
            if (!ok)
                fehlschlaege << paar.Name + QStringLiteral(" / ") + fallName(f) + QStringLiteral(": ") + was;
        };
        const auto unberuehrt = [&](Fall f, const QString &k) {
            const QString nachher = fingerabdruck(s, r.value(k));
            pruefen(f, nachher == vorher.value(k),
                    k + QStringLiteral(" verändert: ") + vorher.value(k) + QStringLiteral(" -> ") + nachher);
        };
        const auto angekommen = [&](Fall f, const QString &k) {
            const QString da = bringt(s, r.value(k));
            pruefen(f, da == paar.Ankunft, k + QStringLiteral(": ") + da + QStringLiteral(" statt ") + paar.Ankunft);
        };
        for (Fall f : paar.Faelle) {
            switch (f) {
            case Fall::Namensvetter:
                unberuehrt(f, QStringLiteral("Ben 4b"));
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
                const db::Params p{{QStringLiteral("S"), r.value(QStringLiteral("Anna"))}, {QStringLiteral("D"), kTag}};
                const int zeilen = s.count(QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID=:S AND Datum=:D"), p);
                const double tage = s.value(QStringLiteral("SELECT SUM(FTG_E) FROM Fehlzeiten WHERE SchuelerID=:S AND Datum=:D"), p).toDouble();
                const double spaet = s.value(QStringLiteral("SELECT SUM(VSP_E) FROM Fehlzeiten WHERE SchuelerID=:S AND Datum=:D"), p).toDouble();
                pruefen(f, zeilen == 2 && tage == 1 && spaet == 2,
                        QStringLiteral("Anna am 01.10.2024: %1 Zeilen, Tage %2, verspätet %3").arg(zeilen).arg(tage).arg(spaet));
                pruefen(f, log.contains(QStringLiteral("Fehlzeiten eingelesen (2)")) &&
                               log.contains(QStringLiteral("Fehlzeiten eingelesen (0)")),
                        QStringLiteral("Zählung im Protokoll falsch"));
                break;
            }
            case Fall::Umbenannt:
                angekommen(f, QStringLiteral("Bauer"));
                pruefen(f, namensgleiche(s, QStringLiteral("Bauer"), QStringLiteral("Ben")) == 0,
                        QStringLiteral("neuer Schüler Bauer, Ben angelegt"));
                pruefen(f, std::any_of(log.cbegin(), log.cend(), [](const QString &z) {
                            return z.contains(QLatin1String("hier")) && z.contains(QLatin1String("Baur"));
                        }),
                        QStringLiteral("der andere Name hier steht nicht im Protokoll"));
                break;
            }
        }
        QVERIFY2(fehlschlaege.isEmpty(),
                 qPrintable(fehlschlaege.join(QLatin1Char('\n')) + QStringLiteral("\n--- Protokoll ---\n") +
                            log.join(QLatin1Char('\n'))));
    }
};

KV_TEST_MAIN(TestSchuelerwege)
#include "tst_schuelerwege.moc"
