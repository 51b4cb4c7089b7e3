/*
 * Checks the actor commands against a fake server and fake navigation, both of which write plain
 * text lines. A test prepares the fake, builds the commands from callbacks into the fixture, runs
 * a coroutine to its end and then compares the two logs, so the order of requests is checked along
 * with their arguments. Server and logs are renewed before each test. Failures are checked as
 * exception text, either through the shared runner or through a local wrapper that also reads the
 * actor carried by the exception.
 */
#include "api/api_failure.h"
#include "core/actor_open/actor_commands.h"
#include "models/session_user.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QScopeGuard>
#include <QTest>

using namespace zel;

namespace {

ZelUser user(qint64 id, const char *nick)
{
    ZelUser u;
    u.id = id;
    u.nick = nick;
    return u;
}

// The server as the commands see it, recording every call.
class FakeApi : public ActorCommandsApi
{
public:
    QStringList calls;
    // Empty by default, and calling an empty std::function throws std::bad_function_call, so a
    // test that reaches actorGetByRef has to set it first.
    std::function<std::shared_ptr<ZelActor>()> byRef; // throws to refuse
    bool shareFails = false;
    QString failUpload;                       // the file whose upload is refused
    std::shared_ptr<ZelActor> created;        // what a creation returns, when set
    std::optional<SmartFormChange> smartForm; // of the last creation

    QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString accId, qint64 formId,
                                                         QString ref) override
    {
        calls.append(QStringLiteral("byRef %1 %2 %3").arg(accId).arg(formId).arg(ref));
        co_return byRef();
    }
    QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate c) override
    {
        // The last three values go through one arg() call, which replaces them in a single pass,
        // so a percent sign inside the JSON or the title is not taken for another placeholder. A
        // missing reference is logged as "-".
        calls.append(QStringLiteral("create %1 %2 %3 %4 %5")
                         .arg(c.accId)
                         .arg(c.formId)
                         .arg(QString::fromStdString(c.data.dump()), c.ref.value_or("-"), c.title));
        smartForm = c.smartForm;
        // Handing out the prepared object lets a test add listeners before the creation and
        // compare pointers after it. Without one, the reply is a new actor with id new-1 and only
        // the data that was sent, so it carries no access list.
        if (created)
            co_return std::shared_ptr<ZelActor>(created); // a copy: the fake keeps it
        co_return ZelActor::fromJson(Json{{"id", "new-1"}, {"data", c.data}},
                                     Json(c.accId.toStdString()));
    }
    QCoro::Task<Attachment> uploadFile(QString accId, QString filePath) override
    {
        // Logged before the refusal check, so a refused upload still shows up in the log.
        calls.append("upload " + accId + ' ' + filePath);
        if (filePath == failUpload)
            throw RpcException("http_413", "Upload failed with HTTP 413");
        Attachment a;
        // The id follows from the length of the log, this upload included: after a create and a
        // share, the first upload is call 3 and gets 103, the next one 104. An additional request
        // before the uploads shifts the ids that the tests expect in the attach line.
        a.id = 100 + calls.size();
        co_return a;
    }
    QCoro::Task<> attach(QString accId, QString actorId, QList<qint64> ids) override
    {
        QStringList parts;
        for (qint64 id : ids)
            parts.append(QString::number(id));
        calls.append("attach " + accId + ' ' + actorId + ' ' + parts.join(','));
        co_return;
    }
    QCoro::Task<QList<AccessUser>> shareAccess(QString accId, QString actorId,
                                               QList<AccessShare> shares) override
    {
        // Each share becomes action:userId:privileges, with the privileges as JSON, and several
        // shares are joined by commas in the order given.
        QStringList parts;
        for (const AccessShare &s : shares)
            parts.append(s.action + ':' + QString::number(s.userId) + ':' +
                         QString::fromStdString(s.privs.toJson().dump()));
        calls.append("share " + accId + ' ' + actorId + ' ' + parts.join(','));
        if (shareFails)
            throw RpcException("forbidden", "no");
        // The reply is a whole access list: the shares just asked for, followed by an entry for
        // user 2.
        QList<AccessUser> access;
        for (const AccessShare &s : shares) {
            AccessUser a;
            a.userId = s.userId;
            a.privs = s.privs;
            access.append(a);
        }
        AccessUser me;
        // Must match the id that commands() gives as the current user, since
        // shareAccessUpdatesTheActor reads that user's own privileges from this entry.
        me.userId = 2;
        me.privs = AccessUserPrivs::VMR();
        access.append(me);
        co_return access;
    }
    QCoro::Task<ZelUser> userGet(QString accId, qint64 userId) override
    {
        calls.append(QStringLiteral("user %1 %2").arg(accId).arg(userId));
        // The nick "Fetched" tells a user loaded from the server apart from one that the caller
        // passed in.
        co_return user(userId, "Fetched");
    }
    QCoro::Task<std::shared_ptr<ZelActor>> widgetChatCreate(QString accId, QString ref) override
    {
        calls.append("widget " + accId + ' ' + ref);
        co_return ZelActor::fromJson(Json{{"id", "widget-chat"}}, Json(accId.toStdString()));
    }
};

} // namespace

class TestActorCommands : public QObject
{
    Q_OBJECT
    std::shared_ptr<FakeApi> m_api;
    // One line for each navigation asked for, starting with the route.
    QStringList m_nav;
    // Read through a callback at the time of use, so a test can clear it after the commands were
    // built and still see the effect.
    std::optional<QString> m_workspace;

    // The callbacks capture the fixture, so the returned commands must not outlive it. They share
    // the fake server that init() made for the current test.
    ActorCommands commands()
    {
        ActorCommandsContext c;
        c.workspaceId = [this] { return m_workspace; };
        c.eventsFormId = [] { return qint64(7); };
        c.currentUser = [] { return std::optional(user(2, "Bruno")); };
        c.pushActor = [this](const QString &route, std::shared_ptr<ZelActor> a) {
            m_nav.append(route + ' ' + a->id);
        };
        c.pushUser = [this](qint64 id, std::optional<QString> from, ZelUser u) {
            m_nav.append(QStringLiteral("/user %1 %2 %3").arg(id).arg(from.value_or("-"), u.nick));
        };
        c.pushMeeting = [this](const QString &title, CallOptions o) {
            // Flags are printed as 1 or 0 and absent values as "-". The peer is written as user
            // id/saId, so 5 and 505 give peer=5/505, and a meeting without a peer gives peer=-/-.
            m_nav.append(
                QStringLiteral("/meeting %1 %2 %3 call=%4 mic=%5 cam=%6 peer=%7/%8")
                    .arg(title, o.actorId, o.workspaceId, o.callId.isEmpty() ? "-" : o.callId)
                    .arg(o.microphoneOn)
                    .arg(o.cameraOn)
                    .arg(o.peerUserId ? QString::number(*o.peerUserId) : "-")
                    .arg(o.peerSaId ? QString::number(*o.peerSaId) : "-"));
        };
        // A fixed clock, because the start and end dates of a new chat are part of the JSON that
        // the tests compare as text.
        c.nowSeconds = [] { return qint64(1700000000); };
        c.widgetRef = [] { return QStringLiteral("support"); };
        return ActorCommands(m_api, c);
    }

    // Runs a command and gives the text of what it threw, if anything.
    static QString run(QCoro::Task<> task)
    {
        // The lambda object is gone once this statement ends, while the coroutine may still be
        // suspended. That is harmless only because it captures nothing: the task comes in as a
        // by-value parameter, which lives in the coroutine frame.
        auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<QString> {
            try {
                co_await std::move(t);
            } catch (const std::exception &e) {
                co_return QString::fromUtf8(e.what());
            }
            // Empty text means that nothing was thrown, which is what the tests compare with
            // QString().
            co_return QString();
        }(std::move(task));
        return QCoro::waitFor(std::move(wrapped));
    }

private Q_SLOTS:
    void initTestCase() { initLogger(); }
    // Qt Test calls this before each test function and before each data row, so the rows of
    // p2pMeeting do not see each other's navigation lines.
    void init()
    {
        m_api = std::make_shared<FakeApi>();
        m_nav.clear();
        m_workspace = "w1";
    }

    // Both argument orders must give the same pair, with 2 before 5 in the reference; otherwise
    // two users could each open a separate chat with the other.
    void p2pReferenceDoesNotDependOnWhoStarts()
    {
        const auto a = ZelActor::createP2pRefTitle(user(5, "Eve"), user(2, "Bruno"));
        const auto b = ZelActor::createP2pRefTitle(user(2, "Bruno"), user(5, "Eve"));
        QCOMPARE(a, b);
        QCOMPARE(a.first, QStringLiteral("p2pConversation_2_5"));
        QCOMPARE(a.second, QStringLiteral("Bruno:p2p:Eve"));
    }

    void p2pCreatesWhenNotFound()
    {
        // The code "notFound" is what leads to a creation; p2pOtherRefusalGivesUp covers a
        // different code.
        m_api->byRef = []() -> std::shared_ptr<ZelActor> {
            throw RpcException("notFound", "none");
        };
        auto c = commands();
        QCOMPARE(run(c.goP2P(user(5, "Eve"), "/chat")), QString());
        // Compared as text, so the order of the JSON keys counts as well. The share names only the
        // peer, user 5, and not the current user.
        QCOMPARE(
            m_api->calls,
            (QStringList{
                "byRef w1 7 p2pConversation_2_5",
                R"(create w1 7 {"startDate":1700000000,"endDate":1700000000,"chatType":"p2p"} p2pConversation_2_5 Bruno:p2p:Eve)",
                R"(share w1 new-1 create:5:{"view":true,"modify":true,"remove":true,"sign":false,"execute":false})"}));
        QCOMPARE(m_nav, QStringList{"/chat new-1"});
    }

    void p2pExistingWithPeerSharesNothing()
    {
        m_api->byRef = [] {
            // User 5 is already in the access list, so one lookup is enough: nothing is created or
            // shared before the navigation.
            return ZelActor::fromJson(Json{{"id", "c9"}, {"access", {{{"userId", 5}}}}},
                                      Json("w1"));
        };
        auto c = commands();
        QCOMPARE(run(c.goP2P(user(5, "Eve"), "/chat")), QString());
        QCOMPARE(m_api->calls, QStringList{"byRef w1 7 p2pConversation_2_5"});
        QCOMPARE(m_nav, QStringList{"/chat c9"});
    }

    void p2pOtherRefusalGivesUp()
    {
        m_api->byRef = []() -> std::shared_ptr<ZelActor> { throw RpcException("forbidden", "no"); };
        auto c = commands();
        // The refusal does not reach the caller: the command ends normally after its single
        // lookup, without creating a chat or navigating.
        QCOMPARE(run(c.goP2P(user(5, "Eve"), "/chat")), QString());
        QCOMPARE(m_api->calls.size(), 1);
        QVERIFY(m_nav.isEmpty());
    }

    void withoutWorkspaceFailsBeforeAnyCall()
    {
        m_workspace.reset();
        auto c = commands();
        QVERIFY(!run(c.goP2P(user(5, "Eve"), "/chat")).isEmpty());
        QVERIFY(!run(c.goUserInfo(5)).isEmpty());
        QVERIFY(m_api->calls.isEmpty());
    }

    void widgetChat()
    {
        auto c = commands();
        QCOMPARE(run(c.widgetChatCreate()), QString());
        QCOMPARE(m_api->calls, QStringList{"widget w1 support"});
        QCOMPARE(m_nav, QStringList{"/chat widget-chat"});
        // The same commands object now finds no workspace. It has to throw before sending
        // anything, so the call count stays at 1.
        m_workspace.reset();
        QVERIFY(!run(c.widgetChatCreate()).isEmpty());
        QCOMPARE(m_api->calls.size(), 1);
    }

    void userInfo()
    {
        auto c = commands();
        QCOMPARE(run(c.goUserInfo(5, QStringLiteral("chat"))), QString());
        // A user passed in is shown as given, which is why the two commands together make just one
        // request, the one for user 5.
        QCOMPARE(run(c.goUserInfo(6, std::nullopt, user(6, "Given"))), QString());
        QCOMPARE(m_api->calls, QStringList{"user w1 5"});
        QCOMPARE(m_nav, (QStringList{"/user 5 chat Fetched", "/user 6 - Given"}));
    }

    void shareAccessUpdatesTheActor()
    {
        auto c = commands();
        auto actor = ZelActor::fromJson(Json{{"id", "a1"}}, Json("w1"));
        // An empty list of shares succeeds without a request.
        QCOMPARE(run(c.shareAccess(actor, {})), QString());
        QVERIFY(m_api->calls.isEmpty());
        QCOMPARE(run(c.shareAccess(actor, {{user(5, "Eve"), AccessUserPrivs::V()}})), QString());
        QCOMPARE(m_api->calls.size(), 1);
        // The actor passed in is itself updated from the server's reply: user 5 comes from the
        // share.
        QVERIFY(actor->hasUser(5));
        QVERIFY(actor->privs.modify); // the current user's entry
    }

    void groupChatAndPartialCreation()
    {
        auto c = commands();
        QCOMPARE(run(c.createGroupChat("Team", {user(5, "Eve"), user(6, "Ann")})), QString());
        // The dash after the JSON shows that a group chat is created without a reference, unlike a
        // chat between two users.
        QVERIFY(m_api->calls[0].contains(R"("chatType":"group"} - Team)"));
        QVERIFY(m_api->calls[1].contains("create:5:{\"view\":true,\"modify\":false"));
        QCOMPARE(m_nav, QStringList{"/chat new-1"});

        // Set before the command is called, because a QCoro task starts running at once and not
        // when it is first awaited.
        m_api->shareFails = true;
        auto task = c.createNewEvent(Json::object(), "d", {},
                                     {{user(5, "Eve"), AccessUserPrivs::V()}}, "T");
        // Catches only EventCreatedPartially, to read the created actor as well as the message.
        // Another exception is not turned into text, and a normal return gives an empty string, so
        // neither can satisfy the prefix check below.
        auto caught = [](QCoro::Task<std::shared_ptr<ZelActor>> t) -> QCoro::Task<QString> {
            try {
                co_await std::move(t);
            } catch (const EventCreatedPartially &e) {
                co_return e.actor()->id + '|' + QString::fromUtf8(e.what());
            }
            co_return QString();
        }(std::move(task));
        const QString text = QCoro::waitFor(std::move(caught));
        QVERIFY2(text.startsWith("new-1|EventCreatedPartially(new-1): "), qPrintable(text));
    }

    // The meeting route: a call to the peer joins with the microphone on and
    // names the peer; a meeting without a call names nobody.
    void p2pMeeting_data()
    {
        QTest::addColumn<bool>("isCall");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("nav");
        QTest::newRow("call") << true << "/meeting"
                              << "/meeting Eve c9 w1 call=- mic=1 cam=0 peer=5/505";
        QTest::newRow("meeting") << false << "/meeting"
                                 << "/meeting Eve c9 w1 call=- mic=0 cam=0 peer=-/-";
        // On this route the line has the pushActor form, a route and an actor id, even though
        // isCall is true.
        QTest::newRow("chat route ignores isCall") << true << "/chat"
                                                   << "/chat c9";
    }
    void p2pMeeting()
    {
        QFETCH(bool, isCall);
        QFETCH(QString, route);
        QFETCH(QString, nav);
        // Both users already have access, so the command can go straight from the lookup to the
        // navigation.
        m_api->byRef = [] {
            return ZelActor::fromJson(
                Json{{"id", "c9"},
                     {"ref", "p2pConversation_2_5"},
                     {"data", {{"chatType", "p2p"}}},
                     {"access",
                      {{{"userId", 2}, {"name", "Bruno"}}, {{"userId", 5}, {"name", "Eve"}}}}},
                Json("w1"));
        };
        SessionUser::setCurrent(user(2, "Bruno"));
        // QCOMPARE returns from the function when it fails, so the guard is what clears the
        // session user in that case too and keeps it from leaking into later tests.
        const auto reset = qScopeGuard([] { SessionUser::setCurrent(std::nullopt); });
        ZelUser eve = user(5, "Eve");
        eve.saId = 505;
        auto c = commands();
        QCOMPARE(run(c.goP2P(eve, route, isCall)), QString());
        QCOMPARE(m_nav, QStringList{nav});
    }

    // Creation with the smart-form change, then access, then the files one
    // after another and one attach call, then the actor's listeners.
    void newEventUploadsAndAttachesFiles()
    {
        auto c = commands();
        SmartFormChange change;
        change.appId = QStringLiteral("survey");
        m_api->created = ZelActor::fromJson(Json{{"id", "new-1"}}, Json("w1"));
        int notified = 0;
        // Added before the command runs, so that each notification made during the creation is
        // counted.
        m_api->created->addListener([&] { ++notified; });
        std::shared_ptr<ZelActor> created;
        // A named lambda: its captures outlive the coroutine it starts.
        auto body = [&]() -> QCoro::Task<> {
            auto create = c.createNewEvent(Json{{"k", 1}}, "d", {"/tmp/a.pdf", "/tmp/b.png"},
                                           {{user(5, "Eve"), AccessUserPrivs::V()}}, "Plan",
                                           std::nullopt, change);
            created = co_await std::move(create);
        };
        QCOMPARE(run(body()), QString());
        // Once for the access list, once after the files were attached.
        QCOMPARE(notified, 2);
        QCOMPARE(m_api->calls.size(), 5);
        QCOMPARE(m_api->calls[0], QStringLiteral(R"(create w1 7 {"k":1} - Plan)"));
        QVERIFY(m_api->calls[1].startsWith("share w1 new-1 create:5:"));
        // The uploads are calls 3 and 4 in the log, which gives the ids 103 and 104, attached
        // together in the order of the files.
        QCOMPARE(m_api->calls.mid(2), (QStringList{"upload w1 /tmp/a.pdf", "upload w1 /tmp/b.png",
                                                   "attach w1 new-1 103,104"}));
        QCOMPARE(m_api->smartForm->appId, std::optional<QString>("survey"));
        // The command returns the very object that the server call gave, so listeners added to it
        // stay attached.
        QCOMPARE(created.get(), m_api->created.get());
    }

    // A failed share still uploads and attaches the files (they exist nowhere
    // else once the editor closes); the share's failure is the one reported.
    void newEventWithAFailedShareStillAttachesTheFiles()
    {
        m_api->shareFails = true;
        auto c = commands();
        auto task = c.createNewEvent(Json::object(), "", {"/tmp/a.pdf"},
                                     {{user(5, "Eve"), AccessUserPrivs::V()}}, "Plan");
        auto caught = [](QCoro::Task<std::shared_ptr<ZelActor>> t) -> QCoro::Task<QString> {
            try {
                co_await std::move(t);
            } catch (const EventCreatedPartially &e) {
                co_return e.actor()->id + '|' + QString::fromUtf8(e.what());
            }
            co_return QString();
        }(std::move(task));
        const QString text = QCoro::waitFor(std::move(caught));
        QVERIFY2(text.startsWith("new-1|EventCreatedPartially(new-1): "), qPrintable(text));
        // Create, share, upload and attach. The failed share is logged too, so the upload is still
        // the third call and its id is 103.
        QCOMPARE(m_api->calls.size(), 4);
        QVERIFY(m_api->calls[1].startsWith("share w1 new-1 create:5:"));
        QCOMPARE(m_api->calls.mid(2), (QStringList{"upload w1 /tmp/a.pdf", "attach w1 new-1 103"}));
    }

    void newEventWithARefusedUploadIsPartial()
    {
        // The second of three files is refused, so the test sees one upload before the refusal and
        // can tell whether the third is tried.
        m_api->failUpload = QStringLiteral("/tmp/b.png");
        auto c = commands();
        auto task = c.createNewEvent(Json::object(), "", {"/tmp/a.pdf", "/tmp/b.png", "/tmp/c"}, {},
                                     "Plan");
        auto caught = [](QCoro::Task<std::shared_ptr<ZelActor>> t) -> QCoro::Task<QString> {
            try {
                co_await std::move(t);
            } catch (const EventCreatedPartially &e) {
                co_return e.actor()->id + '|' + QString::fromUtf8(e.what());
            }
            co_return QString();
        }(std::move(task));
        const QString text = QCoro::waitFor(std::move(caught));
        // The exception has to carry both the created actor and the reason for the refused upload,
        // so the text is checked for each.
        QVERIFY2(text.startsWith("new-1|EventCreatedPartially(new-1): ") &&
                     text.contains("Upload failed with HTTP 413"),
                 qPrintable(text));
        // Nothing after the refused upload: no third upload, no attach call.
        QCOMPARE(m_api->calls.last(), QStringLiteral("upload w1 /tmp/b.png"));
        // One create and two uploads; with an empty list of users no share is sent.
        QCOMPARE(m_api->calls.size(), 3);
    }
};

// Starts a QCoreApplication without a GUI, which gives QCoro::waitFor an event loop to run when a
// task suspends.
QTEST_GUILESS_MAIN(TestActorCommands)
#include "tst_actor_commands.moc"
