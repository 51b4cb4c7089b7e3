// Drawing in bands of rows gives the pixels one call gives: fills, unscaled
// pictures (whole or a part, on plain and high-density devices) and scaled
// pictures clipped band by band.

#include "zel_banded_paint.h"

#include <QPainter>
#include <QTest>

#include <functional>

using namespace zel;

namespace {
QImage canvas(QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// A picture whose every row and column differ, so a shifted band shows.
QImage gradientPicture(QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 5) % 256, (x + y) % 256, 255));
    return image;
}

QImage paint(QSize size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    QImage image = canvas(size, ratio);
    QPainter p(&image);
    draw(p);
    return image;
}
} // namespace

class TstBandedPaint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsOneCall_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("one row") << 1 << 1.0;
        QTest::newRow("one band less a row") << kPaintBandRows - 1 << 1.0;
        QTest::newRow("one band") << kPaintBandRows << 1.0;
        QTest::newRow("one band and a row") << kPaintBandRows + 1 << 1.0;
        QTest::newRow("many bands") << 301 << 1.0;
        QTest::newRow("many bands, twice the density") << 301 << 2.0;
    }
    void sameAsOneCall()
    {
        QFETCH(int, rows);
        QFETCH(qreal, ratio);
        const QSize size(90, rows + 10);
        const QRect area(5, 4, 80, rows);
        const QColor colour(30, 120, 200, 180);

        QCOMPARE(paint(size, ratio, [&](QPainter &p) { zelFillInBands(p, area, colour); }),
                 paint(size, ratio, [&](QPainter &p) { p.fillRect(area, colour); }));

        // Unscaled: the picture has the device's density.
        QImage picture = gradientPicture(area.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        QCOMPARE(paint(size, ratio,
                       [&](QPainter &p) { zelDrawImageInBands(p, QRectF(area), picture); }),
                 paint(size, ratio, [&](QPainter &p) { p.drawImage(QRectF(area), picture); }));

        // A part of a larger picture.
        const QImage larger = gradientPicture((area.size() + QSize(20, 30)) * ratio);
        const QRect part(QPoint(10, 15) * ratio, area.size() * ratio);
        QCOMPARE(paint(size, ratio,
                       [&](QPainter &p) { zelDrawImageInBands(p, QRectF(area), larger, part); }),
                 paint(size, ratio,
                       [&](QPainter &p) { p.drawImage(QRectF(area), larger, QRectF(part)); }));

        // Scaled and smoothed: bands clip, the sampling stays.
        const QImage small = gradientPicture(QSize(23, 17));
        auto scaled = [&](QPainter &p) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(area), small);
        };
        QCOMPARE(paint(size, ratio,
                       [&](QPainter &p) { zelClipInBands(p, area, [&] { scaled(p); }); }),
                 paint(size, ratio, scaled));
    }
};

QTEST_GUILESS_MAIN(TstBandedPaint)
#include "tst_banded_paint.moc"
