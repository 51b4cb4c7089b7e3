// The dynamic forms package, against its targets:
// (a) read every component's properties and group the rows of a page of 500
//     components: at most 5 ms;
// (b) build the widgets of that page offscreen: at most 150 ms;
// (c) merge 200 changes into a schema of 5,000 nodes: at most 5 ms.
#include "core/pxu_kinds.h"
#include "core/pxu_rows.h"
#include "core/view_updater.h"
#include "widgets/zel_pxu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

using pxu::Json;

namespace {

// One component of the demo page: mostly labels and buttons in rows, some
// images, dividers and copy fields, as a survey page holds them.
Json component(int i)
{
    const std::string id = "c" + std::to_string(i);
    switch (i % 5) {
    case 0:
        return Json{{"class", "label"},
                    {"id", id},
                    {"value", "[b]Question " + std::to_string(i) + "[/b] how was it?"}};
    case 1:
        return Json{{"class", "button"}, {"id", id}, {"title", "Answer"}, {"row", i / 10}};
    case 2:
        return Json{{"class", "button"},
                    {"id", id},
                    {"title", "Skip"},
                    {"type", "secondary"},
                    {"row", i / 10}};
    case 3:
        return Json{{"class", "divider"}, {"id", id}};
    default:
        return Json{{"class", "copy"}, {"id", id}, {"title", "Code"}, {"value", "SV-" + id}};
    }
}

// A page of `count` components in forms of 50, one section each.
Json page(int count)
{
    Json forms = Json::array();
    for (int f = 0; f * 50 < count; ++f) {
        Json content = Json::array();
        for (int i = f * 50; i < std::min(count, (f + 1) * 50); ++i)
            content.push_back(component(i));
        forms.push_back(Json{{"id", "f" + std::to_string(f)},
                             {"sections", Json::array({Json{{"id", "s" + std::to_string(f)},
                                                            {"content", std::move(content)}}})}});
    }
    return Json{{"title", "Bench"}, {"forms", std::move(forms)}};
}

int nodeCount(const Json &j)
{
    int n = 1;
    if (j.is_structured())
        for (const Json &child : j)
            n += nodeCount(child);
    return n;
}

void BM_ReadAndGroupPage(benchmark::State &state)
{
    const Json schema = page(500);
    for (auto _ : state) {
        int read = 0;
        for (const Json &form : schema["forms"])
            for (const Json &section : form["sections"]) {
                for (const Json &item : section["content"])
                    read += pxu::readProps(pxu::kindOf(item), item) ? 1 : 0;
                benchmark::DoNotOptimize(pxu::groupRows(section["content"]));
            }
        benchmark::DoNotOptimize(read);
    }
    state.counters["components"] = 500;
}
BENCHMARK(BM_ReadAndGroupPage)->Unit(benchmark::kMillisecond);

void BM_BuildPageWidgets(benchmark::State &state)
{
    for (auto _ : state) {
        pxu::ZelPxuConfig config;
        config.pageName = QStringLiteral("index");
        config.schema = std::make_shared<Json>(page(500));
        config.onAction = [](const pxu::ZelPxuActionSubmit &) {};
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<pxu::ZelPxu>(config);
        view->resize(600, 800);
        view->ensurePolished();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(view.get());
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_BuildPageWidgets)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_MergeChanges(benchmark::State &state)
{
    // 1,180 components hold about 5,600 nodes, a little more than the target names.
    const Json schema = page(1180);
    Json changes = Json::array();
    for (int i = 0; i < 200; ++i)
        changes.push_back(
            Json{{"id", "c" + std::to_string(i * 5)}, {"value", "Changed " + std::to_string(i)}});
    for (auto _ : state) {
        Json copy = schema;
        QElapsedTimer timer;
        timer.start();
        pxu::ViewUpdater::applyChanges(copy, changes);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["nodes"] = nodeCount(schema);
}
BENCHMARK(BM_MergeChanges)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
