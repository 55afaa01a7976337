/*
 * Drives the pupil window, the guardians window, the camera window and the picture functions
 * against a test database, in many tests once for each engine row. Answers to dialogs, questions
 * and file choosers are put into the presenter before the call that opens them, and its record of
 * messages is read afterwards. The tests act through named controls and then read the database
 * directly to see what was stored. Two things are shared between the tests and have to be put
 * back: the fields of gProg and the table of functions behind TfrmSchuelerdaten::services().
 */
#include "PupilsDB.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchuelerBild.h"
#include "records/fDatenErziehungsberechtigte.h"
#include "records/fSchuelerdaten.h"
#include "records/fZLVideoCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

using namespace kvtest;

class TestSchuelerdaten : public QObject {
    Q_OBJECT
    template <typename T = QLineEdit> static T *w(QWidget *form, const char *name)
    {
        T *c = form->findChild<T *>(QLatin1String(name));
        // Ends the run with the control's name, so callers can use the result without a null check
        // and a renamed control is found at once.
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Writes a plain blue picture into the test's folder and returns its path. The file type
    // follows from the ending of the name.
    static QString picture(PupilsDB &s, const QString &name, int width, int height)
    {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString file = s.folder().file(name);
        img.save(file);
        return file;
    }
private Q_SLOTS:
    void cleanup()
    {
        // Answers left over in the presenter would otherwise be used up by the next test.
        presenter().clear();
        // gProg can be null here, because some tests, such as passbild, run without a database.
        // Where it exists, a read-only state left by a test is undone.
        if (gProg)
            gProg->ReadOnly = false;
    }

    // "Schüler > Fehlzeiten" opens the window on the pupil's absences (and every other
    // page that asked for): the page is chosen once the pupil is loaded.
    void opensOnPage_data() { addEngineRows(); }
    void opensOnPage()
    {
        KV_PUPILS_DB(s);
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"));
        for (const TfrmSchuelerdaten::Page page : {TfrmSchuelerdaten::Fehlzeiten, TfrmSchuelerdaten::Zeugnisse}) {
            // -1 is no page, so the comparison fails as well if the dialog is never opened.
            int shown = -1;
            presenter().answerDialog([&shown](QDialog *d) {
                shown = d->findChild<QTabWidget *>(QStringLiteral("pcSeiten"))->currentIndex();
                return int(QDialog::Rejected);
            });
            // A new window for each page: the page is handed to execute() and read from inside the
            // dialog, by which time the pupil is loaded.
            TfrmSchuelerdaten f(s.db());
            f.execute(anna, {anna}, true, page);
            QCOMPARE(shown, int(page));
        }
    }

    void newPupil_data() { addEngineRows(); }
    void newPupil()
    {
        KV_PUPILS_DB(s);
        TfrmSchuelerdaten f(s.db());
        // -1 with an empty list opens the window without a pupil, so NewSchueler() starts from
        // nothing.
        f.Open(-1, {}, true);
        f.NewSchueler();
        QCOMPARE(w<QLabel>(&f, "lbName")->text(), QStringLiteral("** Neuer Schüler **"));
        // A new pupil has no ID yet. This page stays hidden until the first save, after which it
        // is checked again and is visible.
        QVERIFY(!f.pages()->isTabVisible(TfrmSchuelerdaten::Zusatzdaten));
        QVERIFY(f.pages()->isTabVisible(TfrmSchuelerdaten::Hauptdaten));
        QCOMPARE(w<QComboBox>(&f, "cbGeschlecht")->currentText(), QStringLiteral("M"));
        QCOMPARE(w(&f, "eStaat1")->text(), QStringLiteral("DE"));
        // The class box keeps its label; the group list goes with its own.
        QVERIFY(w<QLabel>(&f, "lbGruppe")->isVisibleTo(&f));
        QVERIFY(!w<QLabel>(&f, "lbGruppe")->text().isEmpty());
        QVERIFY(!w<QLabel>(&f, "lbGruppenliste")->isVisibleTo(&f));
        // The save button shows only while there is something to save. Typing a name below brings
        // it up.
        QVERIFY(!w<QPushButton>(&f, "btSpeichern")->isVisibleTo(&f));
        // Missing first name: refused, nothing stored, the entries stay.
        w(&f, "eName")->setText(QStringLiteral("Meier"));
        QVERIFY(w<QPushButton>(&f, "btSpeichern")->isVisibleTo(&f));
        QVERIFY(!f.SaveData());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten unvollständig"));
        QCOMPARE(s.count(QStringLiteral("Schueler")), 0);
        QCOMPARE(w(&f, "eName")->text(), QStringLiteral("Meier"));
        // An invalid date is refused with a message, nothing stored half.
        w(&f, "eVorname")->setText(QStringLiteral("Anna"));
        w(&f, "eGeburtsdatum")->setText(QStringLiteral("31.02.2012"));
        QVERIFY(!f.SaveData());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Ungültiges Datum"));
        QCOMPARE(s.count(QStringLiteral("Schueler")), 0);
        w(&f, "eGeburtsdatum")->setText(QStringLiteral("05.03.2012"));
        // The following entries are accepted but stored in a corrected form: "abc" as number
        // becomes NULL, " de " becomes "DE", level 0 becomes NULL, and 2000 characters of town are
        // cut to 80.
        w(&f, "eSNR")->setText(QStringLiteral("abc"));
        w(&f, "eStaat1")->setText(QStringLiteral(" de "));
        w<QComboBox>(&f, "cbStufe")->setEditText(QStringLiteral("0"));
        w(&f, "eOrt")->setText(QString(2000, QLatin1Char('x')));
        QVERIFY(f.SaveData());
        // The window takes over the new record's ID when it saves. The queries below depend on it.
        const int id = f.PID();
        QVERIFY(id > 0);
        const db::Params p{{QStringLiteral("I"), id}};
        QVERIFY(s.value(QStringLiteral("SELECT SNR FROM Schueler WHERE ID=:I"), p).isNull());
        QVERIFY(s.value(QStringLiteral("SELECT Stufe FROM Schueler WHERE ID=:I"), p).isNull());
        QCOMPARE(s.value(QStringLiteral("SELECT Staat FROM Schueler WHERE ID=:I"), p).toString(),
                 QStringLiteral("DE"));
        // The date typed as 05.03.2012 is stored as ISO text, read here as a string to fix the
        // format for both engines.
        QCOMPARE(s.value(QStringLiteral("SELECT Geburtsdatum FROM Schueler WHERE ID=:I"), p).toString(),
                 QStringLiteral("2012-03-05"));
        QCOMPARE(s.value(QStringLiteral("SELECT LENGTH(Ort) FROM Schueler WHERE ID=:I"), p).toInt(), 80);
        QCOMPARE(s.value(QStringLiteral("SELECT MLock FROM Schueler WHERE ID=:I"), p).toInt(), 0);
        QVERIFY(s.value(QStringLiteral("SELECT GUID FROM Schueler WHERE ID=:I"), p)
                    .toString()
                    .startsWith(QLatin1Char('{')));
        // Tells the caller of the window that something was stored, so that lists outside can be
        // read again.
        QVERIFY(f.dataBaseChanged());
        QCOMPARE(w<QLabel>(&f, "lbName")->text(), QStringLiteral(" Meier, Anna"));
        QVERIFY(f.pages()->isTabVisible(TfrmSchuelerdaten::Zusatzdaten));
        // The same pupil again: refused.
        f.NewSchueler();
        w(&f, "eName")->setText(QStringLiteral("Meier"));
        w(&f, "eVorname")->setText(QStringLiteral("Anna"));
        w(&f, "eGeburtsdatum")->setText(QStringLiteral("05.03.2012"));
        QVERIFY(!f.SaveData());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Schüler bereits vorhanden"));
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Anna Meier 05.03.2012 ist in der Datenbank bereits vorhanden und kann nicht "
                                "doppelt eingefügt werden."));
        // Still the one pupil from the first save: the refused double left nothing behind.
        QCOMPARE(s.count(QStringLiteral("Schueler")), 1);
    }

    // Each date field of the pupil reads the shorthand of every date field, counted
    // from the last date entered (2 September 2024), and refuses with its sentence what
    // the shorthand cannot read: never 1 January of a "year" typed as digits. A day
    // and month with a comma take the current year. The stored birth date (14 May
    // 2016) left as it is moves nothing.
    void datesTypedAsShorthand_data()
    {
        // These labels are the keys of the hash in datesTypedAsShorthand(). A new case needs an
        // entry in both places.
        addEngineRows({QStringLiteral("Geb. ddmmyyyy"), QStringLiteral("Geb. ddmmyy"), QStringLiteral("Geb. ddmm"),
                       QStringLiteral("Geb. dd"), QStringLiteral("Geb. dd.mm.yyyy"), QStringLiteral("Geb. comma"),
                       QStringLiteral("Geb. empty"), QStringLiteral("Geb. a year"), QStringLiteral("Geb. three digits"),
                       QStringLiteral("Geb. no such day"), QStringLiteral("Geb. year 00"),
                       QStringLiteral("Geb. nine digits"), QStringLiteral("Zugang ddmm"),
                       QStringLiteral("Abgang ddmmyyyy"), QStringLiteral("Abgang letters")});
    }
    void datesTypedAsShorthand()
    {
        QFETCH(QString, fall);
        struct Form {
            const char *field, *column, *typed, *stored;  // stored: nullptr = refused, "" = no date
        };
        // The reference date is 2 September 2024: "1412" takes its year and gives 14 December
        // 2024, "14" takes month and year and gives 14 September 2024. "5,3" takes the year of the
        // clock and gives 5 March 2024. "2016" would have to be day 20 of month 16 and is refused,
        // as are 31 February, the year 00 and a number of three or nine digits.
        static const QHash<QString, Form> forms{
            {QStringLiteral("Geb. ddmmyyyy"), {"eGeburtsdatum", "Geburtsdatum", "14122016", "2016-12-14"}},
            {QStringLiteral("Geb. ddmmyy"), {"eGeburtsdatum", "Geburtsdatum", "141216", "2016-12-14"}},
            {QStringLiteral("Geb. ddmm"), {"eGeburtsdatum", "Geburtsdatum", "1412", "2024-12-14"}},
            {QStringLiteral("Geb. dd"), {"eGeburtsdatum", "Geburtsdatum", "14", "2024-09-14"}},
            {QStringLiteral("Geb. dd.mm.yyyy"), {"eGeburtsdatum", "Geburtsdatum", "14.12.2016", "2016-12-14"}},
            {QStringLiteral("Geb. comma"), {"eGeburtsdatum", "Geburtsdatum", "5,3", "2024-03-05"}},
            {QStringLiteral("Geb. empty"), {"eGeburtsdatum", "Geburtsdatum", " ", ""}},
            {QStringLiteral("Geb. a year"), {"eGeburtsdatum", "Geburtsdatum", "2016", nullptr}},
            {QStringLiteral("Geb. three digits"), {"eGeburtsdatum", "Geburtsdatum", "123", nullptr}},
            {QStringLiteral("Geb. no such day"), {"eGeburtsdatum", "Geburtsdatum", "31022016", nullptr}},
            {QStringLiteral("Geb. year 00"), {"eGeburtsdatum", "Geburtsdatum", "050300", nullptr}},
            {QStringLiteral("Geb. nine digits"), {"eGeburtsdatum", "Geburtsdatum", "141220160", nullptr}},
            {QStringLiteral("Zugang ddmm"), {"eZugangdatum", "Zugangdatum", "0108", "2024-08-01"}},
            {QStringLiteral("Abgang ddmmyyyy"), {"eAbgangdatum", "Abgangdatum", "31072026", "2026-07-31"}},
            {QStringLiteral("Abgang letters"), {"eAbgangdatum", "Abgangdatum", "31.07.x", nullptr}},
        };
        const Form form = forms.value(fall);
        KV_PUPILS_DB(s);
        // All three pupils start with the same dates. This allows the later comparison of Anna's
        // date with the value read from Ben before the change.
        const db::Params vorher{{QStringLiteral("Geburtsdatum"), QDate(2016, 5, 14)},
                                {QStringLiteral("Abgangdatum"), QDate(2030, 7, 31)}};
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"), vorher);
        const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4a"), vorher);
        s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("4a"), vorher);
        // Two sources of the year are fixed: the clock for entries with a comma, and LastInputDate
        // for the shorthand in digits. LastInputDate is global and moves with input, so it is set
        // anew for each row.
        const FixedClock clock(QDate(2024, 9, 2));
        LastInputDate = QDate(2024, 9, 2);
        TfrmSchuelerdaten f(s.db());
        f.Open(ben, {anna, ben}, true);
        const QString column = QLatin1String(form.column);
        // Reads the tested column as ISO text. NULL becomes an empty string, which is equal to the
        // "" that stands for "no date" in the table.
        const auto stored = [&](int id) {
            const QVariant v = s.value(QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:I").arg(column),
                                       {{QStringLiteral("I"), id}});
            return v.isNull() ? QString() : v.toDate().toString(Qt::ISODate);
        };
        const QString before = stored(ben);
        w(&f, form.field)->setText(QString::fromLatin1(form.typed));
        presenter().clear();
        // A null pointer marks a refused entry, an empty string a date that was deleted. The two
        // must not be mixed up when rows are added.
        if (!form.stored) {
            QVERIFY(!f.SaveData());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Ungültiges Datum"));
            QCOMPARE(presenter().last().content, QStringLiteral("\"%1\" ist kein gültiges Datum (TT.MM.JJJJ). Es wurde "
                                                                "nichts gespeichert.")
                                                     .arg(QString::fromLatin1(form.typed)));
            // A refused date stops the whole save, so the old value is still there.
            QCOMPARE(stored(ben), before);
        } else {
            QVERIFY(f.SaveData());
            QCOMPARE(presenter().messageCount(), 0);
            // If the birth date itself was tested, the new value is expected, otherwise the 14 May
            // 2016 it started with. For the emptied field both sides are invalid dates and
            // therefore equal.
            QCOMPARE(stored(ben), QString::fromLatin1(form.stored));
            // The other fields keep what they held; the other pupils are untouched.
            QCOMPARE(s.value(QStringLiteral("SELECT Geburtsdatum FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), ben}})
                         .toDate(),
                     column == QLatin1String("Geburtsdatum") ? QDate::fromString(QString::fromLatin1(form.stored), Qt::ISODate)
                                                             : QDate(2016, 5, 14));
            QCOMPARE(stored(anna), before);
        }
    }

    void namesakes_data() { addEngineRows(); }
    void namesakes()
    {
        KV_PUPILS_DB(s);
        // Two pupils of one name without a birth date: both new ones are saved, and either
        // can be edited.
        TfrmSchuelerdaten f(s.db());
        f.Open(-1, {}, true);
        int ids[2] = {};
        // In the second round the same name is entered again. It is accepted because neither
        // record has a birth date to tell that they are the same child.
        for (int &id : ids) {
            f.NewSchueler();
            w(&f, "eName")->setText(QStringLiteral("Yılmaz"));
            w(&f, "eVorname")->setText(QStringLiteral("Can"));
            QVERIFY(f.SaveData());
            id = f.PID();
        }
        QVERIFY(ids[0] != ids[1]);
        // The window still shows the second pupil, so this edits a record that has a namesake. The
        // count of 1 below shows that only this one was changed.
        w(&f, "eOrt")->setText(QStringLiteral("Celle"));
        QVERIFY(f.SaveData());
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Ort = 'Celle'")), 1);

        // With a birth date the namesake is a double, whether new or made so by an edit.
        w(&f, "eGeburtsdatum")->setText(QStringLiteral("29.02.2016"));
        QVERIFY(f.SaveData());
        f.NewSchueler();
        w(&f, "eName")->setText(QStringLiteral("Yılmaz"));
        w(&f, "eVorname")->setText(QStringLiteral("Can"));
        w(&f, "eGeburtsdatum")->setText(QStringLiteral("29.02.2016"));
        QVERIFY(!f.SaveData());
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Can Yılmaz 29.02.2016 ist in der Datenbank bereits vorhanden und kann nicht "
                                "doppelt eingefügt werden."));
        // Leaves the refused new pupil before another record is opened, so no unsaved entry is in
        // the way.
        f.Cancel();
        // Now the first pupil is given the date that the second already has. The check has to work
        // for an existing record too, not only for a new one.
        f.Open(ids[0], {ids[0], ids[1]}, true);
        w(&f, "eGeburtsdatum")->setText(QStringLiteral("29.02.2016"));
        QVERIFY(!f.SaveData());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Schüler bereits vorhanden"));
        QVERIFY(s.value(QStringLiteral("SELECT Geburtsdatum FROM Schueler WHERE ID=:I"),
                        {{QStringLiteral("I"), ids[0]}})
                    .isNull());
        // A double kept from before does not block other changes of its record.
        s.db().exec(QStringLiteral("UPDATE Schueler SET Geburtsdatum = :G"),
                    {{QStringLiteral("G"), QDate(2016, 2, 29)}});
        // The UPDATE above has no WHERE and went past the window, so both pupils now have the same
        // name and date. Opening again loads that state, and only the town is changed, which has
        // to be possible.
        f.Open(ids[0], {ids[0], ids[1]}, true);
        w(&f, "eOrt")->setText(QStringLiteral("Bonn"));
        QVERIFY(f.SaveData());
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Ort = 'Bonn'")), 1);
    }

    void editNumbersAndLock_data() { addEngineRows(); }
    void editNumbersAndLock()
    {
        KV_PUPILS_DB(s);
        // MVorklasse and Telefon3 are filled so that the saves below can show that values the test
        // does not touch survive them.
        const int a = s.pupil(QStringLiteral("Alt"), QStringLiteral("Anna"), QStringLiteral("5a"),
                              {{QStringLiteral("SNR"), 3},
                               {QStringLiteral("MVorklasse"), true},
                               {QStringLiteral("Telefon3"), QStringLiteral("999")}});
        const int b = s.pupil(QStringLiteral("Gesperrt"), QStringLiteral("Ben"), QStringLiteral("5a"),
                              {{QStringLiteral("MLock"), true}});
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a, b}, true);
        QVERIFY(!f.locked());
        QCOMPARE(w(&f, "eSNR")->text(), QStringLiteral("3"));
        // 0 and an empty field both mean "no number" and are stored as NULL. Only 5 is stored as a
        // number.
        for (const auto &[typed, stored] :
             {std::pair{QStringLiteral("0"), QVariant()}, std::pair{QStringLiteral(""), QVariant()},
              std::pair{QStringLiteral("5"), QVariant(5)}}) {
            w(&f, "eSNR")->setText(typed);
            QVERIFY(f.SaveData());
            const QVariant v =
                s.value(QStringLiteral("SELECT SNR FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), a}});
            // Both comparisons are needed: toInt() gives 0 for NULL as well, so the number alone
            // would not tell a stored 0 from an empty column.
            QCOMPARE(v.isNull(), stored.isNull());
            QCOMPARE(v.toInt(), stored.toInt());
        }
        QCOMPARE(
            s.value(QStringLiteral("SELECT MVorklasse FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), a}})
                .toBool(),
            true);
        QCOMPARE(
            s.value(QStringLiteral("SELECT Telefon3 FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), a}})
                .toString(),
            QStringLiteral("999"));
        // Moving on with an unsaved change asks; "Nicht speichern" drops it.
        w(&f, "eOrt")->setText(QStringLiteral("Bonn"));
        // The answer is queued before Next() because the question appears during that call. Button
        // 2 drops the change, button 1, the default, would save it.
        presenter().answerButton(2);
        f.Next();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten speichern?"));
        QCOMPARE(presenter().last().defaultButton, 1);  // Return saves
        QCOMPARE(f.PID(), b);
        // The lock belongs to the record: Ben has MLock set, so the window locks on reaching him
        // and opens up again when Prior() returns to Anna.
        QVERIFY(f.locked());
        // Cancel on a new pupil goes back to the pupil shown before.
        f.Prior();
        f.NewSchueler();
        w(&f, "eName")->setText(QStringLiteral("Neu"));
        // The window remembers which pupil was shown when NewSchueler() was called and returns to
        // Anna, not to an empty form.
        f.Cancel();
        QCOMPARE(f.PID(), a);
        f.Next();
        QCOMPARE(f.windowTitle(), QStringLiteral(" Schülerdaten  (Eingabe gesperrt)"));
        QVERIFY(!w<QPushButton>(&f, "btNeu")->isVisibleTo(&f));
        QVERIFY(!w<QPushButton>(&f, "btLoeschen")->isVisibleTo(&f));
        QVERIFY(w(&f, "eName")->isReadOnly());
        // Saving refuses by itself on a locked pupil. It does not rely on the button being hidden.
        QVERIFY(!f.SaveData());
        f.Prior();
        QVERIFY(!f.locked());
        QVERIFY(w<QPushButton>(&f, "btNeu")->isVisibleTo(&f));
        // The town typed before Next() was dropped by the answer "Nicht speichern", so the column
        // is still empty.
        QVERIFY(s.value(QStringLiteral("SELECT Ort FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), a}})
                    .toString()
                    .isEmpty());
        // Read-only database: the window opens locked.
        gProg->ReadOnly = true;
        TfrmSchuelerdaten ro(s.db());
        ro.Open(a, {a}, true);
        QVERIFY(ro.locked());
    }

    void deleteWithCascade_data() { addEngineRows(); }
    void deleteWithCascade()
    {
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("A"), QStringLiteral("Anna"), QStringLiteral("5a"));
        const int b = s.pupil(QStringLiteral("B"), QStringLiteral("Ben"), QStringLiteral("5a"));
        const db::Params pa{{QStringLiteral("P"), a}};
        // One row in each of three tables hangs on Anna. Deleting her has to take them along, or
        // they would refer to a pupil who is gone.
        s.db().exec(
            QStringLiteral(
                "INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr) VALUES (:P, '2024/2025', 1)"),
            pa);
        s.db().exec(
            QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E) VALUES (:P, '2024-10-01', 1)"),
            pa);
        s.db().exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (1, :P)"), pa);
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a, b}, true);
        // The first answer declines the question: nothing is deleted and both pupils remain. Only
        // the second, button 1, carries it out.
        presenter().answerButton(2);
        QVERIFY(!f.DeleteSchueler());
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        presenter().answerButton(1);
        QVERIFY(f.DeleteSchueler());
        QCOMPARE(s.count(QStringLiteral("Schueler")), 1);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 0);
        QCOMPARE(s.count(QStringLiteral("Fehlzeiten")), 0);
        QCOMPARE(s.count(QStringLiteral("PGruppen_MB")), 0);
        // After the deletion the window moves on to the neighbour in the list instead of showing
        // the deleted record.
        QCOMPARE(f.PID(), b);
        // The last one: the window is left on an empty new pupil.
        presenter().answerButton(1);
        QVERIFY(f.DeleteSchueler());
        // -1 is the ID of a pupil not yet stored, the same state NewSchueler() leads to.
        QCOMPARE(f.PID(), -1);
        QCOMPARE(w<QLabel>(&f, "lbName")->text(), QStringLiteral("** Neuer Schüler **"));
    }

    void adminGate_data() { addEngineRows(); }

    void adminGate()
    {
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("A"), QStringLiteral("Anna"), QStringLiteral("5a"));
        // With a stored password hash, changes ask for the password first. In the other tests no
        // password is set and no prompt appears.
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a}, true);
        // The password prompt is cancelled: no new pupil, no deletion.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        f.NewSchueler();
        // The window still shows Anna: the refused prompt stops the change to a new pupil before
        // the form is emptied.
        QCOMPARE(f.PID(), a);
        // Deleting needs two answers, one for the question and one for the password prompt. The
        // question is confirmed, so it is the prompt that prevents the deletion.
        presenter().answerButton(1);
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        QVERIFY(!f.DeleteSchueler());
        QCOMPARE(s.count(QStringLiteral("Schueler")), 1);
        // Edits and photos pass the gate too.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        QVERIFY(!f.BildAusDatei(picture(s, QStringLiteral("p.png"), 100, 100)));
        QVERIFY(s.value(QStringLiteral("SELECT Bild FROM Schueler")).isNull());
        w(&f, "eOrt")->setText(QStringLiteral("Bonn"));
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        QVERIFY(!f.SaveData());
        QVERIFY(s.value(QStringLiteral("SELECT Ort FROM Schueler")).toString().isEmpty());
        // cleanup() resets only ReadOnly, so the password is taken away here. Otherwise later
        // tests would meet the prompt.
        gProg->PWAdmin.clear();
    }

    void lists_data() { addEngineRows(); }
    void lists()
    {
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("A"), QStringLiteral("Anna"), QStringLiteral("5a"),
                              {{QStringLiteral("Strasse"), QStringLiteral("Hauptstr. 1")},
                               {QStringLiteral("Ort"), QStringLiteral("Bonn")}});
        const db::Params pa{{QStringLiteral("P"), a}};
        // Three half-years are inserted oldest first, while the grid is expected to show the
        // newest first. The one from 2023/2024 gets MLock and ends up in row 3.
        for (const char *sj : {"2023/2024,2", "2024/2025,1", "2024/2025,2"}) {
            const QStringList parts = QString::fromLatin1(sj).split(u',');
            s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, "
                                       "MLock) VALUES (:P, :S, :H, 'KVZ', :L)"),
                        {{QStringLiteral("P"), a},
                         {QStringLiteral("S"), parts.at(0)},
                         {QStringLiteral("H"), parts.at(1).toInt()},
                         {QStringLiteral("L"), parts.at(0) == QLatin1String("2023/2024")}});
        }
        s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, VSP_UE, Grund_K, Grund_T) "
                                   "VALUES (:P, '2024-10-01', 0.5, 1, 'K', 'Fieber')"),
                    pa);
        s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, VSP_UE, Grund_T) VALUES (:P, "
                                   "'2024-10-02', 1, 1, 'Arzttermin')"),
                    pa);
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a}, true);
        // Without a postcode the last line is just the town, with no blank in front.
        QCOMPARE(f.ClipboardAddress(), QStringLiteral("Anna A\nHauptstr. 1\nBonn"));
        f.CopyAddress();
        QCOMPARE(QApplication::clipboard()->text(), f.ClipboardAddress());
        f.pages()->setCurrentIndex(TfrmSchuelerdaten::Zeugnisse);
        auto *z = w<ui::StringGrid>(&f, "sgZeugnisse")->grid();
        // gridRows() counts the header: three report cards give four rows, and row 1 is the first
        // report card.
        QCOMPARE(z->gridRows(), 4);
        QCOMPARE(z->cell(1, 3), QStringLiteral("Schuljahr 2024/2025 2. Halbjahr"));
        QCOMPARE(z->cell(3, 3), QStringLiteral("Schuljahr 2023/2024 2. Halbjahr"));
        // A locked report card is not deleted.
        presenter().answerButton(1);
        // Row 3 is the locked report card of 2023/2024. It stays although the question would be
        // answered with button 1, while row 1 goes with the same answer.
        QVERIFY(!f.ZeugnisLoeschen(3));
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 3);
        presenter().answerButton(1);
        QVERIFY(f.ZeugnisLoeschen(1));
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 2);
        // The absences are limited to a range of days. Both test days, 1 and 2 October 2024, lie
        // inside it.
        f.setRange(QDate(2024, 8, 1), QDate(2025, 1, 31));
        f.pages()->setCurrentIndex(TfrmSchuelerdaten::Fehlzeiten);
        auto *fz = w<ui::StringGrid>(&f, "sgFehlzeiten")->grid();
        QCOMPARE(fz->gridRows(), 3);
        QCOMPARE(fz->cell(2, 2), QStringLiteral("0,5")); // half days stay visible
        QCOMPARE(fz->cell(1, 1), QStringLiteral("Mi  02.10.24"));
        // The reason as typed, after the code's label where there is one.
        QCOMPARE(fz->cell(1, 8), QStringLiteral("Arzttermin"));
        QCOMPARE(fz->cell(2, 8), QStringLiteral("krank: Fieber"));
        QCOMPARE(w<QLabel>(&f, "lbFTGSumme")->text(), QStringLiteral("1,5 (1,5/0)"));
        QCOMPARE(w<QLabel>(&f, "lbVSPSumme")->text(), QStringLiteral("2 (0/2)"));
        // No lesson was missed, so the sum shows "-/-" and not a zero.
        QCOMPARE(w<QLabel>(&f, "lbFSTSumme")->text(), QStringLiteral("-/-"));
        presenter().answerButton(1);
        QVERIFY(f.FehlzeitLoeschen(1));
        QCOMPARE(s.count(QStringLiteral("Fehlzeiten")), 1);
        f.setRange(QDate(2020, 8, 1), QDate(2021, 1, 31));
        // Only the header is left for a range without absences, and the sum goes back to "-/-"
        // instead of keeping the old 2.
        QCOMPARE(fz->gridRows(), 1);
        QCOMPARE(w<QLabel>(&f, "lbVSPSumme")->text(), QStringLiteral("-/-"));
    }

    void documentSeams_data() { addEngineRows(); }

    void documentSeams()
    {
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"));
        QString title;
        TfrmSchuelerdaten::services().DokumentScannen = [&title](QWidget *, int, const QString &t) {
            title = t;
            return true;
        };
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a}, true);
        auto *menu = w<QPushButton>(&f, "btDokEinfuegen")->menu();
        QAction *scan = nullptr, *datei = nullptr;
        for (QAction *act : menu->actions()) {
            if (act->text() == QLatin1String(" Scannen"))
                scan = act;
            if (act->text() == QLatin1String(" Datei"))
                datei = act;
        }
        // Stops here if one of the two entries is missing, before the pointers are used. The texts
        // start with a blank, which is part of the comparison.
        QVERIFY(scan && datei);
        QVERIFY(!datei->isEnabled()); // no document service yet: the command is disabled
        scan->trigger();
        QCOMPARE(title, QStringLiteral("Dokument einscannen für Anna Meier"));
        QVERIFY(!w<QPushButton>(&f, "btZeugnisPrint")->isEnabled());
        // The table is static and outlives the window. Emptying it also removes the function that
        // refers to the local variable title.
        TfrmSchuelerdaten::services() = {};
    }

    // The report-card and document lists show each row's type as an icon at the
    // right of its date: a scan, a PDF, a letter and a note look different.
    void listIcons_data() { addEngineRows(); }
    void listIcons()
    {
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"));
        // Runs on through both loops so that the rows differ: the documents get the days 1 to 4 of
        // September, then 5 % 2 + 1 = 2 and 6 % 2 + 1 = 1 give the two report cards different
        // half-years.
        int tag = 1;
        for (const char *typ : {"JPG", "PDF", "WDT", "NOTIZ"})
            s.db().exec(QStringLiteral("INSERT INTO Dokumente (PID, DatumE, Bezeichnung, Typ) VALUES (:P, :D, 'x', :T)"),
                        {{QStringLiteral("P"), a}, {QStringLiteral("D"), QDate(2024, 9, tag++)}, {QStringLiteral("T"), QLatin1String(typ)}});
        for (const char *typ : {"KVZ", "PDF"})
            s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp) "
                                       "VALUES (:P, '2024/2025', :H, :T)"),
                        {{QStringLiteral("P"), a}, {QStringLiteral("H"), tag++ % 2 + 1}, {QStringLiteral("T"), QLatin1String(typ)}});
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a}, true);
        f.resize(1000, 700);
        // The window has to be visible and laid out so that the cells have a real position and can
        // be grabbed as pictures.
        f.show();
        // The 16-pixel square at the right edge of each row's date cell, in a column wide enough for the date.
        auto symbole = [](ui::StringGrid *g) {
            g->setColumnWidth(2, 220);
            QList<QImage> bilder;
            for (int r = 0; r < g->model()->rowCount(); ++r) {
                // Column 2 holds the date. The cut starts 20 pixels left of the cell's right edge
                // and is 16 wide, so the text at the left of the wide column does not get into it.
                const QRect zelle = g->visualRect(g->model()->index(r, 2));
                bilder << g->viewport()->grab(QRect(zelle.right() - 20, zelle.top() + 4, 16, 16)).toImage();
            }
            return bilder;
        };
        // True as soon as one pixel differs from the corner, which means that something is drawn
        // there and the square is not just background.
        auto farbig = [](const QImage &bild) {
            for (int y = 0; y < bild.height(); ++y)
                for (int x = 0; x < bild.width(); ++x)
                    if (bild.pixel(x, y) != bild.pixel(0, 0))
                        return true;
            return false;
        };
        for (const auto &[seite, name, anzahl] : {std::tuple{TfrmSchuelerdaten::Dokumente, "sgDokumente", 4},
                                                  std::tuple{TfrmSchuelerdaten::Zeugnisse, "sgZeugnisse", 2}}) {
            // The page has to be in front before its grid is grabbed, as a grid on a hidden page
            // has no valid layout.
            f.pages()->setCurrentIndex(seite);
            auto *g = w<ui::StringGrid>(&f, name);
            QVERIFY(g->isColumnHidden(1)); // the type itself stays hidden
            const QList<QImage> bilder = symbole(g);
            QCOMPARE(bilder.size(), anzahl);
            for (int i = 0; i < bilder.size(); ++i) {
                QVERIFY2(farbig(bilder.at(i)), name);
                // Compares each picture with those before it, so the four documents make six
                // pairs. Two types sharing an icon would fail here.
                for (int j = 0; j < i; ++j)
                    QVERIFY2(bilder.at(i) != bilder.at(j), name);
            }
        }
    }

    void listCommands_data() { addEngineRows(); }
    void listCommands()
    {
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"));
        // insert() returns the new ID, which is needed for the expected entry "Dokument ... PDF"
        // in the list of calls.
        const int doc = int(s.db().insert(
            QStringLiteral("INSERT INTO Dokumente (PID, DatumE, Bezeichnung, Typ) VALUES (:P, :D, 'Bericht', 'PDF')"),
            {{QStringLiteral("P"), a}, {QStringLiteral("D"), QDate(2024, 9, 3)}}));
        s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp) "
                                   "VALUES (:P, '2024/2025', 1, 'KVZ')"),
                    {{QStringLiteral("P"), a}});
        // Only some windows exist: the report-card window, the absence list, single documents,
        // files and the copy a document was opened from.
        QStringList calls;
        const QString kopie = s.folder().write(QStringLiteral("kopie.pdf"), QByteArray("%PDF-"));
        auto &sv = TfrmSchuelerdaten::services();
        sv.ZeugnisAnzeigen = [&calls](QWidget *, int zid) { calls << QStringLiteral("Zeugnis %1").arg(zid); };
        sv.PrintFehlzeiten = [&calls](QWidget *, int, const QDate &, const QDate &) { calls << QStringLiteral("Fehlzeiten"); };
        sv.DokumentOeffnen = [&calls](QWidget *, int, int id, const QString &typ) {
            calls << QStringLiteral("Dokument %1 %2").arg(id).arg(typ);
        };
        sv.DokumentDatei = [&calls](QWidget *, int, const QString &file) {
            calls << QStringLiteral("Datei ") + QFileInfo(file).fileName();
            return true;
        };
        sv.DokumentKopie = [kopie](int) { return kopie; };
        sv.DokumentAktualisieren = [](QWidget *, int) { return true; };
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a}, true);
        // Finds a menu entry by its exact text, including leading blanks and dots. A missing entry
        // ends the run, so the callers can use the result directly.
        auto entry = [](QMenu *menu, const QString &text) -> QAction * {
            for (QAction *act : menu->actions())
                if (act->text() == text)
                    return act;
            qFatal("no menu entry %s", qPrintable(text));
            return nullptr;
        };

        // Absences: without rows no " Drucken"; with one it prints the range.
        f.pages()->setCurrentIndex(TfrmSchuelerdaten::Fehlzeiten);
        auto *drucken = w<QPushButton>(&f, "btFehlzeitPrint");
        QVERIFY(!drucken->isVisibleTo(&f));
        s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E) VALUES (:P, :D, 1)"),
                    {{QStringLiteral("P"), a}, {QStringLiteral("D"), QDate(2024, 10, 1)}});
        // The absence was inserted past the window. Setting the range makes the window read the
        // rows again, and with one row the print button appears.
        f.setRange(QDate(2024, 8, 1), QDate(2025, 1, 31));
        QVERIFY(drucken->isVisibleTo(&f) && drucken->isEnabled());
        drucken->click();
        w<QPushButton>(&f, "btFehlzeitenHilfe")->click();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Schulversäumnisse"));
        QVERIFY(presenter().last().content.startsWith(
            QStringLiteral("Hier können Sie alle Fehltage, Fehlstunden und Verspätungen der Schüler eintragen.")));

        // Documents: the print menu, each entry while its window exists.
        f.pages()->setCurrentIndex(TfrmSchuelerdaten::Dokumente);
        auto *grid = w<ui::StringGrid>(&f, "sgDokumente");
        // The commands work on the current row. In the model, row 0 is the first document, whereas
        // grid()->cell() counts the header as row 0.
        grid->setCurrentIndex(grid->model()->index(0, 2));
        QMenu *druck = w<QPushButton>(&f, "btDokPrint")->menu();
        QVERIFY(w<QPushButton>(&f, "btDokPrint")->isVisibleTo(&f));
        QVERIFY(!entry(druck, QStringLiteral("Liste drucken..."))->isEnabled());
        QVERIFY(!entry(druck, QStringLiteral("Komplette Dokumentensammlung drucken..."))->isEnabled());
        // Printing a single document goes through DokumentOeffnen, so the call list gets
        // "Dokument", the ID and "PDF".
        entry(druck, QStringLiteral("Einzeldokument drucken..."))->trigger();
        // The grid's menu: the copy can be taken back, properties and export have no window yet.
        grid->setCurrentIndex(grid->model()->index(0, 2));
        auto *menu = w<QMenu>(&f, "pmnuDokumente");
        // The menu is not really opened, so the signal is sent by hand. It is the moment at which
        // the entries are enabled or disabled for the current row.
        Q_EMIT menu->aboutToShow();
        QVERIFY(entry(menu, QStringLiteral("Dokument nach Änderung aktualisieren"))->isEnabled());
        QVERIFY(!entry(menu, QStringLiteral("Dokumenteigenschaften ändern..."))->isEnabled());
        QVERIFY(!entry(menu, QStringLiteral("Dokument speichern unter..."))->isEnabled());
        QVERIFY(!entry(menu, QStringLiteral("Dokument löschen"))->isEnabled());
        // With the copy gone there is nothing to take back. The entry is checked again after a
        // second signal, because the state is only worked out when the menu is about to show.
        QFile::remove(kopie);
        Q_EMIT menu->aboutToShow();
        QVERIFY(!entry(menu, QStringLiteral("Dokument nach Änderung aktualisieren"))->isEnabled());
        // " Datei" offers the usual file kinds and starts next time where the last file was.
        const QString brief = s.folder().write(QStringLiteral("Akten/brief.doc"), QByteArray("x"));
        QMenu *einfuegen = w<QPushButton>(&f, "btDokEinfuegen")->menu();
        presenter().answerFile(brief);
        entry(einfuegen, QStringLiteral(" Datei"))->trigger();
        // An empty name stands for a cancelled file dialog. It adds no "Datei" entry to the calls,
        // but the dialog is still recorded, which is how its starting folder can be read.
        presenter().answerFile(QString());
        entry(einfuegen, QStringLiteral(" Datei"))->trigger();
        const QList<Shown> files = presenter().shown(Shown::OpenFile);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.first().caption, QStringLiteral("Datei auswählen"));
        QCOMPARE(files.first().content,
                 QStringLiteral("Alle Dateien (*.*);;Word-Dateien (*.doc);;Excel-Dateien (*.xls);;PDF-Dateien "
                                "(*.pdf);;Wendora-Dateien (*.wdt);;Text-Dateien (*.txt)"));
        // The second dialog starts in the folder of brief.doc, chosen the first time.
        QCOMPARE(files.last().title, QFileInfo(brief).absolutePath());
        w<QPushButton>(&f, "btDokHilfe")->click();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dokumente Schüler"));
        // " Löschen" asks once for the document chosen (the question declined here).
        int geloescht = 0;
        sv.DokumentLoeschen = [&geloescht](QWidget *, int) {
            ++geloescht;
            return false;
        };
        // The delete function was added after the window was opened. RefreshView() makes the
        // window look at the table again, and the row is chosen anew afterwards.
        f.RefreshView();
        grid->setCurrentIndex(grid->model()->index(0, 2));
        w<QPushButton>(&f, "btDokDelete")->click();
        QCOMPARE(geloescht, 1);

        // Report cards: "Zeugnis drucken..." opens the report card as "Anzeigen" does.
        f.pages()->setCurrentIndex(TfrmSchuelerdaten::Zeugnisse);
        auto *zgrid = w<ui::StringGrid>(&f, "sgZeugnisse");
        zgrid->setCurrentIndex(zgrid->model()->index(0, 2));
        QMenu *zdruck = w<QPushButton>(&f, "btZeugnisPrint")->menu();
        QVERIFY(w<QPushButton>(&f, "btZeugnisPrint")->isVisibleTo(&f));
        QVERIFY(!entry(zdruck, QStringLiteral("Liste drucken..."))->isEnabled());
        QVERIFY(!entry(zdruck, QStringLiteral("Alle Zeugnisse in PDF-Datei speichern..."))->isEnabled());
        entry(zdruck, QStringLiteral("Zeugnis drucken..."))->trigger();
        // Column 0 carries the report card's ID, here from row 1, the first below the header.
        const int zid = zgrid->grid()->cell(1, 0).toInt();
        // The complete list in order: one entry for each command that had a window, and nothing
        // from the disabled ones or the cancelled file dialog.
        QCOMPARE(calls, (QStringList{QStringLiteral("Fehlzeiten"), QStringLiteral("Dokument %1 PDF").arg(doc),
                                     QStringLiteral("Datei brief.doc"), QStringLiteral("Zeugnis %1").arg(zid)}));
        TfrmSchuelerdaten::services() = {};
    }

    void passbild_data()
    {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        QTest::addColumn<bool>("whiteBorder");
        // Fitted to a width of 413, a picture of 1000 x 800 is only about 330 high. The rest up to
        // 531 is filled with white, so the corner is white.
        QTest::newRow("wide") << QSize(1000, 800) << QSize(413, 531) << true;
        // At a height of 531 this picture would be about 425 wide, slightly more than 413, so
        // there is no gap to fill and the corner stays blue.
        QTest::newRow("high") << QSize(800, 1000) << QSize(413, 531) << false;
        QTest::newRow("width kept") << QSize(413, 600) << QSize(413, 600) << false;
        QTest::newRow("height kept") << QSize(300, 531) << QSize(300, 531) << false;
        // The width already matches as in "width kept", but 2000 is far too high. Brought down to
        // 531 the picture is about 110 wide, and white fills the sides.
        QTest::newRow("far too high") << QSize(413, 2000) << QSize(413, 531) << true;
    }
    void passbild()
    {
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        QFETCH(bool, whiteBorder);
        QImage img(in, QImage::Format_RGB32);
        // Blue all over, so a white corner in the result can only come from an added border.
        img.fill(Qt::blue);
        const QImage p = ZLPassbild(img);
        QCOMPARE(p.size(), out);
        QCOMPARE(p.pixelColor(0, 0) == QColor(Qt::white), whiteBorder);
        // 300 dots per inch: 300 / 0.0254 = 11811 per metre.
        QCOMPARE(p.dotsPerMeterX(), 11811);
    }

    void photo_data() { addEngineRows(); }

    void photo()
    {
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"),
                              {{QStringLiteral("Geburtsdatum"), QDate(2012, 3, 5)}});
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a}, true);
        QVERIFY(f.BildAusDatei(picture(s, QStringLiteral("wide.png"), 1000, 800)));
        const QByteArray stored =
            s.value(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), a}})
                .toByteArray();
        QImage back;
        // The photo is stored as JPEG although the file was a PNG. Reading it back checks the
        // stored bytes themselves, not the picture held by the window.
        QVERIFY(back.loadFromData(stored, "JPG"));
        QCOMPARE(back.size(), QSize(413, 531));
        // The resolution has to survive the storing too: 11811 * 0.0254 is rounded to 300.
        QCOMPARE(qRound(back.dotsPerMeterX() * 0.0254), 300);
        QVERIFY(!f.bild().isNull());
        // A file that is no picture: a message, the photo stays.
        const QString bad = s.folder().write(QStringLiteral("kein.png"), QByteArray("kein Bild"));
        QVERIFY(!f.BildAusDatei(bad));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Bild kann nicht eingefügt werden"));
        f.DropFile(s.folder().file(QStringLiteral("fehlt.png")));
        QCOMPARE(presenter().last().content, QStringLiteral("Keine gültige Datei"));
        // Save as: the proposed name.
        presenter().answerFile(QString());
        // The empty answer cancels the file dialog, hence false. The dialog was recorded all the
        // same, so its caption can be checked.
        QVERIFY(!f.BildSpeichernUnter());
        QCOMPARE(presenter().shown(Shown::SaveFile).last().caption,
                 QStringLiteral("Bilddatei speichern unter"));
        // Delete after the question.
        presenter().answerButton(1);
        QVERIFY(f.BildLoeschen());
        QVERIFY(s.value(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), a}})
                    .isNull());
        // After the deletion, saving fails before a file dialog opens, with a message that there
        // is no picture.
        QVERIFY(!f.BildSpeichernUnter());
        QCOMPARE(presenter().last().content, QStringLiteral("Kein Bild vorhanden"));
        QCOMPARE(BildDateiname(QStringLiteral("Meier"), QStringLiteral("Anna"), QDate(2012, 3, 5)),
                 QStringLiteral("Meier_Anna_05032012.jpg"));
        // Read-only: a dropped picture is ignored.
        gProg->ReadOnly = true;
        f.DropFile(picture(s, QStringLiteral("x.png"), 50, 50));
        QVERIFY(s.value(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), a}})
                    .isNull());
        // Taken back within the test, because the next step must fail on the missing pupil and not
        // on the read-only state.
        gProg->ReadOnly = false;
        // The pupil deleted meanwhile on another machine: nothing stored, and that is said.
        s.db().exec(QStringLiteral("DELETE FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), a}});
        // Cleared so that the count below covers only this attempt: exactly one message.
        presenter().clear();
        QVERIFY(!f.BildAusDatei(picture(s, QStringLiteral("spaet.png"), 100, 100)));
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fehler: Bild speichern"));
    }

    void camera()
    {
        // A camera source that gives one generated frame.
        TfrmZLVideoCapture::FrameSource source{{QStringLiteral("Testkamera")}, [](int) {
                                                   // The frame is generated, so the test needs no
                                                   // camera. Its size of 640 x 480 is the base for the
                                                   // sizes expected below.
                                                   QImage frame(640, 480, QImage::Format_RGB32);
                                                   frame.fill(Qt::green);
                                                   return frame;
                                               }};
        TfrmZLVideoCapture::TestSource = &source;
        TfrmZLVideoCapture cap;
        // The zoom buttons show while the camera runs; the picture kept is the part the view shows.
        QStringList ablauf;
        presenter().answerDialog([&ablauf](QDialog *d) {
            // The lambda runs while execute() shows the window. It notes what it sees in ablauf,
            // which is compared as a whole after the window has closed.
            auto *c = static_cast<TfrmZLVideoCapture *>(d);
            if (c->BildSpeichern()) // nothing before the camera runs
                return int(QDialog::Rejected);
            auto *plus = d->findChild<QPushButton *>(QStringLiteral("btZoomPlus"));
            auto *minus = d->findChild<QPushButton *>(QStringLiteral("btZoomMinus"));
            auto *einpassen = d->findChild<QPushButton *>(QStringLiteral("btEinpassen"));
            ablauf << QString::number(plus->isVisible() || minus->isVisible() || einpassen->isVisible());
            // Starts the camera. Only from here on are the zoom buttons visible and is there a
            // picture to keep, so the "0" before and the "1" after belong to this click.
            d->findChild<QPushButton *>(QStringLiteral("btKamera"))->click();
            ablauf << QString::number(plus->isVisible() && minus->isVisible() && einpassen->isVisible());
            ablauf << plus->text() + u'|' + minus->text() + u'|' + einpassen->text();
            minus->click(); // the whole frame is the least
            c->BildSpeichern();
            ablauf << QStringLiteral("%1x%2").arg(c->ABild.width()).arg(c->ABild.height());
            // Each step enlarges by 1.25, so the visible part shrinks: 640 / 1.25 / 1.25 = 409.6
            // and 480 / 1.25 / 1.25 = 307.2, kept as 410 x 307.
            plus->click();
            plus->click();
            c->BildSpeichern();
            ablauf << QStringLiteral("%1x%2").arg(c->ABild.width()).arg(c->ABild.height());
            // Goes back to the whole frame in one click, from two steps in. The single step after
            // it therefore starts from 640 x 480 again.
            einpassen->click();
            c->BildSpeichern();
            ablauf << QStringLiteral("%1x%2").arg(c->ABild.width()).arg(c->ABild.height());
            plus->click();
            return c->BildSpeichern() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        QVERIFY(cap.execute());
        QCOMPARE(ablauf, (QStringList{"0", "1", "Zoom +|Zoom -|Einpassen", "640x480", "410x307", "640x480"}));
        // One step in: the middle 512 x 384 of the frame.
        QCOMPARE(cap.ABild.size(), QSize(512, 384));
        // Closing the window also has to stop the camera.
        QVERIFY(!cap.running());
        // No camera: the window says so and cannot start.
        source.names.clear();
        TfrmZLVideoCapture none;
        bool said = false;
        presenter().answerDialog([&said](QDialog *d) {
            said = d->findChild<QLabel *>(QStringLiteral("lbKeineKamera"))->isVisibleTo(d) &&
                   !d->findChild<QPushButton *>(QStringLiteral("btKamera"))->isEnabled();
            return int(QDialog::Rejected);
        });
        QVERIFY(!none.execute());
        QVERIFY(said);
        // The pointer is static and source is a local variable, so it has to be reset before the
        // test returns.
        TfrmZLVideoCapture::TestSource = nullptr;
    }

    void hugePictureRefused_data() { addEngineRows(); }

    void hugePictureRefused()
    {
        // The database is set up only for its folder here: ZLReadPicture works on the file alone.
        KV_PUPILS_DB(s);
        // A 108-megapixel picture is refused before decoding.
        QImage big(12000, 9000, QImage::Format_Mono);
        // One bit for each pixel keeps the test itself small: 12000 / 8 * 9000 is about 13.5
        // million bytes, while the same picture at four bytes a pixel would take 432 million.
        big.fill(0);
        const QString file = s.folder().file(QStringLiteral("gross.png"));
        QVERIFY(big.save(file));
        QString error;
        QVERIFY(ZLReadPicture(file, &error).isNull());
        QVERIFY(error.contains(QStringLiteral("zu groß")));
    }

    // A picture cut short is refused, not stored half grey.
    void cutPictureRefused_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << QByteArray("JPG");
        QTest::newRow("png") << QByteArray("PNG");
    }
    void cutPictureRefused()
    {
        QFETCH(QByteArray, format);
        KV_PUPILS_DB(s);
        QImage photo(300, 400, QImage::Format_RGB32);
        // A varied pattern keeps the pixel data from being compressed to almost nothing, so that a
        // third of the bytes ends in the middle of it.
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, format.constData()));
        const QString whole = s.folder().file(QStringLiteral("ganz.") + QString::fromLatin1(format).toLower());
        const QString cut = s.folder().file(QStringLiteral("halb.") + QString::fromLatin1(format).toLower());
        // The same bytes are written twice, once complete and once only the first third. The file
        // object ends with each round, which closes the file before it is read.
        for (const auto &[file, size] : {std::pair{whole, bytes.size()}, std::pair{cut, bytes.size() / 3}}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes.left(size));
        }
        QString error;
        // The complete file has to be readable, otherwise the refusal of the cut one would prove
        // nothing.
        QVERIFY(!ZLReadPicture(whole, &error).isNull());
        QVERIFY(ZLReadPicture(cut, &error).isNull());
        QVERIFY2(error.startsWith(QStringLiteral("Das Bild kann nicht gelesen werden")), qPrintable(error));
    }

    void guardians_data() { addEngineRows(); }

    void guardians()
    {
        KV_PUPILS_DB(s);
        // The child's address and telephone are there to be taken over. EB1Vorname is filled
        // beforehand to show that taking over does not overwrite it.
        const int a = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"),
                              {{QStringLiteral("Strasse"), QStringLiteral("Weg 2")},
                               {QStringLiteral("PLZ"), QStringLiteral("53111")},
                               {QStringLiteral("Ort"), QStringLiteral("Bonn")},
                               {QStringLiteral("Telefon"), QStringLiteral("0228")},
                               {QStringLiteral("EB1Vorname"), QStringLiteral("Hans")},
                               {QStringLiteral("EB2Fax"), QStringLiteral("77")}});
        // The code is matched regardless of case. An unknown code gives "Sonstige", an empty one
        // stays empty.
        QCOMPARE(TfrmDatenErziehungsberechtigte::ArtText(QStringLiteral("gm")), QStringLiteral("Großmutter"));
        QCOMPARE(TfrmDatenErziehungsberechtigte::ArtText(QStringLiteral("XY")), QStringLiteral("Sonstige"));
        QCOMPARE(TfrmDatenErziehungsberechtigte::ArtText(QString()), QString());
        TfrmDatenErziehungsberechtigte g(s.db());
        presenter().answerDialog([](QDialog *d) {
            // Does what the button for taking over the child's data does. Accepting the dialog
            // then stores the result.
            static_cast<TfrmDatenErziehungsberechtigte *>(d)->DatenKindUebernehmen();
            return int(QDialog::Accepted);
        });
        QVERIFY(g.execute(a));
        auto col = [&](const char *c) {
            return s
                .value(QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:I").arg(QLatin1String(c)),
                       {{QStringLiteral("I"), a}})
                .toString();
        };
        // Both salutations were empty: the first guardian is filled with "Herr", the second with
        // "Frau". The surname is the child's, and postcode and town go into one field.
        QCOMPARE(col("EB1Anrede"), QStringLiteral("Herr"));
        QCOMPARE(col("EB2Anrede"), QStringLiteral("Frau"));
        QCOMPARE(col("EB2Name"), QStringLiteral("Meier"));
        QCOMPARE(col("EB1Ort"), QStringLiteral("53111 Bonn"));
        QCOMPARE(col("EB1Telefon"), QStringLiteral("0228"));
        QCOMPARE(col("EB1Vorname"), QStringLiteral("Hans"));
        // Only changed columns are written: another user's change stays.
        s.db().exec(QStringLiteral("UPDATE Schueler SET EB2Fax='88' WHERE ID=:I"),
                    {{QStringLiteral("I"), a}});
        TfrmDatenErziehungsberechtigte g2(s.db());
        presenter().answerDialog([&](QDialog *d) {
            // Runs while the window is open and has already loaded '88', as if somebody else were
            // saving. The window changes only the mail address, so '99' has to survive.
            s.db().exec(QStringLiteral("UPDATE Schueler SET EB2Fax='99' WHERE ID=:I"),
                        {{QStringLiteral("I"), a}});
            d->findChild<QLineEdit *>(QStringLiteral("eEB1Mail"))->setText(QStringLiteral("a@b.de"));
            return int(QDialog::Accepted);
        });
        QVERIFY(g2.execute(a));
        QCOMPARE(col("EB1EMail"), QStringLiteral("a@b.de"));
        QCOMPARE(col("EB2Fax"), QStringLiteral("99"));
        // Close box after a change asks.
        TfrmDatenErziehungsberechtigte g3(s.db());
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("eEB1Fax"))->setText(QStringLiteral("1"));
            // Closes the window like its close box, with a change pending, so the question appears
            // inside this call. Its answer is queued below, before execute() starts.
            d->reject();
            return int(QDialog::Rejected);
        });
        presenter().answerButton(2);
        QVERIFY(!g3.execute(a));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten speichern"));
        // Button 2 declined the saving, so the fax number typed before is not in the database.
        QVERIFY(col("EB1Fax").isEmpty());
        // Locked pupil: read-only, nothing written.
        s.db().exec(QStringLiteral("UPDATE Schueler SET MLock=1 WHERE ID=:I"), {{QStringLiteral("I"), a}});
        TfrmDatenErziehungsberechtigte g4(s.db());
        presenter().answerDialog([](QDialog *d) {
            auto *fenster = static_cast<TfrmDatenErziehungsberechtigte *>(d);
            // setText() also works on a read-only field, so the X really stands in the window.
            // That it is not stored has to come from the window itself.
            d->findChild<QLineEdit *>(QStringLiteral("eEB1Name"))->setText(QStringLiteral("X"));
            // If the window is not locked as expected, -1 is returned instead of the accepted
            // result, and the check on execute() fails.
            return fenster->readOnly() && d->windowTitle().endsWith(QStringLiteral(" (Eingabe gesperrt)"))
                       ? int(QDialog::Accepted)
                       : -1;
        });
        QVERIFY(g4.execute(a));
        // Still the surname taken over from the child in the first step, although the dialog was
        // accepted with an X in the field.
        QCOMPARE(col("EB1Name"), QStringLiteral("Meier"));
    }

    void renders_data() { addEngineRows(); }

    void renders()
    {
        // This test checks nothing by itself. It writes pictures of the windows for a person to
        // look at and is skipped unless a target folder is given.
        if (qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
            QSKIP("set KV_RENDER_DIR to look at the window");
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"),
                              {{QStringLiteral("Geschlecht"), QStringLiteral("W")},
                               {QStringLiteral("Geburtsdatum"), QDate(2012, 3, 5)}});
        TfrmSchuelerdaten f(s.db());
        f.Open(a, {a}, true);
        f.BildAusDatei(picture(s, QStringLiteral("p.png"), 600, 800));
        f.show();
        f.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/schueler.png"));
        // The page is changed before the second picture, so that the same window is saved once
        // with its first page and once with the lessons.
        f.pages()->setCurrentIndex(TfrmSchuelerdaten::Unterricht);
        f.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/schueler_unterricht.png"));
        TfrmDatenErziehungsberechtigte g(s.db());
        g.show();
        g.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/eb.png"));
    }
};

KV_TEST_MAIN(TestSchuelerdaten)
#include "tst_schuelerdaten.moc"
