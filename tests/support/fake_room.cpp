/*
 * Plays a room in memory, so that tests can drive participants, publications and connection
 * changes without a server. The asynchronous operations, except for the server id, first pass
 * through one gate, which logs the call and then answers, throws or waits as scripted; only
 * afterwards do they touch the room. The scripting methods skip the gate and act at once. Both
 * sides update the room's state first and emit the event after it, so listeners read the new
 * state. The operations look the local participant up after the gate, as the room may have changed
 * while they hung.
 */
#include "fake_room.h"

namespace zel {

namespace {
// Without a publication, sid, source and kind keep the event's defaults.
RoomEvent eventOf(RoomEvent::Type type, const QString &identity = {},
                  const TrackPublicationPtr &pub = {})
{
    RoomEvent e{type};
    e.identity = identity;
    if (pub) {
        e.sid = pub->sid();
        e.source = pub->source();
        e.kind = pub->kind();
    }
    return e;
}
} // namespace

FakeRoom::FakeRoom(RoomOptions options, QObject *parent)
    : Room(std::move(options), parent)
{}

// Replaces the operation's earlier script and stays until the next one. Calls already hanging are
// not touched: they wait for releaseHung or failHung.
void FakeRoom::script(const QString &operation, Mode mode, RoomErrorKind kind)
{
    m_scripts.insert(operation, Script{mode, kind});
}

void FakeRoom::releaseHung()
{
    // The list is emptied before anything is resumed, so an operation that goes on and hangs again
    // lands in the fresh list and is not lost or released in the same pass.
    const auto hung = std::exchange(m_hung, {});
    for (auto h : hung)
        h.setValue(true);
}

void FakeRoom::failHung(RoomErrorKind kind)
{
    // The stored exception comes out of the co_await in gate, so callers see a RoomError just as
    // with a scripted failure.
    const auto hung = std::exchange(m_hung, {});
    for (auto h : hung)
        h.setError(std::make_exception_ptr(RoomError(
            kind, QStringLiteral("hung operation failed by script"), QStringLiteral("scripted"))));
}

QCoro::Task<> FakeRoom::gate(QString operation)
{
    // Logged before the script is applied, so failed and hung calls count too.
    m_calls << operation;
    // An operation without a script gets a default Script, whose mode is Answer.
    const Script s = m_scripts.value(operation);
    if (s.mode == Mode::Fail)
        throw RoomError(s.kind, operation + QStringLiteral(" failed by script"),
                        QStringLiteral("scripted"));
    if (s.mode == Mode::Hang) {
        SharedResult<bool> released;
        // The list and this coroutine hold handles to the same result; setting the one in the list
        // wakes the wait below.
        m_hung.append(released);
        co_await released;
    }
}

// Takes effect at the next connect, which builds the local participant from these values; one that
// already exists keeps its identity.
void FakeRoom::setLocalIdentity(const QString &identity, const QString &name)
{
    m_identity = identity;
    m_name = name.isEmpty() ? identity : name;
}

RemoteParticipant *FakeRoom::addRemote(const QString &identity, ParticipantKind kind,
                                       const RoomAttributes &attributes)
{
    // The identity doubles as the display name. Attributes and join time are applied before the
    // participant enters the room, so listeners of the event find them in place.
    auto *p = new RemoteParticipant(this, identity, identity, kind, false);
    p->applyAttributes(attributes);
    p->applyJoinedAt(QDateTime::currentDateTimeUtc());
    Room::addRemote(p);
    emitEvent(eventOf(RoomEvent::Type::ParticipantConnected, identity));
    return p;
}

void FakeRoom::removeRemote(const QString &identity)
{
    if (RemoteParticipant *p = takeRemote(identity)) {
        // Deletion waits for the event loop, so pointers held by code now on the stack stay valid
        // through the event.
        p->deleteLater();
        emitEvent(eventOf(RoomEvent::Type::ParticipantDisconnected, identity));
    }
}

TrackPublicationPtr FakeRoom::publishRemote(const QString &identity, const QString &sid,
                                            TrackSource source, const QString &name)
{
    RemoteParticipant *p = remoteParticipant(identity);
    if (!p)
        return nullptr;
    const bool audio = source == TrackSource::Microphone || source == TrackSource::ScreenShareAudio;
    auto pub = std::make_shared<TrackPublication>(
        this, identity, sid, name.isEmpty() ? sid : name, source,
        audio ? TrackKind::Audio : TrackKind::Video, false, false);
    // Subscribed before either event goes out, so a listener of TrackPublished already sees a
    // subscribed track.
    pub->applySubscribed(true);
    p->addPublication(pub);
    emitEvent(eventOf(RoomEvent::Type::TrackPublished, identity, pub));
    emitEvent(eventOf(RoomEvent::Type::TrackSubscribed, identity, pub));
    return pub;
}

void FakeRoom::unpublishRemote(const QString &identity, const QString &sid)
{
    RemoteParticipant *p = remoteParticipant(identity);
    // The shared pointer keeps the removed publication alive, so both events can still carry its
    // sid, source and kind.
    if (const auto pub = p ? p->removePublication(sid) : nullptr) {
        emitEvent(eventOf(RoomEvent::Type::TrackUnsubscribed, identity, pub));
        emitEvent(eventOf(RoomEvent::Type::TrackUnpublished, identity, pub));
    }
}

void FakeRoom::setSpeakers(const QStringList &identities)
{
    if (localParticipant())
        localParticipant()->setSpeaking(identities.contains(localParticipant()->identity()), 0.5);
    // Participants not in the list are switched off: with remotes "a" and "b" and the list {"b"},
    // "a" stops speaking and "b" starts.
    for (RemoteParticipant *p : remoteParticipants())
        p->setSpeaking(identities.contains(p->identity()), 0.5);
    setActiveSpeakers(identities);
    RoomEvent e{RoomEvent::Type::ActiveSpeakersChanged};
    e.speakers = identities;
    emitEvent(e);
}

void FakeRoom::setRecordingNow(bool recording)
{
    setRecording(recording);
    RoomEvent e{RoomEvent::Type::RecordingStatusChanged};
    e.recording = recording;
    emitEvent(e);
}

void FakeRoom::dropConnection()
{
    setState(RoomConnectionState::Reconnecting);
    emitEvent(eventOf(RoomEvent::Type::Reconnecting));
}

void FakeRoom::restoreConnection()
{
    setState(RoomConnectionState::Connected);
    emitEvent(eventOf(RoomEvent::Type::Reconnected));
}

void FakeRoom::resumeSilently()
{
    setState(RoomConnectionState::Connected);
}

// Participants stay in the room; only dispose clears them. disconnect ends here too, with its own
// reason.
void FakeRoom::endFromServer(const QString &reason)
{
    setState(RoomConnectionState::Disconnected);
    RoomEvent e{RoomEvent::Type::Disconnected};
    e.reason = reason;
    emitEvent(e);
}

// The existence flag and the state are stored independently, so a test can set any pairing of the
// two.
void FakeRoom::setTransport(RoomTransport transport, bool exists, std::optional<QString> state)
{
    if (transport == RoomTransport::Publisher) {
        m_publisher = exists;
        m_publisherState = std::move(state);
    } else {
        m_subscriber = exists;
        m_subscriberState = std::move(state);
    }
}

QCoro::Task<> FakeRoom::connect(QString url, QString token, RoomConnectOptions options)
{
    m_url = url;
    m_token = token;
    m_connectOptions = options;
    setState(RoomConnectionState::Connecting);
    std::optional<RoomError> failure;
    try {
        co_await gate(QStringLiteral("connect"));
    } catch (const RoomError &e) {
        // Kept and thrown again below, once the state is back to Disconnected, so a caller that
        // catches it finds the room already disconnected.
        failure = e;
    }
    if (failure) {
        setState(RoomConnectionState::Disconnected);
        throw *failure;
    }
    setLocal(new LocalParticipant(this, m_identity, m_name, ParticipantKind::Standard));
    setState(RoomConnectionState::Connected);
    emitEvent(eventOf(RoomEvent::Type::Connected));
    // These run after Connected was sent. A scripted failure of "microphone" or "camera" therefore
    // leaves connect by exception while the room stays connected, and a failing microphone means
    // the camera is never tried.
    if (options.microphone)
        co_await toggleLocal(TrackSource::Microphone, true, QStringLiteral("microphone"));
    if (options.camera)
        co_await toggleLocal(TrackSource::Camera, true, QStringLiteral("camera"));
}

QCoro::Task<> FakeRoom::disconnect()
{
    co_await gate(QStringLiteral("disconnect"));
    endFromServer(QStringLiteral("clientInitiated"));
}

QCoro::Task<> FakeRoom::dispose()
{
    co_await gate(QStringLiteral("dispose"));
    clearParticipants();
    setState(RoomConnectionState::Disconnected);
}

QCoro::Task<QString> FakeRoom::serverId()
{
    // Not gated: it can't be scripted and doesn't appear in calls().
    co_return QStringLiteral("RM_fake");
}

bool FakeRoom::hasTransport(RoomTransport transport) const
{
    return transport == RoomTransport::Publisher ? m_publisher : m_subscriber;
}

QCoro::Task<std::optional<QString>> FakeRoom::transportState(RoomTransport transport)
{
    co_await gate(QStringLiteral("transportState"));
    // Read after the gate, so a setTransport made while this hung decides the answer.
    co_return transport == RoomTransport::Publisher ? m_publisherState : m_subscriberState;
}

QCoro::Task<> FakeRoom::setLocalAttributes(RoomAttributes attributes)
{
    co_await gate(QStringLiteral("setAttributes"));
    if (localParticipant())
        localParticipant()->applyAttributes(attributes);
}

QCoro::Task<> FakeRoom::setLocalMetadata(QString metadata)
{
    co_await gate(QStringLiteral("setMetadata"));
    if (localParticipant())
        localParticipant()->applyMetadata(metadata);
}

// The first enabling publishes a track; later switches only mute or unmute it, keeping its sid and
// sending no room event. Switching off a source that was never published does nothing.
QCoro::Task<> FakeRoom::toggleLocal(TrackSource source, bool enabled, QString operation)
{
    co_await gate(operation);
    LocalParticipant *local = localParticipant();
    // A stuck microphone returns after the gate, so the call is logged and succeeds while the
    // track stays unchanged.
    if (!local || (source == TrackSource::Microphone && m_microphoneStuck))
        co_return;
    if (auto pub = local->publicationBySource(source)) {
        pub->applyMuted(!enabled);
        Q_EMIT local->changed();
        co_return;
    }
    if (!enabled)
        co_return;
    const bool audio = source == TrackSource::Microphone;
    auto pub = std::make_shared<TrackPublication>(
        this, local->identity(), QStringLiteral("TR_local_%1").arg(m_nextSid++),
        trackSourceName(source), source, audio ? TrackKind::Audio : TrackKind::Video, false, true);
    local->addPublication(pub);
    // The first local track also brings the publisher transport into being, as hasTransport then
    // reports.
    m_publisher = true;
    emitEvent(eventOf(RoomEvent::Type::LocalTrackPublished, local->identity(), pub));
}

QCoro::Task<> FakeRoom::setMicrophoneEnabled(bool enabled)
{
    co_await toggleLocal(TrackSource::Microphone, enabled, QStringLiteral("microphone"));
}

QCoro::Task<> FakeRoom::setCameraEnabled(bool enabled)
{
    co_await toggleLocal(TrackSource::Camera, enabled, QStringLiteral("camera"));
}

QCoro::Task<> FakeRoom::publishScreenShare(QString sourceId)
{
    Q_UNUSED(sourceId);
    co_await toggleLocal(TrackSource::ScreenShare, true, QStringLiteral("screenShare"));
}

QCoro::Task<> FakeRoom::disableScreenShare()
{
    // Shares its script name with publishing, so one script governs both. The publication is
    // removed, not muted, so the next share gets a new sid.
    co_await gate(QStringLiteral("screenShare"));
    LocalParticipant *local = localParticipant();
    const auto pub = local ? local->publicationBySource(TrackSource::ScreenShare) : nullptr;
    if (pub && local->removePublication(pub->sid()))
        emitEvent(eventOf(RoomEvent::Type::LocalTrackUnpublished, local->identity(), pub));
}

QCoro::Task<QString> FakeRoom::performRpc(QString destination, QString method, QString payload,
                                          qint64 responseTimeoutMs)
{
    Q_UNUSED(payload);
    Q_UNUSED(responseTimeoutMs);
    std::optional<RoomRpcError> failure;
    try {
        co_await gate(QStringLiteral("rpc"));
    } catch (const RoomError &e) {
        // Callers of an RPC expect a RoomRpcError, so a scripted RoomError is turned into one. The
        // first failure wins: a scripted one gives 1500, then an unknown destination 1401, then a
        // method without an answer 1400.
        failure.emplace(RoomRpcError::Kind::ErrorReply, QStringLiteral("1500"), e.message());
    }
    if (!failure && !participant(destination))
        failure.emplace(RoomRpcError::Kind::ErrorReply, QStringLiteral("1401"),
                        QStringLiteral("Recipient not found"));
    if (!failure && !m_rpcAnswers.contains(method))
        failure.emplace(RoomRpcError::Kind::ErrorReply, QStringLiteral("1400"),
                        QStringLiteral("Method not supported at destination"));
    if (failure)
        throw *failure;
    // Answers are kept by method alone, so every destination gives the same one.
    co_return m_rpcAnswers.value(method);
}

QCoro::Task<> FakeRoom::setSubscribed(QString identity, QString sid, bool subscribed)
{
    co_await gate(QStringLiteral("subscribe"));
    Participant *p = participant(identity);
    // As in the real rooms, the event's listeners read the new state.
    if (const auto pub = p ? p->publication(sid) : nullptr)
        pub->applySubscribed(subscribed);
    // Sent even when the participant or the track is unknown; the event then carries just its type
    // and identity.
    emitEvent(
        eventOf(subscribed ? RoomEvent::Type::TrackSubscribed : RoomEvent::Type::TrackUnsubscribed,
                identity, p ? p->publication(sid) : nullptr));
}

QCoro::Task<> FakeRoom::setTrackEnabled(QString, QString, bool)
{
    // Shares the "subscribe" script with setSubscribed and setPreferredQuality; only the call is
    // logged, not its arguments.
    co_await gate(QStringLiteral("subscribe"));
}

QCoro::Task<> FakeRoom::setPreferredQuality(QString, QString, VideoQuality)
{
    co_await gate(QStringLiteral("subscribe"));
}

QCoro::Task<std::optional<AudioReceiverStats>> FakeRoom::audioReceiverStats(QString, QString sid)
{
    co_await gate(QStringLiteral("stats"));
    // Tells "no statistics" apart from zeroed ones, as value() alone would give a default object
    // for an unknown sid. The identity is ignored.
    if (!m_audio.contains(sid))
        co_return std::nullopt;
    co_return m_audio.value(sid);
}

QCoro::Task<std::optional<VideoReceiverStats>> FakeRoom::videoReceiverStats(QString, QString sid)
{
    co_await gate(QStringLiteral("stats"));
    if (!m_video.contains(sid))
        co_return std::nullopt;
    co_return m_video.value(sid);
}

QCoro::Task<std::optional<AudioSenderStats>> FakeRoom::audioSenderStats(QString sid)
{
    co_await gate(QStringLiteral("stats"));
    if (!m_sender.contains(sid))
        co_return std::nullopt;
    co_return m_sender.value(sid);
}

} // namespace zel
