#pragma once

#include "widgets/zel_widget.h"

#include <functional>

class QLabel;
class QPushButton;

namespace zel {

// What the meeting tab shows while the user is in this event's call: a phone
// badge, "You're in this meeting", a line saying the call goes on, a button
// back into the call and one that opens the live transcript.
class ReturnToCallPanel : public ZelWidget
{
    Q_OBJECT
public:
    ReturnToCallPanel(std::function<void()> onReturn, std::function<void()> onTranscript,
                      QWidget *parent = nullptr);

    QLabel *heading() const { return m_heading; }
    QPushButton *returnButton() const { return m_return; }
    QPushButton *transcriptButton() const { return m_transcript; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    std::function<void()> m_onReturn;
    std::function<void()> m_onTranscript;
    QWidget *m_badge;
    QLabel *m_heading;
    QLabel *m_line;
    QPushButton *m_return;
    QPushButton *m_transcript;
};

} // namespace zel
