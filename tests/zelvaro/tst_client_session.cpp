// The client as the program starts it: the runner's main window loads the
// application library (data/app.so) and runs its entry, which composes the
// client in its own start-up order. The profile holds a session stored by the
// session seeder, as the browser sign-in would; the client restores it
// against the local dev server. Everything is then checked through what the
// signed-in user sees (rows, their labels, avatars) or what the server
// recorded, never through a piece set up by the test.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "actor_card_event.h"
#include "actor_menu.h"
#include "bottom_action_sheet.h"
#include "core/actor_open/actor_commands.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "core/services/user_groups.h"
#include "models/session_user.h"
#include "providers/zel.h"
#include "screens/home/home_screen.h"
#include "screens/info/user_info_screen.h"
#include "screens/info/widgets/app_bar.h"
#include "user_card.h"
#include "widgets/access/access_dialog.h"
#include "widgets/users/actor_users.h"
#include "widgets/users/users_multi_widget.h"
#include "zel_avatar.h"
#include "zel_floating_button.h"
#include "zel_image.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::recorded;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-acme");
const QString kP2pChat = QStringLiteral("acme-p2p-1-2"); // Alice and Bruno
const QString kGroupChat = QStringLiteral("acme-group-design");

ActorCardEvent *rowOf(const QString &actorId)
{
    HomeScreen *home = homeScreen();
    if (!home)
        return nullptr;
    for (ActorCardEvent *row : home->findChildren<ActorCardEvent *>()) {
        if (row->actor() && row->actor()->id == actorId)
            return row;
    }
    return nullptr;
}

int indexOfRecorded(zeldev::DevServerFixture &server, const QString &method)
{
    const auto &all = server.server().faults().recorded();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].method == method)
            return i;
    }
    return -1;
}

// A comment of a user on an actor as the server pushes it over the socket.
Json commentFrame(const QString &id, qint64 userId, const char *nick, const QString &rootId,
                  const QString &text)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return Json{{"type", "createReaction"},
                {"payload",
                 {{"model",
                   {{"id", id.toStdString()},
                    {"description", text.toStdString()},
                    {"user", {{"id", userId}, {"nick", nick}}},
                    {"createdAt", now},
                    {"updatedAt", now},
                    {"data", {{"type", "comment"}}},
                    {"rootActorId", rootId.toStdString()}}}}}};
}

} // namespace

class TestClientSession : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        // The restored session lands on the home list of the stored workspace.
        QTRY_VERIFY_WITH_TIMEOUT(
            homeScreen() && !homeScreen()->findChildren<ActorCardEvent *>().isEmpty(), kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->id == kWorkspace,
                                 kStartMs);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    // The smart page route of the running client: the survey's page shows,
    // leads on to its page of every component, and going back closes it.
    void smartPageOpensAndCloses()
    {
        ZelRouter &router = ZelRouter::instance();
        const QString before = router.screenPath();
        router.push(QStringLiteral("/pages?scriptAccId=ws-acme&scriptActorId=acme-script-survey"
                                   "&accId=ws-acme&actorId=acme-event-form-anyone"));
        QTRY_VERIFY_WITH_TIMEOUT(router.currentPage() && router.currentPage()->findChild<QWidget *>(
                                                             QStringLiteral("pxu_button")),
                                 kFlowMs);
        // The script's page of every component kind, one button away.
        QPushButton *all = nullptr;
        for (auto *b :
             router.currentPage()->findChildren<QPushButton *>(QStringLiteral("pxu_button")))
            if (b->text() == QLatin1String("All components"))
                all = b;
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            router.currentPage()->findChild<QWidget *>(QStringLiteral("pxu_multiselect")) &&
                router.currentPage()->findChild<QWidget *>(QStringLiteral("pxu_table")),
            kFlowMs);
        router.pop();
        QTRY_COMPARE_WITH_TIMEOUT(router.screenPath(), before, kFlowMs);
    }

    // The signed-in user reaches the records: a one-to-one chat shows the
    // other person; the groups of "auth/me" fill the one group holder.
    void oneToOneChatShowsThePeer()
    {
        QCOMPARE(SessionUser::currentId(), std::optional<qint64>(1));
        const Json me = m_alice->rpc(QStringLiteral("auth/me")).json["result"];
        QList<qint64> groups;
        for (const Json &g : me["workspaces"][kWorkspace.toStdString()]["groups"])
            groups.append(g["id"].get<qint64>());
        QVERIFY(!groups.isEmpty());
        QCOMPARE(UserGroups::instance().groupIds(kWorkspace), groups);

        homeScreen()->onTabSelected(1);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(kP2pChat), kFlowMs);
        ActorCardEvent *row = rowOf(kP2pChat);
        QVERIFY2(row->accessibleName().startsWith(QLatin1String("Bruno Keller")),
                 qPrintable(row->accessibleName()));
        QCOMPARE(row->actor()->title(), QStringLiteral("Bruno Keller"));
    }

    // The avatar of the chat's peer comes from the selected workspace.
    void avatarNamesTheSelectedWorkspace()
    {
        ActorCardEvent *row = rowOf(kP2pChat);
        QVERIFY(row);
        auto *avatar = row->findChild<ZelAvatar *>();
        QVERIFY(avatar);
        QVERIFY(avatar->image());
        const QString address = avatar->image()->address();
        QVERIFY2(address.startsWith(m_server->site() + QStringLiteral("/api/1.0/avatars/") +
                                    kWorkspace + QLatin1Char('/')),
                 qPrintable(address));
    }

    // The user's own comment arriving over the socket is no unread message;
    // the peer's is.
    void ownCommentDoesNotRaiseUnread()
    {
        // A new entry can rebuild the row, so it is looked up again each time; the actor is shared.
        QVERIFY(rowOf(kP2pChat));
        const auto actor = rowOf(kP2pChat)->actor();
        const qint64 before = actor->unreadReactions;
        const auto rowShows = [](const char *text) {
            ActorCardEvent *row = rowOf(kP2pChat);
            return row && row->accessibleName().contains(QLatin1String(text));
        };
        m_alice->control(QStringLiteral("/_test/ws/push"),
                         Json{{"userId", 1},
                              {"frame", commentFrame(QStringLiteral("e2e-own"), 1, "Alice Martin",
                                                     kP2pChat, QStringLiteral("my own note"))}});
        QTRY_VERIFY_WITH_TIMEOUT(rowShows("my own note"), kFlowMs);
        QCOMPARE(actor->unreadReactions, before);

        m_alice->control(QStringLiteral("/_test/ws/push"),
                         Json{{"userId", 1},
                              {"frame", commentFrame(QStringLiteral("e2e-peer"), 2, "Bruno Keller",
                                                     kP2pChat, QStringLiteral("from Bruno"))}});
        QTRY_VERIFY_WITH_TIMEOUT(rowShows("from Bruno"), kFlowMs);
        QCOMPARE(actor->unreadReactions, before + 1);
    }

    // An update through the actor service refreshes the row that shows the
    // actor, in place.
    void updateRefreshesTheRowInPlace()
    {
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(kGroupChat), kFlowMs);
        // Entries pushed earlier may still re-sort the list and rebuild rows, so the row is looked
        // up again; "in place" is the one shared actor that the row follows.
        const auto held = rowOf(kGroupChat)->actor();
        ActorUpdate update;
        update.accId = kWorkspace;
        update.actorId = kGroupChat;
        update.title = QStringLiteral("Design crew");
        const auto updated = QCoro::waitFor(ActorsService::instance().updateActor(update));
        QCOMPARE(updated.get(), held.get());
        QCOMPARE(held->title(), QStringLiteral("Design crew"));
        QTRY_VERIFY_WITH_TIMEOUT(
            rowOf(kGroupChat) && rowOf(kGroupChat)->actor() == held &&
                rowOf(kGroupChat)->accessibleName().startsWith(QLatin1String("Design crew")),
            kFlowMs);
        const auto calls = recorded(*m_server, QStringLiteral("actor/update"));
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls[0]["title"] == "Design crew");
        // The server holds the new title.
        const Json fresh =
            m_alice
                ->rpc(QStringLiteral("actor/get"), Json{{"accId", kWorkspace.toStdString()},
                                                        {"actorId", kGroupChat.toStdString()}})
                .json["result"];
        QVERIFY(fresh["title"] == "Design crew");
    }

    // A new event with two files: created, both files uploaded in order and
    // attached in one call.
    void newEventCarriesBothFiles()
    {
        QTemporaryDir dir;
        QStringList files;
        for (const char *name : {"agenda.txt", "budget.csv"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("content of ") + name);
            files << file.fileName();
        }
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        auto create = zelNotifier().commands().createNewEvent(
            Json{{"startDate", now}, {"endDate", now + 3600}}, QStringLiteral("Two files"), files,
            {}, QStringLiteral("Quarter review"));
        const std::shared_ptr<ZelActor> event = QCoro::waitFor(std::move(create));
        QVERIFY(event);
        QCOMPARE(ActorsService::instance().find(event->id).get(), event.get());

        const auto created = recorded(*m_server, QStringLiteral("actor/create"));
        QCOMPARE(created.size(), 1);
        QVERIFY(created[0]["title"] == "Quarter review");
        QCOMPARE(recorded(*m_server, QStringLiteral("POST /api/2.0/rest/upload")).size(), 2);
        const auto attached = recorded(*m_server, QStringLiteral("attachment/attach"));
        QCOMPARE(attached.size(), 1);
        QVERIFY(attached[0]["actorId"] == event->id.toStdString());
        QCOMPARE(attached[0]["attachmentIds"].size(), 2u);
        QVERIFY(indexOfRecorded(*m_server, QStringLiteral("actor/create")) <
                indexOfRecorded(*m_server, QStringLiteral("attachment/attach")));

        // The server lists both files on the event.
        const Json list = m_alice
                              ->rpc(QStringLiteral("attachment/by-actor/list"),
                                    Json{{"accId", kWorkspace.toStdString()},
                                         {"actorId", event->id.toStdString()},
                                         {"limit", 10},
                                         {"offset", 0}})
                              .json["result"]["list"];
        QStringList titles;
        for (const Json &a : list)
            titles << QString::fromStdString(a.value("title", std::string()));
        titles.sort();
        QCOMPARE(titles, (QStringList{"agenda.txt", "budget.csv"}));
    }

    // From the actor menu's share entry the owner adds two colleagues with
    // the right to sign; they wait for their stage. Then a colleague's card
    // opens the colleague's information, whose Chat opens the one-to-one chat.
    void shareThenChatWithAColleague()
    {
        homeScreen()->onTabSelected(0);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("acme-event-kickoff")), kFlowMs);
        ActorCardEvent *row = rowOf(QStringLiteral("acme-event-kickoff"));
        const std::shared_ptr<ZelActor> actor = row->actor();
        QWidget *window = row->window();
        const int sharesBefore =
            recorded(*m_server, QStringLiteral("access_rule/actor/share")).size();
        showActorMenu(actor, row);
        QTRY_VERIFY_WITH_TIMEOUT(!ZelModalSheet::openSheets(window).isEmpty(), kFlowMs);
        auto *menu =
            qobject_cast<BottomActionSheet *>(ZelModalSheet::openSheets(window).last()->content());
        QVERIFY(menu);
        QPointer<MenuItemView> share;
        for (MenuItemView *v : menu->currentPanel()->entries())
            if (v->item().title == QLatin1String("Share actor"))
                share = v;
        QVERIFY(share);
        share->click();
        ActorUsers *people = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((people = window->findChild<ActorUsers *>()), kFlowMs);
        QVERIFY(people->addButton());
        QTest::mouseClick(people->addButton(), Qt::LeftButton, {},
                          people->addButton()->buttonRect().center());
        UsersMultiWidget *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = window->findChild<UsersMultiWidget *>()), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(picker->list()->rowFor(4) && picker->list()->rowFor(5), kFlowMs);
        const ZelUser daniel = picker->list()->rowFor(4)->user();
        for (qint64 id : {4, 5}) {
            UserCard *card = picker->list()->rowFor(id);
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        }
        QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
        AccessDialog *rights = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((rights = window->findChild<AccessDialog *>()), kFlowMs);
        QTest::mouseClick(rights->chips().at(3), Qt::LeftButton); // Sign
        QTest::mouseClick(rights->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            recorded(*m_server, QStringLiteral("access_rule/actor/share")).size(), sharesBefore + 1,
            kFlowMs);
        const Json shared = recorded(*m_server, QStringLiteral("access_rule/actor/share")).last();
        QCOMPARE(shared["actions"].size(), size_t(2));
        QTRY_VERIFY_WITH_TIMEOUT(people->rowFor(4) && people->rowFor(5), kFlowMs);
        QVERIFY(people->rowFor(5)->findChild<QWidget *>(QStringLiteral("badgeWaiting")));

        // The card's "Info" goes through the session's commands.
        ZelRouter &router = ZelRouter::instance();
        UserCard::openUserInfo(daniel.id, daniel);
        QTRY_COMPARE_WITH_TIMEOUT(router.screenPath(), QStringLiteral("/user"), kFlowMs);
        // The page is wrapped (the update gate) around the screen.
        QWidget *page = router.currentPage();
        QVERIFY(page);
        auto *info = qobject_cast<UserInfoScreen *>(page);
        if (!info)
            info = page->findChild<UserInfoScreen *>();
        QVERIFY(info);
        QCOMPARE(info->user()->nick, QStringLiteral("Daniel Osei"));
        const int lookups = recorded(*m_server, QStringLiteral("actor/by-ref/get")).size();
        const int creates = recorded(*m_server, QStringLiteral("actor/create")).size();
        HeaderAction *chat = info->header()->actions().first();
        QTest::mouseClick(chat, Qt::LeftButton, {}, chat->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(router.screenPath(), QStringLiteral("/chat"), kFlowMs);
        QCOMPARE(recorded(*m_server, QStringLiteral("actor/by-ref/get")).size(), lookups + 1);
        QCOMPARE(recorded(*m_server, QStringLiteral("actor/create")).size(), creates + 1);
        router.pop();
        router.pop();
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(window))
            sheet->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(ZelModalSheet::openSheets(window).isEmpty(), kFlowMs);
    }

    // While the owner has the kickoff's people open, Chiara (who may change
    // its access) adds Farid from her own session and confirms the owner's
    // rights in the same call. The server's "updateAccess" frame on the
    // owner's socket carries the new access list; the open tab shows Farid
    // without the client asking the server for anything.
    void anotherUsersChangeReachesTheOpenPeopleTab()
    {
        homeScreen()->onTabSelected(0);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("acme-event-kickoff")), kFlowMs);
        ActorCardEvent *row = rowOf(QStringLiteral("acme-event-kickoff"));
        const std::shared_ptr<ZelActor> actor = row->actor();
        QWidget *window = row->window();
        showActorMenu(actor, row);
        QTRY_VERIFY_WITH_TIMEOUT(!ZelModalSheet::openSheets(window).isEmpty(), kFlowMs);
        auto *menu =
            qobject_cast<BottomActionSheet *>(ZelModalSheet::openSheets(window).last()->content());
        QVERIFY(menu);
        QPointer<MenuItemView> share;
        for (MenuItemView *v : menu->currentPanel()->entries())
            if (v->item().title == QLatin1String("Share actor"))
                share = v;
        QVERIFY(share);
        share->click();
        QPointer<ActorUsers> people;
        QTRY_VERIFY_WITH_TIMEOUT((people = window->findChild<ActorUsers *>()), kFlowMs);
        QVERIFY(!people->rowFor(6));
        const QStringList before = people->names();
        const int lookups = recorded(*m_server, QStringLiteral("actor/get")).size();

        zeldev::TestClient chiara(*m_server);
        QVERIFY(!chiara.signIn(3).isEmpty());
        const Json all{
            {"view", true}, {"modify", true}, {"remove", true}, {"sign", true}, {"execute", true}};
        const auto answer = chiara.rpc(
            QStringLiteral("access_rule/actor/share"),
            Json{{"accId", kWorkspace.toStdString()},
                 {"actorId", "acme-event-kickoff"},
                 {"actions",
                  Json::array({{{"action", "create"}, {"userId", 6}, {"privs", {{"view", true}}}},
                               {{"action", "create"}, {"userId", 1}, {"privs", all}}})}});
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.json.contains("result"));

        QTRY_VERIFY_WITH_TIMEOUT(people && people->rowFor(6), kFlowMs);
        QCOMPARE(people->names(), before + QStringList{"Farid Haddad"});
        QCOMPARE(people->rowFor(6)->findChild<QLabel *>(QStringLiteral("accessRole"))->text(),
                 QStringLiteral("Viewer"));
        QCOMPARE(people->summaryLabel()->text(),
                 QStringLiteral("Shared with %1 people").arg(before.size() + 1));
        // The home row holds the same live actor, so it has the new list too.
        QCOMPARE(rowOf(QStringLiteral("acme-event-kickoff"))->actor().get(), actor.get());
        QCOMPARE(actor->access.size(), before.size() + 1);
        QCOMPARE(recorded(*m_server, QStringLiteral("actor/get")).size(), lookups);

        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(window))
            sheet->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(ZelModalSheet::openSheets(window).isEmpty(), kFlowMs);
    }

    // Signing out removes the push token that this session holds on the
    // server, before the server session ends.
    void signOutRemovesThePushToken()
    {
        const auto tokens = [this] {
            return m_server->server()
                .store()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM push_tokens"))
                .value_or(QVariant(-1))
                .toInt();
        };
        m_alice->rpc(QStringLiteral("push_token/create"), Json{{"pushToken", "device-1"}});
        QCOMPARE(tokens(), 1);

        bool done = false;
        auto logout = [](bool *flag) -> QCoro::Task<> {
            co_await zelNotifier().logout();
            *flag = true;
        }(&done);
        QTRY_VERIFY_WITH_TIMEOUT(done, kFlowMs);
        QCOMPARE(recorded(*m_server, QStringLiteral("push_token/delete")).size(), 1);
        QVERIFY(indexOfRecorded(*m_server, QStringLiteral("push_token/delete")) <
                indexOfRecorded(*m_server, QStringLiteral("auth/logout")));
        QCOMPARE(tokens(), 0);
        // No record takes the signed-out user for its own any more.
        QVERIFY(!SessionUser::current());
    }
};

int main(int argc, char *argv[])
{
    // No session bus before the application object exists: the client keeps
    // its token key in the profile, never in the machine's keyring.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    TestClientSession test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_client_session.moc"
