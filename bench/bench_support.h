#pragma once

#include <string>
#include <vector>

// What the benchmark programs share: the run with repetitions and a closing summary of
// medians and the ratios we hold ourselves to.
namespace bench {

// numerator / denominator of two benchmarks' median real times, or with no denominator the
// numerator's median in seconds. A target of 0 is none.
struct Ratio {
    std::string label;
    std::string numerator;
    std::string denominator;
    double atLeast = 0.0;
    double atMost = 0.0;
};

// Runs the registered benchmarks (five repetitions unless the command line says otherwise),
// then prints every median and the ratios. Returns 0, or 1 for a bad command line.
int runAndSummarise(int argc, char** argv, const std::vector<Ratio>& ratios);

// One summary line: the label, the value and, with a target, whether it is "met" or "not met".
void printGoal(const std::string& label, double value, double atLeast, double atMost);

// The map pictures in "lvls/" of the working directory, by name without ".tga", sorted.
std::vector<std::string> shippedLevels();

}  // namespace bench
