#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

namespace qam {

class MenuAnimationController;

// The screen behind the menu, blurred and dimmed in step with the visibility
// controller (t from 0 to 1: blur up to sigma, black up to the opacity). A tap
// on it dismisses the menu.
class MenuBackgroundOverlay : public QWidget
{
    Q_OBJECT
public:
    MenuBackgroundOverlay(MenuAnimationController *visibility, std::function<void()> onTap,
                          QColor color, double opacity, QWidget *parent = nullptr);

    // The blurred picture of the page below (taken once the menu lays out).
    void setBackdrop(QImage blurred);
    bool hasBackdrop() const { return !m_backdrop.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MenuAnimationController *m_visibility;
    std::function<void()> m_onTap;
    QColor m_color;
    double m_opacity;
    QImage m_backdrop;
};

} // namespace qam
