#include "actor_row_pill.h"

#include "zel_icon_assets.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zel {

namespace {
constexpr double kPadH = 8;
constexpr double kPadV = 3;
constexpr double kGap = 4;
} // namespace

ActorRowPill::ActorRowPill(QString iconPath, QString text, QWidget *parent)
    : QWidget(parent)
    , m_icon(std::move(iconPath))
    , m_text(std::move(text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void ActorRowPill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void ActorRowPill::setColors(ZelColor fill, ZelColor ink, const ZelTextStyle &style)
{
    m_fill = fill;
    m_ink = ink;
    m_style = style;
    updateGeometry();
    update();
}

QSize ActorRowPill::sizeHint() const
{
    const double textWidth = QFontMetricsF(m_style.font()).horizontalAdvance(m_text);
    const double height = std::max(kIconSize, m_style.lineHeight()) + 2 * kPadV;
    return QSize(int(std::ceil(2 * kPadH + kIconSize + kGap + textWidth)), int(std::ceil(height)));
}

void ActorRowPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = rect();
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(shape, m_fill.q());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QImage icon = ZelIconAssets::render(m_icon, kIconSize, m_ink.q(), devicePixelRatioF());
    const double iconX = rtl ? box.right() - kPadH - kIconSize : kPadH;
    p.drawImage(QRectF(iconX, (box.height() - kIconSize) / 2, kIconSize, kIconSize), icon);
    p.setFont(m_style.font());
    p.setPen(m_ink.q());
    const QRectF text =
        rtl ? QRectF(kPadH, 0, box.width() - 2 * kPadH - kIconSize - kGap, box.height())
            : QRectF(kPadH + kIconSize + kGap, 0, box.width() - 2 * kPadH - kIconSize - kGap,
                     box.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, m_text);
}

} // namespace zel
