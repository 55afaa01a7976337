#pragma once
// XML from other machines may nest without end. The stream reader keeps its
// element stack on the heap, but anything that follows the nesting with the
// call stack (the reader's own text collection of child elements included)
// overflows it. Every reader of the program checks a document against these
// bounds before it walks it, and collects element texts without recursion.

#include <QByteArray>
#include <QString>

class QXmlStreamReader;

namespace formats {

// Far more than any file of the program or its peers nests.
constexpr int MaxXmlDepth = 64;

// Why the document is not read (nested deeper than maxDepth); empty when it is
// within the bound. Malformed XML is left to the reader, which reports it.
QString xmlDepthProblem(const QByteArray &data, int maxDepth = MaxXmlDepth);

// The text of the current start element with the texts of all its children, read
// without recursion; the reader stands on the element's end afterwards. Deeper
// than maxDepth below it: the reader is put into its error state.
QString boundedElementText(QXmlStreamReader &x, int maxDepth = MaxXmlDepth);

}  // namespace formats
