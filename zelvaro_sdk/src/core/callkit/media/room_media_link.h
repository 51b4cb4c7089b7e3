#pragma once

#include "core/callkit/media/call_media_channel.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace zel {

// A room's media session tied to the room server's signalling: the
// publisher's offers go out as "rtcOffer" requests (with the sid and mid of
// each published track) and take the server's answer; the server's
// subscriber offers ("rtcOffer" events) are answered with "rtcAnswer";
// candidates travel both ways as "rtcCandidate". Every track the server
// forwards is decoded; a video track's frames reach an engine texture.
class RoomMediaLink : public QObject
{
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Sends one request on the room's socket and answers its result; fails
    // with RoomError.
    using Request = std::function<QCoro::Task<Json>(QString type, Json body)>;

    struct RemoteTrack
    {
        QString identity;
        QString sid;
        QString mid;
        QString kind;         // "audio" or "video" once media arrived
        qint64 textureId = 0; // video only
    };

    RoomMediaLink(std::unique_ptr<CallMediaChannel> media, Request request,
                  QObject *parent = nullptr);
    ~RoomMediaLink() override;

    CallMediaChannel &media() { return *m_media; }

    // Publishes a capture's track under the server's sid and renegotiates.
    QCoro::Task<> publish(qint64 trackId, QString sid);
    // Takes the track off the publisher (its capture stops) and renegotiates.
    QCoro::Task<> unpublish(qint64 trackId);
    // Negotiates the publisher with no track, so that the server forwards to
    // a participant who sends nothing.
    QCoro::Task<> announce() { return offer(); }
    // One of the server's "rtcOffer" or "rtcCandidate" events; false when it
    // is not one. Faults are reported through failed().
    bool handleEvent(const QString &event, const Json &body);
    // Stops or resumes decoding a remote track by its sid.
    QCoro::Task<> setRemoteEnabled(QString sid, bool enabled);

    QList<RemoteTrack> remoteTracks() const { return m_remote.values(); }
    // The texture of a remote video track by sid; 0 when none (yet).
    qint64 textureOf(const QString &sid) const;

    // Stops every capture and pipeline.
    QCoro::Task<> close();

Q_SIGNALS:
    // A remote track's texture came or went (0).
    void remoteVideoChanged(const QString &identity, const QString &sid, qint64 textureId);
    void transportStateChanged(const QString &transport, const QString &state);
    void failed(const QString &message);

private:
    QCoro::Task<> offer();
    QCoro::Task<> sendOffer(QString sdp);
    QCoro::Task<> answerSubscriber(QString sdp, Json tracks);
    QCoro::Task<> remoteArrived(QString mid, QString kind);
    void send(QString type, Json body);

    std::unique_ptr<CallMediaChannel> m_media;
    Request m_request;
    QHash<qint64, QString> m_sids;        // published track → sid
    QHash<QString, RemoteTrack> m_remote; // mid → forwarded track
    // mid → kind of every stream that has arrived: a line that is forwarded
    // again later brings no new stream, its old one carries the new track.
    QHash<QString, QString> m_arrived;
    // sids the listener turned off: a stream of theirs that arrives again
    // (a renegotiation) stays off and shows no picture.
    QSet<QString> m_disabled;
    bool m_closed = false;
    bool m_offering = false;
    bool m_offerAgain = false;
    bool m_holdCandidates = false;
    QList<QPair<QString, int>> m_heldCandidates; // publisher candidates before their offer
};

} // namespace zel
