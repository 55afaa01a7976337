#pragma once
// A quick look into a stored native document: its fields with their text and its
// tables with the text objects inside them, without building the document. For
// a run that only wants a card's entries, reading the whole card is most of the
// cost.

#include "platform/wp/Fields.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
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

// The fields `wanted` names, with their text, read straight off a stored native
// document without parsing it: for a check over many cards that most of them pass.
// Every such field of the loaded document is listed with the text it gives; a field
// the reader would pass over (in a part it skips, in a document it refuses) may be
// listed too. So a check may let a document pass on this list, but must read the
// document before refusing it. nullopt for another format or version, markup
// declarations, or a wanted field whose text is anything but plain runs between
// its two markers.
std::optional<QList<NativeOutline::Field>> wantedFieldsNative(const QByteArray &data,
                                                              const std::function<bool(const QString &)> &wanted);

} // namespace wp
