// Recording by playing: the game's own main loop, with uneven frame times and keys that change
// between the steps of one pass, writes files whose replay reaches the state the game wrote.
#include "app/recording.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/main_loop.h"
#include "app_support.h"
#include "level/level.h"
#include "level/level_list.h"
#include "platform/keys.h"
#include "platform/signals.h"
#include "world/keys_file.h"
#include "world/recording.h"
#include "world/state_json.h"

namespace {

using app_test::GameTest;
using world_test::capturedMessages;

// Walk left, then up with kicks and lights; a chord of keys every few events.
const std::vector<std::set<int>> kHeld = {{key::Left},
                                          {key::Left, key::Up},
                                          {key::Up, key::LeftCtrl},
                                          {},
                                          {key::Down},
                                          {key::Right, key::LeftAlt},
                                          {key::Right, key::Down, key::LeftCtrl}};
// The same held keys from a gamepad: the stick, the D-pad and the face buttons.
const std::vector<pad::State> kPadHeld = {
    world_test::padState({}, -0.9f, 0.1f),
    world_test::padState({}, -0.6f, -0.6f),
    world_test::padState({pad::button::DpadUp, pad::button::X}),
    world_test::padState({}, 0.1f, -0.2f),
    world_test::padState({}, 0.0f, 1.0f),
    world_test::padState({pad::button::DpadRight, pad::button::Y}),
    world_test::padState({pad::button::X}, 0.7f, 0.7f)};

// Changes the held keys at chosen polls of the window system, as a keyboard does: between
// two entity steps of a pass as well as at the end of a frame. With `pads` set, a gamepad
// behind the seam holds them instead.
class Keyboard : public platform::ScriptedBackend {
  public:
    void pollEvents() override {
        change();
        ScriptedBackend::pollEvents();
    }
    void swapBuffers() override {
        change();
        ScriptedBackend::swapBuffers();
    }
    int events = 0;
    world_test::FakePads* pads = nullptr;

  private:
    void change() {
        events += 1;
        if (events % 5 != 0) {
            return;
        }
        const std::size_t i = static_cast<std::size_t>(events / 5) % kHeld.size();
        if (pads != nullptr) {
            pads->pads = {kPadHeld[i]};
        } else {
            setHeld(kHeld[i]);
        }
    }
};

class RecordingTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::setBackend(&keyboard);
        levelList = LevelList{};
        levelList.names = {"yard"};
        levelList.titles = {"The Yard"};
        writeMap("yard", world_test::mapFromCells(kYard, 90, 3, 2));
        writeMap("title", world_test::mapFromCells(kYard, 0, 0, 0));
    }
    void TearDown() override {
        levelList = LevelList{};
        GameTest::TearDown();
    }

    // Passes of the given lengths of library time through the game's own loop.
    void play(const std::vector<double>& frames, int times) {
        for (int i = 0; i < times; ++i) {
            for (double dt : frames) {
                keyboard.advance(dt);
                runPass(loop);
            }
        }
    }

    // One attempt at level 1, from the title, recorded into DIR: passes of the given lengths.
    void recordOneAttempt(const std::filesystem::path& dir, const std::vector<double>& frames,
                          int times) {
        recording::start(dir.c_str());
        level.load("title");
        primeLoop(loop);
        goToLevel(0);
        play(frames, times);
        returnToTitle();
        recording::start(nullptr);
    }

    const std::vector<std::string> kYard = {
        "################", "#..............#", "#..............#", "#...bbbb.......#",
        "#...b..b.......#", "#...bbbb.......#", "#..............#", "#.......P......#",
        "#..............#", "#..............#", "#.........L....#", "#..............#",
        "#..............#", "#..............#", "#..............#", "################"};
    Keyboard keyboard;
    LoopState loop;
};

// The replay as brimvale-sim runs it: a fresh start, the recording's beginning, its steps.
std::string replayed(const std::string& name, const keysfile::Script& script, bool cells = true) {
    Level fresh;
    EXPECT_TRUE(fresh.load(name));
    world::Replay replay(fresh, script, world::kDecimalClockStep);
    replay.start();
    for (long long i = 0; i < script.total; ++i) {
        replay.step();
    }
    world::JsonOptions shown;
    shown.cells = cells;
    return world::stateJson(fresh, name, script.total, shown);
}

TEST_F(RecordingTest, EveryAttemptReplaysToTheStateTheGameWrote) {
    const std::filesystem::path dir = dir_ / "rec";
    recording::start(dir.c_str());
    // The title map runs first, so the level begins mid-way in ticks, clock and random draws,
    // and the step timers are out of step with a fresh start.
    level.load("title");
    primeLoop(loop);
    play({0.0137, 0.0291}, 20);
    goToLevel(0);
    // Frames of 60 Hz, a slow frame over the cap, very short frames with only a lighting step.
    play({1 / 60.0, 1 / 60.0, 0.08, 0.0035, 0.0042, 0.0123, 0.019}, 60);
    goToLevel(0);  // Restart: the first attempt is written and a second begins
    play({0.007, 0.031}, 40);
    returnToTitle();
    recording::levelLeft();  // nothing more to write
    recording::start(nullptr);

    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, (std::vector<std::string>{"yard-1.json", "yard-1.keys", "yard-2.json",
                                               "yard-2.keys"}));
    for (const char* attempt : {"yard-1", "yard-2"}) {
        SCOPED_TRACE(attempt);
        keysfile::Script script;
        std::string why;
        ASSERT_TRUE(keysfile::read((dir / (std::string(attempt) + ".keys")).string(), script, why))
            << why;
        EXPECT_TRUE(script.recorded);
        EXPECT_GT(script.startTick, 0);
        EXPECT_GT(script.randomDraws, 0);
        const auto bytes = world_test::readFile((dir / (std::string(attempt) + ".json")).string());
        const std::string wrote(bytes.begin(), bytes.end());
        EXPECT_EQ(replayed("yard", script), wrote);
        // The uneven frames did put lighting steps elsewhere than after every second step.
        bool moved = false;
        for (const keysfile::Lighting& l : script.lighting.all()) {
            moved = moved || l.after != 2;
        }
        EXPECT_TRUE(moved);
    }
    // The first attempt walked, kicked and placed lights: its state is not the start's.
    const auto first = world_test::readFile((dir / "yard-1.json").string());
    const std::string text(first.begin(), first.end());
    EXPECT_EQ(text.find("\"bombs\": 3"), std::string::npos);
    EXPECT_EQ(text.find("\"lights\": 2"), std::string::npos);
}

// A game played on a gamepad records the keys its buttons and stick held: the files are the
// ones the same game on the keyboard writes, and the replay reaches the state written.
TEST_F(RecordingTest, PadGameRecordsAsTheKeyboardGame) {
    auto playOnce = [this](const std::filesystem::path& dir) {
        keyboard.events = 0;
        keyboard.releaseAll();
        level.random.reset();
        recordOneAttempt(dir, {1 / 60.0, 0.0123, 0.031, 0.0042}, 80);
    };
    playOnce(dir_ / "keyboard");
    world_test::FakePads pads;
    pad::setSource(&pads);
    keyboard.pads = &pads;
    playOnce(dir_ / "pad");
    keyboard.pads = nullptr;
    pad::setSource(nullptr);

    for (const char* file : {"yard-1.keys", "yard-1.json"}) {
        SCOPED_TRACE(file);
        const auto fromPad = world_test::readFile((dir_ / "pad" / file).string());
        ASSERT_FALSE(fromPad.empty());
        EXPECT_EQ(fromPad, world_test::readFile((dir_ / "keyboard" / file).string()));
    }
    keysfile::Script script;
    std::string why;
    ASSERT_TRUE(keysfile::read((dir_ / "pad" / "yard-1.keys").string(), script, why)) << why;
    const auto bytes = world_test::readFile((dir_ / "pad" / "yard-1.json").string());
    EXPECT_EQ(replayed("yard", script), std::string(bytes.begin(), bytes.end()));
    // The pad did walk, kick and set lights.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("\"bombs\": 3"), std::string::npos);
    EXPECT_EQ(text.find("\"lights\": 2"), std::string::npos);
}

// The words a POSIX shell makes of the arguments of `command` (brimvale-sim ARGS), run by sh.
std::vector<std::string> shellWords(const std::string& command) {
    const std::string program = "brimvale-sim ";
    if (command.compare(0, program.size(), program) != 0) {
        return {"not brimvale-sim: " + command};
    }
    {
        std::ofstream script("words.sh");
        script << "words() { for a in \"$@\"; do printf '%s\\0' \"$a\"; done; }\nwords "
               << command.substr(program.size()) << "\n";
    }
    std::vector<std::string> words(1);
    FILE* out = popen("sh words.sh", "r");
    if (out == nullptr) {
        return {};
    }
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c == 0) {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(c);
        }
    }
    pclose(out);
    words.pop_back();
    return words;
}

TEST_F(RecordingTest, TheReplayCommentIsOneCommandForAShell) {
    // Level names are any line of the level list.
    const char* const names[] = {"yard",
                                 "-rf",
                                 "it's",
                                 "two words",
                                 "$(touch made)",
                                 "`touch made`",
                                 "back\\slash",
                                 "\"q\"; touch made",
                                 "-"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        levelList.names = {name};
        writeMap(name, world_test::mapFromCells(kYard, 90, 3, 2));
        const std::filesystem::path dir = dir_ / "rec";
        std::filesystem::remove_all(dir);
        recordOneAttempt(dir, {1 / 60.0}, 5);

        std::string base;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().extension() == ".keys") {
                base = e.path().stem().string();
            }
        }
        const auto bytes = world_test::readFile((dir / (base + ".keys")).string());
        const std::string text(bytes.begin(), bytes.end());
        const std::size_t at = text.find("\n# Replay: ");
        ASSERT_NE(at, std::string::npos) << text;
        const std::size_t from = at + std::string("\n# Replay: ").size();
        const std::string command = text.substr(from, text.find('\n', from) - from);
        EXPECT_EQ(shellWords(command),
                  (std::vector<std::string>{"--input", base + ".keys", "--cells", "--", name}))
            << command;
        EXPECT_FALSE(std::filesystem::exists("made"));
    }
}

TEST_F(RecordingTest, WithoutTheDirectoryNothingIsRecorded) {
    recording::start(nullptr);
    level.load("title");
    primeLoop(loop);
    goToLevel(0);
    play({1 / 60.0}, 30);
    returnToTitle();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "rec"));
    EXPECT_EQ(recording::observer(), nullptr);
}

// The files in a directory, sorted by name.
std::vector<std::string> listing(const std::filesystem::path& dir) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string text(const std::filesystem::path& path) {
    const auto bytes = world_test::readFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int inChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

// Two games recording into one directory leave their levels at the same moments, over and
// over: every attempt of both is kept whole, each keys file beside the state it reached.
TEST_F(RecordingTest, TwoGamesAtOnceKeepEveryRecording) {
    const std::filesystem::path dir = dir_ / "rec";
    constexpr int kAttempts = 40;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> games;
    for (int key : {key::Left, key::Right}) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            char go;
            if (read(gate[0], &go, 1) != 0) {
                std::_Exit(3);
            }
            platform::setBackend(&keys);
            keys.setHeld({key});
            recording::start(dir.c_str());
            level.load("title");
            primeLoop(loop);
            goToLevel(0);
            for (int attempt = 0; attempt < kAttempts; ++attempt) {
                for (int frame = 0; frame <= attempt % 7; ++frame) {
                    keys.advance(1 / 60.0);
                    runPass(loop);
                }
                goToLevel(0);  // Restart: this attempt is written
            }
            recording::start(nullptr);
            std::_Exit(capturedMessages().empty() ? 0 : 4);
        }
        games.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // both start now
    for (pid_t pid : games) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::map<std::string, int> byKey;
    const std::vector<std::string> files = listing(dir);
    ASSERT_EQ(files.size(), 4u * kAttempts) << "some recording was lost or a temporary left";
    for (int n = 1; n <= 2 * kAttempts; ++n) {
        SCOPED_TRACE(n);
        const std::string base = "yard-" + std::to_string(n);
        keysfile::Script script;
        std::string why;
        ASSERT_TRUE(keysfile::read((dir / (base + ".keys")).string(), script, why)) << why;
        ASSERT_FALSE(script.segments.empty());
        const world::KeySet first = script.segments[0].keys.keys();
        ASSERT_EQ(first.size(), 1u);
        byKey[keysfile::keyName(*first.begin())] += 1;
        EXPECT_NE(
            text(dir / (base + ".json")).find("\"steps\": " + std::to_string(script.total) + ","),
            std::string::npos);
    }
    EXPECT_EQ(byKey, (std::map<std::string, int>{{"Left", kAttempts}, {"Right", kAttempts}}));
}

// Links planted in the directory under any name the recording may use send no write
// elsewhere and are left as they are; the recording takes a free number.
TEST_F(RecordingTest, PlantedLinksAreNeitherFollowedNorReplaced) {
    const std::filesystem::path dir = dir_ / "rec";
    const std::filesystem::path victim = dir_ / "victim";
    const std::filesystem::path missing = dir_ / "missing";
    const std::string temp = ".yard-1.json.part-" + std::to_string(getpid()) + "-0";
    const std::vector<std::pair<std::string, std::filesystem::path>> kPlanted = {
        {"yard-1.keys", missing}, {"yard-1.keys", victim}, {"yard-1.json.part", victim},
        {"yard-1.json", missing}, {"yard-1.json", victim}, {temp, victim},
        {temp, missing},          {"yard-2.keys", victim}};
    for (const auto& [planted, target] : kPlanted) {
        SCOPED_TRACE(planted + " -> " + target.string());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::remove(missing);
        world_test::writeFile(victim.string(), {'m', 'i', 'n', 'e'});
        std::filesystem::create_symlink(target, dir / planted);
        recordOneAttempt(dir, {1 / 60.0}, 10);
        EXPECT_EQ(text(victim), "mine");
        EXPECT_FALSE(std::filesystem::exists(missing));
        EXPECT_EQ(std::filesystem::read_symlink(dir / planted), target);
        EXPECT_TRUE(capturedMessages().empty()) << capturedMessages();
        int complete = 0;
        for (const std::string& f : listing(dir)) {
            const auto path = dir / f;
            if (!std::filesystem::is_symlink(path) && f.size() > 5 &&
                f.compare(f.size() - 5, 5, ".json") == 0) {
                complete += 1;
                const std::string base = f.substr(0, f.size() - 5);
                EXPECT_FALSE(std::filesystem::is_symlink(dir / (base + ".keys"))) << f;
                EXPECT_NE(text(dir / (base + ".keys")).find("recorded in play"), std::string::npos);
            }
        }
        EXPECT_EQ(complete, 1);
    }
}

// A directory that cannot take files is reported once, at start, and nothing is recorded.
TEST_F(RecordingTest, UnusableDirectoryIsReportedOnceAndRecordingIsOff) {
    world_test::writeFile((dir_ / "plain").string(), {'x'});
    for (const std::filesystem::path& bad : {dir_ / "plain", dir_ / "plain" / "rec"}) {
        SCOPED_TRACE(bad);
        capturedMessages().clear();
        recording::start(bad.c_str());
        EXPECT_EQ(capturedMessages().find("Cannot record into " + bad.string() + ": "), 0u)
            << capturedMessages();
        const std::string atStart = capturedMessages();
        level.load("title");
        primeLoop(loop);
        goToLevel(0);
        EXPECT_EQ(recording::observer(), nullptr);
        play({1 / 60.0}, 10);
        goToLevel(0);
        returnToTitle();
        EXPECT_EQ(capturedMessages(), atStart);
    }
}

// A write that fails part-way (here the file-size limit; a full disk fails the same way) is
// reported, leaves no part of either file, and the game goes on.
TEST_F(RecordingTest, FailedWriteLeavesNothingAndTheGameGoesOn) {
    const std::filesystem::path dir = dir_ / "rec";
    for (rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(4000)}) {
        SCOPED_TRACE(limit);
        std::filesystem::remove_all(dir);
        const int status = inChild([&] {
            recording::start(dir.c_str());
            struct rlimit small = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &small);
            level.load("title");
            primeLoop(loop);
            goToLevel(0);
            play({1 / 60.0}, 10);
            goToLevel(0);
            play({1 / 60.0}, 10);
            returnToTitle();
            const bool reported =
                capturedMessages().find("Cannot write the recording yard-1: ") == 0;
            std::_Exit(reported ? 0 : 5);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(listing(dir), std::vector<std::string>{});
    }
}

// Beside a recording of a level larger than 256 x 256 the state is written without its cells
// (which would take hundreds of megabytes on the largest maps), and the replay command in the
// keys file says so; smaller levels keep them.
TEST_F(RecordingTest, TheStateOfALargeLevelIsWrittenWithoutItsCells) {
    const std::filesystem::path dir = dir_ / "rec";
    struct Case {
        int width, height;
        bool cells;
    };
    for (const Case& c : {Case{256, 256, true}, Case{512, 256, false}}) {
        SCOPED_TRACE(c.width);
        std::filesystem::remove_all(dir);
        std::vector<std::string> rows(static_cast<std::size_t>(c.height),
                                      std::string(static_cast<std::size_t>(c.width), '.'));
        rows[5][5] = 'P';
        rows[9][12] = 'L';
        writeMap("yard", world_test::mapFromCells(rows, 90, 3, 2));
        recordOneAttempt(dir, {1 / 60.0}, 10);
        keysfile::Script script;
        std::string why;
        ASSERT_TRUE(keysfile::read((dir / "yard-1.keys").string(), script, why)) << why;
        const std::string json = text(dir / "yard-1.json");
        EXPECT_EQ(replayed("yard", script, c.cells), json);
        EXPECT_EQ(json.find("\"cells\"") != std::string::npos, c.cells);
        EXPECT_EQ(text(dir / "yard-1.keys").find(" --cells -- ") != std::string::npos, c.cells);
        if (!c.cells) {
            EXPECT_LT(json.size(), 4096u);
        }
    }
}

// A recording whose keys file would pass the most brimvale-sim reads ends there: its files
// are written at once, no larger than that, and replay to the state of that moment; the rest
// of the attempt is not recorded.
TEST_F(RecordingTest, ARecordingEndsWhereItsKeysFileIsFull) {
    const std::filesystem::path dir = dir_ / "rec";
    constexpr std::size_t kLimit = 2000;
    recording::start(dir.c_str(), kLimit);
    level.load("title");
    primeLoop(loop);
    goToLevel(0);
    int frames = 0;
    while (recording::observer() != nullptr && frames < 100000) {
        play({1 / 60.0, 0.0123}, 1);
        frames += 1;
    }
    ASSERT_EQ(recording::observer(), nullptr) << "the recording never ended";
    EXPECT_EQ(capturedMessages(), "The recording yard-1 ends here: a keys file holds " +
                                      std::to_string(kLimit) + " bytes at most");
    const std::string keysText = text(dir / "yard-1.keys");
    EXPECT_LE(keysText.size(), kLimit);
    EXPECT_GT(keysText.size(), kLimit * 3 / 4);
    keysfile::Script script;
    std::string why;
    ASSERT_TRUE(keysfile::read((dir / "yard-1.keys").string(), script, why)) << why;
    EXPECT_EQ(replayed("yard", script), text(dir / "yard-1.json"));
    play({1 / 60.0}, 30);
    returnToTitle();
    recording::start(nullptr);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"yard-1.json", "yard-1.keys"}));
}

// Raises a quit signal at the window system's poll between two entity steps of a pass.
class SignalAtPoll : public platform::ScriptedBackend {
  public:
    void pollEvents() override {
        ScriptedBackend::pollEvents();
        if (signal != 0 && level.tickCount >= atTick) {
            ticksAtSignal = level.tickCount;
            std::raise(signal);
            signal = 0;
        }
    }
    int signal = 0;
    int atTick = 0;
    int ticksAtSignal = -1;
};

// SIGINT, SIGTERM and SIGHUP in the middle of a pass: no step runs after it, no frame is
// drawn, the level being recorded is written, and the process ends by the signal.
TEST_F(RecordingTest, AQuitSignalEndsThePassAndTheRecordingIsWritten) {
    const std::filesystem::path dir = dir_ / "rec";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::filesystem::remove_all(dir);
        const int status = inChild([&] {
            platform::catchQuitSignals();
            SignalAtPoll backend;
            backend.setHeld({key::Up});
            platform::setBackend(&backend);
            recording::start(dir.c_str());
            level.load("title");
            primeLoop(loop);
            goToLevel(0);
            for (int frame = 0; frame < 30; ++frame) {
                backend.advance(1 / 60.0);
                runPass(loop);
            }
            backend.signal = sig;
            backend.atTick = level.tickCount + 2;
            const int swaps = backend.swaps();
            backend.advance(kMaxPassTime);  // five entity steps due
            runMainLoop(loop);
            if (level.tickCount != backend.ticksAtSignal || backend.swaps() != swaps) {
                std::_Exit(6);
            }
            recording::levelLeft();
            platform::endByQuitSignal();
            std::_Exit(7);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        keysfile::Script script;
        std::string why;
        ASSERT_TRUE(keysfile::read((dir / "yard-1.keys").string(), script, why)) << why;
        EXPECT_EQ(replayed("yard", script), text(dir / "yard-1.json"));
    }
}

}  // namespace
