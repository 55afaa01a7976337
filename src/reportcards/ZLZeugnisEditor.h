#pragma once
// The report-card window's form editor; shared by the window's source files only.

#include "platform/wp/Editor.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/ZLZeugnisFenster.h"

#include <QKeyEvent>
#include <QMouseEvent>

// The suffix of the card's own fields ("Text_Bemerkungen@zeugnis").
inline const QString kZeugnis = QStringLiteral("@zeugnis");

// The form's own entry fields: grades, texts, subjects and courses.
inline bool istFormularfeld(const QString &key)
{
    return key.startsWith(QLatin1String("Note_")) || key.startsWith(QLatin1String("Text_")) ||
           key.startsWith(QLatin1String("Fach_")) || key.startsWith(QLatin1String("Kurs_"));
}

// The name of the field whose content holds the position; empty outside fields.
QString ZeugnisFeldAn(QTextDocument *text, int pos);

// The form editor: hands keys and mouse clicks to the window first.
class TZeugnisEditor : public wp::Editor {
public:
    TZeugnisEditor(TfrmZeugnis *window, QWidget *parent) : wp::Editor(parent), w(window)
    {
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }
    QString feldAmCursor() const { return ZeugnisFeldAn(document(), textCursor().position()); }
    QString kopfFussFeld; // mKopfFussFeld: the header or footer field under the mouse

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString feld = feldAmCursor();
        if (w->TasteVorher(event)) {
            event->accept();
            return;
        }
        wp::Editor::keyPressEvent(event);
        w->TasteNachher(event, feld);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int pos = cursorForPosition(event->position().toPoint()).position();
        const QString feld = ZeugnisFeldAn(document(), pos);
        kopfFussFeld = IstKopfFussFeld(feld) ? feld : QString();
        viewport()->setCursor(kopfFussFeld.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
        wp::Editor::mouseMoveEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // On a header or footer data field (or a locked card) the window answers the
        // double click; in a text field it selects the word, as in any editor.
        if (w->DoppelKlick()) {
            event->accept();
            return;
        }
        wp::Editor::mouseDoubleClickEvent(event);
    }

private:
    TfrmZeugnis *w;
};

