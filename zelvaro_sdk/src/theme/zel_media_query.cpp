/*
 * Keeps the platform's accessibility requests in one process-wide object and joins them with a
 * widget's window size when a view asks. Reports from the engine pass through the same setters as
 * direct calls, so an unchanged value raises no signal.
 */
#include "zel_media_query.h"

#include "engine/engine.h"

#include <QWidget>

namespace zel {

ZelPlatformSettings &ZelPlatformSettings::instance()
{
    static ZelPlatformSettings *settings = new ZelPlatformSettings;
    return *settings;
}

void ZelPlatformSettings::setDisableAnimations(bool on)
{
    if (m_disableAnimations == on)
        return;
    m_disableAnimations = on;
    Q_EMIT changed();
}

void ZelPlatformSettings::setHighContrast(bool on)
{
    if (m_highContrast == on)
        return;
    m_highContrast = on;
    Q_EMIT changed();
}

void ZelPlatformSettings::follow(engine::Engine *engine)
{
    if (!engine)
        return;
    auto take = [this](const engine::AccessibilityFeatures &f) {
        // A report that changes both values emits twice, and during the first signal
        // highContrast() still returns the old value.
        setDisableAnimations(f.reduceMotion);
        setHighContrast(f.highContrast);
    };
    // Takes the present state first, as the connection below only delivers later changes.
    take(engine->accessibilityFeatures());
    connect(engine, &engine::Engine::accessibilityFeaturesChanged, this, take);
}

namespace ZelMediaQuery {

std::optional<ZelMediaData> of(const QWidget *widget)
{
    if (!widget)
        return std::nullopt;
    const ZelPlatformSettings &settings = ZelPlatformSettings::instance();
    ZelMediaData data;
    // Takes the top-level window's size, so a small child widget gets the same size as its window.
    data.size = QSizeF(widget->window()->size());
    data.disableAnimations = settings.disableAnimations();
    data.highContrast = settings.highContrast();
    return data;
}

bool animationsEnabled(const QWidget *widget)
{
    Q_UNUSED(widget);
    return !ZelPlatformSettings::instance().disableAnimations();
}

} // namespace ZelMediaQuery

} // namespace zel
