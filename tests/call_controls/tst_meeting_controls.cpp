// The bar and the mute keys where the client shows them: the meeting screen
// of "/meeting" over a scripted engine. Its stage carries the bar (whose
// devices its more menu opens), its content lies in the mute
// keys, which rest while another page or the transcript sheet covers the
// call and end a push-to-talk when the page comes.
#include "call_kit_rig.h"
#include "fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "screens/meeting/controls/call_bar_buttons.h"
#include "screens/meeting/keys/call_mic_keys.h"
#include "screens/meeting/meeting_call.h"
#include "screens/meeting/video/buttons_bar.h"
#include "screens/meeting/video/call_widget.h"
#include "theme/zel_media_query.h"

#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

using namespace zel;
using namespace zeltest;

class TestMeetingControls : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    std::unique_ptr<CallKitRig> m_rig;
    std::unique_ptr<QStackedWidget> m_host;

    LocalParticipant *local() { return m_rig->room()->localParticipant(); }
    bool micOn() { return local() && local()->isMicrophoneEnabled(); }

    MeetingCall *shownMeeting()
    {
        QWidget *page = ZelRouter::instance().currentPage();
        if (!page)
            return nullptr;
        if (auto *own = qobject_cast<MeetingCall *>(page))
            return own;
        return page->findChild<MeetingCall *>();
    }

    // "/" and "/other" pages, and "/meeting" over the rig's engine, in an
    // active window; the call runs and the screen is entered.
    MeetingCall *enter()
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        m_host = std::make_unique<QStackedWidget>();
        m_host->resize(1000, 700);
        CallKitRig *rig = m_rig.get();
        router.setRoutes({
            {QStringLiteral("/"), {}, [](const RoutePage &) { return new QLabel("home"); }},
            {QStringLiteral("/other"), {}, [](const RoutePage &) { return new QLabel("other"); }},
            {QStringLiteral("/meeting"),
             {},
             [rig](const RoutePage &p) -> QWidget * {
                 const auto *options = std::any_cast<CallOptions>(&p.extra);
                 return new MeetingCall(options ? *options : CallOptions(),
                                        QStringLiteral("Planning"), *rig->kit,
                                        ZelRouter::instance(), rig->clock);
             }},
        });
        router.setHost(m_host.get());
        router.go(QStringLiteral("/"));
        m_host->show();
        if (!QTest::qWaitForWindowActive(m_host.get()))
            return nullptr;
        if (!m_rig->startMeeting())
            return nullptr;
        router.push(QStringLiteral("/meeting"), CallKitRig::chatMeeting());
        MeetingCall *screen = shownMeeting();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        m_host->setFocus();
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void init()
    {
        m_analytics.clear();
        m_rig = std::make_unique<CallKitRig>();
    }

    void cleanup()
    {
        ZelRouter::instance().resetForTest();
        m_host.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_rig.reset();
    }

    // The connected meeting screen shows the bar over its stage; the screen's
    // devices are the bar's; the bar's microphone and the mute shortcut act
    // on the call.
    void theScreenShowsTheBar()
    {
        MeetingCall *screen = enter();
        QVERIFY(screen && screen->connectedLayout());
        ButtonsBar *bar = screen->stage()->buttonsBar();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->participant(), local());
        QCOMPARE(screen->devices(), bar->devices());
        QVERIFY(bar->microphone()->isVisible());
        const bool before = micOn();
        QTest::mouseClick(bar->microphone(), Qt::LeftButton);
        QTRY_COMPARE(micOn(), !before);

        auto *keys = screen->findChild<CallMicKeys *>();
        QVERIFY(keys && keys->isAncestorOf(screen->stage()));
        QVERIFY(keys->routeIsCurrent());
        QTest::keyClick(m_host->windowHandle(), Qt::Key_D, Qt::ControlModifier);
        QTRY_COMPARE(micOn(), before);
        QTRY_COMPARE(bar->microphone()->isOn(), before);
    }

    // Another page over the call: a push-to-talk in progress ends as it
    // comes, and the keys rest until the call's page is back.
    void aPageOverTheCall()
    {
        MeetingCall *screen = enter();
        QVERIFY(screen && screen->connectedLayout());
        QCoro::waitFor(m_rig->kit->setMicrophoneEnabledFixIOS(false));
        QTRY_VERIFY(!micOn());
        QPointer<CallMicKeys> keys = screen->findChild<CallMicKeys *>();
        QTest::keyPress(m_host->windowHandle(), Qt::Key_Space);
        QTRY_VERIFY(micOn());
        QVERIFY(keys->pill());
        ZelRouter::instance().push(QStringLiteral("/other"));
        QTRY_VERIFY(!micOn());
        QVERIFY(keys && !keys->routeIsCurrent());
        QVERIFY(!keys->pill());
        QTest::keyRelease(m_host->windowHandle(), Qt::Key_Space);
        QTest::keyClick(m_host->windowHandle(), Qt::Key_D, Qt::ControlModifier);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!micOn());
        ZelRouter::instance().pop();
        QTRY_VERIFY(keys && keys->routeIsCurrent());
        m_host->setFocus();
        QTest::keyClick(m_host->windowHandle(), Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY(micOn());
    }

    // The transcript sheet of a narrow window is a page over the call too.
    void theTranscriptSheetCoversTheCall()
    {
        MeetingCall *screen = enter();
        QVERIFY(screen && screen->connectedLayout());
        m_host->resize(800, 700);
        QTRY_VERIFY(!screen->wide());
        auto *keys = screen->findChild<CallMicKeys *>();
        QVERIFY(keys->routeIsCurrent());
        screen->openTranscript(QStringLiteral("sheet"));
        QVERIFY(screen->sheet());
        QTRY_VERIFY(screen->sheet()->isVisible());
        QVERIFY(!keys->routeIsCurrent());
        delete screen->sheet();
        QTRY_VERIFY(keys->routeIsCurrent());
    }
};

QTEST_MAIN(TestMeetingControls)
#include "tst_meeting_controls.moc"
