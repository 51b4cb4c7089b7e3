// The chat's realtime merge over a list of 10,000 messages: 1,000 events, half
// of them echoes of my own messages that replace their local copy, half new
// messages of other users, each through the event stream into the message
// service and the list controller (target: median at most 200 us per event).
#include "api/ws/event_stream.h"
#include "models/session_user.h"
#include "screens/chat/chat_message_service.h"
#include "utils/clock.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zel;

namespace {
constexpr int kMessages = 10000;
constexpr int kEvents = 1000;
const QString kChat = QStringLiteral("bench-chat");

Json userJson(qint64 id)
{
    return Json{{"id", id}, {"saId", 500 + id}, {"nick", "User " + std::to_string(id)}};
}

// The rid goes under data only when it is not empty, so a message without one lacks the key
// altogether.
Json messageJson(const QString &id, qint64 user, qint64 at, const QString &rid)
{
    Json data{{"type", "comment"}};
    if (!rid.isEmpty())
        data["rid"] = rid.toStdString();
    return Json{{"id", id.toStdString()},
                {"rootActorId", kChat.toStdString()},
                {"description", "A message of a few words, with [b]markup[/b]."},
                {"user", userJson(user)},
                {"createdAt", at},
                {"updatedAt", at},
                {"data", data},
                {"attachments", Json::array()}};
}

// Member order matters: the service keeps a pointer to the list, so the list is declared before it
// and destroyed after it.
struct BenchChat
{
    std::shared_ptr<ZelActor> actor;
    SmartListController<ZelReaction> list;
    std::unique_ptr<ChatMessageService> service;
    EventSubscription counter;
    int delivered = 0;
    qint64 now = QDateTime::currentSecsSinceEpoch();

    BenchChat()
        : actor(ZelActor::fromJson(Json{{"id", kChat.toStdString()}, {"accId", "ws-bench"}}))
        , list(
              {}, [](int, int) -> QCoro::Task<QList<ZelReaction>> { co_return {}; },
              [](const ZelReaction &r) { return r.created(); }, SmartListType::events)
    {
        ZelUser me;
        me.id = 1;
        me.nick = QStringLiteral("Me");
        SessionUser::setCurrent(me);
        QList<ZelReaction> history;
        // Users run 1, 2, 3, 4 in turn, so every fourth message is mine and carries a rid. Times
        // are in seconds, a minute apart: m0 lies 600,000 s before now and m9999 60 s before, so
        // every event, stamped now + i, is newer than the history.
        for (int i = 0; i < kMessages; ++i) {
            const qint64 user = 1 + i % 4;
            const QString id = QStringLiteral("m%1").arg(i);
            history.append(ZelReaction::fromJson(
                messageJson(id, user, now - 60LL * (kMessages - i),
                            user == 1 ? QStringLiteral("rid-%1").arg(i) : QString())));
        }
        list.addItems(history);
        service = std::make_unique<ChatMessageService>(actor, &list, 1, QStringLiteral("ws-bench"));
        service->wsSubscribe();
        counter = eventsController().listen([this](const EventMsg &) { ++delivered; });
    }
    ~BenchChat() { service->wsUnsubscribe(); }

    // One event through the stream, until every listener has had it; its cost in us.
    double deliver(const Json &frame)
    {
        // The frame is parsed before the timer starts, so parsing is not in the cost. The loop
        // below ends only once the counter's listener has run, so the frame must be one the stream
        // passes on.
        const EventMsg event = EventMsg::fromWsJson(frame);
        const int target = delivered + 1;
        QElapsedTimer timer;
        timer.start();
        eventsController().add(event);
        while (delivered < target)
            QCoreApplication::processEvents();
        return double(timer.nsecsElapsed()) / 1000.0;
    }
};
} // namespace

static void BM_MergeEchoesAndPushes(benchmark::State &state)
{
    BenchChat bench;
    std::vector<double> us;
    int i = 0;
    int replaced = 0;
    for (auto _ : state) {
        const qint64 at = bench.now + i;
        Json model;
        if (i % 2 == 0) {
            // My message: its local copy is shown, then its echo arrives.
            const ZelReaction local = ZelReaction::sending({}, QStringLiteral("Mine"), {}, {});
            // Added before deliver() starts its timer, so this insertion is not measured. The echo
            // gets an id of its own, and the rid is what it shares with the local copy.
            bench.list.addNewItem(local);
            model = messageJson(QStringLiteral("srv-%1").arg(i), 1, at, local.rid());
        } else {
            // Here i is odd: 1, 3, 5 give users 3, 2, 4, never 1.
            model = messageJson(QStringLiteral("other-%1").arg(i), 2 + i % 3, at, {});
        }
        const double cost =
            bench.deliver(Json{{"type", "createReaction"}, {"payload", {{"model", model}}}});
        // Manual time is in seconds: a cost of 200 us is passed as 0.0002.
        state.SetIterationTime(cost / 1e6);
        us.push_back(cost);
        ++i;
    }
    // Read this count with items: 1,000 events bring 500 echoes, and 10,000 + 500 + 500 = 11,000
    // items when each took its local copy's place. A copy left beside its echo would raise items,
    // not this count.
    for (int k = 0; k < bench.list.count(); ++k)
        replaced += bench.list.at(k).id.startsWith(QLatin1String("srv-")) ? 1 : 0;
    std::sort(us.begin(), us.end());
    state.counters["median_us_per_event"] = us.empty() ? 0 : us[us.size() / 2];
    state.counters["p90_us_per_event"] = us.empty() ? 0 : us[us.size() * 9 / 10];
    state.counters["items"] = bench.list.count();
    state.counters["echoes_merged"] = replaced; // each echo replaced its local copy
}
// The list grows with each event, so a fixed number of iterations keeps its size, and with it the
// figures, comparable between runs.
BENCHMARK(BM_MergeEchoesAndPushes)
    ->UseManualTime()
    ->Iterations(kEvents)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Qt reads the platform when QApplication is constructed, so this must come first; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
