// The call's mini window over a scripted engine on a manual clock: when it
// shows, what its buttons show and do, the expand action, the card's snap
// on release, its corner in a resized window, and clicks beside the card
// reaching the page below.
#include "call_kit_rig.h"
#include "fake_analytics_client.h"
#include "screenshot_path.h"

#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "screens/meeting/meeting_mini_widget.h"
#include "screens/meeting/mini/meeting_mini_box.h"
#include "screens/meeting/mini/meeting_mini_card.h"
#include "screens/meeting/stage/call_control_button.h"
#include "widgets/zel_icon_assets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {

// A page that counts the presses it gets.
class CountingPage : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

// The card's pointer layer: what the mouse hits at the card's centre.
QWidget *layerOf(FloatingDraggableWidget *card)
{
    return card->childAt(card->width() / 2, card->height() / 2);
}

void send(QWidget *target, QEvent::Type type, QPointF global, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, {});
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TestMeetingMini : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    std::unique_ptr<CallKitRig> m_rig;
    std::unique_ptr<QWidget> m_window;
    CountingPage *m_page = nullptr;
    MeetingMiniWidget *m_mini = nullptr;

    CallKit &kit() { return *m_rig->kit; }

    // The page and the mini window stacked in an 800 x 600 window.
    void mount()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_page = new CountingPage;
        m_page->setParent(m_window.get());
        m_page->setGeometry(m_window->rect());
        m_mini = new MeetingMiniWidget(kit(), m_rig->clock, m_window.get());
        m_mini->raise();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void settle()
    {
        // A dropped card goes on the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    bool setMicrophone(bool on)
    {
        Outcome done;
        auto t = track(kit().setMicrophoneEnabledFixIOS(on), &done);
        return QTest::qWaitFor([&] { return done.done; }, 5000) && !done.error;
    }

    bool setCamera(bool on)
    {
        Outcome done;
        auto t = track(kit().setCameraEnabled(on), &done);
        return QTest::qWaitFor([&] { return done.done; }, 5000) && !done.error;
    }

    int controls(const QString &control) const
    {
        return int(
            m_analytics
                .filter(QStringLiteral("capture ui_control screen=meeting,control=") + control)
                .size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void init()
    {
        m_analytics.clear();
        m_rig = std::make_unique<CallKitRig>();
        mount();
    }

    void cleanup()
    {
        m_window.reset();
        settle();
        if (kit().IsActiveCall()) {
            Outcome end;
            auto t = track(kit().endCall(), &end);
            QTest::qWaitFor([&] { return end.done; }, 5000);
        }
        m_rig->clock.advance(60'000);
        m_rig.reset();
        ZelRouter::instance().resetForTest();
    }

    // Shown exactly while a call is connected and the meeting screen is closed.
    void showsOnlyWhileConnectedAndTheScreenIsClosed()
    {
        QVERIFY(!m_mini->isVisible());
        QVERIFY(!m_mini->card());
        QVERIFY(m_rig->startMeeting());
        QVERIFY(m_mini->isVisible());
        QVERIFY(m_mini->card());
        QVERIFY(m_mini->card()->isVisible());
        QCOMPARE(m_mini->card()->parentWidget(), m_window.get());
        // First placed 12 from the right and 80 above the bottom.
        QCOMPARE(m_mini->card()->x(), 800.0 - 200 - 12);
        QCOMPARE(m_mini->card()->y(), 600.0 - 160 - 80);
        QCOMPARE(m_mini->card()->size(), QSize(200, 160));

        kit().setIsFullScreen(true);
        QVERIFY(!m_mini->isVisible());
        QVERIFY(!m_mini->card());
        settle();
        QVERIFY(!m_window->findChild<FloatingDraggableWidget *>());

        kit().setIsFullScreen(false);
        QVERIFY(m_mini->isVisible());
        QVERIFY(m_mini->card());
    }

    void hiddenWhileReconnectingAndAfterTheEnd()
    {
        QVERIFY(m_rig->startMeeting());
        QVERIFY(m_mini->isVisible());
        m_rig->room()->dropConnection();
        QTRY_VERIFY(!kit().IsActiveCall());
        QVERIFY(!m_mini->isVisible());
        QVERIFY(!m_mini->card());
        m_rig->room()->restoreConnection();
        QTRY_VERIFY(m_mini->isVisible());
        QVERIFY(m_mini->card());

        Outcome end;
        auto t = track(kit().endCall(), &end);
        QTRY_VERIFY(end.done);
        QVERIFY(!m_mini->isVisible());
        QVERIFY(!m_mini->card());
    }

    // The buttons show the local participant's microphone and camera.
    void buttonsFollowTheLocalParticipant()
    {
        QVERIFY(m_rig->startMeeting());
        QTRY_VERIFY(!kit().room()->localParticipant()->isMicrophoneEnabled());
        MeetingMiniCard *card = m_mini->box()->card();
        CallControlButton *mic = card->microphoneButton();
        CallControlButton *camera = card->cameraButton();
        QCOMPARE(mic->icon(), zelIconPath("media__microphone_off.svg"));
        QCOMPARE(mic->accessibleName(), QStringLiteral("Unmute"));
        QCOMPARE(mic->tone(), CallButtonTone::off);
        QCOMPARE(mic->currentMetrics(), (CallControlButton::Metrics{44, 20}));
        QCOMPARE(camera->icon(), zelIconPath("custom_icons__camera_off.svg"));
        QCOMPARE(camera->accessibleName(), QStringLiteral("Turn camera on"));
        QCOMPARE(camera->tone(), CallButtonTone::off);

        QVERIFY(setMicrophone(true));
        QTRY_COMPARE(mic->icon(), zelIconPath("media__microphone.svg"));
        QCOMPARE(mic->accessibleName(), QStringLiteral("Mute"));
        QCOMPARE(mic->tone(), CallButtonTone::neutral);
        QCOMPARE(mic->toggled(), std::optional<bool>(true));

        QVERIFY(setCamera(true));
        QTRY_COMPARE(camera->icon(), zelIconPath("media__camera_video.svg"));
        QCOMPARE(camera->accessibleName(), QStringLiteral("Turn camera off"));
        QCOMPARE(camera->tone(), CallButtonTone::neutral);
        // The card's active speaker is the user's own camera now.
        QVERIFY(m_mini->box()->activeSpeaker());
    }

    // A click on a button of the card runs the button, not the expand.
    void theCardsButtonsWork()
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        QVERIFY(m_rig->startMeeting());
        QTRY_VERIFY(!kit().room()->localParticipant()->isMicrophoneEnabled());
        FloatingDraggableWidget *card = m_mini->card();
        QWidget *mic = m_mini->box()->card()->microphoneButton();
        const QPoint at = mic->mapTo(m_window.get(), mic->rect().center());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(kit().room()->localParticipant()->isMicrophoneEnabled());
        QCOMPARE(controls(QStringLiteral("mini_expand")), 0);
        QVERIFY(router.stack().isEmpty());
        QCOMPARE(m_page->presses, 0);

        QWidget *camera = m_mini->box()->card()->cameraButton();
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                          camera->mapTo(m_window.get(), camera->rect().center()));
        QTRY_VERIFY(kit().room()->localParticipant()->isCameraEnabled());
        QCOMPARE(controls(QStringLiteral("camera,state=on")), 1);
        QCOMPARE(m_mini->card(), card);
    }

    // A tap reports "mini_expand" and pushes the meeting screen with the
    // running call's options.
    void aTapExpandsTheCall()
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        QStackedWidget host;
        std::optional<CallOptions> received;
        router.setRoutes({
            {QStringLiteral("/"), {}, [](const RoutePage &) { return new QLabel("home"); }},
            {QStringLiteral("/meeting"),
             {},
             [&received](const RoutePage &p) -> QWidget * {
                 if (const auto *options = std::any_cast<CallOptions>(&p.extra))
                     received = *options;
                 return new QLabel("meeting");
             }},
        });
        router.setHost(&host);
        router.go(QStringLiteral("/"));
        QVERIFY(m_rig->startMeeting());
        FloatingDraggableWidget *card = m_mini->card();
        QVERIFY(card);
        const QPoint centre = card->geometry().center();
        // A press shorter than 200 ms is a tap.
        QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, {}, centre);
        m_rig->clock.advance(120);
        QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, {}, centre);
        QCOMPARE(controls(QStringLiteral("mini_expand")), 1);
        QCOMPARE(router.screenPath(), QStringLiteral("/meeting"));
        QCOMPARE(router.currentQuery().value(QStringLiteral("title")), QStringLiteral("Planning"));
        QVERIFY(received);
        QCOMPARE(received->actorId, QStringLiteral("actor-1"));
        QCOMPARE(received->title, QStringLiteral("Planning"));
        QCOMPARE(received->callId, kit().options().callId);
        QCOMPARE(m_page->presses, 0);

        // A press of 200 ms is no tap.
        QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, {}, centre);
        m_rig->clock.advance(200);
        QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, {}, centre);
        QCOMPARE(controls(QStringLiteral("mini_expand")), 1);
        QCOMPARE(router.stack().size(), 2);
        router.resetForTest();
    }

    // The content is one button for assistive technology, "Return to call".
    void theContentIsAReturnButton()
    {
        QVERIFY(m_rig->startMeeting());
        QWidget *button = m_mini->card()->findChild<QWidget *>(QStringLiteral("miniReturnToCall"));
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QStringLiteral("Return to call"));
        QVERIFY(button->isAncestorOf(m_mini->box()));
    }

    // Released after a drag, the card springs into the nearest corner.
    void snapsToACornerOnRelease()
    {
        QVERIFY(m_rig->startMeeting());
        FloatingDraggableWidget *card = m_mini->card();
        QWidget *layer = layerOf(card);
        QVERIFY(layer);
        const QPointF start = card->mapToGlobal(QPointF(100, 80));
        send(layer, QEvent::MouseButtonPress, start, Qt::LeftButton);
        QPointF at = start;
        // Slowly up and to the left, towards the top-left quarter.
        for (int i = 1; i <= 20; ++i) {
            m_rig->clock.advance(50);
            at = start + QPointF(-20.0 * i, -14.0 * i);
            send(layer, QEvent::MouseMove, at, Qt::LeftButton);
        }
        QVERIFY(card->isDragging());
        m_rig->clock.advance(200);
        send(layer, QEvent::MouseMove, at, Qt::LeftButton);
        send(layer, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QVERIFY(!card->isDragging());
        QVERIFY(card->springTarget());
        QCOMPARE(*card->springTarget(), QPointF(12, 12));
        for (int i = 0; i < 200 && card->isAnimating(); ++i) {
            m_rig->clock.advance(16);
            card->tick();
        }
        QVERIFY(!card->isAnimating());
        QCOMPARE(card->x(), 12.0);
        QCOMPARE(card->y(), 12.0);
        QCOMPARE(card->pos(), QPoint(12, 12));
        // A drag is no tap.
        QCOMPARE(controls(QStringLiteral("mini_expand")), 0);
    }

    // The card stays in its corner of a window that grows (maximised, or
    // moved to a larger screen) or shrinks, also after a drag to another one.
    void theCardKeepsItsCornerWhenTheWindowIsResized()
    {
        QVERIFY(m_rig->startMeeting());
        FloatingDraggableWidget *card = m_mini->card();
        QCOMPARE(card->pos(), QPoint(588, 360));
        m_window->resize(1600, 1000);
        QTRY_COMPARE(m_mini->geometry(), QRect(0, 0, 1600, 1000));
        QCOMPARE(card->pos(), QPoint(1388, 760));
        QCOMPARE(card->size(), QSize(200, 160));
        QVERIFY(m_window->grab().save(shotPath(QStringLiteral("meeting_mini_grown.png"))));
        m_window->resize(800, 600);
        QTRY_COMPARE(card->pos(), QPoint(588, 360));

        // Dragged by the mouse into the bottom-left corner, it stays there.
        QWidget *layer = layerOf(card);
        QVERIFY(layer);
        const QPointF start = card->mapToGlobal(QPointF(100, 80));
        send(layer, QEvent::MouseButtonPress, start, Qt::LeftButton);
        QPointF at = start;
        for (int i = 1; i <= 20; ++i) {
            m_rig->clock.advance(50);
            at = start + QPointF(-25.0 * i, 2.0 * i);
            send(layer, QEvent::MouseMove, at, Qt::LeftButton);
        }
        m_rig->clock.advance(200);
        send(layer, QEvent::MouseMove, at, Qt::LeftButton);
        send(layer, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QCOMPARE(card->springTarget(), std::optional(QPointF(12, 428)));
        for (int i = 0; i < 200 && card->isAnimating(); ++i) {
            m_rig->clock.advance(16);
            card->tick();
        }
        QCOMPARE(card->pos(), QPoint(12, 428));
        m_window->resize(1600, 1000);
        QTRY_COMPARE(card->pos(), QPoint(12, 828));
        m_window->resize(1024, 700);
        QTRY_COMPARE(card->pos(), QPoint(12, 528));
        QCOMPARE(controls(QStringLiteral("mini_expand")), 0);
    }

    // Only the card takes pointer input: the page gets every click beside it.
    void aClickBesideTheCardReachesThePage()
    {
        QVERIFY(m_rig->startMeeting());
        FloatingDraggableWidget *card = m_mini->card();
        QVERIFY(m_mini->geometry().contains(QPoint(100, 100)));
        for (const QPoint beside : {QPoint(100, 100), QPoint(card->x() - 5, card->y() + 20),
                                    QPoint(card->geometry().center().x(), card->y() - 8)}) {
            const int before = m_page->presses;
            QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, beside);
            QCOMPARE(m_page->presses, before + 1);
        }
        QCOMPARE(controls(QStringLiteral("mini_expand")), 0);
        // Hidden, the mini window lets the whole page through.
        kit().setIsFullScreen(true);
        settle();
        const int before = m_page->presses;
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(700, 440));
        QCOMPARE(m_page->presses, before + 1);
    }
};

QTEST_MAIN(TestMeetingMini)
#include "tst_meeting_mini.moc"
