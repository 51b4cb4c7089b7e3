/*
 * Keeps the device list, chosen id and busy state of each kind and passes switches on to the
 * source. refresh() lists the kinds and, on a hot-plug, hands a kind whose device disappeared to
 * fallback(), while select() handles a user's choice; both paths switch through apply(), which
 * marks the kind busy, calls the source and records the outcome. Views read the state again on
 * changed(). The controller can be destroyed while a coroutine waits, so members are used after a
 * wait only once a QPointer test has passed.
 */
#include "screens/meeting/devices/call_devices_controller.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "screens/meeting/devices/livekit_call_device_source.h"
#include "utils/detached.h"

namespace zel {

void recordCallDeviceError(const std::exception_ptr &error, const ZelEventParameters &context)
{
    ZelAnalytics::instance().recordError(error, context);
}

// An empty reportError is replaced by recordCallDeviceError, so report() can call it untested. A
// null source is accepted: refresh() then returns at once and a switch fails with
// "call_device_not_applied".
CallDevicesController::CallDevicesController(LostCallback onLost, LiveKitCallDeviceSource *source,
                                             CallDeviceSurface surface, ErrorReporter reportError,
                                             QObject *parent)
    : QObject(parent)
    , m_onLost(std::move(onLost))
    , m_source(source)
    , m_surface(surface)
    , m_reportError(reportError ? std::move(reportError) : ErrorReporter(recordCallDeviceError))
{
    if (source) {
        m_changes = connect(source, &LiveKitCallDeviceSource::changes, this,
                            [this] { detached(refresh(true), QStringLiteral("call devices")); });
    }
}

CallDevicesController::~CallDevicesController()
{
    dispose();
}

// The id "default" wins wherever it stands: usb1, default gives default, while usb1, usb2 gives
// usb1. An empty list gives nothing.
std::optional<CallDevice> CallDevicesController::defaultDevice(const QList<CallDevice> &devices)
{
    for (const CallDevice &d : devices)
        if (d.id == QLatin1String("default"))
            return d;
    if (devices.isEmpty())
        return std::nullopt;
    return devices.first();
}

void CallDevicesController::report(const std::exception_ptr &error,
                                   ZelEventParameters context) const
{
    m_reportError(error, context);
}

void CallDevicesController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<> CallDevicesController::refresh(bool fromHotPlug)
{
    QPointer<CallDevicesController> self(this);
    for (CallDeviceKind kind : kinds()) {
        if (!self || m_disposed || !m_source)
            co_return;
        QList<CallDevice> fresh;
        try {
            fresh = co_await m_source->devices(kind);
        } catch (...) {
            if (!self || m_disposed)
                co_return;
            report(std::current_exception(),
                   {{QStringLiteral("kind"), callDeviceKindName(kind)},
                    {QStringLiteral("surface"), callDeviceSurfaceName(m_surface)}});
            // A kind that could not be listed keeps its old list and choice, and the remaining
            // kinds are still tried.
            continue;
        }
        if (!self || m_disposed || !m_source)
            co_return;
        // The remembered choice comes first; the source is asked only when there is none.
        std::optional<QString> previous = m_chosen.value(kind);
        if (!previous)
            previous = m_source->selectedId(kind);
        // Dereferences previous, so both uses below test it first.
        const auto holds = [&previous](const QList<CallDevice> &list) {
            for (const CallDevice &d : list)
                if (d.id == *previous)
                    return true;
            return false;
        };
        const auto old = m_devices.constFind(kind);
        // A device counts as lost only if the old list had it and the new one does not: with usb1
        // in use, going from usb1, default to default alone is a loss. A first listing has no old
        // list and so never triggers the fallback.
        const bool wasPresent = previous && old != m_devices.constEnd() && holds(*old);
        // Stored before fallback() runs, which picks the replacement from this list.
        m_devices.insert(kind, fresh);
        const bool stillPresent = previous && holds(fresh);
        if (!fromHotPlug || !previous || !wasPresent || stillPresent) {
            // What the source says is in use overrides the remembered id, which is kept only if
            // the source names none.
            const std::optional<QString> inUse = m_source->selectedId(kind);
            m_chosen.insert(kind, inUse ? inUse : previous);
        } else {
            co_await fallback(kind);
            if (!self)
                co_return;
        }
    }
    if (self)
        notify();
}

QCoro::Task<> CallDevicesController::fallback(CallDeviceKind kind)
{
    QPointer<CallDevicesController> self(this);
    ZelAnalytics::instance().track(ZelEvents::callDeviceLost(callDeviceKindName(kind)));
    const std::optional<CallDevice> device = defaultDevice(m_devices.value(kind));
    // With an empty list this clears the choice, so the lost id is not looked for in the next
    // refresh.
    m_chosen.insert(kind, device ? std::optional<QString>(device->id) : std::nullopt);
    if (!device) {
        // Nothing to fall back to: the control goes off instead, and the call
        // stops naming the device that went.
        if (m_noneLeft)
            m_noneLeft(kind);
        if (!m_source)
            co_return;
        try {
            co_await m_source->forget(kind);
        } catch (...) {
            if (self)
                report(std::current_exception(),
                       {{QStringLiteral("kind"), callDeviceKindName(kind)},
                        {QStringLiteral("surface"), callDeviceSurfaceName(m_surface)}});
        }
        co_return;
    }
    QCoro::Task<bool> applying = apply(*device);
    co_await std::move(applying);
    if (!self)
        co_return;
    if (m_onLost)
        m_onLost(kind);
}

QCoro::Task<bool> CallDevicesController::select(CallDevice device)
{
    QPointer<CallDevicesController> self(this);
    // One switch per kind at a time; a second choice is turned down, not queued.
    if (busy(device.kind))
        co_return false;
    const std::optional<CallDevice> current = selected(device.kind);
    if (current && current->id == device.id)
        co_return true;
    const std::optional<QString> remembered = m_chosen.value(device.kind);
    // Set ahead of the switch so that the change apply() announces at its start already shows the
    // new device. The remembered id is put back if the switch fails.
    m_chosen.insert(device.kind, device.id);
    QCoro::Task<bool> applying = apply(device);
    const bool ok = co_await std::move(applying);
    if (!self)
        co_return ok;
    if (!ok)
        m_chosen.insert(device.kind, remembered);
    // apply() announces only the start of a switch, so this second signal is what lets views drop
    // the busy mark.
    notify();
    co_return ok;
}

QCoro::Task<bool> CallDevicesController::apply(CallDevice device)
{
    QPointer<CallDevicesController> self(this);
    const CallDeviceKind kind = device.kind;
    m_busy.insert(kind);
    notify();
    bool ok = false;
    // The error is carried out of the handler so that the busy mark is cleared first and reporting
    // happens only if the controller still exists.
    std::exception_ptr error;
    try {
        if (!m_source)
            throw CallDeviceStateError("call_device_not_applied");
        QCoro::Task<> selecting = m_source->select(device);
        co_await std::move(selecting);
        ok = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return ok;
    m_busy.remove(kind);
    const QString kindName = callDeviceKindName(kind);
    ZelAnalytics::instance().track(ZelEvents::callDeviceChanged(kindName, ok));
    if (ok) {
        const std::optional<QString> inUse = m_source ? m_source->selectedId(kind) : std::nullopt;
        // The source may settle on another id than the one asked for, and its answer wins; the
        // requested id is kept when it gives none.
        m_chosen.insert(kind, inUse ? inUse : std::optional<QString>(device.id));
    } else {
        report(error, {{QStringLiteral("kind"), kindName},
                       {QStringLiteral("surface"), callDeviceSurfaceName(m_surface)},
                       {QStringLiteral("platform"), m_source ? m_source->platform() : QString()}});
    }
    co_return ok;
}

// A chosen id missing from the list falls back to the first device: usb1 chosen with default, usb2
// listed gives default. Only an empty list gives nothing.
std::optional<CallDevice> CallDevicesController::selected(CallDeviceKind kind) const
{
    const QList<CallDevice> list = m_devices.value(kind);
    if (const std::optional<QString> id = m_chosen.value(kind)) {
        for (const CallDevice &d : list)
            if (d.id == *id)
                return d;
    }
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

QCoro::Task<> CallDevicesController::opened()
{
    ZelAnalytics::instance().track(
        ZelEvents::callDevicePickerOpened(callDeviceSurfaceName(m_surface)));
    // Not a hot-plug, so a device found missing on opening is not replaced through fallback().
    co_await refresh(false);
}

void CallDevicesController::dispose()
{
    // Can be called early by the owner and again by the destructor; the second call does nothing.
    if (m_disposed)
        return;
    // Silences notify() and makes a refresh still under way stop at its next test.
    m_disposed = true;
    disconnect(m_changes);
}

} // namespace zel
