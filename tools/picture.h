#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "map_format.h"

// Small helpers shared by the picture generators: a float canvas, tileable value noise
// and TGA output.
namespace content {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator*(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}
inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb mix(Rgb a, Rgb b, float t) {
    return a * (1 - t) + b * t;
}

// A picture drawn top row first, written to TGA bottom row first.
struct Canvas {
    int width, height;
    std::vector<Rgb> px;
    Canvas(int w, int h, Rgb fill = {}) : width(w), height(h), px(std::size_t(w) * h, fill) {}
    Rgb& at(int x, int y) { return px[std::size_t(y) * width + x]; }
    // Blends colour c over the pixel with coverage a; pixels outside are ignored.
    void blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= width || y >= height || a <= 0)
            return;
        a = std::min(a, 1.0f);
        at(x, y) = mix(at(x, y), c, a);
    }
    platform::Image image() const {
        platform::Image img;
        img.width = width;
        img.height = height;
        img.pixels.resize(px.size() * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb& c = px[std::size_t(height - 1 - y) * width + x];
                unsigned char* p = &img.pixels[(std::size_t(y) * width + x) * 3];
                const float v[3] = {c.r, c.g, c.b};
                for (int k = 0; k < 3; ++k) {
                    p[k] = static_cast<unsigned char>(
                        std::lround(std::clamp(v[k], 0.0f, 1.0f) * 255.0f));
                }
            }
        }
        return img;
    }
    bool write(const std::string& path, bool runLength = false) const {
        return writeFile(path, encodeTga(image(), runLength));
    }
};

inline uint32_t hash2(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// 0..1 for a lattice point.
inline float lattice(int x, int y, uint32_t seed) {
    return (hash2(x, y, seed) & 0xffffff) / 16777215.0f;
}

// Value noise with period (px, py) lattice cells, so a texture repeats without a seam.
inline float noise(float x, float y, int px, int py, uint32_t seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto wrap = [](int v, int p) { return ((v % p) + p) % p; };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = lattice(wrap(x0, px), wrap(y0, py), seed);
    const float b = lattice(wrap(x0 + 1, px), wrap(y0, py), seed);
    const float c = lattice(wrap(x0, px), wrap(y0 + 1, py), seed);
    const float d = lattice(wrap(x0 + 1, px), wrap(y0 + 1, py), seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Sum of octaves over a square texture of `size` pixels with `cells` lattice cells at the
// coarsest octave; stays tileable.
inline float fbm(float x, float y, int size, int cells, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        const int c = cells << o;
        sum += amp * noise(x * c / size, y * c / size, c, c, seed + o * 101);
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

}  // namespace content
