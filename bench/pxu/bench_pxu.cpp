// The dynamic forms package, against its targets:
// (a) read every component's properties and group the rows of a page of 500
//     components: at most 5 ms (layout components alone, and mixed with
//     inputs and tables of every kind);
// (b) build the widgets of that page offscreen: at most 150 ms (both pages);
// (c) merge 200 changes into a schema of 5,000 nodes: at most 5 ms;
// (d) a table of 1,000 rows x 5 columns (about 200 KB of schema) on a page:
//     build and show at most 150 ms, and rebuild after an answer (the
//     host's update with a new refresh key) at most 150 ms; the same for a
//     table whose 5,000 cells read "Smith & Co" (markup the painter draws);
// (e) read a style sheet of 1 MB of stray "}" before a rule: at most 50 ms;
// (f) merge changes that grow one node: 400 changes of 100 new members each,
//     and 10,000 changes of one member (the most one answer may carry), each
//     at most 50 ms; 50,000 such changes are refused at once.
#include "core/css_helper.h"
#include "core/pxu_kinds.h"
#include "core/pxu_rows.h"
#include "core/view_updater.h"
#include "widgets/zel_pxu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>

#include <memory>

using pxu::Json;

namespace {

Json options(int n)
{
    Json list = Json::array();
    for (int k = 0; k < n; ++k)
        list.push_back(
            Json{{"title", "Option " + std::to_string(k)}, {"value", std::to_string(k)}});
    return list;
}

// One input component (or table) of a mixed page, one of each kind in turn.
Json input(int i)
{
    const std::string id = "c" + std::to_string(i);
    switch ((i / 2) % 10) {
    case 0:
        return Json{{"class", "edit"}, {"id", id}, {"title", "Name"}, {"required", true}};
    case 1:
        return Json{{"class", "edit"}, {"id", id}, {"type", "float"}, {"value", "1.5"}};
    case 2:
        return Json{{"class", "phone"},
                    {"id", id},
                    {"regexp", "^\\+\\d{7,15}$"},
                    {"options", Json::array({{{"title", "DE"}, {"value", "+49"}}})}};
    case 3:
        return Json{{"class", "select"}, {"id", id}, {"title", "Pick"}, {"options", options(8)}};
    case 4:
        return Json{{"class", "multiselect"}, {"id", id}, {"value", "1"}, {"options", options(8)}};
    case 5:
        return Json{{"class", "radio"}, {"id", id}, {"title", "Size"}, {"options", options(3)}};
    case 6:
        return Json{{"class", "check"}, {"id", id}, {"title", "Agree"}};
    case 7:
        return Json{{"class", "toogle"}, {"id", id}, {"title", "Notify"}, {"value", true}};
    case 8:
        return Json{{"class", "slider"}, {"id", id}, {"extra", {{"step", 5}, {"dots", true}}}};
    default:
        return Json{
            {"class", "table"},
            {"id", id},
            {"head", Json::array({{{"value", "a"}, {"title", "A"}, {"visibility", "visible"}},
                                  {{"value", "b"}, {"title", "B"}, {"visibility", "visible"}}})},
            {"body",
             Json::array(
                 {{{"value", 1},
                   {"clickable", true},
                   {"options", Json::array({{{"value", "a"}, {"title", "x"}},
                                            {{"value", "b"}, {"button", {{"title", "Go"}}}}})}}})}};
    }
}

// One component of the demo page: mostly labels and buttons in rows, some
// images, dividers and copy fields, as a survey page holds them; a mixed
// page puts an input component of every kind in every other place.
Json component(int i, bool mixed = false)
{
    const std::string id = "c" + std::to_string(i);
    if (mixed && i % 2 == 1)
        return input(i);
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
Json page(int count, bool mixed = false)
{
    Json forms = Json::array();
    for (int f = 0; f * 50 < count; ++f) {
        Json content = Json::array();
        for (int i = f * 50; i < std::min(count, (f + 1) * 50); ++i)
            content.push_back(component(i, mixed));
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
    const Json schema = page(500, state.range(0) == 1);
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
// Argument 0: layout components only; 1: half of them inputs and tables of every kind.
BENCHMARK(BM_ReadAndGroupPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildPageWidgets(benchmark::State &state)
{
    for (auto _ : state) {
        pxu::ZelPxuConfig config;
        config.pageName = QStringLiteral("index");
        config.schema = std::make_shared<Json>(page(500, state.range(0) == 1));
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
BENCHMARK(BM_BuildPageWidgets)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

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

enum class Cells { text, actions, ampersand };

// A page of one table: rows x 5 columns of text; with actions, the last
// column holds buttons and every row is clickable; with ampersands every
// cell reads "Smith & Co".
Json tablePage(int rows, Cells kind)
{
    const bool actions = kind == Cells::actions;
    Json head = Json::array();
    for (int c = 0; c < 5; ++c)
        head.push_back(Json{{"value", "col" + std::to_string(c)},
                            {"title", "Column " + std::to_string(c)},
                            {"visibility", "visible"}});
    static const char *const kPlaces[] = {"Berlin", "Lisbon", "Oslo", "Madrid", "Vienna"};
    Json body = Json::array();
    for (int r = 0; r < rows; ++r) {
        Json cells = Json::array();
        for (int c = 0; c < (actions ? 4 : 5); ++c)
            cells.push_back(Json{{"value", "col" + std::to_string(c)},
                                 {"title", kind == Cells::ampersand
                                               ? std::string("Smith & Co")
                                               : "Order " + std::to_string(r * 7 + c) +
                                                     " shipped to " + kPlaces[(r + c) % 5]}});
        if (actions)
            cells.push_back(
                Json{{"value", "col4"},
                     {"button", {{"title", "Open"}, {"extra", {{"icon", "arrow_right"}}}}}});
        body.push_back(Json{{"value", r}, {"clickable", actions}, {"options", cells}});
    }
    Json table{{"class", "table"}, {"id", "orders"}, {"head", head}, {"body", body}};
    Json content = Json::array({table});
    return Json{
        {"forms",
         Json::array(
             {{{"id", "f1"}, {"sections", Json::array({{{"id", "s1"}, {"content", content}}})}}})}};
}

void BM_LargeTable(benchmark::State &state)
{
    const bool rebuild = state.range(0) == 1;
    const Json schema = tablePage(1000, Cells(state.range(1)));
    for (auto _ : state) {
        pxu::ZelPxuConfig config;
        config.pageName = QStringLiteral("index");
        config.schema = std::make_shared<Json>(schema);
        config.onAction = [](const pxu::ZelPxuActionSubmit &) {};
        QElapsedTimer timer;
        timer.start();
        // As the client shows a page: inside a scrolling window.
        auto area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        auto *view = new pxu::ZelPxu(config);
        area->setWidget(view);
        area->resize(800, 900);
        area->show();
        QCoreApplication::processEvents();
        if (rebuild) {
            // The host's answer: the same schema again with a new refresh key.
            timer.restart();
            config.refreshKey = pxu::ZelPxu::newKey();
            view->update(config);
            QCoreApplication::processEvents();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(view);
        area.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["schema_kB"] = double(schema.dump().size()) / 1024.0;
}
// First argument 0: build and show; 1: rebuild after an answer. Second
// argument 0: text cells only (the target's table); 1: with a column of
// buttons and clickable rows (a figure to watch, no target); 2: every cell
// "Smith & Co" (the target's table).
BENCHMARK(BM_LargeTable)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// Changes that all grow the node "n": argument 0 gives 400 changes of 100
// new members each, 1 gives 10,000 changes of one member, 2 gives 50,000
// (refused: more than one answer may carry).
void BM_MergeGrowOneNode(benchmark::State &state)
{
    const int shape = int(state.range(0));
    const int count = shape == 0 ? 400 : shape == 1 ? 10000 : 50000;
    const int members = shape == 0 ? 100 : 1;
    Json changes = Json::array();
    for (int c = 0; c < count; ++c) {
        Json change{{"id", "n"}};
        for (int m = 0; m < members; ++m)
            change["member_" + std::to_string(c * members + m)] = "value " + std::to_string(m);
        changes.push_back(std::move(change));
    }
    const Json schema = page(100);
    bool refused = false;
    for (auto _ : state) {
        Json copy = schema;
        copy["forms"][0]["id"] = "n";
        QElapsedTimer timer;
        timer.start();
        try {
            pxu::ViewUpdater::applyChanges(copy, changes);
        } catch (const pxu::PxuMergeError &) {
            refused = true;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["changes_kB"] = double(changes.dump().size()) / 1024.0;
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_MergeGrowOneNode)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_StyleSheetStrays(benchmark::State &state)
{
    const QString sheet =
        QString(1024 * 1024, QLatin1Char('}')) + QStringLiteral(".x{display:none}");
    for (auto _ : state) {
        const pxu::CssStyleSheet parsed = pxu::parseCss(sheet);
        benchmark::DoNotOptimize(parsed.rules.size());
    }
    state.counters["bytes"] = double(sheet.size());
}
BENCHMARK(BM_StyleSheetStrays)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
