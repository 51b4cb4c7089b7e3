/*
 * Plain value types for frame times, application state and accessibility settings, declared to
 * Qt's meta-type system so that a QVariant can hold them.
 */
#pragma once

#include <QMetaType>

#include <cstdint>

namespace engine {

// Times of one drawn frame, in microseconds of a monotonic clock.
struct FrameTiming
{
    int64_t frameNumber = 0;
    int64_t vsyncStart = 0;
    int64_t buildStart = 0;
    int64_t buildFinish = 0;
    int64_t rasterStart = 0;
    int64_t rasterFinish = 0;

    int64_t buildDuration() const { return buildFinish - buildStart; }
    int64_t rasterDuration() const { return rasterFinish - rasterStart; }
    // Includes the waits between the phases: vsync at 0, build 2 to 5 and raster 6 to 10 give
    // durations of 3 and 4, but a span of 10.
    int64_t totalSpan() const { return rasterFinish - vsyncStart; }
};

enum class AppLifecycleState { Resumed, Inactive, Hidden };

struct AccessibilityFeatures
{
    bool reduceMotion = false;
    bool highContrast = false;
    bool operator==(const AccessibilityFeatures &) const = default;
};

} // namespace engine

Q_DECLARE_METATYPE(engine::FrameTiming)
Q_DECLARE_METATYPE(engine::AppLifecycleState)
Q_DECLARE_METATYPE(engine::AccessibilityFeatures)
