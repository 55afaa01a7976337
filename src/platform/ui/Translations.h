#pragma once
// Qt's own texts (file and print dialogs, context menus of text fields, standard
// buttons) in German, whatever the system's language.

namespace ui {

// Loads Qt's German catalogues from Qt's translations folder into the running
// application. False when they are not installed (the texts then stay English).
bool installGermanQtTranslations();

}  // namespace ui
