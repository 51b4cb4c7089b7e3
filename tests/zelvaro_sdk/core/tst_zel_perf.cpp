/*
 * Checks how ZelPerf measures the first frame, classifies frames, groups samples by screen and
 * decides when to report them. Each test gets its own engine, hand-driven clock and tracker, so
 * durations are exact and no real time passes. Frames arrive either through the engine, which also
 * ends waits for a next frame, or straight through onFrameTimings(), which only feeds the sampler.
 * Results are read from the tracker's counters and from the perf events that the fake analytics
 * client writes to m_log.
 */
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_perf.h"
#include "engine/engine.h"

#include "../analytics/fake_analytics_client.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zel;

namespace {
// Builds a timing in microseconds that starts at 0, with raster following build directly:
// frame(1000, 1000) ends at 2000.
engine::FrameTiming frame(qint64 buildUs, qint64 rasterUs, qint64 totalUs = 0)
{
    engine::FrameTiming t;
    t.vsyncStart = 0;
    t.buildStart = 0;
    t.buildFinish = buildUs;
    t.rasterStart = buildUs;
    t.rasterFinish = buildUs + rasterUs;
    // A given total moves raster to the end and leaves a gap after build. For frame(100, 100,
    // 701000) raster runs from 700900 to 701000, so both phases stay short while the whole frame
    // takes 701 ms.
    if (totalUs)
        t.rasterFinish = totalUs, t.rasterStart = totalUs - rasterUs;
    return t;
}
QList<engine::FrameTiming> frames(int n, engine::FrameTiming t = frame(1000, 1000))
{
    return QList<engine::FrameTiming>(n, t);
}
} // namespace

class TestZelPerf : public QObject
{
    Q_OBJECT
    QStringList m_log;
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ZelPerf> m_perf;

    QStringList perfEvents() const { return m_log.filter(QStringLiteral("capture perf_")); }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init()
    {
        m_log.clear();
        m_engine = std::make_unique<engine::Engine>(engine::EngineProject{});
        m_clock = std::make_unique<ManualClock>();
        m_perf = std::make_unique<ZelPerf>(m_engine.get(), m_clock.get());
    }
    void cleanup()
    {
        // The tracker holds raw pointers to the engine and the clock, so it goes first. The clock
        // can wait until init() replaces it.
        m_perf.reset();
        m_engine.reset();
    }

    void firstFrame()
    {
        m_perf->markAppStart();
        m_clock->advance(120);
        m_perf->markAppStart(); // a second mark changes nothing
        auto started = m_perf->start();
        // The time runs from the first mark to the frame: 120 + 30 = 150 ms. Had the second mark
        // counted, it would be 30.
        m_clock->advance(30);
        m_engine->reportFrame({});
        QCoro::waitFor(std::move(started));
        QCOMPARE(m_perf->firstFrameMs(), std::optional<qint64>(150));
        QCOMPARE(perfEvents(),
                 QStringList{QStringLiteral("capture perf_first_frame duration_bucket=100-200,"
                                            "duration_ms=150")});
    }

    void startWithoutMarkStillSamples()
    {
        auto started = m_perf->start();
        // This frame only completes start(). With no mark there is no starting time, so no
        // first-frame event is sent, but sampling begins with the next frame.
        m_engine->reportFrame({});
        QCoro::waitFor(std::move(started));
        QVERIFY(perfEvents().isEmpty());
        m_engine->reportFrame(frame(1000, 1000));
        QCOMPARE(m_perf->frames(), 1);
    }

    // Slow and frozen are separate judgements. A frame is slow when build or raster alone takes
    // more than 16667 us, and frozen when the total exceeds 700 ms. Both limits are exclusive, so
    // the rows sit on and just above them.
    void frameClassification_data()
    {
        QTest::addColumn<qint64>("build");
        QTest::addColumn<qint64>("raster");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("slow");
        QTest::addColumn<bool>("frozen");
        QTest::newRow("build 20 ms, raster 5 ms")
            << qint64(20000) << qint64(5000) << qint64(0) << true << false;
        QTest::newRow("exactly 16667 us")
            << qint64(16667) << qint64(100) << qint64(0) << false << false;
        QTest::newRow("raster 16668 us")
            << qint64(100) << qint64(16668) << qint64(0) << true << false;
        // Frozen but not slow: the long total comes from the gap between the phases, each of which
        // takes just 100 us.
        QTest::newRow("total 701 ms")
            << qint64(100) << qint64(100) << qint64(701000) << false << true;
        QTest::newRow("total 700 ms")
            << qint64(100) << qint64(100) << qint64(700000) << false << false;
    }
    void frameClassification()
    {
        QFETCH(qint64, build);
        QFETCH(qint64, raster);
        QFETCH(qint64, total);
        QFETCH(bool, slow);
        QFETCH(bool, frozen);
        m_perf->onFrameTimings({frame(build, raster, total)});
        QCOMPARE(m_perf->slowFrames(), slow ? 1 : 0);
        QCOMPARE(m_perf->frozenFrames(), frozen ? 1 : 0);
    }

    void samplesPerScreen()
    {
        m_perf->onRoute(QStringLiteral("/home"));
        // The first frame after a route change closes the screen_open measurement. The clock has
        // not moved, so the duration is 0. This frame is not counted as a sample, as the count of
        // 29 below shows.
        m_engine->reportFrame({});
        QCOMPARE(perfEvents(), QStringList{QStringLiteral(
                                   "capture perf_screen_open screen=/home,duration_bucket=0-50,"
                                   "duration_ms=0")});
        m_log.clear();
        m_perf->onFrameTimings(frames(29));
        m_perf->onRoute(QStringLiteral("/home")); // same path: nothing
        QCOMPARE(m_perf->frames(), 29);
        m_perf->onRoute(QStringLiteral("/chat")); // 29 frames: not reported
        QCOMPARE(m_perf->frames(), 0);
        m_perf->onFrameTimings(frames(29));
        // The thirtieth frame reaches the minimum for a report. It is also the frozen one, so
        // frozen is 1 and the worst bucket is 500-1000, while slow stays 0.
        m_perf->onFrameTimings({frame(100, 100, 701000)});
        m_perf->flush();
        QCOMPARE(perfEvents().filter(QStringLiteral("perf_frames")),
                 QStringList{QStringLiteral(
                     "capture perf_frames screen=/chat,frames_bucket=30-100,slow_pct_bucket=0,"
                     "frozen=1,worst_bucket=500-1000,frames=30,slow=0,glass=blur")});
    }

    void closesAt3600Frames()
    {
        m_perf->onRoute(QStringLiteral("/home"));
        m_log.clear();
        // One batch crosses the limit: the first 3600 frames are reported and the remaining 5 open
        // the next window.
        m_perf->onFrameTimings(frames(3605));
        QCOMPARE(perfEvents().size(), 1);
        QVERIFY(perfEvents().first().contains(QStringLiteral("frames=3600,")));
        QCOMPARE(m_perf->frames(), 5);
    }

    void hiddenFlushes()
    {
        auto started = m_perf->start();
        m_engine->reportFrame({});
        QCoro::waitFor(std::move(started));
        m_perf->onRoute(QStringLiteral("/home"));
        // Forty frames are above the minimum of 30, so hiding the app must send a report and not
        // just drop the samples.
        m_perf->onFrameTimings(frames(40));
        m_log.clear();
        m_engine->setLifecycleState(engine::AppLifecycleState::Resumed);
        m_engine->setLifecycleState(engine::AppLifecycleState::Hidden);
        QCOMPARE(perfEvents().size(), 1);
        QCOMPARE(m_perf->frames(), 0);
    }

    // Each frame report names the glass mode its source gives; unbound, the
    // theme's starting glass, blurred.
    void framesCarryTheBoundGlassMode()
    {
        QString mode = QStringLiteral("thermal");
        // The source is asked again for each report, so changing the variable is enough and no new
        // binding is needed.
        ZelPerf::setGlassModeSource([&mode] { return mode; });
        m_perf->onRoute(QStringLiteral("/chat"));
        m_perf->onFrameTimings(frames(30));
        m_perf->flush();
        mode = QStringLiteral("solid");
        m_perf->onFrameTimings(frames(30));
        m_perf->flush();
        // The source is static and refers to a local variable, so it is unbound before the test
        // ends. The last flush then shows the default.
        ZelPerf::setGlassModeSource({});
        m_perf->onFrameTimings(frames(30));
        m_perf->flush();
        QStringList glass;
        for (const QString &event : perfEvents().filter(QStringLiteral("perf_frames")))
            glass << event.section(QStringLiteral("glass="), 1);
        QCOMPARE(glass, QStringList({QStringLiteral("thermal"), QStringLiteral("solid"),
                                     QStringLiteral("blur")}));
    }
};

QTEST_MAIN(TestZelPerf)
#include "tst_zel_perf.moc"
