#pragma once

#include <QtGlobal>

#include <limits>
#include <optional>

namespace zel {

// The second at which a span of `minutes` that starts at `startSeconds` ends,
// or none when that second lies beyond what a date can hold (a 64-bit count
// of milliseconds): the span then has no end that can be reached. Lengths
// come from servers, so the arithmetic must not overflow.
inline std::optional<qint64> spanEndSeconds(qint64 startSeconds, qint64 minutes)
{
    constexpr qint64 lastSecond = std::numeric_limits<qint64>::max() / 1000;
    qint64 length = 0;
    qint64 end = 0;
    if (__builtin_mul_overflow(minutes, qint64(60), &length) ||
        __builtin_add_overflow(startSeconds, length, &end) || end > lastSecond)
        return std::nullopt;
    return end;
}

} // namespace zel
