// The mini window end to end: the meeting screen joins a room of the dev
// server; its back action leaves the call running and the mini window shows
// it over the page; a click on the card brings the meeting screen back. The
// mini window's picture is saved for a look.
#include "core/callkit/engine/call_kit.h"
#include "core/routing/zel_router.h"
#include "screens/meeting/meeting_call.h"
#include "screens/meeting/meeting_mini_widget.h"
#include "screens/meeting/mini/meeting_mini_box.h"
#include "screens/meeting/mini/meeting_mini_card.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/video/active_speaker.h"
#include "utils/logger.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "dev_server_fixture.h"

#include "screenshot_path.h"

#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::Outcome;
using zeltest::track;

namespace {

const QString kActor = QStringLiteral("acme-group-design");
constexpr int kFlowMs = 30000;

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

class TstE2eMeetingMini : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        QVERIFY(!m_alice->signIn(1).isEmpty());
    }

    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    void backShowsTheMiniWindowAndItsClickReturns()
    {
        zeltest::DevCallEngine engine(*m_fixture, *m_alice);
        CallKit &kit = *engine.kit;
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();

        // The window: the router's pages with the mini window stacked above.
        QWidget window;
        window.resize(1000, 700);
        auto *pages = new QStackedWidget(&window);
        pages->setGeometry(window.rect());
        router.setRoutes({
            {QStringLiteral("/"),
             {},
             [](const RoutePage &) {
                 auto *home = new QLabel(QStringLiteral("Chats"));
                 home->setAlignment(Qt::AlignCenter);
                 return home;
             }},
            {QStringLiteral("/meeting"),
             {},
             [&engine](const RoutePage &p) -> QWidget * {
                 const auto *options = std::any_cast<CallOptions>(&p.extra);
                 return new MeetingCall(options ? *options : CallOptions(),
                                        QStringLiteral("Design"), *engine.kit,
                                        ZelRouter::instance(), engine.clock);
             }},
        });
        router.setHost(pages);
        router.go(QStringLiteral("/"));
        auto *mini = new MeetingMiniWidget(kit, engine.clock, &window);
        mini->raise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!mini->isVisible());

        // The meeting screen starts the call.
        CallOptions options;
        options.actorId = kActor;
        options.workspaceId = QStringLiteral("ws-acme");
        options.title = QStringLiteral("Design");
        router.push(QStringLiteral("/meeting"), options);
        QTRY_VERIFY_WITH_TIMEOUT(shownMeeting() && shownMeeting()->connectedLayout(), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(kit.IsActiveCall(), kFlowMs);
        QVERIFY(kit.IsFullScreen());
        QVERIFY(!mini->isVisible());
        const QString callId = kit.options().callId;
        QVERIFY(!callId.isEmpty());
        // Somebody else speaks with the camera on: the mini window shows her.
        using J = zeldev::Json;
        const auto added = m_alice->control(
            QStringLiteral("/_test/room/participant"),
            J{{"room", kActor.toStdString()},
              {"identity", "12#desktop"},
              {"name", "Chiara Rossi"},
              {"kind", "standard"},
              {"userId", 12},
              {"attributes", {{"userId", "12"}}},
              {"tracks", J::array({J{{"source", "camera"}}, J{{"source", "microphone"}}})},
              {"speaking", true}});
        QCOMPARE(added.status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(kit.room()->remoteParticipants().size(), 1, kFlowMs);

        // Back: the page again, the call running, the mini window over it.
        QPointer<MeetingCall> screen = shownMeeting();
        QTest::mouseClick(screen->header()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(router.screenPath(), QStringLiteral("/"));
        QTRY_VERIFY(mini->isVisible());
        QVERIFY(kit.IsActiveCall());
        FloatingDraggableWidget *card = mini->card();
        QVERIFY(card);
        QCOMPARE(card->geometry(), QRect(1000 - 200 - 12, 700 - 160 - 80, 200, 160));
        QTRY_VERIFY_WITH_TIMEOUT(!mini->box()->activeSpeaker()->shownKey().isEmpty(), kFlowMs);
        QVERIFY2(mini->box()->activeSpeaker()->shownKey().contains(QStringLiteral("12#desktop")),
                 qPrintable(mini->box()->activeSpeaker()->shownKey()));
        MeetingMiniCard *content = mini->box()->card();
        QVERIFY(!content->microphoneOn());
        QCOMPARE(content->microphoneButton()->accessibleName(), QStringLiteral("Unmute"));

        // The picture: the card on the dark stage background over the light page.
        QTest::qWait(300);
        const QImage shot = window.grab().toImage();
        QVERIFY(shot.save(shotPath(QStringLiteral("meeting_mini_window.png"))));
        const QColor inCard = shot.pixelColor(card->x() + 20, card->y() + 150);
        const QColor beside = shot.pixelColor(100, 100);
        QVERIFY2(inCard.lightness() < 80, qPrintable(inCard.name()));
        QVERIFY(beside != inCard);

        // A click on the card: the meeting screen of the same call returns.
        const QPoint centre = card->geometry().center();
        const int generation = kit.callGeneration();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(shownMeeting(), kFlowMs);
        QCOMPARE(router.screenPath(), QStringLiteral("/meeting"));
        QCOMPARE(router.currentQuery().value(QStringLiteral("title")), QStringLiteral("Design"));
        QTRY_VERIFY(kit.IsFullScreen());
        QVERIFY(!mini->isVisible());
        QVERIFY(!mini->card());
        QCOMPARE(kit.options().callId, callId);
        QTRY_VERIFY_WITH_TIMEOUT(shownMeeting()->connectedLayout(), kFlowMs);
        // The screen's two entry steps: it re-attaches, no new call starts.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(kit.callGeneration(), generation);
        QVERIFY(kit.IsActiveCall());

        // Ending the call closes the screen; the mini window stays hidden.
        Outcome end;
        auto t = track(kit.endCall(), &end);
        QTRY_VERIFY_WITH_TIMEOUT(end.done, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shownMeeting(), kFlowMs);
        QVERIFY(!mini->isVisible());
        QCOMPARE(kit.callGeneration(), generation);
        router.resetForTest();
        engine.clock.advance(60'000);
    }
};

QTEST_MAIN(TstE2eMeetingMini)
#include "tst_e2e_meeting_mini.moc"
