// Texts are byte strings, one character code per byte, whatever the bytes are: a level
// title from a damaged level list reaches the HUD as it is.
#include <gtest/gtest.h>

#include <string>

#include "gl_support.h"
#include "presentation/text.h"

namespace {

struct Ink {
    int top = -1, bottom = 1 << 30, count = 0;
};

Ink inkOf(const std::string& text) {
    gltest::resetWorld();
    drawText(textFont, 300, 300, text, false, false);
    const gltest::Frame f = gltest::readFrame();
    Ink ink;
    for (int y = 250; y < 360; ++y) {
        for (int x = 280; x < 360; ++x) {
            const auto p = f.at(x, y);
            if (p[0] + p[1] + p[2] > 300) {
                ink.count += 1;
                ink.top = std::max(ink.top, y);
                ink.bottom = std::min(ink.bottom, y);
            }
        }
    }
    return ink;
}

TEST(TextBytes, EveryByteIsOneCharacterCode) {
    // 0xC9 alone is no UTF-8 at all; as a character code it is E with an acute accent: the
    // same letter and width as E with ink above it.
    const Ink e = inkOf("E");
    const Ink eAcute = inkOf("\xC9");
    ASSERT_GT(e.count, 20);
    EXPECT_EQ(eAcute.bottom, e.bottom);
    EXPECT_GT(eAcute.top, e.top + 2);
    float eLeft = 0, eRight = 0, acuteLeft = 0, acuteRight = 0;
    textFont.bbox("E", eLeft, eRight);
    textFont.bbox("\xC9", acuteLeft, acuteRight);
    EXPECT_NEAR(acuteRight - acuteLeft, eRight - eLeft, 1.0f);
}

TEST(TextBytes, AnyBytesAreDrawnAndMeasuredSafely) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
        const std::string one(1, static_cast<char>(b));
        float llx = 0, urx = 0;
        textFont.bbox(one, llx, urx);
        EXPECT_LE(llx, urx) << "byte " << b;
        gltest::resetWorld();
        drawText(textFont, 400, 300, one, true, true);
    }
    float llx = 0, urx = 0;
    textFont.bbox(all, llx, urx);
    EXPECT_GT(urx - llx, 1000.0f);  // some 200 printable glyphs
    gltest::resetWorld();
    drawText(textFont, 4, 582, all, true, false);
}

}  // namespace
