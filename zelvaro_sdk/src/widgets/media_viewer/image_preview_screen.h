#pragma once

#include "widgets/images/zel_image_cache.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTransform>

#include <functional>

class QVariantAnimation;

namespace zel {

// An image fitted inside the page, zoomable between 0.5 and 10 times: the
// wheel zooms around the pointer, a drag pans a zoomed image, and a double
// click triples the image around the clicked point, or returns a zoomed one
// (above 1.5) to fit, over 300 ms. Every change reports whether the image is
// zoomed (largest axis scale above 1.01), so the gallery can lock paging.
//
// The picture is read no larger than the screen shows it: as wide as the
// screen at first, wider as the user zooms in (up to the zoom's need), and
// never past the image cache's pixel ceiling, so a camera photo of any size
// opens at a bounded cost in memory.
class ImagePreviewScreen : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 10.0;
    static constexpr int kZoomMs = 300;
    // Decode widths are asked in steps of this many pixels, so that nearby
    // zoom levels share one cached picture.
    static constexpr int kWidthStep = 512;

    ImagePreviewScreen(QString url, std::function<void(bool)> onZoomChanged,
                       QWidget *parent = nullptr);
    ~ImagePreviewScreen() override;

    const QString &url() const { return m_url; }
    const QTransform &transform() const { return m_transform; }
    // The largest scale factor on an axis of the current transform.
    double scale() const;
    bool isZoomed() const { return scale() > 1.01; }
    bool hasImage() const { return !m_image.isNull(); }
    bool unavailable() const { return m_failed; }
    // The size of the picture as read (not as shown).
    QSize decodedSize() const { return m_image.size(); }
    // The width the picture was last asked at.
    int decodeWidth() const { return m_decodeWidth; }
    // Where the fitted image sits before the transform.
    QRectF fittedRect() const;
    QVariantAnimation *zoomAnimation() const { return m_animation; }

    // The double-tap rule at a point of the view.
    void doubleTapAt(QPointF point);
    void setTransform(const QTransform &transform);

Q_SIGNALS:
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void retranslate() override;

private:
    static QCoro::Task<> load(QPointer<ImagePreviewScreen> self, QString url, int width);
    void animateZoom(const QTransform &target);
    void report();
    // The decode width the current zoom needs: the shown width in device
    // pixels, in steps of kWidthStep.
    int wantedWidth() const;
    // Asks for a sharper picture when the zoom needs more than the current one has.
    void sharpen();

    QString m_url;
    std::function<void(bool)> m_onZoomChanged;
    QImage m_image;
    bool m_failed = false;
    ZelImageHold m_hold;
    int m_decodeWidth = 0;
    bool m_loading = false;
    bool m_sharpest = false; // the picture came back narrower than asked: no more to have
    QTransform m_transform;
    QTransform m_from;
    QTransform m_to;
    QVariantAnimation *m_animation;
    std::optional<QPointF> m_panFrom;
};

} // namespace zel
