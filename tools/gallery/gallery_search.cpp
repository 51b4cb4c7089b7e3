/*
 * Builds a page with two search screens side by side, one showing results for a typed query and
 * one showing recent searches. Each screen has its own in-memory source and store, while both
 * share one manual clock. That clock moves only when told to, so the page itself steps past the
 * typing delay and results do not depend on real time.
 */
#include "gallery_search.h"

#include "screens/search/search_match.h"
#include "screens/search/unified_search_screen.h"
#include "utils/clock.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace zel::gallery {

namespace {

// An empty chatType leaves out the data object altogether, which is how the events differ from the
// chats. The pointer is dereferenced, so pass an empty string and not null.
std::shared_ptr<ZelActor> sampleActor(const char *id, const char *title, const char *chatType,
                                      const char *description = "")
{
    Json json{{"id", id}, {"title", title}, {"description", description}};
    if (*chatType)
        json["data"] = {{"chatType", chatType}};
    return ZelActor::fromJson(json, Json("ws-gallery"));
}

// Answers at once from fixed lists, ranked as the application's source ranks.
class SampleSource : public UnifiedSearchSource
{
public:
    QCoro::Task<QList<ZelUser>> people(QString query, qsizetype limit) override
    {
        QList<ZelUser> users;
        // One element has to spell out std::tuple so that the type of the list can be deduced; the
        // braced ones then convert to it.
        for (const auto &[id, nick, mail] : {std::tuple{1, "Anna Bell", "anna@zelvaro.test"},
                                             {2, "Joanna Berg", ""},
                                             {3, "Daniel Osei", "daniel@zelvaro.test"}}) {
            ZelUser u;
            u.id = id;
            u.nick = QString::fromLatin1(nick);
            // Joanna has no mail, so she gets no login entry, which covers the case of a person
            // known by name alone.
            if (*mail) {
                ZelUserLogin login;
                login.login = QString::fromLatin1(mail);
                login.type = ZelUserLoginType::email;
                u.logins.append(login);
            }
            users.append(u);
        }
        co_return rankByTitle<ZelUser>(users, query, &searchPersonTexts, limit);
    }
    // Query and limit are ignored: both events come back whatever is typed, unlike people and
    // chats, which are ranked.
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> events(QString, qsizetype) override
    {
        co_return QList<std::shared_ptr<ZelActor>>{
            sampleActor("e1", "Annual planning", "",
                        "Goals, budget and the [b]hiring plan[/b] for the coming year."),
            sampleActor("e2", "Design review: banners", "")};
    }
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> chats(QString query, qsizetype limit) override
    {
        // All four titles contain the page's query "an", but at different places: at the start of
        // Announcements, and inside a word in plans, Hannah and Canteen.
        const QList<std::shared_ptr<ZelActor>> all{
            sampleActor("c1", "Announcements", "group"), sampleActor("c2", "Launch plans", "group"),
            sampleActor("c3", "Hannah Stone", "p2p"), sampleActor("c4", "Canteen", "group")};
        const std::function<QStringList(const std::shared_ptr<ZelActor> &)> title =
            [](const std::shared_ptr<ZelActor> &a) { return QStringList{a->title()}; };
        co_return rankByTitle(all, query, title, limit);
    }
};

class SampleStore : public RecentSearchStore
{
public:
    explicit SampleStore(QStringList entries)
        : m_entries(std::move(entries))
    {}
    QCoro::Task<QStringList> load() override
    {
        QStringList entries = m_entries; // returning the member would move it out
        co_return entries;
    }
    // Replaces the whole list in memory, so saved entries last only as long as this store.
    QCoro::Task<> save(QStringList entries) override
    {
        m_entries = std::move(entries);
        co_return;
    }

private:
    QStringList m_entries;
};

// Being static, the clock outlives the screens that keep its address. It is not reset between
// calls, so time carries on when the page is built again.
ManualClock &galleryClock()
{
    static ManualClock clock;
    return clock;
}

} // namespace

QWidget *searchPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    auto *results =
        new UnifiedSearchScreen(SearchScope::all, std::make_shared<SampleSource>(),
                                std::make_shared<SampleStore>(QStringList()), &galleryClock());
    results->setFixedSize(420, 640);
    results->queryField()->setText(QStringLiteral("an"));
    // This must follow setText: the text starts the delay, and advancing by its full length lets
    // the search run now. Advancing first would leave the query waiting, as nothing else here
    // moves the clock.
    galleryClock().advance(UnifiedSearchController::kDebounceMs);
    // No query is entered here, so this screen stays on its three stored searches.
    auto *recent = new UnifiedSearchScreen(
        SearchScope::all, std::make_shared<SampleSource>(),
        std::make_shared<SampleStore>(QStringList{"budget", "Anna", "design review"}),
        &galleryClock());
    recent->setFixedSize(420, 640);
    row->addWidget(results, 0, Qt::AlignTop);
    row->addWidget(recent, 0, Qt::AlignTop);
    row->addStretch();
    return page;
}

} // namespace zel::gallery
