#pragma once

// The call media component's interface. The component itself (capture,
// encoding, the two peer connections, decoding and playback) lives in a shared
// library of its own that links the media framework; the media-stack plug-in
// opens it on the first call or preview (CallMediaLoader), so nothing that
// starts with the client loads the framework. This header names no type of it.

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zel::media {

// The two peer connections of one participant: the publisher sends only, the
// subscriber receives only.
enum class Transport { Publisher, Subscriber };

inline const char *transportName(Transport t)
{
    return t == Transport::Publisher ? "publisher" : "subscriber";
}

// A STUN or TURN server the room names for its media: URLs as
// "stun:host:port", "turn:host:port?transport=udp" or "turns:host:port",
// with the TURN server's credentials.
struct IceServer
{
    std::vector<QString> urls;
    QString username;
    QString credential;
};

struct SessionConfig
{
    // The test device set instead of the machine's devices: microphones that
    // play tones, cameras that show colours, an output that records.
    bool testDevices = false;
    // The output device (empty: the system default). With test devices every
    // output records what it plays, each on its own ("record:<n>",
    // test_devices.h).
    QString outputDeviceId;
    // The servers ICE uses besides the host candidates of every interface.
    std::vector<IceServer> iceServers;
    // With test devices, shared screens and windows still come from the X
    // display (a test under a virtual X server that paints them).
    bool screensFromDisplay = false;
};

// A published microphone. With test devices the device identifier chooses
// the signal: "tone:<Hz>", "clicks:<per second>", "pulse:<Hz>" (a tone that
// switches on and off every 250 ms) or "silence"; empty means "tone:440".
// A signal sounds at half of full scale (a peak of about -6 dBFS) unless its
// identifier ends in "@<dBFS>", its peak in dB below full scale
// ("tone:440@-12").
struct AudioSendOptions
{
    QString deviceId;
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
    bool highPassFilter = true;
    bool dtx = true;
    bool fec = true;
    int maxBitrate = 32000; // bits per second
};

// A published camera or screen. With test devices the camera's identifier
// chooses the picture: "colour:#rrggbb" or "pattern:<name>" (the moving test
// pattern); empty means "colour:#ff0000". A test camera's identifier may end
// in ";keyframes=request": its encoder then makes key frames only at the
// start and when a receiver asks for one. A test screen is "colour:#rrggbb"
// too; otherwise a screen is "screen:<n>" or "window:<X id>".
struct VideoSendOptions
{
    enum class Kind { Camera, Screen };
    Kind kind = Kind::Camera;
    QString deviceId;
    int width = 640;
    int height = 360;
    int fps = 30;
    int maxBitrate = 800000; // bits per second
};

// What the output played recently (mono, 48 kHz).
struct OutputRecording
{
    std::vector<int16_t> samples;
    double level = 0; // root mean square of the last 20 ms, 0..1
    // When the newest sample was recorded, on the monotonic clock
    // (microseconds, as g_get_monotonic_time and std::chrono::steady_clock).
    int64_t newestAtUs = 0;
};

// What one published track has sent through the publisher, and what its
// capture delivers. The counters are the transport's own.
struct SendStats
{
    bool found = false; // false: no such track
    int64_t bytesSent = 0;
    int64_t packetsSent = 0;
    // A microphone: the level of the captured audio (root mean square of the
    // last buffer, 0..1, before any mute), and whether the capture still
    // delivers samples.
    double level = 0;
    bool active = true;
};

// What one remote track has received through the subscriber, measured on the
// transport and on what was decoded.
struct ReceiveStats
{
    bool found = false; // false: no stream on that section (yet)
    QString kind;       // "audio" or "video"
    QString codec;      // MIME type, "audio/opus"
    int64_t packetsReceived = 0;
    int64_t packetsLost = 0;
    int64_t bytesReceived = 0;
    double jitter = 0; // seconds
    // Audio: the sum of each decoded sample's squared level times its
    // duration, and the duration of every decoded sample, both in seconds.
    double totalAudioEnergy = 0;
    double totalSamplesDuration = 0;
    // Video: the decoded picture and frames decoded per second over the last second.
    int frameWidth = 0;
    int frameHeight = 0;
    double framesPerSecond = 0;
};

// One participant's media: its publisher and subscriber peers, its captures
// and its playback. Every callback runs on the thread that created the
// session (the Qt thread); the framework's own threads never reach the caller.
class CallSession
{
public:
    struct Callbacks
    {
        // An offer (publisher) or answer (subscriber) to send to the server.
        std::function<void(Transport, QString type, QString sdp)> localDescription;
        std::function<void(Transport, QString candidate, int sdpMLineIndex)> localCandidate;
        // "new", "connecting", "connected", "disconnected", "failed", "closed".
        std::function<void(Transport, QString state)> connectionState;
        // A new frame for a key: "local:<track>" (own capture) or "remote:<mid>".
        std::function<void(QString key)> frameAvailable;
        // A remote track began (media arrived) on the subscriber: kind
        // "audio" or "video".
        std::function<void(QString mid, QString kind)> remoteTrack;
        // A fault that ends a capture or the negotiation, readable.
        std::function<void(QString message)> error;
        // A microphone's capture stopped delivering samples, or started again.
        std::function<void(int track, bool active)> captureActive;
    };

    static constexpr int kSampleRate = 48000;

    virtual ~CallSession() = default;

    virtual void setCallbacks(Callbacks callbacks) = 0;

    // Starts a capture and adds it to the publisher (send-only); returns the
    // track's number, or 0 with *error set ("noDevice", "captureFailed").
    virtual int addAudio(const AudioSendOptions &options, QString *error) = 0;
    virtual int addVideo(const VideoSendOptions &options, QString *error) = 0;
    // Stops the capture and takes the track off the publisher.
    virtual void removeTrack(int track) = 0;
    // A muted microphone keeps capturing but sends silence; a muted video
    // track sends black.
    virtual void setMuted(int track, bool muted) = 0;
    // Moves a running capture to another device of its kind: the source is
    // replaced inside the running pipeline; the encoder and the sending track
    // stay, so nothing is negotiated again. False when the device cannot be
    // opened (the old one keeps running).
    virtual bool switchDevice(int track, const QString &deviceId) = 0;
    // Moves the playback to another output device while it plays. False
    // when the device cannot be opened (the old one keeps playing).
    virtual bool switchOutput(const QString &deviceId) = 0;
    // The output device playing (with test devices the recording one).
    virtual QString outputDevice() const = 0;
    // A test device went away: captures on it fall silent (or black) as an
    // unplugged device's would, and an output on it records nothing more.
    virtual void deviceRemoved(const QString &deviceId) = 0;
    // The encoder's ceiling and picture size for a video track (0 keeps).
    virtual void setVideoLimits(int track, int maxBitrate, int width, int height) = 0;
    // The transceiver's media identifier once an offer holds the track.
    virtual QString midOf(int track) const = 0;
    // The running captures and tracks.
    virtual int captureCount() const = 0;

    // Publisher: makes an offer of the current tracks (localDescription).
    virtual void createOffer() = 0;
    // "offer" on the subscriber (answered through localDescription), "answer"
    // on the publisher. False when the text is no session description.
    virtual bool setRemoteDescription(Transport transport, const QString &type,
                                      const QString &sdp) = 0;
    // False when the candidate does not parse or names no media section.
    virtual bool addRemoteCandidate(Transport transport, const QString &candidate,
                                    int sdpMLineIndex) = 0;
    // The negotiation's state word of one transport ("stable", "have-local-offer", ...).
    virtual QString signalingState(Transport transport) const = 0;
    virtual QString connectionState(Transport transport) const = 0;

    // Stops or resumes decoding of one remote track.
    virtual void setRemoteEnabled(const QString &mid, bool enabled) = 0;
    // The newest picture for a frame key; null before the first.
    virtual QImage latestFrame(const QString &key) const = 0;
    // The counters of a published track (found false for an unknown one).
    virtual SendStats sendStats(int track) const = 0;
    // The counters of the remote track received on the section `mid`.
    virtual ReceiveStats receiveStats(const QString &mid) const = 0;
    // A test device's capture stops delivering samples, as a driver that
    // hangs, or delivers them again; nothing without test devices.
    virtual void stallTestDevice(const QString &deviceId, bool stalled) = 0;

    // The last milliseconds a test output recorded (empty output: the one
    // playing); empty without test devices.
    virtual OutputRecording recording(int milliseconds, const QString &output = {}) const = 0;
};

// The library's one export: a new session, or null when the media framework
// cannot start (*error says why).
using CreateSessionFn = CallSession *(*)(const SessionConfig *config, QString *error);
inline constexpr const char *kCreateSessionSymbol = "zel_call_media_create_session";
// The library's file name without prefix and suffix.
inline constexpr const char *kLibraryName = "zel_call_media";

} // namespace zel::media
