#pragma once

#include <QSizeF>

class QWidget;

namespace zel {

enum class ZelWindowSize { compact, medium, expanded };

// Window-size classes by logical width, and the tablet test by the shorter side.
class ZelBreakpoints
{
public:
    static ZelWindowSize forWidth(double width);
    static ZelWindowSize of(const QWidget *widget);
    static bool isTabletSize(const QSizeF &size);
    static bool isTabletDevice(const QWidget *widget);
};

} // namespace zel
