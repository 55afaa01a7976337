/*
 * Sets up a class with three report cards and stages a collision between two workstations writing
 * the same card. Schule creates the data; stapelLauf, kopfdialog and zuordnen drive the program's
 * own windows on the first machine, while the two andererArbeitsplatz functions change the card or
 * its pupil over a second connection. The remaining helpers read back what was stored, find a card
 * in a window or prepare grade rows for import. Much of the state is global (gSchule, gProg,
 * gZeugnis, the settings and the hooks around reading and writing), so the Schule constructor and
 * KartenTest::cleanup reset parts of it.
 */
#include "exchange/KartenschreibenFixture.h"

#include "app/fmain.h"
#include "app/fmainCommands.h"
#include "app/fmainGrids.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLNotenImport.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/fFehlzeitenAlleZeugnisse.h"
#include "grades/fNotensammlungInZeugnisse.h"
#include "grades/fZensurentabelle.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "records/fSchuelerdaten.h"
#include "records/fSchuelerdatenInZeugnis.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fZeugnisdaten.h"
#include "reportcards/fZeugnisseAendern.h"
#include "reportcards/fZeugnisseHJVerschieben.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <tuple>

using namespace kvtest;

namespace kartenschreiben {

Schule::Schule(SchoolDatabase::Where where) : s(where)
{
    // The year and half-year must match the literals in karteAnlegen, or the cards would belong to
    // another period than the one the program works in.
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
    gProg->ReadOnly = false;
    // Fresh settings objects keep options changed by an earlier test out of this one.
    UserSettings = TUserSettings();
    DatabaseSettings = TDatabaseSettings();
    // notenZeilen repeats these names and birth dates, so change both places together.
    anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                   {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
    ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                  {{QStringLiteral("Geburtsdatum"), QDate(2015, 6, 1)}});
    cem = s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"),
                  {{QStringLiteral("Geburtsdatum"), QDate(2014, 11, 9)}});
    zAnna = karteAnlegen(anna, QStringLiteral("Albers"), QStringLiteral("Anna"));
    zBen = karteAnlegen(ben, QStringLiteral("Brandt"), QStringLiteral("Ben"));
    zCem = karteAnlegen(cem, QStringLiteral("Celik"), QStringLiteral("Cem"));
}

// Inserts the card by SQL, past the writers under test, and returns its ID. The name is stored in
// the card row as well as with the pupil, so the caller has to pass the same one.
int Schule::karteAnlegen(int sid, const QString &name, const QString &vorname)
{
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Stufe, "
                       "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, :N, :V, '3a', '2024/2025', 1, 3, 'KVZ', "
                       "'Zeugnis GS 3.1.kvz', :D)"),
        {{QStringLiteral("P"), sid},
         {QStringLiteral("N"), name},
         {QStringLiteral("V"), vorname},
         {QStringLiteral("D"), karte()}}));
}

QByteArray Schule::daten(int zid)
{
    return s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
        .toByteArray();
}

// karte() leaves the remark empty by default, so finding this text in a card shows that the second
// machine's save has survived.
const QString kTextB = QStringLiteral("Frau Berg: liest flüssig");

QByteArray karte(const QString &bemerkung)
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Fach_DE@zeugnis"), QStringLiteral("Deutsch")).text(QStringLiteral(" "));
    b.field(QStringLiteral("Note_DE@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("Note_MA@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("Text_Bemerkungen@zeugnis"), bemerkung).paragraph();
    // These fields start as "x", so a number put there by a writer stands out from a field nobody
    // touched.
    for (const char *f : {"FTG", "FTGE", "FTGUE", "FST", "FSTE", "FSTUE", "VSP", "VSPE", "VSPUE"})
        b.field(QLatin1String(f) + QStringLiteral("@zeugnis"), QStringLiteral("x")).paragraph();
    return wp::save(doc);
}

QString feld(const QByteArray &daten, const char *name)
{
    wp::Document doc;
    wp::load(doc, daten);
    // A missing field reads as "<fehlt>" and an empty one as empty text, so a test can tell a lost
    // field from a blank one.
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}

// The connection b has to be a different one from the writer's, otherwise no second machine is
// involved. Any value of fall other than "text" and "schueler" locks Anna's card.
bool andererArbeitsplatz(db::Connection &b, const QString &fall, const Schule &x)
{
    try {
        db::Transaction t(b);
        if (fall == QLatin1String("text"))
            b.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                   {{QStringLiteral("D"), karte(kTextB)}, {QStringLiteral("Z"), x.zAnna}});
        else if (fall == QLatin1String("schueler"))
            b.exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:P"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("P"), x.anna}});
        else
            b.exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("Z"), x.zAnna}});
        // The commit stands inside the try, so true means that the change is really stored and an
        // error while committing also gives false.
        t.commit();
        return true;
    } catch (const db::Error &) {
        return false; // this engine kept the second machine waiting until the first was done
    }
}

// Prepares a run without starting it, so the test can let the second machine act between this call
// and ausfuehren. Any weg other than "zeugnisseaendern" selects the move into another half-year.
StapelLauf stapelLauf(const QString &weg, db::Connection &a)
{
    StapelLauf l;
    if (weg == QLatin1String("zeugnisseaendern")) {
        auto *w = new TfrmZeugnisseAendern(a);
        w->Vorbereiten(QStringLiteral("3a"));
        // The controls are found by object name. findChild gives null for an unknown name, so
        // renaming a control in the window breaks this line at run time, not when compiling.
        w->findChild<QComboBox *>(QStringLiteral("cbAuswahl"))
            ->setCurrentIndex(int(TAenderungsArt::Ausgabedatum));
        // stapelGeschrieben looks for this same date, 24 January 2025.
        w->findChild<QLineEdit *>(QStringLiteral("eAusgabedatum"))->setText(QStringLiteral("24.01.2025"));
        // The lambda holds the bare pointer while fenster owns the window, so ausfuehren may be
        // called only as long as fenster lives. Moving the StapelLauf is fine because the window
        // itself stays where it is.
        l.ausfuehren = [w] { return w->btAusfuehrenClick(); };
        l.fenster.reset(w);
    } else {
        auto *w = new TfrmZeugnisseHJVerschieben(a);
        w->Vorbereiten(QStringLiteral("3a"));
        w->findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))
            ->setCurrentText(QStringLiteral("2024/2025"));
        // Index 1 is the second half-year, which stapelGeschrieben later expects as Halbjahr 2.
        w->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(1);
        l.ausfuehren = [w] { return w->btAusfuehrenClick(); };
        l.fenster.reset(w);
    }
    return l;
}

std::unique_ptr<TfrmZeugnisdaten> kopfdialog(db::Connection &a, wp::Editor &editor, int anna, int zid,
                                             const QByteArray &gelesen)
{
    // Gives null when the pupil cannot be loaded, and further down when the editor rejects the
    // card's bytes, so callers must check the result before using it.
    if (!LoadSchueler(anna, a))
        return nullptr;
    // Clearing first removes what an earlier card left in the global; then come the IDs and the
    // period of this one.
    gZeugnis->Clear();
    gZeugnis->SID = anna;
    gZeugnis->ZID = zid;
    gZeugnis->Schuljahr = QStringLiteral("2024/2025");
    gZeugnis->Halbjahr = 1;
    if (!editor.loadData(gelesen))
        return nullptr;
    auto d = std::make_unique<TfrmZeugnisdaten>(a, editor);
    // The dialog gets the same bytes the editor has just loaded as its record of what was read. If
    // the stored card changes afterwards, the two differ, which is the situation the tests need.
    d->Gelesen = gelesen;
    d->Fuellen();
    d->Vorbereiten();
    // The target is chosen last, on the filled and prepared dialog.
    d->findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))->setCurrentText(QStringLiteral("2024/2025"));
    d->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(1);
    return d;
}

void zuordnen(Schule &x, int zid, int sid)
{
    const QString vorher = gProg->FDataBase;
    // Puts the database name back on every way out. The window is declared after the guard, so it
    // is destroyed first, still under the temporary name.
    const auto zurueck = qScopeGuard([&] { gProg->FDataBase = vorher; });
    TfrmMain w;
    // The main window lists the open school's classes only under a name.
    gProg->FDataBase = x.s.school().name().isEmpty() ? QStringLiteral("Schule") : x.s.school().name();
    // The class lists are filled before the filter is set, and the cards are listed last, so that
    // the list covers the whole school and contains the card wanted.
    w.FillKlassenListen(true);
    w.SetKlassenFilter(QStringLiteral("<Alle>"));
    w.ListZeugnisse();
    auto *grid = w.findChild<QTableView *>(QStringLiteral("dbgZeugnisse"));
    // The command works on the grid's current row, so the card is looked up by its ID. If it is
    // not listed, the loop leaves the current row as it was.
    for (int r = 0; r < w.ZeugnisModel()->rowCount(); ++r)
        if (w.ZeugnisModel()->idAt(r) == zid)
            grid->setCurrentIndex(w.ZeugnisModel()->index(r, 1));
    // Both answers are queued before the command runs, because its dialogs open and close inside
    // the call below. First comes the button of the question, then the dialog that asks for the
    // pupil's ID.
    presenter().answerButton(1); // "Weiter"
    presenter().answerDialog([sid](QDialog *d) {
        d->findChild<QLineEdit *>()->setText(QString::number(sid));
        return int(QDialog::Accepted);
    });
    MainCommands::pmnuZeugnisChangeSIDClick(w);
}

// A card that no longer exists counts as not written.
bool stapelGeschrieben(db::Connection &c, const QString &weg, int zid)
{
    const std::optional<QSqlRecord> r =
        c.firstRow(QStringLiteral("SELECT Ausstellungsdatum, Halbjahr FROM Zeugnisse WHERE ID=:Z"),
                   {{QStringLiteral("Z"), zid}});
    if (!r)
        return false;
    // New cards carry no date of issue and Halbjahr 1, so both tests are false until the run has
    // reached the card.
    return weg == QLatin1String("zeugnisseaendern") ? r->value(0).toDate() == QDate(2025, 1, 24)
                                                    : r->value(1).toInt() == 2;
}

// Does the same job as andererArbeitsplatz for a card and pupil of the caller's choice, with
// deleting and reassigning added. For "zugeordnet" the card goes to the lowest pupil ID other than
// sid, so the school needs at least two pupils. A value of fall that is not listed locks the card.
bool andererArbeitsplatzKarte(db::Connection &b, const QString &fall, int zid, int sid)
{
    try {
        db::Transaction t(b);
        if (fall == QLatin1String("text") || fall == QLatin1String("zielGeaendert"))
            b.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                   {{QStringLiteral("D"), karte(kTextB)}, {QStringLiteral("Z"), zid}});
        else if (fall == QLatin1String("schueler"))
            b.exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:P"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("P"), sid}});
        else if (fall == QLatin1String("loeschen"))
            b.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}});
        else if (fall == QLatin1String("zugeordnet")) // given to another pupil of the class, text unchanged
            b.exec(QStringLiteral("UPDATE Zeugnisse SET SchuelerID=(SELECT MIN(ID) FROM Schueler WHERE ID<>:P) WHERE ID=:Z"),
                   {{QStringLiteral("P"), sid}, {QStringLiteral("Z"), zid}});
        else
            b.exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("Z"), zid}});
        t.commit();
        return true;
    } catch (const db::Error &) {
        // Every db::Error ends here, so the caller learns that the change was not made but not
        // why.
        return false;
    }
}

// Reads through the connection it is given, so a test can look at the card from either machine;
// Schule::daten uses the school's own connection.
QByteArray kartenDaten(db::Connection &b, int zid)
{
    return b
        .scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                {{QStringLiteral("Z"), zid}})
        .toByteArray();
}

int zeugnisZeile(QWidget &fenster, int zid)
{
    const ui::StringGridModel *g = fenster.findChild<ui::StringGrid *>(QStringLiteral("sgZeugnisse"))->grid();
    // Starts at 1 and so passes over the grid's top row. Column 0 holds the card's ID as text, and
    // text that is not a number converts to 0.
    for (int r = 1; r < g->gridRows(); ++r)
        if (g->cell(r, 0).toInt() == zid)
            return r;
    return -1;
}

QList<qint64> notenZeilen(TImportStaging &st, const QString &note)
{
    QList<qint64> zeilen;
    // Name, first name and birth date repeat those in the Schule constructor, so that the rows
    // describe the same three pupils. The IDs are collected in this order, which lets a test
    // address Ben's row as the second entry.
    for (const auto &[name, vorname, geb] :
         {std::tuple{"Albers", "Anna", QDate(2015, 3, 1)}, std::tuple{"Brandt", "Ben", QDate(2015, 6, 1)},
          std::tuple{"Celik", "Cem", QDate(2014, 11, 9)}})
        zeilen << st.Einfuegen({{QStringLiteral("M"), true},
                                {QStringLiteral("Name"), QString::fromUtf8(name)},
                                {QStringLiteral("Vorname"), QString::fromUtf8(vorname)},
                                {QStringLiteral("Geburtsdatum"), geb},
                                {QStringLiteral("SJ"), 2024},
                                {QStringLiteral("HJ"), 1},
                                {QStringLiteral("FachKZ"), QStringLiteral("DE")},
                                {QStringLiteral("Note"), note}});
    return zeilen;
}

// Queues an answer for a dialog that opens later. The pointer button is kept until then, so pass a
// string literal or text that lives long enough.
void antwortSpeichern(const char *button)
{
    presenter().answerDialog([button](QDialog *d) {
        if (QPushButton *b = d->findChild<QPushButton *>(QLatin1String(button))) {
            // Clicking the real button runs the dialog's own handler, and the result that handler
            // sets is passed on. The -1 below means there is no such button; it differs from both
            // Accepted (1) and Rejected (0).
            b->click();
            return d->result();
        }
        return -1;
    });
}

void KartenTest::cleanup()
{
    // The hooks outlive the test function, and one left in place would run in the next test with
    // references to locals that are gone.
    TZeugnisRepository::NachDemLesen() = nullptr;
    ZeugnisVorDemSchreiben() = nullptr;
    presenter().clear();
    // gProg may be null here, so it is tested before the flag is reset.
    if (gProg)
        gProg->ReadOnly = false;
}

} // namespace kartenschreiben
