#pragma once

#include "widgets/zel_widget.h"

namespace zel {

// The notice shown while push-to-talk holds the microphone open: a stadium
// on the stage's dark navy (88 % opaque) with a green microphone (14) and,
// 8 after it, "Talking — release Space to mute" in white, at most two lines
// cut with an ellipsis. Screen readers announce it as it appears.
class PushToTalkPill : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 14;
    static constexpr int kGap = 8;
    static constexpr int kPadH = 14;
    static constexpr int kPadV = 8;

    explicit PushToTalkPill(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // The widest the pill may get.
    void setMaxWidth(int width);
    QSize sizeHint() const override;
    // The text as drawn in a width: at most two lines, the last elided.
    QStringList lines(int textWidth) const;

protected:
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;
    QString m_text;
    int m_maxWidth = 10000;
};

} // namespace zel
