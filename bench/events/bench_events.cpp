// Realtime dispatch: 100,000 socket frames of mixed types written to the
// event stream and delivered through the events notifier into a home list
// of 1,000 shared actors. Reports frames per second (target: 50,000/s).
#include "core/events/events.h"
#include "core/services/actors_service.h"
#include "screens/home/events_actor_list.h"
#include "utils/logger.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

using namespace zel;

namespace {

constexpr int kActors = 1000;
constexpr int kFrames = 100000;

// Builds both the seeded actors and the payload of the updateActor frames, so the two agree field
// by field for the same i and updatedAt. Account "w1" and user 42 recur in the session that
// dispatch() sets.
Json actorModel(int i, qint64 updatedAt)
{
    return Json{{"id", "actor-" + std::to_string(i)},
                {"accId", "w1"},
                {"formId", 7},
                {"title", "Actor " + std::to_string(i)},
                {"updatedAt", updatedAt},
                {"access", Json::array({Json{{"userId", 42}, {"name", "me"}},
                                        Json{{"userId", 5}, {"name", "other"}}})}};
}

// The mix a busy workspace sends: mostly new and edited entries and read
// marks, some actor changes, a few access changes and foreign events.
std::vector<EventMsg> frames()
{
    std::vector<EventMsg> out;
    out.reserve(kFrames);
    for (int n = 0; n < kFrames; ++n) {
        // 7919 shares no factor with 1000, so 1,000 consecutive frames give each index once, in
        // scattered order: n = 1 gives 919, n = 2 gives 838. The largest product, 99,999 * 7919 =
        // 791,892,081, fits a 32-bit int; a kFrames above about 271,000 would overflow it.
        const int i = (n * 7919) % kActors;
        const std::string root = "actor-" + std::to_string(i);
        const std::string reaction = "r-" + std::to_string(n);
        Json frame;
        // The last digit of n picks the type and also fixes the last digit of i: actor changes (n
        // ending in 7) go only to actors whose number ends in 3, such as 433 for n = 7.
        switch (n % 10) {
        case 0:
        case 1:
        case 2:
            frame = {{"type", "createReaction"},
                     {"payload",
                      {{"model",
                        {{"id", reaction},
                         {"rootActorId", root},
                         {"user", {{"id", 5}}},
                         {"description", "hello"}}}}}};
            break;
        case 3:
            frame = {{"type", "updateReaction"},
                     {"payload", {{"model", {{"id", reaction}, {"rootActorId", root}}}}}};
            break;
        case 4:
            frame = {{"type", "deleteReaction"},
                     {"payload", {{"model", {{"id", reaction}, {"rootActorId", root}}}}}};
            break;
        case 5:
        case 6:
            frame = {
                {"type", "readReaction"},
                {"payload", {{"userId", 5}, {"model", {{"rootActorId", root}, {"readTime", n}}}}}};
            break;
        case 7:
            // The timestamp equals the seeded one, 1000 + i, so replaying the frame brings no
            // newer updatedAt.
            frame = {{"type", "updateActor"}, {"payload", {{"model", actorModel(i, 1000 + i)}}}};
            break;
        case 8:
            frame = {{"type", "updateAccess"},
                     {"payload", {{"objType", "form"}, {"model", {{"id", "form-1"}}}}}};
            break;
        default:
            frame = {{"type", "notificationCreated"}, {"payload", {{"id", n}}}};
            break;
        }
        out.push_back(EventMsg::fromWsJson(frame));
    }
    return out;
}

// A burst (every frame waiting at once) or frames one by one (each handled,
// and its re-sort done, before the next arrives).
void dispatch(benchmark::State &state, bool oneByOne)
{
    // Built ahead of the timed loop, so composing the JSON and converting it with fromWsJson stay
    // out of the measurement.
    const std::vector<EventMsg> input = frames();
    // The service is a process-wide singleton, so it is reset before seeding and again at the end
    // to keep the two benchmarks apart.
    ActorsService::instance().resetForTest();
    // Declared before the Events built on it, so it is destroyed after it.
    EventsController stream;
    Events events(stream);
    events.setSessionReader([] { return EventsSession{42, "w1", 7}; });
    // The loader yields an empty list; the content comes from addItems() below. The second
    // callback supplies updated() as the actor's value.
    ActorListController controller(
        nullptr, [](int, int) -> QCoro::Task<QList<std::shared_ptr<ZelActor>>> { co_return {}; },
        [](const std::shared_ptr<ZelActor> &a) { return a->updated(); }, SmartListType::events);
    QList<std::shared_ptr<ZelActor>> actors;
    for (int i = 0; i < kActors; ++i)
        actors.append(ActorsService::instance().actor(
            ZelActor::fromJson(actorModel(i, 1000 + i), Json("w1"))));
    controller.addItems(actors);
    EventsActorList list(&controller);
    events.setActorsController(&list);

    // Stream, list and actors persist across iterations, so later ones replay the same frames onto
    // the state the earlier ones left.
    for (auto _ : state) {
        for (const EventMsg &event : input) {
            stream.add(event);
            if (oneByOne)
                QCoreApplication::processEvents();
        }
        // In a burst this single call handles what the 100,000 adds left queued; one by one, it
        // only picks up leftovers.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // kIsRate divides the total by the measured time: three iterations count as 300,000 frames.
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
    ActorsService::instance().resetForTest();
}
void BM_DispatchRealtimeBurst(benchmark::State &state)
{
    dispatch(state, false);
}
BENCHMARK(BM_DispatchRealtimeBurst)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DispatchRealtimeOneByOne(benchmark::State &state)
{
    dispatch(state, true);
}
BENCHMARK(BM_DispatchRealtimeOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, since dispatch() relies on processEvents().
    QCoreApplication app(argc, argv);
    zel::initLogger();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
