/*
 * Draws the HUD into the hidden window and reads the frame back to check bar lengths, text
 * positions and how much text is drawn. segments() turns one pixel row of a bar into colours and
 * end positions, and expectText() measures the white ink around a baseline against the font's own
 * box. Tests with made-up values call hudLevel() first, since it wipes the world, then set what is
 * to be shown and call drawHud(). One test plays a real level instead, and one draws the title
 * line directly.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "app/overlays.h"
#include "entities/player.h"
#include "gl_support.h"
#include "level/level.h"
#include "platform/keys.h"
#include "presentation/text.h"

namespace {

using Pixel = std::array<int, 3>;

char hue(const Pixel& p) {
    const bool r = p[0] > 100, g = p[1] > 100;
    // Bar colours have little blue, so white text and anything else with blue over 60 reads as '?'
    // rather than yellow.
    if (p[2] > 60) {
        return '?';
    }
    return r && g ? 'Y' : r ? 'R' : g ? 'G' : '.';
}

// The colours along a bar's row up to x1, each with the x at which it ends: "G400 R600 Y800".
std::string segments(const gltest::Frame& f, int y, int x1 = 800) {
    std::string out;
    char current = hue(f.at(0, y));
    for (int x = 1; x <= x1; ++x) {
        // The zero character at x1 matches no colour and so closes the last run; pixel x1 is not
        // read, which lets it equal the frame width.
        const char h = x < x1 ? hue(f.at(x, y)) : '\0';
        if (h != current) {
            out += (out.empty() ? "" : " ") + std::string(1, current) + std::to_string(x);
            current = h;
        }
    }
    return out;
}

Player* addPlayer() {
    auto* p = new Player();
    p->x = 1.5f;
    p->y = 1.5f;
    level.entities.push_front(p);
    level.player = p;
    return p;
}

void hudLevel() {
    gltest::resetWorld();
    gltest::fillLevel({"...", "...", "..."}, 0.0f);
    // Three levels, so index 2 is the last one, where the completion texts are expected.
    levelList.names = {"a", "b", "c"};
    levelList.titles = {"Alpha", "Beta", "Gamma"};
}

bool white(const Pixel& p) {
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// The white ink of a HUD line matches the given text's ink box (the shadow lies right of it).
void expectText(const gltest::Frame& f, float x, float baseline, const std::string& text,
                bool centred) {
    float llx = 0, urx = 0;
    textFont.bbox(text, llx, urx);
    // Where the ink should begin. With llx 1, urx 101 and x 400, centred text starts at 350 and
    // its ink at 351.
    const float left = (centred ? x - (urx - llx) * 0.5f : x) + llx;
    int x0 = f.width, x1 = -1;
    // Scans 15 whole rows, so no other white may lie level with the text. With no ink at all x0
    // stays at the frame width and the first check fails.
    for (int y = static_cast<int>(baseline) - 3; y <= static_cast<int>(baseline) + 11; ++y) {
        for (int px = 0; px < f.width; ++px) {
            if (white(f.at(px, y))) {
                x0 = std::min(x0, px);
                x1 = std::max(x1, px);
            }
        }
    }
    EXPECT_NEAR(x0, left, 2.0) << "\"" << text << "\" at " << baseline;
    EXPECT_NEAR(x1 + 1 - x0, urx - llx, 3.0) << "\"" << text << "\" at " << baseline;
}

}  // namespace

TEST(Hud, LitBarShowsTheShareAgainstTheGoal) {
    struct Case {
        float litShare;
        int goal;
        std::string expected;
    };
    // The expected green ends at the share of 800 pixels taken up to a multiple of 4: 0.123 gives
    // 98.4, so 100, and 0.7475 gives 598, so 600, just where a goal of 75 ends.
    const Case cases[] = {
        {0.5f, 75, "G400 R600 Y800"},
        {0.7475f, 75, "G600 Y800"},  // 75 per cent: the goal met
                                     // exactly, no red
        {0.9f, 50, "G720 Y800"},     // beyond the goal: yellow from the lit share on
        {0.0f, 100, "R800"},
        {1.0f, 100, "G800"},
        {0.123f, 30, "G100 R240 Y800"},
        {0.2f, 110, "G160 R800"},  // a goal past 100: red runs off the edge, no yellow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.litShare) + " against " + std::to_string(c.goal));
        hudLevel();
        addPlayer();
        level.litShare = c.litShare;
        level.goalPercent = c.goal;
        drawHud();
        EXPECT_EQ(segments(gltest::readFrame(), 0), c.expected);
        // The bar fills its 24 rows and no more.
        EXPECT_NE(hue(gltest::readFrame().at(790, 23)), '.');
    }
}

TEST(Hud, StockBarsShowReadinessAndAreAllRedWhenNoneAreLeft) {
    struct Case {
        int stock, cooldown;
        std::string expected;
    };
    // Green is 100 minus the cooldown, again taken up to a multiple of 4: cooldown 50 gives 52, 3
    // gives 97 and so 100, 4 gives 96. With no stock left the cooldown does not matter.
    const Case cases[] = {
        {10, 0, "G100"},     {10, 100, "R100"}, {10, 50, "G52 R100"}, {10, 3, "G100"},
        {10, 4, "G96 R100"}, {0, 0, "R100"},    {0, 37, "R100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stock) + " left, cooldown " + std::to_string(c.cooldown));
        for (const bool bombs : {true, false}) {
            SCOPED_TRACE(bombs ? "bombs" : "lights");
            hudLevel();
            Player* p = addPlayer();
            (bombs ? p->bombs : p->lights) = c.stock;
            (bombs ? p->bombCooldown : p->lightCooldown) = c.cooldown;
            drawHud();
            const gltest::Frame f = gltest::readFrame();
            // Rows 24 and 47 are the bottom and top of the bombs bar, 48 and 71 those of the
            // lights bar, all clear of the text. Reading on to 101 takes in one black pixel, which
            // pins the bar at 100 wide.
            EXPECT_EQ(segments(f, bombs ? 24 : 48, 101), c.expected + " .101");
            EXPECT_EQ(segments(f, bombs ? 47 : 71, 101), c.expected + " .101");
            expectText(f, 4, bombs ? 30 : 54,
                       (bombs ? "Bombs: " : "Lights: ") + std::to_string(c.stock), false);
        }
    }
}

TEST(Hud, TextsForPlayGoalAndCompletion) {
    const std::vector<std::pair<float, std::string>> firstCompletion = {
        {552, "Congratulations!"},
        {536, "You've completed the game!"},
        {504, "The skip level cheat is F3+F10."},
        {486, "Invert mode will be activated :)"},
        {454, "Press Enter to continue."}};
    const std::vector<std::pair<float, std::string>> laterCompletion = {
        {552, "Congratulations!"},
        {504, "You've completed the game... again!"},
        {454, "Press Enter to continue."}};
    struct Case {
        const char* label;
        int levelIndex;
        bool goalReached, invertUnlocked;
        std::vector<std::pair<float, std::string>> centred;
    };
    // Index 1 of three levels gets the plain goal line, index 2 the completion lines, and
    // invertUnlocked picks between their two versions.
    const Case cases[] = {
        {"playing", 0, false, false, {}},
        {"last level still playing", 2, false, false, {}},
        {"goal reached", 1, true, false, {{566, "Goal reached, press Enter to move on."}}},
        {"first completion", 2, true, false, firstCompletion},
        {"later completion", 2, true, true, laterCompletion},
    };
    const float rows[] = {566, 552, 536, 504, 486, 454};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hudLevel();
        Player* p = addPlayer();
        p->bombs = 7;
        p->lights = 12;
        level.litShare = 0.7474f;  // shown as 74 (74.99 truncated)
        level.goalPercent = 80;
        level.goalReached = c.goalReached;
        game.levelIndex = c.levelIndex;
        game.invertUnlocked = c.invertUnlocked;
        drawHud();
        const gltest::Frame f = gltest::readFrame();

        expectText(f, 4, 6, "74% lit, 80% needed.", false);
        expectText(f, 4, 30, "Bombs: 7", false);
        expectText(f, 4, 54, "Lights: 12", false);
        expectText(f, 4, 582,
                   "Level " + std::to_string(c.levelIndex + 1) + ": " +
                       levelList.titles[static_cast<std::size_t>(c.levelIndex)],
                   false);
        for (const float y : rows) {
            bool shown = false;
            for (const auto& [row, text] : c.centred) {
                if (row == y) {
                    expectText(f, 400, row, text, true);
                    shown = true;
                }
            }
            // The box checked stays clear of ink hanging down from the line above: for row 552 it
            // is 554 to 560, under a line at 566.
            if (!shown) {
                // Nothing else between the level title and the stock bars' rows.
                EXPECT_FALSE(f.any(0, static_cast<int>(y) + 2, 799, static_cast<int>(y) + 8, white))
                    << "unexpected text at " << y;
            }
        }
    }
}

TEST(Hud, NothingWithoutAPlayer) {
    hudLevel();
    // Set so that a goal text would be due if there were a player.
    level.goalReached = true;
    drawHud();
    const gltest::Frame f = gltest::readFrame();
    EXPECT_FALSE(f.any(0, 0, 799, 599, [](const Pixel& p) { return p[0] + p[1] + p[2] > 0; }));
}

TEST(Hud, BombsBarRefillsInTheHundredStepsAfterAKick) {
    gltest::resetWorld();
    gltest::writeMap("kick",
                     {"########", "#......#", "#......#", "#...@..#", "#......#", "#......#",
                      "#......#", "########"},
                     90, 3, 2);
    ASSERT_TRUE(level.load("kick"));
    levelList.names = {"kick"};
    levelList.titles = {"Kick"};
    game.activeMenu = nullptr;
    gltest::runPasses(5, 0.01);

    const auto bombsBar = [] { return segments(gltest::readFrame(), 25, 100); };
    EXPECT_EQ(bombsBar(), "G100");
    gltest::backend().hold(key::LeftCtrl);
    // A pass of 0.01 s runs one entity step, so one kick is made and the stock goes from 3 to 2.
    gltest::runPasses(1, 0.01);
    gltest::backend().release(key::LeftCtrl);
    ASSERT_EQ(level.player->bombs, 2);
    EXPECT_EQ(bombsBar(), "R100") << "no green right after the kick";
    // 48 steps bring the cooldown from 100 to 52, so green is 48; the next 52 bring it to 0.
    gltest::runPasses(48, 0.01);
    EXPECT_EQ(bombsBar(), "G48 R100");
    gltest::runPasses(52, 0.01);
    EXPECT_EQ(bombsBar(), "G100");
    EXPECT_EQ(level.player->bombCooldown, 0);
    expectText(gltest::readFrame(), 4, 30, "Bombs: 2", false);
}

// Long enough to run far past the right edge of the view, with narrow and wide glyphs.
std::string longTitle(std::size_t bytes) {
    std::string title;
    for (int i = 0; title.size() < bytes; ++i) {
        // The W also ends the hex escape; a digit or a letter from A to F there would be read as
        // part of it. The last piece is kept whole, so the title may run a little past `bytes`.
        title += "Iil. " + std::to_string(i) + " \xC9W ";
    }
    return title;
}

// What the cut leaves out cannot be seen: the line drawn whole and drawn cut give the same
// frame. And the cut comes soon after the edge.
TEST(Hud, TitleCutPastTheEdgeLooksTheSame) {
    const std::string line = "Level 1: " + longTitle(3000);
    // 796 is the width from the line's start at x = 4 to the edge at 800.
    const std::size_t n = textFont.fittingLength(line, 796.0f);
    ASSERT_LT(n, 600u);
    float llx = 0, urx = 0;
    textFont.bbox(line.substr(0, n / 2), llx, urx);
    EXPECT_LT(urx, 796.0f + 2 * textFont.lineHeight()) << "cut at most twice as far as needed";
    auto drawn = [](const std::string& text) {
        gltest::resetWorld();
        glColor3f(1.0f, 1.0f, 1.0f);
        drawText(textFont, 4, 582, text, true, false);
        return gltest::readFrame();
    };
    const gltest::Frame whole = drawn(line);
    const gltest::Frame cut = drawn(line.substr(0, n));
    EXPECT_TRUE(whole.rgb == cut.rgb);
    EXPECT_EQ(textFont.fittingLength("Level 1: Alpha", 796.0f), 14u);
}

// A title of any length costs the HUD a few hundred characters a frame, like one that just
// fills the line, and shows its beginning as ever.
TEST(Hud, TitleOfAnyLengthDrawsOnlyWhatCanBeSeen) {
    hudLevel();
    addPlayer();
    // This is 8388608 bytes, so drawing the whole title would pass the limit of 2000 thousands of
    // times over.
    levelList.titles[0] = longTitle(std::size_t(8) << 20);
    game.levelIndex = 0;
    // The font keeps a running total, so only the difference belongs to this frame.
    const std::size_t before = textFont.drawnCharacters();
    drawHud();
    const std::size_t drawn = textFont.drawnCharacters() - before;
    EXPECT_LT(drawn, 2000u);
    // The line starts where it always does and runs to the edge.
    const gltest::Frame f = gltest::readFrame();
    float llx = 0, urx = 0;
    textFont.bbox("L", llx, urx);
    int x0 = f.width, x1 = -1;
    // The same rows expectText() would scan for a baseline of 582. Its width check cannot serve
    // here, as the text runs off the view.
    for (int y = 579; y <= 593; ++y) {
        for (int x = 0; x < f.width; ++x) {
            if (white(f.at(x, y))) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
        }
    }
    EXPECT_NEAR(x0, 4 + llx, 2.0);
    EXPECT_GE(x1, 790);
}
