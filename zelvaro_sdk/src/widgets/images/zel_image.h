#pragma once

#include "zel_image_cache.h"
#include "zel_widget.h"

#include <optional>

namespace zel {

class ZelIcon;

// How an image fills its box.
enum class ZelBoxFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

// A network image: loads through the image cache when it is first shown,
// decoded at the width it is drawn at, draws nothing while loading and an
// image icon labelled "Image unavailable" when it cannot be loaded. The image
// is held in the cache while the view lives.
class ZelImage : public ZelWidget
{
    Q_OBJECT
public:
    enum class State { idle, loading, loaded, failed };

    // A width or height that is not finite lets the view take the room its
    // layout gives it.
    ZelImage(QString address, ZelBoxFit fit, double width, double height,
             QWidget *parent = nullptr);

    // ceil(width x ratio) for a finite positive width under contain or
    // scale-down; otherwise none: the image is decoded at its own size.
    static std::optional<int> decodeWidth(ZelBoxFit fit, double width, double pixelRatio);
    // Where an image of a size is drawn in a box under a fit.
    static QRectF placement(ZelBoxFit fit, QSizeF image, const QRectF &box);

    // Draws the image (and the unavailable box) inside a circle.
    void setClipCircle(bool circle);
    void setAddress(QString address);

    QString address() const { return m_address; }
    ZelBoxFit fit() const { return m_fit; }
    State state() const { return m_state; }
    ZelImageFailure failure() const { return m_failure; }
    QImage image() const { return m_image; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // Loading ended, with an image or a failure.
    void settled();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void retranslate() override;
    void applyTheme() override;

private:
    void start();
    QCoro::Task<> loadInto(ZelImageCache::Key key, quint64 generation);
    void finish(const ZelImageCache::Key &key, const ZelImageLoad &result);

    QString m_address;
    ZelBoxFit m_fit;
    double m_width;
    double m_height;
    bool m_circle = false;
    State m_state = State::idle;
    ZelImageFailure m_failure = ZelImageFailure::none;
    QImage m_image;
    ZelImageHold m_hold;
    quint64 m_generation = 0;
    ZelIcon *m_unavailable = nullptr;
};

} // namespace zel
