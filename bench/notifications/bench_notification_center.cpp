// The notification centre on the UI thread:
// - 20,000 mixed realtime frames (created, read by actor, read by ids,
//   cleared by ids) applied to 5 workspaces of 300 entries each
//   (target: at least 20,000 frames per second);
// - the 60 s rebuild of a centre screen showing 300 entries (target: at most 10 ms).
#include "api/ws/event_stream.h"
#include "providers/zel.h"
#include "screens/notifications/notification_center.h"
#include "screens/notifications/notification_center_screen.h"
#include "utils/clock.h"
#include "utils/detached.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace zel;

namespace {
constexpr int kWorkspaces = 5;
constexpr int kEntries = 300;
// Must stay a multiple of four: frames() adds an entry in frame i and clears it in frame i + 3, so
// a list cut in between would leave entries behind on each pass.
constexpr int kFrames = 20000;

// A server whose every page holds 300 entries of the workspace.
class PagesApi : public NotificationCenterApi
{
public:
    // Ignores both numbers, so each call for a workspace gives the same 300 ids. It awaits
    // nothing, and a QCoro task starts at once, so the page is ready when the call returns.
    QCoro::Task<ZelNotificationPage> list(QString accId, qint64, qint64) override
    {
        ZelNotificationPage page;
        for (int i = 0; i < kEntries; ++i) {
            ZelNotificationEntry e;
            e.id = accId + QStringLiteral("-n") + QString::number(i);
            e.accId = accId;
            // Forty actors share the entries, so a read by actor reaches several: actor-1 owns
            // items 1, 41, up to 281, eight in all.
            e.actorId = QStringLiteral("actor-") + QString::number(i % 40);
            e.type = i % 3 ? QStringLiteral("comment") : QStringLiteral("newEvent");
            e.chatType = i % 2 ? QStringLiteral("group") : QString();
            e.title = QStringLiteral("Quarterly planning ") + QString::number(i);
            e.description =
                QStringLiteral("[b]Agenda[/b] for the next review, item ") + QString::number(i);
            e.ownerName = QStringLiteral("Bruno Keller");
            // Newest first, half an hour apart; the last entry is 299 * 1800 s, a little over six
            // days, older than the first.
            e.createdAt = 1767225600 - i * 1800;
            if (i % 4 == 0)
                e.readAt = 1767225600;
            page.entries.append(e);
        }
        // Agrees with the loop above: every fourth entry is read, 75 of 300, which leaves 225
        // unread.
        page.unread = kEntries * 3 / 4;
        co_return page;
    }
    QCoro::Task<std::optional<ZelNotificationUnread>> unread() override { co_return std::nullopt; }
    QCoro::Task<ZelNotificationCounts> readActor(QString, QString) override { co_return {}; }
    QCoro::Task<ZelNotificationCounts> markWorkspaceRead(QString) override { co_return {}; }
    QCoro::Task<ZelNotificationCounts> clearWorkspace(QString) override { co_return {}; }
};

// The loader, the frames and the session all take their workspace ids from here, so they name the
// same feeds.
QString ws(int i)
{
    return QStringLiteral("ws-") + QString::number(i);
}

void loadAll(NotificationCenter &center)
{
    for (int w = 0; w < kWorkspaces; ++w)
        detached(center.load(ws(w)), QStringLiteral("bench"));
}

// The kind of frame cycles by four and the workspace by five, so every 20 frames each workspace
// gets each kind once.
QList<EventMsg> frames()
{
    QList<EventMsg> out;
    for (int i = 0; i < kFrames; ++i) {
        const std::string acc = ws(i % kWorkspaces).toStdString();
        EventMsg e;
        switch (i % 4) {
        case 0:
            e.type = EventMsgType::notificationCreated;
            e.payload = Json{{"entry",
                              {{"id", "new-" + std::to_string(i)},
                               {"accId", acc},
                               {"actorId", "actor-" + std::to_string(i % 40)},
                               {"type", "comment"},
                               {"createdAt", 1767225600}}},
                             {"unread", 200}};
            break;
        case 1:
            // The actors here are 1, 5, 9 and so on, while case 0 uses multiples of four, so these
            // reads name actors of the loaded entries and not those of the added ones.
            e.type = EventMsgType::notificationRead;
            e.payload = Json{{"accId", acc},
                             {"actorId", "actor-" + std::to_string(i % 40)},
                             {"readAt", 1767225700},
                             {"unread", 150}};
            break;
        case 2:
            e.type = EventMsgType::notificationRead;
            // The ids follow the pattern PagesApi builds, so they name loaded entries: frame 2
            // reads ws-2-n7 and ws-2-n9, both unread at first.
            e.payload = Json{{"accId", acc}, {"ids", {acc + "-n7", acc + "-n9"}}, {"unread", 149}};
            break;
        default:
            // Takes out what case 0 added, so the feeds keep their size.
            // The frame names the workspace that frame i - 3 added to.
            e.type = EventMsgType::notificationCleared;
            // Frame 7 clears new-4, which went to ws-4; its own workspace would be ws-2, where
            // that id was never added.
            e.payload = Json{{"accId", ws((i - 3) % kWorkspaces).toStdString()},
                             {"ids", {"new-" + std::to_string(i - 3)}},
                             {"unread", 148}};
            break;
        }
        out.append(e);
    }
    return out;
}

void BM_ApplyFrames(benchmark::State &state)
{
    EventsController stream;
    // Declared before the centre, which gets its address, so that it is destroyed after it.
    ManualClock clock;
    NotificationCenter center(stream, std::make_shared<PagesApi>(), &clock, {});
    loadAll(center);
    const QList<EventMsg> list = frames();
    // Each pass sends the same list again. Its new- ids can be added anew because the pass before
    // cleared them.
    for (auto _ : state) {
        for (const EventMsg &e : list)
            center.applyFrame(e);
    }
    // The total of frames over all passes, divided by the measured time: ten passes count as
    // 200,000 frames.
    state.counters["frames_per_s"] =
        benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["entries_ws0"] = double(center.state().feed(ws(0))->entries.size());
}
BENCHMARK(BM_ApplyFrames)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RebuildCentre(benchmark::State &state)
{
    EventsController stream;
    ManualClock clock;
    // The time of the newest entry, so no entry lies in the future when the screen is built.
    clock.setWallTime(QDateTime::fromSecsSinceEpoch(1767225600));
    NotificationCenter center(stream, std::make_shared<PagesApi>(), &clock, {});
    ZelUser user;
    user.id = 1;
    ZelState session{user, std::nullopt};
    // The selected workspace has to be the one loaded below, as only ws-0 gets entries here.
    session.workspace = ZelSelectedWorkspace{ws(0), QStringLiteral("Acme"), nullptr, {}};
    zelNotifier().setStateForTest(session);
    detached(center.load(ws(0)), QStringLiteral("bench"));
    NotificationCenterScreen screen(center, &clock);
    screen.resize(640, 900);
    screen.show();
    // Handles the events of the first show before timing starts, so the loop measures rebuilds
    // alone.
    QApplication::processEvents();
    for (auto _ : state) {
        clock.advance(NotificationCenterScreen::kRebuildMs); // the periodic rebuild
        // Runs what the rebuild queued, such as layout and paint events, so that it counts in the
        // same iteration.
        QApplication::processEvents();
    }
    state.counters["rows"] = double(screen.rows().size());
}
BENCHMARK(BM_RebuildCentre)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
