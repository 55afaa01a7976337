#pragma once
// The editor widget: a QTextEdit on a document's body that shows the pages as
// they print (paper, margins, headers and footers, the per-page hook), zooms,
// protects forms (only edit fields change; Tab moves between them), shows field
// marks on request, toggles check boxes, offers the choices of choice texts,
// types typographic quotes and keeps field and bookmark markers in pairs.

#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"

#include <QTextEdit>
#include <functional>
#include <optional>
#include <QTimer>

#include "platform/ui/WidgetsFwd.h"

namespace wp {

class SpellHighlighter;
class Ruler;

// Redo: the platform's key and Ctrl+Y, which every editor takes for it.
bool isRedoKey(const QKeyEvent *event);

class Editor : public QTextEdit {
    Q_OBJECT
public:
    enum class ZoomMode { Percent, PageWidth, WholePage };

    explicit Editor(QWidget *parent = nullptr);
    ~Editor() override;

    Document &wpDocument() { return m_doc; }
    const Document &wpDocument() const { return m_doc; }
    // Lays the pages out again (after loading or a change of the page setup).
    void refreshPages();
    // Replaces the content from data in the given format; the modified flag is cleared.
    bool loadData(const QByteArray &data, Format format = Format::Auto, QString *error = nullptr);
    bool loadFile(const QString &path, Format format = Format::Auto, QString *error = nullptr);
    // Replaces the content by what `fill` reads into the document and changes there,
    // apart from the view, which lays it out once afterwards; the modified flag is cleared.
    bool loadWith(const std::function<bool(Document &doc)> &fill);

    // --- Page view
    void setZoom(int percent);  // fixed zoom, mode Percent
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_zoomMode; }
    int zoomPercent() const { return m_zoom; }
    void setWheelZoom(bool on) { m_wheelZoom = on; }
    // Off: no paper; the text wraps at the widget's width on a white ground and
    // setZoom scales it (for short texts in a box). On by default.
    void setPageView(bool on);
    bool pageView() const { return m_pageView; }
    int pageCount() const;
    // The rectangle of a page in viewport coordinates.
    QRect pageRect(int page) const;
    // Pixels per inch of the paper on screen at the current zoom.
    int screenDpi() const { return m_dpi; }
    // Resolution the text is laid out at: in the page view the one the print renderer
    // lays paper out at, whatever the zoom, so that screen and paper break alike; the
    // zoom only scales the painting. Without pages the zoom's own resolution.
    int layoutDpi() const;
    // Screen pixels per unit of the text's layout (the zoom in the page view, else 1).
    qreal viewScale() const;
    // Where a point of the viewport lies in the text's layout, and back.
    QPointF toDocument(const QPointF &viewportPoint) const;
    QRectF toViewport(const QRectF &documentRect) const;
    // QTextEdit's own ones know nothing of the zoom: these map through it.
    QRect cursorRect() const { return cursorRect(textCursor()); }
    QRect cursorRect(const QTextCursor &cursor) const;
    QTextCursor cursorForPosition(const QPoint &viewportPoint) const;
    // The horizontal ruler above and the vertical ruler left of the page view.
    void setRulersVisible(bool on);
    bool rulersVisible() const { return m_rulers; }
    Ruler *ruler(Qt::Orientation orientation) const;
    void setPageHook(PageHook hook);
    void setObjectText(ObjectTextFunction function);
    void setViewMarks(const ViewMarks &marks);
    ViewMarks viewMarks() const;
    // Paragraph break control: widow/orphan lines on paper, and on screen, where the
    // page view breaks the pages by paper's rules.
    void setWidowControl(bool on);
    void setPaginationOptions(const PaginationOptions &options);
    bool widowControl() const { return m_pagination.widowControl; }
    PaginationOptions paginationOptions() const { return m_pagination; }

    // --- Editing
    // Protected: only the content of edit fields can change (forms); off for templates.
    void setFormProtection(bool on);
    bool formProtection() const { return m_protected; }
    void setTypographicQuotes(bool on) { m_quotes = on; }
    // Paragraph marks and blanks shown on screen (never printed).
    void setShowMarks(bool paragraphs, bool blanks);
    bool typographicQuotes() const { return m_quotes; }
    // Names of the text objects that a click ticks or unticks ("true"/"false").
    void setCheckBoxNames(const QStringList &names) { m_checkBoxNames = names; }
    // Inserts at the cursor, over the selection; false when protection forbids it.
    bool insertText(const QString &text);
    bool insertFormatted(const QByteArray &data, Format format = Format::Auto);
    // Starts a new section with its own page setup at the cursor's paragraph, after a
    // page break unless the document is empty; false when protection forbids it.
    bool insertSection();
    // Dragging a table's column border with the mouse: normally the border moves
    // between its two columns and the table keeps its width; with this option only
    // the column left of the border changes and the table grows or shrinks.
    void setResizeSingleCell(bool on) { m_singleCell = on; }
    bool resizeSingleCell() const { return m_singleCell; }
    // Moves to the next/previous edit field and selects its content; false when none.
    bool nextField(bool backwards = false);
    // True when the cursor's selection (or position) may be changed under protection.
    bool canEditHere(int deleting = 0) const;
    // Selects the content of the edit field that holds the cursor; false outside fields.
    bool selectField();
    // PageDown/PageUp: the cursor moves by what the view shows (the viewport's height
    // at the zoom, in the text's layout) in its column, and the view scrolls as far, so
    // the cursor keeps its place on screen. Under protection it lands in the edit field
    // there or, where that is protected text, in the next one that way (the last one
    // when none lies beyond the page), its content selected as Tab does; with none that
    // way it stays. A selection grows only inside its field. False when nothing moved.
    bool movePage(bool down, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);

    bool isModified() const { return m_doc.isModified(); }
    void setModified(bool modified);

    struct Status {
        int page = 1;
        int pageCount = 1;
        int words = 0;
        QString field;  // name of the field under the cursor
    };
    Status status() const;

    // --- Spelling (German dictionary); false when no dictionary is found.
    bool setSpellChecking(bool on);
    bool spellChecking() const { return m_spell != nullptr; }

    // --- Output through the page painter (the document is copied for it).
    std::unique_ptr<PageRenderer> createRenderer() const;
    bool print(const PrintOptions &options);
    bool exportPdf(const QString &fileName, const PdfOptions &options, QString *error = nullptr);

    // Choice lists open after this delay (the click must end first).
    static constexpr int ChoiceDelayMs = 100;

Q_SIGNALS:
    // A text object was clicked (after a check box was toggled).
    void objectClicked(const wp::ObjectRef &object, Qt::MouseButton button);
    void choiceChosen(const QString &text);
    void statusChanged();
    void zoomChanged(int percent);
    // A right click on a picture, which is now selected: the window opens the picture menu.
    void pictureMenuRequested(const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Under protection a double click selects the word inside the field.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QMimeData *createMimeDataFromSelection() const override;

private Q_SLOTS:
    // QTextEdit's repaint and visibility requests (in the layout's units), mapped
    // through the zoom.
    void repaintRequested(const QRectF &documentRect);
    void visibilityRequested(const QRectF &documentRect);

private:
    // A viewport point as QTextEdit reads it: it adds only the scroll offsets.
    QPointF forTextEdit(const QPointF &viewportPoint) const;
    // Hands a mouse event to QTextEdit at the point of the text under the mouse.
    void passMouse(QMouseEvent *event, const std::function<void(QMouseEvent *)> &handler);
    void adjustScrollRanges();
    void paintBody(QPainter &painter, const QRect &area);
    void restartBlink();
    void handleKey(QKeyEvent *event);
    // Puts the page breaks of paper's page rules into the text (see paginationBreaks)
    // where its layout changed since the last time; they go with the edit that made
    // them, so undo takes them back along with it.
    void paginate();
    // What the page rules look at: the top-level paragraphs' and tables' heights,
    // line counts and keep formats.
    QList<qreal> paginationInput() const;
    bool loadDetached(const std::function<bool()> &fill);
    void applyZoom();
    void ensurePageSize();
    // The zoom the page view takes for the document's paper: the set one, or the one
    // that fits the page's width or the whole page into the view.
    int pageZoom() const;
    static int dpiAt(int zoom);
    // Whether the body is laid out at the device, fonts and paper the page view gives
    // the document now, so that new text needs no other page size.
    bool pageLayoutCurrent() const;
    void showChoices();
    bool protectedKey(QKeyEvent *event);
    void keepMarkersPaired(QTextCursor &cursor) const;
    void cleanInsertionFormat();
    bool deleteChar(bool backwards);
    bool deleteWord(bool backwards);
    // The edit field whose content holds the position (the innermost); nullopt outside.
    std::optional<Range> editFieldAt(int position) const;
    // The edit fields in the order of the text.
    QList<Range> editFields() const;
    // A position beside a field's marks, which take no room, is taken into that
    // field: behind the last letter of a field is its end, not protected text.
    int intoField(int position) const;
    // Under protection: puts the cursor back into the field it stood in before a
    // key (`before`), keeps a selection in the field of its anchor, and takes a
    // cursor beside a field's marks into the field.
    void keepCursorInField(const std::optional<Range> &before = std::nullopt);
    // The page picture under a viewport point (its position in the text), or -1;
    // `page` and `twips` say where on the paper the point lies.
    int pagePictureUnder(const QPointF &point, int *page = nullptr, QPointF *twips = nullptr) const;
    void selectObject(int position);
    struct ColumnBorder {
        int tablePosition = -1; // first position of the table, -1: none
        int column = -1;        // the border right of this column
    };
    ColumnBorder columnBorderAt(const QPointF &viewportPoint) const;

    Document m_doc;
    ObjectPainter *m_painter;
    PageHook m_hook;
    ObjectTextFunction m_objectText;
    PaginationOptions m_pagination;
    ZoomMode m_zoomMode = ZoomMode::Percent;
    int m_zoom = 100;
    int m_dpi = 96;
    bool m_wheelZoom = true;
    bool m_pageView = true;
    bool m_protected = false;
    bool m_quotes = true;
    QStringList m_checkBoxNames;
    QTimer m_choiceTimer;
    int m_choiceStart = -1;
    int m_choiceEnd = -1;
    SpellHighlighter *m_spell = nullptr;
    // A page picture being dragged: its position in the text, where the drag began
    // (viewport) and the picture's corner then (twips).
    int m_dragPicture = -1;
    QPointF m_dragFrom;
    QPointF m_dragCorner;
    bool m_singleCell = false;
    bool m_rulers = false;
    Ruler *m_hRuler = nullptr;
    Ruler *m_vRuler = nullptr;
    void placeRulers();
    // A column border being dragged, where the drag began (viewport) and the
    // column widths then (format units).
    ColumnBorder m_dragBorder;
    qreal m_dragBorderFrom = 0;
    QList<qreal> m_dragWidths;
    bool m_dragBorderMoved = false;
    // The text cursor as the page view paints it (QTextEdit's own blink is private).
    QTimer m_blink;
    bool m_cursorOn = false;
    bool m_adjustingRanges = false;
    // Pagination waits for the end of the event that changed the text.
    QTimer m_paginateTimer;
    QList<qreal> m_paginated;  // paginationInput() when the breaks were last set
    bool m_paginating = false;
};

// The window's F6 action ("acEinzelneZelle") that switches the editor's
// single-cell resizing on and off.
QAction *addResizeSingleCellAction(QWidget *window, Editor *editor);

}  // namespace wp
