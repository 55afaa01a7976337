#pragma once
// Qt's own texts (file and print dialogs, context menus of text fields, standard
// buttons) and its dates and numbers in German, whatever the system's language.

namespace ui {

// Makes German the default locale and loads Qt's German catalogues from Qt's
// translations folder into the running application. False when they are not
// installed (Qt's texts then stay English).
bool installGermanQtTranslations();

}  // namespace ui
