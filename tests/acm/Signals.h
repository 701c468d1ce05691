// Test signals and level measurements shared by the manager's tests: tones,
// sweeps and noise as interleaved float, packing into PCM bytes through the
// manager's own sample conversion, and levels in dB relative to full scale.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "acm/PcmFormat.h"
#include "acm/WaveFormat.h"

namespace kestrov::test {

// A sine of `amplitude` (1 = full scale) at `freq` Hz, the same on every channel.
inline std::vector<float> Sine(double freq, double rate, std::size_t frames, int channels, double amplitude) {
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    const double step = 2.0 * std::numbers::pi * freq / rate;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(step * static_cast<double>(i)));
        for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + c] = v;
    }
    return out;
}

// A linear sweep from `from` to `to` Hz over the whole length, the same on every channel.
inline std::vector<float> Sweep(double from, double to, double rate, std::size_t frames, int channels,
                                double amplitude) {
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    const double seconds = static_cast<double>(frames) / rate;
    const double slope = (to - from) / seconds;  // Hz per second
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double phase = 2.0 * std::numbers::pi * (from * t + 0.5 * slope * t * t);
        const auto v = static_cast<float>(amplitude * std::sin(phase));
        for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + c] = v;
    }
    return out;
}

// Uniform white noise in [-amplitude, amplitude], independent on each channel; repeatable by seed.
inline std::vector<float> Noise(std::size_t frames, int channels, double amplitude, std::uint32_t seed = 1) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    for (auto& v : out) v = static_cast<float>(dist(generator));
    return out;
}

inline double ToDb(double linear) {
    return 20.0 * std::log10(std::max(linear, 1e-30));
}

// RMS of n samples in dB relative to full scale (a constant 1.0 is 0 dB; a
// full-scale sine is about -3.01 dB).
inline double RmsDb(const float* samples, std::size_t n) {
    if (n == 0) return ToDb(0.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return ToDb(std::sqrt(sum / static_cast<double>(n)));
}

// RMS of one channel of an interleaved signal, frames [first, first + frames).
inline double ChannelRmsDb(const std::vector<float>& interleaved, int channels, int channel, std::size_t first,
                           std::size_t frames) {
    std::vector<float> one;
    one.reserve(frames);
    for (std::size_t i = first; i < first + frames; ++i)
        one.push_back(interleaved[i * static_cast<std::size_t>(channels) + channel]);
    return RmsDb(one.data(), one.size());
}

// Least-squares fit of a sine of known frequency to one channel of an
// interleaved signal over frames [first, first + frames). Gives the fitted
// amplitude and the RMS of what is left after removing it (both linear, full
// scale = 1). The residual holds noise, distortion and aliases.
struct SineFit {
    double amplitude = 0.0;
    double residualRms = 0.0;
    double AmplitudeDb() const { return ToDb(amplitude); }
    double ResidualDb() const { return ToDb(residualRms); }
};

inline SineFit FitSine(const std::vector<float>& interleaved, int channels, int channel, std::size_t first,
                       std::size_t frames, double freq, double rate) {
    const double step = 2.0 * std::numbers::pi * freq / rate;
    // Normal equations of x ~ a sin + b cos + c.
    double ss = 0, cc = 0, sc = 0, s1 = 0, c1 = 0, xs = 0, xc = 0, x1 = 0;
    const auto n = static_cast<double>(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = step * static_cast<double>(first + i);
        const double s = std::sin(t), c = std::cos(t);
        const double x = interleaved[(first + i) * static_cast<std::size_t>(channels) + channel];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        s1 += s;
        c1 += c;
        xs += x * s;
        xc += x * c;
        x1 += x;
    }
    // Solve the 3x3 system by Cramer's rule.
    const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
    const double r[3] = {xs, xc, x1};
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
            a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    double coef[3];
    for (int k = 0; k < 3; ++k) {
        double mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mk[i][j] = (j == k) ? r[i] : m[i][j];
        coef[k] = det(mk) / d;
    }
    double residual = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = step * static_cast<double>(first + i);
        const double x = interleaved[(first + i) * static_cast<std::size_t>(channels) + channel];
        const double e = x - (coef[0] * std::sin(t) + coef[1] * std::cos(t) + coef[2]);
        residual += e * e;
    }
    SineFit fit;
    fit.amplitude = std::hypot(coef[0], coef[1]);
    fit.residualRms = std::sqrt(residual / n);
    return fit;
}

// Float samples to PCM bytes of `type` and back, through the manager's conversion.
inline std::vector<std::uint8_t> Pack(const std::vector<float>& samples, acm::SampleType type) {
    std::vector<std::uint8_t> bytes(samples.size() * acm::BytesPerSample(type));
    acm::FromFloat(samples.data(), samples.size(), type, bytes.data());
    return bytes;
}

inline std::vector<float> Unpack(const std::vector<std::uint8_t>& bytes, acm::SampleType type) {
    std::vector<float> samples(bytes.size() / acm::BytesPerSample(type));
    acm::ToFloat(bytes.data(), type, samples.size(), samples.data());
    return samples;
}

// The 44-byte header of a canonical wave file: RIFF, a 16-byte fmt chunk
// (the record without its extra-size field) and the data chunk header.
inline std::vector<std::uint8_t> WavHeader(const WaveFormat& format, std::uint32_t dataBytes) {
    std::vector<std::uint8_t> h(44);
    std::size_t at = 0;
    auto put = [&h, &at](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto tag = [&h, &at](const char* t) {
        for (int i = 0; i < 4; ++i) h[at++] = static_cast<std::uint8_t>(t[i]);
    };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(format.formatTag, 2);
    put(format.channels, 2);
    put(format.samplesPerSec, 4);
    put(format.avgBytesPerSec, 4);
    put(format.blockAlign, 2);
    put(format.bitsPerSample, 2);
    tag("data");
    put(dataBytes, 4);
    return h;
}

// Writes a wave file of `format` holding `data`; false when the file cannot be written.
inline bool WriteWav(const std::string& path, const WaveFormat& format, const std::vector<std::uint8_t>& data) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const auto header = WavHeader(format, static_cast<std::uint32_t>(data.size()));
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    ok = ok && std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace kestrov::test
