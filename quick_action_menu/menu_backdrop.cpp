/*
 * Builds the blurred picture shown behind the menu. renderBlurredBackdrop() draws the parent's
 * background and then the visible children below the entry into one image, and boxBlur() smooths
 * it in place. Each pass runs blurLine() over the rows and then the columns; the running sum keeps
 * the cost per pixel the same for every radius.
 */
#include "menu_backdrop.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qam {

namespace {
// Three passes of a box of width 2r+1 have a variance of (w*w-1)/4.
int boxRadius(double sigma)
{
    if (sigma <= 0.5)
        return 0;
    // Solves sigma * sigma = (w * w - 1) / 4 for w and then r: sigma 10 gives w near 20.02 and r
    // near 9.51, rounded to 10.
    return int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
}

// One running-sum pass along a line of n pixels spaced by `step` words.
void blurLine(quint32 *line, int n, int step, int r, std::vector<quint32> &buf)
{
    // The copy keeps the source pixels, since the line is overwritten while the window still needs
    // them.
    buf.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        buf[size_t(i)] = line[i * step];
    const int w = 2 * r + 1;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](quint32 px, int sign) {
        for (int c = 0; c < 4; ++c)
            sum[c] += sign * int((px >> (8 * c)) & 0xff);
    };
    // Positions beyond the ends repeat the edge pixel, so the window always holds w samples and
    // the edges do not darken.
    for (int i = -r; i <= r; ++i)
        add(buf[size_t(std::clamp(i, 0, n - 1))], 1);
    for (int i = 0; i < n; ++i) {
        quint32 out = 0;
        for (int c = 0; c < 4; ++c)
            out |= quint32(std::clamp(sum[c] / w, 0, 255)) << (8 * c);
        line[i * step] = out;
        // Slides the window on to i + 1: with r 2 and i 5, pixel 8 comes in and pixel 3 goes out.
        add(buf[size_t(std::clamp(i + r + 1, 0, n - 1))], 1);
        add(buf[size_t(std::clamp(i - r, 0, n - 1))], -1);
    }
}
} // namespace

void boxBlur(QImage &image, double sigmaX, double sigmaY)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int rx = boxRadius(sigmaX);
    const int ry = boxRadius(sigmaY);
    const int width = image.width();
    const int height = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto *bits = reinterpret_cast<quint32 *>(image.bits());
    std::vector<quint32> buf;
    for (int pass = 0; pass < 3; ++pass) {
        if (rx > 0)
            for (int y = 0; y < height; ++y)
                blurLine(bits + y * stride, width, 1, rx, buf);
        if (ry > 0)
            for (int x = 0; x < width; ++x)
                blurLine(bits + x, height, stride, ry, buf);
    }
}

QImage renderBlurredBackdrop(const QWidget *entry, double sigmaX, double sigmaY)
{
    QWidget *window = entry ? entry->parentWidget() : nullptr;
    if (!window || window->size().isEmpty())
        return QImage();
    const double dpr = window->devicePixelRatioF();
    QImage image((QSizeF(window->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    window->render(&image, QPoint(), QRegion(window->rect()), QWidget::DrawWindowBackground);
    for (QObject *object : window->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child == entry)
            break; // children are in stacking order: the rest lie above
        if (!child || !child->isVisible() || child->isWindow())
            continue;
        child->render(&image, child->pos());
    }
    // The blur counts in device pixels: sigma 10 at a pixel ratio of 2 becomes 20.
    boxBlur(image, sigmaX * dpr, sigmaY * dpr);
    return image;
}

} // namespace qam
