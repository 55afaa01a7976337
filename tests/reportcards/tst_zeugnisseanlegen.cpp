// Creating a class's report cards through the window: carry-over, grade
// collection, locks, the previous half-year's form, counts and messages.

#include "core/Progini.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/NativeOutline.h"
#include "platform/wp/Tables.h"
#include "records/PupilsDB.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fPreviewZeugnis.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include "../platform/wp/SampleCard.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextTable>

using namespace kvtest;

namespace {
// Builds the template the tests make cards from and returns it as saved bytes, not as a document.
// Each part serves a later check: a header that must survive copying, the German grade field
// twice, a remark with a default text, language course fields and a table of check boxes. With
// mitEN the template gets an English grade field as well, and that changes what Fach_FS1 is
// expected to hold.
QByteArray vorlage(bool mitEN)
{
    wp::Document doc;
    wp::Builder(doc, wp::Part::FirstHeader).text(QStringLiteral("Kopf der Vorlage"));
    wp::Builder b(doc);
    b.bold(QStringLiteral("Halbjahreszeugnis ")).field(QStringLiteral("Schuljahr@zeugnis")).paragraph();
    b.field(QStringLiteral("Vorname@schueler")).text(QStringLiteral(" ")).field(QStringLiteral("Name@schueler"));
    b.text(QStringLiteral(" Klasse ")).field(QStringLiteral("Klasse@zeugnis")).paragraph();
    // The same grade field stands here and in the next paragraph, so a fill that stopped at the
    // first match would show. The bookmark follows only this one and later receives the note from
    // the grade collection, for instance "*1)".
    b.text(QStringLiteral("Deutsch ")).field(QStringLiteral("Note_DE@zeugnis")).bookmark(QStringLiteral("A_DE")).paragraph();
    b.text(QStringLiteral("Deutsch (Wiederholung) ")).field(QStringLiteral("Note_DE@zeugnis")).paragraph();
    b.field(QStringLiteral("Fach_FS1@zeugnis")).text(QStringLiteral(" ")).field(QStringLiteral("Kurs_FS1@zeugnis"));
    b.text(QStringLiteral(" ")).field(QStringLiteral("Kurs_EN@zeugnis")).paragraph();
    if (mitEN)
        b.text(QStringLiteral("Englisch ")).field(QStringLiteral("Note_EN@zeugnis")).paragraph();
    // The default text matters: an empty remark on an earlier card must not replace it, and
    // anlegenMitUebernahme expects it unchanged on the new card.
    b.field(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Keine Bemerkungen.")).paragraph();
    b.field(QStringLiteral("Text_SV@zeugnis")).paragraph();
    b.field(QStringLiteral("Konferenzdatum@zeugnis")).text(QStringLiteral(" ")).field(QStringLiteral("Ausstellungsort@zeugnis")).paragraph();
    // The table goes in as TBL with three boxes set to false. On a finished card the test looks
    // for it under the name AKTB_Nr0, so creating the card has to rename it.
    b.table(1, 3, QStringLiteral("TBL"));
    for (int i = 0; i < 3; ++i)
        b.cell(0, i).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), QStringLiteral("false")});
    b.endTable();
    return wp::save(doc);
}

// A native document of our own making around the text of its body.
QByteArray nativ(const char *body, const char *version = "1")
{
    // The signature leaves the start tag of the root element open, so the version attribute and
    // the closing bracket are added here. Wrapping it in QByteArray makes the whole chain a byte
    // array concatenation; two plain character pointers could not be added.
    return QByteArray(wp::NativeSignature) + "version=\"" + version + "\"><part kind=\"body\">" + body + "</part></kvwp>";
}

// Returns a field's text, or "<fehlt>" if the document has no such field. That keeps a missing
// field apart from an empty one, so a comparison with QString() passes only where the field exists
// and is empty.
QString feld(const wp::Document &doc, const char *name)
{
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}
} // namespace

// The sample school's cards: two half-years of 24 pupils, but none of a first-grader
// from before his first school year.
static int musterKarten(db::Connection &c)
{
    // Counts without any filter, so it gives the total for a school that has just been filled. The
    // tests compare the number of cards made with this count instead of a fixed figure, which lets
    // the sample school change its size.
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt();
}

// Most slots build their own database and go through the same path: prepare the window or the
// data, create the cards, then read the stored rows back and load the documents from them. Slots
// with a _data partner run once per row. The presenter and gSchule are shared by all slots, so the
// one is cleared after each run and the other is set by Fixture.
class TestZeugnisseAnlegen : public QObject {
    Q_OBJECT

    struct Fixture {
        PupilsDB s;
        QString formular;
        int anna, ben, cem;
        // Sets the school to the first half-year of 2024/2025 in Lower Saxony, writes the template
        // into the database's folder and adds three pupils, two of them in class 3a. The school
        // values are global, so they stay in force after the fixture is gone until something else
        // sets them.
        explicit Fixture(SchoolDatabase::Where where, bool mitEN = false) : s(where)
        {
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
            gSchule->bundesland = QStringLiteral("NI");
            gSchule->ort = QStringLiteral("Hannover");
            // The path returned here is what the tests pass to SetZeugnisformular. The file name
            // in it, "Zeugnis GS 3.1.kvz", is expected again in the row's Formular column and in
            // the card's Filename variable.
            formular = s.folder().write(QStringLiteral("Formulare/Zeugnis NI/Zeugnis GS 3.1.kvz"), vorlage(mitEN));
            // Anna has the number 0 and Ben the number 17, which covers both cases of SchuelerNr:
            // 0 has to be stored as NULL, 17 as "17". Her language course "E" has to reach both
            // Kurs_FS1 and Kurs_EN.
            anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                           {{QStringLiteral("Stufe"), 3}, {QStringLiteral("SNR"), 0}, {QStringLiteral("KursFS1"), QStringLiteral("E")}});
            ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                          {{QStringLiteral("Stufe"), 3}, {QStringLiteral("SNR"), 17}});
            // The apostrophe in the class name is deliberate. A query that pasted the name into
            // its text would break on it, while a bound value finds Cem.
            cem = s.pupil(QStringLiteral("\u00C7elik"), QStringLiteral("Cem"), QStringLiteral("3'b"), {{QStringLiteral("Stufe"), 3}});
        }
        // Loads the stored card of one pupil, by default that of the current half-year. The caller
        // owns the document and has to keep the pointer for as long as it uses a reference to it.
        std::unique_ptr<wp::Document> karte(int sid, const QString &sj = QStringLiteral("2024/2025"), int hj = 1)
        {
            auto doc = std::make_unique<wp::Document>();
            wp::load(*doc, s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:P AND Schuljahr=:SJ AND Halbjahr=:HJ"),
                                  {{QStringLiteral("P"), sid}, {QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}})
                                 .toByteArray());
            return doc;
        }
        // Reads one column of a pupil's card for 2024/2025, first half-year. A column name cannot
        // be bound as a parameter, so it is put into the SQL text; callers pass literals only. The
        // pupil's ID is bound.
        QVariant spalte(int sid, const char *spalte)
        {
            return s.value(QStringLiteral("SELECT %1 FROM Zeugnisse WHERE SchuelerID=:P AND Schuljahr='2024/2025' AND Halbjahr=1")
                               .arg(QLatin1String(spalte)),
                           {{QStringLiteral("P"), sid}});
        }
    };

    // The answer depends on the current data row, so the slots ask for it after KV_ENGINE_ROW and
    // hand it straight to the database they create.
    static SchoolDatabase::Where where() { return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local; }

private Q_SLOTS:
    // Qt Test calls this after every slot and every data row, failed ones included, so messages
    // from one run are not taken for those of the next.
    void cleanup() { presenter().clear(); }

    // Checks the window before anything is created: the class list, the labels for this and the
    // previous half-year, the number of ticked pupils, and the refusal to run without a template.
    // None of this is repeated per engine, so the local database is enough.
    void oeffnen()
    {
        Fixture f(SchoolDatabase::Where::Local);
        // A pupil whose class is "<AB>" counts as having left. He must neither add that entry to
        // the class list nor be counted under "<Alle>".
        f.s.pupil(QStringLiteral("Weg"), QStringLiteral("Gegangen"), QStringLiteral("<AB>"));
        f.s.db().exec(QStringLiteral("UPDATE Schueler SET M=:M WHERE ID=:P"), {{QStringLiteral("M"), true}, {QStringLiteral("P"), f.ben}});
        TfrmZeugnisseAnlegen w(f.s.db());
        w.Vorbereiten(QStringLiteral("3a"));
        auto *klassen = w.findChild<QComboBox *>(QStringLiteral("cbKlassen"));
        QCOMPARE(klassen->itemText(0), QStringLiteral("<Alle>"));
        QCOMPARE(klassen->itemText(1), QStringLiteral("<M>"));
        QCOMPARE(klassen->findText(QStringLiteral("<AB>")), -1);
        QCOMPARE(klassen->currentText(), QStringLiteral("3a"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbTitel"))->text(),
                 QStringLiteral("Neue Zeugnisse anlegen f\u00FCr Schuljahr 2024/2025   1. Halbjahr"));
        // The half-year before the first of 2024/2025 is the second of 2023/2024: stepping back
        // from half-year 1 changes the school year too.
        QCOMPARE(w.findChild<QCheckBox *>(QStringLiteral("cbDatenAusVorzeugnissen"))->text(),
                 QStringLiteral(" Eintr\u00E4ge aus Vorzeugnissen \u00FCbernehmen (2. Halbjahr 2023/2024)"));
        // Anna and Ben are ticked without any click, as preparing the window for 3a ticks the
        // whole class.
        QCOMPARE(w.AnzahlAusgewaehlt(), 2);
        // With nobody ticked the count label turns into a request and the button is disabled, so
        // an empty run cannot be started from the window.
        w.AlleAnkreuzen(false);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbAnzahl"))->text(), QStringLiteral("Bitte Sch\u00FCler ankreuzen"));
        QVERIFY(!w.findChild<QWidget *>(QStringLiteral("btExecute"))->isEnabled());
        // "<Alle>": everybody who has not left; "<M>": marked pupils; a class with a quote is a plain value.
        QCOMPARE(w.SchuelerlisteFuellen(QStringLiteral("<Alle>")), 3);
        // Only Ben was marked above. The three found under "<Alle>" are Anna, Ben and Cem.
        QCOMPARE(w.SchuelerlisteFuellen(QStringLiteral("<M>")), 1);
        QCOMPARE(w.SchuelerlisteFuellen(QStringLiteral("3'b")), 1);
        // Without a template nothing is made.
        QCOMPARE(w.Zeugnisformular(), QString());
        // The click handler is called directly. With no template chosen it has to return an empty
        // list and leave its request as the last message.
        QVERIFY(w.btExecuteClick().isEmpty());
        QCOMPARE(presenter().last().content, QStringLiteral("Bitte zun\u00E4chst Zeugnisformular ausw\u00E4hlen."));
    }

    void anlegenMitUebernahme_data() { addEngineRows(); }
    // Follows one class through two runs. The first combines last half-year's card, the grade
    // collection and the window's own entries; the second replaces the cards with both sources
    // switched off and one card locked. The second run relies on the rows and documents the first
    // one left.
    void anlegenMitUebernahme()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        // Last half-year's card of Anna: grades, a text, check boxes, an empty remark.
        wp::Document alt;
        wp::Builder b(alt);
        // The old grade is 3 and the collection below holds a 2, so the final value shows which
        // source was applied last. The text "freundlich" is in the old card alone and can reach
        // the new one only by the carry-over.
        b.field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("3")).field(QStringLiteral("Text_SV@zeugnis"), QStringLiteral("freundlich"));
        // Two entries that must not come through: the empty remark may not wipe out the template's
        // default, and the old class 2a may not replace the present 3a.
        b.field(QStringLiteral("Text_Bemerkungen@zeugnis")).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("2a"));
        b.table(1, 3, QStringLiteral("TBL"));
        // Only the middle box is ticked. The new card must show false, true, false, which proves
        // that states are matched by position and not merely by number.
        for (int i = 0; i < 3; ++i)
            b.cell(0, i).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), i == 1 ? QStringLiteral("true") : QStringLiteral("false")});
        b.endTable();
        f.s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, Zeugnisdaten) "
                                     "VALUES (:P, '2023/2024', 2, 'KVZ', 'Alt.kvz', :D)"),
                      {{QStringLiteral("P"), f.anna}, {QStringLiteral("D"), wp::save(alt)}});
        // The grade collection keeps the school year as one number: 2024 stands for 2024/2025. The
        // note "*1)" is to end up at the bookmark A_DE.
        f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Anmerkung) "
                                     "VALUES (:P, 2024, 1, 'DE', '2', '*1)')"),
                      {{QStringLiteral("P"), f.anna}});

        TfrmZeugnisseAnlegen w(f.s.db());
        w.Vorbereiten(QStringLiteral("3a"));
        // Has to come after Vorbereiten, because filling the pupil list also sets the class's
        // default template and would discard a choice made earlier.
        w.SetZeugnisformular(f.formular);
        w.findChild<QCheckBox *>(QStringLiteral("cbDatenAusVorzeugnissen"))->setChecked(true);
        w.findChild<QCheckBox *>(QStringLiteral("cbImportNotensammlung"))->setChecked(true);
        w.findChild<QLineEdit *>(QStringLiteral("eKonferenzdatum"))->setText(QStringLiteral("20.01.2025"));
        // The answer has to be waiting before the click, since the closing message is raised
        // inside btExecuteClick.
        presenter().answerButton(1);
        const QList<TAnlegeErgebnis> erg = w.btExecuteClick();
        QCOMPARE(erg.size(), 2);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Neue Zeugnisse angelegt"));
        // This opening sentence is reserved for a run in which every ticked pupil got a card. The
        // second run below, with one card locked, must not contain it.
        QVERIFY(presenter().last().content.startsWith(QStringLiteral("F\u00FCr alle ausgew\u00E4hlten Sch\u00FCler")));

        // The pointer stays in a variable of its own because k refers to the document it owns; a
        // temporary would be gone after this statement.
        const auto karte = f.karte(f.anna);
        const wp::Document &k = *karte;
        QCOMPARE(feld(k, "Name@schueler"), QStringLiteral("Albers"));
        QCOMPARE(feld(k, "Klasse@zeugnis"), QStringLiteral("3a"));
        QCOMPARE(feld(k, "Schuljahr@zeugnis"), QStringLiteral("2024/2025"));
        // Walks through all fields since feld reports just one text per name, and both German
        // grade fields have to be filled. The check after the loop is still needed: with no such
        // field the loop would compare nothing and pass.
        for (const wp::Range &r : wp::fields(k)) // both grade fields: the grade collection after the carry
            if (r.name == QLatin1String("Note_DE@zeugnis"))
                QCOMPARE(r.plainText(), QStringLiteral("2"));
        QCOMPARE(feld(k, "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(BookmarkGetText(k, QStringLiteral("A_DE"), false), QStringLiteral("*1)"));
        QCOMPARE(feld(k, "Text_SV@zeugnis"), QStringLiteral("freundlich"));
        QCOMPARE(feld(k, "Text_Bemerkungen@zeugnis"), QStringLiteral("Keine Bemerkungen."));
        QCOMPARE(feld(k, "Konferenzdatum@zeugnis"), QStringLiteral("20.01.2025"));
        QCOMPARE(feld(k, "Ausstellungsort@zeugnis"), QStringLiteral("Hannover"));
        QCOMPARE(feld(k, "Kurs_FS1@zeugnis"), QStringLiteral("E"));
        QCOMPARE(feld(k, "Kurs_EN@zeugnis"), QStringLiteral("E"));
        // Lower levels in Lower Saxony learn English: the first language's name.
        QCOMPARE(feld(k, "Fach_FS1@zeugnis"), GetBezeichnungFromName(QStringLiteral("FS"), QStringLiteral("EN")));
        // Guards the comparison above, which would also succeed if the lookup of the subject name
        // and the field were both empty.
        QVERIFY(!feld(k, "Fach_FS1@zeugnis").isEmpty());
        QList<QString> kreuze;
        // Collects the box states in document order. If the table had kept its old name, the list
        // would stay empty and the comparison would fail.
        for (QTextTable *t : wp::tablesNamed(k, QStringLiteral("AKTB_Nr0")))
            for (const wp::ObjectRef &r : wp::textObjects(t))
                kreuze << r.object.parameter;
        QCOMPARE(kreuze, QList<QString>({QStringLiteral("false"), QStringLiteral("true"), QStringLiteral("false")}));
        // The variable holds the bare file name without the folder, the same value as the Formular
        // column.
        QCOMPARE(k.variable(QStringLiteral("Filename")), QStringLiteral("Zeugnis GS 3.1.kvz"));
        QCOMPARE(k.part(wp::Part::FirstHeader)->toPlainText(), QStringLiteral("Kopf der Vorlage"));
        QCOMPARE(f.spalte(f.anna, "Formular").toString(), QStringLiteral("Zeugnis GS 3.1.kvz"));
        QCOMPARE(f.spalte(f.anna, "Formulartyp").toString(), QStringLiteral("KVZ"));
        // Anna's 0 means no number and is stored as NULL, whereas Ben's 17 is stored.
        QVERIFY(f.spalte(f.anna, "SchuelerNr").isNull());
        QCOMPARE(f.spalte(f.ben, "SchuelerNr").toString(), QStringLiteral("17"));
        QCOMPARE(f.spalte(f.anna, "MDruck").toBool(), false);
        QCOMPARE(f.spalte(f.anna, "Klasse").toString(), QStringLiteral("3a"));
        // Kept for the second run, where the row must stay the same but its GUID must not.
        const QString guid = f.spalte(f.anna, "GUID").toString();
        QVERIFY(!guid.isEmpty());

        // Made anew: same row, new GUID, the entries of the replaced card kept; a locked card untouched.
        const int zidAnna = f.spalte(f.anna, "ID").toInt();
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"),
                      {{QStringLiteral("L"), true}, {QStringLiteral("Z"), f.spalte(f.ben, "ID")}});
        // The document is compared byte for byte afterwards, so even a mere reload and save of the
        // locked card would be noticed.
        const QByteArray benVorher = f.spalte(f.ben, "Zeugnisdaten").toByteArray();
        // With both sources off, Anna's entries can now come only from the card being replaced.
        // Her German grade shows it: last half-year's card says 3, but 2 is expected.
        w.findChild<QCheckBox *>(QStringLiteral("cbDatenAusVorzeugnissen"))->setChecked(false);
        w.findChild<QCheckBox *>(QStringLiteral("cbImportNotensammlung"))->setChecked(false);
        w.AlleAnkreuzen(true);
        w.SetZeugnisformular(f.formular); // the refilled list took the class's default: none
        presenter().answerButton(1);
        const QList<TAnlegeErgebnis> erneut = w.btExecuteClick();
        // The locked card is reported as well: there is one result for each ticked pupil, whether
        // or not a card was written.
        QCOMPARE(erneut.size(), 2);
        QCOMPARE(f.spalte(f.anna, "ID").toInt(), zidAnna);
        QVERIFY(f.spalte(f.anna, "GUID").toString() != guid);
        // The three rows are Anna's old card from 2023/2024 and one current card each for Anna and
        // Ben. A fourth would mean the second run had inserted instead of replaced.
        QCOMPARE(f.s.count(QStringLiteral("Zeugnisse")), 3);
        // The loaded document lives until the end of this statement, and feld hands back a string
        // of its own, so no variable is needed.
        QCOMPARE(feld(*f.karte(f.anna), "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(feld(*f.karte(f.anna), "Text_SV@zeugnis"), QStringLiteral("freundlich"));
        QCOMPARE(f.spalte(f.ben, "Zeugnisdaten").toByteArray(), benVorher);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Neue Zeugnisse angelegt"));
        QVERIFY(!presenter().last().content.contains(QStringLiteral("F\u00FCr alle")));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Ben Brandt (Zeugnis gesperrt)")));
        QVERIFY(presenter().problems().isEmpty());
    }

    // The previous half-year's card as the form: made only where there is one.
    // A new card carries the pupil's birth date where he has one, and none where he has none.
    void geburtsdatumAufNeuerKarte_data() { addEngineRows(); }
    // Calls ZeugnisAnlegen directly, without the window, for one pupil with a birth date and one
    // without. It shows the least a caller has to supply: year, half-year, state, template name
    // and the template already read.
    void geburtsdatumAufNeuerKarte()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        f.s.db().exec(QStringLiteral("UPDATE Schueler SET Geburtsdatum = :G WHERE ID = :P"),
                      {{QStringLiteral("G"), QDate(2015, 2, 1)}, {QStringLiteral("P"), f.anna}});
        TZeugnisAnlegenDaten d;
        d.Schuljahr = QStringLiteral("2024/2025");
        d.Halbjahr = 1;
        d.Bundesland = QStringLiteral("NI");
        d.Zeugnisformular = f.formular;
        const TZeugnisVorlage v(vorlage(false));
        // The status is cast to int so that QCOMPARE can print the two values when they differ.
        for (const int sid : {f.anna, f.ben})
            QCOMPARE(int(ZeugnisAnlegen(f.s.db(), d, v, sid).Status), int(TAnlegeStatus::Angelegt));
        QCOMPARE(f.spalte(f.anna, "Geburtsdatum").toDate(), QDate(2015, 2, 1));
        // A missing birth date has to stay NULL in the card's row and not turn into some
        // substitute date.
        QVERIFY(f.spalte(f.ben, "Geburtsdatum").isNull());
    }

    void formularVorhalbjahr_data() { addEngineRows(); }
    // Uses each pupil's own card from the previous half-year as the form. Only Ben has one, so he
    // gets a card and Anna gets the status OhneVorzeugnis and no row.
    void formularVorhalbjahr()
    {
        KV_ENGINE_ROW();
        Fixture f(where(), true);
        wp::Document alt;
        wp::load(alt, vorlage(true));
        // The grade 1 and the file name exist only in this old card, as Fixture's template has an
        // empty grade and is called "Zeugnis GS 3.1.kvz". Finding them on the new card proves
        // where it came from.
        FieldSetText(alt, QStringLiteral("Note_EN@zeugnis"), QStringLiteral("1"));
        alt.setVariable(QStringLiteral("Filename"), QStringLiteral("Zeugnis GS 2.kvz"));
        f.s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, Zeugnisdaten) "
                                     "VALUES (:P, '2023/2024', 2, 'KVZ', 'Zeugnis GS 2.kvz', :D)"),
                      {{QStringLiteral("P"), f.ben}, {QStringLiteral("D"), wp::save(alt)}});
        TfrmZeugnisseAnlegen w(f.s.db());
        w.Vorbereiten(QStringLiteral("3a"));
        // No template is set in the window here; this box takes the place of the choice.
        w.findChild<QCheckBox *>(QStringLiteral("cbFormularVorhalbjahr"))->setChecked(true);
        presenter().answerButton(1);
        const QList<TAnlegeErgebnis> erg = w.btExecuteClick();
        QCOMPARE(erg.size(), 2);
        // Results follow the order of the pupil list, in which Albers comes before Brandt.
        QCOMPARE(erg.at(0).Status, TAnlegeStatus::OhneVorzeugnis);
        QCOMPARE(erg.at(1).Status, TAnlegeStatus::Angelegt);
        QCOMPARE(f.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("Schuljahr='2024/2025'")), 1);
        const auto karte = f.karte(f.ben);
        const wp::Document &k = *karte;
        QCOMPARE(feld(k, "Note_EN@zeugnis"), QStringLiteral("1"));
        QCOMPARE(feld(k, "Schuljahr@zeugnis"), QStringLiteral("2024/2025"));
        // With English fields of its own, the first language field names none.
        QCOMPARE(feld(k, "Fach_FS1@zeugnis"), QString());
        // The row and the variable name the template the card really comes from.
        QCOMPARE(f.spalte(f.ben, "Formular").toString(), QStringLiteral("Zeugnis GS 2.kvz"));
        QCOMPARE(k.variable(QStringLiteral("Filename")), QStringLiteral("Zeugnis GS 2.kvz"));
        // Pupils without an earlier card are grouped under one heading, with their number in
        // brackets.
        QVERIFY(presenter().last().content.contains(QStringLiteral("Kein Zeugnis im Vorhalbjahr (1)")));
    }

    // Every sample template: a class's cards with carry-over and grade collection, right when reopened.
    void musterformulare_data() { addEngineRows(); }
    // Runs the same class through each sample template in turn. Later passes find the cards of the
    // earlier ones, so this also tests replacing a card by one from a different template.
    void musterformulare()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const QString ordner = QStringLiteral(KV_MUSTERZEUGNISSE_DIR);
        QStringList vorlagen;
        for (QDirIterator it(ordner, {QStringLiteral("*.kvz")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            vorlagen << it.next();
        // A directory iterator gives no fixed order. Sorting makes the passes, each of which
        // builds on the one before, run alike everywhere.
        vorlagen.sort();
        // Without this check a wrong or empty folder would let the loop below pass without testing
        // anything. The number has to be changed whenever a sample template is added or removed.
        QCOMPARE(vorlagen.size(), 7);
        // German has a grade and a course, mathematics a grade and no course, so the import meets
        // a NULL course too. The pupil's ID is bound once for both rows.
        f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Kurs) "
                                     "VALUES (:P, 2024, 1, 'DE', '2', 'E'), (:P, 2024, 1, 'MA', '3', NULL)"),
                      {{QStringLiteral("P"), f.anna}});
        TfrmZeugnisseAnlegen w(f.s.db());
        w.Vorbereiten(QStringLiteral("3a"));
        w.findChild<QCheckBox *>(QStringLiteral("cbImportNotensammlung"))->setChecked(true);
        // Inside the loop this name hides the function vorlage, so it stands for the path of the
        // template.
        for (const QString &vorlage : std::as_const(vorlagen)) {
            w.findChild<QCheckBox *>(QStringLiteral("cbDatenAusVorzeugnissen"))->setChecked(false);
            // Tick first, set the template second: the refilled list resets the template to the
            // class's default.
            w.AlleAnkreuzen(true);
            w.SetZeugnisformular(vorlage);
            presenter().answerButton(1);
            QCOMPARE(w.btExecuteClick().size(), 2);
            QCOMPARE(presenter().last().instruction, QStringLiteral("Neue Zeugnisse angelegt"));
            const auto karte = f.karte(f.anna);
            const wp::Document &k = *karte;
            const QString name = QFileInfo(vorlage).fileName();
            QCOMPARE(f.spalte(f.anna, "Formular").toString(), name);
            QCOMPARE(feld(k, "Name@schueler"), QStringLiteral("Albers"));
            QCOMPARE(feld(k, "Klasse@zeugnis"), QStringLiteral("3a"));
            QCOMPARE(feld(k, "Ausstellungsort@zeugnis"), QStringLiteral("Hannover"));
            // Not every sample has a German grade, so a template without the field passes. The
            // file name is printed on failure, since the pass is not a data row with a name of its
            // own.
            QVERIFY2(feld(k, "Note_DE@zeugnis") == QStringLiteral("2") || !wp::fieldExists(k, QStringLiteral("Note_DE@zeugnis")),
                     qPrintable(name));
            if (wp::fieldExists(k, QStringLiteral("Kurs_DE@zeugnis")))
                QCOMPARE(feld(k, "Kurs_DE@zeugnis"), QStringLiteral("E"));
            // Page pictures are written only on request, through an environment variable, and only
            // for the local engine, so that the server row does not write the same files again.
            if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR") && !serverRow()) {
                TfrmPreviewZeugnis p;
                QVERIFY(p.Laden(name, QString(), QString::fromUtf8(f.spalte(f.anna, "Zeugnisdaten").toByteArray()), QString()));
                p.renderPage(0, 80).save(qEnvironmentVariable("KV_RENDER_DIR") + QLatin1Char('/') + name + QStringLiteral(".png"));
            }
        }
        // Each run rewrote the same two rows.
        QCOMPARE(f.s.count(QStringLiteral("Zeugnisse")), 2);
    }

    // The sample school's cards are real documents made from the sample templates,
    // with the pupil's name and the grades of the grade collection: a verbal card of
    // its own for each of the first two levels (numbers to 20, then to 100), grades
    // from the third, titled for the half-year or the end of the year. The choir's
    // remark goes to the choir's singers, whom its group and its participant list name.
    void musterschule_data() { addEngineRows(); }
    // Fills the sample school, makes its cards and checks each one against the database rows it
    // was made from. Two collections gathered on the way, the level and half-year pairs and the
    // number of singers, keep the test from passing where the interesting cases never occurred.
    void musterschule()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(where());
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        const TMusterZeugnisseErgebnis erg = MusterZeugnisseAnlegen(s.db());
        QCOMPARE(erg.Fehler, 0);
        QCOMPARE(erg.Angelegt, musterKarten(s.db()));
        // The loop reads the columns by position: 0 document, 1 template name, 2 level, 3 surname,
        // 4 half-year, 5 working group, 6 German grade, 7 memberships in the choir's group. A new
        // column belongs at the end, or the indices below have to move with it. The subqueries
        // keep the result at one row per card.
        db::Rows q = s.db().query(QStringLiteral("SELECT z.Zeugnisdaten, z.Formular, z.Stufe, s.Name, z.Halbjahr, s.AG, "
                                                  "(SELECT n.Note FROM Notensammlung n WHERE n.SchuelerID = z.SchuelerID AND "
                                                  "n.FachKZ = 'DE' AND n.HJ = z.Halbjahr AND n.SJ = z.SJ), "
                                                  "(SELECT COUNT(*) FROM PGruppen_MB m JOIN PGruppen g ON g.ID = m.GID "
                                                  "WHERE g.Bezeichnung = 'Chor' AND m.PID = z.SchuelerID) "
                                                  "FROM Zeugnisse z JOIN Schueler s ON s.ID = z.SchuelerID ORDER BY z.Stufe"));
        QSet<QPair<int, int>> gesehen;
        int saenger = 0;
        while (q.next()) {
            wp::Document k;
            QVERIFY(wp::load(k, q.value(0).toByteArray()));
            const int stufe = q.value(2).toInt(), hj = q.value(4).toInt();
            gesehen << qMakePair(stufe, hj);
            const QString text = k.body()->toPlainText();
            // The first two levels have a template each, whatever the half-year. From the third on
            // the half-year decides: level 3 in half-year 2 gives "Zeugnis GS Jahr.kvz", in
            // half-year 1 "Zeugnis GS Halbjahr.kvz".
            QCOMPARE(q.value(1).toString(), stufe == 1   ? QStringLiteral("Zeugnis GS Verbal Klasse 1.kvz")
                                            : stufe == 2 ? QStringLiteral("Zeugnis GS Verbal Klasse 2.kvz")
                                            : hj == 2    ? QStringLiteral("Zeugnis GS Jahr.kvz")
                                                         : QStringLiteral("Zeugnis GS Halbjahr.kvz"));
            QCOMPARE(feld(k, "Name@schueler"), q.value(3).toString());
            if (stufe <= 2) {
                const QString zahlenraum = QStringLiteral("Zahlenraum bis %1").arg(stufe == 1 ? 20 : 100);
                // The space after the number makes the match exact: "bis 20 " is not found in "bis
                // 200". The phrase has to be in the mathematics field as well as in the body, so
                // it cannot be just fixed text elsewhere in the template.
                QVERIFY2(text.contains(zahlenraum + QLatin1Char(' ')) && feld(k, "Text_MA@zeugnis").contains(zahlenraum),
                         qPrintable(text));
            } else {
                QVERIFY(!text.contains(QLatin1String("Zahlenraum")));
                QCOMPARE(text.contains(QLatin1String("Halbjahreszeugnis")), hj == 1);
                QCOMPARE(text.contains(QLatin1String("Jahreszeugnis")), hj == 2); // case matters: not "Halbjahres..."
                // A pupil without a collected grade gives a NULL here, which reads as an empty
                // string, so the field then has to be empty.
                QCOMPARE(feld(k, "Note_DE@zeugnis"), q.value(6).toString());
            }
            // The choir: its group and the pupils' working group name the same pupils, and
            // only they are said to have sung.
            const bool chor = q.value(5).toString() == u"CH";
            // Exactly one membership is asked for, so a singer entered twice in the group fails as
            // well as one who is missing from it.
            QCOMPARE(q.value(7).toInt() == 1, chor);
            // Checked in one direction only: whoever has the remark must be a singer, but a singer
            // may lack it. The count after the loop makes sure the remark was given at least once.
            if (feld(k, "Text_Bemerkungen@zeugnis").contains(QLatin1String("Chor"))) {
                QVERIFY(chor);
                ++saenger;
            }
        }
        QVERIFY(saenger > 0);
        // These three pairs stand for a verbal card, an end-of-year card and a half-year card with
        // grades.
        QVERIFY(gesehen.contains(qMakePair(1, 1)) && gesehen.contains(qMakePair(3, 2)) && gesehen.contains(qMakePair(4, 1)));
    }

    // The benchmarks' schools: one card made per level and half-year, copied to the
    // level's other cards; every card then holds a real document of its level's template.
    void musterschuleJeStufe_data() { addEngineRows(); }
    // Checks the quick way of filling a school, where cards are copied within a level. The number
    // reported must cover the copies too, not just the cards that were really built.
    void musterschuleJeStufe()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(where());
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        const TMusterZeugnisseErgebnis erg = MusterZeugnisseJeStufe(s.db());
        QCOMPARE(erg.Fehler, 0);
        QCOMPARE(erg.Angelegt, musterKarten(s.db()));
        db::Rows q = s.db().query(QStringLiteral("SELECT Zeugnisdaten, Formular, Stufe, Halbjahr FROM Zeugnisse"));
        int karten = 0;
        while (q.next()) {
            ++karten;
            wp::Document k;
            QVERIFY(wp::load(k, q.value(0).toByteArray()));
            // Only the presence of the field is checked, not its text: a copied card need not
            // carry the name of the pupil its row belongs to.
            QVERIFY(FieldExists(k, QStringLiteral("Name@schueler")));
            const int stufe = q.value(2).toInt();
            QCOMPARE(q.value(1).toString(), stufe == 1   ? QStringLiteral("Zeugnis GS Verbal Klasse 1.kvz")
                                            : stufe == 2 ? QStringLiteral("Zeugnis GS Verbal Klasse 2.kvz")
                                            : q.value(3).toInt() == 2 ? QStringLiteral("Zeugnis GS Jahr.kvz")
                                                                      : QStringLiteral("Zeugnis GS Halbjahr.kvz"));
        }
        // Compares the rows the loop really saw with the table's count, so a query that ended
        // early or returned nothing cannot pass.
        QCOMPARE(karten, musterKarten(s.db()));
    }

    // A run reads its template once; every card gets an exact copy of its own.
    void vorlagenKopie_data()
    {
        QTest::addColumn<QByteArray>("daten");
        for (QDirIterator it(QStringLiteral(KV_MUSTERZEUGNISSE_DIR), {QStringLiteral("*.kvz")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The iterator still stands on the file just opened, so fileName() names this row, and
            // a failure tells which sample it was.
            QTest::newRow(qPrintable(it.fileName())) << f.readAll();
        }
        // What the samples may lack: headers and footers, pictures, check boxes, a page frame.
        wp::Document doc;
        sample::buildCard(doc);
        QTextCursor c(doc.body());
        // The cursor goes to the end first, so that the picture is added after the sample card's
        // content and not in front of it.
        c.movePosition(QTextCursor::End);
        doc.insertPicture(c, sample::png(Qt::red), 20, 20);
        wp::Style stil;
        stil.name = QStringLiteral("Titel");
        doc.setStyle(stil);
        QTest::newRow("Kopf, Bilder, Rahmen") << wp::save(doc);
    }
    // Copies one template twice and spoils the first copy in between. The second must still come
    // out as at the start, which rules out any state shared between a copy and the template.
    void vorlagenKopie()
    {
        QFETCH(QByteArray, daten);
        wp::Document gelesen;
        QVERIFY(wp::load(gelesen, daten));
        // The expected bytes come from loading and saving once, not from the file itself, because
        // the writer may lay out the same content differently.
        const QByteArray erwartet = wp::save(gelesen);
        const TZeugnisVorlage vorlage(daten);
        wp::Document erste, zweite;
        QString fehler;
        QVERIFY(vorlage.kopieren(erste, &fehler));
        QCOMPARE(wp::save(erste), erwartet);
        // A fresh copy must not count as changed, although filling the document altered it.
        QVERIFY(!erste.isModified());
        // A change to one card's copy stays in that card.
        erste.setVariable(QStringLiteral("Filename"), QStringLiteral("geaendert"));
        QTextCursor(erste.body()).insertText(QStringLiteral("x"));
        QVERIFY(vorlage.kopieren(zweite, &fehler));
        QCOMPARE(wp::save(zweite), erwartet);
    }

    // Last half-year's entries are read from the stored card without building it;
    // they must be exactly what the loaded card gives, and anything the quick read
    // cannot vouch for goes to the full reader.
    void vorzeugnisLesen_data()
    {
        QTest::addColumn<QByteArray>("daten");
        // Says whether the quick outline should accept the row. Rows with false are not errors:
        // both ways of reading must still give the same entries.
        QTest::addColumn<bool>("schnell");
        // Every sample template, as it stands and as a card with entries in every field.
        for (QDirIterator it(QStringLiteral(KV_MUSTERZEUGNISSE_DIR), {QStringLiteral("*.kvz")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray vorlage = f.readAll();
            QTest::newRow(qPrintable(it.fileName())) << vorlage << true;
            wp::Document karte;
            QVERIFY(wp::load(karte, vorlage));
            // Five texts given out in turn: a plain grade, markup characters with outer spaces,
            // two lines, an empty text, and a no-break space with a trailing blank. The sixth
            // field gets the first text again.
            const QString texte[] = {QStringLiteral("2"), QStringLiteral(" a & b <c> \"d\" "), QStringLiteral("Zeile 1\nZeile 2"),
                                     QString(), QStringLiteral("x\u00A0y ")};
            int n = 0;
            for (const QString &name : wp::fieldNames(karte))
                FieldSetText(karte, name, texte[n++ % 5]);
            // The counter runs on from the fields, so the boxes alternate: an odd value gives
            // true, an even one false.
            for (const wp::ObjectRef &r : wp::textObjects(karte))
                if (r.object.name == QLatin1String("ANKREUZFELD"))
                    wp::setObjectParameter(r, n++ % 2 ? QStringLiteral("true") : QStringLiteral("false"));
            QTest::newRow(qPrintable(it.fileName() + QStringLiteral(" ausgef\u00FCllt"))) << wp::save(karte) << true;
        }
        {
            // Fields in tables and headers, check-box tables named and unnamed, a picture.
            wp::Document doc;
            wp::Builder(doc, wp::Part::Header).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("7a"));
            wp::Builder b(doc);
            b.picture(sample::png(Qt::blue), 10, 10).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("1"));
            b.table(2, 2, QStringLiteral("Noten"));
            // The blanks around the 3 have to appear in the outline's raw text; trimming is left
            // to the step that turns fields into entries. "Feld" has no table suffix, and the next
            // cell has one that belongs to a different table.
            b.cell(0, 0).field(QStringLiteral("Note_MA@zeugnis"), QStringLiteral(" 3 ")).field(QStringLiteral("Feld"), QStringLiteral("x"));
            b.cell(1, 1).field(QStringLiteral("Text_SV@schueler"), QStringLiteral("fremd")).bookmark(QStringLiteral("A_MA"), QStringLiteral("*"));
            b.endTable();
            // TBL comes twice with another name between, so the two equal names have to be told
            // apart by position. Each table also holds an object that is no check box.
            for (const char *name : {"TBL", "AKTB_Eigen", "TBL"}) {
                b.table(1, 2, QLatin1String(name));
                b.cell(0, 0).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), QStringLiteral("true")});
                b.cell(0, 1).object({QStringLiteral("ANDERES"), QString(), QStringLiteral("nein")});
                b.object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), QStringLiteral("false")});
                b.endTable();
            }
            b.field(QStringLiteral("Text_Bem@zeugnis"));
            QTest::newRow("Tabellen, Kopf, Bild") << wp::save(doc) << true;
        }
        // Mixes the ways text can be written in XML: named entities, decimal and hexadecimal
        // references, a line break element and a CDATA section, whose "<d>" is text and not a tag.
        QTest::newRow("maskierte Zeichen") << nativ("<p><field name=\"Text_A@zeugnis\" id=\"1\" kind=\"0\"/><r>a&amp;b&lt;&#228;&#x2028;c</r>"
                                                    "<br/><r><![CDATA[<d>]]></r><field-end name=\"Text_A@zeugnis\" id=\"1\" kind=\"0\"/></p>")
                                             << true;
        // Three fields that look empty but differ: nothing at all, only blanks with a no-break
        // space, and an empty run followed by a font element.
        QTest::newRow("leere Felder") << nativ("<p><field name=\"Note_A@zeugnis\" id=\"1\"/><field-end id=\"1\"/>"
                                               "<field name=\"Note_B@zeugnis\" id=\"2\"/><r> &#160; </r><field-end id=\"2\"/>"
                                               "<field name=\"Note_C@zeugnis\" id=\"3\"/><r></r><font size=\"9\"/><field-end id=\"3\"/></p>")
                                      << true;
        // A field over paragraphs: each break counts, but one right before its end.
        QTest::newRow("Feld \u00FCber Abs\u00E4tze") << nativ("<p><field name=\"Text_A@zeugnis\" id=\"1\"/><r>eins</r></p><p/>"
                                                         "<p><r>zwei</r></p><p><field-end id=\"1\"/><field name=\"Text_B@zeugnis\" id=\"2\"/></p>"
                                                         "<p><r>drei</r></p><p><image src=\"x\"/><field-end id=\"2\"/></p>")
                                                 << true;
        // Starts and ends that do not pair up: an end without a start, A closing while B is still
        // open, the id 2 used twice, one end too many, and D never closed. The quick read must
        // treat them just as the loaded document does.
        QTest::newRow("verschachtelt, ungepaart") << nativ("<p><field-end name=\"Note_X@zeugnis\" id=\"9\"/>"
                                                           "<field name=\"Text_A@zeugnis\" id=\"1\"/><r>a</r>"
                                                           "<field name=\"Note_B@zeugnis\" id=\"2\"/><r>b</r><field-end id=\"1\"/>"
                                                           "<r>c</r><field name=\"Note_C@zeugnis\" id=\"2\"/><field-end id=\"2\"/><field-end id=\"2\"/>"
                                                           "<field name=\"Note_D@zeugnis\" id=\"4\"/><r>offen</r></p>")
                                                  << true;
        // Has a table inside a cell, a column span of 5 in a table of two columns, and a cell in
        // row 3 of a table with one row. Objects and fields still have to be credited to the right
        // table.
        QTest::newRow("verschachtelte Tabellen") << nativ("<table rows=\"1\" columns=\"2\" name=\"TBL\"><cell row=\"0\" column=\"0\">"
                                                          "<table rows=\"1\" columns=\"1\" name=\"AKTB_Innen\"><cell row=\"0\" column=\"0\"><p>"
                                                          "<object name=\"ANKREUZFELD\" parameter=\"true\"/><field name=\"Note_A@zeugnis\" id=\"1\"/>"
                                                          "<r>4</r><field-end id=\"1\"/></p></cell></table></cell>"
                                                          "<cell row=\"0\" column=\"1\" colspan=\"5\"><p><object name=\"ANKREUZFELD\" parameter=\"false\"/>"
                                                          "</p></cell><cell row=\"3\" column=\"0\"><p><r>au\u00DFerhalb</r></p></cell></table>")
                                                 << true;
        // What only the full reader can answer.
        QTest::newRow("Feld \u00FCber Zellen") << nativ("<table rows=\"1\" columns=\"2\"><cell row=\"0\" column=\"0\"><p>"
                                                     "<field name=\"Note_A@zeugnis\" id=\"1\"/><r>1</r></p></cell>"
                                                     "<cell row=\"0\" column=\"1\"><p><field-end id=\"1\"/></p></cell></table>")
                                              << false;
        // Column 1 is written before column 0, so order in the text and order in the table differ.
        // Reading straight through would swap the two box states.
        QTest::newRow("Zellen au\u00DFer der Reihe") << nativ("<table rows=\"1\" columns=\"2\" name=\"AKTB_X\"><cell row=\"0\" column=\"1\">"
                                                        "<p><object name=\"ANKREUZFELD\" parameter=\"true\"/></p></cell><cell row=\"0\" column=\"0\">"
                                                        "<p><object name=\"ANKREUZFELD\" parameter=\"false\"/></p></cell></table>")
                                                 << false;
        QTest::newRow("Zeilenwechsel im Text") << nativ("<p><field name=\"Text_A@zeugnis\" id=\"1\"/><r>a&#10;b&#13;c</r><field-end id=\"1\"/></p>")
                                               << false;
        // Only version 1, the default of nativ, is expected to be read quickly. An older and a
        // newer number are both passed on, even though the content is the same.
        QTest::newRow("\u00E4ltere Version") << nativ("<p><field name=\"Note_A@zeugnis\" id=\"1\"/><r>1</r><field-end id=\"1\"/></p>", "0")
                                           << false;
        QTest::newRow("neuere Version") << nativ("<p><field name=\"Note_A@zeugnis\" id=\"1\"/><r>1</r><field-end id=\"1\"/></p>", "2")
                                        << false;
        QTest::newRow("besch\u00E4digte Zahl") << nativ("<p before=\"viel\"><field name=\"Note_A@zeugnis\" id=\"1\"/><r>1</r>"
                                                     "<field-end id=\"1\"/></p>")
                                              << false;
        // The run contains a child element where only text is expected.
        QTest::newRow("kaputtes XML") << nativ("<p><field name=\"Note_A@zeugnis\" id=\"1\"/><r>1<b/></r><field-end id=\"1\"/></p>") << false;
        wp::Document rtf;
        wp::Builder(rtf).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));
        QTest::newRow("RTF") << wp::save(rtf, wp::Format::Rtf) << false;
        // The three bytes in front mean that the data no longer begins with the signature,
        // although the document behind them is an ordinary one.
        QTest::newRow("Byte-Order-Mark") << QByteArray("\xEF\xBB\xBF") + wp::save(rtf) << false;
        QTest::newRow("kein Dokument") << QByteArray("Note_DE@zeugnis 2") << false;
    }
    // Compares in two stages. Where there is an outline, its raw fields and tables must equal
    // those of the loaded document; after that, and for every row, the entries read from the bytes
    // must equal those read from the document.
    void vorzeugnisLesen()
    {
        QFETCH(QByteArray, daten);
        QFETCH(bool, schnell);
        const std::optional<wp::NativeOutline> umriss = wp::outlineNative(daten);
        QCOMPARE(umriss.has_value(), schnell);
        wp::Document doc;
        // Data that cannot be loaded, or loads as an empty document, counts as not loaded. The
        // expected entries then stay empty, and the reader working on the bytes must find none
        // either.
        const bool geladen = ZeugnisDokumentLaden(doc, daten) && !doc.isEmpty();
        if (umriss) {
            // The outline itself, before the entries trim and rename anything.
            QList<QPair<QString, QString>> felder, erwartet;
            for (const wp::NativeOutline::Field &f : umriss->fields)
                felder << qMakePair(f.name, f.text);
            for (const wp::Range &r : wp::fields(doc))
                erwartet << qMakePair(r.name, r.plainText());
            // Compared as ordered lists of pairs, so the sequence of the fields and repeated names
            // count too.
            QCOMPARE(felder, erwartet);
            // A difference ends the test here, which keeps the index in the loop below within both
            // lists.
            QCOMPARE(umriss->tables.size(), wp::tables(doc).size());
            for (int i = 0; i < umriss->tables.size(); ++i) {
                QTextTable *t = wp::tables(doc).at(i);
                QCOMPARE(umriss->tables.at(i).name, wp::tableName(t));
                QList<wp::TextObject> objekte;
                for (const wp::ObjectRef &r : wp::textObjects(t))
                    objekte << r.object;
                QCOMPARE(umriss->tables.at(i).objects, objekte);
            }
        }
        TFormularDaten voll, gelesen;
        if (geladen)
            ZeugnisDatenLesen(doc, voll);
        // This overload takes the stored bytes and chooses the way of reading itself; the one
        // above takes a document that is already loaded.
        ZeugnisDatenLesen(daten, gelesen);
        // Reduces the entries to name and text, the two parts that have to agree, in a type
        // QCOMPARE can compare.
        const auto paare = [](const TFormularDaten &d) {
            QList<QPair<QString, QString>> out;
            for (const TFormularDatenfeld &f : d.Items)
                out << qMakePair(f.Name, f.Data);
            return out;
        };
        QCOMPARE(paare(gelesen), paare(voll));
    }

    void vorlageUnlesbar()
    {
        // The signature ends inside the root's start tag, so adding "<p>" there gives XML that
        // cannot be parsed.
        const TZeugnisVorlage kaputt(QByteArray(wp::NativeSignature) + "<p>");
        wp::Document doc;
        // The document starts with text in it on purpose: after the failed copy it has to be
        // empty, so a card cannot end up with what was there before.
        QTextCursor(doc.body()).insertText(QStringLiteral("alt"));
        QString fehler;
        QVERIFY(!kaputt.kopieren(doc, &fehler));
        QVERIFY(!fehler.isEmpty());
        QVERIFY(doc.isEmpty());
        // Each card of the run is told again.
        fehler.clear();
        QVERIFY(!kaputt.kopieren(doc, &fehler));
        QVERIFY(!fehler.isEmpty());
        QVERIFY(!TZeugnisVorlage(QByteArray()).kopieren(doc, &fehler));
    }

    void konferenzdatum()
    {
        // Empty input and text that is no date both give an empty string, while a valid date comes
        // back in the same form.
        QCOMPARE(KonferenzdatumText(QString()), QString());
        QCOMPARE(KonferenzdatumText(QStringLiteral("kein Datum")), QString());
        QCOMPARE(KonferenzdatumText(QStringLiteral("20.01.2025")), QStringLiteral("20.01.2025"));
    }
};

// The include after this line is needed because the class with Q_OBJECT is defined in a .cpp file:
// the code moc generates for it has to be compiled here, after the class definition.
KV_TEST_MAIN(TestZeugnisseAnlegen)
#include "tst_zeugnisseanlegen.moc"
