#pragma once
// Builds documents in code: for tests and for the program's sample templates.
//
//   wp::Builder b(doc);
//   b.text("Name: ").field("Name@schueler").paragraph()
//    .table(2, 2, "AKTB_Wahl").cell(0, 0).object({"ANKREUZFELD", "_ZLSAKF", "false"}).endTable();

#include "platform/wp/Fields.h"

#include <QTextCursor>

#include "platform/ui/WidgetsFwd.h"

namespace wp {

class Builder {
public:
    explicit Builder(Document &doc, Part part = Part::Body);

    // Without a format the text goes on in the format at the cursor.
    Builder &text(const QString &text, const QTextCharFormat &format = QTextCharFormat());
    Builder &bold(const QString &text);
    Builder &paragraph(const QTextBlockFormat &format = QTextBlockFormat());
    Builder &styled(const QString &styleName); // gives the current paragraph a style
    Builder &field(const QString &name, const QString &text = QString(), FieldKind kind = FieldKind::Edit);
    Builder &bookmark(const QString &name, const QString &text = QString());
    Builder &object(const TextObject &object);
    Builder &choice(const QString &shownText, const QString &choices);
    Builder &picture(const QByteArray &encoded, double width = 0, double height = 0);
    // Inserts a table and moves into its first cell; cell() moves between cells,
    // endTable() to the paragraph after the table.
    Builder &table(int rows, int columns, const QString &name = QString());
    Builder &cell(int row, int column);
    Builder &endTable();

    QTextCursor &cursor() { return m_cursor; }
    QTextTable *currentTable() const { return m_table; }

private:
    Document &m_doc;
    QTextCursor m_cursor;
    QTextTable *m_table = nullptr;
};

} // namespace wp
