/*
 * Tracks which test devices are taken away or stalled, and answers the device list from a fixed
 * table minus those taken away. Taking a device away or bringing it back emits changed, since the
 * list differs; stalling leaves the list alone and has a signal of its own.
 */
#include "test_device_set.h"

#include "call_media/test_devices.h"

namespace zel_plugins {

TestDeviceSet &TestDeviceSet::instance()
{
    // Created on first use and never deleted, so it stays usable during static destruction at
    // exit.
    static auto *set = new TestDeviceSet;
    return *set;
}

bool TestDeviceSet::enabled()
{
    // Unset and empty both mean off; any other value, even "0", turns the test devices on.
    return !qEnvironmentVariableIsEmpty("ZEL_MEDIA_TEST_DEVICES");
}

engine::Value TestDeviceSet::list() const
{
    engine::ValueList list;
    for (const zel::media::TestDevice &d : zel::media::kTestDevices) {
        const QString id = QString::fromLatin1(d.id);
        if (m_gone.contains(id))
            continue;
        engine::ValueMap map;
        map.emplace_back(engine::Value("deviceId"), engine::Value(id));
        map.emplace_back(engine::Value("label"), engine::Value(QString::fromLatin1(d.label)));
        map.emplace_back(engine::Value("kind"), engine::Value(d.kind));
        list.push_back(engine::Value(std::move(map)));
    }
    return engine::Value(std::move(list));
}

bool TestDeviceSet::present(const QString &deviceId) const
{
    return !m_gone.contains(deviceId);
}

QString TestDeviceSet::defaultDevice(const char *kind) const
{
    for (const zel::media::TestDevice &d : zel::media::kTestDevices) {
        const QString id = QString::fromLatin1(d.id);
        if (qstrcmp(d.kind, kind) == 0 && !m_gone.contains(id))
            return id;
    }
    return {};
}

bool TestDeviceSet::unplug(const QString &deviceId)
{
    if (deviceId.isEmpty() || m_gone.contains(deviceId))
        return false;
    // The set changes before the signals go out, so a directly connected slot that calls list() or
    // defaultDevice() already finds the device missing.
    m_gone.insert(deviceId);
    Q_EMIT removed(deviceId);
    Q_EMIT changed();
    return true;
}

bool TestDeviceSet::plug(const QString &deviceId)
{
    if (!m_gone.remove(deviceId))
        return false;
    Q_EMIT changed();
    return true;
}

bool TestDeviceSet::stall(const QString &deviceId, bool stalled)
{
    // Equality means the device is already in the asked state: a second stall(id, true) emits
    // nothing.
    if (deviceId.isEmpty() || m_stalled.contains(deviceId) == stalled)
        return false;
    if (stalled)
        m_stalled.insert(deviceId);
    else
        m_stalled.remove(deviceId);
    Q_EMIT stalledChanged(deviceId, stalled);
    return true;
}

} // namespace zel_plugins
