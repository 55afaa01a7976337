// The bulk tools on a class's report cards, driven through their windows:
// which cards are listed and changed, locked cards, failing cards left as they
// were, and moving cards into another half-year.

#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/fEintragAlleText.h"
#include "reportcards/fZeugnisseAendern.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuleHelpers.h"
#include "reportcards/fUebersichtAbschluesse.h"
#include "reportcards/fZeugnisseHJVerschieben.h"
#include "platform/report/DataSource.h"
#include "platform/ui/StringGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kvtest;

namespace {
// Builds a small card document in memory and returns its saved bytes, as the Zeugnisdaten column
// holds them. The texts are starting values that the tests compare against later, so changing one
// here also changes what several tests must expect.
QByteArray karte(const QString &klasse, const QString &datum = QStringLiteral("20.01.2025"))
{
    wp::Document doc;
    wp::Builder b(doc);
    b.text(QStringLiteral("Schuljahr ")).field(QStringLiteral("Schuljahr@zeugnis"), QStringLiteral("2024/2025")).paragraph();
    b.field(QStringLiteral("Halbjahr@zeugnis"), QStringLiteral("1. Halbjahr")).paragraph();
    b.field(QStringLiteral("Klasse@zeugnis"), klasse).paragraph();
    b.field(QStringLiteral("Ausstellungsdatum@zeugnis"), datum).paragraph();
    b.field(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Bemerkung")).paragraph();
    // The grade is a field, but the remark A_SP is a bookmark holding "gut". The tests append to
    // it, giving "gut x", or replace it with "*1)".
    b.text(QStringLiteral("Sport ")).field(QStringLiteral("Note_SP@zeugnis"), QStringLiteral("2")).bookmark(QStringLiteral("A_SP"), QStringLiteral("gut")).paragraph();
    // This field gets no text. The field change in aenderungen renames it to Vermerk@zeugnis.
    b.field(QStringLiteral("Versetzungsvermerk@zeugnis")).paragraph();
    // The old pair "alt" and "ALT" makes an overwrite visible: a card still showing it was not
    // reached by the certificate tool, and an empty text means it was cleared.
    b.field(QStringLiteral("Abschluss@zeugnis"), QStringLiteral("alt")).field(QStringLiteral("AbschlussGB@zeugnis"), QStringLiteral("ALT"));
    return wp::save(doc);
}

// Loads the saved bytes afresh and returns one field's text. A field that does not exist gives
// "<fehlt>", so a check for an empty text also proves that the field is still there.
QString feld(const QByteArray &daten, const QString &name)
{
    wp::Document doc;
    wp::load(doc, daten);
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}
} // namespace

// The window tests share one pattern: fill a Fixture, open the window on the same database, set
// the presenter's answer, call the run method, then compare result list, message, columns and card
// bytes. A _data slot with addEngineRows repeats a test per database engine. Rules that need no
// window are tested by calling their functions directly.
class TestZeugnisStapel : public QObject {
    Q_OBJECT

    struct Fixture {
        PupilsDB s;
        // The school globals are set after the database member is constructed. Year 2024/2025 and
        // half-year 1 match the defaults in zeugnis(), so a card inserted without further values
        // belongs to the half-year the windows work on.
        explicit Fixture(SchoolDatabase::Where where) : s(where)
        {
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
            gSchule->StufeVon = 5;
            gSchule->StufeBis = 10;
        }
        // Inserts one card row and returns its ID. The caller's extra values win for Schuljahr,
        // Halbjahr and Zeugnisdaten; pupil, class, name, form type and issue date are set here
        // regardless of what extra holds. The map is taken by value because it is completed before
        // the insert.
        int zeugnis(int sid, const QString &klasse, db::Params extra = {})
        {
            extra.insert(QStringLiteral("SchuelerID"), sid);
            extra.insert(QStringLiteral("Klasse"), klasse);
            // The names are copied from the pupil's row, so the pupil has to be inserted before
            // the card.
            extra.insert(QStringLiteral("Name"), s.value(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), sid}}));
            extra.insert(QStringLiteral("Vorname"), s.value(QStringLiteral("SELECT Vorname FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), sid}}));
            if (!extra.contains(QStringLiteral("Schuljahr")))
                extra.insert(QStringLiteral("Schuljahr"), QStringLiteral("2024/2025"));
            if (!extra.contains(QStringLiteral("Halbjahr")))
                extra.insert(QStringLiteral("Halbjahr"), 1);
            // The default document depends on the class alone. A card put into 2023/2024 by its
            // columns therefore still reads "2024/2025" and "1. Halbjahr" inside.
            if (!extra.contains(QStringLiteral("Zeugnisdaten")))
                extra.insert(QStringLiteral("Zeugnisdaten"), karte(klasse));
            extra.insert(QStringLiteral("Formulartyp"), QStringLiteral("KVZ"));
            // This is the same day as the default date text in karte(), so column and document
            // start out in agreement and a test can see whether a tool changed both.
            extra.insert(QStringLiteral("Ausstellungsdatum"), QDate(2025, 1, 20));
            // The keys serve as column names and as placeholder names: Halbjahr and Klasse give
            // "(Halbjahr,Klasse) VALUES (:Halbjahr,:Klasse)". This must follow the last insert
            // into the map, or a bound value would lack its column, and a key has to be a real
            // column of Zeugnisse.
            QStringList cols = extra.keys(), params;
            for (const QString &c : cols)
                params << QLatin1Char(':') + c;
            return int(s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (%1) VALUES (%2)").arg(cols.join(u','), params.join(u',')), extra));
        }
        // Reads one column of one card. The column name is put into the SQL text because a
        // placeholder can stand for a value but not for a column, so callers pass literal names.
        QVariant spalte(int zid, const char *name)
        {
            return s.value(QStringLiteral("SELECT %1 FROM Zeugnisse WHERE ID=:Z").arg(QLatin1String(name)), {{QStringLiteral("Z"), zid}});
        }
        QByteArray daten(int zid) { return spalte(zid, "Zeugnisdaten").toByteArray(); }
        // Tells whether the card row still exists, which is how the move test sees that a card in
        // the target half-year was removed or kept.
        bool gibt(int zid) { return s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), zid}}) == 1; }
    };

    // Chooses the database for the current data row. The tests call it after KV_ENGINE_ROW.
    static SchoolDatabase::Where where() { return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local; }
    // The counterpart of feld() for remarks: A_SP is a bookmark in the document and not a field,
    // so it is read by bookmark name.
    static QString bemerkung(const QByteArray &daten, const QString &name)
    {
        wp::Document doc;
        wp::load(doc, daten);
        return BookmarkGetText(doc, name, false);
    }
    // Turns the window's card list into strings, "x " for a ticked row and "- " for any other
    // state, so one comparison covers order, ticks and wording. The list is found by its object
    // name, which the windows tested here have in common.
    static QStringList eintraege(QDialog &w)
    {
        auto *l = w.findChild<QListWidget *>(QStringLiteral("clZeugnisAuswahl"));
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << (l->item(i)->checkState() == Qt::Checked ? QStringLiteral("x ") : QStringLiteral("- ")) + l->item(i)->text();
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and data row. The presenter is shared between
    // tests, so its problems are checked first and then its messages are cleared, and the next
    // test starts with none recorded.
    void cleanup()
    {
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        presenter().clear();
    }

    // Pins the naming rule: a plain name gets "@zeugnis", while a name containing "@", "#" or "."
    // or starting with a capital "A_" stays as it is. The prefix is case sensitive, so "a_sp"
    // becomes "a_sp@zeugnis".
    void eintragRegeln()
    {
        QCOMPARE(EintragFeldname(QStringLiteral("Ausstellungsort")), QStringLiteral("Ausstellungsort@zeugnis"));
        QCOMPARE(EintragFeldname(QStringLiteral("A_SP")), QStringLiteral("A_SP"));
        QCOMPARE(EintragFeldname(QStringLiteral("Ort@schule")), QStringLiteral("Ort@schule"));
        QCOMPARE(EintragFeldname(QStringLiteral("Note#1")), QStringLiteral("Note#1"));
        QCOMPARE(EintragFeldname(QStringLiteral("zeugnis.Klasse")), QStringLiteral("zeugnis.Klasse"));
        QCOMPARE(EintragFeldname(QStringLiteral("a_sp")), QStringLiteral("a_sp@zeugnis"));
        // Outer blanks go and a Windows line break becomes a single "\n".
        QCOMPARE(EintragText(QStringLiteral("  a\r\nb  ")), QStringLiteral("a\nb"));
        QCOMPARE(EintragKombinieren(QStringLiteral("gut"), QStringLiteral("x"), TEintragArt::Nach), QStringLiteral("gut x"));
        // The separating blank is added even when there is no old text, so the result is " x" and
        // not "x".
        QCOMPARE(EintragKombinieren(QString(), QStringLiteral("x"), TEintragArt::Nach), QStringLiteral(" x"));
        QCOMPARE(EintragKombinieren(QStringLiteral("gut"), QStringLiteral("x"), TEintragArt::Vor), QStringLiteral("x gut"));
        QCOMPARE(EintragKombinieren(QStringLiteral("gut"), QStringLiteral("x"), TEintragArt::Ersetzen), QStringLiteral("x"));
    }

    void eintragAlle_data() { addEngineRows(); }
    // Enters one text into the cards of a class twice, first replacing a field and then appending
    // to a remark while one card is unreadable, and finally checks the list of marked cards.
    void eintragAlle()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int anna = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        const int ben = f.s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("7a"));
        const int cem = f.s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("7a"));
        const int dora = f.s.pupil(QStringLiteral("Dorn"), QStringLiteral("Dora"), QStringLiteral("7b"));
        // The three cards of 7a cover the three lock states: false, not set and true. The first
        // two must both count as unlocked.
        const int zAnna = f.zeugnis(anna, QStringLiteral("7a"), {{QStringLiteral("MLock"), false}});
        const int zBen = f.zeugnis(ben, QStringLiteral("7a"), {{QStringLiteral("M"), true}}); // lock never set
        const int zCem = f.zeugnis(cem, QStringLiteral("7a"), {{QStringLiteral("MLock"), true}});
        const int zDora = f.zeugnis(dora, QStringLiteral("7b"), {{QStringLiteral("M"), true}});
        // The bytes are kept so that the locked card can be compared exactly; checking a single
        // field would miss a document that was merely saved again.
        const QByteArray cemVorher = f.daten(zCem);

        TfrmEintragAlleText w(f.s.db());
        w.Vorbereiten(QStringLiteral("7a"), true);
        // A locked card is listed too, but unticked and with a note. Dora's card is absent because
        // it belongs to 7b.
        QCOMPARE(eintraege(w), QStringList({QStringLiteral("x Albers, Anna"), QStringLiteral("x Brandt, Ben"),
                                            QStringLiteral("- Celik, Cem   (gesperrt)")}));
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("lbTitel"))->text().startsWith(
            QStringLiteral("Eintrag in alle Zeugnisse 2024/2025   1. Halbjahr     ")));
        auto *cbFeld = w.findChild<QComboBox *>(QStringLiteral("cbFeldname"));
        // findText gives -1 for a missing entry, and the comparison with 0 also demands that A_RE
        // is not the first entry.
        QVERIFY(cbFeld->findText(QStringLiteral("A_RE")) > 0);
        cbFeld->setCurrentText(QStringLiteral("Text_Bemerkungen"));
        // The input tests two things at once: the placeholder is filled in for each pupil, and the
        // leading blanks and the final line break are removed. Anna's card ends up with exactly
        // "Anna war fleißig."
        w.findChild<QPlainTextEdit *>(QStringLiteral("eText"))->setPlainText(QStringLiteral("  <Sch\u00FClervorname> war flei\u00DFig.\r\n"));
        // The answer has to be set before the run, because the window asks its question inside
        // btAusfuehrenClick and the call returns only when the work is done.
        presenter().answerButton(1);
        // The result list has one entry per ticked card, so the locked card does not appear in it:
        // Anna and Ben make 2.
        QCOMPARE(w.btAusfuehrenClick().size(), 2);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnisse wurden ge\u00E4ndert"));
        QCOMPARE(feld(f.daten(zAnna), QStringLiteral("Text_Bemerkungen@zeugnis")), QStringLiteral("Anna war flei\u00DFig."));
        QCOMPARE(feld(f.daten(zBen), QStringLiteral("Text_Bemerkungen@zeugnis")), QStringLiteral("Ben war flei\u00DFig."));
        QCOMPARE(f.daten(zCem), cemVorher);

        // A remark bookmark gets the text after its own; a card that cannot be read is named and left alone.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("D"), QByteArray("kaputt")}, {QStringLiteral("Z"), zBen}});
        // The window is not prepared again after Ben's bytes were replaced in the database. The
        // failure expected below therefore also shows that the run reads the card data itself and
        // does not rely on what was there when the list was filled.
        cbFeld->setCurrentText(QStringLiteral("A_SP"));
        w.findChild<QPlainTextEdit *>(QStringLiteral("eText"))->setPlainText(QStringLiteral("x"));
        w.findChild<QRadioButton *>(QStringLiteral("rbTextNach"))->setChecked(true);
        presenter().answerButton(1);
        // Results follow the order of the list, so index 0 is Anna and index 1 is Ben. His failure
        // must not undo her change, and his bytes must stay as they were.
        const QList<TStapelErgebnis> erg = w.btAusfuehrenClick();
        QCOMPARE(erg.at(1).Status, TStapelStatus::Fehler);
        QCOMPARE(bemerkung(f.daten(zAnna), QStringLiteral("A_SP")), QStringLiteral("gut x"));
        QCOMPARE(f.daten(zBen), QByteArray("kaputt"));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Brandt, Ben (Klasse 7a)")));

        // "<M>": the marked cards of the half-year in any class.
        TfrmEintragAlleText m(f.s.db());
        m.Vorbereiten(QStringLiteral("<M>"), false);
        // Ben (7a) and Dora (7b) carry the mark M, Anna does not. Ben is listed although his
        // document is still unreadable, so filling the list does not depend on a loadable card.
        QCOMPARE(eintraege(m), QStringList({QStringLiteral("x Brandt, Ben"), QStringLiteral("x Dorn, Dora")}));
        QVERIFY(zDora > 0);
    }

    // The input is in centimetres. With 1440 twips to the inch of 2.54 cm, one centimetre is 566.9
    // twips, hence 567, and 1.5 cm is 850.4, hence 850. Comma and point are both accepted as
    // decimal sign, and blanks around the number are ignored.
    void randInTwips_data()
    {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<int>("twips");
        QTest::newRow("Komma") << QStringLiteral("1,5") << 850;
        QTest::newRow("Punkt") << QStringLiteral(" 1.5 ") << 850;
        QTest::newRow("ganz") << QStringLiteral("1") << 567;
        // The column is a plain int, so -1 stands for "no value"; the test maps an empty result to
        // the same number.
        QTest::newRow("keine Zahl") << QStringLiteral("abc") << -1;
        QTest::newRow("leer") << QString() << -1;
    }
    void randInTwips()
    {
        QFETCH(QString, eingabe);
        QFETCH(int, twips);
        QCOMPARE(RandInTwips(eingabe).value_or(-1), twips);
    }

    // Applies the kinds of change directly to a document, without a window. After the first change
    // the same document and the same change record run through the later steps, so values set
    // earlier stay in the record unless a step overwrites them; keep this in mind when reordering.
    void aenderungen()
    {
        Fixture f(SchoolDatabase::Where::Local); // the program's globals for the pupil's texts
        wp::Document kopf;
        wp::Builder(kopf).text(QStringLiteral("Eigener Kopf"));
        // Gives a loaded card that also has a style "Faecher", because karte() defines none and
        // the font change further down needs one to act on.
        auto neu = [] {
            auto doc = std::make_unique<wp::Document>();
            wp::load(*doc, karte(QStringLiteral("7a")));
            wp::Style st;
            st.name = QStringLiteral("Faecher");
            doc->setStyle(st);
            return doc;
        };
        // Collects the table columns that a change wants written along with the document. It is
        // filled by the called function and passed on from step to step.
        db::Params spalten;
        TZeugnisAenderung a;
        a.Ausgabedatum = QDate(2025, 1, 31);
        a.Konferenzdatum = QDate(2025, 1, 28); // the date typed
        auto doc = neu();
        // Art is left at its default, which is the change of dates. The field receives the date as
        // German text, while the column receives a real date.
        ZeugnisAenderungAnwenden(*doc, a, nullptr, spalten);
        QCOMPARE(wp::fieldText(*doc, QStringLiteral("Ausstellungsdatum@zeugnis")).value_or(QString()), QStringLiteral("31.01.2025"));
        QCOMPARE(spalten.value(QStringLiteral("Ausstellungsdatum")).toDate(), QDate(2025, 1, 31));

        // A fresh record drops the two dates, so the following steps start without them.
        a = TZeugnisAenderung();
        a.Art = TAenderungsArt::Seitenrand;
        a.Rand = QStringLiteral("oben");
        // This is the value RandInTwips gives for "1,5".
        a.RandTwips = 850;
        ZeugnisAenderungAnwenden(*doc, a, nullptr, spalten);
        QCOMPARE(doc->pageSetup().marginTop, 850);
        // Changing the top margin moves the header distance to the same value.
        QCOMPARE(doc->pageSetup().headerDistance, 850);

        a.Art = TAenderungsArt::Schriften;
        // The record names the style with an umlaut, while the document's style is spelled
        // "Faecher"; the change has to find the one from the other.
        a.Stil = QStringLiteral("F\u00E4cher");
        a.Schrift = QFont(QStringLiteral("Carlito"), 13);
        ZeugnisAenderungAnwenden(*doc, a, nullptr, spalten);
        QCOMPARE(doc->style(QStringLiteral("Faecher"))->charFormat.font().pointSize(), 13);

        a.Art = TAenderungsArt::TextErsetzen;
        // This search text is a keyword and not text to be found in the card: the document stored
        // in Zeugniskopf becomes the header of the first page. It is handed over in its saved
        // form, as a string.
        a.Alt = QStringLiteral("EigenerZeugniskopf");
        a.Zeugniskopf = QString::fromUtf8(wp::save(kopf));
        ZeugnisAenderungAnwenden(*doc, a, nullptr, spalten);
        QCOMPARE(doc->part(wp::Part::FirstHeader)->toPlainText(), QStringLiteral("Eigener Kopf"));
        a.Alt = QStringLiteral("Schuljahr ");
        a.Neu = QStringLiteral("Jahr ");
        ZeugnisAenderungAnwenden(*doc, a, nullptr, spalten);
        // The comparison is case sensitive, so the old "Schuljahr " does not satisfy it; a capital
        // "Jahr " can only come from the replacement.
        QVERIFY(doc->body()->toPlainText().contains(QStringLiteral("Jahr ")));

        a.Art = TAenderungsArt::Fachanmerkung;
        // The subject code leads to the bookmark A_SP. The note takes the place of the old "gut"
        // and is not appended to it.
        a.Fach = QStringLiteral("SP");
        a.Anmerkung = QStringLiteral("*1)");
        ZeugnisAenderungAnwenden(*doc, a, nullptr, spalten);
        QCOMPARE(BookmarkGetText(*doc, QStringLiteral("A_SP"), false), QStringLiteral("*1)"));

        a.Art = TAenderungsArt::Feld;
        // For this kind Alt and Neu are field names, not texts: the field itself is renamed.
        a.Alt = QStringLiteral("Versetzungsvermerk@zeugnis");
        a.Neu = QStringLiteral("Vermerk@zeugnis");
        ZeugnisAenderungAnwenden(*doc, a, nullptr, spalten);
        QVERIFY(wp::fieldExists(*doc, QStringLiteral("Vermerk@zeugnis")));

        // Pupil data: number 0 is no number.
        TZLSchueler s;
        s.Name = QStringLiteral("Albers");
        s.Vorname = QStringLiteral("Anna");
        s.Klasse = QStringLiteral("8a");
        s.Stufe = 8;
        // The columns of the earlier steps are removed, so the checks below see just what the
        // pupil data puts in.
        spalten.clear();
        a.Art = TAenderungsArt::Schuelerstammdaten;
        ZeugnisAenderungAnwenden(*doc, a, &s, spalten);
        QCOMPARE(wp::fieldText(*doc, QStringLiteral("Klasse@zeugnis")).value_or(QString()), QStringLiteral("8a"));
        // The column must be present and null. Checking the value alone would not do, because a
        // missing key also yields a null value and the old number would then stay in the table.
        QVERIFY(spalten.contains(QStringLiteral("SchuelerNr")));
        QVERIFY(spalten.value(QStringLiteral("SchuelerNr")).isNull());
        QCOMPARE(spalten.value(QStringLiteral("Stufe")).toInt(), 8);
        // This kind cannot work without a pupil, so a null pointer is answered with an exception.
        // The other kinds above were called with null.
        QVERIFY_THROWS_EXCEPTION(std::exception, ZeugnisAenderungAnwenden(*doc, a, nullptr, spalten));
    }

    void aendernFenster_data() { addEngineRows(); }
    // Changes the issue date through the window and then tries a margin that cannot be read, which
    // must leave the card alone.
    void aendernFenster()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int anna = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        const int ben = f.s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("7a"));
        const int zAnna = f.zeugnis(anna, QStringLiteral("7a"));
        const int zBen = f.zeugnis(ben, QStringLiteral("7a"), {{QStringLiteral("MLock"), true}});
        TfrmZeugnisseAendern w(f.s.db());
        w.Vorbereiten(QStringLiteral("<Alle>"));
        // Both cards are listed, the locked one included, but the run below reports a single
        // result.
        QCOMPARE(eintraege(w).size(), 2);
        w.findChild<QLineEdit *>(QStringLiteral("eAusgabedatum"))->setText(QStringLiteral("31.01.2025"));
        // An empty conference date is accepted and does not stop the run.
        w.findChild<QLineEdit *>(QStringLiteral("eKonferenzdatum"))->clear();
        presenter().answerButton(1);
        QCOMPARE(w.btAusfuehrenClick().size(), 1);
        // The date lives in two places, the table column and the field in the document, and the
        // run has to change both. Ben's locked card keeps 20 January.
        QCOMPARE(f.spalte(zAnna, "Ausstellungsdatum").toDate(), QDate(2025, 1, 31));
        QCOMPARE(feld(f.daten(zAnna), QStringLiteral("Ausstellungsdatum@zeugnis")), QStringLiteral("31.01.2025"));
        QCOMPARE(f.spalte(zBen, "Ausstellungsdatum").toDate(), QDate(2025, 1, 20));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnisse wurden ge\u00E4ndert"));

        // A margin that is no number is refused; nothing changes.
        w.SetAuswahl(TAenderungsArt::Seitenrand);
        w.findChild<QLineEdit *>(QStringLiteral("eRand"))->setText(QStringLiteral("abc"));
        const QByteArray vorher = f.daten(zAnna);
        presenter().answerButton(1);
        // An empty result list means that no card was tried at all, unlike a run in which cards
        // failed. The stored bytes are compared as well.
        QVERIFY(w.btAusfuehrenClick().isEmpty());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Seitenrand"));
        QCOMPARE(f.daten(zAnna), vorher);
    }

    // Each window's help button says how that window changes the cards.
    void hilfe_data() { addEngineRows(); }
    void hilfe()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZeugnisseAendern aendern(f.s.db());
        aendern.findChild<QPushButton *>(QStringLiteral("btHelp"))->click();
        TfrmZeugnisseHJVerschieben verschieben(f.s.db());
        verschieben.findChild<QPushButton *>(QStringLiteral("btHelp"))->click();
        // Exactly one message per click is expected. They are kept in the order of the clicks, so
        // index 0 belongs to the change window and index 1 to the move window.
        QCOMPARE(presenter().messageCount(), 2);
        const Shown a = presenter().shown(Shown::Message).at(0);
        const Shown v = presenter().shown(Shown::Message).at(1);
        // Heading and closing warning are common to both windows; the checks after the loop cover
        // the wording in which they differ.
        for (const Shown &s : {a, v}) {
            QCOMPARE(s.instruction, QStringLiteral("Nachtr\u00E4gliche \u00C4nderungen an Zeugnisformularen durchf\u00FChren"));
            QVERIFY(s.content.endsWith(QStringLiteral("immer eine aktuelle Datensicherung anlegen</b>")));
        }
        QVERIFY(a.content.contains(QStringLiteral("mit dem im Programm eingebauten Formulareditor")));
        QVERIFY(!a.content.contains(QStringLiteral("Seiter\u00E4nder")));
        QVERIFY(v.content.contains(QStringLiteral("mit der im Programm eingebauten Textverarbeitung")));
        QVERIFY(v.content.contains(QStringLiteral("(Bitte Anleitung beachten)")));
        QVERIFY(v.content.contains(QStringLiteral("Durch \u00C4nderung der Seiter\u00E4nder")));
    }

    void abschluesse_data() { addEngineRows(); }
    // Follows the certificates through three places: the counting grid, the printed list and the
    // entry into the cards. The pupils are chosen so that a known code, an unknown code, no code,
    // a leaver and a locked card each occur.
    void abschluesse()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int a = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("9a"), {{QStringLiteral("Abschluss"), QStringLiteral("HS")}});
        const int b = f.s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("9a"), {{QStringLiteral("Abschluss"), QStringLiteral("HS")}});
        f.s.pupil(QStringLiteral("Weg"), QStringLiteral("Willi"), QStringLiteral("<AB>"), {{QStringLiteral("Abschluss"), QStringLiteral("HS")}});
        const int d = f.s.pupil(QStringLiteral("Dorn"), QStringLiteral("Dora"), QStringLiteral("9a"));
        const int e = f.s.pupil(QStringLiteral("Abel"), QStringLiteral("Emil"), QStringLiteral("9b"), {{QStringLiteral("Abschluss"), QStringLiteral("XY")}});
        const int zA = f.zeugnis(a, QStringLiteral("9a"));
        const int zB = f.zeugnis(b, QStringLiteral("9a"), {{QStringLiteral("MLock"), true}});
        const int zD = f.zeugnis(d, QStringLiteral("9a"));
        const int zE = f.zeugnis(e, QStringLiteral("9b"));
        // The label is looked up instead of written out, so the test does not depend on its
        // wording. It must not be empty, or it could not be told apart from the result for a pupil
        // without a certificate.
        const QString hs = AbschlussBezeichnung(QStringLiteral("HS"));
        QVERIFY(!hs.isEmpty());

        TfrmUebersichtAbschluesse u(f.s.db());
        u.Vorbereiten();
        const ui::StringGridModel *g = u.findChild<ui::StringGrid *>(QStringLiteral("sgAbschluesse"))->grid();
        // The whole school: leavers and pupils without a certificate are not counted; a code without a label shows itself.
        QCOMPARE(g->gridRows(), 3);
        // Row 0 is the heading, so three grid rows mean two certificates. Label and code are
        // indented by two blanks, the count is not. HS counts Anna and Ben, and the leaver with
        // the same code is left out.
        QCOMPARE(g->rowCells(1), QStringList({QStringLiteral("  ") + hs, QStringLiteral("  HS"), QStringLiteral("2")}));
        QCOMPARE(g->rowCells(2), QStringList({QStringLiteral("  XY"), QStringLiteral("  XY"), QStringLiteral("1")}));
        auto *klassen = u.findChild<QComboBox *>(QStringLiteral("cbKlassen"));
        klassen->setCurrentText(QStringLiteral("9b"));
        // In 9b only Emil has a certificate, so the count falls to 1.
        QCOMPARE(u.Zaehlen(), 1);

        // The printed list: the pupils of the choice with their certificate's label,
        // each label looked up while the pupils are read.
        QStringList gedruckt;
        // Replaces the list preview with a function that writes down the template name and then
        // reads rows until seek() fails. It captures the local list by reference, so it must be
        // taken out again before this test ends.
        AbschluesseListenVorschau() = [&gedruckt](QWidget *, const QString &, report::DataSource *zeilen, const QString &vorlage) {
            gedruckt << vorlage;
            for (int r = 0; zeilen->seek(r); ++r)
                gedruckt << zeilen->value(QStringLiteral("Name")).toString() + QLatin1Char(' ')
                                + zeilen->value(QStringLiteral("AbschlussBezeichnung")).toString();
        };
        QVERIFY(u.Drucken());
        QCOMPARE(gedruckt, QStringList({QStringLiteral("FR3_Liste_Schulabschluesse"), QStringLiteral("Abel XY")}));
        gedruckt.clear();
        // The first entry of the class box stands for the whole school again.
        klassen->setCurrentIndex(0);
        QVERIFY(u.Drucken());
        AbschluesseListenVorschau() = nullptr;
        // By name across the classes.
        QCOMPARE(gedruckt, QStringList({QStringLiteral("FR3_Liste_Schulabschluesse"), QStringLiteral("Abel XY"),
                                        QStringLiteral("Albers ") + hs, QStringLiteral("Brandt ") + hs,
                                        QStringLiteral("Dorn ")}));

        // Into the cards of the half-year: label and label in capitals; none empties both; a locked card stays.
        const QByteArray bVorher = f.daten(zB);
        TfrmAbschluesseInFormulare t(f.s.db());
        t.Vorbereiten(QString());
        QCOMPARE(t.findChild<QComboBox *>(QStringLiteral("cbKlassen"))->currentText(), QStringLiteral("<alle>"));
        presenter().answerButton(1);
        // The cards of Anna, Dora and Emil are handled; Ben's is locked and gives no result.
        QCOMPARE(t.btAusfuehrenClick().size(), 3);
        QCOMPARE(feld(f.daten(zA), QStringLiteral("Abschluss@zeugnis")), hs);
        QCOMPARE(feld(f.daten(zA), QStringLiteral("AbschlussGB@zeugnis")), hs.toUpper());
        // Empty and not "<fehlt>": the old "alt" is removed but the field remains.
        QCOMPARE(feld(f.daten(zD), QStringLiteral("Abschluss@zeugnis")), QString());
        // XY has no label, so the code itself is entered.
        QCOMPARE(feld(f.daten(zE), QStringLiteral("AbschlussGB@zeugnis")), QStringLiteral("XY"));
        QCOMPARE(f.daten(zB), bVorher);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Abschl\u00FCsse in Zeugnis eingetragen"));
    }

    // The source half-year is fixed at 2024/2025, 1. A move needs a school year, a target that
    // differs in year or half-year, and at least one ticked card; each refused row breaks one of
    // these conditions.
    void verschiebenMoeglich_data()
    {
        QTest::addColumn<QString>("schuljahr");
        QTest::addColumn<int>("halbjahr");
        QTest::addColumn<int>("angekreuzt");
        QTest::addColumn<bool>("moeglich");
        QTest::newRow("gleiches Halbjahr") << QStringLiteral("2024/2025") << 1 << 3 << false;
        QTest::newRow("anderes Halbjahr") << QStringLiteral("2024/2025") << 2 << 3 << true;
        QTest::newRow("kein Schuljahr") << QString() << 2 << 3 << false;
        QTest::newRow("anderes Schuljahr") << QStringLiteral("2023/2024") << 1 << 1 << true;
        QTest::newRow("nichts angekreuzt") << QStringLiteral("2023/2024") << 1 << 0 << false;
    }
    void verschiebenMoeglich()
    {
        QFETCH(QString, schuljahr);
        QFETCH(int, halbjahr);
        QFETCH(int, angekreuzt);
        QFETCH(bool, moeglich);
        QCOMPARE(VerschiebenMoeglich(schuljahr, halbjahr, QStringLiteral("2024/2025"), 1, angekreuzt), moeglich);
    }

    void verschieben_data() { addEngineRows(); }
    // Moves the cards of a class into an earlier half-year where some pupils already have one.
    // Anna's target card may be replaced, Cem's is locked, Dora's source card is unreadable, and
    // Ben's own card is locked.
    void verschieben()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int anna = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        const int ben = f.s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("7a"));
        const int cem = f.s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("7a"));
        const int dora = f.s.pupil(QStringLiteral("Dorn"), QStringLiteral("Dora"), QStringLiteral("7a"));
        const int zAnna = f.zeugnis(anna, QStringLiteral("7a"));
        // The target card differs from the moved one in class as well, 6a against 7a, so the later
        // check of the class shows which of the two rows survived.
        const int zAnnaZiel = f.zeugnis(anna, QStringLiteral("6a"), {{QStringLiteral("Schuljahr"), QStringLiteral("2023/2024")},
                                                                     {QStringLiteral("Halbjahr"), 2}});
        const int zBen = f.zeugnis(ben, QStringLiteral("7a"), {{QStringLiteral("MLock"), true}});
        const int zCem = f.zeugnis(cem, QStringLiteral("7a"));
        const int zCemZiel = f.zeugnis(cem, QStringLiteral("6a"), {{QStringLiteral("Schuljahr"), QStringLiteral("2023/2024")},
                                                                   {QStringLiteral("Halbjahr"), 2}, {QStringLiteral("MLock"), true}});
        const int zDora = f.zeugnis(dora, QStringLiteral("7a"), {{QStringLiteral("Zeugnisdaten"), QByteArray("kein Dokument")}});
        const int zDoraZiel = f.zeugnis(dora, QStringLiteral("6a"), {{QStringLiteral("Schuljahr"), QStringLiteral("2023/2024")},
                                                                     {QStringLiteral("Halbjahr"), 2}});

        TfrmZeugnisseHJVerschieben w(f.s.db());
        w.Vorbereiten(QStringLiteral("7a"));
        // Words a teacher reads, no database numbers.
        QCOMPARE(eintraege(w), QStringList({QStringLiteral("x Albers, Anna (Klasse 7a)"),
                                            QStringLiteral("- Brandt, Ben (Klasse 7a)   (gesperrt)"),
                                            QStringLiteral("x Celik, Cem (Klasse 7a)"),
                                            QStringLiteral("x Dorn, Dora (Klasse 7a)")}));
        auto *sj = w.findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"));
        auto *hj = w.findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"));
        auto *ausfuehren = w.findChild<QPushButton *>(QStringLiteral("btAusfuehren"));
        // No year is chosen at the start, which is why the run button is disabled below.
        QCOMPARE(sj->currentIndex(), -1);
        QCOMPARE(sj->itemText(0), QStringLiteral("1999/2000"));
        QCOMPARE(sj->itemText(sj->count() - 1), QStringLiteral("2027/2028"));
        auto *stufe = w.findChild<QComboBox *>(QStringLiteral("eNewStufe"));
        QCOMPARE(stufe->itemText(0), QStringLiteral("0"));
        QCOMPARE(stufe->itemText(1), QStringLiteral("5"));
        QVERIFY(!ausfuehren->isEnabled());
        sj->setCurrentText(QStringLiteral("2024/2025"));
        // The chosen year is the one the cards already belong to, so the button stays disabled.
        QVERIFY(!ausfuehren->isEnabled());
        sj->setCurrentText(QStringLiteral("2023/2024"));
        // The second entry, index 1, is half-year 2.
        hj->setCurrentIndex(1);
        QVERIFY(ausfuehren->isEnabled());
        // Anna, Cem and Dora are ticked; Ben's locked card does not count.
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbAnzahl"))->text(), QStringLiteral("3  Zeugnisse ausgew\u00E4hlt"));

        presenter().answerButton(1);
        const QList<TStapelErgebnis> erg = w.btAusfuehrenClick();
        QCOMPARE(erg.size(), 3);
        // Anna moved and took the place of her card there; class and issue date kept.
        QVERIFY(!f.gibt(zAnnaZiel));
        // The moved card keeps its row and ID and gets new column values, while the card that
        // stood in the target half-year is deleted.
        QCOMPARE(f.spalte(zAnna, "Schuljahr").toString(), QStringLiteral("2023/2024"));
        QCOMPARE(f.spalte(zAnna, "Halbjahr").toInt(), 2);
        // The fields for a new class and a new issue date were left empty, so the card keeps its
        // old values.
        QCOMPARE(f.spalte(zAnna, "Klasse").toString(), QStringLiteral("7a"));
        QCOMPARE(f.spalte(zAnna, "Ausstellungsdatum").toDate(), QDate(2025, 1, 20));
        QCOMPARE(feld(f.daten(zAnna), QStringLiteral("Schuljahr@zeugnis")), QStringLiteral("2023/2024"));
        // The document receives the short form "2.", although the card started with "1. Halbjahr".
        QCOMPARE(feld(f.daten(zAnna), QStringLiteral("Halbjahr@zeugnis")), QStringLiteral("2."));
        QCOMPARE(feld(f.daten(zAnna), QStringLiteral("Ausstellungsdatum@zeugnis")), QStringLiteral("20.01.2025"));
        // Cem's target is locked: both his cards stay; Dora's card cannot be read: both stay.
        QVERIFY(f.gibt(zCemZiel) && f.gibt(zDoraZiel));
        // A card that fails keeps its old half-year, and the target card must not be deleted
        // before the move is known to work; otherwise the pupil would lose a card.
        QCOMPARE(f.spalte(zCem, "Schuljahr").toString(), QStringLiteral("2024/2025"));
        QCOMPARE(f.spalte(zDora, "Schuljahr").toString(), QStringLiteral("2024/2025"));
        QCOMPARE(f.spalte(zBen, "Schuljahr").toString(), QStringLiteral("2024/2025"));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Celik, Cem")));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Dorn, Dora")));
        // The window closes as accepted even though two of the three cards could not be moved.
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    void verschiebenMitNeuenWerten_data() { addEngineRows(); }
    // The same move with the optional values filled in: grade, class and issue date are written
    // along with the new half-year.
    void verschiebenMitNeuenWerten()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int anna = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        const int z = f.zeugnis(anna, QStringLiteral("7a"));
        // A namesake in another class, known by class and birth date; locked, so it stays.
        const int namensvetterin = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("8b"));
        // The birth date is set on this card alone, and the list shows it for this card alone.
        const int zNamensvetterin = f.zeugnis(namensvetterin, QStringLiteral("8b"),
                                              {{QStringLiteral("MLock"), true},
                                               {QStringLiteral("Geburtsdatum"), QDate(2011, 4, 3)}});
        TfrmZeugnisseHJVerschieben w(f.s.db());
        w.Vorbereiten(QStringLiteral("<Alle>"));
        QCOMPARE(eintraege(w), QStringList({QStringLiteral("x Albers, Anna (Klasse 7a)"),
                                            QStringLiteral("- Albers, Anna (Klasse 8b, geb. 03.04.2011)   (gesperrt)")}));
        // The school year stays the same; the other half-year is enough to make the move possible.
        w.findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))->setCurrentText(QStringLiteral("2024/2025"));
        w.findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(1);
        w.findChild<QComboBox *>(QStringLiteral("eNewStufe"))->setCurrentText(QStringLiteral("8"));
        w.findChild<QLineEdit *>(QStringLiteral("eNewKlasse"))->setText(QStringLiteral("8a"));
        w.findChild<QLineEdit *>(QStringLiteral("eNewZeugnisdatum"))->setText(QStringLiteral("03.07.2025"));
        presenter().answerButton(1);
        QCOMPARE(w.btAusfuehrenClick().size(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnisse wurden verschoben"));
        QCOMPARE(f.spalte(z, "Halbjahr").toInt(), 2);
        QCOMPARE(f.spalte(z, "Klasse").toString(), QStringLiteral("8a"));
        QCOMPARE(f.spalte(z, "Stufe").toInt(), 8);
        QCOMPARE(f.spalte(z, "Ausstellungsdatum").toDate(), QDate(2025, 7, 3));
        // Class and issue date must arrive in the document as well as in the columns checked
        // above. The remark after them shows that the rest of the card survives being loaded and
        // saved.
        QCOMPARE(feld(f.daten(z), QStringLiteral("Klasse@zeugnis")), QStringLiteral("8a"));
        QCOMPARE(feld(f.daten(z), QStringLiteral("Ausstellungsdatum@zeugnis")), QStringLiteral("03.07.2025"));
        QCOMPARE(feld(f.daten(z), QStringLiteral("Text_Bemerkungen@zeugnis")), QStringLiteral("Bemerkung"));
        QCOMPARE(f.spalte(zNamensvetterin, "Halbjahr").toInt(), 1);
    }
};

// The test class is defined in a .cpp file and uses Q_OBJECT, so the generated .moc file has to be
// included here, after the class.
KV_TEST_MAIN(TestZeugnisStapel)
#include "tst_zeugnisstapel.moc"
