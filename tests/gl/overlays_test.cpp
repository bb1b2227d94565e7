/*
 * Draws the help picture, the title texts and a whole frame into the test window, then reads the
 * pixels back and judges them by colour. Each test calls gltest::resetWorld() first, sets the
 * state it needs, draws, and only then reads the frame. Rows count upward from the bottom of the
 * window, so the larger y is the higher pixel.
 */
#include "app/overlays.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/game.h"
#include "app/main_loop.h"
#include "gl_support.h"
#include "level/level.h"
#include "menus/menu.h"

namespace {

using Pixel = std::array<int, 3>;

// Compares channel by channel, limit included: with the default tolerance 220 matches 226 but not
// 227.
bool near(const Pixel& p, const Pixel& q, int tolerance = 6) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(p[i] - q[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

bool black(const Pixel& p) {
    return p[0] < 30 && p[1] < 30 && p[2] < 30;
}

}  // namespace

TEST(HelpScreen, ShowsThePictureUprightInTheMiddle) {
    gltest::resetWorld();
    drawHelpScreen();
    const gltest::Frame f = gltest::readFrame();
    // The fixture picture: white frame, red block top left, blue block bottom right.
    EXPECT_TRUE(near(f.at(144 + 40, 556 - 40), {220, 30, 30}));
    // Centring 512 in 800 x 600 puts the square at x 144 to 656 and y 44 to 556; the block samples
    // lie 40 pixels in from its corners.
    EXPECT_TRUE(near(f.at(656 - 40, 44 + 40), {30, 30, 220}));
    EXPECT_TRUE(near(f.at(400, 300), {30, 60, 30}));
    // These two sit 2 and 3 pixels inside the edge and the loop below probes 2 pixels outside,
    // which together pin the square's position.
    EXPECT_TRUE(near(f.at(146, 300), {255, 255, 255}));
    EXPECT_TRUE(near(f.at(400, 553), {255, 255, 255}));
    // Nothing outside the 512 x 512 square.
    for (const auto& [x, y] : {std::pair{142, 300}, {658, 300}, {400, 42}, {400, 558}}) {
        EXPECT_EQ(f.at(x, y), (Pixel{0, 0, 0})) << x << "," << y;
    }
}

TEST(HelpScreen, AMissingPictureIsReportedOnceAndShowsAPlainSquare) {
    namespace fs = std::filesystem;
    const std::string help = gltest::workDir() + "/gfx/help.tga";
    fs::rename(help, help + ".away");
    gltest::resetWorld();
    testing::internal::CaptureStdout();
    drawHelpScreen();
    // The file is back before the second draw, so a retry would succeed and turn the corner sample
    // red instead of white.
    fs::rename(help + ".away", help);
    drawHelpScreen();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not load help screen");
    const gltest::Frame f = gltest::readFrame();
    EXPECT_EQ(f.at(400, 300), (Pixel{255, 255, 255}));
    EXPECT_EQ(f.at(144 + 40, 556 - 40), (Pixel{255, 255, 255})) << "the load was retried";
}

TEST(TitleTexts, CreditAlwaysAndTheInvertHintOnceUnlocked) {
    for (const bool unlocked : {false, true}) {
        SCOPED_TRACE(unlocked ? "unlocked" : "locked");
        gltest::resetWorld();
        // Mid grey, about 128, is neither bright (above 200) nor black (below 30), so glyphs and
        // shadows both stand out from the background.
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        game.invertUnlocked = unlocked;
        drawTitleTexts();
        const gltest::Frame f = gltest::readFrame();
        const auto bright = [](const Pixel& p) { return p[0] > 200 && p[1] > 200; };
        // The credit: centred on 400 at baseline 6, no shadow.
        EXPECT_TRUE(f.any(390, 4, 410, 20, bright));
        EXPECT_FALSE(f.any(0, 0, 799, 20, black)) << "the credit has no shadow";
        EXPECT_EQ(f.any(0, 0, 120, 24, bright), false) << "the credit is not centred";
        // The hint at baseline 28, with shadow.
        EXPECT_EQ(f.any(300, 27, 500, 42, bright), unlocked);
        EXPECT_EQ(f.any(300, 25, 500, 42, black), unlocked);
        EXPECT_FALSE(f.any(0, 50, 799, 599, bright));
    }
}

TEST(Inversion, TurnsTheWholeFrameIntoItsNegative) {
    gltest::resetWorld();
    // Something of every kind on screen: lit and dark floor, walls, void, menu, texts.
    gltest::fillLevel({"#.#.# ", "......", "+. .#."}, 0.0f);
    for (std::size_t i = 0; i < level.cornerLight.size(); ++i) {
        // Corner lights cycle through 0, 0.25, 0.5, 0.75 and 1.
        level.cornerLight[i] = static_cast<float>(i % 5) * 0.25f;
    }
    game.cameraMode = 0;
    mainMenu.activate();
    LoopState loop;
    primeLoop(loop);

    drawFrame(loop);
    const gltest::Frame normal = gltest::readFrame();
    // Only this flag changes between the two draws, so the frames can be compared pixel for pixel.
    game.invertMode = true;
    drawFrame(loop);
    const gltest::Frame negative = gltest::readFrame();

    int mismatches = 0, shades = 0;
    std::set<int> seen;
    for (std::size_t i = 0; i < normal.rgb.size(); ++i) {
        // A channel and its negative add up to 255, give or take 1 for rounding: 100 may pair with
        // 154 to 156.
        mismatches += std::abs(normal.rgb[i] + negative.rgb[i] - 255) > 1 ? 1 : 0;
        if (seen.insert(normal.rgb[i]).second) {
            shades += 1;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // A uniform frame could pass the sum check too, so enough distinct channel values are
    // required.
    EXPECT_GT(shades, 32) << "the frame had too little in it to show anything";
    // Texturing comes back on; blending is left for the next frame to set.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}
