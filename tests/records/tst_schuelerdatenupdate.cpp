/*
 * Tests the window that writes one value into one field for a whole class of pupils, on a local
 * and on a server database. A Fixture builds six pupils who differ in class, mark and lock; run()
 * fills in the window and starts it, and col() reads the result back from the table. The answer to
 * the window's question is handed to the presenter before run(), and the boxes shown are read from
 * it afterwards. run() returns the number of pupils written, or -1 when the run was refused or
 * declined.
 */
#include "PupilsDB.h"
#include "core/ZLFortschritt.h"
#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "records/fSchuelerdatenUpdate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace kvtest;

class TestSchuelerdatenUpdate : public QObject {
    Q_OBJECT
    struct Fixture {
        PupilsDB s;
        // IDs for reading single rows back. Class 5a holds a, b, locked and nullLock, three of
        // whom may be changed; other sits in 6b, and left has the class <AB>.
        int a, b, locked, nullLock, other, left;
        explicit Fixture(SchoolDatabase::Where where) : s(where)
        {
            a = s.pupil(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("5a"),
                        {{QStringLiteral("MLock"), false}, {QStringLiteral("M"), true}});
            b = s.pupil(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("5a"),
                        {{QStringLiteral("MLock"), false}});
            locked = s.pupil(
                QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("5a"),
                {{QStringLiteral("MLock"), true}, {QStringLiteral("Klassenlehrer"), QStringLiteral("Alt")}});
            // MLock is not given here and stays NULL, so a filter in SQL that asks for MLock =
            // false would miss this pupil.
            nullLock = s.pupil(QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("5a"));
            other = s.pupil(QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("6b"),
                            {{QStringLiteral("M"), true}});
            left = s.pupil(QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("<AB>"));
        }
        // The column name goes into the SQL text because a placeholder can stand for a value but
        // not for a name. NULL and empty text both come back as an empty string, so isEmpty()
        // covers either.
        QString col(const QString &column, int id)
        {
            return s
                .value(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Schueler WHERE ID=:I"),
                       {{QStringLiteral("I"), id}})
                .toString();
        }
    };
    // Works on the real child widgets, found by object name; after a rename in the window
    // findChild returns null and the test crashes. The question appears inside Ausfuehren, so its
    // answer must be set before this call.
    static int run(TfrmSchuelerdatenUpdate &w, const QString &klasse, const QString &feld,
                   const QString &value)
    {
        w.setKlasse(klasse);
        w.findChild<QComboBox *>(QStringLiteral("cbFeldname"))->setCurrentText(feld);
        w.findChild<QLineEdit *>(QStringLiteral("eData"))->setText(value);
        return w.Ausfuehren();
    }
private Q_SLOTS:
    // Boxes are read by position, such as at(2), so those of one test must be gone before the next
    // begins.
    void cleanup() { presenter().clear(); }

    void classTeacherForAClass_data() { addEngineRows(); }
    void classTeacherForAClass()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        TfrmSchuelerdatenUpdate w(f.s.db());
        presenter().answerButton(1);
        // 3 is a, b and nullLock. The apostrophe would end a text literal if the value were pasted
        // into the SQL.
        QCOMPARE(run(w, QStringLiteral("5a"), QStringLiteral("Klassenlehrer"), QStringLiteral("O'Neill")), 3);
        const Shown question = presenter().shown(Shown::Message).first();
        QCOMPARE(question.instruction, QStringLiteral("Schülerdaten ändern"));
        QVERIFY(question.content.contains(QStringLiteral("Klasse \"5a\"")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Schülerdaten geändert"));
        QCOMPARE(f.col(QStringLiteral("Klassenlehrer"), f.a), QStringLiteral("O'Neill"));
        QCOMPARE(f.col(QStringLiteral("Klassenlehrer"), f.nullLock),
                 QStringLiteral("O'Neill")); // lock NULL: not locked
        QCOMPARE(f.col(QStringLiteral("Klassenlehrer"), f.locked), QStringLiteral("Alt"));
        QVERIFY(f.col(QStringLiteral("Klassenlehrer"), f.other).isEmpty());
    }

    void markedAllAndCancel_data() { addEngineRows(); }
    void markedAllAndCancel()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        TfrmSchuelerdatenUpdate w(f.s.db());
        presenter().answerButton(1);
        // <M> goes by the mark and across classes: a in 5a and other in 6b make 2.
        QCOMPARE(run(w, QStringLiteral("<M>"), QStringLiteral("Ort"), QStringLiteral("Bonn")), 2);
        QCOMPARE(f.col(QStringLiteral("Ort"), f.other), QStringLiteral("Bonn"));
        QVERIFY(f.col(QStringLiteral("Ort"), f.b).isEmpty());
        presenter().answerButton(1);
        // 4 is a, b, nullLock and other; locked is passed over, and <alle> does not reach left.
        QCOMPARE(run(w, QStringLiteral("<alle>"), QStringLiteral("Gruppe"), QStringLiteral("G1")), 4);
        // The first run left its question at 0 and its result at 1, so index 2 is the second
        // question. It names the class without angle brackets.
        QVERIFY(presenter().shown(Shown::Message).at(2).content.contains(QStringLiteral("Klasse \"alle\"")));
        QVERIFY(f.col(QStringLiteral("Gruppe"), f.left).isEmpty());
        presenter().answerButton(2);
        QCOMPARE(run(w, QStringLiteral("<alle>"), QStringLiteral("Gruppe"), QStringLiteral("G2")), -1);
        QCOMPARE(f.col(QStringLiteral("Gruppe"), f.a), QStringLiteral("G1"));
    }

    // "Abbrechen" in the wait window stops the run after the pupil in hand; the box says how far it came.
    void cancelled_data() { addEngineRows(); }
    void cancelled()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        TfrmSchuelerdatenUpdate w(f.s.db());
        presenter().answerButton(1);
        TZLFortschritt::TestAbbruchNach(1);
        QCOMPARE(run(w, QStringLiteral("5a"), QStringLiteral("Ort"), QStringLiteral("Bonn")), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Schülerdaten geändert"));
        // Class 5a has four pupils, one done and three remaining: the locked pupil counts as not
        // dealt with, although its lock would have kept it unchanged.
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Abgebrochen: 3 weitere Schüler nicht bearbeitet")),
                 qPrintable(presenter().last().content));
        QCOMPARE(f.col(QStringLiteral("Ort"), f.a), QStringLiteral("Bonn"));
        QVERIFY(f.col(QStringLiteral("Ort"), f.b).isEmpty());
    }

    void datesAndLevels_data() { addEngineRows(); }
    void datesAndLevels()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        TfrmSchuelerdatenUpdate w(f.s.db());
        presenter().answerButton(1);
        QCOMPARE(run(w, QStringLiteral("5a"), QStringLiteral("Abgangdatum"), QStringLiteral("31.07.2025")),
                 3);
        QCOMPARE(f.col(QStringLiteral("Abgangdatum"), f.b), QStringLiteral("2025-07-31"));
        // An invalid date is refused before the question; nothing is written.
        QCOMPARE(run(w, QStringLiteral("5a"), QStringLiteral("Abgangdatum"), QStringLiteral("31.02.x")), -1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Ungültiges Datum"));
        QCOMPARE(f.col(QStringLiteral("Abgangdatum"), f.b), QStringLiteral("2025-07-31"));
        // Digits are the shorthand of every date field: a whole date, never 1 January
        // of a "year" they would make.
        LastInputDate = QDate(2024, 9, 2);
        presenter().answerButton(1);
        QCOMPARE(run(w, QStringLiteral("5a"), QStringLiteral("Abgangdatum"), QStringLiteral("31072026")), 3);
        QCOMPARE(f.col(QStringLiteral("Abgangdatum"), f.b), QStringLiteral("2026-07-31"));
        // No answer is set, as the refusal comes ahead of the question. The date from the run
        // before must stay.
        QCOMPARE(run(w, QStringLiteral("5a"), QStringLiteral("Abgangdatum"), QStringLiteral("2027")), -1);
        QCOMPARE(presenter().last().content, QStringLiteral("2027 ist kein gültiges Datum. Es wurde nichts geändert."));
        QCOMPARE(f.col(QStringLiteral("Abgangdatum"), f.b), QStringLiteral("2026-07-31"));
        presenter().answerButton(1);
        // The field offered as Jahrgangsstufe lands in the column Stufe. Unlike a bad date, text
        // that is no number is not refused: it is stored as 0 and the pupil counts as changed.
        QCOMPARE(run(w, QStringLiteral("6b"), QStringLiteral("Jahrgangsstufe"), QStringLiteral("x")), 1);
        QCOMPARE(f.col(QStringLiteral("Stufe"), f.other), QStringLiteral("0"));
    }

    void refusals_data() { addEngineRows(); }
    void refusals()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        TfrmSchuelerdatenUpdate w(f.s.db());
        // The button follows the field and the value. It is enabled before setKlasse() has been
        // called, so Ausfuehren itself has to catch an empty class.
        auto *bt = w.findChild<QPushButton *>(QStringLiteral("btAusfuehren"));
        QVERIFY(!bt->isEnabled());
        w.findChild<QComboBox *>(QStringLiteral("cbFeldname"))->setCurrentText(QStringLiteral("Ort"));
        QVERIFY(!bt->isEnabled()); // empty value
        w.findChild<QLineEdit *>(QStringLiteral("eData"))->setText(QStringLiteral("Köln"));
        QVERIFY(bt->isEnabled());
        // ReadOnly belongs to the global gProg, so it must be put back before the later runs,
        // which have to write.
        gProg->ReadOnly = true;
        QCOMPARE(run(w, QStringLiteral("5a"), QStringLiteral("Ort"), QStringLiteral("Köln")), -1);
        QCOMPARE(presenter().last().content.contains(QStringLiteral("Die Datenbank ist schreibgeschützt")),
                 true);
        gProg->ReadOnly = false;
        QVERIFY(f.col(QStringLiteral("Ort"), f.a).isEmpty());
        // A pupil whose row the database refuses is named; the others are written.
        if (serverRow()) {
            // PostgreSQL wants the trigger body as a function, created first. It must return NEW
            // for the other pupils, as a BEFORE trigger that returns NULL silently skips the row.
            f.s.db().exec(QStringLiteral("CREATE FUNCTION kv_stop() RETURNS trigger AS $$ BEGIN IF NEW.Klasse='5a' AND "
                                         "OLD.Name='D' THEN RAISE EXCEPTION 'nein'; END IF; RETURN NEW; END $$ "
                                         "LANGUAGE plpgsql"));
            f.s.db().exec(QStringLiteral(
                "CREATE TRIGGER stop BEFORE UPDATE OF Ort ON Schueler FOR EACH ROW EXECUTE FUNCTION kv_stop()"));
        } else {
            // SQLite holds condition and body in the trigger itself. ABORT undoes the failing
            // statement but keeps the work of earlier ones.
            f.s.db().exec(QStringLiteral(
                "CREATE TRIGGER stop BEFORE UPDATE OF Ort ON Schueler WHEN NEW.Klasse='5a' AND OLD.Name='D' "
                "BEGIN SELECT RAISE(ABORT, 'nein'); END"));
        }
        presenter().answerButton(1);
        QCOMPARE(run(w, QStringLiteral("5a"), QStringLiteral("Ort"), QStringLiteral("Köln")), 2);
        QCOMPARE(f.col(QStringLiteral("Ort"), f.a), QStringLiteral("Köln"));
        QVERIFY(f.col(QStringLiteral("Ort"), f.nullLock).isEmpty());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Schülerdaten geändert"));
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Nicht geändert: D D (5a)")), qPrintable(presenter().last().content));
        // An empty class is refused; a class without unlocked pupils says so.
        QCOMPARE(run(w, QString(), QStringLiteral("Ort"), QStringLiteral("Köln")), -1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Keine Klasse ausgewählt"));
        presenter().answerButton(1);
        // 0 means that the run found nobody to change, unlike -1 for a refused one.
        QCOMPARE(run(w, QStringLiteral("9z"), QStringLiteral("Ort"), QStringLiteral("Köln")), 0);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Keine Schülerdaten geändert"));
        w.show();
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/update.png"));
    }
};

KV_TEST_MAIN(TestSchuelerdatenUpdate)
#include "tst_schuelerdatenupdate.moc"
