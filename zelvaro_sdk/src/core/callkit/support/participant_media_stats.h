#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace zel {

class Clock;
class Participant;

// What a remote participant's audio and video look like at this end, from
// the receive statistics of its tracks. Every figure may be unknown.
struct ParticipantMediaStats
{
    std::optional<QString> codec;      // audio codec name ("Opus")
    std::optional<double> jitterMs;    // audio jitter, milliseconds
    std::optional<double> lossPercent; // audio packet loss, percent
    std::optional<int> frameWidth;     // video, pixels
    std::optional<int> frameHeight;    // video, pixels
    std::optional<double> framesPerSecond;
    std::optional<double> bitrateKbps; // video receive bit rate, kbit/s

    // lost / (lost + received) × 100; none when either is missing or there
    // are no packets at all.
    static std::optional<double> lossOf(std::optional<qint64> lost, std::optional<qint64> received);
    // The part of a MIME type after its last "/" (the whole text without
    // one), first character upper-cased ("audio/opus" gives "Opus"); none
    // for an empty text or an empty last part.
    static std::optional<QString> codecName(const std::optional<QString> &mimeType);

    bool operator==(const ParticipantMediaStats &) const = default;
};

// Samples one remote participant's media statistics. It remembers the video
// bytes of the last successful sample, so every sample after the first has a
// bit rate over the time since then. One sampler serves one open info sheet.
class ParticipantStatsSampler
{
public:
    explicit ParticipantStatsSampler(Clock &clock);

    // The first subscribed remote audio track that answers supplies codec,
    // jitter and loss; the first subscribed, unmuted remote video track that
    // answers supplies frame size, frame rate and bytes. None when neither
    // answers (the memory then stays as it was). Failures of the statistics
    // calls reach the caller. The participant is read before the first wait
    // only, so it may go away while the statistics are on their way.
    QCoro::Task<std::optional<ParticipantMediaStats>> sample(const Participant &participant);

    std::optional<qint64> lastBytes() const { return m_lastBytes; }
    // Monotonic milliseconds of the clock at the last successful sample.
    std::optional<qint64> lastAt() const { return m_lastAt; }

private:
    Clock *m_clock;
    std::optional<qint64> m_lastBytes;
    std::optional<qint64> m_lastAt;
};

} // namespace zel
