/*
 * Shows a still avatar where a tile has no video. NoVideoTrackWidget reads the participant's name
 * and picture address once, in its constructor, and puts them into a builder; it keeps no link to
 * the participant, so showing later changes takes a new widget. CallAvatarPlaceholder runs that
 * builder from its resize event, whenever the box calls for another avatar size.
 * CallInitialsAvatar paints itself once into an image and then reuses that image for its paint
 * events.
 */
#include "screens/meeting/video/call_avatars.h"

#include "core/callkit/room/participant.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/video/call_tile_parts.h"
#include "widgets/images/zel_call_avatar.h"
#include "widgets/zel_avatar_text.h"
#include "zel_banded_paint.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zel {

CallInitialsAvatar::CallInitialsAvatar(QString name, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_name(std::move(name))
    , m_size(size)
{
    setObjectName(QStringLiteral("CallInitialsAvatar"));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize CallInitialsAvatar::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

QColor CallInitialsAvatar::fill() const
{
    // Each channel is 32 % hue and 68 % ground: a hue channel of 0.5 over a ground of 0.1 gives
    // 0.228. The result is opaque, so nothing beneath the circle shows through.
    const ZelColor hue = ZelAvatarText::hueFor(this, m_name);
    QColor ground = CallTileColors::avatarGround().q();
    const double a = 0.32;
    return QColor::fromRgbF(float(hue.q().redF() * a + ground.redF() * (1 - a)),
                            float(hue.q().greenF() * a + ground.greenF() * (1 - a)),
                            float(hue.q().blueF() * a + ground.blueF() * (1 - a)));
}

void CallInitialsAvatar::paintEvent(QPaintEvent *)
{
    // A tile repaints with every frame of the video beside it; the avatar itself changes
    // only with its size, the screen's pixel ratio or the theme.
    const double dpr = devicePixelRatioF();
    const QColor ground = fill();
    // The size needs no test here because it is fixed at construction.
    if (m_painted.isNull() || m_painted.devicePixelRatio() != dpr || m_paintedFill != ground) {
        // The image is measured in device pixels and rounded up, so that a fraction isn't cut off:
        // size 45 at ratio 1.5 is 67.5, which gives 68. With the ratio set on the image, the
        // painting below works in logical units.
        const int side = int(std::ceil(m_size * dpr));
        m_painted = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        m_painted.setDevicePixelRatio(dpr);
        m_painted.fill(Qt::transparent);
        QPainter p(&m_painted);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        const QRectF circle(0, 0, m_size, m_size);
        p.drawEllipse(circle);
        QFont font = zelText().titleMedium.withWeight(500).withSize(0.36 * m_size).font();
        p.setFont(font);
        p.setPen(CallStage::white().q());
        p.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, ZelAvatarText::initials(m_name));
        m_paintedFill = ground;
    }
    QPainter p(this);
    zelDrawImageInBands(p, QRectF(QPointF(0, 0), m_painted.deviceIndependentSize()), m_painted);
}

void CallInitialsAvatar::applyTheme()
{
    // Dropping the image forces a new one even when the fill stays the same, since the text style
    // comes from the theme too.
    m_painted = QImage();
    update();
}

CallAvatarPlaceholder::CallAvatarPlaceholder(Builder builder, QWidget *parent)
    : QWidget(parent)
    , m_builder(std::move(builder))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double CallAvatarPlaceholder::avatarSizeFor(const QSize &box)
{
    // A shorter side of 100 gives 36; 60 would give 21.6 and is raised to 28, and 300 would give
    // 108 and is cut to 72.
    return std::clamp(0.36 * std::min(box.width(), box.height()), 28.0, 72.0);
}

void CallAvatarPlaceholder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double size = avatarSizeFor(this->size());
    // The start value of -1 matches no real size, so the first resize builds the avatar. Later
    // resizes that leave the size within its limits unchanged only move it.
    if (!m_avatar || !qFuzzyCompare(size, m_size)) {
        delete m_avatar;
        m_size = size;
        m_avatar = m_builder ? m_builder(size) : nullptr;
        if (m_avatar) {
            m_avatar->setParent(this);
            // Qt hides a widget when its parent changes, so it has to be shown again.
            m_avatar->show();
        }
    }
    if (m_avatar) {
        const int side = int(std::ceil(size));
        m_avatar->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    }
}

NoVideoTrackWidget::NoVideoTrackWidget(Participant *participant, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoVideoTrackWidget"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QString name;
    if (participant) {
        m_address = participant->attributes().value(QStringLiteral("userAvatar"));
        // Without a name the identity supplies the initials. A null participant leaves both name
        // and address empty.
        name = participant->name().isEmpty() ? participant->identity() : participant->name();
    }
    // The local copy lets the builder capture plain values instead of this widget.
    const QString address = m_address;
    m_placeholder = new CallAvatarPlaceholder([address, name](double size) -> QWidget * {
        if (!address.isEmpty())
            return new ZelCallAvatar(address, size);
        return new CallInitialsAvatar(name, size);
    });
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    box->addWidget(m_placeholder);
}

} // namespace zel
