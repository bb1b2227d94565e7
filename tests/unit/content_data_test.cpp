// The generated sounds and pictures in the game directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "loudness.h"
#include "platform/platform.h"
#include "world/sounds.h"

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
    if (b.size() < 44)
        return w;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const uint32_t size = u32(b, at + 4);
        EXPECT_LE(at + 8 + size, b.size()) << id;
        if (at + 8 + size > b.size())
            break;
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

std::vector<double> asDouble(const std::vector<int16_t>& samples) {
    std::vector<double> out;
    for (int16_t v : samples)
        out.push_back(v / 32768.0);
    return out;
}

std::vector<double> tone(double hz, double seconds, double level) {
    std::vector<double> s(std::size_t(seconds * 44100));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = level * std::sin(2 * M_PI * hz * i / 44100);
    return s;
}

// The measures the mix is checked by, on signals whose answer is known.
TEST(SoundMeasures, WeighLoudnessAndFindBreaks) {
    // A full-scale sine is 3 dB under a full-scale square; A-weighting leaves 1 kHz alone,
    // takes 19.1 dB off 100 Hz and adds 1 dB to 4 kHz.
    struct Case {
        double hz, expectDb;
    };
    for (const Case& c : {Case{1000, -3.0}, Case{100, -22.1}, Case{4000, -2.0}}) {
        EXPECT_NEAR(content::loudnessDb(tone(c.hz, 0.5, 1.0), 44100), c.expectDb, 0.6) << c.hz;
    }
    // The loudest 100 ms counts, not the average over the file.
    std::vector<double> burst = tone(1000, 1.0, 0.01);
    const std::vector<double> loud = tone(1000, 0.1, 0.5);
    std::copy(loud.begin(), loud.end(), burst.begin() + 22050);
    EXPECT_NEAR(content::loudnessDb(burst, 44100), 20 * std::log10(0.5) - 3, 0.3);

    // A note cut off mid-ring, a kinked attack and a note that starts at full level are
    // breaks; the same note with its fades is not, and neither is noise.
    std::vector<double> note = tone(660, 0.3, 0.3);
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = i / 44100.0;
        note[i] *= std::min(1.0, t / 0.005) * std::exp(-t * 6);
    }
    std::vector<double> faded = tone(660, 0.3, 0.3);
    for (std::size_t i = 0; i < faded.size(); ++i) {
        const double t = i / 44100.0, left = (faded.size() - 1 - i) / 44100.0;
        faded[i] *= (0.5 - 0.5 * std::cos(M_PI * std::min(1.0, t / 0.005))) * std::exp(-t * 6) *
                    (0.5 - 0.5 * std::cos(M_PI * std::min(1.0, left / 0.05)));
    }
    std::vector<double> cut = faded;
    std::fill(cut.begin() + 6615, cut.end(), 0.0);  // the note stops dead at 0.15 s
    std::vector<double> mixture = faded;
    for (std::size_t i = 0; i < cut.size(); ++i)
        mixture[i] += 0.8 * cut[i];
    std::vector<double> noise(22050);
    unsigned state = 5;
    for (double& v : noise) {
        state = state * 1664525u + 1013904223u;
        const double t = (&v - noise.data()) / 44100.0;
        v = 0.5 * (((state >> 8) & 0xffff) / 32767.5 - 1.0) * std::sin(M_PI * t / 0.5);
    }
    EXPECT_EQ(content::discontinuities(faded, 44100).size(), 0u);
    EXPECT_EQ(content::discontinuities(noise, 44100).size(), 0u);
    EXPECT_EQ(content::discontinuities(note, 44100).size(), 1u) << "the attack's corner";
    ASSERT_EQ(content::discontinuities(mixture, 44100).size(), 1u) << "a cut under a ringing note";
    EXPECT_NEAR(double(content::discontinuities(mixture, 44100)[0]), 6615, 8);
    EXPECT_EQ(content::discontinuities(tone(660, 0.1, 0.3), 44100).size(), 1u)
        << "a sine that starts at full level and stops at its last sample";
}

std::string soundPath(world::Sound id) {
    return std::string(BRIMVALE_GAME_DIR) + "/" + world::soundFile(id);
}

TEST(GeneratedSounds, AreShortCleanMono16Bit44100) {
    std::vector<std::vector<int16_t>> all;
    for (const world::SoundRow& c : world::kSounds) {
        SCOPED_TRACE(c.name);
        const Wav w = parseWav(soundPath(c.id));
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        ASSERT_GT(w.samples.size(), 441u);
        EXPECT_LE(w.samples.size(), std::size_t(c.maxSeconds * 44100));
        int peak = 0;
        for (int16_t s : w.samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_LT(peak, 32767 * 0.9) << "too close to full scale";
        EXPECT_GT(peak, 32767 * 0.3) << "barely audible";
        // No click: nothing breaks the waveform, from its first sample (after silence) to
        // its last (before silence).
        for (std::size_t at : content::discontinuities(asDouble(w.samples), 44100)) {
            ADD_FAILURE() << "a click at " << at / 44100.0 << " s";
        }
        all.push_back(w.samples);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_NE(all[i], all[j])
                << world::kSounds[i].name << " and " << world::kSounds[j].name;
        }
    }
}

TEST(GeneratedSounds, AreMixedByLoudness) {
    using world::Sound;
    std::map<Sound, double> db;
    std::map<Sound, std::vector<double>> wave;
    for (const world::SoundRow& row : world::kSounds) {
        SCOPED_TRACE(row.name);
        wave[row.id] = asDouble(parseWav(soundPath(row.id)).samples);
        db[row.id] = content::loudnessDb(wave[row.id], 44100);
        EXPECT_NEAR(db[row.id], row.loudnessDb, 0.5) << "the loudness the table gives";
        EXPECT_GT(db[row.id], -24.0) << "too quiet to hear over the others";
        EXPECT_LT(db[row.id], -6.0);
    }
    // The blast is the loudest, clearly.
    for (const world::SoundRow& row : world::kSounds) {
        if (row.id != Sound::Explosion) {
            EXPECT_GT(db[Sound::Explosion], db[row.id] + 2.0) << row.name;
        }
    }
    // Kicking a bomb weighs at least as much as setting down a light; the slurp, which
    // repeats while the player drains, stays under both.
    EXPECT_GE(db[Sound::Kick], db[Sound::Light]);
    EXPECT_LT(db[Sound::Drain], db[Sound::Light]);
    // A small speaker plays little under 200 Hz: the blast and the kick must not be rumble.
    for (Sound id : {Sound::Explosion, Sound::Kick}) {
        const std::vector<double>& s = wave[id];
        SCOPED_TRACE(world::soundRow(id).name);
        EXPECT_GT(content::energyShare(s, content::butterworth(s, 200, true, 44100)), 0.6);
        EXPECT_LT(content::energyShare(s, content::butterworth(s, 150, false, 44100)), 0.3);
    }
}

bool powerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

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
    for (double l : lum)
        s.contrast += std::abs(l - s.luminance) / n;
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
    EXPECT_GT(
        std::abs(bricks.contrast - stone.contrast) + std::abs(bricks.luminance - stone.luminance),
        0.03);
}

}  // namespace
