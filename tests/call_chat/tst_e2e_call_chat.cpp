// The call chat end to end: Alice is in a call of the dev server's rooms with
// the meeting screen open; another member writes to the call's chat through
// "reaction/create", which the server pushes to Alice's socket. A toast shows
// over the stage and the header's chat button counts it; opening the chat in
// the side panel clears both and shows the chat; closing it brings the toasts
// back. Pictures of the toasts and of the side panel's chat are saved.
#include "chat_e2e.h"
#include "dev_call_engine.h"

#include "api/rpc/rpc_actor.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "providers/zel.h"
#include "screens/chat/chat_widget.h"
#include "screens/meeting/chat/call_chat_button.h"
#include "screens/meeting/chat/call_chat_panel.h"
#include "screens/meeting/chat/call_comment_toast.h"
#include "screens/meeting/chat/call_comment_toasts.h"
#include "screens/meeting/meeting_call.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "widgets/kit_choice_segments.h"
#include "widgets/smart_list/smart_list.h"

#include "screenshot_path.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace zel;
using namespace zeltest;

namespace {

const QString kCall = QStringLiteral("acme-group-design"); // Alice, user 3 and user 7
constexpr int kFlowMs = 20000;

using zeltest::shotPath;

MeetingCall *shownMeeting()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *own = qobject_cast<MeetingCall *>(page))
        return own;
    return page->findChild<MeetingCall *>();
}

} // namespace

class TstE2eCallChat : public QObject
{
    Q_OBJECT
    ChatServer m_chat;
    std::unique_ptr<zeldev::TestClient> m_alice;
    std::unique_ptr<zeldev::TestClient> m_writer;
    std::unique_ptr<QStackedWidget> m_host;

    // Another member of the call's chat writes to it.
    void write(const QString &text)
    {
        const auto reply = m_writer->rpc(QStringLiteral("reaction/create"),
                                         Json{{"accId", kAcc.toStdString()},
                                              {"rootActorId", kCall.toStdString()},
                                              {"type", "comment"},
                                              {"description", text.toStdString()}});
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.json.contains("result"), reply.json.dump().c_str());
    }

    void signInAlice()
    {
        ZelState state;
        state.user = demoUser(1, QStringLiteral("Alice Martin"));
        auto config = std::make_shared<ApiConfig>();
        state.workspace =
            ZelSelectedWorkspace::fromWorkspace(kAcc, QStringLiteral("Acme"), config, {});
        zelNotifier().setStateForTest(state);
    }

    // "/meeting" over the test's engine in a wide window.
    void route(DevCallEngine &engine)
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        m_host = std::make_unique<QStackedWidget>();
        m_host->resize(1280, 760);
        CallKit *kit = engine.kit.get();
        ManualClock *clock = &engine.clock;
        router.setRoutes({
            {QStringLiteral("/"), {}, [](const RoutePage &) { return new QLabel("home"); }},
            {QStringLiteral("/meeting"),
             {},
             [kit, clock](const RoutePage &p) -> QWidget * {
                 const auto *options = std::any_cast<CallOptions>(&p.extra);
                 return new MeetingCall(options ? *options : CallOptions(),
                                        QStringLiteral("Design team"), *kit, ZelRouter::instance(),
                                        *clock);
             }},
        });
        router.setHost(m_host.get());
        router.go(QStringLiteral("/"));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        QVERIFY(m_chat.start());
        m_alice = std::make_unique<zeldev::TestClient>(m_chat.server().fixture());
        QVERIFY(!m_alice->signIn(1).isEmpty());
        m_writer = std::make_unique<zeldev::TestClient>(m_chat.server().fixture());
        QVERIFY(!m_writer->signIn(3).isEmpty());
        ActorsService::instance().setSource(std::make_shared<RpcActorSource>());
    }
    void init()
    {
        QVERIFY(m_chat.prepare());
        signInAlice();
    }
    void cleanup()
    {
        ZelRouter::instance().resetForTest();
        m_host.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void toastsBadgeAndTheSidePanelChat()
    {
        DevCallEngine engine(m_chat.server().fixture(), *m_alice, [](CallKitDeps &deps) {
            deps.transcriptPages = [](QString, QString,
                                      qint64) -> QCoro::Task<QList<ZelTranscription>> {
                co_return QList<ZelTranscription>{};
            };
        });
        QVERIFY(engine.join(kCall, QStringLiteral("Design team"), kFlowMs));
        const std::shared_ptr<CallChatFeed> feed = engine.kit->chatFeed();
        QVERIFY(feed);
        route(engine);
        ZelRouter::instance().push(QStringLiteral("/meeting"), engine.kit->options());
        MeetingCall *screen = shownMeeting();
        QVERIFY(screen);
        QTRY_VERIFY(screen->connectedLayout());
        auto *button = screen->header()->findChild<CallChatButton *>();
        QVERIFY(button);
        QVERIFY(!button->badge());
        auto *toasts = screen->findChild<CallCommentToasts *>();
        QVERIFY(toasts && toasts->isVisible());

        // Another member writes: a toast over the stage and a badge of 1.
        write(QStringLiteral("Can everyone see the [b]roadmap[/b] slide?"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts->toasts().size(), 1, kFlowMs);
        CallCommentToast *card = toasts->toasts().first();
        QCOMPARE(card->comment().preview, QStringLiteral("Can everyone see the roadmap slide?"));
        QCOMPARE(card->comment().userId, 3);
        QCOMPARE(button->shownBadge(), QStringLiteral("1"));
        write(QStringLiteral("[user=1]Alice Martin[/user] the numbers are in"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts->toasts().size(), 2, kFlowMs);
        QCOMPARE(button->shownBadge(), QStringLiteral("2"));
        QVERIFY(toasts->toasts().last()->comment().mentionsMe);
        // The comments reached the call's transcript too.
        QTRY_COMPARE(engine.kit->transcriptSession()->store().size(), 2);
        QTRY_COMPARE(toasts->height(), toasts->targetHeight());
        QTest::qWait(CallCommentToast::kEntranceMs + 50);
        QVERIFY(m_host->grab().save(shotPath(QStringLiteral("call_chat_toasts_stage.png"))));

        // The toast's tap opens the chat in the side panel: both cleared.
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(screen->shownPanel(), std::optional(MeetingPanel::chat));
        QVERIFY(feed->chatOpen());
        QCOMPARE(feed->unread(), 0);
        QVERIFY(!button->badge());
        QTRY_VERIFY(toasts->toasts().isEmpty());
        QVERIFY(!toasts->isVisible());
        auto *panel = screen->sidePanel()->findChild<CallChatPanel *>();
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->chat(), kFlowMs);
        QVERIFY(!panel->failed());
        QCOMPARE(panel->chat()->topInset(), 0.0);
        QVERIFY(!panel->chat()->aiConsole());
        QCOMPARE(panel->chat()->actor()->id, kCall);
        // Written while the chat is open: neither a toast nor a count.
        write(QStringLiteral("Looks good to me"));
        QTRY_COMPARE_WITH_TIMEOUT(engine.kit->transcriptSession()->store().size(), 3, kFlowMs);
        QCOMPARE(feed->unread(), 0);
        QVERIFY(feed->toasts().isEmpty());
        QVERIFY(!button->badge());
        QTest::qWait(500); // the chat's first page and layout
        QVERIFY(
            screen->sidePanel()->grab().save(shotPath(QStringLiteral("call_chat_side_panel.png"))));

        // The transcript segment closes the chat: the next comment pops up again.
        auto *segments = screen->sidePanel()->findChild<KitChoiceSegments *>();
        QTest::mouseClick(segments->segment(0), Qt::LeftButton);
        QTRY_VERIFY(!screen->sidePanel()->findChild<CallChatPanel *>());
        QVERIFY(!feed->chatOpen());
        write(QStringLiteral("One more thing"));
        QTRY_COMPARE_WITH_TIMEOUT(feed->toasts().size(), 1, kFlowMs);
        QCOMPARE(button->shownBadge(), QStringLiteral("1"));
        QVERIFY(toasts->isVisible());
        // The caption setting for chat pop-ups hides the toasts, and brings them back.
        CaptionSettings::Update off;
        off.chatPopups = false;
        engine.captions.update(off);
        QVERIFY(!toasts->isVisible());
        CaptionSettings::Update on;
        on.chatPopups = true;
        engine.captions.update(on);
        QVERIFY(toasts->isVisible());

        Outcome ended;
        auto t = track(engine.kit->endCall(), &ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, kFlowMs);
        QVERIFY(feed->disposed());
    }

    // A failed load of the call's chat and a retry that succeeds: the chat
    // takes the error's place.
    void retryShowsTheChat()
    {
        const CallChatPanel::ActorLoader real = CallChatPanel::loadActor;
        int calls = 0;
        CallChatPanel::loadActor =
            [&calls, real](QString ws, QString id) -> QCoro::Task<std::shared_ptr<ZelActor>> {
            if (++calls == 1)
                throw std::runtime_error("offline for a moment");
            auto reading = real(ws, id);
            co_return co_await std::move(reading);
        };
        {
            CallChatPanel panel(kAcc, kCall, nullptr);
            panel.resize(380, 640);
            panel.show();
            QTRY_VERIFY(panel.failed());
            QVERIFY(panel.failureText()->isVisible());
            QTest::mouseClick(panel.retryButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(panel.chat(), kFlowMs);
            QVERIFY(panel.chat()->isVisible());
            QVERIFY(!panel.failureText()->isVisible());
            QCOMPARE(calls, 2);
        }
        CallChatPanel::loadActor = real;
    }
};

QTEST_MAIN(TstE2eCallChat)
#include "tst_e2e_call_chat.moc"
