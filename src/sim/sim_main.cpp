// brimvale-sim: runs a level's world simulation without a window and prints its state as
// JSON. Level designers check that a level can be won; tests replay inputs.
//
//     brimvale-sim [--root DIR] NAME [--steps N] [--input FILE] [--until-goal] [--cells]
//                  [--random-keys SEED [--no-chord]] [--check-invariants] [--peak]
//
// --random-keys and --check-invariants make the long soak runs of scripts/soak; --no-chord
// keeps the random keys off the skip-level chord, and --peak adds the highest lit share
// of the run, which scripts/playtest reports.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "entities/entity.h"
#include "level/level.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "world/keys_file.h"
#include "world/recording.h"
#include "world/state_json.h"
#include "world/step.h"

namespace {

constexpr int kStatusNoMap = 1;
constexpr int kStatusBadInput = 2;
constexpr int kStatusBrokenInvariant = 3;
constexpr int kStatusNoOutput = 4;

const char* const kUsage =
    "usage: brimvale-sim [--root DIR] NAME [--steps N] [--input FILE] [--until-goal] "
    "[--cells]\n"
    "                    [--random-keys SEED [--no-chord]] [--check-invariants] [--peak]\n"
    "Every argument after \"--\" is the name, as in: brimvale-sim --steps 10 -- -rf\n";

struct Options {
    std::string root;
    std::string name;
    long long steps = -1;  // -1: not given
    std::string inputPath;
    bool untilGoal = false;
    bool cells = false;
    bool randomKeys = false;
    long long seed = 0;
    bool noChord = false;
    bool checkInvariants = false;
    bool peak = false;
};

void error(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

// The game prints its diagnostics on standard output; here they would spoil the JSON.
void toStandardError(const std::string& text) {
    error(text);
}

// Held keys that change at random moments, the same for the same seed on every machine
// (the generator is fully defined by the standard, and it is not the game's own sequence).
class RandomKeys {
  public:
    RandomKeys(long long seed, bool chord)
        : rng_(static_cast<std::uint32_t>(seed)), chord_(chord) {}

    // The keys for the next entity step.
    const std::set<int>& next() {
        if (left_ == 0) {
            left_ = 1 + rng_() % 200;
            held_.clear();
            for (int k : {key::Left, key::Right, key::Up, key::Down}) {
                if (rng_() % 3 == 0) {
                    held_.insert(k);
                }
            }
            for (int k : {key::LeftCtrl, key::LeftAlt}) {
                if (rng_() % 4 == 0) {
                    held_.insert(k);
                }
            }
            // Now and then the skip-level chord, and 99 bombs. Drawn also without the chord,
            // so a seed walks the same way either way until the first chord.
            if (rng_() % 32 == 0 && chord_) {
                held_.insert(key::F3);
                held_.insert(key::F10);
            }
        }
        left_ -= 1;
        return held_;
    }

  private:
    std::mt19937 rng_;
    bool chord_;
    unsigned left_ = 0;
    std::set<int> held_;
};

// Returns 0 when the options are usable, otherwise the exit status.
int parseOptions(int argc, char** argv, Options& o) {
    auto usage = [](const std::string& why) {
        error("brimvale-sim: " + why);
        std::fputs(kUsage, stderr);
        return kStatusBadInput;
    };
    bool haveName = false;
    bool options = true;  // until "--": what follows it is only names
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (!options || arg.size() < 2 || arg[0] != '-') {
            if (haveName) {
                return usage("more than one level name");
            }
            o.name = arg;
            haveName = true;
            continue;
        }
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (arg == "--root") {
            if (!value(o.root))
                return usage("--root needs a directory");
        } else if (arg == "--steps") {
            std::string text;
            if (!value(text) || !keysfile::parseCount(text, o.steps)) {
                return usage("--steps needs a whole number of steps");
            }
        } else if (arg == "--input") {
            if (!value(o.inputPath))
                return usage("--input needs a file");
        } else if (arg == "--until-goal") {
            o.untilGoal = true;
        } else if (arg == "--cells") {
            o.cells = true;
        } else if (arg == "--random-keys") {
            std::string text;
            if (!value(text) || !keysfile::parseCount(text, o.seed)) {
                return usage("--random-keys needs a whole number as its seed");
            }
            o.randomKeys = true;
        } else if (arg == "--no-chord") {
            o.noChord = true;
        } else if (arg == "--check-invariants") {
            o.checkInvariants = true;
        } else if (arg == "--peak") {
            o.peak = true;
        } else {
            return usage("unknown option " + arg);
        }
    }
    if (!haveName) {
        return usage("no level name");
    }
    if (o.randomKeys && !o.inputPath.empty()) {
        return usage("--random-keys and --input both choose the keys");
    }
    if (o.noChord && !o.randomKeys) {
        return usage("--no-chord goes with --random-keys");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    files::openStandardStreams();
    files::ignoreBrokenPipe();
    Options options;
    if (const int status = parseOptions(argc, argv, options)) {
        return status;
    }
    // The input file is named relative to where we were started, not to the data root.
    keysfile::Script script;
    if (!options.inputPath.empty()) {
        std::string why;
        if (!keysfile::read(options.inputPath, script, why)) {
            error(why);
            return kStatusBadInput;
        }
    }
    const long long steps =
        options.steps >= 0 ? options.steps : (options.inputPath.empty() ? 0 : script.total);
    // A recording goes on from the tick count its level began at.
    if (std::string why; !keysfile::ticksFit(script.startTick, steps, options.inputPath, why)) {
        error(why);
        return kStatusBadInput;
    }

    // No window: texture calls are only counted, and the keys are the script's.
    static platform::ScriptedBackend backend;
    platform::setBackend(&backend);
    platform::setMessageSink(toStandardError);
    Level level;

    if (!options.root.empty() && chdir(options.root.c_str()) != 0) {
        error("brimvale-sim: cannot use \"" + options.root + "\" as the data root");
        return kStatusNoMap;
    }
    if (!level.load(options.name)) {
        return kStatusNoMap;
    }

    // With --check-invariants the first broken rule stops the run, after whichever step broke it.
    class Checks : public world::StepObserver {
      public:
        Checks(const Level& lvl, bool enabled)
            : level(lvl),
              maxEntities(lvl.entities.size()),
              peakLitShare(lvl.litShare),
              enabled_(enabled) {}
        bool check(long long at, const char* phase) {
            maxEntities = std::max(maxEntities, level.entities.size());
            if (enabled_) {
                const std::string what = level.brokenInvariant();
                if (!what.empty()) {
                    broken = "after the " + std::string(phase) + " of step " + std::to_string(at) +
                             ": " + what;
                }
            }
            return broken.empty();
        }
        bool after(world::Step which, const world::StepContext&) override {
            if (which == world::Step::Lighting) {
                peakLitShare = std::max(peakLitShare, level.litShare);
            }
            return check(step, which == world::Step::Entities ? "entity step" : "lighting step");
        }
        const Level& level;
        long long step = 0;
        std::size_t maxEntities;
        float peakLitShare;
        std::string broken;

      private:
        bool enabled_;
    };
    Checks checks(level, options.checkInvariants);
    checks.check(0, "loading");

    world::FixedSteps world(level, world::kDecimalClockStep);
    world::Replay input(level, script, world::kDecimalClockStep);
    input.start(&checks);
    RandomKeys randomKeys(options.seed, !options.noChord);
    long long stepsRun = 0;
    for (long long i = 1; i <= steps && checks.broken.empty(); ++i) {
        checks.step = i;
        const bool lit =
            options.randomKeys ? world.step(randomKeys.next(), &checks) : input.step(&checks);
        stepsRun = i;
        if (lit && options.untilGoal && level.goalReached && checks.broken.empty()) {
            break;
        }
    }
    const std::string& broken = checks.broken;

    world::JsonOptions shown;
    shown.cells = options.cells;
    shown.peak = options.peak;
    shown.peakLitShare = checks.peakLitShare;
    shown.maxEntities = options.checkInvariants;
    shown.maxEntitiesSeen = checks.maxEntities;
    const std::string json = world::stateJson(level, options.name, stepsRun, shown);
    // A full disk shows only when the buffer goes out; the JSON is the result, so a run that
    // cannot deliver it has failed.
    std::fwrite(json.data(), 1, json.size(), stdout);
    errno = 0;
    const bool written =
        std::fflush(stdout) == 0 && !std::ferror(stdout) && std::fclose(stdout) == 0;
    const int writeErrno = errno;
    level.clear();
    if (!broken.empty()) {
        error("brimvale-sim: " + broken);
    }
    if (!written) {
        error(std::string("brimvale-sim: cannot write the output") +
              (writeErrno != 0 ? std::string(": ") + std::strerror(writeErrno) : ""));
        return kStatusNoOutput;
    }
    if (!broken.empty()) {
        return kStatusBrokenInvariant;
    }
    return 0;
}
