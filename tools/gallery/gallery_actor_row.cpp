/*
 * Shows four hand-written actors as the rows a home list would hold, without a server. Small
 * helpers assemble JSON records, ActorRowPage turns them into ZelActor objects and wraps each in a
 * card. Their times count back from one fixed moment, and the same moment is installed as the
 * cards' clock. The page therefore sets that clock before it builds a card and withdraws it in its
 * destructor.
 */
#include "gallery_actor_row.h"

#include "actor_card_event.h"
#include "models/zel_actor.h"
#include "utils/clock.h"
#include "zel_swipe_actions.h"

#include <QVBoxLayout>

namespace zel::gallery {

namespace {

// 10 March 2026, 18:00: "today" of the page, so the pictures are the same on every run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(18, 0));

// Counts whole calendar days back from the fixed date and then sets the local time of day, so
// at(2, 11, 0) is 8 March 2026, 11:00, in seconds since the epoch.
qint64 at(int daysAgo, int hour, int minute)
{
    return QDateTime(kNow.date().addDays(-daysAgo), QTime(hour, minute)).toSecsSinceEpoch();
}

// User ids start at 1 and nobody may sign yet: access(3) gives users 1, 2 and 3 with the view
// right alone.
Json access(int n)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"userId", i + 1}, {"name", "U"}, {"privs", {{"view", true}}}});
    return list;
}

// Needs a list of two entries or more, as it writes to the first two by index. From access(4),
// users 1 and 2 gain the right to sign while 3 and 4 keep viewing only.
Json withSigner(Json list)
{
    list[0]["privs"]["sign"] = true;
    list[1]["privs"]["sign"] = true;
    return list;
}

Json message(const char *text, qint64 time, const char *nick, const char *type = "comment")
{
    return {{"id", "m"},
            {"description", text},
            {"createdAt", time},
            {"user", {{"id", 9}, {"nick", nick}}},
            {"data", {{"type", type}}}};
}

QList<Json> actors()
{
    return {
        {{"id", "g-kickoff"},
         {"title", "Quarterly kickoff"},
         {"description", "Agenda: [b]roadmap[/b], hiring plan and the budget review"},
         {"unreadReactions", 3},
         {"createdAt", at(0, 9, 5)},
         {"startDate", at(-1, 9, 0)},
         {"endDate", at(-1, 10, 30)},
         {"access", withSigner(access(4))},
         {"reactionsStats", {{"1", {{"sign", 1}}}}}},
        {{"id", "g-design"},
         {"title", "Design team"},
         {"data", {{"chatType", "group"}, {"isActiveMeeting", true}}},
         {"unreadReactions", 12},
         {"lastReaction", message("The new icons are ready for review", at(0, 16, 42), "Ada")}},
        {{"id", "g-launch"},
         {"title", "Launch checklist"},
         {"color", "#7c5cff"},
         {"starred", true},
         {"notificationSettings", {{"snooze", 0}, {"createdAt", 1}}},
         {"createdAt", at(2, 11, 0)},
         {"description", "Everything that has to be signed before the release"},
         {"access", access(3)}},
        {{"id", "g-p2p"},
         {"title", "Grace Hopper"},
         {"data", {{"chatType", "p2p"}}},
         {"lastReaction", message("", at(9, 8, 15), "Grace", "sign")}},
    };
}

// Holds the clock of the rows' time column while the page exists.
class ActorRowPage : public QWidget
{
public:
    ActorRowPage()
    {
        m_clock.setWallTime(kNow);
        ActorCardEvent::setClock(&m_clock);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(0);
        bool first = true;
        for (const Json &json : actors()) {
            auto *row = new ActorCardEvent(ZelActor::fromJson(json, Json("ws-gallery")),
                                           QStringLiteral("events"), this);
            column->addWidget(row);
            if (first)
                row->swipeActions()->showOpen(false);
            first = false;
        }
    }
    // Runs before m_clock is destroyed, whereas the rows, as child widgets, are deleted later by
    // the QWidget base. Without this reset they would spend that interval with a pointer to a dead
    // clock.
    ~ActorRowPage() override { ActorCardEvent::setClock(nullptr); }

private:
    ManualClock m_clock;
};

} // namespace

QWidget *actorRowPage()
{
    return new ActorRowPage;
}

} // namespace zel::gallery
