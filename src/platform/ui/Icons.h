#pragma once
// Icons of the program come from the freedesktop icon theme; the breeze theme is
// used whenever the platform names none with pictures (offscreen, bare sessions).

#include <QIcon>

namespace ui {

// Makes sure an icon theme with pictures is active; safe to call often.
void ensureIconTheme();

// The themed icon of that name (empty icon when the theme has none).
QIcon themeIcon(const QString &name);

}  // namespace ui
