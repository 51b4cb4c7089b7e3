#pragma once

#include <QImage>

namespace zel {

// Blurs a premultiplied ARGB image in place with three box passes per axis,
// which approximate a Gaussian of the given sigma (in device pixels).
void gaussianBlur(QImage &image, double sigma);

} // namespace zel
