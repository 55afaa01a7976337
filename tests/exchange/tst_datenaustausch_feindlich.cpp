// A data-exchange file made to harm: forged parts and parts that repeat a pupil, a day or a grade,
// or grow huge, are refused whole.
// The schools and files the rows share: DatenaustauschFixture.h.

#include "exchange/DatenaustauschFixture.h"

#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "grades/ZLNotensammlung.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/CrashedLock.h"
#include "support/CommitFault.h"
#include "support/ScriptedPresenter.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <functional>

using namespace kvtest;
using namespace datenaustausch;

class TestDatenaustauschFeindlich : public AustauschTest {
    Q_OBJECT

private Q_SLOTS:
    // A part's entries by the hundred thousand, spread over the lists and many in
    // one list, each repeated a few times in turns: every row is given the count
    // of its entry so far, and a new part counts from nothing.
    void eintragZaehler()
    {
        QList<size_t> eintraege;
        quint64 x = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < 100000; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            eintraege << size_t(x);
        }
        for (quint64 i = 0; i < 3000; ++i) // one list: the same highest bits
            eintraege << size_t((quint64(0xABC) << 52) | (i << 8) | 0x5A);
        TEintragZaehler z;
        for (int runde = 1; runde <= 4; ++runde)
            for (qsizetype i = 0; i < eintraege.size(); ++i)
                if (runde <= 1 + i % 4)
                    QCOMPARE(z.zaehlen(eintraege.at(i)), runde);
        z.clear();
        QCOMPARE(z.zaehlen(eintraege.first()), 1);

        // A pupil's days and kinds of absence, exactly: ten years of days for two
        // pupils, in and out of order, each kind apart.
        for (int runde = 1; runde <= 3; ++runde)
            for (int tag = 0; tag < 3650; ++tag)
                for (int sid : {7, 8})
                    for (int art : {1, 3}) {
                        const int t = runde == 2 ? 3649 - tag : tag;
                        if (runde <= 1 + (t + art + sid) % 3)
                            QCOMPARE(z.zaehlenTag(sid, 40000 + t, art), runde);
                    }
        QCOMPARE(z.zaehlenTag(9, 40000, 1), 1);
        QCOMPARE(z.zaehlenTag(7, 40000, 2), 1);
        QCOMPARE(z.zaehlenTag(7, 65535, 255), 1);
        z.clear();
        QCOMPARE(z.zaehlenTag(7, 40000, 1), 1);
    }

    // A forged file whose part is far beyond any school's size, or whose rows share
    // an ID or lack one, is refused part by part before its first row: the log says
    // why, and the school keeps what it had.
    void gefaelschteTeile_data()
    {
        addEngineRows({QStringLiteral("riesig"), QStringLiteral("doppelt"), QStringLiteral("ohneID")});
    }
    void gefaelschteTeile()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("g.kvdat"));
        {
            auto f = db::Connection::openPlainFile(pfad);
            // The key column as a forger declares it: no primary key, so the engine takes anything.
            const auto frei = [&](const QString &t) {
                QString sql = AustauschTabelle(t)->CreateSQL();
                f->exec(sql.replace(QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("ID INTEGER"))
                            .replace(QStringLiteral("ID INTEGER PRIMARY KEY"), QStringLiteral("ID INTEGER")));
            };
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Schueler"), QStringLiteral("Zeugnisse")})
                frei(t);
            if (fall == QLatin1String("riesig"))
                f->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100001)"
                                       " INSERT INTO Einstellungen (ID, Kategorie, Name, VS) SELECT i, 'SCHULE', 'E' || i, 'x' FROM n"));
            const QVariant id = fall == QLatin1String("ohneID") ? QVariant() : QVariant(7);
            for (const char *klasse : {"5a", "6b"}) {
                AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Schueler")),
                                        {{QStringLiteral("ID"), id},
                                         {QStringLiteral("Name"), QStringLiteral("Albers")},
                                         {QStringLiteral("Vorname"), QStringLiteral("Kim")},
                                         {QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)},
                                         {QStringLiteral("Klasse"), QString::fromLatin1(klasse)}});
                AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Zeugnisse")),
                                        {{QStringLiteral("ID"), id},
                                         {QStringLiteral("SNAME"), QStringLiteral("Albers")},
                                         {QStringLiteral("SVORNAME"), QStringLiteral("Kim")},
                                         {QStringLiteral("SGEBDATUM"), QDate(2015, 3, 1)},
                                         {QStringLiteral("SJ"), 2024},
                                         {QStringLiteral("HJ"), 1},
                                         {QStringLiteral("Klasse"), QString::fromLatin1(klasse)},
                                         {QStringLiteral("Zeugnisdaten"), karte(QStringLiteral("1"))}});
            }
        }
        PupilsDB b(where());
        halbjahr();
        const int sid = b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 1));
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 2));
        zeugnis(b, sid, QStringLiteral("Albers"), QStringLiteral("Kim"), karte(QStringLiteral("4")));
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'E1', 'Alt')"));
        const auto stand = [&] {
            QStringList s;
            for (const QString &sql : {QStringLiteral("SELECT Name, Klasse FROM Schueler ORDER BY ID"),
                                       QStringLiteral("SELECT SchuelerID, Klasse, Zeugnisdaten FROM Zeugnisse ORDER BY ID"),
                                       QStringLiteral("SELECT Kategorie, Name, VS FROM Einstellungen ORDER BY ID")})
                for (db::Rows q = b.db().query(sql); q.next();)
                    for (int i = 0; i < q.columnCount(); ++i)
                        s << q.value(i).toString();
            return s;
        };
        const QStringList vorher = stand();

        auto f = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *f);
        if (fall == QLatin1String("riesig"))
            im.Optionen.Schuldaten = true;
        else
            im.Optionen.Schuelerdaten = im.Optionen.Zeugnisse = true;
        im.Optionen.SchuelerModus = 1;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(stand(), vorher);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        if (fall == QLatin1String("riesig")) {
            QVERIFY2(log.contains(QStringLiteral("Der Teil „Einstellungen“ der Datei wird nicht eingelesen: Er enthält "
                                                 "100.001 Zeilen, weit mehr, als eine Schule hat")),
                     qPrintable(log));
            QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Fehler beim Import der Schuldaten und Einstellungen")),
                     qPrintable(im.Zusammenfassung()));
        } else {
            QVERIFY2(log.contains(QStringLiteral("Der Teil „Schülerdaten“ der Datei wird nicht eingelesen: Mehrere Zeilen "
                                                 "haben dieselbe ID oder keine.")),
                     qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("Der Teil „Zeugnisse“ der Datei wird nicht eingelesen")), qPrintable(log));
            QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Fehler beim Import der Zeugnisse")),
                     qPrintable(im.Zusammenfassung()));
        }
    }

    // A text longer than the school's column holds is never written, the same on
    // every engine: a pupil or grade row told apart by it is left out, any other
    // such text is left out of its row; each is said in one German sentence naming
    // the row and the column, and the class's other rows are taken.
    // The school-data part: a setting's text and a subject's name longer than
    // the school's columns never reach the school, on both engines alike; a
    // subject code too long leaves its subject out, a name too long is left out
    // of its subject, each said in one German sentence, the other rows taken.
    // The text modules alike: a code too long leaves its module out, a subject area
    // too long is left out of its module.
    void zuLangeSchuldaten_data() { addEngineRows(); }
    void zuLangeSchuldaten()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.kvdat"));
        const QString lang = QString(300, QLatin1Char('x'));
        {
            auto f = db::Connection::openPlainFile(pfad);
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Faecher")})
                f->exec(AustauschTabelle(t)->CreateSQL());
            f->exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'Ort', :V)"),
                    {{QStringLiteral("V"), lang}});
            f->exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'PLZ', '31134')"));
            for (const auto &[name, bezeichnung] : {std::pair{QStringLiteral("DE"), lang},
                                                    std::pair{QStringLiteral("MA"), QStringLiteral("Mathematik")},
                                                    std::pair{QStringLiteral("SU") + lang, QStringLiteral("Sachunterricht")}})
                f->exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung) VALUES (:N, :B)"),
                        {{QStringLiteral("N"), name}, {QStringLiteral("B"), bezeichnung}});
            f->exec(AustauschTabelle(QStringLiteral("TB"))->CreateSQL());
            for (const auto &[kz, bereich] : {std::pair{QStringLiteral("ZWA1"), lang},
                                              std::pair{QStringLiteral("ZWA2"), QStringLiteral("Deutsch")},
                                              std::pair{QStringLiteral("ZWA3") + lang, QStringLiteral("Deutsch")}})
                f->exec(QStringLiteral("INSERT INTO TB (SammlungID, KZ, Fachbereich, Text) VALUES (1, :K, :B, 'liest gern.')"),
                        {{QStringLiteral("K"), kz}, {QStringLiteral("B"), bereich}});
        }
        PupilsDB b(where());
        halbjahr();
        auto f = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuldaten = im.Optionen.Textbausteine = true;
        im.Einlesen(pfad);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie='SCHULE' AND Name='PLZ'")).toString(),
                 QStringLiteral("31134"));
        QVERIFY2(b.count(QStringLiteral("Einstellungen"), QStringLiteral("LENGTH(VS) > 250")) == 0, qPrintable(log));
        QCOMPARE(b.value(QStringLiteral("SELECT Bezeichnung FROM Faecher WHERE Name='MA'")).toString(),
                 QStringLiteral("Mathematik"));
        QVERIFY2(b.count(QStringLiteral("Faecher"), QStringLiteral("Name='DE'")) == 1, qPrintable(log));
        QVERIFY2(b.count(QStringLiteral("Faecher"), QStringLiteral("LENGTH(Name) > 45 OR LENGTH(Bezeichnung) > 150")) == 0,
                 qPrintable(log));
        QCOMPARE(b.value(QStringLiteral("SELECT Fachbereich FROM Textbausteine WHERE KZ='ZWA2'")).toString(),
                 QStringLiteral("Deutsch"));
        QVERIFY2(b.value(QStringLiteral("SELECT Text FROM Textbausteine WHERE KZ='ZWA1'")).toString() ==
                     QLatin1String("liest gern."),
                 qPrintable(log));
        QVERIFY2(b.count(QStringLiteral("Textbausteine"), QStringLiteral("LENGTH(KZ) > 40 OR LENGTH(Fachbereich) > 100")) == 0,
                 qPrintable(log));
        for (const char *spalte : {"VS", "Bezeichnung", "Name", "KZ", "Fachbereich"})
            QVERIFY2(log.contains(QStringLiteral("Spalte \"%1\"").arg(QLatin1String(spalte))), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("value too long")), qPrintable(log));
    }

    void zuLangeZellen_data()
    {
        addEngineRows({QStringLiteral("Name"), QStringLiteral("Geburtsort"), QStringLiteral("FachKZ"),
                       QStringLiteral("Lehrer"), QStringLiteral("Klasse"), QStringLiteral("Typ"),
                       QStringLiteral("Bearbeiter"), QStringLiteral("Name riesig")});
    }
    // A name of megabytes is refused as quickly, and the log names its row by the
    // name's start and its column in a short line, never quoting it whole.
    void zuLangeZellen()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const bool riesig = fall == QLatin1String("Name riesig");
        const QString spalte = riesig ? QStringLiteral("Name") : fall; // the column whose cell is too long
        // Pupils and grades taken: a too-long name or subject code leaves its row out.
        const int schueler = spalte == QLatin1String("Name") ? 2 : 3;
        const int noten = spalte == QLatin1String("Name") || spalte == QLatin1String("FachKZ") ? 2 : 3;
        const int dokumente = spalte == QLatin1String("Name") || spalte == QLatin1String("Typ") ? 2 : 3;
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvdat"));
        const QString lang = QString(riesig ? 4 << 20 : 100, QLatin1Char('x'));
        const QStringList namen{QStringLiteral("Albers"), QStringLiteral("Berg"), QStringLiteral("Cramer")};
        {
            auto f = db::Connection::openPlainFile(pfad);
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Schueler"),
                                     QStringLiteral("Notensammlung"), QStringLiteral("Zeugnisse"),
                                     QStringLiteral("Dokumente")})
                f->exec(AustauschTabelle(t)->CreateSQL());
            // Three pupils of a class with a grade and a card each; the second's cell is too long.
            for (int i = 0; i < 3; ++i) {
                const auto zelle = [&](const QString &s, const QString &sonst) {
                    return i == 1 && s == spalte ? sonst + lang : sonst;
                };
                const QDate geboren(2015, 3, i + 1);
                f->exec(QStringLiteral("INSERT INTO Schueler (ID, Name, Vorname, Geburtsdatum, Geburtsort, Klasse) "
                                       "VALUES (:I, :N, 'Kim', :G, :O, '3a')"),
                        {{QStringLiteral("I"), 10 + i},
                         {QStringLiteral("N"), zelle(QStringLiteral("Name"), namen.at(i))},
                         {QStringLiteral("G"), geboren},
                         {QStringLiteral("O"), zelle(QStringLiteral("Geburtsort"), QStringLiteral("Bonn"))}});
                f->exec(QStringLiteral("INSERT INTO Notensammlung (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, FachKZ, "
                                       "Note, Lehrer, Datum) VALUES (:I, :N, 'Kim', :G, 2024, 1, :F, '2', :L, "
                                       "'2025-01-31')"),
                        {{QStringLiteral("I"), 10 + i},
                         {QStringLiteral("N"), zelle(QStringLiteral("Name"), namen.at(i))},
                         {QStringLiteral("G"), geboren},
                         {QStringLiteral("F"), zelle(QStringLiteral("FachKZ"), QStringLiteral("DE"))},
                         {QStringLiteral("L"), zelle(QStringLiteral("Lehrer"), QStringLiteral("Mü"))}});
                f->exec(QStringLiteral("INSERT INTO Zeugnisse (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, Klasse, "
                                       "Zeugnisdaten) VALUES (:I, :N, 'Kim', :G, 2024, 1, :K, x'00')"),
                        {{QStringLiteral("I"), 10 + i},
                         {QStringLiteral("N"), zelle(QStringLiteral("Name"), namen.at(i))},
                         {QStringLiteral("G"), geboren},
                         {QStringLiteral("K"), zelle(QStringLiteral("Klasse"), QStringLiteral("3a"))}});
                f->exec(QStringLiteral("INSERT INTO Dokumente (SID, SNAME, SVORNAME, SGEBDATUM, Typ, Bezeichnung, "
                                       "Bearbeiter, DatumE) VALUES (:I, :N, 'Kim', :G, :T, 'Notiz', :B, '2024-10-01')"),
                        {{QStringLiteral("I"), 10 + i},
                         {QStringLiteral("N"), zelle(QStringLiteral("Name"), namen.at(i))},
                         {QStringLiteral("G"), geboren},
                         {QStringLiteral("T"), zelle(QStringLiteral("Typ"), QStringLiteral("TXT"))},
                         {QStringLiteral("B"), zelle(QStringLiteral("Bearbeiter"), QStringLiteral("Mü"))}});
            }
        }
        PupilsDB b(where());
        halbjahr();
        // A class here that a lookup would weigh the name against, pupil by pupil.
        const int klasse = riesig ? 25 : 0;
        for (int i = 0; i < klasse; ++i)
            b.pupil(QStringLiteral("Kind%1").arg(i), QStringLiteral("Kim"), QStringLiteral("3b"), geb(2015, 5, i + 1));
        auto f = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = im.Optionen.Zeugnisse = im.Optionen.Dokumente = true;
        QElapsedTimer uhr;
        uhr.start();
        const bool gelesen = im.Einlesen(pfad);
        const qint64 dauer = uhr.elapsed();
        for (const QString &zeile : std::as_const(im.Protokoll))
            QVERIFY2(zeile.size() <= 501, qPrintable(zeile.left(300)));
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        QVERIFY2(gelesen, qPrintable(log));
        QVERIFY2(dauer < 10000, qPrintable(QString::number(dauer)));
        QCOMPARE(b.count(QStringLiteral("Schueler")), schueler + klasse);
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), noten);
        QCOMPARE(b.count(QStringLiteral("Zeugnisse")), schueler); // a too-long class leaves the card without one
        QCOMPARE(b.count(QStringLiteral("Dokumente")), dokumente);

        // Nothing too long reached the school, and the engine's own refusal was never needed.
        for (const QString &sql : {QStringLiteral("SELECT MAX(LENGTH(Name)) FROM Schueler"),
                                   QStringLiteral("SELECT MAX(LENGTH(Geburtsort)) FROM Schueler"),
                                   QStringLiteral("SELECT MAX(LENGTH(FachKZ)) FROM Notensammlung"),
                                   QStringLiteral("SELECT MAX(LENGTH(Lehrer)) FROM Notensammlung"),
                                   QStringLiteral("SELECT MAX(LENGTH(Klasse)) FROM Zeugnisse"),
                                   QStringLiteral("SELECT MAX(LENGTH(Typ)) FROM Dokumente"),
                                   QStringLiteral("SELECT MAX(LENGTH(Bearbeiter)) FROM Dokumente")})
            QVERIFY2(b.value(sql).toInt() < 10, qPrintable(sql));
        QVERIFY2(!log.contains(QLatin1String("too long")), qPrintable(log));
        const QStringList saetze = im.Protokoll.filter(QStringLiteral("Zeichen, die dort Platz haben."));
        QCOMPARE(saetze.size(), 1);
        QVERIFY2(saetze.first().contains(QStringLiteral("Spalte \"") + spalte + QLatin1Char('"')), qPrintable(log));
        QVERIFY2(saetze.first().contains(QLatin1String("Berg")), qPrintable(saetze.first()));
    }

    // Parts whose rows repeat what a real file writes once, or give one pupil rows
    // by the hundred thousand, are refused before their first row, named in the
    // log, and leave the school as it was; the repeats a real file has are read.
    void feindlicheTeile_data()
    {
        addEngineRows({QStringLiteral("einstellungenDoppelt"), QStringLiteral("tagWiederholt"),
                       QStringLiteral("notenWiederholt"), QStringLiteral("tageEinesSchuelers"),
                       QStringLiteral("notenEinesSchuelers"), QStringLiteral("echteWiederholungen"),
                       QStringLiteral("tagWiederholtImGrossenTeil"), QStringLiteral("tageEinesSchuelersImGrossenTeil"),
                       QStringLiteral("ohneNamenImGrossenTeil"), QStringLiteral("tagWiederholtUnterAnderenKopien"),
                       QStringLiteral("tageEinesSchuelersUnterAnderenKopien"), QStringLiteral("tagWiederholtUnterNeuenSids"),
                       QStringLiteral("notenWiederholtUnterNeuenSids"), QStringLiteral("kartenUnterNeuenSids"),
                       QStringLiteral("tagWiederholtUnterSchreibweisen")});
    }
    void feindlicheTeile()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvdat"));
        // n rows of a part, made in the engine: i runs from 1 to n.
        const auto reihen = [](db::Connection &f, int n, const QString &insert) {
            f.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                       .arg(n) +
                   insert);
        };
        const QString albers = QStringLiteral("SELECT 7, 'Albers', 'Kim', '2015-03-01', ");
        {
            auto f = db::Connection::openPlainFile(pfad);
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Notensammlung"),
                                     QStringLiteral("Fehlzeiten")})
                f->exec(AustauschTabelle(t)->CreateSQL());
            if (fall == QLatin1String("einstellungenDoppelt")) // every key twice
                reihen(*f, 840, QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) "
                                               "SELECT 'SCHULE', 'E' || (i % 420), 'x' || i FROM n"));
            else
                f->exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'E1', 'Alt')"));
            if (fall == QLatin1String("tagWiederholt")) // one day's absence 65,536 times
                reihen(*f, 65536, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                      albers + QStringLiteral("'2024-10-01', 1 FROM n"));
            // The same, each row under one SID with a copy of the name of its own:
            // the rows go to the pupil the SID names and count for him together.
            const QString andereKopien = QStringLiteral("SELECT 7, 'Albers' || i, 'Kim', '2015-03-01', ");
            if (fall == QLatin1String("tagWiederholtUnterAnderenKopien"))
                reihen(*f, 65536, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                      andereKopien + QStringLiteral("'2024-10-01', 1 FROM n"));
            if (fall == QLatin1String("tageEinesSchuelersUnterAnderenKopien"))
                reihen(*f, 100000, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                       andereKopien + QStringLiteral("date('1900-01-01', '+' || i || ' days'), 1 FROM n"));
            // One copy of the name under a SID of its own on every row: each SID is
            // one row in the file, and every row reaches the same pupil here.
            const QString neueSids = QStringLiteral("SELECT i, 'Albers', 'Kim', '2015-03-01', ");
            if (fall == QLatin1String("tagWiederholtUnterNeuenSids"))
                reihen(*f, 30, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                    neueSids + QStringLiteral("'2024-10-01', 1 FROM n"));
            if (fall == QLatin1String("notenWiederholtUnterNeuenSids"))
                reihen(*f, 30, QStringLiteral("INSERT INTO Notensammlung (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, "
                                               "FachKZ, Note, Datum) ") +
                                    neueSids + QStringLiteral("2024, 1, 'DE', '1', '2025-01-31' FROM n"));
            if (fall == QLatin1String("kartenUnterNeuenSids")) {
                f->exec(AustauschTabelle(QStringLiteral("Zeugnisse"))->CreateSQL());
                reihen(*f, 1001, QStringLiteral("INSERT INTO Zeugnisse (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, Klasse, "
                                                "Zeugnisdaten) ") +
                                     neueSids + QStringLiteral("2024, 1, '3a', x'00' FROM n"));
            }
            // One missed day three times, without a SID, under spellings of the child
            // that each stand twice at most: the rows meet only at the pupil here.
            if (fall == QLatin1String("tagWiederholtUnterSchreibweisen"))
                for (const char *name : {"Albers", "ALBERS", "Älbers"})
                    f->exec(QStringLiteral("INSERT INTO Fehlzeiten (SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) "
                                           "VALUES (:N, 'Kim', '2015-03-01', '2024-10-01', 1)"),
                            {{QStringLiteral("N"), QString::fromUtf8(name)}});
            if (fall == QLatin1String("tageEinesSchuelers")) // a day each, 100,000 days
                reihen(*f, 100000, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                       albers + QStringLiteral("date('1900-01-01', '+' || i || ' days'), 1 FROM n"));
            if (fall == QLatin1String("notenWiederholt")) // 21 grades, each 3,121 times
                reihen(*f, 65541, QStringLiteral("INSERT INTO Notensammlung (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, "
                                                 "FachKZ, Note, Datum) ") +
                                      albers + QStringLiteral("2024, 1, 'F' || (i % 21), '2', '2025-01-31' FROM n"));
            if (fall == QLatin1String("notenEinesSchuelers")) // 100,000 different grades
                reihen(*f, 100000, QStringLiteral("INSERT INTO Notensammlung (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, "
                                                  "FachKZ, Note, Datum) ") +
                                       albers + QStringLiteral("2024, 1, 'F' || i, '2', '2025-01-31' FROM n"));
            if (fall.endsWith(QLatin1String("ImGrossenTeil"))) {
                // A part too big to be checked in one go: 2,500 pupils of 100 missed
                // days each, and between their rows, every j-th row (by row number
                // odd and even, early and late), one entry's or one pupil's rows.
                const auto grosserTeil = [&](int jede, const QString &name, const QString &vorname,
                                             const QString &geboren, const QString &tag) {
                    const QString sein = QStringLiteral("i % %1 = 0").arg(jede);
                    const auto wahl = [&](const QString &seins, const QString &sonst) {
                        return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(sein, seins, sonst);
                    };
                    reihen(*f, 250000,
                           QStringLiteral("INSERT INTO Fehlzeiten (SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E, FST_E) "
                                          "SELECT %1, %2, %3, %4, NOT (%5), %5 FROM n")
                               .arg(wahl(name, QStringLiteral("'S' || (i % 2500)")),
                                    wahl(vorname, QStringLiteral("'Vorname'")),
                                    wahl(geboren, QStringLiteral("'2015-01-01'")),
                                    wahl(tag, QStringLiteral("date('2000-01-01', '+' || (i / 2500) || ' days')")), sein));
                };
                if (fall == QLatin1String("tagWiederholtImGrossenTeil")) // one day's lessons 25 times
                    grosserTeil(9999, QStringLiteral("'Albers'"), QStringLiteral("'Kim'"), QStringLiteral("'2015-03-01'"),
                                QStringLiteral("'2024-10-02'"));
                if (fall == QLatin1String("tageEinesSchuelersImGrossenTeil")) // 22,727 days of one pupil
                    grosserTeil(11, QStringLiteral("'Albers'"), QStringLiteral("'Kim'"), QStringLiteral("'2015-03-01'"),
                                QStringLiteral("date('1900-01-01', '+' || i || ' days')"));
                if (fall == QLatin1String("ohneNamenImGrossenTeil")) // rows without a pupil, one day's lessons 25 times
                    grosserTeil(9999, QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                QStringLiteral("'2024-10-02'"));
            }
            if (fall == QLatin1String("echteWiederholungen")) {
                // A card's grade field twice and the grade collection's row; a missed
                // day entered twice, and lessons on the same day.
                reihen(*f, 3, QStringLiteral("INSERT INTO Notensammlung (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, "
                                             "FachKZ, Note, Datum) ") +
                                  albers + QStringLiteral("2024, 1, 'DE', '2', '2025-01-31' FROM n"));
                reihen(*f, 2, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                  albers + QStringLiteral("'2024-10-01', 1 FROM n"));
                reihen(*f, 6, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FST_E) ") +
                                  albers + QStringLiteral("'2024-10-02', 1 FROM n"));
            }
        }
        PupilsDB b(where());
        halbjahr();
        const int sid = b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 1));
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 2));
        note(b, sid, "DE", "4");
        b.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_UE) VALUES (:S, :D, 1)"),
                    {{QStringLiteral("S"), sid}, {QStringLiteral("D"), QDate(2024, 9, 30)}});
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'E1', 'Alt')"));
        const auto stand = [&] {
            QStringList s;
            for (const QString &sql :
                 {QStringLiteral("SELECT SchuelerID, FachKZ, Note FROM Notensammlung ORDER BY ID"),
                  QStringLiteral("SELECT SchuelerID, Datum, FTG_E, FTG_UE, FST_E FROM Fehlzeiten ORDER BY ID"),
                  QStringLiteral("SELECT SchuelerID, Schuljahr, Halbjahr, Zeugnisdaten FROM Zeugnisse ORDER BY ID"),
                  QStringLiteral("SELECT Kategorie, Name, VS FROM Einstellungen WHERE Kategorie='SCHULE' ORDER BY ID")})
                for (db::Rows q = b.db().query(sql); q.next();)
                    for (int i = 0; i < q.columnCount(); ++i)
                        s << q.value(i).toString();
            return s;
        };
        const QStringList vorher = stand();
        const auto zeilen = [&] {
            return QList<int>{b.count(QStringLiteral("Fehlzeiten")), b.count(QStringLiteral("Notensammlung")),
                              b.count(QStringLiteral("Zeugnisse"))};
        };
        const QList<int> zeilenVorher = zeilen();

        auto f = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuldaten = im.Optionen.Einzelnoten = im.Optionen.Fehlzeiten = im.Optionen.Zeugnisse = true;
        im.Optionen.NotenInFormulare = false;
        QElapsedTimer t;
        t.start();
        const bool gelesen = im.Einlesen(pfad);
        qInfo("%s: read in %lld ms", qPrintable(fall), t.elapsed());
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        if (fall == QLatin1String("echteWiederholungen")) {
            QVERIFY2(gelesen, qPrintable(log));
            QCOMPARE(b.count(QStringLiteral("Notensammlung")), 1); // the key's rows end in one entry
            QCOMPARE(b.value(QStringLiteral("SELECT Note FROM Notensammlung")).toString(), QStringLiteral("2"));
            QCOMPARE(b.count(QStringLiteral("Fehlzeiten")), 9);
            return;
        }
        if (fall.endsWith(QLatin1String("UnterNeuenSids"))) {
            // The rows say who they are about before any is written (cards, grades and
            // days alike): every SID that names the same child is refused, none lands.
            QVERIFY2(gelesen, qPrintable(log));
            const bool karten = fall.startsWith(QLatin1String("karten"));
            const int zweimal = int(log.count(karten ? QStringLiteral("(und 999 weitere) in der Datei sind hier alle")
                                                     : QStringLiteral("(und 28 weitere) in der Datei sind hier alle")));
            QCOMPARE(zweimal, karten ? 1001 : 30);
            const QList<int> danach = zeilen();
            for (int i = 0; i < danach.size(); ++i)
                QVERIFY2(danach[i] - zeilenVorher[i] <= 1, qPrintable(QString::number(danach[i] - zeilenVorher[i])));
            return;
        }
        QVERIFY(!gelesen);
        QCOMPARE(stand(), vorher);
        const struct {
            const char *fall, *teil, *fehler, *grund;
        } erwartet[] = {
            {"einstellungenDoppelt", "Einstellungen", "Schuldaten und Einstellungen",
             "Dieselben Angaben (Kategorie und Name) stehen 2-mal darin: SCHULE, E"},
            {"tagWiederholt", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen 65.536-mal darin: Albers, Kim, 01.03.2015, "
             "01.10.2024, 1"},
            {"notenWiederholt", "Notensammlung", "Notensammlung",
             "Dieselben Angaben (Schüler, Halbjahr, Fach und Datum) stehen 3.121-mal darin: Albers, Kim, 01.03.2015, "
             "2024, 1, F"},
            {"tageEinesSchuelers", "Fehlzeiten", "Fehlzeiten",
             "Ein Schüler hat darin 100.000 Zeilen, weit mehr, als ein Schüler hat (höchstens 20.000): Albers, Kim, "
             "01.03.2015"},
            {"notenEinesSchuelers", "Notensammlung", "Notensammlung",
             "Ein Schüler hat darin 100.000 Zeilen, weit mehr, als ein Schüler hat (höchstens 20.000): Albers, Kim, "
             "01.03.2015"},
            {"tagWiederholtImGrossenTeil", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen 25-mal darin: Albers, Kim, 01.03.2015, "
             "02.10.2024, 2"},
            {"tageEinesSchuelersImGrossenTeil", "Fehlzeiten", "Fehlzeiten",
             "Ein Schüler hat darin 22.727 Zeilen, weit mehr, als ein Schüler hat (höchstens 20.000): Albers, Kim, "
             "01.03.2015"},
            {"ohneNamenImGrossenTeil", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen 25-mal darin: –, –, –, 02.10.2024, 2"},
            {"tagWiederholtUnterAnderenKopien", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen 65.536-mal darin: Albers1, Kim, 01.03.2015, "
             "01.10.2024, 1"},
            {"tagWiederholtUnterSchreibweisen", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen mehr als 2-mal darin: Albers, Kim, "
             "01.03.2015, 01.10.2024, 1"},
            {"tageEinesSchuelersUnterAnderenKopien", "Fehlzeiten", "Fehlzeiten",
             "Ein Schüler hat darin 100.000 Zeilen, weit mehr, als ein Schüler hat (höchstens 20.000): Albers1, Kim, "
             "01.03.2015"},
        };
        for (const auto &e : erwartet) {
            if (fall != QLatin1String(e.fall))
                continue;
            QVERIFY2(log.contains(QStringLiteral("Der Teil „") + QString::fromUtf8(e.teil) +
                                  QStringLiteral("“ der Datei wird nicht eingelesen: ") + QString::fromUtf8(e.grund)),
                     qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("die Daten der Schule bleiben unverändert")), qPrintable(log));
            QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Fehler beim Import der ") + QString::fromUtf8(e.fehler)),
                     qPrintable(im.Zusammenfassung()));
        }
    }
};

KV_TEST_MAIN(TestDatenaustauschFeindlich)
#include "tst_datenaustausch_feindlich.moc"
