#include "theme/zel_glass_policy.h"

namespace zel {

ZelGlassPolicy &ZelGlassPolicy::instance()
{
    static auto *policy = new ZelGlassPolicy;
    return *policy;
}

void ZelGlassPolicy::setMode(ZelGlassMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT changes();
}

void ZelGlassPolicy::setLowEndDevice(bool lowEnd)
{
    if (lowEnd == m_lowEndDevice)
        return;
    m_lowEndDevice = lowEnd;
    Q_EMIT changes();
}

void ZelGlassPolicy::setThermalSaver(bool saver)
{
    if (saver == m_thermalSaver)
        return;
    m_thermalSaver = saver;
    Q_EMIT changes();
}

} // namespace zel
