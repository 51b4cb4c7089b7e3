#pragma once

#include "utils/clock.h"

#include <QWidget>

#include <functional>

namespace zel {

class ActiveSpeaker;
class CallKit;
class MeetingMiniCard;

// The call's mini view: reads the local participant's microphone and camera
// (off without one) each time it refreshes and shows them on a mini card
// with the engine's active speaker.
class MeetingMiniBox : public QWidget
{
    Q_OBJECT
public:
    // The actions receive the state asked for.
    MeetingMiniBox(CallKit &kit, std::function<void(bool)> onMicrophone,
                   std::function<void(bool)> onCamera, Clock &clock = Clock::system(),
                   QWidget *parent = nullptr);

    // Reads the local participant again.
    void refresh();

    MeetingMiniCard *card() const { return m_card; }
    ActiveSpeaker *activeSpeaker() const { return m_speaker; }

private:
    CallKit &m_kit;
    ActiveSpeaker *m_speaker;
    MeetingMiniCard *m_card;
};

} // namespace zel
