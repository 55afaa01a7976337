/*
 * Runs the modal dialogs of the text editor, from fonts and paragraphs to headers and spelling.
 * Most follow one path: read the values at the cursor, fill a form, run it through the presenter,
 * and write the new format back only after OK and where editing is allowed. On the way lengths
 * change units: Qt formats hold pixels at 96 dpi, the page setup holds twips, the user sees
 * centimetres or points. The header dialog works on copies until OK, while the spelling dialog
 * changes the text as it goes, led by a walk that keeps its place between clicks.
 */
#include "platform/wp/Dialogs.h"

#include "platform/ui/Presenter.h"
#include "platform/wp/Bounds.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Spelling.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QVBoxLayout>

namespace wp {

namespace {

// A plain form dialog with "OK"/"Abbrechen".
class FormDialog : public QDialog {
public:
    FormDialog(QWidget *owner, const QString &name, const QString &title) : QDialog(owner)
    {
        setObjectName(name);
        setWindowTitle(title);
        auto *box = new QVBoxLayout(this);
        // The form layout goes into the box before the buttons, so rows that are added later still
        // appear above them.
        form = new QFormLayout;
        box->addLayout(form);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btAbbrechen"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
        box->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // Names the widget, gives it a labelled row and returns it with its own type, so that a caller
    // can create a widget and go on with calls such as setRange() on the result.
    template <typename W>
    W *add(const QString &label, const QString &name, W *widget)
    {
        widget->setObjectName(name);
        form->addRow(label, widget);
        return widget;
    }
    // A spin box for a length in centimetres. The range reaches as far below zero as above it,
    // because a hanging first line is a negative indent; dialogs in which a negative length has no
    // meaning raise the minimum to 0 afterwards.
    QDoubleSpinBox *cm(const QString &label, const QString &name, double value, double max = 50)
    {
        auto *spin = new QDoubleSpinBox(this);
        spin->setDecimals(2);
        // The range has to come before setValue(), which clamps to the range in force: with the
        // default minimum of 0 an indent of -1 cm would turn into 0.
        spin->setRange(-max, max);
        spin->setSingleStep(0.1);
        spin->setSuffix(QStringLiteral(" cm"));
        spin->setValue(value);
        return add(label, name, spin);
    }
    bool run() { return ui::Presenter::instance().execDialog(this) == QDialog::Accepted; }

    QFormLayout *form;
    QDialogButtonBox *buttons;
};

// Format lengths are in pixels at the default resolution (as Qt keeps them).
double pxToCm(qreal px)
{
    // 96 px are one inch of 2.54 cm, so 48 px give 1.27 cm, and cmToPx(1.27) leads back to 48.
    return px / 96.0 * 2.54;
}
qreal cmToPx(double cm)
{
    return cm / 2.54 * 96.0;
}

}  // namespace

bool fontDialog(QWidget *owner, Editor &editor)
{
    QFontDialog dialog(editor.currentCharFormat().font(), owner);
    dialog.setObjectName(QStringLiteral("dlgFont"));
    dialog.setWindowTitle(QStringLiteral("Zeichen"));
    if (ui::Presenter::instance().execDialog(&dialog) != QDialog::Accepted)
        return false;
    if (!editor.canEditHere())
        return false;
    QTextCharFormat f;
    // Takes over only the properties the chosen font sets explicitly. A merge then leaves
    // everything else in the text's format, such as its colour, as it was.
    f.setFont(dialog.selectedFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    // A copy of the editor's cursor, so that selecting the word below does not change the
    // selection the user sees. Without a selection the word at the cursor gets the font, and the
    // merge into the current format gives it to the text typed next as well.
    QTextCursor c = editor.textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(f);
    editor.mergeCurrentCharFormat(f);
    return true;
}

bool paragraphDialog(QWidget *owner, Editor &editor)
{
    const QTextBlockFormat current = editor.textCursor().blockFormat();
    FormDialog d(owner, QStringLiteral("dlgAbsatz"), QStringLiteral("Absatz"));
    auto *align = d.add(QStringLiteral("Ausrichtung"), QStringLiteral("cbAusrichtung"), new QComboBox(&d));
    align->addItems({QStringLiteral("links"), QStringLiteral("zentriert"), QStringLiteral("rechts"), QStringLiteral("Blocksatz")});
    const Qt::Alignment a = current.alignment() & Qt::AlignHorizontal_Mask;
    // The index follows the order of the items above and of alignments[] below, so a change to one
    // of the three needs the same change in the others. Anything that is not centred, right or
    // justified counts as left.
    align->setCurrentIndex(a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : a & Qt::AlignJustify ? 3 : 0);
    auto *left = d.cm(QStringLiteral("Einzug links"), QStringLiteral("eEinzugLinks"), pxToCm(current.leftMargin()));
    auto *right = d.cm(QStringLiteral("Einzug rechts"), QStringLiteral("eEinzugRechts"), pxToCm(current.rightMargin()));
    auto *first = d.cm(QStringLiteral("Erste Zeile"), QStringLiteral("eErsteZeile"), pxToCm(current.textIndent()));
    auto *before = d.add(QStringLiteral("Abstand vor (pt)"), QStringLiteral("eAbstandVor"), new QDoubleSpinBox(&d));
    before->setRange(0, 200);
    // Paragraph spacing is shown in points: 96 px are 72 pt, so a margin of 16 px appears as 12
    // pt, and 12 pt are written back as 16 px.
    before->setValue(current.topMargin() * 72.0 / 96.0);
    auto *after = d.add(QStringLiteral("Abstand nach (pt)"), QStringLiteral("eAbstandNach"), new QDoubleSpinBox(&d));
    after->setRange(0, 200);
    after->setValue(current.bottomMargin() * 72.0 / 96.0);
    auto *line = d.add(QStringLiteral("Zeilenabstand (%)"), QStringLiteral("eZeilenabstand"), new QSpinBox(&d));
    line->setRange(50, 300);
    // Only a proportional line height is a percentage that this field can show; for the other
    // kinds the number is a length or has no meaning, so the field starts at 100.
    line->setValue(current.lineHeightType() == QTextBlockFormat::ProportionalHeight ? int(current.lineHeight()) : 100);
    if (!d.run() || !editor.canEditHere())
        return false;
    // Holds nothing but the properties edited here. Merging it leaves the paragraph's tabs, style
    // name and background alone, and it reaches every paragraph of the selection.
    QTextBlockFormat f;
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    f.setAlignment(alignments[align->currentIndex()]);
    f.setLeftMargin(cmToPx(left->value()));
    f.setRightMargin(cmToPx(right->value()));
    f.setTextIndent(cmToPx(first->value()));
    f.setTopMargin(before->value() * 96.0 / 72.0);
    f.setBottomMargin(after->value() * 96.0 / 72.0);
    f.setLineHeight(line->value(), QTextBlockFormat::ProportionalHeight);
    editor.textCursor().mergeBlockFormat(f);
    return true;
}

bool tabsDialog(QWidget *owner, Editor &editor)
{
    // A working copy: adding and removing change this list alone, and the paragraph gets it after
    // OK.
    QList<QTextOption::Tab> tabs = editor.textCursor().blockFormat().tabPositions();
    FormDialog d(owner, QStringLiteral("dlgTabulator"), QStringLiteral("Tabulator"));
    auto *list = d.add(QStringLiteral("Tabstopps"), QStringLiteral("lbTabs"), new QListWidget(&d));
    auto *position = d.cm(QStringLiteral("Position"), QStringLiteral("eTabPosition"), 0, 60);
    auto *kind = d.add(QStringLiteral("Ausrichtung"), QStringLiteral("cbTabArt"), new QComboBox(&d));
    kind->addItems({QStringLiteral("links"), QStringLiteral("rechts"), QStringLiteral("zentriert"), QStringLiteral("dezimal")});
    auto *add = d.add(QString(), QStringLiteral("btHinzufuegen"), new QPushButton(QStringLiteral("Hinzufügen"), &d));
    auto *remove = d.add(QString(), QStringLiteral("btEntfernen"), new QPushButton(QStringLiteral("Entfernen"), &d));
    // Sorts the tabs by position and rebuilds the visible list from them. Both are then in the
    // same order, so a row number in the list is also the index in tabs, which the remove button
    // relies on.
    auto refill = [&] {
        list->clear();
        std::sort(tabs.begin(), tabs.end(), [](const auto &a, const auto &b) { return a.position < b.position; });
        for (const QTextOption::Tab &t : tabs)
            list->addItem(QStringLiteral("%1 cm").arg(pxToCm(t.position), 0, 'f', 2));
    };
    refill();
    QObject::connect(add, &QPushButton::clicked, &d, [&] {
        const QTextOption::TabType types[] = {QTextOption::LeftTab, QTextOption::RightTab, QTextOption::CenterTab,
                                              QTextOption::DelimiterTab};
        // types[] has the order of the items in the combo box, which is not the order of Qt's
        // enum; a new kind has to be added at the same place in both.
        QTextOption::Tab tab(cmToPx(position->value()), types[kind->currentIndex()]);
        // A decimal tab lines numbers up at their delimiter, in German notation the comma: 3,50
        // and 12,75 stand with their commas one below the other.
        if (tab.type == QTextOption::DelimiterTab)
            tab.delimiter = QLatin1Char(',');
        tabs.append(tab);
        refill();
    });
    QObject::connect(remove, &QPushButton::clicked, &d, [&] {
        const int row = list->currentRow();
        // The row is -1 while no entry is current, for example in an empty list; a click then has
        // no effect.
        if (row >= 0 && row < tabs.size()) {
            tabs.removeAt(row);
            refill();
        }
    });
    if (!d.run() || !editor.canEditHere())
        return false;
    QTextBlockFormat f;
    // The tabs are one property holding the whole list, so the merge replaces the tabs of each
    // selected paragraph instead of joining the two lists. An empty list removes them.
    f.setTabPositions(tabs);
    editor.textCursor().mergeBlockFormat(f);
    return true;
}

bool bordersDialog(QWidget *owner, Editor &editor)
{
    QTextCursor cursor = editor.textCursor();
    // Decides what the dialog works on. Inside a table the line settings go to the whole table and
    // the shading to the selected cells; elsewhere currentTable() is null and the shading goes to
    // the paragraphs.
    QTextTable *table = cursor.currentTable();
    FormDialog d(owner, QStringLiteral("dlgRahmen"), QStringLiteral("Rahmen und Schattierung"));
    auto *width = d.add(QStringLiteral("Linienstärke (pt)"), QStringLiteral("eRahmenBreite"), new QDoubleSpinBox(&d));
    width->setRange(0, 10);
    width->setSingleStep(0.25);
    QColor colour = Qt::black;
    QColor shade = Qt::lightGray;
    if (table) {
        width->setValue(table->format().border() * 72.0 / 96.0);
        colour = table->format().borderBrush().color();
    }
    auto *pickColour = d.add(QStringLiteral("Linienfarbe"), QStringLiteral("btRahmenFarbe"), new QPushButton(QStringLiteral("Farbe..."), &d));
    auto *shading = d.add(QStringLiteral("Schattierung"), QStringLiteral("cbSchattierung"), new QCheckBox(QStringLiteral("Hintergrund"), &d));
    auto *pickShade = d.add(QString(), QStringLiteral("btSchattierungFarbe"), new QPushButton(QStringLiteral("Farbe..."), &d));
    QObject::connect(pickColour, &QPushButton::clicked, &d, [&] {
        const QColor c = QColorDialog::getColor(colour, &d);
        if (c.isValid())
            colour = c;
    });
    QObject::connect(pickShade, &QPushButton::clicked, &d, [&] {
        const QColor c = QColorDialog::getColor(shade, &d);
        // A cancelled colour dialog returns an invalid colour, which leaves shade and check box
        // alone. A chosen colour ticks the box too, because without the tick the shade would not
        // be applied.
        if (c.isValid()) {
            shade = c;
            shading->setChecked(true);
        }
    });
    if (!d.run() || !editor.canEditHere())
        return false;
    if (table) {
        QTextTableFormat f = table->format();
        f.setBorder(width->value() * 96.0 / 72.0);
        f.setBorderBrush(colour);
        f.setBorderStyle(width->value() > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        table->setFormat(f);
        int r0, c0, rows, cols;
        cursor.selectedTableCells(&r0, &rows, &c0, &cols);
        // selectedTableCells() reports -1 for everything unless the selection spans several cells.
        // The cell at the cursor then stands for a block of one row and one column.
        if (rows < 1) {
            const QTextTableCell cell = table->cellAt(cursor);
            r0 = cell.row();
            c0 = cell.column();
            rows = cols = 1;
        }
        for (int r = r0; r < r0 + rows; ++r)
            for (int c = c0; c < c0 + cols; ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                // Starts from the cell's own format, so its other properties stay when only the
                // background changes. A merged cell comes up once for each row and column it
                // covers and simply gets the same format again.
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                if (shading->isChecked())
                    cf.setBackground(shade);
                else
                    cf.clearBackground();
                cell.setFormat(cf);
            }
    } else {
        QTextBlockFormat f;
        if (shading->isChecked())
            f.setBackground(shade);
        else
            f.clearBackground();
        cursor.mergeBlockFormat(f);
    }
    return true;
}

bool pageSetupDialog(QWidget *owner, Editor &editor)
{
    // The page of the section the cursor stands in.
    const int at = editor.textCursor().position();
    // A copy. Until setPageSetupAt() at the end the section keeps its old setup, so cancelling or
    // refused margins leave nothing to undo.
    PageSetup page = editor.wpDocument().pageSetupAt(at);
    FormDialog d(owner, QStringLiteral("dlgSeite"), QStringLiteral("Seite einrichten"));
    struct Paper {
        const char *name;
        int width, height;
    };
    // Sizes are in twips, 1440 to the inch, so 11906 is 21 cm. They are given upright, with the
    // short edge as the width; landscape is a flag of its own in the page setup.
    static const Paper papers[] = {{"A4", 11906, 16838}, {"A5", 8391, 11906}, {"A3", 16838, 23811}, {"Letter", 12240, 15840}};
    auto *paper = d.add(QStringLiteral("Papierformat"), QStringLiteral("cbPapier"), new QComboBox(&d));
    int selected = -1;
    for (int i = 0; i < 4; ++i) {
        paper->addItem(QString::fromLatin1(papers[i].name));
        // Allows for rounding in stored sizes: less than 20 twips, about a third of a millimetre,
        // still counts as the same paper. A page of 11900 by 16840 is shown as A4.
        if (qAbs(papers[i].width - page.paperWidth) < 20 && qAbs(papers[i].height - page.paperHeight) < 20)
            selected = i;
    }
    // A size that matches none of the four gets an entry of its own at index 4. The entry exists
    // only for such pages, so a user cannot switch from a standard size to a custom one.
    if (selected < 0) {
        paper->addItem(QStringLiteral("Benutzerdefiniert"));
        selected = 4;
    }
    paper->setCurrentIndex(selected);
    auto *orientation = d.add(QStringLiteral("Ausrichtung"), QStringLiteral("cbAusrichtung"), new QComboBox(&d));
    orientation->addItems({QStringLiteral("Hochformat"), QStringLiteral("Querformat")});
    orientation->setCurrentIndex(page.landscape ? 1 : 0);
    auto cm = [](int twips) { return units::twipsToCm(twips); };
    auto *left = d.cm(QStringLiteral("Rand links"), QStringLiteral("eRandLinks"), cm(page.marginLeft));
    auto *top = d.cm(QStringLiteral("Rand oben"), QStringLiteral("eRandOben"), cm(page.marginTop));
    auto *right = d.cm(QStringLiteral("Rand rechts"), QStringLiteral("eRandRechts"), cm(page.marginRight));
    auto *bottom = d.cm(QStringLiteral("Rand unten"), QStringLiteral("eRandUnten"), cm(page.marginBottom));
    auto *header = d.cm(QStringLiteral("Kopfzeile vom Rand"), QStringLiteral("eKopfzeile"), cm(page.headerDistance));
    auto *footer = d.cm(QStringLiteral("Fußzeile vom Rand"), QStringLiteral("eFusszeile"), cm(page.footerDistance));
    // cm() lets the range start below zero; margins and distances start at 0, and raising the
    // minimum also lifts a negative value that was already set.
    for (QDoubleSpinBox *spin : {left, top, right, bottom, header, footer})
        spin->setMinimum(0);
    if (!d.run())
        return false;
    // Index 4 is the custom entry; it has no row in papers[], and the page keeps the size it was
    // read with.
    if (paper->currentIndex() < 4) {
        page.paperWidth = papers[paper->currentIndex()].width;
        page.paperHeight = papers[paper->currentIndex()].height;
    }
    page.landscape = orientation->currentIndex() == 1;
    page.marginLeft = units::cmToTwips(left->value());
    page.marginTop = units::cmToTwips(top->value());
    page.marginRight = units::cmToTwips(right->value());
    page.marginBottom = units::cmToTwips(bottom->value());
    page.headerDistance = units::cmToTwips(header->value());
    page.footerDistance = units::cmToTwips(footer->value());
    // Measured after paper and orientation have been set, because the margins must fit the sheet
    // just chosen. 567 twips are 1 cm: on upright A4, 11906 wide, left and right margins may add
    // up to 11338 twips, while 11339 is refused.
    const QSize size = paperTwips(page);
    if (page.marginLeft + page.marginRight >= size.width() - 567 || page.marginTop + page.marginBottom >= size.height() - 567) {
        ui::showNotice(owner, QStringLiteral("Seite einrichten"), QStringLiteral("Die Ränder sind zu groß"),
                       QStringLiteral("Zwischen den Rändern muss mindestens 1 cm Platz für den Text bleiben."),
                       ui::Icon::Warning);
        return false;
    }
    editor.wpDocument().setPageSetupAt(at, page);
    editor.refreshPages();
    return true;
}

bool stylesDialog(QWidget *owner, Editor &editor)
{
    Document &doc = editor.wpDocument();
    FormDialog d(owner, QStringLiteral("dlgFormatvorlagen"), QStringLiteral("Formatvorlagen"));
    auto *list = d.add(QStringLiteral("Vorlagen"), QStringLiteral("lbVorlagen"), new QListWidget(&d));
    for (const Style &s : doc.styles())
        list->addItem(s.name);
    auto *name = d.add(QStringLiteral("Neue Vorlage aus Absatz"), QStringLiteral("eVorlageName"), new QLineEdit(&d));
    auto *create = d.add(QString(), QStringLiteral("btNeu"), new QPushButton(QStringLiteral("Anlegen"), &d));
    QObject::connect(create, &QPushButton::clicked, &d, [&] {
        const QString n = name->text().trimmed();
        // A name that is already in the table is left alone, so creating cannot overwrite an
        // existing style.
        if (n.isEmpty() || doc.style(n))
            return;
        Style s;
        s.name = n;
        s.charFormat = editor.textCursor().charFormat();
        // The cursor may stand at an embedded object, whose character format carries an object
        // type. Kept in the style, that type would pass to ordinary text when the style is
        // applied.
        s.charFormat.setObjectType(QTextFormat::NoObject);
        s.blockFormat = editor.textCursor().blockFormat();
        // The paragraph may have a style already, and its name would travel along inside the new
        // one. The right name is set when a style is applied, further down.
        s.blockFormat.clearProperty(StyleNameProperty);
        // The style enters the document's table at once; OK only decides whether the selected
        // style is also applied to the text.
        doc.setStyle(s);
        list->addItem(n);
        list->setCurrentRow(list->count() - 1);
        name->clear();
    });
    if (!d.run() || !list->currentItem() || !editor.canEditHere())
        return false;
    const Style *style = doc.style(list->currentItem()->text());
    if (!style)
        return false;
    QTextCursor c = editor.textCursor();
    // Paragraph and character formats change in one edit block, so a single undo takes back both.
    c.beginEditBlock();
    QTextBlockFormat bf = style->blockFormat;
    bf.setProperty(StyleNameProperty, style->name);
    c.mergeBlockFormat(bf);
    // A second cursor selects the paragraph from start to end, since a character format reaches
    // only selected text, and c keeps its own position. Merging leaves character properties that
    // the style does not set.
    QTextCursor text = c;
    text.movePosition(QTextCursor::StartOfBlock);
    text.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    text.mergeCharFormat(style->charFormat);
    c.endEditBlock();
    return true;
}

bool symbolDialog(QWidget *owner, Editor &editor)
{
    FormDialog d(owner, QStringLiteral("dlgSymbol"), QStringLiteral("Symbol"));
    auto *grid = new QListWidget(&d);
    grid->setObjectName(QStringLiteral("lbSymbole"));
    grid->setViewMode(QListView::IconMode);
    grid->setGridSize(QSize(28, 28));
    grid->setMinimumSize(420, 260);
    const QString symbols = QStringLiteral("§°±²³µ¶·×÷€£¥©®™‰†‡•…–—‚„“”‘’«»‹›¼½¾¹←↑→↓↔⇒⇔∞≈≠≤≥√∑∏∫∆Ωαβγδεπστφω☐☒☑○◉✓✗♂♀");
    // Takes the string apart by UTF-16 units. That works for symbols that fit in one QChar; one
    // beyond U+FFFF would come out as two broken halves.
    for (QChar ch : symbols)
        grid->addItem(QString(ch));
    d.form->addRow(grid);
    QObject::connect(grid, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    if (!d.run() || !grid->currentItem())
        return false;
    return editor.insertText(grid->currentItem()->text());
}

bool insertTableDialog(QWidget *owner, Editor &editor)
{
    FormDialog d(owner, QStringLiteral("dlgTabelleEinfuegen"), QStringLiteral("Tabelle einfügen"));
    auto *columns = d.add(QStringLiteral("Spalten"), QStringLiteral("eSpalten"), new QSpinBox(&d));
    columns->setRange(1, 63);
    columns->setValue(2);
    auto *rows = d.add(QStringLiteral("Zeilen"), QStringLiteral("eZeilen"), new QSpinBox(&d));
    rows->setRange(1, 500);
    rows->setValue(2);
    auto *border = d.add(QStringLiteral("Gitternetz"), QStringLiteral("cbGitter"), new QCheckBox(QStringLiteral("Linien drucken"), &d));
    border->setChecked(true);
    // Form protection blocks a new table everywhere, even where canEditHere() would allow typing.
    if (!d.run() || editor.formProtection())
        return false;
    QTextTableFormat f;
    f.setBorder(border->isChecked() ? 1 : 0);
    f.setBorderStyle(border->isChecked() ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    // With collapsed borders neighbouring cells share one line instead of drawing two side by
    // side.
    f.setBorderCollapse(true);
    f.setCellPadding(3);
    f.setCellSpacing(0);
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // textCursor() returns a copy, and insertTable() moves that copy into the first cell. Handing
    // it back lets the user go on typing there.
    QTextCursor c = editor.textCursor();
    c.insertTable(rows->value(), columns->value(), f);
    editor.setTextCursor(c);
    return true;
}

namespace {

struct ListKind {
    const char *text;
    QTextListFormat::Style style;
};
// The index here is the row in the dialog's list. Row 0 stands for no list at all, and it is the
// one preselected when the cursor is in no list or in one with a style not given here.
const ListKind listKinds[] = {
    {"Keine", QTextListFormat::ListStyleUndefined}, {"\u2022  Punkt", QTextListFormat::ListDisc},
    {"\u25E6  Kreis", QTextListFormat::ListCircle},  {"\u25AA  Quadrat", QTextListFormat::ListSquare},
    {"1.  2.  3.", QTextListFormat::ListDecimal},    {"a.  b.  c.", QTextListFormat::ListLowerAlpha},
    {"A.  B.  C.", QTextListFormat::ListUpperAlpha}, {"i.  ii.  iii.", QTextListFormat::ListLowerRoman},
    {"I.  II.  III.", QTextListFormat::ListUpperRoman}};

// The blocks from the selection's first to its last paragraph.
QList<QTextBlock> selectedBlocks(const QTextCursor &c)
{
    QList<QTextBlock> out;
    // Without a selection both ends are the cursor position and the result is its one paragraph. A
    // selection that ends at the very start of a paragraph still includes that paragraph.
    const QTextBlock last = c.document()->findBlock(c.selectionEnd());
    for (QTextBlock b = c.document()->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        out.append(b);
        if (b == last)
            break;
    }
    return out;
}

}  // namespace

bool numberingDialog(QWidget *owner, Editor &editor)
{
    QTextCursor cursor = editor.textCursor();
    QTextList *current = cursor.currentList();
    FormDialog d(owner, QStringLiteral("dlgNummerierung"), QStringLiteral("Nummerierung und Aufzählung"));
    auto *kinds = d.add(QStringLiteral("Art"), QStringLiteral("lbArt"), new QListWidget(&d));
    int selected = 0;
    for (int i = 0; i < int(std::size(listKinds)); ++i) {
        kinds->addItem(QString::fromUtf8(listKinds[i].text));
        if (current && current->format().style() == listKinds[i].style)
            selected = i;
    }
    kinds->setCurrentRow(selected);
    auto *level = d.add(QStringLiteral("Ebene"), QStringLiteral("eEbene"), new QSpinBox(&d));
    level->setRange(1, bounds::MaxListIndent);
    // The indent of an existing list can lie outside what the field offers, so it is brought into
    // range first: 25 is shown as 20.
    level->setValue(current ? qBound(1, current->format().indent(), bounds::MaxListIndent) : 1);
    if (!d.run() || !editor.canEditHere() || kinds->currentRow() < 0)
        return false;
    const QTextListFormat::Style style = listKinds[kinds->currentRow()].style;
    const QList<QTextBlock> blocks = selectedBlocks(cursor);
    // Everything up to endEditBlock() is one undo step, however many paragraphs are touched.
    cursor.beginEditBlock();
    if (style == QTextListFormat::ListStyleUndefined) {
        for (const QTextBlock &b : blocks) {
            if (QTextList *list = b.textList()) {
                list->remove(b);
                QTextCursor at(b);
                // Read only after remove(): an earlier format would still name the list and put
                // the paragraph back into it.
                QTextBlockFormat f = b.blockFormat();
                // QTextList::remove() adds the list's indent to the paragraph, so an item of level
                // 2 would stay two steps in. 0 brings it back to the margin.
                f.setIndent(0);
                at.setBlockFormat(f);
            }
        }
    } else {
        QTextListFormat f;
        f.setStyle(style);
        f.setIndent(level->value());
        // Paragraphs of one list change that list (its other items too); others become a new list.
        QTextList *common = blocks.first().textList();
        // common stays set only if all paragraphs belong to the same list. If the first is in a
        // list and the second is not, it becomes null, and a new list takes in the whole
        // selection; the same happens when none is in a list.
        for (const QTextBlock &b : blocks)
            if (b.textList() != common)
                common = nullptr;
        if (common)
            common->setFormat(f);
        else
            cursor.createList(f);
    }
    cursor.endEditBlock();
    return true;
}

namespace {

// The order matters: the index links the list rows, the working copies and the parts to each
// other, and the choice of the first row shown counts on the first page's header at 0 and the
// ordinary header at 1.
const struct {
    Part part;
    const char *text;
} headerParts[] = {{Part::FirstHeader, "Kopfzeile erste Seite"},
                   {Part::Header, "Kopfzeile"},
                   {Part::FirstFooter, "Fußzeile erste Seite"},
                   {Part::Footer, "Fußzeile"}};

// Turns a whole part into a document of its own by selecting all of its text. It serves both ways:
// from the document into the working copies, and from the small editor back into them.
std::unique_ptr<Document> wholeCopy(const Document &owner, QTextDocument *text)
{
    QTextCursor all(text);
    all.select(QTextCursor::Document);
    return copySelection(owner, all);
}

}  // namespace

bool headerFooterDialog(QWidget *owner, Editor &editor)
{
    Document &doc = editor.wpDocument();
    PageSetup page = doc.pageSetup();
    constexpr int count = int(std::size(headerParts));
    // Working copies; nothing reaches the document before OK.
    std::unique_ptr<Document> copies[count];
    for (int i = 0; i < count; ++i)
        if (QTextDocument *text = doc.part(headerParts[i].part))
            copies[i] = wholeCopy(doc, text);

    FormDialog d(owner, QStringLiteral("dlgKopfFusszeile"), QStringLiteral("Kopfzeile/Fußzeile"));
    auto *row = new QHBoxLayout;
    d.form->addRow(row);
    auto *list = new QListWidget(&d);
    list->setObjectName(QStringLiteral("lbBereiche"));
    list->setFixedWidth(180);
    row->addWidget(list);
    for (int i = 0; i < count; ++i) {
        auto *item = new QListWidgetItem(QString::fromUtf8(headerParts[i].text), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Set before itemChanged is connected, so filling the list does not run the handler that
        // creates and drops copies.
        item->setCheckState(copies[i] ? Qt::Checked : Qt::Unchecked);
    }
    auto *right = new QVBoxLayout;
    row->addLayout(right, 1);
    auto *sub = new Editor(&d);
    sub->setObjectName(QStringLiteral("wptBereich"));
    sub->setMinimumSize(520, 170);
    sub->setZoomMode(Editor::ZoomMode::PageWidth);
    right->addWidget(sub, 1);
    auto *tools = new QHBoxLayout;
    right->addLayout(tools);
    auto tool = [&d, tools](const char *name, const QString &text) {
        auto *b = new QPushButton(text, &d);
        b->setObjectName(QLatin1String(name));
        tools->addWidget(b);
        return b;
    };
    QPushButton *pageNo = tool("btSeitennummer", QStringLiteral("Seitennummer"));
    QPushButton *pages = tool("btSeitenzahl", QStringLiteral("Seitenzahl"));
    tools->addStretch(1);
    auto *header = d.cm(QStringLiteral("Kopfzeile vom Rand"), QStringLiteral("eKopfzeile"), units::twipsToCm(page.headerDistance));
    auto *footer = d.cm(QStringLiteral("Fußzeile vom Rand"), QStringLiteral("eFusszeile"), units::twipsToCm(page.footerDistance));
    header->setMinimum(0);
    footer->setMinimum(0);

    // The part is shown on a strip of the page's width with its text margins.
    PageSetup strip = page;
    strip.landscape = false;
    const QSize paper = paperTwips(page);
    // The width is that of the real sheet in its orientation, so lines break as they do on the
    // page. The height is 2835 twips, 5 cm, with margins of about half a centimetre above and
    // below.
    strip.paperWidth = paper.width();
    strip.paperHeight = 2835;
    strip.marginTop = strip.marginBottom = 283;
    strip.headerDistance = strip.footerDistance = 0;

    bool changed = false;
    int shown = -1;
    // Brings the text of the small editor back into its copy. It does so only after an edit, so
    // merely looking through the parts does not count as a change.
    auto keepShown = [&] {
        if (shown >= 0 && copies[shown] && sub->isModified()) {
            copies[shown] = wholeCopy(sub->wpDocument(), sub->document());
            changed = true;
        }
    };
    // Switches the small editor to part i. The old text has to be kept first, while shown still
    // names its part and the editor still holds it. A part that does not exist is shown as empty
    // and read-only.
    auto show = [&](int i) {
        keepShown();
        shown = i;
        if (i >= 0 && copies[i])
            sub->loadData(writeNative(*copies[i]), Format::Native);
        else
            sub->loadData(QByteArray(), Format::Utf8);
        sub->wpDocument().setPageSetup(strip);
        sub->refreshPages();
        // Cleared after loading and page setup, so that keepShown() takes only what the user does
        // from here on for an edit.
        sub->setModified(false);
        const bool on = i >= 0 && copies[i];
        sub->setReadOnly(!on);
        pageNo->setEnabled(on);
        pages->setEnabled(on);
    };
    QObject::connect(list, &QListWidget::currentRowChanged, &d, show);
    QObject::connect(list, &QListWidget::itemChanged, &d, [&](QListWidgetItem *item) {
        const int i = list->row(item);
        const bool on = item->checkState() == Qt::Checked;
        // itemChanged also comes for changes other than the tick. If the tick and the copy already
        // agree, there is nothing to do.
        if (on == bool(copies[i]))
            return;
        if (i == shown)
            shown = -1;  // nothing to keep from the view
        // Ticking starts an empty part and unticking drops the copy with its text, so ticking
        // again does not bring that text back. The document itself still has it until OK.
        copies[i] = on ? std::make_unique<Document>() : nullptr;
        changed = true;
        list->setCurrentRow(i);
        // setCurrentRow() signals only when the row really changes; a tick on the current row
        // needs this direct call. If the row did change, the part is merely loaded a second time.
        show(i);
    });
    auto insertField = [&](const QString &name) {
        QTextCursor c = sub->textCursor();
        insertTextObject(c, TextObject{name, QString(), QString()});
        sub->setTextCursor(c);
        // keepShown() goes by this flag; without it an inserted page number could be lost on
        // switching parts.
        sub->setModified(true);
        sub->setFocus();
    };
    QObject::connect(pageNo, &QPushButton::clicked, &d, [&] { insertField(QStringLiteral("PAGE")); });
    QObject::connect(pages, &QPushButton::clicked, &d, [&] { insertField(QStringLiteral("NUMPAGES")); });
    // The header of the other pages is the one a user usually means.
    list->setCurrentRow(copies[0] && !copies[1] ? 0 : 1);
    if (!d.run())
        return false;
    // The part shown last is still only in the small editor, as no change of row has stored it.
    keepShown();
    const int headerTwips = units::cmToTwips(header->value());
    const int footerTwips = units::cmToTwips(footer->value());
    if (headerTwips != page.headerDistance || footerTwips != page.footerDistance) {
        page.headerDistance = headerTwips;
        page.footerDistance = footerTwips;
        doc.setPageSetup(page);
        changed = true;
    }
    // OK without any change counts like Cancel: the document is not marked as modified.
    if (!changed)
        return false;
    // Once something has changed, all four parts are brought in line with the copies; a missing
    // copy removes the part.
    for (int i = 0; i < count; ++i) {
        if (copies[i])
            doc.replacePart(headerParts[i].part, *copies[i]);
        else
            doc.removePart(headerParts[i].part);
    }
    doc.setModified(true);
    editor.refreshPages();
    return true;
}

namespace {

// The spelling walk: the next unknown word from a position on, round the text once.
class SpellWalk {
public:
    SpellWalk(Editor &editor, const SpellChecker &checker) : m_editor(editor), m_checker(checker)
    {
        // A word the cursor stands in the middle of begins before this position, so the first pass
        // skips it. With the cursor at 12 in a word from 10 to 15, it turns up as the last one
        // after the wrap.
        m_start = m_pos = editor.textCursor().selectionStart();
    }
    // Selects the next word to show in the editor; false when the walk is through.
    bool next()
    {
        QTextDocument *text = m_editor.document();
        while (true) {
            // The first pass runs from the start position to the end of the text, the second from
            // 0 to the start position. With 500 characters and a start at 200 these are 200 to
            // 500, then 0 to 200.
            const int end = m_wrapped ? m_start : text->characterCount();
            QTextBlock block = text->findBlock(m_pos);
            for (; block.isValid() && block.position() < end; block = block.next()) {
                for (const SpellHit &hit : misspelledWords(m_checker, block.text())) {
                    const int at = block.position() + hit.start;
                    // A paragraph is checked as a whole on each call, so words before m_pos come
                    // up again and are skipped. Words from end on belong to the pass already made.
                    if (at < m_pos || at >= end)
                        continue;
                    const QString word = block.text().mid(hit.start, hit.length);
                    // Moved on before the checks below, so that a word passed over there is not
                    // met again and the next call starts behind this one.
                    m_pos = at + hit.length;
                    if (m_ignored.contains(word))
                        continue;
                    QTextCursor c(text);
                    c.setPosition(at);
                    c.setPosition(at + hit.length, QTextCursor::KeepAnchor);
                    // The selection has to be set before canEditHere(), which judges the place of
                    // the editor's cursor. It is also what the change button later replaces.
                    m_editor.setTextCursor(c);
                    // Words the form does not let the user change are not shown.
                    if (m_editor.formProtection() && !m_editor.canEditHere())
                        continue;
                    m_editor.ensureCursorVisible();
                    m_word = word;
                    return true;
                }
            }
            if (m_wrapped)
                return false;
            m_wrapped = true;
            m_pos = 0;
        }
    }
    // After a change the walk goes on behind the new text; the end of a wrapped walk
    // moves with the text before it.
    void changed(int from, int oldLength, int newLength)
    {
        // Example for a walk that began at 50 and has wrapped: a word at 10 grows from 4 to 6
        // characters, so m_pos becomes 16 and m_start 52. Without the shift the second pass would
        // stop two characters early. In the first pass words lie at or behind m_start, and it
        // stays.
        m_pos = from + newLength;
        if (m_start > from)
            m_start += newLength - oldLength;
    }
    void ignoreAlways(const QString &word) { m_ignored.insert(word); }
    QString word() const { return m_word; }

private:
    Editor &m_editor;
    const SpellChecker &m_checker;
    // Lasts as long as the walk, that is until the dialog closes; the dictionary is not touched.
    QSet<QString> m_ignored;
    QString m_word;
    int m_start = 0;
    int m_pos = 0;
    bool m_wrapped = false;
};

}  // namespace

bool spellCheckDialog(QWidget *owner, Editor &editor)
{
    // No checker means no check can run; this is the only case in which the function returns
    // false.
    const std::shared_ptr<SpellChecker> checker = SpellChecker::sharedGerman();
    if (!checker)
        return false;
    QDialog d(owner);
    d.setObjectName(QStringLiteral("dlgRechtschreibung"));
    d.setWindowTitle(QStringLiteral("Rechtschreibprüfung"));
    auto *grid = new QGridLayout(&d);
    auto *lbWort = new QLabel(QStringLiteral("Nicht im Wörterbuch:"), &d);
    lbWort->setObjectName(QStringLiteral("lbWort"));
    auto *eWort = new QLineEdit(&d);
    eWort->setObjectName(QStringLiteral("eWort"));
    eWort->setReadOnly(true);
    auto *eErsetzen = new QLineEdit(&d);
    eErsetzen->setObjectName(QStringLiteral("eErsetzen"));
    auto *lbVorschlaege = new QListWidget(&d);
    lbVorschlaege->setObjectName(QStringLiteral("lbVorschlaege"));
    grid->addWidget(lbWort, 0, 0);
    grid->addWidget(eWort, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ändern in:"), &d), 1, 0);
    grid->addWidget(eErsetzen, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Vorschläge:"), &d), 2, 0, Qt::AlignTop);
    grid->addWidget(lbVorschlaege, 2, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [&d, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, &d);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a QDialog are auto-default, so Enter in the replacement field could press one
        // of them unasked.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *btIgnorieren = button("btIgnorieren", QStringLiteral("Ignorieren"));
    QPushButton *btAlleIgnorieren = button("btAlleIgnorieren", QStringLiteral("Immer ignorieren"));
    QPushButton *btHinzufuegen = button("btHinzufuegen", QStringLiteral("Hinzufügen"));
    QPushButton *btAendern = button("btAendern", QStringLiteral("Ändern"));
    buttons->addStretch();
    QPushButton *btSchliessen = button("btSchliessen", QStringLiteral("Schließen"));
    grid->addLayout(buttons, 0, 2, 3, 1);
    QObject::connect(btSchliessen, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(lbVorschlaege, &QListWidget::currentTextChanged, eErsetzen, &QLineEdit::setText);

    SpellWalk walk(editor, *checker);
    // Every button that deals with a word ends here: it fetches the next word and fills the
    // fields, or shows that the check is finished and leaves only the close button to use.
    auto weiter = [&] {
        const bool found = walk.next();
        // Cleared before the fields are filled: clearing can signal an empty current text, which
        // the connection above would write into eErsetzen over the new word.
        lbVorschlaege->clear();
        eWort->setText(found ? walk.word() : QString());
        eErsetzen->setText(found ? walk.word() : QString());
        if (found)
            lbVorschlaege->addItems(checker->suggestions(walk.word()));
        lbWort->setText(found ? QStringLiteral("Nicht im Wörterbuch:") : QStringLiteral("Die Rechtschreibprüfung ist abgeschlossen."));
        for (QPushButton *b : {btIgnorieren, btAlleIgnorieren, btHinzufuegen, btAendern})
            b->setEnabled(found);
        eErsetzen->setEnabled(found);
        btSchliessen->setDefault(!found);
    };
    QObject::connect(btIgnorieren, &QPushButton::clicked, &d, weiter);
    QObject::connect(btAlleIgnorieren, &QPushButton::clicked, &d, [&] {
        walk.ignoreAlways(walk.word());
        weiter();
    });
    QObject::connect(btHinzufuegen, &QPushButton::clicked, &d, [&] {
        checker->addWord(walk.word());
        // The underlining follows the dictionary.
        if (editor.spellChecking())
            editor.setSpellChecking(true);
        weiter();
    });
    QObject::connect(btAendern, &QPushButton::clicked, &d, [&] {
        const QString neu = eErsetzen->text();
        // Position and length come from the selection that next() made, and must be read before
        // insertText() replaces it.
        const int from = editor.textCursor().selectionStart();
        const int alt = editor.textCursor().selectionEnd() - from;
        // With the word unchanged, or if the editor refuses the text, changed() is not called: the
        // positions still fit, and the walk goes on behind the old word.
        if (neu != walk.word() && editor.insertText(neu)) {
            editor.setModified(true);
            walk.changed(from, alt, int(neu.size()));
        }
        weiter();
    });
    // The first search runs before the dialog opens, so it appears with a word or with the
    // finished message.
    weiter();
    ui::Presenter::instance().execDialog(&d);
    return true;
}

bool spellSettingsDialog(QWidget *owner, Editor &editor)
{
    FormDialog d(owner, QStringLiteral("dlgRechtschreibungEinstellungen"), QStringLiteral("Rechtschreibprüfung Einstellungen"));
    const bool woerterbuch = SpellChecker::sharedGerman() != nullptr;
    auto *lbWoerterbuch = d.add(QStringLiteral("Wörterbuch"), QStringLiteral("lbWoerterbuch"),
                                new QLabel(woerterbuch ? QStringLiteral("Deutsch (Deutschland)")
                                                       : QStringLiteral("Es ist kein deutsches Wörterbuch installiert."),
                                           &d));
    lbWoerterbuch->setWordWrap(true);
    auto *cbLive = d.add(QString(), QStringLiteral("cbWaehrendEingabe"),
                         new QCheckBox(QStringLiteral("Rechtschreibung während der Eingabe prüfen"), &d));
    cbLive->setChecked(editor.spellChecking());
    // Without a dictionary there is nothing to check against, so the option cannot be switched.
    cbLive->setEnabled(woerterbuch);
    auto *cbGross = d.add(QString(), QStringLiteral("cbGrossbuchstaben"),
                          new QCheckBox(QStringLiteral("Wörter in GROSSBUCHSTABEN ignorieren"), &d));
    cbGross->setChecked(spellOptions().ignoreUpperCase);
    if (!d.run())
        return false;
    // Starts from the options in force, so settings that have no field in this dialog keep their
    // values.
    SpellOptions options = spellOptions();
    options.ignoreUpperCase = cbGross->isChecked();
    options.whileTyping = cbLive->isChecked();
    setSpellOptions(options);
    // Switched on anew, the underlining follows the options.
    editor.setSpellChecking(woerterbuch && cbLive->isChecked());
    return true;
}

}  // namespace wp
