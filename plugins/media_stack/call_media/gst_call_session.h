#pragma once

#include "call_media/call_session.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace zel::media {

// What a microphone's capture delivers, written on its streaming thread.
struct CaptureMeter
{
    std::atomic<bool> stalled{false}; // a test device that delivers nothing
    std::atomic<int64_t> lastBufferUs{0};
    std::atomic<double> level{0};
    bool active = true; // the state last reported (creating thread only)
};

// What a remote track's decoder delivers, written on its streaming thread.
struct ReceiveMeter
{
    mutable std::mutex lock;
    double energy = 0;
    double duration = 0;
    int width = 0;
    int height = 0;
    std::deque<int64_t> frameTimesUs; // the last second's decoded frames
};

// The component on the media framework: one pipeline holding the publisher
// and subscriber peer connections, the captures feeding the publisher, the
// decoders behind the subscriber and the output mixer. The framework emits on
// its own threads; every such callback only records data under the lock and
// posts the rest to the creating thread through m_context.
class GstCallSession : public CallSession
{
public:
    explicit GstCallSession(const SessionConfig &config);
    ~GstCallSession() override;

    // False when the pipeline could not be built (*error says why).
    bool start(QString *error);

    void setCallbacks(Callbacks callbacks) override;
    int addAudio(const AudioSendOptions &options, QString *error) override;
    int addVideo(const VideoSendOptions &options, QString *error) override;
    void removeTrack(int track) override;
    void setMuted(int track, bool muted) override;
    bool switchDevice(int track, const QString &deviceId) override;
    bool switchOutput(const QString &deviceId) override;
    QString outputDevice() const override;
    void deviceRemoved(const QString &deviceId) override;
    void setVideoLimits(int track, int maxBitrate, int width, int height) override;
    QString midOf(int track) const override;
    int captureCount() const override;
    void createOffer() override;
    bool setRemoteDescription(Transport transport, const QString &type,
                              const QString &sdp) override;
    bool addRemoteCandidate(Transport transport, const QString &candidate,
                            int sdpMLineIndex) override;
    QString signalingState(Transport transport) const override;
    QString connectionState(Transport transport) const override;
    void setRemoteEnabled(const QString &mid, bool enabled) override;
    QImage latestFrame(const QString &key) const override;
    OutputRecording recording(int milliseconds, const QString &output = {}) const override;
    SendStats sendStats(int track) const override;
    ReceiveStats receiveStats(const QString &mid) const override;
    void stallTestDevice(const QString &deviceId, bool stalled) override;

private:
    struct Track
    {
        bool audio = true;
        GstElement *bin = nullptr;
        GstElement *source = nullptr;
        GstElement *gate = nullptr; // volume (audio) or valve (video)
        GstElement *encoder = nullptr;
        GstElement *sizeCaps = nullptr;
        GstPad *webrtcPad = nullptr;
        QString deviceId;
        QString mid;
        VideoSendOptions video;
        std::shared_ptr<CaptureMeter> meter; // audio only
    };
    struct Remote
    {
        QString kind;
        GstElement *bin = nullptr;
        GstElement *valve = nullptr;
        QString codec;
        quint32 ssrc = 0; // 0: not known
        std::shared_ptr<ReceiveMeter> meter;
    };

    void post(std::function<void()> fn);
    GstElement *webrtc(Transport t) const { return t == Transport::Publisher ? m_pub : m_sub; }
    bool buildOutput(QString *error);
    // The last element of the output: a test output's recorder or a device.
    GstElement *makeOutputSink(const QString &deviceId, QString *opened);
    int attach(Track track, GstElement *bin, QString *error);
    // A sink of the frames shown: `ownThread` converts them on a thread of
    // their own (a branch beside another), else where `tail` produces them.
    GstElement *addFrameSink(GstElement *bin, GstElement *tail, const QString &key, bool ownThread);
    struct FrameConversion;
    // Converts a frame of a sink into the picture its video shows.
    void frameArrived(FrameConversion &conversion, GstSample *sample);
    void audioArrived(const QString &output, GstSample *sample);
    void remotePad(GstPad *pad);
    // Meters a microphone's capture: `in` is the first pad after the source
    // (where a stalled test device's samples stop), `out` the pad before the
    // mute gate (where the level is read).
    void meterCapture(Track &track, GstPad *in, GstPad *out);
    // Meters what a remote track's decoder delivers at `decoded`.
    static std::shared_ptr<ReceiveMeter> meterDecoded(GstPad *decoded, bool audio);
    // Reports captures that stopped or started delivering samples.
    void checkCaptures();
    // The transport statistics of a peer connection (null when none came).
    static GstStructure *transportStats(GstElement *webrtc);
    void describe(Transport t, GstWebRTCSessionDescription *desc);
    void readMids(const QString &sdp);

    static void onIceCandidate(GstElement *w, guint mline, gchar *candidate, gpointer self);
    static void onPadAdded(GstElement *w, GstPad *pad, gpointer self);
    static void onConnectionState(GObject *w, GParamSpec *, gpointer self);
    static GstBusSyncReply onBus(GstBus *bus, GstMessage *message, gpointer self);

    SessionConfig m_config;
    Callbacks m_callbacks;
    QObject *m_context = nullptr;
    GstElement *m_pipeline = nullptr;
    GstElement *m_pub = nullptr;
    GstElement *m_sub = nullptr;
    GstElement *m_mixer = nullptr;
    GstElement *m_echoProbe = nullptr; // the output chain's last element before the sink
    GstElement *m_sink = nullptr;
    QString m_output; // the output device playing (a test output's name)
    QString m_probeName;
    int m_nextTrack = 1;
    QObject *m_captureWatch = nullptr; // a timer while microphones capture
    QHash<int, Track> m_tracks;

    mutable QMutex m_lock; // guards what follows: written on the framework's threads
    QHash<QString, Remote> m_remotes;
    QHash<QString, QImage> m_frames;
    QSet<QString> m_stoppedRemotes; // "remote:<mid>" whose decoding is stopped
    QSet<QString> m_framePosted;
    struct Recorded
    {
        std::deque<int16_t> samples;
        int64_t newestAtUs = 0;
    };
    QHash<QString, Recorded> m_recorded; // test output → what it played
    QSet<QString> m_goneOutputs;         // test outputs unplugged
    QHash<int, QString> m_mids;          // track → mid, read after each local description
};

} // namespace zel::media
