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

// Whether this run is in the quick mode; set by options().
inline bool &quickRun()
{
    static bool quick = false;
    return quick;
}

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
    quickRun() = o.quick;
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

// One run of `work` in milliseconds; `prepare` runs before it, untimed.
inline double timedMs(const std::function<void()> &prepare, const std::function<void()> &work)
{
    if (prepare)
        prepare();
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Two jobs timed in turns, run by run, so that load from elsewhere on the machine
// falls on both alike; the ratio is the median of the runs' own ratios.
struct Paired {
    double a = 0, b = 0, ratio = 0;
};

// `prepareA` and `prepareB` run before their job, untimed.
inline Paired pairedMedianMs(int runs, const std::function<void()> &a, const std::function<void()> &b,
                             const std::function<void()> &prepareA = {}, const std::function<void()> &prepareB = {})
{
    std::vector<double> ta, tb, r;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(timedMs(prepareA, a));
        tb.push_back(timedMs(prepareB, b));
        r.push_back(tb.back() > 0 ? ta.back() / tb.back() : 0.0);
    }
    return {median(ta), median(tb), median(r)};
}

// A figure without a target of its own (a baseline, a part of a whole).
inline void report(const char *what, double ms)
{
    std::printf("%-58s %9.1f ms\n", what, ms);
    std::fflush(stdout);
}

// The verdict on a target: "met" or "not met"; in the quick mode the figures of a
// tiny school run once mean nothing, and the verdict says so.
inline const char *verdict(bool met)
{
    if (quickRun())
        return "quick mode, the figures mean nothing";
    return met ? "met" : "not met";
}

// A time against its target (less than `limitMs`), with the verdict; true when met.
inline bool target(const char *what, double ms, double limitMs)
{
    const bool met = ms < limitMs;
    std::printf("%-58s %9.1f ms   target < %g ms: %s\n", what, ms, limitMs, verdict(met));
    std::fflush(stdout);
    return met;
}

// A ratio against its target (at most `limit` times), with the verdict; true when met.
inline bool ratio(const char *what, double value, double limit)
{
    const bool met = value <= limit;
    std::printf("%-58s %9.2f x    target <= %gx: %s\n", what, value, limit, verdict(met));
    std::fflush(stdout);
    return met;
}

// Any other figure against its upper limit, e.g. memory in MB; true when met.
inline bool limit(const char *what, double value, const char *unit, double limitValue)
{
    const bool met = value < limitValue;
    std::printf("%-58s %9.1f %-4s target < %g %s: %s\n", what, value, unit, limitValue, unit, verdict(met));
    std::fflush(stdout);
    return met;
}

inline void compareHeader()
{
    std::printf("\n%-50s %12s %12s %7s\n", "", "two half-yrs", "ten years", "ratio");
}

// One line of a comparison of the two school sizes. With targets, both times must stay
// under `limitMs` (0: no time target) and the ten-year school within `ratioLimit` times
// the present one (0: no ratio target); the verdict follows.
inline bool compare(const char *what, double present, double tenYears, double limitMs = 0, double ratioLimit = 0)
{
    const double r = present > 0 ? tenYears / present : 0.0;
    std::printf("%-50s %9.1f ms %9.1f ms %6.1fx", what, present, tenYears, r);
    bool met = true;
    if (limitMs > 0 || ratioLimit > 0) {
        std::printf("   target");
        if (limitMs > 0) {
            std::printf(" < %g ms", limitMs);
            met = present < limitMs && tenYears < limitMs;
        }
        if (ratioLimit > 0) {
            std::printf("%s ratio <= %g", limitMs > 0 ? "," : "", ratioLimit);
            met = met && r <= ratioLimit;
        }
        std::printf(": %s", verdict(met));
    }
    std::printf("\n");
    std::fflush(stdout);
    return met;
}

}  // namespace bench
