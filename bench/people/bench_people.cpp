// The people picker over a directory of 5,000 users:
// - one delivery: letter sections plus the search index (target: at most 20 ms);
// - one keystroke of search over the index, no debounce (target: at most 16 ms).
#include "widgets/users/user_matcher.h"
#include "widgets/users/users_sections.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

using namespace zel;

namespace {
constexpr int kUsers = 5000;

QList<ZelUser> directory()
{
    static const char *const first[] = {"Ada",   "Ben",  "Carla", "Dmitri", "Élodie", "Femi",
                                        "Greta", "Hugo", "Ines",  "José",   "Борис",  "王"};
    static const char *const last[] = {"Adler",   "Brandt", "Costa",  "Dubois", "Eriksen",
                                       "Fischer", "García", "Hansen", "Ito",    "Иванов"};
    QList<ZelUser> users;
    users.reserve(kUsers);
    for (int i = 0; i < kUsers; ++i) {
        ZelUser u;
        u.id = i + 10;
        u.type = i % 50 == 0 ? QStringLiteral("api") : QStringLiteral("user");
        u.nick = QString::fromUtf8(first[i % 12]) + QLatin1Char(' ') +
                 QString::fromUtf8(last[(i / 12) % 10]) + QLatin1Char(' ') + QString::number(i);
        users << u;
    }
    return users;
}

// Grouping and index, as one delivery builds them.
void BM_Delivery(benchmark::State &state)
{
    const QList<ZelUser> users = directory();
    for (auto _ : state) {
        const UsersSections sections = groupUsers(users, 10, {11, 12});
        const QList<ZelUser> flat = flattenSections(sections);
        QStringList nicks;
        nicks.reserve(flat.size());
        for (const ZelUser &u : flat)
            nicks << u.nick;
        UserMatcher matcher(nicks);
        benchmark::DoNotOptimize(matcher.size());
    }
    state.counters["users"] = kUsers;
}
BENCHMARK(BM_Delivery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One keystroke: the query grows by one letter at a time.
void BM_Keystroke(benchmark::State &state)
{
    QStringList nicks;
    for (const ZelUser &u : directory())
        nicks << u.nick;
    const UserMatcher matcher(nicks);
    const QStringList queries{QStringLiteral("g"),     QStringLiteral("ga"),
                              QStringLiteral("gar"),   QStringLiteral("garc"),
                              QStringLiteral("garci"), QStringLiteral("garcia hu")};
    int i = 0;
    for (auto _ : state) {
        const auto hits = matcher.search(queries.at(i++ % queries.size()));
        benchmark::DoNotOptimize(hits.size());
    }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace
