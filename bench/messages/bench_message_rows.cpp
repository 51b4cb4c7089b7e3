// The chat's message list with the real message rows, offscreen, in a
// 1280 x 720 window over 10,000 messages (85 % plain texts of 20 to 400
// characters with some links and mentions, 10 % with file tiles, 5 % rich):
// - scrolling through all of them a screen at a time, layout + paint per
//   screen on the first visit (targets: median at most 4 ms, 95th percentile
//   at most 8 ms);
// - resident memory after holding them and scrolling through all (target:
//   growth at most 25 MB);
// - a message added at the newest end (target: at most 1 ms, no other row
//   laid out);
// - a page of 30 older messages added at the oldest end (target: at most
//   2 ms, the rows in view stay where they are);
// - a width change relaying out the visible screen (target: at most 8 ms);
// - one plain row laid out (target: at most 60 us), one rich row (at most
//   250 us).
#include "api/config.h"
#include "message_builder.h"
#include "message_mix.h"
#include "smart_list.h"
#include "smart_list_controller.h"
#include "widgets/smart_list/smart_list_element.h"
#include "zel_theme_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <random>
#include <unistd.h>

using namespace zel;
using namespace zel::bench;

namespace {
constexpr int kMessages = 10000;
constexpr QSize kWindow(1280, 720);
const qint64 kNewest = QDateTime(QDate(2026, 1, 10), QTime(20, 0)).toSecsSinceEpoch();

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// The chat's list in chat mode, shown offscreen.
struct BenchChat
{
    using List = SmartListController<ZelReaction>;
    MessageChatContext chat;
    QList<ZelReaction> records;
    std::unique_ptr<List> controller;
    std::unique_ptr<QWidget> root;
    SmartList *list = nullptr;

    explicit BenchChat(int count)
        : root(std::make_unique<QWidget>())
    {
        chat.actor = ZelActor::fromJson(
            Json{{"id", "bench-chat"}, {"accId", "ws-bench"}, {"data", {{"chatType", "group"}}}});
        chat.myUserId = 1;
        for (int i = 0; i < count; ++i)
            records << makeMessage(i, kNewest - qint64(i) * 150);
        const MessageChatContext *ctx = &chat;
        controller = std::make_unique<List>(
            [ctx](const ZelReaction &r, const ZelReaction *newer, const ZelReaction *older) {
                return buildMessage(*ctx, r, newer, older);
            },
            [this](int offset, int) -> QCoro::Task<QList<ZelReaction>> {
                co_return records.mid(offset);
            },
            [](const ZelReaction &r) { return r.created(); }, SmartListType::reactions);
        new ZelThemeScope(root.get(), ZelTheme::light());
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        QCoro::waitFor(controller->loadMore());
        SmartList::Options options;
        options.chat = true;
        options.padding = QMargins(12, 0, 12, 0);
        list = new SmartList(controller.get(), options);
        layout->addWidget(list);
        root->resize(kWindow);
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->show();
        QApplication::processEvents();
    }
    SmartScrollController *scroll() { return controller->scrollController(); }
};

void paint(QWidget *viewport, QImage &target)
{
    target.fill(Qt::transparent);
    QPainter painter(&target);
    viewport->render(&painter);
}
} // namespace

static void BM_ScrollByScreen(benchmark::State &state)
{
    BenchChat bench(kMessages);
    QWidget *viewport = bench.list->viewport();
    QImage target(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = viewport->height();
    std::vector<double> ms;
    for (auto _ : state) {
        // Every screen once, from the newest end to the oldest: first visits.
        for (double next = step; next < bench.scroll()->maxScrollExtent(); next += step) {
            QElapsedTimer timer;
            timer.start();
            bench.scroll()->jumpTo(next); // lays out and places the rows
            paint(viewport, target);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            QApplication::processEvents();
        }
    }
    state.counters["screens"] = double(ms.size());
    state.counters["median_ms_per_screen"] = percentile(ms, 0.5);
    state.counters["p95_ms_per_screen"] = percentile(ms, 0.95);
    state.counters["live_rows"] = bench.list->liveRowCount();
}
BENCHMARK(BM_ScrollByScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_MemoryAfterScrollingAll(benchmark::State &state)
{
    for (auto _ : state) {
        const double before = residentMb();
        auto bench = std::make_unique<BenchChat>(kMessages);
        for (double p = 0; p < bench->scroll()->maxScrollExtent(); p += kWindow.height()) {
            bench->scroll()->jumpTo(p);
            QApplication::processEvents();
        }
        state.counters["MB_growth"] = residentMb() - before;
        state.counters["live_rows"] = bench->list->liveRowCount();
    }
}
BENCHMARK(BM_MemoryAfterScrollingAll)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_AddNewest(benchmark::State &state)
{
    BenchChat bench(kMessages);
    int next = 0;
    qint64 at = kNewest;
    quint64 otherRows = 0;
    quint64 entered = 0;
    quint64 builtAgain = 0;
    // The row views the list holds, by item.
    auto liveViews = [&bench] {
        QHash<QString, SmartListElement *> views;
        const QList<ZelReaction> &items = bench.controller->items();
        for (int i = 0; i < std::min<qsizetype>(items.size(), 400); ++i)
            if (SmartListElement *e = bench.list->rowFor(items[i].id))
                views.insert(items[i].id, e);
        return views;
    };
    for (auto _ : state) {
        state.PauseTiming();
        ZelReaction r = makeMessage(kMessages + next, at += 30);
        r.id = QStringLiteral("new%1").arg(next++);
        const QHash<QString, SmartListElement *> before = liveViews();
        const quint64 made = MessageRow::geometriesMade();
        state.ResumeTiming();
        bench.controller->addNewItem(r); // sorts in, lays out, places the rows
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
BENCHMARK(BM_AddNewest)->Iterations(200)->Unit(benchmark::kMicrosecond);

static void BM_AddOlderPage(benchmark::State &state)
{
    BenchChat bench(kMessages);
    bench.scroll()->jumpTo(bench.scroll()->maxScrollExtent() - 2 * kWindow.height());
    QApplication::processEvents();
    int next = kMessages;
    double moved = 0;
    double rowsInView = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<ZelReaction> page;
        for (int i = 0; i < 30; ++i, ++next)
            page << makeMessage(next, kNewest - qint64(next) * 150);
        // The rows in view (not those kept built beyond it) and where they are.
        QHash<QString, QPoint> shown;
        const QRect view = bench.list->viewport()->rect();
        for (const ZelReaction &r : bench.controller->items())
            if (SmartListElement *e = bench.list->rowFor(r.id);
                e && e->isVisible() && e->geometry().intersects(view))
                shown.insert(r.id, e->mapTo(bench.root.get(), QPoint()));
        state.ResumeTiming();
        bench.controller->addItems(page); // sorts in, relays out the tail, places the rows
        state.PauseTiming();
        rowsInView = std::max(rowsInView, double(shown.size()));
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            if (SmartListElement *e = bench.list->rowFor(it.key()))
                moved = std::max(
                    moved,
                    double((e->mapTo(bench.root.get(), QPoint()) - it.value()).manhattanLength()));
        state.ResumeTiming();
    }
    state.counters["max_px_moved_in_view"] = moved;
    state.counters["rows_in_view"] = rowsInView;
}
BENCHMARK(BM_AddOlderPage)->Iterations(100)->Unit(benchmark::kMicrosecond);

static void BM_WidthChange(benchmark::State &state)
{
    BenchChat bench(kMessages);
    bench.scroll()->jumpTo(kWindow.height() * 20.0);
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        const int width = kWindow.width() - 40 * (1 + i++ % 8);
        bench.root->resize(width, kWindow.height()); // relays out what is in view
    }
}
BENCHMARK(BM_WidthChange)->Iterations(50)->Unit(benchmark::kMillisecond);

static void rowLayout(benchmark::State &state, int n)
{
    QWidget scope;
    new ZelThemeScope(&scope, ZelTheme::light());
    MessageChatContext chat;
    chat.myUserId = 1;
    std::vector<std::unique_ptr<QWidget>> rows;
    const int count = 64;
    for (int i = 0; i < count; ++i) {
        rows.emplace_back(buildMessage(chat, makeMessage(n, kNewest), nullptr, nullptr));
        rows.back()->setParent(&scope);
    }
    int i = 0;
    int width = 700;
    for (auto _ : state) {
        // A fresh width each time: nothing cached.
        benchmark::DoNotOptimize(rows[size_t(i++ % count)]->heightForWidth(width));
        if (i % count == 0)
            ++width;
    }
}

static void BM_PlainRowLayout(benchmark::State &state)
{
    rowLayout(state, 7); // a plain text of a few lines
}
BENCHMARK(BM_PlainRowLayout)->Iterations(2000)->Unit(benchmark::kMicrosecond);

static void BM_RichRowLayout(benchmark::State &state)
{
    rowLayout(state, 20); // a rich text
}
BENCHMARK(BM_RichRowLayout)->Iterations(2000)->Unit(benchmark::kMicrosecond);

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
