#pragma once

#include "zel_widget.h"

namespace zel {

// A hairline between list rows in the theme's divider colour (never the
// platform frame's dark line), inset from the start edge when asked.
class KitDivider : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitDivider(int startInset = 0, QWidget *parent = nullptr);

    QColor color() const { return zel().divider.q(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_startInset;
};

} // namespace zel
