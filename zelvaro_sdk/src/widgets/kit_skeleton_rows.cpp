/*
 * Paints a number of placeholder list rows in a single widget, with a highlight band that travels
 * across them. The constructor fixes the height from the row count, and the paint code places rows
 * with the same rowHeight, so the two must change together. The bars go to an off-screen layer
 * first, the gradient is laid over them there, and the result is drawn onto the widget.
 */
#include "kit_skeleton_rows.h"

#include "app_localizations.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"
#include "zel_pulse.h"

#include <QLinearGradient>
#include <QPainter>

namespace zel {

namespace {
constexpr int kSide = 16;
constexpr int kBoxPadding = 8;
} // namespace

KitSkeletonRows::KitSkeletonRows(int count, double leadingSize, bool boxed, QWidget *parent)
    : ZelWidget(parent)
    , m_count(std::max(0, count))
    , m_leading(leadingSize)
    , m_boxed(boxed)
    , m_shimmer(new ZelPulse(this, 1400, 0.0, 1.0, false))
{
    setProperty("zelLiveRegion", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    retranslate();
}

double KitSkeletonRows::rowHeight(double leadingSize)
{
    // The tallest of the leading circle and the two bars with their gap (30), plus 12 above and
    // below: 36 gives 60, and 0 gives 54.
    return std::max(leadingSize, 12.0 + 8.0 + 10.0) + 24.0;
}

QSize KitSkeletonRows::sizeHint() const
{
    // Three rows with a leading size of 36 need 180, or 196 when boxed.
    int h = int(std::ceil(m_count * rowHeight(m_leading)));
    if (m_boxed)
        h += 2 * kBoxPadding;
    return QSize(320, h);
}

void KitSkeletonRows::retranslate()
{
    setAccessibleName(ZelL10nContext::l10n(this).commonLoading());
}

void KitSkeletonRows::applyTheme()
{
    m_shimmer->sync();
}

void KitSkeletonRows::showEvent(QShowEvent *event)
{
    m_shimmer->sync();
    ZelWidget::showEvent(event);
}

void KitSkeletonRows::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    QPainter p(this);
    QRectF block(rect());
    if (m_boxed) {
        block.adjust(kSide, 0, -kSide, 0);
        zelPaintBox(p, block, 16, c.surfaceRaised, c.divider);
        block.adjust(0, kBoxPadding, 0, -kBoxPadding);
    }
    // Boxed rows are inset twice: a 320 px widget has a 288 px card and 256 px of row width.
    const QRectF rows = block.adjusted(kSide, 0, -kSide, 0);
    if (rows.width() <= 0 || m_count == 0)
        return;

    const double dpr = devicePixelRatioF();
    // The layer is sized in device pixels and told its ratio, so drawing stays in logical units
    // and is sharp on scaled screens.
    QImage layer((rows.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setPen(Qt::NoPen);
        lp.setBrush(c.surfaceMuted.q());
        const double rowH = rowHeight(m_leading);
        for (int i = 0; i < m_count; ++i) {
            const double top = i * rowH + 12;
            const double inner = rowH - 24;
            double x = 0;
            if (m_leading > 0) {
                lp.drawEllipse(QRectF(0, top + (inner - m_leading) / 2, m_leading, m_leading));
                x = m_leading + 12;
            }
            const double columnWidth = rows.width() - x;
            // The 30 px pair of bars is centred in the row's inner height; with a leading size of
            // 36 it starts 3 px lower than the circle.
            const double barsTop = top + (inner - 30) / 2;
            const double first = columnWidth * (i % 2 == 0 ? 0.78 : 0.64);
            lp.drawRoundedRect(QRectF(x, barsTop, first, 12), 6, 6);
            lp.drawRoundedRect(QRectF(x, barsTop + 20, columnWidth * 0.42, 10), 5, 5);
        }
        // The shimmer: a gradient painted over the rows' own paint only.
        const double shift = shimmerShift(rows.width(), m_shimmer->value());
        // For a width of 300 the gradient starts at -300, 150 and 600 for cycle points 0, 0.5 and
        // 1. At both ends the visible part is plain surfaceMuted, so the restart shows no jump.
        QLinearGradient g(QPointF(shift, 0), QPointF(shift + rows.width(), 0));
        g.setColorAt(0.35, c.surfaceMuted.q());
        g.setColorAt(0.5, c.surfaceSubtle.q());
        g.setColorAt(0.65, c.surfaceMuted.q());
        lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        lp.fillRect(QRectF(QPointF(0, 0), rows.size()), g);
    }
    p.drawImage(rows.topLeft(), layer);
}

} // namespace zel
