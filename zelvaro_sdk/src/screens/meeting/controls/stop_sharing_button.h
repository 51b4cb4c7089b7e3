#pragma once

#include "widgets/zel_widget.h"

#include <functional>

namespace zel {

// The stop-sharing pill under or over the control dock while the user's own
// screen is shared: a filled stadium, at least 44 high, in the stage's
// danger colours, with the stop-sharing icon (18) and "Stop sharing".
class StopSharingButton : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 44;
    static constexpr int kIconSize = 18;
    static constexpr int kPadding = 16;
    static constexpr int kGap = 8;

    explicit StopSharingButton(std::function<void()> onTap, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void retranslate() override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;
    QString m_text;
    bool m_hovered = false;
};

} // namespace zel
