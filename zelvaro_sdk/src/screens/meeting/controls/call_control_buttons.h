#pragma once

#include "screens/meeting/stage/call_control_button.h"

#include <QString>

#include <functional>

namespace zel {

class AppLocalizations;

// What a call control shows for one state: icon asset, label (also its
// tooltip and accessible name) and tone.
struct CallControlLook
{
    QString icon;
    QString label;
    CallButtonTone tone = CallButtonTone::neutral;
    bool operator==(const CallControlLook &) const = default;
};

// The look of the call controls: each turns its state into an icon, a label
// and a tone, reports the tap as a meeting control where it has one and
// draws itself as a round call control. The state is updated in place, so a
// control survives the changes its own tap causes.

// The microphone: "Mute" on a neutral button while on, "Unmute" in the off
// tone while off. Its tap hands the opposite state to the action and
// reports nothing (the engine reports microphone requests itself).
class MicrophoneControlButton : public CallControlButton
{
    Q_OBJECT
public:
    MicrophoneControlButton(bool on, std::function<void(bool)> onChanged, int size = 50,
                            int iconSize = 22, bool stage = true, QWidget *parent = nullptr);
    static CallControlLook look(bool on, const AppLocalizations &t);
    bool isOn() const { return m_on; }
    void setOn(bool on);

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    void refresh();
    bool m_on;
    std::function<void(bool)> m_onChanged;
};

// The camera: "Turn camera off" while on, "Turn camera on" in the off tone
// while off. Its tap reports "camera" with the new state, then hands that
// state to the action.
class CameraControlButton : public CallControlButton
{
    Q_OBJECT
public:
    CameraControlButton(bool on, std::function<void(bool)> onChanged, int size = 50,
                        int iconSize = 22, bool stage = true, QWidget *parent = nullptr);
    static CallControlLook look(bool on, const AppLocalizations &t);
    bool isOn() const { return m_on; }
    void setOn(bool on);

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    void refresh();
    bool m_on;
    std::function<void(bool)> m_onChanged;
};

// The screen share: "Share screen" while not sharing, "Stop sharing screen"
// in the active tone while sharing. Its tap reports "share_screen" with the
// state it asks for, then runs the action.
class ScreenShareControlButton : public CallControlButton
{
    Q_OBJECT
public:
    ScreenShareControlButton(bool sharing, std::function<void()> onTap, QWidget *parent = nullptr);
    static CallControlLook look(bool sharing, const AppLocalizations &t);
    bool isSharing() const { return m_sharing; }
    void setSharing(bool sharing);

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    void refresh();
    bool m_sharing;
    std::function<void()> m_onTap;
};

// "More options": reports "more", then runs the action.
class MoreControlButton : public CallControlButton
{
    Q_OBJECT
public:
    explicit MoreControlButton(std::function<void()> onTap, QWidget *parent = nullptr);
    static CallControlLook look(const AppLocalizations &t);

protected:
    void retranslate() override;
};

// "Leave call" in the danger tone: reports "leave", then runs the action.
class LeaveControlButton : public CallControlButton
{
    Q_OBJECT
public:
    explicit LeaveControlButton(std::function<void()> onTap, QWidget *parent = nullptr);
    static CallControlLook look(const AppLocalizations &t);

protected:
    void retranslate() override;
};

} // namespace zel
