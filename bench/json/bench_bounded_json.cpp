// Reading outside JSON with the bounded reader, for the two shapes that used to
// cost time quadratic in their size, each at 1, 2 and 4 MB:
// - a reply holding one list of small objects;
// - a reply holding one object of many members (a room frame's attributes).
// Targets: linear time (the MB/s of the three sizes within a factor of 1.5 of
// each other) and a 4 MB text of either shape in at most 250 ms (at least
// 16 MB/s) in the release build.
#include "utils/bounded_json.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace zel;

namespace {

constexpr std::size_t kMb = std::size_t(1) << 20;

// {"jsonrpc":"2.0","id":1,"result":{"list":[{"id":0},{"id":1},...]}}: small
// objects, about 88,000 to the megabyte.
std::string listReply(std::size_t bytes)
{
    std::string text = R"({"jsonrpc":"2.0","id":1,"result":{"list":[)";
    for (int i = 0; text.size() < bytes; ++i) {
        if (i)
            text += ',';
        text += R"({"id":)" + std::to_string(i % 10000) + '}';
    }
    return text + "]}}";
}

// {"type":"event","event":"roomAttributes","attributes":{"a0":"v0","a1":"v1",...}}
std::string wideReply(std::size_t bytes)
{
    std::string text = R"({"type":"event","event":"roomAttributes","attributes":{)";
    for (int i = 0; text.size() < bytes; ++i) {
        if (i)
            text += ',';
        text += "\"a" + std::to_string(i) + "\":\"v" + std::to_string(i) + '"';
    }
    return text + "}}";
}

// Reads text over and over; `inner` names the container that must hold `expected` items.
void run(benchmark::State &state, const std::string &text, const char *inner, std::size_t expected)
{
    const Json::json_pointer where(inner);
    for (auto _ : state) {
        const Json value = parseJsonBounded(text);
        if (value.is_discarded() || value.at(where).size() != expected) {
            state.SkipWithError("the text was not read whole");
            return;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["text_MB"] = double(text.size()) / double(kMb);
    state.counters["items"] = double(expected);
}

void BM_ListOfObjects(benchmark::State &state)
{
    const std::string text = listReply(std::size_t(state.range(0)) * kMb);
    const std::size_t items = Json::parse(text)["result"]["list"].size();
    run(state, text, "/result/list", items);
}
BENCHMARK(BM_ListOfObjects)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ObjectOfManyMembers(benchmark::State &state)
{
    const std::string text = wideReply(std::size_t(state.range(0)) * kMb);
    // Counted without building the object: every member is one ':'.
    const std::size_t members = std::size_t(std::count(text.begin(), text.end(), ':')) - 3;
    run(state, text, "/attributes", members);
}
BENCHMARK(BM_ObjectOfManyMembers)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
