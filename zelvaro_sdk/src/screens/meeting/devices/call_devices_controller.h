#pragma once

#include "core/analytics/zel_event.h"
#include "screens/meeting/devices/call_device.h"
#include "screens/meeting/devices/livekit_call_device_source.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <exception>
#include <functional>
#include <optional>

namespace zel {

// Hands a device error to the analytics error hook (which records nothing in
// this client).
void recordCallDeviceError(const std::exception_ptr &error, const ZelEventParameters &context);

// The devices of each kind and the one chosen, for a call or the pre-join
// preview: switches on request, follows hot-plugging (a device in use that
// goes is replaced by the default one and the creator is told) and reports
// every switch. Observers rebuild on changed().
class CallDevicesController : public QObject
{
    Q_OBJECT
public:
    using LostCallback = std::function<void(CallDeviceKind kind)>;
    using NoneLeftCallback = std::function<void(CallDeviceKind kind)>;
    using ErrorReporter =
        std::function<void(const std::exception_ptr &error, const ZelEventParameters &context)>;

    // The source is not owned and outlives the controller. Listens to the
    // source's changes at once.
    CallDevicesController(LostCallback onLost, LiveKitCallDeviceSource *source,
                          CallDeviceSurface surface, ErrorReporter reportError = {},
                          QObject *parent = nullptr);
    ~CallDevicesController() override;

    static const QList<CallDeviceKind> &kinds() { return callDeviceKinds(); }

    // Told instead of the lost-device callback when the device in use went
    // and no device of its kind is left, so the creator turns that control
    // off rather than announcing a default that is not there.
    void setNoneLeft(NoneLeftCallback noneLeft) { m_noneLeft = std::move(noneLeft); }

    // Lists every kind again; a hot-plug refresh falls back to the default
    // device when the one in use went away.
    QCoro::Task<> refresh(bool fromHotPlug = false);
    // True when the device is (now) in use.
    QCoro::Task<bool> select(CallDevice device);
    // The chosen device, else the kind's first, else none.
    std::optional<CallDevice> selected(CallDeviceKind kind) const;
    bool busy(CallDeviceKind kind) const { return m_busy.contains(kind); }
    // The picker opened: reported, then a refresh.
    QCoro::Task<> opened();
    void dispose();

    QList<CallDevice> devices(CallDeviceKind kind) const { return m_devices.value(kind); }
    // Whether a refresh has listed the devices of a kind yet (none may exist).
    bool listed(CallDeviceKind kind) const { return m_devices.contains(kind); }
    std::optional<QString> chosenId(CallDeviceKind kind) const { return m_chosen.value(kind); }
    CallDeviceSurface surface() const { return m_surface; }
    LiveKitCallDeviceSource *source() const { return m_source; }
    bool isDisposed() const { return m_disposed; }

    // The device "default", else the first, else none.
    static std::optional<CallDevice> defaultDevice(const QList<CallDevice> &devices);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> apply(CallDevice device);
    QCoro::Task<> fallback(CallDeviceKind kind);
    void notify();
    void report(const std::exception_ptr &error, ZelEventParameters context) const;

    LostCallback m_onLost;
    NoneLeftCallback m_noneLeft;
    QPointer<LiveKitCallDeviceSource> m_source;
    CallDeviceSurface m_surface;
    ErrorReporter m_reportError;
    QHash<CallDeviceKind, QList<CallDevice>> m_devices;
    QHash<CallDeviceKind, std::optional<QString>> m_chosen;
    QSet<CallDeviceKind> m_busy;
    QMetaObject::Connection m_changes;
    bool m_disposed = false;
};

} // namespace zel
