// Draws the application icon: a glowing figure on a dark floor grid, its light spreading
// over the tiles cell by cell as it does in the game, a placed light in one corner and a
// darkness source in the other. Renders each requested size on its own (not a downscale of
// one big picture), so the small sizes drop the detail they cannot show.
//
//   make_icon OUT_DIR NAME SIZE...   writes OUT_DIR/SIZExSIZE/apps/NAME.png

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

namespace {

struct Rgb {
    float r, g, b;
};

Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
Rgb mix(Rgb a, Rgb b, float t) {
    return a * (1 - t) + b * t;
}

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Light {
    float x, y;   // centre in icon units (0..1, y down)
    float reach;  // how far its light spreads over the floor
    float power;  // negative for a darkness source
    Rgb colour;
};

struct Design {
    int tiles;        // floor cells per side
    bool grout;       // dark lines between cells
    bool sideLights;  // the placed light and the darkness source
    float margin;     // transparent border around the rounded plate
};

Design designFor(int size) {
    if (size <= 24) {
        return {3, false, false, 0.0f};
    }
    if (size <= 48) {
        return {4, true, false, 0.03f};
    }
    return {6, true, true, 0.04f};
}

const Rgb kFigureWarm{1.0f, 0.72f, 0.28f};
const Rgb kPlacedCool{0.45f, 0.75f, 1.0f};

std::vector<Light> lightsFor(const Design& d) {
    std::vector<Light> lights{{0.5f, 0.5f, 0.34f, 1.0f, kFigureWarm}};
    if (d.sideLights) {
        lights.push_back({0.22f, 0.78f, 0.22f, 0.55f, kPlacedCool});
        lights.push_back({0.79f, 0.21f, 0.26f, -0.9f, {0.5f, 0.3f, 0.8f}});
    }
    return lights;
}

// Light reaching a point of the floor, as a colour added to the dark tile.
Rgb floorLight(const std::vector<Light>& lights, float x, float y) {
    Rgb sum{0, 0, 0};
    float dark = 0;
    for (const Light& l : lights) {
        const float d = std::hypot(x - l.x, y - l.y) / l.reach;
        const float f = std::exp(-d * d * 1.6f);
        if (l.power > 0) {
            sum = sum + l.colour * (l.power * f);
        } else {
            dark += -l.power * f;
        }
    }
    return sum * std::max(0.0f, 1 - dark);
}

// Colour and coverage of one sample point of the icon.
void shade(const Design& d, const std::vector<Light>& lights, float x, float y, Rgb& out,
           float& alpha) {
    // The rounded plate, by its signed distance (negative inside).
    const float m = d.margin, radius = 0.17f;
    const float qx = std::abs(x - 0.5f) - (0.5f - m - radius);
    const float qy = std::abs(y - 0.5f) - (0.5f - m - radius);
    const float inside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                         std::min(std::max(qx, qy), 0.0f) - radius;
    if (inside > 0) {
        alpha = 0;
        out = {0, 0, 0};
        return;
    }
    alpha = 1;
    const Rgb plate = mix(Rgb{0.035f, 0.045f, 0.085f}, Rgb{0.06f, 0.075f, 0.13f}, y);

    // The floor: each cell lit evenly by the light at its centre, as the game lights cells.
    const float inset = m + 0.07f;
    const float span = 1 - 2 * inset;
    const float fx = (x - inset) / span * d.tiles, fy = (y - inset) / span * d.tiles;
    Rgb c = plate;
    if (fx >= 0 && fy >= 0 && fx < d.tiles && fy < d.tiles) {
        const int cx = static_cast<int>(fx), cy = static_cast<int>(fy);
        const float centreX = inset + (cx + 0.5f) * span / d.tiles;
        const float centreY = inset + (cy + 0.5f) * span / d.tiles;
        const Rgb lit = floorLight(lights, centreX, centreY);
        Rgb tile = Rgb{0.05f, 0.06f, 0.10f} + lit * 0.6f;
        if (d.grout) {
            const float ex = std::min(fx - cx, 1 - (fx - cx));
            const float ey = std::min(fy - cy, 1 - (fy - cy));
            const float edge = std::min(ex, ey);
            tile = mix(plate * 0.6f, tile, smoothstep(0.03f, 0.09f, edge));
        }
        c = tile;
    }

    // Glows over the floor: soft halos with hot cores; the darkness source as a dark hole
    // with a violet rim.
    for (const Light& l : lights) {
        const float r = std::hypot(x - l.x, y - l.y);
        if (l.power > 0) {
            const float core = l.reach * 0.2f;
            const float halo = std::exp(-(r * r) / (core * core * 2.5f));
            c = c + l.colour * (halo * 0.9f * l.power);
            const float hot = 1 - smoothstep(core * 0.45f, core * 0.75f, r);
            c = mix(c, Rgb{1.0f, 0.98f, 0.9f}, hot);
        } else {
            const float hole = 1 - smoothstep(l.reach * 0.17f, l.reach * 0.3f, r);
            const float rim = std::exp(-std::pow((r - l.reach * 0.3f) / (l.reach * 0.06f), 2.0f));
            c = mix(c, Rgb{0.01f, 0.0f, 0.03f}, hole);
            c = c + l.colour * (rim * 0.5f);
        }
    }

    // A thin bright edge lifts the dark plate off dark panels.
    c = mix(c, Rgb{0.25f, 0.3f, 0.45f}, (1 - smoothstep(0.0f, 0.012f, -inside)) * 0.6f);
    out = c;
}

unsigned char toByte(float v) {
    // A gentle curve so bright glows roll off instead of clipping flat.
    const float t = 1 - std::exp(-std::max(v, 0.0f) * 1.6f);
    const float mapped = t / (1 - std::exp(-1.6f));
    return static_cast<unsigned char>(std::lround(std::clamp(mapped, 0.0f, 1.0f) * 255));
}

std::vector<unsigned char> render(int size) {
    const Design d = designFor(size);
    const std::vector<Light> lights = lightsFor(d);
    const int ss = size <= 64 ? 8 : 4;
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Rgb sum{0, 0, 0};
            float cover = 0;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const float x = (px + (sx + 0.5f) / ss) / size;
                    const float y = (py + (sy + 0.5f) / ss) / size;
                    Rgb c;
                    float a;
                    shade(d, lights, x, y, c, a);
                    sum = sum + c * a;
                    cover += a;
                }
            }
            unsigned char* p = &rgba[(static_cast<size_t>(py) * size + px) * 4];
            const float n = static_cast<float>(ss * ss);
            const Rgb c = cover > 0 ? sum * (1 / cover) : Rgb{0, 0, 0};
            p[0] = toByte(c.r);
            p[1] = toByte(c.g);
            p[2] = toByte(c.b);
            p[3] = static_cast<unsigned char>(std::lround(cover / n * 255));
        }
    }
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT_DIR NAME SIZE...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const std::string name = argv[2];
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "%s: bad icon size \"%s\"\n", argv[0], argv[i]);
            return 2;
        }
        const std::string side = std::to_string(size);
        const std::filesystem::path dir = outDir / (side + "x" + side) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::string file = (dir / (name + ".png")).string();
        const std::vector<unsigned char> rgba = render(size);
        if (!stbi_write_png(file.c_str(), size, size, 4, rgba.data(), size * 4)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
            return 1;
        }
    }
    return 0;
}
