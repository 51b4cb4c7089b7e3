/*
 * Builds four demonstration pages for people, events and group chats from the application's own
 * widgets and invented data. The event is parsed from JSON, while users are filled in as plain
 * values; the pickers load the same directory from which the pages pick by position. Each page
 * ends in sideBySide, whose new widget takes both halves as children and is returned without a
 * parent, so the caller must own it.
 */
#include "gallery_people.h"

#include "kit_segmented_tabs.h"
#include "screens/chat/chat_create_group_done.h"
#include "screens/info/event_info_screen.h"
#include "screens/info/user_info_screen.h"
#include "screens/info/widgets/app_bar.h"
#include "widgets/users/actor_users.h"
#include "widgets/users/users_multi_widget.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace zel::gallery {

namespace {

// The id serves as both userId and saId, and sampleEvent refers to it again in canActNow and
// reactionsStats.
Json member(qint64 id, const char *name, const char *type, bool modify, bool sign)
{
    return Json{{"userId", id},
                {"saId", id},
                {"name", name},
                {"userType", type},
                {"privs",
                 {{"view", true},
                  {"modify", modify},
                  {"remove", false},
                  {"sign", sign},
                  {"execute", false}}}};
}

// An event owned by Ada with a signing stage under way: Grace has signed,
// Alan may sign now, and the design team may view it. No workspace, so
// nothing is asked of a server.
std::shared_ptr<ZelActor> sampleEvent()
{
    const Json owner{{"id", 1}, {"saId", 1}, {"nick", "Ada Lovelace"}, {"type", "user"}};
    // Ids tie the parts together: canActNow holds 3, Alan's id in access, and the reactionsStats
    // keys are such ids as strings, "2" for Grace with view and sign, "4" for Edsger with view
    // alone. Renumbering a member means changing these too.
    return ZelActor::fromJson(Json{
        {"id", "7f3a9c-41d2"},
        {"title", "Budget sign-off"},
        {"createdAt", 1767225600},
        {"updatedAt", 1767312000},
        {"user", owner},
        {"privs",
         {{"view", true}, {"modify", true}, {"remove", true}, {"sign", true}, {"execute", true}}},
        {"executionState", {{"enabled", true}, {"activeStage", "sign"}, {"canActNow", {3}}}},
        {"reactionsStats", {{"2", {{"view", true}, {"sign", true}}}, {"4", {{"view", true}}}}},
        {"access", Json::array({member(1, "Ada Lovelace", "user", true, true),
                                member(2, "Grace Hopper", "user", false, true),
                                member(3, "Alan Turing", "user", false, true),
                                member(4, "Edsger Dijkstra", "user", true, false),
                                member(11, "Design team", "group", false, false)})}});
}

ZelUser sampleUser(qint64 id, const char *nick)
{
    ZelUser u;
    u.id = id;
    u.saId = id;
    u.nick = QString::fromUtf8(nick);
    u.type = QStringLiteral("user");
    return u;
}

// Ids run from 20 to 28, clear of the event's members, and the order matters because the pages
// pick by index.
QList<ZelUser> directory()
{
    QList<ZelUser> users;
    const char *const nicks[] = {"Ada Lovelace",      "Alan Turing",   "Barbara Liskov",
                                 "Edsger Dijkstra",   "Grace Hopper",  "Ken Thompson",
                                 "Margaret Hamilton", "Niklaus Wirth", "Radia Perlman"};
    // The bound must match the number of names: too low drops the last ones, too high reads past
    // the array.
    for (int i = 0; i < 9; ++i)
        users << sampleUser(20 + i, nicks[i]);
    return users;
}

// Ignores the query and the flag. A QCoro task starts running when called, so the whole list is
// delivered before the caller gets the task back.
QCoro::Task<> sampleDirectory(QString, bool, LoadDataService::Deliver<ZelUser> deliver)
{
    deliver(directory());
    co_return;
}

QWidget *sideBySide(QWidget *left, QWidget *right, QSize size)
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    for (QWidget *w : {left, right}) {
        w->setFixedSize(size);
        row->addWidget(w, 0, Qt::AlignTop);
    }
    // Takes up the spare width, so both widgets stay at the left when the page is wider than they
    // are.
    row->addStretch();
    return page;
}

} // namespace

QWidget *peopleTabPage()
{
    auto *people = new ActorUsers(sampleEvent());
    auto *picker = new UsersMultiWidget(
        QString(), {}, [](QList<ZelUser>) {}, QStringLiteral("Add"), sampleDirectory);
    // Picks Ada, Barbara, Grace, Margaret and Niklaus, enough chips to wrap.
    for (int i : {0, 2, 4, 6, 7})
        picker->pick(directory().at(i));
    return sideBySide(people, picker, QSize(348, 560));
}

QWidget *userInfoPage()
{
    ZelUser user = sampleUser(5, "Grace Hopper");
    user.logins = {{QStringLiteral("+1 555 0100"), ZelUserLoginType::phone},
                   {QStringLiteral("grace@example.org"), ZelUserLoginType::email}};
    auto *open = new UserInfoScreen(user, NavUserInfoQ());
    auto *folded = new UserInfoScreen(user, NavUserInfoQ());
    folded->header()->setCollapse(PageInfoAppBar::kCollapseRange);
    return sideBySide(open, folded, QSize(348, 520));
}

QWidget *eventInfoPage()
{
    auto *open = new EventInfoScreen(sampleEvent(), NavEventInfoQ());
    auto *folded = new EventInfoScreen(sampleEvent(), NavEventInfoQ());
    folded->tabs()->setCurrentIndex(0);
    // The collapse is set to the end of its range, so the header shows its folded state without
    // any scrolling.
    folded->header()->setCollapse(PageInfoAppBar::kCollapseRange);
    return sideBySide(open, folded, QSize(348, 640));
}

QWidget *groupChatPage()
{
    // The pick with its Continue button, then the title and Create.
    auto *picker = new UsersMultiWidget(
        QString(), {}, [](QList<ZelUser>) {}, QStringLiteral("Continue"), sampleDirectory);
    for (int i : {1, 3})
        picker->pick(directory().at(i));
    auto *done = new ChatCreateGroupDone({directory().at(1), directory().at(3)});
    // The title field is looked up by type, so this fills the first line edit found and leaves the
    // title alone if there is none.
    if (auto *title = done->findChild<QLineEdit *>())
        title->setText(QStringLiteral("Launch crew"));
    return sideBySide(picker, done, QSize(348, 560));
}

} // namespace zel::gallery
