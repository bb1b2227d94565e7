// Draws the application icon from the game's own look: the wooden floor boards, lit from the
// middle by the glowing figure, with its white core, its halo and the five sparks that
// circle it; the light falls off to the dark at the edges, as it does over a level. Renders
// each requested size on its own (not a downscale of one big picture), so the small sizes
// drop the detail they cannot show.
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

struct Design {
    int planks;    // floor boards across the plate
    bool grain;    // wood grain and end joints
    float margin;  // transparent border around the rounded plate
    float figure;  // radius of the figure's core, in icon units
    bool sparks;   // the five sparks round the core
};

Design designFor(int size) {
    if (size <= 24) {
        return {3, false, 0.0f, 0.2f, false};
    }
    if (size <= 48) {
        return {4, false, 0.03f, 0.16f, true};
    }
    return {5, true, 0.04f, 0.13f, true};
}

// The flare sprite's profile: bright in the middle, exactly nothing at its radius.
float flare(float r, float radius) {
    const float r2 = (r * r) / (radius * radius);
    if (r2 >= 1)
        return 0;
    return 0.75f * (1 - r2) * (1 - r2) + 0.25f * std::exp(-r2 * 14.0f);
}

// Light adds to what lies beneath and never goes past white.
Rgb screen(Rgb c, Rgb light, float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return {c.r + (light.r - c.r) * v, c.g + (light.g - c.g) * v, c.b + (light.b - c.b) * v};
}

float hash(int a, int b) {
    unsigned h = static_cast<unsigned>(a) * 73856093u ^ static_cast<unsigned>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffff) / 65535.0f;
}

// The boards, unlit: warm planks with dark seams, each plank its own tone.
Rgb boards(const Design& d, float x, float y, float pixel) {
    const float py = y * d.planks;
    const int plank = static_cast<int>(py);
    const float v = py - plank;
    const float tone = 0.85f + 0.3f * hash(plank, 1);
    float grain = 0.5f;
    if (d.grain) {
        // Grain runs along the plank: rings that waver slowly across it.
        grain = 0.5f + 0.3f * std::sin(v * 26 + 2.5f * std::sin(x * 7 + plank * 1.7f)) +
                0.1f * std::sin(x * 31 + plank);
    }
    Rgb wood = mix(Rgb{0.50f, 0.33f, 0.18f}, Rgb{0.70f, 0.50f, 0.30f}, grain) * tone;
    // Seams between planks, at least a pixel wide so they survive at every size.
    const float seam = std::max(0.012f, pixel * 0.8f) * d.planks;
    if (v < seam)
        wood = wood * 0.35f;
    if (d.grain) {
        const float joint = hash(plank, 2);
        if (std::abs(x - joint) < pixel * 0.6f)
            wood = wood * 0.45f;
    }
    return wood;
}

// Colour and coverage of one sample point of the icon.
void shade(const Design& d, float pixel, float x, float y, Rgb& out, float& alpha) {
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
    const float r = std::hypot(x - 0.5f, y - 0.5f);

    // The floor in the figure's light: full near it, falling away to the dark.
    const float lit = std::min(1.0f, 0.05f + 1.3f * std::exp(-(r * r) / (0.3f * 0.3f)));
    Rgb c = boards(d, x, y, pixel) * lit;

    // The figure: a grey halo, a white core and five sparks circling it.
    const float core = d.figure;
    c = screen(c, Rgb{1, 1, 1}, 0.22f * flare(r, core * 2.4f));
    c = screen(c, Rgb{1, 1, 1}, flare(r, core));
    if (d.sparks) {
        for (int k = 0; k < 5; ++k) {
            const float a = 0.7f + k * 1.2566371f;
            const float sx = 0.5f + core * 1.6f * std::cos(a);
            const float sy = 0.5f + core * 1.6f * std::sin(a);
            const float spark = core * (0.42f + 0.12f * (k % 2));
            c = screen(c, Rgb{1, 1, 1}, 0.85f * flare(std::hypot(x - sx, y - sy), spark));
        }
    }

    // A thin edge lifts the dark plate off dark panels.
    c = mix(c, Rgb{0.35f, 0.27f, 0.18f}, (1 - smoothstep(0.0f, 0.012f, -inside)) * 0.6f);
    out = c;
}

unsigned char toByte(float v) {
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

std::vector<unsigned char> render(int size) {
    const Design d = designFor(size);
    const float pixel = 1.0f / size;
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
                    shade(d, pixel, x, y, c, a);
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
