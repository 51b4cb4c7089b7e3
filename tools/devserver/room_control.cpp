// The test controls of the room emulation ("/_test/room/...").
#include "room_frame.h"
#include "room_hub.h"

#include "media_forwarder.h"

#include "dev_server.h"
#include "records.h"

#include <QDateTime>
#include <QWebSocket>

#include <algorithm>

namespace zeldev {

namespace {

using roomjson::q;
using roomjson::s;

// Sets the status and builds the body in one step, so a branch can refuse with a single return.
Json bad(int *status, const char *message)
{
    *status = 400;
    return Json{{"message", message}};
}

} // namespace

// The order matters: sockets are closed while the members still exist, and the meeting flags are
// synced last, when m_rooms is already empty.
void RoomHub::reset()
{
    // Every room ends: faults, scripted participants and sessions waiting for a resume go.
    m_faults.clear();
    if (m_media)
        m_media->clear();
    for (auto &[name, r] : m_rooms) {
        for (RoomMember &m : r.members) {
            if (!m.socket)
                continue;
            // The link is removed before the socket closes, so a lookup in m_links for that socket
            // no longer finds the member. Scripted participants have no socket and are skipped
            // above.
            m_links.remove(m.socket);
            m.socket->close();
        }
    }
    // The names are copied because clearing m_rooms destroys its keys, while syncMeetingFlag still
    // needs them afterwards.
    QStringList names;
    for (const auto &[name, r] : m_rooms)
        names << name;
    m_rooms.clear();
    m_rpcWaits.clear();
    m_silenced.clear();
    for (const QString &name : std::as_const(names))
        syncMeetingFlag(name);
}

// Adds a scripted member, announces it, then publishes its tracks. Both the participant control
// and a "join" in the call control come through here, so the two follow the same checks.
Json RoomHub::controlParticipant(const Json &body, int *status)
{
    const QString roomName = q(body, "room");
    const QString identity = q(body, "identity");
    if (roomName.isEmpty() || identity.isEmpty())
        return bad(status, "room and identity are required");
    static const QStringList kinds{QStringLiteral("standard"), QStringLiteral("sip"),
                                   QStringLiteral("agent"), QStringLiteral("other")};
    const QString kind = q(body, "kind", QStringLiteral("standard"));
    if (!kinds.contains(kind))
        return bad(status, "kind must be standard, sip, agent or other");
    // The room is made only after the fields and the kind have passed, so a request refused for
    // those leaves no empty room behind.
    RoomState &r = roomOrNew(roomName);
    // Identities must be unique within a room, since every control finds its member by identity.
    if (member(r, identity))
        return bad(status, "identity already in the room");
    RoomMember m;
    m.identity = identity;
    m.name = q(body, "name", identity);
    m.kind = kind;
    // Marks a member that has no socket of its own. The state control reports it as connected, the
    // disconnect control passes over it, and only such a member may have its speaking set.
    m.scripted = true;
    m.userId = body.value("userId", qint64(0));
    m.metadata = body.value("metadata", std::string());
    m.agentVariant = q(body, "agent");
    const Json attrs = body.value("attributes", Json::object());
    if (attrs.is_object()) {
        // Attributes that are not strings are dropped without an error: {"a": "x", "b": 1} keeps
        // only "a".
        for (auto it = attrs.begin(); it != attrs.end(); ++it)
            if (it.value().is_string())
                m.attributes[it.key()] = it.value();
    }
    // Fills in the role of a main agent only when the request gave none, so a test can still
    // choose another role.
    if (m.kind == QLatin1String("agent") && m.agentVariant == QLatin1String("main") &&
        !m.attributes.contains("role"))
        m.attributes["role"] = "agent-main";
    m.joinedAt = QDateTime::currentSecsSinceEpoch();
    m.speaking = body.value("speaking", false);
    m.level = m.speaking ? 0.6 : 0.0;
    r.members.push_back(std::move(m));
    syncMeetingFlag(roomName);
    // Taken after the push, because m has been moved from and the stored member is the one to
    // change from here on.
    RoomMember &added = r.members.back();
    // The join is announced before publishTrack runs, so the others hear of the participant before
    // anything said about its tracks.
    broadcast(r,
              Json{{"type", "event"},
                   {"event", "participantJoined"},
                   {"participant", added.toJson(nowMs())}},
              identity);
    const Json tracks = body.value("tracks", Json::array());
    if (tracks.is_array()) {
        for (const Json &t : tracks) {
            if (!t.is_object())
                continue;
            RoomTrack track;
            // The name falls back to the source, so {"source": "microphone"} makes a track named
            // "microphone". Entries that are not objects are skipped.
            track.source = q(t, "source", QStringLiteral("unknown"));
            track.name = q(t, "name", track.source);
            track.kind = q(t, "kind");
            track.muted = t.value("muted", false);
            publishTrack(r, added, track);
        }
    }
    if (added.speaking)
        setSpeaking(r, added, true);
    // Built again after the tracks are published, so the answer shows the participant with them.
    return Json{{"participant", added.toJson(nowMs())}};
}

// Dispatches on the path. Participant, fault and token come first because they need no existing
// room; call and state handle a missing room themselves. All later branches may rely on r being
// set. Each refusal replaces the status 200 set at the start.
Json RoomHub::control(const QString &path, const Json &body, int *status)
{
    *status = 200;
    const QString roomName = q(body, "room");
    const QString identity = q(body, "identity");
    if (path == QLatin1String("/_test/room/participant"))
        return controlParticipant(body, status);
    if (path == QLatin1String("/_test/room/fault")) {
        static const QStringList ops{
            QStringLiteral("join"),        QStringLiteral("setAttributes"),
            QStringLiteral("setMetadata"), QStringLiteral("rpc"),
            QStringLiteral("leave"),       QStringLiteral("transportState"),
            QStringLiteral("resume")};
        // Neither room nor identity is checked here, so a fault can be registered before its room
        // exists.
        RoomFault f{roomName, identity, q(body, "op"), q(body, "mode"),
                    int(body.value("times", -1))};
        if (!ops.contains(f.op))
            return bad(status, "unknown op");
        // "refuse" is valid for a resume alone: the op "join" with the mode "refuse" gets 400.
        if (f.mode != QLatin1String("hang") && f.mode != QLatin1String("fail") &&
            !(f.op == QLatin1String("resume") && f.mode == QLatin1String("refuse")))
            return bad(status, "mode must be hang or fail (or refuse, for a resume)");
        m_faults.append(f);
        return Json{{"ok", true}};
    }
    if (path == QLatin1String("/_test/room/token")) {
        // A token as "meet/token/create" makes it, with a chosen lifetime (negative: expired).
        if (roomName.isEmpty() || identity.isEmpty())
            return bad(status, "room and identity are required");
        Json claims{{"room", s(roomName)},
                    {"identity", s(identity)},
                    {"name", s(q(body, "name", identity))},
                    {"kind", s(q(body, "kind", QStringLiteral("standard")))},
                    {"userId", body.value("userId", qint64(0))},
                    {"attributes", body.value("attributes", Json::object())}};
        // The lifetime counts from now and is 3600 seconds unless "ttl" says otherwise. The room
        // does not have to exist for a token to be made.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        return Json{{"token", s(m_minter.mint(claims, now, body.value("ttl", qint64(3600))))}};
    }
    // Looks the room up without creating it, unlike roomOrNew in controlParticipant, so r is null
    // for an unknown name.
    RoomState *r = room(roomName);
    if (path == QLatin1String("/_test/room/call")) {
        // The called user of the last "meet/call/create" answers: joins the
        // room (as a scripted participant) or rejects ("sipReject" to the caller).
        if (!r || r->callTo.isEmpty()) {
            *status = 404;
            return Json{{"message", "no call recorded for this room"}};
        }
        const qint64 callee = r->callTo.toLongLong();
        const QString action = q(body, "action");
        // Rejecting only pushes the message to the caller. The room and the recorded call stay as
        // they are, so a later "join" still works.
        if (action == QLatin1String("reject")) {
            m_server->pushToUsers(
                {r->callFrom},
                Json{{"type", "sipReject"},
                     {"payload", {{"model", {{"id", s(roomName)}}}, {"user", {{"id", callee}}}}}});
            return Json{{"ok", true}};
        }
        if (action == QLatin1String("join")) {
            // User 42 joins as "42#peer" with one microphone track. A second "join" for the same
            // call gets 400 while that identity is still in the room.
            const Json user = userRecord(m_server->store(), callee);
            return controlParticipant(
                Json{{"room", s(roomName)},
                     {"identity", std::to_string(callee) + "#peer"},
                     {"name", user.value("nick", Json("User"))},
                     {"userId", callee},
                     {"attributes", {{"userId", std::to_string(callee)}}},
                     {"tracks", Json::array({Json{{"source", "microphone"}}})}},
                status);
        }
        return bad(status, "action must be join or reject");
    }
    if (path == QLatin1String("/_test/room/state")) {
        // An unknown room is a normal answer here, with status 200, so a test can ask whether a
        // room exists. The other controls that need a room answer 404.
        if (!r)
            return Json{{"exists", false}};
        Json members = Json::array();
        for (const RoomMember &m : r->members) {
            Json j = m.toJson(nowMs());
            // False for a member whose socket is gone but whose session is still kept in the room.
            j["connected"] = m.socket != nullptr || m.scripted;
            Json unsub = Json::array();
            for (const QString &sid : m.unsubscribed)
                unsub.push_back(s(sid));
            j["unsubscribed"] = unsub;
            j["options"] = m.joinOptions;
            // "mediaFrom" is left out for a member without media, so readers must not expect the
            // key.
            if (m_media && m_media->hasMedia(r->name, m.identity)) {
                // Where the member's media reaches the server from, per transport.
                Json from = Json::object();
                for (const char *transport : {"publisher", "subscriber"})
                    from[transport] = s(m_media->remoteAddress(r->name, m.identity,
                                                               QString::fromLatin1(transport)));
                j["mediaFrom"] = from;
            }
            members.push_back(j);
        }
        return Json{{"exists", true},
                    {"sid", s(r->sid)},
                    {"recording", r->recording},
                    {"participants", members}};
    }
    // From here on r is not null.
    if (!r) {
        *status = 404;
        return Json{{"message", "no such room"}};
    }
    // The identity is optional at this point, so m is null exactly when none was given. An unknown
    // identity is refused below, and branches that need one member test m themselves.
    RoomMember *m = identity.isEmpty() ? nullptr : member(*r, identity);
    if (!identity.isEmpty() && !m) {
        *status = 404;
        return Json{{"message", "no such participant"}};
    }
    // The named member, or everyone in the room when no identity was given. The pointers lead into
    // r->members and stop being valid once a member is removed.
    auto targets = [&]() {
        QList<RoomMember *> out;
        if (m)
            out << m;
        else
            for (RoomMember &each : r->members)
                out << &each;
        return out;
    };
    if (path == QLatin1String("/_test/room/participant/remove")) {
        if (!m)
            return bad(status, "identity is required");
        // The socket is read before removeMember, since m must not be used after the member is
        // gone.
        QWebSocket *socket = m->socket;
        removeMember(*r, identity, QStringLiteral("leave"));
        if (socket)
            socket->close();
        return Json{{"ok", true}};
    }
    if (path == QLatin1String("/_test/room/text")) {
        // A text stream from a member of the room (the sender is that member).
        if (!m)
            return bad(status, "identity (the sender) is required");
        const QString topic = q(body, "topic");
        if (topic.isEmpty())
            return bad(status, "topic is required");
        const Json to = body.value("to", Json::array());
        Json attrs = body.value("attributes", Json::object());
        if (!attrs.is_object())
            attrs = Json::object();
        // Built once outside the loop, so all receivers get the same stream id.
        const Json event{{"type", "event"},
                         {"event", "textStream"},
                         {"streamId", "ST_" + std::to_string(m_nextStream++)},
                         {"topic", s(topic)},
                         {"sender", s(m->identity)},
                         {"attributes", attrs},
                         {"text", body.value("text", std::string())}};
        int sent = 0;
        for (RoomMember &each : r->members) {
            if (each.identity == m->identity || !each.socket)
                continue;
            // An empty "to", or one that is not a list, means everyone but the sender. Identities
            // must match exactly, as JSON strings.
            if (to.is_array() && !to.empty() &&
                std::find(to.begin(), to.end(), Json(s(each.identity))) == to.end())
                continue;
            sendTo(each, event);
            ++sent;
        }
        return Json{{"sent", sent}};
    }
    if (path == QLatin1String("/_test/room/captions")) {
        // The caption agent's script: partial revisions of each segment, then
        // its final text, to the participants whose "zel.captions" is "1".
        if (!m)
            return bad(status, "identity (the sender) is required");
        const QString speaker = q(body, "speaker");
        const Json segments = body.value("segments", Json::array());
        if (!segments.is_array())
            return bad(status, "segments must be a list");
        const qint64 speakerUser = body.value("userId", qint64(0));
        int sent = 0;
        int stored = 0;
        for (const Json &segment : segments) {
            if (!segment.is_object())
                continue;
            // Segments without an id all share "SG", so a test that sends several should name each
            // one.
            const std::string segmentId = segment.value("id", std::string("SG"));
            // Each call takes a new stream id while the segment id stays the same, which is what
            // ties the revisions together. With revisions "he" and "hello" and the final "hello
            // there", three streams go out: two marked "false", then one marked "true".
            auto stream = [&](const std::string &text, bool final) {
                const Json event{{"type", "event"},
                                 {"event", "textStream"},
                                 {"streamId", "ST_" + std::to_string(m_nextStream++)},
                                 {"topic", "lk.transcription"},
                                 {"sender", s(m->identity)},
                                 {"attributes",
                                  {{"lk.segment_id", segmentId},
                                   {"lk.transcription_final", final ? "true" : "false"},
                                   {"zel.user_id", std::to_string(speakerUser)},
                                   {"zel.speaker_identity", s(speaker)}}},
                                 {"text", text}};
                for (RoomMember &each : r->members) {
                    // The attribute must be the string "1"; the number 1 does not match. The
                    // sending agent is left out even when it has captions switched on.
                    if (each.socket && each.identity != m->identity &&
                        each.attributes.value("zel.captions", Json()) == Json("1")) {
                        sendTo(each, event);
                        ++sent;
                    }
                }
            };
            const Json revisions = segment.value("revisions", Json::array());
            if (revisions.is_array())
                for (const Json &rev : revisions)
                    if (rev.is_string())
                        stream(rev.get<std::string>(), false);
            const std::string finalText = segment.value("final", std::string());
            // A segment without a final text sends its partial revisions and stores nothing.
            if (finalText.empty())
                continue;
            stream(finalText, true);
            // The final segment becomes a stored transcription line.
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            // Stored and pushed even when nobody in the room has captions switched on, because it
            // does not depend on sent.
            Json line{{"userId", speakerUser},
                      {"saId", 0},
                      {"timestamp", now},
                      {"text", finalText},
                      {"userNick",
                       userRecord(m_server->store(), speakerUser).value("nick", Json("User"))}};
            // Derived from the segment id, so segment "a1" gives "tr-a1" and both copies made by
            // "twice" carry the same id. With "withReactionId" false the key is absent.
            if (segment.value("withReactionId", true))
                line["reactionId"] = "tr-" + segmentId;
            // "twice": the service stores and pushes the same line again.
            const int copies = segment.value("twice", false) ? 2 : 1;
            for (int copy = 0; copy < copies; ++copy) {
                // The room name serves as the actor id here: it keys the stored line and selects
                // the users who get the push.
                m_server->store().exec(
                    QStringLiteral("INSERT INTO transcriptions VALUES (?, ?, ?)"),
                    {roomName, now, DevStore::dump(line)});
                m_server->pushToUsers(actorUserIds(m_server->store(), roomName),
                                      Json{{"type", "sipTranscription"},
                                           {"payload",
                                            {{"model", {{"id", s(roomName)}}},
                                             {"extra", {{"list", Json::array({line})}}}}}});
                ++stored;
            }
        }
        // "sent" counts deliveries, not texts: two texts to three members make 6. "stored" counts
        // lines, with both copies of a "twice" segment.
        return Json{{"sent", sent}, {"stored", stored}};
    }
    if (path == QLatin1String("/_test/room/speaking")) {
        if (!m)
            return bad(status, "identity is required");
        // A client is speaking when the audio it sends is loud, never on command.
        if (!m->scripted)
            return bad(status, "only a scripted participant's speaking can be set");
        setSpeaking(*r, *m, body.value("speaking", true));
        return Json{{"ok", true}};
    }
    if (path == QLatin1String("/_test/room/quality")) {
        if (!m)
            return bad(status, "identity is required");
        // Kept on the member as well as broadcast. Any text is accepted, as the value is not
        // compared with a list.
        m->quality = q(body, "quality", QStringLiteral("good"));
        broadcast(*r, Json{{"type", "event"},
                           {"event", "connectionQuality"},
                           {"identity", s(m->identity)},
                           {"quality", s(m->quality)}});
        return Json{{"ok", true}};
    }
    if (path == QLatin1String("/_test/room/recording")) {
        // Kept on the room, so the state control reports the value last set here.
        r->recording = body.value("recording", true);
        broadcast(*r, Json{{"type", "event"}, {"event", "recording"}, {"recording", r->recording}});
        return Json{{"ok", true}};
    }
    if (path == QLatin1String("/_test/room/media/fail")) {
        // The forwarding server drops the participant's peer connections: its
        // transports stop answering and fail on the client's side. "block"
        // also keeps every later one from connecting (no candidate is taken
        // or given) until it is lifted with "block": false.
        if (!m)
            return bad(status, "identity is required");
        const bool block = body.value("block", false);
        // Without "block" the connections are dropped once. With "block": true they are dropped
        // and then blocked. With "block": false nothing is dropped and only the block is lifted.
        if (!body.contains("block") || block) {
            if (m_media) {
                m_media->removeParticipant(r->name, m->identity);
                m_media->sync(*r);
            }
        }
        if (body.contains("block"))
            if (MediaForwarder *forwarder = media())
                forwarder->setBlocked(r->name, m->identity, block);
        return Json{{"ok", true}};
    }
    if (path == QLatin1String("/_test/room/drop")) {
        int dropped = 0;
        for (RoomMember *each : targets()) {
            if (each->socket) {
                // abort() ends the connection without the closing handshake, so the client sees a
                // sudden loss, unlike the close() used for removal and disconnect.
                each->socket->abort();
                ++dropped;
            }
        }
        return Json{{"dropped", dropped}};
    }
    if (path == QLatin1String("/_test/room/silence")) {
        // The connections stay open but the server stops answering them: it
        // reads nothing they send (keep-alives included) and sends them
        // nothing, as a suspended laptop or a stuck proxy looks from the
        // client. "silent": false lifts it; a connection the client closes
        // goes as usual and its session waits for a resume.
        const bool silent = body.value("silent", true);
        int changed = 0;
        for (RoomMember *each : targets()) {
            if (!each->socket)
                continue;
            // The set holds sockets, not identities, so the silence belongs to this connection and
            // not to the participant.
            if (silent)
                m_silenced.insert(each->socket);
            else
                m_silenced.remove(each->socket);
            ++changed;
        }
        // Lifting the silence answers 0 however many connections were changed.
        return Json{{"silenced", silent ? changed : 0}};
    }
    if (path == QLatin1String("/_test/room/disconnect")) {
        const QString reason = q(body, "reason", QStringLiteral("serverShutdown"));
        // Identities are collected first because removeMember below changes r->members, and the
        // pointers from targets() would not survive that. Each member is then looked up afresh.
        QList<QString> ids;
        for (RoomMember *each : targets())
            if (!each->scripted)
                ids << each->identity;
        for (const QString &id : ids) {
            RoomMember *each = member(*r, id);
            QWebSocket *socket = each->socket;
            // The event goes out before the member is removed and the socket closed, so the client
            // can learn the reason.
            send(socket, Json{{"type", "event"}, {"event", "disconnected"}, {"reason", s(reason)}});
            removeMember(*r, id, reason);
            if (socket)
                socket->close();
        }
        return Json{{"disconnected", ids.size()}};
    }
    if (path == QLatin1String("/_test/room/malformed")) {
        // The default is a JSON object cut off after a key, so it cannot be parsed.
        const QString text = q(body, "text", QStringLiteral("{\"type\":\"event\",\"event\":"));
        int sent = 0;
        for (RoomMember *each : targets()) {
            if (each->socket) {
                // Written straight to the socket, since sendTo takes a Json value and could not
                // carry broken text.
                each->socket->sendTextMessage(text);
                ++sent;
            }
        }
        return Json{{"sent", sent}};
    }
    if (path == QLatin1String("/_test/room/stats/freeze")) {
        if (!m)
            return bad(status, "identity is required");
        const bool frozen = body.value("frozen", true);
        const QString source = q(body, "source", QStringLiteral("microphone"));
        for (RoomTrack &t : m->tracks) {
            // A track already in the wanted state is left alone, so freezing twice neither adds
            // its live time again nor replaces the kept counters.
            if (t.source != source || t.frozen == frozen)
                continue;
            // Banks the live time so far: live since 1000 and frozen at 4000 adds 3000 ms. A
            // negative unmutedSince means the clock is not running.
            if (frozen && t.unmutedSince >= 0)
                t.liveMs += nowMs() - t.unmutedSince;
            // On release the clock starts again from now, so the frozen span is not counted as
            // live time. A muted track stays at -1.
            t.unmutedSince = frozen || t.muted ? -1 : nowMs();
            // Real media keeps flowing; its counters are shown as they were.
            t.frozenStats = frozen ? trackStats(*m, t) : Json();
            // Set after the snapshot, so trackStats still sees the track as unfrozen when the
            // counters are taken.
            t.frozen = frozen;
        }
        // Also the answer when no track has the given source.
        return Json{{"ok", true}};
    }
    *status = 404;
    return Json{{"message", "Unknown control request"}};
}

} // namespace zeldev
