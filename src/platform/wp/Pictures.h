#pragma once
// Pictures of a text: in the line like a character, or fixed on the page of the
// paragraph they are anchored in (at a position of their own, in front of or
// behind the text). The picture menu of the editors changes them.

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class QByteArray;

namespace wp {

enum class PicturePlacement {
    Character,      // "als Zeichen im Text"
    ParagraphAuto,  // "im Absatz - Umbruch automatisch": kept in the line
    ParagraphBoth,  // "im Absatz - Umbruch rechts und links": kept in the line
    PageNoWrap,     // "fest auf Seite - kein Umbruch"
    PageBoth,       // "fest auf Seite - Umbruch rechts und links": on the page, the text is not moved
};

// Inserts a picture fixed on the page at `twips` from the paper's corner, anchored at the cursor.
void insertPagePicture(Document &doc, QTextCursor &cursor, const QByteArray &encoded, QPointF twips);

// The position of the picture the selection is (one picture character), or -1.
int selectedPicture(const Editor &editor);
bool isPagePicture(const QTextDocument *text, int position);
PicturePlacement picturePlacement(const QTextDocument *text, int position);
// Changes how the picture at the position stands; a picture that goes onto the page
// stays where it was on it. False when there is no picture there.
bool setPicturePlacement(Editor &editor, int position, PicturePlacement placement);
// Behind the text or in front of it (pictures on the page).
bool togglePictureBehind(Editor &editor, int position);
// Turns the picture by 90 degrees clockwise (its stored data are turned).
bool rotatePicture(Editor &editor, int position);
// Writes the picture's data as stored; false when that fails.
bool savePicture(const Document &doc, const QTextDocument *text, int position, const QString &path);
// The file extension of the picture's data ("png", "jpg", "bmp"; "png" when unknown).
QString pictureExtension(const Document &doc, const QTextDocument *text, int position);

// The page picture under a point of a page (twips from the paper's corner) on
// `page` of the laid-out body; -1 when none. Front pictures are found first.
int pagePictureAt(const Document &doc, QTextDocument *laidOutBody, int page, QPointF twips);
// Paints the page pictures of a page, those behind the text or those in front:
// `origin` is the paper's corner on the painter, `perTwip` painter units per twip.
void paintPagePictures(QPainter &painter, const Document &doc, QTextDocument *laidOutBody, int page, bool behind,
                       QPointF origin, double perTwip);

// "&Bild...": asks for a picture file (start folder given) and inserts it at the
// cursor, in the line or fixed on the page where the cursor stands. An unreadable
// file is said. True when a picture went in.
bool insertPictureFile(QWidget *owner, Editor &editor, bool onPage, const QString &folder);
// "Bildposition und Textumbruch ändern" and the right click on a picture: the menu
// at the point; without a selected picture the user is asked to click one first.
void showPictureMenu(QWidget *owner, Editor &editor, const QPoint &globalPosition);

// The picture menu for the selected picture ("Bildposition: ...", "Bild unter Text",
// "Bild 90 Grad drehen", "Bild speichern unter..."); owned by `owner`.
QMenu *pictureMenu(QWidget *owner, Editor &editor);

}  // namespace wp
