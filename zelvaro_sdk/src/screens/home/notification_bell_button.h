#pragma once

#include "zel_widget.h"

namespace zel {

class ZelIcon;

// The bell of the home header; it opens the notification centre. Its unread
// counter comes with the notification centre.
class NotificationBellButton : public ZelWidget
{
    Q_OBJECT
public:
    explicit NotificationBellButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    ZelIcon *m_icon;
};

} // namespace zel
