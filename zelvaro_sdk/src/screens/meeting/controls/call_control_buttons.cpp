/*
 * Implements the controls of the call bar on one shared base. A static look() maps a control's
 * state to icon, label and tone, and refresh(), or retranslate() in the controls without state,
 * puts that look on the widget. A tap only reports and calls the action; the stored state changes
 * through the setter, which the owner calls once the real state is known. Theme and language
 * changes use the same drawing path, so they keep the state.
 */
#include "screens/meeting/controls/call_control_buttons.h"

#include "app_localizations.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

namespace zel {

namespace {

// Size and icon size of every control of the bar.
constexpr int kSize = 50;
constexpr int kIcon = 22;

// Writes the parts of a look together, so that an icon is not left beside the label of another
// state.
void showLook(CallControlButton *button, const CallControlLook &look)
{
    button->setIcon(look.icon);
    button->setTone(look.tone);
    button->setToolTip(look.label);
    button->setAccessibleName(look.label);
}

} // namespace

// The base starts with an empty icon and label; refresh() at the end fills them in from m_on.
MicrophoneControlButton::MicrophoneControlButton(bool on, std::function<void(bool)> onChanged,
                                                 int size, int iconSize, bool stage,
                                                 QWidget *parent)
    : CallControlButton(QString(), QString(), CallButtonTone::neutral, {}, size, iconSize, stage,
                        on, parent)
    , m_on(on)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("MicrophoneControlButton"));
    // The state is read at the moment of the tap. As the tap leaves m_on alone, a second tap
    // before setOn() asks for the same value again.
    setTapAction([this] {
        if (m_onChanged)
            m_onChanged(!m_on);
    });
    refresh();
}

CallControlLook MicrophoneControlButton::look(bool on, const AppLocalizations &t)
{
    // The label names what a tap will do, while icon and tone show the current state: a microphone
    // that is on offers to mute.
    if (on)
        return {zelIconPath("media__microphone.svg"), t.callMute(), CallButtonTone::neutral};
    return {zelIconPath("media__microphone_off.svg"), t.callUnmute(), CallButtonTone::off};
}

void MicrophoneControlButton::setOn(bool on)
{
    // The owner may call this on every participant change, so an unchanged state ends here without
    // touching the widget.
    if (m_on == on)
        return;
    m_on = on;
    refresh();
}

void MicrophoneControlButton::applyTheme()
{
    refresh();
}

void MicrophoneControlButton::retranslate()
{
    refresh();
}

void MicrophoneControlButton::refresh()
{
    // The texts are looked up on each call, which is why a language change needs nothing more than
    // this method.
    showLook(this, look(m_on, ZelL10nContext::l10n(this)));
    setToggled(m_on);
}

CameraControlButton::CameraControlButton(bool on, std::function<void(bool)> onChanged, int size,
                                         int iconSize, bool stage, QWidget *parent)
    : CallControlButton(QString(), QString(), CallButtonTone::neutral, {}, size, iconSize, stage,
                        on, parent)
    , m_on(on)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("CameraControlButton"));
    setTapAction([this] {
        // Computed once, so the report and the request carry the same value: a camera that is on
        // gives false to both.
        const bool next = !m_on;
        trackMeetingControl(QStringLiteral("camera"), next);
        if (m_onChanged)
            m_onChanged(next);
    });
    refresh();
}

CallControlLook CameraControlButton::look(bool on, const AppLocalizations &t)
{
    if (on)
        return {zelIconPath("media__camera_video.svg"), t.callCameraOff(), CallButtonTone::neutral};
    return {zelIconPath("custom_icons__camera_off.svg"), t.callCameraOn(), CallButtonTone::off};
}

void CameraControlButton::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    refresh();
}

void CameraControlButton::applyTheme()
{
    refresh();
}

void CameraControlButton::retranslate()
{
    refresh();
}

void CameraControlButton::refresh()
{
    showLook(this, look(m_on, ZelL10nContext::l10n(this)));
    setToggled(m_on);
}

// Size, icon size and stage style are fixed here, unlike in the two controls above. The action
// takes no argument, so an owner that needs the state reads isSharing().
ScreenShareControlButton::ScreenShareControlButton(bool sharing, std::function<void()> onTap,
                                                   QWidget *parent)
    : CallControlButton(QString(), QString(), CallButtonTone::neutral, {}, kSize, kIcon, true,
                        sharing, parent)
    , m_sharing(sharing)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("ScreenShareControlButton"));
    setTapAction([this] {
        // Reports the state asked for, not the present one: a tap while sharing reports false.
        trackMeetingControl(QStringLiteral("share_screen"), !m_sharing);
        if (m_onTap)
            m_onTap();
    });
    refresh();
}

CallControlLook ScreenShareControlButton::look(bool sharing, const AppLocalizations &t)
{
    // Here the running state is the one that stands out, whereas the microphone and camera
    // highlight their off state.
    if (sharing)
        return {zelIconPath("custom_icons__share_screen_stop.svg"), t.callStopSharingScreen(),
                CallButtonTone::active};
    return {zelIconPath("custom_icons__share_screen.svg"), t.callShareScreen(),
            CallButtonTone::neutral};
}

void ScreenShareControlButton::setSharing(bool sharing)
{
    if (m_sharing == sharing)
        return;
    m_sharing = sharing;
    refresh();
}

void ScreenShareControlButton::applyTheme()
{
    refresh();
}

void ScreenShareControlButton::retranslate()
{
    refresh();
}

void ScreenShareControlButton::refresh()
{
    showLook(this, look(m_sharing, ZelL10nContext::l10n(this)));
    setToggled(m_sharing);
}

// A control without state passes std::nullopt where the others pass their state, and does not call
// setToggled().
MoreControlButton::MoreControlButton(std::function<void()> onTap, QWidget *parent)
    : CallControlButton(QString(), QString(), CallButtonTone::neutral, {}, kSize, kIcon, true,
                        std::nullopt, parent)
{
    setObjectName(QStringLiteral("MoreControlButton"));
    setTapAction([onTap = std::move(onTap)] {
        trackMeetingControl(QStringLiteral("more"));
        if (onTap)
            onTap();
    });
    // A virtual call in a constructor reaches this class's own override, not one from a derived
    // class.
    retranslate();
}

CallControlLook MoreControlButton::look(const AppLocalizations &t)
{
    return {zelIconPath("interface__menu_kebab_vertical_filled.svg"), t.callMoreOptions(),
            CallButtonTone::neutral};
}

void MoreControlButton::retranslate()
{
    showLook(this, look(ZelL10nContext::l10n(this)));
}

// The danger tone is needed here and in look(), because showLook() sets the tone again on each
// retranslation.
LeaveControlButton::LeaveControlButton(std::function<void()> onTap, QWidget *parent)
    : CallControlButton(QString(), QString(), CallButtonTone::danger, {}, kSize, kIcon, true,
                        std::nullopt, parent)
{
    setObjectName(QStringLiteral("LeaveControlButton"));
    setTapAction([onTap = std::move(onTap)] {
        // The report goes out before the action starts, and also when no action was given.
        trackMeetingControl(QStringLiteral("leave"));
        if (onTap)
            onTap();
    });
    retranslate();
}

CallControlLook LeaveControlButton::look(const AppLocalizations &t)
{
    return {zelIconPath("custom_icons__phone_hang_up.svg"), t.callLeave(), CallButtonTone::danger};
}

void LeaveControlButton::retranslate()
{
    showLook(this, look(ZelL10nContext::l10n(this)));
}

} // namespace zel
