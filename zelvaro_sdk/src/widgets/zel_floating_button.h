#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

class ZelIcon;

// The extended floating action button: icon and label on the primary fill,
// radius 16, with the level-7 shadows.
class ZelFloatingButton : public ZelWidget
{
    Q_OBJECT
public:
    ZelFloatingButton(std::function<void()> onTap, QString iconPath, QString label,
                      QWidget *parent = nullptr);
    QRect buttonRect() const;
    ZelColor currentFill() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_room = 0;
    ZelIcon *m_icon;
    QLabel *m_label;
};

} // namespace zel
