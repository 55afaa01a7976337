#pragma once
// What "Markierten Text als Textbaustein speichern" stores.

#include <QString>

class QTextCursor;
namespace wp {
class Document;
}

// The selection as a native document ("Formatierter Textblock") or as trimmed
// plain text ("Nur Text").
QString TBTextAusMarkierung(const wp::Document &doc, const QTextCursor &selection, bool formatiert);
