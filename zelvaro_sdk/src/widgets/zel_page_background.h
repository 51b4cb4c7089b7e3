#pragma once

#include "zel_widget.h"

namespace zel {

// The page background: the base colour with a glow from the top-left and one
// from the bottom-right corner, behind the child.
class ZelPageBackground : public ZelWidget
{
    Q_OBJECT
public:
    explicit ZelPageBackground(QWidget *child = nullptr, QWidget *parent = nullptr);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zel
