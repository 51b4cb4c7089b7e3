#pragma once

#include "engine/frame_timing.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace engine {
class Engine;
}

namespace zel {

// Measures the first frame, each screen's opening and the smoothness of each
// screen's frames, and reports them as "perf_*" analytics events.
class ZelPerf
{
public:
    static ZelPerf &instance();
    // A fresh process-wide tracker (tests).
    static void resetInstanceForTest();
    // A tracker of its own over the given engine and clock (tests).
    explicit ZelPerf(engine::Engine *engine, Clock *clock = &Clock::system());
    ~ZelPerf();

    static constexpr qint64 slowFrameUs = 16667;
    static constexpr qint64 frozenFrameUs = 700000;
    static constexpr int sampleFrames = 3600;
    static constexpr int minReportedFrames = 30;

    void markAppStart();
    // Completes after the first frame is rasterized and the sampler is installed.
    QCoro::Task<> start();
    void onRoute(const QString &screen);
    void onFrameTimings(const QList<engine::FrameTiming> &timings);
    void flush();
    // The glass mode each frame report carries, as the theme names it
    // ("solid", "blur" or "thermal"); the program binds where it comes from.
    static QString glassMode();
    static void setGlassModeSource(std::function<QString()> source);

    std::optional<qint64> firstFrameMs() const { return m_firstFrameMs; }
    const QString &currentScreen() const { return m_currentScreen; }
    int frames() const { return m_frames; }
    int slowFrames() const { return m_slow; }
    int frozenFrames() const { return m_frozen; }

private:
    engine::Engine *m_engine;
    Clock *m_clock;
    std::optional<qint64> m_appStartMs;
    std::optional<qint64> m_firstFrameMs;
    bool m_started = false;
    QString m_currentScreen;
    int m_frames = 0;
    int m_slow = 0;
    int m_frozen = 0;
    qint64 m_worstUs = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QList<QMetaObject::Connection> m_connections;
};

// The session probe hands it the signed-in user; it sends nothing.
class ZelPing
{
public:
    static ZelPing &instance();
    void onUser(const QString &userId) { Q_UNUSED(userId) }

private:
    ZelPing() = default;
};

} // namespace zel
