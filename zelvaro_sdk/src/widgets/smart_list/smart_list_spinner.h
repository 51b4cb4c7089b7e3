#pragma once

#include "zel_widget.h"

namespace zel {

class ZelPulse;

// The loading ring at the end of a list: 24 px, stroke 2.5, in 12 px padding.
class SmartListSpinner : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kExtent = 24 + 2 * 12;

    explicit SmartListSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(kExtent, kExtent); }

protected:
    void retranslate() override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZelPulse *m_turn;
};

// The end of a list whose next page failed: "Couldn't load more. Retry".
class SmartListErrorFooter : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kExtent = 44 + 2 * 10;

    explicit SmartListErrorFooter(std::function<void()> onRetry, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(200, kExtent); }
    QString text() const;

protected:
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zel
