#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>

namespace zel {

// The SDK's SVG icons. Views name an icon by its asset path
// ("packages/zelvaro_sdk/assets/icons/general__search.svg"); one table maps
// each name to a vendored file of the icon set.
class ZelIconAssets
{
public:
    static QString packagePath(const QString &iconName);
    static QStringList iconNames();
    // The resource path of the file for an asset path, empty when unknown.
    static QString resourceFor(const QString &assetPath);
    // The icon at size x size logical px, every painted pixel in the colour;
    // a null image for an unknown icon.
    static QImage render(const QString &assetPath, double size, const QColor &color, double dpr);
};

// Short form for the icon paths the views use.
inline QString zelIconPath(const char *name)
{
    return ZelIconAssets::packagePath(QString::fromLatin1(name));
}

} // namespace zel
