#pragma once

#include <QtGlobal>

namespace zel {

// The fixed settings of the call engine's microphone health check. The three
// switches are all on and every reader finds them on.
struct CallTelemetryConfig
{
    bool telemetryEnabled = true;
    // How often the microphone's sent bytes are sampled.
    qint64 micHealthSampleMs = 10000;
    // Consecutive stagnant samples that make a silent microphone (reported
    // when the count exceeds threshold - 1).
    int silentMicThreshold = 6;
    bool micHealthCheckEnabled = true;
    bool silentMicReportEnabled = true;

    static const CallTelemetryConfig &instance()
    {
        static const CallTelemetryConfig config;
        return config;
    }
};

} // namespace zel
