#pragma once
// Loading and storing documents by format: our native XML, RTF, HTML and plain text.

#include <QByteArray>
#include <QString>

#include "platform/formats/Codepage.h"

#include "platform/wp/Fwd.h"

namespace wp {

enum class Format {
    Auto,   // "AUTO": recognised by content
    Native, // "WPTOOLS": our versioned UTF-8 XML
    Rtf,    // "RTF"
    Html,   // "HTML"
    Ansi,   // "ANSI": Windows-1252 plain text
    Utf8,   // "UTF8": UTF-8 plain text
};

// Format names as the program uses them; false for an unknown name.
bool formatFromName(const QString &name, Format *format);

// The fixed start of every native document.
extern const char NativeSignature[];
// Current version of the native format; older versions are read too.
constexpr int NativeVersion = 1;

// True for our native format and for RTF.
bool isRichText(const QByteArray &data);
Format detectFormat(const QByteArray &data);

// Loading replaces the document's whole content. On failure the document is left
// empty and the error says why.
bool load(Document &doc, const QByteArray &data, Format format = Format::Auto, QString *error = nullptr);
// For "ANSI", *lossless turns false when a character had to become "?".
QByteArray save(const Document &doc, Format format = Format::Native, bool *lossless = nullptr);

bool loadFile(Document &doc, const QString &path, Format format = Format::Auto, QString *error = nullptr);
// For "ANSI", characters outside Windows-1252 become "?" and the error says so,
// while the file is still written and true returned.
bool saveFile(Document &doc, const QString &path, Format format = Format::Native, QString *error = nullptr);

using formats::fromWindows1252;
using formats::toWindows1252;

// The parts of the native and RTF formats, for the dispatcher above.
QByteArray writeNative(const Document &doc);
// The native text, checked while it is written against the document: the text of
// every paragraph and every field (but characters XML cannot carry) is in it, and
// only numbers the reader takes. Empty, with the reason, otherwise.
QByteArray writeNativeChecked(const Document &doc, QString *error = nullptr);
bool readNative(Document &doc, const QByteArray &data, QString *error);
QByteArray writeRtf(const Document &doc);
bool readRtf(Document &doc, const QByteArray &data, QString *error);

} // namespace wp
