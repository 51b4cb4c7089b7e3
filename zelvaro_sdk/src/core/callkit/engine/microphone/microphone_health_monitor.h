#pragma once

#include "utils/clock.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class CallTelemetrySession;
class Room;

// Notices a microphone that is on but sends nothing: every 10 s it looks at
// the local microphone's publication, track and sender statistics, and after
// 6 stagnant samples in a row reports a silent microphone to the call's
// telemetry (which reports it once per call).
class MicrophoneHealthMonitor
{
public:
    static constexpr qint64 kSampleEveryMs = 10'000;
    static constexpr int kStagnantLimit = 6;

    struct Sources
    {
        std::function<Room *()> room;
        std::function<bool()> ended;
        std::function<std::shared_ptr<CallTelemetrySession>()> telemetry;
    };

    MicrophoneHealthMonitor(Clock &clock, Sources sources);
    ~MicrophoneHealthMonitor();
    MicrophoneHealthMonitor(const MicrophoneHealthMonitor &) = delete;
    MicrophoneHealthMonitor &operator=(const MicrophoneHealthMonitor &) = delete;

    // Cancels a running monitor and samples every 10 s from now.
    void start();
    // Cancels the monitor and resets its samples.
    void stop();
    bool running() const { return m_timer != 0; }

    // One sample; statistics that cannot be read skip it.
    QCoro::Task<> sample();

    int stagnantSamples() const { return m_stagnant; }
    std::optional<qint64> lastBytesSent() const { return m_lastBytes; }

private:
    void arm();
    void reset();
    void report(const QString &reason, std::optional<qint64> bytes = std::nullopt,
                std::optional<qint64> packets = std::nullopt);

    Clock &m_clock;
    Sources m_sources;
    Clock::TimerId m_timer = 0;
    std::optional<qint64> m_lastBytes;
    int m_stagnant = 0;
};

} // namespace zel
