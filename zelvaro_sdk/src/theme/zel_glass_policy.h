#pragma once

#include "zel_media_query.h"

#include <QObject>

#include <optional>

class QWidget;

namespace zel {

enum class ZelGlassMode { automatic, on, off };

// Process-wide decision whether frosted-glass surfaces really blur. The three
// values are settings hooks: nothing changes them after start, so they stay
// automatic, false and false unless a test or a later setting does.
class ZelGlassPolicy : public QObject
{
    Q_OBJECT
public:
    static ZelGlassPolicy &instance();

    ZelGlassMode mode() const { return m_mode; }
    bool lowEndDevice() const { return m_lowEndDevice; }
    bool thermalSaver() const { return m_thermalSaver; }
    void setMode(ZelGlassMode mode);
    void setLowEndDevice(bool on);
    void setThermalSaver(bool on);

    // The decision table: off/on win; in automatic mode a low-end device or the
    // thermal saver turn blur off; without media data glass blurs; otherwise it
    // blurs unless the platform asks for no animations or for high contrast.
    static bool decide(ZelGlassMode mode, bool lowEndDevice, bool thermalSaver,
                       const std::optional<ZelMediaData> &media);
    bool blurOf(const QWidget *widget) const;
    // The name of the resulting mode for the performance report: "on" or "off".
    QString effectiveModeName(const QWidget *widget) const;
    // The glass as the frame report names it, from the settings alone:
    // "solid", "blur" or "thermal".
    QString reportedMode() const;

Q_SIGNALS:
    void modeChanged(zel::ZelGlassMode mode);
    void lowEndDeviceChanged(bool on);
    void thermalSaverChanged(bool on);
    // Fires whenever any of the three values changes, and when the platform's
    // accessibility requests change (they feed the decision too).
    void changes();

private:
    ZelGlassPolicy();
    ZelGlassMode m_mode = ZelGlassMode::automatic;
    bool m_lowEndDevice = false;
    bool m_thermalSaver = false;
};

} // namespace zel
