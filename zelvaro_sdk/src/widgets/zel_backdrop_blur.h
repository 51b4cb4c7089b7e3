#pragma once

#include "zel_widget.h"

namespace zel {

// Draws its child over a blurred copy of what lies behind it, when the glass
// policy allows blur; otherwise the child alone.
class ZelBackdropBlur : public ZelWidget
{
    Q_OBJECT
public:
    explicit ZelBackdropBlur(QWidget *child = nullptr, double blur = 16, QWidget *parent = nullptr);
    bool blurs() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_blur;
};

} // namespace zel
