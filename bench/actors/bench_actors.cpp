/*
 * Measures what it costs to turn server replies into actors and hand them to ActorsService, and
 * how much memory the held actors take. Replies are generated as JSON, then parsed and merged page
 * by page. One benchmark starts each pass with an empty service, one merges into a service that
 * already holds the actors, and one compares memory before and after. All of them share the single
 * service instance, so each resets it before filling it.
 */
#include "core/services/actors_service.h"
#include "models/zel_actor.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace zel;

namespace {

constexpr int kActors = 10000;

// An event or chat as "actor/filter/list" returns it with the usual "with"
// list: owner, rights, three members, two users' acts, the last message.
Json actorJson(int i, qint64 updatedAt)
{
    // The index alone decides the variant, so runs are repeatable. Actor 21 is a starred group
    // chat in Room 21 with one unread reaction; actor 1 is an event, not starred, also with one.
    const bool chat = i % 3 == 0;
    // All three members may view, the first two may sign, and the first alone may modify.
    Json access = Json::array();
    for (int u = 0; u < 3; ++u)
        access.push_back({{"userId", 100 + u},
                          {"saId", 500 + u},
                          {"name", "Member " + std::to_string(u)},
                          {"userType", "user"},
                          {"privs", {{"view", true}, {"modify", u == 0}, {"sign", u < 2}}}});
    Json data = {{"endDate", 1767225600 + i}, {"place", "Room " + std::to_string(i % 40)}};
    if (chat)
        data["chatType"] = "group";
    // The id depends on the index and not on updatedAt, so two lists made with different times
    // describe the same actors. The refetch benchmark relies on this.
    return Json{{"id", "actor-" + std::to_string(i)},
                {"formId", 12},
                {"ref", "ref-" + std::to_string(i)},
                {"title", "Weekly review " + std::to_string(i)},
                {"picture", ""},
                {"color", "#3366ff"},
                {"description", ""},
                {"user", {{"id", 100}, {"nick", "Member 0"}, {"login", "m0@example.com"}}},
                {"privs", {{"view", true}, {"modify", true}, {"sign", true}}},
                {"createdAt", 1767225600 + i},
                {"updatedAt", updatedAt},
                {"access", access},
                {"reactionsStats", {{"100", {{"view", 1}, {"sign", 1}}}, {"101", {{"view", 1}}}}},
                {"executionState", {{"enabled", false}}},
                {"data", data},
                {"starred", i % 7 == 0},
                {"unreadReactions", i % 4},
                {"lastReaction",
                 {{"id", "reaction-" + std::to_string(i)},
                  {"description", "See you there"},
                  {"user", {{"id", 101}, {"nick", "Member 1"}}},
                  {"createdAt", updatedAt},
                  {"updatedAt", updatedAt},
                  {"data", {{"type", "comment"}}}}}};
}

QList<Json> actorsJson(qint64 updatedAt)
{
    QList<Json> list;
    list.reserve(kActors);
    for (int i = 0; i < kActors; ++i)
        list.append(actorJson(i, updatedAt));
    return list;
}

void parseAndMerge(const QList<Json> &replies, int pageSize)
{
    auto &service = ActorsService::instance();
    for (int offset = 0; offset < replies.size(); offset += pageSize) {
        QList<std::shared_ptr<ZelActor>> page;
        // The last page may be short: 10000 actors in pages of 30 make 333 full pages and one of
        // 10.
        const int end = std::min<int>(offset + pageSize, int(replies.size()));
        page.reserve(end - offset);
        for (int i = offset; i < end; ++i)
            page.append(ZelActor::fromJson(replies[i], Json("workspace-1")));
        // Keeps the compiler from dropping a result that nobody reads.
        benchmark::DoNotOptimize(service.actors(page));
    }
}

void setPerActor(benchmark::State &state)
{
    // Called after the timing loop, when the number of iterations is final.
    state.SetItemsProcessed(state.iterations() * kActors);
    // Seconds per actor; shown with its unit ("4.3us").
    state.counters["time_per_actor"] =
        benchmark::Counter(double(kActors) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// First sight: every actor is new to the service.
void BM_ParseMergeNew(benchmark::State &state)
{
    const int pageSize = int(state.range(0));
    // Built outside the loop, so generating the JSON is not timed, while parsing it is.
    const QList<Json> replies = actorsJson(1767300000);
    for (auto _ : state) {
        // Clearing the service is kept out of the measured time.
        state.PauseTiming();
        ActorsService::instance().resetForTest();
        state.ResumeTiming();
        parseAndMerge(replies, pageSize);
    }
    setPerActor(state);
}
BENCHMARK(BM_ParseMergeNew)->Arg(30)->Arg(kActors)->Unit(benchmark::kMillisecond);

// A refetch: every actor is held and takes the fresh copy's values.
void BM_ParseMergeHeld(benchmark::State &state)
{
    const int pageSize = int(state.range(0));
    ActorsService::instance().resetForTest();
    // Fills the service in a single page before timing starts. The replies below have the same ids
    // and a later updatedAt.
    parseAndMerge(actorsJson(1767300000), kActors);
    const QList<Json> replies = actorsJson(1767400000);
    for (auto _ : state)
        parseAndMerge(replies, pageSize);
    setPerActor(state);
}
BENCHMARK(BM_ParseMergeHeld)->Arg(30)->Arg(kActors)->Unit(benchmark::kMillisecond);

qint64 heapInUse()
{
    // Returns free heap pages to the system first. This matters for the resident size read right
    // after, which would otherwise still include memory the program has freed.
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // Adds the blocks in use inside the heap and those the allocator mapped separately, so large
    // allocations count too.
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field is the resident size in pages, counted here as 4096 bytes each: 300 pages
    // give 1228800 bytes. A file that cannot be opened or has fewer fields gives 0.
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// What the service holds per actor once the replies are gone (the
// description is empty, so it is not counted).
void BM_MemoryPerActorHeld(benchmark::State &state)
{
    double heapPerActor = 0;
    double residentPerActor = 0;
    for (auto _ : state) {
        ActorsService::instance().resetForTest();
        // The heap is read before the resident size, here and after the merge, because heapInUse()
        // also does the trimming.
        const qint64 heapBefore = heapInUse();
        const qint64 residentBefore = residentBytes();
        {
            // The inner scope destroys the replies before the second reading, so their JSON is not
            // charged to the service.
            const QList<Json> replies = actorsJson(1767300000);
            parseAndMerge(replies, 30);
        }
        // Growth spread over all actors: 30000000 bytes more would be 3000 per actor.
        heapPerActor = double(heapInUse() - heapBefore) / kActors;
        residentPerActor = double(residentBytes() - residentBefore) / kActors;
    }
    // Releases the actors so that they do not stay in the shared service after this benchmark.
    ActorsService::instance().resetForTest();
    state.counters["heap_bytes_per_actor"] = heapPerActor;
    state.counters["resident_bytes_per_actor"] = residentPerActor;
}
// One pass is enough, since the result is the counters and each pass would overwrite them.
BENCHMARK(BM_MemoryPerActorHeld)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
