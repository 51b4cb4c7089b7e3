#pragma once

#include "screens/meeting/controls/call_control_buttons.h"
#include "widgets/sheets/menu_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

namespace zel {

class CallDevicesController;
class CallKit;

// The more control of the bar: reports "more", then opens the call's more
// menu as a bottom action sheet. It holds the bar's device controller for
// the menu's device entry. The menu gathers what has no button of its own:
// the hand, reactions, devices, translation, the voice assistant and leaving.
class ButtonMore : public MoreControlButton
{
    Q_OBJECT
public:
    ButtonMore(CallDevicesController *devices, CallKit &kit, QWidget *parent = nullptr);

    CallDevicesController *devices() const;
    // The menu's entries, read when it opens.
    QList<MenuItem> menuItems();
    // Opens the menu over the window; completes when it closed.
    QCoro::Task<> openMenu();
    // Opens the device picker with the bar's controller and a meter of its
    // own; completes when the picker closed.
    QCoro::Task<> showDevices();

private:
    QPointer<CallDevicesController> m_devices;
    QPointer<CallKit> m_kit;
};

} // namespace zel
