/*
 * Paints placeholder bubbles and a moving highlight into an offscreen image, then draws that image
 * on the widget. bubbleRects() places the fixed kBubbles shares in the current size, and
 * m_shimmer's value sets where the highlight stands in each paint.
 */
#include "kit_chat_skeleton.h"

#include "app_localizations.h"
#include "zel_localization_scope.h"
#include "zel_pulse.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace zel {

KitChatSkeleton::KitChatSkeleton(QWidget *parent)
    : ZelWidget(parent)
    , m_shimmer(new ZelPulse(this, kPeriodMs, 0.0, 1.0, false))
{
    setProperty("zelLiveRegion", true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    retranslate();
}

QSize KitChatSkeleton::sizeHint() const
{
    double h = 0;
    // The heights add up to 304 and the six gaps to 72, so the hint is 320 by 376.
    for (const Bubble &b : kBubbles)
        h += b.height + kGap;
    return QSize(320, int(h));
}

void KitChatSkeleton::retranslate()
{
    setAccessibleName(ZelL10nContext::l10n(this).listLoadingConversation());
}

void KitChatSkeleton::applyTheme()
{
    m_shimmer->sync();
}

void KitChatSkeleton::showEvent(QShowEvent *event)
{
    m_shimmer->sync();
    ZelWidget::showEvent(event);
}

void KitChatSkeleton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
    ZelWidget::changeEvent(event);
}

QList<QRectF> KitChatSkeleton::bubbleRects() const
{
    QList<QRectF> out;
    const double w = width();
    // One gap is kept below the lowest bubble. At the hinted height of 376 the stack starts from
    // 364 and the first bubble's top lands at 0; in a lower widget the upper bubbles get negative
    // tops and are cut off.
    double bottom = height() - kGap;
    // From the newest (lowest) up, so that the stack sits on the bottom edge.
    for (auto it = kBubbles.rbegin(); it != kBubbles.rend(); ++it) {
        const double bw = w * it->widthShare;
        const double top = bottom - it->height;
        // Own bubbles on the end side: the right in left-to-right text.
        const QRectF ltr(it->own ? w - bw : 0, top, bw, it->height);
        // The list is walked bottom-up, so prepending gives the top-first order; visualRect()
        // mirrors the box in right-to-left layouts.
        out.prepend(QStyle::visualRect(layoutDirection(), rect(), ltr.toAlignedRect()));
        bottom = top - kGap;
    }
    return out;
}

void KitChatSkeleton::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    const ZelColors &c = zel();
    const double dpr = devicePixelRatioF();
    // The image is sized in device pixels to stay sharp: 200 by 100 at a ratio of 1.5 makes 300 by
    // 150.
    QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setPen(Qt::NoPen);
        lp.setBrush(c.surfaceMuted.q());
        for (const QRectF &r : bubbleRects())
            lp.drawRoundedRect(r, kRadius, kRadius);
        // The shimmer covers only what the bubbles painted.
        const double shift = shimmerShift(width(), m_shimmer->value());
        QLinearGradient g(QPointF(shift, 0), QPointF(shift + width(), 0));
        g.setColorAt(0.35, c.surfaceMuted.q());
        g.setColorAt(0.5, c.surfaceSubtle.q());
        g.setColorAt(0.65, c.surfaceMuted.q());
        // SourceAtop keeps the alpha already in the layer, so the gradient shows only on the
        // bubbles. This needs the separate transparent layer: on an opaque background it would
        // fill the whole area.
        lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        lp.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), g);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), layer);
}

} // namespace zel
