#include "platform/wp/Editor.h"

#include "platform/wp/PageView.h"
#include "platform/wp/Pictures.h"
#include "platform/wp/Ruler.h"
#include "platform/wp/Spelling.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace wp {

namespace {

const char NativeMime[] = "application/x-klarventa-wp";
constexpr int PageGap = 12;  // grey band drawn between the pages

bool isMarker(const QTextCharFormat &f)
{
    const int t = f.objectType();
    return t == FieldStartObject || t == FieldEndObject || t == BookmarkStartObject || t == BookmarkEndObject;
}

QTextCharFormat charFormatAt(QTextDocument *text, int position)
{
    QTextCursor c(text);
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

QTextCharFormat withoutObject(QTextCharFormat f)
{
    f.setObjectType(QTextFormat::NoObject);
    for (int p : {int(MarkerNameProperty), int(MarkerIdProperty), int(FieldKindProperty), int(ObjectNameProperty),
                  int(ObjectSourceProperty), int(ObjectParameterProperty)})
        f.clearProperty(p);
    return f;
}

// Ctrl without Alt: a command. Ctrl+Alt is AltGr on Windows and types a character.
bool isCommand(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    return (m & Qt::ControlModifier) && !(m & Qt::AltModifier);
}

}  // namespace

bool isRedoKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Redo) ||
           (event->key() == Qt::Key_Y && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier);
}

namespace {

bool typesText(const QKeyEvent *event)
{
    return !event->text().isEmpty() && event->text().at(0).isPrint() && !isCommand(event);
}

int ticked(const QString &parameter)
{
    return parameter.compare(u"true", Qt::CaseInsensitive) == 0 || parameter.compare(u"yes", Qt::CaseInsensitive) == 0;
}

// The room the page view has for the pages: the widget less its frame and rulers,
// known before the widget shows; for page width less the vertical scroll bar, which
// then always shows.
QSize pageRoom(const QAbstractScrollArea &view, const QMargins &rulers, bool pageWidth)
{
    QSize room = view.contentsRect().size().shrunkBy(rulers);
    if (pageWidth)
        room.rwidth() -= view.verticalScrollBar()->sizeHint().width();
    return room;
}

// Holds the layout of a text while its view changes several things that each would
// lay it out (wrap width, fonts, device, paper); released, the text is laid out once,
// to its end.
class LayoutHold {
public:
    LayoutHold(QTextDocument *text, bool hold) : m_text(hold && text->isLayoutEnabled() ? text : nullptr)
    {
        if (m_text)
            m_text->setLayoutEnabled(false);
    }
    ~LayoutHold()
    {
        if (!m_text)
            return;
        m_text->setLayoutEnabled(true);
        m_text->documentLayout()->documentSize();
    }
    LayoutHold(const LayoutHold &) = delete;
    LayoutHold &operator=(const LayoutHold &) = delete;

private:
    QTextDocument *m_text;
};

}  // namespace

Editor::Editor(QWidget *parent) : QTextEdit(parent), m_painter(new ObjectPainter(&m_doc, this))
{
    setObjectName(QStringLiteral("wpt1"));
    setDocument(m_doc.body());
    m_checkBoxNames = {QStringLiteral("ANKREUZFELD"), QStringLiteral("FORMCHECKBOX"), QStringLiteral("CHECKBOX")};
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, QColor(0xa0, 0xa0, 0xa0));
    pal.setColor(QPalette::Text, Qt::black);
    viewport()->setPalette(pal);
    m_choiceTimer.setSingleShot(true);
    m_choiceTimer.setInterval(ChoiceDelayMs);
    connect(&m_choiceTimer, &QTimer::timeout, this, &Editor::showChoices);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        cleanInsertionFormat();
        Q_EMIT statusChanged();
    });
    connect(document(), &QTextDocument::contentsChanged, this, &Editor::statusChanged);
    m_paginateTimer.setSingleShot(true);
    m_paginateTimer.setInterval(0);
    connect(&m_paginateTimer, &QTimer::timeout, this, &Editor::paginate);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_paginating)
            m_paginateTimer.start();
    });
    // The page view lays the text out once and scales it to the zoom: QTextEdit's
    // repaint and visibility requests and its scroll ranges are in the layout's units
    // and go through the zoom here.
    for (QObject *child : children()) {
        if (!child->inherits("QWidgetTextControl"))
            continue;
        disconnect(child, SIGNAL(updateRequest(QRectF)), this, nullptr);
        disconnect(child, SIGNAL(visibilityRequest(QRectF)), this, nullptr);
        connect(child, SIGNAL(updateRequest(QRectF)), this, SLOT(repaintRequested(QRectF)));
        connect(child, SIGNAL(visibilityRequest(QRectF)), this, SLOT(visibilityRequested(QRectF)));
    }
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::rangeChanged, this, &Editor::adjustScrollRanges);
    m_blink.setInterval(qMax(0, QApplication::cursorFlashTime() / 2));
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_cursorOn = !m_cursorOn;
        viewport()->update(cursorRect().adjusted(-2, -2, 2, 2));
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &Editor::restartBlink);
    connect(this, &QTextEdit::selectionChanged, this, &Editor::restartBlink);
    m_painter->setTarget(PaintTarget::Screen);
    refreshPages();
    document()->clearUndoRedoStacks();
}

Editor::~Editor()
{
    // Taking the spelling marks off would lay the whole text out once more; the text
    // goes with the editor, so it loses its page size (and with it all layout work) first.
    m_doc.body()->setPageSize(QSizeF(0, 0));
    delete m_spell;
    // The document's body outlives the widget's use of it.
    setDocument(nullptr);
}

void Editor::refreshPages()
{
    for (QTextDocument *text : m_doc.parts()) {
        // A header or footer gets its layout here; without a page size the new layout
        // lays nothing out, and the zoom below lays the part out once, at its device,
        // fonts and width.
        if (text != m_doc.body() && !hasLayout(text))
            text->setPageSize(QSizeF(0, 0));
        m_painter->attach(text);
    }
    applyZoom();
    m_paginated.clear();
    m_paginateTimer.start();
}

void Editor::setWidowControl(bool on)
{
    PaginationOptions options = m_pagination;
    options.widowControl = on;
    setPaginationOptions(options);
}

void Editor::setPaginationOptions(const PaginationOptions &options)
{
    m_pagination = options;
    m_paginated.clear();
    m_paginateTimer.start();
}

QList<qreal> Editor::paginationInput() const
{
    QList<qreal> input;
    const QTextDocument *text = document();
    QAbstractTextDocumentLayout *layout = text->documentLayout();
    input << text->pageSize().height();
    for (auto it = text->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            input << -1 << layout->frameBoundingRect(frame).height() << int(frame->frameFormat().pageBreakPolicy());
        } else if (const QTextBlock block = it.currentBlock(); block.isValid()) {
            const QTextBlockFormat f = block.blockFormat();
            input << layout->blockBoundingRect(block).height() << (block.layout() ? block.layout()->lineCount() : 0)
                  << int(f.pageBreakPolicy()) + 4 * f.boolProperty(KeepWithNextProperty) +
                         8 * f.boolProperty(KeepTogetherProperty);
        }
    }
    return input;
}

void Editor::paginate()
{
    m_paginateTimer.stop();
    QTextDocument *text = document();
    if (!m_pageView || m_paginating || text->pageSize().height() <= 0 || !hasLayout(text))
        return;
    const QList<qreal> input = paginationInput();
    if (input == m_paginated)
        return;
    const QScopedValueRollback busy(m_paginating, true);
    const bool modified = text->isModified();
    if (!text->isUndoAvailable() && !text->isRedoAvailable()) {
        // Nothing to undo (a text just loaded): the rules run on the text itself, which
        // spares the copy and its second layout.
        const bool undo = text->isUndoRedoEnabled();
        text->setUndoRedoEnabled(false);
        applyPaginationBreaks(text, m_pagination);
        text->setUndoRedoEnabled(undo);
    } else {
        // Only the breaks that differ change, and they belong to the edit that made
        // them necessary: undoing it takes them back with it, redoing it brings them
        // again, and a text whose breaks stand as they should gets no step of its own.
        const QList<int> wanted = paginationBreaks(m_doc, m_pagination, m_painter);
        QTextCursor edit(text);
        bool open = false;
        auto change = [&] {
            if (!open) {
                if (text->isUndoAvailable())
                    edit.joinPreviousEditBlock();
                else
                    edit.beginEditBlock();
                open = true;
            }
        };
        // Pagination moves the paragraphs and tables of the text's top level.
        for (auto it = text->rootFrame()->begin(); !it.atEnd(); ++it) {
            QTextFrame *frame = it.currentFrame();
            const QTextBlock block = frame ? QTextBlock() : it.currentBlock();
            const int at = frame ? frame->firstPosition() : block.position();
            const bool want = std::binary_search(wanted.cbegin(), wanted.cend(), at);
            if (want == hasPaginationBreak(frame ? QTextFormat(frame->frameFormat()) : QTextFormat(block.blockFormat())))
                continue;
            change();
            if (frame)
                frame->setFrameFormat(withPaginationBreak(frame->frameFormat(), want));
            else
                QTextCursor(block).setBlockFormat(withPaginationBreak(block.blockFormat(), want));
        }
        if (open)
            edit.endEditBlock();
    }
    m_paginated = paginationInput();
    // The page breaks are layout, not a change the user made.
    if (!modified && text->isModified())
        text->setModified(false);
    adjustScrollRanges();
    viewport()->update();
    Q_EMIT statusChanged();
}

bool Editor::loadDetached(const std::function<bool()> &fill)
{
    // Filled without layout work in between: a laid-out document follows every single
    // insertion with layout (and the view with repaint), which made opening a card many
    // times slower than reading it. The body stays in the view (taking it out and back
    // made the view lay it out at a page size of its own) and is filled in one edit, so
    // that its layout and the spelling marks hear of the new text once, when the edit
    // ends; the view's signals wait and its cursor keeps to the start. The other parts
    // are filled without layouts; the page view then lays each of them out once.
    // Where the body is laid out at the device, fonts and paper the new text keeps, and
    // the scroll bars stay as they are, it keeps its page size and the end of the edit
    // lays it out. Otherwise it has no page size while it is filled (a new page size,
    // device or font would lay it out anew) and the page view sets device, formats and
    // paper afterwards, laying it out once.
    QTextDocument *body = m_doc.body();
    bool ok = false;
    {
        const QSignalBlocker quiet(this);
        QTextCursor parked(body);
        parked.setKeepPositionOnInsert(true);
        setTextCursor(parked);
        for (QTextDocument *text : m_doc.parts()) {
            if (text != body) {
                text->setPageSize(QSizeF(0, 0));
                text->setDocumentLayout(nullptr);
            }
        }
        // In the page view at a set percentage a scroll bar may come or go while the
        // text is exchanged, and QTextEdit then gives the body a page size of its own.
        const bool keep = m_zoomMode != ZoomMode::Percent && pageLayoutCurrent();
        if (!keep)
            body->setPageSize(QSizeF(0, 0));
        QTextCursor edit(body);
        edit.beginEditBlock();
        // Ended even when reading throws: an edit left open would keep every later
        // change from the layout.
        const auto ended = qScopeGuard([&] {
            setTextCursor(QTextCursor(body));
            if (keep && pageLayoutCurrent())
                ensurePageSize();  // the new margins, within the same edit
            else
                body->setPageSize(QSizeF(0, 0));
            edit.endEditBlock();
        });
        ok = fill();
    }
    refreshPages();
    document()->clearUndoRedoStacks();
    m_doc.setModified(false);
    ensureCursorVisible();
    Q_EMIT cursorPositionChanged();
    return ok;
}

bool Editor::loadData(const QByteArray &bytes, Format format, QString *error)
{
    return loadDetached([&] { return load(m_doc, bytes, format, error); });
}

bool Editor::loadFile(const QString &path, Format format, QString *error)
{
    return loadDetached([&] { return wp::loadFile(m_doc, path, format, error); });
}

bool Editor::loadWith(const std::function<bool(Document &doc)> &fill)
{
    return loadDetached([&] { return fill(m_doc); });
}

bool Editor::insertSection()
{
    if (isReadOnly() || m_protected)
        return false;
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.clearSelection();
    if (!document()->isEmpty() && !c.currentTable()) {
        QTextBlockFormat f = c.blockFormat();
        f.clearProperty(QTextFormat::PageBreakPolicy);
        f.clearProperty(SectionPageProperty);
        c.insertBlock(f, c.charFormat());
    }
    m_doc.startSection(c);
    c.endEditBlock();
    setTextCursor(c);
    refreshPages();
    return true;
}

// --- Page view

void Editor::setZoom(int percent)
{
    m_zoomMode = ZoomMode::Percent;
    m_zoom = qBound(10, percent, 500);
    applyZoom();
}

void Editor::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    applyZoom();
}

void Editor::setPageView(bool on)
{
    m_pageView = on;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, on ? QColor(0xa0, 0xa0, 0xa0) : QColor(Qt::white));
    viewport()->setPalette(pal);
    if (!on)
        m_zoomMode = ZoomMode::Percent;
    setLineWrapMode(on ? QTextEdit::FixedPixelWidth : QTextEdit::WidgetWidth);
    refreshPages();
}

void Editor::applyZoom()
{
    if (!m_pageView) {
        // The fonts are laid out at the zoom's resolution; QTextEdit wraps at the widget.
        const int dpi = dpiAt(m_zoom);
        const bool changed = dpi != m_dpi;
        m_dpi = dpi;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const bool modified = document()->isModified();
        const LayoutHold hold(document(), fontsStale(document(), m_dpi));
        fontsAtDpi(document(), m_dpi);
        QTextFrameFormat f = document()->rootFrame()->frameFormat();
        if (f.leftMargin() != 4 || f.rightMargin() != 4 || f.topMargin() != 4 || f.bottomMargin() != 4) {
            f.setMargin(4);
            document()->rootFrame()->setFrameFormat(f);
        }
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        if (layout->paintDevice() != layoutDevice(m_dpi)) {
            layout->setPaintDevice(layoutDevice(m_dpi));
            document()->markContentsDirty(0, document()->characterCount());
        }
        if (!modified && document()->isModified())
            document()->setModified(false);
        viewport()->update();
        if (changed)
            Q_EMIT zoomChanged(m_zoom);
        return;
    }
    const QSize paper = paperTwips(m_doc.pageSetup());
    m_zoom = pageZoom();
    const int dpi = dpiAt(m_zoom);
    const bool changed = dpi != m_dpi;
    // The scroll position stays on the same spot of the text.
    const qreal before = viewScale();
    const QPointF spot(horizontalScrollBar()->value() / before, verticalScrollBar()->value() / before);
    m_dpi = dpi;
    const int layout = layoutDpi();
    const int width = units::twipsToPixels(paper.width(), layout);
    {
        // The text is laid out once, at the layout's resolution; a new zoom only
        // scales the painting. QTextEdit lays the text out (without pages) at a new
        // wrap width, the fonts and the paper lay it out again: held, that is once.
        const LayoutHold hold(document(), lineWrapColumnOrWidth() != width || fontsStale(document(), layout));
        setHorizontalScrollBarPolicy(m_zoomMode == ZoomMode::Percent ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // At page width the vertical scroll bar stays: QTextEdit lays the whole text out
        // anew whenever a scroll bar coming or going changes the view's width.
        setVerticalScrollBarPolicy(m_zoomMode == ZoomMode::WholePage ? Qt::ScrollBarAlwaysOff
                                   : m_zoomMode == ZoomMode::PageWidth ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAsNeeded);
        for (Part part : {Part::FirstHeader, Part::Header, Part::FirstFooter, Part::Footer}) {
            if (QTextDocument *text = m_doc.part(part)) {
                // New fonts without a page size: the part is laid out once, at its width.
                if (fontsStale(text, layout)) {
                    text->setPageSize(QSizeF(0, 0));
                    fontsAtDpi(text, layout);
                }
                applyPartLayout(text, m_doc.pageSetup(), layout);
            }
        }
        fontsAtDpi(document(), layout);
        if (lineWrapColumnOrWidth() != width)
            setLineWrapColumnOrWidth(width);
        ensurePageSize();
    }
    // The hold's release lays the text out; a scroll bar that comes or goes with it
    // makes QTextEdit lay it out again at a page size of its own.
    if (document()->pageSize().height() <= 0)
        ensurePageSize();
    adjustScrollRanges();
    if (changed) {
        horizontalScrollBar()->setValue(int(std::lround(spot.x() * viewScale())));
        verticalScrollBar()->setValue(int(std::lround(spot.y() * viewScale())));
    }
    viewport()->update();
    if (changed)
        Q_EMIT zoomChanged(m_zoom);
}

int Editor::layoutDpi() const
{
    return m_pageView ? qt_defaultDpiY() : m_dpi;
}

qreal Editor::viewScale() const
{
    return m_pageView ? m_dpi / qreal(qt_defaultDpiY()) : 1.0;
}

QPointF Editor::toDocument(const QPointF &point) const
{
    return (point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value())) / viewScale();
}

QRectF Editor::toViewport(const QRectF &rect) const
{
    const qreal k = viewScale();
    return QRectF(rect.topLeft() * k - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()),
                  rect.size() * k);
}

QPointF Editor::forTextEdit(const QPointF &point) const
{
    return toDocument(point) - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect Editor::cursorRect(const QTextCursor &cursor) const
{
    // QTextEdit's rectangle is the layout's, less the scroll offsets.
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return toViewport(QRectF(QTextEdit::cursorRect(cursor)).translated(offset)).toAlignedRect();
}

QTextCursor Editor::cursorForPosition(const QPoint &point) const
{
    QTextCursor c(document());
    c.setPosition(qMax(0, document()->documentLayout()->hitTest(toDocument(point), Qt::FuzzyHit)));
    return c;
}

void Editor::passMouse(QMouseEvent *event, const std::function<void(QMouseEvent *)> &handler)
{
    if (viewScale() == 1.0) {
        handler(event);
        return;
    }
    QMouseEvent mapped(event->type(), forTextEdit(event->position()), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                       event->pointingDevice());
    mapped.setAccepted(event->isAccepted());
    handler(&mapped);
    event->setAccepted(mapped.isAccepted());
}

void Editor::repaintRequested(const QRectF &rect)
{
    if (!rect.isValid()) {
        viewport()->update();
        return;
    }
    // Cut to what shows first: the layout asks for rectangles as wide as INT_MAX,
    // which scaled would no longer fit a QRect.
    const QRectF shown(toDocument(QPointF(0, 0)), QSizeF(viewport()->size()) / viewScale());
    const QRectF part = rect.intersected(shown.adjusted(-2, -2, 2, 2));
    if (part.isEmpty())
        return;
    const QRect area = toViewport(part).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(viewport()->rect());
    if (!area.isEmpty())
        viewport()->update(area);
}

void Editor::visibilityRequested(const QRectF &documentRect)
{
    if (!documentRect.isValid())
        return;
    const qreal k = viewScale();
    const QRect rect = QRectF(documentRect.topLeft() * k, documentRect.size() * k).toAlignedRect();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    if (rect.left() < h->value())
        h->setValue(rect.left());
    else if (rect.right() > h->value() + viewport()->width())
        h->setValue(rect.right() - viewport()->width());
    if (rect.top() < v->value())
        v->setValue(rect.top());
    else if (rect.bottom() > v->value() + viewport()->height())
        v->setValue(rect.bottom() - viewport()->height());
}

void Editor::adjustScrollRanges()
{
    // QTextEdit sets the ranges for the text's layout; the page view shows it scaled.
    if (m_adjustingRanges || !m_pageView || document()->pageSize().height() <= 0)
        return;
    m_adjustingRanges = true;
    // As far as the pages shown: a page that holds nothing of the text is not one.
    QSizeF laidOut = document()->documentLayout()->documentSize();
    laidOut.setHeight(qMin(laidOut.height(), pageCount() * document()->pageSize().height()));
    const QSizeF size = laidOut * viewScale();
    const QSize room = viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, int(std::ceil(size.width())) - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, qMax(0, int(std::ceil(size.height())) - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setSingleStep(qMax(1, m_dpi / 5));
    m_adjustingRanges = false;
}

void Editor::restartBlink()
{
    if (!m_pageView)
        return;
    m_cursorOn = hasFocus();
    if (m_cursorOn && m_blink.interval() > 0)
        m_blink.start();
    viewport()->update(cursorRect().adjusted(-2, -2, 2, 2));
}

void Editor::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    restartBlink();
}

void Editor::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    m_blink.stop();
    m_cursorOn = false;
    viewport()->update();
}

void Editor::dragMoveEvent(QDragMoveEvent *event)
{
    QDragMoveEvent mapped(forTextEdit(event->position()).toPoint(), event->possibleActions(), event->mimeData(),
                          event->buttons(), event->modifiers());
    QTextEdit::dragMoveEvent(&mapped);
    event->setDropAction(mapped.dropAction());
    event->setAccepted(mapped.isAccepted());
}

void Editor::dropEvent(QDropEvent *event)
{
    QDropEvent mapped(forTextEdit(event->position()), event->possibleActions(), event->mimeData(), event->buttons(),
                      event->modifiers());
    QTextEdit::dropEvent(&mapped);
    event->setDropAction(mapped.dropAction());
    event->setAccepted(mapped.isAccepted());
}

int Editor::pageZoom() const
{
    if (m_zoomMode == ZoomMode::Percent)
        return m_zoom;
    const QSize room = pageRoom(*this, viewportMargins(), m_zoomMode == ZoomMode::PageWidth);
    return fittingZoom(paperTwips(m_doc.pageSetup()), room.shrunkBy(QMargins(PageGap, PageGap, PageGap, PageGap)),
                       m_zoomMode == ZoomMode::WholePage);
}

int Editor::dpiAt(int zoom)
{
    return qMax(8, int(std::lround(qt_defaultDpiY() * zoom / 100.0)));
}

bool Editor::pageLayoutCurrent() const
{
    if (!m_pageView)
        return false;
    const int dpi = layoutDpi();
    const QTextDocument *body = m_doc.body();
    if (fontsStale(body, dpi) || !hasLayout(body) || body->documentLayout()->paintDevice() != layoutDevice(dpi))
        return false;
    const QSize paper = paperTwips(m_doc.pageSetup());
    return lineWrapColumnOrWidth() == units::twipsToPixels(paper.width(), dpi) &&
           body->pageSize() == QSizeF(units::twipsToUnits(paper.width(), dpi), units::twipsToUnits(paper.height(), dpi));
}

void Editor::ensurePageSize()
{
    if (!m_pageView)
        return;
    // QTextEdit gives the document its own page size on every re-layout; the page
    // view puts the paper back. That is layout, not an edit of the document.
    const bool modified = document()->isModified();
    applyPageLayout(document(), m_doc.pageSetup(), layoutDpi());
    // A scroll bar that comes or goes while the text is laid out at its paper makes
    // QTextEdit lay it out again at a page size of its own (after the resize has put
    // the paper back). Once the bars hold still the paper stays.
    if (document()->pageSize().height() <= 0)
        applyPageLayout(document(), m_doc.pageSetup(), layoutDpi());
    if (!modified && document()->isModified())
        document()->setModified(false);
}

int Editor::pageCount() const
{
    return bodyPageCount(document());
}

QRect Editor::pageRect(int page) const
{
    const QSizeF size = document()->pageSize() * viewScale();
    const int x = -horizontalScrollBar()->value();
    const int y = -verticalScrollBar()->value() + int(std::lround(page * size.height()));
    return QRect(x, y, int(std::lround(size.width())), int(std::lround(size.height())));
}

void Editor::setPageHook(PageHook hook)
{
    m_hook = std::move(hook);
    viewport()->update();
}

void Editor::setObjectText(ObjectTextFunction function)
{
    m_objectText = function;
    m_painter->setObjectText(std::move(function));
    for (QTextDocument *text : m_doc.parts())
        text->markContentsDirty(0, text->characterCount());
}

void Editor::setViewMarks(const ViewMarks &marks)
{
    m_painter->setMarks(marks);
    viewport()->update();
}

ViewMarks Editor::viewMarks() const
{
    return m_painter->marks();
}

void Editor::paintEvent(QPaintEvent *event)
{
    if (!m_pageView) {
        QTextEdit::paintEvent(event);
        return;
    }
    if (document()->pageSize().height() <= 0)
        ensurePageSize();
    // Pages are shown as paper breaks them: pagination that still waits (a text just
    // loaded and filled, laid out for the first paint) runs before they are painted.
    if (m_paginateTimer.isActive())
        paginate();
    const int count = pageCount();
    const PageSetup &setup = m_doc.pageSetup();
    const QSize paper = paperTwips(setup);
    const int dpi = layoutDpi();
    const qreal scale = viewScale();
    auto units = [dpi](int twips) { return units::twipsToUnits(twips, dpi); };
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const QRect r = pageRect(i);
        if (!r.intersects(event->rect()))
            continue;
        p.fillRect(r, Qt::white);
        m_painter->setPageContext({i, count});
        if (m_hook) {
            p.save();
            m_hook(PagePaintInfo{&p, r, i, count, m_dpi, m_dpi, PaintTarget::Screen, &m_doc});
            p.restore();
        }
        paintPagePictures(p, m_doc, document(), i, true, r.topLeft(), m_dpi / 1440.0);
        // Headers and footers are laid out as the body is, and scaled alike.
        p.save();
        p.translate(r.topLeft());
        p.scale(scale, scale);
        auto drawPart = [&](QTextDocument *text, qreal top) {
            p.save();
            p.translate(units(setup.marginLeft), top);
            text->markContentsDirty(0, text->characterCount());
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.palette.setColor(QPalette::Text, Qt::black);
            ctx.clip = QRectF(QPointF(0, 0), text->size());
            text->documentLayout()->draw(&p, ctx);
            p.restore();
        };
        if (QTextDocument *header = headerFor(m_doc, i))
            drawPart(header, units(setup.headerDistance));
        if (QTextDocument *footer = footerFor(m_doc, i))
            drawPart(footer, units(paper.height() - setup.footerDistance) - footer->size().height());
        p.restore();
        // the page edge: a shadow below and to the right
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 3), QColor(0x60, 0x60, 0x60));
    }
    m_painter->setPageContext({0, count});
    paintBody(p, event->rect());
    for (int i = 0; !m_doc.pictures().isEmpty() && i < count; ++i) {
        const QRect r = pageRect(i);
        if (r.intersects(event->rect()))
            paintPagePictures(p, m_doc, document(), i, false, r.topLeft(), m_dpi / 1440.0);
    }
}

void Editor::paintBody(QPainter &p, const QRect &area)
{
    // What QTextEdit paints (text, selection, cursor), through the zoom.
    const qreal scale = viewScale();
    const QRectF clip = QRectF(toDocument(area.topLeft()), QSizeF(area.size()) / scale).adjusted(-1, -1, 1, 1);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.palette.setColor(QPalette::Text, Qt::black);
    ctx.clip = clip;
    const bool caret = !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    ctx.cursorPosition = m_cursorOn && hasFocus() && caret && isEnabled() ? textCursor().position() : -1;
    for (const ExtraSelection &extra : extraSelections())
        ctx.selections.append({extra.cursor, extra.format});
    if (textCursor().hasSelection()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = textCursor();
        selection.format.setBackground(ctx.palette.brush(group, QPalette::Highlight));
        selection.format.setForeground(ctx.palette.brush(group, QPalette::HighlightedText));
        ctx.selections.append(selection);
    }
    p.save();
    // As QTextEdit paints: shapes without antialiasing, which at a scale would turn
    // every field's background and every table line into a path.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    p.scale(scale, scale);
    p.setClipRect(clip, Qt::IntersectClip);
    document()->documentLayout()->draw(&p, ctx);
    p.restore();
}

int Editor::pagePictureUnder(const QPointF &point, int *page, QPointF *twips) const
{
    if (m_doc.pictures().isEmpty())
        return -1;
    for (int i = 0; i < pageCount(); ++i) {
        const QRect r = pageRect(i);
        if (!r.contains(point.toPoint()))
            continue;
        const QPointF at = (point - r.topLeft()) * (1440.0 / m_dpi);
        if (page)
            *page = i;
        if (twips)
            *twips = at;
        return pagePictureAt(m_doc, document(), i, at);
    }
    return -1;
}

void Editor::selectObject(int position)
{
    QTextCursor c(document());
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void Editor::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragBorder.tablePosition >= 0 && (event->buttons() & Qt::LeftButton)) {
        QTextCursor c(document());
        c.setPosition(m_dragBorder.tablePosition);
        if (QTextTable *table = c.currentTable()) {
            // The screen's pixels at this zoom in the formats' units.
            const qreal delta = (event->position().x() - m_dragBorderFrom) * qt_defaultDpiY() / qreal(m_dpi);
            // One drag is one step to undo.
            if (m_dragBorderMoved)
                c.joinPreviousEditBlock();
            else
                c.beginEditBlock();
            setColumnWidths(table, movedBorder(m_dragWidths, m_dragBorder.column, delta, m_singleCell, 8));
            c.endEditBlock();
            m_dragBorderMoved = true;
            ensurePageSize();
            viewport()->update();
        }
        event->accept();
        return;
    }
    if (!event->buttons())
        viewport()->setCursor(columnBorderAt(event->position()).tablePosition >= 0 ? Qt::SplitHCursor : Qt::IBeamCursor);
    if (m_dragPicture < 0 || !(event->buttons() & Qt::LeftButton)) {
        passMouse(event, [this](QMouseEvent *e) { QTextEdit::mouseMoveEvent(e); });
        if (event->buttons() & Qt::LeftButton)
            keepCursorInField();
        return;
    }
    const QPointF moved = (event->position() - m_dragFrom) * (1440.0 / m_dpi);
    QTextCharFormat f;
    f.setProperty(PagePictureXProperty, qMax(0.0, m_dragCorner.x() + moved.x()));
    f.setProperty(PagePictureYProperty, qMax(0.0, m_dragCorner.y() + moved.y()));
    QTextCursor c(document());
    c.setPosition(m_dragPicture);
    c.setPosition(m_dragPicture + 1, QTextCursor::KeepAnchor);
    c.mergeCharFormat(f);
    m_doc.setModified(true);
    viewport()->update();
    event->accept();
}

void Editor::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragBorder.tablePosition >= 0) {
        m_dragBorder = ColumnBorder();
        if (m_dragBorderMoved)
            m_doc.setModified(true);
        event->accept();
        return;
    }
    if (m_dragPicture >= 0) {
        m_dragPicture = -1;
        event->accept();
        return;
    }
    passMouse(event, [this](QMouseEvent *e) { QTextEdit::mouseReleaseEvent(e); });
    keepCursorInField();
}

void Editor::setRulersVisible(bool on)
{
    if (on && !m_hRuler) {
        m_hRuler = new Ruler(Qt::Horizontal, this);
        m_vRuler = new Ruler(Qt::Vertical, this);
    }
    m_rulers = on;
    setViewportMargins(on ? Ruler::Thickness : 0, on ? Ruler::Thickness : 0, 0, 0);
    placeRulers();
}

QAction *addResizeSingleCellAction(QWidget *window, Editor *editor)
{
    auto *action = new QAction(window);
    action->setObjectName(QStringLiteral("acEinzelneZelle"));
    action->setShortcut(QKeySequence(Qt::Key_F6));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, editor,
                     [editor] { editor->setResizeSingleCell(!editor->resizeSingleCell()); });
    return action;
}

Ruler *Editor::ruler(Qt::Orientation orientation) const
{
    return orientation == Qt::Horizontal ? m_hRuler : m_vRuler;
}

void Editor::placeRulers()
{
    if (!m_hRuler)
        return;
    const QRect area = contentsRect();
    m_hRuler->setGeometry(area.left() + Ruler::Thickness, area.top(), viewport()->width(), Ruler::Thickness);
    m_vRuler->setGeometry(area.left(), area.top() + Ruler::Thickness, Ruler::Thickness, viewport()->height());
    m_hRuler->setVisible(m_rulers);
    m_vRuler->setVisible(m_rulers);
}

void Editor::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    placeRulers();
    if (m_zoomMode != ZoomMode::Percent)
        applyZoom();
    else
        ensurePageSize();
    adjustScrollRanges();
}

void Editor::wheelEvent(QWheelEvent *event)
{
    if (m_wheelZoom && (event->modifiers() & Qt::ControlModifier)) {
        setZoom(m_zoom + (event->angleDelta().y() > 0 ? 10 : -10));
        event->accept();
        return;
    }
    QTextEdit::wheelEvent(event);
}

// --- Editing

void Editor::setFormProtection(bool on)
{
    m_protected = on;
    setAcceptDrops(!on);
}

void Editor::setShowMarks(bool paragraphs, bool blanks)
{
    QTextOption option = document()->defaultTextOption();
    QTextOption::Flags flags = option.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators);
    if (blanks)
        flags |= QTextOption::ShowTabsAndSpaces;
    if (paragraphs)
        flags |= QTextOption::ShowLineAndParagraphSeparators;
    option.setFlags(flags);
    document()->setDefaultTextOption(option);
}

void Editor::setModified(bool modified)
{
    m_doc.setModified(modified);
}

bool Editor::canEditHere(int deleting) const
{
    if (!m_protected)
        return true;
    const QTextCursor c = textCursor();
    int from = c.selectionStart(), to = c.selectionEnd();
    if (!c.hasSelection()) {
        if (deleting < 0)
            --from;
        else if (deleting > 0)
            ++to;
    }
    for (const Range &r : ranges(document(), RangeType::Field)) {
        if (r.kind == FieldKind::Edit && from >= r.contentStart() && to <= r.contentEnd())
            return true;
    }
    return false;
}

std::optional<Range> Editor::editFieldAt(int position) const
{
    std::optional<Range> found;
    for (const Range &r : ranges(document(), RangeType::Field)) {
        if (r.kind != FieldKind::Edit || position < r.contentStart() || position > r.contentEnd())
            continue;
        if (!found || r.end - r.start < found->end - found->start)
            found = r;
    }
    return found;
}

int Editor::intoField(int position) const
{
    if (editFieldAt(position))
        return position;
    QTextDocument *text = document();
    // A mark is an object character; a table cell's boundary may carry a mark's format.
    auto markAt = [text](int pos) {
        return text->characterAt(pos) == QChar::ObjectReplacementCharacter && isMarker(charFormatAt(text, pos));
    };
    // Behind a field's end mark first: that is where the cursor shows at the end of its text.
    for (int q = position; q > 0 && markAt(q - 1);) {
        --q;
        if (editFieldAt(q))
            return q;
    }
    for (int q = position; q < text->characterCount() - 1 && markAt(q);) {
        ++q;
        if (editFieldAt(q))
            return q;
    }
    return position;
}

void Editor::keepCursorInField(const std::optional<Range> &before)
{
    if (!m_protected)
        return;
    QTextCursor c = textCursor();
    int anchor = c.anchor(), position = c.position();
    if (before) {
        anchor = qBound(before->contentStart(), anchor, before->contentEnd());
        position = qBound(before->contentStart(), position, before->contentEnd());
    } else if (c.hasSelection()) {
        if (const std::optional<Range> field = editFieldAt(anchor))
            position = qBound(field->contentStart(), position, field->contentEnd());
    } else {
        anchor = position = intoField(position);
    }
    if (anchor == c.anchor() && position == c.position())
        return;
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

bool Editor::selectField()
{
    const QTextCursor current = textCursor();
    const std::optional<Range> field = editFieldAt(current.hasSelection() ? current.anchor()
                                                                           : intoField(current.position()));
    if (!field)
        return false;
    QTextCursor c(document());
    c.setPosition(field->contentStart());
    c.setPosition(field->contentEnd(), QTextCursor::KeepAnchor);
    setTextCursor(c);
    return true;
}

void Editor::cleanInsertionFormat()
{
    // Text typed next to a marker or object must not take over its object format.
    // (With a selection the format would be applied to the selected text.)
    if (textCursor().hasSelection())
        return;
    const QTextCharFormat f = currentCharFormat();
    if (f.objectType() >= QTextFormat::UserObject) {
        QSignalBlocker block(this);
        setCurrentCharFormat(withoutObject(f));
    }
}

void Editor::keepMarkersPaired(QTextCursor &cursor) const
{
    // A removal that takes one marker of a pair takes the whole field or bookmark.
    int from = cursor.selectionStart(), to = cursor.selectionEnd();
    bool grown = true;
    QList<Range> all = ranges(document(), RangeType::Field) + ranges(document(), RangeType::Bookmark);
    while (grown) {
        grown = false;
        for (const Range &r : all) {
            const bool startIn = r.start >= from && r.start < to;
            const bool endIn = r.end >= from && r.end < to;
            if (startIn != endIn) {
                from = qMin(from, r.start);
                to = qMax(to, r.end + 1);
                grown = true;
            }
        }
    }
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
}

bool Editor::deleteChar(bool backwards)
{
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        keepMarkersPaired(c);
        c.removeSelectedText();
        setTextCursor(c);
        return true;
    }
    const int pos = backwards ? c.position() - 1 : c.position();
    if (pos < 0 || pos >= document()->characterCount() - 1)
        return false;
    if (isMarker(charFormatAt(document(), pos))) {
        // Markers are stepped over, never removed alone.
        c.setPosition(backwards ? pos : pos + 1);
        setTextCursor(c);
        return true;
    }
    return false;  // the default handling deletes the character
}

bool Editor::deleteWord(bool backwards)
{
    // Under protection: the word before (after) the cursor, never beyond its field.
    QTextCursor c = textCursor();
    if (c.hasSelection())
        return canEditHere() && deleteChar(backwards);
    const std::optional<Range> field = editFieldAt(c.position());
    if (!field)
        return false;
    c.movePosition(backwards ? QTextCursor::PreviousWord : QTextCursor::NextWord, QTextCursor::KeepAnchor);
    c.setPosition(qBound(field->contentStart(), c.position(), field->contentEnd()), QTextCursor::KeepAnchor);
    if (!c.hasSelection())
        return false;
    c.removeSelectedText();
    setTextCursor(c);
    return true;
}

bool Editor::insertText(const QString &text)
{
    keepCursorInField();
    if (!canEditHere())
        return false;
    QTextCursor c = textCursor();
    if (c.hasSelection())
        keepMarkersPaired(c);
    QString t = text;
    t.remove(QChar::ObjectReplacementCharacter);  // objects come only as formatted text
    if (m_protected)
        t.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    c.insertText(t, withoutObject(c.charFormat()));
    setTextCursor(c);
    return true;
}

bool Editor::insertFormatted(const QByteArray &bytes, Format format)
{
    keepCursorInField();
    if (!canEditHere())
        return false;
    Document source;
    if (!load(source, bytes, format))
        return false;
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        keepMarkersPaired(c);
        c.removeSelectedText();
    }
    insertDocument(m_doc, c, source);
    setTextCursor(c);
    return true;
}

QList<Range> Editor::editFields() const
{
    QList<Range> edit;
    for (const Range &r : ranges(document(), RangeType::Field)) {
        if (r.kind == FieldKind::Edit)
            edit.append(r);
    }
    return edit;
}

bool Editor::nextField(bool backwards)
{
    const QList<Range> edit = editFields();
    if (edit.isEmpty())
        return false;
    const int pos = textCursor().position();
    const Range *target = nullptr;
    if (!backwards) {
        for (const Range &r : edit) {
            if (r.contentStart() > pos) {
                target = &r;
                break;
            }
        }
        if (!target)
            target = &edit.first();
    } else {
        const int from = textCursor().selectionStart();
        for (auto it = edit.crbegin(); it != edit.crend(); ++it) {
            if (it->contentEnd() < from) {
                target = &*it;
                break;
            }
        }
        if (!target)
            target = &edit.last();
    }
    QTextCursor c(document());
    c.setPosition(target->contentStart());
    c.setPosition(target->contentEnd(), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
    return true;
}

bool Editor::protectedKey(QKeyEvent *event)
{
    // True when the key was handled (or refused) here.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        nextField(event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
        return true;
    }
    const bool navigation = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
                            (!typesText(event) && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter);
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return false;
    if (event->matches(QKeySequence::SelectAll)) {
        selectField();
        return true;
    }
    if (event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord)) {
        deleteWord(event->matches(QKeySequence::DeleteStartOfWord));
        return true;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (!canEditHere(event->key() == Qt::Key_Backspace ? -1 : 1))
            return true;
        return false;
    }
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        return !canEditHere();
    }
    if (navigation)
        return false;
    if (!canEditHere())
        return true;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A field keeps to its paragraph: line breaks inside are soft ones.
        textCursor().insertText(QString(QChar(QChar::LineSeparator)));
        return true;
    }
    return false;
}

bool Editor::movePage(bool down, QTextCursor::MoveMode mode)
{
    // QTextEdit's own page keys count the viewport's pixels as units of the layout:
    // at another zoom than 100 % they moved by more or less than the view shows.
    const QTextCursor start = textCursor();
    const qreal seite = viewport()->height() / viewScale();
    const qreal von = QTextEdit::cursorRect(start).top();
    QTextCursor c = start;
    for (QTextCursor weiter = c; weiter.movePosition(down ? QTextCursor::Down : QTextCursor::Up, mode);) {
        if (weiter.position() == c.position() ||
            (c.position() != start.position() && std::abs(QTextEdit::cursorRect(weiter).top() - von) > seite))
            break;
        c = weiter;
    }
    if (c.position() == start.position()) // the first or last line: to the text's start or end
        c.movePosition(down ? QTextCursor::End : QTextCursor::Start, mode);
    const qreal weg = QTextEdit::cursorRect(c).top() - von;
    if (m_protected) {
        const std::optional<Range> feld = editFieldAt(start.anchor());
        if (mode == QTextCursor::KeepAnchor) {
            const int bis = feld ? qBound(feld->contentStart(), c.position(), feld->contentEnd()) : start.position();
            c.setPosition(start.anchor());
            c.setPosition(bis, QTextCursor::KeepAnchor);
        } else if (const int ziel = intoField(c.position()); editFieldAt(ziel)) {
            c.setPosition(ziel);
        } else {
            // From protected text into the next edit field that way, as Tab goes; with
            // none beyond the page, into the last one that way.
            const QList<Range> felder = editFields();
            const Range *naechstes = nullptr;
            for (const Range &r : felder) {
                if (down ? r.contentStart() > start.position() : r.contentEnd() < start.position()) {
                    if (!naechstes || (down ? naechstes->contentStart() < ziel : r.contentEnd() <= ziel))
                        naechstes = &r;
                }
            }
            if (naechstes) {
                c.setPosition(naechstes->contentStart());
                c.setPosition(naechstes->contentEnd(), QTextCursor::KeepAnchor);
            } else {
                c = start;
            }
        }
    }
    if (c.position() == start.position() && c.anchor() == start.anchor())
        return false;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(weg * viewScale())));
    setTextCursor(c);
    return true;
}

void Editor::keyPressEvent(QKeyEvent *event)
{
    handleKey(event);
    // The pages are broken anew before the screen shows the key's text.
    if (m_paginateTimer.isActive())
        paginate();
}

void Editor::handleKey(QKeyEvent *event)
{
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const bool seiteVor = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
    if (seiteVor || event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage)) {
        movePage(seiteVor, event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::SelectPreviousPage)
                               ? QTextCursor::KeepAnchor
                               : QTextCursor::MoveAnchor);
        event->accept();
        return;
    }
    if (isRedoKey(event)) {
        redo();
        event->accept();
        return;
    }
    // A key that only moves the cursor keeps it in the field it stands in.
    const std::optional<Range> fieldBefore = m_protected ? editFieldAt(textCursor().anchor()) : std::nullopt;
    const int revision = document()->revision();
    if (m_protected && protectedKey(event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (deleteChar(event->key() == Qt::Key_Backspace)) {
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Cut)) {
        QTextCursor c = textCursor();
        keepMarkersPaired(c);
        setTextCursor(c);
    }
    const QString text = event->text();
    if (typesText(event)) {
        QString typed = text;
        if (m_quotes && text == u"\"") {
            const QTextCursor c = textCursor();
            const int pos = c.selectionStart();
            const QChar before = pos > 0 ? document()->characterAt(pos - 1) : QChar();
            const bool opening = pos == 0 || before.isSpace() || before == QChar::ParagraphSeparator ||
                                 before == QChar(QChar::LineSeparator) || c.atBlockStart();
            typed = opening ? QString(QChar(0x201E)) : QString(QChar(0x201D));
        }
        insertText(typed);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
    if (document()->revision() == revision)
        keepCursorInField(fieldBefore);
}

Editor::ColumnBorder Editor::columnBorderAt(const QPointF &point) const
{
    const QPointF at = toDocument(point);
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    for (QTextTable *table : tables(document())) {
        const QRectF box = layout->frameBoundingRect(table);
        if (at.y() < box.top() || at.y() > box.bottom())
            continue;
        const ColumnEdges edges = columnEdges(table);
        for (int c = 0; c < edges.right.size(); ++c) {
            // Between the content of this column and the next: the border and the paddings.
            const qreal next = c + 1 < edges.left.size() ? edges.left[c + 1] : box.right();
            if (at.x() >= edges.right[c] - 1 && at.x() <= next + 1)
                return ColumnBorder{table->firstPosition(), c};
        }
    }
    return {};
}

void Editor::mousePressEvent(QMouseEvent *event)
{
    // A click lands on the text where the screen shows it.
    if (m_paginateTimer.isActive())
        paginate();
    if (event->button() == Qt::LeftButton && !isReadOnly() && !m_protected) {
        if (const ColumnBorder border = columnBorderAt(event->position()); border.tablePosition >= 0) {
            QTextCursor c(document());
            c.setPosition(border.tablePosition);
            if (QTextTable *table = c.currentTable()) {
                m_dragBorder = border;
                m_dragBorderFrom = event->position().x();
                m_dragWidths = columnWidths(table);
                m_dragBorderMoved = false;
                event->accept();
                return;
            }
        }
    }
    // Pictures on the page lie over the text: they are hit first, selected, and
    // moved by dragging.
    if (const int picture = pagePictureUnder(event->position()); picture >= 0) {
        selectObject(picture);
        if (event->button() == Qt::RightButton) {
            Q_EMIT pictureMenuRequested(event->globalPosition().toPoint());
        } else if (event->button() == Qt::LeftButton && !isReadOnly() && canEditHere()) {
            const QTextCharFormat f = charFormatAt(document(), picture);
            m_dragPicture = picture;
            m_dragFrom = event->position();
            m_dragCorner = QPointF(f.doubleProperty(PagePictureXProperty), f.doubleProperty(PagePictureYProperty));
        }
        event->accept();
        return;
    }
    const QPointF docPoint = toDocument(event->position());
    const int hit = document()->documentLayout()->hitTest(docPoint, Qt::ExactHit);
    // A picture in the line is selected by a click; a right click asks for its menu.
    for (int pos : {hit, hit - 1}) {
        if (pos < 0 || document()->characterAt(pos) != QChar::ObjectReplacementCharacter ||
            charFormatAt(document(), pos).objectType() != QTextFormat::ImageObject)
            continue;
        QTextCursor probe(document());
        probe.setPosition(pos);
        const qreal left = cursorRect(probe).left();
        probe.setPosition(pos + 1);
        const qreal right = cursorRect(probe).left();
        if (event->position().x() < left - 1 || event->position().x() > right + 1)
            continue;
        selectObject(pos);
        if (event->button() == Qt::RightButton)
            Q_EMIT pictureMenuRequested(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (hit >= 0) {
        for (int pos : {hit, hit - 1}) {
            if (pos < 0)
                continue;
            const QTextCharFormat f = charFormatAt(document(), pos);
            if (f.objectType() != TextObjectType || document()->characterAt(pos) != QChar::ObjectReplacementCharacter)
                continue;
            const QRectF box = document()->documentLayout()->blockBoundingRect(document()->findBlock(pos));
            if (!box.contains(docPoint))
                continue;
            ObjectRef ref{document(), Part::Body, pos,
                          TextObject{f.stringProperty(ObjectNameProperty), f.stringProperty(ObjectSourceProperty),
                                     f.stringProperty(ObjectParameterProperty)}};
            if (event->button() != Qt::RightButton && m_checkBoxNames.contains(ref.object.name) && !isReadOnly()) {
                ref.object.parameter = ticked(ref.object.parameter) ? QStringLiteral("false") : QStringLiteral("true");
                setObjectParameter(ref, ref.object.parameter);
                m_doc.setModified(true);
                document()->markContentsDirty(pos, 1);
                viewport()->update();
            }
            Q_EMIT objectClicked(ref, event->button());
            event->accept();
            return;
        }
        const QTextCharFormat f = charFormatAt(document(), hit);
        if (f.isAnchor() && event->button() == Qt::LeftButton && !isReadOnly()) {
            // The whole link: the run of characters with the same target.
            const QString target = f.anchorHref();
            int from = hit, to = hit + 1;
            while (from > 0 && charFormatAt(document(), from - 1).anchorHref() == target)
                --from;
            while (to < document()->characterCount() - 1 && charFormatAt(document(), to).anchorHref() == target)
                ++to;
            m_choiceStart = from;
            m_choiceEnd = to;
            m_choiceTimer.start();
            event->accept();
            return;
        }
    }
    passMouse(event, [this](QMouseEvent *e) { QTextEdit::mousePressEvent(e); });
    keepCursorInField();
}

void Editor::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<Range> field =
        m_protected && event->button() == Qt::LeftButton
            ? editFieldAt(intoField(cursorForPosition(event->position().toPoint()).position()))
            : std::nullopt;
    if (!field) {
        passMouse(event, [this](QMouseEvent *e) { QTextEdit::mouseDoubleClickEvent(e); });
        keepCursorInField();
        return;
    }
    // The word under the mouse, cut at the field's marks.
    QTextCursor c = cursorForPosition(event->position().toPoint());
    c.setPosition(qBound(field->contentStart(), c.position(), field->contentEnd()));
    c.select(QTextCursor::WordUnderCursor);
    const int from = qBound(field->contentStart(), c.selectionStart(), field->contentEnd());
    const int to = qBound(field->contentStart(), c.selectionEnd(), field->contentEnd());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(c);
    event->accept();
}

void Editor::showChoices()
{
    if (m_choiceStart < 0)
        return;
    const QString target = charFormatAt(document(), m_choiceStart).anchorHref();
    const QStringList choices = splitChoices(target);
    if (choices.isEmpty())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("HyperPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int from = m_choiceStart, to = m_choiceEnd;
    for (const QString &choice : choices) {
        QAction *action = menu->addAction(QString(choice).replace(QLatin1Char('&'), QLatin1String("&&")));
        connect(action, &QAction::triggered, this, [this, from, to, choice] {
            QTextCursor c(document());
            c.setPosition(from);
            c.setPosition(to, QTextCursor::KeepAnchor);
            const QTextCharFormat f = c.charFormat();
            c.insertText(choice, f);
            m_doc.setModified(true);
            Q_EMIT choiceChosen(choice);
        });
    }
    QTextCursor c(document());
    c.setPosition(from);
    const QRect r = cursorRect(c);
    menu->popup(viewport()->mapToGlobal(QPoint(r.left(), r.bottom() + 1)));
}

bool Editor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(QString::fromLatin1(NativeMime)) || QTextEdit::canInsertFromMimeData(source);
}

void Editor::insertFromMimeData(const QMimeData *source)
{
    if (!canEditHere())
        return;
    if (source->hasFormat(QString::fromLatin1(NativeMime)) && !m_protected) {
        insertFormatted(source->data(QString::fromLatin1(NativeMime)), Format::Native);
        return;
    }
    if (m_protected || !source->hasHtml()) {
        insertText(source->text());
        return;
    }
    QTextCursor c = textCursor();
    keepMarkersPaired(c);
    setTextCursor(c);
    QTextEdit::insertFromMimeData(source);
}

QMimeData *Editor::createMimeDataFromSelection() const
{
    // A plain QMimeData: Qt's own one reports only its fixed formats until read.
    auto *mime = new QMimeData;
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return mime;
    const QTextDocumentFragment fragment = c.selection();
    QString plain = fragment.toPlainText();
    plain.remove(QChar::ObjectReplacementCharacter);
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    mime->setText(plain);
    // The copy is the selection as the text has it, without the screen's page breaks.
    const std::unique_ptr<Document> copy = copySelection(m_doc, c);
    mime->setHtml(QTextDocumentFragment(copy->body()).toHtml());
    // Our own objects travel in the native format.
    mime->setData(QString::fromLatin1(NativeMime), save(*copy, Format::Native));
    return mime;
}

Editor::Status Editor::status() const
{
    Status s;
    s.pageCount = pageCount();
    const qreal height = document()->pageSize().height();
    if (height > 0) {
        const QRectF r = document()->documentLayout()->blockBoundingRect(textCursor().block());
        const QTextLayout *tl = textCursor().block().layout();
        qreal y = r.top();
        if (tl && tl->lineCount() > 0) {
            const QTextLine line = tl->lineForTextPosition(textCursor().positionInBlock());
            if (line.isValid())
                y = r.top() - tl->boundingRect().top() + line.y();
        }
        s.page = int(y / height) + 1;
    }
    // Field and bookmark markers take no room in the text: "Adler," after a
    // field's end is one word, not two.
    s.words = int(document()->toPlainText()
                      .remove(QChar::ObjectReplacementCharacter)
                      .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                      .size());
    const int pos = textCursor().position();
    for (const Range &r : ranges(document(), RangeType::Field)) {
        if (pos >= r.contentStart() && pos <= r.contentEnd()) {
            s.field = r.name;
            break;
        }
    }
    return s;
}

bool Editor::setSpellChecking(bool on)
{
    delete m_spell;
    m_spell = nullptr;
    if (!on)
        return true;
    // Read once per program run: every editor that checks shares the dictionary.
    std::shared_ptr<SpellChecker> checker = SpellChecker::sharedGerman();
    if (!checker)
        return false;
    m_spell = new SpellHighlighter(document(), std::move(checker));
    // The first pass over the whole text runs once events are processed. Underlining
    // a word is no edit (an edit would leave an undo step): an unchanged document stays unchanged.
    if (!document()->isModified()) {
        const int steps = document()->availableUndoSteps();
        QTimer::singleShot(0, m_spell, [this, steps] {
            if (document()->isUndoRedoEnabled() && document()->availableUndoSteps() == steps)
                document()->setModified(false);
        });
    }
    return true;
}

std::unique_ptr<PageRenderer> Editor::createRenderer() const
{
    auto pages = std::make_unique<PageRenderer>(m_doc, m_pagination);
    pages->setPageHook(m_hook);
    pages->setObjectText(m_objectText);
    return pages;
}

bool Editor::print(const PrintOptions &options)
{
    auto pages = createRenderer();
    return printWithDialog(this, *pages, options);
}

bool Editor::exportPdf(const QString &fileName, const PdfOptions &options, QString *error)
{
    auto pages = createRenderer();
    return writePdf(*pages, fileName, options, error);
}

}  // namespace wp
