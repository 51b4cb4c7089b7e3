/*
 * Connects the audio-only view to the running call. The engine's changed() signal and the events
 * of the current room both lead to rebuild(), which first moves the listener to the engine's room
 * and then hands the microphone state and the speaking names to the view. Presses travel the other
 * way, from the view's callbacks to the engine, and the view shows their result at a later
 * rebuild().
 */
#include "screens/meeting/on_the_go/on_the_go_stage.h"

#include "app_localizations.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/room.h"
#include "screens/meeting/on_the_go/call_on_the_go.h"
#include "screens/meeting/on_the_go/on_the_go_view.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "utils/detached.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QVBoxLayout>

namespace zel {

namespace {
// The call's leave control: reports "leave", then ends the call.
CallControlButton *leaveControl(CallKit &kit, const QWidget *context)
{
    // Turns null if the engine is destroyed; a press then still reports "leave" but ends nothing.
    QPointer<CallKit> engine = &kit;
    auto *leave = new CallControlButton(
        zelIconPath("custom_icons__phone_hang_up.svg"), ZelL10nContext::l10n(context).callLeave(),
        CallButtonTone::danger,
        [engine] {
            trackMeetingControl(QStringLiteral("leave"));
            if (engine)
                detached(engine->endCall(), QStringLiteral("on_the_go_leave"));
        },
        50, 22);
    leave->setObjectName(QStringLiteral("on_the_go_leave"));
    return leave;
}
} // namespace

OnTheGoStage::OnTheGoStage(QWidget *parent)
    : OnTheGoStage(CallKit::instance(), parent)
{}

OnTheGoStage::OnTheGoStage(CallKit &kit, QWidget *parent)
    : QWidget(parent)
    , m_kit(kit)
    , m_view(nullptr)
{
    setObjectName(QStringLiteral("OnTheGoStage"));
    QPointer<CallKit> engine = &kit;
    QPointer<OnTheGoStage> self = this;
    m_view = new OnTheGoView(
        microphoneOn(),
        [self, engine] {
            if (!self || !engine)
                return;
            // Read from the room at press time rather than from the view. With the microphone on,
            // both the report and the request carry false.
            const bool on = self->microphoneOn();
            trackMeetingControl(QStringLiteral("on_the_go_mic"), !on);
            detached(engine->setMicrophoneEnabledFixIOS(!on), QStringLiteral("on_the_go_mic"));
        },
        [] { CallOnTheGo::instance().exit(); }, speakingNames(kit.room()), leaveControl(kit, this));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_view);
    connect(&kit, &CallKit::changed, this, &OnTheGoStage::rebuild);
    // The view already has its first values; this run is needed to attach the listener when a room
    // exists from the start.
    rebuild();
}

OnTheGoStage::~OnTheGoStage()
{
    if (m_listener)
        detached(m_listener->dispose(), QStringLiteral("on_the_go_listener"));
}

bool OnTheGoStage::microphoneOn() const
{
    const Room *room = m_kit.room();
    const LocalParticipant *local = room ? room->localParticipant() : nullptr;
    return local && local->isMicrophoneEnabled();
}

QStringList OnTheGoStage::speakingNames(const Room *room)
{
    QStringList names;
    if (!room)
        return names;
    for (const RemoteParticipant *remote : room->remoteParticipants()) {
        if (remote && remote->isSpeaking())
            names << (remote->name().isEmpty() ? remote->identity() : remote->name());
    }
    return names;
}

void OnTheGoStage::follow(Room *room)
{
    // Room events run rebuild() and so come back here. Without this return each event would
    // dispose and replace the very listener that delivered it.
    if (m_room == room)
        return;
    if (m_listener)
        detached(m_listener->dispose(), QStringLiteral("on_the_go_listener"));
    m_listener.reset();
    m_room = room;
    if (!room)
        return;
    m_listener = room->createListener();
    // With `this` as the context object the connection ends with the stage, so the lambda cannot
    // run on a destroyed one.
    connect(m_listener.get(), &RoomEventsListener::event, this,
            [this](const RoomEvent &) { rebuild(); });
}

void OnTheGoStage::rebuild()
{
    // Must come first: the names below are read from m_room, which follow() sets.
    follow(m_kit.room());
    m_view->setMicrophoneOn(microphoneOn());
    m_view->setSpeakingNames(speakingNames(m_room));
}

} // namespace zel
