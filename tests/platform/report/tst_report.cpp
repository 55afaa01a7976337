// The list engine: template format, preparation, values and declarative behaviour.

#include "ReportFixtures.h"
#include "platform/db/Connection.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include "support/Mutations.h"
#include "support/TestApp.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace report;

namespace {

// Gives an empty array if the resource cannot be opened, which the first test then reports as a
// template that does not load.
QByteArray sampleXml()
{
    QFile f(sampleTemplateResource());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages on which a text occurs, 1-based.
QList<int> pagesWith(const PreparedReport &prepared, const QString &text)
{
    QList<int> pages;
    for (int i = 0; i < prepared.pageCount(); ++i)
        for (const PreparedObject &o : prepared.pages.at(i).objects)
            if (o.text == text) {
                // A page counts once however often the text occurs on it, so the size of the list
                // is a number of pages. The text has to match a whole object, not a part of it.
                pages << i + 1;
                break;
            }
    return pages;
}

// Gives the first match in page order and writes its 1-based page number. Without a match the
// result is null and the page number keeps its old value. The pointer leads into the prepared
// pages, so it must not be used after they are prepared again.
const PreparedObject *findText(const PreparedReport &prepared, const QString &text, int *page = nullptr)
{
    for (int i = 0; i < prepared.pageCount(); ++i)
        for (const PreparedObject &o : prepared.pages.at(i).objects)
            if (o.text == text) {
                if (page)
                    *page = i + 1;
                return &o;
            }
    return nullptr;
}

QByteArray wrap(const QByteArray &bands, const QByteArray &pageAttrs = QByteArray(),
                const QByteArray &head = QByteArray())
{
    return "<report version=\"1\">" + head + "<page name=\"S\" " + pageAttrs + ">" + bands +
           "</page></report>";
}

} // namespace

// Each slot builds its own report, so the slots can run alone or in any order. The usual path is
// to load a template, add data sources, set a resolver or variables, prepare, and then look at the
// prepared pages. Sources are handed over by pointer and stay owned by the test, so they must live
// until the last prepare call.
class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sampleTemplateRoundTrips()
    {
        Template t;
        QVERIFY2(t.loadData(sampleXml(), QStringLiteral("Klassenliste")), qPrintable(t.errorString()));
        QCOMPARE(t.pages.size(), 1);
        QVERIFY(t.band(QStringLiteral("schueler")));
        // The band is found under two spellings, as names are looked up without regard to case.
        QCOMPARE(t.band(QStringLiteral("Schueler"))->kind, BandKind::MasterData);
        QVERIFY(t.object(QStringLiteral("MemoSeite")));
        const QByteArray once = t.toXml();
        Template again;
        QVERIFY2(again.loadData(once, QStringLiteral("x")), qPrintable(again.errorString()));
        // Compares the first saved form with the second rather than with the resource, whose
        // layout of spaces and attributes may differ from what the writer produces.
        QCOMPARE(again.toXml(), once);

        // Every property survives a save and a load.
        Object o;
        o.kind = ObjectKind::Text;
        o.name = QStringLiteral("MemoAlles");
        o.geometry = QRectF(1.5, 2, 30, 4.25);
        // Contains an ampersand, angle brackets, a line break and a bracketed expression with a
        // comma, so the text only survives if the writer escapes it properly.
        o.text = QStringLiteral("a [Zeugnis.Note(1,2)] & <b>\nzweite Zeile");
        // The values from here on are chosen to differ from a plain text object, because a
        // property that is lost in saving would otherwise come back unnoticed as its default.
        o.bold = o.italic = o.underline = true;
        o.color = QColor(255, 128, 0);
        o.background = QColor(240, 240, 240);
        o.alignment = Qt::AlignRight | Qt::AlignBottom;
        o.wordWrap = false;
        o.rotation = 90;
        o.stretch = Stretch::Max;
        o.hideZero = true;
        o.frame.left = o.frame.bottom = true;
        // A second object of another kind carries the tag and the tick, which the text object does
        // not use.
        Object box;
        box.kind = ObjectKind::CheckBox;
        box.name = QStringLiteral("CB");
        box.tag = 5;
        box.checked = true;
        Band b;
        b.kind = BandKind::GroupHeader;
        b.name = QStringLiteral("G");
        b.condition = QStringLiteral("Schueler.Klasse");
        // A group header takes all four switches at once; its condition is set too, as a group
        // header without one does not load.
        b.newPage = b.repeatHeader = b.keepTogether = b.stretch = true;
        b.objects << o << box;
        Template custom = Template::blankA4();
        custom.pages[0].landscape = true;
        custom.pages[0].columns = 2;
        custom.pages[0].bands << b;
        // The last value names the band at which the sum starts again and is read back below as
        // the reset.
        custom.sums << Sum{QStringLiteral("S"), QStringLiteral("X.Y"), QString(), QStringLiteral("G")};
        Template back;
        QVERIFY2(back.loadData(custom.toXml(), QStringLiteral("c")), qPrintable(back.errorString()));
        // The object was saved as MemoAlles, so this also shows that the lookup ignores case after
        // loading.
        const Object *r = back.object(QStringLiteral("memoalles"));
        QVERIFY(r);
        QCOMPARE(r->text, o.text);
        QCOMPARE(r->geometry, o.geometry);
        QCOMPARE(r->color, o.color);
        QCOMPARE(r->background, o.background);
        QCOMPARE(int(r->alignment), int(o.alignment));
        QCOMPARE(r->rotation, 90);
        QCOMPARE(r->stretch, Stretch::Max);
        QVERIFY(r->hideZero && r->bold && r->italic && r->underline && !r->wordWrap);
        // The top edge was left off and has to stay off; otherwise a reader that switches on the
        // whole frame would pass.
        QVERIFY(r->frame.left && r->frame.bottom && !r->frame.top);
        QCOMPARE(back.object(QStringLiteral("CB"))->tag, 5);
        QVERIFY(back.object(QStringLiteral("CB"))->checked);
        const Band *rb = back.band(QStringLiteral("G"));
        QVERIFY(rb->newPage && rb->repeatHeader && rb->keepTogether && rb->stretch);
        QVERIFY(back.pages[0].landscape);
        QCOMPARE(back.pages[0].columns, 2);
        QCOMPARE(back.sums.first().reset, QStringLiteral("G"));
    }

    // Each row is a template that must not load, with a piece of the message that has to tell the
    // reason. The pieces stay short where the rest of the wording does not matter.
    void badTemplatesAreNamedAndPlaced_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");
        // Starts like a ZIP archive, so the XML reader has to give up at the first characters.
        QTest::newRow("not xml") << QByteArray("PK\x03\x04 binary") << QStringLiteral("XML");
        QTest::newRow("wrong root") << QByteArray("<html/>") << QStringLiteral("keine Listenvorlage");
        QTest::newRow("unknown band kind") << wrap("\n<band kind=\"sideBar\" name=\"X\"/>")
                                           << QStringLiteral("Zeile 2: unbekannte Bandart „sideBar“");
        // An attribute that the format does not know is an error, not something to be skipped
        // silently; the same holds for the unknown element in the next row.
        QTest::newRow("unknown property")
            << wrap("<band kind=\"masterData\" name=\"M\"><text name=\"T\" script=\"x\"/></band>")
            << QStringLiteral("unbekannte Eigenschaft „script“");
        QTest::newRow("unknown element")
            << wrap("<band kind=\"masterData\" name=\"M\"><script>x</script></band>")
            << QStringLiteral("unbekanntes Element <script>");
        QTest::newRow("bad number") << wrap("<band kind=\"masterData\" name=\"M\" height=\"zwei\"/>")
                                    << QStringLiteral("ungültiger Wert „zwei“");
        // Qt's number conversion accepts "nan" and "inf" as valid numbers, so a check for failed
        // conversion alone would let this row and the next one through into the page layout.
        QTest::newRow("number not a number") << wrap("<band kind=\"masterData\" name=\"M\" height=\"nan\"/>")
                                             << QStringLiteral("ungültiger Wert „nan“");
        QTest::newRow("number infinite") << wrap("<band kind=\"masterData\" name=\"M\"/>", "paperWidth=\"inf\"")
                                         << QStringLiteral("ungültiger Wert „inf“");
        // Without a condition a group would have no point at which to change, so the template is
        // refused on loading.
        QTest::newRow("group without condition")
            << wrap("<band kind=\"groupHeader\" name=\"G\"/>") << QStringLiteral("ohne Bedingung");
        // A child band prints after its parent, so the parent's name has to exist among the bands.
        QTest::newRow("missing parent")
            << wrap("<band kind=\"child\" name=\"C\" parent=\"Nix\"/>") << QStringLiteral("Band „Nix“ fehlt");
        QTest::newRow("no page") << QByteArray("<report version=\"1\"/>") << QStringLiteral("keine Seite");
        // The first 900 bytes stop before the closing tags, which is an XML error although all
        // that comes before it is correct.
        QTest::newRow("truncated") << sampleXml().left(900) << QStringLiteral("XML");
    }

    void badTemplatesAreNamedAndPlaced()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        Template t;
        QVERIFY(!t.loadData(xml, QStringLiteral("Kaputt.fr3")));
        // The name passed to loadData has to appear in quotes in the message, so that a user with
        // several templates knows which one is meant.
        QVERIFY2(t.errorString().contains(QStringLiteral("„Kaputt.fr3“")), qPrintable(t.errorString()));
        QVERIFY2(t.errorString().contains(expected), qPrintable(t.errorString()));
    }

    // Damages the sample template at random places and sends it through loading and preparing.
    // Either step may refuse the template, but then it has to leave a message.
    void fuzzedTemplatesNeverCrash()
    {
        const QByteArray base = sampleXml();
        // The fixed seed gives the same sequence of damage in each run, so a failure can be
        // repeated.
        QRandomGenerator rng(4711);
        QElapsedTimer timer;
        timer.start();
        int loaded = 0;
        int runs = 0;
        auto source = kvtest::pupils({QStringLiteral("5a")}, 3);
        // Ends after 3000 templates or 20 seconds, whichever comes first, to keep slow machines
        // from running on.
        for (; runs < 3000 && timer.elapsed() < 20000; ++runs) {
            QByteArray data = base;
            // One to six changes per template. Few changes leave a good part of the templates
            // loadable, so that preparing is tried as well.
            const int edits = 1 + int(rng.bounded(6));
            for (int e = 0; e < edits; ++e) {
                const int pos = int(rng.bounded(quint32(data.size())));
                // The four kinds of damage are a changed byte, a removal of up to 39 bytes, a
                // repeated piece of up to 30 bytes, and an insertion full of characters that mean
                // something to XML or to the expressions.
                switch (rng.bounded(4)) {
                case 0:
                    data[pos] = char(rng.bounded(256));
                    break;
                case 1:
                    data.remove(pos, int(rng.bounded(40)));
                    break;
                case 2:
                    data.insert(pos, data.mid(int(rng.bounded(quint32(data.size()))), 30));
                    break;
                default:
                    data.insert(pos, "[[\"]<>&#x0;");
                    break;
                }
            }
            Report r;
            if (!r.loadTemplateData(data, QStringLiteral("f"))) {
                QVERIFY(!r.errorString().isEmpty());
                // A refused template ends this round, since there is nothing to prepare.
                continue;
            }
            ++loaded;
            r.addDataSource(source.get());
            r.setResolver(kvtest::programResolver());
            // A template can be correct XML and still ask for a band source or a name that does
            // not exist. Such an error has to begin with the template's name.
            if (!r.prepare())
                QVERIFY(r.errorString().startsWith(QStringLiteral("Listenvorlage „f“")));
        }
        // If nothing had loaded, the preparing would not have been tested at all.
        QVERIFY(loaded > 0);
        // Guards against the time limit cutting the test down to a handful of rounds.
        QVERIFY(runs > 500);
    }

    // Numbers replaced by extremes and non-numbers, structure put in: every run
    // ends in time, prepared or refused with the template's name.
    void mutatedTemplatesEndInTime()
    {
        // The given pieces open and close bands and pages or break brackets and quotes, so the
        // changes hit the structure and not just single characters.
        kvtest::Mutator mutator(sampleXml(), {"<band kind=\"masterData\" name=\"X\">", "</band>", "<page name=\"P\">",
                                              "</page>", "[", "]", "\"", "<", "/>"});
        // Gives each round 60 seconds. An endless loop in the layout would otherwise hang the test
        // without saying which template caused it.
        kvtest::Watchdog watchdog(std::chrono::seconds(60));
        auto source = kvtest::pupils({QStringLiteral("5a"), QStringLiteral("5b")}, 3);
        int prepared = 0;
        for (int i = 0; i < 300; ++i) {
            const QByteArray data = mutator.next();
            // Armed before loading, so that both loading and preparing count against the limit;
            // the label carries the number of the round.
            watchdog.arm(QStringLiteral("list template mutation %1").arg(i));
            Report r;
            if (r.loadTemplateData(data, QStringLiteral("f"))) {
                r.addDataSource(source.get());
                r.setResolver(kvtest::programResolver());
                if (r.prepare()) {
                    ++prepared;
                    // A successful run has at least one page, even if the mutation has taken away
                    // bands or rows.
                    QVERIFY(r.prepared().pageCount() >= 1);
                } else {
                    QVERIFY(r.errorString().startsWith(QStringLiteral("Listenvorlage „f“")));
                }
            } else {
                QVERIFY(!r.errorString().isEmpty());
            }
            // The limit is lifted before the next template is made, so only the engine's own time
            // is measured.
            watchdog.disarm();
        }
        QVERIFY(prepared > 0);
    }

    // Runs the sample with three small classes that fit on one page and checks the counts, the
    // resolved names and the order from top to bottom.
    void groupedClassListHasGroupsSumsAndPageCounter()
    {
        kvtest::ClassList list(4, {QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("6a")});
        Report &r = list.report;
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        QCOMPARE(r.prepared().pageCount(), 1);
        const QString page = kvtest::preparedTexts(r.prepared()).first();
        // Each class has its heading and a footer count of 4. A sum that is not reset would show 8
        // for the second class.
        for (const QString &k : {QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("6a")}) {
            QVERIFY(page.contains(QStringLiteral("Klasse ") + k));
            QVERIFY(page.contains(QStringLiteral("Schüler in Klasse %1: 4").arg(k)));
        }
        // The report total is not reset by the groups: 3 classes of 4 pupils give 12.
        QVERIFY(page.contains(QStringLiteral("Schüler insgesamt: 12")));
        QVERIFY(page.contains(QStringLiteral("Seite 1 von 1")));
        QVERIFY(page.contains(QStringLiteral("Grundschule am Park")));
        QVERIFY(page.contains(QStringLiteral("Name5b_3, Vorname3")));
        // Rows follow one another downwards; the class footer stands below its last row.
        int p = 0;
        // The positions are compared instead of the order of the objects, as the order in the list
        // alone does not show where something is printed.
        const double lastRow = findText(r.prepared(), QStringLiteral("Name5a_4, Vorname4"), &p)->rect.top();
        QVERIFY(findText(r.prepared(), QStringLiteral("Name5a_3, Vorname3"))->rect.top() < lastRow);
        QVERIFY(findText(r.prepared(), QStringLiteral("Schüler in Klasse 5a: 4"))->rect.top() > lastRow);
        QVERIFY(findText(r.prepared(), QStringLiteral("Klasse 5b"))->rect.top() >
                findText(r.prepared(), QStringLiteral("Schüler in Klasse 5a: 4"))->rect.top());
    }

    // Checks what happens on page breaks within a group: page numbers, the repeated title and
    // group header, and the room kept free for the footer.
    void longGroupsBreakPagesAndRepeatTheirHeader()
    {
        // 120 rows of 5 mm need 600 mm, more than two A4 pages of 297 mm, so at least three pages
        // come out.
        kvtest::ClassList list(60, {QStringLiteral("5a"), QStringLiteral("5b")});
        Report &r = list.report;
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        const int pages = r.prepared().pageCount();
        QVERIFY(pages >= 3);
        // Each page has to carry its own number and the final page count. The count is not known
        // before the last page is laid out, so it must be filled in afterwards.
        for (int i = 1; i <= pages; ++i)
            QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Seite %1 von %2").arg(i).arg(pages)),
                     QList<int>{i});
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Klassenliste")).size(), pages);
        // Class 5a runs over page 1 and repeats its header on page 2.
        QVERIFY(pagesWith(r.prepared(), QStringLiteral("Klasse 5a")).size() >= 2);
        // Nothing runs into the footer.
        for (const PreparedPage &pg : r.prepared().pages)
            for (const PreparedObject &o : pg.objects)
                if (o.band == QLatin1String("Schueler"))
                    QVERIFY(o.rect.bottom() <= 297 - 10 - 6 + 1e-6);
        // The total of 2 x 60 pupils belongs to the end of the report and may stand on the last
        // page only.
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Schüler insgesamt: 120")), QList<int>{pages});
    }

    // A group marked to be kept together moves to a new page as a whole when the rest of the
    // current page is too short for it.
    void keptTogetherGroupMovesToTheNextPage()
    {
        // 40 pupils fill most of page 1; the 20 of class 5b do not fit below and move on.
        Report r;
        QVERIFY(r.loadTemplate(sampleTemplateResource()));
        auto source = kvtest::pupils({QStringLiteral("5a")}, 40);
        auto more = kvtest::pupils({QStringLiteral("5b")}, 20);
        // seek returns false behind the last row, which ends the loop. Copying the rows into the
        // first source puts both classes into one list, 5a before 5b.
        for (int i = 0; more->seek(i); ++i) {
            QVariantList row;
            for (const QString &c : more->columns())
                row << more->value(c);
            source->addRow(row);
        }
        r.addDataSource(source.get());
        r.setResolver(kvtest::programResolver());
        // With 5 mm per row the 40 pupils take 200 mm and the 20 take another 100 mm, together
        // more than the height of an A4 page.
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Klasse 5a")), QList<int>{1});
        // The heading and the footer of 5b are both on page 2 alone, which shows that no part of
        // the group stayed behind.
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Klasse 5b")), QList<int>{2});
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Schüler in Klasse 5b: 20")), QList<int>{2});
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Schüler insgesamt: 60")), QList<int>{2});
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Seite 1 von 2")), QList<int>{1});

        // Without keep-together the class starts right below on page 1.
        r.templ().band(QStringLiteral("Klassenkopf"))->keepTogether = false;
        // Preparing again uses the changed template and replaces the pages of the first run.
        QVERIFY(r.prepare());
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Klasse 5b")).first(), 1);
    }

    // Uses a template with two columns. A month that does not fit below the one before moves to
    // the next column, and from the right column to the next page.
    void twoColumnsFillLeftThenRight()
    {
        Report r;
        QVERIFY2(r.loadTemplate(kvtest::reportFixture(QStringLiteral("Geburtstage.fr3"))),
                 qPrintable(r.errorString()));
        // Three months of 30 days each, in calendar order, because a group ends as soon as the
        // month changes from one row to the next.
        MemoryDataSource cal(QStringLiteral("GebKalender"),
                             {QStringLiteral("Monat"), QStringLiteral("Monatname"),
                              QStringLiteral("Geburtstag"), QStringLiteral("Name"), QStringLiteral("Vorname"),
                              QStringLiteral("GebInKalenderjahr"), QStringLiteral("Geburtsjahr")});
        const QStringList months{QStringLiteral("Januar"), QStringLiteral("Februar"), QStringLiteral("März")};
        for (int m = 0; m < 3; ++m)
            for (int d = 1; d <= 30; ++d)
                cal.addRow({m + 1, months[m], d, QStringLiteral("N%1_%2").arg(m + 1).arg(d),
                            QStringLiteral("V"), 10, 2016});
        r.addDataSource(&cal);
        // The program's names are answered here, date and program name simply with their own
        // names. For everything else false is returned, so the columns of the source are used.
        r.setResolver([](const QString &name, QVariant &v) {
            if (name == QLatin1String("Auswahl.Jahr"))
                v = 2026;
            else if (name == QLatin1String("Datum") || name == QLatin1String("PName"))
                v = name;
            else
                return false;
            return true;
        });
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // January fills the left and February the right column of page 1, which leaves March for
        // page 2.
        QCOMPARE(r.prepared().pageCount(), 2);
        int page = 0;
        const PreparedObject *jan1 = findText(r.prepared(), QStringLiteral("N1_1, V"), &page);
        QCOMPARE(page, 1);
        QVERIFY(jan1->rect.left() < 100);
        // February does not fit below January in the left column: it opens the right one with its bar.
        const PreparedObject *feb = findText(r.prepared(), QStringLiteral("Februar"), &page);
        QCOMPARE(page, 1);
        QVERIFY(feb->rect.left() > 100);
        // The right column has to begin at the same height as the left one, not below the point
        // where January ended.
        QCOMPARE(feb->rect.top(), findText(r.prepared(), QStringLiteral("Januar"))->rect.top());
        QVERIFY(findText(r.prepared(), QStringLiteral("N2_1, V"))->rect.left() > 100);
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("März")), QList<int>{2});
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Seite 2 von 2")), QList<int>{2});
        // The title is printed on both pages, not once per column or only at the start.
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Geburtstagskalender 2026")), (QList<int>{1, 2}));
    }

    // On a landscape page with two columns the column header must be printed above each half,
    // moved by the column width and the gap.
    void landscapeColumnsHeadEachHalf()
    {
        const QByteArray xml =
            wrap("<band kind=\"columnHeader\" name=\"Spalten\" height=\"6\">"
                 "<text name=\"H1\" width=\"80\">Name</text>"
                 "<text name=\"H2\" x=\"80\" width=\"50\">[Zeugnis.ADatenfeld]</text></band>"
                 "<band kind=\"masterData\" name=\"Zeugnisse\" height=\"5\" dataSource=\"Zeugnisse\">"
                 "<text name=\"N\" width=\"80\">[Zeugnisse.Name]</text></band>",
                 "orientation=\"landscape\" columns=\"2\" columnGap=\"7\"");
        Report r;
        QVERIFY2(r.loadTemplateData(xml, QStringLiteral("Einzelfach")), qPrintable(r.errorString()));
        MemoryDataSource rows(QStringLiteral("Zeugnisse"), {QStringLiteral("Name")});
        for (int i = 1; i <= 50; ++i)
            rows.addRow({QStringLiteral("S%1").arg(i)});
        r.addDataSource(&rows);
        // There is no data source with this name, so the expression in the heading is answered by
        // the variable.
        r.setVariable(QStringLiteral("Zeugnis.ADatenfeld"), QStringLiteral("Note DE"));
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        QCOMPARE(r.prepared().pageCount(), 1);
        // The page stays A4, but width and height are exchanged for landscape.
        QCOMPARE(r.prepared().pages.first().size, QSizeF(297, 210));
        // Collects the left edges of the second heading. It starts 80 mm into its column, so with
        // the margin of 10 mm the first one stands at 90 and the second at 90 + 142 = 232.
        QList<double> headings;
        for (const PreparedObject &o : r.prepared().pages.first().objects)
            if (o.text == QLatin1String("Note DE"))
                headings << o.rect.left();
        // Column width (297 - 20 - 7) / 2 = 135 mm: the right half starts 142 mm further right.
        QCOMPARE(headings, (QList<double>{90, 232}));
        QCOMPARE(findText(r.prepared(), QStringLiteral("S1"))->rect.left(), 10.0);
        // The first row stands below the margin of 10 mm and the header of 6 mm, at 16 mm.
        QCOMPARE(findText(r.prepared(), QStringLiteral("S1"))->rect.top(), 16.0);
        // A column has 210 - 20 - 6 = 184 mm for rows of 5 mm, so it takes 36 of them. S37 opens
        // the right column and S50 is its 14th row, at 10 + 142 = 152 mm.
        QCOMPARE(findText(r.prepared(), QStringLiteral("S50"))->rect.left(), 152.0);
    }

    // Two groups stand within each other: the first group header is the outer one, and the first
    // group footer closes the inner one.
    void nestedGroupsNewPageAndRules()
    {
        // Class groups start new pages; within a class each sex stands between two rules.
        const QByteArray xml =
            wrap("<band kind=\"groupHeader\" name=\"Klasse\" height=\"6\" "
                 "condition=\"Schueler.Klasse\" newPage=\"true\" repeatHeader=\"true\">"
                 "<text name=\"K\">[Schueler.Klasse]</text></band>"
                 "<band kind=\"groupHeader\" name=\"Geschlecht\" height=\"1\" "
                 "condition=\"Schueler.Geschlecht\"><line name=\"Oben\" width=\"100\"/></band>"
                 "<band kind=\"masterData\" name=\"Schueler\" height=\"5\" dataSource=\"Schueler\">"
                 "<text name=\"N\">[Schueler.Name]</text></band>"
                 "<band kind=\"groupFooter\" name=\"GeschlechtFuss\" height=\"1\">"
                 "<line name=\"Unten\" width=\"100\"/></band>"
                 "<band kind=\"groupFooter\" name=\"KlasseFuss\" height=\"5\">"
                 "<text name=\"F\">Ende [Schueler.Klasse]</text></band>");
        Report r;
        QVERIFY2(r.loadTemplateData(xml, QStringLiteral("Wahl")), qPrintable(r.errorString()));
        MemoryDataSource rows(
            QStringLiteral("Schueler"),
            {QStringLiteral("Klasse"), QStringLiteral("Geschlecht"), QStringLiteral("Name")});
        // Two classes, two sexes and two names each. The rows are sorted by both conditions and
        // named after them, such as 5am1, so that the expected order can be read directly.
        for (const char *k : {"5a", "5b"})
            for (const char *g : {"m", "w"})
                for (int i = 1; i <= 2; ++i)
                    rows.addRow({QString::fromLatin1(k), QString::fromLatin1(g),
                                 QStringLiteral("%1%2%3").arg(QLatin1String(k), QLatin1String(g)).arg(i)});
        r.addDataSource(&rows);
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        QCOMPARE(r.prepared().pageCount(), 2);
        // Lists a page as one line of words in print order. Rules have no text and are shown by
        // their object name.
        auto sequence = [&](int page) {
            QStringList names;
            for (const PreparedObject &o : r.prepared().pages.at(page).objects)
                names << (o.kind == ObjectKind::Line ? o.name : o.text);
            return names.join(QLatin1Char(' '));
        };
        // "Unten" closes the inner group before "Ende 5a" closes the outer one. No empty page
        // comes first, although the class header asks for a new page.
        QCOMPARE(sequence(0), QStringLiteral("5a Oben 5am1 5am2 Unten Oben 5aw1 5aw2 Unten Ende 5a"));
        QCOMPARE(sequence(1), QStringLiteral("5b Oben 5bm1 5bm2 Unten Oben 5bw1 5bw2 Unten Ende 5b"));
    }

    // Covers two rules for groups: a header moves on if its first row has no room below it, and a
    // footer can be left out for a group with a single row.
    void groupHeaderNeverStandsAloneAndSingleRowFooterHides()
    {
        const QByteArray xml =
            wrap("<band kind=\"groupHeader\" name=\"G\" height=\"5\" condition=\"K\">"
                 "<text name=\"H\">Klasse [K]</text></band>"
                 "<band kind=\"masterData\" name=\"M\" height=\"10\" dataSource=\"S\">"
                 "<text name=\"N\">[N]</text></band>"
                 "<band kind=\"groupFooter\" name=\"F\" height=\"0\" hideForSingleRow=\"true\">"
                 "<text name=\"E\">Ende [K]</text></band>");
        Report r;
        QVERIFY2(r.loadTemplateData(xml, QStringLiteral("Kopf")), qPrintable(r.errorString()));
        MemoryDataSource s(QStringLiteral("S"), {QStringLiteral("K"), QStringLiteral("N")});
        // The header and 26 rows take 5 + 260 = 265 mm of the 277 mm between the margins. The next
        // header and its row need 15 mm together, so both have to go to page 2.
        for (int i = 1; i <= 26; ++i)
            s.addRow({QStringLiteral("5a"), QStringLiteral("a%1").arg(i)});
        // The single row of 5b also serves the second rule, since its footer is marked to be
        // hidden in that case.
        s.addRow({QStringLiteral("5b"), QStringLiteral("b1")});
        r.addDataSource(&s);
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // 5 + 26 x 10 mm leave 12 mm: room for the 5b header, not for its row as well.
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Klasse 5b")), QList<int>{2});
        // The group of 26 rows keeps its footer on page 1; with a height of 0 the band takes no
        // room away from the sum above.
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Ende 5a")), QList<int>{1});
        QVERIFY(pagesWith(r.prepared(), QStringLiteral("Ende 5b")).isEmpty());
    }

    // A long remark has to raise the whole row, including the cells beside it, and push the
    // following rows down.
    void tallTextStretchesItsRow()
    {
        Report r;
        QVERIFY(r.loadTemplate(sampleTemplateResource()));
        auto source = kvtest::pupils({QStringLiteral("5a")}, 3);
        // The pupils are copied into a second source because one value is changed on the way. It
        // has the same name, since the template's band looks for its source by name.
        MemoryDataSource rows(QStringLiteral("Schueler"), source->columns());
        for (int i = 0; source->seek(i); ++i) {
            QVariantList row;
            for (const QString &c : source->columns())
                row << source->value(c);
            // Index 6 is the column Bemerkungen, the last one of the pupils; only the first row
            // gets a long text there.
            if (i == 0)
                row[6] =
                    QStringLiteral("Ein sehr langer Hinweis, der über mehrere Zeilen laufen muss, weil die "
                                   "Spalte schmal ist und der Text lang.");
            rows.addRow(row);
        }
        r.addDataSource(&rows);
        r.setResolver(kvtest::programResolver());
        QVERIFY(r.prepare());
        const PreparedObject *first = findText(r.prepared(), QStringLiteral("Name5a_1, Vorname1"));
        const PreparedObject *second = findText(r.prepared(), QStringLiteral("Name5a_2, Vorname2"));
        QVERIFY(first->rect.height() > 10); // grown with the remark beside it (stretch max)
        // No gap and no overlap: the second row starts exactly where the grown first row ends.
        QCOMPARE(second->rect.top(), first->rect.bottom());
        // The growth belongs to one row only, and the next is back at the template's 5 mm.
        QCOMPARE(second->rect.height(), 5.0);
    }

    // The column footer is not fixed to the bottom of the page like the page footer but follows
    // directly below the last row of each page.
    void columnFooterClosesEachPageBelowItsLastRow()
    {
        // The text-module list: framed rows of equal height, a closing line under each page's rows.
        const QByteArray xml =
            wrap("<band kind=\"pageHeader\" name=\"Kopf\" height=\"8\"><text name=\"T\" "
                 "width=\"120\">Textbausteine  "
                 "[TB.ABereich]</text></band>"
                 "<band kind=\"columnHeader\" name=\"Spalten\" height=\"4\"><text name=\"H\" width=\"185\" "
                 "background=\"#000000\" color=\"#ffffff\">Kürzel</text></band>"
                 "<band kind=\"masterData\" name=\"Textbausteine\" height=\"5\" dataSource=\"TB\" "
                 "stretch=\"true\">"
                 "<line name=\"L0\" height=\"5\" width=\"0\" stretch=\"max\"/>"
                 "<text name=\"KZ\" width=\"25\" height=\"5\" stretch=\"max\" "
                 "align=\"center|vcenter\">[TB.KZ]</text>"
                 "<text name=\"Text\" x=\"25\" width=\"135\" height=\"5\" stretch=\"actual\">[TB.Text]</text>"
                 "<line name=\"L1\" x=\"185\" height=\"5\" width=\"0\" stretch=\"max\"/></band>"
                 "<band kind=\"columnFooter\" name=\"Abschluss\" height=\"1\"><line name=\"Schluss\" "
                 "width=\"185\" "
                 "height=\"0\"/></band>"
                 "<band kind=\"pageFooter\" name=\"Fuss\" height=\"4\"><text name=\"S\" x=\"142\" "
                 "width=\"44\">Seite "
                 "[Page]</text></band>",
                 "left=\"15\" top=\"10\" right=\"10\" bottom=\"10\"");
        Report r;
        QVERIFY2(r.loadTemplateData(xml, QStringLiteral("TB")), qPrintable(r.errorString()));
        MemoryDataSource tb(QStringLiteral("TB"), {QStringLiteral("KZ"), QStringLiteral("Text")});
        // Every seventh row has a long text and grows. The 60 short rows alone need 300 mm, so the
        // list runs over at least two pages.
        for (int i = 1; i <= 70; ++i)
            tb.addRow({QStringLiteral("K%1").arg(i),
                       i % 7 ? QStringLiteral("kurz") : QStringLiteral("ein langer Baustein ").repeated(8)});
        r.addDataSource(&tb);
        // The source TB has no column of this name, so the variable is needed to answer the
        // expression in the page header.
        r.setVariable(QStringLiteral("TB.ABereich"), QString());
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        QVERIFY(r.prepared().pageCount() >= 2);
        for (int p = 0; p < r.prepared().pageCount(); ++p) {
            // These start values make a page without rows or without its closing line fail: -1
            // equals no row's bottom edge, and 0 is not a tall line.
            double lastRow = 0;
            double closing = -1;
            double tallest = 0;
            for (const PreparedObject &o : r.prepared().pages.at(p).objects) {
                if (o.band == QLatin1String("Textbausteine"))
                    lastRow = qMax(lastRow, o.rect.bottom());
                if (o.name == QLatin1String("Schluss"))
                    closing = o.rect.top();
                if (o.name == QLatin1String("L0"))
                    tallest = qMax(tallest, o.rect.height());
            }
            QCOMPARE(closing, lastRow);
            // From the page height of 297 mm go the bottom margin of 10, the page footer of 4 and
            // the column footer of 1, so rows must end at 282 mm. The tiny addition allows for
            // rounding in the sums.
            QVERIFY(lastRow <= 297 - 10 - 4 - 1 + 1e-6);
            QVERIFY(tallest > 5); // the side lines grow with a long module
            // The footer's number has to match the page's place in the list and appear on no other
            // page.
            QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Seite %1").arg(p + 1)), QList<int>{p + 1});
            QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Textbausteine  ")).size(),
                     r.prepared().pageCount());
        }
    }

    // Cells formatted as dates print dates stored as ISO text the way the engine prints dates.
    void dateFormat_data()
    {
        // The value is a variant, so that texts, dates and timestamps go through the same cell.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ISO text") << QVariant(QStringLiteral("2024-10-01")) << QStringLiteral("01.10.2024");
        // The time is dropped: the format prints the day alone, for text as well as for a real
        // timestamp below.
        QTest::newRow("ISO timestamp") << QVariant(QStringLiteral("2024-10-01T08:15:00")) << QStringLiteral("01.10.2024");
        QTest::newRow("date") << QVariant(QDate(2024, 10, 1)) << QStringLiteral("01.10.2024");
        QTest::newRow("timestamp") << QVariant(QDateTime(QDate(2024, 10, 1), QTime(8, 15))) << QStringLiteral("01.10.2024");
        QTest::newRow("empty") << QVariant(QString()) << QString();
        // The text only begins like a date. It has to stay whole, as cutting it down to the date
        // would lose what the user wrote.
        QTest::newRow("other text") << QVariant(QStringLiteral("2024-10-01 und mehr")) << QStringLiteral("2024-10-01 und mehr");
        // Has the shape of a date, but there is no month 13, so the text is printed as it is.
        QTest::newRow("no date") << QVariant(QStringLiteral("2024-13-45")) << QStringLiteral("2024-13-45");
    }
    void dateFormat()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        // Three cells show the same column: as a formatted field, as an expression within a
        // formatted text, and without any format for comparison.
        const QByteArray xml = wrap("<band kind=\"masterData\" name=\"M\" dataSource=\"D\">"
                                    "<text name=\"Feld\" dataField=\"Datum\" format=\"date\"/>"
                                    "<text name=\"Ausdruck\" format=\"date\">am [Datum]</text>"
                                    "<text name=\"Roh\" dataField=\"Datum\"/></band>");
        Report r;
        QVERIFY2(r.loadTemplateData(xml, QStringLiteral("Datum")), qPrintable(r.errorString()));
        MemoryDataSource rows(QStringLiteral("D"), {QStringLiteral("Datum")});
        rows.addRow({value});
        r.addDataSource(&rows);
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // A missing object gives a marker text instead of an empty one, so it cannot be mistaken
        // for the row with the empty value.
        auto text = [&](const char *name) {
            for (const PreparedObject &o : r.prepared().pages.first().objects)
                if (o.name == QLatin1String(name))
                    return o.text;
            return QStringLiteral("<fehlt>");
        };
        QCOMPARE(text("Feld"), expected);
        // The format works on the value in the brackets and not on the finished text, so the word
        // in front stays: "am 01.10.2024".
        QCOMPARE(text("Ausdruck"), QStringLiteral("am ") + expected);
        // Only text values can be compared this way, since for a date the unformatted print form
        // is not part of this test.
        if (value.typeId() == QMetaType::QString)
            QCOMPARE(text("Roh"), value.toString()); // without the format the text stays as stored
        // The format survives saving.
        Template again;
        QVERIFY(again.loadData(r.templ().toXml(), QStringLiteral("Datum")));
        QVERIFY(again.object(QStringLiteral("Feld"))->dateFormat);
        QVERIFY(!again.object(QStringLiteral("Roh"))->dateFormat);
        // An unknown format name makes the template fail on loading, just like other bad values.
        QVERIFY(!again.loadData(QByteArray(xml).replace("format=\"date\"", "format=\"uhr\""), QStringLiteral("x")));
    }

    // Shows how a name in brackets gets its value: the resolver is asked first and can replace
    // what the engine has found; otherwise variables and columns count.
    void valuesResolverFirstThenVariablesThenColumns()
    {
        // The first text mixes a column with its source name, a bare column, a template variable
        // and a call with brackets inside its argument. The second reads its column directly
        // through dataField.
        const QByteArray xml =
            wrap("<band kind=\"masterData\" name=\"M\" dataSource=\"Schueler\">"
                 "<text name=\"T1\">[Schueler.Name]|[Klasse]|[Gruppe]|[Zeugnis.Note(1,[2])]</text>"
                 "<text name=\"T2\" dataField=\"Vorname\"/>"
                 "</band>",
                 QByteArray(), "<variable name=\"Gruppe\" value=\"Vorlage\"/>");
        Report r;
        QVERIFY2(r.loadTemplateData(xml, QStringLiteral("Werte")), qPrintable(r.errorString()));
        auto source = kvtest::pupils({QStringLiteral("5a")}, 1);
        r.addDataSource(source.get());
        QStringList asked;
        QVariant seenKlasse;
        r.setResolver([&](const QString &name, QVariant &v) {
            asked << name;
            if (name == QLatin1String("Klasse")) {
                seenKlasse = v; // the engine's own value comes in
                // Returning false keeps the value that the engine had already found, here the 5a
                // from the column.
                return false;
            }
            // The call reaches the resolver as one name, with the inner brackets unchanged, so the
            // program has to interpret the arguments itself.
            if (name == QLatin1String("Zeugnis.Note(1,[2])")) {
                v = 2.5;
                return true;
            }
            return false;
        });
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // Just the first four names are compared: they have to be asked from left to right, and
        // what follows them does not matter here.
        QCOMPARE(asked.mid(0, 4),
                 (QStringList{QStringLiteral("Schueler.Name"), QStringLiteral("Klasse"),
                              QStringLiteral("Gruppe"), QStringLiteral("Zeugnis.Note(1,[2])")}));
        QCOMPARE(seenKlasse.toString(), QStringLiteral("5a"));
        const QStringList texts = kvtest::preparedTexts(r.prepared()).first().split(QLatin1Char('\n'));
        // A number is written in the user's locale, so the expected text is built the same way and
        // fits both "2.5" and "2,5".
        QCOMPARE(texts.at(0), QStringLiteral("Name5a_1|5a|Vorlage|") + QLocale().toString(2.5, 'g', 12));
        QCOMPARE(texts.at(1), QStringLiteral("Vorname1"));

        // A report variable of the program wins over the template's default.
        r.setVariable(QStringLiteral("gruppe"), QStringLiteral("Programm"));
        // The variable was set in lower case and still replaces the template's "Gruppe", since
        // variable names ignore case.
        QVERIFY(r.prepare());
        QVERIFY(kvtest::preparedTexts(r.prepared()).first().contains(QStringLiteral("|Programm|")));
    }

    // Feeds the list from a real database query, first with all classes in one run, then with one
    // query per class appended to the same report.
    void queryRowsFeedTheList()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto c = db::Connection::openPlainFile(dir.filePath(QStringLiteral("report.db")));
        c->exec(QStringLiteral("CREATE TABLE Schueler (ID INTEGER, Klasse TEXT, Name TEXT, Vorname TEXT, "
                               "Geburtsdatum TEXT, Geschlecht TEXT, Bemerkungen TEXT)"));
        // Pupils 1 to 4 go into 7a and 5 to 7 into 7b, which gives the counts 4 and 3. The remark
        // is NULL on purpose.
        for (int i = 1; i <= 7; ++i) {
            c->exec(QStringLiteral("INSERT INTO Schueler VALUES (:ID, :Klasse, :Name, 'V', '01.01.2013', 'w', NULL)"),
                    {{QStringLiteral("ID"), i},
                     {QStringLiteral("Klasse"), i <= 4 ? QStringLiteral("7a") : QStringLiteral("7b")},
                     {QStringLiteral("Name"), QStringLiteral("N%1").arg(i)}});
        }
        {
            // The rows have to be sorted by class, because a group changes whenever its condition
            // differs from the row before.
            db::Rows rows = c->query(QStringLiteral("SELECT * FROM Schueler ORDER BY Klasse, ID"));
            SqlDataSource source(QStringLiteral("Schueler"), &rows);
            // Taken only for its template and resolver. Its own source is empty and is removed
            // before the one from the database is added.
            kvtest::ClassList list(0);
            list.report.removeDataSources();
            list.report.addDataSource(&source);
            QVERIFY2(list.report.prepare(), qPrintable(list.report.errorString()));
            const QString page = kvtest::preparedTexts(list.report.prepared()).first();
            QVERIFY(page.contains(QStringLiteral("Schüler in Klasse 7a: 4")));
            QVERIFY(page.contains(QStringLiteral("Schüler in Klasse 7b: 3")));
            QVERIFY(page.contains(QStringLiteral("N7, V")));
            // The source can be moved back to its first row after a complete run.
            QVERIFY(source.seek(0));
            // NULL reads as an empty text, so it prints as nothing, while a column that does not
            // exist gives an invalid value.
            QCOMPARE(source.value(QStringLiteral("bemerkungen")), QVariant(QString()));
            QVERIFY(!source.value(QStringLiteral("Fehlt")).isValid());
        }

        // One query per class, run again for each, appended into one report.
        db::Rows perClass;
        // The source holds a pointer to the rows variable. Assigning a new result to it in the
        // loop therefore reaches the report without adding the source again.
        SqlDataSource source(QStringLiteral("Schueler"), &perClass);
        kvtest::ClassList list(0);
        list.report.removeDataSources();
        list.report.addDataSource(&source);
        for (const QString &klasse : {QStringLiteral("7a"), QStringLiteral("7b")}) {
            perClass = c->query(QStringLiteral("SELECT * FROM Schueler WHERE Klasse=:Klasse ORDER BY ID"),
                                {{QStringLiteral("Klasse"), klasse}});
            // Append keeps the pages of the class before, and each run starts on a page of its
            // own.
            QVERIFY(list.report.prepare(Report::Append));
        }
        const QStringList pages = kvtest::preparedTexts(list.report.prepared());
        QCOMPARE(pages.size(), 2);
        // The total counts the rows of one run, so the two pages show 4 and 3 and not a running 7.
        QVERIFY(pages.at(0).contains(QStringLiteral("Schüler insgesamt: 4")));
        QVERIFY(pages.at(1).contains(QStringLiteral("Schüler insgesamt: 3")));
        QVERIFY(!pages.at(1).contains(QStringLiteral("Klasse 7a")));
        // A query that fails gives no rows, not the rows of the class before.
        perClass.finish();
        // Prepares without Append, so the earlier pages are replaced by a single empty list with
        // the total 0.
        QVERIFY(list.report.prepare());
        QVERIFY(kvtest::preparedTexts(list.report.prepared())
                    .first()
                    .contains(QStringLiteral("Schüler insgesamt: 0")));
    }

    // With no row to read from, the names of existing columns count as known but empty; they must
    // not be reported as unanswered.
    void listWithoutRowsPrintsItsColumnsEmpty()
    {
        Report r;
        QVERIFY(r.loadTemplateData(wrap("<band kind=\"pageHeader\" name=\"K\" height=\"5\">"
                                        "<text name=\"T\">Akte [Dokument.Name] [Name]</text></band>"
                                        "<band kind=\"masterData\" name=\"Dokument\" dataSource=\"Dokument\">"
                                        "<text name=\"D\">[Dokument.Titel]</text></band>"),
                                   QStringLiteral("Leer")));
        MemoryDataSource empty(QStringLiteral("Dokument"), {QStringLiteral("Name"), QStringLiteral("Titel")});
        r.addDataSource(&empty);
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // The page header is still printed. Both names give nothing, which leaves "Akte" with the
        // two spaces around them, and the master band prints no line at all.
        QCOMPARE(kvtest::preparedTexts(r.prepared()), QStringList{QStringLiteral("Akte  ")});
    }

    // A name that nobody answers stops the run. The message has to lead to the place in the
    // template: file, band, object and expression.
    void unansweredExpressionNamesThePlace()
    {
        Report r;
        QVERIFY(r.loadTemplate(sampleTemplateResource()));
        auto source = kvtest::pupils({QStringLiteral("5a")}, 2);
        r.addDataSource(source.get());
        QVERIFY(!r.prepare()); // nobody answers [Schule.Schulname]
        QVERIFY2(r.errorString().contains(QStringLiteral("Klassenliste.fr3")), qPrintable(r.errorString()));
        QVERIFY2(r.errorString().contains(QStringLiteral("Band „Seitenkopfzeile“, Objekt „MemoSchule“")),
                 qPrintable(r.errorString()));
        QVERIFY(r.errorString().contains(QStringLiteral("[Schule.Schulname]")));
        // The failed run leaves no half-finished page behind.
        QCOMPARE(r.prepared().pageCount(), 0);

        // A master band bound to no data source.
        r.removeDataSources();
        r.setResolver(kvtest::programResolver());
        // The resolver is set now, so the missing data source is the one reason left for the
        // failure, and the message names both the band and the source.
        QVERIFY(!r.prepare());
        QVERIFY2(r.errorString().contains(QStringLiteral("Band „Schueler“: keine Datenquelle „Schueler“")),
                 qPrintable(r.errorString()));
    }

    // Uses a template with sums for each class. A value or sum of zero has to print as an empty
    // cell.
    void absenceSumsResetPerGroupAndZeroPrintsEmpty()
    {
        Report r;
        QVERIFY2(r.loadTemplate(kvtest::reportFixture(QStringLiteral("Fehlzeiten.fr3"))),
                 qPrintable(r.errorString()));
        MemoryDataSource rows(QStringLiteral("Fehlzeiten"),
                              {QStringLiteral("Klasse"), QStringLiteral("Name"), QStringLiteral("Vorname"),
                               QStringLiteral("FTG"), QStringLiteral("FTGE"), QStringLiteral("FTGUE")});
        rows.addRow({QStringLiteral("5a"), QStringLiteral("A"), QStringLiteral("a"), 2, 2, 0});
        // The empty text in the last column has to count as zero in the sum and must not cause an
        // error.
        rows.addRow({QStringLiteral("5a"), QStringLiteral("B"), QStringLiteral("b"), 0.5, 0.5, QString()});
        rows.addRow({QStringLiteral("5b"), QStringLiteral("C"), QStringLiteral("c"), 1, 0, 1});
        r.addDataSource(&rows);
        r.setResolver([](const QString &name, QVariant &v) {
            if (name != QLatin1String("Schule.Schulname1"))
                return false;
            v = QStringLiteral("Schule");
            return true;
        });
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        QCOMPARE(r.prepared().pageCount(), 2); // 5b on a new page
        // Takes the texts of one band on one page in print order, so that cells can be compared as
        // a row.
        auto texts = [&](int page, const QString &band) {
            QStringList t;
            for (const PreparedObject &o : r.prepared().pages.at(page).objects)
                if (o.band == band)
                    t << o.text;
            return t;
        };
        // The sum for 5a is 2 + 0.5 = 2.5, written in the user's locale like the engine does.
        const QString twoHalf = QLocale().toString(2.5, 'g', 12);
        // The third sum is 0 plus an empty value and therefore prints empty.
        QCOMPARE(texts(0, QStringLiteral("Klassenfuss")),
                 (QStringList{QStringLiteral("Summe"), twoHalf, twoHalf, QString()}));
        // The same rule holds for a single cell: the first pupil's 0 prints as nothing, while the
        // 2 is shown.
        QCOMPARE(texts(0, QStringLiteral("Fehlzeiten")).mid(0, 4),
                 (QStringList{QStringLiteral("A, a"), QStringLiteral("2"), QStringLiteral("2"), QString()}));
        // 5b starts from 0 again.
        QCOMPARE(texts(1, QStringLiteral("Klassenfuss")),
                 (QStringList{QStringLiteral("Summe"), QStringLiteral("1"), QString(), QStringLiteral("1")}));
    }

    // The rule compares the whole text: "4-" and "4" are different grades, and so are "5" and
    // "5-". A grade without a case of its own gets the colour for all others, here black.
    void colourRulesFollowTheGateVariable_data()
    {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<bool>("gate");
        QTest::addColumn<QColor>("expected");
        const QColor orange(255, 128, 0), red(255, 0, 0), black(0, 0, 0);
        QTest::newRow("4- orange") << QStringLiteral("4-") << true << orange;
        QTest::newRow("5 red") << QStringLiteral("5") << true << red;
        // The spaces have to be removed before the comparison, otherwise no case would fit.
        QTest::newRow("6 trimmed red") << QStringLiteral(" 6 ") << true << red;
        QTest::newRow("4 black") << QStringLiteral("4") << true << black;
        QTest::newRow("5- black") << QStringLiteral("5-") << true << black;
        // With the gate off the rule does not apply, and the expected colour in this row is not
        // used.
        QTest::newRow("gate off") << QStringLiteral("5") << false << black;
    }

    void colourRulesFollowTheGateVariable()
    {
        QFETCH(QString, grade);
        QFETCH(bool, gate);
        QFETCH(QColor, expected);
        // The rule names the variable that switches it, the cases by text, and the colour for all
        // other texts. It stands in the head, and objects refer to it by its name.
        const QByteArray head =
            "<colorRule name=\"Noten\" variable=\"NotenstufenFarbe\" otherwise=\"#000000\" "
            "trim=\"true\">"
            "<case text=\"4-\" color=\"#ff8000\"/><case text=\"5\" color=\"#ff0000\"/>"
            "<case text=\"6\" color=\"#ff0000\"/></colorRule>";
        Report r;
        QVERIFY2(
            r.loadTemplateData(wrap("<text name=\"N\" colorRule=\"Noten\" color=\"#0000ff\">[Note]</text>",
                                    QByteArray(), head),
                               QStringLiteral("Farbe")),
            qPrintable(r.errorString()));
        r.setVariable(QStringLiteral("Note"), grade);
        r.setVariable(QStringLiteral("NotenstufenFarbe"), gate);
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // The text stands on the page without a band, so it is the first object there.
        const PreparedObject &o = r.prepared().pages.first().objects.first();
        // With the rule switched off the text keeps its own blue, which differs from all colours
        // of the rule and so shows that none was applied.
        QCOMPARE(o.color, gate ? expected : QColor(0, 0, 255));
        // Trimming belongs to the rule: " 6 " is also printed as "6" when the rule is active.
        QCOMPARE(o.text, gate ? grade.trimmed() : grade);
    }

    // The program can load further data for each row in a hook. Expressions of that row, and the
    // group footer after it, have to see the data that belongs to the right row.
    void groupFooterSeesTheLastRowAndHooksRunPerRow()
    {
        const QByteArray xml =
            wrap("<band kind=\"groupHeader\" name=\"G\" height=\"5\" condition=\"Schueler.ID\">"
                 "<text name=\"H\">[Schueler.Name]</text></band>"
                 "<band kind=\"masterData\" name=\"M\" height=\"5\" dataSource=\"Zeugnisse\">"
                 "<text name=\"R\">[Zeugnis.Halbjahr]</text></band>"
                 "<band kind=\"child\" name=\"C\" height=\"5\" parent=\"M\">"
                 "<text name=\"K\">Kind [Zeugnis.Halbjahr]</text></band>"
                 "<band kind=\"groupFooter\" name=\"F\" height=\"5\">"
                 "<text name=\"B\">Bemerkung [Zeugnis.Bemerkungen]</text></band>");
        Report r;
        QVERIFY2(r.loadTemplateData(xml, QStringLiteral("Bogen")), qPrintable(r.errorString()));
        // Pupil 1 has two cards and pupil 2 has one, so the group changes between the second and
        // the third row.
        MemoryDataSource cards(QStringLiteral("Zeugnisse"),
                               {QStringLiteral("SchuelerID"), QStringLiteral("HJ")});
        cards.addRow({1, 1});
        cards.addRow({1, 2});
        cards.addRow({2, 1});
        r.addDataSource(&cards);
        // The program loads the pupil and the report card of the current row in the hook.
        QString loadedPupil;
        QString loadedCard;
        QList<int> hookRows;
        // Runs when the engine moves to a row and fills the two variables that the resolver reads;
        // the order of hook first and expressions second is what the test depends on.
        r.setRowHook([&](DataSource &s, int row) {
            hookRows << row;
            loadedPupil = QStringLiteral("Schüler %1").arg(s.value(QStringLiteral("SchuelerID")).toInt());
            loadedCard = QStringLiteral("%1/%2")
                             .arg(s.value(QStringLiteral("SchuelerID")).toInt())
                             .arg(s.value(QStringLiteral("HJ")).toInt());
        });
        // The group condition is answered from the hook's data as well, so the engine finds a new
        // group only after the hook has run for the new row.
        r.setResolver([&](const QString &name, QVariant &v) {
            if (name == QLatin1String("Schueler.ID"))
                v = loadedPupil;
            else if (name == QLatin1String("Schueler.Name"))
                v = loadedPupil;
            else if (name == QLatin1String("Zeugnis.Halbjahr"))
                v = loadedCard;
            else if (name == QLatin1String("Zeugnis.Bemerkungen"))
                v = QStringLiteral("von ") + loadedCard;
            else
                return false;
            return true;
        });
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // The engine must look at row 3 to notice that the group ends, yet the footer says "von
        // 1/2" and not "von 2/1". The data of the last row has to be loaded again before the
        // footer prints.
        QCOMPARE(kvtest::preparedTexts(r.prepared()).first(),
                 QStringLiteral("Schüler 1\n1/1\nKind 1/1\n1/2\nKind 1/2\nBemerkung von 1/2\n"
                                "Schüler 2\n2/1\nKind 2/1\nBemerkung von 2/1"));
        // Only the first two calls are fixed, because going back for a footer adds further calls
        // for rows already seen.
        QCOMPARE(hookRows.mid(0, 2), QList<int>({0, 1}));
    }

    // Each run counts its pages and its totals for itself, even when it is appended to earlier
    // pages.
    void prepareAndAppendCountsPagesPerRun()
    {
        Report r;
        QVERIFY(r.loadTemplate(sampleTemplateResource()));
        r.setResolver(kvtest::programResolver());
        // 60 rows of 5 mm are 300 mm and need two pages; the three rows of the other class fit on
        // one.
        auto a = kvtest::pupils({QStringLiteral("5a")}, 60);
        auto b = kvtest::pupils({QStringLiteral("5b")}, 3);
        r.addDataSource(a.get());
        QVERIFY(r.prepare());
        const int first = r.prepared().pageCount();
        QCOMPARE(first, 2);
        r.removeDataSources();
        r.addDataSource(b.get());
        QVERIFY(r.prepare(Report::Append));
        QCOMPARE(r.prepared().pageCount(), 3);
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Seite 1 von 2")), QList<int>{1});
        // The third page of the whole report is page 1 of 1 in its own run.
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Seite 1 von 1")), QList<int>{3});
        QCOMPARE(pagesWith(r.prepared(), QStringLiteral("Schüler insgesamt: 3")), QList<int>{3});
        // A failing run leaves the pages before it alone.
        r.removeDataSources();
        // Without a data source the run fails. The three pages already there have to stay, as the
        // user may still want to print them.
        QVERIFY(!r.prepare(Report::Append));
        QCOMPARE(r.prepared().pageCount(), 3);
        // ClearPages drops the old pages in any case, even though the new run fails and puts
        // nothing in their place.
        QVERIFY(r.prepare(Report::ClearPages) == false);
        QCOMPARE(r.prepared().pageCount(), 0);
    }

    // A form without bands is printed once, straight from the page's objects, with values from the
    // resolver and a picture set by the program.
    void bandlessFormPageWithPicturesAndColours()
    {
        Report r;
        QVERIFY2(r.loadTemplate(kvtest::reportFixture(QStringLiteral("Formular.fr3"))),
                 qPrintable(r.errorString()));
        QImage photo(30, 40, QImage::Format_RGB32);
        photo.fill(Qt::green);
        // The picture is assigned by the name of the object in the template, which is also how it
        // is found again below.
        r.setPicture(QStringLiteral("Schuelerfoto"), photo);
        const QHash<QString, QString> values{
            {QStringLiteral("Schueler.Vorname"), QStringLiteral("Max")},
            {QStringLiteral("Schueler.Name"), QStringLiteral("Muster")},
            {QStringLiteral("Schueler.Geburtsdatum"), QStringLiteral("01.02.2015")},
            {QStringLiteral("Schueler.Alter"), QStringLiteral("11 Jahre")},
            {QStringLiteral("Zeugnis.Note_DE"), QStringLiteral("5")},
            {QStringLiteral("Zeugnis.Note_MA"), QStringLiteral(" 2")},
            {QStringLiteral("Zeugnis.Halbjahr12"), QStringLiteral("1.")},
            {QStringLiteral("Zeugnis.Schuljahr"), QStringLiteral("2026/27")}};
        r.setResolver([&](const QString &name, QVariant &v) {
            // Names outside the table are reported as unknown, so a name that the form asks for
            // and the table lacks would make prepare fail.
            if (!values.contains(name))
                return false;
            v = values.value(name);
            return true;
        });
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        QCOMPARE(r.prepared().pageCount(), 1);
        QCOMPARE(r.prepared().pages.first().size, QSizeF(297, 210));
        // Four values and fixed text are joined into a single object, which shows that several
        // expressions in one text are replaced in place.
        QVERIFY(findText(r.prepared(), QStringLiteral("Max Muster, geb. 01.02.2015   11 Jahre")));
        QCOMPARE(findText(r.prepared(), QStringLiteral("5"))->background, QColor(Qt::red));
        // The space in front of the grade has to be kept in the text; only the background depends
        // on the grade.
        QCOMPARE(findText(r.prepared(), QStringLiteral(" 2"))->background, QColor(Qt::white));
        bool pictured = false;
        // Stays false if the object is missing, so a lost picture fails the test just like a wrong
        // one.
        for (const PreparedObject &o : r.prepared().pages.first().objects)
            if (o.name == QLatin1String("Schuelerfoto"))
                pictured = o.image.pixelColor(1, 1) == QColor(Qt::green);
        QVERIFY(pictured);
    }

    void pageObjectsKeepTheMargins()
    {
        // Objects outside any band count from the printable area, like band objects.
        Report r;
        QVERIFY(r.loadTemplateData(
            wrap("<text name=\"Kopf\" x=\"0\" y=\"0\" width=\"185\" height=\"5\">Schule</text>"
                 "<band kind=\"reportTitle\" name=\"T\" height=\"5\"><text name=\"Titel\" x=\"0\" y=\"0\" "
                 "width=\"50\" height=\"5\">Titel</text></band>",
                 "left=\"15\" top=\"12\" right=\"10\" bottom=\"10\""),
            QStringLiteral("Rand")));
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // The object is placed at 0, 0 and lands at the left margin of 15 and the top margin of 12
        // mm.
        QCOMPARE(findText(r.prepared(), QStringLiteral("Schule"))->rect.topLeft(), QPointF(15, 12));
        // The object in the band has the same left position as the one outside, so both start from
        // the same edge.
        QCOMPARE(findText(r.prepared(), QStringLiteral("Titel"))->rect.left(), 15.0);
    }

    // A picture cell reads its image from a binary column. A row without an image must still print
    // the frame, so that the card has its place for a photo.
    void pictureFromBlobColumnOrEmptyFrame()
    {
        Report r;
        QVERIFY(r.loadTemplateData(
            wrap("<band kind=\"masterData\" name=\"Schueler\" height=\"40\" dataSource=\"S\">"
                 "<picture name=\"Foto\" width=\"30\" height=\"40\" dataField=\"Bild\" "
                 "frame=\"ltrb\"/></band>"),
            QStringLiteral("Karte")));
        QImage photo(8, 8, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // PNG keeps colours exactly, so the pixel can be compared with pure blue after it is read
        // back.
        photo.save(&buffer, "PNG");
        MemoryDataSource s(QStringLiteral("S"), {QStringLiteral("Bild")});
        s.addRow({jpeg});
        // The second row has no value at all for the picture.
        s.addRow({QVariant()});
        r.addDataSource(&s);
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        // Two cards of 40 mm fit below each other on one page.
        QCOMPARE(r.prepared().pageCount(), 1);
        const QList<PreparedObject> &objects = r.prepared().pages.first().objects;
        QCOMPARE(objects.size(), 2);
        QCOMPARE(objects.at(0).image.pixelColor(0, 0), QColor(Qt::blue));
        QVERIFY(objects.at(1).image.isNull());
        // The frame comes from the object's style and not from the image, so it is there without
        // one.
        QVERIFY(objects.at(1).style->frame.any());

        // A band as high as the page: one card page per row.
        r.templ().band(QStringLiteral("Schueler"))->height = 277;
        // The new height of 277 mm is the page's 297 mm less two margins of 10 mm, so each of the
        // three rows now fills a page.
        s.addRow({jpeg});
        QVERIFY(r.prepare());
        QCOMPARE(r.prepared().pageCount(), 3);
        // The row without an image still takes its own page, the second one.
        QVERIFY(r.prepared().pages.at(1).objects.first().image.isNull());
    }

    void checkBoxesToggleAloneOrAsRadioGroup()
    {
        // A, B and C share a tag and so form a radio group. D has no tag, starts ticked and is
        // independent of the others.
        const QByteArray xml = wrap("<band kind=\"masterData\" name=\"M\" height=\"6\" dataSource=\"S\">"
                                    "<checkbox name=\"A\" x=\"0\" width=\"5\" tag=\"5\"/>"
                                    "<checkbox name=\"B\" x=\"10\" width=\"5\" tag=\"5\"/>"
                                    "<checkbox name=\"C\" x=\"20\" width=\"5\" tag=\"5\"/>"
                                    "<checkbox name=\"D\" x=\"30\" width=\"5\" checked=\"true\"/></band>");
        Report r;
        QVERIFY(r.loadTemplateData(xml, QStringLiteral("Boxen")));
        MemoryDataSource s(QStringLiteral("S"), {QStringLiteral("x")});
        s.addRow({1});
        s.addRow({2});
        r.addDataSource(&s);
        QVERIFY(r.prepare());
        PreparedReport &p = r.prepared();
        // Writes the page's boxes as one string, x for ticked: characters 1 to 4 are the first
        // row, 5 to 8 the second.
        auto states = [&] {
            QString t;
            for (const PreparedObject &o : p.pages.first().objects)
                t += o.checked ? QLatin1Char('x') : QLatin1Char('-');
            return t;
        };
        QCOMPARE(states(), QStringLiteral("---x---x"));
        // The arguments are the page and the object's index, both counted from 0.
        QVERIFY(p.toggleCheckBox(0, 0));
        QVERIFY(p.toggleCheckBox(0, 1)); // the second of the group: only it stays ticked
        QCOMPARE(states(), QStringLiteral("-x-x---x"));
        QVERIFY(p.toggleCheckBox(0, 1)); // clicking it again keeps it ticked
        QCOMPARE(states(), QStringLiteral("-x-x---x"));
        QVERIFY(p.toggleCheckBox(0, 3)); // an untagged ticked box clears
        QVERIFY(p.toggleCheckBox(0, 4)); // the next row's group is its own
        // In the first row B is left and D is cleared. Index 4 is box A of the second row, and
        // ticking it has not touched B in the first row although the tag is the same.
        QCOMPARE(states(), QStringLiteral("-x--x--x"));
        // The second row starts at 10 + 6 = 16 mm, and B reaches from 20 to 25 mm across, so the
        // point lies in B of the second row, which has index 4 + 1 = 5.
        QCOMPARE(p.objectAt(0, QPointF(22, 18)), 5);
    }
};

KV_TEST_MAIN(TestReport)
#include "tst_report.moc"
