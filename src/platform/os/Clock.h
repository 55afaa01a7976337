#pragma once
// The program's notion of "now". Tests set it to a fixed moment.

#include <QDate>
#include <QDateTime>

namespace os {

class Clock {
public:
    static QDateTime now();
    static QDate today();
    // Fixes the clock at the given moment; an invalid moment lets it run again.
    static void set(const QDateTime &moment);
    static void reset();
};

}  // namespace os
