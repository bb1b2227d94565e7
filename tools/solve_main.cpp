// brimvale-solve: plays levels with the project's solver and prints one line of JSON per
// level: whether greedy play wins, the best lit share found, the winning ideas and how much
// room each leaves, and the search effort.
//
//     brimvale-solve [--root DIR] [--keys DIR] NAME...
//
// With --keys, the best plan and greedy play's are written as DIR/NAME.best.keys and
// DIR/NAME.greedy.keys, which brimvale-sim replays to the same result.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "solver.h"

namespace {

void toStandardError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool writeText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    files::openStandardStreams();
    files::ignoreBrokenPipe();
    std::string root;
    std::string keysDir;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--root" || arg == "--keys") && i + 1 < argc) {
            (arg == "--root" ? root : keysDir) = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            names.push_back(arg);
        } else {
            std::fputs("usage: brimvale-solve [--root DIR] [--keys DIR] NAME...\n", stderr);
            return 2;
        }
    }
    if (names.empty()) {
        std::fputs("usage: brimvale-solve [--root DIR] [--keys DIR] NAME...\n", stderr);
        return 2;
    }
    // Keys files are named relative to where we were started.
    if (!keysDir.empty() && keysDir[0] != '/') {
        char buf[4096];
        if (getcwd(buf, sizeof buf) != nullptr) {
            keysDir = std::string(buf) + "/" + keysDir;
        }
    }
    static platform::ScriptedBackend backend;
    platform::setBackend(&backend);
    platform::setMessageSink(toStandardError);
    if (!root.empty() && chdir(root.c_str()) != 0) {
        std::fprintf(stderr, "brimvale-solve: cannot use \"%s\" as the data root\n", root.c_str());
        return 1;
    }
    int status = 0;
    for (const std::string& name : names) {
        solver::Report report;
        if (!solver::solve(name, report)) {
            status = 1;
            continue;
        }
        const std::string json = solver::reportJson(report);
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fflush(stdout);
        if (!keysDir.empty() && (!writeText(keysDir + "/" + name + ".best.keys",
                                            keysfile::write(report.bestPlayed.script)) ||
                                 !writeText(keysDir + "/" + name + ".greedy.keys",
                                            keysfile::write(report.greedy.script)))) {
            std::fprintf(stderr, "brimvale-solve: cannot write the keys of %s\n", name.c_str());
            status = 1;
        }
    }
    return status;
}
