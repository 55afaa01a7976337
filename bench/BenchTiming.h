#pragma once
// Timing helpers shared by the benchmarks.

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// Median of several runs in milliseconds; `prepare` runs before each run, untimed.
inline double medianMs(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void report(const char *what, double ms, const char *target = "")
{
    std::printf("%-58s %9.1f ms %s\n", what, ms, target);
    std::fflush(stdout);
}

}  // namespace bench
