#include "zel_backdrop.h"

#include "zel_blur.h"

#include <QList>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
// A blur this wide (in pixels of the reduced image) still hides the reduced image's pixel grid.
constexpr double kReducedSigma = 4.0;

// QWidget::render first delivers the move and resize events still pending for
// every widget it covers, shown or not: those of widgets never shown yet (just
// built, or built hidden). Called from a paint event, that runs their handlers
// in the middle of the paint, and a handler that rebuilds its part of the view
// (drops a widget, shows another and so activates a layout) leaves the paint
// drawing widgets that are gone. While the backdrop is rendered those events
// stay pending; the widgets get them when Qt shows them, as it would have
// without the backdrop. What is drawn does not change: a widget with an event
// still pending has not been shown, and render() draws no hidden widget.
class PendingGeometryHold
{
public:
    explicit PendingGeometryHold(QWidget *root) { hold(root); }
    ~PendingGeometryHold()
    {
        for (const QPointer<QWidget> &w : m_moved)
            if (w)
                w->setAttribute(Qt::WA_PendingMoveEvent);
        for (const QPointer<QWidget> &w : m_resized)
            if (w)
                w->setAttribute(Qt::WA_PendingResizeEvent);
    }
    PendingGeometryHold(const PendingGeometryHold &) = delete;
    PendingGeometryHold &operator=(const PendingGeometryHold &) = delete;

private:
    void hold(QWidget *widget)
    {
        if (widget->testAttribute(Qt::WA_PendingMoveEvent)) {
            widget->setAttribute(Qt::WA_PendingMoveEvent, false);
            m_moved.append(widget);
        }
        if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
            m_resized.append(widget);
        }
        for (QObject *child : widget->children())
            if (child->isWidgetType())
                hold(static_cast<QWidget *>(child));
    }

    QList<QPointer<QWidget>> m_moved;
    QList<QPointer<QWidget>> m_resized;
};
} // namespace

int backdropReduction(double deviceSigma)
{
    return std::max(1, int(std::floor(deviceSigma / kReducedSigma)));
}

QImage zelBlurredBackdrop(const QWidget *widget, const QRect &rectInWidget, double sigma)
{
    QWidget *parent = widget->parentWidget();
    if (!parent || rectInWidget.isEmpty())
        return QImage();
    const double dpr = widget->devicePixelRatioF();
    const QRect area = rectInWidget.translated(widget->pos());
    // A wide blur leaves no detail finer than a fraction of its radius, so the backdrop is
    // rendered and blurred at a fraction of the resolution: a glass view repaints whenever
    // what lies below it moves, and a full-resolution blur of it costs milliseconds per frame.
    const int reduction = backdropReduction(sigma * dpr);
    const double scale = dpr / reduction;
    const QSize pixels(std::max(1, int(std::ceil(area.width() * scale))),
                       std::max(1, int(std::ceil(area.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        const PendingGeometryHold held(parent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        // As on screen: a child widget's background is painted only when it fills it
        // (auto-fill or a styled background), which render() does without the flag; the
        // flag would lay the palette's window colour under every glass.
        parent->render(&painter, QPoint(), QRegion(area),
                       parent->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        for (QObject *object : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(object);
            if (sibling == widget)
                break; // children are in stacking order: the rest lie above
            if (!sibling || !sibling->isVisible() || sibling->isWindow() ||
                !sibling->geometry().intersects(area))
                continue;
            const QRect inSibling = area.translated(-sibling->pos()).intersected(sibling->rect());
            sibling->render(&painter, inSibling.topLeft() + sibling->pos() - area.topLeft(),
                            QRegion(inSibling));
        }
    }
    // Nothing painted below (a glass over a parent that draws nothing): blurring would
    // give the same empty picture.
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        painted = std::any_of(line, line + image.width(), [](quint32 px) { return px != 0; });
    }
    if (!painted)
        return QImage();
    gaussianBlur(image, sigma * scale);
    // Drawn at a point, the image covers the widget's rectangle in logical pixels.
    image.setDevicePixelRatio(double(pixels.width()) / area.width());
    return image;
}

} // namespace zel
