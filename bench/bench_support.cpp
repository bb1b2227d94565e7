#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace bench {

namespace {

// The name without what real or manual timing and fixed iterations or repetitions add.
std::string baseName(const std::string& name) {
    std::string base;
    std::size_t from = 0;
    while (from <= name.size()) {
        std::size_t to = name.find('/', from);
        to = to == std::string::npos ? name.size() : to;
        const std::string part = name.substr(from, to - from);
        if (part != "real_time" && part != "manual_time" && part.rfind("iterations:", 0) != 0 &&
            part.rfind("repeats:", 0) != 0) {
            base += (base.empty() ? "" : "/") + part;
        }
        from = to + 1;
    }
    return base;
}

// The console report as usual, keeping the median (or the only run) of every benchmark.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) {
                continue;
            }
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (median || single) {
                // The adjusted time is in the run's own unit, so dividing by units per second
                // brings all benchmarks to one scale: 2500 ns / 1e9 = 2.5e-6 s.
                const double seconds =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                const std::string name = baseName(r.run_name.str());
                // The map sorts by name; this list keeps the order of first report and holds a
                // name once even if it is reported again.
                if (medians.count(name) == 0) {
                    order.push_back(name);
                }
                medians[name] = seconds;
            }
        }
    }

    std::map<std::string, double> medians;
    std::vector<std::string> order;
};

std::string formatTime(double seconds) {
    char text[32];
    if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%10.3f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%10.2f us", seconds * 1e6);
    }
    return text;
}

}  // namespace

int runAndSummarise(int argc, char** argv, const std::vector<Ratio>& ratios) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) {
        repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    }
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions);
        args.push_back(aggregatesOnly);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (reporter.order.empty()) {
        return 0;
    }
    std::printf("\nMedian real time per iteration\n");
    for (const std::string& name : reporter.order) {
        std::printf("  %-60s %s\n", name.c_str(), formatTime(reporter.medians[name]).c_str());
    }
    bool header = false;
    for (const Ratio& r : ratios) {
        const auto num = reporter.medians.find(r.numerator);
        const auto den = reporter.medians.find(r.denominator);
        const bool absolute = r.denominator.empty();
        if (num == reporter.medians.end() ||
            (!absolute && (den == reporter.medians.end() || den->second <= 0))) {
            continue;  // filtered out on the command line
        }
        if (!header) {
            std::printf("\nRatios of medians\n");
            header = true;
        }
        printGoal(r.label, absolute ? num->second : num->second / den->second, r.atLeast, r.atMost);
    }
    std::fflush(stdout);
    return 0;
}

void printGoal(const std::string& label, double value, double atLeast, double atMost) {
    std::string verdict;
    char target[48] = "";
    if (atLeast > 0) {
        std::snprintf(target, sizeof target, "(target >= %g)", atLeast);
        verdict = value >= atLeast ? " met" : " not met";
    } else if (atMost > 0) {
        std::snprintf(target, sizeof target, "(target <= %g)", atMost);
        verdict = value <= atMost ? " met" : " not met";
    }
    std::printf("  %-60s %9.2f %s%s\n", label.c_str(), value, target, verdict.c_str());
}

std::vector<std::string> shippedLevels() {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("lvls", error)) {
        if (entry.path().extension() == ".tga") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace bench
