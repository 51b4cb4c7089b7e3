// The call transcript store at its cap of 10,000 entries.
// Targets: a caption revision at the newest end <= 20 us; addStored of a page
// of 100 <= 2 ms; recentCaptions <= 5 us; memory of the full store <= 6 MB.
#include "core/callkit/transcript/call_transcript_store.h"

#include <benchmark/benchmark.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <memory>

using namespace zel;

namespace {

ZelTranscription line(int n)
{
    ZelTranscription t;
    t.reactionId = QStringLiteral("r%1").arg(n);
    t.userId = n % 7;
    t.saId = n % 7;
    t.timestamp = 1767225600 + n;
    t.text = QStringLiteral("stored line number %1 with a few words in it").arg(n);
    t.userNick = QStringLiteral("Speaker %1").arg(n % 7);
    return t;
}

// A full store whose newest lines are live captions.
std::unique_ptr<CallTranscriptStore> fullStore(ManualClock &clock)
{
    clock.setWallTime(QDateTime::fromSecsSinceEpoch(1767225600 + 20000));
    auto store = std::make_unique<CallTranscriptStore>(clock);
    QList<ZelTranscription> lines;
    for (int i = 0; i < CallTranscriptStore::maxEntries - 10; ++i)
        lines << line(i);
    store->addStored(lines);
    for (int i = 0; i < 10; ++i)
        store->applyCaption(CaptionSegment{QStringLiteral("live%1").arg(i),
                                           QStringLiteral("a live caption"), false, 3,
                                           QStringLiteral("Live")});
    return store;
}

// Bytes the heap hands out now. Resident pages would not do: the run reuses
// memory that earlier benchmarks mapped and freed.
qint64 heapBytesInUse()
{
#ifdef __GLIBC__
    return qint64(mallinfo2().uordblks);
#else
    return 0;
#endif
}

void BM_CaptionRevisionAtNewestEnd(benchmark::State &state)
{
    ManualClock clock;
    auto store = fullStore(clock);
    int n = 0;
    for (auto _ : state) {
        store->applyCaption(CaptionSegment{QStringLiteral("live9"),
                                           QStringLiteral("a live caption revised %1").arg(++n),
                                           false, 3, QStringLiteral("Live")});
    }
}
BENCHMARK(BM_CaptionRevisionAtNewestEnd)->Unit(benchmark::kMicrosecond);

void BM_AddStoredPageOf100(benchmark::State &state)
{
    ManualClock clock;
    auto store = fullStore(clock);
    int next = 100000;
    for (auto _ : state) {
        QList<ZelTranscription> page;
        for (int i = 0; i < 100; ++i)
            page << line(next++);
        // Times near the newest end, as history and realtime pages are.
        for (auto &t : page)
            t.timestamp = 1767225600 + 19990;
        store->addStored(page);
    }
}
BENCHMARK(BM_AddStoredPageOf100)->Unit(benchmark::kMillisecond);

void BM_RecentCaptions(benchmark::State &state)
{
    ManualClock clock;
    auto store = fullStore(clock);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->recentCaptions(std::optional<qint64>(1), 3));
}
BENCHMARK(BM_RecentCaptions)->Unit(benchmark::kMicrosecond);

void BM_FullStoreHeapMemory(benchmark::State &state)
{
    double bytes = 0;
    for (auto _ : state) {
        ManualClock clock;
        const qint64 before = heapBytesInUse();
        auto store = fullStore(clock);
        bytes = double(heapBytesInUse() - before);
        benchmark::DoNotOptimize(store->size());
    }
    state.counters["heap_bytes"] = bytes;
}
BENCHMARK(BM_FullStoreHeapMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
