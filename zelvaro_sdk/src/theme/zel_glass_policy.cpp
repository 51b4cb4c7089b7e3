/*
 * Holds the three glass settings and combines them with the platform's accessibility requests into
 * one answer, blur or solid. Setters store the value before they signal, and the three specific
 * signals and the platform's signal are all forwarded to one, so a view that listens to it can ask
 * again and get the new answer. The decision itself is a static function of its arguments.
 */
#include "zel_glass_policy.h"

namespace zel {

ZelGlassPolicy &ZelGlassPolicy::instance()
{
    // Created on first use and never deleted, so it outlives static destruction at exit.
    static ZelGlassPolicy *policy = new ZelGlassPolicy;
    return *policy;
}

ZelGlassPolicy::ZelGlassPolicy()
{
    connect(this, &ZelGlassPolicy::modeChanged, this, &ZelGlassPolicy::changes);
    connect(this, &ZelGlassPolicy::lowEndDeviceChanged, this, &ZelGlassPolicy::changes);
    connect(this, &ZelGlassPolicy::thermalSaverChanged, this, &ZelGlassPolicy::changes);
    // Forwarded in every mode, so listeners can be told of a change that leaves the answer as it
    // was.
    connect(&ZelPlatformSettings::instance(), &ZelPlatformSettings::changed, this,
            &ZelGlassPolicy::changes);
}

void ZelGlassPolicy::setMode(ZelGlassMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

void ZelGlassPolicy::setLowEndDevice(bool on)
{
    if (m_lowEndDevice == on)
        return;
    m_lowEndDevice = on;
    Q_EMIT lowEndDeviceChanged(on);
}

void ZelGlassPolicy::setThermalSaver(bool on)
{
    if (m_thermalSaver == on)
        return;
    m_thermalSaver = on;
    Q_EMIT thermalSaverChanged(on);
}

bool ZelGlassPolicy::decide(ZelGlassMode mode, bool lowEndDevice, bool thermalSaver,
                            const std::optional<ZelMediaData> &media)
{
    if (mode == ZelGlassMode::off)
        return false;
    if (mode == ZelGlassMode::on)
        return true;
    // Comes after the explicit modes: with mode on, a low-end device still blurs.
    if (lowEndDevice || thermalSaver)
        return false;
    if (!media)
        return true;
    return !media->disableAnimations && !media->highContrast;
}

bool ZelGlassPolicy::blurOf(const QWidget *widget) const
{
    return decide(m_mode, m_lowEndDevice, m_thermalSaver, ZelMediaQuery::of(widget));
}

QString ZelGlassPolicy::effectiveModeName(const QWidget *widget) const
{
    return blurOf(widget) ? QStringLiteral("on") : QStringLiteral("off");
}

QString ZelGlassPolicy::reportedMode() const
{
    switch (m_mode) {
    case ZelGlassMode::off:
        return QStringLiteral("solid");
    case ZelGlassMode::on:
        return QStringLiteral("blur");
    case ZelGlassMode::automatic:
        break;
    }
    // Thermal wins over low-end when both are set. Accessibility isn't consulted here, so in
    // automatic mode high contrast can give "blur" while effectiveModeName() gives "off".
    if (m_thermalSaver)
        return QStringLiteral("thermal");
    return m_lowEndDevice ? QStringLiteral("solid") : QStringLiteral("blur");
}

} // namespace zel
