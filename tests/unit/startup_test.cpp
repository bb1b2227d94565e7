#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/game.h"
#include "app/main_loop.h"
#include "level/level.h"
#include "menus/menu.h"
#include "platform/scripted.h"

namespace {

struct SwitchCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    std::vector<const char*> args;
    int width;
    int height;
    bool fullscreen;
    bool cpuFriendly;
};

// Test names carry the case; print only its label.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.label;
}

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, GivesSizeModeAndSleep) {
    const SwitchCase& c = GetParam();
    std::vector<const char*> argv = {"brimvale"};
    // The switches go after the program name, as in a real argv, so a case with no args still
    // gives a count of 1.
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const StartupSettings s = parseSwitches(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.fullscreen, c.fullscreen);
    EXPECT_EQ(s.cpuFriendly, c.cpuFriendly);
}

// With two sizes the later one wins: -640 then -1024 gives 1024 by 768, and the reverse order
// gives 640 by 480. Repeating -window leaves it windowed rather than toggling back.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SwitchTest,
    ::testing::Values(
        SwitchCase{"none", {}, 800, 600, true, false},
        SwitchCase{"window_640", {"-window", "-640"}, 640, 480, false, false},
        SwitchCase{"640_then_1024", {"-640", "-1024"}, 1024, 768, true, false},
        SwitchCase{"1024_then_640", {"-1024", "-640"}, 640, 480, true, false},
        SwitchCase{"cpufriendly_window_twice",
                   {"-cpufriendly", "-window", "-window"},
                   800,
                   600,
                   false,
                   true},
        // Only whole, exact arguments count.
        SwitchCase{"near_misses",
                   {"-WINDOW", "-window2", "/window", "-windowed", "-Window"},
                   800,
                   600,
                   true,
                   false},
        SwitchCase{"other_words", {"-640x480", "-cpu", "1024", "-", ""}, 800, 600, true, false}),
    [](const ::testing::TestParamInfo<SwitchCase>& p) { return p.param.label; });

// The entry operation against scripted back ends: order of start-up and shutdown, messages
// and exit statuses.
class EntryTest : public ::testing::Test {
  protected:
    // brimvaleMain works on globals, so state left by an earlier test has to be cleared before the
    // back ends are installed.
    void SetUp() override {
        game = Game{};
        levelList = LevelList{};
        level.clear();
        mainMenu.selected = 0;
        platform::setBackend(&backend);
        platform::setSound(&sound);
    }
    void TearDown() override {
        // The back ends are members of this fixture and die with it, so the platform must let go
        // of them here.
        platform::setBackend(nullptr);
        platform::setSound(nullptr);
        game = Game{};
        level.clear();
    }

    // Returns the exit status and puts everything printed to standard output during the run into
    // out.
    int run(std::vector<const char*> args, std::string& out) {
        std::vector<const char*> argv = {"brimvale"};
        argv.insert(argv.end(), args.begin(), args.end());
        ::testing::internal::CaptureStdout();
        const int status = brimvaleMain(static_cast<int>(argv.size()), argv.data());
        out = ::testing::internal::GetCapturedStdout();
        return status;
    }

    platform::ScriptedBackend backend;
    platform::CountingSound sound;
};

TEST_F(EntryTest, NoWindowSystemPrintsMessageWithoutLineEndAndFails) {
    backend.initFails = true;
    std::string out;
    EXPECT_EQ(run({"-window"}, out), 1);
    // The message is 27 characters long; comparing just the tail allows earlier output and fails
    // if a line end follows.
    EXPECT_EQ(out.substr(out.size() - 27), "Unable to init GL framework");
    // Sound started before the window system and is not closed on this path.
    EXPECT_EQ(sound.inits, 1);
    EXPECT_EQ(sound.closes, 0);
}

TEST_F(EntryTest, NoWindowPrintsScreenModeMessageAndFails) {
    backend.openFails = true;
    std::string out;
    EXPECT_EQ(run({}, out), 1);
    const std::string text = "Unable to find a suitable screen mode";
    // Shorter output would make the unsigned subtraction below wrap round and substr throw.
    ASSERT_GE(out.size(), text.size());
    EXPECT_EQ(out.substr(out.size() - text.size()), text);
    EXPECT_EQ(sound.closes, 0);
}

TEST_F(EntryTest, RunsUntilEscapeOnTitleAndShutsDownInOrder) {
    // Queued ahead because run() does not return until the main loop has ended.
    backend.queueKey(key::Escape);
    std::string out;
    EXPECT_EQ(run({"-window", "-1024", "-cpufriendly"}, out), 0);
    EXPECT_EQ(backend.openedWidth, 1024);
    EXPECT_EQ(backend.openedHeight, 768);
    EXPECT_FALSE(backend.openedFullscreen);
    EXPECT_EQ(sound.initRate, 44100);
    EXPECT_EQ(sound.initChannels, 32);
    EXPECT_TRUE(game.soundEnabled);
    EXPECT_EQ(sound.closes, 1);
    EXPECT_EQ(game.activeMenu, &mainMenu);
    EXPECT_GE(backend.swaps(), 1);
    // Every frame sleeps with -cpufriendly.
    EXPECT_EQ(backend.sleeps(), backend.swaps());
}

TEST_F(EntryTest, SilentWhenSoundFailsAndNeverClosesIt) {
    sound.initSucceeds = false;
    backend.queueKey(key::Escape);
    std::string out;
    EXPECT_EQ(run({"-window"}, out), 0);
    EXPECT_FALSE(game.soundEnabled);
    EXPECT_EQ(sound.closes, 0);
    // Without -cpufriendly no frame sleeps.
    EXPECT_EQ(backend.sleeps(), 0);
}

// A close from outside is seen before the next step: the game ends without another frame.
TEST_F(EntryTest, CloseFromOutsideEndsTheGame) {
    backend.requestClose();
    std::string out;
    EXPECT_EQ(run({"-window"}, out), 0);
    EXPECT_TRUE(game.quitRequested);
    EXPECT_EQ(backend.swaps(), 0);
}

// The switch the installed launcher sets reaches the loop: paced frames at the display's rate
// with the swap asked to wait for it; without it the loop runs flat out and the swap is left
// alone.
TEST_F(EntryTest, PacingFollowsTheEnvironmentOnly) {
    struct Case {
        const char* value;  // null: unset
        bool paced;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    const char* before = std::getenv("BRIMVALE_PACE");
    const std::string saved = before != nullptr ? before : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        if (c.value != nullptr) {
            setenv("BRIMVALE_PACE", c.value, 1);
        } else {
            unsetenv("BRIMVALE_PACE");
        }
        platform::ScriptedBackend b;
        b.displayRate = 75;
        platform::setBackend(&b);
        LoopState state;
        const char* argv[] = {"brimvale", "-window"};
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(startGame(2, argv, state));
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(state.pacer.has_value(), c.paced);
        EXPECT_EQ(b.swapInterval, c.paced ? 1 : 0);
        if (c.paced) {
            EXPECT_DOUBLE_EQ(state.pacer->period(), 1.0 / 75);
        }
        shutDownGame();
        platform::setBackend(&backend);
    }
    if (before != nullptr) {
        setenv("BRIMVALE_PACE", saved.c_str(), 1);
    } else {
        unsetenv("BRIMVALE_PACE");
    }
}

}  // namespace
