/*
 * Holds one heat level for the whole process and gives each level a text name.
 */
#include "core/analytics/call/thermal_call_policy.h"

namespace zel {

QString thermalCallLevelName(ThermalCallLevel level)
{
    return level == ThermalCallLevel::minimal ? QStringLiteral("minimal")
                                              : QStringLiteral("normal");
}

void ThermalLevelHolder::setValue(ThermalCallLevel level)
{
    if (level == m_value)
        return;
    // Stored before the signal, so a listener that reads value() already sees the new level.
    m_value = level;
    Q_EMIT changed(level);
}

ThermalLevelHolder &ThermalCallPolicy::level()
{
    // Never deleted, so references to it stay valid through static destruction at exit.
    static auto *holder = new ThermalLevelHolder;
    return *holder;
}

} // namespace zel
