/*
 * Shows the picture at an address cropped to fill a circle: circleImage() puts a clipped image
 * view into a margin-free layout on the avatar, whose own size is fixed to the rounded diameter.
 */
#include "zel_call_avatar.h"

#include "zel_image.h"

#include <QHBoxLayout>

namespace zel {

namespace {
ZelImage *circleImage(const QString &address, ZelBoxFit fit, double size, QWidget *parent)
{
    auto *image = new ZelImage(address, fit, size, size);
    image->setClipCircle(true);
    auto *layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(image);
    return image;
}
} // namespace

ZelCallAvatar::ZelCallAvatar(QString address, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_image(circleImage(address, ZelBoxFit::cover, size, this))
{
    setFixedSize(qRound(size), qRound(size));
}

} // namespace zel
