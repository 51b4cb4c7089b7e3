// The chat in the client as the program starts it (its own entry composes
// it, against the local dev server): a chat opened from the home chats list
// starts on its first unread message, a message written with Enter is sent
// once, a second user's message arrives live, my message turns read when the
// second user reads, and the chats list's compose action starts a chat.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "actor_card_event.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/chat/chat_create.h"
#include "screens/chat/chat_screen.h"
#include "screens/chat/chat_widget.h"
#include "screens/chat/composer/tag_field.h"
#include "screens/home/events_list.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_top_bar.h"
#include "user_card.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QPointer>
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
const QString kUnreadChat = QStringLiteral("acme-chat-unread"); // 45 unread for Alice

ActorCardEvent *rowOf(const QString &actorId)
{
    HomeScreen *home = homeScreen();
    if (!home)
        return nullptr;
    for (ActorCardEvent *row : home->findChildren<ActorCardEvent *>())
        if (row->actor() && row->actor()->id == actorId)
            return row;
    return nullptr;
}

ChatScreen *shownChat()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<ChatScreen *>(page))
        return screen;
    return page->findChild<ChatScreen *>();
}

std::optional<ZelReaction> withText(ChatWidget *chat, const QString &text)
{
    for (const ZelReaction &r : chat->controller()->list()->items())
        if (r.description == text)
            return r;
    return std::nullopt;
}
} // namespace

class TestClientChat : public QObject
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

    void openReadAndWrite()
    {
        homeScreen()->onTabSelected(1);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(kUnreadChat), kFlowMs);
        ActorCardEvent *row = rowOf(kUnreadChat);
        QCOMPARE(row->actor()->unreadReactions, 45);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        ChatScreen *screen = shownChat();
        QVERIFY(screen);
        ChatWidget *chat = screen->chat();
        // The first page below the unread ones, then the unread page above it.
        QTRY_VERIFY_WITH_TIMEOUT(!chat->controller()->firstUnreadId().isEmpty(), kFlowMs);
        QList<Json> pages;
        for (const Json &p : recorded(*m_server, QStringLiteral("reaction/list")))
            if (p.value("rootActorId", std::string()) == kUnreadChat.toStdString())
                pages << p;
        QVERIFY(pages.size() >= 2);
        QCOMPARE(pages[0].value("offset", -1), 45);
        QCOMPARE(pages[1].value("offset", -1), 15);
        // Shown rows of unread messages mark them read.
        QTRY_VERIFY_WITH_TIMEOUT(
            !recorded(*m_server, QStringLiteral("reaction/read/update")).isEmpty(), kFlowMs);
        QVERIFY(screen->actor()->unreadReactions < 45);

        // Write with Enter: one message once the answer and the echo arrived.
        const QString text = QStringLiteral("Written in the running client");
        TagField *field = chat->composer()->textField();
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, text) &&
                                     withText(chat, text)->status != ReactionStatus::sending,
                                 kFlowMs);
        QCOMPARE(recorded(*m_server, QStringLiteral("reaction/create")).size(), 1);
        const ZelReaction mine = *withText(chat, text);
        QCOMPARE(chat->controller()->displayStatus(mine), ReactionStatus::sent);

        // Bruno answers from his own session: it arrives live and unread.
        // Whether the answer was ever held with its unread mark (the row may
        // mark it read as soon as it shows).
        bool arrivedUnread = false;
        const QString answer = QStringLiteral("Bruno answers live");
        auto watch =
            connect(chat->controller()->list(), &SmartListControllerBase::changed, this, [&] {
                if (auto r = withText(chat, answer))
                    arrivedUnread = arrivedUnread || r->unreadMark;
            });
        zeldev::TestClient bruno(*m_server);
        QVERIFY(!bruno.signIn(2).isEmpty());
        QCOMPARE(bruno
                     .rpc(QStringLiteral("reaction/create"),
                          Json{{"accId", kWorkspace.toStdString()},
                               {"rootActorId", kUnreadChat.toStdString()},
                               {"type", "comment"},
                               {"description", answer.toStdString()}})
                     .status,
                 200);
        QTRY_VERIFY_WITH_TIMEOUT(withText(chat, answer), kFlowMs);
        QVERIFY(arrivedUnread);
        disconnect(watch);
        // Bruno reads: my message turns read.
        QCOMPARE(bruno
                     .rpc(QStringLiteral("reaction/read/update"),
                          Json{{"accId", kWorkspace.toStdString()},
                               {"rootActorId", kUnreadChat.toStdString()},
                               {"count", 1},
                               {"time", mine.createdAt + 1}})
                     .status,
                 200);
        QTRY_COMPARE_WITH_TIMEOUT(chat->controller()->displayStatus(mine), ReactionStatus::read,
                                  kFlowMs);
        ZelRouter::instance().pop();
    }

    void composeStartsAOneToOneChat()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
        homeScreen()->onTabSelected(1);
        EventsList *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (EventsList *l : homeScreen()->findChildren<EventsList *>())
                    if (l->listType() == SmartListType::chats)
                        list = l;
                return list != nullptr;
            }(),
            kFlowMs);
        auto *bar = list->findChild<HomeTopBar *>();
        QVERIFY(bar && bar->composeButton());
        QTRY_VERIFY_WITH_TIMEOUT(bar->composeButton()->isVisible(), kFlowMs);
        QTest::mouseClick(bar->composeButton(), Qt::LeftButton, {},
                          bar->composeButton()->rect().center());
        QWidget *window = list->window();
        QTRY_VERIFY_WITH_TIMEOUT(!ZelModalSheet::openSheets(window).isEmpty(), kFlowMs);
        ChatCreate *picker = window->findChild<ChatCreate *>();
        QVERIFY(picker);
        QVERIFY(picker->single());
        // Pick Elena (no chat with her yet): the popup closes and the chat opens.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const ZelUser &u : picker->single()->shownUsers())
                    if (u.id == 5)
                        return picker->single()->rowFor(5) != nullptr;
                return false;
            }(),
            kFlowMs);
        UserCard *card = picker->single()->rowFor(5);
        const int creates = recorded(*m_server, QStringLiteral("actor/create")).size();
        QPointer<ChatCreate> open(picker);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        // The picker's popup closes (and the picker with it).
        QTRY_VERIFY_WITH_TIMEOUT(!open, kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        QVERIFY(shownChat());
        QVERIFY(shownChat()->actor()->isP2pChat());
        QCOMPARE(shownChat()->actor()->p2pChatUser().id, 5);
        QCOMPARE(recorded(*m_server, QStringLiteral("actor/create")).size(), creates + 1);
        ZelRouter::instance().pop();
    }
};

int main(int argc, char **argv)
{
    // No session bus: the client keeps its token key in the profile.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvaro"));
    TestClientChat test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_client_chat.moc"
