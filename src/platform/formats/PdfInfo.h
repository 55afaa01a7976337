#pragma once
// The PDF writer names itself as the producer of every file; the program's
// files name the program. Edits the finished bytes of a PDF in place.

#include <QByteArray>
#include <QString>

namespace formats {

// Sets the info dictionary's producer (and the XMP metadata's, where the file
// has one) and adds an author when one is given; offsets are kept valid.
QByteArray pdfWithInfo(QByteArray pdf, const QString &producer, const QString &author = QString());

} // namespace formats
