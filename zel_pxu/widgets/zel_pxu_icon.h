#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

class QWidget;

namespace pxu {

// The package's own icons, compiled into it. Only names of letters, digits,
// "_" and "-" are looked up.
class ZelPxuIcon
{
public:
    // An empty name: an empty 0 x 0 box; an unknown or malformed name: an
    // empty 16 x 16 box; else the icon at 16 x 16, tinted when a colour is given.
    static QWidget *get(const QString &name, std::optional<QColor> color = std::nullopt);
    // The icon itself; null for an empty, unknown or malformed name.
    static QIcon icon(const QString &name, std::optional<QColor> color = std::nullopt);
    // The resource path of a name, or empty when the name is not one.
    static QString assetPath(const QString &name);
    static bool exists(const QString &name);
};

} // namespace pxu
