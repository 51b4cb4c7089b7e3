#include "zel_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zel {

namespace {
// Box radii of three passes whose combination has the wanted standard deviation.
std::array<int, 3> boxRadii(double sigma)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[size_t(i)] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass over a line of pixels (4 channels), reading src and writing dst.
void boxLine(const quint32 *src, int srcStride, quint32 *dst, int dstStride, int count, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            dst[i * dstStride] = src[i * srcStride];
        return;
    }
    const int window = 2 * radius + 1;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int index, int sign) {
        if (index < 0 || index >= count)
            return;
        const quint32 px = src[index * srcStride];
        for (int c = 0; c < 4; ++c)
            sum[c] += sign * int((px >> (c * 8)) & 0xFF);
    };
    for (int i = -radius; i <= radius; ++i)
        add(i, 1);
    for (int i = 0; i < count; ++i) {
        quint32 out = 0;
        for (int c = 0; c < 4; ++c)
            out |= quint32(std::clamp((sum[c] + window / 2) / window, 0, 255)) << (c * 8);
        dst[i * dstStride] = out;
        add(i - radius, -1);
        add(i + radius + 1, 1);
    }
}
} // namespace

void gaussianBlur(QImage &image, double sigma)
{
    if (sigma < 0.5 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<quint32> buffer(size_t(w) * size_t(h));
    auto *pixels = reinterpret_cast<quint32 *>(image.bits());
    const int stride = int(image.bytesPerLine() / 4);
    for (int radius : boxRadii(sigma)) {
        for (int y = 0; y < h; ++y)
            boxLine(pixels + y * stride, 1, buffer.data() + size_t(y) * w, 1, w, radius);
        for (int x = 0; x < w; ++x)
            boxLine(buffer.data() + x, w, pixels + x, stride, h, radius);
    }
}

} // namespace zel
