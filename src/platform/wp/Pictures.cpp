/*
 * Handles a picture as one object character of the text, whose character format holds the
 * picture's name, its size in layout units and, for a picture fixed on the page, its place in
 * twips and its wrap and behind flags. Edits read that format, change a copy and write it back
 * whole through setFormatAt. Painting and hit testing share pagePictures, anchorPage and
 * pictureRect, so a click finds what was drawn; both need a laid-out body, because the page
 * follows from where the anchor character lies. The menu takes the selected picture's position
 * once and hands it to the edit functions, which check it again.
 */
#include "platform/wp/Pictures.h"
#include "platform/os/PrivateFiles.h"

#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Units.h"

#include <QAbstractTextDocumentLayout>
#include <QActionGroup>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextLayout>

namespace wp {

namespace {

// Image sizes are kept in Qt's layout unit: a pixel at 96 dpi, 15 twips.
constexpr double TwipsPerLayoutUnit = 1440.0 / 96.0;

// The cursor ends behind the character because charFormat() reports the character before the
// cursor's position. The position must have a character after it; isPictureAt checks this for its
// callers.
QTextCharFormat formatAt(const QTextDocument *text, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(text));
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

bool isPicture(const QTextCharFormat &f)
{
    return f.objectType() == QTextFormat::ImageObject || f.objectType() == PagePictureObject;
}

bool isPictureAt(const QTextDocument *text, int position)
{
    // characterCount() includes the closing paragraph separator, so a text holding just one
    // picture counts 2 and only position 0 passes. The range is tested first, since characterAt
    // and formatAt rely on it.
    return position >= 0 && position < text->characterCount() - 1 &&
           text->characterAt(position) == QChar::ObjectReplacementCharacter && isPicture(formatAt(text, position));
}

void setFormatAt(Editor &editor, int position, const QTextCharFormat &f)
{
    QTextCursor c(editor.document());
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    // Replaces the whole format instead of merging into it: a merge would leave properties the
    // caller cleared, such as the page position, on the character.
    c.setCharFormat(f);
    editor.setModified(true);
    editor.viewport()->update();
}

// The natural size of a picture in layout units.
QSizeF naturalSize(const QImage &image)
{
    // Dots per metre become dpi by the factor 0.0254, and an image without a resolution counts as
    // 96 dpi. A picture 600 pixels wide at 11811 dots per metre (300 dpi) is thus 192 units, or 2
    // inches, wide.
    const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
    const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96.0;
    return QSizeF(image.width() * 96.0 / dpiX, image.height() * 96.0 / dpiY);
}

// The size of a picture character in twips.
QSizeF sizeTwips(const Document &doc, const QTextImageFormat &f)
{
    QSizeF size(f.width(), f.height());
    // The picture itself is fetched only when a measure is missing. Each missing measure is filled
    // on its own from the natural size, so a format with only a width keeps that width beside the
    // natural height.
    if (!f.hasProperty(QTextFormat::ImageWidth) || !f.hasProperty(QTextFormat::ImageHeight)) {
        const QSizeF natural = naturalSize(doc.picture(f.name()));
        if (!f.hasProperty(QTextFormat::ImageWidth))
            size.setWidth(natural.width());
        if (!f.hasProperty(QTextFormat::ImageHeight))
            size.setHeight(natural.height());
    }
    return size * TwipsPerLayoutUnit;
}

// Where the anchor character lies in the laid-out text: its page and its point on the page (layout units).
int anchorPage(QTextDocument *body, int position, QPointF *onPage = nullptr)
{
    const QTextBlock block = body->findBlock(position);
    // The block's rectangle is in document coordinates and the line's within the block, so their
    // sum is the character's place in the whole text. Without a valid line the block's corner
    // stands in for it.
    const QRectF box = body->documentLayout()->blockBoundingRect(block);
    QPointF at = box.topLeft();
    if (const QTextLayout *layout = block.layout()) {
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        if (line.isValid())
            at += QPointF(line.cursorToX(position - block.position()), line.y());
    }
    const qreal pageHeight = body->pageSize().height();
    // The pages lie below one another in one long column: with a page height of 1000, a y of 2500
    // is page 2 (from 0) at 500. A text without a page height is all page 0.
    const int page = pageHeight > 0 ? int(at.y() / pageHeight) : 0;
    if (onPage)
        *onPage = QPointF(at.x(), at.y() - page * pageHeight);
    return page;
}

// The format is a copy, but the position holds only until the text is next edited.
struct PagePicture {
    int position;
    QTextImageFormat format;
};

// The page pictures in text order.
QList<PagePicture> pagePictures(const Document &doc, QTextDocument *body)
{
    QList<PagePicture> out;
    if (doc.pictures().isEmpty())
        return out;  // most texts have none: no walk through them
    if (!hasObjectFormat(body, PagePictureObject))
        return out;  // its pictures all stand in its lines
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Neighbouring characters with equal formats share one fragment, so the same picture
            // inserted twice in a row may be one fragment of length 2; each character becomes an
            // entry of its own.
            if (frag.charFormat().objectType() == PagePictureObject)
                for (int i = 0; i < frag.length(); ++i)
                    out.append({frag.position() + i, frag.charFormat().toImageFormat()});
        }
    return out;
}

QRectF pictureRect(const Document &doc, const QTextImageFormat &f)
{
    // In twips from the corner of the paper, not of the text area. The page is not part of it;
    // callers get that from anchorPage.
    return QRectF(QPointF(f.doubleProperty(PagePictureXProperty), f.doubleProperty(PagePictureYProperty)),
                  sizeTwips(doc, f));
}

}  // namespace

void insertPagePicture(Document &doc, QTextCursor &cursor, const QByteArray &encoded, QPointF twips)
{
    QTextImageFormat f;
    f.setName(doc.addPicture(encoded));
    const QSizeF size = naturalSize(doc.picture(f.name()));
    // The size is written into the format, so sizeTwips need not fetch the picture to measure it.
    f.setWidth(size.width());
    f.setHeight(size.height());
    f.setObjectType(PagePictureObject);
    f.setProperty(PagePictureXProperty, twips.x());
    f.setProperty(PagePictureYProperty, twips.y());
    cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), f);
}

int selectedPicture(const Editor &editor)
{
    const QTextCursor c = editor.textCursor();
    // Exactly one character must be selected, in either direction. A picture selected together
    // with text does not count, and the result is -1.
    if (c.selectionEnd() - c.selectionStart() != 1)
        return -1;
    return isPictureAt(editor.document(), c.selectionStart()) ? c.selectionStart() : -1;
}

bool isPagePicture(const QTextDocument *text, int position)
{
    return isPictureAt(text, position) && formatAt(text, position).objectType() == PagePictureObject;
}

PicturePlacement picturePlacement(const QTextDocument *text, int position)
{
    if (!isPagePicture(text, position))
        return PicturePlacement::Character;
    // Only three of the five placements can be read back: a picture set to one of the paragraph
    // placements stays in the line and reports Character.
    return formatAt(text, position).boolProperty(PictureWrapProperty) ? PicturePlacement::PageBoth
                                                                       : PicturePlacement::PageNoWrap;
}

bool setPicturePlacement(Editor &editor, int position, PicturePlacement placement)
{
    QTextDocument *text = editor.document();
    if (!isPictureAt(text, position) || !editor.canEditHere())
        return false;
    QTextImageFormat f = formatAt(text, position).toImageFormat();
    const bool onPage = placement == PicturePlacement::PageNoWrap || placement == PicturePlacement::PageBoth;
    // Back in the line, the picture loses its page place and both flags but keeps its size.
    // Putting it on the page again later therefore takes a new place from the line.
    if (!onPage) {
        f.setObjectType(QTextFormat::ImageObject);
        for (int p : {int(PagePictureXProperty), int(PagePictureYProperty), int(PictureBehindProperty),
                      int(PictureWrapProperty)})
            f.clearProperty(p);
    } else {
        // A picture already on the page skips this and keeps its coordinates; only the wrap flag
        // below changes.
        if (f.objectType() != PagePictureObject) {
            // It stays where it stood in the line: the line's point on its page, in twips.
            QPointF at;
            anchorPage(text, position, &at);
            // The layout measures in pixels of the editor's layout resolution. At 96 dpi a pixel
            // is 15 twips, so a line point at x 100 is stored as 1500.
            const double twipsPerPixel = 1440.0 / editor.layoutDpi();
            // Fills in a width or height the format lacks; the division turns twips back into the
            // layout units the format stores.
            const QSizeF size = sizeTwips(editor.wpDocument(), f) / TwipsPerLayoutUnit;
            f.setWidth(size.width());
            f.setHeight(size.height());
            f.setObjectType(PagePictureObject);
            f.setProperty(PagePictureXProperty, at.x() * twipsPerPixel);
            f.setProperty(PagePictureYProperty, at.y() * twipsPerPixel);
        }
        if (placement == PicturePlacement::PageBoth)
            f.setProperty(PictureWrapProperty, true);
        else
            f.clearProperty(PictureWrapProperty);
    }
    setFormatAt(editor, position, f);
    editor.refreshPages();
    return true;
}

bool togglePictureBehind(Editor &editor, int position)
{
    if (!isPagePicture(editor.document(), position) || !editor.canEditHere())
        return false;
    QTextCharFormat f = formatAt(editor.document(), position);
    // The flag is removed rather than set to false, so the format equals one that never had it.
    if (f.boolProperty(PictureBehindProperty))
        f.clearProperty(PictureBehindProperty);
    else
        f.setProperty(PictureBehindProperty, true);
    setFormatAt(editor, position, f);
    return true;
}

bool rotatePicture(Editor &editor, int position)
{
    QTextDocument *text = editor.document();
    if (!isPictureAt(text, position) || !editor.canEditHere())
        return false;
    Document &doc = editor.wpDocument();
    QTextImageFormat f = formatAt(text, position).toImageFormat();
    // The turned copy is made from the document's stored picture, and every failure up to the save
    // leaves the text as it was.
    const QImage image = doc.picture(f.name());
    if (image.isNull())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.transformed(QTransform().rotate(90)).save(&buffer, "PNG"))
        return false;
    const QSizeF size = sizeTwips(doc, f) / TwipsPerLayoutUnit;
    // The format now names the turned PNG, whatever format the picture had before. The sides are
    // swapped, 200 by 100 becoming 100 by 200, or the picture would be drawn distorted. A picture
    // on the page keeps its top-left corner.
    f.setName(doc.addPicture(png));
    f.setWidth(size.height());
    f.setHeight(size.width());
    setFormatAt(editor, position, f);
    editor.refreshPages();
    return true;
}

QString pictureExtension(const Document &doc, const QTextDocument *text, int position)
{
    if (!isPictureAt(text, position))
        return QString();
    QByteArray data = doc.pictureData(formatAt(text, position).toImageFormat().name());
    QBuffer buffer(&data);
    QString format = QString::fromLatin1(QImageReader::imageFormat(&buffer)).toLower();
    if (format == QLatin1String("jpeg"))
        format = QStringLiteral("jpg");
    return format.isEmpty() ? QStringLiteral("png") : format;
}

bool savePicture(const Document &doc, const QTextDocument *text, int position, const QString &path)
{
    if (!isPictureAt(text, position) || path.isEmpty())
        return false;
    // Written whole or not at all.
    os::PrivateFile file(path);
    const QByteArray data = doc.pictureData(formatAt(text, position).toImageFormat().name());
    // The commit is reached only when the file opened and took every byte; a short write returns
    // false before it.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

int pagePictureAt(const Document &doc, QTextDocument *laidOutBody, int page, QPointF twips)
{
    const QList<PagePicture> pictures = pagePictures(doc, laidOutBody);
    // Front pictures are searched before those behind the text, and each group from the end of the
    // text backwards: paintPagePictures draws in text order, so of two overlapping pictures the
    // later one lies on top and has to be found first.
    for (bool behind : {false, true})
        for (auto it = pictures.crbegin(); it != pictures.crend(); ++it) {
            if (it->format.boolProperty(PictureBehindProperty) != behind)
                continue;
            if (anchorPage(laidOutBody, it->position) == page && pictureRect(doc, it->format).contains(twips))
                return it->position;
        }
    return -1;
}

void paintPagePictures(QPainter &painter, const Document &doc, QTextDocument *laidOutBody, int page, bool behind,
                       QPointF origin, double perTwip)
{
    // One call paints one layer, so the pictures behind the text need a call before the text is
    // drawn and the front ones another after it.
    for (const PagePicture &p : pagePictures(doc, laidOutBody)) {
        if (p.format.boolProperty(PictureBehindProperty) != behind || anchorPage(laidOutBody, p.position) != page)
            continue;
        const QImage image = doc.picture(p.format.name());
        if (image.isNull())
            continue;
        const QRectF r = pictureRect(doc, p.format);
        // Place and size scale alike: at 1/15 painter unit per twip, a picture at x 1440 starts 96
        // units right of the origin.
        painter.drawImage(QRectF(origin + r.topLeft() * perTwip, r.size() * perTwip), image);
    }
}

bool insertPictureFile(QWidget *owner, Editor &editor, bool onPage, const QString &folder)
{
    if (!editor.canEditHere())
        return false;
    const QString path =
        ui::Presenter::instance().openFileName(owner, {QStringLiteral("Grafikdatei auswählen"), folder,
                                                       QStringLiteral("Bilder (*.bmp *.jpg *.png *.wmf)")});
    if (path.isEmpty())
        return false;
    QFile file(path);
    QByteArray data;
    // A file over 64 MiB is not read. Its data stay empty, fail the decoding below and lead to the
    // same notice as an unreadable file.
    if (file.open(QIODevice::ReadOnly) && file.size() <= 64 * 1024 * 1024)
        data = file.readAll();
    if (QImage::fromData(data).isNull()) {
        ui::showNotice(owner, QStringLiteral("Bild einfügen"), QStringLiteral("Die Bilddatei kann nicht gelesen werden"),
                       path.toHtmlEscaped() +
                           QStringLiteral("<br><br>Bilder im Format BMP, JPG oder PNG können eingefügt werden."),
                       ui::Icon::Warning);
        return false;
    }
    QTextCursor c = editor.textCursor();
    // Inserting over a selection would replace the selected text; without one, the picture goes in
    // at the cursor and the text stays.
    c.clearSelection();
    if (onPage) {
        // Where the cursor stands on its page.
        QPointF at;
        // Measured before the insertion, while the cursor's position still refers to the text as
        // laid out.
        anchorPage(editor.document(), c.position(), &at);
        insertPagePicture(editor.wpDocument(), c, data, at * (1440.0 / editor.layoutDpi()));
    } else {
        editor.wpDocument().insertPicture(c, data);
    }
    editor.setTextCursor(c);
    editor.setModified(true);
    editor.refreshPages();
    return true;
}

void showPictureMenu(QWidget *owner, Editor &editor, const QPoint &globalPosition)
{
    if (selectedPicture(editor) < 0) {
        ui::showNotice(owner, QStringLiteral("Bild"), QStringLiteral("Bitte zunächst Bild durch Anklicken auswählen"),
                       QString(), ui::Icon::Information);
        return;
    }
    // popup() returns at once, so the menu lives on after this function and deletes itself when it
    // closes.
    pictureMenu(owner, editor)->popup(globalPosition);
}

// The actions keep the position from this moment and a reference to the editor, so the editor must
// outlive the menu.
QMenu *pictureMenu(QWidget *owner, Editor &editor)
{
    auto *menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("pmBild"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int position = selectedPicture(editor);
    auto *group = new QActionGroup(menu);
    const struct {
        const char *name;
        const char *text;
        PicturePlacement placement;
    } placements[] = {
        {"pmBildZeichen", "Bildposition: als Zeichen im Text", PicturePlacement::Character},
        {"pmBildAbsatzAuto", "Bildposition: im Absatz - Umbruch automatisch", PicturePlacement::ParagraphAuto},
        {"pmBildAbsatzBeide", "Bildposition: im Absatz - Umbruch rechts und links", PicturePlacement::ParagraphBoth},
        {"pmBildSeite", "Bildposition: fest auf Seite - kein Umbruch", PicturePlacement::PageNoWrap},
        {"pmBildSeiteBeide", "Bildposition: fest auf Seite - Umbruch rechts und links", PicturePlacement::PageBoth}};
    const PicturePlacement now = position >= 0 ? picturePlacement(editor.document(), position) : PicturePlacement::Character;
    for (const auto &p : placements) {
        QAction *a = menu->addAction(QString::fromUtf8(p.text));
        a->setObjectName(QLatin1String(p.name));
        a->setCheckable(true);
        // With a picture in the line the first entry is ticked, also after a paragraph placement
        // was chosen, because picturePlacement reports both as Character.
        a->setChecked(position >= 0 && p.placement == now);
        a->setActionGroup(group);
        // Copied for the lambda, which runs after this function has returned and its table is
        // gone.
        const PicturePlacement placement = p.placement;
        QObject::connect(a, &QAction::triggered, menu,
                         [&editor, position, placement] { setPicturePlacement(editor, position, placement); });
    }
    menu->addSeparator();
    QAction *behind = menu->addAction(QStringLiteral("Bild unter Text"));
    behind->setObjectName(QStringLiteral("pmBildUnterText"));
    behind->setCheckable(true);
    behind->setEnabled(position >= 0 && isPagePicture(editor.document(), position));
    // The enabled state is asked first, so formatAt is never reached with position -1.
    behind->setChecked(behind->isEnabled() && formatAt(editor.document(), position).boolProperty(PictureBehindProperty));
    QObject::connect(behind, &QAction::triggered, menu, [&editor, position] { togglePictureBehind(editor, position); });
    QAction *rotate = menu->addAction(QStringLiteral("Bild 90 Grad drehen"));
    rotate->setObjectName(QStringLiteral("pmBildDrehen"));
    QObject::connect(rotate, &QAction::triggered, menu, [&editor, position] { rotatePicture(editor, position); });
    menu->addSeparator();
    QAction *save = menu->addAction(QStringLiteral("Bild speichern unter..."));
    save->setObjectName(QStringLiteral("pmBildSpeichern"));
    QObject::connect(save, &QAction::triggered, menu, [owner, &editor, position] {
        const QString ext = pictureExtension(editor.wpDocument(), editor.document(), position);
        const QString path = ui::Presenter::instance().saveFileName(
            owner, {QStringLiteral("Bild speichern unter"), QString(),
                    ext + QStringLiteral(" Datei (*.") + ext + QLatin1Char(')')});
        // An empty path means the dialog was cancelled and ends quietly; savePicture would return
        // false for it too and bring up the notice.
        if (!path.isEmpty() && !savePicture(editor.wpDocument(), editor.document(), position, path)) {
            ui::showNotice(owner, QStringLiteral("Bild speichern"),
                           QStringLiteral("Das Bild konnte nicht gespeichert werden."), path.toHtmlEscaped(),
                           ui::Icon::Warning);
        }
    });
    // Runs last, after all entries exist, so that without a selected picture the whole menu is
    // greyed, whatever was enabled above.
    for (QAction *a : menu->actions())
        if (position < 0)
            a->setEnabled(false);
    return menu;
}

}  // namespace wp
