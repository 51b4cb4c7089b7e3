#pragma once

#include "zel_widget.h"

namespace zel {

class ZelIcon;

// An icon centred in a square of radius 10 in the background colour.
class KitIconBadge : public ZelWidget
{
    Q_OBJECT
public:
    KitIconBadge(QString iconPath, ZelColor iconColor, ZelColor background, double boxSize = 30,
                 double iconSize = 18, QWidget *parent = nullptr);
    ZelColor background() const { return m_background; }
    void setColors(ZelColor iconColor, ZelColor background);
    ZelIcon *icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZelColor m_background;
    ZelIcon *m_icon;
};

} // namespace zel
