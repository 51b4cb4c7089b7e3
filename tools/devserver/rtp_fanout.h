#pragma once

#include "rtp_track_counters.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

typedef struct _GstBuffer GstBuffer;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace zeldev {

// One sending slot of a subscriber's peer connection: an appsrc linked to a
// send-only transceiver. Packets forwarded into it take the slot's own SSRC,
// payload type and sequence numbers, so the subscriber sees one continuous
// stream per slot whichever track feeds it.
struct RtpSlotOutput
{
    GstElement *appsrc = nullptr; // a reference held while the slot lives
    quint32 ssrc = 0;
    quint8 payloadType = 0;
    quint16 nextSequence = 0;
    std::atomic<quint64> forwarded{0};
};

// One media section of a publisher's offer.
struct OfferedMedia
{
    QString mid;
    bool audio = true;
    bool sending = true;  // neither inactive nor receive-only
    QList<quint32> ssrcs; // from its a=ssrc lines
};

// The routing table of the forwarding server, shared between the Qt thread
// (which binds tracks and subscribers) and the streaming threads (which push
// the packets received from publishers). Packets are copied per subscriber
// with their header rewritten; nothing is decoded here.
class RtpFanout
{
public:
    RtpFanout() = default;
    ~RtpFanout();
    RtpFanout(const RtpFanout &) = delete;
    RtpFanout &operator=(const RtpFanout &) = delete;

    static qint64 clockMs();
    static QString sourceKey(const QString &publisher, const QString &mid);

    // The publisher's transceiver `mid` carries track `sid`.
    void bindTrack(const QString &publisher, const QString &mid, const QString &sid, bool audio);
    void unbindTrack(const QString &sid);
    void unbindPublisher(const QString &publisher);
    bool hasTrack(const QString &sid) const;
    // The media sections of the publisher's last offer.
    void setOffered(const QString &publisher, const QList<OfferedMedia> &media);
    // The mid a received stream belongs to: by its SSRC in the offer, else the
    // only sending section of its kind that announces no SSRC (a track added
    // since the last offer is offered before its encoder's SSRC is known),
    // else the only sending section of its kind, else what the transceiver
    // says when that section is of the stream's kind.
    QString resolveMid(const QString &publisher, bool audio, quint32 ssrc,
                       const QString &transceiverMid) const;
    std::shared_ptr<RtpTrackCounters> counters(const QString &sid) const;

    // The pad a key frame can be requested through (upstream of the publisher's stream).
    void setKeyFramePad(const QString &sourceKey, GstPad *pad);
    // Asks the publisher of track `sid` for a key frame, at most once per
    // kKeyFrameRequestGapMs for each of its streams.
    void requestKeyFrame(const QString &sid);
    // The requests that went to the publisher of `sid` so far.
    quint64 keyFrameRequests(const QString &sid) const;
    static constexpr qint64 kKeyFrameRequestGapMs = 250;
    // The same for whichever track feeds this slot (a subscriber lost a picture).
    void requestKeyFrameFor(const RtpSlotOutput *slot);

    // Routes track `sid` into `slot` (one track per slot; rebinding moves it).
    void route(const QString &sid, const std::shared_ptr<RtpSlotOutput> &slot);
    void unroute(const std::shared_ptr<RtpSlotOutput> &slot);
    quint64 forwardedPackets(const QString &sid) const;

    // Streaming thread: one packet of the stream at sourceKey arrived.
    void push(const QString &sourceKey, GstBuffer *buffer);
    // Streaming thread: decoded audio of that stream had this level.
    void addLevel(const QString &sourceKey, double rms, double seconds);

private:
    struct Track
    {
        QString sid;
        QString source;
        std::shared_ptr<RtpTrackCounters> counters;
        QList<std::shared_ptr<RtpSlotOutput>> outputs;
    };
    Track *trackForSource(const QString &source);

    mutable std::mutex m_mutex;
    QHash<QString, Track> m_tracks; // by sid
    QHash<QString, QString> m_sidBySource;
    QHash<QString, GstPad *> m_keyFramePads;       // by source key, referenced
    QHash<QString, qint64> m_keyFrameAsked;        // by source key: when last asked (clockMs)
    QHash<QString, quint64> m_keyFrameRequests;    // by source key: requests sent
    QHash<QString, QList<OfferedMedia>> m_offered; // by publisher
};

} // namespace zeldev
