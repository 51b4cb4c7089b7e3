/*
 * Draws a busy spinner whose timer advances one step every 80 ms, a full turn in 960 ms. The timer
 * runs only between the show and hide events, so a hidden spinner causes no repaints.
 */
#include "widgets/zel_pxu_circular_loader.h"

#include <QPainter>
#include <QTimer>

namespace pxu {

namespace {
constexpr int kSegments = 12;
}

ZelPxuCircularLoader::ZelPxuCircularLoader(double radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("pxu_loader"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSegments;
        update();
    });
}

QSize ZelPxuCircularLoader::sizeHint() const
{
    // Rounds the diameter to the nearest pixel: radius 15 gives 30, radius 7.3 gives 15.
    const int side = int(m_radius * 2 + 0.5);
    return {side, side};
}

void ZelPxuCircularLoader::showEvent(QShowEvent *)
{
    m_timer->start();
}

void ZelPxuCircularLoader::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

void ZelPxuCircularLoader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    QColor color = palette().color(QPalette::WindowText);
    QPen pen(color, m_radius / 5.0, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSegments; ++i) {
        // Steps since segment i was the brightest; adding kSegments keeps it from going negative.
        // At step 0 segment 0 has age 0 and segment 11 age 1.
        const int age = (m_step - i + kSegments) % kSegments;
        // Opacity falls evenly from 1.0 at age 0 to 0.3 at age 11.
        color.setAlphaF(1.0 - 0.7 * age / double(kSegments - 1));
        pen.setColor(color);
        p.setPen(pen);
        p.save();
        p.rotate(360.0 * i / kSegments);
        p.drawLine(QPointF(0, -m_radius * 0.5), QPointF(0, -m_radius * 0.9));
        p.restore();
    }
}

} // namespace pxu
