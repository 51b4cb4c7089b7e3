#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace zel::media {

// The power of one frequency in a block of samples (Goertzel).
inline double tonePower(const std::vector<int16_t> &samples, double frequency, int sampleRate)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (const int16_t x : samples) {
        const double s0 = x / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// The strongest frequency between low and high: a 5 Hz scan, then 1 Hz
// around the best step. 0 for an empty block.
inline double dominantFrequency(const std::vector<int16_t> &samples, int sampleRate,
                                double low = 80, double high = 4000)
{
    if (samples.empty())
        return 0;
    double best = 0;
    double bestPower = -1;
    for (double f = low; f <= high; f += 5) {
        const double p = tonePower(samples, f, sampleRate);
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    const double coarse = best;
    for (double f = coarse - 5; f <= coarse + 5; f += 1) {
        const double p = tonePower(samples, f, sampleRate);
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

// Root mean square of a block, 0..1.
inline double rmsLevel(const std::vector<int16_t> &samples, size_t from = 0)
{
    if (from >= samples.size())
        return 0;
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        const double v = samples[i] / 32768.0;
        sum += v * v;
    }
    return std::sqrt(sum / double(samples.size() - from));
}

// The index of the first sample whose magnitude reaches threshold (0..1),
// -1 when none does: where a sound starts after silence.
inline long firstLoudSample(const std::vector<int16_t> &samples, double threshold)
{
    const double limit = threshold * 32768.0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(double(samples[i])) >= limit)
            return long(i);
    return -1;
}

} // namespace zel::media
