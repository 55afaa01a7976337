// Grade-collection rows into report cards and back: the field rules, locked
// cards, the class shown and listed, and a round trip through both windows.

#include "core/ZLProg.h"
#include "grades/ZLNotensammlung.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "grades/fNotensammlungInZeugnisse.h"
#include "grades/fZeugnisseInNotensammlung.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "support/ScriptedPresenter.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

using namespace kvtest;

namespace {
// Checks the transfer between grade collection and report cards in both directions, first on a
// document in memory, then through the two windows on database rows. vorlage builds the card,
// empty or filled, and Fixture stores such cards for three pupils. The window tests prepare a
// window, queue an answer on the presenter, click, and then compare the returned result with the
// stored documents or entries. The suffix here ends the name of every field in the template.
const QString kZ = QStringLiteral("@zeugnis");

// A report card with grade, course, text and subject-name fields of DE, an
// absence field, the conduct text and a check-box table of four boxes.
void vorlage(wp::Document &doc, bool gefuellt)
{
    // Gives the text on the filled card and an empty string otherwise. Kurs_DE and
    // Text_Arbeitsverhalten bypass it and have content on the empty card too, so a test can see
    // whether a transfer leaves them alone.
    auto v = [gefuellt](const char *t) { return gefuellt ? QString::fromUtf8(t) : QString(); };
    wp::Builder b(doc);
    b.field(QStringLiteral("Fach_DE@zeugnis"), v("Deutsch")).text(QStringLiteral(" "))
        .field(QStringLiteral("Note_DE@zeugnis"), v("2")).bookmark(QStringLiteral("A_DE")).paragraph();
    b.field(QStringLiteral("Kurs_DE@zeugnis"), QStringLiteral("E")).paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), v("liest sicher")).paragraph();
    b.field(QStringLiteral("Note_MA@zeugnis"), v("4")).paragraph();
    b.field(QStringLiteral("FTGE@zeugnis"), v("3"));
    // Only the empty card has this second field for FTGE. It shows that an absence count goes to
    // the field without the Note_ prefix, and its "alt" is the value refused in unlesbaresZeugnis.
    if (!gefuellt)
        b.field(QStringLiteral("Note_FTGE@zeugnis"), QStringLiteral("alt"));
    b.paragraph();
    b.field(QStringLiteral("FSTE@zeugnis"), v("7")).paragraph();
    b.field(QStringLiteral("Text_Arbeitsverhalten@zeugnis"), QStringLiteral("von Hand")).paragraph();
    b.field(QStringLiteral("Notendurchschnitt@zeugnis"), QString()).paragraph();
    b.table(1, 4, QStringLiteral("AKTB_Nr0"));
    // On the filled card only the box with index 1 is ticked, which reads as "0,X,0,0".
    for (int i = 0; i < 4; ++i)
        b.cell(0, i).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"),
                             gefuellt && i == 1 ? QStringLiteral("true") : QStringLiteral("false")});
    b.endTable();
}

QString feld(const wp::Document &doc, const QString &name)
{
    // The marker keeps a missing field apart from an empty one; otherwise the checks for empty
    // fields would also pass on a field that does not exist.
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}

// Omitted arguments become empty strings. Their effect depends on the field: an empty course
// leaves its field alone, an empty absence count clears it.
TNotensammlungZeile zeile(const char *kz, const char *note, const char *text = "", const char *kurs = "",
                          const char *fach = "", const char *anmerkung = "")
{
    TNotensammlungZeile z;
    z.FachKZ = QString::fromUtf8(kz);
    z.Note = QString::fromUtf8(note);
    z.Text = QString::fromUtf8(text);
    z.Kurs = QString::fromUtf8(kurs);
    z.FachName = QString::fromUtf8(fach);
    z.Anmerkung = QString::fromUtf8(anmerkung);
    return z;
}

// Depends on the current data row, so the tests call it after KV_ENGINE_ROW.
SchoolDatabase::Where where()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}
} // namespace

// Slots with a _data twin run once per engine row; felder and lesen work without a database.
class TestNotensammlungTransfer : public QObject {
    Q_OBJECT

    struct Fixture {
        PupilsDB s;
        int anna, ben, cem;
        int zAnna, zBen, zCem;
        explicit Fixture(SchoolDatabase::Where w) : s(w)
        {
            // The same term is written in two forms: "2024/2025" here and in the SQL of karte, the
            // starting year 2024 as a number in eintrag. They have to stay in step, or cards and
            // entries no longer meet.
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
            anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"));
            ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
            cem = s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("4b"));
            zAnna = karte(anna, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), false);
            zBen = karte(ben, QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"), false);
            zCem = karte(cem, QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("4b"), false);
        }
        // Returns the ID of the new row. A pupil can have several cards in one term, so rundreise
        // removes the constructor's cards before it counts.
        int karte(int sid, const QString &name, const QString &vorname, const QString &klasse, bool gefuellt)
        {
            wp::Document doc;
            vorlage(doc, gefuellt);
            return int(s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp, "
                               "Zeugnisdaten, Ausstellungsdatum) VALUES (:P, :N, :V, :K, '2024/2025', 1, 'KVZ', :D, :A)"),
                {{QStringLiteral("P"), sid}, {QStringLiteral("N"), name}, {QStringLiteral("V"), vorname},
                 {QStringLiteral("K"), klasse}, {QStringLiteral("D"), wp::save(doc)},
                 {QStringLiteral("A"), QDate(2025, 1, 31)}}));
        }
        // Loads the document anew from its row, so the checks see what a window has saved.
        std::unique_ptr<wp::Document> dok(int zid)
        {
            auto doc = std::make_unique<wp::Document>();
            wp::load(*doc, s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                               .toByteArray());
            return doc;
        }
        // Sets no course; the average in inZeugnisse therefore depends on the course on the card.
        void eintrag(int sid, const char *kz, const char *note, const char *text = "")
        {
            TNotensammlungWerte w;
            w.Note = QString::fromUtf8(note);
            w.Text = QString::fromUtf8(text);
            TNotensammlungRepository(s.db()).write(sid, 2024, 1, QString::fromUtf8(kz), w);
        }
    };

private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    // The field rules on one document; the module source stands in for the store.
    void felder()
    {
        wp::Document doc;
        vorlage(doc, false);
        // Knows a single code. The conduct row carries the grade "b", so its text can arrive only
        // if that letter is turned into AV2; for "x" nothing is found.
        auto module = [](const QString &code) -> std::optional<QString> {
            if (code == QLatin1String("AV2"))
                return QStringLiteral("arbeitet sorgf\u00E4ltig");
            return std::nullopt;
        };
        // The result counts rows that reached the document, not fields. DE fills three fields and
        // a bookmark but counts once, and NIX has no field, so five rows give 4.
        QCOMPARE(NotensammlungInDokument(doc,
                                         {zeile("DE", "2", "liest sicher", "", "Deutsch", "*"), zeile("FTGE", "3"),
                                          zeile("KZ-AV", "b"), zeile("AKTB_Nr0", "", "X,0,X"), zeile("NIX", "1")},
                                         module),
                 4);
        QCOMPARE(feld(doc, QStringLiteral("Note_DE") + kZ), QStringLiteral("2"));
        QCOMPARE(feld(doc, QStringLiteral("Text_DE") + kZ), QStringLiteral("liest sicher"));
        QCOMPARE(feld(doc, QStringLiteral("Fach_DE") + kZ), QStringLiteral("Deutsch"));
        QCOMPARE(feld(doc, QStringLiteral("Kurs_DE") + kZ), QStringLiteral("E")); // an empty course leaves the field
        QCOMPARE(BookmarkGetText(doc, QStringLiteral("A_DE"), false), QStringLiteral("*"));
        QCOMPARE(feld(doc, QStringLiteral("FTGE") + kZ), QStringLiteral("3"));
        QCOMPARE(feld(doc, QStringLiteral("Note_FTGE") + kZ), QStringLiteral("alt"));
        QCOMPARE(feld(doc, QStringLiteral("Text_Arbeitsverhalten") + kZ), QStringLiteral("arbeitet sorgf\u00E4ltig"));
        // The row gives three states for four boxes; the fourth box stays unticked.
        QCOMPARE(AnkreuzfelderToText(doc, QStringLiteral("AKTB_Nr0")), QStringLiteral("X,0,X,0"));

        // An empty absence count empties its field; a conduct grade without module keeps the text.
        NotensammlungInDokument(doc, {zeile("FTGE", ""), zeile("KZ-AV", "x")}, module);
        QCOMPARE(feld(doc, QStringLiteral("FTGE") + kZ), QString());
        QCOMPARE(feld(doc, QStringLiteral("Text_Arbeitsverhalten") + kZ), QStringLiteral("arbeitet sorgf\u00E4ltig"));

        // A subject code stored in small letters still reaches its field.
        QCOMPARE(NotensammlungInDokument(doc, {zeile("ma", "3")}, module), 1);
        QCOMPARE(feld(doc, QStringLiteral("Note_MA") + kZ), QStringLiteral("3"));
    }

    void lesen()
    {
        wp::Document doc;
        vorlage(doc, true);
        QStringList gelesen;
        for (const TZeugnisEintrag &e : ZeugnisEintraegeLesen(doc)) {
            QStringList teile{e.FachKZ};
            // This array sets the order of the parts, not the document, where the subject name
            // comes first. Values without content in the optional are left out, so the expected
            // list also shows what an entry does not carry.
            const std::pair<const char *, std::optional<QString>> werte[] = {
                {"Note", e.Werte.Note}, {"Kurs", e.Werte.Kurs}, {"Fach", e.Werte.FachName}, {"Text", e.Werte.Text}};
            for (const auto &[name, wert] : werte)
                if (wert)
                    teile << QLatin1String(name) + QLatin1Char('=') + *wert;
            gelesen << teile.join(QLatin1Char(' '));
        }
        // FSTE is not read, the table's states are; conduct texts keep their field's name.
        QCOMPARE(gelesen, (QStringList{QStringLiteral("DE Note=2 Kurs=E Fach=Deutsch"), QStringLiteral("DE Text=liest sicher"),
                                       QStringLiteral("MA Note=4"), QStringLiteral("FTGE Note=3"),
                                       QStringLiteral("Arbeitsverhalten Text=von Hand"), QStringLiteral("AKTB_Nr0 Text=0,X,0,0")}));
    }

    void inZeugnisse_data() { addEngineRows(); }
    void inZeugnisse()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        f.eintrag(f.anna, "DE", "2", "liest sicher");
        f.eintrag(f.anna, "MA", "3");
        // Ben and Cem have grades too, so their empty fields further down come from the lock and
        // the class filter, not from a lack of entries.
        f.eintrag(f.ben, "de", "4");
        f.eintrag(f.cem, "DE", "1");
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"), {{QStringLiteral("L"), true}, {QStringLiteral("Z"), f.zBen}});

        // Without a class the first class is shown, and its cards are the ones listed.
        TfrmNotensammlungInZeugnisse w(f.s.db());
        w.Vorbereiten(QString());
        auto *klassen = w.findChild<QComboBox *>(QStringLiteral("cbKlassen"));
        QCOMPARE(klassen->currentText(), QStringLiteral("3a"));
        // The locked card is listed and counted as well; the lock takes effect only in the
        // transfer.
        QCOMPARE(w.AnzahlAusgewaehlt(), 2);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbAnzahl"))->text(), QStringLiteral("Auswahl:   2 Zeugnisse"));
        auto *faecher = w.findChild<QComboBox *>(QStringLiteral("cbNotenauswahl"));
        QCOMPARE(faecher->itemText(0), QStringLiteral("<Alle vorhandenen F\u00E4cher>"));

        // Only MA; the locked card is named and left alone.
        const int ma = faecher->findText(QStringLiteral("MA"));
        // In Qt, setCurrentIndex does not emit activated, which is kept for a choice by the user.
        // The signal is sent by hand so that the window reacts as it would to a click.
        faecher->setCurrentIndex(ma);
        Q_EMIT faecher->activated(ma);
        presenter().answerButton(1);
        const auto erg = w.btExecuteClick();
        QCOMPARE(erg.size(), 2);
        QCOMPARE(erg.at(0).status, TfrmNotensammlungInZeugnisse::Status::Geschrieben);
        QCOMPARE(erg.at(1).status, TfrmNotensammlungInZeugnisse::Status::Gesperrt);
        QVERIFY(presenter().last().content.contains(QLatin1String("Ben Brandt (Zeugnis gesperrt)")));
        QCOMPARE(feld(*f.dok(f.zAnna), QStringLiteral("Note_MA") + kZ), QStringLiteral("3"));
        QCOMPARE(feld(*f.dok(f.zAnna), QStringLiteral("Note_DE") + kZ), QString());
        // The average follows the grades that arrived, as after an exchange import.
        QCOMPARE(feld(*f.dok(f.zAnna), QStringLiteral("Notendurchschnitt") + kZ), QStringLiteral("3,0"));

        // All subjects; the other class's card stays as it was.
        faecher->setCurrentIndex(0);
        Q_EMIT faecher->activated(0);
        presenter().answerButton(1);
        w.btExecuteClick();
        QCOMPARE(feld(*f.dok(f.zAnna), QStringLiteral("Note_DE") + kZ), QStringLiteral("2"));
        QCOMPARE(feld(*f.dok(f.zAnna), QStringLiteral("Text_DE") + kZ), QStringLiteral("liest sicher"));
        QCOMPARE(feld(*f.dok(f.zBen), QStringLiteral("Note_DE") + kZ), QString());
        QCOMPARE(feld(*f.dok(f.zCem), QStringLiteral("Note_DE") + kZ), QString());
        // DE 2 in the E course counts as 1, MA 3.
        QCOMPARE(feld(*f.dok(f.zAnna), QStringLiteral("Notendurchschnitt") + kZ), QStringLiteral("2,0"));
        QCOMPARE(feld(*f.dok(f.zBen), QStringLiteral("Notendurchschnitt") + kZ), QString());
        QVERIFY(presenter().problems().isEmpty());
    }

    void rundreise_data() { addEngineRows(); }
    void rundreise()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int voll = f.karte(f.anna, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), true);
        // Leaves the filled card as the only one, so the count is 1 and every transferred value
        // can be traced to it.
        f.s.db().exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID IN (:A, :B, :C)"),
                      {{QStringLiteral("A"), f.zAnna}, {QStringLiteral("B"), f.zBen}, {QStringLiteral("C"), f.zCem}});
        // An older entry: grade, number and course come from the card.
        TNotensammlungWerte alt;
        alt.Note = QStringLiteral("5");
        alt.Kurs = QStringLiteral("G");
        TNotensammlungRepository(f.s.db()).write(f.anna, 2024, 1, QStringLiteral("DE"), alt);

        TfrmZeugnisseInNotensammlung aus(f.s.db());
        aus.Vorbereiten(QString());
        QCOMPARE(aus.findChild<QLabel *>(QStringLiteral("lbAnzahl"))->text(), QStringLiteral("1 Zeugnisse"));
        presenter().answerButton(1);
        auto erg = aus.btSaveClick();
        QCOMPARE(erg.Zeugnisse, 1);
        // DE is not among them because its entry exists and is updated: 4 new rows and that one
        // make the 5 counted next.
        QCOMPARE(erg.Eingefuegt, 4); // MA, FTGE, Arbeitsverhalten, AKTB_Nr0
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:S"), {{QStringLiteral("S"), f.anna}}), 5);
        TNotensammlungRepository repo(f.s.db());
        const auto de = repo.find(f.anna, 2024, 1, QStringLiteral("DE"));
        QCOMPARE(de->Note, QStringLiteral("2"));
        QCOMPARE(de->Note_I, 2);
        QCOMPARE(de->Kurs, QStringLiteral("E"));
        QCOMPARE(de->FachName, QStringLiteral("Deutsch"));
        QCOMPARE(de->Text, QStringLiteral("liest sicher"));
        // The entry takes the issue date set in karte, not the day of the run.
        QCOMPARE(de->Datum.date(), QDate(2025, 1, 31));
        QCOMPARE(repo.find(f.anna, 2024, 1, QStringLiteral("AKTB_Nr0"))->Text, QStringLiteral("0,X,0,0"));
        // The card has 7 in this field, so the entry is left out by rule and not for lack of a
        // value.
        QVERIFY(!repo.find(f.anna, 2024, 1, QStringLiteral("FSTE")));
        // A second run changes the same rows.
        presenter().answerButton(1);
        erg = aus.btSaveClick();
        QCOMPARE(erg.Eingefuegt, 0);
        QCOMPARE(f.s.count(QStringLiteral("Notensammlung")), 5);

        // An empty card of the same pupil gets everything back.
        f.s.db().exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), voll}});
        // The filled card is gone by now, so the grades and texts checked on this empty one can
        // come only from the collection.
        const int leer = f.karte(f.anna, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), false);
        TfrmNotensammlungInZeugnisse ein(f.s.db());
        ein.Vorbereiten(QStringLiteral("3a"));
        presenter().answerButton(1);
        ein.btExecuteClick();
        const auto doc = f.dok(leer);
        QCOMPARE(feld(*doc, QStringLiteral("Note_DE") + kZ), QStringLiteral("2"));
        QCOMPARE(feld(*doc, QStringLiteral("Text_DE") + kZ), QStringLiteral("liest sicher"));
        QCOMPARE(feld(*doc, QStringLiteral("Fach_DE") + kZ), QStringLiteral("Deutsch"));
        QCOMPARE(feld(*doc, QStringLiteral("Note_MA") + kZ), QStringLiteral("4"));
        QCOMPARE(feld(*doc, QStringLiteral("FTGE") + kZ), QStringLiteral("3"));
        QCOMPARE(feld(*doc, QStringLiteral("Text_Arbeitsverhalten") + kZ), QStringLiteral("von Hand"));
        QCOMPARE(AnkreuzfelderToText(*doc, QStringLiteral("AKTB_Nr0")), QStringLiteral("0,X,0,0"));
        QVERIFY(presenter().problems().isEmpty());
    }

    // A card whose document cannot be read is named, and no success follows.
    void unlesbaresZeugnis_data() { addEngineRows(); }
    void unlesbaresZeugnis()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        // Only Ben's card is damaged, which leaves one card to count and one to name.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("D"), QByteArray("kein Dokument")}, {QStringLiteral("Z"), f.zBen}});
        TfrmZeugnisseInNotensammlung aus(f.s.db());
        aus.Vorbereiten(QStringLiteral("3a"));
        presenter().answerButton(1);
        const auto erg = aus.btSaveClick();
        // A card with a refused field still counts as transferred; the unreadable one does not.
        QCOMPARE(erg.Zeugnisse, 1);
        // Besides the unreadable card, the readable one's "alt" in its grade field of
        // FTGE is no count of days: refused and named too.
        QCOMPARE(erg.Fehler.size(), 2);
        QVERIFY(erg.Fehler.first().contains(QStringLiteral("Albers, Anna (FTGE)")));
        QVERIFY(erg.Fehler.last().contains(QStringLiteral("Brandt, Ben")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Einträge wurden gespeichert"));
        // The warning is the last message, so no success message came after it. The name may stand
        // in its headline or its detail text.
        QVERIFY(presenter().last().content.contains(QStringLiteral("Brandt, Ben")) ||
                presenter().last().instruction.contains(QStringLiteral("Brandt, Ben")));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output is included after it.
KV_TEST_MAIN(TestNotensammlungTransfer)
#include "tst_notensammlungtransfer.moc"
