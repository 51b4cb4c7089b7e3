/*
 * Keeps the rooms of a development server in memory and exchanges JSON frames with their clients
 * over WebSockets. A frame enters through onFrame, which lets a socket join or resume once and
 * passes other requests on with the room and identity that m_links holds for that socket. A member
 * can outlive its socket: a dropped connection leaves it in the room until a timer ends the resume
 * window. Changes go out as broadcast events, and the meeting flag stored with the room's actor is
 * brought in line as members join and leave.
 */
#include "room_hub.h"

#include "dev_server.h"
#include "http_server.h"
#include "media_forwarder.h"
#include "records.h"
#include "room_frame.h"
#include "rpc_context.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace zeldev {

namespace {

using roomjson::q;
using roomjson::s;

// Any source other than these two becomes video when publishTrack has to fill in an empty kind.
bool isAudioSource(const QString &source)
{
    return source == QLatin1String("microphone") || source == QLatin1String("screenShareAudio");
}

} // namespace

Json RoomTrack::toJson() const
{
    return Json{{"sid", s(sid)},
                {"name", s(name)},
                {"source", s(source)},
                {"kind", s(kind)},
                {"muted", muted}};
}

// This form also goes to the other members, so it carries neither sessionId nor resumeSecret;
// snapshot adds those for the client it answers.
Json RoomMember::toJson(qint64) const
{
    Json tracksJson = Json::array();
    for (const RoomTrack &t : tracks)
        tracksJson.push_back(t.toJson());
    return Json{{"identity", s(identity)}, {"name", s(name)},          {"kind", s(kind)},
                {"metadata", metadata},    {"attributes", attributes}, {"joinedAt", joinedAt},
                {"quality", s(quality)},   {"speaking", speaking},     {"level", level},
                {"tracks", tracksJson}};
}

RoomHub::RoomHub(DevServer *server)
    : QObject(server)
    , m_server(server)
    , m_ws(new QWebSocketServer(QStringLiteral("zelvaro-devserver-rooms"),
                                QWebSocketServer::NonSecureMode, this))
{
    m_clock.start();
    connect(m_ws, &QWebSocketServer::newConnection, this, &RoomHub::onNewConnection);
}

RoomHub::~RoomHub()
{
    m_media.reset();
    for (QWebSocket *socket : std::as_const(m_sockets)) {
        // Disconnected first, so that a disconnected signal raised by abort cannot reach
        // onSocketGone, which would remove entries from m_sockets while this loop walks it.
        socket->disconnect(this);
        socket->abort();
    }
}

void RoomHub::handleUpgrade(const HttpRequest &request, HttpConnection *connection)
{
    // For this one path the TCP socket leaves the HTTP connection and m_ws does the WebSocket
    // handshake on it; the finished socket then arrives through onNewConnection.
    if (request.path != QLatin1String("/rtc")) {
        connection->refuse(HttpResponse::json(404, Json{{"message", "Not found"}}));
        return;
    }
    // The token travels only inside the join frame: the upgrade itself carries nothing.
    m_ws->handleConnection(connection->takeSocket());
}

void RoomHub::onNewConnection()
{
    // One signal may stand for several waiting sockets, so the queue is drained until it gives
    // nullptr. Each socket enters m_sockets here, and without that send would drop whatever is
    // meant for it.
    while (QWebSocket *socket = m_ws->nextPendingConnection()) {
        m_sockets.insert(socket);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onFrame(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { onSocketGone(socket); });
    }
}

void RoomHub::send(QWebSocket *socket, const Json &frame)
{
    // The pointer is looked up before it is used, so a socket already taken out by onSocketGone is
    // not touched. A frame for a null, departed or silenced socket is dropped, not queued.
    if (socket && m_sockets.contains(socket) && !m_silenced.contains(socket))
        socket->sendTextMessage(QString::fromStdString(frame.dump()));
}

void RoomHub::reply(QWebSocket *socket, qint64 id, const Json &result)
{
    send(socket, Json{{"type", "response"}, {"id", id}, {"ok", true}, {"result", result}});
}

void RoomHub::replyError(QWebSocket *socket, qint64 id, const QString &code, const QString &message)
{
    send(socket, Json{{"type", "response"},
                      {"id", id},
                      {"ok", false},
                      {"error", {{"code", s(code)}, {"message", s(message)}}}});
}

void RoomHub::sendTo(RoomMember &member, const Json &event)
{
    send(member.socket, event);
}

// Members waiting to resume have a null socket and miss the event; they catch up from the snapshot
// that answers their resume.
void RoomHub::broadcast(RoomState &room, const Json &event, const QString &except)
{
    for (RoomMember &m : room.members) {
        if (m.identity != except)
            sendTo(m, event);
    }
}

// Looks up without creating, so nullptr means the room has no entry yet; roomOrNew is the one that
// adds it.
RoomState *RoomHub::room(const QString &name)
{
    const auto it = m_rooms.find(name);
    return it == m_rooms.end() ? nullptr : &it->second;
}

RoomState &RoomHub::roomOrNew(const QString &name)
{
    RoomState &r = m_rooms[name];
    // An empty sid marks an entry that operator[] has just made. Rooms and tracks draw on the same
    // counter, so if a room takes RM_5, the next track is TR_6.
    if (r.sid.isEmpty()) {
        r.name = name;
        r.sid = QStringLiteral("RM_") + QString::number(m_nextSid++);
    }
    return r;
}

// The result points into room.members and is dead once removeMember has erased that member, so it
// has to be looked up again after such a call.
RoomMember *RoomHub::member(RoomState &room, const QString &identity)
{
    for (RoomMember &m : room.members) {
        if (m.identity == identity)
            return &m;
    }
    return nullptr;
}

// Lists each user once even when several identities belong to the same one, and skips members
// without a positive userId: 7, 0, 7 gives just 7. Members in their resume window still count.
QList<qint64> RoomHub::roomUsers(const QString &name) const
{
    QList<qint64> out;
    const auto it = m_rooms.find(name);
    if (it == m_rooms.end())
        return out;
    for (const RoomMember &m : it->second.members) {
        if (m.userId > 0 && !out.contains(m.userId))
            out.append(m.userId);
    }
    return out;
}

void RoomHub::recordCall(const QString &roomName, qint64 from, qint64 to)
{
    // The call may be recorded before anyone has joined, so the room is created if need be. The
    // callee is kept as text: 42 becomes "42".
    RoomState &r = roomOrNew(roomName);
    r.callFrom = from;
    r.callTo = QString::number(to);
}

// Gives the mode of the first fault in list order that matches, or a null string. The op must be
// equal, while an empty room or identity in the fault matches any. A positive times is used up by
// matches: with 2, the first leaves 1 and the second removes the fault. Zero or less never runs
// out.
QString RoomHub::takeFault(const QString &roomName, const QString &identity, const QString &op)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        RoomFault &f = m_faults[i];
        if (f.op != op || (!f.room.isEmpty() && f.room != roomName) ||
            (!f.identity.isEmpty() && f.identity != identity))
            continue;
        // Copied out because f refers into m_faults and is gone after removeAt.
        const QString mode = f.mode;
        if (f.times > 0 && --f.times == 0)
            m_faults.removeAt(i);
        return mode;
    }
    return {};
}

// Builds the answer to both join and resume. The member itself is left out of participants and
// given as participant, but it does appear in activeSpeakers when it is speaking.
Json RoomHub::snapshot(const RoomState &room, const RoomMember &self) const
{
    Json others = Json::array();
    QStringList speakers;
    for (const RoomMember &m : room.members) {
        if (m.identity != self.identity)
            others.push_back(m.toJson(nowMs()));
        if (m.speaking)
            speakers << m.identity;
    }
    Json speakerList = Json::array();
    for (const QString &id : speakers)
        speakerList.push_back(s(id));
    return Json{
        {"room", {{"name", s(room.name)}, {"sid", s(room.sid)}, {"recording", room.recording}}},
        {"participant", self.toJson(nowMs())},
        {"participants", others},
        {"activeSpeakers", speakerList},
        {"sessionId", s(self.sessionId)},
        {"resumeSecret", s(self.resumeSecret)},
        {"resumeWindowMs", kResumeWindowMs},
        {"iceServers", m_server->options().iceServers}};
}

void RoomHub::onFrame(QWebSocket *socket, const QString &text)
{
    // A silenced connection stays open and reads nothing (a test fault).
    if (m_silenced.contains(socket))
        return;
    QString error;
    const auto frame = parseRoomClientFrame(text.toUtf8(), &error);
    if (!frame) {
        // A refused frame yields no id to answer to, so this is a plain error frame and not a
        // response.
        send(socket, Json{{"type", "error"}, {"message", s(error)}});
        return;
    }
    const auto link = m_links.constFind(socket);
    if (frame->type == QLatin1String("join") || frame->type == QLatin1String("resume")) {
        if (link != m_links.constEnd()) {
            replyError(socket, frame->id, QStringLiteral("alreadyJoined"),
                       QStringLiteral("This socket is already in a room"));
            return;
        }
        handleJoin(socket, frame->id, frame->body, frame->type == QLatin1String("resume"));
        return;
    }
    if (link == m_links.constEnd()) {
        replyError(socket, frame->id, QStringLiteral("notJoined"),
                   QStringLiteral("Join a room first"));
        return;
    }
    handleRequest(socket, *link, frame->id, frame->type, frame->body);
}

// Checks the token first, then the test faults, and only then touches the room, so a refused token
// never creates one. Room and identity come from the verified claims, not from the body.
void RoomHub::handleJoin(QWebSocket *socket, qint64 id, const Json &body, bool resume)
{
    const QString token = q(body, "token");
    Json claims;
    // The room asked for, when the address names one ("/rtc?room=...").
    const QString wanted = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("room"));
    const auto check = m_minter.verify(token, wanted, QDateTime::currentSecsSinceEpoch(), &claims);
    if (check != RoomTokenMinter::Check::Ok) {
        replyError(socket, id, QString::fromLatin1(RoomTokenMinter::checkWord(check)),
                   QStringLiteral("The room token was refused"));
        return;
    }
    const QString roomName = q(claims, "room");
    const QString identity = q(claims, "identity");
    const QString mode =
        takeFault(roomName, identity, resume ? QStringLiteral("resume") : QStringLiteral("join"));
    // No reply is sent and no link is made: the client is left waiting, and the same socket may
    // still send another join.
    if (mode == QLatin1String("hang"))
        return;
    if (mode == QLatin1String("fail")) {
        replyError(socket, id, QStringLiteral("joinFailed"),
                   QStringLiteral("Join failed by test control"));
        return;
    }
    RoomState &r = roomOrNew(roomName);
    if (resume) {
        // The member must still be in its window, with no socket attached. The test for an empty
        // resumeSecret matters because q gives an empty string for a missing key, so a member
        // without a secret would otherwise match a request that sends none.
        RoomMember *m = member(r, identity);
        // A session resumes only with the secret it was given at its join.
        if (mode == QLatin1String("refuse") || !m || m->socket || m->resumeSecret.isEmpty() ||
            m->resumeSecret != q(body, "resumeSecret") || m->sessionId != q(body, "sessionId")) {
            replyError(socket, id, QStringLiteral("resumeRefused"),
                       QStringLiteral("The session cannot be resumed"));
            return;
        }
        // A socket that is set again is enough to stop the pending window timer, which removes
        // only members without one.
        m->socket = socket;
        m_links.insert(socket, {roomName, identity});
        reply(socket, id, snapshot(r, *m));
        // What changed in the media it receives while it was away.
        if (m_media)
            m_media->resendOffer(roomName, identity);
        return;
    }
    if (RoomMember *old = member(r, identity)) {
        // The same identity joining again replaces its earlier session.
        if (old->socket) {
            QWebSocket *oldSocket = old->socket;
            send(oldSocket, Json{{"type", "event"},
                                 {"event", "disconnected"},
                                 {"reason", "duplicateIdentity"}});
            // The link and the member's socket are cleared before the close, so that onSocketGone
            // finds no link for the old socket and starts no resume window for a session that has
            // been replaced.
            m_links.remove(oldSocket);
            old->socket = nullptr;
            oldSocket->close();
        }
        // The others drop the earlier session's participant and its tracks
        // before the new one joins.
        removeMember(r, identity, QStringLiteral("duplicateIdentity"));
    }
    RoomMember m;
    m.identity = identity;
    // Without a name claim the identity serves as the name. A missing userId becomes 0, which
    // roomUsers leaves out.
    m.name = q(claims, "name", identity);
    m.kind = q(claims, "kind", QStringLiteral("standard"));
    m.userId = claims.value("userId", qint64(0));
    if (claims.contains("attributes") && claims["attributes"].is_object()) {
        // Only string values are taken over: {"role":"host","n":3} keeps role alone. Their keys
        // also go into boundKeys, which tells attributes set by the token from others.
        for (auto it = claims["attributes"].begin(); it != claims["attributes"].end(); ++it) {
            if (!it.value().is_string())
                continue;
            m.attributes[it.key()] = it.value();
            m.boundKeys.insert(QString::fromStdString(it.key()));
        }
    }
    m.joinedAt = QDateTime::currentSecsSinceEpoch();
    m.joinOptions = body.value("options", Json::object());
    m.socket = socket;
    // Both are set anew at each join, so the pair from a replaced session does not resume this
    // one.
    m.sessionId = newId();
    m.resumeSecret = randomSecret();
    // The fast-connect choices are published with the join, so that the
    // snapshot and the others' join event already carry them.
    const Json publish = body.value("publish", Json::object());
    if (publish.is_object()) {
        // Appends straight to m, since publishTrack would broadcast a trackPublished event for a
        // participant the others have not heard of yet.
        auto add = [&](const char *source, const char *kind) {
            RoomTrack t;
            t.sid = QStringLiteral("TR_") + QString::number(m_nextSid++);
            t.name = t.source = QString::fromLatin1(source);
            t.kind = QString::fromLatin1(kind);
            t.unmutedSince = nowMs();
            m.tracks.append(t);
        };
        if (publish.value("microphone", false))
            add("microphone", "audio");
        if (publish.value("camera", false))
            add("camera", "video");
    }
    // The push comes before syncMeetingFlag, which counts the members in the list. After the move
    // m is no longer usable, so self is taken from the stored member.
    r.members.push_back(std::move(m));
    syncMeetingFlag(roomName);
    RoomMember &self = r.members.back();
    m_links.insert(socket, {roomName, identity});
    // The join's room options come back for the tests to assert.
    Json result = snapshot(r, self);
    // The joiner is left out because the reply already carries its own record.
    broadcast(r,
              Json{{"type", "event"},
                   {"event", "participantJoined"},
                   {"participant", self.toJson(nowMs())}},
              identity);
    reply(socket, id, result);
}

// Works on its own copy of the track, so the new sid shows up in member.tracks and in the event
// but not in the caller's object. A kind the caller has set is kept.
void RoomHub::publishTrack(RoomState &room, RoomMember &member, RoomTrack track)
{
    track.sid = QStringLiteral("TR_") + QString::number(m_nextSid++);
    if (track.kind.isEmpty())
        track.kind =
            isAudioSource(track.source) ? QStringLiteral("audio") : QStringLiteral("video");
    // This starts the span that trackStats counts as live time; a track published muted starts
    // none.
    if (!track.muted)
        track.unmutedSince = nowMs();
    member.tracks.append(track);
    const Json event{{"type", "event"},
                     {"event", "trackPublished"},
                     {"identity", s(member.identity)},
                     {"publication", track.toJson()}};
    broadcast(room, event);
}

// An unknown sid changes nothing and sends no event. The sid is read again after removeAt, so a
// caller must not pass a reference to the field of the track being removed.
void RoomHub::unpublishTrack(RoomState &room, RoomMember &member, const QString &sid)
{
    for (qsizetype i = 0; i < member.tracks.size(); ++i) {
        if (member.tracks[i].sid == sid) {
            member.tracks.removeAt(i);
            if (m_media) {
                m_media->removeTrack(sid);
                syncMedia(room);
            }
            broadcast(room, Json{{"type", "event"},
                                 {"event", "trackUnpublished"},
                                 {"identity", s(member.identity)},
                                 {"sid", s(sid)}});
            return;
        }
    }
}

void RoomHub::removeMember(RoomState &room, const QString &who, const QString &reason)
{
    // A copy: the caller's may be the identity of the member erased below.
    const QString identity = who;
    for (auto it = room.members.begin(); it != room.members.end(); ++it) {
        if (it->identity != identity)
            continue;
        // Later frames on this socket are answered with notJoined. The socket itself stays open
        // here; closing it is up to the caller.
        if (it->socket)
            m_links.remove(it->socket);
        if (m_media)
            m_media->removeParticipant(room.name, identity);
        // Both syncs come after the erase, so that they work from the members who remain. The
        // room's own entry stays in m_rooms with its sid, even when it is now empty.
        room.members.erase(it);
        syncMedia(room);
        syncMeetingFlag(room.name);
        // A null reason removes the member without telling anyone, while an empty string that is
        // not null still sends the event.
        if (!reason.isNull())
            broadcast(room, Json{{"type", "event"},
                                 {"event", "participantLeft"},
                                 {"identity", s(identity)},
                                 {"reason", s(reason)}});
        return;
    }
}

void RoomHub::onSocketGone(QWebSocket *socket)
{
    m_sockets.remove(socket);
    m_silenced.remove(socket);
    // Deleted later and not at once, because this runs inside a signal of that same socket.
    socket->deleteLater();
    // For a socket that never joined, or whose link was already removed, take gives a default link
    // with an empty room, and there is nothing left to do.
    const auto link = m_links.take(socket);
    if (link.room.isEmpty())
        return;
    RoomState *r = room(link.room);
    RoomMember *m = r ? member(*r, link.identity) : nullptr;
    // The member may be held by a newer socket by now, and the loss of an old one must not detach
    // it.
    if (!m || m->socket != socket)
        return;
    // A lost socket keeps the participant for the resume window.
    m->socket = nullptr;
    const QString roomName = link.room;
    const QString identity = link.identity;
    const QString sessionId = m->sessionId;
    // The number tells one loss from the next. If a member drops (1), resumes and drops again (2),
    // the first timer finds 2 instead of 1 and leaves it alone, so the second loss gets its full
    // window. The session id does the same for a member who joined afresh. Names are captured
    // instead of pointers, as room and member may be gone when the timer fires.
    const int generation = ++m->resumeTimer;
    QTimer::singleShot(kResumeWindowMs, this, [this, roomName, identity, sessionId, generation] {
        RoomState *r = room(roomName);
        RoomMember *m = r ? member(*r, identity) : nullptr;
        if (m && !m->socket && m->sessionId == sessionId && m->resumeTimer == generation)
            removeMember(*r, identity, QStringLiteral("timeout"));
    });
}

// The level is a fixed figure, not a measured one, and the speakers are sent again on every call
// even if nothing changed.
void RoomHub::setSpeaking(RoomState &room, RoomMember &member, bool speaking)
{
    member.speaking = speaking;
    member.level = speaking ? 0.6 : 0.0;
    broadcastSpeakers(room);
}

void RoomHub::broadcastSpeakers(RoomState &room)
{
    // The event carries the whole list and not a difference, so an empty one means that nobody is
    // speaking any more.
    Json list = Json::array();
    for (const RoomMember &m : room.members) {
        if (m.speaking)
            list.push_back(Json{{"identity", s(m.identity)}, {"level", m.level}});
    }
    broadcast(room, Json{{"type", "event"}, {"event", "activeSpeakers"}, {"speakers", list}});
}

Json RoomHub::trackStats(const RoomMember &owner, const RoomTrack &t) const
{
    // Real media: what the forwarding server measured (as it was, while frozen).
    if (m_media && m_media->carries(t.sid)) {
        // A frozen track without stored figures falls through to the live ones, and if the media
        // server has none either, to the cases below.
        if (t.frozen && !t.frozenStats.is_null())
            return t.frozenStats;
        if (const auto real = m_media->stats(t.sid))
            return *real;
    }
    if (!owner.scripted) {
        // A participant of its own sends what it sends: nothing has arrived
        // of this track, and no figure is made up for it.
        if (t.kind == QLatin1String("audio"))
            return Json{{"kind", "audio"},
                        {"bytes", 0},
                        {"packets", 0},
                        {"packetsLost", 0},
                        {"jitter", 0.0},
                        {"codec", "audio/opus"},
                        {"totalAudioEnergy", 0.0},
                        {"totalSamplesDuration", 0.0}};
        return Json{{"kind", "video"},
                    {"bytes", 0},
                    {"framesPerSecond", 0},
                    {"frameWidth", 0},
                    {"frameHeight", 0}};
    }
    // A made-up participant's made-up media.
    qint64 ms = t.liveMs;
    // liveMs is the time already counted, and the span still open is added to it. A negative
    // unmutedSince means no span is open, and a frozen track stops growing.
    if (t.unmutedSince >= 0 && !t.frozen)
        ms += nowMs() - t.unmutedSince;
    if (t.kind == QLatin1String("audio")) {
        // One packet stands for 20 ms, and one in a hundred counts as lost, rounded down. With
        // liveMs 4000 and a span open for 6000, ms is 10000: 500 packets, 5 lost, 40000 bytes and
        // an energy of 0.5. Below 100 packets the loss is 0.
        const qint64 packets = ms / 20;
        return Json{{"kind", "audio"},
                    {"bytes", ms * 4},
                    {"packets", packets},
                    {"packetsLost", packets / 100},
                    {"jitter", 0.004},
                    {"codec", "audio/opus"},
                    {"totalAudioEnergy", double(ms) / 1000.0 * 0.05},
                    {"totalSamplesDuration", double(ms) / 1000.0}};
    }
    // The frame rate depends only on ms being above zero, so a track with earlier live time still
    // reports it when no span is open.
    const bool screen = t.source == QLatin1String("screenShare");
    return Json{{"kind", "video"},
                {"bytes", ms * 200},
                {"framesPerSecond", ms > 0 ? (screen ? 15 : 30) : 0},
                {"frameWidth", screen ? 1920 : 1280},
                {"frameHeight", screen ? 1080 : 720}};
}

void RoomHub::clearStaleMeetingFlags()
{
    // Nobody is in any room yet: a meeting flag this server set before it
    // stopped marks a meeting with nobody in it.
    QStringList marked;
    QSqlQuery q = m_server->store().exec(QStringLiteral("SELECT actor_id FROM meeting_marks"));
    // All names are read before any is handled, since syncMeetingFlag itself deletes from the
    // table this query walks.
    while (q.next())
        marked << q.value(0).toString();
    for (const QString &name : std::as_const(marked))
        syncMeetingFlag(name);
    // Needed although syncMeetingFlag deletes marks too: it returns early, leaving the mark, when
    // the actor is gone or its flag is already off. With a meeting under way this would drop its
    // mark, so it has to run before anyone joins.
    m_server->store().exec(QStringLiteral("DELETE FROM meeting_marks"));
}

// Brings the actor's stored flag in line with the room. One member of a kind other than agent
// makes the meeting active, including one waiting to resume; a room with agents alone, or with no
// entry, is inactive. The room name doubles as the actor id, and a room without such an actor is
// left alone.
void RoomHub::syncMeetingFlag(const QString &roomName)
{
    bool active = false;
    if (const RoomState *r = room(roomName)) {
        for (const RoomMember &m : r->members)
            active = active || m.kind != QLatin1String("agent");
    }
    DevStore &store = m_server->store();
    QSqlQuery q = store.exec(QStringLiteral("SELECT doc FROM actors WHERE id = ?"), {roomName});
    if (!q.next())
        return;
    Json doc = DevStore::parse(q.value(0));
    if (!doc.is_object())
        doc = Json::object();
    // A reference into doc, so what is set here is part of the document written back below. A
    // missing key is created as null and then turned into an object.
    Json &data = doc["data"];
    if (!data.is_object())
        data = Json::object();
    const auto was = data.find("isActiveMeeting");
    // A missing flag counts as off. When a second person joins, stored and computed are both true,
    // so nothing is written or pushed.
    if ((was != data.end() && *was == Json(true)) == active)
        return;
    data["isActiveMeeting"] = active;
    store.exec(QStringLiteral("UPDATE actors SET doc = ? WHERE id = ?"),
               {DevStore::dump(doc), roomName});
    // Remembered, so that a restart (which empties every room) clears it.
    if (active)
        store.exec(QStringLiteral("INSERT OR IGNORE INTO meeting_marks (actor_id) VALUES (?)"),
                   {roomName});
    else
        store.exec(QStringLiteral("DELETE FROM meeting_marks WHERE actor_id = ?"), {roomName});
    const Json with = Json::array({"user", "privs", "access", "starred", "reactionsStats",
                                   "executionState", "unreadReactions"});
    // Each user gets a message of their own, because both the record and the privileges are worked
    // out per user. It comes after the update, so that the record is read from the store with the
    // new flag in place.
    for (qint64 user : actorUserIds(store, roomName))
        m_server->pushToUsers({user}, Json{{"type", "updateActor"},
                                           {"payload",
                                            {{"model", actorRecord(store, roomName, user, with)},
                                             {"privs", privsOf(store, roomName, user)}}}});
}

} // namespace zeldev
