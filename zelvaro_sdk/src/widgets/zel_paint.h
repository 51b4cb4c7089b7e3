#pragma once

#include "zel_color.h"
#include "zel_shadows.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace zel {

// A rounded box with an optional hairline border drawn inside its edge.
void zelPaintBox(QPainter &painter, const QRectF &rect, double radius, ZelColor fill,
                 std::optional<ZelColor> border = std::nullopt, double borderWidth = 1.0);

} // namespace zel
