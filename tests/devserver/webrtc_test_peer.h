#pragma once

#include "dev_server_fixture.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QWebSocket;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace zeldev {

// A room participant made for the tests straight on webrtcbin: it joins over
// "/rtc", publishes a tone (Opus) and a solid colour (VP8) through its
// publisher peer, answers the server's subscriber offers and decodes what it
// receives, keeping the audio samples and the last frame's middle pixel.
class WebRtcTestPeer : public QObject
{
    Q_OBJECT
public:
    WebRtcTestPeer(DevServerFixture &fixture, const QString &identity);
    ~WebRtcTestPeer() override;

    bool join(const QString &room);
    // Sends a request and waits for its response frame (empty when none came).
    Json request(const QString &type, Json body, int timeoutMs = 15000);
    void sendRaw(const QString &text);
    // Publishes a track of that source and returns its sid.
    QString publish(const QString &source);
    // Starts sending a tone and a colour and offers them as the two tracks.
    bool startMedia(int toneHz, quint32 rgb, const QString &micSid, const QString &camSid);
    // The picture sent, encoded in BT.601 as VP8 receivers read it (320 x 240 by default).
    void setVideoSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    // Rewrites the publisher's offer text before it is sent, as another
    // implementation would have written it.
    void setOfferShaper(std::function<QString(const QString &)> shaper)
    {
        m_shaper = std::move(shaper);
    }
    // The server's response to the last publisher offer.
    Json lastOfferResponse() const { return m_offerResponse; }
    QString lastOffer() const { return m_lastOffer; }
    QString audioMid() const { return m_audioMid; }

    // Decoded audio received so far (mono, 48 kHz).
    std::vector<float> lastSamples(std::size_t count) const;
    quint64 receivedSamples() const;
    std::optional<QColor> lastPixel() const;
    QList<Json> events(const QString &name) const;

    // The frequency with the most energy in the samples (Goertzel over 80..4000 Hz).
    static double strongestFrequency(const std::vector<float> &samples, int rate);

private:
    void onFrame(const QString &text);
    void onServerOffer(const Json &event);
    void sendCandidate(const QString &transport, unsigned mline, const QString &candidate);
    static void onCandidate(GstElement *webrtc, unsigned mline, char *candidate, void *self);
    static void onPad(GstElement *webrtc, GstPad *pad, void *self);
    GstElement *makeWebrtc(GstElement *pipeline, const char *name);

    DevServerFixture &m_fixture;
    QString m_identity;
    std::unique_ptr<QWebSocket> m_socket;
    QString m_lastOffer;
    Json m_offerResponse;
    int m_width = 320;
    int m_height = 240;
    std::function<QString(const QString &)> m_shaper;
    QString m_audioMid;
    qint64 m_nextId = 1;
    QHash<qint64, Json> m_responses;
    QList<Json> m_events;
    GstElement *m_sendPipeline = nullptr;
    GstElement *m_sendWebrtc = nullptr;
    GstElement *m_recvPipeline = nullptr;
    GstElement *m_recvWebrtc = nullptr;
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    quint64 m_sampleCount = 0;
    std::optional<QColor> m_pixel;
};

} // namespace zeldev
