#pragma once

#include "http_message.h"
#include "room_token.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

#include <list>
#include <map>
#include <memory>

class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace zeldev {

class DevServer;
class HttpConnection;
class MediaForwarder;
struct HttpRequest;

// One published track of the emulation. Its counters come from the forwarding
// server when the publisher sends real media for it; otherwise they are
// synthetic and grow with the server's clock while the track is unmuted.
struct RoomTrack
{
    QString sid;
    QString name;
    QString source; // "camera", "microphone", "screenShare", "screenShareAudio", "unknown"
    QString kind;   // "audio" or "video"
    bool muted = false;
    qint64 liveMs = 0;                            // unmuted time counted so far
    qint64 unmutedSince = -1;                     // server clock, -1 while muted
    bool frozen = false;                          // counters stop (a silent microphone)
    Json frozenStats;                             // real-media counters as they were when frozen
    QString sentQuality = QStringLiteral("high"); // what its publisher was last told to send

    Json toJson() const;
};

// A participant of a room: a client on a socket or one the test controls script.
struct RoomMember
{
    QString identity;
    QString name;
    QString kind = QStringLiteral("standard"); // "standard", "sip", "agent", "other"
    qint64 userId = 0;
    std::string metadata;
    Json attributes = Json::object();
    QSet<QString> boundKeys; // from the token: the participant cannot overwrite them
    QList<RoomTrack> tracks;
    QSet<QString> unsubscribed;        // track sids this member turned off
    QSet<QString> disabled;            // track sids this member disabled in its track settings
    QHash<QString, QString> qualities; // track sid → the quality this member asked for
    qint64 joinedAt = 0;               // seconds
    QString quality = QStringLiteral("excellent");
    bool speaking = false;
    double level = 0;
    // The socket session; null for a scripted member and for one in its resume window.
    QWebSocket *socket = nullptr;
    bool scripted = false;
    QString sessionId;
    QString resumeSecret;
    int resumeTimer = 0;               // generation of the pending resume window
    Json joinOptions = Json::object(); // the room options sent with the join
    QString agentVariant;              // scripted agents: "main", "error", "silent"
    int translateCount = 0;

    Json toJson(qint64 nowMs) const;
};

struct RoomState
{
    QString name; // the actor id
    QString sid;
    bool recording = false;
    std::list<RoomMember> members; // join order; references stay valid
    qint64 callFrom = 0;           // the last recorded one-to-one call
    QString callTo;
};

// A fault of the room emulation: an operation of a room (and, optionally, of
// one identity) hangs (never answered), fails, or, for a resume, is refused.
struct RoomFault
{
    QString room;
    QString identity; // empty: everyone in the room
    QString op;       // join, setAttributes, setMetadata, rpc, leave, transportState, resume
    QString mode;     // "hang" or "fail"
    int times = -1;   // -1: until reset
};

// The meeting-room emulation at "/rtc": JSON text frames over the same
// TLS socket as the rest of the server. See ROOM_PROTOCOL.md beside this file.
class RoomHub : public QObject
{
    Q_OBJECT
public:
    explicit RoomHub(DevServer *server);
    ~RoomHub() override;

    void handleUpgrade(const HttpRequest &request, HttpConnection *connection);
    const RoomTokenMinter &minter() const { return m_minter; }

    // The users (user ids) of the members of a room, in join order.
    QList<qint64> roomUsers(const QString &room) const;
    void recordCall(const QString &room, qint64 from, qint64 to);
    // Answers a "/_test/room/..." control; status 404 for an unknown one.
    Json control(const QString &path, const Json &body, int *status);
    void reset();
    // Clears the meeting flags this server left set when it stopped (its
    // rooms do not outlive it); run once the store is open.
    void clearStaleMeetingFlags();

    qint64 nowMs() const { return m_clock.elapsed(); }
    static constexpr int kResumeWindowMs = 15000;

private:
    struct Link
    {
        QString room;
        QString identity;
    };
    void onNewConnection();
    void onFrame(QWebSocket *socket, const QString &text);
    void onSocketGone(QWebSocket *socket);
    void handleJoin(QWebSocket *socket, qint64 id, const Json &body, bool resume);
    void handleRequest(QWebSocket *socket, const Link &link, qint64 id, const QString &type,
                       const Json &body);
    void handleRpc(RoomState &room, RoomMember &caller, qint64 id, const Json &body);
    void answerAgent(RoomState &room, RoomMember &agent, const QString &callerIdentity,
                     const QString &method, const Json &payload, qint64 id);

    void reply(QWebSocket *socket, qint64 id, const Json &result);
    void replyError(QWebSocket *socket, qint64 id, const QString &code, const QString &message);
    void send(QWebSocket *socket, const Json &frame);
    // Sends an event to every connected member of the room but `except`.
    void broadcast(RoomState &room, const Json &event, const QString &except = {});
    void sendTo(RoomMember &member, const Json &event);
    // Tells a video track's publisher the quality its receivers ask for,
    // when that changed.
    void syncVideoQuality(RoomState &room, const QString &sid);
    Json snapshot(const RoomState &room, const RoomMember &self) const;
    // Takes one matching fault ("" when none applies).
    QString takeFault(const QString &room, const QString &identity, const QString &op);

    RoomState *room(const QString &name);
    RoomState &roomOrNew(const QString &name);
    RoomMember *member(RoomState &room, const QString &identity);
    void removeMember(RoomState &room, const QString &who, const QString &reason);
    // The chat or event of the room says whether a meeting runs in it
    // ("isActiveMeeting" in its data) and its members hear of a change.
    void syncMeetingFlag(const QString &roomName);
    void publishTrack(RoomState &room, RoomMember &member, RoomTrack track);
    void unpublishTrack(RoomState &room, RoomMember &member, const QString &sid);
    void setSpeaking(RoomState &room, RoomMember &member, bool speaking);
    void broadcastSpeakers(RoomState &room);
    Json controlParticipant(const Json &body, int *status);
    // A track's counters: what the forwarding server measured of real
    // media; invented ones only for the test controls' scripted members.
    Json trackStats(const RoomMember &owner, const RoomTrack &track) const;
    // The forwarding server, started with GStreamer on the first media negotiation.
    MediaForwarder *media();
    void syncMedia(RoomState &room);
    void handleSignal(QWebSocket *socket, RoomState &room, RoomMember &me, qint64 id,
                      const QString &type, const Json &body);
    // Active speakers from the audio the forwarding server receives.
    void updateMediaSpeakers();

    DevServer *m_server;
    QWebSocketServer *m_ws;
    RoomTokenMinter m_minter;
    QElapsedTimer m_clock;
    std::map<QString, RoomState> m_rooms;
    QHash<QWebSocket *, Link> m_links;
    QList<RoomFault> m_faults;
    int m_nextSid = 1;
    int m_nextStream = 1;
    int m_nextRpc = 1;
    // An RPC waiting for the called client's answer, by its request id.
    struct RpcWait
    {
        QWebSocket *caller = nullptr;
        qint64 callerRequest = 0; // the caller's request id
        QString room;
        QString callee; // only this participant may answer
    };
    QHash<QString, RpcWait> m_rpcWaits;
    QSet<QWebSocket *> m_sockets;
    // Connections that stopped answering without closing (a test fault).
    QSet<QWebSocket *> m_silenced;
    std::unique_ptr<MediaForwarder> m_media;
    QTimer *m_levelTimer = nullptr;
};

} // namespace zeldev
