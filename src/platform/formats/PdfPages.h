#pragma once
// Copies pages out of PDF files into new files: each page with everything it
// uses (fonts, pictures, colour profiles), renumbered, with a cross-reference
// table of its own. Reads files with a classic cross-reference table and plain
// objects, as Qt's PDF writer makes them; anything else is refused.

#include <QByteArray>
#include <QString>
#include <memory>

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

// A new PDF made of pages of one or several sources, in the order added. A page
// may come more than once; what pages of a source share is written once. The
// file's metadata, colour profile and document information come from the
// source of its first page.
class PdfComposer {
public:
    PdfComposer();
    ~PdfComposer();
    PdfComposer(const PdfComposer &) = delete;
    PdfComposer &operator=(const PdfComposer &) = delete;
    // Appends the page (index from 0) of the source, which must stay alive until
    // finish(). False, with the reason, when the source has no such page.
    bool addPage(const PdfSource &source, int page, QString *error = nullptr);
    int pageCount() const;
    // The file; empty, with the reason, when no page was added.
    QByteArray finish(QString *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace formats
