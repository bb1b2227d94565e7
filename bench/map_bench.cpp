// The map checker against the game's own load of the same picture: a 4096 x 4096 map of open
// floor with the player in the middle, and the 4096 x 4096 stress map of walls, breakable
// segments, void pools and lights. The pictures are written to a scratch directory first.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "entities/entity.h"
#include "entities/player.h"
#include "level/level.h"
#include "level/stress_map.h"
#include "map_format.h"

namespace {

using content::CellKind;

constexpr int kSide = 4096;

Level level;

content::MapSource openSource() {
    content::MapSource source;
    source.title = "Open";
    source.goal = 100;
    source.bombs = 100;
    source.lights = 100;
    source.width = source.height = kSide;
    source.cells.assign(static_cast<std::size_t>(kSide) * kSide, CellKind::Floor);
    source.objects.push_back({kSide / 2, kSide / 2, content::kGreenPlayer});
    return source;
}

// The stress map as a designer would have written it.
content::MapSource stressSource() {
    StressMapOptions options;
    options.size = kSide;
    options.lights = 1000;
    options.player = true;
    buildStressMap(level, options);
    content::MapSource source;
    source.title = "Stress";
    source.goal = 100;
    source.bombs = 10;
    source.lights = 5;
    source.width = level.width;
    source.height = level.height;
    for (const Cell& c : level.cells) {
        source.cells.push_back(c.noFloor     ? CellKind::Void
                               : !c.wall     ? CellKind::Floor
                               : c.breakable ? CellKind::Breakable
                                             : CellKind::Stone);
    }
    for (const Entity* e : level.entities) {
        const int green =
            e == level.player ? content::kGreenPlayer : content::greenForStrength(e->light);
        source.objects.push_back({static_cast<int>(e->x), static_cast<int>(e->y), green});
    }
    level.clear();
    return source;
}

void load(benchmark::State& state, std::string name) {
    for (auto _ : state) {
        if (!level.load(name)) {
            state.SkipWithError(("cannot load " + name).c_str());
            return;
        }
    }
    level.clear();
}

void check(benchmark::State& state, std::string name) {
    const std::string path = "lvls/" + name + ".tga";
    for (auto _ : state) {
        content::CheckReport report;
        if (!content::checkFile(path, false, report)) {
            state.SkipWithError(("cannot read " + path).c_str());
            return;
        }
        benchmark::DoNotOptimize(report);
    }
}

// `brimvale-map check` against the game's load of each map: the designer's check should
// cost about what starting the level does.
void registerMapChecks(std::vector<bench::Ratio>& ratios) {
    for (const char* name : {"open4096", "stress4096"}) {
        const std::string base = std::string("map/") + name;
        benchmark::RegisterBenchmark((base + "/load").c_str(), load, name)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/check").c_str(), check, name)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        ratios.push_back(
            {std::string(name) + " check / load", base + "/check", base + "/load", 0.0, 2.0});
    }
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    char scratch[] = "/tmp/brimvale-map-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) {
        std::fprintf(stderr, "cannot make a scratch directory\n");
        return 1;
    }
    fs::create_directory("lvls");
    const std::pair<const char*, content::MapSource> maps[] = {{"open4096", openSource()},
                                                               {"stress4096", stressSource()}};
    for (const auto& [name, source] : maps) {
        const std::string path = std::string("lvls/") + name + ".tga";
        if (!content::writeFile(path, content::encodeTga(content::compile(source)))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::vector<bench::Ratio> ratios;
    registerMapChecks(ratios);
    const int status = bench::runAndSummarise(argc, argv, ratios);
    std::error_code error;
    fs::remove_all(scratch, error);
    return status;
}
