/*
 * Builds the grid of text modules with its filter boxes, fills it from the database and reads
 * ticks and ids back out of its cells. The filter state is kept in gTextbausteine, so the
 * functions share it without passing it around: a user's choice is stored there first, then the
 * caller's refill runs. The rating box needs its entries before fill is called, because fill
 * limits the stored rating to them. Grid row 0 is the header, modules start at row 1, and
 * refilling clears the ticks.
 */
#include "reportcards/ZLTextbauGrid.h"

#include "platform/ui/StringGrid.h"
#include "reportcards/ZLTextbau.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QSqlRecord>
#include <array>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

namespace tbgrid {

// The parent owns the grid. It starts with just the header row; fill sets the real number of rows.
ModulGrid *makeGrid(QWidget *parent)
{
    auto *grid = new ModulGrid(parent);
    grid->setObjectName(QStringLiteral("sgTB"));
    ui::StringGridModel *m = grid->grid();
    m->setGridSize(1, ColCount);
    m->setFixed(1, 0);
    m->setColumnEditor(ColM, ui::StringGridModel::Editor::Check);
    // Hidden from the user, but its cells stay readable: moduleId takes the database id of a row
    // from there.
    grid->setGridColumnHidden(ColID, true);
    // The text takes the room the window gives; code and group keep their contents' width.
    grid->horizontalHeader()->setSectionResizeMode(ColText - m->fixedCols(), QHeaderView::Stretch);
    return grid;
}

// Whether texts are drawn in one line of the grid's font; the characters up to U+00FF are
// looked up in the font once.
struct ModulGrid::Schrift {
    explicit Schrift(const QFont &font) : fm(font) {}

    bool inFont(char16_t c)
    {
        // Characters from U+0100 on are asked of the font each time; the table has 256 places, so
        // the check also keeps the index in range.
        if (c >= 0x100)
            return fm.inFontUcs4(c);
        // Three states: 0 is unknown, 1 present and -1 missing. Storing -1 for a missing character
        // keeps it from being looked up again.
        if (has[c] == 0)
            has[c] = fm.inFontUcs4(c) ? 1 : -1;
        return has[c] > 0;
    }
    // Control characters may break the line; a character the font lacks is drawn from
    // another font, whose line may be higher.
    bool oneLine(QStringView text)
    {
        // A doubtful character gives false, which costs only a real measurement of the row.
        // Surrogates are refused because the test looks at single UTF-16 units, and U+2028 and
        // U+2029 are line and paragraph separators.
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c < 0x20 || (c >= 0x7F && c < 0xA0) || ch.isSurrogate() || c == 0x2028 || c == 0x2029 || !inFont(c))
                return false;
        }
        return true;
    }

    QFontMetricsF fm;
    std::array<qint8, 256> has{};  // 0: not yet looked up
};

// Polishing comes first, since a style sheet may change the font that the next line reads. The
// lookup table lives for this one call, so a later font change cannot meet old entries.
void ModulGrid::sizeToContents(std::initializer_list<int> columns)
{
    ensurePolished();
    Schrift schrift(font());
    sizeRows(schrift);
    for (int col : columns)
        sizeColumn(col);
}

void ModulGrid::sizeRows(Schrift &schrift)
{
    // As resizeRowsToContents: the larger of the row's and the header's hint, within the
    // header's bounds. The header's hint is one line with the row's number, alike for all.
    QHeaderView *header = verticalHeader();
    const ui::StringGridModel *m = grid();
    // Measures one row; this is the expensive step that the loop below tries to avoid.
    auto hint = [&](int row) {
        return qBound(header->minimumSectionSize(), qMax(sizeHintForRow(row), header->sectionSizeHint(row)),
                      header->maximumSectionSize());
    };
    // Height shared by the rows of plain one-line texts, -1 until the first of them is measured.
    // With 300 visible rows, four of them not plain, hint runs five times instead of 300.
    int oneLine = -1;
    for (int row = 0; row < m->rowCount(); ++row) {
        if (header->isSectionHidden(row))
            continue;
        bool plain = true;
        // Stops at the first cell that is not plain. Hidden columns and check boxes do not count,
        // and the view's row is shifted by the fixed rows to reach the model's cell.
        for (int col = m->fixedCols(); plain && col < m->gridCols(); ++col)
            if (!isGridColumnHidden(col) && m->columnEditor(col) != ui::StringGridModel::Editor::Check)
                plain = schrift.oneLine(m->cell(row + m->fixedRows(), col));
        if (!plain) {
            header->resizeSection(row, hint(row));
            continue;
        }
        if (oneLine < 0)
            oneLine = hint(row);
        header->resizeSection(row, oneLine);
    }
}

// Expects a grid column; the header counts sections without the fixed columns, hence the
// subtraction.
void ModulGrid::sizeColumn(int col)
{
    const ui::StringGridModel *m = grid();
    const int section = col - m->fixedCols();
    QHeaderView *header = horizontalHeader();
    const int precision = header->resizeContentsPrecision();
    // In Qt a precision of 0 means the visible rows only, a positive one that many rows, and -1
    // all of them. With a precision of 1000, a column of 1200 rows goes to the view and one of 800
    // rows is measured below.
    if (precision == 0 || (precision > 0 && m->rowCount() > precision)) {
        // Only some rows count then, those in view first: left to the view.
        resizeColumnToContents(section);
        return;
    }
    // As resizeColumnToContents, but each text is laid out once: the cells of a column
    // differ only in their texts, and a column such as the Fachbereich repeats a few.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Width by text: with 500 rows and six different texts the delegate is asked six times.
    QHash<QString, int> widths;
    int hint = 0;
    for (int row = 0; row < m->rowCount(); ++row) {
        if (verticalHeader()->isSectionHidden(row))
            continue;
        const QString &text = m->cell(row + m->fixedRows(), col);
        auto it = widths.constFind(text);
        if (it == widths.cend()) {
            const QModelIndex index = model()->index(row, section);
            it = widths.insert(text, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        hint = qMax(hint, *it);
    }
    // One more pixel for the grid line.
    if (showGrid())
        ++hint;
    // The header's own text also has to fit, so the column never gets narrower than that.
    header->resizeSection(section, qMax(hint, header->sectionSizeHint(section)));
}

// Offers collection 1 even if it is not in the list. From "2" and "3" the box gets "1", "2", "3";
// a current collection 3 selects index 2, an unlisted 7 selects index 0. Signals are blocked so
// that filling does not look like a choice.
void fillSammlungen(QComboBox *cbSammlung)
{
    QStringList items = gTextbausteine->Sammlungen;
    if (!items.contains(QStringLiteral("1")))
        items.prepend(QStringLiteral("1"));
    const QSignalBlocker block(cbSammlung);
    cbSammlung->clear();
    cbSammlung->addItems(items);
    const int i = items.indexOf(QString::number(gTextbausteine->ASammlungID));
    cbSammlung->setCurrentIndex(i < 0 ? 0 : i);
}

// The index of an entry equals its rating, with 0 for no filter. fill and connectFilters rely on
// this and use index and rating interchangeably.
void fillWertungen(QComboBox *cbTBWertung)
{
    const QSignalBlocker block(cbTBWertung);
    cbTBWertung->clear();
    cbTBWertung->addItem(QStringLiteral("<alle>"));
    for (int i = 1; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
}

// A text that is not a number selects collection 1; a 0 passes here and is raised to 1 by fill.
void takeSammlung(QComboBox *cbSammlung)
{
    bool ok = false;
    const int n = cbSammlung->currentText().trimmed().toInt(&ok);
    gTextbausteine->ASammlungID = ok ? n : 1;
}

// Creates the boxes without entries; they are owned by the parent. The group box is editable,
// which gives connectFilters a line edit to listen to.
Filters makeFilters(QWidget *parent)
{
    Filters f;
    f.sammlung = new QComboBox(parent);
    f.sammlung->setObjectName(QStringLiteral("cbSammlung"));
    f.sammlung->setToolTip(QStringLiteral("Auswahl Bausteinsammlung (Nr)"));
    f.bereichLabel = new QLabel(gTextbausteine->Gruppenbezeichnung, parent);
    f.bereichLabel->setObjectName(QStringLiteral("lbBereich"));
    f.bereich = new QComboBox(parent);
    f.bereich->setObjectName(QStringLiteral("cbBereich"));
    f.bereich->setEditable(true);
    f.bereich->setToolTip(QStringLiteral("Filter: Fachbereich"));
    f.wertung = new QComboBox(parent);
    f.wertung->setObjectName(QStringLiteral("cbTBWertung"));
    return f;
}

// An empty ABereich stands for "no filter". Typed text is taken over as it is, listed or not.
void takeBereich(QComboBox *cbBereich)
{
    const QString t = cbBereich->currentText();
    gTextbausteine->ABereich = t == QLatin1String("<alle>") ? QString() : t;
}

// Finds the column positions once for each query, so that zeile does not search by name in every
// row.
Spalten::Spalten(const db::Rows &q)
{
    const QSqlRecord r = q.record();
    id = r.indexOf(QStringLiteral("ID"));
    kz = r.indexOf(QStringLiteral("KZ"));
    text = r.indexOf(QStringLiteral("Text"));
    format = r.indexOf(QStringLiteral("Format"));
    wertung = r.indexOf(QStringLiteral("Wertung"));
    fachbereich = r.indexOf(QStringLiteral("Fachbereich"));
    m = r.indexOf(QStringLiteral("M"));
}

// Turns the current record into display values. A rich text is replaced by a label made from its
// code, since its raw content is not for reading in a cell.
Zeile zeile(const db::Rows &q, const Spalten &s, const QString &richSeparator)
{
    Zeile z;
    z.id = q.value(s.id).toInt();
    z.code = q.value(s.kz).toString();
    const QString text = q.value(s.text).toString();
    z.text = IsRichTBText(text, q.value(s.format).toString()) ? TextblockLabel(z.code, richSeparator) : text;
    z.wertung = q.value(s.wertung).toInt();
    z.fachbereich = q.value(s.fachbereich).toString();
    z.bereich = z.fachbereich;
    // A Fachbereich "Mathe" with rating 3 is shown as "Mathe.3", with rating 0 as "Mathe";
    // z.fachbereich keeps the value without the suffix.
    if (z.wertung != 0)
        z.bereich += QLatin1Char('.') + QString::number(z.wertung);
    z.marked = q.value(s.m).toInt() != 0;
    return z;
}

// Brings the filter boxes in line with gTextbausteine, runs the query and rebuilds the rows;
// returns the number of modules shown. lbBereich may be null, the other widgets may not.
int fill(ModulGrid *grid, QComboBox *cbBereich, QLabel *lbBereich, QComboBox *cbTBWertung,
         const QString &richSeparator)
{
    TZLTextbausteine &tb = *gTextbausteine;
    ui::StringGridModel *m = grid->grid();
    m->setGridSize(1, ColCount);
    m->setRowCells(0, {QStringLiteral("M"), QString::fromUtf8("Kürzel"), QStringLiteral("Text"), tb.Gruppenbezeichnung,
                       QStringLiteral("ID")});
    if (tb.ASammlungID <= 0)
        tb.ASammlungID = 1;
    {
        // The blockers last until the end of this block, so setting up the boxes triggers no
        // handler that would fill the grid again.
        const QSignalBlocker b1(cbBereich);
        const QSignalBlocker b2(cbTBWertung);
        cbBereich->clear();
        cbBereich->addItem(QStringLiteral("<alle>"));
        cbBereich->addItems(tb.Bereiche);
        if (!tb.ABereich.isEmpty()) {
            // A group the list does not know is added, so a typed filter stays visible and in
            // force after the refill.
            if (cbBereich->findText(tb.ABereich) < 0)
                cbBereich->addItem(tb.ABereich);
            cbBereich->setCurrentIndex(cbBereich->findText(tb.ABereich));
        } else {
            cbBereich->setCurrentIndex(0);
        }
        if (lbBereich)
            lbBereich->setStyleSheet(tb.ABereich.isEmpty() ? QString() : QStringLiteral("color: red;"));
        // Limited to the entries present and then written back, so box and query agree: with ten
        // entries a stored 12 becomes 9.
        cbTBWertung->setCurrentIndex(qBound(0, tb.AWertung, cbTBWertung->count() - 1));
        tb.AWertung = cbTBWertung->currentIndex();
        takeBereich(cbBereich);
    }
    // Runs after the filters have been settled above; an earlier query could use values the boxes
    // do not show.
    db::Rows q = tb.ModulListe({tb.ASammlungID, tb.ABereich, tb.AWertung, false});
    const Spalten spalten(q);
    QList<QStringList> rows;
    while (q.next()) {
        const Zeile z = zeile(q, spalten, richSeparator);
        // The order must match the column constants and the header row. Each module starts
        // unticked, and the id is stored as text.
        rows << QStringList{QStringLiteral("0"), z.code, z.text, z.bereich, QString::number(z.id)};
    }
    m->setGridSize(1 + int(rows.size()), ColCount);
    for (int i = 0; i < rows.size(); ++i)
        m->setRowCells(i + 1, rows.at(i));
    // Needs the final cells, so it comes after the rows were set. The text column is absent
    // because it stretches.
    grid->sizeToContents({ColKZ, ColBereich});
    grid->setVisible(!rows.isEmpty());
    return int(rows.size());
}

QList<int> tickedRows(ui::StringGrid *grid)
{
    QList<int> rows;
    for (int r = 1; r < grid->grid()->gridRows(); ++r)
        if (isTicked(grid, r))
            rows << r;
    return rows;
}

// Joins the codes in grid order: ticked rows "A1" and "B2" give "A1+B2", no tick gives an empty
// string.
QString codesOfTicked(ui::StringGrid *grid)
{
    QStringList codes;
    for (int r : tickedRows(grid))
        codes << grid->grid()->cell(r, ColKZ);
    return codes.join(QLatin1Char('+'));
}

void untickAll(ui::StringGrid *grid)
{
    for (int r = 1; r < grid->grid()->gridRows(); ++r)
        setTicked(grid, r, false);
}

bool isTicked(ui::StringGrid *grid, int row)
{
    return grid->grid()->cell(row, ColM) == QLatin1String("1");
}

void setTicked(ui::StringGrid *grid, int row, bool ticked)
{
    grid->grid()->setCell(row, ColM, ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

// Returns -1 if the cell holds no number, so callers can tell a row without a module from a real
// id.
int moduleId(ui::StringGrid *grid, int row)
{
    bool ok = false;
    const int id = grid->grid()->cell(row, ColID).toInt(&ok);
    return ok ? id : -1;
}

// One rectangle for the whole run of the program, returned by reference so that callers can write
// to it. It is null until a size has been stored.
QRect &rememberedBounds()
{
    static QRect bounds;
    return bounds;
}

void placeWindow(QWidget *window)
{
    if (!rememberedBounds().isNull()) {
        window->setGeometry(rememberedBounds());
        return;
    }
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const int w = qMax(window->minimumWidth(), window->sizeHint().width());
    // Places the window at the right edge. On an available area of 1920 by 1040 at the origin,
    // right() is 1919, so a width of 400 gives x = 1514 and a height of 940, unless the minimum
    // height is larger.
    window->setGeometry(avail.right() - 5 - w, avail.top(), w, qMax(window->minimumHeight(), avail.height() - 100));
}

// The window is the context object of the connections, so they end when it is destroyed. The
// handlers listen to activated, which Qt emits for a user's choice and not for an index set by
// code.
void connectFilters(QWidget *window, QComboBox *cbSammlung, QComboBox *cbBereich, QComboBox *cbTBWertung,
                    const std::function<void()> &refill)
{
    QObject::connect(cbSammlung, qOverload<int>(&QComboBox::activated), window, [cbSammlung, refill] {
        takeSammlung(cbSammlung);
        // Comes between storing the collection and the refill, because fill takes the entries of
        // the group box from Bereiche.
        gTextbausteine->SetFachbereiche();
        refill();
    });
    auto bereich = [cbBereich, refill] {
        takeBereich(cbBereich);
        refill();
    };
    QObject::connect(cbBereich, qOverload<int>(&QComboBox::activated), window, bereich);
    // A box that is not editable has no line edit. Return applies a typed filter that need not be
    // among the entries.
    if (cbBereich->lineEdit())
        QObject::connect(cbBereich->lineEdit(), &QLineEdit::returnPressed, window, bereich);
    QObject::connect(cbTBWertung, qOverload<int>(&QComboBox::activated), window, [refill](int index) {
        gTextbausteine->AWertung = index;
        refill();
    });
}

// Lets a digit key choose the rating filter and returns true if the key was used; 0 removes the
// filter.
bool ratingKeyReleased(QWidget *window, const QKeyEvent *event, const std::function<void()> &refill)
{
    const int rating = ratingKey(event);
    // While a QLineEdit has the focus, a digit is input for that field and is left alone.
    if (rating < 0 || qobject_cast<QLineEdit *>(window->focusWidget()))
        return false;
    gTextbausteine->AWertung = rating;
    refill();
    return true;
}

// Gives 5 for Qt::Key_5 and -1 for a key that is not a digit; 0 is a valid result, so callers must
// test for less than 0.
int ratingKey(const QKeyEvent *event)
{
    const int k = event->key();
    return k >= Qt::Key_0 && k <= Qt::Key_9 ? k - Qt::Key_0 : -1;
}

}  // namespace tbgrid
