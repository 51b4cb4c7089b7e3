#pragma once

#include "widgets/zel_widget.h"

#include <functional>

namespace zel {

class CallControlButton;

// The content of the call's mini window on the stage background: the active
// speaker view filling the space over a centred row of the microphone and
// camera buttons (44, icons of 20, on the dark stage).
class MeetingMiniCard : public ZelWidget
{
    Q_OBJECT
public:
    // The actions receive the state asked for (the opposite of the shown one).
    MeetingMiniCard(QWidget *activeSpeaker, bool microphoneOn, bool cameraOn,
                    std::function<void(bool)> onMicrophone, std::function<void(bool)> onCamera,
                    QWidget *parent = nullptr);

    void setStates(bool microphoneOn, bool cameraOn);
    bool microphoneOn() const { return m_micOn; }
    bool cameraOn() const { return m_camOn; }

    QWidget *activeSpeaker() const { return m_speaker; }
    CallControlButton *microphoneButton() const { return m_mic; }
    CallControlButton *cameraButton() const { return m_camera; }

protected:
    void retranslate() override;

private:
    void showStates();

    QWidget *m_speaker;
    bool m_micOn;
    bool m_camOn;
    CallControlButton *m_mic;
    CallControlButton *m_camera;
};

} // namespace zel
