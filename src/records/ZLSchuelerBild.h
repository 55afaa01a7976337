#pragma once
// Pupil photos: read from outside files with a size limit, brought to the
// passport format (413 x 531 pixels at 300 dpi) and stored as JPEG in Schueler.Bild.

#include <QImage>
#include <QString>

#include "core/DataRecords.h"
#include "platform/db/Fwd.h"

class QDate;

inline constexpr int kBildBreite = 413;
inline constexpr int kBildHoehe = 531;

// Reads a picture file (orientation applied); a null image with `error` set for
// a file that is no picture or is too large to read safely.
QImage ZLReadPicture(const QString &fileName, QString *error);
// The passport format: scaled (higher than wide: to 531 high, else to 413 wide),
// centred on a white 413 x 531 canvas and cut at its edges. A picture with exactly
// one of the two target sizes whose other side is at most twice its target stays as it is.
QImage ZLPassbild(const QImage &picture);
// The picture as JPEG bytes marked 300 dpi; empty when it cannot be written.
QByteArray ZLBildJpeg(const QImage &picture);

// The stored photo of a pupil; null when there is none.
QImage LoadBild(db::Connection &c, int SID);
// Stores the picture; false (message "Fehler: Bild speichern") when it cannot.
bool SaveBild(db::Connection &c, int SID, const QImage &picture, QWidget *owner = nullptr);
// The one write of a pupil's photo (JPEG bytes; empty removes it): with the pupil's
// row held and his lock read again, since another machine may have locked or
// deleted him after he was read. Frei when written. Throws db::Error.
TSchuelerStand SchuelerBildSchreiben(db::Connection &c, int SID, const QByteArray &jpeg);
// Deletes the stored photo after the question; true when a row changed.
bool DeleteBild(db::Connection &c, int SID, QWidget *owner = nullptr);
// The file name proposed for "Bild speichern unter...".
QString BildDateiname(const QString &name, const QString &vorname, const QDate &geburtsdatum);
