// brimvale-sfxgen OUTDIR: synthesises every sound of the table (src/world/sounds.h) as a
// 16-bit mono 44100 Hz WAV file, each brought to its loudness in the mix.
// brimvale-sfxgen --measure FILE.wav...: prints the figures that mix is set by.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loudness.h"
#include "map_format.h"
#include "world/sounds.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
// No sample goes above this, whatever its loudness asks for: about 1 dB under full scale.
constexpr double kMaxPeak = 0.88;

using Samples = std::vector<double>;

Samples silence(double seconds) {
    return Samples(std::size_t(seconds * kRate), 0.0);
}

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

// A raised-cosine ramp from 0 to 1 over `length` seconds: no corner at either end, so a
// note neither starts nor stops with a click.
double ramp(double t, double length) {
    if (t <= 0)
        return 0;
    if (t >= length)
        return 1;
    return 0.5 - 0.5 * std::cos(kPi * t / length);
}

// Attack and release ramps over the whole sound.
void fadeEdges(Samples& s, double attack, double release) {
    const double end = double(s.size() - 1) / kRate;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] *= ramp(t, attack) * ramp(end - t, release);
    }
}

double peakOf(const Samples& s) {
    double peak = 0;
    for (double v : s)
        peak = std::max(peak, std::abs(v));
    return peak;
}

// Brings the sound to its loudness. Where the peak would go over the limit, the loudest
// moments are rounded off by a soft saturation and the gain found again.
void setLoudness(Samples& s, double targetDb) {
    for (int pass = 0; pass < 12; ++pass) {
        const double gain = std::pow(10.0, (targetDb - content::loudnessDb(s, kRate)) / 20);
        for (double& v : s)
            v *= gain;
        if (peakOf(s) <= kMaxPeak)
            return;
        for (double& v : s)
            v = kMaxPeak * std::tanh(v / kMaxPeak);
    }
    const double over = peakOf(s) / kMaxPeak;
    if (over > 1) {
        for (double& v : s)
            v /= over;
    }
}

// A bell-like note: a raised-cosine attack, a ringing decay and a faded end.
void addNote(Samples& s, double start, double length, double freq, double decay, double level) {
    const std::size_t from = std::size_t(start * kRate);
    for (std::size_t i = 0; i < std::size_t(length * kRate) && from + i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double env = ramp(t, 0.006) * std::exp(-t * decay) * ramp(length - t, 0.06);
        const double v = std::sin(2 * kPi * freq * t) + 0.35 * std::sin(4 * kPi * freq * t) +
                         0.12 * std::sin(6 * kPi * freq * t + 0.3);
        s[from + i] += level * env * v;
    }
}

// A short rising flourish: four bell-like notes of a major arpeggio, each ringing on.
Samples win() {
    Samples s = silence(1.1);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int n = 0; n < 4; ++n) {
        addNote(s, 0.11 * n, n == 3 ? 0.98 : 0.6, notes[n], n == 3 ? 3.5 : 6.0, 0.3);
    }
    fadeEdges(s, 0.002, 0.03);
    return s;
}

// A kick: the knock of a shoe on the bomb's shell, a hollow body that drops in pitch, and a
// scuff of noise. It sits in the middle of the range, where a laptop speaker still plays
// it, with only a little thump below.
Samples shoe() {
    Samples s = silence(0.2);
    Noise noise(7);
    LowPass lp, hp;
    double body = 0, knock = 0, thump = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        body += 2 * kPi * (320 + 260 * std::exp(-t * 40)) / kRate;
        knock += 2 * kPi * 1450 / kRate;
        thump += 2 * kPi * (90 + 80 * std::exp(-t * 30)) / kRate;
        const double n = noise.next();
        const double band = lp.step(n, 4200) - hp.step(n, 700);
        const double attack = ramp(t, 0.0015);
        s[i] = attack *
               (std::sin(body) * std::exp(-t * 28) + 0.45 * std::sin(knock) * std::exp(-t * 90) +
                0.5 * std::sin(thump) * std::exp(-t * 25) + 1.8 * band * std::exp(-t * 55));
    }
    fadeEdges(s, 0.0015, 0.03);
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
        s[i] = std::sin(phase) * std::exp(-t * 32) * ramp(t, 0.004);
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

// An explosion: a bright crack, then a roar of noise whose brightness falls away, driven
// into saturation so it stays dense; a low rumble under it is felt on big speakers, while
// the roar in the middle of the range carries it on small ones.
Samples expl() {
    Samples s = silence(1.3);
    Noise noise(13);
    LowPass lp1, lp2, hp1, hp2, rumbleLp, crackLp;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double cutoff = 900 + 6000 * std::exp(-t * 6);
        const double n = noise.next();
        // Band of noise: low-passed at the falling cutoff, with what lies under ~250 Hz taken out.
        const double low = lp2.step(lp1.step(n, cutoff), cutoff);
        const double roar = low - hp2.step(hp1.step(low, 250), 250);
        const double crack = crackLp.step(noise.next(), 7000) * std::exp(-t * 40);
        const double rumble = rumbleLp.step(noise.next(), 110);
        // Slow flutter in the roar, as of burning debris.
        const double flutter = 0.75 + 0.25 * std::sin(2 * kPi * (9 + 5 * t) * t);
        const double env = ramp(t, 0.003) * std::exp(-t * 2.8);
        const double v = env * (3.0 * roar * flutter + 1.2 * crack + 4.0 * rumble);
        s[i] = std::tanh(2.2 * v) / 2.2;
    }
    fadeEdges(s, 0.002, 0.15);
    return s;
}

std::vector<unsigned char> wav(const Samples& s) {
    std::vector<unsigned char> out;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<unsigned char>(v >> (8 * k)));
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

// The samples of a 16-bit mono PCM WAV file, by walking its chunks; false for anything else.
bool readMono16(const std::string& path, Samples& out, int& rate) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(file)), {});
    auto u32 = [&](std::size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
               uint32_t(b[at + 3]) << 24;
    };
    auto u16 = [&](std::size_t at) { return unsigned(b[at]) | unsigned(b[at + 1]) << 8; };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        return false;
    }
    bool format = false;
    out.clear();
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
        const std::size_t size = u32(at + 4);
        if (size > b.size() - at - 8)
            return false;
        if (id == "fmt " && size >= 16) {
            format = u16(at + 8) == 1 && u16(at + 10) == 1 && u16(at + 22) == 16;
            rate = int(u32(at + 12));
        } else if (id == "data" && format) {
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                out.push_back(int16_t(uint16_t(u16(at + 8 + i))) / 32768.0);
            }
            return rate > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// Prints the figures the mix is balanced by, for any 16-bit mono WAV file.
int measure(int count, char** paths) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        Samples s;
        int rate = 0;
        if (!readMono16(paths[i], s, rate) || s.empty()) {
            std::fprintf(stderr, "%s: not a 16-bit mono PCM WAV file\n", paths[i]);
            status = 1;
            continue;
        }
        const double low = content::energyShare(s, content::butterworth(s, 150, false, rate));
        std::printf(
            "%s: %.1f dB A-weighted over the loudest 100 ms, peak %.1f dBFS, %.0f%% "
            "of the energy under 150 Hz, clicks: %zu\n",
            paths[i], content::loudnessDb(s, rate), 20 * std::log10(peakOf(s) + 1e-12), 100 * low,
            content::discontinuities(s, rate).size());
    }
    return status;
}

// The generator of each sound of the table (src/world/sounds.h).
Samples generate(world::Sound id) {
    switch (id) {
        case world::Sound::Explosion:
            return expl();
        case world::Sound::Win:
            return win();
        case world::Sound::Kick:
            return shoe();
        case world::Sound::Light:
            return pop();
        case world::Sound::Drain:
            return suck();
    }
    return Samples();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--measure") {
        return measure(argc - 2, argv + 2);
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: brimvale-sfxgen OUTDIR\n"
                     "       brimvale-sfxgen --measure FILE.wav...\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const world::SoundRow& row : world::kSounds) {
        Samples s = generate(row.id);
        setLoudness(s, row.loudnessDb);
        const std::string path = dir + "/" + row.name + ".wav";
        if (!content::writeFile(path, wav(s))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
