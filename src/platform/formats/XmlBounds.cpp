/*
 * Bounds the nesting of XML in two ways: a pass over a whole document that only counts levels, and
 * a text collector that counts them while it reads. Both use a depth counter in place of
 * recursion.
 */
#include "platform/formats/XmlBounds.h"

#include <QXmlStreamReader>

namespace formats {

namespace {

QString tooDeep(int maxDepth)
{
    return QStringLiteral("Die XML-Datei ist tiefer als %1 Ebenen verschachtelt und wird nicht gelesen.").arg(maxDepth);
}

}  // namespace

QString xmlDepthProblem(const QByteArray &data, int maxDepth)
{
    QXmlStreamReader x(data);
    x.setNamespaceProcessing(false);
    int depth = 0;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return tooDeep(maxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return QString();
}

QString boundedElementText(QXmlStreamReader &x, int maxDepth)
{
    QString out;
    // The current start element is level 1, so maxDepth 2 admits its children but no
    // grandchildren. The loop ends when the matching end element brings the count to 0, or early
    // on a parse error with the text so far.
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth) {
                x.raiseError(tooDeep(maxDepth));
                return out;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            out += x.text();
            break;
        default:
            break;
        }
    }
    return out;
}

}  // namespace formats
