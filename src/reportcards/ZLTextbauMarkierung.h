#pragma once
// What "Markierten Text als Textbaustein speichern" stores.

#include <QString>

#include <optional>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

// The selection as a native document ("Formatierter Textblock") or as trimmed
// plain text ("Nur Text").
QString TBTextAusMarkierung(const wp::Document &doc, const QTextCursor &selection, bool formatiert);
// The editor's selection as a module's text; nullopt after the hint to select
// some text first (under title) when nothing is selected.
std::optional<QString> TBTextAusAuswahl(QWidget *owner, const QString &title, const wp::Editor &editor, bool formatiert);

// A click on a text-module choice field: the module chosen from the table, and
// the field selected in the editor so that the text takes its place. Empty, and
// nothing selected, when no module was chosen.
QString TBAuswahlfeldWaehlen(wp::Editor &editor, const wp::ObjectRef &ref);
