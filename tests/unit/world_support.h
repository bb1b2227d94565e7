#pragma once

// Shared set-up for the world tests: a scratch data directory as the working directory,
// the scripted back end without graphics, a level of the test's own with a step context,
// and maps written from text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "entities/player.h"
#include "level/level.h"
#include "platform/gamepad.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "world/sounds.h"
#include "world/step.h"

namespace world_test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A plain 24-bit TGA file of a picture given as it is seen: rows top first, left to right.
inline std::vector<unsigned char> tgaFile(int w, int h, const std::vector<Rgb>& seen) {
    std::vector<unsigned char> out(18, 0);
    out[2] = 2;
    out[12] = static_cast<unsigned char>(w & 0xFF);
    out[13] = static_cast<unsigned char>(w >> 8);
    out[14] = static_cast<unsigned char>(h & 0xFF);
    out[15] = static_cast<unsigned char>(h >> 8);
    out[16] = 24;
    for (int row = h - 1; row >= 0; --row) {  // stored bottom row first
        for (int c = 0; c < w; ++c) {
            const Rgb& p = seen[static_cast<std::size_t>(row) * w + c];
            out.push_back(static_cast<unsigned char>(p.b));
            out.push_back(static_cast<unsigned char>(p.g));
            out.push_back(static_cast<unsigned char>(p.r));
        }
    }
    return out;
}

inline void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

// The pixel that encodes one cell character:
//   '.' floor, ' ' void, 'b' breakable wall, '#' stone wall,
//   'P' player start, 'L' light 1, 'D' darkness -1, 'Z' an entity of light 0 (all on floor).
inline Rgb cellPixel(char c) {
    switch (c) {
        case ' ':
            return {0, 0, 0};
        case 'b':
            return {180, 0, 0};
        case '#':
            return {255, 0, 0};
        case 'P':
            return {50, 255, 0};
        case 'L':
            return {50, 254, 0};
        case 'D':
            return {50, 64, 0};
        case 'Z':
            return {50, 127, 0};
        default:
            return {50, 0, 0};
    }
}

// A map picture from rows in cell order: rows[y][x] is cell (x, y), row y = 0 first. The
// settings go into the blue of the top row's first three pixels.
inline std::vector<unsigned char> mapFromCells(const std::vector<std::string>& rows, int goal = 100,
                                               int bombs = 10, int lights = 5) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    std::vector<Rgb> seen(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Cell (x, y) is the picture's column w - 1 - x of row h - 1 - y from the top.
            seen[static_cast<std::size_t>(h - 1 - y) * w + (w - 1 - x)] = cellPixel(rows[y][x]);
        }
    }
    seen[0].b = goal;
    if (w > 1)
        seen[1].b = bombs;
    if (w > 2)
        seen[2].b = lights;
    return tgaFile(w, h, seen);
}

inline std::string& capturedMessages() {
    static std::string text;
    return text;
}
inline void captureMessage(const std::string& text) {
    capturedMessages() += text;
}

// Pads behind the seam whose states a test sets; empty is no pad connected.
class FakePads : public pad::PadSource {
  public:
    void read(std::vector<pad::State>& out) override { out = pads; }
    std::vector<pad::State> pads;
};

// A pad state from the buttons pressed and the left stick's position.
inline pad::State padState(std::initializer_list<int> buttons, float x = 0.0f, float y = 0.0f) {
    pad::State s;
    for (int b : buttons) {
        s.buttons[b] = true;
    }
    s.axes[pad::axis::LeftX] = x;
    s.axes[pad::axis::LeftY] = y;
    s.axes[pad::axis::LeftTrigger] = s.axes[pad::axis::RightTrigger] = -1.0f;
    return s;
}

// Every world test runs in a fresh scratch directory on a level of its own (the shell's
// tests hand in the game's).
class WorldTest : public ::testing::Test {
  protected:
    WorldTest() : level(own_) {}
    explicit WorldTest(Level& played) : level(played) {}

    void SetUp() override {
        char buf[] = "/tmp/brimvale-world-XXXXXX";
        ASSERT_NE(mkdtemp(buf), nullptr);
        dir_ = buf;
        oldDir_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir_ / "lvls");
        std::filesystem::current_path(dir_);
        platform::setBackend(&keys);
        capturedMessages().clear();
        platform::setMessageSink(captureMessage);
        boardsTexture = stoneTexture = breakableTexture = flareTexture = 0;
    }

    void TearDown() override {
        level.clear();
        platform::setMessageSink(nullptr);
        pad::setSource(nullptr);
        platform::setBackend(nullptr);
        std::filesystem::current_path(oldDir_);
        std::filesystem::remove_all(dir_);
    }

    void writeMap(const std::string& name, const std::vector<unsigned char>& bytes) {
        writeFile("lvls/" + name + ".tga", bytes);
    }

    // Writes the map from cell rows and loads it.
    void loadCells(const std::vector<std::string>& rows, int goal = 100, int bombs = 10,
                   int lights = 5) {
        writeMap("t", mapFromCells(rows, goal, bombs, lights));
        ASSERT_TRUE(level.load("t"));
    }

    // One main-loop step of either kind with `held` held; its events add to `events`.
    void entityStep() { world::entityStep(ctx); }
    void lightingStep() { world::lightingStep(ctx); }

    int countSounds(world::Sound sound) const {
        int n = 0;
        for (const world::Event& e : events) {
            if (e.sound == sound)
                n += 1;
        }
        return n;
    }

  private:
    Level own_;

  protected:
    Level& level;
    world::KeySet held;
    world::Events events;  // every event of the steps run through ctx
    world::StepContext ctx{level, held, events};
    platform::ScriptedBackend keys;  // no graphics: texture calls are only counted
    std::filesystem::path dir_;
    std::filesystem::path oldDir_;
};

}  // namespace world_test
