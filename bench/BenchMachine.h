#pragma once
// What a benchmark knows of the machine it runs on, printed as one line beside
// the figures that depend on it, so that figures from two machines (or two runs
// on one machine) can be compared: the processor, the cores this process may use,
// the threads the run painted on, the load, what others took of these cores while
// it ran, and a CPU quota of the control group.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QThread>
#include <cstdio>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

class Machine {
public:
    // Takes the first reading of the usable cores' times; the line covers what
    // happened on them from here on.
    Machine() : start(reading()) {}

    // "machine: ..." for a run that painted on `lanes` threads.
    QByteArray describe(int lanes) const
    {
        const Reading now = reading();
        QByteArray s = "machine: " + cpuModel() + ", " + QByteArray::number(cores().size()) + " of " +
                       QByteArray::number(sysconf(_SC_NPROCESSORS_ONLN)) + " cores usable (" + coreList() +
                       "; Qt ideal threads " + QByteArray::number(QThread::idealThreadCount()) + "), " +
                       QByteArray::number(lanes) + (lanes == 1 ? " lane" : " lanes") + ", load " + loadAverage();
        const double total = now.total - start.total;
        if (total > 0) {
            // Busy time of these cores that was not this process's (nor its children's).
            const double busy = (now.busy - start.busy) - (now.own - start.own);
            s += ", on these cores since the start: others " + QByteArray::number(qMax(0.0, 100 * busy / total), 'f', 0) +
                 "%, steal " + QByteArray::number(100 * (now.steal - start.steal) / total, 'f', 1) + '%';
        }
        return s + ", " + quota();
    }

    void print(int lanes) const
    {
        std::printf("  %s\n", describe(lanes).constData());
        std::fflush(stdout);
    }

private:
    // Times in clock ticks of the usable cores, and this process's own CPU time.
    struct Reading {
        double total = 0, busy = 0, steal = 0, own = 0;
    };
    Reading start;

    static QByteArray read(const char *file)
    {
        QFile f(QString::fromLatin1(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QList<int> cores()
    {
        QList<int> out;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int i = 0; i < CPU_SETSIZE; ++i)
                if (CPU_ISSET(i, &set))
                    out << i;
        return out;
    }

    static QByteArray coreList()
    {
        QByteArrayList parts;
        const QList<int> c = cores();
        for (int i = 0; i < c.size();) {
            int j = i;
            while (j + 1 < c.size() && c[j + 1] == c[j] + 1)
                ++j;
            parts << (j == i ? QByteArray::number(c[i])
                             : QByteArray::number(c[i]) + (j == i + 1 ? "," : "-") + QByteArray::number(c[j]));
            i = j + 1;
        }
        return "cores " + parts.join(',');
    }

    // The model name, with family and model, as a virtual machine may name only the maker's line.
    static QByteArray cpuModel()
    {
        QByteArray model, family, number, mhz;
        for (const QByteArray &line : read("/proc/cpuinfo").split('\n')) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = line.left(colon).trimmed(), value = line.mid(colon + 1).simplified();
            if (key == "processor" && !model.isEmpty())
                break; // the first processor is enough
            if (key == "model name")
                model = value;
            else if (key == "cpu family")
                family = value;
            else if (key == "model")
                number = value;
            else if (key == "cpu MHz")
                mhz = QByteArray::number(value.toDouble(), 'f', 0);
        }
        if (model.isEmpty())
            model = "processor unknown";
        if (!family.isEmpty())
            model += " (family " + family + " model " + number + ')';
        return mhz.isEmpty() ? model : model + " at " + mhz + " MHz";
    }

    static QByteArray loadAverage()
    {
        const QByteArrayList f = read("/proc/loadavg").simplified().split(' ');
        return f.size() >= 3 ? f[0] + ' ' + f[1] + ' ' + f[2] : QByteArray("unknown");
    }

    // The control group's CPU quota (cgroup v2, else v1), in cores.
    static QByteArray quota()
    {
        double q = 0, period = 0;
        const QByteArrayList v2 = read("/sys/fs/cgroup/cpu.max").simplified().split(' ');
        if (v2.size() == 2 && v2[0] != "max") {
            q = v2[0].toDouble();
            period = v2[1].toDouble();
        } else if (v2.size() != 2) {
            q = read("/sys/fs/cgroup/cpu/cpu.cfs_quota_us").trimmed().toDouble();
            period = read("/sys/fs/cgroup/cpu/cpu.cfs_period_us").trimmed().toDouble();
        }
        return q > 0 && period > 0 ? "CPU quota " + QByteArray::number(q / period, 'f', 1) + " cores"
                                   : QByteArray("no CPU quota");
    }

    static Reading reading()
    {
        Reading r;
        const QList<int> usable = cores();
        for (const QByteArray &line : read("/proc/stat").split('\n')) {
            if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
                continue;
            const QByteArrayList f = line.simplified().split(' ');
            if (f.size() < 9 || !usable.contains(f[0].mid(3).toInt()))
                continue;
            // user nice system idle iowait irq softirq steal
            double all = 0;
            for (int i = 1; i <= 8; ++i)
                all += f[i].toDouble();
            const double idle = f[4].toDouble() + f[5].toDouble(), steal = f[8].toDouble();
            r.total += all;
            r.busy += all - idle - steal;
            r.steal += steal;
        }
        const long tick = sysconf(_SC_CLK_TCK);
        for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage u{};
            if (getrusage(who, &u) == 0)
                r.own += (u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6) * tick;
        }
        return r;
    }
};

}  // namespace bench
