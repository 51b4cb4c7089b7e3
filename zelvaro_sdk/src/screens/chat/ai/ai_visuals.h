#pragma once

#include "zel_widget.h"

#include <QLinearGradient>

namespace zel {

// The AI gradient: top-left to bottom-right between two accent colours of the
// widget's theme; soft uses both at 14 % opacity. The box is where it is painted.
QLinearGradient aiGradient(const QWidget *context, const QRectF &box, bool soft = false);

// The console's orb: a 72-wide gradient circle with a soft glow and a sparkle.
class AiOrb : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 72;
    static constexpr int kGlow = 40; // room for the glow around the circle
    explicit AiOrb(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSize + 2 * kGlow, kSize + 2 * kGlow}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The assistant's avatar: a gradient circle of the size holding a sparkle.
class AiAvatar : public ZelWidget
{
    Q_OBJECT
public:
    explicit AiAvatar(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

// Paints an icon of the SDK in one colour into a box.
void aiPaintIcon(QPainter &painter, const char *icon, const QRectF &box, const QColor &color);

} // namespace zel
