#pragma once

#include "zel_widget.h"

#include <QImage>
#include <QPointer>

namespace zel {

class Clock;
class SmartScrollController;

// The round button that brings a list back to its newest end. It places itself
// 16 px from the end and bottom edges of its parent and shows while the list is
// more than 200 px away from that end (checked on every scroll and every 1 s,
// for offsets that change without a scroll notification).
class ScrollBackButton : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 40;
    static constexpr double kShowAfter = 200;

    ScrollBackButton(int unreadCount, SmartScrollController *scroll, QWidget *parent,
                     Clock *clock = nullptr);
    ~ScrollBackButton() override;

    bool isShown() const { return m_visible; }
    int unreadCount() const { return m_unread; }
    void setUnreadCount(int count);
    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void check();
    void tick();
    void place();
    void onTap();

    int m_unread;
    QPointer<SmartScrollController> m_scroll;
    Clock *m_clock;
    quint64 m_timer = 0;
    bool m_visible = false;
    bool m_hover = false;
    // The disc and its shadow as last painted, and their colours.
    QImage m_face;
    QRgb m_faceFill = 0;
    QRgb m_faceShadow = 0;
};

} // namespace zel
