#include "app/recording.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/game_record.h"
#include "level/level.h"
#include "level/level_list.h"
#include "platform/platform.h"
#include "world/keys_file.h"
#include "world/recording.h"
#include "world/state_json.h"

namespace recording {

namespace {

struct Session {
    bool on = false;
    std::filesystem::path directory;
    bool playing = false;  // a level is being recorded
    int index = 0;
    world::Recorder recorder;
    int memoryIndex = -1;   // the level recorded in memory
    bool inMemory = false;  // the level being recorded is that one
};

Session& session() {
    static Session s;
    return s;
}

// Level names come from the level list; only plain ones become file names.
std::string fileStem(int index) {
    const std::string& name = levelList.names[static_cast<std::size_t>(index)];
    bool plain = !name.empty() && name.size() <= 64;
    for (char c : name) {
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-');
    }
    return plain ? name : "level" + std::to_string(index + 1);
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

void start(const char* directory) {
    Session& s = session();
    const int memoryIndex = s.memoryIndex;
    s = Session();
    s.memoryIndex = memoryIndex;
    if (directory == nullptr || *directory == '\0') {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (!std::filesystem::is_directory(directory, ec)) {
        platform::message(std::string("Cannot record into ") + directory);
        return;
    }
    s.on = true;
    s.directory = directory;
}

void levelBegun(int index) {
    Session& s = session();
    const bool inMemory = index == s.memoryIndex;
    if ((!s.on && !inMemory) || index < 0 || static_cast<std::size_t>(index) >= levelList.size() ||
        level.width == 0) {
        return;
    }
    s.playing = true;
    s.inMemory = inMemory;
    s.index = index;
    s.recorder.begin(level);
}

void levelLeft() {
    Session& s = session();
    if (!s.playing) {
        return;
    }
    s.playing = false;
    if (s.inMemory) {
        return;  // the script stays until the level begins again
    }
    const std::string name = levelList.names[static_cast<std::size_t>(s.index)];
    const std::string stem = fileStem(s.index);
    std::error_code ec;
    int n = 1;
    while (std::filesystem::exists(s.directory / (stem + "-" + std::to_string(n) + ".keys"), ec) ||
           std::filesystem::exists(s.directory / (stem + "-" + std::to_string(n) + ".json"), ec)) {
        n += 1;
    }
    const std::string base = stem + "-" + std::to_string(n);
    const keysfile::Script& script = s.recorder.script();
    const std::string keys =
        "# Level " + std::to_string(s.index + 1) + ": " +
        levelList.titles[static_cast<std::size_t>(s.index)] + ", recorded in play; the goal was " +
        (level.goalReached ? "reached" : "not reached") + "; the state is in " + base +
        ".json.\n# Replay: " + keysfile::replayCommand(name, base + ".keys", true) + "\n" +
        keysfile::write(script);
    world::JsonOptions shown;
    shown.cells = true;
    const std::string json = world::stateJson(level, name, script.total, shown);
    // The state appears last and whole: once it is there, both files are complete.
    const std::filesystem::path part = s.directory / (base + ".json.part");
    if (!writeFile(s.directory / (base + ".keys"), keys) || !writeFile(part, json)) {
        platform::message("Cannot write the recording " + base);
        return;
    }
    std::filesystem::rename(part, s.directory / (base + ".json"), ec);
    if (ec) {
        platform::message("Cannot write the recording " + base);
    }
}

world::StepObserver* observer() {
    Session& s = session();
    return s.playing ? &s.recorder : nullptr;
}

void recordInMemory(int index) {
    Session& s = session();
    if (s.playing && s.inMemory) {
        s.playing = false;
    }
    s.memoryIndex = index;
}

std::string keysInMemory() {
    const Session& s = session();
    if (s.memoryIndex < 0 || static_cast<std::size_t>(s.memoryIndex) >= levelList.size()) {
        return "";
    }
    return "# " + levelList.titles[static_cast<std::size_t>(s.memoryIndex)] +
           ", recorded in the workshop; the goal was " +
           (level.goalReached ? "reached" : "not reached") + ".\n" +
           keysfile::write(s.recorder.script());
}

}  // namespace recording
