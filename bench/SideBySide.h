#pragma once
// Runs a measured case next to its anchor, a program written to do the same work the plainest
// way, in alternating rounds of one process: a busy machine then slows both alike, and the
// report gives each case's median over the rounds and its ratio to the anchor's median.
//
// Usage: add groups, then return sidebyside::run(argc, argv) from main. Each case is
// registered as "<group>/<case>/round:<n>"; the usual --benchmark_filter selects among them.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace sidebyside {

struct Case {
    std::string name;
    std::function<void(benchmark::State&)> body;
};

struct Group {
    std::string name;
    std::vector<Case> cases;  // the first is the anchor
    int rounds = 5;
    // The figure compared: real time per iteration, or a counter's value when named here.
    std::string counter;
    // Compares the calling thread's CPU time instead of real time: for work done on that thread
    // alone, where a busy machine stretches real time by how often the thread waits for a core.
    bool cpuTime = false;
    // Applied to every registered run (unit, iterations, minimum time, ...).
    std::function<void(benchmark::internal::Benchmark*)> configure;
};

namespace detail {

inline std::vector<Group>& groups() {
    static std::vector<Group> all;
    return all;
}

// Each case's median, by "<group>/<case>", once the runs ended.
inline std::map<std::string, double>& medians() {
    static std::map<std::string, double> all;
    return all;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Prints each run as usual and keeps its figure for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            size_t round = name.find("/round:");
            if (round == std::string::npos) continue;
            std::string key = name.substr(0, round);
            const Group* group = groupOf(key);
            if (!group) continue;
            double figure = group->cpuTime ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            if (!group->counter.empty()) {
                auto it = run.counters.find(group->counter);
                if (it == run.counters.end()) continue;
                figure = it->second.value;
            }
            m_figures[key].push_back(figure);
            m_units[key] = !group->counter.empty() ? group->counter
                           : group->cpuTime        ? benchmark::GetTimeUnitString(run.time_unit) + std::string(" CPU")
                                                   : benchmark::GetTimeUnitString(run.time_unit);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nMedians over the rounds, each beside its anchor (the first case of its group):\n");
        for (const Group& g : groups()) {
            const std::string anchorKey = g.name + "/" + g.cases.front().name;
            const double anchor = median(m_figures[anchorKey]);
            for (const Case& c : g.cases) {
                const std::string key = g.name + "/" + c.name;
                if (m_figures[key].empty()) continue;
                const double m = median(m_figures[key]);
                medians()[key] = m;
                std::printf("  %-52s %12.2f %-10s rounds %2zu", key.c_str(), m, m_units[key].c_str(),
                            m_figures[key].size());
                if (&c != &g.cases.front() && anchor > 0) std::printf("   ratio to anchor %.2f", m / anchor);
                std::printf("\n");
            }
        }
        std::fflush(stdout);
    }

private:
    static const Group* groupOf(const std::string& key) {
        for (const Group& g : groups())
            for (const Case& c : g.cases)
                if (key == g.name + "/" + c.name) return &g;
        return nullptr;
    }

    std::map<std::string, std::vector<double>> m_figures;
    std::map<std::string, std::string> m_units;
};

}  // namespace detail

// The median of "<group>/<case>" after run(); 0 when it did not run.
inline double medianOf(const std::string& key) {
    auto it = detail::medians().find(key);
    return it == detail::medians().end() ? 0 : it->second;
}

inline void add(Group group) {
    detail::groups().push_back(std::move(group));
}

inline int run(int argc, char** argv) {
    for (const Group& g : detail::groups()) {
        for (int r = 0; r < g.rounds; ++r) {
            for (const Case& c : g.cases) {
                std::string name = g.name + "/" + c.name + "/round:" + std::to_string(r);
                auto* b = benchmark::RegisterBenchmark(name.c_str(), c.body);
                if (g.configure) g.configure(b);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    detail::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace sidebyside
