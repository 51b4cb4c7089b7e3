/*
 * Builds the call's more menu and runs the choices made in it. A tap starts openMenu(), which asks
 * menuItems() for a fresh list and hands it to the bottom sheet; the device entry leads on to
 * showDevices(). Engine requests run as detached tasks, so no entry waits for its result. The
 * engine and the device controller are held weakly, because either may go away while the menu is
 * open.
 */
#include "screens/meeting/controls/button_more.h"

#include "app_localizations.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/engine/translate_controller.h"
#include "core/callkit/engine/voice_ai_controller.h"
#include "screens/meeting/controls/call_reactions_dialog.h"
#include "screens/meeting/controls/translate_language.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "utils/detached.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_theme_context.h"

#include <memory>

namespace zel {

// The base receives this callback before the members below exist. That works because it runs only
// on a tap, when the object is complete.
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
    QPointer<CallDevicesController> devices = m_devices;
    QPointer<ButtonMore> self(this);
    QList<MenuItem> items;
    // Without an engine there is no state to read, so the menu is empty.
    if (!kit)
        return items;

    // The state is read once: an open menu does not follow later changes.
    const bool raised = kit->localParticipantMetadataGet().reactions.raisedHand;
    MenuItem hand;
    hand.title = raised ? t.meetingLowerHand() : t.meetingRaiseHand();
    hand.svgIcon = zelIconPath("custom_icons__hand_raise.svg");
    // The request is the opposite of the state the title was built from, so the tap does what the
    // entry says even if the hand has changed since.
    hand.action = [kit, raised] {
        if (kit)
            detached(kit->localParticipantRaisedHand(!raised), QStringLiteral("ButtonMore.hand"));
    };
    items.append(hand);

    MenuItem reactions;
    reactions.title = t.meetingReactions();
    reactions.svgIcon = zelIconPath("general__react.svg");
    // The button is guarded as well as the engine, because it serves as the dialog's context.
    reactions.action = [kit, self] {
        if (kit && self)
            CallReactionsDialog::open(self, *kit);
    };
    items.append(reactions);

    MenuItem devicesItem;
    devicesItem.title = t.devicesTitle();
    devicesItem.svgIcon = zelIconPath("general__settings.svg");
    devicesItem.action = [self, devices] {
        if (self && devices)
            detached(self->showDevices(), QStringLiteral("ButtonMore.devices"));
    };
    items.append(devicesItem);

    // This reference serves only while the list is built. The actions fetch the controller again
    // through the guarded engine pointer.
    TranslateController &translate = kit->translate();
    MenuItem translation;
    translation.svgIcon = zelIconPath("custom_icons__globe.svg");
    // A running translation offers one entry that stops it; otherwise the entry opens a submenu
    // with one start action per language.
    if (translate.isActive()) {
        translation.title = t.meetingStopTranslation();
        translation.action = [kit] {
            if (kit)
                detached(kit->translate().stop(), QStringLiteral("ButtonMore.translate_stop"));
        };
    } else {
        translation.title = t.meetingTranslate();
        translation.submenuTitle = t.meetingTranslateInto();
        QList<MenuItem> languages;
        for (const TranslateLanguage &language : translateLanguages()) {
            MenuItem entry;
            entry.title = translateLanguageName(t, language);
            entry.svgIcon = zelIconPath("custom_icons__globe.svg");
            // The code is copied into the action, since the loop variable is gone by the time of a
            // tap.
            entry.action = [kit, code = language.code] {
                if (kit)
                    detached(kit->translate().start(code),
                             QStringLiteral("ButtonMore.translate_start"));
            };
            languages.append(entry);
        }
        translation.submenu = languages;
    }
    items.append(translation);

    MenuItem ai;
    ai.title = kit->voiceAi().isOn() ? t.meetingStopAi() : t.meetingStartAi();
    ai.svgIcon = zelIconPath("custom_icons__robot.svg");
    // Unlike the hand entry, this action carries no state from the time the menu was built; it
    // just asks for a toggle.
    ai.action = [kit] {
        if (kit)
            detached(kit->voiceAi().toggle(), QStringLiteral("ButtonMore.voice_ai"));
    };
    items.append(ai);

    MenuItem leave;
    leave.title = t.meetingLeave();
    leave.svgIcon = zelIconPath("custom_icons__phone_hang_up.svg");
    // The sheet takes the application's theme, not the stage's.
    leave.color = ZelThemeContext::zel(window()).error.solid;
    leave.action = [kit] {
        // This entry does not go through the leave button, so it has to report the tap itself.
        trackMeetingControl(QStringLiteral("leave"));
        if (kit)
            detached(kit->endCall(), QStringLiteral("ButtonMore.leave"));
    };
    items.append(leave);
    return items;
}

QCoro::Task<> ButtonMore::showDevices()
{
    QPointer<CallDevicesController> controller = m_devices;
    QPointer<CallKit> kit = m_kit;
    if (!controller || !kit)
        co_return;
    // A meter of its own for this opening, metering the call's microphone.
    MicLevelDeps deps;
    CallKit *engine = kit.data();
    deps.room = [kit] { return kit ? kit->room() : nullptr; };
    deps.engine = engine;
    // The coroutine owns the meter, and the picker gets a plain pointer to it. Awaiting the picker
    // here keeps the meter alive until the picker has closed.
    auto meter = std::make_unique<LiveKitMicLevelSource>(CallDeviceSurface::call, deps);
    co_await showCallDevicePicker(this, controller, meter.get());
}

QCoro::Task<> ButtonMore::openMenu()
{
    co_await showBottomMenu(this, menuItems());
}

} // namespace zel
