#include "zel_backdrop.h"

#include "zel_blur.h"

#include <QPainter>
#include <QWidget>

namespace zel {

QImage zelBlurredBackdrop(const QWidget *widget, const QRect &rectInWidget, double sigma)
{
    QWidget *parent = widget->parentWidget();
    if (!parent || rectInWidget.isEmpty())
        return QImage();
    const double dpr = widget->devicePixelRatioF();
    const QRect area = rectInWidget.translated(widget->pos());
    QImage image((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    parent->render(&image, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    for (QObject *object : parent->children()) {
        auto *sibling = qobject_cast<QWidget *>(object);
        if (sibling == widget)
            break; // children are in stacking order: the rest lie above
        if (!sibling || !sibling->isVisible() || sibling->isWindow() ||
            !sibling->geometry().intersects(area))
            continue;
        const QRect inSibling = area.translated(-sibling->pos()).intersected(sibling->rect());
        sibling->render(&image, inSibling.topLeft() + sibling->pos() - area.topLeft(),
                        QRegion(inSibling));
    }
    gaussianBlur(image, sigma * dpr);
    return image;
}

} // namespace zel
