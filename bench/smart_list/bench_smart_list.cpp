// The smart list view over 10,000 items, offscreen:
// - scrolling through it a screen at a time, layout + paint per screen
//   (target: median at most 4 ms);
// - resident memory per 1,000 items held, rows of text without images
//   (target: at most 1 MB);
// - appending a page of 30 older items to a list of 10,000 (target: at most 1 ms).
#include "fake_pages.h"
#include "smart_list.h"
#include "smart_list_controller.h"
#include "text_row.h"
#include "zel_theme_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <unistd.h>

using namespace zel;
using namespace zeltest;

namespace {
const QDateTime kNewest = QDateTime(QDate(2026, 1, 10), QTime(20, 0));
constexpr int kItems = 10000;
constexpr QSize kWindow(480, 800);

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// A shown list of `count` items (14 an hour, so about 30 day groups); every
// page answers the rest of the table at once.
struct BenchList
{
    FakePages pages;
    SmartListController<Rec> controller;
    std::unique_ptr<QWidget> root;
    SmartList *list;

    explicit BenchList(int count)
        : controller(
              [](const Rec &r, const Rec *, const Rec *) { return new TextRow(r.id, r.lines); },
              [this](int offset, int) -> QCoro::Task<QList<Rec>> {
                  co_return pages.records.mid(offset);
              },
              [](const Rec &r) { return r.at; }, SmartListType::chats)
        , root(std::make_unique<QWidget>())
    {
        pages.records = makeRecs(count, kNewest, 4);
        new ZelThemeScope(root.get(), ZelTheme::light());
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        QCoro::waitFor(controller.loadMore());
        list = new SmartList(&controller, {});
        layout->addWidget(list);
        root->resize(kWindow);
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->show();
        QApplication::processEvents();
    }
    SmartScrollController *scroll() { return controller.scrollController(); }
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
    BenchList bench(kItems);
    QWidget *viewport = bench.list->viewport();
    QImage target(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = viewport->height();
    std::vector<double> ms;
    for (auto _ : state) {
        double next = bench.scroll()->pixels() + step;
        if (next > bench.scroll()->maxScrollExtent())
            next = 0;
        QElapsedTimer timer;
        timer.start();
        bench.scroll()->jumpTo(next); // lays out and places the rows
        paint(viewport, target);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        QApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms_per_screen"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["live_rows"] = bench.list->liveRowCount();
}
BENCHMARK(BM_ScrollByScreen)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

static void BM_MemoryPerThousandItems(benchmark::State &state)
{
    for (auto _ : state) {
        const double before = residentMb();
        auto bench = std::make_unique<BenchList>(kItems);
        // Scrolled once through, so every row height is measured and cached.
        for (double p = 0; p < bench->scroll()->maxScrollExtent(); p += 800) {
            bench->scroll()->jumpTo(p);
            QApplication::processEvents();
        }
        const double after = residentMb();
        state.counters["MB_per_1000_items"] = (after - before) / (kItems / 1000.0);
        state.counters["live_rows"] = bench->list->liveRowCount();
    }
}
BENCHMARK(BM_MemoryPerThousandItems)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_AppendPage(benchmark::State &state)
{
    BenchList bench(kItems);
    bench.scroll()->jumpTo(bench.scroll()->maxScrollExtent() / 2);
    QApplication::processEvents();
    int next = kItems;
    QDateTime oldest = bench.controller.at(bench.controller.count() - 1).at;
    for (auto _ : state) {
        state.PauseTiming();
        QList<Rec> page = makeRecs(30, oldest.addSecs(-240), 4, next);
        next += 30;
        oldest = page.last().at;
        state.ResumeTiming();
        bench.controller.addItems(page); // sorts in, relays out the tail, places the rows
    }
    state.counters["items"] = bench.controller.count();
}
BENCHMARK(BM_AppendPage)->Iterations(300)->Unit(benchmark::kMicrosecond);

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
