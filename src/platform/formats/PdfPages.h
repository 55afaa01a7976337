#pragma once
// Copies pages out of PDF files into new files: each page with everything it
// uses (fonts, pictures, colour profiles), renumbered, with a cross-reference
// table of its own. Reads files with a classic cross-reference table and plain
// objects, as Qt's PDF writer makes them; anything else is refused.

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;

namespace formats {

// A PDF read for copying its pages. Holds a copy of the bytes (shared, not duplicated).
class PdfSource {
public:
    PdfSource();
    ~PdfSource();
    PdfSource(const PdfSource &) = delete;
    PdfSource &operator=(const PdfSource &) = delete;
    // False, with the reason in German, when the bytes are no PDF this reader takes.
    bool read(const QByteArray &pdf, QString *error = nullptr);
    int pageCount() const;

private:
    friend class PdfComposer;
    struct Private;
    std::unique_ptr<Private> d;
};

// A new PDF made of pages of one or several sources, in the order added, written
// to a device as the pages come: each page goes out with whatever it uses that is
// not yet in the file, so a file of thousands of pages holds only the page being
// copied in memory, and a source need live only while its pages are added. A
// page may come more than once; what pages of a source share is written once.
// The file's metadata, colour profile and document information come from the
// source of its first page; its page tree, catalog and table come at its end.
class PdfComposer {
public:
    // The device must be open for writing; it is written from its current end.
    explicit PdfComposer(QIODevice &out);
    ~PdfComposer();
    PdfComposer(const PdfComposer &) = delete;
    PdfComposer &operator=(const PdfComposer &) = delete;
    // Writes the page (index from 0) of the source. False, with the reason, when
    // the source has no such page or the device cannot be written; after a
    // failed write nothing more is written.
    bool addPage(const PdfSource &source, int page, QString *error = nullptr);
    int pageCount() const;
    // Ends the file. False, with the reason, when no page was added or the
    // device could not be written.
    bool finish(QString *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace formats
