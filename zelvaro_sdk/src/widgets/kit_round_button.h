#pragma once

#include "zel_widget.h"

#include <optional>

namespace zel {

class ZelIcon;

// A 36 px round button with a hairline border inside a 44 x 44 target.
class KitRoundButton : public ZelWidget
{
    Q_OBJECT
public:
    KitRoundButton(QString iconPath, QString tooltip, std::function<void()> onTap,
                   std::optional<ZelColor> iconColor = std::nullopt, QWidget *parent = nullptr);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZelIcon *m_icon;
    std::optional<ZelColor> m_iconColor;
};

} // namespace zel
