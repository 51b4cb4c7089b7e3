#include "screens/home/notification_bell_button.h"

#include "app_localizations.h"
#include "core/routing/zel_router.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"

#include <QGridLayout>

namespace zel {

NotificationBellButton::NotificationBellButton(QWidget *parent)
    : ZelWidget(parent)
    , m_icon(new ZelIcon(
          QStringLiteral("packages/zelvaro_sdk/assets/icons/general__notification.svg"), 24))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_icon, 0, 0, Qt::AlignCenter);
    setFixedSize(44, 44);
    setTapAction([] { ZelRouter::instance().push(QStringLiteral("/notifications")); });
    retranslate();
}

void NotificationBellButton::applyTheme()
{
    m_icon->setColor(zel().textStrong);
}

void NotificationBellButton::retranslate()
{
    const QString label = ZelL10nContext::l10n(this).notificationsTitle();
    setToolTip(label);
    setAccessibleName(label);
}

} // namespace zel
