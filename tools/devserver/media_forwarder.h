#pragma once

#include "http_message.h"
#include "rtc_signal.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GObject GObject;

namespace zeldev {

class RtpFanout;
class WebRtcPeer;
struct RoomState;
struct RtpSlotOutput;

// The selective forwarding server of the room emulation. Each participant
// that negotiates media has a publisher peer (it offers, the server answers
// and receives its RTP) and a subscriber peer (the server offers the tracks it
// forwards to that participant). RTP is forwarded without decoding to every
// participant subscribed to the track; only a publisher's audio is also
// decoded, for its level. Its candidates are on one address (loopback unless
// told otherwise).
class MediaForwarder : public QObject
{
    Q_OBJECT
public:
    // Sends an event frame to one participant of a room.
    using EventSink =
        std::function<void(const QString &room, const QString &identity, const Json &event)>;

    // Its peer connections gather candidates on `address` only.
    explicit MediaForwarder(EventSink sink, const QString &address = QStringLiteral("127.0.0.1"),
                            QObject *parent = nullptr);
    ~MediaForwarder() override;

    struct Outcome
    {
        bool ok = true;
        QString message; // why the signal was refused
        Json result = Json::object();
    };
    // Applies one checked signalling request of `identity` in `room`.
    Outcome apply(const RoomState &room, const QString &identity, const RtcSignal &signal);

    // Works out again which tracks go to whom in the room and renegotiates the
    // subscriber peers whose set changed.
    void sync(const RoomState &room);
    void removeParticipant(const QString &room, const QString &identity);
    // Sends again the subscriber offer that awaits its answer: one sent
    // while the participant's connection was away never reached it.
    void resendOffer(const QString &room, const QString &identity);
    void removeTrack(const QString &sid);
    void clear();
    // A blocked participant's ICE never connects: its candidates are taken
    // and not tried, and the server's are not sent to it (a test fault).
    void setBlocked(const QString &room, const QString &identity, bool blocked);

    bool hasMedia(const QString &room, const QString &identity) const;
    // The state word of that transport's peer connection; nullopt when it has none.
    std::optional<QString> transportState(const QString &room, const QString &identity,
                                          const QString &transport) const;
    // The address that transport's media comes from (see WebRtcPeer::remoteAddress);
    // empty when it has none yet.
    QString remoteAddress(const QString &room, const QString &identity,
                          const QString &transport) const;
    // Whether the track's media arrives here (its publisher bound it to a transceiver).
    bool carries(const QString &sid) const;
    // The statistics of a carried track; nullopt otherwise.
    std::optional<Json> stats(const QString &sid) const;
    // The level of a carried audio track (0..1), measured on its decoded audio.
    double level(const QString &sid) const;
    // Packets sent to subscribers of the track so far.
    quint64 forwardedPackets(const QString &sid) const;
    // Packets of the track sent to one subscriber so far.
    quint64 packetsSent(const QString &room, const QString &subscriber, const QString &sid) const;

private:
    struct Slot
    {
        std::shared_ptr<RtpSlotOutput> output;
        GstElement *appsrc = nullptr;
        GObject *transceiver = nullptr;
        bool audio = true;
        QString sid; // empty: idle
        QString publisher;
        quint64 baseline = 0; // the output's count when this track was routed to it
    };
    struct Participant
    {
        QString room;
        QString identity;
        std::unique_ptr<WebRtcPeer> publisher;
        std::unique_ptr<WebRtcPeer> subscriber;
        QString publisherUfrag;  // of the client's last offer
        QString subscriberUfrag; // of the client's last answer
        std::vector<Slot> slots;
        bool renegotiate = false;           // the set changed while an offer awaited its answer
        Json offerEvent;                    // the last subscriber offer sent
        QHash<QString, quint64> sentBefore; // by sid: packets of earlier routings
    };
    static QString key(const QString &room, const QString &identity);
    Participant &participant(const QString &room, const QString &identity);
    Outcome applyOffer(const RoomState &room, Participant &p, const RtcSignal &signal);
    Outcome applyAnswer(Participant &p, const RtcSignal &signal);
    Outcome applyCandidate(Participant &p, const RtcSignal &signal);
    std::unique_ptr<WebRtcPeer> makePeer(Participant &p, const QString &transport, QString *error);
    Slot *addSlot(Participant &p, bool audio);
    void releaseSlots(Participant &p);
    void offerTo(Participant &p);
    // Streaming thread: a publisher's stream appeared.
    static void linkPublisherPad(const std::shared_ptr<RtpFanout> &fanout, const QString &publisher,
                                 GstElement *pipeline, GstPad *pad);

    EventSink m_sink;
    QString m_address;
    std::shared_ptr<RtpFanout> m_fanout;
    std::map<QString, Participant> m_participants;
    QSet<QString> m_blocked; // keys of blocked participants
};

} // namespace zeldev
