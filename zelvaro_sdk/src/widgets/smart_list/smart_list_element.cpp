/*
 * Wraps an item's view at a fixed inset and draws a temporary tint behind it. The flash runs on
 * two clock timers: the first deletes the pulse, whose presence makes paintEvent draw, and the
 * second ends the flashing state. A layout request is passed on as a signal, since the height is
 * not stored here.
 */
#include "smart_list_element.h"

#include "utils/clock.h"
#include "zel_pulse.h"

#include <QPainter>
#include <QResizeEvent>

namespace zel {

SmartListElement::SmartListElement(QWidget *child, int insetLeft, int insetRight, Clock *clock,
                                   QWidget *parent)
    : ZelWidget(parent)
    , m_child(child)
    , m_insetLeft(insetLeft)
    , m_insetRight(insetRight)
    , m_clock(clock ? clock : &Clock::system())
{
    if (child)
        child->setParent(this);
}

SmartListElement::~SmartListElement()
{
    // The timer callbacks capture this, so none may stay pending.
    cancelTimers();
}

bool SmartListElement::isBlinking() const
{
    return m_blink != nullptr;
}

int SmartListElement::heightAt(int width) const
{
    if (!m_child)
        return 0;
    // Must match the width resizeEvent gives the child: 300 with insets of 16 and 16 leaves 268.
    const int w = std::max(0, width - m_insetLeft - m_insetRight);
    if (m_child->hasHeightForWidth())
        return m_child->heightForWidth(w);
    return m_child->sizeHint().height();
}

bool SmartListElement::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        Q_EMIT heightMayHaveChanged();
    return ZelWidget::event(event);
}

void SmartListElement::flash()
{
    cancelTimers();
    m_flashing = true;
    // A repeat reuses the running pulse and restarts both delays: flashes at 0 and 600 ms end the
    // blinking at 1600 and the flashing at 2600.
    if (!m_blink) {
        m_blink = new ZelPulse(this, 330, 0.0, 1.0, true);
        connect(m_blink, &ZelPulse::valueChanged, this, qOverload<>(&QWidget::update));
        m_blink->sync();
    }
    update();
    m_stopBlink = m_clock->startTimer(1000, [this] {
        // Zero means no timer, so cancelTimers leaves a fired one alone.
        m_stopBlink = 0;
        delete m_blink;
        m_blink = nullptr;
        update();
    });
    m_endFlash = m_clock->startTimer(2000, [this] {
        m_endFlash = 0;
        m_flashing = false;
        update();
    });
}

void SmartListElement::cancelTimers()
{
    if (m_stopBlink)
        m_clock->cancelTimer(m_stopBlink);
    if (m_endFlash)
        m_clock->cancelTimer(m_endFlash);
    m_stopBlink = m_endFlash = 0;
}

void SmartListElement::resizeEvent(QResizeEvent *event)
{
    if (m_child)
        m_child->setGeometry(m_insetLeft, 0,
                             std::max(0, event->size().width() - m_insetLeft - m_insetRight),
                             event->size().height());
}

void SmartListElement::paintEvent(QPaintEvent *)
{
    if (!m_blink)
        return;
    const ZelColor tint = zel().palette(4).at(3);
    QPainter p(this);
    p.fillRect(rect(), tint.withOpacity(tint.alpha() / 255.0 * m_blink->value()).q());
}

} // namespace zel
