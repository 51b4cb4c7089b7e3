// The video stage, offscreen:
// - the grid's arrangement of 100 tiles (target: at most 10 us);
// - a stage rebuild after a change of the engine with 25 keyed tiles, avatars
//   and synthetic video (target: median at most 4 ms);
// - painting 9 tiles of synthetic video, as at 30 frames a second, each
//   video with a new frame for every paint (target: at most 4 ms a frame).
#include "core/callkit/engine/call_kit.h"
#include "screens/meeting/video/call_grid_layout.h"
#include "screens/meeting/video/call_widget.h"
#include "theme/zel_glass_policy.h"
#include "widgets/video/video_renderer_view.h"

#include "call_kit_rig.h"
#include "fake_room.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zel;

namespace {

const QMarginsF kInsets(12, 4, 12, 130);

// A running call of `count` participants (the user and count - 1 others,
// every other one with its camera on) on a shown 1280 x 720 stage.
struct BenchStage
{
    zeltest::CallKitRig rig;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    CallWidget *stage = nullptr;

    explicit BenchStage(int count)
    {
        rig.startMeeting();
        FakeRoom *room = rig.room();
        for (int i = 1; i < count; ++i) {
            const QString identity = QStringLiteral("%1#desktop").arg(100 + i);
            RemoteParticipant *p = room->addRemote(identity);
            p->applyName(QStringLiteral("Participant %1").arg(i));
            if (i % 2)
                room->publishRemote(identity, QStringLiteral("TR_cam_%1").arg(i),
                                    TrackSource::Camera);
            room->publishRemote(identity, QStringLiteral("TR_mic_%1").arg(i),
                                TrackSource::Microphone);
        }
        window->resize(1280, 720);
        stage = new CallWidget(*rig.kit, rig.clock, window.get());
        stage->resize(window->size());
        window->show();
        QApplication::processEvents();
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

static void BM_GridCompute100(benchmark::State &state)
{
    for (auto _ : state) {
        CallGridLayout layout = CallGridLayout::compute(100, kInsets, QSizeF(1920, 1080));
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(BM_GridCompute100)->Unit(benchmark::kMicrosecond);

static void BM_StageRebuild25(benchmark::State &state)
{
    BenchStage bench(25);
    RemoteParticipant *speaker = bench.rig.room()->remoteParticipants().first();
    std::vector<double> ms;
    std::vector<double> paintMs;
    bool speaking = false;
    const int before = bench.stage->rebuilds();
    for (auto _ : state) {
        speaking = !speaking;
        QElapsedTimer timer;
        timer.start();
        // A participant starts or stops speaking; the engine tells the stage,
        // which builds itself again (keyed tiles, layout).
        speaker->setSpeaking(speaking, speaking ? 0.6 : 0);
        bench.rig.kit->selectParticipant(nullptr, false);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        // The repaint that follows, reported on its own.
        QElapsedTimer paint;
        paint.start();
        QApplication::processEvents();
        paintMs.push_back(double(paint.nsecsElapsed()) / 1e6);
    }
    state.counters["median_ms"] = median(ms);
    state.counters["median_repaint_ms"] = median(paintMs);
    state.counters["rebuilds"] = bench.stage->rebuilds() - before;
    state.counters["tiles"] = bench.stage->gridTiles().size();
}
BENCHMARK(BM_StageRebuild25)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// blur: whether the stage's glass plates blur their backdrop (the policy's
// automatic choice on an ordinary window) or are drawn solid.
static void BM_Paint9Tiles(benchmark::State &state)
{
    const bool blur = state.range(0) != 0;
    ZelGlassPolicy::instance().setMode(blur ? ZelGlassMode::automatic : ZelGlassMode::off);
    BenchStage bench(9);
    QImage target(bench.stage->size(), QImage::Format_ARGB32_Premultiplied);
    // Every video view gets a new frame before each paint, as a stream at 30 frames a second
    // would give it: two pictures of its participant in turn, made beforehand.
    struct Stream
    {
        VideoRendererView *view;
        QString sid;
        QString names[2];
    };
    std::vector<Stream> streams;
    for (VideoRendererView *view : bench.stage->findChildren<VideoRendererView *>()) {
        const QString name = view->objectName();
        streams.push_back({view, view->publicationSid(), {name + QStringLiteral(" a"), name}});
    }
    std::vector<double> ms;
    int frame = 0;
    int fitsBefore = 0;
    for (const Stream &s : streams)
        fitsBefore += s.view->fitsMade();
    for (auto _ : state) {
        ++frame;
        for (const Stream &s : streams)
            s.view->setRemoteTrack(s.sid, s.names[frame % 2]);
        QElapsedTimer timer;
        timer.start();
        target.fill(Qt::black);
        QPainter painter(&target);
        bench.stage->render(&painter);
        painter.end();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    int fits = -fitsBefore;
    for (const Stream &s : streams)
        fits += s.view->fitsMade();
    state.counters["median_ms_per_frame"] = median(ms);
    state.counters["tiles"] = bench.stage->gridTiles().size();
    state.counters["video_views"] = double(streams.size());
    state.counters["frames_scaled_per_paint"] =
        double(fits) / double(std::max<size_t>(1, ms.size()));
    ZelGlassPolicy::instance().setMode(ZelGlassMode::automatic);
}
BENCHMARK(BM_Paint9Tiles)
    ->ArgName("blur")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(90)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
