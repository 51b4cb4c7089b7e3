/*
 * Drives local devices by method calls on the media stack's channel: it lists them and starts
 * microphone, camera and screen captures. Each start call answers with a capture id, which the
 * returned track object keeps and sends with its later calls, such as stop. Calls go through
 * captureCall(), so a missing plug-in is reported with the same code as a capture that could not
 * open.
 */
#include "core/callkit/media/media_stack_channel.h"

#include "core/app_binding.h"
#include "core/callkit/media/media_channel_values.h"
#include "core/channel_call.h"

namespace zel {

namespace {

// A channel call whose failures come out as RoomError.
QCoro::Task<engine::Value> captureCall(QString method, engine::Value arguments)
{
    // Returns the inner task without being a coroutine itself. The arguments are moved into
    // by-value parameters, so they live in the inner coroutine and not in this finished call.
    return mediaChannelCall(std::move(method), std::move(arguments),
                            QStringLiteral("captureFailed"));
}

// A handle on a running microphone capture. stop() is what ends the capture, so call it before
// letting go of the track; this class declares no destructor that would.
class ChannelAudioTrack : public LocalAudioTrack
{
public:
    ChannelAudioTrack(qint64 captureId, QString deviceId, RoomOptions::AudioCapture options)
        : m_captureId(captureId)
        , m_deviceId(std::move(deviceId))
        , m_options(options)
    {}

    QString deviceId() const override { return m_deviceId; }
    RoomOptions::AudioCapture options() const override { return m_options; }

    QCoro::Task<AudioCaptureStats> stats() override
    {
        // Arguments are built before the await: GCC 12 mishandles braced
        // temporaries inside an awaited expression.
        engine::Value args = mediaMapOf({{"captureId", engine::Value(int64_t(m_captureId))}});
        const engine::Value r =
            co_await captureCall(QStringLiteral("microphone.stats"), std::move(args));
        AudioCaptureStats s;
        s.bytes = mediaIntOf(r, "bytes");
        // Held within 0 and 1: a reported 1.3 becomes 1.0, and a missing level reads as 0.
        s.level = qBound(0.0, mediaNumberOf(r, "level"), 1.0);
        // An answer without the key counts as inactive.
        s.active = r.find("active") && r.find("active")->toBool();
        co_return s;
    }

    QCoro::Task<> stop() override
    {
        // The flag is set before the await, so a second call returns at once even while the first
        // is still waiting for the plug-in. It stays set if the call fails, so stopping is tried
        // once.
        if (std::exchange(m_stopped, true))
            co_return;
        engine::Value args = mediaMapOf({{"captureId", engine::Value(int64_t(m_captureId))}});
        co_await captureCall(QStringLiteral("microphone.stop"), std::move(args));
    }

private:
    qint64 m_captureId;
    QString m_deviceId;
    RoomOptions::AudioCapture m_options;
    bool m_stopped = false;
};

// Serves both camera and screen captures, which differ here in their method names and in whether
// the device can be switched.
class ChannelVideoTrack : public LocalVideoTrack
{
public:
    // prefix: the plug-in's method family, "camera" or "screen".
    ChannelVideoTrack(QString prefix, qint64 captureId, qint64 textureId, QString deviceId,
                      RoomOptions::VideoCapture options)
        : m_prefix(std::move(prefix))
        , m_captureId(captureId)
        , m_textureId(textureId)
        , m_deviceId(std::move(deviceId))
        , m_options(options)
    {}

    QString deviceId() const override { return m_deviceId; }
    RoomOptions::VideoCapture options() const override { return m_options; }
    // Becomes 0 as soon as stop() has begun, before the plug-in answers, so nobody picks up the
    // texture of a capture that is ending.
    qint64 textureId() const override { return m_stopped ? 0 : m_textureId; }

    // The capture and texture ids stay the same over a switch. The track must be kept alive until
    // the task is done, because m_deviceId is written after the await.
    QCoro::Task<> switchCamera(QString deviceId) override
    {
        // Refused before any channel call, so a screen capture goes on undisturbed.
        if (m_prefix != QLatin1String("camera"))
            throw RoomError(RoomErrorKind::Other,
                            QStringLiteral("A shared screen has no camera to switch"),
                            QStringLiteral("captureFailed"));
        engine::Value args = mediaMapOf({{"captureId", engine::Value(int64_t(m_captureId))},
                                         {"deviceId", engine::Value(deviceId)}});
        const engine::Value r =
            co_await captureCall(QStringLiteral("camera.switch"), std::move(args));
        // The plug-in may name the device it really opened; without that the requested one is
        // recorded. A failed call throws above and leaves the old identifier.
        const engine::Value *id = r.find("deviceId");
        m_deviceId = id ? id->toQString() : deviceId;
    }

    QCoro::Task<> stop() override
    {
        if (std::exchange(m_stopped, true))
            co_return;
        engine::Value args = mediaMapOf({{"captureId", engine::Value(int64_t(m_captureId))}});
        // The prefix selects the method: "camera" calls "camera.stop" and "screen" calls
        // "screen.stop".
        co_await captureCall(m_prefix + QStringLiteral(".stop"), std::move(args));
    }

private:
    QString m_prefix;
    qint64 m_captureId;
    qint64 m_textureId;
    QString m_deviceId;
    RoomOptions::VideoCapture m_options;
    bool m_stopped = false;
};

} // namespace

// An answer that is not a list gives an empty result, not an error. Entries without a kind are
// left out, since devices are looked up by kind.
QCoro::Task<QList<MediaDevice>> MediaStackChannel::listDevices()
{
    const engine::Value answer =
        co_await captureCall(QStringLiteral("devices.list"), engine::Value());
    QList<MediaDevice> out;
    if (const auto *list = answer.get<engine::ValueList>()) {
        for (const auto &v : *list) {
            MediaDevice d = MediaDevice::fromValue(v);
            // A device without an identifier stays in the list: its place
            // numbers the unnamed devices after it.
            if (!d.kind.isEmpty())
                out << d;
        }
    }
    co_return out;
}

QCoro::Task<std::shared_ptr<LocalAudioTrack>>
MediaStackChannel::openMicrophone(QString deviceId, RoomOptions::AudioCapture options)
{
    engine::Value args =
        mediaMapOf({{"deviceId", engine::Value(deviceId)},
                    {"noiseSuppression", engine::Value(options.noiseSuppression)},
                    {"echoCancellation", engine::Value(options.echoCancellation)},
                    {"autoGainControl", engine::Value(options.autoGainControl)},
                    {"highPassFilter", engine::Value(options.highPassFilter)},
                    {"typingNoiseDetection", engine::Value(options.typingNoiseDetection)}});
    const engine::Value r =
        co_await captureCall(QStringLiteral("microphone.start"), std::move(args));
    // The answered identifier wins over the requested one, so deviceId() tells which device was
    // opened if the plug-in says so.
    const engine::Value *id = r.find("deviceId");
    // The options kept are the requested ones; the answer is not read for what the plug-in
    // applied.
    co_return std::make_shared<ChannelAudioTrack>(mediaIntOf(r, "captureId"),
                                                  id ? id->toQString() : deviceId, options);
}

QCoro::Task<std::shared_ptr<LocalVideoTrack>>
MediaStackChannel::openCamera(QString deviceId, RoomOptions::VideoCapture options)
{
    // Size and frame rate are sent as requested, and the track's options() repeats them whatever
    // the camera delivers.
    engine::Value args = mediaMapOf({{"deviceId", engine::Value(deviceId)},
                                     {"width", engine::Value(options.width)},
                                     {"height", engine::Value(options.height)},
                                     {"fps", engine::Value(options.fps)},
                                     {"frontCamera", engine::Value(options.frontCamera)}});
    const engine::Value r = co_await captureCall(QStringLiteral("camera.start"), std::move(args));
    const engine::Value *id = r.find("deviceId");
    co_return std::make_shared<ChannelVideoTrack>(
        QStringLiteral("camera"), mediaIntOf(r, "captureId"), mediaIntOf(r, "textureId"),
        id ? id->toQString() : deviceId, options);
}

QCoro::Task<std::shared_ptr<LocalVideoTrack>>
MediaStackChannel::openScreen(QString sourceId, RoomOptions::VideoCapture options)
{
    // The identifier goes under "sourceId" here, not "deviceId", and no camera side is sent.
    engine::Value args = mediaMapOf({{"sourceId", engine::Value(sourceId)},
                                     {"width", engine::Value(options.width)},
                                     {"height", engine::Value(options.height)},
                                     {"fps", engine::Value(options.fps)}});
    const engine::Value r = co_await captureCall(QStringLiteral("screen.start"), std::move(args));
    // The answer's device is not read: deviceId() of a screen track is the source that was asked
    // for.
    co_return std::make_shared<ChannelVideoTrack>(QStringLiteral("screen"),
                                                  mediaIntOf(r, "captureId"),
                                                  mediaIntOf(r, "textureId"), sourceId, options);
}

} // namespace zel
