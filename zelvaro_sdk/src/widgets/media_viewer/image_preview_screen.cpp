/*
 * Draws one picture from a URL, fitted to the page, and lets the user zoom and pan it. The view is
 * a transform laid over the fitted rectangle; wheel, drag and double click change it, directly or
 * by animation, and then go through report, which tells the owner about the zoom and asks for a
 * sharper picture when needed. Reads run in a coroutine, one at a time, through the image cache.
 */
#include "widgets/media_viewer/image_preview_screen.h"

#include "app_localizations.h"
#include "utils/detached.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
// Mixing entry by entry suffices for scale and shift. From fit to three times around x = 100, t =
// 0.5 gives scale 2 and dx = -100, so x = 100 stays put on the way too.
QTransform lerp(const QTransform &a, const QTransform &b, double t)
{
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QTransform(mix(a.m11(), b.m11()), mix(a.m12(), b.m12()), mix(a.m21(), b.m21()),
                      mix(a.m22(), b.m22()), mix(a.dx(), b.dx()), mix(a.dy(), b.dy()));
}
} // namespace

ImagePreviewScreen::ImagePreviewScreen(QString url, std::function<void(bool)> onZoomChanged,
                                       QWidget *parent)
    : ZelWidget(parent)
    , m_url(std::move(url))
    , m_onZoomChanged(std::move(onZoomChanged))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ImagePreviewScreen"));
    setMouseTracking(false);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kZoomMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_transform = lerp(m_from, m_to, v.toDouble());
        update();
        report();
    });
    m_decodeWidth = wantedWidth();
    const ZelImageCache::Key key = ZelImageCache::keyOf(m_url, m_decodeWidth, ZelDecodeFit::shrink);
    m_hold = ZelImageHold(key);
    if (std::optional<QImage> cached = ZelImageCache::instance().cached(key)) {
        m_image = *cached;
        // Asked at 2048 and returned at 1600, the picture has no more detail to give, and zooming
        // in starts no further read.
        m_sharpest = m_image.width() < m_decodeWidth;
    } else {
        m_loading = true;
        detached(load(QPointer<ImagePreviewScreen>(this), m_url, m_decodeWidth),
                 QStringLiteral("image_preview_load"));
    }
    retranslate();
}

ImagePreviewScreen::~ImagePreviewScreen() = default;

// Static with a QPointer because the gallery can delete the page while the read is pending; self
// is tested after the co_await, before members are touched.
QCoro::Task<> ImagePreviewScreen::load(QPointer<ImagePreviewScreen> self, QString url, int width)
{
    auto task = ZelImageCache::instance().load(url, width, ZelDecodeFit::shrink);
    const ZelImageLoad result = co_await std::move(task);
    if (!self)
        co_return;
    self->m_loading = false;
    if (result.ok()) {
        // The sharper picture takes the place of the one shown: same aspect,
        // so the fitted place and the transform stay as they are.
        self->m_image = result.image;
        self->m_hold = ZelImageHold(ZelImageCache::keyOf(url, width, ZelDecodeFit::shrink));
        self->m_decodeWidth = width;
        self->m_sharpest = result.image.width() < width;
        self->m_failed = false;
    } else if (self->m_image.isNull()) {
        self->m_failed = true;
    } else {
        // A sharper read failed: the one shown stays, and no other is tried.
        self->m_sharpest = true;
    }
    self->retranslate();
    self->update();
    Q_EMIT self->loaded();
    // The zoom may have grown during this read, when sharpen declined to start another; m_loading
    // is clear by now, so this call catches up.
    self->sharpen();
}

int ImagePreviewScreen::wantedWidth() const
{
    // Fitted, the picture is at most as wide as the page, and the page at
    // most as wide as its screen; zoomed, that many times wider.
    const QScreen *on = screen();
    const int screenWidth = on ? on->size().width() : width();
    const double base = m_image.isNull() ? std::max(width(), screenWidth) : fittedRect().width();
    const double wanted = std::max(1.0, base * devicePixelRatioF() * std::max(1.0, scale()));
    // Rounds up to whole steps: 1000 wide at pixel ratio 1 and scale 3 needs 3000, which is 5.86
    // steps, so 6 steps or 3072.
    return int(std::ceil(wanted / kWidthStep)) * kWidthStep;
}

void ImagePreviewScreen::sharpen()
{
    if (m_loading || m_sharpest || m_image.isNull())
        return;
    const int wanted = wantedWidth();
    if (wanted <= m_decodeWidth)
        return;
    m_loading = true;
    detached(load(QPointer<ImagePreviewScreen>(this), m_url, wanted),
             QStringLiteral("image_preview_load"));
}

double ImagePreviewScreen::scale() const
{
    const double sx = std::hypot(m_transform.m11(), m_transform.m12());
    const double sy = std::hypot(m_transform.m21(), m_transform.m22());
    return std::max(sx, sy);
}

QRectF ImagePreviewScreen::fittedRect() const
{
    if (m_image.isNull())
        return {};
    // Small pictures are enlarged too: 100 x 100 in a page of 1200 x 800 becomes 800 x 800,
    // starting at x = 200.
    const QSizeF shown = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void ImagePreviewScreen::setTransform(const QTransform &transform)
{
    // A running zoom would overwrite the new transform on its next step.
    m_animation->stop();
    m_transform = transform;
    update();
    report();
}

void ImagePreviewScreen::report()
{
    if (m_onZoomChanged)
        m_onZoomChanged(isZoomed());
    sharpen();
}

void ImagePreviewScreen::doubleTapAt(QPointF p)
{
    // Above 1.5 back to fit; else three times around the point, which stays put.
    const QTransform target =
        scale() > 1.5 ? QTransform() : QTransform(3, 0, 0, 3, -2 * p.x(), -2 * p.y());
    animateZoom(target);
}

void ImagePreviewScreen::animateZoom(const QTransform &target)
{
    m_animation->stop();
    // Starts from the view as it is now, even in the middle of an earlier zoom. Both ends are set
    // before setCurrentTime, which may already emit a value mixed from them.
    m_from = m_transform;
    m_to = target;
    if (ZelPlatformSettings::instance().disableAnimations()) {
        m_transform = target;
        update();
        report();
        return;
    }
    m_animation->setCurrentTime(0);
    m_animation->start();
}

void ImagePreviewScreen::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    doubleTapAt(event->position());
}

void ImagePreviewScreen::mousePressEvent(QMouseEvent *event)
{
    // A fitted image leaves drags to the gallery, which pages with them.
    if (event->button() != Qt::LeftButton || !isZoomed()) {
        event->ignore();
        return;
    }
    // Freezes a zoom in progress, so the pan continues from the transform shown at this moment.
    m_animation->stop();
    m_panFrom = event->position();
}

void ImagePreviewScreen::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_panFrom) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - *m_panFrom;
    m_panFrom = event->position();
    // The shift is applied after the scale and so counts in view pixels: 10 pixels of pointer
    // travel move the picture by 10, at scale 3 too.
    setTransform(m_transform * QTransform::fromTranslate(delta.x(), delta.y()));
}

void ImagePreviewScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // Without a pan the release goes on to the gallery, which measures its swipe with it.
    if (!m_panFrom) {
        event->ignore();
        return;
    }
    m_panFrom.reset();
}

void ImagePreviewScreen::wheelEvent(QWheelEvent *event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    const double current = scale();
    // Clamped before the factor is taken, so the limits hold: from 9, a step of 1 asks for 10.8,
    // gets 10, and the factor becomes 1.11.
    const double next = std::clamp(current * std::pow(1.2, steps), kMinScale, kMaxScale);
    const double factor = next / current;
    const QPointF p = event->position();
    // Scales about the pointer: the point under it stays under it.
    setTransform(m_transform *
                 QTransform(factor, 0, 0, factor, p.x() * (1 - factor), p.y() * (1 - factor)));
}

void ImagePreviewScreen::retranslate()
{
    setAccessibleName(m_failed ? ZelL10nContext::l10n(this).mediaImageUnavailable() : QString());
}

void ImagePreviewScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_image.isNull()) {
        // While it cannot be had: the image glyph, white at 70 %.
        const QImage glyph = ZelIconAssets::render(zelIconPath("files__file_image.svg"), 48,
                                                   QColor(255, 255, 255, 178), devicePixelRatioF());
        p.drawImage(QRectF((width() - 48) / 2.0, (height() - 48) / 2.0, 48, 48), glyph);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The fitted rectangle is in page coordinates and the transform adds zoom and pan, so a
    // sharper picture lands in the same place.
    p.setTransform(m_transform);
    p.drawImage(fittedRect(), m_image);
}

} // namespace zel
