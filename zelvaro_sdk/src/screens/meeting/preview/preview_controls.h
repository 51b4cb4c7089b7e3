#pragma once

#include "screens/meeting/controls/call_control_buttons.h"
#include "widgets/zel_widget.h"

#include <functional>

class QPushButton;

namespace zel {


// The controls of the pre-join preview: a dock of the microphone, camera and
// devices buttons (50, icons 22, off the dark stage), the "Join room" button
// and the "Live transcript" button.
class PreviewControls : public ZelWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(bool on)> microphone;
        std::function<void(bool on)> camera;
        std::function<void()> join;
        std::function<void()> transcript;
        std::function<void()> devices;
    };

    static constexpr int kButton = 50;
    static constexpr int kIcon = 22;

    PreviewControls(bool microphoneOn, bool cameraOn, Actions actions, QWidget *parent = nullptr);

    bool microphoneOn() const { return m_microphoneOn; }
    bool cameraOn() const { return m_cameraOn; }
    // Shows new flags.
    void setState(bool microphoneOn, bool cameraOn);

    MicrophoneControlButton *microphoneButton() const { return m_microphone; }
    CameraControlButton *cameraButton() const { return m_camera; }
    CallControlButton *devicesButton() const { return m_devices; }
    QPushButton *joinButton() const { return m_join; }
    QPushButton *transcriptButton() const { return m_transcript; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    Actions m_actions;
    bool m_microphoneOn;
    bool m_cameraOn;
    MicrophoneControlButton *m_microphone;
    CameraControlButton *m_camera;
    CallControlButton *m_devices;
    QPushButton *m_join;
    QPushButton *m_transcript;
};

} // namespace zel
