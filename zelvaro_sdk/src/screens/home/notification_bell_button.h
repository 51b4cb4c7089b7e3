#pragma once

#include "zel_widget.h"

namespace zel {

class ZelCounter;
class ZelIcon;

// The bell of the home header: the notification centre's total unread count
// on a badge over its top end corner, and a press that opens the centre.
class NotificationBellButton : public ZelWidget
{
    Q_OBJECT
public:
    explicit NotificationBellButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }

    int total() const { return m_total; }
    // The badge, or none while nothing is unread.
    ZelCounter *badge() const;
    QString label() const { return accessibleName(); }

protected:
    void applyTheme() override;
    void retranslate() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onCenterChanged();
    void placeBadge();

    ZelIcon *m_icon;
    ZelCounter *m_badge;
    int m_total = -1;
};

} // namespace zel
