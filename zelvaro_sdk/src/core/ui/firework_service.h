#pragma once

#include "utils/clock.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <random>

namespace zel {

// One flying emoji of a burst. Units are logical pixels and ticks.
struct FireworkParticle
{
    QString emoji;
    QPointF position;
    QPointF velocity;
    double gravity = 0.1;
    double size = 30;
    double life = 0;
    double fadeStart = 0.75;
    double opacity = 1;
    double rotation = 0;
    double spin = 0;

    // One tick: move, fall, fade once life passed fadeStart, spin, age.
    void step();
    // Drawn while its life is below 1.
    bool isVisible() const { return life < 1.0; }
};

// The layer a burst paints on: it covers the window and lets every pointer
// event through to the views beneath.
class FireworkOverlay : public QWidget
{
    Q_OBJECT
public:
    FireworkOverlay(QWidget *window, const QList<FireworkParticle> *particles);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const QList<FireworkParticle> *m_particles;
};

// Throws a short burst of emoji over the window: thirty particles fly out
// from the centre, fall, spin and fade; the overlay stays for 5 s.
class FireworkService
{
public:
    static constexpr int kParticles = 30;
    static constexpr qint64 kTickMs = 16;
    static constexpr qint64 kBurstMs = 5000;

    static FireworkService &instance();

    // Starts a burst over the context's window, replacing a running one. An
    // empty list starts nothing.
    void showFireworks(QWidget *context, const QStringList &emoji);

    void setClock(Clock *clock);
    bool isRunning() const { return m_overlay != nullptr; }
    FireworkOverlay *overlay() const { return m_overlay; }
    const QList<FireworkParticle> &particles() const { return m_particles; }
    // Pending timers of the service: the ticker and the end of the burst.
    bool tickerRunning() const { return m_tick != 0; }
    bool endPending() const { return m_end != 0; }
    // Ends the burst now (the end timer does the same).
    void end();

private:
    FireworkService() = default;
    Clock &clock() const { return m_clock ? *m_clock : Clock::system(); }
    void scheduleTick();
    void tick();

    Clock *m_clock = nullptr;
    QPointer<FireworkOverlay> m_overlay;
    QList<FireworkParticle> m_particles;
    Clock::TimerId m_tick = 0;
    Clock::TimerId m_end = 0;
    std::mt19937 m_random;
};

// The client's sound hooks; this client plays nothing.
class AudioService
{
public:
    static AudioService &instance();
    void callEnded() {}
    void handRaised() {}
    void outgoingCallStarted() {}
    void outgoingCallStopped() {}

private:
    AudioService() = default;
};

} // namespace zel
