#include "app/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/game_record.h"
#include "level/level.h"
#include "level/level_list.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "world/keys_file.h"
#include "world/recording.h"
#include "world/state_json.h"

namespace recording {

namespace {

struct Session {
    bool on = false;
    std::size_t keysLimit = files::kKeysLimit;
    std::size_t headerRoom = 0;  // the most the keys file's first lines take
    int directory = -1;          // held open: a link planted in place of it changes nothing
    bool playing = false;        // a level is being recorded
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
    // The index must already be in range; levelBegun() checks it before storing it. A name such as
    // cave-2 is kept, while one with a space at index 2 becomes level3.
    const std::string& name = levelList.names[static_cast<std::size_t>(index)];
    bool plain = !name.empty() && name.size() <= 64;
    for (char c : name) {
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-');
    }
    return plain ? name : "level" + std::to_string(index + 1);
}

// The first lines of a keys file: which level, and how to replay it.
std::string keysHeader(int index, const std::string& name, const std::string& base, bool cells) {
    return "# Level " + std::to_string(index + 1) + ": " +
           levelList.titles[static_cast<std::size_t>(index)] + ", recorded in play; the goal was " +
           (level.goalReached ? "reached" : "not reached") + "; the state is in " + base +
           ".json.\n# Replay: " + keysfile::replayCommand(name, base + ".keys", cells) + "\n";
}

bool taken(int directory, const std::string& name) {
    struct stat st;
    return ::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Whether the directory takes new files: a probe made and removed at once.
int probe(int directory) {
    const std::string name = ".brimvale-probe-" + std::to_string(::getpid());
    int error = 0;
    if (!files::createNew(directory, name, "", error)) {
        return error == EEXIST ? 0 : error;
    }
    ::unlinkat(directory, name.c_str(), 0);
    return 0;
}

}  // namespace

void start(const char* directory, std::size_t keysLimit) {
    Session& s = session();
    if (s.directory >= 0) {
        ::close(s.directory);
    }
    const int memoryIndex = s.memoryIndex;
    s = Session();
    s.memoryIndex = memoryIndex;
    s.keysLimit = keysLimit;
    if (directory == nullptr || *directory == '\0') {
        return;
    }
    // A write over a file-size limit fails with an error instead of ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    int error = ec ? ec.value() : 0;
    const int fd = files::openDirectory(directory);
    if (fd < 0) {
        error = error != 0 ? error : errno;
    } else if (const int refused = probe(fd)) {
        error = refused;
    }
    if (fd < 0 || error != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        platform::message(std::string("Cannot record into ") + directory + ": " +
                          std::strerror(error) + "; recording is off");
        return;
    }
    s.on = true;
    s.directory = fd;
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
    const std::string& name = levelList.names[static_cast<std::size_t>(index)];
    s.headerRoom = keysHeader(index, name, fileStem(index) + "-999999", true).size();
}

namespace {

// Writes the level being recorded; the name it took, or empty when it could not be written.
std::string writeRecording();

// Hands every step to the recorder, and ends the recording where its keys file would grow
// past what brimvale-sim reads: the files are written there and then.
class Watch : public world::StepObserver {
  public:
    bool after(world::Step step, const world::StepContext& done) override {
        Session& s = session();
        s.recorder.after(step, done);
        if (!s.inMemory && s.recorder.script().textBound() + s.headerRoom > s.keysLimit) {
            const std::string base = writeRecording();
            if (!base.empty()) {
                platform::message("The recording " + base + " ends here: a keys file holds " +
                                  std::to_string(s.keysLimit) + " bytes at most");
            }
        }
        return true;
    }
};

}  // namespace

void levelLeft() {
    writeRecording();
}

namespace {

std::string writeRecording() {
    Session& s = session();
    if (!s.playing) {
        return "";
    }
    s.playing = false;
    if (s.inMemory) {
        return "";  // the script stays until the level begins again
    }
    const std::string name = levelList.names[static_cast<std::size_t>(s.index)];
    const std::string stem = fileStem(s.index);
    const keysfile::Script& script = s.recorder.script();
    world::JsonOptions shown;
    shown.cells = cellsWritten(level);
    const std::string json = world::stateJson(level, name, script.total, shown);
    const std::string steps = keysfile::write(script);
    // The number is claimed by creating the keys file; the state appears last and whole, so
    // once it is there both files are complete. A number taken meanwhile by another game
    // (or anything else) is passed over.
    int error = 0;
    std::string failed = stem;
    for (int n = 1; n < 1000000; ++n) {
        const std::string base = stem + "-" + std::to_string(n);
        if (taken(s.directory, base + ".json")) {
            continue;
        }
        const std::string keys = keysHeader(s.index, name, base, shown.cells) + steps;
        if (!files::createNew(s.directory, base + ".keys", keys, error)) {
            if (error == EEXIST) {
                continue;
            }
            failed = base;
            break;
        }
        if (files::publishNew(s.directory, base + ".json", json, error)) {
            return base;
        }
        ::unlinkat(s.directory, (base + ".keys").c_str(), 0);
        if (error != EEXIST) {
            failed = base;
            break;
        }
    }
    platform::message("Cannot write the recording " + failed + ": " +
                      std::strerror(error != 0 ? error : EEXIST));
    return "";
}

}  // namespace

bool cellsWritten(const Level& lvl) {
    return static_cast<long long>(lvl.width) * lvl.height <= kMaxCellsWritten;
}

world::StepObserver* observer() {
    static Watch watch;
    return session().playing ? &watch : nullptr;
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
