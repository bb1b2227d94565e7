// The generated sounds and pictures in the game directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

std::vector<unsigned char> slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t u16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Walks the RIFF chunks; fails the test on anything malformed.
Wav parseWav(const std::string& path) {
    Wav w;
    const std::vector<unsigned char> b = slurp(path);
    EXPECT_GE(b.size(), 44u) << path;
    if (b.size() < 44) return w;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const uint32_t size = u32(b, at + 4);
        EXPECT_LE(at + 8 + size, b.size()) << id;
        if (at + 8 + size > b.size()) break;
        if (id == "fmt ") {
            w.format = u16(b, at + 8);
            w.channels = u16(b, at + 10);
            w.rate = static_cast<int>(u32(b, at + 12));
            w.bits = u16(b, at + 22);
        } else if (id == "data") {
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                w.samples.push_back(static_cast<int16_t>(u16(b, at + 8 + i)));
            }
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

TEST(GeneratedSounds, AreShortCleanMono16Bit44100) {
    struct Case {
        const char* name;
        double maxSeconds;
    };
    // The slurp repeats every 0.4 s while the player drains darkness.
    const Case cases[] = {{"win", 1.5}, {"shoe", 0.4}, {"pop", 0.4}, {"suck", 0.4},
                          {"expl", 2.0}};
    std::vector<std::vector<int16_t>> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Wav w = parseWav(std::string(BRIMVALE_GAME_DIR) + "/sfx/" + c.name + ".wav");
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        ASSERT_GT(w.samples.size(), 441u);
        EXPECT_LE(w.samples.size(), std::size_t(c.maxSeconds * 44100));
        int peak = 0;
        for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_LT(peak, 32767 * 0.9) << "too close to full scale";
        EXPECT_GT(peak, 32767 * 0.3) << "barely audible";
        // No click: the first and last samples sit at silence, and so do their neighbours.
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_LT(std::abs(int(w.samples[i])), 400) << "start " << i;
            EXPECT_LT(std::abs(int(w.samples[w.samples.size() - 1 - i])), 400) << "end " << i;
        }
        all.push_back(w.samples);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_NE(all[i], all[j]) << cases[i].name << " and " << cases[j].name;
        }
    }
}

bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

platform::Image readTexture(const std::string& name) {
    const std::string path = std::string(BRIMVALE_GAME_DIR) + "/gfx/" + name + ".tga";
    const std::vector<unsigned char> b = slurp(path);
    EXPECT_GE(b.size(), 18u);
    if (b.size() >= 18) {
        // The stored sides, before any scaling by the reader.
        EXPECT_TRUE(powerOfTwo(b[12] | (b[13] << 8))) << name;
        EXPECT_TRUE(powerOfTwo(b[14] | (b[15] << 8))) << name;
    }
    platform::Image img;
    EXPECT_TRUE(platform::readImage(path, img)) << name;
    return img;
}

struct Stats {
    double luminance = 0, warmth = 0, contrast = 0;
};

Stats stats(const platform::Image& img) {
    Stats s;
    const std::size_t n = img.pixels.size() / 3;
    std::vector<double> lum(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double r = img.pixels[i * 3], g = img.pixels[i * 3 + 1], b = img.pixels[i * 3 + 2];
        lum[i] = (0.3 * r + 0.59 * g + 0.11 * b) / 255.0;
        s.luminance += lum[i] / n;
        s.warmth += (r - b) / 255.0 / n;
    }
    for (double l : lum) s.contrast += std::abs(l - s.luminance) / n;
    return s;
}

TEST(GeneratedPictures, HaveTheShapesTheGameNeeds) {
    for (const char* name : {"boards", "stone", "breakable", "flare", "grad", "help"}) {
        SCOPED_TRACE(name);
        const platform::Image img = readTexture(name);
        ASSERT_GT(img.width, 0);
        EXPECT_GT(stats(img).luminance, 0.05) << "nothing drawn";
    }
    const platform::Image help = readTexture("help");
    EXPECT_EQ(help.width, 512);
    EXPECT_EQ(help.height, 512);

    // The flare fades to exact black at its border and is brightest in the middle.
    const platform::Image flare = readTexture("flare");
    ASSERT_GT(flare.width, 2);
    int borderMax = 0;
    for (int y = 0; y < flare.height; ++y) {
        for (int x = 0; x < flare.width; ++x) {
            if (x == 0 || y == 0 || x == flare.width - 1 || y == flare.height - 1) {
                const std::size_t i = (std::size_t(y) * flare.width + x) * 3;
                borderMax = std::max({borderMax, int(flare.pixels[i]), int(flare.pixels[i + 1]),
                                      int(flare.pixels[i + 2])});
            }
        }
    }
    EXPECT_EQ(borderMax, 0);
    const std::size_t mid = (std::size_t(flare.height / 2) * flare.width + flare.width / 2) * 3;
    EXPECT_GT(flare.pixels[mid], 200);

    // The bar's shading is lighter at the top edge's side than at the bottom.
    const platform::Image grad = readTexture("grad");
    auto lumAt = [&](int row) { return grad.pixels[(std::size_t(row) * grad.width + 1) * 3]; };
    EXPECT_GT(lumAt(grad.height * 3 / 4), lumAt(grad.height / 4));
}

TEST(GeneratedPictures, BreakableWallStandsApartFromStone) {
    // Dim light scales both alike, so what tells them apart must be hue and pattern.
    const Stats stone = stats(readTexture("stone"));
    const Stats bricks = stats(readTexture("breakable"));
    EXPECT_GT(bricks.warmth - stone.warmth, 0.25) << "bricks should be clearly warmer";
    EXPECT_GT(std::abs(bricks.contrast - stone.contrast) + std::abs(bricks.luminance -
                                                                    stone.luminance),
              0.03);
}

}  // namespace
