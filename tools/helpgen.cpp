// brimvale-helpgen FONT OUT.tga: draws the 512 x 512 help picture with the game's font.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "picture.h"

using namespace content;

namespace {

constexpr int kSize = 512;

const Rgb kText{0.92f, 0.92f, 0.88f};
const Rgb kDim{0.62f, 0.64f, 0.70f};
const Rgb kGold{1.0f, 0.80f, 0.35f};
const Rgb kKeyFace{0.20f, 0.22f, 0.30f};
const Rgb kKeyEdge{0.62f, 0.66f, 0.78f};

class Writer {
public:
    Writer(FT_Face face, Canvas& canvas) : face_(face), c_(canvas) {}

    void size(int px) { FT_Set_Pixel_Sizes(face_, 0, px); }

    float width(const std::string& text) {
        float w = 0;
        for (unsigned char ch : text) {
            if (FT_Load_Char(face_, ch, FT_LOAD_DEFAULT) == 0) {
                w += face_->glyph->advance.x / 64.0f;
            }
        }
        return w;
    }

    // Draws text with its baseline at y (pixels from the top).
    void draw(float x, float y, const std::string& text, Rgb colour) {
        for (unsigned char ch : text) {
            if (FT_Load_Char(face_, ch, FT_LOAD_RENDER) != 0) {
                continue;
            }
            const FT_GlyphSlot g = face_->glyph;
            const int ox = int(std::lround(x)) + g->bitmap_left;
            const int oy = int(std::lround(y)) - g->bitmap_top;
            for (unsigned r = 0; r < g->bitmap.rows; ++r) {
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const float a = g->bitmap.buffer[r * g->bitmap.pitch + col] / 255.0f;
                    c_.blend(ox + int(col), oy + int(r), colour, a);
                }
            }
            x += g->advance.x / 64.0f;
        }
    }

    void centred(float y, const std::string& text, Rgb colour) {
        draw((kSize - width(text)) / 2, y, text, colour);
    }

    // Wraps text into lines no wider than maxWidth; returns the y after the last line.
    float paragraph(float x, float y, float maxWidth, float lineStep, const std::string& text,
                    Rgb colour) {
        std::string line, word;
        auto flush = [&]() {
            draw(x, y, line, colour);
            y += lineStep;
            line.clear();
        };
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ' ') {
                const std::string candidate = line.empty() ? word : line + " " + word;
                if (!line.empty() && width(candidate) > maxWidth) {
                    flush();
                    line = word;
                } else {
                    line = candidate;
                }
                word.clear();
            } else {
                word += text[i];
            }
        }
        if (!line.empty()) flush();
        return y;
    }

private:
    FT_Face face_;
    Canvas& c_;
};

// Anti-aliased filled shapes by supersampling a coverage test.
template <typename Inside>
void fill(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, Inside inside) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
                }
            }
            c.blend(x, y, colour, hits / 16.0f);
        }
    }
}

void roundRect(Canvas& c, float x0, float y0, float x1, float y1, float r, Rgb colour) {
    fill(c, int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2, colour, [&](float x, float y) {
        const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= x0 && x <= x1 &&
               y >= y0 && y <= y1;
    });
}

// A key cap with a label, or with an arrow when `arrow` is 'l', 'r', 'u' or 'd'.
float keyCap(Canvas& c, Writer& w, float x, float top, const std::string& label, char arrow) {
    const float h = 26;
    w.size(13);
    const float width = arrow ? 26 : std::max(26.0f, w.width(label) + 16);
    roundRect(c, x, top, x + width, top + h, 5, kKeyEdge);
    roundRect(c, x + 1.5f, top + 1.5f, x + width - 1.5f, top + h - 3.5f, 4, kKeyFace);
    if (arrow) {
        const float cx = x + width / 2, cy = top + h / 2 - 1;
        fill(c, int(x), int(top), int(x + width), int(top + h), kText, [&](float px, float py) {
            float u = px - cx, v = py - cy;  // rotate so the arrow points along +u
            if (arrow == 'l') u = -u;
            if (arrow == 'u') std::swap(u, v), u = -u;
            if (arrow == 'd') std::swap(u, v);
            return u >= -5 && u <= 6 && std::abs(v) <= (6 - u) * 0.62f;
        });
    } else {
        w.draw(x + (width - w.width(label)) / 2, top + 17, label, kText);
    }
    return x + width;
}

// Little pictures of the things on the map.
void glow(Canvas& c, float cx, float cy, float radius, Rgb colour, bool dark) {
    fill(c, int(cx - radius), int(cy - radius), int(cx + radius) + 1, int(cy + radius) + 1,
         colour, [&](float x, float y) {
             return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
         });
    if (dark) {
        // A faint ring so the black blot reads against the dark page.
        fill(c, int(cx - radius) - 2, int(cy - radius) - 2, int(cx + radius) + 3,
             int(cy + radius) + 3, kDim, [&](float x, float y) {
                 const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                 return d >= radius && d <= radius + 1.3f;
             });
    }
}

void paint(Canvas& c, Writer& w) {
    // Background: a deep blue wash, a touch lighter at the top, with a thin frame.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float t = float(y) / kSize;
            const float dx = (x - kSize / 2.0f) / kSize;
            const float vignette = 1.0f - 0.6f * dx * dx;
            c.at(x, y) = mix(Rgb{0.09f, 0.10f, 0.19f}, Rgb{0.03f, 0.03f, 0.07f}, t) * vignette;
        }
    }
    roundRect(c, 6, 6, kSize - 6, kSize - 6, 12, Rgb{0.35f, 0.38f, 0.55f});
    roundRect(c, 8, 8, kSize - 8, kSize - 8, 10, Rgb{0.06f, 0.065f, 0.13f});

    w.size(30);
    w.centred(50, "How to play", kGold);

    w.size(15);
    float y = w.paragraph(28, 84, kSize - 56, 20,
                          "Light up the floor. The bar along the bottom of the screen shows "
                          "how much of it is lit, and in red what is still missing to the "
                          "level's goal. Reach the goal, then press Enter for the next level.",
                          kText);

    y += 6;
    const float textX = 150;
    // Each control's text starts beside its keys; the next one starts below both.
    auto row = [&](float top, const std::string& text) {
        w.size(14);
        const float bottom = w.paragraph(textX, top + 13, kSize - textX - 22, 16, text, kText);
        return std::max(top + 28, bottom - 12) + 7;
    };

    float x = keyCap(c, w, 22, y, "", 'l');
    x = keyCap(c, w, x + 3, y, "", 'u');
    x = keyCap(c, w, x + 3, y, "", 'd');
    keyCap(c, w, x + 3, y, "", 'r');
    y = row(y, "Walk. Your own glow lights the floor around you.");

    keyCap(c, w, 22, y, "Left Ctrl", 0);
    y = row(y, "Kick a bomb the way you walk, or drop it at your feet. Bombs blow cracked "
               "brick walls away.");

    keyCap(c, w, 22, y, "Left Alt", 0);
    glow(c, 112, y + 13, 8, Rgb{1.0f, 0.95f, 0.8f}, false);
    y = row(y, "Set down a light where you stand. The bars show when the next bomb and "
               "light are ready.");

    glow(c, 40, y + 13, 10, Rgb{0, 0, 0}, true);
    glow(c, 72, y + 13, 5, Rgb{1.0f, 1.0f, 1.0f}, false);
    y = row(y, "Darkness swallows light: stand on a dark source to drain it away.");

    x = keyCap(c, w, 22, y, "Esc", 0);
    keyCap(c, w, x + 5, y, "P", 0);
    y = row(y, "Pause: continue, restart the level, or quit.");

    keyCap(c, w, 22, y, "C", 0);
    y = row(y, "Follow camera or overview.");

    keyCap(c, w, 22, y, "F", 0);
    y = row(y, "Show the frame rate.");

    keyCap(c, w, 22, y, "I", 0);
    row(y, "Colour negative, once you have finished the game.");

    w.size(14);
    w.centred(kSize - 24, "Press any key to go back.", kDim);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brimvale-helpgen FONT OUT.tga\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "cannot open the font %s\n", argv[1]);
        return 1;
    }
    Canvas canvas(kSize, kSize);
    Writer writer(face, canvas);
    paint(canvas, writer);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!canvas.write(argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
