#pragma once
// Helpers for tests that drive the word-processor dialogs through their widgets.

#include <QDialog>
#include <QWidget>

namespace wptest {

// The dialog's child of that name; warns when there is none.
template <typename W>
W *child(QWidget *d, const char *name)
{
    W *w = d->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qWarning("missing %s", name);
    return w;
}

// Keeps a picture of the widget in $KV_KEEP_PNG (for looking at it), named after it.
inline void keep(QWidget *w)
{
    if (qEnvironmentVariableIsSet("KV_KEEP_PNG"))
        w->grab().save(qEnvironmentVariable("KV_KEEP_PNG") + QLatin1Char('/') + w->objectName() + QStringLiteral(".png"));
}

}  // namespace wptest
