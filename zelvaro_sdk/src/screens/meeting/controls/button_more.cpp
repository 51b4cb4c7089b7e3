#include "screens/meeting/controls/button_more.h"

#include "app_localizations.h"
#include "core/callkit/engine/call_kit.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "utils/detached.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_theme_context.h"

namespace zel {

ButtonMore::ButtonMore(CallDevicesController *devices, CallKit &kit, QWidget *parent)
    : MoreControlButton([this] { detached(openMenu(), QStringLiteral("ButtonMore")); }, parent)
    , m_devices(devices)
    , m_kit(&kit)
{
    setObjectName(QStringLiteral("ButtonMore"));
}

CallDevicesController *ButtonMore::devices() const
{
    return m_devices;
}

QList<MenuItem> ButtonMore::menuItems()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    QPointer<CallKit> kit = m_kit;
    MenuItem leave;
    leave.title = t.meetingLeave();
    leave.svgIcon = zelIconPath("custom_icons__phone_hang_up.svg");
    // The sheet takes the application's theme, not the stage's.
    leave.color = ZelThemeContext::zel(window()).error.solid;
    leave.action = [kit] {
        trackMeetingControl(QStringLiteral("leave"));
        if (kit)
            detached(kit->endCall(), QStringLiteral("ButtonMore.leave"));
    };
    return {leave};
}

QCoro::Task<> ButtonMore::openMenu()
{
    co_await showBottomMenu(this, menuItems());
}

} // namespace zel
