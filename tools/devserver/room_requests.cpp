// The requests of a joined room client and the answers of scripted agents.
#include "room_frame.h"
#include "room_hub.h"

#include "dev_server.h"
#include "media_forwarder.h"
#include "rtc_signal.h"

#include <QWebSocket>

namespace zeldev {

namespace {

using roomjson::q;
using roomjson::s;

// The pointer leads into the member's track list, so it must not be kept across a publish or
// unpublish for that member. Null when the member has no such track.
RoomTrack *findTrack(RoomMember &m, const QString &sid)
{
    for (RoomTrack &t : m.tracks) {
        if (t.sid == sid)
            return &t;
    }
    return nullptr;
}

} // namespace

// Runs one request of a joined client. The checks come in a fixed order: membership, signalling,
// keep-alive, test faults, then the operation itself. Each branch returns, so what reaches the end
// has an unknown type.
void RoomHub::handleRequest(QWebSocket *socket, const Link &link, qint64 id, const QString &type,
                            const Json &body)
{
    // The link holds names, not pointers, so room and member are resolved afresh for each request
    // and a member removed in the meantime gets notJoined.
    RoomState *r = room(link.room);
    RoomMember *me = r ? member(*r, link.identity) : nullptr;
    if (!me) {
        replyError(socket, id, QStringLiteral("notJoined"), QStringLiteral("Join a room first"));
        return;
    }
    // Signalling and ping are handled ahead of the fault check, so a fault set for another
    // operation does not stop them.
    if (isRtcSignalType(type)) {
        handleSignal(socket, *r, *me, id, type, body);
        return;
    }
    // The client's keep-alive: any answer shows the connection still carries.
    if (type == QLatin1String("ping")) {
        reply(socket, id, Json::object());
        return;
    }
    // Operations that test control can make hang (no answer) or fail.
    static const QStringList faultable{QStringLiteral("setAttributes"),
                                       QStringLiteral("setMetadata"), QStringLiteral("rpc"),
                                       QStringLiteral("leave"), QStringLiteral("transportState")};
    // takeFault uses up a matching fault, so it is asked only for the listed operations. Both
    // modes return before any state changes: after a hang or a failure the room is as it was.
    if (faultable.contains(type)) {
        const QString mode = takeFault(link.room, link.identity, type);
        if (mode == QLatin1String("hang"))
            return;
        if (mode == QLatin1String("fail")) {
            replyError(socket, id, QStringLiteral("failedByControl"),
                       type + QStringLiteral(" failed by test control"));
            return;
        }
    }
    if (type == QLatin1String("setAttributes")) {
        const Json given = body.value("attributes", Json::object());
        if (!given.is_object()) {
            replyError(socket, id, QStringLiteral("invalid"),
                       QStringLiteral("attributes must be an object"));
            return;
        }
        // Collects only what really changes. With a = "1" stored, a request for a = "1" and b =
        // "2" leaves just b in here. Values that are not strings and keys bound by the token are
        // skipped without an error; the reply carries the full resulting set, which shows the
        // client what was kept.
        Json changed = Json::object();
        for (auto it = given.begin(); it != given.end(); ++it) {
            // Attributes bound by the token belong to the server.
            if (!it.value().is_string() || me->boundKeys.contains(QString::fromStdString(it.key())))
                continue;
            // A key not yet present reads as null, which differs from any string, so a new
            // attribute counts as changed even when its value is empty.
            if (me->attributes.value(it.key(), Json()) != it.value()) {
                me->attributes[it.key()] = it.value();
                changed[it.key()] = it.value();
            }
        }
        reply(socket, id, Json{{"attributes", me->attributes}});
        // Others hear of it only when something differs, and the sender is left out because its
        // reply already holds the attributes.
        if (!changed.empty())
            broadcast(*r,
                      Json{{"type", "event"},
                           {"event", "attributesChanged"},
                           {"identity", s(me->identity)},
                           {"attributes", me->attributes},
                           {"changed", changed}},
                      me->identity);
        return;
    }
    if (type == QLatin1String("setMetadata")) {
        me->metadata = body.value("metadata", std::string());
        reply(socket, id, Json::object());
        broadcast(*r,
                  Json{{"type", "event"},
                       {"event", "metadataChanged"},
                       {"identity", s(me->identity)},
                       {"metadata", me->metadata}},
                  me->identity);
        return;
    }
    if (type == QLatin1String("publish")) {
        RoomTrack t;
        t.source = q(body, "source", QStringLiteral("unknown"));
        // An unnamed track takes its source as its name, so the source has to be read first.
        t.name = q(body, "name", t.source);
        t.kind = q(body, "kind");
        t.muted = body.value("muted", false);
        publishTrack(*r, *me, t);
        // publishTrack gets its own copy of the track, so the reply is built from the member's
        // list, where the new track must be the last entry.
        reply(socket, id, Json{{"publication", me->tracks.last().toJson()}});
        return;
    }
    if (type == QLatin1String("unpublish")) {
        unpublishTrack(*r, *me, q(body, "sid"));
        reply(socket, id, Json::object());
        return;
    }
    if (type == QLatin1String("mute")) {
        RoomTrack *t = findTrack(*me, q(body, "sid"));
        if (!t) {
            replyError(socket, id, QStringLiteral("trackNotFound"),
                       QStringLiteral("No such track"));
            return;
        }
        const bool muted = body.value("muted", true);
        // A request for the state the track already has is answered but neither counted nor
        // broadcast, which keeps a repeated mute from touching the live time.
        if (muted != t->muted) {
            // Muting closes the running span: unmuted at 1000 and muted at 4500 adds 3500 to
            // liveMs. Unmuting at 6000 opens a new span, so the 1500 ms in between are not
            // counted. A frozen track gets no new start on unmute, so its live time stays put.
            if (muted && t->unmutedSince >= 0) {
                t->liveMs += nowMs() - t->unmutedSince;
                t->unmutedSince = -1;
            } else if (!muted && !t->frozen) {
                t->unmutedSince = nowMs();
            }
            t->muted = muted;
            broadcast(*r,
                      Json{{"type", "event"},
                           {"event", "trackMuted"},
                           {"identity", s(me->identity)},
                           {"sid", s(t->sid)},
                           {"muted", muted}},
                      me->identity);
        }
        reply(socket, id, Json::object());
        return;
    }
    if (type == QLatin1String("subscribe")) {
        const QString sid = q(body, "sid");
        const bool on = body.value("subscribed", true);
        // Receiving is the default and only the opt-outs are stored. The sid is not looked up, so
        // a member can turn off a track before it exists. The set has to be updated before
        // syncMedia, which works from the room's state.
        if (on)
            me->unsubscribed.remove(sid);
        else
            me->unsubscribed.insert(sid);
        reply(socket, id, Json{{"subscribed", on}});
        syncMedia(*r);
        return;
    }
    if (type == QLatin1String("trackSettings")) {
        const QString sid = q(body, "sid");
        // Each setting is optional: an absent or non-boolean "enabled" leaves the track as it was,
        // and an absent "quality" keeps the earlier request.
        const auto enabled = body.find("enabled");
        if (enabled != body.end() && enabled->is_boolean()) {
            if (enabled->get<bool>())
                me->disabled.remove(sid);
            else
                me->disabled.insert(sid);
        }
        if (body.contains("quality")) {
            // Only these three words may be stored, because syncVideoQuality ranks the stored
            // value by its position in the same list.
            static const QStringList words{QStringLiteral("low"), QStringLiteral("medium"),
                                           QStringLiteral("high")};
            const QString quality = q(body, "quality");
            if (!words.contains(quality)) {
                replyError(socket, id, QStringLiteral("invalid"),
                           QStringLiteral("quality must be low, medium or high"));
                return;
            }
            me->qualities.insert(sid, quality);
        }
        reply(socket, id, Json::object());
        syncMedia(*r);
        // The new request may raise or lower the best quality asked of the track, so its publisher
        // may need to be told.
        syncVideoQuality(*r, sid);
        return;
    }
    if (type == QLatin1String("rpc")) {
        handleRpc(*r, *me, id, body);
        return;
    }
    if (type == QLatin1String("rpcResponse")) {
        // Request ids are sequential: only the participant a call went to
        // answers it, and another's answer leaves the call waiting.
        const QString requestId = q(body, "requestId");
        const auto wait = m_rpcWaits.constFind(requestId);
        if (wait == m_rpcWaits.constEnd() || wait->room != r->name ||
            wait->callee != me->identity) {
            replyError(socket, id, QStringLiteral("unknownRpc"),
                       QStringLiteral("No call to this participant has that request id"));
            return;
        }
        // Taking the entry out before answering lets each call be answered once: a second response
        // with this id ends in unknownRpc. The copy is needed because the iterator is no longer
        // valid after the removal.
        const RpcWait answered = m_rpcWaits.take(requestId);
        reply(socket, id, Json::object());
        // The result goes to the caller's socket under the id the caller chose for its own
        // request; the RPC_ id is known only between server and callee. An error without a code is
        // passed on as 1500.
        if (body.contains("error") && body["error"].is_object())
            replyError(answered.caller, answered.callerRequest,
                       q(body["error"], "code", QStringLiteral("1500")),
                       q(body["error"], "message"));
        else
            reply(answered.caller, answered.callerRequest,
                  Json{{"payload", body.value("payload", std::string())}});
        return;
    }
    if (type == QLatin1String("textStream")) {
        const QString topic = q(body, "topic");
        if (topic.isEmpty()) {
            replyError(socket, id, QStringLiteral("invalid"),
                       QStringLiteral("topic must not be empty"));
            return;
        }
        // An empty or absent list addresses everyone else in the room. Names that are not in the
        // room are passed over without an error.
        QStringList destinations;
        if (body.contains("destinations") && body["destinations"].is_array()) {
            for (const Json &d : body["destinations"])
                if (d.is_string())
                    destinations << QString::fromStdString(d.get<std::string>());
        }
        Json attrs = body.value("attributes", Json::object());
        if (!attrs.is_object())
            attrs = Json::object();
        // The sender is stamped here, never taken from the frame.
        const Json event{{"type", "event"},
                         {"event", "textStream"},
                         {"streamId", "ST_" + std::to_string(m_nextStream++)},
                         {"topic", s(topic)},
                         {"sender", s(me->identity)},
                         {"attributes", attrs},
                         {"text", body.value("text", std::string())}};
        for (RoomMember &m : r->members) {
            // The sender does not get its own text back, even when it lists itself as a
            // destination.
            if (m.identity != me->identity &&
                (destinations.isEmpty() || destinations.contains(m.identity)))
                sendTo(m, event);
        }
        reply(socket, id, Json::object());
        return;
    }
    if (type == QLatin1String("stats")) {
        // Without an identity the request is about the asker's own track.
        RoomMember *owner = member(*r, q(body, "identity", me->identity));
        RoomTrack *t = owner ? findTrack(*owner, q(body, "sid")) : nullptr;
        if (!t) {
            replyError(socket, id, QStringLiteral("trackNotFound"),
                       QStringLiteral("No such track"));
            return;
        }
        Json result = trackStats(*owner, *t);
        // What the forwarding server sent of that track to the asker.
        if (m_media && m_media->carries(t->sid) && !t->frozen)
            result["packetsSent"] = m_media->packetsSent(r->name, me->identity, t->sid);
        reply(socket, id, result);
        return;
    }
    if (type == QLatin1String("rtcRestart")) {
        // The client starts its media over: the server's peers of this
        // participant go, and its next offer negotiates fresh ones.
        if (m_media) {
            // The old peers go first, so that the sync which follows brings the remaining ones in
            // line with a room without them.
            m_media->removeParticipant(r->name, me->identity);
            m_media->sync(*r);
        }
        reply(socket, id, Json::object());
        return;
    }
    if (type == QLatin1String("transportState")) {
        const bool publisher = q(body, "transport") == QLatin1String("publisher");
        if (m_media) {
            // A real peer's state wins. Without one the state is made up: the publisher side is
            // connected once the member has a track and null before that, and any other transport
            // counts as connected.
            if (const auto state =
                    m_media->transportState(r->name, me->identity, q(body, "transport"))) {
                reply(socket, id, Json{{"state", s(*state)}});
                return;
            }
        }
        // A publisher transport exists once something is published.
        const bool exists = !publisher || !me->tracks.isEmpty();
        reply(socket, id, exists ? Json{{"state", "connected"}} : Json{{"state", nullptr}});
        return;
    }
    if (type == QLatin1String("leave")) {
        // The order matters: the reply needs the open socket, and the link is dropped before the
        // close so that the closing socket no longer leads to this member. After removeMember, me
        // must not be used.
        reply(socket, id, Json::object());
        m_links.remove(socket);
        removeMember(*r, me->identity, QStringLiteral("leave"));
        socket->close();
        return;
    }
    replyError(socket, id, QStringLiteral("unknownRequest"),
               QStringLiteral("Unknown request ") + type);
}

// Works out the one quality a video track is sent at and tells its publisher when that differs
// from what it was last told. If the receivers ask for low and medium, positions 0 and 1, the
// result is medium; a third who asked nothing counts as high and lifts it to 2. Unknown sids and
// audio tracks are ignored.
void RoomHub::syncVideoQuality(RoomState &r, const QString &sid)
{
    // One layer is sent: at the best quality any receiver asks for (high
    // for one that asked nothing).
    static const QStringList order{QStringLiteral("low"), QStringLiteral("medium"),
                                   QStringLiteral("high")};
    RoomMember *publisher = nullptr;
    RoomTrack *track = nullptr;
    for (RoomMember &m : r.members)
        if (RoomTrack *t = findTrack(m, sid)) {
            publisher = &m;
            track = t;
        }
    if (!track || track->kind != QLatin1String("video"))
        return;
    // Stays -1 when the publisher is alone in the room. Nobody asks for anything then, so the last
    // quality told stands and no event is sent.
    int wanted = -1;
    for (const RoomMember &m : r.members)
        if (&m != publisher)
            wanted = qMax(wanted, int(order.indexOf(m.qualities.value(sid, order.last()))));
    const QString quality = order.value(qMax(wanted, 0));
    // sentQuality starts as high, so a publisher hears nothing until the best request drops below
    // that.
    if (wanted < 0 || quality == track->sentQuality)
        return;
    track->sentQuality = quality;
    if (publisher->socket)
        sendTo(*publisher, Json{{"type", "event"},
                                {"event", "videoQuality"},
                                {"sid", s(sid)},
                                {"quality", s(quality)}});
}

// Routes a call in one of three ways: refused at once, answered here by a scripted agent, or
// forwarded to the client on the target's socket. In the last case the caller gets no reply yet;
// it comes when the target sends an rpcResponse with the request id. A call to oneself is refused
// like one to an unknown participant.
void RoomHub::handleRpc(RoomState &r, RoomMember &caller, qint64 id, const Json &body)
{
    const QString destination = q(body, "destination");
    const QString method = q(body, "method");
    RoomMember *target = member(r, destination);
    if (!target || destination == caller.identity) {
        replyError(caller.socket, id, QStringLiteral("1401"),
                   QStringLiteral("Recipient not found"));
        return;
    }
    const std::string payload = body.value("payload", std::string());
    // Tested ahead of the socket, because scripted members have none and would otherwise be
    // reported as disconnected.
    if (target->scripted) {
        answerAgent(r, *target, caller.identity, method, Json(payload), id);
        return;
    }
    if (!target->socket) {
        replyError(caller.socket, id, QStringLiteral("1403"),
                   QStringLiteral("Recipient disconnected"));
        return;
    }
    const QString requestId = QStringLiteral("RPC_") + QString::number(m_nextRpc++);
    // The wait is stored before the request goes out, so the answer finds it. It records who was
    // called, which the rpcResponse branch checks, and a plain socket pointer that is good only as
    // long as the caller's connection.
    m_rpcWaits.insert(requestId, RpcWait{caller.socket, id, r.name, target->identity});
    // The time-out is only passed along to the target, 10000 ms when the caller gave none; no
    // timer is started here.
    sendTo(*target, Json{{"type", "event"},
                         {"event", "rpcRequest"},
                         {"requestId", s(requestId)},
                         {"caller", s(caller.identity)},
                         {"method", s(method)},
                         {"payload", payload},
                         {"responseTimeoutMs", body.value("responseTimeoutMs", 10000)}});
}

// Plays the agent's side of a call according to its variant. The reply goes straight to the
// caller's socket under the caller's own request id, so no entry in m_rpcWaits is involved.
void RoomHub::answerAgent(RoomState &r, RoomMember &agent, const QString &callerIdentity,
                          const QString &method, const Json &payload, qint64 id)
{
    RoomMember *caller = member(r, callerIdentity);
    QWebSocket *socket = caller ? caller->socket : nullptr;
    if (agent.agentVariant == QLatin1String("silent") || agent.kind != QLatin1String("agent") ||
        agent.agentVariant.isEmpty())
        return; // no reply: the caller's time-out decides
    if (agent.agentVariant == QLatin1String("error")) {
        replyError(socket, id, QStringLiteral("1500"),
                   QStringLiteral("Application error in method handler"));
        return;
    }
    // The payload is a string that itself holds JSON text, hence the second parse. Exceptions are
    // turned off: text that does not parse gives a value that is not an object, and the language
    // is then empty.
    const Json args = Json::parse(payload.get<std::string>(), nullptr, false);
    const QString lang = args.is_object() ? q(args, "lang") : QString();
    if (method == QLatin1String("agentTranslateStart")) {
        // Translates whoever is speaking at this moment; later speakers get no track until the
        // next start. Agents are left out, so an agent's own speech is not translated again. With
        // nobody speaking the call still succeeds and publishes nothing.
        QList<QString> speakers;
        for (const RoomMember &m : r.members)
            if (m.speaking && m.kind != QLatin1String("agent"))
                speakers << m.identity;
        for (const QString &speaker : speakers) {
            RoomTrack t;
            t.source = QStringLiteral("microphone");
            t.kind = QStringLiteral("audio");
            // Name parts are speaker, running number and language, such as
            // "agent|translate|anna|3|de". The number grows over the agent's life, so a repeated
            // start for the same speaker and language gives a new name.
            t.name = QStringLiteral("agent|translate|%1|%2|%3")
                         .arg(speaker)
                         .arg(++agent.translateCount)
                         .arg(lang);
            publishTrack(r, agent, t);
        }
        reply(socket, id, Json{{"payload", "ok"}});
        return;
    }
    if (method == QLatin1String("agentTranslateStop")) {
        // The sids are gathered first because unpublishing alters agent.tracks, which must not
        // happen while looping over it. Matching on the ending stops one language for all its
        // speakers: "de" picks the names that end in "|de" and leaves those in "|fr".
        QStringList sids;
        for (const RoomTrack &t : agent.tracks)
            if (t.name.startsWith(QLatin1String("agent|translate|")) &&
                t.name.endsWith(QLatin1Char('|') + lang))
                sids << t.sid;
        for (const QString &sid : sids)
            unpublishTrack(r, agent, sid);
        reply(socket, id, Json{{"payload", "ok"}});
        return;
    }
    // Acknowledged only; neither method changes the room.
    if (method == QLatin1String("agentVoiceAiStart") ||
        method == QLatin1String("agentVoiceAiStop")) {
        reply(socket, id, Json{{"payload", "ok"}});
        return;
    }
    replyError(socket, id, QStringLiteral("1400"),
               QStringLiteral("Method not supported at destination"));
}

} // namespace zeldev
