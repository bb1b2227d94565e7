#include <GL/gl.h>
#include <gtest/gtest.h>

#include "gl_support.h"
#include "menus/menu.h"
#include "presentation/text.h"

namespace {

// Glyph ink in the highlight colour: light cyan, never grey or white.
bool cyan(const std::array<int, 3>& p) {
    return p[2] > 150 && p[1] > 150 && p[0] < p[1] - 50;
}
bool white(const std::array<int, 3>& p) {
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// The band of rows a line of text whose baseline is y occupies.
int bandTop(float y) {
    return static_cast<int>(y) + 12;
}
int bandBottom(float y) {
    return static_cast<int>(y) - 2;
}

struct MenuCase {
    Menu* menu;
    int selected;
};

}  // namespace

TEST(MenuDraw, TitleAndItemsCentredWithTheSelectedItemInCyan) {
    for (const MenuCase& c :
         {MenuCase{&mainMenu, 0}, MenuCase{&mainMenu, 1}, MenuCase{&mainMenu, 2},
          MenuCase{&pauseMenu, 0}, MenuCase{&pauseMenu, 2}}) {
        SCOPED_TRACE(c.menu->title + " with item " + std::to_string(c.selected));
        gltest::resetWorld();
        c.menu->selected = c.selected;
        c.menu->draw();
        const gltest::Frame f = gltest::readFrame();
        const float h = textFont.lineHeight();

        // Title row at 300 + 1.5 h, always white, centred on 400.
        const float titleY = 300 + 1.5f * h;
        EXPECT_TRUE(f.any(300, bandBottom(titleY), 500, bandTop(titleY), white));
        EXPECT_FALSE(f.any(0, bandBottom(titleY), 799, bandTop(titleY), cyan));
        EXPECT_FALSE(f.any(0, bandBottom(titleY), 340, bandTop(titleY), white)) << "not centred";

        for (int i = 0; i < 3; ++i) {
            const float y = 300 - (0.5f + i) * h;
            SCOPED_TRACE("item " + std::to_string(i));
            const bool isSelected = i == c.selected;
            EXPECT_EQ(f.any(340, bandBottom(y), 460, bandTop(y), cyan), isSelected);
            EXPECT_EQ(f.any(340, bandBottom(y), 460, bandTop(y), white), !isSelected);
        }
        // The empty row between the title and the items.
        const float gap = 300 + 0.5f * h;
        EXPECT_FALSE(f.any(0, bandBottom(gap) + 3, 799, bandTop(gap) - 5, white));

        // The colour is left at the last item's.
        std::array<float, 4> colour{};
        glGetFloatv(GL_CURRENT_COLOR, colour.data());
        EXPECT_EQ(colour[0], c.selected == 2 ? 0.5f : 1.0f);
    }
    mainMenu.selected = 0;
    pauseMenu.selected = 0;
}
