#pragma once

#include "zel_widget.h"

#include <QMargins>

class QVBoxLayout;

namespace zel {

// A rounded frosted-glass container. Whether the backdrop really blurs is the
// glass policy's decision; without blur the fill is nearly opaque instead.
class ZelGlass : public ZelWidget
{
    Q_OBJECT
public:
    explicit ZelGlass(QWidget *child = nullptr, double borderRadius = 16,
                      QMargins padding = QMargins(), bool tinted = false, bool shadow = false,
                      QWidget *parent = nullptr);

    void setChild(QWidget *child);
    bool blurs() const;
    // The fill the policy gives: thin over a blurred backdrop, nearly opaque without.
    ZelColor fillColor() const;
    ZelColor borderColor() const;
    // The glass box inside the room kept for the shadow.
    QRectF glassRect() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZelColor fillFor(bool blurred) const;

    QVBoxLayout *m_layout;
    QWidget *m_child = nullptr;
    double m_radius;
    QMargins m_padding;
    bool m_tinted;
    bool m_shadow;
};

} // namespace zel
