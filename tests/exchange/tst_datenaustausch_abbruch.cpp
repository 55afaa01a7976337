// A read of the data-exchange file stopped, failing or meeting damage: stopped midway, files of
// another kind, damaged or empty parts and settings, a change lost to a second machine, a full
// disk, a damaged table, and old part copies left behind.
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

class TestDatenaustauschAbbruch : public AustauschTest {
    Q_OBJECT

private Q_SLOTS:
    // A read stopped by the user, in its first part or in a later one after the
    // first was done: nothing of the file stays, and the summary says so.
    void abbruch_data() { addEngineRows({QStringLiteral("2"), QStringLiteral("6")}); }
    void abbruch()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("a.kvdat"));
        QVERIFY(klasseMitNoten(pfad, {"Albers", "Brandt", "Celik", "Dahl"},
                               [](PupilsDB &a, int id) { note(a, id, "DE", "2"); }));
        PupilsDB b(where());
        halbjahr();
        b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("4b"), geb(2015, 3, 1));
        const QString klasse = QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='Albers'");
        auto einlesen = [&](qint64 stopp, bool *abgebrochen) {
            auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
            TDatenaustauschImport im(b.db(), *f);
            im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = true;
            im.Optionen.SchuelerModus = 1;
            TZLFortschritt::TestAbbruchNach(stopp);
            const bool ok = im.Einlesen(pfad);
            *abgebrochen = im.Abgebrochen();
            return ok ? QString() : im.Zusammenfassung();
        };
        bool abgebrochen = false;
        QCOMPARE(einlesen(fall.toInt(), &abgebrochen), ZLAbgebrochenText());
        QVERIFY(abgebrochen);
        QCOMPARE(b.count(QStringLiteral("Schueler")), 1);
        QCOMPARE(b.value(klasse).toString(), QStringLiteral("4b"));
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), 0);
        QVERIFY(!warteFensterOffen());

        QCOMPARE(einlesen(-1, &abgebrochen), QString());
        QVERIFY(!abgebrochen);
        QCOMPARE(b.count(QStringLiteral("Schueler")), 4);
        QCOMPARE(b.value(klasse).toString(), QStringLiteral("3a"));
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), 4);
    }

    // Damaged and foreign files: a clear refusal, nothing changed.
    void fremdeDateien_data() { addEngineRows(); }
    void fremdeDateien()
    {
        KV_PUPILS_DB(b);
        QTemporaryDir dir;
        const QString gut = dir.filePath(QStringLiteral("gut.kvdat"));
        {
            TAustauschDateiNeu neu(gut, QStringLiteral("k"));
            neu.DB().exec(AustauschTabelle(QStringLiteral("Einstellungen"))->CreateSQL());
            QVERIFY(neu.Fertigstellen());
        }
        QFile quelle(gut);
        QVERIFY(quelle.open(QIODevice::ReadOnly));
        const QByteArray bytes = quelle.readAll();
        auto schreibe = [&](const char *name, const QByteArray &inhalt) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
            f.write(inhalt);
            return f.fileName();
        };
        for (const QString &p :
             {schreibe("kurz.kvdat", bytes.left(100)), schreibe("text.kvdat", "Hallo Welt\n"),
              schreibe("leer.kvdat", QByteArray())}) {
            bool abgelehnt = false;
            try {
                auto f = AustauschDateiOeffnen(p, QStringLiteral("k"));
                // An empty file opens as an empty database: it offers nothing.
                TDatenaustauschImport im(b.db(), *f);
                im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = im.Optionen.Schuldaten = true;
                im.Einlesen(p);
                QCOMPARE(im.Uebernommen(), 0);
            } catch (const db::Error &e) {
                abgelehnt = true;
                QVERIFY(!e.engineText().isEmpty());
            }
            QVERIFY2(abgelehnt || QFileInfo(p).size() == 0, qPrintable(p));
        }

        // Views and triggers would run on reading: such a file is refused.
        const QString falle = dir.filePath(QStringLiteral("falle.kvdat"));
        {
            auto c = db::Connection::openPlainFile(falle);
            c->exec(QStringLiteral("CREATE TABLE Schueler (Name TEXT)"));
            c->exec(QStringLiteral("CREATE VIEW Zeugnisse AS SELECT * FROM Schueler"));
        }
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(falle, QString()));

        // A file of another program: tables without the expected columns give skipped rows, no crash.
        const QString fremd = dir.filePath(QStringLiteral("fremd.kvdat"));
        {
            auto c = db::Connection::openPlainFile(fremd);
            c->exec(QStringLiteral("CREATE TABLE Schueler (X TEXT)"));
            c->exec(QStringLiteral("INSERT INTO Schueler (X) VALUES ('a')"));
            c->exec(QStringLiteral("CREATE TABLE Notensammlung (FachKZ TEXT)"));
            c->exec(QStringLiteral("INSERT INTO Notensammlung (FachKZ) VALUES ('DE')"));
        }
        auto f = AustauschDateiOeffnen(fremd, QString());
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = true;
        im.Optionen.NotenFilter = QStringLiteral("2024-1 DE");
        im.Einlesen(fremd);
        QCOMPARE(b.count(QStringLiteral("Schueler")), 0);
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), 0);
        QVERIFY(im.Uebersprungen() >= 1);
    }

    // A file whose settings cannot be read to their end (a few changed bytes, the
    // password still fitting) replaces nothing, and the import says it failed.
    void beschaedigteEinstellungen_data() { addEngineRows(); }
    void beschaedigteEinstellungen()
    {
        KV_PUPILS_DB(b);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("d.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QStringLiteral("k"));
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Faecher")})
                neu.DB().exec(AustauschTabelle(t)->CreateSQL());
            db::Transaction tx(neu.DB());
            for (int i = 0; i < 413; ++i)
                AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                        {{QStringLiteral("Kategorie"), QStringLiteral("SCHULE")},
                                         {QStringLiteral("Name"), QStringLiteral("E%1").arg(i)},
                                         {QStringLiteral("VS"), QString(200, QLatin1Char('s'))}});
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Faecher")),
                                    {{QStringLiteral("Name"), QStringLiteral("DE")}});
            tx.commit();
            QVERIFY(neu.Fertigstellen());
        }
        QFile datei(pfad);
        QVERIFY(datei.open(QIODevice::ReadWrite));
        QVERIFY(datei.size() > 80 * 1024);
        datei.seek(datei.size() / 2);
        datei.write("\x01\x02\x03\x04");
        datei.close();
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'Schulname', 'Alt')"));
        b.db().exec(QStringLiteral("INSERT INTO Faecher (Name) VALUES ('ALT')"));
        const QString alle = QStringLiteral("SELECT COUNT(*) FROM Einstellungen");
        const int vorher = zahl(b.db(), alle);

        // Opening checks the file's tables through to their ends, so the damage refuses it there.
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(pfad, QStringLiteral("k")));
        // Past that check, the import itself replaces nothing from a read that breaks off.
        auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}}, true);
        // The damage lies inside the table: its read starts well and breaks off.
        int gelesen = 0;
        try {
            db::Cursor z = f->stream(QStringLiteral("SELECT Name FROM Einstellungen"));
            while (z.next())
                ++gelesen;
        } catch (const db::Error &) {
        }
        QVERIFY2(gelesen > 0 && gelesen < 413, qPrintable(QString::number(gelesen)));
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuldaten = true;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(zahl(b.db(), alle), vorher);
        QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='Schulname'")).toString(),
                 QStringLiteral("Alt"));
        QCOMPARE(b.value(QStringLiteral("SELECT Name FROM Faecher")).toString(), QStringLiteral("ALT"));
        QCOMPARE(b.count(QStringLiteral("Faecher")), 1);
        QVERIFY(im.Zusammenfassung().startsWith(QStringLiteral("Datenaustauschdatei nur teilweise eingelesen.")));
        QVERIFY2(im.Zusammenfassung().contains(
                     QStringLiteral("Nicht eingelesen:\nFehler beim Import der Schuldaten und Einstellungen")),
                 qPrintable(im.Zusammenfassung()));
    }

    // A file whose settings or subjects hold no rows replaces nothing of them:
    // the school keeps its own, the log says why, the summary names the part.
    void leereTeile_data() { addEngineRows({QStringLiteral("einstellungen"), QStringLiteral("faecher")}); }
    void leereTeile()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const bool leereEinstellungen = fall == QLatin1String("einstellungen");
        PupilsDB b(where());
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("l.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QStringLiteral("k"));
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Faecher")})
                neu.DB().exec(AustauschTabelle(t)->CreateSQL());
            // The file's own info row is no setting of the school.
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                    {{QStringLiteral("Kategorie"), QStringLiteral("DATEI")},
                                     {QStringLiteral("Name"), QStringLiteral("Dateiinfo")}});
            if (!leereEinstellungen)
                AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                        {{QStringLiteral("Kategorie"), QStringLiteral("SCHULE")},
                                         {QStringLiteral("Name"), QStringLiteral("Schulname")},
                                         {QStringLiteral("VS"), QStringLiteral("Neue Schule")}});
            else
                AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Faecher")),
                                        {{QStringLiteral("Name"), QStringLiteral("DE")}});
            QVERIFY(neu.Fertigstellen());
        }
        for (int i = 0; i < 5; ++i)
            b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('TEST', :N, 'x')"),
                        {{QStringLiteral("N"), QStringLiteral("E%1").arg(i)}});
        b.db().exec(QStringLiteral("INSERT INTO Faecher (Name) VALUES ('ALT')"));
        b.db().exec(QStringLiteral("INSERT INTO Faecher (Name) VALUES ('MA')"));

        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuldaten = true;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(b.count(QStringLiteral("Einstellungen"), QStringLiteral("Kategorie='TEST'")), 5);
        QCOMPARE(b.count(QStringLiteral("Einstellungen"), QStringLiteral("Name='Dateiinfo'")), 0);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        if (leereEinstellungen) {
            // The subjects the file carries still arrive.
            QCOMPARE(b.value(QStringLiteral("SELECT Name FROM Faecher")).toString(), QStringLiteral("DE"));
            QVERIFY2(log.contains(QStringLiteral("Die Datei enthält keine Einstellungen")), qPrintable(log));
        } else {
            QCOMPARE(b.count(QStringLiteral("Faecher")), 2);
            QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='Schulname'")).toString(),
                     QStringLiteral("Neue Schule"));
            QVERIFY2(log.contains(QStringLiteral("Die Datei enthält keine Fächer")), qPrintable(log));
        }
        QVERIFY2(im.Zusammenfassung().startsWith(QStringLiteral("Datenaustauschdatei nur teilweise eingelesen.")) &&
                     im.Zusammenfassung().contains(QStringLiteral("nichts ersetzt")),
                 qPrintable(im.Zusammenfassung()));
    }

    // When the read's change as a whole cannot be kept (the engine refuses the
    // commit), nothing stays, templates included, and no count or message says
    // otherwise.
    void verloreneAenderung_data() { addEngineRows(); }
    void verloreneAenderung()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("v.kvdat"));
        QVERIFY(dreiMitNoten(pfad));
        {
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}});
            f->exec(AustauschTabelle(QStringLiteral("Formulare"))->CreateSQL());
            AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Formulare")),
                                    {{QStringLiteral("Kategorie"), QStringLiteral("Eigene Zeugnisformulare")},
                                     {QStringLiteral("Name"), QStringLiteral("neu.kvz")},
                                     {QStringLiteral("Formular"), QByteArray("x")}});
        }
        PupilsDB b(where());
        halbjahr();
        b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("4b"), geb(2015, 3, 1));
        commitScheitertNach(b.db(), QStringLiteral("Notensammlung"));

        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
        im.FFormularOrdner = dir.filePath(QStringLiteral("Eigene Zeugnisformulare"));
        im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = im.Optionen.Formulare = true;
        im.Optionen.SchuelerModus = 1;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(im.Zusammenfassung(), ZLNichtGespeichertText());
        QCOMPARE(im.Uebernommen(), 0);
        QCOMPARE(im.Uebersprungen(), 0);
        QCOMPARE(b.count(QStringLiteral("Schueler")), 1);
        QCOMPARE(b.value(QStringLiteral("SELECT Klasse FROM Schueler")).toString(), QStringLiteral("4b"));
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), 0);
        QVERIFY(!QFile::exists(im.FFormularOrdner + QStringLiteral("/neu.kvz")));
        QVERIFY(enthaelt(im.Protokoll, QStringLiteral("es wurden keine Daten übernommen")));
    }

    // The settings part as schools write it: the repeats of category and name a
    // real school has come in as the sender had them (a selection-list entry typed
    // twice, with the same label or another; names that differ in letter case;
    // rows without a name); a part where one setting would hold two values is
    // refused before its first row, also when its rows pose as list entries.
    void einstellungenWiederholt_data()
    {
        addEngineRows({QStringLiteral("auswahllisteDoppelt"), QStringLiteral("auswahllisteAndereBezeichnung"),
                       QStringLiteral("grossKlein"), QStringLiteral("leereNamen"),
                       QStringLiteral("einstellungZweiWerte"), QStringLiteral("einstellungGleicherWert"),
                       QStringLiteral("listeMitEinstellung"), QStringLiteral("getarnteEinstellung")});
    }
    void einstellungenWiederholt()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        struct Zeile {
            const char *kategorie;
            const char *name; // nullptr: NULL
            const char *vs;
            QVariant pos, typ, vi;
        };
        const QVariant ohne;
        const struct {
            const char *fall;
            const char *refusal; // the key the log names; nullptr: read
            QList<Zeile> zeilen;
        } faelle[] = {
            // the list window's rows (type 0) and the default lists' (no type)
            {"auswahllisteDoppelt", nullptr,
             {{"KONFESSION", "ev", "evangelisch", 1, 0, ohne},
              {"KONFESSION", "rk", "r\u00F6misch-katholisch", 2, 0, ohne},
              {"KONFESSION", "ev", "evangelisch", 3, 0, ohne}}},
            {"auswahllisteAndereBezeichnung", nullptr,
             {{"FS", "E", "Englisch", 0, ohne, ohne}, {"FS", "E", "English", 1, ohne, ohne}}},
            {"grossKlein", nullptr,
             {{"SCHULE", "Schulname", "A", ohne, 0, ohne}, {"SCHULE", "SCHULNAME", "B", ohne, 0, ohne},
              {"SCHULE", "schulname ", "C", ohne, 0, ohne}}},
            {"leereNamen", nullptr,
             {{"SCHULE", "", "x", ohne, 0, ohne}, {"SCHULE", "", "y", ohne, 0, ohne},
              {"SCHULE", nullptr, "z", ohne, 0, ohne}}},
            {"einstellungZweiWerte", "SCHULE, E5", {{"SCHULE", "E5", "a", ohne, 0, ohne}, {"SCHULE", "E5", "b", ohne, 0, ohne}}},
            {"einstellungGleicherWert", "SCHULE, E5",
             {{"SCHULE", "E5", "a", ohne, 0, ohne}, {"SCHULE", "E5", "a", ohne, 0, ohne}}},
            // a list that holds a setting besides its entries is no list
            {"listeMitEinstellung", "NKZ, 1",
             {{"NKZ", "1", "sehr gut", 1, 0, ohne}, {"NKZ", "1", "sehr gut", 2, 0, ohne}, {"NKZ", "Version", "", ohne, 1, 3}}},
            // a number setting with a place in a list is still a setting
            {"getarnteEinstellung", "ZEUGNIS, Jahr",
             {{"ZEUGNIS", "Jahr", "", 1, 1, 2024}, {"ZEUGNIS", "Jahr", "", 2, 1, 2025}}},
        };
        const auto *f = std::find_if(std::begin(faelle), std::end(faelle), [&](const auto &x) { return fall == QLatin1String(x.fall); });
        QVERIFY(f != std::end(faelle));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvdat"));
        const auto text = [](const char *t) { return t ? QString::fromUtf8(t) : QString(); };
        {
            auto datei = db::Connection::openPlainFile(pfad);
            const TAustauschTabelle &t = *AustauschTabelle(QStringLiteral("Einstellungen"));
            datei->exec(t.CreateSQL());
            for (const Zeile &z : f->zeilen)
                // As the exporter writes a row: an empty number or mark in its column's form.
                AustauschZeileEinfuegen(*datei, t,
                                        {{QStringLiteral("Kategorie"), text(z.kategorie)},
                                         {QStringLiteral("Name"), z.name ? QVariant(text(z.name)) : QVariant()},
                                         {QStringLiteral("VS"), text(z.vs).isEmpty() ? QVariant() : QVariant(text(z.vs))},
                                         {QStringLiteral("POS"), z.pos.isNull() ? QVariant(QMetaType(QMetaType::Int)) : z.pos},
                                         {QStringLiteral("Typ"), z.typ.isNull() ? QVariant(QMetaType(QMetaType::Int)) : z.typ},
                                         {QStringLiteral("VI"), z.vi.isNull() ? QVariant(QMetaType(QMetaType::Int)) : z.vi},
                                         {QStringLiteral("VB"), QVariant(QMetaType(QMetaType::Bool))},
                                         {QStringLiteral("VF"), QVariant(QMetaType(QMetaType::Double))},
                                         {QStringLiteral("VD"), QVariant(QMetaType(QMetaType::QDate))},
                                         {QStringLiteral("VTXT"), QVariant(QMetaType(QMetaType::QString))},
                                         {QStringLiteral("Aktiv"), z.pos.isNull() ? QVariant(QMetaType(QMetaType::Bool)) : QVariant(true)}});
        }
        PupilsDB b(where());
        halbjahr();
        // The receiving school holds some of the keys already.
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('SCHULE', 'E5', 0, 'hier')"));
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('SCHULE', 'Schulname', 0, 'hier')"));
        const auto stand = [&] {
            QStringList s;
            for (db::Rows q = b.db().query(QStringLiteral("SELECT ID, Kategorie, Name, VS, POS, VI FROM Einstellungen ORDER BY ID"));
                 q.next();)
                for (int i = 0; i < q.columnCount(); ++i)
                    s << q.value(i).toString();
            return s;
        };
        const QStringList vorher = stand();
        auto datei = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Schuldaten = true;
        const bool gelesen = im.Einlesen(pfad);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        if (f->refusal) {
            QVERIFY2(!gelesen, qPrintable(log));
            QCOMPARE(stand(), vorher);
            QVERIFY2(log.contains(QStringLiteral("Der Teil \u201EEinstellungen\u201C der Datei wird nicht eingelesen: Dieselben "
                                                 "Angaben (Kategorie und Name) stehen ") +
                                  QString::number(f->zeilen.size() - (fall == QLatin1String("listeMitEinstellung") ? 1 : 0)) +
                                  QStringLiteral("-mal darin: ") + QString::fromUtf8(f->refusal)),
                     qPrintable(log));
            return;
        }
        QVERIFY2(gelesen, qPrintable(log));
        // Each key as the sender had it: its rows' labels and places, in the file's order.
        QHash<QString, QStringList> erwartet;
        QStringList schluessel;
        for (const Zeile &z : f->zeilen) {
            const QString k = text(z.kategorie) + u'|' + text(z.name);
            if (!erwartet.contains(k))
                schluessel << k;
            erwartet[k] << text(z.vs) + u'@' + QString::number(z.pos.toInt());
        }
        for (const QString &k : std::as_const(schluessel)) {
            QStringList hier;
            for (db::Rows q = b.db().query(QStringLiteral("SELECT VS, COALESCE(POS, 0) FROM Einstellungen WHERE Kategorie=:K "
                                                          "AND COALESCE(Name, '')=COALESCE(:N, '') ORDER BY ID"),
                                           {{QStringLiteral("K"), k.section(u'|', 0, 0)}, {QStringLiteral("N"), k.section(u'|', 1)}});
                 q.next();)
                hier << q.value(0).toString() + u'@' + q.value(1).toString();
            QCOMPARE(hier, erwartet.value(k));
        }
    }

    // A writer that died left its half-written copy and journal beside the target;
    // the next write of that target takes them away. A copy still being written, a
    // file that only looks alike, another target's copy and a link stay.
    void alteTeilkopienWeg()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("Klasse 3a.kvdat"));
        const QDateTime alt = QDateTime::currentDateTime().addSecs(-3600);
        const auto datei = [&](const QString &name, bool veraltet) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();
            if (veraltet)
                QVERIFY(f.setFileTime(alt, QFileDevice::FileModificationTime));
        };
        // A copy carrying the mark of a run that ended goes at once, whatever it was written for.
        const QString tot = kvtest::crashedScratchMark();
        const QStringList weg{QStringLiteral(".Klasse 3a.kvdat.0a1b2c3d.part"),
                              QStringLiteral(".Klasse 3a.kvdat.0a1b2c3d.part-journal"),
                              QStringLiteral(".Klasse 3b.kvdat.") + tot + QStringLiteral("-0a1b2c3d.part"),
                              QStringLiteral(".Klasse 3b.kvdat.") + tot + QStringLiteral("-0a1b2c3d.part-journal")};
        const QStringList bleiben{QStringLiteral(".Klasse 3a.kvdat.99887766.part"),     // being written now
                                  QStringLiteral(".Klasse 3a.kvdat.Entwurf.part"),      // the user's
                                  QStringLiteral(".Klasse 3a.kvdat.0a1b2c3d.part.bak"), // the user's
                                  QStringLiteral(".Klasse 3b.kvdat.0a1b2c3d.part")};    // another target's
        for (const QString &n : weg)
            datei(n, !n.contains(tot));
        // Being written by this run: it stays.
        datei(QStringLiteral(".Klasse 3b.kvdat.") + os::scratchMark() + QStringLiteral("-0a1b2c3d.part"), false);
        for (const QString &n : bleiben)
            datei(n, n != bleiben.first());
        QVERIFY(QFile::link(dir.filePath(bleiben.last()), dir.filePath(QStringLiteral(".Klasse 3a.kvdat.00000000.part"))));
        {
            TAustauschDateiNeu neu(pfad, QString());
            neu.DB().exec(QStringLiteral("CREATE TABLE t (x)"));
            QVERIFY(neu.Fertigstellen());
        }
        QVERIFY(QFile::exists(pfad));
        for (const QString &n : weg)
            QVERIFY2(!QFile::exists(dir.filePath(n)), qPrintable(n));
        for (const QString &n : bleiben)
            QVERIFY2(QFile::exists(dir.filePath(n)), qPrintable(n));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral(".Klasse 3b.kvdat.") + os::scratchMark() +
                                           QStringLiteral("-0a1b2c3d.part"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".Klasse 3a.kvdat.00000000.part"))).isSymLink());
    }

    // The disk fills while a card is written: the engine rolls the whole read back
    // by itself. No later part may start a change of its own behind it; the summary
    // says nothing was kept, and the school holds nothing of the file.
    void datentraegerVoll()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("voll.kvdat"));
        {
            PupilsDB a(SchoolDatabase::Where::Local);
            halbjahr();
            int tag = 1;
            for (const char *name : {"Albers", "Brandt", "Celik", "Dahl"}) {
                const int id = a.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("3a"),
                                       geb(2015, 3, tag++));
                // Brandt's card is far larger than the room left on the disk.
                zeugnis(a, id, QString::fromLatin1(name), QStringLiteral("Kim"),
                        karte(qstrcmp(name, "Brandt") == 0 ? QString(200000, QLatin1Char('x')) : QStringLiteral("2")));
            }
            a.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('TEST', 'Neu', 'x')"));
            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = ex.Teile.Schuldaten = true;
            QVERIFY(ex.WriteExchangeFile(pfad, QStringLiteral("k")));
        }
        PupilsDB b(SchoolDatabase::Where::Local);
        halbjahr();
        const auto stand = [&] {
            QStringList zeilen;
            for (db::Rows q = b.db().query(QStringLiteral("SELECT Kategorie, Name, VS FROM Einstellungen ORDER BY 1, 2, 3"));
                 q.next();)
                zeilen << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
            return zeilen;
        };
        const QStringList einstellungenVorher = stand();
        kvtest::datentraegerVoll(b.db(), 40);

        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuelerdaten = im.Optionen.Zeugnisse = im.Optionen.Schuldaten = true;
        im.Optionen.SchuelerModus = 1;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(im.Zusammenfassung(), ZLNichtGespeichertText());
        QCOMPARE(im.Uebernommen(), 0);
        QVERIFY(enthaelt(im.Protokoll, QStringLiteral("es wurden keine Daten übernommen")));
        b.db().exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        QCOMPARE(b.count(QStringLiteral("Schueler")), 0);
        QCOMPARE(b.count(QStringLiteral("Zeugnisse")), 0);
        QCOMPARE(stand(), einstellungenVorher);
    }

    // A file one of whose tables is damaged (its pages overwritten, the rest
    // intact): the read goes on, the part that failed is named in the log and
    // in the summary, the other parts arrive, nothing escapes as an exception.
    void beschaedigteTabelle_data()
    {
        addEngineRows({QStringLiteral("Formulare"), QStringLiteral("Notensammlung"), QStringLiteral("Einstellungen")});
    }
    void beschaedigteTabelle()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("b.kvdat"));
        QVERIFY(dreiMitNoten(pfad));
        {
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}});
            for (const QString &t : {QStringLiteral("Formulare"), QStringLiteral("Faecher")})
                if (!f->tableExists(t))
                    f->exec(AustauschTabelle(t)->CreateSQL());
            db::Transaction tx(*f);
            for (int i = 0; i < 40; ++i) {
                AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Formulare")),
                                        {{QStringLiteral("Kategorie"), QStringLiteral("Eigene Zeugnisformulare")},
                                         {QStringLiteral("Name"), QStringLiteral("f%1.kvz").arg(i)},
                                         {QStringLiteral("Formular"), QByteArray(3000, 'f')}});
                AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Einstellungen")),
                                        {{QStringLiteral("Kategorie"), QStringLiteral("SCHULE")},
                                         {QStringLiteral("Name"), QStringLiteral("E%1").arg(i)},
                                         {QStringLiteral("VS"), QString(200, QLatin1Char('s'))}});
            }
            AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Faecher")),
                                    {{QStringLiteral("Name"), QStringLiteral("DE")}});
            tx.commit();
        }
        QVERIFY(tabelleZerstoeren(pfad, QStringLiteral("k"), fall));

        PupilsDB b(where());
        halbjahr();
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'E1', 'Alt')"));
        // Past the check at opening, as a damage that check does not see.
        auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}}, true);
        TDatenaustauschImport im(b.db(), *f);
        im.FFormularOrdner = dir.filePath(QStringLiteral("Eigene Zeugnisformulare"));
        im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = im.Optionen.Schuldaten = im.Optionen.Formulare = true;
        bool ok = true;
        try {
            ok = im.Einlesen(pfad);
        } catch (...) {
            QFAIL("an exception left the read");
        }
        QVERIFY(!ok);
        const QHash<QString, QString> teil{
            {QStringLiteral("Formulare"), QStringLiteral("Fehler beim Import der Formularsammlung")},
            {QStringLiteral("Notensammlung"), QStringLiteral("Fehler beim Import der Notensammlung")},
            {QStringLiteral("Einstellungen"), QStringLiteral("Fehler beim Import der Schuldaten und Einstellungen")}};
        QVERIFY2(enthaelt(im.Protokoll, QStringLiteral("* ") + teil.value(fall)),
                 qPrintable(im.Protokoll.join(QLatin1Char('\n'))));
        QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Nicht eingelesen:\n") + teil.value(fall)),
                 qPrintable(im.Zusammenfassung()));
        // The other parts arrive.
        QCOMPARE(b.count(QStringLiteral("Schueler")), 3);
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), fall == QLatin1String("Notensammlung") ? 0 : 3);
        QCOMPARE(QDir(im.FFormularOrdner).entryList(QDir::Files).size(), fall == QLatin1String("Formulare") ? 0 : 40);
        QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='E1'")).toString(),
                 fall == QLatin1String("Einstellungen") ? QStringLiteral("Alt") : QString(200, QLatin1Char('s')));
    }
};

KV_TEST_MAIN(TestDatenaustauschAbbruch)
#include "tst_datenaustausch_abbruch.moc"
