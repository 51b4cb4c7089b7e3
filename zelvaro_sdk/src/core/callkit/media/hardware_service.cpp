/*
 * Holds the last device list read from the media stack and the devices chosen for new captures.
 * While there are subscribers, a change report starts refreshAfterChange(), which reads the list
 * again through enumerateDevices() and then emits devicesChanged().
 */
#include "core/callkit/media/hardware_service.h"

#include "core/app_binding.h"
#include "core/callkit/media/media_stack_channel.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <QPointer>

namespace zel {

HardwareService::HardwareService(QObject *parent)
    : QObject(parent)
    , m_changes(QString::fromLatin1(MediaStackChannel::kDeviceEvents))
{}

HardwareService::~HardwareService() = default;

HardwareService &HardwareService::instance()
{
    // Created on first use and never deleted, so it is not torn down among other statics at exit.
    static auto *service = new HardwareService;
    return *service;
}

QCoro::Task<QList<MediaDevice>> HardwareService::enumerateDevices()
{
    QPointer<HardwareService> self(this);
    QList<MediaDevice> devices = co_await MediaStackChannel::listDevices();
    // A read that throws never gets here, which is what keeps the previous list.
    if (self)
        m_devices = devices;
    co_return devices;
}

QList<MediaDevice> HardwareService::devicesOfKind(const QString &kind) const
{
    QList<MediaDevice> out;
    for (const MediaDevice &d : m_devices)
        if (d.kind == kind)
            out << d;
    return out;
}

void HardwareService::selectAudioInput(const MediaDevice &device)
{
    m_audioInput = device;
    Q_EMIT selectionChanged();
}

void HardwareService::selectAudioOutput(const MediaDevice &device)
{
    m_audioOutput = device;
    Q_EMIT selectionChanged();
}

void HardwareService::selectVideoInput(const MediaDevice &device)
{
    m_videoInput = device;
    Q_EMIT selectionChanged();
}

void HardwareService::subscribe()
{
    // A subscriber that came while no messenger was bound did not start the
    // listening; a later one does, as does one that comes after the engine
    // listened on went.
    ++m_subscribers;
    // A live stream is shared by all subscribers; a stale one counts as not listening.
    if (m_changes.isListening() && !m_changes.isStale())
        return;
    m_changes.listen({[this](const engine::Value &) {
                          detached(refreshAfterChange(), QStringLiteral("device list"));
                      },
                      [](const QString &code, const QString &message) {
                          slog().warning(QStringLiteral("device change events failed: ") + code +
                                         QStringLiteral(" ") + message);
                      },
                      {}});
}

void HardwareService::unsubscribe()
{
    // A call without a subscriber is ignored, so the count cannot go below 0. With two subscribers
    // the first call leaves 1 and the stream stays open.
    if (m_subscribers == 0 || --m_subscribers > 0)
        return;
    m_changes.end();
}

QCoro::Task<> HardwareService::refreshAfterChange()
{
    QPointer<HardwareService> self(this);
    try {
        co_await enumerateDevices();
    } catch (const std::exception &e) {
        slog().warning(QStringLiteral("device list unavailable: ") + QString::fromUtf8(e.what()));
    }
    // Emitted after a failed read too; devices() then still holds the previous list.
    if (self)
        Q_EMIT devicesChanged();
}

} // namespace zel
