#pragma once

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/texture_registrar.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zeltest {

// A media stack of made-up devices on the "zelvaro/media_stack" channel, for
// tests that put their own messenger in: a named microphone, camera and
// speaker (each kind's default first), plugging and unplugging, a generated
// picture per camera capture and a tone whose level the microphone reports.
class SyntheticMediaStack : public QObject
{
    Q_OBJECT
public:
    struct Device
    {
        QString id;
        QString label;
        QString kind;
    };

    // platformSide: the platform side of a channel bus. textures: where the
    // camera frames go (an engine's registrar); the stack's own when null.
    explicit SyntheticMediaStack(engine::BinaryMessenger *platformSide,
                                 engine::TextureRegistrar *textures = nullptr);
    ~SyntheticMediaStack() override;

    // "mic-default" "Default microphone", "mic-usb" "USB microphone",
    // "cam-front" "Front camera", "speaker-default" "Speakers".
    static QList<Device> standardSet();

    QList<Device> devices() const { return m_devices; }
    void plug(const Device &device);
    // Whether plugging and unplugging are reported to the client (true at
    // start); off, the stack is a platform that never reports them.
    void setReportsChanges(bool reports) { m_reports = reports; }
    // Whether the client listens to the change reports (its request arrives on a later turn).
    bool changesListened() const { return m_sink && m_sink->isActive(); }
    void unplug(const QString &id);

    // Device opens are answered later, when released.
    void setHoldOpens(bool hold) { m_holdOpens = hold; }
    void releaseHeldOpens();

    engine::TextureRegistrar *textures() { return m_frames; }
    // Methods called so far, "method deviceId" for opens ("method sourceId" for
    // screens). Besides its devices it has one screen, "screen:0", which the
    // desktop capturer lists as "Screen 1".
    QStringList calls() const { return m_calls; }
    // Where the call media's methods ("call.*") go: a real media component on
    // its test devices, for tests whose call carries media. Unanswered without.
    using CallHandler =
        std::function<bool(const engine::MethodCall &, std::unique_ptr<engine::MethodResult> &)>;
    void setCallHandler(CallHandler handler) { m_callHandler = std::move(handler); }
    int runningCaptures() const { return int(m_mics.size() + m_cameras.size()); }
    // The level the next stats call reports; the byte count grows each call.
    void setToneLevel(double level) { m_tone = level; }

    static QImage pictureFor(const QString &deviceId, int frame);

private:
    CallHandler m_callHandler;
    void handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);
    void answer(const engine::MethodCall &call, engine::MethodResult &result);
    const Device *find(const QString &id, const QString &kind) const;
    const Device *defaultOf(const QString &kind) const;
    void reportChange();

    QList<Device> m_devices;
    bool m_reports = true;
    QStringList m_calls;
    bool m_holdOpens = false;
    std::vector<std::pair<engine::MethodCall, std::unique_ptr<engine::MethodResult>>> m_held;
    engine::TextureRegistrar m_textures;
    engine::TextureRegistrar *m_frames;
    std::unique_ptr<engine::EventSink> m_sink;
    qint64 m_nextId = 1;
    struct Mic
    {
        QString deviceId;
        qint64 bytes = 0;
    };
    struct Camera
    {
        QString deviceId;
        int64_t textureId = 0;
        int frame = 0;
    };
    QHash<qint64, Mic> m_mics;
    QHash<qint64, Camera> m_cameras;
    double m_tone = 0.5;
};

} // namespace zeltest
