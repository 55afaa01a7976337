/*
 * Runs the copying of a pupil's data into a stored report card against a real database and reads
 * the stored document back to judge it. The fixture creates a pupil, a report card whose fields
 * hold the text "alt", and one absence record. DatenUebernehmen then has to rewrite the document,
 * or return false and leave the stored bytes as they were. A field that still reads "alt" was
 * therefore not touched, while an empty one was overwritten. Two of the tests repeat on each
 * database engine, and refusals() uses the local one.
 */
#include "PupilsDB.h"
#include "core/ZLProg.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/fSchuelerdaten.h"
#include "records/fSchuelerdatenInZeugnis.h"

using namespace kvtest;

class TestDatenZeugnis : public QObject {
    Q_OBJECT
    static QByteArray zeugnis()
    {
        // Each field starts with the value "alt", so a later comparison can tell an untouched
        // field from one that was set to an empty text.
        wp::Document doc;
        wp::Builder b(doc);
        for (const char *f :
             {"Name@schueler", "Geburtsdatum@schueler", "Klasse@zeugnis", "Stufe@zeugnis",
              "Abgangdatum@zeugnis", "Text_Abgangsdatum@zeugnis", "Kurs_FS1@zeugnis", "Kurs_EN@zeugnis",
              "Kurs_DE@zeugnis", "FTG@zeugnis", "FTGUE@zeugnis", "AbschlussGB@zeugnis"})
            b.text(QLatin1String(f) + QStringLiteral(": "))
                .field(QLatin1String(f), QStringLiteral("alt"))
                .paragraph();
        return wp::save(doc, wp::Format::Native);
    }
    static QString field(const wp::Document &doc, const char *name)
    {
        // The fallback keeps a field that is missing from the document apart from one that exists
        // but is empty; both would otherwise compare equal to QString().
        return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
    }
    // The database has to be filled in this order: the report card and the absence both refer to
    // the pupil's ID. The default is the local engine; engine rows pass their own choice.
    struct Fixture {
        PupilsDB s;
        int pid, zid;
        explicit Fixture(SchoolDatabase::Where where = SchoolDatabase::Where::Local) : s(where)
        {
            // No birth date and no leaving date are given here, which is what makes the matching
            // fields come out empty in copiesFields().
            pid = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("7b"),
                          {{QStringLiteral("Stufe"), 7},
                           {QStringLiteral("KursFS1"), QStringLiteral("E")},
                           {QStringLiteral("MLock"), false}});
            // The Name column starts as "Alt" and Klasse is not set, so the tests can see whether
            // the table columns were updated along with the document.
            zid = int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, "
                                                   "Formulartyp, Name, Zeugnisdaten) "
                                                   "VALUES (:P, '2024/2025', 1, 'KVZ', 'Alt', :D)"),
                                    {{QStringLiteral("P"), pid}, {QStringLiteral("D"), zeugnis()}}));
            // The date lies inside the period that copiesFields() sets, 1 August 2024 to 31
            // January 2025. A date outside it could not show that absences are counted.
            s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE) VALUES "
                                       "(:P, '2024-10-01', 2, 1)"),
                        {{QStringLiteral("P"), pid}});
        }
        // Reads from the table on each call, so a test sees what was really written and not a copy
        // held by the form.
        QByteArray stored()
        {
            return s
                .value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:I"),
                       {{QStringLiteral("I"), zid}})
                .toByteArray();
        }
    };
private Q_SLOTS:
    void cleanup()
    {
        // Messages and the read-only flag are global state. Without this reset, the flag set at
        // the end of refusals() would carry over into whatever runs next.
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
    }

    void copiesFields_data() { addEngineRows(); }
    void copiesFields()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        TfrmSchuelerdatenInZeugnis w(f.s.db());
        // Both options and the period must be set before DatenUebernehmen, which works from them.
        // The second form further down leaves them at their defaults.
        w.FFehlzeitenAktualisieren = true;
        w.FFaecherAktualisieren = true;
        w.FFehlzeitenADatum = QDate(2024, 8, 1);
        w.FFehlzeitenEDatum = QDate(2025, 1, 31);
        QVERIFY(w.DatenUebernehmen(f.pid, QStringLiteral("2024/2025"), 1));
        // A picture is written when the variable names a directory; an ordinary run skips this and
        // the checks below do not depend on it.
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR")) {
            w.show();
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/datenzeugnis.png"));
        }
        wp::Document doc;
        QVERIFY(wp::load(doc, f.stored()));
        QCOMPARE(field(doc, "Name@schueler"), QStringLiteral("Meier"));
        // The pupil has no birth date: the old text is replaced by an empty one, not kept.
        QCOMPARE(field(doc, "Geburtsdatum@schueler"), QString());
        QCOMPARE(field(doc, "Klasse@zeugnis"), QStringLiteral("7b"));
        QCOMPARE(field(doc, "Stufe@zeugnis"), QStringLiteral("7"));
        QCOMPARE(field(doc, "Abgangdatum@zeugnis"), QString());
        // Unlike the date field above, this text field keeps its content when there is no leaving
        // date.
        QCOMPARE(field(doc, "Text_Abgangsdatum@zeugnis"), QStringLiteral("alt"));
        QCOMPARE(field(doc, "Kurs_FS1@zeugnis"), QStringLiteral("E"));
        // English takes the course of the first foreign language, KursFS1 = E. German has no
        // course on record, so its field keeps "alt".
        QCOMPARE(field(doc, "Kurs_EN@zeugnis"), QStringLiteral("E"));
        QCOMPARE(field(doc, "Kurs_DE@zeugnis"), QStringLiteral("alt"));
        // FTG is the sum of both kinds, 2 + 1 = 3; FTGUE is the second kind alone, 1.
        QCOMPARE(field(doc, "FTG@zeugnis"), QStringLiteral("3"));
        QCOMPARE(field(doc, "FTGUE@zeugnis"), QStringLiteral("1"));
        QCOMPARE(f.s.value(QStringLiteral("SELECT Name FROM Zeugnisse WHERE ID=:I"),
                           {{QStringLiteral("I"), f.zid}})
                     .toString(),
                 QStringLiteral("Meier"));
        QCOMPARE(f.s.value(QStringLiteral("SELECT Klasse FROM Zeugnisse WHERE ID=:I"),
                           {{QStringLiteral("I"), f.zid}})
                     .toString(),
                 QStringLiteral("7b"));
        // Without the absence option the absence fields keep their text.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D"),
                      {{QStringLiteral("D"), zeugnis()}});
        TfrmSchuelerdatenInZeugnis w2(f.s.db());
        QVERIFY(w2.DatenUebernehmen(f.pid, QStringLiteral("2024/2025"), 1));
        QVERIFY(wp::load(doc, f.stored()));
        QCOMPARE(field(doc, "FTG@zeugnis"), QStringLiteral("alt"));
    }

    // The report card deleted on another machine between reading and storing: the
    // database changes no row, and the copy says so instead of "stored".
    void reportCardGoneMeanwhile_data() { addEngineRows(); }
    void reportCardGoneMeanwhile()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        const QByteArray before = f.stored();
        // The engine skips every update of the row, as if it had gone just before the write.
        if (serverRow()) {
            // On the server a trigger needs a function, and a BEFORE row trigger that returns NULL
            // makes the engine skip that row without an error. The update then succeeds with 0
            // rows changed.
            f.s.db().exec(QStringLiteral("CREATE FUNCTION kv_skip() RETURNS trigger AS $$ BEGIN RETURN NULL; END $$ "
                                         "LANGUAGE plpgsql"));
            f.s.db().exec(QStringLiteral(
                "CREATE TRIGGER kv_weg BEFORE UPDATE ON Zeugnisse FOR EACH ROW EXECUTE FUNCTION kv_skip()"));
        } else {
            // RAISE(IGNORE) has the same effect in SQLite: the row's update is dropped and the
            // statement reports no error.
            f.s.db().exec(QStringLiteral(
                "CREATE TRIGGER kv_weg BEFORE UPDATE ON Zeugnisse BEGIN SELECT RAISE(IGNORE); END"));
        }
        TfrmSchuelerdatenInZeugnis w(f.s.db());
        QVERIFY(!w.DatenUebernehmen(f.pid, QStringLiteral("2024/2025"), 1));
        // Exactly one message: the refusal must not be followed by a second one about success.
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht mehr vorhanden"));
        QCOMPARE(f.stored(), before);
    }

    void refusals()
    {
        Fixture f;
        const QByteArray before = f.stored();
        TfrmSchuelerdatenInZeugnis w(f.s.db());
        // No report card of that half-year / form type.
        QVERIFY(!w.DatenUebernehmen(f.pid, QStringLiteral("2024/2025"), 2));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Kein aktuelles Zeugnis vorhanden"));
        QVERIFY(presenter().last().content.startsWith(
            QStringLiteral("Für Anna Meier existiert für das aktuelle Halbjahr noch kein Zeugnis.")));
        // A damaged document is never replaced.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D"),
                      {{QStringLiteral("D"), QByteArray("\x01\x02kaputt")}});
        QVERIFY(!w.DatenUebernehmen(f.pid, QStringLiteral("2024/2025"), 1));
        QCOMPARE(f.stored(), QByteArray("\x01\x02kaputt"));
        // The columns are checked as well: a refused document must not leave a half-done update
        // with a new name beside the old content.
        QCOMPARE(f.s.value(QStringLiteral("SELECT Name FROM Zeugnisse")).toString(), QStringLiteral("Alt"));
        // This one begins with the native signature but breaks off inside a paragraph, so it gets
        // past a check of the first bytes and has to fail in the parser.
        const QByteArray broken = QByteArray(wp::NativeSignature) + "version=\"1\"><body><p>offen";
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D"),
                      {{QStringLiteral("D"), broken}});
        QVERIFY(!w.DatenUebernehmen(f.pid, QStringLiteral("2024/2025"), 1));
        QCOMPARE(f.stored(), broken);
        // The sound document is put back together with the lock, so that the refusal can come from
        // the lock alone.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D, MLock=1"),
                      {{QStringLiteral("D"), before}});
        QVERIFY(!w.DatenUebernehmen(f.pid, QStringLiteral("2024/2025"), 1));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis gesperrt"));
        QCOMPARE(f.stored(), before);
        // The lock is lifted again for the same reason: now the read-only flag is the one thing
        // left to refuse.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET MLock=0"));
        gProg->ReadOnly = true;
        QVERIFY(!w.DatenUebernehmen(f.pid, QStringLiteral("2024/2025"), 1));
        QCOMPARE(f.stored(), before);
    }
};

KV_TEST_MAIN(TestDatenZeugnis)
#include "tst_datenzeugnis.moc"
