#include "presentation/text.h"

#include <GL/gl.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <vector>

#include "gl_support.h"
#include "presentation/stb_face.h"

using gltest::Frame;

namespace {

struct Box {
    // Starts inside out, so the first add sets both corners to that pixel. The corners are
    // inclusive: a single pixel at x = 5 gives x0 = x1 = 5, and a width is x1 + 1 - x0.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
    void add(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// Scans the whole frame, so stray ink far from the expected place widens the box and shows up in
// the comparison. With no matching pixel the returned box is still empty().
Box inkBox(const Frame& f, const std::function<bool(const std::array<int, 3>&)>& ink) {
    Box b;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            if (ink(f.at(x, y))) {
                b.add(x, y);
            }
        }
    }
    return b;
}

bool reddish(const std::array<int, 3>& p) {
    return p[0] > 180 && p[1] < 90;
}
// White text on black passes from about half coverage up, so a box of such pixels may lose a faint
// edge column on either side.
bool whiteish(const std::array<int, 3>& p) {
    return p[0] > 128 && p[1] > 128 && p[2] > 128;
}
bool darkish(const std::array<int, 3>& p) {
    return p[0] < 40 && p[1] < 40 && p[2] < 40;
}

std::array<float, 16> modelView() {
    std::array<float, 16> m{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

std::array<float, 4> currentColour() {
    std::array<float, 4> c{};
    glGetFloatv(GL_CURRENT_COLOR, c.data());
    return c;
}

// Mid grey leaves room both ways: white text raises a channel from about 128 and a black shadow
// lowers it. The colour is set after the reset and just before drawText, which draws in the
// current colour.
Frame drawOnGrey(const std::string& text, bool shadow, float r, float g, float b) {
    gltest::resetWorld();
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(r, g, b);
    drawText(textFont, 100, 100, text, shadow, false);
    return gltest::readFrame();
}

}  // namespace

TEST(Text, ShadowIsABlackCopyOneRightOneDownBeneathTheText) {
    // White text on grey shows where the glyphs cover. Grey text on grey is seen only by its
    // shadow: the same coverage moved one right and one down, in black, under the text.
    const Frame white = drawOnGrey("HIH", false, 1, 1, 1);
    const Frame shadowOnly = drawOnGrey("HIH", true, 0.5f, 0.5f, 0.5f);
    int inked = 0;
    for (int y = 80; y < 130; ++y) {
        for (int x = 90; x < 150; ++x) {
            // Turns brightness into coverage between 0 and 1. y grows upwards, so the glyph pixel
            // that shades (x, y) from one left and one up is (x - 1, y + 1).
            const double cover = (white.at(x - 1, y + 1)[0] - 128) / 127.0;
            const double above = (white.at(x, y)[0] - 128) / 127.0;
            const double dark = (128 - shadowOnly.at(x, y)[0]) / 128.0;
            // The grey text on top hides its share of the shadow. Full shadow under half-covering
            // text gives 1 * (1 - 0.5) = 0.5, a channel near 64.
            ASSERT_NEAR(dark, cover * (1 - above), 0.12) << "at " << x << "," << y;
            EXPECT_EQ(shadowOnly.at(x, y)[0], shadowOnly.at(x, y)[2]) << "shadow is not black";
            inked += cover > 0.9 ? 1 : 0;
        }
    }
    // Without enough solid glyph pixels the comparison above would also hold for a frame with no
    // text in it.
    EXPECT_GT(inked, 40);
    EXPECT_FALSE(white.any(0, 0, 799, 599, darkish)) << "no shadow was asked for";

    // In colour, the text is drawn over its shadow: fully covered pixels keep the text colour.
    const Frame red = drawOnGrey("HIH", true, 1, 0, 0);
    for (int y = 80; y < 130; ++y) {
        for (int x = 90; x < 150; ++x) {
            // Above 250 means coverage of roughly 0.97 or more. Edge pixels are left out because
            // they blend with the shadow and the grey beneath.
            if (white.at(x, y)[0] > 250) {
                ASSERT_TRUE(reddish(red.at(x, y))) << "at " << x << "," << y;
            }
        }
    }
}

TEST(Text, LeavesTheCallersColourAndMatrixAsTheyWere) {
    for (const bool shadow : {false, true}) {
        SCOPED_TRACE(shadow ? "with shadow" : "without shadow");
        gltest::resetWorld();
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        drawText(textFont, 300, 300, "Reference", shadow, true);
        const Box reference = inkBox(gltest::readFrame(), whiteish);

        gltest::resetWorld();
        glTranslatef(120.0f, -80.0f, 0.0f);
        glScalef(2.0f, 2.0f, 1.0f);
        // Taken after the translation and scale, so the comparison below fails if drawText leaves
        // either its own matrix or a plain identity behind.
        const auto before = modelView();
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        drawText(textFont, 300, 300, "Reference", shadow, true);
        EXPECT_EQ(modelView(), before);
        EXPECT_EQ(currentColour(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
        // The caller's transform has no say in where the text lands.
        const Box moved = inkBox(gltest::readFrame(), whiteish);
        EXPECT_EQ(moved.x0, reference.x0);
        EXPECT_EQ(moved.y0, reference.y0);
        EXPECT_EQ(moved.x1, reference.x1);
    }
}

// The left bearing appears because centring uses the width alone. With llx = 1, urx = 61 and x =
// 400, the pen starts at 400 - 60 / 2 = 370, the ink runs from 371 to 431, and its middle is 401 =
// x + llx.
TEST(Text, CentringPutsTheInkMiddleOnXPlusTheLeftBearing) {
    struct Case {
        std::string text;
        float x;
    };
    for (const Case& c :
         {Case{"Brimvale", 400}, Case{"Goal reached, press Enter.", 400}, Case{"W", 123}}) {
        SCOPED_TRACE(c.text);
        float llx = 0, urx = 0;
        textFont.bbox(c.text, llx, urx);
        ASSERT_GT(urx - llx, 0.0f);

        gltest::resetWorld();
        drawText(textFont, c.x, 200, c.text, false, true);
        const Box centred = inkBox(gltest::readFrame(), whiteish);
        // The + 1 turns the inclusive last column into an edge: columns 10 to 13 span 10 to 14,
        // with the middle at 12.
        EXPECT_NEAR((centred.x0 + centred.x1 + 1) * 0.5, c.x + llx, 1.5);
        EXPECT_NEAR(centred.x1 + 1 - centred.x0, urx - llx, 2.0);

        // Not centred, the pen starts at x.
        gltest::resetWorld();
        drawText(textFont, c.x, 200, c.text, false, false);
        const Box left = inkBox(gltest::readFrame(), whiteish);
        EXPECT_NEAR(left.x0, c.x + llx, 1.5);
        // The baseline is y: ascenders above it, nothing far below.
        EXPECT_GE(left.y0, 200 - 5);
        EXPECT_GT(left.y1, 200 + 6);
    }
}

TEST(Text, EmptyTextDrawsAndMeasuresNothing) {
    // Both start at 1 so that the zeros below prove bbox wrote them.
    float llx = 1, urx = 1;
    textFont.bbox("", llx, urx);
    EXPECT_EQ(llx, 0.0f);
    EXPECT_EQ(urx, 0.0f);
    gltest::resetWorld();
    drawText(textFont, 400, 300, "", true, true);
    EXPECT_TRUE(
        inkBox(gltest::readFrame(), [](const auto& p) { return p[0] + p[1] + p[2] > 0; }).empty());
}

TEST(Text, AFontThatCannotBeReadDrawsAndMeasuresNothing) {
    const std::string garbage = gltest::workDir() + "/garbage.ttf";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // TextFont opens the file.
    std::ofstream(garbage) << "this is not a font";
    const std::string empty = gltest::workDir() + "/empty.ttf";
    // Braces make this a temporary that creates a file of zero length. With parentheses it would
    // declare a new variable called empty.
    std::ofstream{empty};
    for (const std::string& path : {std::string("no/such/font.ttf"), garbage, empty}) {
        SCOPED_TRACE(path);
        TextFont font(path.c_str());
        EXPECT_FALSE(font.ok());
        // Sizing, measuring and drawing must all stay callable on a font that failed to load, so
        // callers need not test ok() first.
        font.faceSize(16, 72);
        float llx = 5, urx = 5;
        font.bbox("Brimvale", llx, urx);
        EXPECT_EQ(llx, 0.0f);
        EXPECT_EQ(urx, 0.0f);
        EXPECT_EQ(font.lineHeight(), 0.0f);

        gltest::resetWorld();
        glColor3f(0.3f, 0.6f, 0.9f);
        drawText(font, 400, 300, "Brimvale", true, true);
        EXPECT_EQ(currentColour(), (std::array<float, 4>{0.3f, 0.6f, 0.9f, 1.0f}));
        EXPECT_TRUE(inkBox(gltest::readFrame(), [](const auto& p) {
                        return p[0] + p[1] + p[2] > 0;
                    }).empty());
    }
}

// The largest system fonts are tens of MiB: the game's own face with 40 MiB behind its tables
// (which no font reader looks at) draws and measures as the face does.
TEST(Text, AFontFileOfTensOfMegabytesIsRead) {
    const std::string big = gltest::workDir() + "/big.ttf";
    {
        std::ifstream face(BRIMVALE_GAME_DIR "/gfx/Arialbd.ttf", std::ios::binary);
        std::ofstream out(big, std::ios::binary);
        out << face.rdbuf();
        out << std::string(std::size_t(40) << 20, '\0');
    }
    TextFont font(big.c_str());
    ASSERT_TRUE(font.ok());
    font.faceSize(16, 72);
    float llx = 0, urx = 0, wantLlx = 0, wantUrx = 0;
    font.bbox("Brimvale", llx, urx);
    textFont.bbox("Brimvale", wantLlx, wantUrx);
    EXPECT_GT(urx - llx, 40.0f);
    EXPECT_EQ(llx, wantLlx);
    EXPECT_EQ(urx, wantUrx);
    EXPECT_EQ(font.lineHeight(), textFont.lineHeight());
}

TEST(Text, LineHeightIsTheFacesBoxAtSixteen) {
    // Sixteen units to the em; the face's box is a little taller than that.
    EXPECT_GT(textFont.lineHeight(), 16.0f);
    EXPECT_LT(textFont.lineHeight(), 24.0f);
}

// The browser's text back end (stb_truetype) measures and places text as the desktop's FTGL
// does: the same ink boxes and line height, and every glyph's bitmap at FreeType's corner, so
// each text lands on the same pixels.
TEST(Text, BrowserFaceMatchesTheDesktopFont) {
    const std::string fontPath = BRIMVALE_GAME_DIR "/gfx/Arialbd.ttf";
    std::ifstream file(fontPath, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    StbFace face;
    ASSERT_TRUE(face.open(bytes));
    // The size has to be set before anything is measured, and must be the 16 that textFont uses.
    face.setSize(16.0f);
    EXPECT_FLOAT_EQ(face.lineHeight(), textFont.lineHeight());

    std::vector<std::string> texts = {"Play",
                                      "Help",
                                      "Exit",
                                      "Continue",
                                      "Restart",
                                      "Quit",
                                      "Brimvale - an original game by the Brimvale team",
                                      "Toggle invert mode with I.",
                                      "37% lit, 80% needed.",
                                      "Goal reached, press Enter to move on.",
                                      "AVAWTo -_ ,.",
                                      " leading and trailing spaces ",
                                      "Fps: 60"};
    // The trailing x brings the first character's advance into the right edge. Alone, a glyph's
    // box shows just its own ink.
    for (int code = 32; code < 256; ++code) {
        texts.push_back(std::string(1, static_cast<char>(code)) + "x");
    }
    for (const std::string& text : texts) {
        float llx = 0, urx = 0, webLlx = 0, webUrx = 0;
        textFont.bbox(text, llx, urx);
        face.bbox(text, webLlx, webUrx);
        // One sixty-fourth of a pixel is the step of FreeType's 26.6 fixed-point coordinates.
        EXPECT_NEAR(webLlx, llx, 1.0f / 64) << '"' << text << '"';
        EXPECT_NEAR(webUrx, urx, 1.0f / 64) << '"' << text << '"';
    }

    // Glyph corners and advances against FreeType, loaded the way FTGL's texture font loads.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_New_Face(library, fontPath.c_str(), 0, &ft), 0);
    // Sizes are in sixty-fourths of a point, and at 72 dpi a point is a pixel, so this is 16
    // pixels to the em.
    FT_Set_Char_Size(ft, 16 * 64, 16 * 64, 72, 72);
    std::vector<StbFace::Quad> quads;
    int drawn = 0;
    for (int code = 33; code < 256; ++code) {
        SCOPED_TRACE(code);
        // Without hinting the outline keeps its unrounded shape and advance, and embedded bitmaps
        // are passed over in favour of the outline.
        ASSERT_EQ(FT_Load_Char(ft, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        ASSERT_EQ(FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bitmap = ft->glyph->bitmap;
        const std::string text(1, static_cast<char>(code));
        EXPECT_FLOAT_EQ(face.advance(text), static_cast<float>(ft->glyph->advance.x) / 64.0f);
        // quads is reused from one code to the next, so layout must replace its contents, not
        // append to them.
        face.layout(text, quads);
        if (bitmap.width == 0 || bitmap.rows == 0) {
            EXPECT_TRUE(quads.empty());
            continue;
        }
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].x0, static_cast<float>(ft->glyph->bitmap_left));
        // bitmap_top is the height of the top row above the baseline, so it matches the quad's
        // upper edge y1, with y growing upwards and the pen at 0.
        EXPECT_EQ(quads[0].y1, static_cast<float>(ft->glyph->bitmap_top));
        EXPECT_EQ(quads[0].x1 - quads[0].x0, static_cast<float>(bitmap.width));
        EXPECT_EQ(quads[0].y1 - quads[0].y0, static_cast<float>(bitmap.rows));
        ++drawn;
    }
    // Guards against a face whose glyphs are mostly blank, which would pass through the empty
    // branch above.
    EXPECT_GT(drawn, 150);
    // The face goes first: FT_Done_FreeType releases the library's remaining faces, and the handle
    // would then dangle.
    FT_Done_Face(ft);
    FT_Done_FreeType(library);
}
