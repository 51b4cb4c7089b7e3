/*
 * Shows the notification centre's total as a badge on a bell icon and pushes the notifications
 * route on a press. The centre's changed signal drives it: a total that differs from the cached
 * one updates the count, the visibility, the badge's place and the spoken label. The badge is
 * placed by hand, not by a layout, so resizes, language changes and direction changes each place
 * it again.
 */
#include "screens/home/notification_bell_button.h"

#include "app_localizations.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/notifications/notification_center.h"
#include "utils/detached.h"
#include "zel_counter.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"

#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace zel {

namespace {
constexpr int kIcon = 24;
constexpr int kBadgeAbove = 6;
constexpr int kBadgeBeyond = 10;
} // namespace

NotificationBellButton::NotificationBellButton(QWidget *parent)
    : ZelWidget(parent)
    , m_icon(new ZelIcon(
          QStringLiteral("packages/zelvaro_sdk/assets/icons/general__notification.svg"), kIcon))
    , m_badge(new ZelCounter(0, false, this))
{
    setObjectName(QStringLiteral("notification-bell"));
    m_icon->setParent(this);
    setFixedSize(44, 44);
    // Lets a press on the badge reach the button under it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();
    setTapAction([] { ZelRouter::instance().push(QStringLiteral("/notifications")); });
    connect(&notificationCenter(), &NotificationCenter::changed, this,
            &NotificationBellButton::onCenterChanged);
    // The cached total starts at -1, so even a first total of 0 counts as a change and sets up the
    // badge and the label.
    onCenterChanged();
    // Right after it is set up, and only for a signed-in user, the counts are fetched.
    if (zelNotifier().state().user) {
        // The zero timer puts the fetch off until the event loop runs; with this as its context,
        // it is dropped if the button is destroyed first.
        QTimer::singleShot(0, this, [] {
            detached(notificationCenter().refreshCounts(), QStringLiteral("notification_unread"));
        });
    }
}

ZelCounter *NotificationBellButton::badge() const
{
    return m_total > 0 ? m_badge : nullptr;
}

void NotificationBellButton::onCenterChanged()
{
    // Only a change of the total matters here.
    const int total = notificationCenter().state().total();
    if (total == m_total)
        return;
    m_total = total;
    m_badge->setCount(total);
    m_badge->setVisible(total > 0);
    placeBadge();
    retranslate();
}

void NotificationBellButton::placeBadge()
{
    m_badge->adjustSize();
    const QRect icon((width() - kIcon) / 2, (height() - kIcon) / 2, kIcon, kIcon);
    m_icon->setGeometry(icon);
    const QSize size = m_badge->sizeHint();
    // QRect::right() is one less than the edge, hence the + 1. In 44 pixels the icon starts at 10
    // and right() is 33, so a badge 18 wide starts at 33 + 1 + 10 - 18 = 26 and ends at the
    // button's edge; a wider one grows over the icon.
    const QRect badge(icon.right() + 1 + kBadgeBeyond - size.width(), icon.top() - kBadgeAbove,
                      size.width(), size.height());
    // Right to left, the rectangle is mirrored: the badge that started at 26 starts at 0.
    m_badge->setGeometry(QStyle::visualRect(layoutDirection(), rect(), badge));
}

void NotificationBellButton::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeBadge();
}

void NotificationBellButton::applyTheme()
{
    m_icon->setColor(zel().textStrong);
}

void NotificationBellButton::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const int total = std::max(m_total, 0);
    const QString label =
        total < 1 ? l10n.notificationsTitle() : l10n.notificationsBellUnread(total);
    setToolTip(label);
    setAccessibleName(label);
    // A new language may read the other way: the badge goes to the icon's
    // other top corner, and its digits are the language's.
    placeBadge();
    m_badge->update();
}

void NotificationBellButton::changeEvent(QEvent *event)
{
    ZelWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeBadge();
}

} // namespace zel
