#include "gl_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/entry.h"
#include "app/game.h"
#include "app/main_loop.h"
#include "entities/entity.h"
#include "fixture_data.h"
#include "level/level.h"
#include "menus/menu.h"
#include "platform/scripted_window.h"
#include "presentation/text.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include "stb_image.h"
#include "stb_image_write.h"

namespace fs = std::filesystem;

namespace gltest {

namespace {

platform::ScriptedBackend* theBackend = nullptr;
std::string theWorkDir;
LoopState theLoop;

unsigned char clampByte(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

class GlEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        theBackend = new platform::ScriptedWindowBackend();
        platform::setBackend(theBackend);
        ASSERT_TRUE(theBackend->init()) << "no display: run under Xvfb";
        ASSERT_TRUE(theBackend->openWindow(800, 600, false));
        theBackend->setKeyCallback(keyCallback);

        char pattern[] = "/tmp/brimvale-gl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        theWorkDir = pattern;
        fs::create_directories(theWorkDir + "/gfx");
        fs::create_directories(theWorkDir + "/lvls");
        fixtures::writePictures(theWorkDir + "/gfx");
        fs::current_path(theWorkDir);

        // The fixed state start-up sets.
        glViewport(0, 0, 800, 600);
        ASSERT_TRUE(textFont.open(BRIMVALE_GAME_DIR "/gfx/Arialbd.ttf"));
        setStartupDrawingState();
    }

    void TearDown() override {
        // The level is emptied while the back end still exists, and the process leaves the scratch
        // directory before removing it. The error_code forms keep a failed clean-up from throwing.
        level.clear();
        platform::setBackend(nullptr);
        delete theBackend;
        theBackend = nullptr;
        std::error_code ec;
        fs::current_path("/", ec);
        fs::remove_all(theWorkDir, ec);
    }
};

// The initialiser does the registering, before main() runs; the test framework owns and deletes
// the object.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace

platform::ScriptedBackend& backend() {
    return *theBackend;
}
const std::string& workDir() {
    return theWorkDir;
}

void resetWorld() {
    game = Game{};
    level.clear();
    level.litShare = 0.0f;
    level.goalPercent = 0;
    level.goalReached = false;
    levelList = LevelList{};
    mainMenu.selected = 0;
    pauseMenu.selected = 0;
    theBackend->releaseAll();
    theBackend->setTime(0.0);
    level.random.reset();
    primeLoop(theLoop);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    setFlatView();
}

void runPasses(int passes, double dt) {
    for (int i = 0; i < passes; ++i) {
        theBackend->advance(dt);
        runPass(theLoop);
    }
}

std::array<int, 3> Frame::at(int x, int y) const {
    // There is no bounds check, so x and y must lie inside the frame. In an 800-wide frame (2, 1)
    // starts at byte (800 + 2) * 3 = 2406.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

int Frame::count(int x0, int y0, int x1, int y1,
                 const std::function<bool(const std::array<int, 3>&)>& test) const {
    int n = 0;
    // The box is cut to the frame: x from 790 to 900 in an 800-wide frame tests 10 columns, and a
    // box wholly outside counts 0.
    for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) {
            n += test(at(x, y)) ? 1 : 0;
        }
    }
    return n;
}

bool Frame::any(int x0, int y0, int x1, int y1,
                const std::function<bool(const std::array<int, 3>&)>& test) const {
    return count(x0, y0, x1, y1, test) > 0;
}

Frame readFrame() {
    glFinish();
    Frame f;
    f.rgb = theBackend->readPixels(f.width, f.height);
    return f;
}

bool writePng(const std::string& path, const Frame& frame) {
    // PNG rows run top to bottom.
    const int stride = frame.width * 3;
    // Starts at the last row in memory, the top one, and steps backwards: 800 x 600 starts at byte
    // 1437600 with a stride of -2400.
    return stbi_write_png(path.c_str(), frame.width, frame.height, 3,
                          frame.rgb.data() + static_cast<std::size_t>(frame.height - 1) * stride,
                          -stride) != 0;
}

bool readPng(const std::string& path, Frame& frame) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (data == nullptr) {
        return false;
    }
    frame.width = w;
    frame.height = h;
    frame.rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        // The decoded picture has its top row first, so row 0 of the frame is taken from row h -
        // 1.
        std::copy(data + static_cast<std::size_t>(h - 1 - y) * w * 3,
                  data + static_cast<std::size_t>(h - y) * w * 3,
                  frame.rgb.begin() + static_cast<std::ptrdiff_t>(y) * w * 3);
    }
    stbi_image_free(data);
    return true;
}

std::string compareGolden(const std::string& name, const Frame& frame, int tolerance) {
    const std::string golden = std::string(BRIMVALE_GOLDEN) + "/" + name + ".png";
    if (std::getenv("BRIMVALE_REGEN_GOLDEN") != nullptr) {
        fs::create_directories(BRIMVALE_GOLDEN);
        // Nothing is compared in this mode: the result is a pass once the picture is written.
        return writePng(golden, frame) ? "" : "could not write " + golden;
    }
    const fs::path outDir = fs::path(BRIMVALE_TEST_OUTPUT);
    fs::create_directories(outDir);
    const std::string actualPath = (outDir / (name + ".actual.png")).string();
    Frame expected;
    if (!readPng(golden, expected)) {
        writePng(actualPath, frame);
        return "no golden " + golden + " (actual frame in " + actualPath +
               "; scripts/regen-golden makes it)";
    }
    // Must come before the loop, which reads both pictures with the same index.
    if (expected.width != frame.width || expected.height != frame.height) {
        writePng(actualPath, frame);
        return "golden " + golden + " has another size";
    }
    Frame diff = frame;
    int bad = 0;
    int worst = 0;
    for (std::size_t i = 0; i < frame.rgb.size(); i += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(int(frame.rgb[i + c]) - int(expected.rgb[i + c])));
        }
        worst = std::max(worst, d);
        const bool off = d > tolerance;
        bad += off ? 1 : 0;
        // Red marks the pixels over the tolerance; green shows the size of every difference times
        // 4, full from 64 on.
        diff.rgb[i] = off ? 255 : 0;
        diff.rgb[i + 1] = clampByte(d * 4);
        diff.rgb[i + 2] = 0;
    }
    // Rasterisers may place a handful of edge pixels differently.
    const int allowed = frame.width * frame.height / 2000;
    // One pixel in 2000 may be off: 240 at 800 x 600, so 241 fails.
    if (bad <= allowed) {
        return "";
    }
    writePng(actualPath, frame);
    writePng((outDir / (name + ".diff.png")).string(), diff);
    return name + ": " + std::to_string(bad) + " pixels differ by more than " +
           std::to_string(tolerance) + " (worst " + std::to_string(worst) + "); see " + actualPath;
}

void writeTga(const std::string& path, int width, int height,
              const std::function<std::array<unsigned char, 3>(int, int)>& pixel) {
    fixtures::writeTga(path, width, height, pixel);
}

void writeMap(const std::string& name, const std::vector<std::string>& rows, int goal, int bombs,
              int lights) {
    fixtures::writeMap(workDir() + "/lvls", {name, rows, goal, bombs, lights});
}

void fillLevel(const std::vector<std::string>& rows, float light) {
    level.clear();
    level.height = static_cast<int>(rows.size());
    level.width = static_cast<int>(rows[0].size());
    level.cells.assign(static_cast<std::size_t>(level.width) * level.height, Cell{});
    level.cornerLight.assign(static_cast<std::size_t>(level.width + 1) * (level.height + 1), light);
    for (int r = 0; r < level.height; ++r) {
        for (int c = 0; c < level.width; ++c) {
            // Cells run the other way from the text in both directions: in a 3 x 3 level the top
            // left character is cell (2, 2).
            Cell& cell = level.cell(level.width - 1 - c, level.height - 1 - r);
            const char ch = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // '@', '*' and '-' give plain floor here; no player or other entity is made.
            cell.wall = ch == '#' || ch == '+';
            cell.breakable = ch == '+';
            cell.noFloor = ch == ' ';
        }
    }
}

}  // namespace gltest
