/*
 * Builds the buttons under a preview and passes their presses to callbacks given by the owner. The
 * two flags held here are what the buttons show, not the source of truth: a press calls an action
 * with the wanted state, and the owner answers through setState(). Texts and icons are set in
 * retranslate() and applyTheme(), so a change of language or theme reuses the same buttons.
 */
#include "screens/meeting/preview/preview_controls.h"

#include "app_localizations.h"
#include "screens/meeting/controls/call_control_buttons.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {
// Renders the icon into a pixmap in the given colour. The colour is fixed in the image, so a theme
// change needs a new icon.
QIcon iconOf(const char *name, const ZelColor &color)
{
    return QIcon(QPixmap::fromImage(ZelIconAssets::render(zelIconPath(name), 20, color.q(), 2.0)));
}

} // namespace

PreviewControls::PreviewControls(bool microphoneOn, bool cameraOn, Actions actions, QWidget *parent)
    : ZelWidget(parent)
    , m_actions(std::move(actions))
    , m_microphoneOn(microphoneOn)
    , m_cameraOn(cameraOn)
{
    setObjectName(QStringLiteral("PreviewControls"));
    // The microphone control reports nothing itself (the call reports the
    // microphone); the camera control reports "camera" with the new state.
    m_microphone = new MicrophoneControlButton(
        m_microphoneOn,
        [this](bool on) {
            // An action may be left empty, and calling an empty std::function throws, so each one
            // is tested before its call. m_microphoneOn is not touched here; it changes when the
            // owner calls setState().
            if (m_actions.microphone)
                m_actions.microphone(on);
        },
        kButton, kIcon, false);
    m_microphone->setObjectName(QStringLiteral("preview-microphone"));
    m_camera = new CameraControlButton(
        m_cameraOn,
        [this](bool on) {
            if (m_actions.camera)
                m_actions.camera(on);
        },
        kButton, kIcon, false);
    m_camera->setObjectName(QStringLiteral("preview-camera"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_devices = new CallControlButton(
        zelIconPath("general__settings.svg"), t.meetingDeviceSettings(), CallButtonTone::neutral,
        [this] {
            if (m_actions.devices)
                m_actions.devices();
        },
        kButton, kIcon, false);
    m_devices->setObjectName(QStringLiteral("preview-devices"));
    // The dock takes the three buttons in the order in which they are listed.
    auto *dock = new CallControlsDock({m_microphone, m_camera, m_devices}, Qt::Horizontal, false);

    m_join = new QPushButton;
    m_join->setObjectName(QStringLiteral("previewJoin"));
    m_join->setProperty("zelFilled", true);
    m_join->setMinimumSize(200, 48);
    m_join->setCursor(Qt::PointingHandCursor);
    // The press is tracked before the action runs, and also when no action is set.
    connect(m_join, &QPushButton::clicked, this, [this] {
        trackMeetingControl(QStringLiteral("join"));
        if (m_actions.join)
            m_actions.join();
    });
    m_transcript = new QPushButton;
    m_transcript->setObjectName(QStringLiteral("previewTranscript"));
    m_transcript->setProperty("zelFlat", true);
    m_transcript->setCursor(Qt::PointingHandCursor);
    connect(m_transcript, &QPushButton::clicked, this, [this] {
        trackMeetingControl(QStringLiteral("transcript"));
        if (m_actions.transcript)
            m_actions.transcript();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(dock, 0, Qt::AlignHCenter);
    column->addWidget(m_join, 0, Qt::AlignHCenter);
    column->addWidget(m_transcript, 0, Qt::AlignHCenter);
    // The join and transcript buttons were created without text and get it here, so this call must
    // come after all the buttons exist.
    retranslate();
}

// Stores the flags as well as passing them on, because retranslate() applies the stored values
// again.
void PreviewControls::setState(bool microphoneOn, bool cameraOn)
{
    m_microphoneOn = microphoneOn;
    m_cameraOn = cameraOn;
    m_microphone->setOn(m_microphoneOn);
    m_camera->setOn(m_cameraOn);
}

// Runs from the constructor and again on a language change. The state is applied again with the
// stored flags, so the microphone and camera keep their positions.
void PreviewControls::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    setState(m_microphoneOn, m_cameraOn);
    m_devices->setToolTip(t.meetingDeviceSettings());
    m_devices->setAccessibleName(t.meetingDeviceSettings());
    m_join->setText(t.meetingJoinRoom());
    m_transcript->setText(t.callLiveTranscript());
}

// The join icon takes the colour meant for a filled button and the transcript icon the primary
// text colour, matching the zelFilled and zelFlat properties set on them.
void PreviewControls::applyTheme()
{
    const ZelColors &c = zel();
    m_join->setIcon(iconOf("communication__phone.svg", c.primary.onFill));
    m_join->setIconSize(QSize(20, 20));
    m_transcript->setIcon(iconOf("custom_icons__closed_captions.svg", c.primary.text));
    m_transcript->setIconSize(QSize(20, 20));
}

} // namespace zel
