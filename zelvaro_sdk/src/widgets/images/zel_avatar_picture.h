#pragma once

#include "zel_widget.h"

namespace zel {

class ZelImage;

// An actor's uploaded picture: the file address of the stored picture, in a circle.
class ZelAvatarPicture : public ZelWidget
{
    Q_OBJECT
public:
    ZelAvatarPicture(QString pictureId, double size, QWidget *parent = nullptr);
    static QString addressFor(const QString &pictureId);
    QString pictureId() const { return m_pictureId; }
    ZelImage *image() const { return m_image; }

private:
    QString m_pictureId;
    ZelImage *m_image;
};

} // namespace zel
