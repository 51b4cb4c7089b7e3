/*
 * Times the start of the program, the opening of screens and the frames drawn on them, and sends
 * the figures to ZelAnalytics. markAppStart() stamps the start, start() waits for the first frame,
 * reports it and then connects the frame sampler, and onRoute() switches the screen that samples
 * are booked to. Frames add up in a few counters that flush() reports and clears on a screen
 * change, on a full sample or when the application is hidden. Callbacks run with the engine as
 * context, so the tracker must guard against being destroyed before them.
 */
#include "core/analytics/zel_perf.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/app_binding.h"
#include "engine/engine.h"
#include "utils/logger.h"
#include "utils/shared_result.h"

namespace zel {

namespace {
// The slot is never freed, so no tracker is destroyed at process exit. Returning the slot by
// reference lets a test replace the tracker inside it.
std::unique_ptr<ZelPerf> &perfInstance()
{
    static auto *slot = new std::unique_ptr<ZelPerf>(new ZelPerf(nullptr));
    return *slot;
}
} // namespace

ZelPerf &ZelPerf::instance()
{
    return *perfInstance();
}

void ZelPerf::resetInstanceForTest()
{
    // The new tracker is built before the old one is destroyed, and references taken earlier from
    // instance() become invalid.
    perfInstance() = std::make_unique<ZelPerf>(nullptr);
}

ZelPerf::ZelPerf(engine::Engine *engine, Clock *clock)
    : m_engine(engine)
    , m_clock(clock)
{}

ZelPerf::~ZelPerf()
{
    // The slots capture this but have the engine as context, so Qt would not cut them when the
    // tracker goes; without this loop the engine would call into freed memory.
    for (const auto &c : m_connections)
        QObject::disconnect(c);
}

namespace {
engine::Engine *engineOf(engine::Engine *own)
{
    // The bound engine is looked up on each use and not stored, so the process-wide tracker can
    // exist before an engine is bound. The result may be null.
    return own ? own : AppBinding::engine();
}
} // namespace

void ZelPerf::markAppStart()
{
    if (m_appStartMs)
        return;
    // Stamped before the engine lookup, so start() can still measure from here if no engine is
    // bound yet.
    m_appStartMs = m_clock->monotonicMs();
    engine::Engine *engine = engineOf(m_engine);
    if (!engine)
        return;
    // A frame drawn before the mark leaves nothing to measure, so the time is set to 0 and start()
    // reports 0 ms.
    if (engine->framesDrawn() > 0) {
        m_firstFrameMs = 0;
        return;
    }
    m_connections.append(
        QObject::connect(engine, &engine::Engine::firstFrameRasterized, engine, [this] {
            if (!m_firstFrameMs)
                m_firstFrameMs = m_clock->monotonicMs() - *m_appStartMs;
        }));
}

QCoro::Task<> ZelPerf::start()
{
    if (m_started)
        co_return;
    // Set before the first suspension, so a second call made while this one waits returns at once
    // and the sampler is connected once.
    m_started = true;
    engine::Engine *engine = engineOf(m_engine);
    if (!engine)
        co_return;
    if (engine->framesDrawn() == 0) {
        SharedResult<bool> firstFrame;
        const auto c = QObject::connect(engine, &engine::Engine::firstFrameRasterized, engine,
                                        [firstFrame]() mutable { firstFrame.setValue(true); });
        // The tracker may be destroyed during the wait. This copy lives in the coroutine and tells
        // whether members may still be touched afterwards.
        const std::weak_ptr<bool> alive = m_alive;
        co_await firstFrame;
        QObject::disconnect(c);
        if (alive.expired())
            co_return;
    }
    if (m_appStartMs) {
        // Prefers the time stamped by the signal; the clock is read only if markAppStart() had no
        // engine to connect to. Marked at 1000 and drawn at 1420 gives 420 ms.
        const qint64 ms = m_firstFrameMs ? *m_firstFrameMs : m_clock->monotonicMs() - *m_appStartMs;
        Logger::named(QStringLiteral("ZelPerf")).info(QStringLiteral("first frame: %1 ms").arg(ms));
        ZelAnalytics::instance().track(ZelEvents::perfFirstFrame(ms));
    }
    m_connections.append(
        QObject::connect(engine, &engine::Engine::frameRasterized, engine,
                         [this](const engine::FrameTiming &timing) { onFrameTimings({timing}); }));
    // Hiding the application closes the sample, so frames drawn after its return are counted
    // afresh.
    m_connections.append(QObject::connect(engine, &engine::Engine::lifecycleStateChanged, engine,
                                          [this](engine::AppLifecycleState state) {
                                              if (state == engine::AppLifecycleState::Hidden)
                                                  flush();
                                          }));
}

void ZelPerf::onFrameTimings(const QList<engine::FrameTiming> &timings)
{
    for (const auto &t : timings) {
        ++m_frames;
        // Build and raster are compared singly, not added: 10000 and 10000 us is not slow, 9000
        // and 17000 us is. Exactly 16667 us is not slow either.
        if (std::max(t.buildDuration(), t.rasterDuration()) > slowFrameUs)
            ++m_slow;
        const qint64 total = t.totalSpan();
        if (total > frozenFrameUs)
            ++m_frozen;
        m_worstUs = std::max(m_worstUs, total);
        // Checked inside the loop so that a large batch is split: 4000 frames on empty counters
        // give one report of 3600 and leave 400.
        if (m_frames >= sampleFrames)
            flush();
    }
}

void ZelPerf::flush()
{
    // Samples under 30 frames, or taken before any screen is known, are dropped and not carried
    // over.
    if (m_frames >= minReportedFrames && !m_currentScreen.isEmpty()) {
        ZelAnalytics::instance().track(ZelEvents::perfFrames(
            m_currentScreen, m_frames, m_slow, m_frozen, m_worstUs / 1000, glassMode()));
    }
    // Cleared even when nothing was sent, or the frames would be booked to the next screen.
    m_frames = 0;
    m_slow = 0;
    m_frozen = 0;
    m_worstUs = 0;
}

void ZelPerf::onRoute(const QString &screen)
{
    if (screen == m_currentScreen)
        return;
    // Must run before the screen changes, because flush() books the sample to m_currentScreen.
    flush();
    m_currentScreen = screen;
    const qint64 openedAt = m_clock->monotonicMs();
    engine::Engine *engine = engineOf(m_engine);
    if (!engine)
        return;
    // The engine may outlive this tracker; the callback checks that it still exists.
    engine->setNextFrameCallback([alive = std::weak_ptr<bool>(m_alive), this, screen, openedAt] {
        if (alive.expired())
            return;
        // Uses the captured screen, since m_currentScreen may have moved on by the time the frame
        // is drawn.
        ZelAnalytics::instance().track(
            ZelEvents::perfScreenOpen(screen, m_clock->monotonicMs() - openedAt));
    });
}

namespace {
std::function<QString()> &glassModeSource()
{
    static std::function<QString()> source;
    return source;
}
} // namespace

void ZelPerf::setGlassModeSource(std::function<QString()> source)
{
    glassModeSource() = std::move(source);
}

QString ZelPerf::glassMode()
{
    // Unbound, the glass is what the theme starts with: blurred.
    const auto &source = glassModeSource();
    return source ? source() : QStringLiteral("blur");
}

ZelPing &ZelPing::instance()
{
    static auto *ping = new ZelPing;
    return *ping;
}

} // namespace zel
