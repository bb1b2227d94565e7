// brimvale-sfxgen OUTDIR: synthesises the game's five sound effects as 16-bit mono
// 44100 Hz WAV files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "map_format.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
// Peak level after normalising: about 3 dB under full scale.
constexpr double kPeak = 0.7;

using Samples = std::vector<double>;

Samples silence(double seconds) { return Samples(std::size_t(seconds * kRate), 0.0); }

// Deterministic white noise, so every build makes the same files.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double next() {
        state = state * 1664525u + 1013904223u;
        return ((state >> 8) & 0xffff) / 32767.5 - 1.0;
    }
};

// One-pole low-pass with a cutoff that may change per sample.
struct LowPass {
    double y = 0;
    double step(double x, double cutoff) {
        const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
        y += a * (x - y);
        return y;
    }
};

// Attack and release ramps, so nothing starts or stops with a jump.
void fadeEdges(Samples& s, double attack, double release) {
    const std::size_t a = std::size_t(attack * kRate), r = std::size_t(release * kRate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double k = 1.0;
        if (i < a) k = 0.5 - 0.5 * std::cos(kPi * double(i) / double(a));
        const std::size_t fromEnd = s.size() - 1 - i;
        if (fromEnd < r) k *= 0.5 - 0.5 * std::cos(kPi * double(fromEnd) / double(r));
        s[i] *= k;
    }
}

void normalise(Samples& s) {
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::abs(v));
    if (peak > 0) {
        for (double& v : s) v *= kPeak / peak;
    }
}

// A short rising flourish: four bell-like notes of a major arpeggio, each ringing on.
Samples win() {
    Samples s = silence(1.1);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int n = 0; n < 4; ++n) {
        const double start = 0.11 * n;
        const double length = n == 3 ? 0.95 : 0.6;
        for (std::size_t i = 0; i < std::size_t(length * kRate); ++i) {
            const std::size_t at = std::size_t(start * kRate) + i;
            if (at >= s.size()) break;
            const double t = double(i) / kRate;
            const double env = std::min(1.0, t / 0.004) * std::exp(-t * (n == 3 ? 3.5 : 6.0));
            const double f = notes[n];
            const double v = std::sin(2 * kPi * f * t) + 0.35 * std::sin(4 * kPi * f * t) +
                             0.12 * std::sin(6 * kPi * f * t + 0.3);
            s[at] += 0.3 * env * v;
        }
    }
    fadeEdges(s, 0.002, 0.03);
    return s;
}

// A kick: a falling thump with a short scuff of noise.
Samples shoe() {
    Samples s = silence(0.2);
    Noise noise(7);
    LowPass lp;
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = 55 + 150 * std::exp(-t * 30);
        phase += 2 * kPi * f / kRate;
        const double thump = std::sin(phase) * std::exp(-t * 22);
        const double scuff = lp.step(noise.next(), 2500) * std::exp(-t * 60);
        s[i] = thump + 1.6 * scuff;
    }
    fadeEdges(s, 0.0015, 0.02);
    return s;
}

// A soft pop: a quick upward chirp with a round decay.
Samples pop() {
    Samples s = silence(0.14);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = 380 + 700 * (1 - std::exp(-t * 55));
        phase += 2 * kPi * f / kRate;
        s[i] = std::sin(phase) * std::exp(-t * 32) * std::min(1.0, t / 0.003);
    }
    fadeEdges(s, 0.002, 0.02);
    return s;
}

// A draining slurp, short enough to repeat every 0.4 s: bubbling noise sweeping down.
Samples suck() {
    Samples s = silence(0.34);
    Noise noise(11);
    LowPass lp1, lp2;
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double u = t / 0.34;
        const double cutoff = 2600 * (1 - u) + 300;
        const double n = lp2.step(lp1.step(noise.next(), cutoff), cutoff);
        const double f = 420 - 260 * u + 40 * std::sin(2 * kPi * 23 * t);
        phase += 2 * kPi * f / kRate;
        const double env = std::sin(kPi * u);
        s[i] = env * (2.2 * n + 0.35 * std::sin(phase));
    }
    fadeEdges(s, 0.01, 0.03);
    return s;
}

// An explosion: a noise burst whose brightness falls away, over a low rumble.
Samples expl() {
    Samples s = silence(1.3);
    Noise noise(13);
    LowPass lp1, lp2, rumbleLp;
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double cutoff = 200 + 5000 * std::exp(-t * 7);
        const double n = lp2.step(lp1.step(noise.next(), cutoff), cutoff);
        const double rumble = rumbleLp.step(noise.next(), 90);
        phase += 2 * kPi * (48 - 20 * t) / kRate;
        const double env = std::min(1.0, t / 0.004) * std::exp(-t * 3.2);
        s[i] = env * (1.6 * n + 6.0 * rumble + 0.4 * std::sin(phase) * std::exp(-t * 5));
    }
    fadeEdges(s, 0.002, 0.12);
    return s;
}

std::vector<unsigned char> wav(const Samples& s) {
    std::vector<unsigned char> out;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<unsigned char>(v & 0xff));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const uint32_t dataBytes = uint32_t(s.size() * 2);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (double v : s) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        u16(static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brimvale-sfxgen OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char* name;
        Samples (*make)();
    } sounds[] = {{"win.wav", win}, {"shoe.wav", shoe}, {"pop.wav", pop},
                  {"suck.wav", suck}, {"expl.wav", expl}};
    for (const auto& snd : sounds) {
        Samples s = snd.make();
        normalise(s);
        if (!content::writeFile(dir + "/" + snd.name, wav(s))) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), snd.name);
            return 1;
        }
    }
    return 0;
}
