/*
 * Shows a short burst of emoji flying out from the middle of a window. The service owns the
 * particles and the timers; the overlay is a child of the window that only borrows the list and
 * paints it. Each tick moves the particles, asks for a repaint and starts the next tick, until the
 * end timer removes the overlay. A new burst or a change of clock goes through the same end()
 * first, so at most one burst runs.
 */
#include "core/ui/firework_service.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zel {

// Moves one tick: the position uses the old velocity, and gravity counts from the next step. Life
// grows by 0.01, so it takes 100 steps to reach 1. Opacity falls in a line from fadeStart to 1:
// with fadeStart 0.6 and life 0.8 it is 1 - 0.2 / 0.4 = 0.5. Beyond 1 the clamp holds it at 0.
void FireworkParticle::step()
{
    position += velocity;
    velocity.ry() += gravity;
    if (life > fadeStart)
        opacity = std::clamp(1.0 - (life - fadeStart) / (1.0 - fadeStart), 0.0, 1.0);
    rotation += spin;
    life += 0.01;
}

// The list is not copied, so it must outlive the overlay. Mouse input passes through to the window
// below, and the event filter keeps the overlay as large as the window.
FireworkOverlay::FireworkOverlay(QWidget *window, const QList<FireworkParticle> *particles)
    : QWidget(window)
    , m_particles(particles)
{
    setObjectName(QStringLiteral("FireworkOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(this);
    setGeometry(window->rect());
}

bool FireworkOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // False lets the window handle the event as well.
    return false;
}

void FireworkOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const FireworkParticle &particle : *m_particles) {
        if (!particle.isVisible())
            continue;
        p.save();
        // Moving the origin before rotating makes each emoji turn about its own centre. The angle
        // is kept in radians while the painter wants degrees, so pi / 2 becomes 90.
        p.translate(particle.position);
        p.rotate(particle.rotation * 180.0 / std::numbers::pi);
        QFont font = p.font();
        font.setPixelSize(std::max(1, int(particle.size)));
        p.setFont(font);
        // White at the particle's opacity; colour emoji take the opacity too.
        p.setPen(Qt::white);
        p.setOpacity(std::clamp(particle.opacity, 0.0, 1.0));
        const QRectF box = QFontMetricsF(font).boundingRect(particle.emoji);
        // drawText places the baseline, not the top: a box 30 high with a descent of 6 puts it at
        // 15 - 6 = 9, which centres the glyph on the origin.
        p.drawText(QPointF(-box.width() / 2, box.height() / 2 - QFontMetricsF(font).descent()),
                   particle.emoji);
        p.restore();
    }
}

FireworkService &FireworkService::instance()
{
    static FireworkService service;
    return service;
}

void FireworkService::setClock(Clock *clock)
{
    // Must come before the swap, so that running timers are cancelled on the clock that started
    // them.
    end();
    m_clock = clock;
}

void FireworkService::showFireworks(QWidget *context, const QStringList &emoji)
{
    // Choosing from nothing has no answer: no burst.
    if (emoji.isEmpty() || !context || !context->window())
        return;
    QWidget *window = context->window();
    // The burst starts in the middle of what the overlay covers: the window,
    // whatever its size and wherever it sits on its screen.
    const QPointF centre(window->width() / 2.0, window->height() / 2.0);

    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto between = [&](double a, double b) { return a + (b - a) * unit(m_random); };
    std::uniform_int_distribution<qsizetype> pick(0, emoji.size() - 1);
    m_particles.clear();
    for (int i = 0; i < kParticles; ++i) {
        FireworkParticle particle;
        particle.emoji = emoji.at(pick(m_random));
        particle.position = centre + QPointF(between(-50, 50), between(-50, 50));
        // A random direction with a speed along it; y grows downwards, so an angle of pi / 2
        // starts straight down.
        const double angle = between(0, 2 * std::numbers::pi);
        const double speed = between(2, 7);
        particle.velocity = QPointF(std::cos(angle) * speed, std::sin(angle) * speed);
        particle.size = between(20, 40);
        particle.fadeStart = between(0.5, 1.0);
        particle.rotation = between(0, 2 * std::numbers::pi);
        particle.spin = between(-0.1, 0.1);
        m_particles << particle;
    }

    // A running burst ends first, its end timer included, so this one lasts
    // its own 5 s.
    end();
    m_overlay = new FireworkOverlay(window, &m_particles);
    m_overlay->show();
    m_overlay->raise();
    scheduleTick();
    m_end = clock().startTimer(kBurstMs, [this] {
        // The timer has fired, so its id is cleared before end() could try to cancel it.
        m_end = 0;
        end();
    });
}

void FireworkService::scheduleTick()
{
    m_tick = clock().startTimer(kTickMs, [this] {
        m_tick = 0;
        tick();
    });
}

void FireworkService::tick()
{
    for (FireworkParticle &particle : m_particles)
        particle.step();
    // The guarded pointer turns null when the window is destroyed with its overlay; the ticks then
    // stop by themselves.
    if (m_overlay) {
        m_overlay->update();
        scheduleTick();
    }
}

// Can be called at any time, also with no burst running: the ids are reset to 0, and deleting a
// null overlay does nothing.
void FireworkService::end()
{
    if (m_tick)
        clock().cancelTimer(m_tick);
    if (m_end)
        clock().cancelTimer(m_end);
    m_tick = 0;
    m_end = 0;
    delete m_overlay.data();
    m_overlay = nullptr;
}

// The one instance is built on the first call.
AudioService &AudioService::instance()
{
    static AudioService service;
    return service;
}

} // namespace zel
