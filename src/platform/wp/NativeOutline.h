#pragma once
// A quick look into a stored native document: its fields with their text and its
// tables with the text objects inside them, without building the document. For
// a run that only wants a card's entries, reading the whole card is most of the
// cost.

#include "platform/wp/Fields.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace wp {

struct NativeOutline {
    struct Field {
        QString name;
        QString text; // as Range::plainText gives it
    };
    struct Table {
        QString name;              // as tableName gives it
        QList<TextObject> objects; // as textObjects(table) gives them, nested tables included
    };
    QList<Field> fields; // as fields(doc) lists them
    QList<Table> tables; // as tables(doc) lists them
};

// The outline of a document in our native format, exactly as the loaded document
// would give it. nullopt for anything the quick look cannot vouch for: another
// format or version, a document the reader would refuse, fields that cross a
// table's edge, cells out of order, unusual characters in the text. Such a
// document is to be loaded in full.
std::optional<NativeOutline> outlineNative(const QByteArray &data);

} // namespace wp
