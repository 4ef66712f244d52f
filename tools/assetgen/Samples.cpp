// Additive synthesis of the six tone samples and the RIFF/WAVE writer. Each waveform
// is its Fourier series cut off at 10 kHz, so the tone played at twice the rate
// (880 Hz) still stays below the Nyquist frequency.
#include "tools/assetgen/Samples.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace assetgen {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int highestHarmonic = 10000 / toneHz;  // 22: 9680 Hz
// Just under -3 dBFS, so rounding can never reach it.
constexpr double peakLimit = 0.70 * 32767.0;

struct Partial {
    double amplitude;
    double phase;  // of a sine
};

using Series = std::vector<Partial>;  // index n - 1 for harmonic n

Series sineSeries() {
    Series s(highestHarmonic, {0.0, 0.0});
    s[0] = {1.0, 0.0};
    return s;
}

Series squareSeries() {
    Series s(highestHarmonic, {0.0, 0.0});
    for (int n = 1; n <= highestHarmonic; n += 2) s[n - 1] = {1.0 / n, 0.0};
    return s;
}

Series triangleSeries() {
    Series s(highestHarmonic, {0.0, 0.0});
    for (int n = 1; n <= highestHarmonic; n += 2) {
        const double sign = ((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
        s[n - 1] = {sign / (n * n), 0.0};
    }
    return s;
}

// Rising ramp with its jump at the start of each cycle.
Series sawtoothSeries() {
    Series s(highestHarmonic, {0.0, 0.0});
    for (int n = 1; n <= highestHarmonic; ++n) s[n - 1] = {-1.0 / n, 0.0};
    return s;
}

// High for the first `duty` of each cycle; the mean is left out.
Series pulseSeries(double duty) {
    Series s(highestHarmonic, {0.0, 0.0});
    for (int n = 1; n <= highestHarmonic; ++n)
        s[n - 1] = {2.0 / (n * pi) * std::sin(n * pi * duty), pi / 2.0 - n * pi * duty};
    return s;
}

double valueAt(const Series& series, double theta) {
    double sum = 0.0;
    for (int n = 1; n <= highestHarmonic; ++n)
        sum += series[n - 1].amplitude * std::sin(n * theta + series[n - 1].phase);
    return sum;
}

// Phase of the first rising zero crossing: each sample starts there, so a tone
// begins from silence instead of with a click.
double risingZero(const Series& series) {
    constexpr int steps = 4096;
    const double width = 2.0 * pi / steps;
    double a = -width / 2.0;
    for (int i = 0; i < steps; ++i, a += width) {
        double lo = a;
        double hi = a + width;
        if (!(valueAt(series, lo) < 0.0 && valueAt(series, hi) >= 0.0)) continue;
        for (int k = 0; k < 60; ++k) {
            const double mid = (lo + hi) / 2.0;
            (valueAt(series, mid) < 0.0 ? lo : hi) = mid;
        }
        return (lo + hi) / 2.0;
    }
    return 0.0;
}

std::vector<double> synthesize(const Series& series) {
    const double start = risingZero(series);
    std::vector<double> out(sampleCount, 0.0);
    for (int i = 0; i < sampleCount; ++i) {
        double sum = 0.0;
        for (int n = 1; n <= highestHarmonic; ++n) {
            const Partial& p = series[n - 1];
            if (p.amplitude == 0.0) continue;
            // Phase in whole sample steps keeps every cycle exactly alike.
            const long long step = (static_cast<long long>(n) * toneHz * i) % sampleRate;
            sum += p.amplitude * std::sin(2.0 * pi * step / sampleRate + n * start + p.phase);
        }
        out[i] = sum;
    }
    return out;
}

double rmsOf(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x * x;
    return std::sqrt(sum / v.size());
}

double peakOf(const std::vector<double>& v) {
    double peak = 0.0;
    for (double x : v) peak = std::max(peak, std::abs(x));
    return peak;
}

void putU32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.write(b, 4);
}

void putU16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.write(b, 2);
}

}  // namespace

std::vector<ToneSample> makeToneSamples() {
    const std::vector<std::pair<std::string, Series>> waves = {
        {"sin.wav", sineSeries()},          {"square.wav", squareSeries()},
        {"saw01.wav", triangleSeries()},    {"saw02.wav", sawtoothSeries()},
        {"pulse01.wav", pulseSeries(0.25)}, {"pulse02.wav", pulseSeries(0.125)},
    };
    std::vector<std::vector<double>> signals;
    for (const auto& wave : waves) signals.push_back(synthesize(wave.second));

    // Equal loudness: one RMS for all, as loud as the spikiest waveform allows.
    double targetRms = peakLimit;
    for (const auto& s : signals) targetRms = std::min(targetRms, peakLimit * rmsOf(s) / peakOf(s));

    std::vector<ToneSample> out;
    for (std::size_t w = 0; w < waves.size(); ++w) {
        const double gain = targetRms / rmsOf(signals[w]);
        ToneSample sample{waves[w].first, {}};
        sample.samples.reserve(sampleCount);
        for (double x : signals[w])
            sample.samples.push_back(static_cast<std::int16_t>(std::lround(x * gain)));
        out.push_back(std::move(sample));
    }
    return out;
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    putU32(out, 36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    putU32(out, 16);
    putU16(out, 1);  // PCM
    putU16(out, 1);  // mono
    putU32(out, sampleRate);
    putU32(out, sampleRate * 2);  // bytes per second
    putU16(out, 2);               // bytes per frame
    putU16(out, 16);              // bits per sample
    out.write("data", 4);
    putU32(out, dataBytes);
    for (std::int16_t s : samples) putU16(out, static_cast<std::uint16_t>(s));
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace assetgen
