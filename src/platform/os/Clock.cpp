/*
 * Answers the current moment from one process-wide override while that is valid, and from the
 * system clock otherwise.
 */
#include "platform/os/Clock.h"

namespace os {

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

QDate Clock::today()
{
    return now().date();
}

void Clock::set(const QDateTime &moment)
{
    g_fixed = moment;
}

void Clock::reset()
{
    g_fixed = QDateTime();
}

}  // namespace os
