/*
 * Writes a list of images as one multi-page TIFF through libtiff and reads back which compression
 * each page has. writeTiff installs its own error handlers for the whole call, opens the file,
 * lets writePage turn each image into a TIFF directory and closes the file; the details in its
 * error text come from the thread-local string that errorHandler fills. A depth of one bit selects
 * fax coding in both tiffCompression and writePage, so the announced and the written compression
 * agree.
 */
#include "platform/formats/Tiff.h"

#include <QFile>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <tiffio.h>

namespace formats {

namespace {

bool isBlackAndWhite(const QImage &page)
{
    return page.depth() == 1;
}

// Resolution in dots per inch; 0 when the picture carries none.
double dpi(int dotsPerMeter)
{
    // An inch is 0.0254 m, so 11811 dots per metre give 11811 * 0.0254 = 299.9994 dpi. writePage
    // leaves the resolution tags out unless both directions are above zero.
    return dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 0.0;
}

bool isGrey(const QImage &page)
{
    return page.format() == QImage::Format_Grayscale8 || page.format() == QImage::Format_Grayscale16 ||
           (page.format() == QImage::Format_Indexed8 && page.allGray());
}

bool writePage(TIFF *tif, const QImage &source, int number, int count)
{
    const int width = source.width();
    const int height = source.height();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(number), uint16_t(count));
    const double dpiX = dpi(source.dotsPerMeterX());
    const double dpiY = dpi(source.dotsPerMeterY());
    if (dpiX > 0 && dpiY > 0) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpiX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpiY));
    }

    QImage page;
    if (isBlackAndWhite(source)) {
        // Fax coding: one bit per pixel, 1 is black.
        page = source.convertToFormat(QImage::Format_Mono);
        // The colour table says which bit value is dark. Unless entry 1 is the darker one, the
        // bits are flipped so that they match MINISWHITE, where 0 is white; with fewer than two
        // entries they are taken as they are.
        const bool oneIsBlack = page.colorCount() < 2 || qGray(page.color(1)) < qGray(page.color(0));
        if (!oneIsBlack)
            page.invertPixels();
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    } else {
        const bool grey = isGrey(source);
        page = source.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(grey ? 1 : 3));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // The predictor tag belongs to the LZW codec and is known only once the compression is
        // set. TIFFDefaultStripSize works from the row size, so width, bit depth and samples per
        // pixel must be set before it.
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    }
    // libtiff's rows end at a whole byte, while QImage pads its lines to four: an RGB page 10
    // pixels wide has 30 bytes here and 32 in the image. Copying the smaller count drops the
    // padding.
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    QByteArray row(qsizetype(rowBytes), '\0');
    for (int y = 0; y < height; ++y) {
        // libtiff may change the buffer it is given, so each line goes through a copy.
        std::memcpy(row.data(), page.constScanLine(y), size_t(qMin<qsizetype>(rowBytes, page.bytesPerLine())));
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

// libtiff reports problems through handlers; the last one explains a failure.
thread_local QString tLastError;
void errorHandler(const char *module, const char *fmt, va_list ap)
{
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    tLastError = module ? QString::fromLocal8Bit(module) + QStringLiteral(": ") + QString::fromLocal8Bit(text)
                        : QString::fromLocal8Bit(text);
}

struct HandlerScope {
    // Both initialisers run before the constructor body and keep the former handlers for the
    // destructor. The text is then cleared, because writeTiff takes any text left after closing as
    // a failure of its own file.
    TIFFErrorHandler error = TIFFSetErrorHandler(errorHandler);
    TIFFErrorHandler warning = TIFFSetWarningHandler(nullptr);
    HandlerScope() { tLastError.clear(); }
    ~HandlerScope()
    {
        TIFFSetErrorHandler(error);
        TIFFSetWarningHandler(warning);
    }
};

TIFF *openTiff(const QString &path, const char *mode)
{
#ifdef Q_OS_WIN
    return TIFFOpenW(reinterpret_cast<const wchar_t *>(path.utf16()), mode);
#else
    return TIFFOpen(QFile::encodeName(path).constData(), mode);
#endif
}

}  // namespace

TiffCompression tiffCompression(const QImage &page)
{
    return isBlackAndWhite(page) ? TiffCompression::G4 : TiffCompression::Lzw;
}

bool writeTiff(const QString &path, const QList<QImage> &pages, QString *error)
{
    const HandlerScope handlers;
    auto fail = [&](const QString &reason) {
        QFile::remove(path);
        if (error)
            *error = tLastError.isEmpty() ? reason : reason + QStringLiteral(" (") + tLastError + QLatin1Char(')');
        return false;
    };
    if (pages.isEmpty())
        return fail(QStringLiteral("Keine Seite zum Schreiben."));
    TIFF *tif = openTiff(path, "w");
    if (!tif)
        return fail(QStringLiteral("Die Datei kann nicht angelegt werden."));
    bool ok = true;
    for (int i = 0; ok && i < pages.size(); ++i)
        ok = !pages.at(i).isNull() && writePage(tif, pages.at(i), i, int(pages.size()));
    // Closed before any call of fail: closing may still add a message to tLastError, and Windows
    // does not remove a file that is open.
    TIFFClose(tif);
    if (!ok)
        return fail(QStringLiteral("Die Seiten konnten nicht geschrieben werden."));
    // TIFFClose flushes last: a full disk shows only now.
    if (!tLastError.isEmpty())
        return fail(QStringLiteral("Die Datei konnte nicht vollständig geschrieben werden."));
    return true;
}

QList<int> tiffPageCompressions(const QString &path)
{
    const HandlerScope handlers;
    QList<int> result;
    TIFF *tif = openTiff(path, "r");
    if (!tif)
        return result;
    // Opening has already read the first directory, so its tag is taken before TIFFReadDirectory
    // moves on; that call returns 0 after the last page.
    do {
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        result << int(compression);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return result;
}

}  // namespace formats
