#pragma once

#include <QEasingCurve>
#include <QObject>

#include <optional>

class QVariantAnimation;

namespace zel {

// The scroll position of one paged list. The list view attaches itself and
// reports its extents; everyone else reads and moves the offset here. Before
// items are added at the newest end, retainOffset() makes the next change of
// content size move the offset by the growth, so what the user reads stays put.
class SmartScrollController : public QObject
{
    Q_OBJECT
public:
    explicit SmartScrollController(QObject *parent = nullptr);

    // A view shows the list and has reported its extents.
    bool hasPosition() const { return m_attached; }
    double pixels() const { return m_pixels; }
    double minScrollExtent() const { return 0; }
    double maxScrollExtent() const { return m_maxExtent; }
    double viewportExtent() const { return m_viewport; }

    // Records the current offset and maximum extent (when attached).
    void retainOffset();
    bool hasRetainedOffset() const { return m_retainedMax.has_value(); }

    // Moves the offset at once, clamped to the extents; no animation.
    void jumpTo(double pixels);
    // Moves the offset over time; a later jump or animation replaces it.
    void animateTo(double pixels, int durationMs, QEasingCurve curve);
    bool isAnimating() const;
    double animationTarget() const { return m_animationTarget; }
    void stopAnimation();

    // Called by the attached view.
    void attach(double viewportExtent);
    void detach();
    // Applies new extents; a retained offset is corrected by the growth of the
    // maximum extent. Returns true when the offset had to move.
    bool applyContentDimensions(double maxExtent, double viewportExtent);

Q_SIGNALS:
    // The offset changed (by a user scroll, a jump, an animation or a correction).
    void changed();

private:
    void setPixels(double pixels);

    bool m_attached = false;
    double m_pixels = 0;
    double m_maxExtent = 0;
    double m_viewport = 0;
    std::optional<double> m_retainedPixels;
    std::optional<double> m_retainedMax;
    QVariantAnimation *m_animation = nullptr;
    double m_animationTarget = 0;
};

} // namespace zel
