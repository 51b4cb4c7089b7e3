/*
 * Paints an icon that ZelIconAssets rasters on demand: each paint passes the path, size, resolved
 * colour and screen ratio, so a theme change shows at the next repaint. The widget is fixed to the
 * rounded size at construction; the setters only store a value and schedule a repaint.
 */
#include "zel_icon.h"

#include "zel_icon_assets.h"

#include <QPainter>
#include <QRegularExpression>

namespace zel {

ZelIcon::ZelIcon(QString assetPath, std::optional<double> size, std::optional<ZelColor> color,
                 QString semanticLabel, QWidget *parent)
    : ZelWidget(parent)
    , m_path(std::move(assetPath))
    , m_size(size)
    , m_color(color)
{
    const int px = qRound(iconSize());
    setFixedSize(px, px);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(semanticLabel);
}

bool ZelIcon::isDirectional(const QString &assetPath)
{
    // Needs a slash before the name and a single digit: "icons/arrow__arrow_left_2.svg" matches,
    // "arrow__arrow_down_1.svg" does not.
    static const QRegularExpression pattern(
        QStringLiteral("/arrow__arrow_(left|right)_\\d\\.svg$"));
    return pattern.match(assetPath).hasMatch();
}

void ZelIcon::setAssetPath(const QString &path)
{
    m_path = path;
    update();
}

void ZelIcon::setColor(std::optional<ZelColor> color)
{
    m_color = color;
    update();
}

ZelColor ZelIcon::resolvedColor() const
{
    return m_color.value_or(zel().icon);
}

QSize ZelIcon::sizeHint() const
{
    const int px = qRound(iconSize());
    return QSize(px, px);
}

void ZelIcon::paintEvent(QPaintEvent *)
{
    const QImage image =
        ZelIconAssets::render(m_path, iconSize(), resolvedColor(), devicePixelRatioF());
    if (image.isNull())
        return;
    QPainter p(this);
    if (layoutDirection() == Qt::RightToLeft && isDirectional(m_path)) {
        // Maps x to width - x; the flip alone would draw left of the widget.
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawImage(QPointF(0, 0), image);
}

} // namespace zel
