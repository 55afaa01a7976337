#pragma once
// Damaged variants of a valid file for the readers' robustness tests, the same
// on every run: cut off, bytes changed, structural tokens of the format put in,
// slices repeated or dropped, numbers replaced by extreme values and non-numbers.
// A watchdog ends the test with the case's name when one run takes too long, so
// a reader that hangs fails plainly instead of stalling the test run.

#include <QByteArray>
#include <QByteArrayList>
#include <QRandomGenerator>
#include <QString>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace kvtest {

class Mutator {
public:
    // tokens: structural pieces of the format (tags, control words, separators).
    Mutator(QByteArray seed, QByteArrayList tokens, quint32 fixedSeed = 37)
        : m_seed(std::move(seed)), m_tokens(std::move(tokens)), m_random(fixedSeed)
    {
    }

    // Numbers that broke readers before: not finite, at the edges of int, absurd.
    static QByteArrayList extremeNumbers()
    {
        return {"nan", "NaN", "inf", "-inf", "-2147483648", "2147483647", "4294967296", "99999999999",
                "1e308", "-1e308", "1e-308", "0", "-1", "-0"};
    }

    QByteArray next()
    {
        QByteArray data = m_seed;
        const int steps = 1 + int(m_random.bounded(3));
        for (int i = 0; i < steps; ++i)
            mutate(data);
        return data;
    }

private:
    int at(const QByteArray &data) { return data.isEmpty() ? 0 : int(m_random.bounded(int(data.size()))); }

    void mutate(QByteArray &data)
    {
        switch (m_random.bounded(7)) {
        case 0: // cut off
            data.truncate(at(data));
            break;
        case 1: // a few bytes changed
            for (int n = 1 + int(m_random.bounded(4)); n > 0 && !data.isEmpty(); --n)
                data[at(data)] = char(m_random.bounded(256));
            break;
        case 2: // a structural token put in
            if (!m_tokens.isEmpty())
                data.insert(at(data), m_tokens.at(int(m_random.bounded(int(m_tokens.size())))));
            break;
        case 3: // a slice repeated
            if (!data.isEmpty()) {
                const int from = at(data);
                const QByteArray slice = data.mid(from, 1 + int(m_random.bounded(200)));
                data.insert(from, slice.repeated(1 + int(m_random.bounded(8))));
            }
            break;
        case 4: // a slice dropped
            if (!data.isEmpty())
                data.remove(at(data), 1 + int(m_random.bounded(64)));
            break;
        default: // a number replaced (twice as likely: numbers are what hung before)
            replaceNumber(data);
            break;
        }
    }

    void replaceNumber(QByteArray &data)
    {
        QList<QPair<int, int>> numbers; // start, length
        for (int i = 0; i < data.size();) {
            if (QChar::isDigit(uchar(data.at(i)))) {
                int start = i;
                if (start > 0 && data.at(start - 1) == '-')
                    --start;
                while (i < data.size() && (QChar::isDigit(uchar(data.at(i))) || data.at(i) == '.'))
                    ++i;
                numbers.append({start, i - start});
            } else {
                ++i;
            }
        }
        if (numbers.isEmpty())
            return;
        const auto [start, length] = numbers.at(int(m_random.bounded(int(numbers.size()))));
        const QByteArrayList extreme = extremeNumbers();
        data.replace(start, length, extreme.at(int(m_random.bounded(int(extreme.size())))));
    }

    QByteArray m_seed;
    QByteArrayList m_tokens;
    QRandomGenerator m_random;
};

// Ends the process with the running case's name when a run outlasts the limit.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Starts the clock for one run.
    void arm(const QString &label)
    {
        std::lock_guard lock(m_mutex);
        m_label = label.toStdString();
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_armed = true;
        m_wake.notify_all();
    }
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_armed) {
                m_wake.wait(lock);
                continue;
            }
            const auto deadline = m_deadline;
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_armed && !m_stop &&
                m_deadline == deadline) {
                std::fprintf(stderr, "FAIL: %s did not end within %lld s\n", m_label.c_str(),
                             static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_label;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the members above exist
};

}  // namespace kvtest
