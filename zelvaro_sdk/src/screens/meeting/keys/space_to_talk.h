#pragma once

#include <QtGlobal>

#include <optional>

class QKeyEvent;

namespace zel {

// What a key asks of the microphone.
enum class MicKeyAction { none, pushToTalkStart, pushToTalkEnd, toggle };

// True for a key-down of D with Control held (Meta on Apple platforms);
// other modifiers do not matter, key repeats are not key downs.
bool isMuteShortcut(const QKeyEvent &event, bool applePlatform = false);

// The space bar as a toggle (a short tap) and as push-to-talk (held 350 ms
// or more while the microphone was off). Times are milliseconds of one
// monotonic clock.
class SpaceToTalk
{
public:
    static constexpr qint64 kHoldMs = 350;

    // A press: push-to-talk starts when the microphone is off.
    MicKeyAction down(qint64 atMs, bool microphoneOn);
    // The release of the pending press.
    MicKeyAction up(qint64 atMs);
    // Forgets the pending press; a running push-to-talk ends.
    MicKeyAction cancel();

    bool pending() const { return m_pressedAt.has_value(); }
    bool pushToTalk() const { return m_pushToTalk; }
    // The pill shows while a push-to-talk press is pending.
    bool showsPill() const { return pending() && m_pushToTalk; }

private:
    std::optional<qint64> m_pressedAt;
    bool m_pushToTalk = false;
};

} // namespace zel
