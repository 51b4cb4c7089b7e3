/*
 * Loads a user's picture on first paint and draws it clipped to a circle. start() either finishes
 * at once from the cache or runs a coroutine that ends in finish() and asks the row to repaint.
 * Until finish() has run, paint() draws nothing; after it, either the picture or the placeholder
 * circle.
 */
#include "message_avatar.h"

#include "utils/detached.h"
#include "widgets/images/zel_avatar.h"
#include "widgets/images/zel_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace zel {

MessageAvatar::MessageAvatar(qint64 saId, int size, QWidget *row)
    : QObject(row)
    , m_saId(saId)
    , m_size(size)
    , m_row(row)
{}

void MessageAvatar::paint(QPainter &p, const QRect &box, const QColor &placeholder)
{
    // Kept from the latest paint, because loadInto() has to know which part of the row to repaint
    // when the picture arrives.
    m_box = box;
    if (!m_started)
        start(p.device()->devicePixelRatioF());
    if (m_image.isNull() && !m_failed)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(box));
    p.setClipPath(circle, Qt::IntersectClip);
    if (m_failed) {
        p.fillPath(circle, placeholder);
    } else {
        const QSizeF size = QSizeF(m_image.size()) / m_image.devicePixelRatio();
        p.drawImage(ZelImage::placement(ZelBoxFit::contain, size, QRectF(box)), m_image);
    }
    p.restore();
}

void MessageAvatar::start(double pixelRatio)
{
    // Set before the address is checked, so an empty address is not looked up again on later
    // paints: nothing is drawn and hasFailed() stays false.
    m_started = true;
    m_address = ZelAvatar::addressFor(m_saId);
    if (m_address.isEmpty())
        return;
    const ZelImageCache::Key key = ZelImageCache::keyOf(
        m_address, ZelImage::decodeWidth(ZelBoxFit::contain, m_size, pixelRatio));
    // A cached picture is drawn at once, so a row built again does not blink.
    if (std::optional<QImage> image = ZelImageCache::instance().cached(key)) {
        finish(key, ZelImageLoad{*image, ZelImageFailure::none});
        return;
    }
    m_hold = ZelImageHold(key);
    detached(loadInto(key), QStringLiteral("message_avatar"));
}

QCoro::Task<> MessageAvatar::loadInto(ZelImageCache::Key key)
{
    // The row, and this object with it, can be deleted while the load is suspended, so no member
    // may be touched after co_await before this guard is checked.
    QPointer<MessageAvatar> self(this);
    auto task = ZelImageCache::instance().load(
        key.address, key.decodeWidth ? std::optional(key.decodeWidth) : std::nullopt);
    const ZelImageLoad result = co_await std::move(task);
    if (!self)
        co_return;
    self->finish(key, result);
    if (self->m_row && !self->m_box.isEmpty())
        self->m_row->update(self->m_box);
}

void MessageAvatar::finish(const ZelImageCache::Key &key, const ZelImageLoad &result)
{
    if (result.ok()) {
        m_image = result.image;
        m_hold = ZelImageHold(key);
        m_failed = false;
    } else {
        m_image = QImage();
        m_hold.reset();
        m_failed = true;
    }
}

} // namespace zel
