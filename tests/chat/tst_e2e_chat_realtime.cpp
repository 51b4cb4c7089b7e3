// The chat's realtime merge against the dev server over WSS: echoes before and
// after the create answer, echoes from another device, other users' messages,
// duplicate pushes, a reload followed by the echo, unknown ids, broken events,
// files added to a message, and the notification ignore list.

#include "chat_e2e.h"
#include "core/push/push.h"
#include "utils/detached.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace zel;
using namespace zeltest;

namespace {
const Json kWith = Json::array({"user", "attachments", "parentActor:user"});
}

// Tests run in declaration order against one server that initTestCase starts, with prepare called
// before each of them. Each test builds its own Chat for user 1, drives the server through that
// chat, through a second client or through hand-made pushes, and then checks the chat's list. Only
// the server, the two clients and the event counter outlive a single test.
class TstE2eChatRealtime : public QObject
{
    Q_OBJECT
    ChatServer m_chat;
    std::unique_ptr<zeldev::TestClient> m_bruno;
    // Signed in as user 1, the same user as the tests' chats, so its writes reach a chat as the
    // user's own messages made in another session.
    std::unique_ptr<zeldev::TestClient> m_aliceElsewhere;
    // Never reset between tests, so a test compares it with a value taken just before its pushes
    // and not with a fixed number.
    int m_events = 0;
    EventSubscription m_counter;

    // Waits until the stream has handed out n events since `base` (taken
    // before the pushes: the control call's own wait may deliver them), then
    // lets the later listeners of the same events run.
    bool waitEvents(int base, int n)
    {
        // Runs the event loop for up to ten seconds. With base 7 and n 2 it ends once the count is
        // 9 or more; an unrelated event counts too, hence the "at least" comparison.
        const bool reached = QTest::qWaitFor([&] { return m_events >= base + n; }, 10000);
        QCoreApplication::processEvents();
        return reached;
    }
    // Bruno's message in the chat: the server's model of it, as an echo carries it.
    Json brunoWrites(const Json &params)
    {
        Json p{{"accId", "ws-acme"}, {"rootActorId", kChat.toStdString()}, {"with", kWith}};
        // Copied after the defaults, so a caller's key wins: passing "with" would replace kWith.
        for (auto it = params.begin(); it != params.end(); ++it)
            p[it.key()] = it.value();
        const auto reply = m_bruno->rpc(QStringLiteral("reaction/create"), p);
        // Only logged, because QVERIFY and QCOMPARE expand to a plain return and cannot be used in
        // a function that returns a value.
        if (reply.status != 200)
            qWarning() << reply.body;
        Json model = reply.json.value("result", Json::object());
        // Set by hand so that the model names its chat when a test pushes it again as an event.
        model["rootActorId"] = kChat.toStdString();
        return model;
    }
    static Json frame(const char *type, const Json &payload)
    {
        return Json{{"type", type}, {"payload", payload}};
    }

private Q_SLOTS:
    // Runs once before all tests, and a failed check here skips them all. The server has to be up
    // first, since both clients are built from its fixture.
    void initTestCase()
    {
        QVERIFY(m_chat.start());
        m_bruno = std::make_unique<zeldev::TestClient>(m_chat.server().fixture());
        QVERIFY(!m_bruno->signIn(2).isEmpty());
        m_aliceElsewhere = std::make_unique<zeldev::TestClient>(m_chat.server().fixture());
        QVERIFY(!m_aliceElsewhere->signIn(1).isEmpty());
        // Registered before any test creates its Chat, so the count can rise before the chat has
        // handled the same event; waitEvents runs the loop once more for that reason.
        m_counter = eventsController().listen([this](const EventMsg &) { ++m_events; });
    }
    void init() { QVERIFY(m_chat.prepare()); }
    void cleanupTestCase() { m_counter.cancel(); }

    void echoBeforeTheAnswer()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        // The server makes the message at once and answers 600 ms later.
        QVERIFY(m_chat.fault(
            Json{{"match", "reaction/create"}, {"mode", "late"}, {"delayMs", 600}, {"times", 1}}));
        bool done = false;
        // The task is started but not awaited. The local copy must already be in the list when the
        // call returns, because the next line dereferences it to read its rid.
        auto task = chat.service->sendMsg(QStringLiteral("Echo first"));
        const QString rid = chat.byText(QStringLiteral("Echo first"))->rid();
        detached(std::move(task).then([&done] { done = true; }), QStringLiteral("test"));
        // A local copy has its rid as its id. The rid stays the same when the server's id replaces
        // the id, so it finds the item before and after the swap.
        QTRY_VERIFY_WITH_TIMEOUT(chat.find(rid).value(0).id != rid, 10000);
        QVERIFY(!done); // the echo replaced the local copy before the answer came
        QCOMPARE(chat.find(rid).first().status, ReactionStatus::sent);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        // The late answer has to settle on the item the echo already replaced; adding its own
        // would make two.
        QCOMPARE(chat.find(rid).size(), 1);
        QCOMPARE(chat.find(rid).first().status, ReactionStatus::sent);
        QVERIFY(!chat.service->isPending(rid));
    }

    void answerBeforeTheEcho()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        // With the socket closed the echo cannot overtake the answer, so the id checked below must
        // come from the create answer alone.
        m_chat.closeSocket();
        chat.send(QStringLiteral("Answer first"));
        const auto shown = chat.byText(QStringLiteral("Answer first"));
        QVERIFY(shown && shown->id != shown->rid());
        QCOMPARE(shown->status, ReactionStatus::sent);
        // The echo comes late, over the socket once it is back.
        QVERIFY(m_chat.connectSocket());
        // The chat holds only its merged item, so the other client fetches the server's own model
        // of the message to use as the echo's payload.
        const auto page = m_aliceElsewhere->rpc(QStringLiteral("reaction/list"),
                                                Json{{"accId", "ws-acme"},
                                                     {"rootActorId", kChat.toStdString()},
                                                     {"limit", 5},
                                                     {"with", kWith}});
        // Starts as null and becomes an object only when a listed id matches, which is what the
        // check after the loop relies on.
        Json model;
        for (const Json &r : page.json["result"]["list"])
            if (r["id"] == shown->id.toStdString())
                model = r;
        QVERIFY(model.is_object());
        const int base = m_events;
        QVERIFY(m_chat.push(frame("createReaction", {{"model", model}})));
        QVERIFY(waitEvents(base, 1));
        QCOMPARE(chat.find(shown->rid()).size(), 1);
        QCOMPARE(chat.find(shown->rid()).first().status, ReactionStatus::sent);
    }

    void myMessageFromAnotherDevice()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        const int before = chat.list->count();
        // The rid was not made by this chat, so there is no local copy to match and the echo has
        // to add an item: the count goes from before to before + 1.
        const auto reply =
            m_aliceElsewhere->rpc(QStringLiteral("reaction/create"),
                                  Json{{"accId", "ws-acme"},
                                       {"rootActorId", kChat.toStdString()},
                                       {"type", "comment"},
                                       {"description", "From my phone"},
                                       {"data", {{"rid", "11111111-2222-1333-8444-555555555555"}}},
                                       {"with", kWith}});
        QCOMPARE(reply.status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(chat.byText(QStringLiteral("From my phone")), 10000);
        QCOMPARE(chat.list->count(), before + 1);
        const auto shown = *chat.byText(QStringLiteral("From my phone"));
        QCOMPARE(shown.status, ReactionStatus::sent);
        QVERIFY(!shown.unreadMark);
    }

    void anotherUsersCommentIsUnreadTheirRatingIsNot()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        const Json comment = brunoWrites({{"type", "comment"}, {"description", "Hello Alice"}});
        const Json rating = brunoWrites({{"type", "rating"}, {"data", {{"rating", 5}}}});
        // Waits for the rating only. The comment was created first, so its echo is expected to be
        // merged by the time the rating shows.
        QTRY_VERIFY_WITH_TIMEOUT(!chat.find(QString::fromStdString(rating["id"])).isEmpty(), 10000);
        const auto c = chat.find(QString::fromStdString(comment["id"]));
        QCOMPARE(c.size(), 1);
        QVERIFY(c.first().unreadMark);
        // Only the user's own messages are expected to reach sent; another user's message stays at
        // init.
        QCOMPARE(c.first().status, ReactionStatus::init);
        const auto r = chat.find(QString::fromStdString(rating["id"]));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.first().type, ReactionType::rating);
        QVERIFY(!r.first().unreadMark);
    }

    void aPushDeliveredTwiceShowsOneMessage()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        const Json model = brunoWrites({{"type", "comment"}, {"description", "Only once"}});
        const QString id = QString::fromStdString(model["id"]);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.find(id).isEmpty(), 10000);
        const int count = chat.list->count();
        // Seen and read meanwhile: the duplicate must not mark it unread again.
        chat.list->changeWhere([&](const ZelReaction &r) { return r.id == id; },
                               [](ZelReaction &r) { r.unreadMark = false; });
        // Taken after the real echo has shown, so the two pushes below are counted on their own.
        // The chat then gets this model three times in all.
        const int base = m_events;
        QVERIFY(m_chat.push(frame("createReaction", {{"model", model}})));
        QVERIFY(m_chat.push(frame("createReaction", {{"model", model}})));
        QVERIFY(waitEvents(base, 2));
        QCOMPARE(chat.find(id).size(), 1);
        QCOMPARE(chat.list->count(), count);
        QVERIFY(!chat.find(id).first().unreadMark);
    }

    void reloadThenEchoShowsOneMessage()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        m_chat.closeSocket();
        const Json model = brunoWrites({{"type", "comment"}, {"description", "While away"}});
        const QString id = QString::fromStdString(model["id"]);
        // The message was written while the socket was closed, so this reload is what brings it
        // in. The echo pushed afterwards meets an item that is already there.
        QCoro::waitFor(chat.service->resyncRecent());
        QCOMPARE(chat.find(id).size(), 1);
        QVERIFY(m_chat.connectSocket());
        const int base = m_events;
        QVERIFY(m_chat.push(frame("createReaction", {{"model", model}})));
        QVERIFY(waitEvents(base, 1));
        QCOMPARE(chat.find(id).size(), 1);
        // The list is the server's thread.
        const QStringList server = m_chat.serverThread();
        const QStringList shown = idsOf(chat.items());
        // The chat may hold only part of the thread, so only as many ids as it shows are taken
        // from the front of the server's list: 30 shown are compared with the server's first 30.
        // Sets leave the order out of it.
        QCOMPARE(QSet<QString>(server.begin(), server.begin() + shown.size()),
                 QSet<QString>(shown.begin(), shown.end()));
    }

    void otherUsersEditAndDelete()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        const Json model = brunoWrites({{"type", "comment"}, {"description", "Tpyo"}});
        const QString id = QString::fromStdString(model["id"]);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.find(id).isEmpty(), 10000);
        // Here base is the request body, not an event count. The delete sends it as it is, and the
        // edit sends a copy with a description added.
        const Json base{{"accId", "ws-acme"},
                        {"rootActorId", kChat.toStdString()},
                        {"actorId", id.toStdString()}};
        Json edit = base;
        edit["description"] = "Typo";
        QCOMPARE(m_bruno->rpc(QStringLiteral("reaction/update"), edit).status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(chat.find(id).value(0).description, QStringLiteral("Typo"),
                                  10000);
        QCOMPARE(m_bruno->rpc(QStringLiteral("reaction/delete"), base).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(chat.find(id).isEmpty(), 10000);
    }

    void unknownIdsChangeNothing()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        const QStringList before = idsOf(chat.items());
        // Created after the load, so the load's own changes are not recorded.
        QSignalSpy changed(chat.list.get(), &SmartListControllerBase::changed);
        const int base = m_events;
        QVERIFY(m_chat.push(frame("deleteReaction", {{"model", {{"id", "no-such-message"}}}})));
        QVERIFY(m_chat.push(
            frame("createAttachments",
                  {{"actorId", "no-such-message"},
                   {"attachments", Json::array({{{"id", 5}, {"title", "x.txt"}, {"size", 1}}})}})));
        // An unchanged list proves nothing until both events have been handed out, so the wait has
        // to come before the comparisons.
        QVERIFY(waitEvents(base, 2));
        QCOMPARE(idsOf(chat.items()), before);
        // Stricter than comparing ids: it also catches an update that signals a change while
        // leaving the same ids in place.
        QCOMPARE(changed.size(), 0);
    }

    void anEventWithoutAModelFailsAlone()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        QStringList failures;
        setUncaughtHandler(
            [&](const std::exception_ptr &, const QString &source) { failures << source; });
        QVERIFY(m_chat.push(frame("createReaction", Json::object())));
        QVERIFY(m_chat.push(frame("updateReaction", {{"model", "not an object"}})));
        // A valid event sent after the two broken ones. Once its message shows, the broken ones
        // have had their turn, and the failures can be counted without a fixed delay.
        const Json model = brunoWrites({{"type", "comment"}, {"description", "Still merged"}});
        QTRY_VERIFY_WITH_TIMEOUT(chat.byText(QStringLiteral("Still merged")), 10000);
        setUncaughtHandler({});
        QCOMPARE(failures.size(), 2);
        QCOMPARE(chat.find(QString::fromStdString(model["id"])).size(), 1);
    }

    void filesAddedToAMessage()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        chat.service->wsSubscribe();
        chat.send(QStringLiteral("Files follow"));
        const auto mine = chat.byText(QStringLiteral("Files follow"));
        QVERIFY(mine && mine->attachments.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("later.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("later");
        // Closing flushes the buffered text to disk, so the upload reads the whole file.
        f.close();
        const auto stored = awaitValue(zelApi().upload.uploadFile(kAcc, path));
        QVERIFY(stored);
        // Upload and attach go straight to the API and not through the chat's service, so the chat
        // has to learn of the file from the server's event.
        QVERIFY(awaitValue(zelApi().attachment.attach(kAcc, mine->id, {stored->id})));
        QTRY_COMPARE_WITH_TIMEOUT(chat.find(mine->id).value(0).attachments.size(), 1, 10000);
        QCOMPARE(chat.find(mine->id).first().attachments.first().title,
                 QStringLiteral("later.txt"));
    }

    void twoServicesHoldTheIgnoreListTogether()
    {
        auto actor = m_chat.actor();
        // Two services on one actor stand for two views of the same chat. Neither loads messages,
        // since only the subscriptions matter here.
        Chat tab(actor, 1), panel(actor, 1);
        QVERIFY(!Push::instance().isIgnored(kChat));
        tab.service->wsSubscribe();
        panel.service->wsSubscribe();
        QVERIFY(tab.service->isSubscribed() && panel.service->isSubscribed());
        QVERIFY(Push::instance().isIgnored(kChat));
        tab.service->wsUnsubscribe();
        tab.service->wsUnsubscribe(); // a second call releases nothing more
        // The panel still holds the chat. If the second call released again, two holds would drop
        // to none and the chat would leave the list too early.
        QVERIFY(Push::instance().isIgnored(kChat));
        panel.service->wsUnsubscribe();
        QVERIFY(!Push::instance().isIgnored(kChat));
        // A subscription is made once: subscribing again after it ended does nothing.
        tab.service->wsSubscribe();
        QVERIFY(!Push::instance().isIgnored(kChat));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstE2eChatRealtime test;
    // The result is the number of failed tests, so the process exits with zero only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_chat_realtime.moc"
