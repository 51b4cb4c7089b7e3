#pragma once

#include "widgets/zel_widget.h"

#include <QStringList>

#include <functional>

class QLabel;

namespace zel {

class OnTheGoMicArea;

// The audio-only screen of a running call, on the dark stage: the mode's
// title row with its way back to the call, who is speaking now, one large
// microphone circle with its hint, and the leave control.
class OnTheGoView : public ZelWidget
{
    Q_OBJECT
public:
    OnTheGoView(bool microphoneOn, std::function<void()> onToggleMicrophone,
                std::function<void()> onExit, QStringList speakingNames, QWidget *leave,
                QWidget *parent = nullptr);

    // The microphone circle's diameter for the space it has: the smaller of
    // the width and the height less 64, kept within 120 ... 320.
    static int circleDiameter(int width, int height);

    void setMicrophoneOn(bool on);
    void setSpeakingNames(const QStringList &names);
    bool microphoneOn() const { return m_micOn; }
    QStringList speakingNames() const { return m_names; }
    // The full line of who speaks now; empty while nobody does.
    QString speakingText() const;

    QWidget *exitButton() const { return m_exit; }
    QWidget *microphoneCircle() const;
    QLabel *hint() const;
    QLabel *speakingLabel() const { return m_speaking; }
    QWidget *leaveControl() const { return m_leave; }

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSpeaking();

    bool m_micOn;
    QStringList m_names;
    QLabel *m_title;
    QLabel *m_exitLabel;
    QWidget *m_exit;
    QLabel *m_speaking;
    OnTheGoMicArea *m_mic;
    QWidget *m_leave;
};

} // namespace zel
