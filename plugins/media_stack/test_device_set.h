#pragma once

#include "engine/value.h"

#include <QObject>
#include <QSet>
#include <QString>

namespace zel_plugins {

// The call media component's test devices as the device list shows them
// (call_media/test_devices.h), selected by the environment variable
// ZEL_MEDIA_TEST_DEVICES (non-empty) in tests and never offered to users.
// A test can take a device away and bring it back, as a headset is
// unplugged and plugged in: the list changes, and a capture or output on a
// device taken away falls silent until it is moved to another one.
class TestDeviceSet : public QObject
{
    Q_OBJECT
public:
    static TestDeviceSet &instance();
    // Whether the test devices stand in for the machine's.
    static bool enabled();

    // The listed devices still there, as "devices.list" answers them.
    engine::Value list() const;
    // False for a device taken away (any other test identifier opens).
    bool present(const QString &deviceId) const;
    // The system default of a kind ("audioinput", "videoinput"): the first
    // listed device still there; empty when every one was taken away.
    QString defaultDevice(const char *kind) const;
    // False when nothing changed.
    bool unplug(const QString &deviceId);
    bool plug(const QString &deviceId);
    // A capture on the device stops delivering samples (or delivers them
    // again) while the device stays listed, as a microphone whose driver
    // hangs; false when nothing changed.
    bool stall(const QString &deviceId, bool stalled);

Q_SIGNALS:
    void removed(const QString &deviceId);
    void stalledChanged(const QString &deviceId, bool stalled);
    void changed();

private:
    QSet<QString> m_gone;
    QSet<QString> m_stalled;
};

} // namespace zel_plugins
