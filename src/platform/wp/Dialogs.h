#pragma once
// The standard word-processor dialogs the editors' menus call. Each runs modally
// through the presenter, works on the editor's cursor (selection, paragraph, table)
// or document and returns true when the user confirmed and something was applied.

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

namespace wp {

bool fontDialog(QWidget *owner, Editor &editor);         // "Zeichen"
bool paragraphDialog(QWidget *owner, Editor &editor);    // "Absatz"
bool tabsDialog(QWidget *owner, Editor &editor);         // "Tabulator"
bool bordersDialog(QWidget *owner, Editor &editor);      // "Rahmen und Schattierung"
bool pageSetupDialog(QWidget *owner, Editor &editor);    // "Seite einrichten"
bool stylesDialog(QWidget *owner, Editor &editor);       // "Formatvorlagen"
bool symbolDialog(QWidget *owner, Editor &editor);       // "Symbol"
bool insertTableDialog(QWidget *owner, Editor &editor);  // "Tabelle einfügen"
bool numberingDialog(QWidget *owner, Editor &editor);    // "Nummerierung und Aufzählung"
// "Kopfzeile/Fußzeile": creates, edits and removes the headers and footers (the
// first-page ones and those of the other pages) and sets their distance from the edge.
bool headerFooterDialog(QWidget *owner, Editor &editor);

// "Rechtschreibprüfung": walks the unknown words from the cursor on (round to it
// once), each selected in the text with the dictionary's suggestions: change it,
// pass over it once or for the rest of the check, or add it to the dictionary. Under
// form protection only words inside edit fields are shown. False without a dictionary
// (the caller says so); true otherwise, once the dialog is closed.
bool spellCheckDialog(QWidget *owner, Editor &editor);
// "Rechtschreibprüfung Einstellungen": checking while typing in this editor, and
// the words every check passes over. True when confirmed.
bool spellSettingsDialog(QWidget *owner, Editor &editor);

}  // namespace wp
