#pragma once

#include "zel_icon_assets.h"

#include <QIcon>
#include <QPixmap>

namespace zel {

// An icon of the design kit's set for the toolkit's buttons, drawn in one colour.
inline QIcon peopleIcon(const QString &assetPath, double size, const QColor &color,
                        double dpr = 2.0)
{
    const QImage image = ZelIconAssets::render(assetPath, size, color, dpr);
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dpr);
    return QIcon(pixmap);
}

} // namespace zel
