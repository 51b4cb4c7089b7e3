// ZelEvents construction plus ZelAnalytics::track with analytics off (the
// disabled path): the cost every sender pays per event. Target: under 2 µs.
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace zel;

// Sends 100,000 events per iteration in a fixed rotation of four event shapes, so the timed figure
// covers building each event as well as the track call. The function does not set the analytics
// state itself: the result stands for the disabled path only while the shared instance is off.
static void BM_TrackDisabled(benchmark::State &state)
{
    auto &analytics = ZelAnalytics::instance();
    // Both strings are made before the loop, so their construction stays out of the timing.
    const QString method = QStringLiteral("reaction/create");
    const QString host = QStringLiteral("https://main.example");
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            switch (i % 4) {
            case 0:
                analytics.track(ZelEvents::apiTimeout(method));
                break;
            case 1:
                analytics.track(ZelEvents::chatMessageSent(i % 3000, i % 2 == 0, i % 3, i % 600));
                break;
            case 2:
                analytics.track(ZelEvents::workspaceOpen(QStringLiteral("ok"), std::nullopt,
                                                         QStringLiteral("ok"), i % 12000));
                break;
            default:
                analytics.track(ZelEvents::apiRestFallback(method, host));
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    // An inverted rate is time divided by events: 0.02 s for 100,000 events gives 2e-7. The raw
    // value is therefore in seconds, and the console shows it as 200n.
    state.counters["ns_per_event"] =
        benchmark::Counter(double(state.iterations()) * 100000,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrackDisabled)->Unit(benchmark::kMillisecond);
