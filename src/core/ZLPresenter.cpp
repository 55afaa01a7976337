/*
 * Plays a named sound resource through one reused QSoundEffect that belongs to the application, or
 * beeps when the name has no resource.
 */
#include "core/ZLPresenter.h"

#include "core/ZLFiles.h"

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

void TZLPresenter::signal(const QString &soundName)
{
    const QString path = FindSoundResource(soundName);
    if (path.isEmpty()) {
        QApplication::beep();
        return;
    }
    static QSoundEffect *effect = nullptr;
    if (!effect)
        effect = new QSoundEffect(qApp);
    effect->setSource(QUrl(QStringLiteral("qrc") + path));
    effect->play();
}
