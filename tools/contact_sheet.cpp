// brimvale-contact-sheet GAME_DIR CONTENT_DIR OUT.png: plays every level of the list with
// its recorded solution up to its win, takes the frame the game draws then (HUD included),
// adds the title screen, and lays them all out in one picture for reviewers. Needs a display.
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/game.h"
#include "app/main_loop.h"
#include "level/level.h"
#include "menus/menu.h"
#include "platform/keys.h"
#include "platform/scripted_window.h"
#include "presentation/text.h"
#include "world/keys_file.h"
#include "world/recording.h"
#include "world/step.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kColumns = 4;
constexpr long long kStartSteps = 200;  // entity steps: two seconds
constexpr int kTileW = kWidth / 2, kTileH = kHeight / 2;

using Frame = std::vector<unsigned char>;  // kWidth x kHeight, bottom row first

Frame grab(platform::ScriptedBackend& backend) {
    glFinish();
    int w = 0, h = 0;
    Frame f = backend.readPixels(w, h);
    f.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
    return f;
}

// Replays the script as brimvale-sim does (a recording from where its level began in the
// game, with its lighting steps where they ran) until the goal is reached and the win has
// shown for a moment, or `after` steps past the script's end; then draws the frame. False,
// with `error` set, for a script that would take the tick count past what it can hold, as
// brimvale-sim refuses it; the win is shown for no more steps than the count can still take.
bool play(LoopState& loop, const keysfile::Script& script, const std::string& path,
          std::string& error, long long after = 200) {
    world::Replay replay(level, script, world::kEntityStep);
    if (!keysfile::ticksFit(level.tickCount, script.total, path, error)) {
        return false;
    }
    const long long steps = std::min(script.total + after, keysfile::kMaxSteps - level.tickCount);
    replay.start();
    int shown = -1;
    for (long long step = 0; step < steps; ++step) {
        replay.step();
        if (level.goalReached && shown < 0)
            shown = 30;
        if (shown >= 0 && shown-- == 0)
            break;
    }
    drawFrame(loop);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // --start: each level as the player first sees it, after two seconds of standing still,
    // to check that what there is to plan shows before the first move.
    const bool atStart = argc == 5 && std::string(argv[1]) == "--start";
    if (atStart) {
        argv += 1;
        argc -= 1;
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: brimvale-contact-sheet [--start] GAME_DIR CONTENT_DIR OUT.png\n");
        return 2;
    }
    // Both paths are used after moving into the game directory.
    char cwd[4096];
    const std::string here = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
    auto absolute = [&](const std::string& p) { return !p.empty() && p[0] == '/' ? p : here + p; };
    const std::string contentDir = absolute(argv[2]);
    const std::string out = absolute(argv[3]);
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", argv[1]);
        return 1;
    }
    static platform::ScriptedWindowBackend backend;
    platform::setBackend(&backend);
    if (!backend.init() || !backend.openWindow(kWidth, kHeight, false)) {
        std::fprintf(stderr, "no display: run under Xvfb\n");
        return 1;
    }
    backend.setKeyCallback(keyCallback);
    glViewport(0, 0, kWidth, kHeight);
    textFont.open("gfx/Arialbd.ttf");
    setStartupDrawingState();
    levelList.read("lvls/levels.txt");

    std::vector<Frame> frames;
    LoopState loop;
    // The title screen, once its lights have had a few seconds to fill the courtyard.
    level.load("title");
    primeLoop(loop);
    mainMenu.activate();
    keysfile::Script still;
    still.segments.push_back({400, {}});
    still.total = 400;
    std::string why;
    play(loop, still, "title", why);
    frames.push_back(grab(backend));

    game.cameraMode = 0;  // the overview shows the whole of most levels
    for (std::size_t i = 0; i < levelList.size(); ++i) {
        keysfile::Script script;
        const std::string path = contentDir + "/levels/" + levelList.names[i] + ".keys";
        goToLevel(static_cast<int>(i));
        if (atStart) {
            script.segments.push_back({kStartSteps, {}});
            script.total = kStartSteps;
        } else if (!keysfile::read(path, script, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        if (!play(loop, script, path, why, atStart ? 0 : 200)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        std::printf("%s: %s, %d %% lit\n", levelList.names[i].c_str(),
                    level.goalReached ? "won" : "NOT won", level.litPercent());
        frames.push_back(grab(backend));
    }

    // Half-size tiles, top row of the sheet first.
    const int rows = static_cast<int>((frames.size() + kColumns - 1) / kColumns);
    const int sheetW = kColumns * kTileW, sheetH = rows * kTileH;
    std::vector<unsigned char> sheet(static_cast<std::size_t>(sheetW) * sheetH * 3, 24);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const int ox = static_cast<int>(f % kColumns) * kTileW;
        const int oy = static_cast<int>(f / kColumns) * kTileH;
        for (int y = 0; y < kTileH; ++y) {
            for (int x = 0; x < kTileW; ++x) {
                for (int k = 0; k < 3; ++k) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy) {
                        for (int dx = 0; dx < 2; ++dx) {
                            const int sy = kHeight - 1 - (2 * y + dy);  // frames are bottom first
                            sum +=
                                frames[f][(static_cast<std::size_t>(sy) * kWidth + 2 * x + dx) * 3 +
                                          k];
                        }
                    }
                    sheet[(static_cast<std::size_t>(oy + y) * sheetW + ox + x) * 3 + k] =
                        static_cast<unsigned char>(sum / 4);
                }
            }
        }
    }
    if (!stbi_write_png(out.c_str(), sheetW, sheetH, 3, sheet.data(), sheetW * 3)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("wrote %s\n", out.c_str());
    level.clear();
    return 0;
}
