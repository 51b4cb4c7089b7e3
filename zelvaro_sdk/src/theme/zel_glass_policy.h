#pragma once

#include <QObject>

namespace zel {

enum class ZelGlassMode { automatic, on, off };

// Whether glass surfaces blur: the mode and the two device hints. Nothing in
// the client changes them after start; they are settings hooks.
class ZelGlassPolicy : public QObject
{
    Q_OBJECT
public:
    static ZelGlassPolicy &instance();

    ZelGlassMode mode() const { return m_mode; }
    bool lowEndDevice() const { return m_lowEndDevice; }
    bool thermalSaver() const { return m_thermalSaver; }

    void setMode(ZelGlassMode mode);
    void setLowEndDevice(bool lowEnd);
    void setThermalSaver(bool saver);

Q_SIGNALS:
    // Fires when any of the three values changes.
    void changes();

private:
    ZelGlassPolicy() = default;
    ZelGlassMode m_mode = ZelGlassMode::automatic;
    bool m_lowEndDevice = false;
    bool m_thermalSaver = false;
};

} // namespace zel
