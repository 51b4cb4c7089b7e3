#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

class ZelPulse;

// A blinking red dot and the text "recording", shown while a call is recorded.
class RecordingIndicator : public ZelWidget
{
    Q_OBJECT
public:
    explicit RecordingIndicator(QWidget *parent = nullptr);
    ZelPulse *blink() const { return m_blink; }
    QLabel *label() const { return m_label; }

protected:
    void applyTheme() override;
    void retranslate() override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZelPulse *m_blink;
    QLabel *m_label;
};

} // namespace zel
