#pragma once
// The fonts documents and lists are drawn with. They name the usual Windows fonts;
// those are drawn with their metric-compatible twins so that lines break where they
// did on Windows, and text that names no font at all takes the twin of Arial.

#include <QString>

namespace ui {

// Registers the substitutions once (idempotent). A font that is missing
// altogether falls back to Qt's default.
void installFontSubstitutes();
// The family that is drawn for a document's family name.
QString substituteFamily(const QString &family);
// The family of text that names none (the twin of Arial).
QString documentFamily();

}  // namespace ui
