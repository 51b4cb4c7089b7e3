/*
 * Drives a theme scope along a time line from 0 to 1. setTheme stores the target, then either
 * applies it at once or keeps the scope's current theme as m_from and starts the animation. Each
 * tick reaches step, which sets the blend, and the finish clears m_from.
 */
#include "zel_animated_theme.h"

#include "zel_media_query.h"
#include "zel_theme_context.h"
#include "zel_theme_lerp.h"

#include <QVariantAnimation>
#include <QWidget>

namespace zel {

ZelAnimatedTheme::ZelAnimatedTheme(ZelThemeScope *scope)
    : QObject(scope)
    , m_scope(scope)
    , m_animation(new QVariantAnimation(this))
    , m_to(std::make_shared<const ZelThemeData>(scope->theme()))
{
    m_animation->setObjectName(QStringLiteral("zelThemeBlend"));
    m_animation->setDuration(kDurationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { step(value.toDouble()); });
    // The last step lands exactly on the target, whatever the frame timing.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!(m_scope->theme() == *m_to))
            m_scope->setTheme(*m_to);
        m_from.reset();
    });
}

ZelAnimatedTheme::~ZelAnimatedTheme() = default;

void ZelAnimatedTheme::setTheme(const ZelThemeData &theme)
{
    // Compared with the target, not with the scope's theme, so repeating a theme in mid-blend does
    // not restart the blend.
    if (*m_to == theme)
        return;
    // Stopped before m_to changes, so no step mixes the old start with the new target. Stopping by
    // hand does not emit finished, so its handler does not run here.
    m_animation->stop();
    m_to = std::make_shared<const ZelThemeData>(theme);
    const QWidget *root = qobject_cast<const QWidget *>(m_scope->parent());
    if (!root || !root->isVisible() || !ZelMediaQuery::animationsEnabled(root)) {
        m_from.reset();
        m_scope->setTheme(theme);
        return;
    }
    m_from = std::make_shared<const ZelThemeData>(m_scope->theme());
    m_animation->start();
}

const ZelThemeData &ZelAnimatedTheme::target() const
{
    return *m_to;
}

bool ZelAnimatedTheme::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ZelAnimatedTheme::step(double t)
{
    // At 0 the blend would equal what the scope already shows, so a restyle is saved.
    if (!m_from || t <= 0.0)
        return;
    m_scope->setTheme(t >= 1.0 ? *m_to : lerpTheme(*m_from, *m_to, t));
}

} // namespace zel
