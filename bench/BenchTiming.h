#pragma once
// Timing helpers, the run options and the printing of figures, goals and verdicts
// shared by the benchmarks.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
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

// How two jobs take their turns.
struct Turns {
    int runs = 1;
    // Untimed turns of both before the timed ones, so that neither side is timed
    // while it is the first to read the file, prepare its statements or fill its caches.
    int warmUps = 0;
    // Every other run has `b` first: otherwise one side always runs right after the
    // other and inherits the caches it left, or the load that started meanwhile.
    bool alternate = false;
    // A turn of a short job sums this many runs of each, run by run: a turn lasts
    // long enough not to hang on one interruption, and load that starts or stops
    // within it falls on both jobs alike. The times are per run.
    int steps = 1;
};

// `prepareA` and `prepareB` run before their job, untimed.
inline Paired pairedMedianMs(const Turns &turns, const std::function<void()> &a, const std::function<void()> &b,
                             const std::function<void()> &prepareA = {}, const std::function<void()> &prepareB = {})
{
    const int steps = std::max(1, turns.steps);
    int run = 0;
    const auto turn = [&](double &sumA, double &sumB) {
        sumA = sumB = 0;
        for (int i = 0; i < steps; ++i) {
            if (turns.alternate && run++ % 2 == 1) {
                sumB += timedMs(prepareB, b);
                sumA += timedMs(prepareA, a);
            } else {
                sumA += timedMs(prepareA, a);
                sumB += timedMs(prepareB, b);
            }
        }
    };
    double sumA = 0, sumB = 0;
    for (int i = 0; i < turns.warmUps; ++i)
        turn(sumA, sumB);
    std::vector<double> ta, tb, r;
    for (int i = 0; i < turns.runs; ++i) {
        turn(sumA, sumB);
        ta.push_back(sumA / steps);
        tb.push_back(sumB / steps);
        r.push_back(sumB > 0 ? sumA / sumB : 0.0);
    }
    return {median(ta), median(tb), median(r)};
}

inline Paired pairedMedianMs(int runs, const std::function<void()> &a, const std::function<void()> &b,
                             const std::function<void()> &prepareA = {}, const std::function<void()> &prepareB = {})
{
    return pairedMedianMs(Turns{runs}, a, b, prepareA, prepareB);
}

// The resident set of this process in MB (0 where /proc is missing).
inline double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Every figure is one line: its name, the figure, the goal and the verdict.
inline void line(const char *what, const char *figure, const char *goal = "", const char *verdict = "")
{
    if (*goal)
        std::printf("%-76s %10s   %-21s %s\n", what, figure, goal, verdict);
    else
        std::printf("%-76s %10s\n", what, figure);
    std::fflush(stdout);
}

inline QByteArray fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

// The goals missed so far in this run; the full mode's exit code follows them.
inline int &missedGoals()
{
    static int missed = 0;
    return missed;
}

// The verdict on a goal: "met" or "not met"; in the quick mode the figures of a
// tiny school run once mean nothing, and the verdict says so.
inline const char *verdict(bool met)
{
    if (quickRun())
        return "quick mode, the figures mean nothing";
    return met ? "met" : "not met";
}

// One figure against its goal; counts a miss and returns whether the goal is met.
inline bool judged(const char *what, const QByteArray &figure, const QByteArray &goal, bool met)
{
    if (!met)
        ++missedGoals();
    line(what, figure.constData(), ("goal " + goal).constData(), verdict(met));
    return met;
}

// A figure without a goal of its own (a baseline, a part of a whole).
inline void report(const char *what, double ms)
{
    line(what, (fixed(ms, 1) + " ms").constData());
}

// A time against its goal (less than `limitMs`).
inline bool target(const char *what, double ms, double limitMs)
{
    return judged(what, fixed(ms, 1) + " ms", "< " + QByteArray::number(limitMs) + " ms", ms < limitMs);
}

// A ratio against its goal (at most `limit` times).
inline bool ratio(const char *what, double value, double limit)
{
    return judged(what, fixed(value, 2) + " x", "<= " + QByteArray::number(limit) + "x", value <= limit);
}

// A ratio that must reach its goal (at least `limit` times, e.g. how much faster).
inline bool ratioAtLeast(const char *what, double value, double limit)
{
    return judged(what, fixed(value, 2) + " x", ">= " + QByteArray::number(limit) + "x", value >= limit);
}

// Any other figure against its upper limit, e.g. memory in MB.
inline bool limit(const char *what, double value, const char *unit, double limitValue)
{
    return judged(what, fixed(value, 1) + ' ' + unit, "< " + QByteArray::number(limitValue) + ' ' + unit,
                  value < limitValue);
}

// A time against a figure for orientation only: printed with its verdict, never a missed goal.
inline bool orientation(const char *what, double ms, double limitMs)
{
    const bool met = ms < limitMs;
    line(what, (fixed(ms, 1) + " ms").constData(), ("orientation < " + QByteArray::number(limitMs) + " ms").constData(),
         verdict(met));
    return met;
}

// A figure of both school sizes: one line each and one for the ratio ten years / two
// half-years. Both times must stay under `limitMs` (0: no time goal) and the ten-year
// school within `ratioLimit` times the present one (0: no ratio goal); `turnsRatio`,
// where given, is that ratio as the turns measured it.
inline bool compare(const char *what, double present, double tenYears, double limitMs = 0, double ratioLimit = 0,
                    std::optional<double> turnsRatio = std::nullopt)
{
    const QByteArray name(what);
    const QByteArray p = name + ", two half-years", t = name + ", ten years", r = name + ", ten years / two half-years";
    bool met = true;
    if (limitMs > 0) {
        met = target(p.constData(), present, limitMs) && met;
        met = target(t.constData(), tenYears, limitMs) && met;
    } else {
        report(p.constData(), present);
        report(t.constData(), tenYears);
    }
    const double value = turnsRatio ? *turnsRatio : present > 0 ? tenYears / present : 0.0;
    if (ratioLimit > 0)
        met = ratio(r.constData(), value, ratioLimit) && met;
    else
        line(r.constData(), (fixed(value, 2) + " x").constData());
    return met;
}

// The same for both sizes timed in turns (a: ten years, b: two half-years); the
// ratio is the median of the turns' own ratios.
inline bool compare(const char *what, const Paired &tenYearsAndPresent, double limitMs = 0, double ratioLimit = 0)
{
    return compare(what, tenYearsAndPresent.b, tenYearsAndPresent.a, limitMs, ratioLimit, tenYearsAndPresent.ratio);
}

// The exit code of a benchmark: 1 when it failed (`ok` false), 2 when the full mode
// missed a goal, else 0. The quick mode only shows that the benchmark runs.
inline int exitCode(bool ok)
{
    if (!ok)
        return 1;
    if (!quickRun() && missedGoals() > 0) {
        std::printf("%d goal(s) not met\n", missedGoals());
        return 2;
    }
    return 0;
}

}  // namespace bench
