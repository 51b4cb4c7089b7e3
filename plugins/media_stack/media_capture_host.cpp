#include "media_capture_host.h"

#include "engine_args.h"
#include "screen_capture.h"
#include "test_device_set.h"

#include "engine/texture_registrar.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <cstring>

namespace zel_plugins {

using engine_args::intOf;
using engine_args::mapOf;
using engine_args::stringOf;

namespace {

QString idOf(const QByteArray &id)
{
    return QString::fromUtf8(id);
}

engine::Value deviceValue(const QString &id, const QString &label, const char *kind)
{
    engine::ValueMap map;
    map.emplace_back(engine::Value("deviceId"), engine::Value(id));
    map.emplace_back(engine::Value("label"), engine::Value(label));
    map.emplace_back(engine::Value("kind"), engine::Value(kind));
    return engine::Value(std::move(map));
}

// The default first, the others in the platform's order.
template <class Device> QList<Device> defaultFirst(QList<Device> all, const Device &fallback)
{
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i) == fallback) {
            all.move(i, 0);
            break;
        }
    }
    return all;
}

QAudioDevice findAudioInput(const QString &id)
{
    if (id.isEmpty())
        return QMediaDevices::defaultAudioInput();
    for (const QAudioDevice &d : QMediaDevices::audioInputs())
        if (idOf(d.id()) == id)
            return d;
    return {};
}

QCameraDevice findCamera(const QString &id)
{
    if (id.isEmpty())
        return QMediaDevices::defaultVideoInput();
    for (const QCameraDevice &d : QMediaDevices::videoInputs())
        if (idOf(d.id()) == id)
            return d;
    return {};
}

qint64 captureIdOf(const engine::Value &args)
{
    return intOf(args, "captureId");
}

// The largest magnitude among samples of one type, scaled to 0..1.
template <class Sample>
double peakOfSamples(const QByteArray &data, double fullScale, double offset = 0)
{
    double peak = 0;
    for (qsizetype i = 0; i + qsizetype(sizeof(Sample)) <= data.size(); i += sizeof(Sample)) {
        Sample s;
        std::memcpy(&s, data.constData() + i, sizeof(Sample));
        const double v = std::abs(double(s) - offset) / fullScale;
        if (std::isfinite(v))
            peak = qMax(peak, v);
    }
    return peak;
}

} // namespace

double MediaCaptureHost::samplePeak(const QByteArray &data, QAudioFormat::SampleFormat format)
{
    double peak = 0;
    switch (format) {
    case QAudioFormat::Int16:
        peak = peakOfSamples<qint16>(data, 32768.0);
        break;
    case QAudioFormat::Int32:
        peak = peakOfSamples<qint32>(data, 2147483648.0);
        break;
    case QAudioFormat::Float:
        peak = peakOfSamples<float>(data, 1.0);
        break;
    case QAudioFormat::UInt8:
        peak = peakOfSamples<quint8>(data, 128.0, 128.0);
        break;
    default:
        break;
    }
    return qMin(peak, 1.0);
}

// One microphone capture: counts the bytes read and keeps the last peak.
class AudioCapture : public QObject
{
public:
    AudioCapture(const QAudioDevice &device, QObject *parent)
        : QObject(parent)
        , deviceId(idOf(device.id()))
        , format(device.preferredFormat())
        , source(new QAudioSource(device, format, this))
    {}

    bool start()
    {
        io = source->start();
        if (!io || source->error() != QAudio::NoError)
            return false;
        connect(io, &QIODevice::readyRead, this, [this] {
            const QByteArray data = io->readAll();
            bytes += data.size();
            level = MediaCaptureHost::samplePeak(data, format.sampleFormat());
        });
        return true;
    }
    bool active() const
    {
        return source->error() == QAudio::NoError && source->state() != QAudio::StoppedState;
    }

    QString deviceId;
    QAudioFormat format;
    QAudioSource *source;
    QIODevice *io = nullptr;
    qint64 bytes = 0;
    double level = 0;
};

// One camera capture: the latest frame, published as a texture.
class CameraCapture : public QObject
{
public:
    CameraCapture(engine::TextureRegistrar *textures, QObject *parent)
        : QObject(parent)
        , textures(textures)
    {
        session.setVideoSink(&sink);
        connect(&sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            latest = frame.toImage();
            if (this->textures && textureId)
                this->textures->markFrameAvailable(textureId);
        });
        if (textures)
            textureId = textures->registerTexture([this] { return latest; });
    }
    ~CameraCapture() override
    {
        session.setCamera(nullptr);
        session.setVideoSink(nullptr);
        camera.reset();
        if (textures && textureId)
            textures->unregisterTexture(textureId);
    }

    // False when the camera reports an error at once.
    bool open(const QCameraDevice &device)
    {
        auto next = std::make_unique<QCamera>(device);
        if (next->error() != QCamera::NoError)
            return false;
        session.setCamera(next.get());
        next->start();
        if (next->error() != QCamera::NoError) {
            session.setCamera(camera.get());
            return false;
        }
        camera = std::move(next);
        deviceId = idOf(device.id());
        return true;
    }

    engine::TextureRegistrar *textures;
    QMediaCaptureSession session;
    QVideoSink sink;
    std::unique_ptr<QCamera> camera;
    QImage latest;
    int64_t textureId = 0;
    QString deviceId;
};

MediaCaptureHost::MediaCaptureHost(engine::BinaryMessenger *messenger,
                                   engine::TextureRegistrar *textures)
    : MediaCaptureHost(SinkOf(), textures)
{
    m_sinkOf = [this] { return m_ownSink.get(); };
    engine::EventChannel(messenger, QString::fromLatin1(kDeviceEvents))
        .setStreamHandler(
            {[this](const engine::Value &,
                    std::unique_ptr<engine::EventSink> sink) -> std::optional<engine::StreamError> {
                 m_ownSink = std::move(sink);
                 watchDevices();
                 return std::nullopt;
             },
             [this](const engine::Value &) -> std::optional<engine::StreamError> {
                 m_ownSink.reset();
                 return std::nullopt;
             }});
}

MediaCaptureHost::MediaCaptureHost(SinkOf events, engine::TextureRegistrar *textures)
    : m_textures(textures)
    , m_sinkOf(std::move(events))
{}

MediaCaptureHost::~MediaCaptureHost()
{
    qDeleteAll(m_audio);
    qDeleteAll(m_cameras);
    qDeleteAll(m_screens);
}

void MediaCaptureHost::watchDevices()
{
    // The audio and camera back ends start with the first instance, so the
    // program starts them only once something asks for devices; the change
    // signals come only from an instance.
    if (m_devices)
        return;
    m_devices = std::make_unique<QMediaDevices>();
    connect(m_devices.get(), &QMediaDevices::audioInputsChanged, this,
            &MediaCaptureHost::reportChange);
    connect(m_devices.get(), &QMediaDevices::audioOutputsChanged, this,
            &MediaCaptureHost::reportChange);
    connect(m_devices.get(), &QMediaDevices::videoInputsChanged, this,
            &MediaCaptureHost::reportChange);
    if (TestDeviceSet::enabled())
        connect(&TestDeviceSet::instance(), &TestDeviceSet::changed, this,
                &MediaCaptureHost::reportChange);
}

engine::Value MediaCaptureHost::listDevices()
{
    if (TestDeviceSet::enabled())
        return TestDeviceSet::instance().list();
    engine::ValueList list;
    for (const QAudioDevice &d :
         defaultFirst(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput()))
        list.push_back(deviceValue(idOf(d.id()), d.description(), "audioinput"));
    for (const QCameraDevice &d :
         defaultFirst(QMediaDevices::videoInputs(), QMediaDevices::defaultVideoInput()))
        list.push_back(deviceValue(idOf(d.id()), d.description(), "videoinput"));
    for (const QAudioDevice &d :
         defaultFirst(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput()))
        list.push_back(deviceValue(idOf(d.id()), d.description(), "audiooutput"));
    return engine::Value(std::move(list));
}

bool MediaCaptureHost::handle(const engine::MethodCall &call,
                              std::unique_ptr<engine::MethodResult> &result)
{
    const QString &m = call.method;
    const engine::Value &args = call.arguments;
    if (!m.startsWith(QLatin1String("devices.")) && !m.startsWith(QLatin1String("microphone.")) &&
        !m.startsWith(QLatin1String("camera.")) && !m.startsWith(QLatin1String("screen.")))
        return false;
    watchDevices();
    if (m == QLatin1String("devices.list")) {
        result->success(listDevices());
    } else if (TestDeviceSet::enabled() && (m == QLatin1String("devices.testUnplug") ||
                                            m == QLatin1String("devices.testPlug"))) {
        // Test controls of the test device set; absent otherwise.
        const QString id = stringOf(args, "deviceId");
        TestDeviceSet &set = TestDeviceSet::instance();
        result->success(engine::Value(m == QLatin1String("devices.testUnplug") ? set.unplug(id)
                                                                               : set.plug(id)));
    } else if (TestDeviceSet::enabled() && m == QLatin1String("devices.testStall")) {
        const engine::Value *stalled = args.find("stalled");
        const bool on = !stalled || !stalled->get<bool>() || *stalled->get<bool>();
        result->success(
            engine::Value(TestDeviceSet::instance().stall(stringOf(args, "deviceId"), on)));
    } else if (m == QLatin1String("microphone.start")) {
        startMicrophone(args, *result);
    } else if (m == QLatin1String("microphone.stats")) {
        AudioCapture *c = m_audio.value(captureIdOf(args));
        if (!c) {
            result->error(QStringLiteral("noCapture"),
                          QStringLiteral("The microphone has stopped"));
            return true;
        }
        result->success(mapOf({{"bytes", engine::Value(int64_t(c->bytes))},
                               {"level", engine::Value(c->level)},
                               {"active", engine::Value(c->active())}}));
    } else if (m == QLatin1String("microphone.stop")) {
        delete m_audio.take(captureIdOf(args));
        result->success();
    } else if (m == QLatin1String("camera.start")) {
        startCamera(args, *result);
    } else if (m == QLatin1String("camera.switch")) {
        switchCamera(args, *result);
    } else if (m == QLatin1String("camera.stop")) {
        delete m_cameras.take(captureIdOf(args));
        result->success();
    } else if (m == QLatin1String("screen.start")) {
        startScreen(args, *result);
    } else if (m == QLatin1String("screen.stop")) {
        delete m_screens.take(captureIdOf(args));
        result->success();
    } else {
        return false;
    }
    return true;
}

void MediaCaptureHost::startMicrophone(const engine::Value &args, engine::MethodResult &result)
{
    const QAudioDevice device = findAudioInput(stringOf(args, "deviceId"));
    if (device.isNull()) {
        result.error(QStringLiteral("noDevice"), QStringLiteral("No audio device detected"));
        return;
    }
    auto *capture = new AudioCapture(device, this);
    if (!capture->start()) {
        delete capture;
        result.error(QStringLiteral("captureFailed"),
                     QStringLiteral("The microphone could not be opened"));
        return;
    }
    const qint64 id = m_nextId++;
    m_audio.insert(id, capture);
    result.success(mapOf({{"captureId", engine::Value(int64_t(id))},
                          {"deviceId", engine::Value(capture->deviceId)}}));
}

void MediaCaptureHost::startCamera(const engine::Value &args, engine::MethodResult &result)
{
    const QCameraDevice device = findCamera(stringOf(args, "deviceId"));
    if (device.isNull()) {
        result.error(QStringLiteral("noDevice"), QStringLiteral("No camera detected"));
        return;
    }
    auto *capture = new CameraCapture(m_textures, this);
    if (!capture->open(device)) {
        delete capture;
        result.error(QStringLiteral("captureFailed"),
                     QStringLiteral("The camera could not be opened"));
        return;
    }
    const qint64 id = m_nextId++;
    m_cameras.insert(id, capture);
    result.success(mapOf({{"captureId", engine::Value(int64_t(id))},
                          {"textureId", engine::Value(int64_t(capture->textureId))},
                          {"deviceId", engine::Value(capture->deviceId)}}));
}

void MediaCaptureHost::switchCamera(const engine::Value &args, engine::MethodResult &result)
{
    CameraCapture *capture = m_cameras.value(captureIdOf(args));
    if (!capture) {
        result.error(QStringLiteral("noCapture"), QStringLiteral("The camera has stopped"));
        return;
    }
    const QCameraDevice device = findCamera(stringOf(args, "deviceId"));
    if (device.isNull()) {
        result.error(QStringLiteral("noDevice"), QStringLiteral("The camera is not connected"));
        return;
    }
    if (!capture->open(device)) {
        result.error(QStringLiteral("captureFailed"),
                     QStringLiteral("The camera could not be opened"));
        return;
    }
    result.success(mapOf({{"deviceId", engine::Value(capture->deviceId)}}));
}

void MediaCaptureHost::startScreen(const engine::Value &args, engine::MethodResult &result)
{
    const QString source = stringOf(args, "sourceId");
    auto *capture = new ScreenCapture(m_textures, this);
    const QSize size(int(intOf(args, "width")), int(intOf(args, "height")));
    if (!capture->open(source, size, int(intOf(args, "fps")))) {
        delete capture;
        result.error(QStringLiteral("noSource"),
                     QStringLiteral("The screen or window to share is no longer there"));
        return;
    }
    const qint64 id = m_nextId++;
    m_screens.insert(id, capture);
    result.success(mapOf({{"captureId", engine::Value(int64_t(id))},
                          {"textureId", engine::Value(int64_t(capture->textureId()))},
                          {"sourceId", engine::Value(capture->sourceId())}}));
}

void MediaCaptureHost::reportChange()
{
    engine::EventSink *sink = m_sinkOf ? m_sinkOf() : nullptr;
    if (sink && sink->isActive())
        sink->success(mapOf({{"event", engine::Value("devicesChanged")}}));
}

} // namespace zel_plugins
