#include "zel_avatar_picture.h"

#include "api/config.h"
#include "zel_image.h"

#include <QHBoxLayout>

#include <exception>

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

ZelAvatarPicture::ZelAvatarPicture(QString pictureId, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_pictureId(std::move(pictureId))
    , m_image(circleImage(addressFor(m_pictureId), ZelBoxFit::contain, size, this))
{
    setFixedSize(qRound(size), qRound(size));
}

QString ZelAvatarPicture::addressFor(const QString &pictureId)
{
    try {
        return Config::fileUrl(pictureId, QString());
    } catch (const std::exception &) {
        // A picture name that cannot be a path segment ("." or "..") or a
        // client without a server: nothing to load.
        return QString();
    }
}

} // namespace zel
