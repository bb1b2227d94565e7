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
        if (!line.empty())
            flush();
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
            if (arrow == 'l')
                u = -u;
            if (arrow == 'u')
                std::swap(u, v), u = -u;
            if (arrow == 'd')
                std::swap(u, v);
            return u >= -5 && u <= 6 && std::abs(v) <= (6 - u) * 0.62f;
        });
    } else {
        w.draw(x + (width - w.width(label)) / 2, top + 17, label, kText);
    }
    return x + width;
}

// Little pictures of the things on the map, drawn as the game draws them: a patch of the
// wooden floor lit by the light field, with the entity's sprite over it.
struct Swatch {
    float x0, y0, x1, y1;
};

// The floor boards under a light field `lit` (0 black to 1 fully lit) at each point.
template <typename Lit>
void floorPatch(Canvas& c, Swatch s, Lit lit) {
    const float plank = (s.y1 - s.y0) / 3;
    for (int y = int(s.y0); y < int(s.y1); ++y) {
        for (int x = int(s.x0); x < int(s.x1); ++x) {
            const float v = std::fmod(y - s.y0, plank);
            const int row = int((y - s.y0) / plank);
            const float grain = 0.5f + 0.5f * std::sin(x * 0.9f + row * 2.1f + std::sin(x * 0.23f));
            Rgb wood = mix(Rgb{0.50f, 0.33f, 0.18f}, Rgb{0.70f, 0.50f, 0.30f}, 0.3f + 0.4f * grain);
            if (v < 1)
                wood = wood * 0.35f;  // seam between planks
            c.at(x, y) = wood * std::clamp(lit(x + 0.5f, y + 0.5f), 0.0f, 1.2f);
        }
    }
}

float falloff(float x, float y, float cx, float cy, float radius) {
    const float r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
    return r2 < 1 ? (1 - r2) * (1 - r2) : 0.0f;
}

// The flare sprite: added to the floor for light, taken from it for darkness.
void sprite(Canvas& c, float cx, float cy, float radius, float strength) {
    for (int y = int(cy - radius); y <= int(cy + radius); ++y) {
        for (int x = int(cx - radius); x <= int(cx + radius); ++x) {
            if (x < 0 || y < 0 || x >= c.width || y >= c.height)
                continue;
            const float f = falloff(x + 0.5f, y + 0.5f, cx, cy, radius);
            const float v = std::min(1.0f, (0.75f * f + 0.25f * std::sqrt(f)) * std::abs(strength));
            Rgb& p = c.at(x, y);
            if (strength > 0) {
                p = p + (Rgb{1, 1, 1} + p * -1.0f) * v;  // adds, never past white
            } else {
                p = p * (1 - v);
            }
        }
    }
}

// The player's figure: a bright core and five sparks circling it.
void figure(Canvas& c, float cx, float cy, float radius) {
    sprite(c, cx, cy, radius * 1.8f, 0.35f);
    sprite(c, cx, cy, radius * 0.8f, 1.0f);
    for (int k = 0; k < 5; ++k) {
        const float a = 0.7f + k * 1.2566f;
        sprite(c, cx + radius * 0.75f * std::cos(a), cy + radius * 0.75f * std::sin(a),
               radius * (0.35f + 0.1f * (k % 2)), 0.8f);
    }
}

void frame(Canvas& c, Swatch s) {
    for (int x = int(s.x0) - 1; x <= int(s.x1); ++x) {
        c.blend(x, int(s.y0) - 1, kKeyEdge, 0.6f);
        c.blend(x, int(s.y1), kKeyEdge, 0.6f);
    }
    for (int y = int(s.y0); y < int(s.y1); ++y) {
        c.blend(int(s.x0) - 1, y, kKeyEdge, 0.6f);
        c.blend(int(s.x1), y, kKeyEdge, 0.6f);
    }
}

// A placed light on the floor.
void lightPicture(Canvas& c, Swatch s) {
    const float cx = (s.x0 + s.x1) / 2, cy = (s.y0 + s.y1) / 2, r = (s.x1 - s.x0) / 2;
    floorPatch(c, s,
               [&](float x, float y) { return 0.12f + 0.9f * falloff(x, y, cx, cy, r * 1.4f); });
    sprite(c, cx, cy, r * 0.55f, 1.0f);
    frame(c, s);
}

// The figure beside a darkness source, draining it: the source is a black blot that keeps
// the floor round it dark, and a trail of darkness runs from it into the figure.
void drainPicture(Canvas& c, Swatch s) {
    const float h = s.y1 - s.y0, cy = (s.y0 + s.y1) / 2;
    const float px = s.x0 + h * 0.5f, dx = s.x1 - h * 0.5f;
    floorPatch(c, s, [&](float x, float y) {
        const float light = 0.45f + 0.7f * falloff(x, y, px, cy, h * 2.4f);
        return light * (1 - 0.45f * falloff(x, y, dx, cy, h * 0.7f));
    });
    for (int k = 1; k <= 3; ++k) {
        const float t = k / 4.0f;
        sprite(c, dx + (px - dx) * t, cy, h * (0.16f - 0.025f * k), -0.7f);
    }
    sprite(c, dx, cy, h * 0.3f, -1.0f);
    figure(c, px, cy, h * 0.3f);
    frame(c, s);
}

// One stretch of a HUD bar, shaded like the game's bar texture.
void barSegment(Canvas& c, float x0, float x1, float top, float h, Rgb colour) {
    for (int y = int(top); y < int(top + h); ++y) {
        const float t = (y - top) / h;
        const float shade = 1.05f - 0.45f * t + (t > 0.15f && t < 0.38f ? 0.12f : 0.0f);
        for (int x = int(x0); x < int(x1); ++x)
            c.at(x, y) = colour * shade;
    }
}

const Rgb kBarGreen{0.0f, 0.78f, 0.0f}, kBarRed{0.80f, 0.0f, 0.0f}, kBarYellow{0.82f, 0.80f, 0.0f};

// A stock's bar from the bottom left of the screen, with its count.
void stockPicture(Canvas& c, Writer& w, float x, float top, const std::string& text, float ready) {
    const float width = 100, h = 20;
    barSegment(c, x, x + width * ready, top, h, kBarGreen);
    barSegment(c, x + width * ready, x + width, top, h, kBarRed);
    w.size(13);
    w.draw(x + 4, top + 15, text, Rgb{0, 0, 0});
    w.draw(x + 3, top + 14, text, kText);
}

// The bar along the bottom of the screen, with what each colour means.
float barPicture(Canvas& c, Writer& w, float top) {
    const float x0 = 28, x3 = kSize - 28, h = 16;
    const float x1 = x0 + (x3 - x0) * 0.34f, x2 = x0 + (x3 - x0) * 0.75f;
    const Rgb green{0.0f, 0.78f, 0.0f}, red{0.80f, 0.0f, 0.0f}, yellow{0.82f, 0.80f, 0.0f};
    auto segment = [&](float a, float b, Rgb colour) {
        for (int y = int(top); y < int(top + h); ++y) {
            const float t = (y - top) / h;
            const float shade = 1.05f - 0.45f * t + (t > 0.15f && t < 0.38f ? 0.12f : 0.0f);
            for (int x = int(a); x < int(b); ++x)
                c.at(x, y) = colour * shade;
        }
    };
    segment(x0, x1, green);
    segment(x1, x2, red);
    segment(x2, x3, yellow);
    // The goal's mark, where red gives way to yellow.
    for (int y = int(top) - 4; y < int(top + h) + 4; ++y) {
        c.blend(int(x2) - 1, y, kText, 1.0f);
        c.blend(int(x2), y, kText, 1.0f);
    }
    w.size(13);
    const float label = top + h + 15;
    auto centredAt = [&](float mid, const std::string& text, Rgb colour) {
        w.draw(mid - w.width(text) / 2, label, text, colour);
    };
    centredAt((x0 + x1) / 2, "lit", Rgb{0.45f, 0.95f, 0.45f});
    centredAt((x1 + x2) / 2, "still to light", Rgb{1.0f, 0.45f, 0.40f});
    centredAt(x2, "goal", kText);
    centredAt((x2 + x3) / 2 + 14, "not needed", Rgb{0.95f, 0.92f, 0.35f});
    return label + 6;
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

    w.size(28);
    w.centred(44, "How to play", kGold);

    w.size(15);
    float y = w.paragraph(28, 72, kSize - 56, 19,
                          "Light up the floor until the bar along the bottom of the screen "
                          "turns green up to the goal; then Enter takes you on.",
                          kText);
    y = barPicture(c, w, y - 8) + 10;

    const float textX = 150;
    // Each control's text starts beside its keys; the next one starts below both.
    auto row = [&](float top, const std::string& text) {
        w.size(15);
        const float bottom = w.paragraph(textX, top + 14, kSize - textX - 18, 17, text, kText);
        return std::max(top + 26, bottom - 13) + 6;
    };

    float x = keyCap(c, w, 22, y, "", 'l');
    x = keyCap(c, w, x + 3, y, "", 'u');
    x = keyCap(c, w, x + 3, y, "", 'd');
    keyCap(c, w, x + 3, y, "", 'r');
    y = row(y, "Walk. Your glow lights the floor around you.");

    keyCap(c, w, 22, y, "Left Ctrl", 0);
    y = row(y,
            "Kick a bomb the way you walk; standing still, it goes off at your feet. It "
            "blows cracked brick walls away.");

    keyCap(c, w, 22, y, "Left Alt", 0);
    lightPicture(c, Swatch{102, y - 2, 132, y + 28});
    y = row(y, "Set down a light where you stand.");

    stockPicture(c, w, 22, y - 3, "Lights: 2", 1.0f);
    stockPicture(c, w, 22, y + 19, "Bombs: 1", 0.4f);
    y = row(y - 4,
            "Bombs and lights are few: the counts at the bottom left are all you get. "
            "Their bars fill when the next is ready.");

    drainPicture(c, Swatch{22, y - 3, 132, y + 33});
    y = row(y,
            "A darkness source eats the light round it. Walk right up to it and stay: "
            "your glow drains it away.") +
        3;

    x = keyCap(c, w, 22, y, "Esc", 0);
    keyCap(c, w, x + 5, y, "P", 0);
    y = row(y,
            "Pause. Its Restart starts the level again, when a mistake has cost you "
            "the goal.");

    // The toggles, in one row: they leave everything else as it is.
    const struct {
        const char* key;
        const char* what;
    } toggles[] = {{"C", "camera"}, {"F", "frame rate"}, {"I", "negative, after the last level"}};
    x = 22;
    for (const auto& t : toggles) {
        x = keyCap(c, w, x, y, t.key, 0) + 6;
        w.size(15);
        w.draw(x, y + 18, t.what, kText);
        x += w.width(t.what) + 14;
    }

    // The gamepad's buttons (the layout most pads print: A below, B right, X left, Y above).
    w.size(14);
    w.paragraph(22, y + 44, kSize - 44, 16,
                "Gamepad: stick or D-pad walk, X kicks, Y sets a light, A chooses and takes "
                "you on, B goes back, Start pauses, Back is the camera.",
                kText);

    w.size(16);
    w.centred(kSize - 22, "Press Enter or Escape to go back.", kGold);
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
    // Mostly flat background around the text: run-length encoding shrinks it for the browser's
    // download.
    if (!canvas.write(argv[2], true)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
