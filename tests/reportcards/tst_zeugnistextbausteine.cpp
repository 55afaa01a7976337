// Text modules and quick inserts in the report-card window, driven by keys and
// buttons: short codes, the quick-insert panel, subject-note markers, the code
// dialog's promotion code; the grade collection into one card; learning fields.

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/ZLZeugnisFenster.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fTBSelectZeugnis.h"
#include "reportcards/fZeugnisDialoge.h"

#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

using namespace kvtest;

namespace {
// Builds the saved template that the fixture stores as the report card. Only German gets a
// bookmark for a marker (A_DE), and Mathematics deliberately has none: anmerkung() needs both
// cases. The promotion field exists only with mitVersetzung, and the closing "Ende" paragraph
// gives the cursor a place outside any field.
QByteArray karte(bool mitVersetzung)
{
    wp::Document doc;
    wp::Builder b(doc);
    b.text(QStringLiteral("Deutsch")).bookmark(QStringLiteral("A_DE")).text(QStringLiteral(": "));
    b.field(QStringLiteral("Note_DE@zeugnis")).paragraph();
    b.text(QStringLiteral("Mathematik: ")).field(QStringLiteral("Note_MA@zeugnis")).paragraph();
    b.text(QStringLiteral("Arbeitsverhalten: ")).field(QStringLiteral("Text_Arbeitsverhalten@zeugnis")).paragraph();
    b.text(QStringLiteral("Bemerkungen: ")).field(QStringLiteral("Text_Bemerkungen@zeugnis")).paragraph();
    if (mitVersetzung)
        b.text(QStringLiteral("Versetzung: ")).field(QStringLiteral("Versetzungsvermerk@zeugnis")).paragraph();
    b.text(QStringLiteral("Ende")).paragraph();
    return wp::save(doc);
}

// Text of a field, or "<fehlt>" when the document has no such field. An empty result therefore
// means a field that exists and is empty, so a comparison with QString() fails for a missing one.
QString feld(const wp::Document &doc, const char *name)
{
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}

// Finds a child widget at any depth by its object name and type. A missing one ends the whole test
// program through qFatal, which is why callers use the pointer without a check. The widget stays
// owned by its window.
template <typename T> T *kind(const QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

// Moves to a field by way of the window's field list. The signal is emitted by hand, so the window
// need not be visible. The key is the list's text, without the "@zeugnis" that field names carry
// in the document. A failed QVERIFY2 leaves only this helper: the test is marked as failed but its
// caller runs on.
void zuFeld(TfrmZeugnis &w, const char *key)
{
    auto *liste = kind<QListWidget>(w, "lbxFeldliste");
    const QList<QListWidgetItem *> items = liste->findItems(QLatin1String(key), Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), key);
    Q_EMIT liste->itemClicked(items.first());
}

// Saves a picture of the window for viewing, only when KV_RENDER_DIR names a folder. In an
// ordinary run the function returns before show(), so no test may rely on the window having been
// shown here.
void speichern(QWidget &w, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
        return;
    w.show();
    // Lets the pending layout and paint events run, so that the picture shows the finished window.
    QApplication::processEvents();
    w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QLatin1Char('/') + name);
}
} // namespace

class TestZeugnisTextbausteine : public QObject {
    Q_OBJECT

    struct Fixture {
        PupilsDB s;
        // anna is the pupil's id, zAnna the id of her row in Zeugnisse; Vorbereiten() takes the
        // latter, the grade collection the former.
        int anna, zAnna;
        // Opens the database and sets the global school, program and settings objects back to
        // known values, since they outlive a single test. It must therefore be built before the
        // window. land decides which quick-insert captions and target fields apply.
        Fixture(SchoolDatabase::Where where, const QString &land, bool mitVersetzung = false) : s(where)
        {
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
            gSchule->bundesland = land;
            gProg->ReadOnly = false;
            UserSettings = TUserSettings();
            DatabaseSettings = TDatabaseSettings();
            // Leaves only the modules a test adds with modul(), so a test can also count on a code
            // being absent, such as AV2 in schnellButtons().
            s.db().exec(QStringLiteral("DELETE FROM Textbausteine"));
            // Has to agree with the SammlungID 1 that modul() writes.
            gTextbausteine->ASammlungID = 1;
            anna = s.pupil(QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("3a"),
                           {{QStringLiteral("Geschlecht"), QStringLiteral("W")}});
            // Year and half-year match those set in gSchule above. The template from karte() goes
            // into Zeugnisdaten as the card's document.
            zAnna = int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, "
                                                     "Stufe, Klasse, Formulartyp, Formular, Zeugnisdaten) VALUES (:P, "
                                                     "'Muster', 'Anna', '2024/2025', 1, 3, '3a', 'KVZ', 'x.kvz', :D)"),
                                      {{QStringLiteral("P"), anna}, {QStringLiteral("D"), karte(mitVersetzung)}}));
        }
        // Adds a text module under a short code. The text may hold placeholders such as
        // <Schülervorname> or <Er/Sie>, which are filled from the pupil's data on insertion: for
        // Anna they become "Anna" and "Sie".
        void modul(const QString &code, const QString &text)
        {
            s.db().exec(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, KZ, Text, Fachbereich, Wertung) "
                                       "VALUES (1, 0, :KZ, :T, '', 0)"),
                        {{QStringLiteral("KZ"), code}, {QStringLiteral("T"), text}});
        }
    };

    // Chooses the server or the local database for the current data row; the tests call it after
    // KV_ENGINE_ROW().
    static SchoolDatabase::Where where() { return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local; }

private Q_SLOTS:
    // Qt Test runs this after each test function and each of its data rows. Problems the presenter
    // has collected fail the test even if its own checks passed, and clearing keeps messages from
    // reaching the next test's last() and shown().
    void cleanup()
    {
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        presenter().clear();
    }

    void bereich_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("bereich");
        QTest::newRow("remarks") << "Text_Bemerkungen" << "BM";
        QTest::newRow("writing") << "Text_Schreiben" << "DE:SR";
        QTest::newRow("space and form") << "Text_RaumForm" << "MA:RF";
        // An area without a code of its own is the name after "Text_", cut to five characters:
        // "Geschichte" gives "Gesch", while the two letters of "DE" stay whole.
        QTest::newRow("other cut to five") << "Text_Geschichte" << "Gesch";
        QTest::newRow("subject") << "Text_DE" << "DE";
        QTest::newRow("grade field") << "Note_MA" << "MA";
    }
    void bereich()
    {
        QFETCH(QString, key);
        QFETCH(QString, bereich);
        QCOMPARE(TBBereichFromField(key), bereich);
    }

    // Checks the rules behind the buttons without a window or database. The optional results use
    // value_or(QString()), so a missing value shows up as a failed comparison instead of an
    // invalid access.
    void regeln()
    {
        QCOMPARE(SchnellCaptions(TSchnellGruppe::Arbeitsverhalten, QStringLiteral("NI")).first(), QStringLiteral("AV1"));
        QCOMPARE(SchnellCaptions(TSchnellGruppe::Sozialverhalten, QStringLiteral("NW")).last(), QStringLiteral("LL5"));
        QCOMPARE(SchnellCaptions(TSchnellGruppe::Sozialverhalten, QStringLiteral("HE")).first(), QStringLiteral("C1"));
        QCOMPARE(SchnellZielfeld(TSchnellGruppe::Arbeitsverhalten, QStringLiteral("NI")),
                 QStringLiteral("Text_Arbeitsverhalten@zeugnis"));
        // An empty target means the state has no fixed field for this group.
        QVERIFY(SchnellZielfeld(TSchnellGruppe::Arbeitsverhalten, QStringLiteral("BY")).isEmpty());
        QCOMPARE(AnmerkungNaechste(QString()).value_or(QString()), QStringLiteral("*1)"));
        QCOMPARE(AnmerkungNaechste(QStringLiteral("*1)")).value_or(QString()), QStringLiteral("*2)"));
        // The sequence ends after "*2)". In anmerkung() this is the point where the button asks
        // for a marker instead of choosing one.
        QVERIFY(!AnmerkungNaechste(QStringLiteral("*2)")));
        QCOMPARE(TextAnhaengen(QString(), QStringLiteral("Gut.")).value_or(QString()), QStringLiteral("Gut."));
        QCOMPARE(TextAnhaengen(QStringLiteral("Fleißig."), QStringLiteral("Gut.")).value_or(QString()),
                 QStringLiteral("Fleißig. Gut."));
        // Text that is already there is not appended again, and case does not matter: "gut."
        // counts as "Gut.".
        QVERIFY(!TextAnhaengen(QStringLiteral("Fleißig. gut."), QStringLiteral("Gut.")));
    }

    // "NI": the behaviour buttons fill their own field wherever the cursor is, once.
    // Other states: the field under the cursor, refused in a grade field.
    void schnellButtons_data() { addEngineRows(); }
    void schnellButtons()
    {
        KV_ENGINE_ROW();
        {
            // Each state has its own block, so the window is destroyed before the fixture whose
            // database it uses, and both are gone before the next fixture resets the globals.
            Fixture f(where(), QStringLiteral("NI"));
            f.modul(QStringLiteral("AV1"), QStringLiteral("<Schülervorname> arbeitet stets sorgfältig."));
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna);
            auto *av1 = kind<QPushButton>(w, "btB1");
            QCOMPARE(av1->text(), QStringLiteral("AV1"));
            QVERIFY(!kind<QWidget>(w, "pnWerkzeugleiste")->isHidden());
            // The cursor is put in a grade field on purpose: in "NI" the text must still reach the
            // behaviour field.
            zuFeld(w, "Note_DE");
            // Counts the signals so far, because the check is about the difference: the first
            // click adds one, the repeated click none.
            const int signale = int(presenter().shown(Shown::Signal).size());
            av1->click();
            const wp::Document &doc = w.editor()->wpDocument();
            QCOMPARE(feld(doc, "Text_Arbeitsverhalten@zeugnis"), QStringLiteral("Anna arbeitet stets sorgfältig."));
            QVERIFY(w.editor()->isModified());
            QCOMPARE(int(presenter().shown(Shown::Signal).size()), signale + 1);
            av1->click();
            QCOMPARE(int(presenter().shown(Shown::Signal).size()), signale + 1);
            QCOMPARE(feld(doc, "Text_Arbeitsverhalten@zeugnis"), QStringLiteral("Anna arbeitet stets sorgfältig."));
            // A button whose module is missing tells how to make one.
            kind<QPushButton>(w, "btB2")->click();
            QCOMPARE(presenter().last().instruction, QStringLiteral("Hinweis: Text-Schalter"));
            QVERIFY(presenter().last().content.contains(QStringLiteral("Kürzel \"AV2\"")));
            speichern(w, QStringLiteral("zeugnis_schnelleingabe.png"));
        }
        // Drops the messages of the first half, so that last() below can only find those of "HE".
        presenter().clear();
        {
            Fixture f(where(), QStringLiteral("HE"));
            f.modul(QStringLiteral("B1"), QStringLiteral("Arbeitet gut mit."));
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna);
            auto *b1 = kind<QPushButton>(w, "btB1");
            // The same button btB1 read "AV1" above; its caption, and with it the module it looks
            // up, follows the state.
            QCOMPARE(b1->text(), QStringLiteral("B1"));
            zuFeld(w, "Note_DE");
            b1->click();
            QCOMPARE(presenter().last().instruction, QStringLiteral("Textbaustein einfügen"));
            QCOMPARE(presenter().last().content, QStringLiteral("An dieser Stelle kann kein Text eingefügt werden.<br><br>"
                                                                "Setzen Sie den Cursor in ein Textfeld."));
            // The refusal must leave the grade field as empty as it was.
            QCOMPARE(feld(w.editor()->wpDocument(), "Note_DE@zeugnis"), QString());
            zuFeld(w, "Text_Bemerkungen");
            b1->click();
            // The second click finds the sentence already in the field and adds nothing.
            b1->click();
            QCOMPARE(feld(w.editor()->wpDocument(), "Text_Bemerkungen@zeugnis"), QStringLiteral("Arbeitet gut mit."));
        }
    }

    // "#" and F3 take the word before the cursor as code; an unknown word stays.
    void kurzcodes_data() { addEngineRows(); }
    void kurzcodes()
    {
        KV_ENGINE_ROW();
        Fixture f(where(), QStringLiteral("NI"));
        f.modul(QStringLiteral("LOB"), QStringLiteral("<Er/Sie> hat sich sehr bemüht."));
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        const wp::Document &doc = w.editor()->wpDocument();
        zuFeld(w, "Text_Bemerkungen");
        // "vn" is replaced by first name and surname with a blank after it, and the "#" itself
        // never reaches the text.
        QTest::keyClicks(w.editor(), QStringLiteral("vn#"));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("Anna Muster "));
        // No module or short code is called "qq", so the word stays; the "#" is swallowed all the
        // same.
        QTest::keyClicks(w.editor(), QStringLiteral("qq#"));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("Anna Muster qq"));
        // The leading blank separates the code from "qq", otherwise the word before the cursor
        // would be "qqlob". Lower-case "lob" finds the module LOB.
        QTest::keyClicks(w.editor(), QStringLiteral(" lob#"));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("Anna Muster qq Sie hat sich sehr bemüht."));
        // A module's text ends without a blank, unlike a name, so one is typed before the next
        // code. F3 then turns "n" into the surname "Muster" and a blank.
        QTest::keyClicks(w.editor(), QStringLiteral(" n"));
        QTest::keyClick(w.editor(), Qt::Key_F3);
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("Anna Muster qq Sie hat sich sehr bemüht. Muster "));
        // F6 inserts its bullet pattern at the cursor, directly after that blank.
        QTest::keyClick(w.editor(), Qt::Key_F6);
        QVERIFY(feld(doc, "Text_Bemerkungen@zeugnis").endsWith(QStringLiteral("Muster \u2022/\u2022")));
        QVERIFY(w.editor()->isModified());
    }

    // The "*1)" button in a grade field cycles the marker and explains it in the remarks once.
    void anmerkung_data() { addEngineRows(); }
    void anmerkung()
    {
        KV_ENGINE_ROW();
        Fixture f(where(), QStringLiteral("NI"));
        // Only the explanation for "*2)" comes from a module here. The one for "*1)" must appear
        // although the module table has no entry for it.
        f.modul(QStringLiteral("N2HJ"), QStringLiteral("*2) im 2. Halbjahr erteilt"));
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        wp::Document &doc = w.editor()->wpDocument();
        auto *knopf = kind<QPushButton>(w, "btAnmerkungFach1HJ");
        zuFeld(w, "Text_Bemerkungen");
        // The button follows the field under the cursor: off in a text field, on in a grade field.
        QVERIFY(!knopf->isEnabled());
        zuFeld(w, "Note_DE");
        QVERIFY(knopf->isEnabled());
        knopf->click();
        QCOMPARE(BookmarkGetText(doc, QStringLiteral("A_DE"), false), QStringLiteral("*1)"));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("*1) Note aus dem 1. Schulhalbjahr"));
        knopf->click();
        QCOMPARE(BookmarkGetText(doc, QStringLiteral("A_DE"), false), QStringLiteral("*2)"));
        // The second explanation is appended after a blank and the first stays, although the
        // marker at the subject was replaced.
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"),
                 QStringLiteral("*1) Note aus dem 1. Schulhalbjahr *2) im 2. Halbjahr erteilt"));
        QString vorgabe;
        // The answer must be registered before the click, which opens the dialog. The handler
        // notes the suggested text, which has to be the current marker "*2)", and enters a free
        // marker in its place.
        presenter().answerDialog([&vorgabe](QDialog *d) {
            auto *eingabe = static_cast<QInputDialog *>(d);
            vorgabe = eingabe->textValue();
            eingabe->setTextValue(QStringLiteral("**"));
            return int(QDialog::Accepted);
        });
        knopf->click();
        QCOMPARE(vorgabe, QStringLiteral("*2)"));
        QCOMPARE(BookmarkGetText(doc, QStringLiteral("A_DE"), false), QStringLiteral("**"));
        // A subject without a marker place is said; the explanation still goes in.
        zuFeld(w, "Note_MA");
        // Called directly with 1 for the marker "*1)". The template has no bookmark for MA, so the
        // message names both marker and subject.
        w.AnmerkungFach(1);
        QCOMPARE(presenter().last().content,
                 QStringLiteral("In diesem Zeugnisformular ist kein Feld für ein Anmerkungszeichen *1) zum Fach \"MA\" vorgehen."));
    }

    // Promotion remarks: their own field and code when the template has one, the remarks otherwise.
    void versetzung_data() { addEngineRows(); }
    void versetzung()
    {
        KV_ENGINE_ROW();
        for (const bool mitFeld : {false, true}) {
            Fixture f(where(), QStringLiteral("NI"), mitFeld);
            f.modul(QStringLiteral("NV"), QStringLiteral("<Er/Sie> wird nicht versetzt."));
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna);
            // A starting value other than "NV" shows whether the button changes it: it becomes
            // "NV" when the template has the promotion field and stays "VS1" when the text goes to
            // the remarks.
            gZeugnis->VersetzungsvermerkKZ = QStringLiteral("VS1");
            kind<QPushButton>(w, "btVS2")->click();
            const wp::Document &doc = w.editor()->wpDocument();
            if (mitFeld) {
                QCOMPARE(feld(doc, "Versetzungsvermerk@zeugnis"), QStringLiteral("Sie wird nicht versetzt."));
                QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QString());
                QCOMPARE(gZeugnis->VersetzungsvermerkKZ, QStringLiteral("NV"));
            } else {
                QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("Sie wird nicht versetzt."));
                QCOMPARE(gZeugnis->VersetzungsvermerkKZ, QStringLiteral("VS1"));
            }
            // The code dialog's answer: a promotion code is remembered in the document.
            zuFeld(w, "Text_Bemerkungen");
            QVERIFY(w.TBCodeTextEinfuegen(QStringLiteral("BM1"), QStringLiteral(" Gut.")));
            // Still empty after the button click as well: the button records its code in gZeugnis,
            // whereas this variable is set by a promotion code passed to TBCodeTextEinfuegen(), as
            // "VS3" is next.
            QVERIFY(w.editor()->wpDocument().variable(QStringLiteral("KZ_VS")).isEmpty());
            QVERIFY(w.TBCodeTextEinfuegen(QStringLiteral("VS3"), QStringLiteral(" Versetzt.")));
            QCOMPARE(w.editor()->wpDocument().variable(QStringLiteral("KZ_VS")), QStringLiteral("VS3"));
            // cleanup() runs only after both passes, so the messages of the first are dropped
            // here.
            presenter().clear();
        }
    }

    // Forms of address for a girl; the picker only from text and grade fields.
    void anredenUndPicker_data() { addEngineRows(); }
    void anredenUndPicker()
    {
        KV_ENGINE_ROW();
        Fixture f(where(), QStringLiteral("NI"));
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        const QStringList anreden = w.Anreden();
        // The order of the list matters, since the entries are picked by position: 0 is the
        // genitive, 2 the full name, 3 the pronoun.
        QCOMPARE(int(anreden.size()), 12);
        QCOMPARE(anreden.at(0), QStringLiteral("Annas"));
        QCOMPARE(anreden.at(2), QStringLiteral("Anna Muster"));
        QCOMPARE(anreden.at(3), QStringLiteral("Sie"));
        QCOMPARE(anreden.at(5), QStringLiteral("Die Schülerin"));
        QCOMPARE(anreden.last(), QStringLiteral("Dein"));
        zuFeld(w, "Text_Bemerkungen");
        w.AnredeEinfuegen(anreden.at(3));
        // The form of address is inserted with a blank after it, ready for typing on.
        QCOMPARE(feld(w.editor()->wpDocument(), "Text_Bemerkungen@zeugnis"), QStringLiteral("Sie "));
        // Outside any field the picker refuses with a message.
        QTextCursor c(w.editor()->document());
        // The end of the document lies behind the "Ende" paragraph and so in no field.
        c.movePosition(QTextCursor::End);
        w.editor()->setTextCursor(c);
        w.TextbausteineZeigen();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Eingabe Textbausteine"));
        zuFeld(w, "Text_Bemerkungen");
        QTest::keyClick(w.editor(), Qt::Key_F11);
        QVERIFY(frmTBSelectZeugnis);
        // The picker has to be tied to this window's editor, as that is where its choice belongs.
        QCOMPARE(frmTBSelectZeugnis->AWPT.data(), w.editor());
        QVERIFY(w.editor()->isModified());
    }

    // The grade-collection entries of the half-year shown, then handed to the writer.
    void notensammlung_data() { addEngineRows(); }
    void notensammlung()
    {
        KV_ENGINE_ROW();
        Fixture f(where(), QStringLiteral("NI"));
        f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Kurs, Text, FachName) "
                                     "VALUES (:P, 2024, 1, 'MA', '3', 'E', NULL, 'Mathe')"),
                      {{QStringLiteral("P"), f.anna}});
        // An entry of another year and half-year, which must not show: the dialog is expected to
        // have exactly one row.
        f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) "
                                     "VALUES (:P, 2023, 2, 'DE', '1')"),
                      {{QStringLiteral("P"), f.anna}});
        int aufrufe = 0;
        // Stands in for the real writer and checks what the window hands over: the pupil's id, the
        // first year of "2024/2025" as a number, and the half-year. It fills a field so that the
        // effect on the document can be seen. The lambda refers to local variables of this test.
        TfrmZeugnis::services().NotensammlungEinfuegen = [&](db::Connection &, wp::Document &doc, int sid, int sj, int hj) {
            ++aufrufe;
            QCOMPARE(sid, f.anna);
            QCOMPARE(sj, 2024);
            QCOMPARE(hj, 1);
            FieldSetText(doc, QStringLiteral("Note_MA@zeugnis"), QStringLiteral("3"));
        };
        {
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna);
            auto *knopf = kind<QPushButton>(w, "btImportNotensammlung");
            QVERIFY(!knopf->isHidden());
            // Cancelled: nothing written.
            QStringList gezeigt;
            presenter().answerDialog([&gezeigt](QDialog *d) {
                auto *grid = kind<QTableWidget>(*d, "sgNoten");
                // Row 0 is read in columns 1 and 3: the subject code, and the grade joined with
                // the subject name by three blanks, "3   Mathe".
                gezeigt << d->windowTitle() << QString::number(grid->rowCount()) << grid->item(0, 1)->text()
                        << grid->item(0, 3)->text();
                return int(QDialog::Rejected);
            });
            QVERIFY(!w.NotensammlungUebernehmen());
            QCOMPARE(gezeigt, QStringList({QStringLiteral(" Notensammlung 2024/2025  1. Halbjahr"), QStringLiteral("1"),
                                           QStringLiteral("MA"), QStringLiteral("3   Mathe")}));
            QCOMPARE(aufrufe, 0);
            presenter().answerDialog([](QDialog *d) {
                // Confirms through the dialog's own button, so its handling of OK runs too, and
                // passes on the result the dialog set itself.
                kind<QPushButton>(*d, "btOK")->click();
                return d->result();
            });
            knopf->click();
            QCOMPARE(aufrufe, 1);
            QCOMPARE(feld(w.editor()->wpDocument(), "Note_MA@zeugnis"), QStringLiteral("3"));
            QVERIFY(w.editor()->isModified());
        }
        // No entries: the dialog cannot confirm.
        TfrmNotenInEinzelzeugnis leer(f.s.db());
        QVERIFY(leer.Fuellen(f.anna, 2022, 1));
        // Without entries one row remains in the table, so the row count does not tell whether
        // there are grades; the disabled OK button does.
        QCOMPARE(leer.sgNoten->rowCount(), 1);
        QVERIFY(!leer.btOK->isEnabled());
        // The hook refers to aufrufe and f, which end with this function, so it must not stay set
        // for later tests.
        TfrmZeugnis::services().NotensammlungEinfuegen = nullptr;
    }

    // Fills the learning fields from a list text divided into sections, one for each occupation.
    // Fields numbered 0 to 2 are laid out, but the list has only LF1 for this pupil.
    void lernfelder()
    {
        wp::Document doc;
        wp::Builder b(doc);
        for (int i = 0; i <= 2; ++i)
            b.field(QStringLiteral("Nr_LF%1@zeugnis").arg(i)).field(QStringLiteral("Bezeichnung_LF%1@zeugnis").arg(i))
                .field(QStringLiteral("Zeitrichtwert_LF%1@zeugnis").arg(i)).paragraph();
        TZLSchueler s;
        s.AusbildungsberufKZ = QStringLiteral("132");
        // The section is chosen by the pupil's code, 132. In "LF1=Einrichten einer Baustelle#20#1"
        // the part before the first "#" becomes the name and the next the time value 20, while the
        // key LF1 gives the number "1.". Section 133 has an LF1 too, so reading the wrong section
        // would show as "anders".
        const QString liste = QStringLiteral("// Lernfelder\n[Ausbildung-132]\nBezeichnung=Gleisbauer\n"
                                             "LF1=Einrichten einer Baustelle#20#1\n[Ausbildung-133]\nLF1=anders#1#1\n");
        QCOMPARE(LernfelderEinfuegen(doc, s, liste), 2);
        QCOMPARE(feld(doc, "Nr_LF1@zeugnis"), QStringLiteral("1."));
        QCOMPARE(feld(doc, "Bezeichnung_LF1@zeugnis"), QStringLiteral("Einrichten einer Baustelle"));
        QCOMPARE(feld(doc, "Zeitrichtwert_LF1@zeugnis"), QStringLiteral("20"));
        s.AusbildungsberufKZ.clear();
        // Without an occupation code no section matches, and the count returned is 0.
        QCOMPARE(LernfelderEinfuegen(doc, s, liste), 0);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
KV_TEST_MAIN(TestZeugnisTextbausteine)
#include "tst_zeugnistextbausteine.moc"
