// Printing a class's report cards and writing them to PDF through the window:
// the lists, page orders and copies, overprints, print marks, file and folder
// names, failing cards, and all cards of one pupil in one file.

#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "platform/db/Connection.h"
#include "platform/formats/PdfPages.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "reportcards/fPrintZeugnis.h"
#include "support/CommitFault.h"
#include "support/PdfText.h"
#include "support/ZweiterArbeitsplatz.h"

#include "../platform/wp/SampleCard.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStorageInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlockFormat>

using namespace kvtest;

namespace {
// A two-page report card of the pupil, with ticked and empty boxes when asked.
QByteArray karte(const QString &name, bool kaestchen = false)
{
    // The page break before the last paragraph makes the card two pages long. karte("Anna Albers")
    // gives "Zeugnis von Anna Albers" on page 1 and "Zweite Seite Anna Albers" on page 2. The
    // tests tell pages and pupils apart by these two phrases and count two pages a card, so a
    // change of text or length here shifts many expected numbers.
    wp::Document doc;
    wp::Builder b(doc);
    b.text(QStringLiteral("Zeugnis von ") + name).paragraph();
    if (kaestchen)
        b.text(QStringLiteral("\u2612 versetzt \u2610 nicht versetzt")).paragraph();
    // A template's usual font, and a word a ligature would take apart in the text layer.
    QTextCharFormat arial;
    // The test pdf() looks for this line in the text layer and expects an embedded LiberationSans
    // font in place of Arial, so both the font name and the "fi" in "Sofia" matter there.
    arial.setFontFamilies({QStringLiteral("Arial")});
    b.text(QStringLiteral("Klassensprecherin: Sofia Fischer"), arial).paragraph();
    QTextBlockFormat umbruch;
    umbruch.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    b.paragraph(umbruch).text(QStringLiteral("Zweite Seite ") + name);
    return wp::save(doc);
}

// A card with a table of grades in a template's font and pictures, one of them
// sized by its width alone, three pages long.
QByteArray bildKarte(const QString &name)
{
    // The sample card runs onto a second page and the forced break starts a third, which is why
    // ten of these cards make 30 pages in druckenInVolleDatei(). With its pictures the card also
    // takes more room than karte(), which helps to fill the small disk there.
    wp::Document doc;
    sample::buildCard(doc, name);
    wp::Builder b(doc);
    b.paragraph().picture(sample::png(Qt::darkGreen, 24), 40, 30).paragraph();
    b.picture(sample::png(Qt::darkRed, 24), 60).paragraph();
    QTextBlockFormat umbruch;
    umbruch.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    b.paragraph(umbruch).text(QStringLiteral("Bemerkungen f\u00FCr ") + name);
    return wp::save(doc);
}

// The pages of a PDF as pictures, by pdftoppm at a low resolution.
QList<QImage> seitenBilder(const QString &pdf)
{
    // The folder and the PNG files in it go when the function returns, so the pictures are loaded
    // into memory before that.
    QTemporaryDir ordner;
    QProcess p;
    // pdftoppm writes one file per page with the prefix "s" and pads the page numbers to the same
    // width, so sorting by name below gives the order of the pages, also from page 10 on.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf,
                                         ordner.filePath(QStringLiteral("s"))});
    QList<QImage> out;
    // A missing tool, a timeout after 60 seconds or an error code gives an empty list. Callers
    // therefore compare the number of pictures with a fixed number first; two empty lists would
    // otherwise count as equal.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return out;
    // Every picture is brought to the same pixel format, because comparing two QImages also
    // compares their formats and not just what they show.
    for (const QString &datei : QDir(ordner.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        out << QImage(ordner.filePath(datei)).convertToFormat(QImage::Format_RGB32);
    return out;
}

// Answers the next opening of a file or folder and records it.
struct ShellRecorder {
    // The hooks found at construction, put back by the destructor. The hooks set in between hold a
    // pointer to this object, so a recorder has to stay where it was made while it is in force and
    // must not be copied.
    ShellHooks saved;
    QStringList opened;
    ShellRecorder() : saved(Shell())
    {
        // Returning true tells the window that the file or folder was opened, so it takes its
        // normal path while no viewer starts on the test machine.
        Shell().openUrl = [this](const QString &url) {
            opened << url;
            return true;
        };
        // Only the program is recorded and the arguments are dropped. Both hooks write into the
        // same list, so its size counts openings of either kind.
        Shell().startDetached = [this](const QString &program, const QStringList &) {
            opened << program;
            return true;
        };
    }
    // Runs also when a failed check leaves the test early, so the next test does not call hooks of
    // a recorder that is gone.
    ~ShellRecorder() { Shell() = saved; }
};
} // namespace

// Each test stores cards through Fixture, opens the window with Vorbereiten() and triggers it as a
// user would. The presenter's answers (printer, file, button) are queued before the click, because
// the click runs through to its closing message before it returns. Results are then checked in
// four places: the returned list, the file, the database and the window's list. Data functions
// with addEngineRows() repeat a test per database engine.
class TestPrintZeugnis : public QObject {
    Q_OBJECT

    struct Fixture {
        // The database is declared first and so is opened before the constructor body sets the
        // globals, and closed after the folder is gone.
        PupilsDB s;
        CaseFolder ordner;
        explicit Fixture(SchoolDatabase::Where where) : s(where)
        {
            // School and user settings are global to the process, so every fixture sets the values
            // the tests count on. A test that needs another value has to set it after making its
            // Fixture, as druckenInDatei() does with DruckPSJ.
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
            UserSettings.DruckPSJ = true;
            UserSettings.IndexSchueler.clear();
            UserSettings.ExportPDFDir.clear();
        }
        // Stores one card and returns its ID. Values in extra win over the defaults for school
        // year, half-year and document, while name, class and form type are set in any case. With
        // {Stufe: 8} alone, the card lands in 2024/2025, first half-year, with a two-page document
        // in the pupil's name.
        int zeugnis(const QString &name, const QString &vorname, const QString &klasse, db::Params extra = {})
        {
            extra.insert(QStringLiteral("Name"), name);
            extra.insert(QStringLiteral("Vorname"), vorname);
            extra.insert(QStringLiteral("Klasse"), klasse);
            if (!extra.contains(QStringLiteral("Schuljahr")))
                extra.insert(QStringLiteral("Schuljahr"), QStringLiteral("2024/2025"));
            if (!extra.contains(QStringLiteral("Halbjahr")))
                extra.insert(QStringLiteral("Halbjahr"), 1);
            // The document says "Anna Albers", first name first, while the window lists "Albers,
            // Anna". A check for the one form therefore cannot be met by the other.
            if (!extra.contains(QStringLiteral("Zeugnisdaten")))
                extra.insert(QStringLiteral("Zeugnisdaten"), karte(vorname + QLatin1Char(' ') + name));
            extra.insert(QStringLiteral("Formulartyp"), QStringLiteral("KVZ"));
            // Column names and placeholders come from the same list, so the n-th column meets its
            // own value whatever order the keys come in: Halbjahr,Klasse pairs with
            // :Halbjahr,:Klasse. The names go into the SQL text unquoted and must be real columns
            // of the table.
            QStringList cols = extra.keys(), params;
            for (const QString &c : cols)
                params << QLatin1Char(':') + c;
            return int(s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (%1) VALUES (%2)").arg(cols.join(u','), params.join(u',')), extra));
        }
        // Asks the database and not the window's list. The two can differ: after a draft run the
        // list shows a card as printed while MDruck stays unset.
        bool gedruckt(int zid)
        {
            return s.value(QStringLiteral("SELECT MDruck FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}}).toBool();
        }
    };

    // Takes the engine from the current data row, so it has a meaning only inside a test whose
    // data function added the engine rows.
    static SchoolDatabase::Where where() { return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local; }
    // Turns the list into one string per card, for comparing ticks, names, marks and order in one
    // go. Row 0 is the heading, so reading starts at 1. Column 0 holds the tick, 2 the name and 3
    // the print mark: "1", "Albers, Anna", "1" becomes "x Albers, Anna (gedruckt)".
    static QStringList namen(TfrmPrintZeugnis &w)
    {
        const ui::StringGridModel *g = w.findChild<ui::StringGrid *>(QStringLiteral("sgZeugnisse"))->grid();
        QStringList out;
        for (int r = 1; r < g->gridRows(); ++r)
            out << (g->cell(r, 0) == QLatin1String("1") ? QStringLiteral("x ") : QStringLiteral("- ")) + g->cell(r, 2) +
                       (g->cell(r, 3) == QLatin1String("1") ? QStringLiteral(" (gedruckt)") : QString());
        return out;
    }
    // Chooses a class as the user would. For a class that is not offered, findText() gives -1, the
    // box goes empty and the check below fails the test with the class's name.
    static void klasse(TfrmPrintZeugnis &w, const QString &k)
    {
        auto *cb = w.findChild<QComboBox *>(QStringLiteral("cbKlasse"));
        cb->setCurrentIndex(cb->findText(k));
        QVERIFY2(cb->currentText() == k, qPrintable(k));
        // Setting the index in code does not send the box's activated signal, so the list is
        // filled by hand here.
        w.FillZeugnisListe();
    }

private Q_SLOTS:
    // Qt Test calls this after every data row. Problems the presenter noted during the row fail it
    // here even when its own checks passed, and clearing keeps the messages of one row out of the
    // next.
    void cleanup()
    {
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        presenter().clear();
    }

    void seitenReihenfolge_data()
    {
        // What the user types counts pages from 1, the expected list counts from 0.
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<int>("seiten");
        QTest::addColumn<int>("exemplare");
        QTest::addColumn<QList<int>>("erwartet");
        QTest::newRow("leer: alle") << QString() << 2 << 1 << QList<int>{0, 1};
        // Pages 3 and 1 in the order typed become the indexes 2 and 0; page 2, which is not named,
        // is left out.
        QTest::newRow("3;1") << QStringLiteral("3;1") << 3 << 1 << QList<int>{2, 0};
        // A page named twice is printed twice, so 2,2 gives 1,1. Page 9 does not exist on a card
        // of two pages and is dropped without an error.
        QTest::newRow("2,2,9 auf zwei Seiten") << QStringLiteral("2,2,9") << 2 << 1 << QList<int>{1, 1};
        // Copies repeat the whole card, 0,1,0,1,0,1, and not each page in turn, so every copy
        // comes out complete and in order.
        QTest::newRow("drei Exemplare") << QString() << 2 << 3 << QList<int>{0, 1, 0, 1, 0, 1};
        // The letter, the 0 and the empty entry after the last comma are passed over, which leaves
        // page 2, index 1. Spaces around a number do no harm.
        QTest::newRow("Unsinn und 0") << QStringLiteral("a, 0, 2 ,") << 2 << 1 << QList<int>{1};
    }
    void seitenReihenfolge()
    {
        QFETCH(QString, eingabe);
        QFETCH(int, seiten);
        QFETCH(int, exemplare);
        QFETCH(QList<int>, erwartet);
        // The work is split in two: SeitenReihenfolge() reads the typed text without knowing the
        // card, and DruckSeiten() fits the result to the card's page count and repeats it for the
        // copies.
        QCOMPARE(DruckSeiten(SeitenReihenfolge(eingabe), seiten, exemplare), erwartet);
    }

    void dateinamen_data()
    {
        // The expected folder is the same for "<Alle>" and for "..": neither gives a class folder,
        // and the files go straight into the folder of the half-year.
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("ordner");
        QTest::newRow("<Alle>: kein Klassenordner") << QStringLiteral("<Alle>") << QStringLiteral("/dok/ZLS Klarventa/Zeugnisse/2023-1");
        QTest::newRow("Klasse") << QStringLiteral("7a") << QStringLiteral("/dok/ZLS Klarventa/Zeugnisse/2023-1/7a");
        // A class never makes nested folders or leaves the folder.
        QTest::newRow("5/6") << QStringLiteral("5/6") << QStringLiteral("/dok/ZLS Klarventa/Zeugnisse/2023-1/5-6");
        QTest::newRow("..") << QStringLiteral("..") << QStringLiteral("/dok/ZLS Klarventa/Zeugnisse/2023-1");
    }
    void dateinamen()
    {
        QFETCH(QString, klasse);
        QFETCH(QString, ordner);
        // With no export folder set, the path is built under the documents folder given second.
        // Year "2023/2024" and half-year 1 shorten to "2023-1", the first year and the half-year,
        // which also removes the slash.
        QCOMPARE(PDFEinzelOrdner(QString(), QStringLiteral("/dok"), QStringLiteral("2023/2024"), 1, klasse), ordner);
        QCOMPARE(PDFEinzelDatei(QStringLiteral("/x"), QStringLiteral("2023/2024"), 1, QStringLiteral("Muster, Anna"), 17),
                 QStringLiteral("/x/Z_2023-1 Muster, Anna [ZID_17].pdf"));
        // The proposed name keeps both years but turns "/" into "-" and the angle brackets into
        // square ones, since these characters cannot stand in a file name on every platform.
        QCOMPARE(PDFNameVorschlag(QStringLiteral("Zeugnisse 2023/2024-1 Klasse <Alle>")),
                 QStringLiteral("Zeugnisse 2023-2024-1 Klasse [Alle]"));
        // An existing export folder wins.
        CaseFolder f;
        // The path comes back unchanged, with neither a half-year nor a class folder added, so all
        // the data rows expect the same result here.
        QCOMPARE(PDFEinzelOrdner(f.path(), QStringLiteral("/dok"), QStringLiteral("2023/2024"), 1, klasse), f.path());
    }

    // A single card's PDF takes its name from the pupil's record: whatever the
    // name holds, the file lands in the folder, fits the file system's 255
    // bytes and keeps the card's number and ".pdf".
    void einzelDateiname_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("markup") << QStringLiteral("<b>Meier</b><span style='font-size:1px'>Schmidt</span>, Anna");
        QTest::newRow("option") << QStringLiteral("-x");
        QTest::newRow("wildcards") << QStringLiteral("%_, \\");
        QTest::newRow("path") << QStringLiteral("../../etc/passwd");
        // Each of these letters takes two bytes in UTF-8, so the name is 600 bytes long. Counting
        // characters instead of bytes when shortening would let a name through that is too long.
        QTest::newRow("300 umlauts") << QString(300, QChar(0xE4));
        // Each emoji takes four bytes in UTF-8 and two units in a QString, 1200 bytes in all. A
        // cut at a fixed place can fall inside one of them.
        QTest::newRow("300 emoji") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(300);
    }
    void einzelDateiname()
    {
        QFETCH(QString, name);
        CaseFolder f;
        const QString pfad = PDFEinzelDatei(f.path(), QStringLiteral("2023/2024"), 1, name, 17);
        const QFileInfo info(pfad);
        // A slash left in the name would add a folder to the path, and the parent would then no
        // longer be the folder asked for.
        QCOMPARE(info.absolutePath(), QFileInfo(f.path()).absoluteFilePath());
        QVERIFY(info.fileName().startsWith(QStringLiteral("Z_2023-1 ")));
        // The ending is checked after shortening: the cut has to come out of the pupil's name,
        // since the card's number is what keeps the files of two pupils of the same name apart.
        QVERIFY(info.fileName().endsWith(QStringLiteral(" [ZID_17].pdf")));
        QVERIFY(info.fileName().toUtf8().size() <= 255);
        // Cutting UTF-8 in the middle of a character and reading it back leaves the replacement
        // character in the name.
        QVERIFY(!info.fileName().contains(QChar::ReplacementCharacter));
        QFile datei(pfad);
        // Creating the file asks the file system itself whether it takes the name, beyond the
        // checks on the text.
        QVERIFY2(datei.open(QIODevice::WriteOnly), qPrintable(datei.errorString()));
    }

    void liste_data() { addEngineRows(); }
    void liste()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        {
            // With no card stored, the half-year box holds one placeholder entry and both output
            // buttons are off. The block closes this window before the cards are added.
            TfrmPrintZeugnis w(f.s.db());
            w.Vorbereiten(QStringLiteral("2024/2025"), 1, QString(), -1, QString());
            auto *hj = w.findChild<QComboBox *>(QStringLiteral("cbHalbjahr"));
            QCOMPARE(hj->count(), 1);
            QCOMPARE(hj->currentText(), QStringLiteral("<Keine Zeugnisse vorhanden>"));
            QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btPrint"))->isEnabled());
            QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btPDF"))->isEnabled());
        }
        // Each card stands for one case: Zoe and Ben share class 8b at levels 8 and 7, Anna is
        // already marked printed, Willi is in "<AB>", and Otto's card belongs to an earlier
        // half-year.
        f.zeugnis(QStringLiteral("Zander"), QStringLiteral("Zoe"), QStringLiteral("8b"), {{QStringLiteral("Stufe"), 8}});
        const int anna = f.zeugnis(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("10a"),
                                   {{QStringLiteral("Stufe"), 10}, {QStringLiteral("MDruck"), true}});
        f.zeugnis(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("8b"),
                  {{QStringLiteral("Stufe"), 7}, {QStringLiteral("M"), true}});
        f.zeugnis(QStringLiteral("Weg"), QStringLiteral("Willi"), QStringLiteral("<AB>"), {{QStringLiteral("Stufe"), 10}});
        f.zeugnis(QStringLiteral("Alt"), QStringLiteral("Otto"), QStringLiteral("8b"),
                  {{QStringLiteral("Schuljahr"), QStringLiteral("2023/2024")}, {QStringLiteral("Halbjahr"), 2}});

        TfrmPrintZeugnis w(f.s.db());
        // Anna's card is passed as the one asked for. This is what ticks it in the first list
        // although it is marked as printed.
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QString(), anna, QStringLiteral("Zwischenzeugnis"));
        auto *hj = w.findChild<QComboBox *>(QStringLiteral("cbHalbjahr"));
        // Two half-years have cards, and the newer one stands first.
        QCOMPARE(hj->count(), 2);
        QCOMPARE(hj->itemText(0), QStringLiteral("2024/2025      1. Halbjahr"));
        QCOMPARE(hj->currentIndex(), 0);
        auto *kl = w.findChild<QComboBox *>(QStringLiteral("cbKlasse"));
        QStringList klassen;
        for (int i = 0; i < kl->count(); ++i)
            klassen << kl->itemText(i);
        // Classes by their lowest level: 8b holds a level 7.
        QCOMPARE(klassen, QStringList({QStringLiteral("<Alle>"), QStringLiteral("<M>"), QStringLiteral("8b"),
                                       QStringLiteral("10a"), QStringLiteral("<AB>")}));
        // "<Alle>" leaves the leavers out; a printed card comes unticked unless it is the one asked for.
        QCOMPARE(namen(w), QStringList({QStringLiteral("x Albers, Anna (gedruckt)"), QStringLiteral("x Brandt, Ben"),
                                        QStringLiteral("x Zander, Zoe")}));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbTitel"))->text(), QStringLiteral("Zeugnisse drucken   (Zwischenzeugnis)"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbAnzahl"))->text(), QStringLiteral("3   Zeugnisse ausgew\u00E4hlt"));
        // Without a card asked for, filling the list again applies the plain rule, and Anna's
        // printed card comes unticked.
        w.FZID = -1;
        klasse(w, QStringLiteral("<Alle>"));
        QCOMPARE(namen(w).first(), QStringLiteral("- Albers, Anna (gedruckt)"));
        klasse(w, QStringLiteral("<AB>"));
        QCOMPARE(namen(w), QStringList({QStringLiteral("x Weg, Willi")}));
        klasse(w, QStringLiteral("<M>"));
        QCOMPARE(namen(w), QStringList({QStringLiteral("x Brandt, Ben")}));
        // With no card ticked, the counter turns into a request to tick some and printing is
        // switched off.
        w.AlleAnkreuzen(false);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbAnzahl"))->text(), QStringLiteral("Bitte Zeugnisse ankreuzen"));
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btPrint"))->isEnabled());
        // The older half-year lists its own classes.
        hj->setCurrentIndex(1);
        // The window reacts to activated, which Qt sends for a user's choice and not for
        // setCurrentIndex(). The signal is therefore sent by hand to load the classes and cards of
        // that half-year.
        Q_EMIT hj->activated(1);
        QCOMPARE(w.FSchuljahr, QStringLiteral("2023/2024"));
        QCOMPARE(w.FHalbjahr, 2);
        QCOMPARE(namen(w), QStringList({QStringLiteral("x Alt, Otto")}));

        // Clearing the marks of the ticked cards.
        hj->setCurrentIndex(0);
        Q_EMIT hj->activated(0);
        klasse(w, QStringLiteral("10a"));
        // The printed card came unticked when the class was chosen, and clearing works on ticked
        // cards, so it has to be ticked first.
        w.AlleAnkreuzen(true);
        presenter().answerButton(1);
        w.DruckmarkierungenEntfernen();
        // Checked twice, in the database and in the list: the stored mark is gone and the window
        // shows it without being opened again.
        QVERIFY(!f.gedruckt(anna));
        QCOMPARE(namen(w), QStringList({QStringLiteral("x Albers, Anna")}));
    }

    // Opened from the print centre without a class, the dialog starts on the class of the
    // main window's current report card, that card current; a class given stays.
    void aktuellesZeugnis_data() { addEngineRows(); }
    void aktuellesZeugnis()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        f.zeugnis(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"));
        const int ben = f.zeugnis(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4a"));
        f.zeugnis(QStringLiteral("Zander"), QStringLiteral("Zoe"), QStringLiteral("3b"));
        // The hook is a static that outlives the window. The guard clears it also when a check
        // ends the test early, so later tests do not start on this card.
        const auto zurueck = qScopeGuard([] { TfrmPrintZeugnis::AktuellesZeugnis() = nullptr; });
        // Opens a new window with -1 as the card asked for, so the card and, when klasse is empty,
        // the class must come from the hooks.
        auto geoeffnet = [&](const QString &klasse) {
            auto w = std::make_unique<TfrmPrintZeugnis>(f.s.db());
            w->Vorbereiten(QStringLiteral("2024/2025"), 1, klasse, -1, QString());
            return w;
        };
        TfrmPrintZeugnis::AktuellesZeugnis() = [ben] { return ben; };
        auto w = geoeffnet(QString());
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("cbKlasse"))->currentText(), QStringLiteral("4a"));
        // The whole class of the current card is listed and ticked, not that card alone.
        QCOMPARE(namen(*w), QStringList({QStringLiteral("x Albers, Anna"), QStringLiteral("x Brandt, Ben")}));
        QCOMPARE(w->FZID, ben);
        // Row 0 is the heading and Anna stands in row 1, so Ben's card is row 2.
        QCOMPARE(w->findChild<ui::StringGrid *>(QStringLiteral("sgZeugnisse"))->currentGridRow(), 2);
        // The hook still names Ben of 4a, but the class passed in decides.
        w = geoeffnet(QStringLiteral("3b"));
        QCOMPARE(namen(*w), QStringList({QStringLiteral("x Zander, Zoe")}));
        // Without a current card: every class.
        TfrmPrintZeugnis::AktuellesZeugnis() = [] { return -1; };
        w = geoeffnet(QString());
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("cbKlasse"))->currentText(), QStringLiteral("<Alle>"));
        QCOMPARE(namen(*w).size(), 3);
        // The class the main window shows comes first, as for the lists, also beside a
        // current card of another class.
        const auto klasseZurueck = qScopeGuard([] { TfrmPrintZeugnis::GezeigteKlasse() = nullptr; });
        TfrmPrintZeugnis::GezeigteKlasse() = [] { return QStringLiteral("3b"); };
        // Both hooks answer now and disagree: the shown class is 3b and Ben's card is in 4a. The
        // shown class decides.
        TfrmPrintZeugnis::AktuellesZeugnis() = [ben] { return ben; };
        w = geoeffnet(QString());
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("cbKlasse"))->currentText(), QStringLiteral("3b"));
        QCOMPARE(namen(*w), QStringList({QStringLiteral("x Zander, Zoe")}));
    }

    void drucken_data() { addEngineRows(); }
    void drucken()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int anna = f.zeugnis(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        const int ben = f.zeugnis(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("7a"));
        // These bytes do not load as a document, so the run meets a failing card next to two good
        // ones.
        const int kaputt = f.zeugnis(QStringLiteral("Kaputt"), QStringLiteral("Karl"), QStringLiteral("7a"),
                                     {{QStringLiteral("Zeugnisdaten"), QByteArray("kein Dokument")}});
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("7a"), -1, QStringLiteral("Entwurf"));
        QCOMPARE(w.AnzahlAusgewaehlt(), 3);

        // A draft first: printed, unticked, no marks; the broken card is named and stays ticked.
        const QString entwurf = f.ordner.file(QStringLiteral("entwurf.pdf"));
        // The answer names a file in place of a printer, so what would go on paper can be read
        // back and checked.
        presenter().answerPrinterFile(entwurf);
        QList<TDruckErgebnis> erg = w.btPrintClick();
        // There is one result per ticked card, the failed one included.
        QCOMPARE(erg.size(), 3);
        // Two readable cards of two pages each; the broken card leaves no page behind.
        QCOMPARE(pdfPages(entwurf), 4);
        const QString text = pdfText(entwurf);
        QVERIFY2(text.contains(QStringLiteral("Zeugnis von Anna Albers")), qPrintable(text));
        // The overprint stands upright along the left edge of every page.
        QVERIFY(runTool(QStringLiteral("pdftotext"), {entwurf, QStringLiteral("-")}).count(QStringLiteral("Entwurf")) >= 4);
        // A draft leaves the stored marks alone. The "(gedruckt)" in the list below is thus the
        // window's own note of this run, and it is why the database is asked separately.
        QVERIFY(!f.gedruckt(anna) && !f.gedruckt(ben) && !f.gedruckt(kaputt));
        QCOMPARE(namen(w), QStringList({QStringLiteral("- Albers, Anna (gedruckt)"), QStringLiteral("- Brandt, Ben (gedruckt)"),
                                        QStringLiteral("x Kaputt, Karl")}));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnisse drucken"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("2 Zeugnisse gedruckt.")));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Kaputt, Karl, 1. Halbjahr 2024/2025: ")));
        // The user is told the pupil and half-year and not the internal number of the card.
        QVERIFY(!presenter().last().content.contains(QStringLiteral("ZID")));
        QCOMPARE(presenter().last().icon, ui::Icon::Warning);

        // Then for real, page order "2;1", two copies: the marks are set.
        w.findChild<QComboBox *>(QStringLiteral("cbPrintTyp"))->setCurrentText(QString());
        // The second entry of the box means two copies.
        w.findChild<QComboBox *>(QStringLiteral("cbAnzahlExemplare"))->setCurrentIndex(1);
        w.findChild<QLineEdit *>(QStringLiteral("eSeitenreihenfolge"))->setText(QStringLiteral("2;1"));
        // The broken card stayed ticked after the draft, so all ticks are cleared first; then the
        // tick of row 1, Anna's card, is set straight in the grid.
        w.AlleAnkreuzen(false);
        auto *g = w.findChild<ui::StringGrid *>(QStringLiteral("sgZeugnisse"))->grid();
        g->setCell(1, 0, QStringLiteral("1"));
        const QString echt = f.ordner.file(QStringLiteral("echt.pdf"));
        presenter().answerPrinterFile(echt);
        erg = w.btPrintClick();
        QCOMPARE(erg.size(), 1);
        QVERIFY(erg.first().OK);
        // One card of two pages in two copies. With the order "2;1" the pages read 2, 1, 2, 1, as
        // the next three lines check for the first three.
        QCOMPARE(pdfPages(echt), 4);
        QVERIFY(pdfText(echt, 1).contains(QStringLiteral("Zweite Seite Anna Albers")));
        QVERIFY(pdfText(echt, 2).contains(QStringLiteral("Zeugnis von Anna Albers")));
        QVERIFY(pdfText(echt, 3).contains(QStringLiteral("Zweite Seite Anna Albers")));
        // Emptying the print type takes the overprint off. Its text is looked for with plain
        // pdftotext, as for the draft above, since it stands upright on the page.
        QVERIFY(!runTool(QStringLiteral("pdftotext"), {echt, QStringLiteral("-")}).contains(QStringLiteral("Entwurf")));
        QVERIFY(f.gedruckt(anna));
        QVERIFY(!f.gedruckt(ben));

        // Cancelled printer choice: nothing happens.
        presenter().answerPrinter(false);
        // Ben is ticked so that there is something to print: the empty result then comes from the
        // cancelled choice and not from an empty selection.
        g->setCell(2, 0, QStringLiteral("1"));
        QVERIFY(w.btPrintClick().isEmpty());
        QVERIFY(!f.gedruckt(ben));
    }

    // A run printed into a file is one document of every card, the user's alone,
    // with one job per card as well; every card in it is marked printed, the broken
    // one not.
    void druckenInDatei_data() { addEngineRows({QStringLiteral("ein Auftrag"), QStringLiteral("Auftrag je Zeugnis")}); }
    void druckenInDatei()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(where());
        // Set after the Fixture, whose constructor switches to one job for all cards. The rows
        // give true for "ein Auftrag" and false for one job per card, and everything after this
        // line is expected to be the same for both.
        UserSettings.DruckPSJ = fall == QLatin1String("ein Auftrag");
        QList<int> karten;
        for (const char *name : {"Albers", "Brandt", "Celik"})
            karten << f.zeugnis(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("8b"));
        const int kaputt = f.zeugnis(QStringLiteral("Kaputt"), QStringLiteral("Karl"), QStringLiteral("8b"),
                                     {{QStringLiteral("Zeugnisdaten"), QByteArray("kein Dokument")}});
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("8b"), -1, QString());
        const QString datei = f.ordner.file(QStringLiteral("klasse 8b.pdf"));
        presenter().answerPrinterFile(datei);
        const QList<TDruckErgebnis> erg = w.btPrintClick();
        // Four results but six pages: three good cards of two pages, and the broken one reported
        // without adding any.
        QCOMPARE(erg.size(), 4);
        QCOMPARE(pdfPages(datei), 6);
        // Cards follow each other without a gap, so the first page of card i is page 2 * i + 1,
        // that is 1, 3 and 5. With one job per card, a file begun anew for each job would fail
        // here.
        for (int i = 0; i < 3; ++i)
            QVERIFY(pdfText(datei, 2 * i + 1).contains(QStringLiteral("Zeugnis von Kim ") +
                                                    QStringList({QStringLiteral("Albers"), QStringLiteral("Brandt"),
                                                                 QStringLiteral("Celik")})
                                                        .at(i)));
#ifdef Q_OS_UNIX
        // The three bits are masked out and must all be off, so other accounts on the machine
        // cannot read the report cards. Qt reports these bits reliably on Unix, hence the
        // condition around it.
        QCOMPARE(QFileInfo(datei).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
                 QFile::Permissions());
#endif
        for (int zid : karten)
            QVERIFY(f.gedruckt(zid));
        QVERIFY(!f.gedruckt(kaputt));
        QVERIFY(presenter().last().content.contains(QStringLiteral("3 Zeugnisse gedruckt.")));
    }

    // "Drucken" into a file on a disk that fills halfway: the earlier file stays
    // as it was, no card is marked or unticked, and one box says the disk is full,
    // as the class PDF says it. With room again the same run prints them all.
    void druckenInVolleDatei_data() { addEngineRows(); }
    void druckenInVolleDatei()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const QString ordner = f.ordner.file(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(ordner));
        // Declared after the fixture, so it is taken down before the fixture's folder is removed.
        // Where the system does not let the test mount a disk, the test is skipped and not failed.
        const KleinerDatentraeger platte(512, ordner);
        if (!platte.ok())
            QSKIP("a small disk needs the right to mount");
        QList<int> karten;
        for (int i = 0; i < 10; ++i)
            karten << f.zeugnis(QStringLiteral("Schüler%1").arg(i), QStringLiteral("Kim"), QStringLiteral("9c"),
                                {{QStringLiteral("Zeugnisdaten"), bildKarte(QStringLiteral("Kim %1").arg(i))}});
        const QString datei = QDir(ordner).filePath(QStringLiteral("Klasse 9c.pdf"));
        // The older file is written while there is still room; its exact bytes are compared after
        // the failed run.
        const QByteArray gestern("%PDF-1.4 die Zeugnisse von gestern");
        {
            QFile alt(datei);
            QVERIFY(alt.open(QIODevice::WriteOnly) && alt.write(gestern) == gestern.size());
        }
        QFile fuellung(QDir(ordner).filePath(QStringLiteral(".fuellung")));
        QVERIFY(fuellung.open(QIODevice::WriteOnly));
        // Fills the disk in steps of 4096 bytes until at most 8192 are free or a write falls
        // short. QFile keeps data in a buffer, so each step is flushed; otherwise the free space
        // asked for in the condition would lag behind what was written.
        while (QStorageInfo(ordner).bytesAvailable() > (8 << 10) && fuellung.write(QByteArray(4096, 'f')) == 4096)
            fuellung.flush();
        fuellung.close();

        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("9c"), -1, QString());
        // Clearing right before the run lets messageCount() count the boxes of this run alone.
        presenter().clear();
        presenter().answerPrinterFile(datei);
        const QList<TDruckErgebnis> erg = w.btPrintClick();
        QCOMPARE(erg.size(), 10);
        // All cards share one file, so when the file fails each of them counts as not done,
        // including those painted before the disk was full.
        for (const TDruckErgebnis &e : erg)
            QVERIFY2(!e.OK, qPrintable(QString::number(QFileInfo(datei).size())));
        QFile alt(datei);
        QVERIFY(alt.open(QIODevice::ReadOnly));
        // The old bytes are still there, so a failed run must not have written over the file in
        // place.
        QCOMPARE(alt.readAll(), gestern);
        alt.close();
        // Hidden files are listed too, because a half-written temporary file could have a name
        // starting with a dot. Just the filler and the old file may be left.
        QCOMPARE(QDir(ordner).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral(".fuellung"), QStringLiteral("Klasse 9c.pdf")}));
        for (int zid : karten)
            QVERIFY(!f.gedruckt(zid));
        for (const QString &zeile : namen(w))
            QVERIFY2(zeile.startsWith(QLatin1String("x ")) && !zeile.endsWith(QLatin1String("(gedruckt)")),
                     qPrintable(zeile));
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Datei nicht erstellt"));
        QVERIFY2(presenter().last().content.contains(QStringLiteral("nicht genug Platz frei (der Datenträger ist voll)")),
                 qPrintable(presenter().last().content));
        QVERIFY(!presenter().last().content.contains(QStringLiteral("gedruckt.")));

        // Room again: the same ten cards go into the file, all marked.
        QVERIFY(fuellung.remove());
        presenter().clear();
        presenter().answerPrinterFile(datei);
        // The cards were left ticked by the failed run, so the same window repeats it without
        // ticking anything again.
        QCOMPARE(w.btPrintClick().size(), 10);
        // Three pages a card: the grades run onto a second page before the break.
        QCOMPARE(pdfPages(datei), 30);
        // Three pages a card put the first page of card i at 3 * i + 1: page 1 for the first card
        // and page 28 for the tenth.
        for (int i = 0; i < 10; ++i)
            QVERIFY(pdfText(datei, 3 * i + 1).contains(QStringLiteral("Zeugnis f\u00FCr Kim %1").arg(i)));
        for (int zid : karten)
            QVERIFY(f.gedruckt(zid));
        QVERIFY(presenter().last().content.contains(QStringLiteral("10 Zeugnisse gedruckt.")));
    }

    // A run into a folder that takes no file (a write-protected stick): printed
    // into one file, the reason is said once for the run, not once per card; one
    // file per card, the box says none was made, not "PDF-Dateien erstellt".
    // Nothing is marked, every card stays ticked.
    void druckenInGeschuetztenOrdner_data() { addEngineRows(); }
    void druckenInGeschuetztenOrdner()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const QString ordner = f.ordner.file(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(ordner));
        // The last argument makes the disk write-protected, so opening the output file already
        // fails, before any page is written.
        const KleinerDatentraeger platte(64, ordner, true);
        if (!platte.ok())
            QSKIP("a small disk needs the right to mount");
        QList<int> karten;
        for (const char *name : {"Albers", "Brandt", "Celik", "Dorn"})
            karten << f.zeugnis(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("9d"));
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("9d"), -1, QString());
        presenter().clear();
        presenter().answerPrinterFile(QDir(ordner).filePath(QStringLiteral("Klasse 9d.pdf")));
        const QList<TDruckErgebnis> erg = w.btPrintClick();
        QCOMPARE(erg.size(), 4);
        for (const TDruckErgebnis &e : erg)
            QVERIFY(!e.OK);
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Datei nicht erstellt"));
        const QString inhalt = presenter().last().content;
        // Four cards fail for the same reason, and the sentence must still appear once.
        QCOMPARE(inhalt.count(QStringLiteral("konnte nicht geschrieben werden")), 1);
        QVERIFY2(!inhalt.contains(QStringLiteral("ZID")) && !inhalt.contains(QStringLiteral("gedruckt.")), qPrintable(inhalt));
        for (int zid : karten)
            QVERIFY(!f.gedruckt(zid));
        QCOMPARE(w.AnzahlAusgewaehlt(), 4);

        // Set after the first run, since it now sends one file per card into the protected folder.
        // The guard empties it again for the tests that follow.
        UserSettings.ExportPDFDir = ordner;
        const auto zurueck = qScopeGuard([] { UserSettings.ExportPDFDir.clear(); });
        w.findChild<QCheckBox *>(QStringLiteral("cbPDFEinzel"))->setChecked(true);
        presenter().clear();
        // No file answer is queued: with one file per card the names come from PDFEinzelDatei()
        // and the export folder. All four cards are still ticked from the failed run above.
        QCOMPARE(w.btPDFClick().size(), 4);
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Dateien nicht erstellt"));
        QVERIFY2(!presenter().last().content.contains(QStringLiteral("geschrieben.")) &&
                     presenter().last().content.contains(QStringLiteral("Es wurde keine PDF-Datei")),
                 qPrintable(presenter().last().content));
        QCOMPARE(presenter().last().icon, ui::Icon::Warning);
        QCOMPARE(w.AnzahlAusgewaehlt(), 4);
    }

    // The cards were printed but their marks cannot be written: one box names
    // them all, and none is shown as printed.
    void druckmarkierungNichtGesetzt_data() { addEngineRows(); }
    void druckmarkierungNichtGesetzt()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        QList<int> karten;
        for (const char *name : {"Albers", "Brandt", "Celik"})
            karten << f.zeugnis(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("8b"));
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("8b"), -1, QString());
        // Makes the commit fail once Zeugnisse is changed. It has to come after the cards are
        // stored, because their own inserts go into the same table.
        commitScheitertNach(f.s.db(), QStringLiteral("Zeugnisse"));
        presenter().clear();
        presenter().answerPrinterFile(f.ordner.file(QStringLiteral("8b.pdf")));
        const QList<TDruckErgebnis> erg = w.btPrintClick();
        QCOMPARE(erg.size(), 3);
        // The pages are complete. Only the step after the output, writing the marks, goes wrong.
        QCOMPARE(pdfPages(f.ordner.file(QStringLiteral("8b.pdf"))), 6);
        const QList<Shown> boxen = presenter().shown(Shown::Message);
        // Two boxes in a fixed order: first the marks that could not be set, naming all three
        // cards, then the usual summary, which still counts the cards as printed.
        QCOMPARE(boxen.size(), 2);
        QCOMPARE(boxen.first().instruction, QStringLiteral("Fehler beim Setzen der Druckmarkierung"));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(boxen.first().content.contains(QStringLiteral("%1, Kim, 1. Halbjahr 2024/2025")
                                                        .arg(QStringList{QStringLiteral("Albers"), QStringLiteral("Brandt"),
                                                                         QStringLiteral("Celik")}
                                                                 .at(i))),
                     qPrintable(boxen.first().content));
        QVERIFY(boxen.last().content.contains(QStringLiteral("3 Zeugnisse gedruckt.")));
        // Database and list have to agree here. A list that showed the mark would hide that
        // another workplace still sees the card as not printed.
        for (int zid : karten)
            QVERIFY(!f.gedruckt(zid));
        for (const QString &zeile : namen(w))
            QVERIFY2(!zeile.endsWith(QLatin1String("(gedruckt)")), qPrintable(zeile));
    }

    void pdf_data() { addEngineRows(); }
    void pdf()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        ShellRecorder shell;
        const int anna = f.zeugnis(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5/6"));
        const int ben = f.zeugnis(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5/6"));
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("5/6"), -1, QString());
        // The third entry of the box means three copies.
        w.findChild<QComboBox *>(QStringLiteral("cbAnzahlExemplare"))->setCurrentIndex(2);

        // One file: three copies of every card, opened when complete; no print marks.
        const QString datei = f.ordner.file(QStringLiteral("klasse.pdf"));
        presenter().answerFile(datei);
        QList<TDruckErgebnis> erg = w.btPDFClick();
        QCOMPARE(presenter().shown(Shown::SaveFile).last().caption, QStringLiteral("Zeugnisse speichern unter..."));
        QCOMPARE(erg.size(), 2);
        // Two cards of two pages in three copies. Anna's copies fill pages 1 to 6, so Ben's first
        // page is page 7.
        QCOMPARE(pdfPages(datei), 12);
        QVERIFY(pdfText(datei, 7).contains(QStringLiteral("Zeugnis von Ben Brandt")));
        QCOMPARE(shell.opened.size(), 1);
        QVERIFY(shell.opened.first().endsWith(QStringLiteral("klasse.pdf")));
        QVERIFY(!f.gedruckt(anna) && !f.gedruckt(ben));
        // Said, also where no viewer opens it.
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Datei erstellt"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("2 Zeugnisse wurden in die PDF-Datei geschrieben")));
        // Cards that were written lose their tick, so a second click does not put them out again.
        QCOMPARE(w.AnzahlAusgewaehlt(), 0);
        // The fonts are in the file: the twin of Arial, also where the card names no
        // font, and the text layer holds plain letters.
        const QStringList fonts = runTool(QStringLiteral("pdffonts"), {datei}).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(fonts.size() > 2);
        // The first two lines of pdffonts are the heading and a rule, so the fonts start at index
        // 2.
        for (const QString &zeile : fonts.mid(2)) {
            // name type encoding emb sub uni object-number generation
            const QStringList spalten = zeile.split(u' ', Qt::SkipEmptyParts);
            // The columns are counted from the end, because the type, such as "CID TrueType", can
            // contain spaces. "emb" is followed by sub, uni and the two numbers of the object,
            // which makes it the fifth from the end.
            QVERIFY2(spalten.size() >= 6 && spalten.at(spalten.size() - 5) == QLatin1String("yes"), qPrintable(zeile));
            // The name of a font embedded in part has a prefix such as "ABCDEF+", so the check
            // looks for the name inside the column and not for an exact match.
            QVERIFY2(spalten.first().contains(QLatin1String("LiberationSans")), qPrintable(zeile));
        }
        // Were "fi" stored as one ligature character, this plain text would not be found, and
        // neither would a reader's search for the name find it.
        QVERIFY(pdfText(datei, 1).contains(QStringLiteral("Klassensprecherin: Sofia Fischer")));

        // A card that cannot be read: the file is not opened, the card named and left ticked.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("D"), QByteArray("kaputt")}, {QStringLiteral("Z"), ben}});
        // The first run took the ticks away, so both cards are ticked again for this one.
        w.AlleAnkreuzen(true);
        presenter().answerFile(datei);
        erg = w.btPDFClick();
        QCOMPARE(shell.opened.size(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Datei unvollst\u00E4ndig"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Brandt, Ben")));
        // The result follows each card, not the file: Anna's pages were written and she is
        // unticked, while Ben stays ticked for another try. A PDF sets no print mark, so neither
        // line ends in "(gedruckt)".
        QCOMPARE(namen(w), QStringList({QStringLiteral("- Albers, Anna"), QStringLiteral("x Brandt, Ben")}));

        // One file per card into the export folder, named after year, half-year, pupil and card.
        UserSettings.ExportPDFDir = f.ordner.file(QStringLiteral("export"));
        // The export folder is used if it exists, so it is created before the run.
        QDir().mkpath(UserSettings.ExportPDFDir);
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("D"), karte(QStringLiteral("Ben Brandt"))}, {QStringLiteral("Z"), ben}});
        w.AlleAnkreuzen(true);
        w.findChild<QCheckBox *>(QStringLiteral("cbPDFEinzel"))->setChecked(true);
        // Back to one copy, so each file below has just the two pages of its card.
        w.findChild<QComboBox *>(QStringLiteral("cbAnzahlExemplare"))->setCurrentIndex(0);
        erg = w.btPDFClick();
        QCOMPARE(erg.size(), 2);
        const QString a = UserSettings.ExportPDFDir + QStringLiteral("/Z_2024-1 Albers, Anna [ZID_%1].pdf").arg(anna);
        const QString b = UserSettings.ExportPDFDir + QStringLiteral("/Z_2024-1 Brandt, Ben [ZID_%1].pdf").arg(ben);
        QCOMPARE(pdfPages(a), 2);
        QCOMPARE(pdfPages(b), 2);
        QVERIFY(pdfText(b).contains(QStringLiteral("Zweite Seite Ben Brandt")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Dateien erstellt"));
        QVERIFY(shell.opened.last().contains(QStringLiteral("export")));
        UserSettings.ExportPDFDir.clear();
    }

    // A card of the list deleted at another machine while the window stands: printing
    // and the PDF name it with its pupil and half-year as deleted there (no internal
    // number, no "no document"), take it out of the list and put out the others.
    void anderswoGeloescht_data() { addEngineRows({QStringLiteral("drucken"), QStringLiteral("pdf")}); }
    void anderswoGeloescht()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(where());
        ShellRecorder shell;
        f.zeugnis(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"));
        const int ben = f.zeugnis(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
        f.zeugnis(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"));
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("3a"), -1, QString());
        QCOMPARE(w.AnzahlAusgewaehlt(), 3);
        // Deleted over a second connection after the window has filled its list. The window still
        // holds the card and finds out when it comes to output it.
        zweiterArbeitsplatz(f.s.db())->exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), ben}});
        const QString datei = f.ordner.file(QStringLiteral("3a.pdf"));
        QList<TDruckErgebnis> erg;
        if (fall == QLatin1String("drucken")) {
            presenter().answerPrinterFile(datei);
            erg = w.btPrintClick();
        } else {
            presenter().answerFile(datei);
            erg = w.btPDFClick();
        }
        // The deleted card has a result of its own beside the two good ones, which fill four
        // pages.
        QCOMPARE(erg.size(), 3);
        QCOMPARE(pdfPages(datei), 4);
        const QString text = presenter().last().content;
        QVERIFY2(text.contains(QStringLiteral("Brandt, Ben, 1. Halbjahr 2024/2025: Das Zeugnis wurde inzwischen an einem "
                                              "anderen Arbeitsplatz gel\u00F6scht.")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("ZID")) && !text.contains(QStringLiteral("Kein Zeugnisdokument")),
                 qPrintable(text));
        // A deleted card must not be announced as still ticked, as other failed cards are, since
        // trying again cannot help.
        QVERIFY2(text.contains(QStringLiteral("Nicht mehr vorhanden (1), aus der Liste genommen:")) &&
                     !text.contains(QStringLiteral("weiter angekreuzt")),
                 qPrintable(text));
        // Printing marks the cards it printed; the deleted card is no longer listed or ticked.
        const QString gedruckt = fall == QLatin1String("drucken") ? QStringLiteral(" (gedruckt)") : QString();
        // The expected list depends on the case: printing adds the mark to the two cards, the PDF
        // leaves them without. Ben is missing in both.
        QCOMPARE(namen(w), QStringList({QStringLiteral("- Albers, Anna") + gedruckt, QStringLiteral("- Celik, Cem") + gedruckt}));
        QCOMPARE(w.AnzahlAusgewaehlt(), 0);
    }

    // One file per card for a class: each file holds its own card's pages in the
    // chosen order and copies with embedded fonts and a text layer; a file that
    // cannot be written is named and its card stays ticked; an existing file is
    // replaced; a cancelled run has written the cards before it.
    void einzelDateien_data() { addEngineRows(); }
    void einzelDateien()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        ShellRecorder shell;
        const QStringList kinder{QStringLiteral("Albers, Anna"), QStringLiteral("Brandt, Ben"), QStringLiteral("Celik, Cem"),
                                 QStringLiteral("Dorn, Dana"), QStringLiteral("Engel, Emil")};
        QList<int> zids;
        for (const QString &kind : kinder) {
            const QStringList teile = kind.split(QStringLiteral(", "));
            // The entry "Albers, Anna" is taken apart into name and first name, and the document
            // gets them the other way round. The boxes are switched on because their signs need a
            // second font in the file.
            zids << f.zeugnis(teile.at(0), teile.at(1), QStringLiteral("7b"),
                              {{QStringLiteral("Zeugnisdaten"), karte(teile.at(1) + QLatin1Char(' ') + teile.at(0), true)}});
        }
        UserSettings.ExportPDFDir = f.ordner.file(QStringLiteral("export"));
        QDir().mkpath(UserSettings.ExportPDFDir);
        // Builds the path expected for child i, such as "Z_2024-1 Albers, Anna [ZID_5].pdf" for a
        // card with the ID 5. It is used both to put obstacles in the way and to find the results.
        const auto datei = [&](int i) {
            return UserSettings.ExportPDFDir + QStringLiteral("/Z_2024-1 %1 [ZID_%2].pdf").arg(kinder.at(i)).arg(zids.at(i));
        };
        // Ben's name is taken by a folder, Cem's by an old file.
        QVERIFY(QDir().mkpath(datei(1)));
        QFile alt(datei(2));
        // The old content is three bytes of text. That the file has four PDF pages afterwards
        // shows it was replaced and not added to.
        QVERIFY(alt.open(QIODevice::WriteOnly) && alt.write("alt") == 3);
        alt.close();

        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("7b"), -1, QString());
        w.findChild<QCheckBox *>(QStringLiteral("cbPDFEinzel"))->setChecked(true);
        w.findChild<QComboBox *>(QStringLiteral("cbAnzahlExemplare"))->setCurrentIndex(1);
        w.findChild<QLineEdit *>(QStringLiteral("eSeitenreihenfolge"))->setText(QStringLiteral("2;1"));
        QList<TDruckErgebnis> erg = w.btPDFClick();
        QCOMPARE(erg.size(), kinder.size());
        for (int i = 0; i < kinder.size(); ++i) {
            // A folder of that name stands in the way of child 1 alone; the cards after it are
            // written all the same.
            QCOMPARE(erg.at(i).OK, i != 1);
            if (i == 1)
                continue;
            const QStringList teile = kinder.at(i).split(QStringLiteral(", "));
            const QString name = teile.at(1) + QLatin1Char(' ') + teile.at(0);
            QCOMPARE(pdfPages(datei(i)), 4);
            // With the order "2;1" and two copies, the card's second page is at 1 and 3 and its
            // first page at 2 and 4.
            for (int seite : {1, 3})
                QVERIFY2(pdfText(datei(i), seite).contains(QStringLiteral("Zweite Seite ") + name), qPrintable(datei(i)));
            for (int seite : {2, 4}) {
                const QString text = pdfText(datei(i), seite);
                QVERIFY2(text.contains(QStringLiteral("Zeugnis von ") + name) && text.contains(QStringLiteral("\u2612 versetzt")) &&
                             text.contains(QStringLiteral("\u2610 nicht versetzt")),
                         qPrintable(text));
            }
            // Nothing of the other cards.
            QCOMPARE(pdfText(datei(i)).count(QStringLiteral("Zeugnis von ")), 2);
            // The text's font and the one of the boxes, both embedded.
            QString schrift;
            QVERIFY2(pdfFontsEmbedded(datei(i), &schrift), qPrintable(schrift));
            // Two fonts show that the box signs came from a font of their own and that no further
            // one slipped in.
            QCOMPARE(pdfFonts(datei(i)).size(), 2);
            QCOMPARE(pdfInfo(datei(i), QStringLiteral("Title")), QStringLiteral("Zeugnis"));
        }
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Dateien erstellt"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("4 Zeugnisse geschrieben.")));
        // The message is HTML, so the quotation marks and the path are looked for in their escaped
        // form.
        QVERIFY2(presenter().last().content.contains(
                     QStringLiteral("Brandt, Ben, 1. Halbjahr 2024/2025: Die PDF-Datei &quot;%1&quot; konnte nicht geschrieben werden")
                         .arg(datei(1).toHtmlEscaped())),
                 qPrintable(presenter().last().content));
        QCOMPARE(presenter().last().icon, ui::Icon::Warning);
        QCOMPARE(namen(w), QStringList({QStringLiteral("- Albers, Anna"), QStringLiteral("x Brandt, Ben"),
                                        QStringLiteral("- Celik, Cem"), QStringLiteral("- Dorn, Dana"),
                                        QStringLiteral("- Engel, Emil")}));
        QVERIFY(shell.opened.last().contains(QStringLiteral("export")));

        // Cancelled after the second card: those two are written, the rest named as not done.
        QVERIFY(QDir(datei(1)).removeRecursively());
        // The files of the first run are removed, so a file found after the cancelled run must
        // come from that run.
        for (int i = 0; i < kinder.size(); ++i)
            QFile::remove(datei(i));
        w.AlleAnkreuzen(true);
        auto *fortschritt = w.findChild<QProgressBar *>(QStringLiteral("pgBar"));
        // The progress bar serves as a clock: when it reaches 2, the window is told to stop from
        // within its own run. Naming w as the context ends the connection together with the
        // window.
        connect(fortschritt, &QProgressBar::valueChanged, &w, [&w](int wert) {
            if (wert == 2)
                w.Abbrechen();
        });
        erg = w.btPDFClick();
        // There are results just for the two cards that were done. The other three of the five
        // appear in the message as not worked on.
        QCOMPARE(erg.size(), 2);
        QVERIFY(QFile::exists(datei(0)) && QFile::exists(datei(1)));
        QCOMPARE(pdfPages(datei(1)), 4);
        QVERIFY(!QFile::exists(datei(2)));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Abgebrochen, nicht bearbeitet: 3")));
        UserSettings.ExportPDFDir.clear();
    }

    // The cards of a class are painted on several threads: the file holds the same
    // pages, in the same order, as painting the cards one after the other; a
    // damaged card in the middle is named and the others are written, also one
    // file per card.
    void nebenlaeufig_data() { addEngineRows(); }
    void nebenlaeufig()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        ShellRecorder shell;
        QList<int> zids;
        QStringList kinder;
        // Mixes the cards on purpose: even numbers get the three-page card with pictures, odd ones
        // the two-page card with boxes, and number 4 cannot be read. Cards that take unequal time
        // to paint can finish out of order on several threads.
        for (int i = 0; i < 9; ++i) {
            const QString vorname = QStringLiteral("Kind%1").arg(i);
            kinder << QStringLiteral("Muster, ") + vorname;
            const QByteArray daten = i == 4 ? QByteArray("kaputt")
                                     : i % 2 ? karte(vorname + QStringLiteral(" Muster"), true)
                                             : bildKarte(vorname + QStringLiteral(" Muster"));
            zids << f.zeugnis(QStringLiteral("Muster"), vorname, QStringLiteral("8c"), {{QStringLiteral("Zeugnisdaten"), daten}});
        }
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("8c"), -1, QStringLiteral("Zeugniskopie"));
        w.findChild<QComboBox *>(QStringLiteral("cbAnzahlExemplare"))->setCurrentIndex(1);
        w.findChild<QLineEdit *>(QStringLiteral("eSeitenreihenfolge"))->setText(QStringLiteral("2;1"));
        QCOMPARE(w.AnzahlAusgewaehlt(), 9);

        const QString datei = f.ordner.file(QStringLiteral("klasse.pdf"));
        presenter().answerFile(datei);
        const QList<TDruckErgebnis> erg = w.btPDFClick();
        QCOMPARE(erg.size(), 9);
        for (int i = 0; i < 9; ++i) {
            // The results stand in the order of the list, whichever card was painted first, and
            // the damaged one keeps its place among them.
            QCOMPARE(erg.at(i).ZID, zids.at(i));
            QCOMPARE(erg.at(i).OK, i != 4);
        }
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Datei unvollst\u00E4ndig"));
        QVERIFY2(presenter().last().content.contains(
                     QStringLiteral("Muster, Kind4, 1. Halbjahr 2024/2025: Die gespeicherten Daten sind kein Zeugnisdokument.")),
                 qPrintable(presenter().last().content));
        QVERIFY(shell.opened.isEmpty());

        // The same cards painted one after the other, as the printer gets them.
        const QString einzeln = f.ordner.file(QStringLiteral("nacheinander.pdf"));
        {
            // These options have to match what was set in the window above: same overprint, two
            // copies, pages 2 and 1. A difference would show as unequal pages and look like a
            // fault of the threads.
            TZeugnisDruckOptionen o;
            o.Aufdruck = QStringLiteral("Zeugniskopie");
            o.Exemplare = 2;
            o.Reihenfolge = {2, 1};
            wp::PdfWriter writer;
            QVERIFY(writer.begin(einzeln, {QStringLiteral("Zeugnis"), QStringLiteral("Test"), true, 1200}));
            // The damaged card is left out here, as the window leaves it out of the class file, so
            // the page numbers of both files match.
            for (int i = 0; i < 9; ++i) {
                if (i == 4)
                    continue;
                TZeugnisDruckKarte karte;
                QString fehler;
                QVERIFY2(karte.laden(f.s.db(), zids.at(i), o, &fehler), qPrintable(fehler));
                // The card's pages are handed to the writer before the card goes out of scope at
                // the end of the round. DruckSeiten() turns 2, 1 into the indexes 1, 0, 1, 0.
                writer.addPages(karte.seiten(), DruckSeiten(o.Reihenfolge, karte.seiten().pageCount(), o.Exemplare));
            }
            // The file is complete only after finish(), so it is read after this block.
            QVERIFY(writer.finish());
        }
        const QList<QImage> erwartet = seitenBilder(einzeln);
        const QList<QImage> bilder = seitenBilder(datei);
        // Eight readable cards with four pages each. The page order picks two pages and the copies
        // double them, so the cards of three pages also give four. The fixed number would also
        // reveal that pdftoppm failed and returned nothing.
        QCOMPARE(erwartet.size(), 8 * 4);
        // Checked before the loop, which uses the same index in both lists.
        QCOMPARE(bilder.size(), erwartet.size());
        // Each page is compared twice: as a picture for its layout and as text, since small
        // differences in letters could get lost at the low resolution.
        for (int s = 0; s < bilder.size(); ++s) {
            QVERIFY2(bilder.at(s) == erwartet.at(s), qPrintable(QStringLiteral("Seite %1").arg(s + 1)));
            QCOMPARE(pdfText(datei, s + 1), pdfText(einzeln, s + 1));
        }
        QVERIFY(pdfText(datei).contains(QStringLiteral("Kind8 Muster")));

        // One file per card: each its own card's pages; the damaged one has none.
        UserSettings.ExportPDFDir = f.ordner.file(QStringLiteral("export"));
        QDir().mkpath(UserSettings.ExportPDFDir);
        // After the class file only the damaged card was still ticked, so all nine are ticked
        // again.
        w.AlleAnkreuzen(true);
        w.findChild<QCheckBox *>(QStringLiteral("cbPDFEinzel"))->setChecked(true);
        const QList<TDruckErgebnis> jeKarte = w.btPDFClick();
        QCOMPARE(jeKarte.size(), 9);
        // Runs on through all expected pages over the files. Card 4 has no pages in either output
        // and is skipped without moving it, so card 5 starts at index 16.
        int seite = 0;
        for (int i = 0; i < 9; ++i) {
            const QString pdf = PDFEinzelDatei(UserSettings.ExportPDFDir, QStringLiteral("2024/2025"), 1, kinder.at(i), zids.at(i));
            QCOMPARE(jeKarte.at(i).OK, i != 4);
            QCOMPARE(QFile::exists(pdf), i != 4);
            if (i == 4)
                continue;
            const QList<QImage> karte = seitenBilder(pdf);
            QCOMPARE(karte.size(), 4);
            for (const QImage &bild : karte)
                QVERIFY2(bild == erwartet.at(seite++), qPrintable(pdf));
        }
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Dateien erstellt"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Muster, Kind4, 1. Halbjahr 2024/2025")));
        // The damaged card is the one that should still carry its tick after this run.
        QCOMPARE(namen(w).count(QStringLiteral("x Muster, Kind4")), 1);
        UserSettings.ExportPDFDir.clear();
    }

    // A class file of more cards than one round paints: every card's pages in the
    // list's order, the file valid; a run cancelled in the second round leaves no file and an earlier
    // file of that name as it was.
    void klasseInRunden_data() { addEngineRows(); }
    void klasseInRunden()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        ShellRecorder shell;
        const int anzahl = 65;
        // The numbers are padded to two digits, so the list, sorted by name, keeps the order of
        // insertion. Without the zero, Kind10 would come before Kind2 and the page check at the
        // end would fail.
        for (int i = 0; i < anzahl; ++i)
            f.zeugnis(QStringLiteral("Muster"), QStringLiteral("Kind%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("9a"));
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("9a"), -1, QString());
        QCOMPARE(w.AnzahlAusgewaehlt(), anzahl);
        // The output gets a folder to itself, so the listings below show any file a run leaves
        // behind.
        QDir ordner(f.ordner.file(QStringLiteral("klasse")));
        QVERIFY(ordner.mkpath(QStringLiteral(".")));
        const QString datei = ordner.filePath(QStringLiteral("klasse.pdf"));
        QFile alt(datei);
        QVERIFY(alt.open(QIODevice::WriteOnly) && alt.write("alt") == 3);
        alt.close();

        // Cancelled in the second round, when the first round's pages are in the file.
        auto *fortschritt = w.findChild<QProgressBar *>(QStringLiteral("pgBar"));
        // The connection is kept in order to cut it after this run. The full run passes 62 as well
        // and would be cancelled too.
        const QMetaObject::Connection abbruch = connect(fortschritt, &QProgressBar::valueChanged, &w, [&w](int wert) {
            if (wert == 62)
                w.Abbrechen();
        });
        presenter().answerFile(datei);
        QList<TDruckErgebnis> erg = w.btPDFClick();
        disconnect(abbruch);
        // The cards finished up to the stop are returned although no file was made: a class file
        // is written whole or not at all.
        QCOMPARE(erg.size(), 62);
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Datei nicht erstellt"));
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Die Ausgabe wurde abgebrochen. Es wurde keine PDF-Datei geschrieben."));
        QVERIFY(alt.open(QIODevice::ReadOnly));
        QCOMPARE(alt.readAll(), QByteArray("alt"));
        alt.close();
        QCOMPARE(ordner.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("klasse.pdf")});
        // All 65 stay ticked, also the 62 already painted, because none of them reached a file.
        // The next run relies on this and ticks nothing itself.
        QCOMPARE(w.AnzahlAusgewaehlt(), anzahl);
        QVERIFY(shell.opened.isEmpty());

        // The whole class.
        presenter().answerFile(datei);
        erg = w.btPDFClick();
        QCOMPARE(erg.size(), anzahl);
        QCOMPARE(shell.opened.size(), 1);
        QCOMPARE(pdfPages(datei), 2 * anzahl);
        // pdftotext ends each page with a form feed, so the text falls apart into pages. An empty
        // piece can follow the last one, which is why the check below asks for at least 130
        // pieces.
        const QStringList seiten = pdfText(datei).split(u'\f');
        QVERIFY(seiten.size() >= 2 * anzahl);
        // Card i has the pieces 2 * i and 2 * i + 1; the last card, Kind64, has 128 and 129. The
        // check runs across the border between two rounds, where pages could be lost or swapped.
        for (int i = 0; i < anzahl; ++i) {
            const QString name = QStringLiteral("Kind%1 Muster").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY2(seiten.at(2 * i).contains(QStringLiteral("Zeugnis von ") + name), qPrintable(seiten.at(2 * i)));
            QVERIFY2(seiten.at(2 * i + 1).contains(QStringLiteral("Zweite Seite ") + name), qPrintable(seiten.at(2 * i + 1)));
        }
        QString schrift;
        QVERIFY2(pdfFontsEmbedded(datei, &schrift), qPrintable(schrift));
        QCOMPARE(pdfInfo(datei, QStringLiteral("Title")), QStringLiteral("Zeugnis"));
        QFile gelesen(datei);
        QVERIFY(gelesen.open(QIODevice::ReadOnly));
        // The file is also read by the program's own PDF reader, which has to find the same number
        // of pages as pdfPages() did above.
        formats::PdfSource quelle;
        QString fehler;
        QVERIFY2(quelle.read(gelesen.readAll(), &fehler), qPrintable(fehler));
        QCOMPARE(quelle.pageCount(), 2 * anzahl);
        QCOMPARE(ordner.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("klasse.pdf")});
    }

    // A school's own template with a narrow grade cell, grades in words: the class PDF
    // sets a word the cell would break smaller until it stands on one line, and names
    // pupil and cell where even the smallest size does not do; the card still goes out.
    void notenwortZuBreit_data() { addEngineRows(); }
    void notenwortZuBreit()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        ShellRecorder shell;
        // This setting is global to the process, so the guard in the next line turns it off again
        // even when a check fails.
        DatabaseSettings.NotenAlsText = true;
        const auto zurueck = qScopeGuard([] { DatabaseSettings.NotenAlsText = false; });
        // Builds a card with two grade cells of the given width in centimetres. The grade for
        // Deutsch is chosen by the caller, the one for Sport is fixed at 2.
        auto notenkarte = [](double breiteCm, const QString &note) {
            wp::Document doc;
            sample::buildGradeCells(doc, breiteCm, {{QStringLiteral("Deutsch"), note}, {QStringLiteral("Sport"), QStringLiteral("2")}});
            return wp::save(doc);
        };
        const db::Params gy{{QStringLiteral("Schulform"), QStringLiteral("GY")}, {QStringLiteral("Stufe"), 7}};
        // Works on a copy, so the shared values for school form and level stay unchanged for the
        // next card.
        auto mit = [&gy](const QByteArray &daten) {
            db::Params p = gy;
            p.insert(QStringLiteral("Zeugnisdaten"), daten);
            return p;
        };
        // The three cards cover the cases: "befriedigend" for a 3 in a cell of 2 cm, "ungenügend"
        // for a 6 in one of 0.25 cm, where no size fits, and "sehr gut" for a 1 in 2 cm, which
        // contains a space.
        f.zeugnis(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("9b"), mit(notenkarte(2.0, QStringLiteral("3"))));
        f.zeugnis(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("9b"), mit(notenkarte(0.25, QStringLiteral("6"))));
        f.zeugnis(QStringLiteral("Claus"), QStringLiteral("Carla"), QStringLiteral("9b"), mit(notenkarte(2.0, QStringLiteral("1"))));
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("9b"), -1, QString());
        const QString datei = f.ordner.file(QStringLiteral("klasse.pdf"));
        presenter().answerFile(datei);
        const QList<TDruckErgebnis> erg = w.btPDFClick();
        QCOMPARE(erg.size(), 3);
        // A word that still breaks is a warning and not a failure, so Ben's card counts as done
        // too.
        for (const TDruckErgebnis &e : erg)
            QVERIFY2(e.OK, qPrintable(e.Fehler));
        QCOMPARE(pdfPages(datei), 3);
        // Set smaller, whole on its line.
        QVERIFY2(pdfText(datei, 1).contains(QStringLiteral("befriedigend")), qPrintable(pdfText(datei, 1)));
        QVERIFY(pdfText(datei, 3).contains(QStringLiteral("sehr gut")));
        // Named: pupil and cell, in the run's summary, which warns.
        const QString meldung = presenter().last().content;
        // Both of Ben's cells are named, as even the short word for the 2 in Sport does not fit
        // into 0.25 cm.
        QVERIFY2(meldung.contains(QStringLiteral("Brandt, Ben")) && meldung.contains(QStringLiteral("Note_Deutsch")) &&
                     meldung.contains(QStringLiteral("Note_Sport")) &&
                     meldung.contains(QStringLiteral("ungen\u00FCgend")) && meldung.contains(QStringLiteral("umbrochen")),
                 qPrintable(meldung));
        // Cards whose words fit, also after being set smaller, must not be mentioned, or the
        // warning would send the user to cards that are fine.
        QVERIFY2(!meldung.contains(QStringLiteral("Albers")) && !meldung.contains(QStringLiteral("Claus")), qPrintable(meldung));
        QCOMPARE(presenter().last().icon, ui::Icon::Warning);
    }

    void schuelerPdf_data() { addEngineRows(); }
    void schuelerPdf()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        ShellRecorder shell;
        const int sid = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        // The older card is stored first, so the order expected below, newest first, cannot simply
        // come from the order of insertion.
        f.zeugnis(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("6a"),
                  {{QStringLiteral("SchuelerID"), sid}, {QStringLiteral("Schuljahr"), QStringLiteral("2023/2024")},
                   {QStringLiteral("Halbjahr"), 2}, {QStringLiteral("Zeugnisdaten"), karte(QStringLiteral("alt"))}});
        f.zeugnis(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"),
                  {{QStringLiteral("SchuelerID"), sid}, {QStringLiteral("Zeugnisdaten"), karte(QStringLiteral("neu"))}});
        // Vorbereiten() is not called: the cards are found by the pupil's ID and not taken from
        // the window's list, across half-years and classes.
        TfrmPrintZeugnis w(f.s.db());
        const QString datei = f.ordner.file(QStringLiteral("anna.pdf"));
        presenter().answerFile(datei);
        QVERIFY(w.PDFAlleZeugnisseSchueler(sid));
        QCOMPARE(presenter().shown(Shown::SaveFile).last().caption, QStringLiteral("Zeugnisse speichern unter..."));
        // Two cards of two pages; the card of 2024/2025 starts on page 1 and that of 2023/2024 on
        // page 3.
        QCOMPARE(pdfPages(datei), 4);
        QVERIFY(pdfText(datei, 1).contains(QStringLiteral("Zeugnis von neu")));
        QVERIFY(pdfText(datei, 3).contains(QStringLiteral("Zeugnis von alt")));
        QCOMPARE(shell.opened.size(), 1);
        // A pupil without cards gets no empty file.
        const int ohne = f.s.pupil(QStringLiteral("Ohne"), QStringLiteral("Olga"), QStringLiteral("7a"));
        // The return value tells the caller that nothing was written, and the box gives the user
        // the reason.
        QVERIFY(!w.PDFAlleZeugnisseSchueler(ohne));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Keine Zeugnisse vorhanden"));
    }
};

// The test class with its Q_OBJECT is declared in this .cpp, so the code moc generates for it has
// to be included at the end, after the class is known.
KV_TEST_MAIN(TestPrintZeugnis)
#include "tst_printzeugnis.moc"
