// The picture in a resized window: the largest centred 4:3 area, black around it, the same
// frame as at the requested size where the area is that size.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/game.h"
#include "app/picture_area.h"
#include "gl_support.h"
#include "level/level.h"
#include "menus/menu.h"

namespace {

using Pixel = std::array<int, 3>;

bool black(const Pixel& p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

class Resize : public ::testing::Test {
  protected:
    // Back to the 800 x 600 window the other tests draw into, with its buffers and
    // viewport in place.
    void TearDown() override {
        ASSERT_NO_FATAL_FAILURE(resizeTo(800, 600));
        gltest::resetWorld();
        gltest::runPasses(2, 0.0);
        gltest::resetWorld();
    }

    // Resizes the shared window and waits until its framebuffer has the new size.
    static void resizeTo(int width, int height) {
        gltest::backend().resizeWindow(width, height);
        int w = 0, h = 0;
        // The X server takes its time under load: wait for the new size, not a count of polls.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            gltest::backend().pollEvents();
            gltest::backend().framebufferSize(w, h);
            if ((w == width && h == height) || std::chrono::steady_clock::now() > deadline) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
    }

    static void titleScreen() {
        gltest::resetWorld();
        gltest::writeMap("title", {"########", "#..*...#", "#.##+..#", "#....-.#", "########"}, 0,
                         0, 0);
        ASSERT_TRUE(level.load("title"));
        mainMenu.activate();
        gltest::runPasses(60, 0.01);
    }
};

// In a window dragged wider or taller the picture keeps its size and shape in the middle,
// the frame of the 800 x 600 window, and the border stays black.
TEST_F(Resize, LargerWindowCentresTheSameFrame) {
    ASSERT_NO_FATAL_FAILURE(titleScreen());
    const gltest::Frame requested = gltest::readFrame();
    ASSERT_EQ(requested.width, 800);

    struct Case {
        int width, height, x, y;
    };
    for (const Case c : {Case{1000, 600, 100, 0}, Case{800, 750, 0, 75}}) {
        ASSERT_NO_FATAL_FAILURE(resizeTo(c.width, c.height));
        // No game time: the same scene drawn again. The window's buffers take the new size
        // at the end of the frame drawn during the resize, so the second frame is read.
        gltest::runPasses(2, 0.0);
        const gltest::Frame f = gltest::readFrame();
        int border = 0, differing = 0, lit = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const bool inside = x >= c.x && x < c.x + 800 && y >= c.y && y < c.y + 600;
                if (!inside) {
                    border += black(f.at(x, y)) ? 0 : 1;
                    continue;
                }
                const Pixel p = f.at(x, y), q = requested.at(x - c.x, y - c.y);
                int d = 0;
                for (int i = 0; i < 3; ++i) {
                    d = std::max(d, std::abs(p[i] - q[i]));
                }
                differing += d > 24 ? 1 : 0;
                lit += black(p) ? 0 : 1;
            }
        }
        EXPECT_EQ(border, 0) << c.width << "x" << c.height << ": lit border pixels";
        // As the golden frames allow: the rasteriser may place a few edge pixels otherwise.
        EXPECT_LE(differing, 800 * 600 / 2000) << c.width << "x" << c.height;
        EXPECT_GT(lit, 800 * 600 / 50) << c.width << "x" << c.height << ": nothing drawn";
    }
}

// Inverted, the picture area turns white and the bars stay black: the white rectangle is
// exactly the largest centred 4:3 area, whatever the shape of the window.
TEST_F(Resize, InvertedPictureFillsExactlyItsArea) {
    for (const auto& [width, height] :
         {std::pair{1600, 900}, {800, 800}, {1280, 1024}, {640, 480}}) {
        ASSERT_NO_FATAL_FAILURE(resizeTo(width, height));
        gltest::resetWorld();
        mainMenu.activate();
        game.helpShown = true;  // the help picture in the middle, black corners
        game.invertMode = true;
        gltest::runPasses(2, 0.0);  // the second frame after the resize, as above
        const gltest::Frame f = gltest::readFrame();
        const PictureArea a = pictureArea(width, height);
        int outsideLit = 0, insideCorners = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const bool inside = x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
                if (!inside) {
                    outsideLit += black(f.at(x, y)) ? 0 : 1;
                }
            }
        }
        for (const auto& [x, y] : {std::pair{a.x, a.y},
                                   {a.x + a.width - 1, a.y},
                                   {a.x, a.y + a.height - 1},
                                   {a.x + a.width - 1, a.y + a.height - 1}}) {
            insideCorners += f.at(x, y) == Pixel{255, 255, 255} ? 1 : 0;
        }
        EXPECT_EQ(outsideLit, 0) << width << "x" << height;
        EXPECT_EQ(insideCorners, 4) << width << "x" << height;
    }
}

}  // namespace
