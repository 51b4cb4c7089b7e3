/*
 * Pins a widget to the top of its parent through an event filter instead of a parent layout. The
 * filter object is a child of the overlay, so it lives exactly as long as the overlay does. It
 * places the overlay once at construction, then again after each parent resize or layout request
 * from the overlay.
 */
#include "screens/meeting/chat/stage_top_overlay.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace zel {

namespace {

constexpr int kSide = 12;
constexpr int kTop = 8;
constexpr int kMaxWidth = 520;

class StageTopPlacer : public QObject
{
public:
    explicit StageTopPlacer(QWidget *overlay)
        : QObject(overlay)
        , m_overlay(overlay)
    {
        overlay->installEventFilter(this);
        // Only the parent present now gets the filter, so the overlay must already have its
        // parent.
        if (overlay->parentWidget())
            overlay->parentWidget()->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool parentResized =
            watched == m_overlay->parentWidget() && event->type() == QEvent::Resize;
        const bool contentChanged = watched == m_overlay && event->type() == QEvent::LayoutRequest;
        if (parentResized || contentChanged)
            place();
        return false;
    }

private:
    void place()
    {
        const QWidget *parent = m_overlay->parentWidget();
        if (!parent)
            return;
        // A parent 400 wide gives a width of 376 at x = 12; one 800 wide gives 520 at x = 140.
        const int width = std::max(0, std::min(kMaxWidth, parent->width() - 2 * kSide));
        const int height = m_overlay->layout() ? m_overlay->layout()->totalHeightForWidth(width)
                                               : m_overlay->sizeHint().height();
        m_overlay->setGeometry((parent->width() - width) / 2, kTop, width, std::max(0, height));
        m_overlay->raise();
    }

    QWidget *m_overlay;
};

} // namespace

void followStageTop(QWidget *overlay)
{
    if (overlay)
        new StageTopPlacer(overlay);
}

} // namespace zel
