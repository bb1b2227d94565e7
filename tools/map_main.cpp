// brimvale-map: turns level sources into map pictures and tells what the game will make of
// any map picture.
#include <cstdio>
#include <string>
#include <vector>

#include "map_format.h"
#include "platform/files.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: brimvale-map compile [--] SOURCE OUT.tga\n"
                 "       brimvale-map check [--backdrop] [--] MAP.tga\n"
                 "       brimvale-map levels [--] OUT.txt SOURCE...\n"
                 "check exits with 0 when all is well, 1 with warnings, 2 when the file is\n"
                 "unreadable. --backdrop (implied for a file named title.tga) expects no\n"
                 "player start. Every argument after \"--\" is a file name.\n");
    return 2;
}

// Only '/' separates directories. A path without one comes back whole, and one ending in '/' gives
// an empty name.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The level name of a source file: its file name without the extension.
std::string stem(const std::string& path) {
    std::string name = baseName(path);
    // The search runs on the base name, so a dot in a directory is never taken for the extension:
    // "v1.2/cave" gives "cave". Only the last dot counts, so "a.b.txt" gives "a.b", and a leading
    // dot is kept, so ".cave" stays whole.
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// An output that is one of the inputs would destroy the input before it is read whole.
bool overwritesInput(const std::string& outPath, const std::string& inputPath) {
    if (outPath == inputPath || files::sameFile(outPath, inputPath)) {
        std::fprintf(stderr, "cannot write %s: it is the input %s\n", outPath.c_str(),
                     inputPath.c_str());
        return true;
    }
    return false;
}

int compileVerb(const std::string& sourcePath, const std::string& outPath) {
    if (overwritesInput(outPath, sourcePath)) {
        return 1;
    }
    content::MapSource source;
    std::string error;
    if (!content::readSource(sourcePath, source, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const platform::Image image = content::compile(source);
    if (!content::writeFile(outPath, content::encodeTga(image))) {
        std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    // Mistakes the source format cannot rule out, such as floor out of reach.
    bool backdrop = true;
    // One player start makes this a playable level. A source without any, even one with no
    // objects, is checked as a backdrop, so its missing player is expected.
    for (const content::MapObject& o : source.objects) {
        backdrop = backdrop && o.green != content::kGreenPlayer;
    }
    // The picture comes straight from compile and no reader has scaled it, so its own sides stand
    // in for the stored ones.
    const content::CheckReport report =
        content::checkMap(image, image.width, image.height, backdrop);
    // The output is already written here and warnings leave the exit code at 0, unlike in
    // checkVerb.
    for (const std::string& w : report.warnings) {
        std::fprintf(stderr, "%s: warning: %s\n", sourcePath.c_str(), w.c_str());
    }
    return 0;
}

int checkVerb(const std::string& path, bool backdrop) {
    content::CheckReport report;
    if (!content::checkFile(path, backdrop, report)) {
        std::printf("%s: unreadable: not a map picture the game can load\n", path.c_str());
        return 2;
    }
    std::printf("%s\n", path.c_str());
    for (const std::string& f : report.facts) {
        std::printf("  %s\n", f.c_str());
    }
    for (const std::string& w : report.warnings) {
        std::printf("  warning: %s\n", w.c_str());
    }
    // Warnings alone decide between 0 and 1; facts never change the exit code.
    if (report.warnings.empty()) {
        std::printf("  no warnings\n");
        return 0;
    }
    return 1;
}

int levelsVerb(const std::string& outPath, const std::vector<std::string>& sources) {
    for (const std::string& s : sources) {
        if (overwritesInput(outPath, s)) {
            return 1;
        }
    }
    std::string list;
    for (const std::string& s : sources) {
        content::MapSource source;
        std::string error;
        if (!content::readSource(s, source, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        list += stem(s) + "\n" + source.title + "\n";
    }
    if (!content::writeFile(outPath, std::vector<unsigned char>(list.begin(), list.end()))) {
        std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed standard stream would otherwise lend its number to the output file.
    files::openStandardStreams();
    files::ignoreBrokenPipe();
    if (argc < 2) {
        return usage();
    }
    const std::string verb = argv[1];
    // The file names after the verb; "--" ends the options, so a name may begin with '-'.
    std::vector<std::string> names;
    bool backdrop = false;
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && verb == "check" && arg == "--backdrop") {
            backdrop = true;
        } else {
            names.push_back(arg);
        }
    }
    if (verb == "compile" && names.size() == 2) {
        return compileVerb(names[0], names[1]);
    }
    if (verb == "check" && names.size() == 1) {
        return checkVerb(names[0], backdrop || baseName(names[0]) == "title.tga");
    }
    if (verb == "levels" && names.size() >= 2) {
        return levelsVerb(names[0], std::vector<std::string>(names.begin() + 1, names.end()));
    }
    return usage();
}
