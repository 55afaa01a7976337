#include "platform/os/KillPoint.h"

#include <QByteArray>
#include <cstdlib>

namespace os {

void killPoint(const char *name)
{
    static const QByteArray wanted = qgetenv("KV_KILLPOINT");
    if (wanted.isEmpty())
        return;
    static const qsizetype colon = wanted.indexOf(':');
    static const QByteArray point = colon < 0 ? wanted : wanted.left(colon);
    static const int pass = colon < 0 ? 1 : qMax(1, wanted.mid(colon + 1).toInt());
    static int reached = 0;
    if (point != name || ++reached < pass)
        return;
    std::_Exit(9);
}

}  // namespace os
