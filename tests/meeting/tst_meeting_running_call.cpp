// The meeting screen over a call that runs already, on a scripted engine:
// opened for another chat or event it shows the running call under its own
// name, with its own transcript and chat, and rings nobody; and a side panel
// open while the room layout is rebuilt (the audio-only mode switching) keeps
// showing its content and switches on, with nothing left pointing at the
// layout that went.
#include "call_kit_rig.h"
#include "fake_analytics_client.h"

#include "api/config.h"
#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "screens/meeting/chat/call_chat_button.h"
#include "screens/meeting/chat/call_chat_panel.h"
#include "screens/meeting/meeting_call.h"
#include "screens/meeting/on_the_go/call_on_the_go.h"
#include "screens/meeting/on_the_go/on_the_go_stage.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/transcript/meeting_transcript.h"
#include "screens/meeting/wait_call_user.h"
#include "widgets/kit_choice_segments.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {

MeetingCall *shownMeeting()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *own = qobject_cast<MeetingCall *>(page))
        return own;
    return page->findChild<MeetingCall *>();
}

// What the one-to-one chat's call button hands the meeting screen.
CallOptions bobsCall()
{
    CallOptions options;
    options.actorId = QStringLiteral("p2p-bob");
    options.workspaceId = QStringLiteral("ws1");
    options.title = QStringLiteral("Bob");
    options.microphoneOn = true;
    options.peerUserId = 2;
    options.peerSaId = 20;
    return options;
}

// What the event's meeting tab hands it on Join.
CallOptions eventJoin()
{
    CallOptions options;
    options.actorId = QStringLiteral("event-b");
    options.workspaceId = QStringLiteral("ws1");
    options.title = QStringLiteral("Event B");
    options.microphoneOn = true;
    options.cameraOn = true;
    return options;
}

} // namespace

class TestMeetingRunningCall : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    std::unique_ptr<CallKitRig> m_rig;
    std::unique_ptr<QStackedWidget> m_host;
    CallChatPanel::ActorLoader m_defaultLoader;
    std::function<MeetingTranscript::SessionPtr()> m_defaultSession;
    // The actors the chat panels asked for.
    QStringList m_chatActors;

    // A router whose "/meeting" builds the screen over the rig's engine with
    // the title the route carries (the options' title, as the callers push it).
    void route(int width = 1200, int height = 700)
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        m_host = std::make_unique<QStackedWidget>();
        m_host->resize(width, height);
        CallKitRig *rig = m_rig.get();
        router.setRoutes({
            {QStringLiteral("/"), {}, [](const RoutePage &) { return new QLabel("home"); }},
            {QStringLiteral("/meeting"),
             {},
             [rig](const RoutePage &p) -> QWidget * {
                 const auto *options = std::any_cast<CallOptions>(&p.extra);
                 const CallOptions given = options ? *options : CallOptions();
                 return new MeetingCall(given, given.title, *rig->kit, ZelRouter::instance(),
                                        rig->clock);
             }},
        });
        router.setHost(m_host.get());
        router.go(QStringLiteral("/"));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // Pushes "/meeting" and lets both queued entry steps run.
    MeetingCall *enter(CallOptions options)
    {
        ZelRouter::instance().push(QStringLiteral("/meeting"), options);
        MeetingCall *screen = shownMeeting();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        m_defaultLoader = CallChatPanel::loadActor;
        m_defaultSession = MeetingTranscript::runningSession;
        // Nothing here reaches a server: a call placed by mistake is refused
        // on the loopback.
        Config::setCurrentSite(QStringLiteral("https://127.0.0.1:9"));
    }

    void init()
    {
        m_analytics.clear();
        m_chatActors.clear();
        m_rig = std::make_unique<CallKitRig>();
        CallKitRig *rig = m_rig.get();
        MeetingTranscript::runningSession = [rig] { return rig->kit->transcriptSession(); };
        CallChatPanel::loadActor =
            [this](QString, QString actorId) -> QCoro::Task<std::shared_ptr<ZelActor>> {
            m_chatActors << actorId;
            co_return std::shared_ptr<ZelActor>();
        };
    }

    void cleanup()
    {
        CallOnTheGo::instance().reset();
        ZelRouter::instance().resetForTest();
        m_host.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        m_rig.reset();
        CallChatPanel::loadActor = m_defaultLoader;
        MeetingTranscript::runningSession = m_defaultSession;
    }

    // In a meeting, back; then another chat's call button or another event's
    // Join: the screen attaches to the running call and is that call all
    // through: its title, its transcript and chat, and no ring for anyone.
    void openedForAnotherCallShowsTheRunningOne_data()
    {
        QTest::addColumn<bool>("fromChat");
        QTest::newRow("one-to-one chat's call button") << true;
        QTest::newRow("event's Join") << false;
    }

    void openedForAnotherCallShowsTheRunningOne()
    {
        QFETCH(bool, fromChat);
        const CallOptions opened = fromChat ? bobsCall() : eventJoin();
        route();
        QVERIFY(m_rig->startMeeting());
        const CallOptions running = m_rig->kit->options();
        const int rooms = int(m_rig->rooms.size());
        MeetingCall *first = enter(running);
        QVERIFY(first && first->connectedLayout());
        QTest::mouseClick(first->header()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!shownMeeting());

        QPointer<MeetingCall> screen = enter(opened);
        QVERIFY(screen && screen->connectedLayout());
        // The running call, not a new one.
        QCOMPARE(int(m_rig->rooms.size()), rooms);
        QCOMPARE(m_rig->kit->options().actorId, running.actorId);
        QCOMPARE(m_rig->kit->options().callId, running.callId);
        // Under its own name.
        QCOMPARE(screen->header()->titleLabel()->text(), QStringLiteral("Planning"));
        QCOMPARE(screen->windowTitle(), QStringLiteral("Planning"));
        // Nobody rung: the running meeting has no peer.
        QVERIFY(screen->waitCall());
        QVERIFY(!screen->waitCall()->ringing());
        QVERIFY(!screen->waitCall()->placedCall());
        QVERIFY(!screen->waitCall()->card());

        // Its transcript in the side panel.
        auto *transcriptButton =
            screen->findChild<CallGlassIconButton *>(QStringLiteral("meetingTranscriptButton"));
        QVERIFY(transcriptButton);
        QTest::mouseClick(transcriptButton->button(), Qt::LeftButton);
        auto *transcript = screen->sidePanel()->findChild<MeetingTranscript *>();
        QVERIFY(transcript && transcript->session());
        QCOMPARE(transcript->session()->actorId(), running.actorId);
        QCOMPARE(transcript->session(), m_rig->kit->transcriptSession().get());
        // Its chat.
        auto *chat = screen->findChild<CallChatButton *>();
        QVERIFY(chat);
        QTest::mouseClick(chat->button()->button(), Qt::LeftButton);
        QTRY_VERIFY(screen->sidePanel()->findChild<CallChatPanel *>());
        QTRY_COMPARE(m_chatActors, QStringList{running.actorId});

        // Its end pops this screen.
        Outcome ended;
        auto t = track(m_rig->kit->endCall(), &ended);
        QTRY_VERIFY(ended.done);
        QTRY_VERIFY(!screen);
    }

    // The side panel shows its content across a rebuild of the room layout
    // (the audio-only mode on, then off), and switches with a real click after
    // each: nothing points at the panel of the layout that went.
    void sidePanelSurvivesTheLayoutRebuild_data()
    {
        QTest::addColumn<int>("opened");
        QTest::newRow("transcript") << int(MeetingPanel::transcript);
        QTest::newRow("chat") << int(MeetingPanel::chat);
    }

    void sidePanelSurvivesTheLayoutRebuild()
    {
        QFETCH(int, opened);
        route();
        QVERIFY(m_rig->startMeeting());
        QPointer<MeetingCall> screen = enter(m_rig->kit->options());
        QVERIFY(screen && screen->connectedLayout());
        if (MeetingPanel(opened) == MeetingPanel::chat)
            QTest::mouseClick(screen->findChild<CallChatButton *>()->button()->button(),
                              Qt::LeftButton);
        else
            QTest::mouseClick(
                screen->findChild<CallGlassIconButton *>(QStringLiteral("meetingTranscriptButton"))
                    ->button(),
                Qt::LeftButton);
        QCOMPARE(screen->shownPanel(), std::optional(MeetingPanel(opened)));

        const auto contentOf = [&screen](MeetingPanel panel) -> QWidget * {
            const char *name = panel == MeetingPanel::chat ? "CallChatPanel" : "MeetingTranscript";
            return screen->sidePanel()->findChild<QWidget *>(QString::fromLatin1(name));
        };
        const auto other = [](MeetingPanel panel) {
            return panel == MeetingPanel::chat ? MeetingPanel::transcript : MeetingPanel::chat;
        };
        MeetingPanel shown = MeetingPanel(opened);
        for (const bool onTheGo : {true, false}) {
            QPointer<QWidget> before = screen->sidePanel();
            if (onTheGo)
                CallOnTheGo::instance().enter();
            else
                CallOnTheGo::instance().reset();
            QCOMPARE(bool(screen->findChild<OnTheGoStage *>()), onTheGo);
            QTRY_VERIFY(!before);
            // The new layout's panel shows the same content (the new layout
            // is shown on the next turn of the event loop).
            QTRY_VERIFY(screen->sidePanel()->isVisible());
            QCOMPARE(screen->shownPanel(), std::optional(shown));
            QPointer<QWidget> content = contentOf(shown);
            QVERIFY(content);
            QTRY_VERIFY(content->isVisible());
            // The switch takes the other content in place of that one.
            auto *segments = screen->sidePanel()->findChild<KitChoiceSegments *>();
            QVERIFY(segments);
            QTest::mouseClick(segments->segment(other(shown) == MeetingPanel::transcript ? 0 : 1),
                              Qt::LeftButton);
            shown = other(shown);
            QCOMPARE(screen->shownPanel(), std::optional(shown));
            QTRY_VERIFY(contentOf(shown) && contentOf(shown)->isVisible());
            QTRY_VERIFY(!contentOf(other(shown)));
        }
    }
};

QTEST_MAIN(TestMeetingRunningCall)
#include "tst_meeting_running_call.moc"
