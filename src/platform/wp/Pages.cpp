#include "platform/wp/Pages.h"

#include "platform/wp/Bounds.h"
#include "platform/wp/Fonts.h"
#include "platform/wp/Pictures.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <cmath>
#include <mutex>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace wp {

namespace {

// Paper is laid out at the screen's default resolution, as the editor's page view is
// at every zoom: borders and spacings are rounded alike, so screen and paper break alike.
int layoutDpi()
{
    return qt_defaultDpiY();
}

}  // namespace

int PagePaintInfo::x(double cm) const
{
    return units::cmToPixels(cm, xRes);
}

int PagePaintInfo::y(double cm) const
{
    return units::cmToPixels(cm, yRes);
}

QPaintDevice *layoutDevice(int dpi)
{
    // Pages are laid out on several threads at once; a device, once made, is only read.
    static std::mutex lock;
    static QHash<int, QImage *> devices;
    const std::lock_guard locked(lock);
    QImage *&image = devices[dpi];
    if (!image) {
        image = new QImage(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(dpi / 0.0254));
        image->setDotsPerMeterX(dpm);
        image->setDotsPerMeterY(dpm);
    }
    return image;
}

namespace {
const char kFontDpi[] = "wpFontDpi";
}

bool fontsAtDpi(QTextDocument *text, int dpi)
{
    if (!fontsStale(text, dpi))
        return false;
    text->setDefaultFont(QFont(text->defaultFont(), layoutDevice(dpi)));
    text->setProperty(kFontDpi, dpi);
    return true;
}

bool fontsStale(const QTextDocument *text, int dpi)
{
    return text->property(kFontDpi).toInt() != dpi;
}

QSize paperTwips(const PageSetup &setup)
{
    const PageSetup page = bounds::page(setup);
    return page.landscape ? QSize(page.paperHeight, page.paperWidth) : QSize(page.paperWidth, page.paperHeight);
}

bool hasLayout(const QTextDocument *text)
{
    return text->findChild<QAbstractTextDocumentLayout *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

namespace {

// Every change of page size, formats or device lays the whole text out again. A text
// that is to be laid out on another device (or has no layout yet) first loses its page
// size: without one Qt lays nothing out, so the formats and the device are set at no
// cost, and setting the page size afterwards lays the text out once.
void prepareDevice(QTextDocument *text, int dpi, ObjectPainter *painter)
{
    if (!hasLayout(text) || text->documentLayout()->paintDevice() != layoutDevice(dpi)) {
        text->setPageSize(QSizeF(0, 0));
        text->documentLayout()->setPaintDevice(layoutDevice(dpi));
    }
    if (painter)
        painter->attach(text);
}

}  // namespace

void applyPageLayout(QTextDocument *body, const PageSetup &setup, int dpi, ObjectPainter *painter)
{
    // Paper and margins the layout can take, whatever the document says.
    const PageSetup page = bounds::page(setup);
    installFontSubstitutes();
    // Device and formats first, the page size last: then only that lays the text out.
    prepareDevice(body, dpi, painter);
    if (!body->useDesignMetrics())
        body->setUseDesignMetrics(true);
    const QSize paper = paperTwips(page);
    // Lengths in formats are in pixels of the default resolution; the layout scales
    // them to its device. The page size is in device units.
    auto px = [](int twips) { return units::twipsToUnits(twips, qt_defaultDpiY()); };
    QTextFrameFormat f = body->rootFrame()->frameFormat();
    const qreal left = px(page.marginLeft), right = px(page.marginRight);
    const qreal top = px(page.marginTop), bottom = px(page.marginBottom);
    if (f.leftMargin() != left || f.rightMargin() != right || f.topMargin() != top || f.bottomMargin() != bottom ||
        f.padding() != 0 || f.border() != 0) {
        f.setMargin(0);
        f.setPadding(0);
        f.setBorder(0);
        f.setLeftMargin(left);
        f.setRightMargin(right);
        f.setTopMargin(top);
        f.setBottomMargin(bottom);
        body->rootFrame()->setFrameFormat(f);
    }
    const QSizeF size(units::twipsToUnits(paper.width(), dpi), units::twipsToUnits(paper.height(), dpi));
    if (body->pageSize() != size) {
        body->setPageSize(size);
        // To the end at once: Qt lays a new page size out in steps, and edits made
        // between the steps (keep rules, grown rows) would lose the pages after them.
        body->documentLayout()->documentSize();
    }
}

void applyPartLayout(QTextDocument *part, const PageSetup &setup, int dpi, ObjectPainter *painter)
{
    const PageSetup page = bounds::page(setup);
    installFontSubstitutes();
    prepareDevice(part, dpi, painter);
    if (!part->useDesignMetrics())
        part->setUseDesignMetrics(true);
    if (part->documentMargin() != 0)
        part->setDocumentMargin(0);
    const int width = paperTwips(page).width() - page.marginLeft - page.marginRight;
    const qreal textWidth = units::twipsToUnits(width, dpi);
    if (part->textWidth() != textWidth) {
        part->setTextWidth(textWidth);
        part->documentLayout()->documentSize();
    }
}

QTextDocument *headerFor(const Document &doc, int page)
{
    if (page == 0 && doc.part(Part::FirstHeader))
        return doc.part(Part::FirstHeader);
    return doc.part(Part::Header);
}

QTextDocument *footerFor(const Document &doc, int page)
{
    if (page == 0 && doc.part(Part::FirstFooter))
        return doc.part(Part::FirstFooter);
    return doc.part(Part::Footer);
}

struct PageRenderer::Copy {
    explicit Copy(const Document *owner) : painter(owner) {}
    std::unique_ptr<QTextDocument> owned[PartCount];
    QTextDocument *parts[PartCount] = {}; // the copies, or the document's own parts
    // The body cut at its section marks, each piece laid out with its own page
    // setup; the first piece is the body part itself.
    struct Segment {
        QTextDocument *body = nullptr;
        std::unique_ptr<QTextDocument> own; // pieces after the first
        PageSetup page;
        int firstPage = 0;
        int pages = 1;
    };
    std::vector<Segment> segments;
    ObjectPainter painter;
    // Parts with automatic texts, which may read differently on every page.
    bool pageTexts[PartCount] = {};
    bool laidOut = false;
    QString error; // set when the document cannot be paginated
    QTextDocument *part(Part p) const { return parts[int(p)]; }
};

PageRenderer::PageRenderer(const Document &doc, const PaginationOptions &options) : m_doc(doc), m_options(options)
{
    relayout();
}

PageRenderer::PageRenderer(Document &doc, InPlace, const PaginationOptions &options)
    : m_doc(doc), m_options(options), m_inPlace(true)
{
    relayout();
}

PageRenderer::~PageRenderer() = default;

void PageRenderer::setObjectText(ObjectTextFunction function)
{
    m_objectText = function;
    m_copy->painter.setObjectText(std::move(function));
    m_copy->laidOut = false;
}

void PageRenderer::relayout()
{
    m_copy = std::make_unique<Copy>(&m_doc);
    m_copy->painter.setObjectText(m_objectText);
    m_copy->painter.setTarget(PaintTarget::Printer);
    for (int i = 0; i < PartCount; ++i) {
        QTextDocument *source = m_doc.part(Part(i));
        if (!source)
            continue;
        QTextDocument *copy = source;
        if (!m_inPlace) {
            copy = source->clone();
            for (auto it = m_doc.pictures().constBegin(); it != m_doc.pictures().constEnd(); ++it)
                copy->addResource(QTextDocument::ImageResource, QUrl(it.key()), m_doc.pictureResource(it.key()));
            m_copy->owned[i].reset(copy);
        }
        copy->setUndoRedoEnabled(false);
        // The page breaks the editor's pagination set are the screen's; paper
        // paginates the text as it prints.
        removePaginationBreaks(copy);
        // A copy of a text shown in the editor has its fonts at the zoom's resolution.
        fontsAtDpi(copy, layoutDpi());
        // Marks shown on screen never go to paper.
        QTextOption option = copy->defaultTextOption();
        option.setFlags(option.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators |
                                           QTextOption::ShowDocumentTerminator));
        copy->setDefaultTextOption(option);
        m_copy->parts[i] = copy;
    }
    splitSections();
}

namespace {

// Keeps the text from `from` to `to` (-1: the end); the first paragraph left takes
// the format of the paragraph at `from`, without its page break.
void cutSection(QTextDocument *text, int from, int to)
{
    QTextCursor c(text);
    if (to >= 0) {
        c.setPosition(to);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        // The paragraph left empty at the end goes unless a table stands before it
        // (a table is always followed by a paragraph).
        if (to > 0 && text->characterAt(to - 1) == QChar::ParagraphSeparator) {
            c.setPosition(to - 1);
            const QTextBlockFormat kept = c.blockFormat();
            c.setPosition(to, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            c.setBlockFormat(kept); // the merged paragraph keeps its own format
        } else {
            // It stays, as the paragraph a table needs after it, without the break.
            QTextBlockFormat f = c.blockFormat();
            f.clearProperty(QTextFormat::PageBreakPolicy);
            f.clearProperty(SectionPageProperty);
            c.setBlockFormat(f);
        }
    }
    if (from > 0) {
        c.setPosition(from);
        QTextBlockFormat f = c.blockFormat();
        const QTextCharFormat chars = c.blockCharFormat();
        c.setPosition(0);
        c.setPosition(from, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        f.clearProperty(QTextFormat::PageBreakPolicy);
        f.clearProperty(SectionPageProperty);
        c.setPosition(0);
        c.setBlockFormat(f);
        c.setBlockCharFormat(chars);
    }
}

}  // namespace

void PageRenderer::splitSections()
{
    m_copy->segments.clear();
    QTextDocument *body = m_copy->part(Part::Body);
    const QList<Section> sections = m_doc.sections();
    for (int k = 0; k < sections.size(); ++k) {
        Copy::Segment segment;
        segment.page = sections[k].page;
        const int to = k + 1 < sections.size() ? sections[k + 1].position : -1;
        if (k == 0) {
            segment.body = body;
        } else {
            segment.own.reset(body->clone());
            segment.body = segment.own.get();
            segment.body->setUndoRedoEnabled(false);
            for (auto it = m_doc.pictures().constBegin(); it != m_doc.pictures().constEnd(); ++it)
                segment.body->addResource(QTextDocument::ImageResource, QUrl(it.key()), m_doc.pictureResource(it.key()));
        }
        m_copy->segments.push_back(std::move(segment));
        if (k > 0)
            cutSection(m_copy->segments.back().body, sections[k].position, to);
    }
    // The first piece last: the others are cloned from the whole body.
    if (sections.size() > 1)
        cutSection(body, 0, sections[1].position);
}

QTextDocument *PageRenderer::bodyOf(int page, int *local, PageSetup *setup)
{
    layout();
    const auto &segments = m_copy->segments;
    std::size_t k = 0;
    while (k + 1 < segments.size() && page >= segments[k + 1].firstPage)
        ++k;
    if (local)
        *local = page - segments[k].firstPage;
    if (setup)
        *setup = bounds::page(segments[k].page);
    return segments[k].body;
}

namespace {

// Cells whose text is turned: the copy gets the text as one rotated object,
// which takes the room it needs (tall and narrow for 90 and 270 degrees).
void turnRotatedCells(QTextDocument *text)
{
    for (QTextTable *table : tables(text)) {
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const int angle = cell.format().intProperty(CellRotationProperty);
                if (angle != 90 && angle != 180 && angle != 270)
                    continue;
                QTextCursor content = cell.firstCursorPosition();
                const QTextCharFormat format = content.charFormat();
                content.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                QString plain = content.selection().toPlainText();
                plain.remove(QChar::ObjectReplacementCharacter);
                plain.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char(' '));
                content.removeSelectedText();
                content.setCharFormat(format);
                insertRotatedText(content, plain.trimmed(), angle);
            }
        }
    }
}

// Qt's tables have no row heights: a row lower than its height is made higher by
// the bottom padding of its cells (an exact height cannot shrink a fuller row).
bool growRows(QTextDocument *text)
{
    QAbstractTextDocumentLayout *layout = text->documentLayout();
    const qreal twipsPerUnit = qreal(units::TwipsPerInch) / layout->paintDevice()->logicalDpiY();
    bool grown = false;
    // One edit for all rows: the text is laid out again once, not after every cell. A
    // row's height is measured between its own lines, which other rows growing only move.
    QTextCursor edit(text);
    edit.beginEditBlock();
    for (QTextTable *table : tables(text)) {
        for (int r = 0; r < table->rows(); ++r) {
            const int wanted = rowHeight(table, r);
            if (wanted <= 0)
                continue;
            qreal top = 1e12, bottom = -1e12;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                const QTextTableCellFormat f = cell.format().toTableCellFormat();
                // Found by position, not by cursors: a cursor lays its paragraph out.
                const QRectF first = layout->blockBoundingRect(text->findBlock(cell.firstPosition()));
                const QRectF last = layout->blockBoundingRect(text->findBlock(cell.lastPosition()));
                const qreal scale = layout->paintDevice()->logicalDpiY() / qreal(qt_defaultDpiY());
                top = qMin(top, first.top() - f.topPadding() * scale);
                bottom = qMax(bottom, last.bottom() + f.bottomPadding() * scale);
            }
            const qreal missing = wanted - (bottom - top) * twipsPerUnit;
            if (missing <= 1)
                continue;
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r)
                    continue;
                QTextTableCellFormat f = cell.format().toTableCellFormat();
                f.setBottomPadding(f.bottomPadding() + units::twipsToUnits(int(missing), qt_defaultDpiY()));
                cell.setFormat(f);
            }
            grown = true;
        }
    }
    edit.endEditBlock();
    return grown;
}

}  // namespace

static int applyKeepRules(QTextDocument *body, const PaginationOptions &options, bool split);

namespace {
// Qt shapes a paragraph's text when it lays it out and, unless told to keep the
// glyphs, throws them away and shapes it all again when it paints it.
void keepGlyphs(QTextDocument *text)
{
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
        b.layout()->setCacheEnabled(true);
}
}  // namespace

void PageRenderer::failLayout(const QString &message)
{
    m_copy->error = message;
    // One empty page stands for the document, so nothing runs on with it.
    for (auto &part : m_copy->parts)
        part = nullptr;
    m_copy->owned[int(Part::Body)] = std::make_unique<QTextDocument>();
    m_copy->parts[int(Part::Body)] = m_copy->owned[int(Part::Body)].get();
    m_copy->segments.clear();
    Copy::Segment segment;
    segment.body = m_copy->part(Part::Body);
    segment.page = m_doc.pageSetup();
    m_copy->segments.push_back(std::move(segment));
    applyPageLayout(m_copy->part(Part::Body), m_doc.pageSetup(), layoutDpi(), &m_copy->painter);
    m_copy->painter.setPageContext({0, 1});
}

// Every length and count in the copy within what the layout can take: the readers
// see to it, so a document that fails here was built wrong by the program.
bool PageRenderer::checkFormats()
{
    for (QTextDocument *part : m_copy->parts) {
        if (!part)
            continue;
        for (const QTextFormat &format : part->allFormats()) {
            if (!bounds::inBounds(format)) {
                failLayout(QStringLiteral("Das Dokument enthält ungültige Maße und kann nicht in Seiten "
                                          "aufgeteilt werden."));
                return false;
            }
        }
    }
    return true;
}

void PageRenderer::layout()
{
    if (m_copy->laidOut)
        return;
    m_copy->laidOut = true;
    if (!checkFormats())
        return;
    const PageSetup &page = m_doc.pageSetup();
    // The body is laid out by its segments, the first of which is the body part.
    for (int i = 0; i < PartCount; ++i) {
        if (QTextDocument *text = m_copy->parts[i]; text && i != int(Part::Body)) {
            keepGlyphs(text);
            m_copy->pageTexts[i] = hasObjectFormat(text, TextObjectType);
        }
    }
    for (auto &segment : m_copy->segments)
        keepGlyphs(segment.body);
    for (int i = 0; i < PartCount; ++i) {
        QTextDocument *text = m_copy->parts[i];
        if (text && i != int(Part::Body))
            applyPartLayout(text, page, layoutDpi(), &m_copy->painter);
    }
    for (auto &segment : m_copy->segments)
        applyPageLayout(segment.body, segment.page, layoutDpi(), &m_copy->painter);
    for (int i = 0; i < PartCount; ++i) {
        if (QTextDocument *text = m_copy->parts[i]; text && i != int(Part::Body)) {
            turnRotatedCells(text);
            growRows(text);
        }
    }
    for (auto &segment : m_copy->segments) {
        turnRotatedCells(segment.body);
        growRows(segment.body);
    }
    const QString tooMany =
        QStringLiteral("Das Dokument hätte mehr als %1 Seiten und kann nicht in Seiten aufgeteilt werden.")
            .arg(MaxPages);
    auto total = [this] {
        int pages = 0;
        for (auto &segment : m_copy->segments) {
            segment.firstPage = pages;
            segment.pages = bodyPageCount(segment.body);
            pages += segment.pages;
        }
        return pages;
    };
    if (total() > MaxPages)
        return failLayout(tooMany);
    m_copy->painter.setPageContext({0, total()});
    for (auto &segment : m_copy->segments) {
        QTextDocument *body = segment.body;
        // Every round moves another paragraph to a new page; moving one a second time
        // would make no progress.
        QSet<int> moved;
        for (int round = 0, at; round < 1000 && (at = applyKeepRules(body, m_options, true)) >= 0; ++round) {
            if (moved.contains(at))
                return failLayout(QStringLiteral("Die Seiten des Dokuments lassen sich nicht umbrechen."));
            moved.insert(at);
            if (body->pageCount() > MaxPages)
                return failLayout(tooMany);
        }
    }
    if (total() > MaxPages)
        return failLayout(tooMany);
    m_copy->painter.setPageContext({0, total()});
}

bool PageRenderer::isValid()
{
    layout();
    return m_copy->error.isEmpty();
}

QString PageRenderer::errorString()
{
    layout();
    return m_copy->error;
}

namespace {

struct BlockSpan {
    qreal firstTop = 0;     // top of the first line
    qreal lastBottom = 0;   // bottom of the last line
    QList<qreal> lineTops;  // in document coordinates
    QList<qreal> lineBottoms;
};

// A block's lines lie relative to its layout's position, which is the corner of the
// block's rectangle: a line that pagination moved down within its block (as in a
// table's cell at a page's end) keeps that move in its own position.
BlockSpan spanOf(QAbstractTextDocumentLayout *layout, const QTextBlock &block)
{
    BlockSpan s;
    const QTextLayout *tl = block.layout();
    const QRectF br = layout->blockBoundingRect(block);
    const QPointF offset = br.topLeft();
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        s.lineTops.append(offset.y() + line.y());
        s.lastBottom = offset.y() + line.y() + line.height();
        s.lineBottoms.append(s.lastBottom);
    }
    s.firstTop = s.lineTops.isEmpty() ? br.top() : s.lineTops.first();
    if (s.lineTops.isEmpty())
        s.lastBottom = br.bottom();
    return s;
}

}  // namespace

// Moves the first paragraph that breaks a keep rule to the next page; the position
// where the text now breaks, or -1 when nothing was moved (the caller lays out again
// and repeats). With `split` a paragraph that runs on to the next page is cut where
// the page ends, so that its lines there follow paper's rules (a justified line, a
// list number); without it the text keeps its positions, as on screen.
static int applyKeepRules(QTextDocument *body, const PaginationOptions &options, bool split)
{
    QAbstractTextDocumentLayout *layout = body->documentLayout();
    const qreal pageHeight = body->pageSize().height();
    const QTextFrameFormat root = body->rootFrame()->frameFormat();
    const qreal contentHeight = pageHeight - root.topMargin() - root.bottomMargin();
    auto pageOf = [pageHeight](qreal y) { return int(std::floor(y / pageHeight)); };
    auto atPageTop = [&](qreal y) { return y - pageOf(y) * pageHeight <= root.topMargin() + 1; };

    // Top-level blocks and tables of the body in order; tables count as one item.
    struct Item {
        QTextBlock block;  // invalid for a table
        qreal top = 0, bottom = 0;
        QList<qreal> lineTops;
        QList<qreal> lineBottoms;
        QTextTable *table = nullptr;
    };
    QList<Item> items;
    for (auto it = body->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            const QRectF r = layout->frameBoundingRect(frame);
            items.append(Item{QTextBlock(), r.top(), r.bottom(), {}, {}, qobject_cast<QTextTable *>(frame)});
        } else if (it.currentBlock().isValid()) {
            const BlockSpan s = spanOf(layout, it.currentBlock());
            items.append(Item{it.currentBlock(), s.firstTop, s.lastBottom, s.lineTops, s.lineBottoms});
        }
    }
    // A paragraph that already starts a page gains nothing from another move (a line
    // taller than the page stays where it is).
    auto startsPage = [](const QTextBlock &block) {
        return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    };
    auto moveBefore = [&](const QTextBlock &block) {
        QTextCursor(block).setBlockFormat(withPaginationBreak(block.blockFormat(), true));
    };
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        if (!item.block.isValid()) {
            // A table does not begin with a row cut by a page's end (its cells' lines
            // on two pages, a signature line here and the name under it there): where
            // that row fits on a page, the table goes to the next one.
            QTextTable *table = item.table;
            if (!options.keepRules || !table || table->rows() == 0 ||
                (table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
                continue;
            qreal rowTop = 1e12, rowBottom = -1e12;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(0, c);
                rowTop = qMin(rowTop, spanOf(layout, body->findBlock(cell.firstPosition())).firstTop);
                rowBottom = qMax(rowBottom, spanOf(layout, body->findBlock(cell.lastPosition())).lastBottom);
            }
            if (pageOf(rowTop) == pageOf(rowBottom - 0.5) || atPageTop(rowTop) || atPageTop(item.top) ||
                rowBottom - rowTop > contentHeight)
                continue;
            table->setFormat(withPaginationBreak(table->format(), true));
            return table->firstPosition();
        }
        const QTextBlockFormat f = item.block.blockFormat();
        const int first = pageOf(item.top);
        const int last = pageOf(item.bottom - 0.5);
        const bool fits = item.bottom - item.top <= contentHeight;
        // The first line that does not belong to the paragraph's first page: one on a
        // later page, or one that reaches into the bottom margin (Qt keeps a line on the
        // page while its top is above the margin, and sets the next one a line too low).
        const int lines = int(item.lineTops.size());
        int k = 0;
        while (k < lines && pageOf(item.lineTops[k]) == first &&
               item.lineBottoms[k] <= (first + 1) * pageHeight - root.bottomMargin() + 0.5)
            ++k;
        if (k < lines && !atPageTop(item.top)) {
            bool whole = k == 0;
            if (fits && options.keepRules && f.boolProperty(KeepTogetherProperty))
                whole = true;
            if (fits && options.widowControl && lines >= 2 && (k == 1 || lines - k == 1))
                whole = true;
            if (whole && startsPage(item.block))
                continue;
            if (whole) {
                moveBefore(item.block);
                return item.block.position();
            }
            // Where Qt has set the line at the top of the next page already, a split
            // would only lay the text out again: the rest stands where the split would
            // put it. A justified paragraph's last line on the page, a list item's
            // number and a keep-with-next chain still follow the split.
            if (!split || (pageOf(item.lineTops[k]) == first + 1 && atPageTop(item.lineTops[k]) &&
                           !(f.alignment() & Qt::AlignJustify) && !item.block.textList() &&
                           !(options.keepRules && f.boolProperty(KeepWithNextProperty))))
                continue;
            // The paragraph goes on at the top of the next page: split it there (on
            // this copy only); the second part keeps the paragraph's look. One edit,
            // so the text is laid out again once.
            const QTextLine line = item.block.layout()->lineAt(k);
            QTextCursor c(body);
            c.beginEditBlock();
            c.setPosition(item.block.position() + line.textStart());
            const QTextCharFormat chars = c.charFormat();
            QTextBlockFormat rest = f;
            rest.setTopMargin(0);
            rest.setTextIndent(0);
            rest = withPageBreaks(rest, QTextFormat::PageBreak_AlwaysBefore);
            rest.clearProperty(KeepTogetherProperty);
            c.insertBlock(rest, chars);
            QTextBlockFormat head;
            head.setBottomMargin(0);
            QTextCursor(item.block).mergeBlockFormat(head);
            c.endEditBlock();
            return item.block.position() + line.textStart();
        }
        if (options.keepRules && f.boolProperty(KeepWithNextProperty) && i + 1 < items.size()) {
            const Item &next = items[i + 1];
            const int nextFirst = pageOf(next.top + 0.5);
            if (nextFirst != last) {
                // The chain of keep-with-next paragraphs before this one moves along.
                int start = i;
                while (start > 0 && items[start - 1].block.isValid() &&
                       items[start - 1].block.blockFormat().boolProperty(KeepWithNextProperty) &&
                       pageOf(items[start - 1].top) == first)
                    --start;
                const qreal chainHeight = (next.lineTops.isEmpty() ? next.top : next.lineTops.first()) -
                                          items[start].top + 1;
                if (!atPageTop(items[start].top) && chainHeight <= contentHeight && !startsPage(items[start].block)) {
                    // A break that pagination put before the next paragraph (moved whole
                    // by the widow rule) goes with the chain: else the chain would stand
                    // alone on a page of its own. One edit, one layout.
                    QTextCursor c(body);
                    c.beginEditBlock();
                    if (next.block.isValid() && hasPaginationBreak(next.block.blockFormat()))
                        QTextCursor(next.block).setBlockFormat(withoutPaginationBreak(next.block.blockFormat()));
                    moveBefore(items[start].block);
                    c.endEditBlock();
                    return items[start].block.position();
                }
            }
        }
    }
    return -1;
}

int bodyPageCount(QTextDocument *body)
{
    const qreal pageHeight = body->pageSize().height();
    if (pageHeight <= 0 || !hasLayout(body))
        return qMax(1, body->pageCount());
    QAbstractTextDocumentLayout *layout = body->documentLayout();
    // The bottom of the last paragraph or table that holds anything.
    qreal bottom = -1;
    for (auto it = body->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame())
            bottom = layout->frameBoundingRect(frame).bottom();
        else if (const QTextBlock block = it.currentBlock(); block.isValid() && !block.text().trimmed().isEmpty())
            bottom = spanOf(layout, block).lastBottom;
    }
    if (bottom < 0)
        return 1;
    const int pages = int(std::floor((bottom - 0.5) / pageHeight)) + 1;
    return qBound(1, pages, qMax(1, body->pageCount()));
}

int PageRenderer::pageCount()
{
    layout();
    const auto &last = m_copy->segments.back();
    return last.firstPage + last.pages;
}

QSize PageRenderer::paperTwips() const
{
    return wp::paperTwips(m_doc.pageSetup());
}

QSize PageRenderer::paperTwips(int page)
{
    return wp::paperTwips(pageSetup(page));
}

PageSetup PageRenderer::pageSetup(int page)
{
    PageSetup setup;
    bodyOf(page, nullptr, &setup);
    return setup;
}

namespace {

void drawPart(QPainter &painter, QTextDocument *text, const QRectF &clip)
{
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    text->documentLayout()->draw(&painter, ctx);
}

}  // namespace

void PageRenderer::paintPage(QPainter &painter, int page, const QRect &pageRect, int xRes, int yRes,
                             PaintTarget target)
{
    layout();
    const int count = pageCount();
    PageSetup setup;
    int local = 0;
    QTextDocument *body = bodyOf(page, &local, &setup);
    const QSize paper = wp::paperTwips(setup);
    PagePaintInfo info{&painter, pageRect, page, count, xRes, yRes, target, &m_doc};
    if (m_hook) {
        painter.save();
        m_hook(info);
        painter.restore();
    }
    m_copy->painter.setTarget(target);
    m_copy->painter.setPageContext({page, count});

    const QSizeF paperUnits = body->pageSize();
    auto units = [](int twips) { return units::twipsToUnits(twips, layoutDpi()); };
    painter.save();
    painter.translate(pageRect.topLeft());
    painter.scale(pageRect.width() / paperUnits.width(), pageRect.height() / paperUnits.height());
    painter.setClipRect(QRectF(QPointF(0, 0), paperUnits), Qt::IntersectClip);
    const qreal contentWidth = units(paper.width() - setup.marginLeft - setup.marginRight);
    const double perTwip = layoutDpi() / 1440.0;
    paintPagePictures(painter, m_doc, body, local, true, QPointF(0, 0), perTwip);
    // Automatic texts may read differently on this page; a part without them stays
    // laid out as it is.
    const auto refresh = [this](Part part) {
        if (QTextDocument *text = m_copy->part(part); text && m_copy->pageTexts[int(part)])
            text->markContentsDirty(0, text->characterCount());
    };

    QTextDocument *source = headerFor(m_doc, page);
    if (QTextDocument *header = source ? m_copy->part(m_doc.partOf(source)) : nullptr) {
        if (m_copy->segments.size() > 1)
            applyPartLayout(header, setup, layoutDpi(), &m_copy->painter);
        refresh(m_doc.partOf(source));
        painter.save();
        painter.translate(units(setup.marginLeft), units(setup.headerDistance));
        drawPart(painter, header, QRectF(0, 0, contentWidth, header->size().height()));
        painter.restore();
    }
    const qreal pageHeight = paperUnits.height();
    painter.save();
    const QRectF clip(0, local * pageHeight, paperUnits.width(), pageHeight);
    painter.translate(0, -local * pageHeight);
    painter.setClipRect(clip, Qt::IntersectClip);
    drawPart(painter, body, clip);
    painter.restore();
    source = footerFor(m_doc, page);
    if (QTextDocument *footer = source ? m_copy->part(m_doc.partOf(source)) : nullptr) {
        if (m_copy->segments.size() > 1)
            applyPartLayout(footer, setup, layoutDpi(), &m_copy->painter);
        refresh(m_doc.partOf(source));
        const qreal height = footer->size().height();
        painter.save();
        painter.translate(units(setup.marginLeft), units(paper.height() - setup.footerDistance) - height);
        drawPart(painter, footer, QRectF(0, 0, contentWidth, height));
        painter.restore();
    }
    paintPagePictures(painter, m_doc, body, local, false, QPointF(0, 0), perTwip);
    painter.restore();
    if (m_overlay) {
        painter.save();
        m_overlay(info);
        painter.restore();
    }
}

QImage PageRenderer::renderPage(int page, int dpi, PaintTarget target)
{
    const QSize paper = paperTwips(page);
    const QSize size(units::twipsToPixels(paper.width(), dpi), units::twipsToPixels(paper.height(), dpi));
    QImage image(size, QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPage(painter, page, QRect(QPoint(0, 0), size), dpi, dpi, target);
    return image;
}

PageRenderer::Location PageRenderer::locate(const QString &text)
{
    layout();
    QTextDocument *body = nullptr;
    QTextCursor found;
    int firstPage = 0;
    for (const auto &segment : m_copy->segments) {
        found = segment.body->find(text);
        if (!found.isNull()) {
            body = segment.body;
            firstPage = segment.firstPage;
            break;
        }
    }
    if (!body)
        return {};
    const QTextBlock block = found.block();
    const QTextLayout *tl = block.layout();
    const int rel = found.selectionStart() - block.position();
    const QTextLine line = tl->lineForTextPosition(rel);
    // Lines lie relative to the block's corner (see spanOf).
    const QPointF offset = body->documentLayout()->blockBoundingRect(block).topLeft();
    const QPointF point = offset + QPointF(line.cursorToX(rel), line.y());
    const qreal pageHeight = body->pageSize().height();
    const int page = int(std::floor(point.y() / pageHeight));
    const qreal k = qreal(units::TwipsPerInch) / layoutDpi();
    return {firstPage + page, QPointF(point.x() * k, (point.y() - page * pageHeight) * k)};
}

void applyPaginationBreaks(QTextDocument *body, const PaginationOptions &options)
{
    removePaginationBreaks(body);
    QSet<int> moved;
    for (int round = 0, at; round < 1000 && (at = applyKeepRules(body, options, false)) >= 0; ++round) {
        // A paragraph moved twice makes no progress: the pages stay as they are then.
        if (moved.contains(at))
            break;
        moved.insert(at);
    }
}

QList<int> paginationBreaks(const Document &doc, const PaginationOptions &options, ObjectPainter *painter)
{
    const QTextDocument *body = doc.body();
    if (!hasLayout(body) || body->pageSize().height() <= 0)
        return {};
    // The copy is laid out as the body is: the same fonts, text options, margins and
    // paper come with the clone, the device and the objects' painter are given to it
    // before its page size, so that it is laid out once.
    std::unique_ptr<QTextDocument> copy(body->clone());
    copy->setUndoRedoEnabled(false);
    for (auto it = doc.pictures().constBegin(); it != doc.pictures().constEnd(); ++it)
        copy->addResource(QTextDocument::ImageResource, QUrl(it.key()), doc.pictureResource(it.key()));
    const QSizeF paper = body->pageSize();
    copy->setPageSize(QSizeF(0, 0));
    copy->documentLayout()->setPaintDevice(body->documentLayout()->paintDevice());
    if (painter)
        painter->attach(copy.get());
    removePaginationBreaks(copy.get());
    copy->setPageSize(paper);
    copy->documentLayout()->documentSize();
    applyPaginationBreaks(copy.get(), options);
    QList<int> positions;
    for (auto it = copy->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            if (hasPaginationBreak(frame->frameFormat()))
                positions.append(frame->firstPosition());
        } else if (hasPaginationBreak(it.currentBlock().blockFormat())) {
            positions.append(it.currentBlock().position());
        }
    }
    return positions;
}

}  // namespace wp
