// The text reader and the message tiles, offscreen:
// - a 5 MB UTF-8 text of 100,000 lines decoded and split (on the worker in
//   the client; timed here on one thread) (target: at most 150 ms);
// - the first screen of those lines painted once they arrive (target: at
//   most 30 ms);
// - scrolling to the end a screen at a time, layout + paint per screen
//   (target: median at most 4 ms);
// - a file of one 16 MB line: its first screen painted once it arrives, and
//   each screen painted while scrolling through it (target: each paint at
//   most 50 ms);
// - a grid of 50 picture tiles of 96 px: decoded pixels held (target: at
//   most 4 MB).
#include "theme/zel_theme.h"
#include "widgets/attachments/attachment_preview.h"
#include "widgets/media_viewer/txt_preview_screen.h"
#include "zel_theme_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zel;

namespace {
constexpr int kLines = 100000;
constexpr QSize kWindow(480, 800);

// About 5 MB: 100,000 lines of about 50 bytes, some of them not ASCII.
QByteArray fiveMegabytes()
{
    QByteArray text;
    text.reserve(5 * 1024 * 1024 + 1024);
    for (int i = 0; i < kLines; ++i) {
        text += "line ";
        text += QByteArray::number(i);
        text += (i % 7 == 0) ? " — résumé of the meeting, naïve café\n"
                             : " of the exported log, nothing special here....\n";
    }
    return text;
}

// Returns the root still hidden. Callers add their child widgets before show(), because Qt does
// not show a child that is added to an already visible parent.
std::unique_ptr<QWidget> darkRoot()
{
    auto root = std::make_unique<QWidget>();
    new ZelThemeScope(root.get(), ZelTheme::dark());
    root->resize(kWindow);
    return root;
}
} // namespace

// The result lives outside the loop so that the line count can be reported afterwards; a failed
// parse reports 0. Replacing the previous iteration's list is part of the timed work.
static void BM_DecodeAndSplit(benchmark::State &state)
{
    const QByteArray body = fiveMegabytes();
    std::optional<QStringList> lines;
    for (auto _ : state) {
        lines = TxtPreviewScreen::parseLines(body);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines ? double(lines->size()) : 0;
    state.counters["MB"] = body.size() / 1048576.0;
}
BENCHMARK(BM_DecodeAndSplit)->Iterations(10)->Unit(benchmark::kMillisecond);

// Text generation and parsing are done once up front. Every iteration builds a fresh root and
// screen, so each paint is a first paint with nothing kept from the one before.
static void BM_FirstScreenPainted(benchmark::State &state)
{
    const QStringList lines = *TxtPreviewScreen::parseLines(fiveMegabytes());
    for (auto _ : state) {
        auto root = darkRoot();
        auto *screen = new TxtPreviewScreen(QString(), QStringLiteral("log.txt"), root.get());
        screen->resize(kWindow);
        root->show();
        // Started only after the widgets exist and show() has returned, which keeps their
        // construction out of the reported time.
        QElapsedTimer timer;
        timer.start();
        screen->showLines(lines);
        // repaint() paints at once instead of queueing an update; the processEvents() after it
        // also charges any work that showLines() left in the event queue.
        screen->view()->viewport()->repaint();
        QApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_FirstScreenPainted)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Keeps one screen for all iterations, each of which moves the bar one page further from where the
// last one stopped.
static void BM_ScrollToEndByScreen(benchmark::State &state)
{
    auto root = darkRoot();
    auto *screen = new TxtPreviewScreen(QString(), QStringLiteral("log.txt"), root.get());
    screen->resize(kWindow);
    root->show();
    screen->showLines(*TxtPreviewScreen::parseLines(fiveMegabytes()));
    // Delivers the pending show and layout events first, so that the scroll bar's range and page
    // step are settled before they are read.
    QApplication::processEvents();
    QScrollBar *bar = screen->view()->verticalScrollBar();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
        screen->view()->viewport()->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        // The jump back to the top comes after the time was taken. The next iteration then moves
        // to the second screen and paints that.
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
    }
    std::sort(ms.begin(), ms.end());
    // With 600 samples this picks index 300, the upper of the two middle values.
    state.counters["median_ms_per_screen"] = ms.empty() ? 0 : ms[ms.size() / 2];
}
BENCHMARK(BM_ScrollToEndByScreen)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

// One line of 16 MB, as a minified export or a log without line ends.
QStringList oneLongLine()
{
    QByteArray text;
    text.reserve(16 * 1024 * 1024 + 64);
    // Adds whole 48-byte records until the size is reached: 349,526 of them make 16,777,248 bytes,
    // 32 over the limit and within the reserved 64. None contains a line break, so the text stays
    // one line.
    while (text.size() < 16 * 1024 * 1024)
        text += "{\"id\":12345,\"name\":\"résumé\",\"tags\":[\"a\",\"b\"]},";
    return *TxtPreviewScreen::parseLines(text);
}

// The long line is parsed once, and a new screen per iteration keeps layout results of an earlier
// paint from shortening the next.
static void BM_LongLineFirstPaint(benchmark::State &state)
{
    const QStringList lines = oneLongLine();
    for (auto _ : state) {
        auto root = darkRoot();
        auto *screen = new TxtPreviewScreen(QString(), QStringLiteral("one.json"), root.get());
        screen->resize(kWindow);
        root->show();
        QElapsedTimer timer;
        timer.start();
        screen->showLines(lines);
        screen->view()->viewport()->repaint();
        QApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_LongLineFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

static void BM_LongLineScrollPaint(benchmark::State &state)
{
    auto root = darkRoot();
    auto *screen = new TxtPreviewScreen(QString(), QStringLiteral("one.json"), root.get());
    screen->resize(kWindow);
    root->show();
    screen->showLines(oneLongLine());
    QApplication::processEvents();
    QScrollBar *bar = screen->view()->verticalScrollBar();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Jumps 37 pages at a time so that 100 iterations reach far into the line. With a page
        // step of 20 the bar goes 0, 740, 1480, and stops at its maximum.
        bar->setValue(std::min(bar->maximum(), bar->value() + 37 * bar->pageStep()));
        screen->view()->viewport()->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
    }
    std::sort(ms.begin(), ms.end());
    // Reports the slowest paint, not the median, since the target applies to each one.
    state.counters["max_ms_per_paint"] = ms.empty() ? 0 : ms.back();
}
BENCHMARK(BM_LongLineScrollPaint)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

static void BM_FiftyPictureTiles(benchmark::State &state)
{
    // Declared before the loop because the directory is deleted with this object, and the tiles
    // load the picture from it.
    QTemporaryDir dir;
    // Far larger than a tile: at 4 bytes per pixel one full decode takes 7.68 MB, so fifty of them
    // would show clearly in the counter.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    picture.save(path, "JPEG");
    for (auto _ : state) {
        auto root = darkRoot();
        auto *grid = new QGridLayout(root.get());
        QList<AttachmentPreview *> tiles;
        for (int i = 0; i < 50; ++i) {
            auto *tile = new AttachmentPreview(path, QString(), 96);
            // Five tiles per row: i = 7 lands in row 1, column 2. The layout belongs to the root,
            // so adding a tile makes the root its parent and owner.
            grid->addWidget(tile, i / 5, i % 5);
            tiles << tile;
        }
        root->show();
        QElapsedTimer wait;
        wait.start();
        // Turns the event loop until every tile reports that it has settled. After 20 s it gives
        // up, and the sum below then counts whatever the tiles hold by that time.
        while (wait.elapsed() < 20000 &&
               !std::all_of(tiles.begin(), tiles.end(), [](auto *t) { return t->settled(); }))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        qint64 bytes = 0;
        for (AttachmentPreview *t : tiles)
            bytes += t->pictureBytes();
        state.counters["decoded_MB"] = bytes / 1048576.0;
    }
}
BENCHMARK(BM_FiftyPictureTiles)->Iterations(1)->Unit(benchmark::kMillisecond);

// Has its own main because widgets need a QApplication that exists before the first benchmark runs
// and outlives the last.
int main(int argc, char **argv)
{
    // Must come before the QApplication, which reads the platform choice when constructed. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
