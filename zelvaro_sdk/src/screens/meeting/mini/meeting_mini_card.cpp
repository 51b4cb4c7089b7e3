/*
 * Lays out the mini window's content and turns its two buttons into requests for the opposite
 * state. A press leaves m_micOn and m_camOn as they are: the request goes out through the
 * callbacks, and the buttons change once setStates() brings new values. Both setStates() and
 * retranslate() end in showStates(), which derives icon, tone, toggle mark and label from the two
 * flags.
 */
#include "screens/meeting/mini/meeting_mini_card.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr int kButton = 44;
constexpr int kIcon = 20;
} // namespace

MeetingMiniCard::MeetingMiniCard(QWidget *activeSpeaker, bool microphoneOn, bool cameraOn,
                                 std::function<void(bool)> onMicrophone,
                                 std::function<void(bool)> onCamera, QWidget *parent)
    : ZelWidget(parent)
    , m_speaker(activeSpeaker)
    , m_micOn(microphoneOn)
    , m_camOn(cameraOn)
{
    setObjectName(QStringLiteral("MeetingMiniCard"));
    QPointer<MeetingMiniCard> self = this;
    // The microphone reports nothing itself: the engine reports the request.
    m_mic = new CallControlButton(
        QString(), QString(), CallButtonTone::neutral,
        [self, onMicrophone = std::move(onMicrophone)] {
            // The flag is read at press time, not captured when the button is built: while the
            // microphone shows as on, a press sends false. A second press before setStates() runs
            // sends false again.
            if (self && onMicrophone)
                onMicrophone(!self->m_micOn);
        },
        kButton, kIcon, true);
    m_mic->setObjectName(QStringLiteral("miniMicrophone"));
    m_camera = new CallControlButton(
        QString(), QString(), CallButtonTone::neutral,
        [self, onCamera = std::move(onCamera)] {
            if (!self)
                return;
            const bool on = !self->m_camOn;
            // The report carries the state asked for and goes out even when no camera action was
            // given.
            trackMeetingControl(QStringLiteral("camera"), on);
            if (onCamera)
                onCamera(on);
        },
        kButton, kIcon, true);
    m_camera->setObjectName(QStringLiteral("miniCamera"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);
    // Without a speaker view the stretch takes its space, which keeps the button row at the
    // bottom.
    if (m_speaker)
        column->addWidget(m_speaker, 1);
    else
        column->addStretch(1);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch(1);
    row->addWidget(m_mic);
    row->addWidget(m_camera);
    row->addStretch(1);
    column->addLayout(row);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new CallStageBackground(content));
    // The buttons were created with empty icons and labels; this first run fills them, so both
    // must exist by now.
    retranslate();
}

void MeetingMiniCard::setStates(bool microphoneOn, bool cameraOn)
{
    if (m_micOn == microphoneOn && m_camOn == cameraOn)
        return;
    m_micOn = microphoneOn;
    m_camOn = cameraOn;
    showStates();
}

void MeetingMiniCard::retranslate()
{
    showStates();
}

void MeetingMiniCard::showStates()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_mic->setIcon(zelIconPath(m_micOn ? "media__microphone.svg" : "media__microphone_off.svg"));
    m_mic->setTone(m_micOn ? CallButtonTone::neutral : CallButtonTone::off);
    m_mic->setToggled(m_micOn);
    // The label names what a press will do, while the icon shows the present state: a microphone
    // that is on has the plain icon and the callMute() text.
    const QString micLabel = m_micOn ? t.callMute() : t.callUnmute();
    m_mic->setToolTip(micLabel);
    m_mic->setAccessibleName(micLabel);

    m_camera->setIcon(
        zelIconPath(m_camOn ? "media__camera_video.svg" : "custom_icons__camera_off.svg"));
    m_camera->setTone(m_camOn ? CallButtonTone::neutral : CallButtonTone::off);
    m_camera->setToggled(m_camOn);
    const QString cameraLabel = m_camOn ? t.callCameraOff() : t.callCameraOn();
    m_camera->setToolTip(cameraLabel);
    m_camera->setAccessibleName(cameraLabel);
}

} // namespace zel
