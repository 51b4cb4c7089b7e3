/*
 * Keeps one CallParticipant tile filling the widget and decides whom it shows. Room events update
 * two remembered choices, m_lastSpeaker and m_presenter, then call rebuild, which weighs them
 * against the local camera and either updates the tile or replaces it. A deferred
 * settleAfterCreation fills the choices from the room's present state, since events only tell of
 * later changes. Participants, room and tile are held in QPointers, so one destroyed elsewhere
 * reads as null and the next rebuild falls through to another choice.
 */
#include "screens/meeting/video/active_speaker.h"

#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/room.h"
#include "screens/meeting/video/call_participant.h"
#include "utils/detached.h"

#include <QTimer>

namespace zel {

namespace {

// A muted share does not count, so its owner is not taken for the presenter.
bool sharesScreen(const Participant *participant)
{
    for (const TrackPublicationPtr &p : participant->videoTrackPublications())
        if (p->source() == TrackSource::ScreenShare && !p->isMuted())
            return true;
    return false;
}

} // namespace

ActiveSpeaker::ActiveSpeaker(CallKit &kit, Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_kit(kit)
    , m_clock(clock)
    , m_room(kit.room())
{
    setObjectName(QStringLiteral("ActiveSpeaker"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_room) {
        m_eventsListener = m_room->createListener();
        connect(m_eventsListener.get(), &RoomEventsListener::event, this, &ActiveSpeaker::onEvent);
        // A camera switched off mutes its track without unpublishing it.
        if (LocalParticipant *local = m_room->localParticipant())
            connect(local, &Participant::changed, this, &ActiveSpeaker::rebuild);
    }
    // The mini window builds it again on every change of the engine (a
    // camera switched off, a participant renamed).
    connect(&m_kit, &CallKitSeam::changed, this, &ActiveSpeaker::rebuild);
    // The widget cannot be visible yet inside its constructor, and settleAfterCreation gives up on
    // a hidden one, so the call waits for the event loop.
    QPointer<ActiveSpeaker> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->settleAfterCreation();
    });
    rebuild();
}

ActiveSpeaker::~ActiveSpeaker()
{
    if (m_eventsListener)
        detached(m_eventsListener->dispose(), QStringLiteral("ActiveSpeaker.dispose"));
}

void ActiveSpeaker::onEvent(const RoomEvent &event)
{
    using Type = RoomEvent::Type;
    switch (event.type) {
    case Type::LocalTrackPublished:
    case Type::LocalTrackUnpublished:
        rebuild();
        break;
    case Type::ParticipantConnected:
    case Type::ParticipantDisconnected:
        // Someone to show instead of the user alone (or the user again).
        rebuild();
        break;
    case Type::ActiveSpeakersChanged:
        // An empty list leaves the last speaker in place, so the tile does not change when the
        // room falls silent.
        if (!event.speakers.isEmpty() && m_room) {
            m_lastSpeaker = m_room->participant(event.speakers.first());
            rebuild();
        }
        break;
    case Type::TrackPublished:
        if (event.kind == TrackKind::Video && event.source == TrackSource::ScreenShare && m_room) {
            m_presenter = m_room->remoteParticipant(event.identity);
            rebuild();
        }
        break;
    case Type::TrackUnpublished:
        // Only the current presenter's own share ends the presentation; the end of another
        // participant's share leaves m_presenter as it is.
        if (event.source == TrackSource::ScreenShare && m_presenter &&
            m_presenter->identity() == event.identity) {
            m_presenter = nullptr;
            rebuild();
        }
        break;
    default:
        break;
    }
}

void ActiveSpeaker::settleAfterCreation()
{
    // A speaker or presenter already set by an event wins over this look at the room.
    if (m_lastSpeaker || m_presenter || !isVisible() || !m_room)
        return;
    const QList<RemoteParticipant *> remotes = m_room->remoteParticipants();
    if (remotes.isEmpty())
        return;
    // The first participant is the fallback. With A, B and C in the room: if B shares, B is the
    // presenter and A the last speaker; if nobody shares and C speaks, C is the last speaker.
    m_lastSpeaker = remotes.first();
    for (RemoteParticipant *remote : remotes) {
        if (sharesScreen(remote)) {
            m_presenter = remote;
            break;
        }
    }
    if (!m_presenter) {
        for (RemoteParticipant *remote : remotes) {
            if (remote->isSpeaking()) {
                m_lastSpeaker = remote;
                break;
            }
        }
    }
    rebuild();
}

void ActiveSpeaker::rebuild()
{
    Participant *who = nullptr;
    CallParticipant::Options options;
    QString key;
    LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr;
    if (local && local->isCameraEnabled()) {
        who = local;
        options.local = true;
        key = QStringLiteral("CallParticipant_") + local->identity();
    } else if (m_presenter) {
        who = m_presenter;
        options.screenShare = true;
        key = QStringLiteral("CallParticipant_") + m_presenter->identity();
    } else if (m_lastSpeaker) {
        who = m_lastSpeaker;
        key = QStringLiteral("CallParticipant_") + m_lastSpeaker->identity();
    } else if (m_room) {
        // Nobody has spoken yet: the first other participant, else the user
        // (avatar and name) rather than an empty box.
        const QList<RemoteParticipant *> remotes = m_room->remoteParticipants();
        if (!remotes.isEmpty()) {
            who = remotes.first();
            key = QStringLiteral("CallParticipant_") + remotes.first()->identity();
        } else if (local) {
            who = local;
            options.local = true;
            key = QStringLiteral("CallParticipant_") + local->identity();
        }
    }
    // With nobody to show, the key is emptied along with the tile, so shownKey and shownTile stay
    // in step.
    if (!who) {
        delete m_tile;
        m_key.clear();
        return;
    }
    // The same key with another kind of picture is another tile.
    if (m_tile && (key != m_key || options.screenShare != m_screenShare))
        delete m_tile;
    // Deleting the tile also nulled m_tile, a QPointer, so the test below creates a new one; a
    // tile that was kept is updated in place.
    m_key = key;
    m_screenShare = options.screenShare;
    if (m_tile) {
        m_tile->update(who, options);
    } else {
        m_tile = new CallParticipant(&m_kit, who, options, m_clock, this);
        m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_tile->setGeometry(rect());
        m_tile->show();
    }
}

void ActiveSpeaker::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    if (m_tile)
        m_tile->setGeometry(rect());
}

} // namespace zel
