#include "core/ZLMusterdaten.h"

#include "core/Data.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/os/Clock.h"

#include <QSqlQuery>
#include <QUuid>

namespace {

const char *const kVornamenM[] = {"Ben", "Paul", "Jonas", "Elias", "Leon", "Finn", "Noah", "Luis", "Emil", "Anton", "Jakob", "Felix"};
const char *const kVornamenW[] = {"Emma", "Mia", "Hannah", "Sofia", "Lina", "Emilia", "Marie", "Lea", "Clara", "Ella", "Ida", "Frieda"};
const char *const kNamen[] = {"Müller",  "Schmidt", "Schneider", "Fischer", "Weber",  "Meyer",  "Wagner", "Becker",
                              "Schulz",  "Hoffmann", "Koch",     "Özdemir", "Richter", "Klein", "Wolf",   "Schröder",
                              "Neumann", "Schwarz", "Zimmermann", "Braun",  "Krüger", "Hofmann", "Hartmann", "Lange"};
const char *const kFaecher[][2] = {{"DE", "Deutsch"}, {"MA", "Mathematik"}, {"SU", "Sachunterricht"}, {"EN", "Englisch"},
                                   {"KU", "Kunst"},   {"MU", "Musik"},      {"SP", "Sport"},          {"RE", "Religion, ev."}};

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QString guid()
{
    return QUuid::createUuid().toString().toUpper();
}

}  // namespace

void FillMusterschule(db::Connection &c, const TMusterschuleGroesse &g)
{
    for (const db::TableDef &t : AllTableDefinitions())
        db::createTable(c, t);
    const QDate today = g.Stichtag.isValid() ? g.Stichtag : os::Clock::today();
    db::Transaction tx(c);
    for (int i = 0; i < int(std::size(kFaecher)); ++i)
        c.exec(QStringLiteral("INSERT INTO Faecher (Nummer, Name, Bezeichnung, Gruppe, MNotenfeld, MTextfeld, POS, Aktiv) "
                              "VALUES (:n, :kz, :b, 'PF', 1, 0, :n, 1)"),
               {{QStringLiteral("n"), i + 1}, {QStringLiteral("kz"), u(kFaecher[i][0])}, {QStringLiteral("b"), u(kFaecher[i][1])}});
    const qint64 gruppe = c.insert(QStringLiteral("INSERT INTO PGruppen (KZ, Bezeichnung, Kategorie, JJ, M, NProgramm, Status) "
                                                  "VALUES ('CH', 'Chor', 'AG', :jj, 0, 0, 0)"),
                                   {{QStringLiteral("jj"), today.year()}});
    const QByteArray dokument = QByteArray("<!KV-Dokument>").append(QByteArray(qMax(0, g.Zeugnisbytes - 14), 'x'));
    int nr = 0;
    for (int k = 0; k < g.Klassen; ++k) {
        const int stufe = 1 + k % 4;
        const QString klasse = QString::number(stufe) + QChar(u'a' + k / 4 % 26) + (k >= 104 ? QString::number(k / 104) : QString());
        for (int i = 0; i < g.SchuelerJeKlasse; ++i, ++nr) {
            const bool w = nr % 2 == 0;
            const QString vorname = u(w ? kVornamenW[nr / 2 % 12] : kVornamenM[nr / 2 % 12]);
            const QString name = u(kNamen[nr % 24]) + (nr >= 24 ? QString::number(nr / 24) : QString());
            const QDate geburt(today.year() - 6 - stufe, 1 + nr % 12, 1 + nr % 28);
            const qint64 id = c.insert(
                QStringLiteral("INSERT INTO Schueler (GUID, SNR, M, MLock, Status, Name, Vorname, Geschlecht, Geburtsdatum, Geburtsort, "
                               "Staat, Religion, Strasse, PLZ, Ort, Schulform, Stufe, Klasse, Klassenlehrer, NV, MIK, MHBG, "
                               "MSprachlernklasse, MFahrschueler, EB1Anrede, EB1Name, EB1Vorname) VALUES (:guid, :snr, 0, 0, 0, "
                               ":name, :vorname, :g, :geburt, 'Musterstadt', 'DE', 'EV', :strasse, '12345', 'Musterstadt', 'GS', "
                               ":stufe, :klasse, :kl, 0, 0, 0, 0, 0, :anrede, :name, 'Andrea')"),
                {{QStringLiteral("guid"), guid()},
                 {QStringLiteral("snr"), nr + 1},
                 {QStringLiteral("name"), name},
                 {QStringLiteral("vorname"), vorname},
                 {QStringLiteral("g"), w ? QStringLiteral("W") : QStringLiteral("M")},
                 {QStringLiteral("geburt"), geburt},
                 {QStringLiteral("strasse"), QStringLiteral("Schulweg %1").arg(nr + 1)},
                 {QStringLiteral("stufe"), stufe},
                 {QStringLiteral("klasse"), klasse},
                 {QStringLiteral("kl"), QStringLiteral("Frau Lehmann")},
                 {QStringLiteral("anrede"), QStringLiteral("Frau")}});
            QDate halbjahrTag = today;
            for (int h = 0; h < g.Halbjahre; ++h, halbjahrTag = halbjahrTag.addMonths(-6)) {
                const auto [schuljahr, halbjahr] = SchuljahrHalbjahrOf(halbjahrTag);
                c.exec(QStringLiteral("INSERT INTO Zeugnisse (GUID, M, MChecked, MDruck, MLock, Status, SchuelerID, SNR, SchuelerNr, Name, Vorname, "
                                      "Geschlecht, Geburtsdatum, Schuljahr, SJ, Halbjahr, Bundesland, Schulform, Stufe, Klasse, Formular, "
                                      "Formulartyp, Zeugnisdaten, NV, OK) VALUES (:guid, 0, 0, 0, 0, 0, :id, :snr, :snrtext, :name, :vorname, :g, "
                                      ":geburt, :sj, :jahr, :hj, 'NI', 'GS', :stufe, :klasse, :formular, 'KVZ', :doc, 0, 0)"),
                       {{QStringLiteral("guid"), guid()},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("snr"), nr + 1},
                        {QStringLiteral("snrtext"), QString::number(nr + 1)},
                        {QStringLiteral("jahr"), schuljahr.left(4).toInt()},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("vorname"), vorname},
                        {QStringLiteral("g"), w ? QStringLiteral("W") : QStringLiteral("M")},
                        {QStringLiteral("geburt"), geburt},
                        {QStringLiteral("sj"), schuljahr},
                        {QStringLiteral("hj"), halbjahr},
                        {QStringLiteral("stufe"), stufe},
                        {QStringLiteral("klasse"), klasse},
                        {QStringLiteral("formular"), QStringLiteral("Zeugnis Klasse %1").arg(stufe)},
                        {QStringLiteral("doc"), dokument}});
                for (int n = 0; n < g.NotenJeHalbjahr; ++n)
                    c.exec(QStringLiteral("INSERT INTO Notensammlung (Nummer, SJ, HJ, SchuelerID, FachKZ, FachName, Note, Note_I, Art, "
                                          "Wertung, Datum) VALUES (:n, :sj, :hj, :id, :kz, :fach, :note, :notei, 1, 1, :datum)"),
                           {{QStringLiteral("n"), n + 1},
                            {QStringLiteral("sj"), schuljahr.left(4).toInt()},
                            {QStringLiteral("hj"), halbjahr},
                            {QStringLiteral("id"), id},
                            {QStringLiteral("kz"), u(kFaecher[n % 8][0])},
                            {QStringLiteral("fach"), u(kFaecher[n % 8][1])},
                            {QStringLiteral("note"), QString::number(1 + (nr + n) % 5)},
                            {QStringLiteral("notei"), 1 + (nr + n) % 5},
                            {QStringLiteral("datum"), QDateTime(halbjahrTag.addDays(-n * 7), QTime(8, 0))}});
            }
            const int fehlHalbjahre = g.FehltageJedesHalbjahr ? qMax(1, g.Halbjahre) : 1;
            for (int h = 0; h < fehlHalbjahre; ++h) {
                const QDate tag = today.addMonths(-6 * h);
                for (int f = 0; f < g.FehltageJeSchueler; ++f)
                    c.exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, VSP_UE, "
                                          "Grund_K, Grund_T) VALUES (:id, :d, 1, 0, 0, 0, 0, 0, 'K', 'Krankheit')"),
                           {{QStringLiteral("id"), id}, {QStringLiteral("d"), tag.addDays(-3 - f * 11 - nr % 5)}});
            }
            if (nr % 7 == 0)
                c.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (:g, :p)"),
                       {{QStringLiteral("g"), gruppe}, {QStringLiteral("p"), id}});
        }
    }
    tx.commit();
}
