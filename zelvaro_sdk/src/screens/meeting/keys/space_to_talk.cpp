/*
 * Turns presses and releases of the space bar into microphone actions. down() stores the time and
 * whether the microphone was off, and up() or cancel() settles that one pending press.
 */
#include "screens/meeting/keys/space_to_talk.h"

#include <QKeyEvent>

namespace zel {

bool isMuteShortcut(const QKeyEvent &event, bool applePlatform)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat() || event.key() != Qt::Key_D)
        return false;
    // Qt by default reports the Control key of Apple keyboards as Meta.
    const Qt::KeyboardModifier held = applePlatform ? Qt::MetaModifier : Qt::ControlModifier;
    return event.modifiers().testFlag(held);
}

MicKeyAction SpaceToTalk::down(qint64 atMs, bool microphoneOn)
{
    if (m_pressedAt)
        return MicKeyAction::none;
    m_pressedAt = atMs;
    m_pushToTalk = !microphoneOn;
    return m_pushToTalk ? MicKeyAction::pushToTalkStart : MicKeyAction::none;
}

MicKeyAction SpaceToTalk::up(qint64 atMs)
{
    if (!m_pressedAt)
        return MicKeyAction::none;
    // Pressed at 1000, a release at 1349 is a tap and one at 1350 a hold.
    const bool hold = atMs - *m_pressedAt >= kHoldMs;
    m_pressedAt.reset();
    // A tap needs nothing more here, as down() already asked for the start.
    if (m_pushToTalk)
        return hold ? MicKeyAction::pushToTalkEnd : MicKeyAction::none;
    return hold ? MicKeyAction::none : MicKeyAction::toggle;
}

MicKeyAction SpaceToTalk::cancel()
{
    const bool wasPushToTalk = m_pressedAt && m_pushToTalk;
    m_pressedAt.reset();
    return wasPushToTalk ? MicKeyAction::pushToTalkEnd : MicKeyAction::none;
}

} // namespace zel
