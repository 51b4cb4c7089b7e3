/*
 * Implements the part of a room that needs no connection: participants, event listeners, text
 * stream handlers, chosen devices and state. A subclass drives it through the protected functions,
 * adding and taking participants and emitting events. Participants are owned here and handed out
 * as raw pointers, so clearParticipants and setLocal invalidate pointers that callers still hold;
 * listeners belong to their callers and are watched through weak pointers.
 */
#include "core/callkit/room/room.h"

#include "utils/logger.h"

namespace zel {

QCoro::Task<> RoomEventsListener::dispose()
{
    m_disposed = true;
    co_return;
}

Room::Room(RoomOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{}

Room::~Room()
{
    clearParticipants();
}

RemoteParticipant *Room::remoteParticipant(const QString &identity) const
{
    for (RemoteParticipant *p : m_remotes)
        if (p->identity() == identity)
            return p;
    return nullptr;
}

Participant *Room::participant(const QString &identity) const
{
    if (m_local && m_local->identity() == identity)
        return m_local;
    return remoteParticipant(identity);
}

// Keeps the order of m_speakers; an identity with no participant in the room is skipped.
QList<Participant *> Room::activeSpeakers() const
{
    QList<Participant *> out;
    for (const QString &id : m_speakers)
        if (Participant *p = participant(id))
            out << p;
    return out;
}

// The caller must keep the returned pointer: the room stores a weak one, and delivery ends when
// the last owner lets go.
std::shared_ptr<RoomEventsListener> Room::createListener()
{
    auto listener = std::make_shared<RoomEventsListener>();
    m_listeners.append(listener);
    return listener;
}

void Room::registerTextStreamHandler(const QString &topic, TextStreamHandler handler)
{
    if (m_textHandlers.contains(topic))
        throw RoomError(RoomErrorKind::Other,
                        QStringLiteral("A text stream handler is already set for ") + topic);
    m_textHandlers.insert(topic, std::move(handler));
}

void Room::unregisterTextStreamHandler(const QString &topic)
{
    m_textHandlers.remove(topic);
}

bool Room::deliverTextStream(const TextStreamInfo &info, const QString &text)
{
    const auto it = m_textHandlers.constFind(info.topic);
    if (it == m_textHandlers.constEnd())
        return false;
    // A copy: the handler may unregister itself.
    const TextStreamHandler handler = *it;
    handler(info, text);
    return true;
}

QCoro::Task<> Room::setAudioInput(QString deviceId)
{
    m_audioInput = std::move(deviceId);
    co_return;
}

QCoro::Task<> Room::setVideoInput(QString deviceId)
{
    m_videoInput = std::move(deviceId);
    co_return;
}

QCoro::Task<> Room::setAudioOutput(QString deviceId)
{
    m_audioOutput = std::move(deviceId);
    co_return;
}

void Room::emitEvent(const RoomEvent &event)
{
    // A copy: a listener may create or dispose listeners while handling.
    const auto listeners = m_listeners;
    for (const auto &weak : listeners) {
        // The lock keeps a listener alive while its slots run, and the check skips one that an
        // earlier listener disposed during this same event.
        if (auto l = weak.lock(); l && !l->isDisposed())
            Q_EMIT l->event(event);
    }
    m_listeners.removeIf([](const std::weak_ptr<RoomEventsListener> &w) {
        auto l = w.lock();
        return !l || l->isDisposed();
    });
}

void Room::reportFailure(const RoomError &error)
{
    if (m_failureHook) {
        m_failureHook(error);
        return;
    }
    Logger::named(QStringLiteral("zel")).warning(QStringLiteral("[room] ") + error.message());
}

void Room::setState(RoomConnectionState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

// Takes ownership. The previous participant is deleted first, so the argument must not be the
// current one.
void Room::setLocal(LocalParticipant *local)
{
    delete m_local;
    m_local = local;
    if (m_local)
        m_local->setParent(this);
}

void Room::addRemote(RemoteParticipant *remote)
{
    remote->setParent(this);
    m_remotes.append(remote);
}

// Leaves the list but keeps the room as QObject parent: unless the caller deletes it, it lives
// until the room does.
RemoteParticipant *Room::takeRemote(const QString &identity)
{
    for (qsizetype i = 0; i < m_remotes.size(); ++i)
        if (m_remotes[i]->identity() == identity)
            return m_remotes.takeAt(i);
    return nullptr;
}

void Room::clearParticipants()
{
    qDeleteAll(m_remotes);
    m_remotes.clear();
    delete m_local;
    m_local = nullptr;
    // Left in place, these identities would match participants who join later and report them as
    // speaking.
    m_speakers.clear();
}

} // namespace zel
