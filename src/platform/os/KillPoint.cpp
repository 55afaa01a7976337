/*
 * Keeps the armed point behind an atomic pointer that starts null, so killPoint() returns at once
 * until armKillPoints() has stored one.
 */
#include "platform/os/KillPoint.h"

#include <QByteArray>
#include <atomic>
#include <cstdlib>

namespace os {

namespace {

struct Armed {
    QByteArray point;
    int pass = 1;
};

std::atomic<const Armed *> g_armed{nullptr};

}  // namespace

void armKillPoints()
{
    const QByteArray wanted = qgetenv("KV_KILLPOINT");
    if (wanted.isEmpty() || g_armed.load())
        return;
    const qsizetype colon = wanted.indexOf(':');
    // "x:3" gives pass 3; a missing, zero or non-numeric count gives 1.
    auto *armed = new Armed{colon < 0 ? wanted : wanted.left(colon),
                            colon < 0 ? 1 : qMax(1, wanted.mid(colon + 1).toInt())};
    g_armed.store(armed);  // kept for the life of the process
}

void killPoint(const char *name)
{
    const Armed *armed = g_armed.load();
    if (!armed || armed->point != name)
        return;
    static std::atomic<int> reached{0};
    if (++reached < armed->pass)
        return;
    // Skips destructors and exit handlers, so nothing is cleaned up.
    std::_Exit(9);
}

}  // namespace os
