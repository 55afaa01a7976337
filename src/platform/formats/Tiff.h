#pragma once
// Multi-page TIFF files written page by page: black-and-white pages compressed as
// CCITT group 4 fax, grey and colour pages with LZW. Qt's own TIFF writer stores a
// single page only.

#include <QList>
#include <QImage>
#include <QString>

namespace formats {

enum class TiffCompression { G4, Lzw };

// The compression a page gets: group 4 for one bit per sample, LZW otherwise.
TiffCompression tiffCompression(const QImage &page);

// Writes every page into one file (replacing it). On failure the file is removed
// and the reason is put into *error.
bool writeTiff(const QString &path, const QList<QImage> &pages, QString *error = nullptr);

// The compression of each page of a TIFF file (tag values of libtiff: 4 = group 4
// fax, 5 = LZW, 1 = none); empty when the file cannot be read.
QList<int> tiffPageCompressions(const QString &path);

}  // namespace formats
