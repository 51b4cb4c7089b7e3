/*
 * Shows one picture from the image cache, or an icon when it cannot be loaded. The first show
 * event looks in the cache and, on a miss, starts a coroutine; both ways end in finish(), which
 * stores the picture or the failure and emits settled(). A generation counter ties each running
 * load to the address it was started for, so a late result for an earlier address is dropped.
 * Painting uses only the state that finish() left.
 */
#include "zel_image.h"

#include "app_localizations.h"
#include "utils/detached.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <limits>

namespace zel {

namespace {
bool finite(double v)
{
    return std::isfinite(v);
}
} // namespace

ZelImage::ZelImage(QString address, ZelBoxFit fit, double width, double height, QWidget *parent)
    : ZelWidget(parent)
    , m_address(std::move(address))
    , m_fit(fit)
    , m_width(width)
    , m_height(height)
{
    // A width that is infinite, NaN or negative sets no constraint, so the layout decides; the
    // height below is treated the same way.
    if (finite(width) && width >= 0)
        setFixedWidth(qRound(width));
    if (finite(height) && height >= 0)
        setFixedHeight(qRound(height));
    // Holds the unavailable icon, made on the first failure: most pictures load.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// For example, a box 33 wide at a ratio of 1.25 gives 41.25, rounded up to 42 pixels. Under cover
// a picture can be drawn wider than its box, so the box's width would give too few pixels.
std::optional<int> ZelImage::decodeWidth(ZelBoxFit fit, double width, double pixelRatio)
{
    if (!finite(width) || width <= 0 || (fit != ZelBoxFit::contain && fit != ZelBoxFit::scaleDown))
        return std::nullopt;
    const double ratio = finite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1.0;
    return int(std::ceil(width * ratio));
}

// A 200x100 image in a 100x100 box becomes 100x50 at (0, 25) under contain, and stays 200x100 at
// (-50, 0) under cover, where painting clips the overhang.
QRectF ZelImage::placement(ZelBoxFit fit, QSizeF image, const QRectF &box)
{
    // Also keeps the divisions by the image's width and height below away from zero.
    if (image.isEmpty() || box.isEmpty())
        return box;
    QSizeF size = image;
    switch (fit) {
    case ZelBoxFit::fill:
        return box;
    case ZelBoxFit::contain:
        size = image.scaled(box.size(), Qt::KeepAspectRatio);
        break;
    case ZelBoxFit::cover:
        size = image.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        break;
    case ZelBoxFit::fitWidth:
        size = QSizeF(box.width(), image.height() * box.width() / image.width());
        break;
    case ZelBoxFit::fitHeight:
        size = QSizeF(image.width() * box.height() / image.height(), box.height());
        break;
    case ZelBoxFit::none:
        break;
    // Only ever shrinks: 80x20 in a 100x100 box keeps its size, while 200x100 becomes 100x50.
    case ZelBoxFit::scaleDown:
        if (image.width() > box.width() || image.height() > box.height())
            size = image.scaled(box.size(), Qt::KeepAspectRatio);
        break;
    }
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                  size.width(), size.height());
}

void ZelImage::setClipCircle(bool circle)
{
    m_circle = circle;
    update();
}

void ZelImage::setAddress(QString address)
{
    // Setting the same address again does nothing, so it does not retry a failed load.
    if (address == m_address)
        return;
    m_address = std::move(address);
    // A load still running for the old address now fails the check in loadInto() and cannot
    // overwrite the new state.
    ++m_generation;
    m_hold.reset();
    m_image = QImage();
    m_state = State::idle;
    m_failure = ZelImageFailure::none;
    if (m_unavailable)
        m_unavailable->hide();
    update();
    // A hidden view stays idle, and showEvent() starts the load later.
    if (isVisible())
        start();
}

QSize ZelImage::sizeHint() const
{
    return QSize(finite(m_width) ? qRound(m_width) : 40, finite(m_height) ? qRound(m_height) : 40);
}

void ZelImage::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    // Hiding and showing the view again neither reloads a picture nor retries a failure.
    if (m_state == State::idle)
        start();
}

void ZelImage::start()
{
    const double ratio = devicePixelRatioF();
    const ZelImageCache::Key key =
        ZelImageCache::keyOf(m_address, decodeWidth(m_fit, m_width, ratio));
    // A cached image is drawn at once, so a rebuilt row does not blink.
    if (std::optional<QImage> image = ZelImageCache::instance().cached(key)) {
        finish(key, ZelImageLoad{*image, ZelImageFailure::none});
        return;
    }
    // Set before the task starts, because finish() sets the final state and must not be
    // overwritten from here.
    m_state = State::loading;
    detached(loadInto(key, ++m_generation), QStringLiteral("image_view"));
}

// The coroutine can outlive the widget, so after the wait it reaches members only through the
// guarded pointer, and only if no newer load or address has taken over.
QCoro::Task<> ZelImage::loadInto(ZelImageCache::Key key, quint64 generation)
{
    QPointer<ZelImage> self(this);
    auto task = ZelImageCache::instance().load(
        key.address, key.decodeWidth ? std::optional(key.decodeWidth) : std::nullopt);
    const ZelImageLoad result = co_await std::move(task);
    if (!self || self->m_generation != generation)
        co_return;
    self->finish(key, result);
}

void ZelImage::finish(const ZelImageCache::Key &key, const ZelImageLoad &result)
{
    m_failure = result.failure;
    if (result.ok()) {
        m_image = result.image;
        // The new hold is taken before the assignment releases the old one, so the count for an
        // unchanged key does not touch zero in between.
        m_hold = ZelImageHold(key);
        m_state = State::loaded;
        if (m_unavailable)
            m_unavailable->hide();
    } else {
        m_image = QImage();
        m_hold.reset();
        m_state = State::failed;
        // The icon is made once and then only hidden or shown by later loads.
        const bool made = !m_unavailable;
        if (made) {
            m_unavailable =
                new ZelIcon(zelIconPath("files__file_image.svg"), 20, std::nullopt, {}, this);
            m_unavailable->setColor(zel().textDisabled);
            static_cast<QHBoxLayout *>(layout())->addWidget(m_unavailable, 0, Qt::AlignCenter);
        }
        m_unavailable->show();
        // Placed now, not on the next pass of the event loop: a picture of
        // the view taken on `settled` shows it.
        if (made)
            layout()->activate();
    }
    retranslate();
    update();
    Q_EMIT settled();
}

// Reads the state, so finish() calls it after setting that; outside a failure the label is empty.
void ZelImage::retranslate()
{
    const QString label =
        m_state == State::failed ? ZelL10nContext::l10n(this).imageUnavailable() : QString();
    setAccessibleName(label);
    if (m_unavailable)
        m_unavailable->setAccessibleName(label);
}

void ZelImage::applyTheme()
{
    if (m_unavailable)
        m_unavailable->setColor(zel().textDisabled);
}

void ZelImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (m_circle) {
        QPainterPath circle;
        circle.addEllipse(box);
        p.setClipPath(circle);
    }
    if (m_state == State::loaded && !m_image.isNull()) {
        // The image was decoded for the device's pixels: its logical size is
        // what it is drawn at.
        const QSizeF natural = QSizeF(m_image.size()) / std::max(1.0, devicePixelRatioF());
        // Cover and none can draw past the box, so it is clipped; intersecting keeps the circle
        // set above.
        p.setClipRect(box, m_circle ? Qt::IntersectClip : Qt::ReplaceClip);
        p.drawImage(placement(m_fit, natural, box), m_image);
    }
}

} // namespace zel
