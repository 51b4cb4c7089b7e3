// The chat screen as the route table builds it, against the dev server started
// in this process (real HTTPS on loopback), offscreen in a 1280 x 720 window:
// - from pushing "/chat" to the first painted page of messages (target: at
//   most 150 ms), for a chat read to its end and for one opened on its first
//   unread message (the page below the unread ones first);
// - the message list's scrolling figures inside the screen with all its
//   layers (glass header, scroll-back layer, smart-form bar, composer, the
//   read marking of the rows), over 10,000 messages (85 % plain texts of 20
//   to 400 characters with some links and mentions, 10 % with file tiles, 5 %
//   rich): layout + paint of the whole window per screen on the first visit
//   (median at most 4 ms, 95th percentile at most 8 ms), a message added at
//   the newest end (at most 1 ms), a page of 30 older messages (at most 2 ms,
//   the rows in view stay), a width change (at most 8 ms).
#include "Zelvaro/app_routes.h"
#include "api/rpc/api_config.h"
#include "chat_e2e.h"
#include "core/routing/app_route.h"
#include "core/routing/zel_router.h"
#include "message_mix.h"
#include "message_row.h"
#include "providers/zel.h"
#include "screens/chat/chat_screen.h"
#include "screens/chat/chat_widget.h"
#include "widgets/smart_list/smart_list.h"
#include "widgets/smart_list/smart_list_element.h"
#include "zel_theme.h"
#include "zel_theme_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

using namespace zel;
using namespace zeltest;
using namespace zel::bench;

namespace {
constexpr QSize kWindow(1280, 720);
constexpr int kMessages = 10000;
constexpr int kWaitMs = 10000;
const QString kReadChat = QStringLiteral("acme-p2p-1-2");       // Alice and Bruno
const QString kUnreadChat = QStringLiteral("acme-chat-unread"); // 45 unread for Alice

// Tells of every event once its receiver has handled it.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    std::function<void(QObject *, QEvent::Type)> afterEvent;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool handled = QApplication::notify(receiver, event);
        if (afterEvent)
            afterEvent(receiver, type);
        return handled;
    }
};

// The screen's window, Alice signed in, the app's routes.
struct Session
{
    ChatServer chat;
    std::unique_ptr<QStackedWidget> host;
    bool ok = false;

    Session()
    {
        if (!chat.start())
            return;
        ZelState state;
        state.user = demoUser(1, QStringLiteral("Alice Martin"));
        state.workspace = ZelSelectedWorkspace::fromWorkspace(kAcc, QStringLiteral("Acme"),
                                                              std::make_shared<ApiConfig>(), {});
        zelNotifier().setStateForTest(state);
        installAppRoutes();
        host = std::make_unique<QStackedWidget>();
        host->resize(kWindow);
        new ZelThemeScope(host.get(), ZelTheme::light());
        ZelRouter::instance().setHost(host.get());
        ZelRouter::instance().go(QStringLiteral("/settings"));
        host->show();
        ok = QTest::qWaitForWindowExposed(host.get());
    }
    ~Session()
    {
        ZelRouter::instance().resetForTest();
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static std::unique_ptr<Session> &held()
    {
        static std::unique_ptr<Session> session;
        return session;
    }
    static Session &instance()
    {
        if (!held())
            held() = std::make_unique<Session>();
        return *held();
    }
};

ChatScreen *shownChat()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<ChatScreen *>(page))
        return screen;
    return page->findChild<ChatScreen *>();
}

void closeChat()
{
    if (shownChat())
        ZelRouter::instance().pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Pushes "/chat" for the actor as its list item hands it over and waits for the first
// window update that painted message rows; its time in ms, or a negative
// number when none came.
double pushToFirstPaint(const std::shared_ptr<ZelActor> &open, int unread)
{
    auto *app = static_cast<BenchApplication *>(QCoreApplication::instance());
    open->unreadReactions = unread;
    QWidget *window = Session::instance().host->window();
    bool rowPainted = false;
    double painted = -1;
    QElapsedTimer timer;
    app->afterEvent = [&](QObject *receiver, QEvent::Type type) {
        if (type == QEvent::Paint && qobject_cast<MessageRow *>(receiver))
            rowPainted = true;
        else if (type == QEvent::UpdateRequest && receiver == window && rowPainted && painted < 0)
            painted = double(timer.nsecsElapsed()) / 1e6;
    };
    timer.start();
    Routes::chat.push(nullptr, open);
    QTest::qWaitFor([&] { return painted >= 0; }, kWaitMs);
    app->afterEvent = nullptr;
    return painted;
}

void openingBenchmark(benchmark::State &state, const QString &id, int unread)
{
    Session &session = Session::instance();
    if (!session.ok) {
        state.SkipWithError("the dev server did not start");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        // No page cached on the client: every first page comes from the server.
        session.chat.prepare();
        const auto actor = session.chat.actor(id);
        if (!actor) {
            state.SkipWithError("the chat was not found");
            break;
        }
        state.ResumeTiming();
        const double t = pushToFirstPaint(actor, unread);
        state.PauseTiming();
        if (t < 0) {
            state.SkipWithError("no page was painted");
            closeChat();
            break;
        }
        ms.push_back(t);
        closeChat();
        state.ResumeTiming();
    }
    state.counters["median_ms_to_first_paint"] = percentile(ms, 0.5);
    state.counters["p95_ms_to_first_paint"] = percentile(ms, 0.95);
    state.counters["max_ms_to_first_paint"] = percentile(ms, 1.0);
}

// The group chat opened through the route, its first page from the server,
// then a long synthetic history behind it.
struct OpenChat
{
    ChatScreen *screen = nullptr;
    SmartListController<ZelReaction> *list = nullptr;
    qint64 oldest = 0;
    int next = 0;

    bool open(int history)
    {
        Session &session = Session::instance();
        if (!session.ok)
            return false;
        session.chat.prepare();
        const auto actor = session.chat.actor(kUnreadChat);
        if (!actor)
            return false;
        if (pushToFirstPaint(actor, 0) < 0)
            return false;
        screen = shownChat();
        list = screen->chat()->controller()->list();
        oldest = list->at(list->count() - 1).createdAt;
        addOlder(history);
        QApplication::processEvents();
        return true;
    }
    QList<ZelReaction> olderPage(int count)
    {
        QList<ZelReaction> page;
        for (int i = 0; i < count; ++i, ++next)
            page << makeMessage(next, oldest - qint64(next + 1) * 150, QStringLiteral("bench-"));
        return page;
    }
    void addOlder(int count) { list->addItems(olderPage(count)); }
    SmartList *smartList() const { return screen->chat()->list(); }
    SmartScrollController *scroll() const { return list->scrollController(); }
    QWidget *window() const { return Session::instance().host.get(); }
    ~OpenChat() { closeChat(); }
};

void paintWindow(QWidget *window, QImage &target)
{
    target.fill(Qt::transparent);
    QPainter painter(&target);
    window->render(&painter);
}
} // namespace

static void BM_PushChatToFirstPaint(benchmark::State &state)
{
    openingBenchmark(state, kReadChat, 0);
}
BENCHMARK(BM_PushChatToFirstPaint)->Iterations(20)->Unit(benchmark::kMillisecond);

static void BM_PushUnreadChatToFirstPaint(benchmark::State &state)
{
    openingBenchmark(state, kUnreadChat, 45);
}
BENCHMARK(BM_PushUnreadChatToFirstPaint)->Iterations(20)->Unit(benchmark::kMillisecond);

static void BM_ChatScrollByScreen(benchmark::State &state)
{
    OpenChat chat;
    if (!chat.open(kMessages)) {
        state.SkipWithError("the chat did not open");
        return;
    }
    QImage target(chat.window()->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = chat.smartList()->viewport()->height();
    std::vector<double> ms;
    for (auto _ : state) {
        for (double next = step; next < chat.scroll()->maxScrollExtent(); next += step) {
            QElapsedTimer timer;
            timer.start();
            chat.scroll()->jumpTo(next); // lays out and places the rows
            paintWindow(chat.window(), target);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            QApplication::processEvents();
        }
    }
    state.counters["screens"] = double(ms.size());
    state.counters["median_ms_per_screen"] = percentile(ms, 0.5);
    state.counters["p95_ms_per_screen"] = percentile(ms, 0.95);
    state.counters["live_rows"] = chat.smartList()->liveRowCount();
}
BENCHMARK(BM_ChatScrollByScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ChatAddNewest(benchmark::State &state)
{
    OpenChat chat;
    if (!chat.open(kMessages)) {
        state.SkipWithError("the chat did not open");
        return;
    }
    qint64 at = chat.list->at(0).createdAt;
    quint64 otherRows = 0;
    quint64 entered = 0;
    quint64 builtAgain = 0;
    int next = 0;
    // The row views the list holds, by item.
    auto liveViews = [&chat] {
        QHash<QString, SmartListElement *> views;
        const QList<ZelReaction> &items = chat.list->items();
        for (int i = 0; i < std::min<qsizetype>(items.size(), 400); ++i)
            if (SmartListElement *e = chat.smartList()->rowFor(items[i].id))
                views.insert(items[i].id, e);
        return views;
    };
    for (auto _ : state) {
        state.PauseTiming();
        ZelReaction r = makeMessage(kMessages + next, at += 30, QStringLiteral("bench-"));
        r.id = QStringLiteral("bench-new-%1").arg(next++);
        const QHash<QString, SmartListElement *> before = liveViews();
        const quint64 made = MessageRow::geometriesMade();
        state.ResumeTiming();
        chat.list->addNewItem(r); // sorts in, lays out, places the rows
        state.PauseTiming();
        const AddedRowCounts counts =
            countAddedRows(before, liveViews(), MessageRow::geometriesMade() - made);
        entered += counts.enteredAtFarEnd;
        builtAgain += counts.builtAgain;
        otherRows += counts.otherLayouts;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["other_rows_laid_out"] = double(otherRows);
    state.counters["held_rows_built_again"] = double(builtAgain);
    state.counters["rows_built_at_far_end"] = double(entered);
}
BENCHMARK(BM_ChatAddNewest)->Iterations(200)->Unit(benchmark::kMicrosecond);

static void BM_ChatAddOlderPage(benchmark::State &state)
{
    OpenChat chat;
    if (!chat.open(kMessages)) {
        state.SkipWithError("the chat did not open");
        return;
    }
    chat.scroll()->jumpTo(chat.scroll()->maxScrollExtent() - 2 * kWindow.height());
    QApplication::processEvents();
    double moved = 0;
    double rowsInView = -1; // the fewest in any step: none would prove nothing
    for (auto _ : state) {
        state.PauseTiming();
        const QList<ZelReaction> page = chat.olderPage(30);
        // The rows in view (not those kept built beyond it) and where they are.
        QHash<QString, QPoint> shown;
        QWidget *viewport = chat.smartList()->viewport();
        for (const ZelReaction &r : chat.list->items())
            if (SmartListElement *e = chat.smartList()->rowFor(r.id);
                e && e->isVisible() &&
                QRect(e->mapTo(viewport, QPoint()), e->size()).intersects(viewport->rect()))
                shown.insert(r.id, e->mapTo(chat.window(), QPoint()));
        state.ResumeTiming();
        chat.list->addItems(page); // sorts in, relays out the tail, places the rows
        state.PauseTiming();
        rowsInView =
            rowsInView < 0 ? double(shown.size()) : std::min(rowsInView, double(shown.size()));
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            if (SmartListElement *e = chat.smartList()->rowFor(it.key()))
                moved = std::max(
                    moved,
                    double((e->mapTo(chat.window(), QPoint()) - it.value()).manhattanLength()));
        state.ResumeTiming();
    }
    state.counters["max_px_moved_in_view"] = moved;
    state.counters["min_rows_in_view"] = rowsInView;
}
BENCHMARK(BM_ChatAddOlderPage)->Iterations(100)->Unit(benchmark::kMicrosecond);

static void BM_ChatWidthChange(benchmark::State &state)
{
    OpenChat chat;
    if (!chat.open(kMessages)) {
        state.SkipWithError("the chat did not open");
        return;
    }
    chat.scroll()->jumpTo(kWindow.height() * 20.0);
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // The page is at most 760 wide: narrower windows change the chat's width.
        const int width = 740 - 40 * (i++ % 8);
        chat.window()->resize(width, kWindow.height()); // relays out what is in view
    }
    state.counters["chat_width"] = chat.smartList()->width();
    chat.window()->resize(kWindow);
}
BENCHMARK(BM_ChatWidthChange)->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No session bus: nothing of the desktop is reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Session::held().reset(); // before the application goes
    return 0;
}
