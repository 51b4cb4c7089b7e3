/*
 * Builds the call's mini view and keeps its two buttons in step with the engine. The constructor
 * and refresh() both read the room through localStates(), so the card starts with the current
 * states and follows later changes when its owner calls refresh().
 */
#include "screens/meeting/mini/meeting_mini_box.h"

#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/room.h"
#include "screens/meeting/mini/meeting_mini_card.h"
#include "screens/meeting/video/active_speaker.h"

#include <QVBoxLayout>

namespace zel {

namespace {
struct LocalStates
{
    bool microphone = false;
    bool camera = false;
};

LocalStates localStates(const CallKit &kit)
{
    // Without a room or a local participant both states read as off, so a press on either button
    // then asks for on.
    const Room *room = kit.room();
    const LocalParticipant *local = room ? room->localParticipant() : nullptr;
    if (!local)
        return {};
    return {local->isMicrophoneEnabled(), local->isCameraEnabled()};
}
} // namespace

MeetingMiniBox::MeetingMiniBox(CallKit &kit, std::function<void(bool)> onMicrophone,
                               std::function<void(bool)> onCamera, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_kit(kit)
    , m_speaker(new ActiveSpeaker(kit, clock))
{
    setObjectName(QStringLiteral("MeetingMiniBox"));
    const LocalStates states = localStates(kit);
    m_card = new MeetingMiniCard(m_speaker, states.microphone, states.camera,
                                 std::move(onMicrophone), std::move(onCamera));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_card);
}

void MeetingMiniBox::refresh()
{
    const LocalStates states = localStates(m_kit);
    m_card->setStates(states.microphone, states.camera);
}

} // namespace zel
