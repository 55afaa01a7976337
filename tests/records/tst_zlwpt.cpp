/*
 * Checks the helper functions that work on word processing documents: fields, variables,
 * bookmarks, check boxes, tables, styles, automatic fields and files. Most tests build a small
 * document with wp::Builder, call one helper and read the result back through the wp query
 * functions rather than through the helper alone. Where a change has to last, the document is
 * saved and loaded into a second one before it is compared. Texts that depend on the date run
 * under a fixed clock, and messages to the user are caught by a shared presenter.
 */
#include "platform/wp/Builder.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Tables.h"
#include "records/ZLWPT.h"
#include "support/TestApp.h"

#include <QTextTable>

using wp::TextObject;

namespace {

// A check box is a text object whose parameter holds its state and whose source selects how it is
// drawn. The default source is the square; checkBoxDisplay_data shows the others.
TextObject box(const QString &parameter, const QString &source = QStringLiteral("_ZLSAKF"))
{
    return TextObject{QStringLiteral("ANKREUZFELD"), source, parameter};
}

// A table of the given name holding one check box per entry.
void addBoxTable(wp::Document &doc, const QString &name, const QStringList &parameters)
{
    // Every call adds another one-row table to the document, so tests can place several tables,
    // even with equal names, one after the other.
    wp::Builder b(doc);
    b.table(1, int(parameters.size()), name);
    // The text behind each box makes sure that the helpers pick out the objects and are not
    // disturbed by other cell content.
    for (int i = 0; i < parameters.size(); ++i)
        b.cell(0, i).object(box(parameters.at(i))).text(QStringLiteral(" Wahl"));
    b.endTable();
}

// Returns the stored states in document order, without the translation to X and 0 that
// AnkreuzfelderToText makes. With equal names only the first table is read.
QStringList parametersOf(const wp::Document &doc, const QString &table)
{
    QStringList out;
    for (const wp::ObjectRef &o : wp::textObjects(wp::tablesNamed(doc, table).value(0)))
        out << o.object.parameter;
    return out;
}

} // namespace

// Has no members: every test builds its own document, so a test can run alone or in any order.
class TestZLWPT : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two spellings are understood: data@scope and the older scope.data, whose parts stand the
    // other way round.
    void splitFieldName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("scope");
        QTest::newRow("new form") << "Note_DE@zeugnis"
                                  << "Note_DE"
                                  << "zeugnis";
        QTest::newRow("older form") << "zeugnis.Klasse"
                                    << "Klasse"
                                    << "zeugnis";
        // Only the first two parts count; what follows a second separator is dropped, here x and
        // in the dotted form below alt.
        QTest::newRow("second at") << "Note_DE@zeugnis@x"
                                   << "Note_DE"
                                   << "zeugnis";
        QTest::newRow("second dot") << "schule.Name.alt"
                                    << "Name"
                                    << "schule";
        // The @ is looked for first. Once it is found, a dot is an ordinary character of the data
        // name.
        QTest::newRow("at wins over dot") << "Dr.Name@schueler"
                                          << "Dr.Name"
                                          << "schueler";
        // Without a separator the whole text is the data name and the scope stays empty.
        QTest::newRow("no scope") << "Klasse"
                                  << "Klasse"
                                  << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void splitFieldName()
    {
        QFETCH(QString, name);
        QFETCH(QString, data);
        QFETCH(QString, scope);
        const TZLFieldName n = SplitFieldName(name);
        QCOMPARE(n.Data, data);
        QCOMPARE(n.Scope, scope);
    }

    // Text is normalised before it is stored: CR LF and a lone CR become LF, a tab becomes four
    // spaces, and one LF at the end is dropped.
    void fieldSetText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("crlf tab final lf") << "a\r\nb\tc\n"
                                           << "a\nb    c";
        QTest::newRow("lone cr") << "a\rb"
                                 << "a\nb";
        QTest::newRow("only one final lf dropped") << "a\n\n"
                                                   << "a\n";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("umlauts") << "Łukasz Şahin"
                                 << "Łukasz Şahin";
    }
    void fieldSetText()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        wp::Document doc;
        wp::Builder b(doc);
        // The same name stands in the body, in a table cell and in the footer, with different old
        // contents. One call has to reach all three.
        b.field(QStringLiteral("Text_DE@zeugnis"), QStringLiteral("alt"));
        b.table(1, 1).cell(0, 0).field(QStringLiteral("Text_DE@zeugnis")).endTable();
        wp::Builder(doc, wp::Part::Footer).field(QStringLiteral("Text_DE@zeugnis"), QStringLiteral("x"));
        // Building the document may already have marked it, so the mark is taken off to show that
        // FieldSetText sets it.
        doc.setModified(false);
        QVERIFY(FieldSetText(doc, QStringLiteral("Text_DE@zeugnis"), text));
        QVERIFY(doc.isModified());
        int n = 0;
        // Counting to 3 matters as much as comparing: without it the loop would also pass if no
        // field were found.
        for (const wp::Range &r : wp::fields(doc)) {
            QCOMPARE(r.plainText(), stored);
            ++n;
        }
        QCOMPARE(n, 3);
        // and it survives storing
        wp::Document loaded;
        QVERIFY(wp::load(loaded, wp::save(doc)));
        QCOMPARE(wp::fieldText(loaded, QStringLiteral("Text_DE@zeugnis")).value(), stored);
    }

    // A name that is not found gives false and must leave no trace, neither in the stored bytes
    // nor in the modified mark.
    void fieldSetTextOnMissingFieldLeavesDocumentAlone()
    {
        wp::Document doc;
        wp::Builder(doc).field(QStringLiteral("A@zeugnis"), QStringLiteral("1"));
        doc.setModified(false);
        // Comparing the saved bytes covers the whole document, not only the one field that is
        // known.
        const QByteArray before = wp::save(doc);
        QVERIFY(!FieldSetText(doc, QStringLiteral("B@zeugnis"), QStringLiteral("x")));
        QVERIFY(!doc.isModified());
        QCOMPARE(wp::save(doc), before);
        // a modified mark from earlier changes is kept as well
        QVERIFY(FieldSetText(doc, QStringLiteral("A@zeugnis"), QStringLiteral("2")));
        // The call fails again, but this time the mark was set by the successful change before it
        // and must not be reset.
        QVERIFY(!FieldSetText(doc, QStringLiteral("B@zeugnis"), QStringLiteral("x")));
        QVERIFY(doc.isModified());
    }

    void fieldExistsAndRename()
    {
        wp::Document doc;
        // Two fields share the name, so the rename below has to change both.
        wp::Builder(doc).field(QStringLiteral("Kurs_DE@zeugnis")).field(QStringLiteral("Kurs_DE@zeugnis"));
        QVERIFY(FieldExists(doc, QStringLiteral("Kurs_DE@zeugnis")));
        // An empty name on either side is refused, and the fields keep their old name.
        QVERIFY(!FieldRename(doc, QStringLiteral("Kurs_DE@zeugnis"), QString()));
        QVERIFY(!FieldRename(doc, QString(), QStringLiteral("X")));
        QVERIFY(FieldExists(doc, QStringLiteral("Kurs_DE@zeugnis")));
        QVERIFY(FieldRename(doc, QStringLiteral("Kurs_DE@zeugnis"), QStringLiteral("Kurs_D@zeugnis")));
        QCOMPARE(wp::fieldNames(doc), QStringList{QStringLiteral("Kurs_D@zeugnis")});
        // fieldNames lists a name once however often it occurs; fields counts the places, so both
        // fields are still there.
        QCOMPARE(wp::fields(doc).size(), 2);
        // The result tells whether the names were usable, not whether a field was changed. Callers
        // who need to know that must ask FieldExists first.
        QVERIFY(FieldRename(doc, QStringLiteral("Fehlt"),
                            QStringLiteral("Neu"))); // nothing to rename, names given
    }

    // A variable that was never set reads as empty. Setting it again replaces the value, so the
    // document holds one entry and not two.
    void variables()
    {
        wp::Document doc;
        QCOMPARE(GetRTFVariable(doc, QStringLiteral("HG")), QString());
        SetRTFVariable(doc, QStringLiteral("HG"), QStringLiteral("bild.png;0;0;2100;2970"));
        SetRTFVariable(doc, QStringLiteral("HG"), QStringLiteral("rahmen.png;1;2;3;4"));
        QVERIFY(doc.isModified());
        QCOMPARE(GetRTFVariable(doc, QStringLiteral("HG")), QStringLiteral("rahmen.png;1;2;3;4"));
        QCOMPARE(doc.variables().size(), 1);
    }

    void hgPictureStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("hg");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "logo.png;1500;2400;300;300"
                               << "/vorlagen/Bilder/logo.png";
        QTest::newRow("windows path") << "C:\\Schule\\Bilder\\logo.png;0;0;0;0"
                                      << "/vorlagen/Bilder/logo.png";
        QTest::newRow("climbing out") << "../../etc/passwd;1;1;1;1"
                                      << "/vorlagen/Bilder/passwd";
        QTest::newRow("absolute") << "/etc/hosts"
                                  << "/vorlagen/Bilder/hosts";
        // Two dots are not a file name. The result is empty, and not the folder or its parent.
        QTest::newRow("dots only") << "..;1;1;1;1"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void hgPictureStaysInTheFolder()
    {
        QFETCH(QString, hg);
        QFETCH(QString, file);
        QCOMPARE(HGPictureFile(hg, QStringLiteral("/vorlagen/Bilder")), file);
    }

    void bookmarks()
    {
        wp::Document doc;
        wp::Builder b(doc);
        // Creates the order A_DE, A_MA, A_DE, which the indexes below rely on. The second A_DE
        // sits in a table cell.
        b.bookmark(QStringLiteral("A_DE"), QStringLiteral("eins"))
            .text(QStringLiteral(" "))
            .bookmark(QStringLiteral("A_MA"));
        b.table(1, 1).cell(0, 0).bookmark(QStringLiteral("A_DE"), QStringLiteral("zwei")).endTable();
        QCOMPARE(BookmarkGetText(doc, QStringLiteral("A_DE"), false), QStringLiteral("zwei")); // the last one
        QCOMPARE(BookmarkGetText(doc, QStringLiteral("A_EN"), false), QString());
        // Reading takes the last bookmark of a name, but writing changes all of them: positions 0
        // and 2 both get the new text.
        QVERIFY(BookmarkSetText(doc, QStringLiteral("A_DE"), QStringLiteral("*1)"), false));
        QCOMPARE(wp::bookmarks(doc).at(0).plainText(), QStringLiteral("*1)"));
        QCOMPARE(wp::bookmarks(doc).at(2).plainText(), QStringLiteral("*1)"));
        QVERIFY(!BookmarkSetText(doc, QStringLiteral("A_EN"), QStringLiteral("x"), false));
        // An empty name addresses every bookmark, so a caller with a missing name would overwrite
        // them all.
        QVERIFY(BookmarkSetText(doc, QString(), QStringLiteral("alle"), false));
        for (const wp::Range &r : wp::bookmarks(doc))
            QCOMPARE(r.plainText(), QStringLiteral("alle"));

        // formatted: RTF in, native out, and back into another bookmark
        const QString rtf = QStringLiteral("{\\rtf1\\ansi {\\b 1. Halbjahr} und {\\strike 2. Halbjahr}}");
        // The last argument says that the text carries formatting. The RTF commands are then
        // interpreted and do not appear in the plain text read back below.
        QVERIFY(BookmarkSetText(doc, QStringLiteral("A_MA"), rtf, true));
        QCOMPARE(BookmarkGetText(doc, QStringLiteral("A_MA"), false),
                 QStringLiteral("1. Halbjahr und 2. Halbjahr"));
        // Reading with formatting returns the native format, not RTF. BookmarkSetText accepts
        // both, so the result can be written straight into another bookmark.
        const QString native = BookmarkGetText(doc, QStringLiteral("A_MA"), true);
        QVERIFY(wp::isRichText(native.toUtf8()));
        QVERIFY(BookmarkSetText(doc, QStringLiteral("A_DE"), native, true));
        // The search finds the first occurrence, which lies in the first A_DE and so was written
        // from the native text. The cursor ends behind the match, where charFormat gives the
        // format of the struck text.
        const QTextCursor struck = doc.body()->find(QStringLiteral("2. Halbjahr"));
        QVERIFY(struck.charFormat().fontStrikeOut());
        QCOMPARE(BookmarkGetText(doc, QStringLiteral("A_DE"), false),
                 QStringLiteral("1. Halbjahr und 2. Halbjahr"));
    }

    // The source decides the look: _ZLSAKF draws squares, _ZLSAKFR circles, and a text with #
    // gives the words for on and off. The form boxes have no source and use the squares.
    void checkBoxDisplay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("shown");
        QTest::newRow("square on") << "ANKREUZFELD"
                                   << "_ZLSAKF"
                                   << "true"
                                   << "\u2612";
        // The square counts only true as on, while word pairs and form boxes accept yes as well.
        QTest::newRow("square yes is off") << "ANKREUZFELD"
                                           << "_ZLSAKF"
                                           << "yes"
                                           << "\u2610";
        QTest::newRow("circle on") << "ANKREUZFELD"
                                   << "_ZLSAKFR"
                                   << "true"
                                   << "\u25C9";
        QTest::newRow("circle off") << "ANKREUZFELD"
                                    << "_ZLSAKFR"
                                    << "false"
                                    << "\u25CB";
        QTest::newRow("text on") << "ANKREUZFELD"
                                 << "Ja#Nein"
                                 << "true"
                                 << "Ja";
        QTest::newRow("text yes") << "ANKREUZFELD"
                                  << "Ja#Nein"
                                  << "yes"
                                  << "Ja";
        QTest::newRow("text off") << "ANKREUZFELD"
                                  << "Ja#Nein"
                                  << "false"
                                  << "Nein";
        QTest::newRow("text trimmed") << "ANKREUZFELD"
                                      << " Ja # Nein "
                                      << "false"
                                      << "Nein";
        // An empty half shows one blank and not an empty string.
        QTest::newRow("empty on part") << "ANKREUZFELD"
                                       << "#Nein"
                                       << "true"
                                       << " ";
        QTest::newRow("form box yes") << "FORMCHECKBOX"
                                      << ""
                                      << "yes"
                                      << "\u2612";
        QTest::newRow("form box off") << "CHECKBOX"
                                      << ""
                                      << "false"
                                      << "\u2610";
    }
    void checkBoxDisplay()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        QFETCH(QString, parameter);
        QFETCH(QString, shown);
        const TextObject object{name, source, parameter};
        // The start value appears in no expected text, so a call that left it untouched would be
        // noticed.
        QString text = QStringLiteral("unverändert");
        QVERIFY(AutoFieldText(wp::Document(), object, TAutoFieldContext(), text));
        QCOMPARE(text, shown);
        // The state is judged without the source: yes counts as checked even for the square that
        // is drawn as off.
        QCOMPARE(AnkreuzfeldChecked(object),
                 parameter == QLatin1String("true") || parameter == QLatin1String("yes"));
    }

    void checkBoxTables()
    {
        wp::Document doc;
        // This box is the first object of the document and belongs to no table. It is the control
        // for the table-wide change at the end.
        wp::Builder(doc).object(box(QStringLiteral("false"))).paragraph(); // outside any table
        addBoxTable(doc, QStringLiteral("AKTB_Wahl"),
                    {QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("false")});
        // The states are listed in document order with X for true and 0 for anything else, so yes
        // gives 0, as the square shows it. A table that does not exist gives an empty text.
        QCOMPARE(AnkreuzfelderToText(doc, QStringLiteral("AKTB_Wahl")), QStringLiteral("X,0,0"));
        QCOMPARE(AnkreuzfelderToText(doc, QStringLiteral("AKTB_Fehlt")), QString());

        addBoxTable(doc, QStringLiteral("AKTB_Vier"),
                    {QStringLiteral("false"), QStringLiteral("true"), QStringLiteral("true"),
                     QStringLiteral("false")});
        // Two entries meet four boxes: the first two become true and false, and the rest keep
        // their state, so false, true, true, false turns into true, false, true, false.
        QVERIFY(AnkreuzfelderFromText(doc, QStringLiteral("AKTB_Vier"), QStringLiteral("X,0")));
        QCOMPARE(parametersOf(doc, QStringLiteral("AKTB_Vier")),
                 QStringList({QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("true"),
                              QStringLiteral("false")}));
        QVERIFY(!AnkreuzfelderFromText(doc, QStringLiteral("AKTB_Fehlt"), QStringLiteral("X")));

        // Sets the boxes of all tables in one go. The reload below shows it for AKTB_Wahl too,
        // which read X,0,0 before.
        QVERIFY(TabellenAnkreuzfelderSetzen(doc, true));
        QCOMPARE(AnkreuzfelderToText(doc, QStringLiteral("AKTB_Vier")), QStringLiteral("X,X,X,X"));
        QCOMPARE(wp::textObjects(doc).first().object.parameter,
                 QStringLiteral("false")); // outside: untouched

        // states survive storing
        wp::Document loaded;
        QVERIFY(wp::load(loaded, wp::save(doc)));
        QCOMPARE(AnkreuzfelderToText(loaded, QStringLiteral("AKTB_Wahl")), QStringLiteral("X,X,X"));
    }

    void tableNames()
    {
        wp::Document doc;
        // Two tables named TBL with a differently named one between them, and a last one whose
        // prefix differs only in case.
        addBoxTable(doc, QStringLiteral("TBL"), {QStringLiteral("true")});
        addBoxTable(doc, QStringLiteral("Noten"), {QStringLiteral("true")});
        addBoxTable(doc, QStringLiteral("TBL"), {QStringLiteral("false")});
        addBoxTable(doc, QStringLiteral("aktb_x"), {QStringLiteral("false")});
        // Numbers the matching tables in document order from 0 and returns how many were renamed.
        // The table between them takes no number.
        QCOMPARE(TabellenNummerieren(doc, QStringLiteral("TBL"), QStringLiteral("AKTB_Nr")), 2);
        QStringList names;
        // The prefix is compared with regard to case, so aktb_x is not listed.
        QCOMPARE(TabellenNamen(doc, names, QStringLiteral("AKTB_")), 2);
        QCOMPARE(names, QStringList({QStringLiteral("AKTB_Nr0"), QStringLiteral("AKTB_Nr1")}));
        // Number 1 is the table with the unchecked box, which proves that the order was kept.
        QCOMPARE(AnkreuzfelderToText(doc, QStringLiteral("AKTB_Nr1")), QStringLiteral("0"));
        // An empty prefix matches nothing rather than everything, and the names of the previous
        // call are removed from the list.
        QCOMPARE(TabellenNamen(doc, names, QString()), 0);
        QVERIFY(names.isEmpty());
        // A second run finds no TBL any more, so it changes nothing.
        QCOMPARE(TabellenNummerieren(doc, QStringLiteral("TBL"), QStringLiteral("AKTB_Nr")), 0);
        // the new names are stored
        wp::Document loaded;
        QVERIFY(wp::load(loaded, wp::save(doc)));
        QCOMPARE(TabellenNamen(loaded, names, QStringLiteral("AKTB_")), 2);
    }

    void tableRowsAtTheCursor()
    {
        wp::Document doc;
        wp::Builder b(doc);
        b.text(QStringLiteral("vor der Tabelle")).paragraph();
        b.table(3, 2, QStringLiteral("AKTB_Wahl"));
        // Only the middle row is filled, with a box and a field, so a copy of the wrong row would
        // show.
        b.cell(1, 0)
            .object(box(QStringLiteral("true")))
            .cell(1, 1)
            .field(QStringLiteral("Text_DE@zeugnis"), QStringLiteral("gut"));
        b.endTable();
        QTextTable *table = wp::tablesNamed(doc, QStringLiteral("AKTB_Wahl")).first();
        auto &presenter = kvtest::presenter();
        // The presenter is shared between tests. Clearing it lets the message count below start
        // from 0.
        presenter.clear();

        // The row is taken from the cursor, here row 1. The copy brings the box with its state and
        // the field with its name, so both rows answer to one FieldSetText.
        QVERIFY(TabellenzeileKopieren(nullptr, table->cellAt(1, 1).firstCursorPosition()));
        QCOMPARE(table->rows(), 4);
        QCOMPARE(AnkreuzfelderToText(doc, QStringLiteral("AKTB_Wahl")), QStringLiteral("X,X"));
        QVERIFY(FieldSetText(doc, QStringLiteral("Text_DE@zeugnis"), QStringLiteral("sehr gut")));
        QCOMPARE(wp::fields(doc).size(), 2);

        // Splits above the cursor's row: rows 0 and 1 stay in the table that the pointer refers
        // to, and the other two of the four move to a new table with the same name.
        QVERIFY(TabelleTrennen(nullptr, table->cellAt(2, 0).firstCursorPosition()));
        QCOMPARE(wp::tablesNamed(doc, QStringLiteral("AKTB_Wahl")).size(), 2);
        QCOMPARE(table->rows(), 2);
        QCOMPARE(presenter.messageCount(), 0);

        // A new cursor stands at the start of the document, in the paragraph before the table.
        // Both functions then return false and tell the user what to do.
        QTextCursor outside(doc.body());
        QVERIFY(!TabellenzeileKopieren(nullptr, outside));
        QCOMPARE(presenter.last().instruction, QStringLiteral("Keine Tabelle ausgewählt"));
        QCOMPARE(presenter.last().content,
                 QStringLiteral(
                     "Bitte setzen Sie zunächst den Cursor in die Tabellenzeile, die Sie kopieren möchten."));
        QCOMPARE(presenter.last().icon, ui::Icon::Information);
        QVERIFY(!TabelleTrennen(nullptr, outside));
        QCOMPARE(presenter.last().content,
                 QStringLiteral("Bitte setzen Sie zunächst den Cursor in die Tabellenzeile, an "
                                "der Sie die Tabelle trennen möchten."));
        QVERIFY(presenter.problems().isEmpty());
    }

    // Renames a style and then gives it a new font. Both calls return false for a name that does
    // not exist.
    void styles()
    {
        wp::Document doc;
        wp::Style s;
        s.name = QStringLiteral("Standard");
        s.charFormat.setFontItalic(true);
        doc.setStyle(s);
        wp::Builder(doc).styled(QStringLiteral("Standard")).text(QStringLiteral("Text"));
        QVERIFY(!StyleRename(doc, QStringLiteral("Fehlt"), QStringLiteral("X")));
        QVERIFY(StyleRename(doc, QStringLiteral("Standard"), QStringLiteral("Zeugnistext")));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(12);
        font.setBold(true);
        // The old name is no longer valid after the rename, so a caller must go on with the new
        // one.
        QVERIFY(!StyleSetFont(doc, QStringLiteral("Standard"), font));
        QVERIFY(StyleSetFont(doc, QStringLiteral("Zeugnistext"), font));
        const QTextCharFormat f = doc.style(QStringLiteral("Zeugnistext"))->charFormat;
        // The size is compared as whole hundredths of a point, 12 pt being 1200, to avoid
        // comparing floating-point values.
        QCOMPARE(qRound(f.fontPointSize() * 100), 1200);
        QCOMPARE(f.fontWeight(), int(QFont::Bold));
        // The style began as italic and the font is not, so setting a font replaces such
        // attributes instead of adding to them.
        QVERIFY(!f.fontItalic());
        // A twip is 1/1440 inch: 2.5 / 2.54 * 1440 is about 1417.3, stored as 1417. The way back
        // gives about 2.4994, so it is compared with two decimals only.
        QCOMPARE(CmToTwips(2.5), 1417);
        QCOMPARE(QString::number(TwipsToCm(1417), 'f', 2), QStringLiteral("2.50"));
    }

    void autoFieldTexts_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The two moments lie on either side of a change of school year: March belongs to the
        // second half of 2023/2024, October to the first half of 2024/2025.
        const QDateTime march(QDate(2024, 3, 15), QTime(8, 5));
        const QDateTime october(QDate(2024, 10, 15), QTime(14, 30));
        // Day and month have no leading zeros in the date, whereas the time below is padded to
        // 08:05.
        QTest::newRow("datum") << march << "DATUM"
                               << "15.3.2024";
        QTest::newRow("datum lang") << march << "DATUM_LANG"
                                    << "15. März 2024";
        QTest::newRow("wochentag") << march << "WOCHENTAG"
                                   << "Freitag";
        QTest::newRow("zeit") << march << "ZEIT"
                              << "08:05";
        QTest::newRow("jahr") << march << "JAHR"
                              << "2024";
        QTest::newRow("monat") << october << "MONAT"
                               << "Oktober";
        QTest::newRow("schuljahr march") << march << "SCHULJAHR"
                                         << "2023/2024";
        QTest::newRow("schuljahr october") << october << "SCHULJAHR"
                                           << "2024/2025";
        QTest::newRow("halbjahr march") << march << "HALBJAHR"
                                        << "2";
        // The last day of January still belongs to half-year 1. The null time is taken as midnight
        // by QDateTime.
        QTest::newRow("halbjahr january") << QDateTime(QDate(2025, 1, 31), QTime()) << "HALBJAHR"
                                          << "1";
        // In the second half-year the text covers both halves, in the first only 1.
        QTest::newRow("halbjahr12 march") << march << "HALBJAHR12"
                                          << "1. und 2.";
        QTest::newRow("halbjahr12 october") << october << "HALBJAHR12"
                                            << "1.";
        // SEITENZAHL shows the number of pages, not the current page. NEXTPAGE below also gives 3,
        // but as page 2 + 1.
        QTest::newRow("seitenzahl") << march << "SEITENZAHL"
                                    << "3";
        QTest::newRow("nextpage") << march << "NEXTPAGE"
                                  << "3";
        // Three words of plain text and the one inside the field make 4, so field contents are
        // counted.
        QTest::newRow("wortzahl") << march << "WORTZAHL"
                                  << "4";
        QTest::newRow("dateiname") << march << "DATEINAME"
                                   << "zeugnis.kvz";
        QTest::newRow("textblock") << march << "TEXTBLOCKAUSWAHLFELD"
                                   << "[TEXTBLOCK auswählen]";
        // An unknown name leaves the passed text as it was, and the call still returns true.
        QTest::newRow("unknown") << march << "GIBTSNICHT"
                                 << "vorher";
    }
    void autoFieldTexts()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // Has to exist before AutoFieldText is called and lasts until the end of the function, so
        // date and time come from the row and not from the machine.
        kvtest::FixedClock clock(now);
        wp::Document doc;
        wp::Builder(doc)
            .text(QStringLiteral("Drei Wörter hier "))
            .field(QStringLiteral("F"), QStringLiteral("und"));
        // A full path is set, but DATEINAME is expected to show only its last part.
        doc.setFileName(QStringLiteral("/tmp/vorlagen/zeugnis.kvz"));
        TAutoFieldContext context;
        context.Page = 2;
        context.PageCount = 3;
        QString text = QStringLiteral("vorher");
        QColor background;
        QVERIFY(AutoFieldText(doc, TextObject{name, QString(), QString()}, context, text, &background));
        QCOMPARE(text, shown);
        // Of the names in the table only the text block field gets a background colour. For the
        // others the colour stays invalid, which callers can take as no background.
        QCOMPARE(background.isValid(), name == QLatin1String("TEXTBLOCKAUSWAHLFELD"));
    }

    void nextPageAndRandomAreSound()
    {
        wp::Document doc;
        TAutoFieldContext last;
        // On the last page there is no next one: the text becomes empty rather than 4, and the old
        // text is not kept.
        last.Page = 3;
        last.PageCount = 3;
        QString text = QStringLiteral("x");
        AutoFieldText(doc, TextObject{QStringLiteral("NEXTPAGE"), {}, {}}, last, text);
        QCOMPARE(text, QString());
        TAutoFieldContext seeded;
        // With a fixed seed the field gives the same number each time it is evaluated. The range
        // runs from 0 to 99.
        seeded.RandomSeed = 4711;
        QString a, b;
        AutoFieldText(doc, TextObject{QStringLiteral("RANDOM100"), {}, {}}, seeded, a);
        AutoFieldText(doc, TextObject{QStringLiteral("RANDOM100"), {}, {}}, seeded, b);
        QCOMPARE(a, b);
        QVERIFY(a.toInt() >= 0 && a.toInt() < 100);
    }

    void files()
    {
        kvtest::CaseFolder folder;
        wp::Document doc;
        // One name is used twice, so counting names and counting fields would give 2 and 3.
        wp::Builder(doc)
            .field(QStringLiteral("Name@schueler"))
            .field(QStringLiteral("Klasse@zeugnis"))
            .field(QStringLiteral("Name@schueler"));
        const QString native = folder.file(QStringLiteral("vorlage.kvz"));
        QVERIFY(wp::saveFile(doc, native));
        const QString rtf = folder.file(QStringLiteral("vorlage.rtf"));
        QVERIFY(wp::saveFile(doc, rtf, wp::Format::Rtf));
        // The old entry shows that the list is replaced and not extended.
        QStringList names{QStringLiteral("alt")};
        // Each name is returned once, in the order in which it first appears in the document.
        QCOMPARE(FileFieldNames(native, names), 2);
        QCOMPARE(names, QStringList({QStringLiteral("Name@schueler"), QStringLiteral("Klasse@zeugnis")}));
        // A file that cannot be read gives 0 and also empties the list, so no names of the
        // previous file remain.
        QCOMPARE(FileFieldNames(folder.file(QStringLiteral("fehlt.kvz")), names), 0);
        QVERIFY(names.isEmpty());

        // The source may be RTF, but the returned text is in the native format, recognised by its
        // signature. Loading it again shows that the fields came through both conversions.
        const QString fromRtf = FileToWPTString(rtf);
        QVERIFY(fromRtf.toUtf8().startsWith(QByteArray(wp::NativeSignature)));
        wp::Document loaded;
        QVERIFY(wp::load(loaded, fromRtf.toUtf8()));
        QCOMPARE(wp::fieldNames(loaded),
                 QStringList({QStringLiteral("Name@schueler"), QStringLiteral("Klasse@zeugnis")}));
        // Failure is reported by an empty string only, so callers have to test for that before
        // loading the text.
        QCOMPARE(FileToWPTString(folder.file(QStringLiteral("fehlt.kvz"))), QString());
        QCOMPARE(FileToWPTString(folder.path()), QString()); // a folder is no document
    }

    void resourceDocuments()
    {
        wp::Document doc;
        wp::Builder(doc).text(QStringLiteral("alt"));
        // An empty name is turned away before the document is touched.
        QVERIFY(!LoadResourceDocument(doc, QString()));
        QVERIFY(!doc.isEmpty()); // an empty name changes nothing
        // An unknown name also returns false, but here the old content is gone. After false a
        // caller cannot assume that the document is unchanged.
        QVERIFY(!LoadResourceDocument(doc, QStringLiteral("GIBTSNICHT")));
        QVERIFY(doc.isEmpty());
    }

    // Pins down the options a view starts with when nothing has been set. A changed default has to
    // be changed here as well.
    void viewOptionsStartValues()
    {
        const TWPTAnsichtOptionen o;
        QVERIFY(o.KorrektAnfuehrungszeichen && !o.ShowCR && o.ShowSPC && !o.ShowGridlines &&
                !o.ShowDruckbereich);
        QVERIFY(!o.ShowFields && !o.ShowBookmarks && o.ShowToolbar && o.ShowRulers && o.ShowStatusline);
    }
};

// The generated code is included after the class for the same reason as in every test whose
// Q_OBJECT class stands in a source file: it needs the full class definition.
KV_TEST_MAIN(TestZLWPT)
#include "tst_zlwpt.moc"
