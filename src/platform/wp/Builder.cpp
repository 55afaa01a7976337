/*
 * Appends content to one part of a document through a single cursor that stays behind what was
 * inserted last, so a chain of calls reads in document order. table() and cell() move that cursor
 * into table cells and endTable() takes it out again. Cursor and current table are the state that
 * one call hands to the next.
 */
#include "platform/wp/Builder.h"

#include "platform/wp/Tables.h"

#include <QTextTable>

namespace wp {

Builder::Builder(Document &doc, Part part) : m_doc(doc), m_cursor(doc.ensurePart(part))
{
    // A new cursor stands at the start; without this step the text would go in front of what the
    // part already holds.
    m_cursor.movePosition(QTextCursor::End);
}

Builder &Builder::text(const QString &text, const QTextCharFormat &format)
{
    if (format.properties().isEmpty())
        m_cursor.insertText(text); // goes on in the current format
    else
        m_cursor.insertText(text, format);
    return *this;
}

Builder &Builder::bold(const QString &text)
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    m_cursor.insertText(text, f);
    // Back to the plain format, since a later text() without a format would otherwise go on in
    // bold.
    m_cursor.setCharFormat(QTextCharFormat());
    return *this;
}

Builder &Builder::paragraph(const QTextBlockFormat &format)
{
    m_cursor.insertBlock(format, QTextCharFormat());
    return *this;
}

Builder &Builder::styled(const QString &styleName)
{
    if (!m_doc.applyStyle(m_cursor, styleName)) {
        QTextBlockFormat f; // a style the table does not hold yet: the name alone
        f.setProperty(StyleNameProperty, styleName);
        m_cursor.mergeBlockFormat(f);
    }
    return *this;
}

Builder &Builder::field(const QString &name, const QString &text, FieldKind kind)
{
    insertField(m_cursor, name, text, kind);
    return *this;
}

Builder &Builder::bookmark(const QString &name, const QString &text)
{
    insertBookmark(m_cursor, name, text);
    return *this;
}

Builder &Builder::object(const TextObject &object)
{
    insertTextObject(m_cursor, object);
    return *this;
}

Builder &Builder::choice(const QString &shownText, const QString &choices)
{
    insertChoiceText(m_cursor, shownText, choices);
    return *this;
}

Builder &Builder::picture(const QByteArray &encoded, double width, double height)
{
    m_doc.insertPicture(m_cursor, encoded, width, height);
    return *this;
}

Builder &Builder::table(int rows, int columns, const QString &name)
{
    QTextTableFormat f;
    f.setBorder(0.5);
    f.setCellPadding(2);
    f.setCellSpacing(0);
    if (!name.isEmpty())
        f.setProperty(TableNameProperty, name);
    m_table = m_cursor.insertTable(rows, columns, f);
    return *this;
}

Builder &Builder::cell(int row, int column)
{
    if (m_table)
        m_cursor = m_table->cellAt(row, column).lastCursorPosition();
    return *this;
}

Builder &Builder::endTable()
{
    // lastPosition() still lies inside the table; one further is the paragraph behind it.
    // Afterwards no table is current, so cell() does nothing until the next table().
    if (m_table)
        m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
    return *this;
}

} // namespace wp
