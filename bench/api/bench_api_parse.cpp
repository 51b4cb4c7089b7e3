// Reading JSON-RPC replies: the whole path from reply bytes (charset decoding,
// JSON parsing, the object check) to the records, for a large workspace-user
// list and for a run of notification pages; and the bounded JSON reader over
// a list of 100,000 small objects: at most 100 ms (linear in the list).
#include "api/http/reply_parser.h"
#include "models/zel_notification_entry.h"
#include "models/zel_user.h"
#include "utils/bounded_json.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

using namespace zel;

namespace {

// Puts a result into the JSON-RPC envelope and serialises it to bytes, because the parser under
// test starts from raw reply bytes and not from a JSON value.
QByteArray rpcReply(const Json &result)
{
    const Json reply{{"jsonrpc", "2.0"}, {"id", "cq6l9hj2c2t1g5jv0d8g"}, {"result", result}};
    return QByteArray::fromStdString(reply.dump());
}

QByteArray usersReply(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(Json{
            {"id", 1000 + i},
            {"saId", 77},
            {"login", "user" + std::to_string(i) + "@example.org"},
            {"status", "active"},
            {"nick", "User Number " + std::to_string(i)},
            {"type", "user"},
            {"logins", Json::array({Json{{"login", "user" + std::to_string(i) + "@example.org"},
                                         {"type", "email"}}})}});
    }
    return rpcReply(Json{{"list", list}, {"total", count}});
}

// Builds each page as a complete reply of its own. The number n runs on across pages, so no id
// repeats: page 2 of 30 entries, i = 5, gives n = 65 and actor ac65.
QList<QByteArray> notificationPages(int pages, int perPage)
{
    QList<QByteArray> out;
    for (int p = 0; p < pages; ++p) {
        Json list = Json::array();
        for (int i = 0; i < perPage; ++i) {
            const int n = p * perPage + i;
            Json entry{{"id", "nt" + std::to_string(n)},
                       {"accId", "ws-acme"},
                       {"actorId", "ac" + std::to_string(n % 97)},
                       {"type", "comment"},
                       {"title", "Quarterly planning " + std::to_string(n)},
                       {"description", "Anna mentioned you: could you look at the draft?"},
                       {"ownerId", 3},
                       {"ownerName", "Anna Berg"},
                       {"ownerAvatar", "a3.png"},
                       {"reactionId", "rc" + std::to_string(n)},
                       {"createdAt", 1767225600 + n}};
            // The two optional keys follow different cycles, so the reader meets entries with
            // both, one or neither. n = 12 has both, n = 9 only readAt, n = 8 only chatType, n = 7
            // neither.
            if (n % 3 == 0)
                entry["readAt"] = 1767229200 + n;
            if (n % 4 == 0)
                entry["chatType"] = "group";
            list.push_back(entry);
        }
        out.append(rpcReply(Json{{"list", list}, {"unread", 12}}));
    }
    return out;
}

// The reply body is built once, outside the loop. The timed part is parsing the bytes and
// converting every list item to a record.
void BM_WorkspaceUsersReply(benchmark::State &state)
{
    const QByteArray body = usersReply(1000);
    for (auto _ : state) {
        const Json reply = parseJsonObjectResponse(body, "application/json", 200);
        QList<ZelUser> users;
        users.reserve(1000);
        // The items are references into reply, which therefore has to stay alive until the
        // conversion ends.
        for (const Json &item : reply["result"]["list"])
            users.append(ZelUser::fromJson(item));
        benchmark::DoNotOptimize(users);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["records"] = 1000;
    // The fixed 1000 is scaled by the iteration count, divided by the time and inverted: 5 ms per
    // iteration gives 5e-6 s per record.
    state.counters["s_per_record"] = benchmark::Counter(
        1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["reply_bytes"] = double(body.size());
}
BENCHMARK(BM_WorkspaceUsersReply)->Unit(benchmark::kMillisecond);

void BM_NotificationPages(benchmark::State &state)
{
    // 30 pages of 30 entries make the 900 records written out in the counters below; change these
    // numbers together.
    const QList<QByteArray> pages = notificationPages(30, 30);
    qint64 bytes = 0;
    for (const QByteArray &page : pages)
        bytes += page.size();
    for (auto _ : state) {
        for (const QByteArray &body : pages) {
            const Json reply = parseJsonObjectResponse(body, "application/json", 200);
            // Each page's result is dropped before the next reply is parsed, so the run never
            // holds all the pages' records at once.
            benchmark::DoNotOptimize(
                ZelNotificationPage::fromJson(reply["result"], QStringLiteral("ws-acme")));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["records"] = 900;
    state.counters["s_per_record"] = benchmark::Counter(
        900, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["reply_bytes"] = double(bytes);
}
BENCHMARK(BM_NotificationPages)->Unit(benchmark::kMillisecond);

} // namespace

// Every object carries a key of its own, for instance k2 with the value 2 in the third one, so the
// text holds 100,000 different key names. Building and dumping the list happen before timing;
// freeing the parsed value falls inside it.
void BM_BoundedLongList(benchmark::State &state)
{
    Json list = Json::array();
    for (int i = 0; i < 100000; ++i)
        list.push_back(Json{{"id", "n"}, {"k" + std::to_string(i), i}});
    const std::string text = list.dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJsonBounded(text).size());
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_BoundedLongList)->Unit(benchmark::kMillisecond);

// The stock main is enough here, as these benchmarks create no widgets and run no event loop.
BENCHMARK_MAIN();
