/*
 * Runs a room session over one web socket that carries JSON frames. Requests get an id and wait in
 * m_pending until an answer, a time-out or the loss of the socket completes them; other frames are
 * events that update the participants and are passed on as room events. connect() opens the
 * captures, joins and applies the server's snapshot. A lost socket starts resumeLoop(), which
 * applies a new snapshot as differences, while endWith() closes the session for good. m_leaving
 * tells a wanted close from a lost one, and coroutines check after an await that the room still
 * exists and its state still fits.
 */
#include "core/callkit/room/dev_room.h"

#include "core/callkit/room/dev_room_support.h"

#include "core/callkit/room/timed_await.h"
#include "utils/detached.h"
#include "utils/redact.h"

#include <QDebug>
#include <QUrl>
#include <QWebSocket>

namespace zel {

using devroom::attributesOf;
using devroom::eventOf;
using devroom::field;

namespace {

using Json = nlohmann::ordered_json;

Json attributesJson(const RoomAttributes &a)
{
    // Starting from an object makes an empty map serialise as {} and not as null.
    Json out = Json::object();
    for (auto it = a.begin(); it != a.end(); ++it)
        out[it.key().toStdString()] = it.value().toStdString();
    return out;
}

} // namespace

// Wraps the fixed configuration in a function, since openSocket() asks for one each time it opens
// a socket.
DevRoom::DevRoom(RoomOptions options, QSslConfiguration tls, Clock &clock, QObject *parent)
    : DevRoom(
          std::move(options), [tls = std::move(tls)] { return tls; }, clock, parent)
{}

// The function is called for every socket, so a reconnect can use another TLS configuration than
// the join did. The clock is kept by reference and has to outlive the room.
DevRoom::DevRoom(RoomOptions options, std::function<QSslConfiguration()> tls, Clock &clock,
                 QObject *parent)
    : Room(std::move(options), parent)
    , m_tls(std::move(tls))
    , m_clock(clock)
{}

DevRoom::~DevRoom()
{
    // Set first, so that a socket closing during the teardown is not taken for a lost connection.
    m_leaving = true;
    stopKeepAlive();
    releaseCaptures();
    dropSocket();
    failPending(QStringLiteral("room destroyed"));
}

// Answers true once the socket is connected and false on an error or a close, whichever comes
// first. It sets no time limit of its own; both callers wrap it in awaitAtMost().
QCoro::Task<bool> DevRoom::openSocket()
{
    dropSocket();
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setSslConfiguration(m_tls());
    SharedResult<bool> opened;
    QObject::connect(socket, &QWebSocket::connected, this,
                     [opened]() mutable { opened.setValue(true); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [opened](QAbstractSocket::SocketError) mutable { opened.setValue(false); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket, opened]() mutable {
        opened.setValue(false);
        onSocketClosed(socket);
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, socket](const QString &text) {
                         // Text from a socket that has since been replaced is ignored, so an old
                         // session cannot change the new one.
                         if (socket == m_socket)
                             onText(text);
                     });
    // Stored before the opening starts, because the handlers compare their socket with this
    // member.
    m_socket = socket;
    // The address carries no secret: the token goes inside the join frame.
    socket->open(QUrl(m_url));
    co_return co_await opened;
}

// The member is cleared and the signals are cut before the abort, so the close it causes does not
// reach onSocketClosed(). The object is deleted later because this can run inside one of its own
// signals, as when a "disconnected" event ends the room. An openSocket() still waiting hears
// nothing more and ends by its caller's time limit.
void DevRoom::dropSocket()
{
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void DevRoom::failPending(const QString &why)
{
    // The table is emptied before the waiters are woken, so a request made by one of them enters a
    // fresh table and is not failed along with these. The code "transport" lets resumeLoop() and
    // performRpc() tell a lost connection from a refusal by the server.
    const auto pending = std::exchange(m_pending, {});
    for (auto p : pending)
        p.setError(std::make_exception_ptr(
            RoomError(RoomErrorKind::Other, why, QStringLiteral("transport"))));
}

// Sends one frame and waits for the answer with the same id. Throws a RoomError with code
// "transport" when the socket is not connected, one of kind SignalTimeout when the limit passes,
// and one with the server's code when it refuses. A limit of 0 or less selects m_signalTimeoutMs.
QCoro::Task<DevRoom::Json> DevRoom::request(QString type, Json body, qint64 limitMs)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        throw RoomError(RoomErrorKind::Other, QStringLiteral("not connected"),
                        QStringLiteral("transport"));
    const qint64 id = m_nextId++;
    // The id and type share the object with the caller's fields and overwrite fields of the same
    // names.
    body["id"] = id;
    body["type"] = type.toStdString();
    SharedResult<Json> result;
    // Registered before the frame goes out, so that the answer finds its entry.
    m_pending.insert(id, result);
    m_socket->sendTextMessage(QString::fromStdString(body.dump()));
    // No request waits for ever: a server that never answers it fails it.
    const qint64 limit = limitMs > 0 ? limitMs : m_signalTimeoutMs;
    // The timer holds the room weakly and the guard below uses the clock directly, so neither
    // needs the room to be alive when it runs.
    QPointer<DevRoom> self(this);
    Clock &clock = m_clock;
    const Clock::TimerId timer = clock.startTimer(limit, [self, id, type, limit] {
        if (!self)
            return;
        // Taking the entry out means that a late answer no longer finds this request.
        auto pending = self->m_pending.take(id);
        pending.setError(std::make_exception_ptr(
            RoomError(RoomErrorKind::SignalTimeout,
                      QStringLiteral("no answer to %1 within %2 ms").arg(type).arg(limit),
                      QStringLiteral("timeout"))));
    });
    // Cancels the timer on each way out, whether the await returns or throws.
    struct CancelTimer
    {
        Clock &clock;
        Clock::TimerId id;
        ~CancelTimer() { clock.cancelTimer(id); }
    } cancel{clock, timer};
    co_return co_await result;
}

// Joins the room and returns once it is connected; media is opened afterwards in the background.
// Throws when the room is not disconnected or the join fails, and after a failed join the room is
// back in Disconnected, so that it can be tried again. Opening the socket and the join request are
// each bounded by m_signalTimeoutMs, so together they may take twice that time.
QCoro::Task<> DevRoom::connect(QString url, QString token, RoomConnectOptions options)
{
    if (connectionState() != RoomConnectionState::Disconnected)
        throw RoomError(RoomErrorKind::Other, QStringLiteral("the room is already connected"));
    rememberSecret(token);
    m_url = url;
    m_token = token;
    // Both flags may be left over from an earlier session. With m_leaving still set, a lost socket
    // would be ignored and no resume would start.
    m_leaving = false;
    m_recovering = false;
    ++m_joinGeneration;
    setState(RoomConnectionState::Connecting);
    QPointer<DevRoom> self(this);
    // A device that cannot capture fails its own publication only: the join
    // goes on without it, and the failure is reported once connected.
    QList<RoomError> captureFailures;
    // Captures are opened before the join because its frame tells the server what will be
    // published. A device that failed is switched off in the local copy of the options and is
    // announced as false.
    for (TrackSource source : {TrackSource::Microphone, TrackSource::Camera}) {
        bool &wanted = source == TrackSource::Microphone ? options.microphone : options.camera;
        if (!wanted)
            continue;
        try {
            co_await openCapture(source);
        } catch (const RoomError &e) {
            captureFailures << e;
            wanted = false;
        }
        if (!self)
            co_return;
    }
    // Failures are thrown after the handlers: GCC 12 loses an exception
    // thrown from a catch block of a coroutine.
    std::optional<RoomError> failure;
    Json result;
    try {
        const bool opened = co_await awaitAtMost(m_clock, openSocket(), m_signalTimeoutMs);
        if (!self)
            co_return;
        if (opened) {
            // Built in a lambda outside the co_await expression and moved into the request, which
            // adds the id and type.
            Json body = [&] {
                return Json{{"token", token.toStdString()},
                            {"options", this->options().toJson()},
                            {"publish",
                             {{"microphone", options.microphone},
                              {"camera", options.camera},
                              {"screenShare", options.screenShare}}}};
            }();
            result = co_await request(QStringLiteral("join"), std::move(body));
        } else {
            failure.emplace(RoomErrorKind::SignalConnect,
                            QStringLiteral("could not open the signal connection"));
        }
    } catch (const AwaitTimeout &) {
        // Only the opening of the socket ends here; an unanswered join request arrives below as a
        // RoomError of kind SignalTimeout.
        failure.emplace(RoomErrorKind::SignalTimeout, QStringLiteral("the join timed out"));
    } catch (const RoomError &e) {
        // A refused join is a failure of the signal connection.
        if (e.kind() == RoomErrorKind::SignalTimeout)
            failure.emplace(RoomErrorKind::SignalTimeout, QStringLiteral("the join timed out"));
        else
            failure.emplace(RoomErrorKind::SignalConnect, e.message(), e.code());
    }
    if (!self)
        co_return;
    // Everything is undone before the throw. The socket goes before the state changes, so its
    // close cannot be mistaken for a loss.
    if (failure) {
        releaseCaptures();
        dropSocket();
        failPending(QStringLiteral("join failed"));
        setState(RoomConnectionState::Disconnected);
        throw *failure;
    }
    // The snapshot is applied before the state changes, so whoever reacts to Connected already
    // finds the participants. Their ParticipantConnected events therefore come before the
    // Connected event.
    applySnapshot(result, false);
    setState(RoomConnectionState::Connected);
    startKeepAlive();
    emitEvent(eventOf(RoomEvent::Type::Connected));
    for (const RoomError &e : std::as_const(captureFailures))
        reportFailure(e);
    // The media framework loads here, on the first call: the join does not wait for it.
    if (m_mediaFactory)
        detached(openRoomMedia(), QStringLiteral("room media"));
}

// Tells the server, then ends the session whatever came of it. A failed "leave" is kept and thrown
// again only after endWith(), so the caller learns of it but the room is closed all the same.
QCoro::Task<> DevRoom::disconnect()
{
    if (connectionState() == RoomConnectionState::Disconnected)
        co_return;
    // A server may close the socket as soon as it has the "leave"; this keeps that close from
    // starting a resume.
    m_leaving = true;
    QPointer<DevRoom> self(this);
    std::exception_ptr failure;
    try {
        co_await request(QStringLiteral("leave"), Json::object());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    endWith(QStringLiteral("clientInitiated"));
    if (failure)
        std::rethrow_exception(failure);
}

// Ends the session without telling the server and without a Disconnected event, unlike
// disconnect(). Nothing is awaited, so the work is done when the call returns.
QCoro::Task<> DevRoom::dispose()
{
    m_leaving = true;
    stopKeepAlive();
    releaseCaptures();
    dropSocket();
    failPending(QStringLiteral("room disposed"));
    clearParticipants();
    setState(RoomConnectionState::Disconnected);
    co_return;
}

QCoro::Task<QString> DevRoom::serverId()
{
    // A copy: QCoro moves from an lvalue given to co_return.
    const QString sid = m_roomSid;
    co_return sid;
}

// The subscriber side counts as present in any state but Disconnected, also while connecting. The
// publisher side needs at least one publication of the local participant.
bool DevRoom::hasTransport(RoomTransport transport) const
{
    if (connectionState() == RoomConnectionState::Disconnected)
        return false;
    if (transport == RoomTransport::Subscriber)
        return true;
    return localParticipant() && !localParticipant()->trackPublications().isEmpty();
}

QCoro::Task<std::optional<QString>> DevRoom::transportState(RoomTransport transport)
{
    const std::string which = transport == RoomTransport::Publisher ? std::string("publisher")
                                                                    : std::string("subscriber");
    const Json r = co_await request(QStringLiteral("transportState"), [&] {
        return Json{{"transport", which}};
    }());
    const QString state = roomText(r, "state");
    // A missing or empty state in the answer means that there is no such transport to report.
    if (state.isEmpty())
        co_return std::nullopt;
    co_return state;
}

// The common end for disconnect(), the server's "disconnected" event and a resume that is refused
// or runs out of time. The teardown may run twice, but the state check lets the event out once: if
// the server ends the room while "leave" is pending, the later call from disconnect() stops there.
void DevRoom::endWith(const QString &reason)
{
    m_leaving = true;
    stopKeepAlive();
    releaseCaptures();
    dropSocket();
    failPending(QStringLiteral("disconnected"));
    if (connectionState() == RoomConnectionState::Disconnected)
        return;
    setState(RoomConnectionState::Disconnected);
    RoomEvent e = eventOf(RoomEvent::Type::Disconnected);
    e.reason = reason;
    // Sent before the participants are cleared, so its receivers can still look them up.
    emitEvent(e);
    clearParticipants();
}

void DevRoom::onSocketClosed(QWebSocket *socket)
{
    // Closes of a replaced socket, and closes that were asked for, need no recovery.
    if (socket != m_socket || m_leaving)
        return;
    stopKeepAlive();
    // Cleared before the waiters are failed, so a request they make at once fails as not connected
    // instead of using the dead socket.
    m_socket = nullptr;
    socket->deleteLater();
    failPending(QStringLiteral("connection lost"));
    const RoomConnectionState state = connectionState();
    // During the join nothing is started here: the failed opening or the failed join request
    // already makes connect() clean up and throw.
    if (state == RoomConnectionState::Disconnected || state == RoomConnectionState::Connecting)
        return;
    // Already reconnecting when its media is being recovered.
    if (state == RoomConnectionState::Connected) {
        setState(RoomConnectionState::Reconnecting);
        emitEvent(eventOf(RoomEvent::Type::Reconnecting));
    }
    // A socket lost again during a resume is left to the running loop, whose request has just been
    // failed and which then tries once more.
    if (!m_resuming)
        detached(resumeLoop(), QStringLiteral("room resume"));
}

QCoro::Task<> DevRoom::sleep(qint64 ms)
{
    SharedResult<bool> done;
    // The timer holds only the shared result, so it may fire after the room has gone.
    m_clock.startTimer(ms, [done]() mutable { done.setValue(true); });
    co_await done;
}

// Tries to get the session back until it succeeds, the server refuses or the resume window ends.
// The pauses between attempts are 250, 500, 1000 and then 2000 ms, not counting the time an
// attempt takes. The window is checked only before an attempt, so one that begins at 14.9 s of a
// 15 s window is still carried through.
QCoro::Task<> DevRoom::resumeLoop()
{
    QPointer<DevRoom> self(this);
    // One resume at a time; the flag drops whichever way the loop ends.
    struct Running
    {
        QPointer<DevRoom> room;
        ~Running()
        {
            if (room)
                room->m_resuming = false;
        }
    } running{self};
    m_resuming = true;
    // Fixed when the loop starts, with the window from the last snapshot; failed attempts do not
    // extend it.
    const qint64 deadline = m_clock.monotonicMs() + m_resumeWindowMs;
    qint64 delay = 250;
    while (self && connectionState() == RoomConnectionState::Reconnecting) {
        if (m_clock.monotonicMs() >= deadline) {
            endWith(QString::fromLatin1(kRoomResumeTimeoutReason));
            co_return;
        }
        bool opened = false;
        try {
            opened = co_await awaitAtMost(m_clock, openSocket(), m_signalTimeoutMs);
        } catch (const AwaitTimeout &) {
        }
        // The room may have been ended by its user or the server during the wait, and a resume
        // must not bring it back.
        if (!self || connectionState() != RoomConnectionState::Reconnecting)
            co_return;
        if (opened) {
            try {
                // Bounded by the signal time-out, as every request.
                const Json result = co_await request(QStringLiteral("resume"), [&] {
                    return Json{{"token", m_token.toStdString()},
                                {"sessionId", m_sessionId.toStdString()},
                                {"resumeSecret", m_resumeSecret.toStdString()}};
                }());
                if (!self || connectionState() != RoomConnectionState::Reconnecting)
                    co_return;
                applySnapshot(result, true);
                startKeepAlive();
                // The media's recovery, when it runs, ends the reconnect.
                if (m_recovering)
                    co_return;
                setState(RoomConnectionState::Connected);
                emitEvent(eventOf(RoomEvent::Type::Reconnected));
                co_return;
            } catch (const RoomError &e) {
                if (!self)
                    co_return;
                // A lost connection or a missing answer may pass, so the loop goes on. Any other
                // code is the server's own answer and ends the session.
                if (e.code() != QLatin1String("transport") &&
                    e.kind() != RoomErrorKind::SignalTimeout) {
                    // The server refused this session: it will not come back.
                    qWarning() << "room: the server refused to resume the session:"
                               << (e.code().isEmpty() ? e.message() : e.code());
                    endWith(QString::fromLatin1(kRoomResumeRefusedReason));
                    co_return;
                }
            }
            if (!self)
                co_return;
        }
        co_await sleep(delay);
        delay = qMin<qint64>(delay * 2, 2000);
    }
}

void DevRoom::onText(const QString &text)
{
    // Called for every text, also for one that turns out to be undecodable.
    heardFromServer();
    QString error;
    const QByteArray raw = text.toUtf8();
    auto frame = parseRoomServerFrame(raw, &error);
    if (!frame) {
        // Dropped; the room stays up.
        reportFailure(
            RoomError(RoomErrorKind::SignalDecode, QStringLiteral("undecodable room frame (%1): %2")
                                                       .arg(error, redactSecrets(text.left(200)))));
        return;
    }
    switch (frame->kind) {
    case RoomServerFrame::Kind::Response: {
        // Taken out of the table, so each request is answered once. When the request has already
        // timed out there is no entry, and the answer goes into a new result that nobody awaits.
        auto p = m_pending.take(frame->id);
        if (!p.isDone()) {
            if (frame->ok)
                p.setValue(std::move(frame->body));
            else
                p.setError(std::make_exception_ptr(RoomError(
                    RoomErrorKind::Other,
                    frame->errorMessage.isEmpty() ? frame->errorCode : frame->errorMessage,
                    frame->errorCode)));
        }
        return;
    }
    case RoomServerFrame::Kind::Error:
        reportFailure(
            RoomError(RoomErrorKind::Other,
                      QStringLiteral("the room server refused a frame: ") + frame->errorMessage));
        return;
    case RoomServerFrame::Kind::Event:
        handleEvent(*frame);
        return;
    }
}

TrackPublicationPtr DevRoom::makePublication(const QString &identity, const Json &j, bool local)
{
    const TrackSource source = trackSourceFromWord(roomText(j, "source"));
    const QString kindWord = roomText(j, "kind");
    // Any kind word other than "video", a missing one included, gives an audio track.
    const TrackKind kind = kindWord == QLatin1String("video") ? TrackKind::Video : TrackKind::Audio;
    return std::make_shared<TrackPublication>(static_cast<RoomBackend *>(this), identity,
                                              roomText(j, "sid"), roomText(j, "name"), source, kind,
                                              roomBool(j, "muted"), local);
}

// Builds a participant from the server's description without adding it to the room or sending an
// event. Both callers hand the new object to addRemote() at once. The name falls back to the
// identity.
RemoteParticipant *DevRoom::makeRemote(const Json &j)
{
    const QString identity = roomText(j, "identity");
    auto *p = new RemoteParticipant(static_cast<RoomBackend *>(this), identity,
                                    roomText(j, "name", identity),
                                    participantKindFromWord(roomText(j, "kind")), false);
    p->applyMetadata(roomText(j, "metadata"));
    p->applyAttributes(attributesOf(field(j, "attributes")));
    p->applyConnectionQuality(connectionQualityFromWord(roomText(j, "quality")));
    p->applyJoinedAt(QDateTime::fromSecsSinceEpoch(qint64(roomNumber(j, "joinedAt"))));
    p->setSpeaking(roomBool(j, "speaking"), roomNumber(j, "level"));
    return p;
}

// Sends two events for one track, TrackPublished and then TrackSubscribed, from the same event
// object with only its type changed. The publication is marked and added first, so receivers of
// either event find it.
void DevRoom::addRemotePublication(RemoteParticipant *p, const TrackPublicationPtr &pub)
{
    // Every remote track is subscribed on publication (the server's default).
    pub->applySubscribed(true);
    p->addPublication(pub);
    RoomEvent e = eventOf(RoomEvent::Type::TrackPublished, p->identity());
    e.sid = pub->sid();
    e.source = pub->source();
    e.kind = pub->kind();
    emitEvent(e);
    e.type = RoomEvent::Type::TrackSubscribed;
    emitEvent(e);
}

// Brings the room to the state the server describes. After a join it creates the local participant
// and adds the others; after a resume it keeps the objects that are still valid and sends events
// for what changed meanwhile. Someone who left during the gap is missing from the list and is
// removed, with a ParticipantDisconnected event.
void DevRoom::applySnapshot(const Json &result, bool resume)
{
    const Json &roomJson = field(result, "room");
    m_roomSid = roomText(roomJson, "sid");
    const bool recording = roomBool(roomJson, "recording");
    m_sessionId = roomText(result, "sessionId");
    m_resumeSecret = roomText(result, "resumeSecret");
    // 15 s when the server names no window; resumeLoop() measures its deadline with this.
    m_resumeWindowMs = qint64(roomNumber(result, "resumeWindowMs", 15000));
    // The servers the room's media uses besides host candidates (none named: none).
    const auto ice = result.find("iceServers");
    m_iceServers = ice != result.end() && ice->is_array() ? *ice : Json::array();
    const Json &self = field(result, "participant");
    // A resume keeps the existing local participant with its publications, so pointers to it stay
    // valid. It is built anew only for a join or when there is none.
    if (!resume || !localParticipant()) {
        const QString identity = roomText(self, "identity");
        auto *local = new LocalParticipant(static_cast<RoomBackend *>(this), identity,
                                           roomText(self, "name", identity),
                                           participantKindFromWord(roomText(self, "kind")));
        local->applyMetadata(roomText(self, "metadata"));
        local->applyAttributes(attributesOf(field(self, "attributes")));
        local->applyConnectionQuality(connectionQualityFromWord(roomText(self, "quality")));
        local->applyJoinedAt(QDateTime::fromSecsSinceEpoch(qint64(roomNumber(self, "joinedAt"))));
        const Json &tracks = field(self, "tracks");
        if (tracks.is_array())
            for (const Json &t : tracks)
                local->addPublication(makePublication(identity, t, true));
        setLocal(local);
    }
    // Remote participants: on a resume only the differences become events.
    QSet<QString> seen;
    const Json &others = field(result, "participants");
    if (others.is_array()) {
        for (const Json &j : others) {
            // An entry without an identity could not be addressed by later events and is skipped.
            const QString identity = roomText(j, "identity");
            if (identity.isEmpty())
                continue;
            seen.insert(identity);
            RemoteParticipant *existing = remoteParticipant(identity);
            if (!existing) {
                RemoteParticipant *p = makeRemote(j);
                addRemote(p);
                emitEvent(eventOf(RoomEvent::Type::ParticipantConnected, identity));
                const Json &tracks = field(j, "tracks");
                if (tracks.is_array())
                    for (const Json &t : tracks)
                        addRemotePublication(p, makePublication(identity, t, false));
                continue;
            }
            applyResumedParticipant(existing, j);
        }
    }
    for (RemoteParticipant *p : remoteParticipants()) {
        if (!seen.contains(p->identity())) {
            // Copied before the delete, as the event that follows still needs the identity.
            const QString identity = p->identity();
            delete takeRemote(identity);
            emitEvent(eventOf(RoomEvent::Type::ParticipantDisconnected, identity));
        }
    }
    QStringList speakers;
    const Json &speakerList = field(result, "activeSpeakers");
    if (speakerList.is_array())
        for (const Json &s : speakerList)
            if (s.is_string())
                speakers << QString::fromStdString(s.get<std::string>());
    setActiveSpeakers(speakers);
    // After a join the value is just set; only a change found by a resume is announced.
    if (recording != isRecording()) {
        setRecording(recording);
        if (resume) {
            RoomEvent e = eventOf(RoomEvent::Type::RecordingStatusChanged);
            e.recording = recording;
            emitEvent(e);
        }
    }
}

// Applies one server event to the participants and then announces it, so receivers see the new
// state. Media events are offered to handleMediaEvent() first and go no further when it takes
// them. Events about an unknown participant or track are dropped without a report; only an unknown
// event word is reported.
void DevRoom::handleEvent(const RoomServerFrame &frame)
{
    const Json &b = frame.body;
    const QString identity = roomText(b, "identity");
    const QString &word = frame.event;
    LocalParticipant *local = localParticipant();
    const bool self = local && identity == local->identity();
    if (handleMediaEvent(word, b))
        return;
    if (word == QLatin1String("participantJoined")) {
        const Json &j = field(b, "participant");
        const QString joined = roomText(j, "identity");
        // The server's notice of this client's own join must not create a remote participant for
        // it.
        if (joined.isEmpty() || (local && joined == local->identity()))
            return;
        // The same identity joining again is a new session of that person:
        // the earlier one and its tracks go first.
        dropRemote(joined);
        RemoteParticipant *p = makeRemote(j);
        addRemote(p);
        emitEvent(eventOf(RoomEvent::Type::ParticipantConnected, joined));
        const Json &tracks = field(j, "tracks");
        if (tracks.is_array())
            for (const Json &t : tracks)
                addRemotePublication(p, makePublication(joined, t, false));
        return;
    }
    if (word == QLatin1String("participantLeft")) {
        dropRemote(identity);
        return;
    }
    if (word == QLatin1String("attributesChanged")) {
        if (Participant *p = participant(identity)) {
            const RoomAttributes changed = attributesOf(field(b, "changed"));
            p->applyAttributes(changed);
            RoomEvent e = eventOf(RoomEvent::Type::ParticipantAttributesChanged, identity);
            // Carries only the attributes that changed, not the whole set.
            e.attributes = changed;
            emitEvent(e);
        }
        return;
    }
    if (word == QLatin1String("metadataChanged")) {
        if (Participant *p = participant(identity)) {
            p->applyMetadata(roomText(b, "metadata"));
            RoomEvent e = eventOf(RoomEvent::Type::ParticipantMetadataUpdated, identity);
            e.metadata = p->metadata();
            emitEvent(e);
        }
        return;
    }
    if (word == QLatin1String("trackPublished")) {
        const Json &j = field(b, "publication");
        if (self) {
            // A track already known by its sid, for instance from the snapshot, is not added or
            // announced again.
            if (local->publication(roomText(j, "sid")))
                return;
            auto pub = makePublication(identity, j, true);
            local->addPublication(pub);
            RoomEvent e = eventOf(RoomEvent::Type::LocalTrackPublished, identity);
            e.sid = pub->sid();
            e.source = pub->source();
            e.kind = pub->kind();
            emitEvent(e);
            return;
        }
        if (RemoteParticipant *p = remoteParticipant(identity))
            if (!p->publication(roomText(j, "sid")))
                addRemotePublication(p, makePublication(identity, j, false));
        return;
    }
    if (word == QLatin1String("videoQuality")) {
        // What the receivers of a local video ask for: its one layer follows.
        LocalParticipant *local = localParticipant();
        const TrackPublicationPtr pub = local ? local->publication(roomText(b, "sid")) : nullptr;
        const QString word = roomText(b, "quality");
        // An unknown or missing word asks for the full quality.
        const VideoQuality quality = word == QLatin1String("low")      ? VideoQuality::Low
                                     : word == QLatin1String("medium") ? VideoQuality::Medium
                                                                       : VideoQuality::High;
        // There may be no media session, since it opens only after the join and only with a media
        // factory; the request is then dropped.
        if (pub && m_rtc)
            detached(m_rtc->setVideoQuality(pub->source(), quality),
                     QStringLiteral("room video quality"));
        return;
    }
    if (word == QLatin1String("trackUnpublished")) {
        Participant *p = participant(identity);
        // Removal hands back the publication, so its sid, source and kind can still go into the
        // events.
        const auto pub = p ? p->removePublication(roomText(b, "sid")) : nullptr;
        if (!pub)
            return;
        RoomEvent e = eventOf(self ? RoomEvent::Type::LocalTrackUnpublished
                                   : RoomEvent::Type::TrackUnpublished,
                              identity);
        e.sid = pub->sid();
        e.source = pub->source();
        e.kind = pub->kind();
        // A remote track ends in the reverse order of its start: TrackUnsubscribed first, then
        // TrackUnpublished. A local one has a single event.
        if (!self) {
            e.type = RoomEvent::Type::TrackUnsubscribed;
            emitEvent(e);
            e.type = RoomEvent::Type::TrackUnpublished;
        }
        emitEvent(e);
        return;
    }
    if (word == QLatin1String("trackMuted")) {
        Participant *p = participant(identity);
        const auto pub = p ? p->publication(roomText(b, "sid")) : nullptr;
        if (!pub)
            return;
        const bool muted = roomBool(b, "muted");
        pub->applyMuted(muted);
        // The muted flag was set on the publication, so the participant's own signal is raised
        // here for those who watch only the participant.
        Q_EMIT p->changed();
        RoomEvent e =
            eventOf(muted ? RoomEvent::Type::TrackMuted : RoomEvent::Type::TrackUnmuted, identity);
        e.sid = pub->sid();
        e.source = pub->source();
        e.kind = pub->kind();
        emitEvent(e);
        return;
    }
    if (word == QLatin1String("activeSpeakers")) {
        QStringList ids;
        QHash<QString, double> levels;
        const Json &list = field(b, "speakers");
        if (list.is_array()) {
            for (const Json &s : list) {
                const QString id = roomText(s, "identity");
                if (id.isEmpty())
                    continue;
                ids << id;
                levels.insert(id, roomNumber(s, "level"));
            }
        }
        if (local)
            local->setSpeaking(ids.contains(local->identity()), levels.value(local->identity()));
        // The list is complete, so everyone not in it falls silent: with only A listed at 0.6, A
        // speaks at 0.6 and B gets false and level 0, the default of a missing hash entry.
        for (RemoteParticipant *p : remoteParticipants())
            p->setSpeaking(ids.contains(p->identity()), levels.value(p->identity()));
        setActiveSpeakers(ids);
        RoomEvent e = eventOf(RoomEvent::Type::ActiveSpeakersChanged);
        e.speakers = ids;
        emitEvent(e);
        return;
    }
    if (word == QLatin1String("connectionQuality")) {
        if (Participant *p = participant(identity)) {
            const auto quality = connectionQualityFromWord(roomText(b, "quality"));
            p->applyConnectionQuality(quality);
            RoomEvent e = eventOf(RoomEvent::Type::ConnectionQualityChanged, identity);
            e.quality = quality;
            emitEvent(e);
        }
        return;
    }
    if (word == QLatin1String("recording")) {
        setRecording(roomBool(b, "recording"));
        RoomEvent e = eventOf(RoomEvent::Type::RecordingStatusChanged);
        e.recording = isRecording();
        emitEvent(e);
        return;
    }
    if (word == QLatin1String("textStream")) {
        TextStreamInfo info{roomText(b, "streamId"), roomText(b, "topic"), roomText(b, "sender"),
                            attributesOf(field(b, "attributes"))};
        deliverTextStream(info, roomText(b, "text"));
        return;
    }
    if (word == QLatin1String("rpcRequest")) {
        // The request is answered with an error at once, so that its sender need not wait for a
        // time-out.
        answerUnsupportedRpc(roomText(b, "requestId"));
        return;
    }
    if (word == QLatin1String("disconnected")) {
        // endWith() sets m_leaving, so the close of the socket that follows starts no resume.
        endWith(roomText(b, "reason", QStringLiteral("unknown")));
        return;
    }
    // The word comes from outside and is cut to 60 characters for the report.
    reportFailure(RoomError(RoomErrorKind::SignalDecode,
                            QStringLiteral("unknown room event ") + word.left(60)));
}

void DevRoom::answerUnsupportedRpc(const QString &requestId)
{
    // This client offers no method to others.
    auto answer = [](DevRoom *room, QString id) -> QCoro::Task<> {
        try {
            co_await room->request(QStringLiteral("rpcResponse"), [&] {
                return Json{
                    {"requestId", id.toStdString()},
                    {"error",
                     {{"code", "1400"}, {"message", "Method not supported at destination"}}}};
            }());
        } catch (const RoomError &) {
        }
    };
    detached(answer(this, requestId), QStringLiteral("room rpc answer"));
}

// The local copy changes only after the server has answered; when the request fails, the error
// reaches the caller and the old attributes stay.
QCoro::Task<> DevRoom::setLocalAttributes(RoomAttributes attributes)
{
    QPointer<DevRoom> self(this);
    const Json r = co_await request(QStringLiteral("setAttributes"), [&] {
        return Json{{"attributes", attributesJson(attributes)}};
    }());
    if (!self || !localParticipant())
        co_return;
    // The server's answer holds everything it kept; token-bound keys stay its own.
    localParticipant()->applyAttributes(attributesOf(field(r, "attributes")));
}

QCoro::Task<> DevRoom::setLocalMetadata(QString metadata)
{
    QPointer<DevRoom> self(this);
    co_await request(QStringLiteral("setMetadata"), [&] {
        return Json{{"metadata", metadata.toStdString()}};
    }());
    // Here the value that was sent is applied, since nothing is read from the answer. A refused
    // request throws before this line.
    if (self && localParticipant())
        localParticipant()->applyMetadata(metadata);
}

// Calls a method of another participant through the server and returns its payload. Errors of the
// request become three kinds: no answer in time is Timeout, a lost or absent connection is
// Transport, and anything else is an error reply that keeps its code and message.
QCoro::Task<QString> DevRoom::performRpc(QString destination, QString method, QString payload,
                                         qint64 responseTimeoutMs)
{
    Json r;
    // Thrown after the handlers, not from inside one: GCC 12 loses an
    // exception thrown from a catch block of a coroutine.
    std::optional<RoomRpcError> failure;
    try {
        // The caller's response time-out bounds the request.
        r = co_await request(
            QStringLiteral("rpc"),
            [&] {
                return Json{{"destination", destination.toStdString()},
                            {"method", method.toStdString()},
                            {"payload", payload.toStdString()},
                            {"responseTimeoutMs", responseTimeoutMs}};
            }(),
            qMax<qint64>(responseTimeoutMs, 1));
    } catch (const RoomError &e) {
        // Tested before the code, since the time-out error of request() carries the code "timeout"
        // and would otherwise end up as an error reply.
        if (e.kind() == RoomErrorKind::SignalTimeout)
            failure.emplace(RoomRpcError::Kind::Timeout, QStringLiteral("1502"),
                            QStringLiteral("Response timeout"));
        else if (e.code() == QLatin1String("transport"))
            failure.emplace(RoomRpcError::Kind::Transport, QStringLiteral("1503"), e.message());
        else
            failure.emplace(RoomRpcError::Kind::ErrorReply, e.code(), e.message());
    }
    if (failure)
        throw *failure;
    co_return roomText(r, "payload");
}

} // namespace zel
