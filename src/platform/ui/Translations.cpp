#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

bool installGermanQtTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Installed once per application, however often start-up or a test asks.
    if (app->findChild<QTranslator *>(QStringLiteral("germanQtTranslations")))
        return true;
    auto *translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("germanQtTranslations"));
    // "qt" is the catalogue that pulls in qtbase and the other modules' German texts.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace ui
