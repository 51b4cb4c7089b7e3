#pragma once

#include "zel_widget.h"

#include <QPointer>

namespace zel {

class Clock;
class ZelPulse;

// The slot of one list item: the item's view inset horizontally, and the
// flash that marks an item the list scrolled to (a warning tint blinking for
// about 1 s; the wrapper stays, untinted, until 2 s have passed).
class SmartListElement : public ZelWidget
{
    Q_OBJECT
public:
    SmartListElement(QWidget *child, int insetLeft, int insetRight, Clock *clock = nullptr,
                     QWidget *parent = nullptr);
    ~SmartListElement() override;

    QWidget *child() const { return m_child; }
    bool isFlashing() const { return m_flashing; }
    bool isBlinking() const;
    void flash();
    // The height of the slot at a width.
    int heightAt(int width) const;

Q_SIGNALS:
    // The item's view asked for a new layout (a part that loaded later): its
    // height at the list's width may be another now.
    void heightMayHaveChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void cancelTimers();

    QPointer<QWidget> m_child;
    int m_insetLeft;
    int m_insetRight;
    Clock *m_clock;
    ZelPulse *m_blink = nullptr;
    bool m_flashing = false;
    quint64 m_stopBlink = 0;
    quint64 m_endFlash = 0;
};

} // namespace zel
