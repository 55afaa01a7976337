#pragma once
// Timing helpers and the run options shared by the benchmarks.

#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// The quick mode (argument "--quick" or the environment KV_BENCH_QUICK=1) runs one
// round on a small school: CI uses it to see that every benchmark runs and ends
// by itself; its figures mean nothing. Other arguments stay in `args`.
struct Options {
    bool quick = false;
    QStringList args;
    // The number of runs: the first argument, else `full`; 1 in the quick mode.
    int runs(int full) const { return quick ? 1 : std::max(1, args.isEmpty() ? full : args.first().toInt()); }
};

inline Options options(int argc, char *argv[])
{
    Options o;
    o.quick = qgetenv("KV_BENCH_QUICK") == "1";
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--quick"))
            o.quick = true;
        else
            o.args << arg;
    }
    return o;
}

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

// Two jobs timed in turns, run by run, so that load from elsewhere on the machine
// falls on both alike; the ratio is the median of the runs' own ratios.
struct Paired {
    double a = 0, b = 0, ratio = 0;
};

inline Paired pairedMedianMs(int runs, const std::function<void()> &a, const std::function<void()> &b)
{
    std::vector<double> ta, tb, r;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        a();
        ta.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        b();
        tb.push_back(t.nsecsElapsed() / 1e6);
        r.push_back(tb.back() > 0 ? ta.back() / tb.back() : 0.0);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(ta), median(tb), median(r)};
}

inline void report(const char *what, double ms, const char *target = "")
{
    std::printf("%-58s %9.1f ms %s\n", what, ms, target);
    std::fflush(stdout);
}

// One line of a comparison of the two school sizes.
inline void compare(const char *what, double present, double tenYears, const char *target = "")
{
    std::printf("%-50s %9.1f ms %9.1f ms %6.1fx %s\n", what, present, tenYears, present > 0 ? tenYears / present : 0.0, target);
    std::fflush(stdout);
}

inline void compareHeader()
{
    std::printf("\n%-50s %12s %12s %7s\n", "", "two half-yrs", "ten years", "ratio");
}

}  // namespace bench
