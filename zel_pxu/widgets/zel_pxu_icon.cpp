/*
 * Renders the package's SVG icons into pixmaps, optionally in a single colour. A name is turned
 * into a resource path, checked for existence, drawn by icon and put into a label by get; a name
 * that fails on the way gives a null icon, which get shows as an empty box.
 */
#include "widgets/zel_pxu_icon.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace pxu {

namespace {
constexpr int kSide = 16;
}

QString ZelPxuIcon::assetPath(const QString &name)
{
    // Neither a slash nor a dot gets through, so a name cannot lead out of the icons folder.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!valid.match(name).hasMatch())
        return {};
    return QStringLiteral(":/zel_pxu/assets/icons/") + name + QStringLiteral(".svg");
}

bool ZelPxuIcon::exists(const QString &name)
{
    // Misses are remembered as well; the icons are compiled in, so an answer does not go stale.
    static QHash<QString, bool> cache;
    const QString path = assetPath(name);
    if (path.isEmpty())
        return false;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QFile::exists(path));
    return *it;
}

QIcon ZelPxuIcon::icon(const QString &name, std::optional<QColor> color)
{
    if (!exists(name))
        return {};
    QSvgRenderer renderer(assetPath(name));
    const qreal dpr = 2.0;
    // Drawn at twice the size, 32 x 32 pixels, and shown as 16 x 16 through the device pixel
    // ratio.
    QImage image(QSize(kSide, kSide) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p);
        if (color) {
            // SourceIn keeps the drawn alpha and replaces the colour, so the shape and its soft
            // edges survive the tint.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), *color);
        }
    }
    image.setDevicePixelRatio(dpr);
    return QIcon(QPixmap::fromImage(image));
}

QWidget *ZelPxuIcon::get(const QString &name, std::optional<QColor> color)
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("pxu_icon"));
    if (name.isEmpty()) {
        label->setFixedSize(0, 0);
        return label;
    }
    label->setFixedSize(kSide, kSide);
    const QIcon i = icon(name, color);
    if (!i.isNull())
        label->setPixmap(i.pixmap(kSide, kSide));
    return label;
}

} // namespace pxu
