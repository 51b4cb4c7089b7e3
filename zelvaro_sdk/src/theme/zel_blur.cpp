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
// Pixels beyond the ends count as transparent. The mean is rounded as
// (sum + window / 2) / window, computed with a multiplication: exact, since every
// sum times the window stays below 2^32.
void boxLine(const quint32 *src, int srcStride, quint32 *dst, int dstStride, int count, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            dst[i * dstStride] = src[i * srcStride];
        return;
    }
    const quint32 window = quint32(2 * radius + 1);
    const quint64 reciprocal = 0xFFFFFFFFull / window + 1;
    const quint32 half = window / 2;
    quint32 b = 0, g = 0, r = 0, a = 0;
    auto add = [&](quint32 px) {
        b += px & 0xFF;
        g += (px >> 8) & 0xFF;
        r += (px >> 16) & 0xFF;
        a += px >> 24;
    };
    auto remove = [&](quint32 px) {
        b -= px & 0xFF;
        g -= (px >> 8) & 0xFF;
        r -= (px >> 16) & 0xFF;
        a -= px >> 24;
    };
    auto mean = [&](quint32 sum) { return quint32((quint64(sum + half) * reciprocal) >> 32); };
    for (int i = 0; i <= std::min(radius, count - 1); ++i)
        add(src[i * srcStride]);
    for (int i = 0; i < count; ++i) {
        dst[i * dstStride] = mean(b) | (mean(g) << 8) | (mean(r) << 16) | (mean(a) << 24);
        if (i - radius >= 0)
            remove(src[(i - radius) * srcStride]);
        if (i + radius + 1 < count)
            add(src[(i + radius + 1) * srcStride]);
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
