/*
 * Takes a pupil's photo from an outside file into the database and back. ZLReadPicture checks and
 * decodes the file, ZLPassbild brings the image to the passport canvas, and ZLBildJpeg makes the
 * bytes that SaveBild stores. Saving and deleting both go through fotoSchreibenOderMelden to
 * SchuelerBildSchreiben, where an empty byte array means removal, so a failed encoding has to be
 * stopped before it gets there.
 */
#include "records/ZLSchuelerBild.h"

#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace {
// Pictures beyond this are refused before decoding (a 100-megapixel photo would
// need 400 MB of memory).
constexpr qint64 kMaxPixels = 50'000'000;
// A picture at the pixel limit needs 50,000,000 x 4 bytes, about 191 MB, and stays below this. The
// limit covers formats that do not tell their size before decoding.
constexpr int kAllocationLimitMB = 256;

// A JPEG cut short decodes without an error, its missing part grey. Whole files
// end their last scan with the end marker; inside a scan 0xFF is always followed
// by 0x00 or a restart marker, so the marker cannot be found there by chance.
bool jpegComplete(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    // The search starts at the last start-of-scan marker, so an end marker further ahead, such as
    // an embedded thumbnail's, does not count.
    const qsizetype scan = data.lastIndexOf("\xFF\xDA");
    return scan >= 0 && data.indexOf("\xFF\xD9", scan) > scan;
}
} // namespace

QImage ZLReadPicture(const QString &fileName, QString *error)
{
    // The limit is static in Qt: it holds for every image reader in the process, not only for this
    // one.
    QImageReader::setAllocationLimit(kAllocationLimitMB);
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        if (error)
            *error = QStringLiteral("Die Datei ist keine lesbare Bilddatei.");
        return {};
    }
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels) {
        if (error)
            *error =
                QStringLiteral("Das Bild ist zu groß (%1 x %2 Bildpunkte). Bitte verkleinern Sie es vorher.")
                    .arg(size.width())
                    .arg(size.height());
        return {};
    }
    // Asked before read(), since the reader may no longer name the format afterwards.
    const bool jpeg = reader.format() == "jpeg";
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("Das Bild kann nicht gelesen werden: ") + reader.errorString();
        return image;
    }
    if (jpeg && !jpegComplete(fileName)) {
        if (error)
            *error = QStringLiteral("Das Bild kann nicht gelesen werden: Die Datei ist unvollständig.");
        return {};
    }
    return image;
}

QImage ZLPassbild(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const int w = picture.width(), h = picture.height();
    // 413 x 1062 is kept, 413 x 1063 is scaled.
    const bool keep = (w == kBildBreite && h <= 2 * kBildHoehe) || (h == kBildHoehe && w <= 2 * kBildBreite);
    QImage result;
    if (keep) {
        result = picture.convertToFormat(QImage::Format_RGB32);
    } else {
        // A square counts as high: 1000 x 1000 becomes 531 x 531, wider than the canvas. A picture
        // wider than high becomes 413 wide and less than 413 high, so it is not cut.
        const QImage scaled = h >= w ? picture.scaledToHeight(kBildHoehe, Qt::SmoothTransformation)
                                     : picture.scaledToWidth(kBildBreite, Qt::SmoothTransformation);
        result = QImage(kBildBreite, kBildHoehe, QImage::Format_RGB32);
        result.fill(Qt::white);
        QPainter p(&result);
        // A negative offset cuts: 531 wide gives (413 - 531) / 2 = -59, losing 59 columns on each
        // side. 826 x 600 becomes 413 x 300 and starts 115 rows down, with white above and below.
        p.drawImage((kBildBreite - scaled.width()) / 2, (kBildHoehe - scaled.height()) / 2, scaled);
    }
    // 300 / 0.0254 = 11811.02 dots per metre.
    result.setDotsPerMeterX(11811); // 300 dpi
    result.setDotsPerMeterY(11811);
    return result;
}

QByteArray ZLBildJpeg(const QImage &picture)
{
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QImage marked = picture;
    marked.setDotsPerMeterX(11811);
    marked.setDotsPerMeterY(11811);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Bytes already written before a failure are dropped, so callers need to test only for empty.
    if (!marked.save(&buffer, "JPG", 90))
        bytes.clear();
    return bytes;
}

QImage LoadBild(db::Connection &c, int SID)
{
    const QByteArray bytes =
        c.scalar(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:SID"), {{QStringLiteral("SID"), SID}})
            .toByteArray();
    if (bytes.isEmpty())
        return {};
    QImage image;
    // Bytes that cannot be decoded leave the image null, which callers cannot tell from a missing
    // photo.
    image.loadFromData(bytes, "JPG");
    return image;
}

TSchuelerStand SchuelerBildSchreiben(db::Connection &c, int SID, const QByteArray &jpeg)
{
    db::Transaction t(c);
    const TSchuelerStand stand = SchuelerHalten(c, SID);
    // For any other state nothing is written, and the caller learns the reason from the returned
    // value. An empty array is bound as a typed null, so the column holds NULL rather than zero
    // bytes.
    if (stand == TSchuelerStand::Frei)
        c.exec(QStringLiteral("UPDATE Schueler SET Bild=:Bild WHERE ID=:SID"),
               {{QStringLiteral("Bild"), jpeg.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(jpeg)},
                {QStringLiteral("SID"), SID}});
    t.commit();
    return stand;
}

namespace {
// Writes or removes the photo; false, said under titel, when refused or failed.
bool fotoSchreibenOderMelden(db::Connection &c, int SID, const QByteArray &jpeg, QWidget *owner, const QString &titel)
{
    try {
        const TSchuelerStand stand = SchuelerBildSchreiben(c, SID, jpeg);
        if (stand == TSchuelerStand::Frei)
            return true;
        ShowMessageDialog(owner, titel,
                          MsgText(SchuelerStandText(stand)) + QStringLiteral(" Das Bild wurde nicht ge\u00E4ndert."),
                          QStringLiteral("W"));
    } catch (const db::Error &e) {
        ShowMessageDialog(owner, titel, MsgText(e.message()), QStringLiteral("W"), QStringLiteral("signal"));
    }
    return false;
}
} // namespace

bool SaveBild(db::Connection &c, int SID, const QImage &picture, QWidget *owner)
{
    const QByteArray bytes = ZLBildJpeg(picture);
    // Must stay ahead of the write: passed on, the empty array would remove the stored photo.
    if (bytes.isEmpty()) {
        ShowMessageDialog(owner, QStringLiteral("Fehler: Bild speichern"),
                          QStringLiteral("Das Bild kann nicht gespeichert werden."), QStringLiteral("W"));
        return false;
    }
    if (!fotoSchreibenOderMelden(c, SID, bytes, owner, QStringLiteral("Fehler: Bild speichern")))
        return false;
    ui::Presenter::instance().signal(QString());
    return true;
}

bool DeleteBild(db::Connection &c, int SID, QWidget *owner)
{
    // Only answer 1 goes on to the deletion.
    if (ShowQuestionDialog(owner, QStringLiteral("Bild löschen"),
                           QStringLiteral("Das ausgewählte Bild wird aus der Datenbank gelöscht."),
                           QStringLiteral("Bild löschen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    return fotoSchreibenOderMelden(c, SID, QByteArray(), owner, QStringLiteral("Fehler: Bild löschen"));
}

QString BildDateiname(const QString &name, const QString &vorname, const QDate &geburtsdatum)
{
    // Muster, Anna and 3 May 2010 give "Muster_Anna_03052010.jpg"; without a valid date the second
    // underscore stays, as in "Muster_Anna_.jpg".
    return MakeValidFileName(
        name + QLatin1Char('_') + vorname + QLatin1Char('_') +
            (geburtsdatum.isValid() ? geburtsdatum.toString(QStringLiteral("ddMMyyyy")) : QString()) +
            QStringLiteral(".jpg"),
        true);
}
