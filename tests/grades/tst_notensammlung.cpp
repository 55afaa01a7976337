// The grade collection: the repository's lookup and write rules, the subject
// rename, and a subject teacher's session in the window, driven by keys.

#include "core/ZLProg.h"
#include "platform/db/Schema.h"
#include "core/fZLDBServerLoginDaten.h"
#include "grades/ZLNotensammlung.h"
#include "grades/fFachUmbenennen.h"
#include "grades/fNotensammlung.h"
#include "grades/fNotensammlungEintragAlleText.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Editor.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLTextbau.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <optional>

using namespace kvtest;

namespace {
struct Schule {
    PupilsDB s;
    int anna, ben, cem;
    explicit Schule(SchoolDatabase::Where where) : s(where)
    {
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        s.db().exec(QStringLiteral("DELETE FROM Faecher"));
        fach(QStringLiteral("DE"), QStringLiteral("Deutsch"), QStringLiteral("HF"), true, false, QStringLiteral("E,A,,G"));
        fach(QStringLiteral("EN"), QStringLiteral("Englisch"), QStringLiteral("FS"), true, false, QString());
        fach(QStringLiteral("SV"), QStringLiteral("Sozialverhalten"), QStringLiteral("TX"), false, true, QString());
        anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                       {{QStringLiteral("Geschlecht"), QStringLiteral("W")}});
        ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                      {{QStringLiteral("Geschlecht"), QStringLiteral("M")}});
        cem = s.pupil(QStringLiteral("Weg"), QStringLiteral("Cem"), QStringLiteral("<AB>"));
    }
    int fach(const QString &kz, const QString &bez, const QString &gruppe, bool note, bool text, const QString &kurse)
    {
        static int pos = 0;
        return int(s.db().insert(
            QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Gruppe, MNotenfeld, MTextfeld, Kursbezeichnungen, "
                           "Aktiv, POS) VALUES (:N, :B, :G, :MN, :MT, :K, :A, :P)"),
            {{QStringLiteral("N"), kz},
             {QStringLiteral("B"), bez},
             {QStringLiteral("G"), gruppe},
             {QStringLiteral("MN"), note},
             {QStringLiteral("MT"), text},
             {QStringLiteral("K"), kurse},
             {QStringLiteral("A"), true},
             {QStringLiteral("P"), ++pos}}));
    }
    QVariant wert(int sid, const QString &kz, const char *spalte)
    {
        return s.value(QStringLiteral("SELECT %1 FROM Notensammlung WHERE SchuelerID=:S AND FachKZ=:K AND SJ=2024 AND HJ=1")
                           .arg(QLatin1String(spalte)),
                       {{QStringLiteral("S"), sid}, {QStringLiteral("K"), kz}});
    }
    // Anna's English (grade 2) is renamed EN -> ENG at the machine buero; English's row.
    int englischUmbenannt(db::Connection &buero)
    {
        TNotensammlungWerte w;
        w.Note = QStringLiteral("2");
        TNotensammlungRepository(s.db()).write(anna, 2024, 1, QStringLiteral("EN"), w);
        if (TNotensammlungRepository(buero).renameFach(QStringLiteral("EN"), QStringLiteral("ENG")) != 1)
            qFatal("English not renamed");
        return s.value(QStringLiteral("SELECT ID FROM Faecher WHERE Name = 'ENG'")).toInt();
    }
    QString text(int sid, const QString &kz)
    {
        const QVariant v = wert(sid, kz, "Text");
        return v.isNull() ? QStringLiteral("<NULL>") : QString::fromUtf8(v.toByteArray());
    }
};

SchoolDatabase::Where where()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

void waehle(QComboBox *cb, const QString &text)
{
    const int i = cb->findText(text, Qt::MatchStartsWith);
    QVERIFY2(i >= 0, qPrintable(text));
    cb->setCurrentIndex(i);
    Q_EMIT cb->activated(i);
}

template <typename T> T *kind(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("missing %s", name);
    return c;
}
// The titles of the messages shown.
QStringList meldungen()
{
    QStringList l;
    for (const Shown &m : presenter().shown(Shown::Message))
        l << m.instruction;
    return l;
}
} // namespace

class TestNotensammlung : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
    }

    // Appending compares whole pieces: a word, phrase or sentence the text
    // already ends with (a file read twice) is not added again; part of a word is.
    void textAnfuegen_data()
    {
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("neu");
        QTest::addColumn<QString>("ergebnis");
        QTest::newRow("empty field") << "" << "liest gern." << "liest gern.";
        QTest::newRow("word ending the text") << "Lesen: sehr gut" << "gut" << "Lesen: sehr gut";
        QTest::newRow("single word read again") << "Lesen gut" << "gut" << "Lesen gut";
        QTest::newRow("phrase appended before") << "Er liest sehr gut" << "sehr gut" << "Er liest sehr gut";
        QTest::newRow("phrase inside a word") << "Er liest sehrsehr gut" << "sehr gut" << "Er liest sehrsehr gut sehr gut";
        QTest::newRow("suffix of a word") << "Lesen: Hut" << "ut" << "Lesen: Hut ut";
        QTest::newRow("the whole text again") << "Lesen: gut" << " Lesen: gut " << "Lesen: gut";
        QTest::newRow("sentence appended before") << "Vorher. Anna liest gern." << "Anna liest gern."
                                                  << "Vorher. Anna liest gern.";
        QTest::newRow("nothing to add") << "Lesen" << "  " << "Lesen";
    }
    void textAnfuegen()
    {
        QFETCH(QString, alt);
        QFETCH(QString, neu);
        QFETCH(QString, ergebnis);
        QCOMPARE(TextAnfuegen(alt, neu), ergebnis);
        QCOMPARE(TextSchonAngefuegt(alt, neu), ergebnis == alt);
    }

    void repository_data() { addEngineRows(); }
    void repository()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        TNotensammlungRepository repo(f.s.db());
        // One row per key, the code in any letter case, held by the engine itself: a
        // second row of the key is refused whoever writes it.
        for (const char *kz : {"de", "DE"}) {
            try {
                f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024, 1, :K, :N)"),
                              {{QStringLiteral("S"), f.anna}, {QStringLiteral("K"), QLatin1String(kz)}, {QStringLiteral("N"), QLatin1String(kz)}});
                QCOMPARE(kz, "de");
            } catch (const db::Error &e) {
                QCOMPARE(kz, "DE");
                QCOMPARE(e.code(), db::ErrorCode::DuplicateKey);
            }
        }
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung")), 1);
        const auto erste = repo.find(f.anna, 2024, 1, QStringLiteral("De"));
        QVERIFY(erste);
        QCOMPARE(erste->Note, QStringLiteral("de"));
        QVERIFY(!repo.find(f.anna, 2024, 2, QStringLiteral("DE")));

        // A grade always brings its number; a letter text of any script survives.
        TNotensammlungWerte w;
        w.Note = QStringLiteral("2-");
        w.Text = QStringLiteral("Gy\u0151z\u0151 und \u0141ukasz lesen \u201Egern\u201D.");
        int id = 0;
        QCOMPARE(repo.write(f.anna, 2024, 1, QStringLiteral("DE"), w, &id), TNotensammlungRepository::Ergebnis::Aktualisiert);
        QCOMPARE(id, erste->ID);
        auto z = repo.loadById(id);
        QCOMPARE(z->Note_I, 0);
        QCOMPARE(z->Text, *w.Text);
        w.Note = QStringLiteral("3");
        w.Text.reset();
        repo.write(f.anna, 2024, 1, QStringLiteral("DE"), w);
        z = repo.loadById(id);
        QCOMPARE(z->Note_I, 3);
        QVERIFY(!z->Text.isEmpty()); // unset values stay

        // A new row gets the engine's new ID and an empty text stays a text; clearing it later writes NULL.
        TNotensammlungWerte neu;
        neu.Note = QStringLiteral("1");
        neu.Text = QString();
        QCOMPARE(repo.write(f.ben, 2024, 1, QStringLiteral("MA"), neu, &id), TNotensammlungRepository::Ergebnis::Eingefuegt);
        QCOMPARE(f.s.value(QStringLiteral("SELECT MAX(ID) FROM Notensammlung")).toInt(), id);
        QCOMPARE(f.text(f.ben, QStringLiteral("MA")), QString());
        TNotensammlungWerte leer;
        leer.Text = QString();
        QVERIFY(repo.update(id, leer));
        QCOMPARE(f.text(f.ben, QStringLiteral("MA")), QStringLiteral("<NULL>"));
        QVERIFY(!repo.update(987654, leer));
    }

    // A row that holds nearly the values of a write still gets what differs: a number
    // where the row has none, a grade's missing number, another time of the day.
    void schreibenBeiKleinemUnterschied_data()
    {
        addEngineRows({QStringLiteral("Art statt NULL"), QStringLiteral("Notenzahl fehlt"),
                       QStringLiteral("andere Uhrzeit"), QStringLiteral("Text statt NULL")});
    }
    void schreibenBeiKleinemUnterschied()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Schule f(where());
        const QDateTime morgens(QDate(2024, 11, 4), QTime(0, 0)), mittags(QDate(2024, 11, 4), QTime(12, 30));
        f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, Art, Text, Datum)"
                                     " VALUES (:S, 2024, 1, 'DE', '2', :NI, :Art, :T, :D)"),
                      {{QStringLiteral("S"), f.anna},
                       {QStringLiteral("NI"), fall.startsWith(u'N') ? QVariant(QMetaType(QMetaType::Int)) : QVariant(2)},
                       {QStringLiteral("Art"), fall.startsWith(u'A') ? QVariant(QMetaType(QMetaType::Int)) : QVariant(0)},
                       {QStringLiteral("T"), fall.startsWith(u'T') ? QVariant(QMetaType(QMetaType::QByteArray))
                                                                   : QVariant(QByteArray("gut"))},
                       {QStringLiteral("D"), morgens}});
        TNotensammlungWerte w;
        w.Note = QStringLiteral("2");
        w.Art = 0;
        w.Text = QStringLiteral("gut");
        w.Datum = fall.startsWith(u'a') ? mittags : morgens;
        TNotensammlungRepository(f.s.db()).write(f.anna, 2024, 1, QStringLiteral("de"), w);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung")), 1);
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Note_I").toInt(), 2);
        QVERIFY(!f.wert(f.anna, QStringLiteral("DE"), "Note_I").isNull());
        QVERIFY(!f.wert(f.anna, QStringLiteral("DE"), "Art").isNull());
        QCOMPARE(f.text(f.anna, QStringLiteral("DE")), QStringLiteral("gut"));
        QCOMPARE(TNotensammlungRepository(f.s.db()).find(f.anna, 2024, 1, QStringLiteral("DE"))->Datum, *w.Datum);
    }

    void umbenennen_data() { addEngineRows(); }
    void umbenennen()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        db::Connection &c = f.s.db();
        auto zeile = [&](int sid, int sj, const QString &kz) {
            TNotensammlungWerte w;
            w.Note = QStringLiteral("2");
            TNotensammlungRepository(c).write(sid, sj, 1, kz, w);
        };
        zeile(f.anna, 2023, QStringLiteral("EN"));
        zeile(f.anna, 2024, QStringLiteral("en"));
        zeile(f.ben, 2024, QStringLiteral("DE"));
        zeile(f.ben, 2024, QStringLiteral("XY")); // gathered under a code no subject has

        TfrmFachUmbenennen d(c);
        d.Vorbereiten(QString());
        auto *fach = kind<QComboBox>(&d, "cbFeldname");
        auto *neu = kind<QLineEdit>(&d, "eData");
        auto *aus = kind<QPushButton>(&d, "btExecute");
        QCOMPARE(fach->itemText(0), QString());
        QCOMPARE(fach->itemText(1), QStringLiteral("DE = Deutsch [HF]"));
        QVERIFY(!aus->isEnabled());

        // A code another subject has is refused; nothing changes.
        waehle(fach, QStringLiteral("EN"));
        neu->setText(QStringLiteral("de"));
        QVERIFY(aus->isEnabled());
        presenter().answerButton(1);
        QCOMPARE(d.btExecuteClick(), -1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fach nicht umbenannt"));
        // So is one that would give a pupil two entries of one subject.
        fach->setCurrentIndex(fach->findText(QStringLiteral("DE"), Qt::MatchStartsWith));
        neu->setText(QStringLiteral("XY"));
        presenter().answerButton(1);
        QCOMPARE(d.btExecuteClick(), -1);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ='XY'")), 1);

        // A failure in the second step leaves the first undone.
        if (c.engine() == db::Engine::PostgreSQL) {
            c.exec(QStringLiteral("CREATE FUNCTION kv_nein() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'nein'; END $$ LANGUAGE plpgsql"));
            c.exec(QStringLiteral("CREATE TRIGGER kv_nein BEFORE UPDATE ON Faecher FOR EACH ROW EXECUTE FUNCTION kv_nein()"));
        } else {
            c.exec(QStringLiteral("CREATE TRIGGER kv_nein BEFORE UPDATE ON Faecher BEGIN SELECT RAISE(ABORT, 'nein'); END"));
        }
        waehle(fach, QStringLiteral("EN"));
        neu->setText(QStringLiteral("E1"));
        presenter().answerButton(1);
        QCOMPARE(d.btExecuteClick(), -1);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung"), QStringLiteral("UPPER(FachKZ)='EN'")), 2);
        QCOMPARE(f.s.count(QStringLiteral("Faecher"), QStringLiteral("Name='EN'")), 1);
        c.exec(QStringLiteral("DROP TRIGGER kv_nein") + (c.engine() == db::Engine::PostgreSQL ? QStringLiteral(" ON Faecher") : QString()));

        // Every year's rows of the code, in any letter case, and the subject; the list follows.
        waehle(fach, QStringLiteral("EN"));
        neu->setText(QStringLiteral("E1"));
        presenter().answerButton(1);
        QCOMPARE(d.btExecuteClick(), 2);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fach umbenannt"));
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ='E1'")), 2);
        QCOMPARE(f.s.count(QStringLiteral("Faecher"), QStringLiteral("Name='E1'")), 1);
        QVERIFY(fach->currentText().startsWith(QLatin1String("E1 = Englisch")));
        // A trailing blank does not make a new code.
        fach->setCurrentIndex(fach->findText(QStringLiteral("DE"), Qt::MatchStartsWith));
        neu->setText(QStringLiteral("e1 "));
        presenter().answerButton(1);
        QCOMPARE(d.btExecuteClick(), -1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fach nicht umbenannt"));
        QCOMPARE(f.s.count(QStringLiteral("Faecher"), QStringLiteral("Name='DE'")), 1);

        // Read-only: refused before anything is asked.
        gProg->ReadOnly = true;
        neu->setText(QStringLiteral("E2"));
        QCOMPARE(d.btExecuteClick(), -1);
        QCOMPARE(f.s.count(QStringLiteral("Faecher"), QStringLiteral("Name='E2'")), 0);
        QVERIFY(presenter().problems().isEmpty());
    }

    // A code is one code however it is spaced: renamed to "DEU " (a blank typed), the
    // subject and its entries hold "DEU", and a grade the grid or an import writes under
    // "DEU" or " deu", here or at another machine, goes into the entry that is there,
    // which the subject's own lookup shows; the key refuses a second one.
    void codeOhneLeerzeichen_data() { addEngineRows(); }
    void codeOhneLeerzeichen()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        db::Connection &a = f.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const auto note = [](const char *n) {
            TNotensammlungWerte w;
            w.Note = QLatin1String(n);
            return w;
        };
        TNotensammlungRepository(a).write(f.anna, 2024, 1, QStringLiteral("DE"), note("2"));
        TNotensammlungRepository(a).write(f.ben, 2024, 1, QStringLiteral("de"), note("3"));

        TfrmFachUmbenennen d(a);
        d.Vorbereiten(QString());
        waehle(kind<QComboBox>(&d, "cbFeldname"), QStringLiteral("DE"));
        kind<QLineEdit>(&d, "eData")->setText(QStringLiteral("DEU "));
        presenter().answerButton(1);
        QCOMPARE(d.btExecuteClick(), 2);
        QVERIFY2(presenter().last().content.contains(QStringLiteral("2 Einträge der Notensammlung stehen jetzt unter <b>DEU</b>")),
                 qPrintable(presenter().last().content));
        QCOMPARE(f.s.count(QStringLiteral("Faecher"), QStringLiteral("Name='DEU'")), 1);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ='DEU'")), 2);

        // The grid here, an import at the other machine: the entries that are there.
        QCOMPARE(TNotensammlungRepository(a).write(f.anna, 2024, 1, QStringLiteral("DEU"), note("1")),
                 TNotensammlungRepository::Ergebnis::Aktualisiert);
        QCOMPARE(TNotensammlungRepository(*b).write(f.ben, 2024, 1, QStringLiteral(" deu"), note("4")),
                 TNotensammlungRepository::Ergebnis::Aktualisiert);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung")), 2);
        const std::optional<TNotensammlungZeile> anna = TNotensammlungRepository(a).find(f.anna, 2024, 1, QStringLiteral("DEU"));
        QVERIFY(anna);
        QCOMPARE(anna->Note, QStringLiteral("1"));
        QCOMPARE(TNotensammlungRepository(a).find(f.ben, 2024, 1, QStringLiteral("DEU "))->Note, QStringLiteral("4"));
        try {
            b->exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ) VALUES (:S, 2024, 1, 'deu ')"),
                    {{QStringLiteral("S"), f.anna}});
            QFAIL("a second entry of one subject was stored");
        } catch (const db::Error &e) {
            QCOMPARE(e.code(), db::ErrorCode::DuplicateKey);
        }

    }

    // Letter case beyond ASCII folds alike on both engines: "Kü", "KÜ" and "kü " are one
    // subject's one entry through the grid's writer here and an import at the other
    // machine, the key refuses a second one, and the rename takes every spelling along
    // and sees a spelling of a code another subject has.
    void codeJedeSchrift_data() { addEngineRows(); }
    void codeJedeSchrift()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        db::Connection &a = f.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        f.fach(QStringLiteral("Kü"), QStringLiteral("Kunst"), QStringLiteral("NF"), true, false, QString());
        using E = TNotensammlungRepository::Ergebnis;
        TNotensammlungWerte zwei;
        zwei.Note = QStringLiteral("2");
        QCOMPARE(TNotensammlungRepository(a).write(f.anna, 2024, 1, QStringLiteral("Kü"), zwei), E::Eingefuegt);
        TNotenEingang e;
        e.Note = QStringLiteral("3");
        QCOMPARE(TNotensammlungRepository(*b).merge(f.anna, 2024, 1, QStringLiteral("KÜ"), e, false), E::Aktualisiert);
        e.Note = QStringLiteral("4");
        QCOMPARE(TNotensammlungRepository(a).merge(f.ben, 2024, 1, QStringLiteral("kü "), e, false), E::Eingefuegt);
        TNotensammlungRepository leser(*b);
        leser.vorlesen(f.ben, 2024, 1);
        e.Note = QStringLiteral("5");
        QCOMPARE(leser.merge(f.ben, 2024, 1, QStringLiteral("KÜ"), e, false), E::Aktualisiert);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung")), 2);
        QCOMPARE(TNotensammlungRepository(a).find(f.anna, 2024, 1, QStringLiteral(" kÜ"))->Note, QStringLiteral("3"));
        QCOMPARE(TNotensammlungRepository(a).rowsOf(f.ben, 2024, 1, QStringLiteral("KÜ")).size(), 1);
        try {
            b->exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ) VALUES (:S, 2024, 1, 'KÜ ')"),
                    {{QStringLiteral("S"), f.ben}});
            QFAIL("a second entry of one subject was stored");
        } catch (const db::Error &x) {
            QCOMPARE(x.code(), db::ErrorCode::DuplicateKey);
        }

        QString fehler;
        QVERIFY(!TNotensammlungRepository(a).renameFach(QStringLiteral("EN"), QStringLiteral("kÜ"), &fehler));
        QVERIFY2(fehler.contains(QStringLiteral("bereits ein anderes Fach")), qPrintable(fehler));
        QCOMPARE(TNotensammlungRepository(*b).renameFach(QStringLiteral("Kü"), QStringLiteral("KUN")), 2);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ='KUN'")), 2);
        QCOMPARE(f.s.count(QStringLiteral("Faecher"), QStringLiteral("Name='KUN'")), 1);
    }

    // An import writes an entry it read in one statement only while the entry still holds
    // what it read: a grade another machine saved since stays; one that holds is written.
    void mergeWieGelesen_data()
    {
        addEngineRows({QStringLiteral("unveraendert"), QStringLiteral("anderswoGeaendert")});
    }
    void mergeWieGelesen()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Schule f(where());
        TNotensammlungWerte zwei;
        zwei.Note = QStringLiteral("2");
        TNotensammlungRepository(f.s.db()).write(f.anna, 2024, 1, QStringLiteral("DE"), zwei);
        TNotensammlungRepository repo(f.s.db());
        repo.vorlesen(f.anna, 2024, 1);
        const bool anderswo = fall == QLatin1String("anderswoGeaendert");
        if (anderswo) {
            std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(f.s.db());
            QCOMPARE(b->exec(QStringLiteral("UPDATE Notensammlung SET Note = '4' WHERE SchuelerID = :S"),
                             {{QStringLiteral("S"), f.anna}}),
                     1);
        }
        TNotenEingang e;
        e.Note = QStringLiteral("1");
        QCOMPARE(repo.mergeWieGelesen(f.anna, 2024, 1, QStringLiteral("DE"), e, false), !anderswo);
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Note").toString(), anderswo ? QStringLiteral("4") : QStringLiteral("1"));
    }

    // The office renames English while a teacher's window is open on it: her next grade
    // goes under the new code beside the renamed ones, and her window says so.
    void umbenanntWaehrendOffen_data() { addEngineRows(); }
    void umbenanntWaehrendOffen()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        TNotensammlungWerte zwei;
        zwei.Note = QStringLiteral("2");
        TNotensammlungRepository(f.s.db()).write(f.anna, 2024, 1, QStringLiteral("EN"), zwei);
        TfrmNotensammlung w(f.s.db());
        w.Vorbereiten();
        w.show();
        auto *lehrer = kind<QLineEdit>(&w, "eLehrer");
        QTest::keyClick(lehrer, Qt::Key_Return);
        waehle(kind<QComboBox>(&w, "cbAuswahlKlasse"), QStringLiteral("3a"));
        waehle(kind<QComboBox>(&w, "cbFachauswahl"), QStringLiteral("EN"));
        std::unique_ptr<db::Connection> buero = zweiterArbeitsplatz(f.s.db());
        QCOMPARE(TNotensammlungRepository(*buero).renameFach(QStringLiteral("EN"), QStringLiteral("ENG")), 1);
        w.SelectRow(2);
        QCOMPARE(w.SID(), f.ben);
        auto *note = kind<QLineEdit>(&w, "eNote");
        QTest::keyClicks(note, QStringLiteral("3"));
        QTest::keyClick(note, Qt::Key_Return);
        QCOMPARE(f.wert(f.ben, QStringLiteral("ENG"), "Note").toString(), QStringLiteral("3"));
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung"), QStringLiteral("UPPER(FachKZ)='EN'")), 0);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fach umbenannt"));
        QVERIFY2(presenter().last().content.contains(QStringLiteral("<b>EN</b>")) &&
                     presenter().last().content.contains(QStringLiteral("<b>ENG</b>")),
                 qPrintable(presenter().last().content));
        w.hide();
    }

    // The teacher's window chose English before the office renamed it at the other
    // machine, and writes a new grade after: the write holds the subject's row the window
    // chose and takes its code then, so the grade goes under the new code, not under the
    // old one that no subject has any more.
    void umbenanntNachDerPruefung_data() { addEngineRows(); }
    void umbenanntNachDerPruefung()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        db::Connection &a = f.s.db();
        TNotensammlungRepository fenster(a);
        fenster.setFach(f.englischUmbenannt(*zweiterArbeitsplatz(a)));
        TNotensammlungWerte w;
        w.Note = QStringLiteral("3");
        int id = -1;
        QCOMPARE(fenster.anlegen(f.ben, 2024, 1, QStringLiteral("EN"), w, &id),
                 TNotensammlungRepository::Ergebnis::Eingefuegt);
        QCOMPARE(fenster.loadById(id)->FachKZ, QStringLiteral("ENG"));
        QCOMPARE(f.wert(f.ben, QStringLiteral("ENG"), "Note").toString(), QStringLiteral("3"));
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung"), QStringLiteral("UPPER(FachKZ)='EN'")), 0);
    }

    // A machine that did not know of a rename wrote grades under the old code after it:
    // the subject's next rename takes them along where the pupil's half-year has no entry
    // of the subject, and its message says how many stood under which code and names the
    // one it leaves (Anna has an entry of the subject already).
    void naechsteUmbenennungZaehlt_data() { addEngineRows(); }
    void naechsteUmbenennungZaehlt()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        db::Connection &a = f.s.db();
        f.englischUmbenannt(a);
        std::unique_ptr<db::Connection> lehrerin = zweiterArbeitsplatz(a);
        TNotensammlungWerte w;
        w.Note = QStringLiteral("3");
        TNotensammlungRepository(*lehrerin).write(f.ben, 2024, 1, QStringLiteral("EN"), w);
        w.Note = QStringLiteral("4");
        TNotensammlungRepository(*lehrerin).write(f.anna, 2024, 1, QStringLiteral("en"), w);

        TfrmFachUmbenennen d(a);
        d.Vorbereiten(QString());
        waehle(kind<QComboBox>(&d, "cbFeldname"), QStringLiteral("ENG"));
        kind<QLineEdit>(&d, "eData")->setText(QStringLiteral("E1"));
        presenter().answerButton(1);
        QCOMPARE(d.btExecuteClick(), 1);
        const QString text = presenter().last().content;
        QVERIFY2(text.contains(QStringLiteral("1 Eintrag der Notensammlung steht jetzt unter <b>E1</b>")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Unter dem früheren Kürzel <b>EN</b> standen 2 Einträge")) &&
                     text.contains(QStringLiteral("1 davon steht jetzt unter <b>E1</b>")) &&
                     text.contains(QStringLiteral("Albers, Anna, 2024/2025 1. Halbjahr (Note 4)")),
                 qPrintable(text));
        QCOMPARE(f.wert(f.anna, QStringLiteral("E1"), "Note").toString(), QStringLiteral("2"));
        QCOMPARE(f.wert(f.ben, QStringLiteral("E1"), "Note").toString(), QStringLiteral("3"));
        QCOMPARE(f.wert(f.anna, QStringLiteral("en"), "Note").toString(), QStringLiteral("4"));
        // A rename with nothing written under an earlier code says nothing of it.
        waehle(kind<QComboBox>(&d, "cbFeldname"), QStringLiteral("DE"));
        kind<QLineEdit>(&d, "eData")->setText(QStringLiteral("DEU"));
        presenter().answerButton(1);
        QCOMPARE(d.btExecuteClick(), 0);
        QVERIFY2(!presenter().last().content.contains(QStringLiteral("früheren")), qPrintable(presenter().last().content));
    }

    // The step to the key meets another machine adding a second entry of one key: the
    // server holds the table's writers off before the duplicates are read, so an entry
    // committed while the step waits is moved like the others; one held longer leaves
    // the school opened without the step, said in one sentence, and the next opening
    // runs it.
    void schluesselSchrittWartetAufAnderen_data()
    {
        QTest::addColumn<int>("halten");
        QTest::newRow("kurz postgres") << 800;
        QTest::newRow("lang postgres") << 4500;
    }
    void schluesselSchrittWartetAufAnderen()
    {
        KV_REQUIRE_PG();
        QFETCH(int, halten);
        SchoolDatabase school(SchoolDatabase::Where::Server);
        QVERIFY(school.isOpen());
        school.close();
        qint64 anna = 0;
        {
            auto c = db::Connection::openServer(DBConnection.Login());
            c->exec(QStringLiteral("DROP INDEX Notensammlung_ixEintrag"));
            anna = c->insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('Albers', 'Anna', '3a')"), {});
            c->exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024, 1, 'DE', '2')"),
                    {{QStringLiteral("S"), anna}});
            db::writeStamp(*c, QStringLiteral("Notensammlung"), 7, 5);
        }
        const db::ServerLogin login = DBConnection.Login();
        std::optional<AndererHaeltOffen> anderer;
        anderer.emplace([login] { return db::Connection::openServer(login); },
                        [anna](db::Connection &b) {
                            b.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) "
                                                  "VALUES (:S, 2024, 1, 'de ', '4')"),
                                   {{QStringLiteral("S"), anna}});
                        },
                        std::chrono::milliseconds(halten));
        presenter().clear();
        QVERIFY(school.reopen());
        QCOMPARE(anderer->fehler(), QString());
        anderer.reset();
        const auto codes = [&] {
            QStringList l;
            for (db::Rows q = school.db().query(QStringLiteral("SELECT FachKZ FROM Notensammlung ORDER BY ID")); q.next();)
                l << q.value(0).toString();
            return l;
        };
        if (halten < 3000) {
            QCOMPARE(meldungen(), QStringList{QStringLiteral("Doppelte Eintr\u00E4ge in der Notensammlung")});
            QCOMPARE(codes(), (QStringList{QStringLiteral("DE"), QStringLiteral("de (2)")}));
            QCOMPARE(db::readStamp(school.db(), QStringLiteral("Notensammlung")).minor, 7);
            return;
        }
        QCOMPARE(meldungen(), QStringList{QStringLiteral("Notensammlung nicht gepr\u00FCft")});
        QVERIFY2(presenter().last().content.contains(QStringLiteral("an einem anderen Arbeitsplatz")),
                 qPrintable(presenter().last().content));
        QCOMPARE(codes(), (QStringList{QStringLiteral("DE"), QStringLiteral("de ")}));
        QCOMPARE(db::readStamp(school.db(), QStringLiteral("Notensammlung")).minor, 5);
        school.close();
        presenter().clear();
        QVERIFY(school.reopen());
        QCOMPARE(meldungen(), QStringList{QStringLiteral("Doppelte Eintr\u00E4ge in der Notensammlung")});
        QCOMPARE(codes(), (QStringList{QStringLiteral("DE"), QStringLiteral("de (2)")}));
        QCOMPARE(db::readStamp(school.db(), QStringLiteral("Notensammlung")).minor, 7);
    }

    void sitzung_data() { addEngineRows(); }
    void sitzung()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        QVERIFY(gTextbausteine);
        gTextbausteine->Setup();
        TfrmNotensammlung w(f.s.db());
        w.Vorbereiten();
        w.show();
        auto *lehrer = kind<QLineEdit>(&w, "eLehrer");
        QTest::keyClicks(lehrer, QStringLiteral("M\u00DC"));
        QTest::keyClick(lehrer, Qt::Key_Return);
        QCOMPARE(kind<QStackedWidget>(&w, "pgc")->currentWidget()->objectName(), QStringLiteral("tbsEingabe"));

        auto *klassen = kind<QComboBox>(&w, "cbAuswahlKlasse");
        QCOMPARE(klassen->itemText(0), QStringLiteral("<M>"));
        QCOMPARE(klassen->currentText(), QStringLiteral("<Alle>"));
        QCOMPARE(klassen->findText(QStringLiteral("<AB>")), -1);
        waehle(klassen, QStringLiteral("3a"));
        QCOMPARE(kind<QLabel>(&w, "lbAnzahl")->text(), QStringLiteral("2 Sch\u00FCler"));

        // A grade subject with courses: E, A, G offered; Enter stores and moves on.
        auto *faecher = kind<QComboBox>(&w, "cbFachauswahl");
        QCOMPARE(faecher->itemText(0), QStringLiteral("<Fach ausw\u00E4hlen>"));
        QCOMPARE(faecher->itemText(faecher->count() - 1), QStringLiteral("<F\u00E4cherliste bearbeiten>"));
        QVERIFY(!kind<QWidget>(&w, "pnNoten")->isVisible());
        waehle(faecher, QStringLiteral("DE"));
        auto *kurs = kind<QComboBox>(&w, "eKurs");
        QCOMPARE(kurs->count(), 3);
        QCOMPARE(kurs->itemText(2), QStringLiteral("G"));
        QVERIFY(!kind<QComboBox>(&w, "eFachName")->isVisible());
        auto *note = kind<QLineEdit>(&w, "eNote");
        QCOMPARE(w.SID(), f.anna);
        QCOMPARE(w.NID(), -1);
        QTest::keyClicks(note, QStringLiteral("2-"));
        QVERIFY(w.MDataChanged());
        QTest::keyClick(note, Qt::Key_Return);
        QCOMPARE(w.SID(), f.ben);
        QTest::keyClicks(note, QStringLiteral("3"));
        QTest::keyClick(note, Qt::Key_Return);
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Note").toString(), QStringLiteral("2-"));
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Note_I").toInt(), 0);
        QCOMPARE(f.wert(f.ben, QStringLiteral("DE"), "Note_I").toInt(), 3);
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Lehrer").toString(), QStringLiteral("M\u00DC"));
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Wertung").toInt(), -1);
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Art").toInt(), 0);
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Block").toInt(), 0);
        QCOMPARE(f.text(f.anna, QStringLiteral("DE")), QString());
        auto *liste = kind<ui::StringGrid>(&w, "sgSchueler");
        QCOMPARE(liste->grid()->cell(1, 6), QStringLiteral("2-"));

        // A failed store keeps the values and the changed state; nothing moves on.
        w.SelectRow(1);
        QCOMPARE(note->text(), QStringLiteral("2-"));
        f.s.db().exec(QStringLiteral("ALTER TABLE Notensammlung RENAME TO NSWeg"));
        note->selectAll();
        QTest::keyClicks(note, QStringLiteral("1"));
        QTest::keyClick(note, Qt::Key_Return);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fehler beim Speichern"));
        QVERIFY(w.MDataChanged());
        QCOMPARE(note->text(), QStringLiteral("1"));
        QCOMPARE(w.SID(), f.anna);
        f.s.db().exec(QStringLiteral("ALTER TABLE NSWeg RENAME TO Notensammlung"));
        QTest::keyClick(note, Qt::Key_Return);
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Note_I").toInt(), 1);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung")), 2);

        // A foreign-language subject offers the subject-name box.
        waehle(faecher, QStringLiteral("EN"));
        QVERIFY(kind<QComboBox>(&w, "eFachName")->isVisible());

        // A text subject: "vn#" names the pupil, an unknown word before "#" only goes;
        // closing stores what was typed.
        waehle(faecher, QStringLiteral("SV"));
        QVERIFY(!note->isVisible());
        auto *text = kind<wp::Editor>(&w, "eText");
        QVERIFY(text->isVisible());
        w.SelectRow(1);
        QCOMPARE(w.SID(), f.anna);
        QTest::keyClicks(text, QStringLiteral("vn#liest xyz#gern."));
        QCOMPARE(text->toPlainText(), QStringLiteral("Anna Albers liest gern."));
        QTest::keyClicks(text, QStringLiteral(" \"Ja\""));
        QCOMPARE(text->toPlainText(), QStringLiteral("Anna Albers liest gern. \u201EJa\u201D"));
        // The box shows the text at 110 %, wrapped at its own width (no paper).
        QVERIFY(!text->pageView());
        QCOMPARE(text->zoomPercent(), 110);
        const auto zeile = [text] { return text->document()->begin().layout()->lineAt(0).height(); };
        const qreal bei110 = zeile();
        text->setZoom(100);
        QVERIFY2(bei110 > zeile() * 1.05, qPrintable(QStringLiteral("%1 / %2").arg(bei110).arg(zeile())));
        text->setZoom(110);
        QCOMPARE(text->document()->pageSize().width(), qreal(text->viewport()->width()));
        QVERIFY(text->document()->begin().layout()->lineCount() >= 1);
        if (qEnvironmentVariableIsSet("KV_SHOTS"))
            w.grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/notensammlung.png"));
        QVERIFY(w.Schliessen());
        QCOMPARE(f.text(f.anna, QStringLiteral("SV")), QStringLiteral("Anna Albers liest gern. \u201EJa\u201D"));
        QCOMPARE(f.wert(f.anna, QStringLiteral("SV"), "Note_I").toInt(), 0);
        QVERIFY(presenter().problems().isEmpty());
    }

    void einTextFuerAlle_data() { addEngineRows(); }
    void einTextFuerAlle()
    {
        KV_ENGINE_ROW();
        Schule f(where());
        gTextbausteine->Setup();
        TNotensammlungWerte alt;
        alt.Note = QStringLiteral("2");
        alt.Text = QStringLiteral("Arbeitet gut.");
        TNotensammlungRepository(f.s.db()).write(f.anna, 2024, 1, QStringLiteral("DE"), alt);
        using M = TfrmNotensammlungEintragAlleText::Modus;
        TfrmNotensammlungEintragAlleText w(f.s.db());
        w.Vorbereiten(QStringLiteral("de"), QStringLiteral("3a"), 0);
        QCOMPARE(w.AnzahlAusgewaehlt(), 0);
        QVERIFY(!kind<QPushButton>(&w, "btExecute")->isEnabled());
        w.AlleAnkreuzen(true);
        QCOMPARE(kind<QLabel>(&w, "lbAnzahl")->text(), QStringLiteral("Auswahl: 2 Sch\u00FCler"));
        auto *text = kind<QPlainTextEdit>(&w, "eText");

        // Appending fills the variables per pupil; a pupil without a row gets one,
        // its text led by the same blank.
        text->setPlainText(QStringLiteral("  <Er/Sie> liest viel.\r\n  "));
        auto erg = w.btExecuteClick();
        QCOMPARE(erg.Geschrieben, 2);
        QCOMPARE(f.text(f.anna, QStringLiteral("DE")), QStringLiteral("Arbeitet gut. Sie liest viel."));
        QCOMPARE(f.text(f.ben, QStringLiteral("de")), QStringLiteral(" Er liest viel."));
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Note").toString(), QStringLiteral("2"));
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung")), 2);

        w.SetModus(M::Vor);
        text->setPlainText(QStringLiteral("Neu.\r\nZeile"));
        w.btExecuteClick();
        QCOMPARE(f.text(f.anna, QStringLiteral("DE")), QStringLiteral("Neu.\nZeile Arbeitet gut. Sie liest viel."));

        // Replacing asks first; with an empty text the texts go, the grade stays.
        w.SetModus(M::Ersetzen);
        text->clear();
        presenter().answerButton(2);
        QCOMPARE(w.btExecuteClick().Geschrieben, 0);
        QCOMPARE(f.text(f.ben, QStringLiteral("de")), QStringLiteral("Neu.\nZeile  Er liest viel."));
        presenter().answerButton(1);
        QCOMPARE(w.btExecuteClick().Geschrieben, 2);
        QCOMPARE(f.text(f.anna, QStringLiteral("DE")), QStringLiteral("<NULL>"));
        QCOMPARE(f.wert(f.anna, QStringLiteral("DE"), "Note_I").toInt(), 2);
        // Pupils without a row of the subject get one with no text.
        TfrmNotensammlungEintragAlleText ku(f.s.db());
        ku.Vorbereiten(QStringLiteral("KU"), QStringLiteral("3a"), 0);
        ku.AlleAnkreuzen(true);
        ku.SetModus(M::Ersetzen);
        presenter().answerButton(1);
        QCOMPARE(ku.btExecuteClick().Geschrieben, 2);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung")), 4);
        QCOMPARE(f.text(f.ben, QStringLiteral("KU")), QString());

        // Escape stops after the pupil in work.
        w.SetModus(M::Nach);
        text->setPlainText(QStringLiteral("Gut."));
        QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        erg = w.btExecuteClick();
        QVERIFY(erg.Abgebrochen);
        QCOMPARE(erg.Geschrieben, 1);
        QCOMPARE(f.text(f.ben, QStringLiteral("de")), QStringLiteral("<NULL>"));
        QVERIFY(presenter().problems().isEmpty());
    }

    void schreibgeschuetzt()
    {
        Schule f(SchoolDatabase::Where::Local);
        gProg->ReadOnly = true;
        TfrmNotensammlung w(f.s.db());
        QVERIFY(!w.execute());
        QCOMPARE(presenter().messageCount(), 1);
        QVERIFY(presenter().shown(Shown::Dialog).isEmpty());
    }
};

KV_TEST_MAIN(TestNotensammlung)
#include "tst_notensammlung.moc"
