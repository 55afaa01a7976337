// The list functions: the rows each list's statement selects on both engines,
// the dispatcher of the print centre's titles, the class and grade lists with
// their selection dialogs, and the print centre itself.

#include "app/Wiring.h"
#include "core/Data.h"
#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "grades/ZLSLE.h"
#include "lists/FormularPrint.h"
#include "lists/fKlassenlisteAuswahl.h"
#include "lists/fPrint.h"
#include "lists/fPrintFehlzeiten.h"
#include "lists/fPrintGeburtstagskalender.h"
#include "lists/fSLEListenPrint.h"
#include "lists/fTeilnehmerAuswahl.h"
#include "lists/fZLPreviewFR.h"
#include "lists/fZensurenlisteAuswahl.h"
#include "lists/wordprocessor/fSTextReport.h"
#include "lists/wordprocessor/fWPDBText.h"
#include "platform/db/Dialect.h"
#include "platform/os/Clock.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/Shots.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Output.h"
#include "records/PupilsDB.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/fFormularAuswahl.h"
#include "reportcards/fPreviewZeugnis.h"
#include "reportcards/fPrintZeugnis.h"
#include "reportcards/fTBPreviewFR.h"
#include "support/PdfPruefung.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>
#include <tuple>

using namespace kvtest;

namespace {

// The rows of a list's statement: the given column of each row.
QStringList rows(db::Connection &c, const TListQuery &q, const QString &column)
{
    // Runs the statement in the dialect of the connection with only the parameters it names. The
    // row order is kept, so comparing with a list checks the sorting as well.
    QStringList out;
    db::Rows r = c.query(q.sql(c.dialect()), q.params());
    while (r.next())
        out << r.value(column).toString();
    return out;
}

// A small school: two classes, a leaver, a group, report cards of three
// half-years, absences with half days, documents and grade-collection entries.
struct Schule {
    // Only a reference is held, so the database must outlive this object. The constructor fills it
    // completely, and the expected results in the tests rest on exactly these rows.
    PupilsDB &s;
    int anna, ben, carl, dana;
    explicit Schule(PupilsDB &school) : s(school)
    {
        // Anna is the only marked pupil (M) and the only one with a recommendation year. Her
        // number 3 places her behind Ben when sorting by number, although her name comes first.
        anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"),
                       {{QStringLiteral("Geschlecht"), QStringLiteral("W")}, {QStringLiteral("M"), true},
                        {QStringLiteral("NV"), true}, {QStringLiteral("AG"), QStringLiteral("Ch, Sch")},
                        {QStringLiteral("SNR"), 3}, {QStringLiteral("SchulempfehlungSJ"), QStringLiteral("2024/2025")}});
        // Ben's activity "Chor" begins with the code "Ch", so a search for "Ch" that compared only
        // the start would wrongly find him.
        ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5a"),
                      {{QStringLiteral("Geschlecht"), QStringLiteral("M")}, {QStringLiteral("M"), false},
                       {QStringLiteral("NV"), false}, {QStringLiteral("AG"), QStringLiteral("Chor")},
                       {QStringLiteral("SNR"), 1}});
        // Carl is the leaver, with the class "<AB>". He has NV and the code "Ch" set, so he turns
        // up in a result wherever a statement forgets to leave leavers out.
        carl = s.pupil(QStringLiteral("Cordes"), QStringLiteral("Carl"), QStringLiteral("<AB>"),
                       {{QStringLiteral("Geschlecht"), QStringLiteral("M")}, {QStringLiteral("NV"), true},
                        {QStringLiteral("AG"), QStringLiteral("Ch")}, {QStringLiteral("Geburtsdatum"), QDate(2014, 1, 2)}});
        // Dana is alone in 5b. She and Carl are the two pupils given a birthday here, which the
        // birthday checks rely on.
        dana = s.pupil(QStringLiteral("Dorn"), QStringLiteral("Dana"), QStringLiteral("5b"),
                       {{QStringLiteral("Geschlecht"), QStringLiteral("W")}, {QStringLiteral("Geburtsdatum"), QDate(2015, 3, 4)}});
        db::Connection &c = s.db();
        // insert returns the new group's ID, needed for the membership rows. Dana joins "Chor" and
        // Ben "1. Förder"; the group called "Chor" has nothing to do with Ben's activity of that
        // name.
        const int chor = int(c.insert(QStringLiteral("INSERT INTO PGruppen (Bezeichnung) VALUES ('Chor')")));
        const int foerder = int(c.insert(QStringLiteral("INSERT INTO PGruppen (Bezeichnung) VALUES ('1. Förder')")));
        c.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (:G, :P)"), {{QStringLiteral("G"), chor}, {QStringLiteral("P"), dana}});
        c.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (:G, :P)"), {{QStringLiteral("G"), foerder}, {QStringLiteral("P"), ben}});
        // Anna has a card before, in and after the first half-year of 2024/2025, so the grade
        // lists can show that earlier cards are added and later ones are not.
        card(anna, QStringLiteral("2023/2024"), 2, QStringLiteral("4a"), 4);
        card(anna, QStringLiteral("2024/2025"), 1, QStringLiteral("5a"), 5);
        card(anna, QStringLiteral("2024/2025"), 2, QStringLiteral("5a"), 5);
        card(ben, QStringLiteral("2024/2025"), 1, QStringLiteral("5a"), 5);
        // Within the school year Anna has 0.5 + 1 = 1.5 days and Ben 2, together 3.5 for class 5a.
        absence(anna, QDate(2024, 10, 1), 0.5);
        absence(anna, QDate(2024, 10, 2), 1);
        absence(ben, QDate(2024, 11, 4), 2);
        absence(dana, QDate(2023, 11, 4), 3); // outside the period
        // The second note is dated one day later, so "Notiz 1" must come first in a list sorted
        // newest first.
        for (int d = 0; d < 2; ++d)
            c.exec(QStringLiteral("INSERT INTO Dokumente (PID, Bezeichnung, DatumE) VALUES (:P, :T, :E)"),
                   {{QStringLiteral("P"), anna}, {QStringLiteral("T"), QStringLiteral("Notiz %1").arg(d)},
                    {QStringLiteral("E"), QDate(2024, 9, 1).addDays(d)}});
        // Teacher MU has one entry each for Anna and Ben, KL one for Anna, so the results differ
        // by teacher, by subject and by pupil.
        for (const auto &[pid, fach, lehrer] : {std::tuple{anna, "DE", "MU"}, std::tuple{ben, "DE", "MU"},
                                                 std::tuple{anna, "MA", "KL"}})
            c.exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, Note, Lehrer, Block) "
                                  "VALUES (2024, 1, :P, :F, '2', :L, 1)"),
                   {{QStringLiteral("P"), pid}, {QStringLiteral("F"), QLatin1String(fach)}, {QStringLiteral("L"), QLatin1String(lehrer)}});
    }
    void card(int pid, const QString &sj, int hj, const QString &klasse, int stufe)
    {
        // Name and gender are copied from the pupil by the SELECT, while class and level are the
        // card's own. For an unknown ID the SELECT gives no row, and nothing is inserted.
        s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Klasse, Stufe, Name, Vorname, "
                                   "Geschlecht, Formulartyp) SELECT ID, :SJ, :HJ, :K, :ST, Name, Vorname, Geschlecht, 'KVZ' "
                                   "FROM Schueler WHERE ID = :P"),
                    {{QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}, {QStringLiteral("K"), klasse},
                     {QStringLiteral("ST"), stufe}, {QStringLiteral("P"), pid}});
    }
    void absence(int pid, const QDate &d, double tage)
    {
        // Only the FTG_E column gets a value; the other kinds of absence are 0, not null, so sums
        // stay numbers.
        s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, VSP_UE) "
                                   "VALUES (:P, :D, :T, 0, 0, 0, 0, 0)"),
                    {{QStringLiteral("P"), pid}, {QStringLiteral("D"), d}, {QStringLiteral("T"), tage}});
    }
};

// Builds the expected list from up to three values. Empty ones are dropped, so it cannot express a
// row whose value is empty.
QStringList names(const QString &a = QString(), const QString &b = QString(), const QString &c = QString())
{
    QStringList out;
    for (const QString &n : {a, b, c})
        if (!n.isEmpty())
            out << n;
    return out;
}

// The texts of one object on the prepared pages.
QStringList texts(const report::PreparedReport &r, const QString &objectName)
{
    // Gathers the texts page by page in the order of the prepared objects. An object in a data
    // band appears once per record, so the result has one entry for each printed row.
    QStringList out;
    for (const report::PreparedPage &p : r.pages)
        for (const report::PreparedObject &o : p.objects)
            if (o.name == objectName)
                out << o.text;
    return out;
}

// Makes a one-page template with a single data band. Each expression becomes a text object Memo0,
// Memo1 and so on, by which capturePreview picks its column.
QByteArray listTemplate(const QString &band, const QStringList &expressions)
{
    QString objects;
    // The columns start 45 apart and are 44 wide, so neighbours do not touch. Expressions are
    // escaped because they become XML text.
    for (int i = 0; i < expressions.size(); ++i)
        objects += QStringLiteral("<text name=\"Memo%1\" x=\"%2\" y=\"0\" width=\"44\" height=\"5\">%3</text>")
                       .arg(i)
                       .arg(i * 45)
                       .arg(expressions.at(i).toHtmlEscaped());
    // Both values go into one arg() call, so a percent sign with a digit inside the objects is not
    // taken for another placeholder.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><report version=\"1\"><page name=\"Seite1\">"
                          "<band kind=\"masterData\" name=\"%1\" height=\"6\">%2</band></page></report>")
        .arg(band, objects)
        .toUtf8();
}

// QVERIFY leaves only this helper when the file cannot be opened. The test is marked as failed,
// but the caller goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Answers the next preview with the texts of one of its objects.
void capturePreview(QStringList *out, const QString &object = QStringLiteral("Memo0"))
{
    // The pointer is kept until the preview opens, so the list must live that long. Its old
    // content is replaced; a window of another kind returns -1 and leaves the list as it was.
    presenter().answerDialog([out, object](QDialog *d) {
        auto *w = qobject_cast<TfrmPreviewFR *>(d);
        if (!w)
            return -1;
        *out = texts(w->Report().prepared(), object);
        return 1;
    });
}


// The sample school a fresh install creates, with its report cards made from the
// sample templates and the template folders unpacked.
struct Musterschule {
    PupilsDB &s;
    explicit Musterschule(PupilsDB &school) : s(school)
    {
        // The order is needed: the school's data first, then its record loaded into the program,
        // then the template folder set and unpacked, and last the report cards, which are made
        // from those templates.
        db::Connection &c = s.db();
        FillMusterschule(c, TMusterschuleGroesse{});
        // The school record as the program reads it on opening: name, town, year, the
        // recommendation's dates.
        LoadSchuldaten();
        gProg->FTemplateDir = school.folder().file(QStringLiteral("Formulare/"));
        // A constructor cannot make the calling test return, so a missing template folder ends the
        // run here.
        if (!CreateVorlagenOrdner())
            qFatal("sample templates not unpacked");
        MusterZeugnisseAnlegen(c);
    }
};

// What one print-centre entry gave: the PDFs written from its previews, the margins
// each one's pages keep (a list's own page margins, else the printer's edge), and
// the messages.
struct Lauf {
    // pdfs and raender run in parallel: entry i of one belongs to entry i of the other, and both
    // must be extended together.
    QStringList pdfs;
    QList<QMarginsF> raender;
    QStringList dialoge;
    QStringList meldungen;
};

// The margins a list's pages keep: those its template sets, at least the printer's edge.
QMarginsF listenRaender(const report::Template &t)
{
    // The printer's edge is the starting value and stays the result for a template without pages.
    QMarginsF r(kDruckrandMm, kDruckrandMm, kDruckrandMm, kDruckrandMm);
    for (int i = 0; i < t.pages.size(); ++i) {
        const report::Page &p = t.pages.at(i);
        // The first page sets the margin, later pages can only lower it, and the printer's edge is
        // the floor. With an edge of 5, pages with 20 and 10 give 20 first and then max(5, min(20,
        // 10)) = 10.
        const auto rand = [i](double bisher, double seite) { return qMax(kDruckrandMm, i == 0 ? seite : qMin(bisher, seite)); };
        r = QMarginsF(rand(r.left(), p.marginLeft), rand(r.top(), p.marginTop), rand(r.right(), p.marginRight),
                      rand(r.bottom(), p.marginBottom));
    }
    return r;
}

// Answers every window an entry opens: the option dialogs take the class "4a" where
// they ask for one; each preview is written to a PDF. The windows of other modules
// write their PDF themselves (the report-card print the class's cards, the
// text-module list and the serial document their own file); the empty form's
// preview prints only to a printer, so its pages are written as shown. One answer
// waits at a time, so that a file asked for is answered before the next window.
void druckeEintrag(const QString &eintrag, const QString &ordner, Lauf *lauf)
{
    // Names the next file after the entry, with slashes replaced so that no subfolder is meant,
    // and a running number from 0. It also adds the printer's edge as margins, which keeps both
    // lists of equal length; a branch that knows its template overwrites that last value.
    auto naechstesPdf = [lauf, ordner, eintrag] {
        lauf->pdfs << QDir(ordner).filePath(QString(eintrag).replace(QLatin1Char('/'), QLatin1Char('_')) +
                                            QStringLiteral("_%1.pdf").arg(lauf->pdfs.size()));
        lauf->raender << QMarginsF(kDruckrandMm, kDruckrandMm, kDruckrandMm, kDruckrandMm);
        return lauf->pdfs.constLast();
    };
    // The answer has to queue itself again, so it lives behind a shared pointer. weiter can
    // capture the pointer before the function is assigned, because it is followed only when weiter
    // is called.
    auto antwort = std::make_shared<ScriptedPresenter::DialogScript>();
    auto weiter = [antwort] { presenter().answerDialog(*antwort); };
    *antwort = [lauf, eintrag, naechstesPdf, weiter](QDialog *d) {
        // Kept so that an entry without a preview can name the windows that did open.
        lauf->dialoge << d->objectName();
        // The prepared pages are exported directly, so no print dialog takes part. The margins
        // come from the template the preview holds.
        if (auto *w = qobject_cast<TfrmPreviewFR *>(d)) {
            const QString pdf = naechstesPdf();
            lauf->raender.last() = listenRaender(w->Report().templ());
            QString error;
            if (!report::exportPdf(w->Report().prepared(), pdf, {eintrag, QStringLiteral("Klarventa"), QString()}, &error))
                lauf->meldungen << QStringLiteral("PDF: ") + error;
            weiter();
            return 1;
        }
        if (auto *w = qobject_cast<TfrmPrintZeugnis *>(d)) {
            auto *klasse = w->findChild<QComboBox *>(QStringLiteral("cbKlasse"));
            const int i = klasse->findText(QStringLiteral("4a"));
            klasse->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. It
            // is emitted by hand so that the dialog reacts to class 4a.
            Q_EMIT klasse->activated(i);
            w->AlleAnkreuzen(true);
            // Without single files the class gives one PDF, which matches the one file name
            // answered below.
            w->findChild<QCheckBox *>(QStringLiteral("cbPDFEinzel"))->setChecked(false);
            if (w->AnzahlAusgewaehlt() == 0)
                lauf->meldungen << QStringLiteral("keine Zeugnisse der Klasse 4a");
            // The file answer and the next window's answer must both wait before the click,
            // because the click runs the whole export before it returns.
            presenter().answerFile(naechstesPdf());
            weiter();
            w->findChild<QPushButton *>(QStringLiteral("btPDF"))->click();
            // The PDF is already written, so the window is left without accepting it.
            return 0;
        }
        if (auto *w = qobject_cast<TfrmTBPreviewFR *>(d)) {
            // Here the window's own button writes the PDF, so the name is given as the answer to
            // its file question and the click comes last.
            presenter().answerFile(naechstesPdf());
            lauf->raender.last() = listenRaender(w->Report().templ());
            weiter();
            w->btPDF->click();
            return 0;
        }
        if (auto *w = qobject_cast<TfrmSTextReport *>(d)) {
            weiter();
            // The button opens the print window, which the next branch answers. That is why the
            // answer is queued again first.
            w->btPrint2->click();
            return 0;
        }
        if (auto *w = qobject_cast<TfrmSTextReportPrint *>(d)) {
            w->rbAll->setChecked(true);
            presenter().answerFile(naechstesPdf());
            weiter();
            w->btPDF->click();
            return 0;
        }
        if (auto *w = qobject_cast<TfrmFormularAuswahl *>(d)) {
            // The first report-card template of the school's state.
            QDirIterator it(w->Directory + QStringLiteral("/Zeugnis NI"), {QStringLiteral("*.kvz")},
                            QDir::Files, QDirIterator::Subdirectories);
            // An iterator without a match gives an empty name, which is reported below together
            // with the path tried.
            const QString datei = it.hasNext() ? it.next() : QString();
            // SelectPath gets the path relative to the chooser's folder and without extension:
            // "Zeugnis NI/X/Form.kvz" becomes "Zeugnis NI/X/Form". baseName() cuts at the first
            // dot of the file name.
            const QString pfad = QDir(w->Directory).relativeFilePath(QFileInfo(datei).path()) +
                                 QLatin1Char('/') + QFileInfo(datei).baseName();
            if (datei.isEmpty() || !w->SelectPath(pfad))
                lauf->meldungen << QStringLiteral("kein Zeugnisformular zu w\u00E4hlen: ") + pfad;
            weiter();
            return 1;
        }
        if (auto *w = qobject_cast<TfrmPreviewZeugnis *>(d)) {
            // A headless machine has no printer: the pages are written as shown.
            const QString pdf = naechstesPdf();
            QString error;
            if (!w->editor()->exportPdf(pdf, wp::PdfOptions{eintrag, QStringLiteral("Klarventa")}, &error))
                lauf->meldungen << QStringLiteral("PDF: ") + error;
            weiter();
            return 0;
        }
        // What remains are option dialogs. The next window is usually the list's preview, so the
        // answer is queued before they are dealt with.
        weiter();
        if (auto *w = qobject_cast<TfrmKlassenlisteAuswahl *>(d)) {
            w->cbKlassen->setCurrentText(QStringLiteral("4a"));
            return 1;
        }
        if (auto *w = qobject_cast<TfrmZensurenlisteAuswahl *>(d)) {
            w->cbKlassen->setCurrentText(QStringLiteral("4a"));
            // If OK stays disabled for class 4a the dialog is cancelled. No preview follows then,
            // and the caller reports the entry.
            return w->btOK->isEnabled() ? 1 : 0;
        }
        // The preset choice is taken as it stands; with nothing to choose from the dialog is
        // cancelled.
        if (auto *w = qobject_cast<TfrmTeilnehmerAuswahl *>(d))
            return w->cbAuswahl->count() > 0 ? 1 : 0;
        // These dialogs are accepted with their presets.
        if (qobject_cast<TfrmPrintFehlzeiten *>(d) || qobject_cast<TfrmPrintTeilnehmerlisteWFRESprachen *>(d) ||
            qobject_cast<TfrmPrintGeburtstagskalender *>(d) || qobject_cast<TfrmSLEListenPrint *>(d))
            return 1;
        // A window not known here is cancelled. Its name is in dialoge and appears in the caller's
        // message if no PDF was made.
        return 0;
    };
    // Old messages go first, then one answer is queued, and only then is the entry printed.
    presenter().clear();
    weiter();
    PrintListByTitle(eintrag, true);
    // The hint before the empty form's chooser and the word that the class PDF is
    // written belong to the entry.
    for (const Shown &m : presenter().shown(Shown::Message))
        if (m.instruction != QLatin1String("Leerformular drucken") && m.instruction != QLatin1String("PDF-Datei erstellt"))
            lauf->meldungen << m.instruction + QStringLiteral(": ") + m.content;
    // Every branch queues a further answer, so one is left when the entry is done. It must not
    // wait for the next entry's first window.
    presenter().clear();
}

} // namespace

// Each test builds its own database for the engine of its row, but PrintSelection, gProg, gSchule,
// DatabaseSettings and the service hooks are global. A test therefore sets what it depends on, and
// puts hooks back before it ends.
class TestFormularPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { presenter().clear(); }
    // Turns whatever the presenter noted as a problem into a failure of the test that has just
    // run, with the problems as its text.
    void cleanup() { QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n'))); }

    // Each list's statement selects the right rows on both engines.
    void statements_data() { addEngineRows(); }
    void statements()
    {
        // Opens a fresh database on the engine of the current data row, so each check below runs
        // once per engine.
        KV_PUPILS_DB(school);
        Schule k(school);
        db::Connection &c = school.db();
        const QString name = QStringLiteral("Name");
        const QDate von(2024, 8, 1), bis(2025, 7, 31);

        // Pupil lists: the mark filter follows the argument, a stale print selection does not narrow.
        PrintSelection.Klasse = QStringLiteral("<M>");
        // All four pupils come back, the leaver included, although the global selection says
        // "<M>". Only the argument may filter.
        QCOMPARE(rows(c, SqlSchuelerliste(QString()), name).size(), 4);
        QCOMPARE(rows(c, SqlSchuelerliste(QStringLiteral("<alle>")), name).size(), 4);
        QCOMPARE(rows(c, SqlSchuelerliste(QStringLiteral("5a")), name), names(QStringLiteral("Albers"), QStringLiteral("Brandt")));
        QCOMPARE(rows(c, SqlSchuelerliste(QStringLiteral("<M>")), name), names(QStringLiteral("Albers")));
        // Carl has NV set as well, so Anna alone shows that this list leaves the leaver out.
        QCOMPARE(rows(c, SqlSchuelerlisteNV(QString()), name), names(QStringLiteral("Albers")));

        // Report cards: newest first; one pupil's; marked ones.
        QCOMPARE(rows(c, SqlZeugnisliste(QString(), -1, QString(), -1), QStringLiteral("Schuljahr")).first(),
                 QStringLiteral("2024/2025"));
        // The year alone would not tell Anna's two cards of 2024/2025 apart; the half-year must be
        // sorted downwards too.
        QCOMPARE(rows(c, SqlZeugnisliste(QString(), -1, QString(), -1), QStringLiteral("Halbjahr")).first(), QStringLiteral("2"));
        // Neither 0 nor -1 as half-year filters anything, so all three of Anna's cards appear.
        QCOMPARE(rows(c, SqlZeugnisliste(QString(), 0, QString(), k.anna), name).size(), 3);
        QCOMPARE(rows(c, SqlZeugnisliste(QStringLiteral("2024/2025"), 1, QStringLiteral("5a"), -1), name).size(), 2);
        QCOMPARE(rows(c, SqlGesamtlisteSchuelerZeugnisse(), QStringLiteral("SKlasse")).size(), 4);
        // Every card's line: the card's school form, level and class, not the pupil's present ones.
        {
            // The class on Anna's oldest card is 4a while she is in 5a now. A statement that took
            // the pupil's columns would differ from the card in that row.
            const TListQuery q = SqlGesamtlisteSchuelerZeugnisse();
            int karten = 0;
            for (db::Rows r = c.query(q.sql(), q.params()); r.next(); ++karten) {
                const auto karte = c.firstRow(QStringLiteral("SELECT Schulform, Stufe, Klasse FROM Zeugnisse WHERE ID=:Z"),
                                              {{QStringLiteral("Z"), r.value(QStringLiteral("ZID"))}});
                // Checked before the optional row is used; an ID that is not a card's would give
                // no row.
                QVERIFY(karte);
                for (const char *spalte : {"Schulform", "Stufe", "Klasse"})
                    QCOMPARE(r.value(QLatin1String(spalte)).toString(), karte->value(QLatin1String(spalte)).toString());
            }
            QCOMPARE(karten, 4);
        }

        // Documents: the document's ID and the pupil's under names of their own, newest first.
        {
            const TListQuery q = SqlAkteneintraege(k.anna);
            db::Rows r = c.query(q.sql(), q.params());
            QVERIFY(r.next());
            QCOMPARE(r.value(QStringLiteral("SID")).toInt(), k.anna);
            QCOMPARE(r.value(QStringLiteral("Bezeichnung")).toString(), QStringLiteral("Notiz 1"));
            // Both tables have an ID column. Looking the value up among the documents and finding
            // Anna as owner proves that ID is the document's and SID the pupil's.
            const int docId = r.value(QStringLiteral("ID")).toInt();
            QCOMPARE(c.scalar(QStringLiteral("SELECT PID FROM Dokumente WHERE ID=:I"), {{QStringLiteral("I"), docId}}).toInt(), k.anna);
        }
        // With -1 the list covers every pupil; the two rows are Anna's notes, as nobody else has
        // documents.
        QCOMPARE(rows(c, SqlAkteneintraege(-1), name).size(), 2);
        QCOMPARE(rows(c, SqlKarteikarte(k.ben), name), names(QStringLiteral("Brandt")));
        // No rows are compared here. The call only shows that the engine accepts the statement.
        c.query(SqlFaecherliste().sql());
        // Sorted by group, "1. Förder" comes before "Chor", so Ben precedes Dana.
        QCOMPARE(rows(c, SqlGruppenliste(-1), QStringLiteral("PName")), names(QStringLiteral("Brandt"), QStringLiteral("Dorn")));

        // Class lists: leavers only with "<AB>", never with "<Alle>"; every group filters.
        QCOMPARE(rows(c, SqlKlassenliste(QStringLiteral("<Alle>"), QStringLiteral("<Alle>"), QString(), 0), name),
                 names(QStringLiteral("Albers"), QStringLiteral("Brandt"), QStringLiteral("Dorn")));
        QCOMPARE(rows(c, SqlKlassenliste(QStringLiteral("<AB>"), QString(), QString(), 0), name), names(QStringLiteral("Cordes")));
        // The third argument is the gender here, not the mark: "M" finds Ben, who is not marked.
        QCOMPARE(rows(c, SqlKlassenliste(QStringLiteral("5a"), QString(), QStringLiteral("M"), 0), name), names(QStringLiteral("Brandt")));
        QCOMPARE(rows(c, SqlKlassenliste(QStringLiteral("<Alle>"), QStringLiteral("1. Förder"), QString(), 0), name),
                 names(QStringLiteral("Brandt")));
        // Sort index 2 orders by pupil number, so Ben with 1 comes before Anna with 3.
        QCOMPARE(rows(c, SqlKlassenliste(QStringLiteral("5a"), QString(), QString(), 2), name),
                 names(QStringLiteral("Brandt"), QStringLiteral("Albers")));
        // "<Alle Klassen getrennt>" must not be looked up as a class name. Dana is the only member
        // of the group in any class.
        QCOMPARE(CountSchuelerAuswahl(c, QStringLiteral("<Alle Klassen getrennt>"), QStringLiteral("Chor"), QString()), 1);
        QCOMPARE(CountSchuelerAuswahl(c, QStringLiteral("<M>"), QStringLiteral("<Alle>"), QStringLiteral("W")), 1);

        // Grade lists: the chosen half-year; with earlier cards from a level on, never a later one.
        const QString hj = QStringLiteral("Halbjahr");
        QCOMPARE(rows(c, SqlZensurenliste(QStringLiteral("2024/2025"), 1, QStringLiteral("5a"), false, 0, 0), name),
                 names(QStringLiteral("Albers"), QStringLiteral("Brandt")));
        // Anna gives 1 for the chosen half-year and 2 for her card of 2023/2024, then Ben gives 1.
        // Her later card of 2024/2025 would show as a further 2.
        QCOMPARE(rows(c, SqlZensurenliste(QStringLiteral("2024/2025"), 1, QStringLiteral("5a"), true, 0, 0), hj),
                 names(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")));
        // From level 5 on, Anna's earlier card of level 4 drops out and one card each remains.
        QCOMPARE(rows(c, SqlZensurenliste(QStringLiteral("2024/2025"), 1, QStringLiteral("5a"), true, 5, 0), hj),
                 names(QStringLiteral("1"), QStringLiteral("1")));
        // Cards carry a real class name, so the mark filter matches none of them here.
        QCOMPARE(rows(c, SqlZensurenliste(QStringLiteral("2024/2025"), 1, QStringLiteral("<M>"), false, 0, 0), name).size(), 0);

        // Absences: sums keep half days; the pupil's own entries by date.
        {
            // A single line with 0.5 + 1 + 2 = 3.5 days: half days are not rounded, and 5b is
            // missing because Dana's absence lies before the period.
            const TListQuery q = SqlFehlzeitenSchule(von, bis);
            db::Rows r = c.query(q.sql(), q.params());
            QVERIFY(r.next());
            QCOMPARE(r.value(QStringLiteral("Klasse")).toString(), QStringLiteral("5a"));
            QCOMPARE(r.value(QStringLiteral("FTGE")).toDouble(), 3.5);
            QVERIFY(!r.next());
        }
        QCOMPARE(rows(c, SqlFehlzeitenKlasse(von, bis, QString(), false), QStringLiteral("FTGE")),
                 names(QStringLiteral("1.5"), QStringLiteral("2")));
        QCOMPARE(rows(c, SqlFehlzeitenSchueler(von, bis, QString(), k.anna, false), QStringLiteral("Datum")).size(), 2);
        // Only Anna is marked, so her two days are listed and Ben's entry is not.
        QCOMPARE(rows(c, SqlFehlzeitenDatum(von, bis, QStringLiteral("<M>"), false), name).size(), 2);

        // Participation: whole codes only, never leavers.
        QCOMPARE(rows(c, SqlBelegung(QStringLiteral("<Alle>"), QStringLiteral("Nur Mädchen")), name),
                 names(QStringLiteral("Albers"), QStringLiteral("Dorn")));
        // "Ch" must be a whole entry of the comma-separated field: "Ch, Sch" matches, "Chor" does
        // not, and Carl is left out as a leaver.
        QCOMPARE(rows(c, SqlTeilnehmerliste(QStringLiteral("AG"), QStringLiteral("Ch"), QStringLiteral("<Alle>"),
                                            QStringLiteral("<Alle>")),
                      name),
                 names(QStringLiteral("Albers")));
        // A percent sign is taken as a code that nobody has, not as a wildcard matching everybody.
        QCOMPARE(rows(c, SqlTeilnehmerliste(QStringLiteral("AG"), QStringLiteral("%"), QStringLiteral("<Alle>"),
                                            QStringLiteral("<Alle>")),
                      name),
                 QStringList());
        // A column name cannot be bound as a parameter and has to stand in the statement's text.
        // Anything but a known field therefore gives a statement without lines.
        QVERIFY(SqlTeilnehmerliste(QStringLiteral("Name) OR (1=1"), QStringLiteral("Ch"), QString(), QString()).lines.isEmpty());

        // Birthdays: the age reached in the year; leavers with "<Alle>" only.
        QCOMPARE(rows(c, SqlGeburtstagskalender(c.dialect(), 2030, QStringLiteral("<Alle>")), QStringLiteral("GebInKalenderjahr")),
                 names(QStringLiteral("16"), QStringLiteral("15")));
        QCOMPARE(rows(c, SqlGeburtstagskalender(c.dialect(), 2030, QStringLiteral("5b")), QStringLiteral("Monat")),
                 names(QStringLiteral("3")));

        // Recommendations and the grade collection.
        QCOMPARE(rows(c, SqlSLEListe(QStringLiteral("Terminplan.fr3"), QStringLiteral("2024/2025"), QStringLiteral("<Alle>"),
                                     QString(), true),
                      name),
                 names(QStringLiteral("Albers")));
        // The list by school forms keeps the pupils of one recommended form together.
        for (const auto &[pid, form] : {std::pair{k.anna, "RS"}, std::pair{k.ben, "GY"}, std::pair{k.dana, "HS"}})
            c.exec(QStringLiteral("UPDATE Schueler SET SchulempfehlungSJ = '2024/2025', Schulempfehlung = :E WHERE ID = :P"),
                   {{QStringLiteral("E"), QLatin1String(form)}, {QStringLiteral("P"), pid}});
        QCOMPARE(rows(c, SqlSLEListe(QStringLiteral("Liste Schulempfehlungen nach Schulformen.fr3"), QStringLiteral("2024/2025"),
                                     QStringLiteral("<Alle>"), QString(), false),
                      name),
                 names(QStringLiteral("Brandt"), QStringLiteral("Dorn"), QStringLiteral("Albers")));
        QCOMPARE(rows(c, SqlNotensammlungLehrer(QStringLiteral("MU"), 0), QStringLiteral("SID")),
                 names(QString::number(k.anna), QString::number(k.ben)));
        // Once a pupil is given, the class is ignored: Anna is in 5a, yet both her subjects are
        // found with "5b".
        QCOMPARE(rows(c, SqlNotensammlungSchueler(2024, 1, QString(), k.anna, QStringLiteral("5b"), QStringLiteral("<alle>"), 0),
                      QStringLiteral("FachKZ")),
                 names(QStringLiteral("DE"), QStringLiteral("MA")));
        QCOMPARE(rows(c, SqlNotensammlungSchueler(2024, 1, QStringLiteral("DE"), -1, QString(), QStringLiteral("1. Förder"), 0), name),
                 names(QStringLiteral("Brandt")));
        // Sort index 1 goes by gender, so Ben (M) stands before Anna (W) against the alphabet.
        QCOMPARE(rows(c, SqlNotensammlungEinzelfach(2024, 1, QStringLiteral("DE"), QStringLiteral("5a"), QString(), 1), name),
                 names(QStringLiteral("Brandt"), QStringLiteral("Albers")));

        // Names sort in German order on every engine: umlauts beside their base letters.
        for (const char *n : {"Zander", "Özdemir", "Ober"})
            school.pupil(QString::fromUtf8(n), QStringLiteral("Eva"), QStringLiteral("9z"));
        QCOMPARE(rows(c, SqlSchuelerliste(QStringLiteral("9z")), name),
                 names(QStringLiteral("Ober"), QStringLiteral("Özdemir"), QStringLiteral("Zander")));
    }

    // The text of statements the lists depend on, and the pure helpers.
    void statementText()
    {
        // Without any filter the fixed condition stands alone, directly followed by the sort
        // order.
        QVERIFY(SqlZeugnisliste(QString(), 0, QString(), -1)
                    .sql()
                    .endsWith(QLatin1String("WHERE ID IS Not NULL\nORDER BY Schuljahr DESC, Halbjahr DESC, Klasse, Name")));
        TListQuery sortiert;
        sortiert << QStringLiteral("SELECT * FROM Zeugnisse z") << QStringLiteral("ORDER BY s.Name DESC, z.Vorname,Schuljahr");
        // The dialect adds the collation behind name columns only and in front of DESC; Schuljahr
        // stays bare. section() skips the first line of the statement.
        QCOMPARE(sortiert.sql(db::Dialect(db::Engine::SQLite)).section(QLatin1Char('\n'), 1),
                 QStringLiteral("ORDER BY s.Name COLLATE DE DESC, z.Vorname COLLATE DE, Schuljahr"));
        const TListQuery akten = SqlAkteneintraege(7);
        QVERIFY(akten.lines.contains(QStringLiteral("AND d.PID=:PID")));
        QCOMPARE(akten.lines.last(), QStringLiteral("ORDER BY d.DatumE DESC"));
        QCOMPARE(akten.params().value(QStringLiteral("PID")).toInt(), 7);
        // A given pupil switches off the class and group filters, and sort index 4 leaves the rows
        // without an ORDER BY.
        const TListQuery ns = SqlNotensammlungSchueler(2023, 1, QString(), 12, QStringLiteral("5a"), QStringLiteral("<alle>"), 4);
        QVERIFY(ns.sql().contains(QLatin1String("n.SchuelerID =:SID")));
        QVERIFY(!ns.sql().contains(QLatin1String("Klasse =:Klasse")));
        QVERIFY(!ns.sql().contains(QLatin1String("PGruppen")));
        QVERIFY(!ns.sql().contains(QLatin1String("ORDER BY")));
        // Only the values the statement names are bound: ":Klasse" is not ":KlasseAB".
        const db::Params p = SqlKlassenliste(QStringLiteral("<Alle>"), QString(), QString(), 0).params();
        QCOMPARE(p.keys(), QStringList{QStringLiteral("KlasseAB")});
        TListQuery beide;
        beide << QStringLiteral("SELECT * FROM Schueler WHERE Klasse<>:KlasseAB AND Klasse=:Klasse");
        // "Klass" is the beginning of both names used in the statement but is not named itself, so
        // it must not be bound. Names are compared whole.
        beide.values = {{QStringLiteral("Klasse"), 1}, {QStringLiteral("KlasseAB"), 2}, {QStringLiteral("Klass"), 3}};
        QCOMPARE(beide.params().keys(), (QStringList{QStringLiteral("Klasse"), QStringLiteral("KlasseAB")}));
        QCOMPARE(SqlSLEListe(QStringLiteral("Terminplan Elterngespräche zur Schulempfehlung.fr3"), QString(), QString(), QString(), true)
                     .lines.last(),
                 QStringLiteral("ORDER BY SchulempfehlungEGDatum, SchulempfehlungEGZeit, Name"));

        // The prefixes N-, F- and K- become Note_, Fach_ and Kurs_. A bare subject such as DE
        // counts as a grade, while absence and text fields keep their names.
        for (const auto &[key, field] : {std::pair{"N-DE", "Note_DE"}, std::pair{"F-WPF1", "Fach_WPF1"},
                                         std::pair{"FTGUE", "FTGUE"}, std::pair{"VSPE", "VSPE"},
                                         std::pair{"Text_Bemerkungen", "Text_Bemerkungen"}, std::pair{"DE", "Note_DE"},
                                         std::pair{"K-MA", "Kurs_MA"}})
            QCOMPARE(EinzelfachFeldname(QLatin1String(key)), QLatin1String(field));
        // A built-in form's name loses its FR3_ prefix and gets spaces for underscores; a file's
        // title is its name without the folder but with the extension.
        QCOMPARE(FormularTitel(QString(), QStringLiteral("FR3_Erfassungsbogen_Fehlzeiten_Monat")),
                 QStringLiteral("Erfassungsbogen Fehlzeiten Monat"));
        QCOMPARE(FormularTitel(QStringLiteral("/x/Klassenlisten/Klassenliste Foto.fr3"), QString()),
                 QStringLiteral("Klassenliste Foto.fr3"));
        QCOMPARE(SortIndexFromSetting(QStringLiteral("ixName")), 0);
        QCOMPARE(SortIndexFromSetting(QStringLiteral("ixGeschlecht")), 1);
        QCOMPARE(SortIndexFromSetting(QStringLiteral("ixSchuelerNr")), 2);
        // An empty setting and an unknown one differ: empty gives 3, while an unrecognised word
        // falls back to sorting by name, 0.
        QCOMPARE(SortIndexFromSetting(QString()), 3);
        QCOMPARE(SortIndexFromSetting(QStringLiteral("xyz")), 0);
    }

    // The dispatcher: built-in lists preview their rows; an empty list and an
    // unknown title are said.
    void dispatcher_data() { addEngineRows(); }
    void dispatcher()
    {
        KV_PUPILS_DB(school);
        Schule k(school);
        QStringList shown;
        // The answer must be queued before the list is printed, since the preview opens inside
        // PrintListByTitle.
        capturePreview(&shown, QStringLiteral("Memo4"));
        PrintListByTitle(QStringLiteral("Gesamtliste - Schüler"), true);
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 1);
        QCOMPARE(presenter().messageCount(), 0);

        // Documents of one pupil; groups with their title.
        QStringList titel;
        capturePreview(&titel);
        PrintGruppenliste(-1);
        QCOMPARE(PrintSelection.Titel, QStringLiteral("Gruppen"));
        // The document collection's lists carry no subtitle of the list printed before.
        PrintListByTitle(QStringLiteral("Gesamtliste - Dokumentensammlung"), true);
        QCOMPARE(PrintSelection.Titel, QString());
        // A title from an earlier list is set by hand, so an empty one afterwards shows that the
        // function clears it and did not merely find it empty.
        PrintSelection.Titel = QStringLiteral("Karteikarte");
        PrintAkteneintraege(k.anna);
        QCOMPARE(PrintSelection.Titel, QString());

        presenter().clear();
        // Dana is the only pupil in 5b and has no NV, so the list is empty: the message must come
        // instead of a preview.
        PrintSchuelerlisteNV(QStringLiteral("5b"));
        QCOMPARE(presenter().instructions(), QStringList{QStringLiteral("Keine Daten")});

        presenter().clear();
        PrintListByTitle(QStringLiteral("Foo"), true);
        QCOMPARE(presenter().messageCount(), 1);
        QVERIFY(presenter().shown(Shown::Message).first().content.startsWith(
            QStringLiteral("Das ausgewählte Formular ist in der installierten Formularsammlung nicht enthalten.")));

        // A template file named nowhere is said, not silently skipped.
        presenter().clear();
        // The ending marks the title as a template file, so it is searched for on disk and gets
        // another message than the unknown title above.
        PrintListByTitle(QStringLiteral("Gibtesnicht.FR3"), true);
        QCOMPARE(presenter().instructions(), QStringList{QStringLiteral("Formular nicht gefunden")});

        // The teacher's grade collection names only the teacher when empty.
        presenter().clear();
        // 2019 has no entries at all; the message must still name the teacher that was asked for.
        PrintNotensammlungLehrer(2019, 1, QStringLiteral("XY"), QStringLiteral("FR3_NotensammlungGesamtliste"), 0);
        QCOMPARE(presenter().messageCount(), 1);
        QVERIFY(presenter().shown(Shown::Message).first().content.contains(QLatin1String("XY")));
    }

    // A class-list template from the template folder: the dialog's choice
    // decides the rows; "<Alle Klassen getrennt>" keeps the group.
    void classList_data() { addEngineRows(); }
    void classList()
    {
        KV_PUPILS_DB(school);
        Schule k(school);
        // Points the template folder into the test database's own folder, so templates written
        // here do not mix with others.
        gProg->FTemplateDir = school.folder().file(QStringLiteral("Formulare/"));
        // The name has a dot before its ending, so a title cut at the first dot would miss the
        // file.
        writeFile(gProg->FTemplateDir + QStringLiteral("Klassenlisten/Telefon.liste.fr3"),
                  listTemplate(QStringLiteral("Schueler"), {QStringLiteral("[Schueler.Name]"), QStringLiteral("[Auswahl.Klasse]")}));
        // Queues an answer for the selection dialog. The texts are captured by value because the
        // dialog opens only after this lambda has returned. A wrong window gives -1, a disabled OK
        // button -2.
        auto choose = [](const QString &klasse, const QString &gruppe, const QString &geschlecht) {
            presenter().answerDialog([=](QDialog *d) {
                auto *w = qobject_cast<TfrmKlassenlisteAuswahl *>(d);
                if (!w)
                    return -1;
                w->cbKlassen->setCurrentText(klasse);
                w->cbGruppen->setCurrentText(gruppe);
                w->cbGeschlecht->setCurrentText(geschlecht);
                w->resize(480, 360);
                saveShot(w, QStringLiteral("klassenlisteauswahl"));
                return w->btOK->isEnabled() ? 1 : -2;
            });
        };
        QStringList printed;
        // Answers are used in the order queued: first the selection dialog, then the preview.
        choose(QStringLiteral("5a"), QStringLiteral("<Alle>"), QStringLiteral("Nur Mädchen"));
        capturePreview(&printed);
        PrintListByTitle(QStringLiteral("Telefon.liste.fr3"), true);
        QCOMPARE(printed, names(QStringLiteral("Albers")));
        QCOMPARE(PrintSelection.Klasse, QStringLiteral("5a"));

        choose(QStringLiteral("<Alle Klassen getrennt>"), QStringLiteral("Chor"), QStringLiteral("<Alle>"));
        capturePreview(&printed);
        PrintListByTitle(QStringLiteral("Telefon.liste.fr3"), true);
        // Dana is the group's only member, so the group must still filter when the classes are
        // printed separately.
        QCOMPARE(printed, names(QStringLiteral("Dorn")));

        // A built-in form of every pupil of a class.
        choose(QStringLiteral("5a"), QStringLiteral("<Alle>"), QStringLiteral("<Alle>"));
        QStringList pages;
        presenter().answerDialog([&pages](QDialog *d) {
            auto *w = qobject_cast<TfrmPreviewFR *>(d);
            pages << QString::number(w ? w->Report().prepared().pageCount() : -1);
            return 1;
        });
        PrintListByTitle(QStringLiteral("Erfassungsbogen Fehlzeiten Monat (Vordruck)"), true);
        // Three lists were printed since the test began, each with a selection dialog and a
        // preview, which makes six.
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 6);
        // value(0) gives an empty string if no preview came, which turns into 0 and fails here
        // instead of reading past the end.
        QVERIFY(pages.value(0).toInt() > 0);
    }

    // A grade list: the dialog offers the half-years with report cards; without
    // any the list cannot go on.
    void gradeList_data() { addEngineRows(); }
    void gradeList()
    {
        KV_PUPILS_DB(school);
        {
            // Made before the sample rows exist, so the dialog finds no report card. The block
            // ends its life before data is added.
            TfrmZensurenlisteAuswahl leer;
            leer.Vorbereiten(QStringLiteral("Liste.fr3"), QStringLiteral("2024/2025"), 1, QString());
            QCOMPARE(leer.cbHalbjahr->currentText(), QStringLiteral("<Keine Zeugnisse vorhanden>"));
            QVERIFY(!leer.btOK->isEnabled());
            // The dialog is never shown, so isVisible would be false for everything. isHidden
            // tells what was hidden on purpose.
            QVERIFY(leer.cbSort->isHidden());
            QVERIFY(!leer.lbHinweisKeinZeugnis->isHidden());
        }
        Schule k(school);
        // The dialog presets the school's current half-year, which these two globals hold.
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gProg->FTemplateDir = school.folder().file(QStringLiteral("Formulare/"));
        // The state's letters name the folder of the grade-list templates, here "Zeugnis NI".
        gSchule->bundesland = QStringLiteral("NI");
        writeFile(gProg->FTemplateDir + QStringLiteral("Zeugnis NI/Noten.fr3"),
                  listTemplate(QStringLiteral("Zeugnisse"), {QStringLiteral("[Zeugnis.Name]"), QStringLiteral("[Zeugnis.Halbjahr]")}));
        presenter().answerDialog([](QDialog *d) {
            auto *w = qobject_cast<TfrmZensurenlisteAuswahl *>(d);
            // The four cards lie in three different half-years, and the school's current one is
            // preselected.
            if (!w || w->cbHalbjahr->count() != 3 || w->cbHalbjahr->currentText() != QStringLiteral("2024/2025      1. Halbjahr"))
                return -1;
            w->cbKlassen->setCurrentText(QStringLiteral("5a"));
            // Anna and Ben each have one card for 5a in this half-year; the count must follow the
            // class chosen just before.
            if (w->lbZeugnisAnzahl->text() != QStringLiteral("2  Zeugnisse"))
                return -2;
            w->cbZensurenlisteAlleHalbjahre->setChecked(true);
            w->resize(480, 400);
            saveShot(w, QStringLiteral("zensurenlisteauswahl"));
            return 1;
        });
        QStringList printed;
        // Memo1 is the template's second column, the half-year, which tells Anna's cards apart.
        capturePreview(&printed, QStringLiteral("Memo1"));
        PrintListByTitle(QStringLiteral("Noten.fr3"), true);
        // Anna's earlier card and this half-year's, never the later one; Ben's.
        QCOMPARE(printed, names(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")));
        QCOMPARE(PrintSelection.Klasse, QStringLiteral("5a"));
    }



    // Where nothing qualifies the school is told and no preview opens: every class
    // on its own with no class at all, and the statistics form without recommendations.
    void nothingToPrintIsSaid_data() { addEngineRows(); }
    void nothingToPrintIsSaid()
    {
        KV_PUPILS_DB(school);
        gProg->FTemplateDir = school.folder().file(QStringLiteral("Formulare/"));
        writeFile(gProg->FTemplateDir + QStringLiteral("Klassenlisten/Liste.fr3"),
                  listTemplate(QStringLiteral("Schueler"), {QStringLiteral("[Schueler.Name]")}));
        // This form has no data band. Its numbers come through [SLE...] fields, so an empty result
        // has to be recognised from those values and not from a row count.
        writeFile(gProg->FTemplateDir + QStringLiteral("Schullaufbahnempfehlung/Erhebungsbogen nach Anlage 5.fr3"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><report version=\"1\"><page name=\"Seite1\">"
                  "<text name=\"Memo0\" x=\"0\" y=\"0\" width=\"40\" height=\"5\">[SLE.UG_Gesamt]</text></page></report>");
        presenter().answerDialog([](QDialog *d) {
            auto *w = qobject_cast<TfrmKlassenlisteAuswahl *>(d);
            if (!w)
                return -1;
            w->cbKlassen->setCurrentText(QStringLiteral("<Alle Klassen getrennt>"));
            return 1;
        });
        PrintListByTitle(QStringLiteral("Liste.fr3"), true);
        QCOMPARE(presenter().instructions(), QStringList{QStringLiteral("Keine Daten")});
        // The one dialog is the selection; a second would be the preview that must not open.
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 1);

        presenter().clear();
        int berechnet = 0;
        // Counts its calls and reports success, so the form is refused because its values are
        // empty and not because the computation failed.
        FormularPrintServices().SLEStatistik = [&berechnet] { return ++berechnet > 0; };
        TfrmPreviewFR::SLEStatistikValue = [](const QString &, const QString &) { return QString(); };
        // The hooks are static and outlive the test. The guard puts them back even when a failed
        // check leaves the function early.
        const auto reset = qScopeGuard([] {
            FormularPrintServices().SLEStatistik = nullptr;
            TfrmPreviewFR::SLEStatistikValue = nullptr;
        });
        PrintListByTitle(QStringLiteral("Erhebungsbogen nach Anlage 5"), true);
        QCOMPARE(berechnet, 1);
        QCOMPARE(presenter().instructions(), QStringList{QStringLiteral("Keine Daten")});
        QVERIFY(presenter().shown(Shown::Dialog).isEmpty());
        // With one recommendation counted the form prints.
        TfrmPreviewFR::SLEStatistikValue = [](const QString &name, const QString &) {
            return name == QLatin1String("UG_Gesamt") ? QStringLiteral("1") : QString();
        };
        presenter().clear();
        QStringList gedruckt;
        capturePreview(&gedruckt);
        PrintListByTitle(QStringLiteral("Erhebungsbogen nach Anlage 5"), true);
        QCOMPARE(presenter().messageCount(), 0);
        QCOMPARE(gedruckt, QStringList{QStringLiteral("1")});
    }

    // A fresh install prints from every group of the print centre: each entry of the
    // sample school (the lists, the report cards of class 4a, the text-module list, the
    // serial documents) gives a PDF with text, without a placeholder left, without text
    // in the page margins or the printer's edge, without a sentence broken off at an
    // empty field, and never "Formular nicht gefunden".
    void sampleSchoolPrintsEveryEntry_data() { addEngineRows(); }
    void sampleSchoolPrintsEveryEntry()
    {
        KV_PUPILS_DB(school);
        Musterschule muster(school);
        // The print centre's entries reach their windows as in the program (the statistics
        // form, report cards, text modules, serial documents); the serial documents go
        // through the pupils of class 4a.
        const TFormularPrintServices vorher = FormularPrintServices();
        const auto schuelerVorher = TfrmSTextReport::services().PupilTable;
        const ShellHooks shellVorher = Shell();
        WireProgram();
        // The lambda refers to the local database. The guard is declared after the database and so
        // runs before it goes away, leaving no hook behind that points to it.
        TfrmSTextReport::services().PupilTable = [&school] {
            WPPupilTable t;
            db::Rows q =
                school.db().query(QStringLiteral("SELECT ID FROM Schueler WHERE Klasse='4a' ORDER BY Name"));
            while (q.next())
                t.ids << q.value(0).toInt();
            // The serial documents start with the first pupil of the name-sorted list.
            t.row = 0;
            return t;
        };
        // The PDFs written are not opened.
        Shell().openUrl = [](const QString &) { return true; };
        Shell().startDetached = [](const QString &, const QStringList &) { return true; };
        const auto reset = qScopeGuard([&] {
            FormularPrintServices() = vorher;
            TfrmSTextReport::services().PupilTable = schuelerVorher;
            Shell() = shellVorher;
            TfrmPreviewFR::SLEStatistikValue = nullptr;
        });
        // Keeps the recommendation group in the tree, so its entries are printed as well.
        DatabaseSettings.SchulempfehlungAUS = false;
        // The PDFs stay in the test's folder for a look.
        const QString ordner = QDir::current().absoluteFilePath(QStringLiteral("druckzentrum"));
        QDir().mkpath(ordner);
        TfrmPrint zentrum;
        zentrum.Vorbereiten(QString(), QString());
        // Mistakes are collected and not checked one by one, so a single run names every entry
        // that goes wrong.
        QStringList fehler;
        int gedruckt = 0;
        // A field left unreplaced: "[Gruppe.Name]" or "[NAME#]"; the database name in brackets is printed on purpose.
        const QRegularExpression platzhalter(QStringLiteral("\\[[A-Za-z][\\w#]*[.#][\\w#.]*\\]"));
        for (int k = 0; k < zentrum.tvFormu->topLevelItemCount(); ++k) {
            const QTreeWidgetItem *gruppe = zentrum.tvFormu->topLevelItem(k);
            int gruppeGedruckt = 0;
            for (int i = 0; i < gruppe->childCount(); ++i) {
                QTreeWidgetItem *item = gruppe->child(i);
                // Selecting the entry fills FFormular, which is read below; the print button
                // itself is not used.
                zentrum.tvFormu->setCurrentItem(item);
                if (item->isDisabled()) {
                    fehler << gruppe->text(0) + QLatin1Char('/') + item->text(0) +
                                  QStringLiteral(": nicht verfügbar");
                    continue;
                }
                // An entry without a form name has nothing to print and is passed over without a
                // message.
                if (zentrum.FFormular.isEmpty())
                    continue;
                const QString eintrag = zentrum.FFormular;
                // In a complete sample school no group may be reduced to the placeholder, so
                // finding it here is a mistake.
                if (item->text(0) == TfrmPrint::Platzhalter()) {
                    fehler << gruppe->text(0) + QStringLiteral(": nur der Platzhalter");
                    continue;
                }
                Lauf lauf;
                druckeEintrag(eintrag, ordner, &lauf);
                for (const QString &m : std::as_const(lauf.meldungen))
                    fehler << eintrag + QStringLiteral(" meldet ") + m;
                // Reported only when the entry gave no message of its own, so one cause is not
                // listed twice. The windows that opened are named as a hint.
                if (lauf.pdfs.isEmpty() && lauf.meldungen.isEmpty())
                    fehler << eintrag + QStringLiteral(": keine Vorschau (") + lauf.dialoge.join(u',') + u')';
                for (int p = 0; p < lauf.pdfs.size(); ++p) {
                    const QString &pdf = lauf.pdfs.at(p);
                    const QString zeilen = pdfText(pdf);
                    const QString text = zeilen.simplified();
                    // The file's own margins are looked up by the same index. The unfinished
                    // sentences are searched in the text with its line breaks, the placeholders
                    // below in the simplified one.
                    const QStringList maengel = pdfTextImRand(pdf, lauf.raender.at(p)) + halbeSaetze(zeilen);
                    // The chain names only the first mistake of a file, and a file counts as
                    // printed only when none applies.
                    if (pdfPages(pdf) < 1 || text.isEmpty())
                        fehler << eintrag + QStringLiteral(": leeres PDF");
                    else if (const auto m = platzhalter.match(text); m.hasMatch())
                        fehler << eintrag + QStringLiteral(": Feld nicht ersetzt ") + m.captured();
                    else if (!maengel.isEmpty())
                        fehler << eintrag + QStringLiteral(": ") + maengel.mid(0, 5).join(QStringLiteral("; "));
                    else
                        ++gruppeGedruckt;
                }
            }
            // Catches a group whose entries were all passed over, which would otherwise leave no
            // trace.
            if (gruppeGedruckt == 0)
                fehler << gruppe->text(0) + QStringLiteral(": nichts gedruckt");
            gedruckt += gruppeGedruckt;
        }
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(u'\n')));
        // A floor for the whole run, so that a nearly empty tree cannot pass merely for lack of
        // mistakes.
        QVERIFY(gedruckt >= 30);
    }

    // The print centre: categories, template entries, the placeholder and the
    // entry handed to the dispatcher.
    void printCentre_data() { addEngineRows(); }
    void printCentre()
    {
        KV_PUPILS_DB(school);
        gProg->FTemplateDir = school.folder().file(QStringLiteral("Formulare/"));
        gSchule->bundesland = QStringLiteral("NI");
        // The content does not matter, because the files are only listed here and never printed.
        writeFile(gProg->FTemplateDir + QStringLiteral("Klassenlisten/Klassenliste.neu.fr3"), "x");
        writeFile(gProg->FTemplateDir + QStringLiteral("Zeugnis NI/Noten.fr3"), "x");
        DatabaseSettings.SchulempfehlungAUS = false;
        TfrmPrint w;
        // The second argument selects the category to start with. A category is no form, so
        // printing stays disabled until an entry below it is chosen.
        w.Vorbereiten(QString(), QStringLiteral("Klassenlisten und Schülerformulare"));
        QTreeWidgetItem *klassen = w.tvFormu->currentItem();
        QCOMPARE(klassen->text(0), QStringLiteral("Klassenlisten und Schülerformulare"));
        QVERIFY(!w.btPrint->isEnabled());
        QCOMPARE(klassen->childCount(), 1);
        w.tvFormu->setCurrentItem(klassen->child(0));
        QCOMPARE(w.FFormular, QStringLiteral("Klassenliste.neu.fr3"));
        // Only the last ending is removed, so the dot inside the name survives, while FFormular
        // keeps the full file name for the dispatcher.
        QCOMPARE(PrintSelection.Formular, QStringLiteral("Klassenliste.neu"));
        QVERIFY(w.btPrint->isEnabled());

        // One grade list only: the placeholder below it.
        const QList<QTreeWidgetItem *> noten = w.tvFormu->findItems(QStringLiteral("Zensurenlisten"), Qt::MatchExactly);
        QCOMPARE(noten.size(), 1);
        // The template written above and, behind it, the placeholder.
        QCOMPARE(noten.first()->childCount(), 2);
        QCOMPARE(noten.first()->child(1)->text(0), TfrmPrint::Platzhalter());
        w.tvFormu->setCurrentItem(noten.first()->child(1));
        // On the placeholder the button offers the download in place of printing.
        QCOMPARE(w.btPrint->text(), QStringLiteral("Download"));

        // The entry chosen last is selected again.
        TfrmPrint again;
        // The name is given without ".fr3", as PrintSelection.Formular holds it, and must still
        // lead to the file's entry.
        again.Vorbereiten(QStringLiteral("Klassenliste.neu"), QStringLiteral("Klassenliste.neu"));
        QCOMPARE(again.FFormular, QStringLiteral("Klassenliste.neu.fr3"));
        again.resize(520, 640);
        saveShot(&again, QStringLiteral("druckzentrum"));

        // With recommendations switched off the whole group is missing. Asking for it by name must
        // then select no form.
        DatabaseSettings.SchulempfehlungAUS = true;
        TfrmPrint ohne;
        ohne.Vorbereiten(QString(), QStringLiteral("Schullaufbahnempfehlung"));
        QVERIFY(ohne.tvFormu->findItems(QStringLiteral("Schullaufbahnempfehlung"), Qt::MatchExactly).isEmpty());
        QVERIFY(ohne.FFormular.isEmpty());
        // The setting is global, so it is put back for whatever runs next.
        DatabaseSettings.SchulempfehlungAUS = false;
    }
};

KV_TEST_MAIN(TestFormularPrint)
#include "tst_formularprint.moc"
