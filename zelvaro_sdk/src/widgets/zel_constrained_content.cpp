#include "zel_constrained_content.h"

#include <QVBoxLayout>

#include <cmath>

namespace zel {

namespace {
// Sets the side padding from the rectangle it is given before it lays the
// child out: a padding set after the resize would first lay the child out at
// the full width, then again at the narrower one.
class ConstrainedLayout : public QVBoxLayout
{
public:
    ConstrainedLayout(double maxWidth, QWidget *parent)
        : QVBoxLayout(parent)
        , m_maxWidth(maxWidth)
    {}

    void setGeometry(const QRect &rect) override
    {
        const int side = int(std::floor(ZelConstrainedContent::sidePadding(rect.width(), m_maxWidth)));
        if (contentsMargins() != QMargins(side, 0, side, 0))
            setContentsMargins(side, 0, side, 0);
        QVBoxLayout::setGeometry(rect);
    }

private:
    double m_maxWidth;
};
} // namespace

ZelConstrainedContent::ZelConstrainedContent(double maxWidth, QWidget *child, QWidget *parent)
    : ZelWidget(parent)
    , m_layout(new ConstrainedLayout(maxWidth, this))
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

} // namespace zel
