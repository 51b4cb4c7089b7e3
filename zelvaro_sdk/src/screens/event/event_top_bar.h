#pragma once

#include "zel_widget.h"

#include <functional>

namespace zel {

class KitRoundButton;

// The event screen's top bar: back, a flexible gap, star (tinted while
// starred) and more.
class EventTopBar : public ZelWidget
{
    Q_OBJECT
public:
    EventTopBar(bool starred, std::function<void()> onBack, std::function<void()> onStar,
                std::function<void()> onMore, QWidget *parent = nullptr);

    bool starred() const { return m_starred; }
    KitRoundButton *backButton() const { return m_back; }
    KitRoundButton *starButton() const { return m_star; }
    KitRoundButton *moreButton() const { return m_more; }

private:
    bool m_starred;
    KitRoundButton *m_back;
    KitRoundButton *m_star;
    KitRoundButton *m_more;
};

} // namespace zel
