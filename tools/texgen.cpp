// brimvale-texgen OUTDIR: paints the tile, flare and bar textures into OUTDIR.
#include <cmath>
#include <cstdio>
#include <string>

#include "picture.h"

using namespace content;

namespace {

constexpr int kTile = 128;

// Wooden floor boards: four planks across, each with its own tone, grain and end joints.
Canvas boards() {
    Canvas c(kTile, kTile);
    const int plank = kTile / 4;
    for (int y = 0; y < kTile; ++y) {
        const int p = y / plank;
        const int v = y % plank;
        const float tone = 0.85f + 0.3f * lattice(p, 0, 7);
        const int joint = int(lattice(p, 1, 7) * kTile);
        for (int x = 0; x < kTile; ++x) {
            // Grain: noise stretched along the plank, with a few darker rings.
            const float g = fbm(float(x), float(y) * 6.0f, kTile, 2, 4, 11 + p);
            const float ring = 0.5f + 0.5f * std::sin(g * 30.0f + float(v) * 0.35f);
            Rgb wood = mix(Rgb{0.50f, 0.33f, 0.18f}, Rgb{0.70f, 0.50f, 0.30f}, g);
            wood = wood * (tone * (0.9f + 0.12f * ring));
            float shade = 1.0f;
            if (v == 0)
                shade = 0.35f;  // seam between planks
            else if (v == 1)
                shade = 1.15f;  // worn upper edge
            else if (v == plank - 1)
                shade = 0.7f;  // lower edge in shadow
            const int dx = ((x - joint) % kTile + kTile) % kTile;
            if (dx == 0)
                shade *= 0.4f;  // end joint
            else if (dx == 1)
                shade *= 1.1f;
            c.at(x, y) = wood * shade;
        }
    }
    return c;
}

// Masonry of large cool-grey blocks with dark mortar.
Canvas stone() {
    Canvas c(kTile, kTile);
    const int rowH = kTile / 4, blockW = kTile / 2;
    for (int y = 0; y < kTile; ++y) {
        const int row = y / rowH;
        const int v = y % rowH;
        const int shift = (row % 2) * blockW / 2;
        for (int x = 0; x < kTile; ++x) {
            const int xs = (x + shift) % kTile;
            const int block = xs / blockW;
            const int u = xs % blockW;
            const float n = fbm(float(x), float(y), kTile, 4, 5, 23);
            const float chips = fbm(float(x), float(y), kTile, 16, 2, 29);
            const float tint = lattice(block, row, 31);
            Rgb rock = mix(Rgb{0.42f, 0.44f, 0.48f}, Rgb{0.62f, 0.63f, 0.66f}, n);
            rock = rock * (0.85f + 0.25f * tint) * (chips > 0.72f ? 0.8f : 1.0f);
            const int edge = std::min(std::min(u, blockW - 1 - u), std::min(v, rowH - 1 - v));
            if (edge < 2) {
                rock = Rgb{0.16f, 0.16f, 0.18f};  // mortar
            } else if (edge == 2) {
                rock = rock * (u <= 2 || v <= 2 ? 1.18f : 0.75f);  // bevelled edge
            }
            c.at(x, y) = rock;
        }
    }
    return c;
}

// Small warm clay bricks with pale mortar and dark cracks: under dim light the fine bright
// grid and the cracks still tell it from the big dark-jointed stone blocks.
Canvas breakable() {
    Canvas c(kTile, kTile);
    const int rowH = kTile / 8, brickW = kTile / 4;
    for (int y = 0; y < kTile; ++y) {
        const int row = y / rowH;
        const int v = y % rowH;
        const int shift = (row % 2) * brickW / 2;
        for (int x = 0; x < kTile; ++x) {
            const int xs = (x + shift) % kTile;
            const int brick = xs / brickW;
            const int u = xs % brickW;
            const float n = fbm(float(x), float(y), kTile, 8, 4, 41);
            const float tint = lattice(brick, row, 43);
            Rgb clay = mix(Rgb{0.62f, 0.30f, 0.16f}, Rgb{0.86f, 0.52f, 0.28f}, n);
            clay = clay * (0.85f + 0.3f * tint);
            if (u < 2 || v < 2) {
                clay = Rgb{0.85f, 0.80f, 0.68f};  // pale mortar
            }
            c.at(x, y) = clay;
        }
    }
    // Cracks: jagged dark lines wandering across the bricks, wrapping at the edges.
    for (int k = 0; k < 3; ++k) {
        float x = lattice(k, 0, 53) * kTile, y = 0;
        const float drift = (lattice(k, 1, 53) - 0.5f) * 1.6f;
        for (int step = 0; step < kTile; ++step) {
            const float jag = (noise(step * 0.25f, float(k), 32, 4, 59) - 0.5f) * 3.0f;
            x += drift + jag;
            y += 1.0f;
            for (int w = -1; w <= 1; ++w) {
                const int px = ((int(x) + w) % kTile + kTile) % kTile;
                const int py = int(y) % kTile;
                c.blend(px, py, Rgb{0.08f, 0.04f, 0.02f}, w == 0 ? 0.95f : 0.5f);
            }
        }
    }
    return c;
}

// A soft round glow, exactly black along the whole border so sprites show no square.
Canvas flare() {
    const int n = 64;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f - n / 2.0f) / (n / 2.0f);
            const float dy = (y + 0.5f - n / 2.0f) / (n / 2.0f);
            const float r2 = dx * dx + dy * dy;
            float v = 0;
            if (r2 < 1) {
                const float fall = (1 - r2) * (1 - r2);
                v = 0.75f * fall + 0.25f * std::exp(-r2 * 14.0f);
            }
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1)
                v = 0;
            c.at(x, y) = Rgb{v, v, v};
        }
    }
    return c;
}

// The bar shading: light at the top edge, darker below, a notch every repeat (4 units).
Canvas grad() {
    const int w = 4, h = 32;
    Canvas c(w, h);
    for (int y = 0; y < h; ++y) {
        const float t = 1.0f - (y + 0.5f) / h;  // 1 at the top row
        float v = 0.5f + 0.4f * t;
        if (t > 0.62f && t < 0.85f)
            v += 0.15f;  // gloss band
        if (y == 0 || y == h - 1)
            v = 0.35f;  // rims
        for (int x = 0; x < w; ++x) {
            const float k = x == 0 ? 0.78f : 1.0f;
            c.at(x, y) = Rgb{v * k, v * k, v * k};
        }
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brimvale-texgen OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char* name;
        Canvas (*make)();
    } textures[] = {{"boards.tga", boards},
                    {"stone.tga", stone},
                    {"breakable.tga", breakable},
                    {"flare.tga", flare},
                    {"grad.tga", grad}};
    for (const auto& t : textures) {
        if (!t.make().write(dir + "/" + t.name)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), t.name);
            return 1;
        }
    }
    return 0;
}
