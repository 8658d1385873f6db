#pragma once
// Timings of repeated, interleaved rounds: min and median of each measured
// thing and their ratios to a reference.
#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk::bench {

class TTimings {
public:
    // Runs work once and records its time (nanoseconds) under name.
    qint64 Time(const std::string &name, const std::function<void()> &work)
    {
        QElapsedTimer t;
        t.start();
        work();
        const qint64 ns = t.nsecsElapsed();
        m_samples[name].push_back(ns);
        return ns;
    }
    void Add(const std::string &name, qint64 ns) { m_samples[name].push_back(ns); }
    bool Has(const std::string &name) const { return m_samples.count(name) > 0; }
    // The same, with the processor time it took kept beside it under
    // "<name> cpu": on a machine shared with other work the wall time
    // wanders with the load while the processor time hardly does.
    qint64 TimeWithCpu(const std::string &name, const std::function<void()> &work)
    {
        const qint64 cpu = CpuNs();
        const qint64 ns = Time(name, work);
        Add(name + " cpu", CpuNs() - cpu);
        return ns;
    }
    static qint64 CpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    double Min(const std::string &name) const
    {
        const auto &v = m_samples.at(name);
        return double(*std::min_element(v.begin(), v.end()));
    }
    double Median(const std::string &name) const
    {
        std::vector<qint64> v = m_samples.at(name);
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
    }

    // One line: min and median in ms (or per item in µs when items > 1).
    void Print(const std::string &name, long items = 1) const
    {
        if (items > 1)
            std::printf("  %-40s min %10.3f us  median %10.3f us  (per item, %zu rounds)\n", name.c_str(),
                        Min(name) / 1e3 / double(items), Median(name) / 1e3 / double(items), m_samples.at(name).size());
        else
            std::printf("  %-40s min %10.2f ms  median %10.2f ms  (%zu rounds)\n", name.c_str(), Min(name) / 1e6,
                        Median(name) / 1e6, m_samples.at(name).size());
    }
    // The ratio of name to reference, min to min and median to median,
    // against a goal (0: none).
    void Ratio(const std::string &name, const std::string &reference, double goal = 0) const
    {
        const double rMin = Min(name) / Min(reference), rMed = Median(name) / Median(reference);
        std::printf("  %-40s %.2fx min, %.2fx median", (name + " / " + reference).c_str(), rMin, rMed);
        if (goal > 0)
            std::printf("  (goal %.1fx: %s)", goal, rMed <= goal ? "met" : "MISSED");
        std::printf("\n");
    }

private:
    std::map<std::string, std::vector<qint64>> m_samples;
};

// One run of work in nanoseconds.
inline qint64 Timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed();
}

// Min and median in ms of a set of runs in nanoseconds.
struct Stats {
    double min, median;
};
inline Stats Summary(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return {ns.front() / 1e6, ns[ns.size() / 2] / 1e6};
}

// "[repeats] [competitors] [--typed]", 3 and 20000 by default.
struct TSizeArgs {
    int Repeats = 3;
    int Competitors = 20000;
    bool Typed = false;
};
inline TSizeArgs SizeArgs(int argc, char **argv)
{
    TSizeArgs a;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--typed")
            a.Typed = true;
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    if (numbers.size() > 0)
        a.Repeats = std::max(1, numbers[0]);
    if (numbers.size() > 1)
        a.Competitors = std::max(1, numbers[1]);
    return a;
}

inline int Rounds(int argc, char **argv, int fallback = 7)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--rounds")
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

} // namespace vesk::bench
