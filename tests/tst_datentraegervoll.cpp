// The disk fills, or the server drops the connection, in the middle of a save.
// Every saver that keeps one change in one transaction and lets a single step
// fail on its own (a savepoint per row) is walked: the user is told why nothing
// was kept, the data is exactly what it was before, and the same save with room
// again (or connected again) keeps everything the user had typed.
//
// SQLite: the file may grow only a few pages (PRAGMA max_page_count); a write
// that needs more fails with SQLITE_FULL and the engine rolls the whole
// transaction back by itself. PostgreSQL: a trigger refuses the write that
// would not fit with the server's "disk full" error; for a lost connection the
// same write makes the server end the saver's backend.

#include "app/fEinstellungen.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLSchuelerImport.h"
#include "exchange/ZLZeugnisdatei.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/fZensurentabelle.h"
#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "records/ZLFaecher.h"
#include "records/fDLGFaecher.h"
#include "support/CommitFault.h"
#include "support/IoFault.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kvtest;

namespace {

// What a save told the user.
struct Ergebnis {
    bool erfolg = false;
    QString meldung;
};

// One saver under a full disk.
struct Speicherung {
    db::Connection *db = nullptr;
    QStringList tabellen;  // what the save may change
    QString volleTabelle;  // where the disk runs full
    int freieSeiten = 2;   // SQLite: pages the file may still grow
    QString bedingung;     // PostgreSQL: the write that finds no room (or no server), on NEW
    std::function<Ergebnis()> speichern;
    std::function<bool()> angekommen;  // after the second save: the user's data is there
};

// The rows "<saver> getrennt postgres" lose the server in the middle of the save.
bool getrennt()
{
    return QByteArray(QTest::currentDataTag()).contains(" getrennt ");
}

// The rows "<saver> E/A-Fehler <engine>" meet a disk that fails to write instead of a full one.
bool ioFehler()
{
    return QByteArray(QTest::currentDataTag()).contains(" E/A-Fehler ");
}

// The rows of the tables, in ID order, blobs by their hash.
QStringList stand(db::Connection &c, const QStringList &tabellen)
{
    QStringList zeilen;
    for (const QString &t : tabellen) {
        for (db::Rows q = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(t)); q.next();) {
            const QSqlRecord r = q.record();
            QStringList werte{t};
            for (int i = 0; i < r.count(); ++i) {
                const QVariant v = r.value(i);
                werte << (v.typeId() == QMetaType::QByteArray
                              ? QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5).toHex())
                              : v.toString());
            }
            zeilen << werte.join(u'|');
        }
    }
    return zeilen;
}

void volleSchreiben(db::Connection &c, const Speicherung &s)
{
    if (c.engine() == db::Engine::PostgreSQL) {
        c.exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_voll() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                              "IF %1 THEN RAISE EXCEPTION '%2' USING ERRCODE = '%3'; END IF; RETURN NEW; END$$")
                   .arg(s.bedingung,
                        ioFehler() ? QStringLiteral("could not write block 7 of relation base/1/2: Input/output error")
                                   : QStringLiteral("could not extend file: No space left on device"),
                        ioFehler() ? QStringLiteral("io_error") : QStringLiteral("disk_full")));
        c.exec(QStringLiteral("CREATE TRIGGER kv_voll BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                              "EXECUTE FUNCTION kv_voll()")
                   .arg(s.volleTabelle));
        return;
    }
    if (ioFehler()) {
        // Every write of the file fails from the save's first one.
        IoFault::arm(c.filePath());
        return;
    }
    // No free pages inside the file: every page the save needs counts.
    c.exec(QStringLiteral("VACUUM"));
    datentraegerVoll(c, s.freieSeiten);
}

// The write the row names ends the server's backend of this connection, and of
// this connection alone: the connection made again afterwards saves undisturbed.
void verbindungKappen(db::Connection &c, const Speicherung &s)
{
    const qint64 pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    c.exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_weg() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                          "IF pg_backend_pid() = %1 AND (%2) THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
                          "PERFORM pg_sleep(10); END IF; RETURN NEW; END$$")
               .arg(pid)
               .arg(s.bedingung));
    c.exec(QStringLiteral("CREATE TRIGGER kv_weg BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION kv_weg()")
               .arg(s.volleTabelle));
}

void wiederPlatz(db::Connection &c, const Speicherung &s)
{
    if (c.engine() == db::Engine::PostgreSQL)
        c.exec(QStringLiteral("DROP TRIGGER kv_voll ON %1").arg(s.volleTabelle));
    else if (ioFehler())
        IoFault::disarm();
    else
        c.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
}

// The message a window showed last, instruction and content.
QString letzteMeldung()
{
    if (presenter().shown(Shown::Message).isEmpty())
        return QString();
    const Shown &m = presenter().last();
    return m.instruction + QLatin1Char('\n') + m.content;
}

// Long enough that the SQLite file cannot take it; within the column's size on
// the server, where the trigger refuses it.
QString grosserText(const db::Connection &c, int serverLaenge)
{
    return QString(c.engine() == db::Engine::PostgreSQL ? serverLaenge : 200000, QLatin1Char('x'));
}

int karte(PupilsDB &s, int sid, const QByteArray &daten)
{
    db::Params p{{QStringLiteral("SchuelerID"), sid},
                 {QStringLiteral("Name"), s.value(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:i"), {{QStringLiteral("i"), sid}})},
                 {QStringLiteral("Vorname"), QStringLiteral("Kim")},
                 {QStringLiteral("Schuljahr"), QStringLiteral("2019/2020")},
                 {QStringLiteral("Halbjahr"), 2},
                 {QStringLiteral("Klasse"), QStringLiteral("5a")},
                 {QStringLiteral("Stufe"), 5},
                 {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")},
                 {QStringLiteral("GUID"), QStringLiteral("{K-%1}").arg(sid)},
                 {QStringLiteral("Zeugnisdaten"), daten}};
    return int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, "
                                            "Klasse, Stufe, Formulartyp, GUID, Zeugnisdaten) VALUES (:SchuelerID, "
                                            ":Name, :Vorname, :Schuljahr, :Halbjahr, :Klasse, :Stufe, :Formulartyp, "
                                            ":GUID, :Zeugnisdaten)"),
                             p));
}

// Savers that let one step fail on its own and are not rows of the table, with
// the text in their own file that shows why: a test elsewhere is no reason.
struct Ausnahme {
    const char *datei; // under src/
    const char *grund;
    QString belegText; // what the file holds that shows the reason
};

const QList<Ausnahme> &ausnahmen()
{
    static const QList<Ausnahme> liste{
        {"exchange/ZLSchuelerExport.cpp", "writes a new export file, never the school; a lost step ends the file's writing",
         QStringLiteral("TAustauschDateiNeu neu(datei")},
        {"core/DataRecords.cpp", "one record's write inside its caller's change; it catches nothing, the caller's row covers it",
         QStringLiteral("db::Step schritt(c);")},
        {"grades/ZLNotensammlung.cpp", "a step catches only the table key's refusal of a second entry; every other failure, a full disk or a lost connection among them, passes on to the caller unchanged",
         QStringLiteral("if (e.code() != db::ErrorCode::DuplicateKey)\n                throw;")},
        {"core/ZLEinstellungen.cpp", "fills a built-in list the school lacks at opening; the list stays empty on a failure and is filled at the next opening",
         QStringLiteral("if (!gefuellt.contains(kategorie.toUpper()))")},
    };
    return liste;
}

// The files the rows of the table drive.
const QStringList &zeilenDateien()
{
    static const QStringList dateien{QStringLiteral("exchange/ZLZeugnisdatei.cpp"), QStringLiteral("core/Progini.cpp"),
                                     QStringLiteral("records/fDLGFaecher.cpp"), QStringLiteral("records/ZLFaecher.cpp"),
                                     QStringLiteral("core/fDLGAuswahldatenDBEdit.cpp"),
                                     QStringLiteral("exchange/ZLImportStaging.cpp"),
                                     QStringLiteral("exchange/ZLDatenaustauschImport.cpp"),
                                     QStringLiteral("exchange/ZLDatenaustauschImportSchuldaten.cpp"),
                                     QStringLiteral("grades/ZLZensurentabelle.cpp")};
    return dateien;
}

} // namespace

class TestDatentraegerVoll : public QObject {
    Q_OBJECT

    // Fills the disk (or cuts the connection), saves, checks the message and the
    // data, saves again with room.
    void pruefen(const Speicherung &s)
    {
        if (getrennt()) {
            pruefenGetrennt(s);
            return;
        }
        db::Connection &c = *s.db;
        const QStringList vorher = stand(c, s.tabellen);
        volleSchreiben(c, s);
        presenter().clear();
        const Ergebnis voll = s.speichern();
        wiederPlatz(c, s);
        QVERIFY2(!voll.erfolg, qPrintable(voll.meldung));
        // The cause as it was: a full disk, or a disk that fails, never a refused access.
        QVERIFY2(voll.meldung.contains(ioFehler() ? QStringLiteral("Lese- oder Schreibfehler")
                                                  : QStringLiteral("nicht genug Platz frei")),
                 qPrintable(voll.meldung));
        QVERIFY2(!voll.meldung.contains(QStringLiteral("Zugriff verweigert")), qPrintable(voll.meldung));
        QCOMPARE(stand(c, s.tabellen), vorher);
        QVERIFY(!c.transactionLost() && c.transactionDepth() == 0);

        presenter().clear();
        const Ergebnis mitPlatz = s.speichern();
        QVERIFY2(mitPlatz.erfolg, qPrintable(mitPlatz.meldung));
        QVERIFY(s.angekommen());
    }

    // The server ends the saver's connection while it writes: the user reads that
    // the server is gone (nothing can be run again inside the change), and on the
    // next try the connection offers to connect again; declined, the save says
    // the server is gone once more. Another machine finds the school as it was.
    // Accepted, the same save keeps everything.
    void pruefenGetrennt(const Speicherung &s)
    {
        db::Connection &c = *s.db;
        const std::unique_ptr<db::Connection> andere = zweiterArbeitsplatz(c);
        const QStringList vorher = stand(c, s.tabellen);
        verbindungKappen(c, s);
        for (const char *versuch : {"getrennt", "noch getrennt"}) {
            const bool weg = qstrcmp(versuch, "getrennt") != 0; // the connection is gone before the save
            presenter().clear();
            VerbindungVerlorenNeuFragen(); // the user's click on "Speichern"
            if (weg)
                presenter().answerButton(2); // "Abbrechen"
            const Ergebnis e = s.speichern();
            QVERIFY2(!e.erfolg, qPrintable(QLatin1String(versuch) + u'\n' + e.meldung));
            QVERIFY2(e.meldung.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                     qPrintable(QLatin1String(versuch) + u'\n' + e.meldung));
            QCOMPARE(presenter().instructions().contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")), weg);
            QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
            QCOMPARE(stand(*andere, s.tabellen), vorher);
            QVERIFY(!c.transactionLost() && c.transactionDepth() == 0);
        }
        andere->exec(QStringLiteral("DROP TRIGGER kv_weg ON %1").arg(s.volleTabelle));

        presenter().clear();
        VerbindungVerlorenNeuFragen();
        presenter().answerButton(1); // "Neu verbinden"
        const Ergebnis wieder = s.speichern();
        QVERIFY2(wieder.erfolg, qPrintable(wieder.meldung));
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        QVERIFY(s.angekommen());
    }

    void zeugnisdatei(PupilsDB &s)
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("5a.kvx"));
        QList<int> ids;
        int tag = 1;
        for (const char *name : {"Albers", "Brandt", "Celik", "Dahl"}) {
            const int id = s.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("5a"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, tag++)}});
            // Brandt's card is far larger than the room left.
            karte(s, id, qstrcmp(name, "Brandt") == 0 ? QByteArray(200000, 'b') : QByteArray("Karte ") + name);
            ids << id;
        }
        TZeugnisdateiAuswahl a;
        a.Schuljahr = QStringLiteral("2019/2020");
        a.Halbjahr = 2;
        a.Klasse = QStringLiteral("<Alle>");
        QString fehler;
        QCOMPARE(ZeugnisdateiSchreiben(s.db(), a, pfad, QStringLiteral("k"), {}, &fehler), 4);
        const auto zeilen = ZeugnisdateiLesen(pfad, [] { return std::optional<QString>(QStringLiteral("k")); });
        QVERIFY(zeilen && zeilen->size() == 4);
        // Here the cards were changed since, and Dahl's is gone: the file brings them back.
        s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten = :d"), {{QStringLiteral("d"), QByteArray("alt")}});
        s.db().exec(QStringLiteral("DELETE FROM Zeugnisse WHERE SchuelerID = :i"), {{QStringLiteral("i"), ids.last()}});
        QSet<int> alle;
        for (int i = 0; i < zeilen->size(); ++i)
            alle.insert(i);

        Speicherung sp;
        sp.db = &s.db();
        sp.tabellen = {QStringLiteral("Schueler"), QStringLiteral("Zeugnisse")};
        sp.volleTabelle = QStringLiteral("Zeugnisse");
        sp.freieSeiten = 20;
        sp.bedingung = QStringLiteral("octet_length(NEW.Zeugnisdaten) > 100000");
        sp.speichern = [&] {
            TZeugnisdateiImport im(s.db());
            im.Einlesen(*zeilen, alle);
            const int gezaehlt = im.AnzInsertSchueler + im.AnzEditSchueler + im.AnzInsertZeugnis + im.AnzEditZeugnis;
            return Ergebnis{!im.NichtGespeichert && im.AnzFehler == 0 && gezaehlt == 4,
                            im.slMessage.join(u'\n') + QStringLiteral("\ngezählt: %1").arg(gezaehlt)};
        };
        sp.angekommen = [&] {
            return s.count(QStringLiteral("Zeugnisse")) == 4 &&
                   s.count(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten = :d"),
                           {{QStringLiteral("d"), QByteArray("alt")}}) == 0;
        };
        pruefen(sp);
    }

    void einstellungen(PupilsDB &s)
    {
        TfrmEinstellungen window;
        window.LoadEinstellungen();
        auto *datum = window.findChild<QComboBox *>(QStringLiteral("cbDatumsformat"));
        auto *ende = window.findChild<QComboBox *>(QStringLiteral("cbATextEndeZeichenStr"));
        QVERIFY(datum && ende);
        // A setting written before the one that finds no room, and that one.
        const QString vorherFormat = DatabaseSettings.Datumsformat;
        datum->setCurrentIndex(datum->currentText() == datum->itemText(0) ? 1 : 0);
        const QString neuesFormat = datum->currentText();
        QVERIFY(neuesFormat != vorherFormat);
        ende->setEditText(grosserText(s.db(), 240));
        const QString endeText = ende->currentText(); // as much as the field takes

        Speicherung sp;
        sp.db = &s.db();
        sp.tabellen = {QStringLiteral("Einstellungen")};
        sp.volleTabelle = QStringLiteral("Einstellungen");
        sp.freieSeiten = 20;
        sp.bedingung = QStringLiteral("octet_length(NEW.VS) > 200");
        sp.speichern = [&] {
            const bool ok = window.SaveEinstellungen();
            return Ergebnis{ok, letzteMeldung()};
        };
        sp.angekommen = [&] {
            // As the next start reads them.
            LoadDBSettings();
            return DatabaseSettings.Datumsformat == neuesFormat && DatabaseSettings.ATextEndeZeichenStr == endeText;
        };
        pruefen(sp);
    }

    void faecherliste(PupilsDB &s)
    {
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Gruppe, Pos) VALUES ('DE','Deutsch','PF',1)"));
        TfrmDLGFaecher w(s.db());
        w.LoadGrid();
        ui::StringGridModel *g = w.grid()->grid();
        g->setCell(1, TfrmDLGFaecher::ColBez, QStringLiteral("Deutsch neu"));
        for (int i = 0; i < 60; ++i) {
            const int r = g->gridRows();
            g->insertGridRow(r);
            g->setRowCells(r, {QString(), QStringLiteral("F%1").arg(i), QStringLiteral("Fach Nummer %1 mit langem Namen").arg(i),
                               QStringLiteral("PF"), QStringLiteral("1"), QStringLiteral("0")});
        }
        Speicherung sp;
        sp.db = &s.db();
        sp.tabellen = {QStringLiteral("Faecher")};
        sp.volleTabelle = QStringLiteral("Faecher");
        sp.bedingung = QStringLiteral("(SELECT count(*) FROM Faecher) >= 20");
        sp.speichern = [&] {
            const bool ok = w.SaveGrid();
            return Ergebnis{ok, letzteMeldung()};
        };
        sp.angekommen = [&] {
            return s.count(QStringLiteral("Faecher")) == 61 && !w.modified() &&
                   s.value(QStringLiteral("SELECT Bezeichnung FROM Faecher WHERE Name='DE'")).toString() ==
                       QStringLiteral("Deutsch neu");
        };
        pruefen(sp);
    }

    void faechervorgabe(PupilsDB &s)
    {
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Gruppe, Pos) VALUES ('XX','Eigenes Fach','PF',1)"));
        Speicherung sp;
        sp.db = &s.db();
        sp.tabellen = {QStringLiteral("Faecher")};
        sp.volleTabelle = QStringLiteral("Faecher");
        sp.freieSeiten = 0;
        sp.bedingung = QStringLiteral("NEW.Pos > 5");
        int geladen = -1;
        sp.speichern = [&] {
            geladen = LoadFaecherVorgabe(s.db(), QStringLiteral("TXT_VorgabeFAECHER"));
            return Ergebnis{geladen >= 0, letzteMeldung()};
        };
        sp.angekommen = [&] {
            return geladen > 5 && s.count(QStringLiteral("Faecher")) == geladen &&
                   s.count(QStringLiteral("Faecher"), QStringLiteral("Name='XX'")) == 0;
        };
        pruefen(sp);
    }

    void auswahldaten(PupilsDB &s)
    {
        s.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, POS, Aktiv) VALUES ('AG', 'Chor', 'Schulchor', 1, 1)"));
        TfrmDLGAuswahldatenDBEdit form;
        form.execute(QStringLiteral("AG"), QStringLiteral("Arbeitsgemeinschaften")); // unanswered: closed at once
        QTableWidget *grid = form.Grid();
        grid->setRowCount(300);
        for (int r = 0; r < 300; ++r) {
            grid->setItem(r, 0, new QTableWidgetItem(QStringLiteral("AG%1").arg(r)));
            grid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("Arbeitsgemeinschaft Nummer %1").arg(r)));
        }
        Speicherung sp;
        sp.db = &s.db();
        sp.tabellen = {QStringLiteral("Einstellungen")};
        sp.volleTabelle = QStringLiteral("Einstellungen");
        sp.bedingung = QStringLiteral("NEW.Kategorie = 'AG' AND NEW.POS > 100");
        sp.speichern = [&] {
            const bool ok = form.Save();
            // A save that left entries out says so in a message of its own (the
            // connection's offer to connect again is not the window's).
            const QList<Shown> meldungen = presenter().shown(Shown::Message);
            const bool eigene = std::any_of(meldungen.cbegin(), meldungen.cend(), [](const Shown &m) {
                return !m.buttons.contains(QStringLiteral("Neu verbinden"));
            });
            return Ergebnis{ok && !eigene, letzteMeldung()};
        };
        sp.angekommen = [&] {
            return s.count(QStringLiteral("Einstellungen"), QStringLiteral("Kategorie='AG'")) == 300 &&
                   s.count(QStringLiteral("Einstellungen"), QStringLiteral("Kategorie='AG' AND Name='Chor'")) == 0;
        };
        pruefen(sp);
    }

    // A whole school's exchange file read into the school after its cards and a
    // setting of its own were lost and its pupils' addresses changed.
    void austausch(PupilsDB &s)
    {
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("Schule.kvdat"));
        int tag = 1;
        for (const char *name : {"Albers", "Brandt", "Celik", "Dahl"}) {
            const int id = s.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("3a"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, tag++)},
                                    {QStringLiteral("Ort"), QStringLiteral("Bonn")}});
            // Brandt's card is far larger than the room left.
            wp::Document doc;
            wp::Builder(doc).field(QStringLiteral("Note_DE@zeugnis"),
                                   qstrcmp(name, "Brandt") == 0 ? QString(200000, QLatin1Char('x')) : QStringLiteral("2"))
                .paragraph();
            s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, "
                                       "Formulartyp, Zeugnisdaten, Ausstellungsdatum, MLock, MDruck) VALUES (:P, :N, "
                                       "'Kim', '3a', '2024/2025', 1, 'KVZ', :D, :A, 0, 1)"),
                        {{QStringLiteral("P"), id},
                         {QStringLiteral("N"), QString::fromLatin1(name)},
                         {QStringLiteral("D"), wp::save(doc)},
                         {QStringLiteral("A"), QDate(2025, 1, 31)}});
        }
        s.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('TEST', 'Neu', 'x')"));
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Gruppe, Pos) VALUES ('DE','Deutsch','PF',1)"));
        {
            TDatenaustauschExport ex(s.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = ex.Teile.Schuldaten = true;
            QVERIFY(ex.WriteExchangeFile(pfad, QStringLiteral("k")));
        }
        s.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));
        s.db().exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = 'TEST'"));
        s.db().exec(QStringLiteral("UPDATE Schueler SET Ort = 'Alt'"));

        Speicherung sp;
        sp.db = &s.db();
        sp.tabellen = {QStringLiteral("Schueler"), QStringLiteral("Zeugnisse"), QStringLiteral("Einstellungen"),
                       QStringLiteral("Faecher")};
        sp.volleTabelle = QStringLiteral("Zeugnisse");
        sp.freieSeiten = 40;
        sp.bedingung = QStringLiteral("NEW.Name = 'Brandt'");
        sp.speichern = [&] {
            const auto datei = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
            if (!datei)
                return Ergebnis{false, QStringLiteral("Datei nicht geöffnet")};
            TDatenaustauschImport im(s.db(), *datei);
            im.Optionen.Schuelerdaten = im.Optionen.Zeugnisse = im.Optionen.Schuldaten = true;
            im.Optionen.SchuelerModus = 1; // known pupils take the file's data
            const bool ok = im.Einlesen(pfad);
            return Ergebnis{ok && im.Uebernommen() > 0, im.Zusammenfassung() + u'\n' + im.Protokoll.join(u'\n')};
        };
        sp.angekommen = [&] {
            return s.count(QStringLiteral("Zeugnisse")) == 4 &&
                   s.count(QStringLiteral("Schueler"), QStringLiteral("Ort = 'Bonn'")) == 4 &&
                   s.count(QStringLiteral("Einstellungen"), QStringLiteral("Kategorie = 'TEST'")) == 1;
        };
        pruefen(sp);
    }

    // The grade table saves a grade on every card of the class; Celik's subject
    // name is far larger than the room left.
    void zensurentabelle(PupilsDB &s)
    {
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gSchule->bundesland = QStringLiteral("NI");
        gProg->ReadOnly = false;
        UserSettings.Zensurentabelle = QStringLiteral("DE,MA,F-WPF1");
        UserSettings.ZTBVorzensur = false;
        UserSettings.IndexSchueler.clear();
        DatabaseSettings.ZTBEinzelfachSpeichern = false; // the whole table, without asking
        QList<int> karten;
        for (const auto &[name, vorname] : {std::pair{"Albers", "Anna"}, std::pair{"Brandt", "Ben"},
                                            std::pair{"Celik", "Cem"}, std::pair{"Dahl", "Dora"}}) {
            const int id = s.pupil(QString::fromLatin1(name), QString::fromLatin1(vorname), QStringLiteral("7a"));
            wp::Document doc;
            wp::Builder b(doc);
            for (const char *feld : {"Name@schueler", "Note_DE@zeugnis", "Note_MA@zeugnis", "Fach_WPF1@zeugnis"})
                b.field(QLatin1String(feld), QString()).paragraph();
            karten << int(s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, "
                               "Zeugnisdaten, Klasse, Name, Vorname) VALUES (:P, '2024/2025', 1, 'KVZ', 'Test.kvz', "
                               ":D, '7a', :N, :V)"),
                {{QStringLiteral("P"), id},
                 {QStringLiteral("D"), wp::save(doc)},
                 {QStringLiteral("N"), QString::fromLatin1(name)},
                 {QStringLiteral("V"), QString::fromLatin1(vorname)}}));
        }
        TfrmZensurentabelle w(s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
        ui::StringGridModel *m = w.Grid()->grid();
        const int de = TZensurentabelle::ErsteSchluesselSpalte;
        const int fach = de + 2;
        const QString lang(200000, QLatin1Char('x'));
        const TZensurentabelle &t = w.Tabelle();
        QCOMPARE(t.Zeugnisanzahl(), 4);
        for (int k = 0; k < 4; ++k) {
            const int row = t.ZeileVonZeugnis(k);
            QVERIFY(m->setData(m->cellIndex(row, de), QStringLiteral("2")));
            if (m->cell(row, TZensurentabelle::NameSpalte).startsWith(QLatin1String("Celik")))
                QVERIFY(m->setData(m->cellIndex(row, fach), lang));
        }
        const auto feld = [&](int zid, const QString &name) {
            wp::Document doc;
            wp::load(doc, s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                                  {{QStringLiteral("Z"), zid}})
                              .toByteArray());
            return wp::fieldText(doc, name).value_or(QString());
        };

        Speicherung sp;
        sp.db = &s.db();
        sp.tabellen = {QStringLiteral("Zeugnisse")};
        sp.volleTabelle = QStringLiteral("Zeugnisse");
        sp.freieSeiten = 20;
        sp.bedingung = QStringLiteral("NEW.Name = 'Celik'");
        sp.speichern = [&] {
            w.btSaveClick();
            QStringList texte;
            for (const Shown &meldung : presenter().shown(Shown::Message))
                texte << meldung.instruction + u'\n' + meldung.content;
            return Ergebnis{!w.DataChanged(), texte.join(u'\n')};
        };
        sp.angekommen = [&] {
            return std::all_of(karten.cbegin(), karten.cend(),
                               [&](int zid) { return feld(zid, QStringLiteral("Note_DE@zeugnis")) == QStringLiteral("2"); }) &&
                   feld(karten.at(2), QStringLiteral("Fach_WPF1@zeugnis")) == lang;
        };
        pruefen(sp);
    }

    void importtabelle()
    {
        QTemporaryDir dir;
        const auto datei = [&](const QString &name, int von, int bis) {
            QByteArray text = "Name;Vorname;Geburtsdatum;Klasse\n";
            for (int i = von; i < bis; ++i)
                text += QStringLiteral("Schüler%1;Vorname%1;01.02.2012;5a\n").arg(i).toUtf8();
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
                qFatal("test file not written");
            return f.fileName();
        };
        std::unique_ptr<TImportStaging> staging = NeueSchuelerImportStaging();
        QVERIFY(staging->Oeffnen());
        TSchuelerLeser leser(*staging);
        QVERIFY(leser.Lesen(datei(QStringLiteral("erste.csv"), 0, 10)).Ok);
        const QString zweite = datei(QStringLiteral("zweite.csv"), 10, 400);
        Speicherung sp;
        sp.db = &staging->DB();
        sp.tabellen = {staging->Tabelle()};
        sp.volleTabelle = staging->Tabelle();
        sp.speichern = [&] {
            const TLeseErgebnis r = leser.Lesen(zweite);
            return Ergebnis{r.Ok && r.Gelesen == 390, r.Titel + QLatin1Char('\n') + r.Meldung};
        };
        sp.angekommen = [&] { return staging->Anzahl() == 400; };
        pruefen(sp);
    }

private slots:
    // Before any school file is opened: the engine opens them through it.
    void initTestCase() { IoFault::install(); }
    void init() { presenter().clear(); }

    void speichererBeiStoerung_data()
    {
        const QStringList faelle{QStringLiteral("Zeugnisdatei"), QStringLiteral("Einstellungen"),
                                 QStringLiteral("Faecherliste"), QStringLiteral("Faechervorgabe"),
                                 QStringLiteral("Auswahldaten"), QStringLiteral("Austausch"),
                                 QStringLiteral("Zensurentabelle")};
        addEngineRows(faelle);
        // The staging table is a private SQLite file of the run, whatever engine the school has.
        QTest::newRow("Importtabelle sqlite") << QStringLiteral("sqlite") << QStringLiteral("Importtabelle");
        QTest::newRow("Importtabelle E/A-Fehler sqlite") << QStringLiteral("sqlite") << QStringLiteral("Importtabelle");
        for (const char *engine : {"sqlite", "postgres"}) {
            if (qstrcmp(engine, "postgres") == 0 && !PgTestServer::available() && !PgTestServer::requiredByCi())
                continue;
            for (const QString &f : faelle)
                QTest::newRow(qPrintable(f + QStringLiteral(" E/A-Fehler ") + QLatin1String(engine)))
                    << QString::fromLatin1(engine) << f;
        }
        if (PgTestServer::available() || PgTestServer::requiredByCi())
            for (const QString &f : faelle)
                QTest::newRow(qPrintable(f + QStringLiteral(" getrennt postgres"))) << QStringLiteral("postgres") << f;
    }
    void speichererBeiStoerung()
    {
        QFETCH(QString, fall);
        if (fall == QLatin1String("Importtabelle")) {
            SchoolDatabase school;
            importtabelle();
            return;
        }
        KV_PUPILS_DB(s);
        if (fall == QLatin1String("Zeugnisdatei"))
            zeugnisdatei(s);
        else if (fall == QLatin1String("Einstellungen"))
            einstellungen(s);
        else if (fall == QLatin1String("Faecherliste"))
            faecherliste(s);
        else if (fall == QLatin1String("Faechervorgabe"))
            faechervorgabe(s);
        else if (fall == QLatin1String("Auswahldaten"))
            auswahldaten(s);
        else if (fall == QLatin1String("Austausch"))
            austausch(s);
        else if (fall == QLatin1String("Zensurentabelle"))
            zensurentabelle(s);
        else
            QFAIL(qPrintable(fall));
    }

    // Every saver whose steps may fail one by one inside its change (a
    // savepoint per step) is a row above, or named here with the reason its
    // own text shows.
    void jederSpeichererIstErfasst()
    {
        const QString quelle = qEnvironmentVariable("KV_SOURCE_DIR");
        QDirIterator it(quelle + QStringLiteral("/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList offen, gefunden;
        while (it.hasNext()) {
            const QString pfad = it.next();
            const QString relativ = pfad.mid(quelle.size() + 5);
            if (relativ.startsWith(QLatin1String("platform/")))
                continue;
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // A step opens a savepoint inside its caller's change as well.
            const QString text = QString::fromUtf8(f.readAll());
            if (!text.contains(QLatin1String("db::Savepoint")) && !text.contains(QLatin1String("db::Step")))
                continue;
            gefunden << relativ;
            const bool ausgenommen = std::any_of(ausnahmen().cbegin(), ausnahmen().cend(),
                                                 [&](const Ausnahme &a) { return relativ == QLatin1String(a.datei); });
            if (!zeilenDateien().contains(relativ) && !ausgenommen)
                offen << relativ;
        }
        QVERIFY2(gefunden.size() >= 5, qPrintable(gefunden.join(u' ')));
        QVERIFY2(offen.isEmpty(), qPrintable(QStringLiteral("savers without a row: ") + offen.join(u' ')));
        for (const Ausnahme &a : ausnahmen()) {
            QFile beleg(quelle + QStringLiteral("/src/") + QLatin1String(a.datei));
            QVERIFY2(beleg.open(QIODevice::ReadOnly), a.datei);
            QVERIFY2(QString::fromUtf8(beleg.readAll()).contains(a.belegText),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(a.datei), QLatin1String(a.grund))));
        }
        for (const QString &d : zeilenDateien())
            QVERIFY2(QFile::exists(quelle + QStringLiteral("/src/") + d), qPrintable(d));
    }
};

KV_TEST_MAIN(TestDatentraegerVoll)
#include "tst_datentraegervoll.moc"
