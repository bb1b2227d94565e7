#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

// How loud a sound effect is heard, as opposed to how high its peak goes: the mix is set
// by these figures, and the sound test checks them on the shipped files.
namespace content {

constexpr double kLoudPi = 3.14159265358979323846;

// A first-order section from the bilinear transform of s / (s + w) or w / (s + w).
struct FirstOrder {
    double b0 = 1, b1 = 0, a1 = 0;
    double x1 = 0, y1 = 0;
    static FirstOrder make(double w, bool highPass, double rate) {
        const double k = 2 * rate;
        FirstOrder f;
        const double num = highPass ? k : w;
        f.b0 = num / (k + w);
        f.b1 = highPass ? -f.b0 : f.b0;
        f.a1 = (w - k) / (k + w);
        return f;
    }
    double step(double x) {
        const double y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    std::complex<double> response(double hz, double rate) const {
        const std::complex<double> z1 = std::polar(1.0, -2 * kLoudPi * hz / rate);
        return (b0 + b1 * z1) / (1.0 + a1 * z1);
    }
};

// The A-weighting curve (IEC 61672 poles), bilinear at the file's rate and scaled to unity
// at 1 kHz. The transform takes up to 1 dB too much off above 5 kHz, where these sounds
// hold little.
inline std::vector<double> aWeighted(const std::vector<double>& in, double rate) {
    const double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217;
    const double w[] = {f1, f1, f2, f3, f4, f4};
    const bool high[] = {true, true, true, true, false, false};
    std::vector<FirstOrder> stages;
    std::complex<double> at1k = 1;
    for (int i = 0; i < 6; ++i) {
        stages.push_back(FirstOrder::make(2 * kLoudPi * w[i], high[i], rate));
        at1k *= stages.back().response(1000, rate);
    }
    const double gain = 1 / std::abs(at1k);
    std::vector<double> out(in.size());
    for (std::size_t n = 0; n < in.size(); ++n) {
        double v = in[n];
        for (FirstOrder& s : stages)
            v = s.step(v);
        out[n] = v * gain;
    }
    return out;
}

// A second-order Butterworth low- or high-pass (the usual biquad of the bilinear transform).
inline std::vector<double> butterworth(const std::vector<double>& in, double hz, bool highPass,
                                       double rate) {
    const double w = 2 * kLoudPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1 + alpha;
    const double b0 = (highPass ? (1 + c) / 2 : (1 - c) / 2) / a0;
    const double b1 = (highPass ? -(1 + c) : 1 - c) / a0;
    const double b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    std::vector<double> out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t n = 0; n < in.size(); ++n) {
        const double y = b0 * in[n] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in[n];
        y2 = y1;
        y1 = y;
        out[n] = y;
    }
    return out;
}

// The root mean square of the loudest window, in dB against a full-scale level of 1
// (a full-scale square wave is 0 dB, a full-scale sine -3 dB).
inline double loudestWindowDb(const std::vector<double>& s, double rate, double seconds = 0.1) {
    const std::size_t n = std::max<std::size_t>(1, std::size_t(seconds * rate));
    double sum = 0, best = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        sum += s[i] * s[i];
        if (i >= n)
            sum -= s[i - n] * s[i - n];
        best = std::max(best, sum);
    }
    return 10 * std::log10(std::max(best / double(n), 1e-20));
}

// A-weighted loudness of the loudest 100 ms, the figure the mix is balanced by.
inline double loudnessDb(const std::vector<double>& s, double rate) {
    return loudestWindowDb(aWeighted(s, rate), rate);
}

// The share of a sound's energy that passes a filter.
inline double energyShare(const std::vector<double>& s, const std::vector<double>& filtered) {
    double all = 0, part = 0;
    for (double v : s)
        all += v * v;
    for (double v : filtered)
        part += v * v;
    return all > 0 ? part / all : 0;
}

// Sample indices where the waveform breaks. A step or a kink turns the fifth difference
// into a spike that stands far out of its surroundings; a tone, however loud, keeps it
// small and steady, and noise keeps it steady too.
inline std::vector<std::size_t> discontinuities(const std::vector<double>& s, double rate) {
    constexpr int kOrder = 5;
    std::vector<double> d(s);
    for (int k = 0; k < kOrder; ++k) {
        for (std::size_t i = d.size(); i-- > 1;)
            d[i] -= d[i - 1];
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(kOrder, d.size()); ++i)
        d[i] = 0;
    const std::size_t around = std::size_t(0.002 * rate), gap = kOrder + 1;
    std::vector<double> cum(d.size() + 1, 0.0);
    for (std::size_t i = 0; i < d.size(); ++i)
        cum[i + 1] = cum[i] + d[i] * d[i];
    std::vector<std::size_t> found;
    const double floor = 48.0 / 32768;  // a few steps of 16-bit rounding
    for (std::size_t i = 0; i < d.size(); ++i) {
        const std::size_t lo = i > around ? i - around : 0, hi = std::min(d.size(), i + around);
        const std::size_t nlo = i > gap ? i - gap : 0, nhi = std::min(d.size(), i + gap + 1);
        const double outside = (cum[hi] - cum[lo]) - (cum[nhi] - cum[nlo]);
        const double count = double((hi - lo) - (nhi - nlo));
        const double local = count > 0 ? std::sqrt(outside / count) : 0;
        if (std::abs(d[i]) > std::max(8 * local, floor)) {
            if (found.empty() || i > found.back() + gap)
                found.push_back(i);
        }
    }
    // The first and last samples against the silence before and after the file.
    if (!s.empty() && (std::abs(s.front()) > floor || std::abs(s.back()) > floor)) {
        found.push_back(std::abs(s.front()) > floor ? 0 : s.size() - 1);
    }
    return found;
}

}  // namespace content
