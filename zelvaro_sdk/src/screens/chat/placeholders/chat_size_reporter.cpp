/*
 * Watches one child's resize and show events and passes each new height to a callback, deferred
 * through the event loop.
 */
#include "chat_size_reporter.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

ChatSizeReporter::ChatSizeReporter(std::function<void(double)> onHeight, QWidget *child,
                                   QWidget *parent)
    : QWidget(parent)
    , m_onHeight(std::move(onHeight))
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    child->installEventFilter(this);
}

bool ChatSizeReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        check();
    return QWidget::eventFilter(watched, event);
}

void ChatSizeReporter::check()
{
    // A hidden child's height is not reported; its Show event brings the check back.
    if (!m_child->isVisible())
        return;
    const int h = m_child->height();
    if (m_reported == h)
        return;
    m_reported = h;
    // After the current layout pass, so that a receiver's relayout is not nested in it.
    QTimer::singleShot(0, this, [this, h] {
        // If the height goes from 40 to 60 before the timers fire, the call for 40 finds 60 and
        // stays silent.
        if (m_onHeight && m_reported == h)
            m_onHeight(h);
    });
}

} // namespace zel
