// The meeting transcript panel over a store of 10,000 entries, offscreen:
// - one search keystroke: filter, fold, relayout of the visible rows and a
//   paint of the list (target: at most 16 ms);
// - scrolling a screen at a time, layout + paint per screen (target: median
//   at most 4 ms).
#include "screens/meeting/transcript/meeting_transcript.h"
#include "screens/meeting/transcript/transcript_list.h"

#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zel;

namespace {
constexpr int kEntries = 10000;
constexpr QSize kPanel(380, 800);

const char *const kWords[] = {"budget",   "launch",  "design",   "friday",  "review",  "pricing",
                              "customer", "meeting", "timeline", "release", "numbers", "slides"};

// A panel over a session holding kEntries stored lines of six speakers.
struct BenchPanel
{
    // Declared before the session, which receives it by reference: members are destroyed in
    // reverse order, so the widgets go first, then the session pointer, then this.
    EventsController events;
    std::shared_ptr<CallTranscriptSession> session;
    std::unique_ptr<QWidget> root;
    MeetingTranscript *panel = nullptr;

    BenchPanel()
    {
        // The loader coroutine returns an empty list, so the store holds just the lines added
        // below.
        session = std::make_shared<CallTranscriptSession>(
            QStringLiteral("ws-acme"), QStringLiteral("acme-p2p-1-2"),
            [](qint64) -> QCoro::Task<QList<ZelTranscription>> { co_return {}; }, Clock::system(),
            events);
        QList<ZelTranscription> lines;
        lines.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            ZelTranscription t;
            t.reactionId = QStringLiteral("r%1").arg(i);
            // Six speakers, with ids 2 to 7.
            t.userId = 2 + i % 6;
            t.saId = 0;
            t.timestamp = 1767280020 + i * 7;
            t.userNick = QStringLiteral("Speaker %1").arg(t.userId);
            QString text;
            for (int w = 0; w < 6 + i % 14; ++w)
                text += QLatin1String(kWords[(i * 7 + w * 3) % 12]) + QLatin1Char(' ');
            t.text = text.trimmed() + QStringLiteral(" (%1).").arg(i);
            lines << t;
        }
        session->store().addStored(lines);
        // Blocks until the load has finished, so none of it falls into a measurement.
        QCoro::waitFor(session->loadHistory());
        auto held = session;
        // The closure holds its own shared pointer, so the session stays alive until the
        // destructor below empties this static hook.
        MeetingTranscript::runningSession = [held] { return held; };
        root = std::make_unique<QWidget>();
        new ZelThemeScope(root.get(), ZelTheme::dark());
        panel = new MeetingTranscript(QStringLiteral("ws-acme"), QStringLiteral("acme-p2p-1-2"),
                                      nullptr, 2, {}, {}, root.get());
        panel->resize(kPanel);
        root->resize(kPanel);
        // With this attribute show() still runs the widget's layout and show handling, but no
        // window appears on a screen.
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->show();
        // Works off the events that showing has posted, so the first timed step starts from a
        // settled panel.
        QApplication::processEvents();
    }
    // Releases the closure's share of the session. Otherwise the session would outlive the events
    // object it was given, and the hook would still hand it out.
    ~BenchPanel() { MeetingTranscript::runningSession = {}; }
};

void paint(QWidget *viewport, QImage &target)
{
    // The image is reused between frames and has an alpha channel, so the previous frame must be
    // cleared before drawing.
    target.fill(Qt::transparent);
    QPainter painter(&target);
    viewport->render(&painter);
}
} // namespace

static void BM_SearchKeystroke(benchmark::State &state)
{
    BenchPanel bench;
    bench.panel->startSearch();
    QWidget *viewport = bench.panel->list()->viewport();
    QImage target(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    // Typing "budget" and erasing it again, one key at a time.
    const QString word = QStringLiteral("budget");
    std::vector<QString> steps;
    for (int i = 1; i <= word.size(); ++i)
        steps.push_back(word.left(i));
    // Together with the loop above this gives 12 steps: b, bu, bud, budg, budge, budget, budge,
    // budg, bud, bu, b and the empty text.
    for (int i = int(word.size()) - 1; i >= 0; --i)
        steps.push_back(word.left(i));
    std::vector<double> ms;
    size_t step = 0;
    int shown = 0;
    for (auto _ : state) {
        const QString text = steps[step++ % steps.size()];
        QElapsedTimer timer;
        timer.start();
        bench.panel->setSearchText(text); // filter, fold, relayout of the visible rows
        paint(viewport, target);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        shown = bench.panel->list()->rowCount();
        // Events posted by the change are handled after the timer is read, so they neither count
        // for this key nor pile up for the next one.
        QApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    // The upper middle value of the sorted times: index 120 of 240. The guard avoids indexing an
    // empty vector.
    state.counters["median_ms_per_key"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["max_ms_per_key"] = ms.empty() ? 0 : ms.back();
    state.counters["rows_last"] = shown;
}
// Manual time takes the value given to SetIterationTime instead of the whole loop body. 240
// iterations are 20 full passes over the 12 steps, so the last one is the empty search, and
// rows_last counts its rows.
BENCHMARK(BM_SearchKeystroke)->UseManualTime()->Iterations(240)->Unit(benchmark::kMillisecond);

static void BM_ScrollByScreen(benchmark::State &state)
{
    BenchPanel bench;
    TranscriptList *list = bench.panel->list();
    QWidget *viewport = list->viewport();
    QImage target(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    const int step = viewport->height();
    list->setOffset(0);
    QApplication::processEvents();
    std::vector<double> ms;
    for (auto _ : state) {
        int next = list->offset() + step;
        // Starts again at the top as soon as a step would reach the end, so the jump back is timed
        // as one of the screens.
        if (next >= list->maximumOffset())
            next = 0;
        QElapsedTimer timer;
        timer.start();
        list->setOffset(next); // lays out and places the rows
        paint(viewport, target);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        QApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms_per_screen"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["rows_made"] = list->madeCount();
}
BENCHMARK(BM_ScrollByScreen)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must come before the QApplication, which chooses its platform plug-in when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
