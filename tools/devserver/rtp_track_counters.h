#pragma once

#include "http_message.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zeldev {

// The fixed header of one RTP packet (RFC 3550), read without copying.
struct RtpHeader
{
    quint8 payloadType = 0;
    bool marker = false;
    quint16 sequence = 0;
    quint32 timestamp = 0;
    quint32 ssrc = 0;
    std::size_t payloadOffset = 0;
    std::size_t payloadSize = 0;
};

// Reads the header of an RTP packet; false for anything shorter or not version 2.
bool parseRtpHeader(const quint8 *data, std::size_t size, RtpHeader *out);

// What the server measures of one forwarded track from the RTP it receives:
// bytes, packets, losses from sequence gaps, interarrival jitter (RFC 3550),
// and, for video, frame rate and the size the last VP8 key frame carries; for
// audio, the level measured on decode. Written on streaming threads, read on
// the Qt thread.
class RtpTrackCounters
{
public:
    RtpTrackCounters(bool audio, int clockRate);

    // One packet arrived at `arrivalMs` (a monotonic clock).
    void addPacket(const quint8 *data, std::size_t size, qint64 arrivalMs);
    // A decoded stretch of audio of `seconds` with this RMS level (0..1).
    void addLevel(double rms, double seconds, qint64 nowMs);

    // The statistics keys of the room protocol.
    Json snapshot(qint64 nowMs) const;
    quint64 packets() const;
    // The recent level (0..1), decaying to 0 when no audio arrives.
    double level(qint64 nowMs) const;

private:
    mutable std::mutex m_mutex;
    const bool m_audio;
    const int m_clockRate;
    quint64 m_bytes = 0;
    quint64 m_packets = 0;
    bool m_started = false;
    quint32 m_cycles = 0; // sequence wrap-arounds times 65536
    quint16 m_maxSeq = 0;
    quint32 m_baseSeq = 0;
    double m_jitter = 0; // in clock units
    qint64 m_lastTransit = 0;
    bool m_haveTransit = false;
    quint32 m_lastTimestamp = 0;
    double m_samplesSeconds = 0;
    double m_energy = 0;
    double m_level = 0;
    qint64 m_levelAtMs = -1;
    qint64 m_frameTimes[64] = {};
    int m_frameCount = 0; // frames ended (marker bits) so far
    int m_width = 0;
    int m_height = 0;
};

} // namespace zeldev
