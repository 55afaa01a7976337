// Finding and pressing controls by name, as the walkthrough tests drive the program.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QObject>
#include <QWidget>

namespace walkthrough {

template <class T> T *child(QObject *parent, const char *name)
{
    T *c = parent->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("missing %s", name);
    return c;
}

// Presses a button or triggers an action of the window; false when it is disabled or missing.
inline bool activate(QWidget &w, const char *name)
{
    if (auto *b = w.findChild<QAbstractButton *>(QLatin1String(name))) {
        if (!b->isEnabled())
            return false;
        b->click();
        return true;
    }
    if (auto *a = w.findChild<QAction *>(QLatin1String(name))) {
        if (!a->isEnabled())
            return false;
        a->trigger();
        return true;
    }
    qWarning("missing control %s", name);
    return false;
}

} // namespace walkthrough
