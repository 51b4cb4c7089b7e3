#include "zel_constrained_content.h"

#include <QVBoxLayout>

#include <cmath>

namespace zel {

ZelConstrainedContent::ZelConstrainedContent(double maxWidth, QWidget *child, QWidget *parent)
    : ZelWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_maxWidth(maxWidth)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        m_layout->addWidget(child);
}

double ZelConstrainedContent::sidePadding(double availableWidth, double maxWidth)
{
    if (!std::isfinite(availableWidth) || availableWidth <= maxWidth)
        return 0;
    return (availableWidth - maxWidth) / 2.0;
}

void ZelConstrainedContent::resizeEvent(QResizeEvent *event)
{
    const int side = int(std::floor(sidePadding(width(), m_maxWidth)));
    m_layout->setContentsMargins(side, 0, side, 0);
    ZelWidget::resizeEvent(event);
}

} // namespace zel
