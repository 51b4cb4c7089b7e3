// Unified search ranking, on the UI thread after the debounce:
// - one run over 5,000 people (nick, login, e-mail) and 2,000 chats (title)
//   with a three-letter query (target: median at most 15 ms);
// - SearchMatch ranges over a 60-character title (target: at most 3 us).
#include "screens/search/search_match.h"
#include "screens/search/search_types.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace zel;

namespace {
constexpr int kPeople = 5000;
constexpr int kChats = 2000;

// The moduli in people() and chats() repeat the lengths of these tables (14, 14 and 8), so a
// change to a table needs a change there too.
const char *const kFirst[] = {"Anna", "Bruno", "Chiara", "Daniel", "Elena", "Farid", "Grace",
                              "Hiro", "Ines",  "Jonas",  "Kemal",  "Lucia", "Marta", "Nadia"};
const char *const kLast[] = {"Martin", "Keller", "Rossi", "Osei",  "Petrova", "Haddad", "Liu",
                             "Tanaka", "Novak",  "Berg",  "Silva", "Moreau",  "Costa",  "Sato"};
const char *const kTopic[] = {"Quarterly planning", "Design review",   "Release sync",
                              "Customer call",      "Budget approval", "Hiring panel",
                              "Security audit",     "Roadmap workshop"};

// The last name moves on after each full round of first names, giving 196 pairs before they
// repeat; the number keeps every nick and login unique. For i = 15 the nick is "Bruno Keller 15"
// and the login "bruno.keller15".
QList<ZelUser> people()
{
    QList<ZelUser> out;
    for (int i = 0; i < kPeople; ++i) {
        ZelUser u;
        u.id = i;
        const QString first = QString::fromLatin1(kFirst[i % 14]);
        const QString last = QString::fromLatin1(kLast[(i / 14) % 14]);
        u.nick = first + u' ' + last + u' ' + QString::number(i);
        u.login = first.toLower() + u'.' + last.toLower() + QString::number(i);
        ZelUserLogin mail;
        mail.login = u.login + QStringLiteral("@example.test");
        mail.type = ZelUserLoginType::email;
        u.logins.append(mail);
        out.append(u);
    }
    return out;
}

// Chats go through fromJson, so they need the JSON shape it reads. For i = 10 the title is
// "Release sync team 10".
QList<std::shared_ptr<ZelActor>> chats()
{
    QList<std::shared_ptr<ZelActor>> out;
    for (int i = 0; i < kChats; ++i) {
        const std::string title = std::string(kTopic[i % 8]) + " team " + std::to_string(i);
        out.append(ZelActor::fromJson(Json{{"id", "c" + std::to_string(i)},
                                           {"title", title},
                                           {"data", {{"chatType", "group"}}}},
                                      Json("ws-1")));
    }
    return out;
}

void BM_RankPeopleAndChats(benchmark::State &state)
{
    const QList<ZelUser> users = people();
    const QList<std::shared_ptr<ZelActor>> actors = chats();
    // Written out as a full std::function type; the chat call below names no template argument,
    // while the people call spells out ZelUser.
    const std::function<QStringList(const std::shared_ptr<ZelActor> &)> titleOf =
        [](const std::shared_ptr<ZelActor> &a) { return QStringList{a->title()}; };
    // Occurs in both lists: in the 358 people called Anna, and inside "planning" in 250 chat
    // titles.
    const QString query = QStringLiteral("ann");
    qsizetype found = 0;
    for (auto _ : state) {
        const auto p = rankByTitle<ZelUser>(users, query, &searchPersonTexts, 20);
        const auto c = rankByTitle(actors, query, titleOf, 20);
        found = p.size() + c.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found);
}
// The repetitions supply the median that the target is stated in.
BENCHMARK(BM_RankPeopleAndChats)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RangesOf60Characters(benchmark::State &state)
{
    const QString title =
        QStringLiteral("Quarterly planning with Anna and the design team, room 4B");
    // The title has 57 characters, so three dots are added. A replacement must not be longer than
    // 60, or the count would turn negative. Ignoring case, "an" occurs three times: in "planning",
    // "Anna" and "and".
    const QString padded = title + QString(60 - title.size(), u'.');
    for (auto _ : state) {
        auto r = SearchMatch::ranges(padded, QStringLiteral("an"));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RangesOf60Characters)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
