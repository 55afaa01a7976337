/*
 * Gives icons by name from the desktop's icon theme. The first request sets the theme up for the
 * whole process: existing icon folders join the search paths, then a theme is chosen if needed;
 * later requests go straight to the lookup.
 */
#include "platform/ui/Icons.h"

#include <QDir>
#include <QStandardPaths>

namespace ui {

void ensureIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Some platforms (offscreen among them) search only the resources.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
#ifdef Q_OS_UNIX
    dataDirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
#endif
    for (const QString &dir : dataDirs) {
        const QString icons = QDir(dir).filePath(QStringLiteral("icons"));
        // Added behind the platform's own paths, which therefore keep their precedence.
        if (!paths.contains(icons) && QDir(icons).exists())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    const QString current = QIcon::themeName();
    // hicolor is the common fallback theme, so it counts as no choice.
    if (current.isEmpty() || current == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon themeIcon(const QString &name)
{
    ensureIconTheme();
    return QIcon::fromTheme(name);
}

}  // namespace ui
