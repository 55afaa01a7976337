#pragma once
// The documents name the usual Windows fonts; they are drawn with their
// metric-compatible twins so that lines break where they did on Windows.

#include <QString>

namespace wp {

// Registers the substitutions once (idempotent). Called by the page renderer and
// the editor; a font that is missing altogether falls back to Qt's default.
void installFontSubstitutes();
// The family that is drawn for a document's family name.
QString substituteFamily(const QString &family);

}  // namespace wp
