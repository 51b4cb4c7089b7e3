#pragma once

#include <QObject>

#include <memory>

class QVariantAnimation;

namespace zel {

struct ZelThemeData;
class ZelThemeScope;

// Moves a theme scope from one theme to another by blending the two over a
// short time, so switching between light and dark fades instead of flashing.
// The scope is restyled on every step; a new theme during a blend starts from
// the colours on screen.
class ZelAnimatedTheme : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    explicit ZelAnimatedTheme(ZelThemeScope *scope);
    ~ZelAnimatedTheme() override;

    // Blends to the theme while the scope's root is shown and the platform
    // allows animations; otherwise takes it at once. The theme in force (or
    // the one being blended to) again changes nothing.
    void setTheme(const ZelThemeData &theme);
    // The theme the scope shows once any blend has ended.
    const ZelThemeData &target() const;
    bool isRunning() const;
    // The blend's time line (its time can be set directly).
    QVariantAnimation *animation() const { return m_animation; }

private:
    void step(double t);

    ZelThemeScope *m_scope;
    QVariantAnimation *m_animation;
    std::shared_ptr<const ZelThemeData> m_from;
    std::shared_ptr<const ZelThemeData> m_to;
};

} // namespace zel
