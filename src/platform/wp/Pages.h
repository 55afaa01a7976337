#pragma once
// Pagination and the one page painter that screen, printer and PDF share.
//
// The renderer lays the document out once, in twips (a layout resolution of
// 1440 dpi, design metrics), on copies of its parts: the body with the paper as
// page size and the margins as the root frame's margins (so Qt breaks the pages
// and applies the margins on every page), headers and footers at the width of the
// text area. Keep-with-next, keep-together and widow/orphan control, which Qt's
// layout lacks, are applied to the copy by moving paragraphs to the next page.
//
//   wp::PageRenderer pages(doc);
//   pages.setPageHook(paintBackground);          // background pictures, frames
//   for (int i = 0; i < pages.pageCount(); ++i)
//       pages.paintPage(painter, i, rect, dpi, dpi, wp::PaintTarget::Pdf);

#include "platform/wp/Objects.h"

#include <QPointF>
#include <QRect>
#include <functional>
#include <memory>

#include "platform/ui/WidgetsFwd.h"

namespace wp {

// What the per-page hook gets: the painter in device pixels, the page rectangle
// on it, the device resolution and whether the screen or paper is painted.
struct PagePaintInfo {
    QPainter *painter = nullptr;
    QRect pageRect;
    int pageIndex = 0;  // from 0
    int pageCount = 0;
    int xRes = 96;
    int yRes = 96;
    PaintTarget target = PaintTarget::Screen;
    const Document *document = nullptr;
    bool isScreen() const { return target == PaintTarget::Screen; }
    // Centimetres from the page's left/top edge to device pixels.
    int x(double cm) const;
    int y(double cm) const;
};
using PageHook = std::function<void(const PagePaintInfo &info)>;

struct PaginationOptions {
    bool widowControl = true;  // no single line of a paragraph alone on a page
    bool keepRules = true;     // keep-with-next and keep-together of the paragraphs
};

// Tells the renderer to lay out the document's own text instead of a copy.
struct InPlace {};

class PageRenderer {
public:
    explicit PageRenderer(const Document &doc, const PaginationOptions &options = PaginationOptions());
    // Lays out and paginates the document itself, without copying it first: for a
    // document that is only printed (a run of report cards). Pagination edits its
    // text (paragraphs moved or split at page ends), and relayout() lays it out
    // again as it stands.
    PageRenderer(Document &doc, InPlace, const PaginationOptions &options = PaginationOptions());
    ~PageRenderer();
    PageRenderer(const PageRenderer &) = delete;
    PageRenderer &operator=(const PageRenderer &) = delete;

    const Document &document() const { return m_doc; }
    // Called before the text of every page (background pictures, frames, overprints).
    void setPageHook(PageHook hook) { m_hook = std::move(hook); }
    // Called after the text of every page (marks that lie over the text).
    void setOverlayHook(PageHook hook) { m_overlay = std::move(hook); }
    void setObjectText(ObjectTextFunction function);

    // Copies the document again (after it changed) and lays it out.
    void relayout();
    int pageCount();
    // False when the document cannot be laid out as pages (measures out of range,
    // far more pages than any document of the program has, or pagination that makes
    // no progress); it then has one empty page and errorString() says why.
    bool isValid();
    QString errorString();
    // More pages than this are taken for a document that cannot be paginated.
    static constexpr int MaxPages = 5000;
    // Paper size of the first page in twips (the page setup, landscape applied).
    QSize paperTwips() const;
    // Paper size of the page in twips: its section's page setup.
    QSize paperTwips(int page);
    // The page setup of the section the page belongs to.
    PageSetup pageSetup(int page);

    // Paints page `page` into pageRect of the painter's device (xRes/yRes pixels per inch).
    void paintPage(QPainter &painter, int page, const QRect &pageRect, int xRes, int yRes, PaintTarget target);
    // The page as a picture at the given resolution (white paper).
    QImage renderPage(int page, int dpi, PaintTarget target);

    // Where the first occurrence of the text in the body lies: page (from 0) and the
    // top-left of its line in twips from the paper's corner; page -1 when not found.
    struct Location {
        int page = -1;
        QPointF twips;
    };
    Location locate(const QString &text);

private:
    void layout();
    bool checkFormats();
    void splitSections();
    // The section's laid-out body that holds the page; *local is the page within it.
    QTextDocument *bodyOf(int page, int *local, PageSetup *setup);
    void failLayout(const QString &message);

    const Document &m_doc;
    PaginationOptions m_options;
    bool m_inPlace = false;
    PageHook m_hook;
    PageHook m_overlay;
    ObjectTextFunction m_objectText;
    struct Copy;
    std::unique_ptr<Copy> m_copy;
};

// The header or footer part used on a page: the first-page one on page 0 when the
// document has one, else the general one; nullptr when there is none.
QTextDocument *headerFor(const Document &doc, int page);
QTextDocument *footerFor(const Document &doc, int page);

// Whether the text has its layout yet: asking for it makes one, which lays the
// text out at once (at the page size it has then and on the screen's device).
bool hasLayout(const QTextDocument *text);

// A paint device whose logical resolution is the given dpi (for layouts).
QPaintDevice *layoutDevice(int dpi);

// A format's font carries the resolution of its text's default font. Where that is
// not the resolution the text is laid out at, Qt builds a font and looks its engine
// up for every run of text it shapes, several times slower than a layout at the
// font's own resolution. The text takes its default font (the same font) at the
// layout's resolution: the layout is the same, only quicker. True when the font
// changed, which lays the text out anew where it has a page size.
bool fontsAtDpi(QTextDocument *text, int dpi);
// Whether fontsAtDpi would change the text's font.
bool fontsStale(const QTextDocument *text, int dpi);

}  // namespace wp

namespace wp {

// Lays a body part out as pages at dpi: the paper is the page size, the margins are
// the root frame's margins. The editor's page view and the renderer both use it.
// The painter (when given) draws the text's objects.
void applyPageLayout(QTextDocument *body, const PageSetup &page, int dpi, ObjectPainter *painter = nullptr);
// Lays a header or footer out at the width of the text area.
void applyPartLayout(QTextDocument *part, const PageSetup &page, int dpi, ObjectPainter *painter = nullptr);
// Paper size in twips with the orientation applied.
QSize paperTwips(const PageSetup &page);
// The pages of a body laid out as pages that hold something of it (at least one).
// Paragraphs after the last text that hold nothing but blanks make no page of their
// own: the paragraph a table at the end is always followed by would otherwise open a
// page of nothing but header and footer when the table ends at the page's foot (a row
// may reach into the bottom margin, and what follows it goes to the next page). Screen
// and paper count alike.
int bodyPageCount(QTextDocument *body);

// --- Page rules on screen (the marks they set: see withoutPaginationBreak)
// The paragraphs and tables the page rules move to a new page, the body laid out as
// it stands (paper, margins, device and fonts): the positions of their first
// characters (a table's: its first cell's). The body is not changed (the rules run on
// a copy), and no paragraph is split, so the positions are the body's own.
QList<int> paginationBreaks(const Document &doc, const PaginationOptions &options, ObjectPainter *painter);
// Sets those breaks in the laid-out text itself, in place of the ones it has: for a
// text whose edits nobody undoes (undo is off, or its steps are about to go).
void applyPaginationBreaks(QTextDocument *body, const PaginationOptions &options);

}  // namespace wp
