// The audio-only mode: the process-wide flag, the on-the-go view and its
// stage over a scripted engine, and the heat notice.
#include "call_kit_rig.h"
#include "fake_analytics_client.h"

#include "core/analytics/call/thermal_call_policy.h"
#include "core/analytics/zel_analytics.h"
#include "screens/meeting/on_the_go/call_on_the_go.h"
#include "screens/meeting/on_the_go/on_the_go_stage.h"
#include "screens/meeting/on_the_go/on_the_go_view.h"
#include "screens/meeting/thermal_call_notice.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zeltest;

// The fake analytics client writes its report lines into m_analytics, which the tests read back as
// text. Calls are not shared: a test that needs one builds its own CallKitRig. CallOnTheGo and
// ZelAnalytics are process-wide, so a change made to them stays for the tests that follow.
class TestOnTheGo : public QObject
{
    Q_OBJECT
    QStringList m_analytics;

private Q_SLOTS:
    void initTestCase()
    {
        // The client gets a pointer to the member, so the list must stay in place while reports
        // can still arrive.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        // Blocks until the coroutine has finished, so no test starts with analytics half set up.
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    // Runs before each test function and each data row, and also drops the lines written during
    // initTestCase.
    void init() { m_analytics.clear(); }

    // The mode starts off; leaving or resetting it while off reports and
    // announces nothing.
    void exitAndResetWhileOffReportNothing()
    {
        CallOnTheGo &mode = CallOnTheGo::instance();
        QVERIFY(!mode.active());
        // Attached before the two calls, so a signal emitted inside them is counted.
        QSignalSpy changed(&mode, &CallOnTheGo::changed);
        mode.exit();
        mode.reset();
        QVERIFY(!mode.active());
        QCOMPARE(changed.count(), 0);
        // Gives queued work a turn, so a report that was posted rather than made at once is caught
        // too.
        QCoreApplication::processEvents();
        QVERIFY2(m_analytics.filter(QStringLiteral("capture")).isEmpty(),
                 qPrintable(m_analytics.join('\n')));
    }

    // The rows pin one rule: the smaller of the width and the height less 64, held between 120 and
    // 320. For 800 x 150 that is 150 - 64 = 86, raised to 120; for 1200 x 900 it is 836, cut to
    // 320.
    void circleDiameterClamps_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("diameter");
        QTest::newRow("narrow") << 100 << 800 << 120;
        QTest::newRow("low") << 800 << 150 << 120;
        QTest::newRow("width wins") << 250 << 800 << 250;
        QTest::newRow("height less 64 wins") << 800 << 300 << 236;
        QTest::newRow("large") << 1200 << 900 << 320;
        // The two edge rows land on the limits without clamping: 384 - 64 = 320 and 184 - 64 =
        // 120.
        QTest::newRow("exactly the top") << 320 << 384 << 320;
        QTest::newRow("exactly the bottom") << 120 << 184 << 120;
    }

    void circleDiameterClamps()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, diameter);
        QCOMPARE(OnTheGoView::circleDiameter(width, height), diameter);
    }

    // The view lays the circle out by that rule, and its hint and colours
    // follow the microphone.
    void theViewFollowsTheMicrophone()
    {
        // The callbacks count into these by reference, so they are declared before the view and
        // outlive it.
        int toggles = 0;
        int exits = 0;
        OnTheGoView view(
            true, [&toggles] { ++toggles; }, [&exits] { ++exits; }, {}, nullptr);
        view.resize(420, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *circle = view.microphoneCircle();
        QCOMPARE(circle->objectName(), QStringLiteral("on_the_go_mic"));
        // The rule applies to the circle's parent area, not to the whole view.
        const QWidget *area = circle->parentWidget();
        QCOMPARE(circle->width(), OnTheGoView::circleDiameter(area->width(), area->height()));
        QCOMPARE(circle->width(), circle->height());
        QCOMPARE(view.hint()->text(), QStringLiteral("Tap to mute"));
        QCOMPARE(circle->accessibleName(), QStringLiteral("Tap to mute"));
        // The hint lies 20 below the circle, both centred.
        QCOMPARE(view.hint()->y(), circle->geometry().bottom() + 1 + 20);
        // QRect::center() rounds down: a 320 circle at x 50 in a 420 area has its centre at 209,
        // against 210, hence the tolerance of 1.
        QVERIFY(qAbs(circle->geometry().center().x() - area->width() / 2) <= 1);
        const QImage on = circle->grab().toImage();
        // Sampled just inside the top edge, where the fill shows. The column comes from the
        // image's own width, as a grab can have more pixels than the widget has units.
        QCOMPARE(on.pixelColor(on.width() / 2, 4).rgb(), QColor(0xFF5FB36A).rgb());

        view.setMicrophoneOn(false);
        QCOMPARE(view.hint()->text(), QStringLiteral("Tap to speak"));
        QCOMPARE(circle->accessibleName(), QStringLiteral("Tap to speak"));
        const QImage off = circle->grab().toImage();
        QCOMPARE(off.pixelColor(off.width() / 2, 4).rgb(), QColor(0xFFB8323D).rgb());

        QTest::mouseClick(circle, Qt::LeftButton);
        QCOMPARE(toggles, 1);
        QTest::mouseClick(view.exitButton(), Qt::LeftButton);
        QCOMPARE(exits, 1);
        QVERIFY(view.exitButton()->width() >= 44 && view.exitButton()->height() >= 44);

        // A small window keeps the circle at 120.
        view.resize(200, 260);
        // Lets a posted layout run before the width is read.
        QCoreApplication::processEvents();
        QCOMPARE(circle->width(), 120);
    }

    void speakingNamesShowOnOneLine()
    {
        OnTheGoView view(false, {}, {}, {}, nullptr);
        view.resize(420, 700);
        QVERIFY(view.speakingText().isEmpty());
        view.setSpeakingNames({QStringLiteral("Ana"), QStringLiteral("Bruno")});
        QCOMPARE(view.speakingText(), QStringLiteral("Ana, Bruno speaking"));
        QCOMPARE(view.speakingLabel()->height(), 48);
        QCOMPARE(view.speakingLabel()->text(), QStringLiteral("Ana, Bruno speaking"));
        QStringList many;
        for (int i = 0; i < 30; ++i)
            many << QStringLiteral("Participant %1").arg(i);
        view.setSpeakingNames(many);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.speakingLabel()->text().endsWith(QChar(0x2026)));
        QVERIFY(view.speakingLabel()->text().size() < view.speakingText().size());
    }

    // The stage reads the engine: the local microphone, who speaks, and a
    // toggle that reports and asks for the opposite state.
    void theStageReadsTheCall()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        FakeRoom *room = rig.room();
        room->addRemote(QStringLiteral("r1"))->applyName(QStringLiteral("Chiara"));
        // Left without a name, so the stage has to list it by its identity, "r2".
        room->addRemote(QStringLiteral("r2"));
        // The stage must be built with the microphone off, or the click below would ask for the
        // opposite state.
        QTRY_VERIFY(!rig.kit->room()->localParticipant()->isMicrophoneEnabled());
        {
            // The stage refers to the rig's kit, so the inner scope destroys it before the call
            // ends and the rig goes.
            OnTheGoStage stage(*rig.kit);
            stage.resize(420, 700);
            QVERIFY(!stage.view()->microphoneOn());
            QVERIFY(stage.view()->speakingNames().isEmpty());
            room->setSpeakers({QStringLiteral("r1"), QStringLiteral("r2")});
            QTRY_COMPARE(stage.view()->speakingNames(),
                         (QStringList{QStringLiteral("Chiara"), QStringLiteral("r2")}));

            QTest::mouseClick(stage.view()->microphoneCircle(), Qt::LeftButton);
            // The click goes through the engine: first the participant's state changes, then the
            // view follows it.
            QTRY_VERIFY(rig.kit->room()->localParticipant()->isMicrophoneEnabled());
            QTRY_VERIFY(stage.view()->microphoneOn());
            QVERIFY(m_analytics.contains(QStringLiteral(
                "capture ui_control screen=meeting,control=on_the_go_mic,state=on")));
            QCOMPARE(stage.view()->hint()->text(), QStringLiteral("Tap to mute"));
            QVERIFY(stage.view()->leaveControl());
            QCOMPARE(stage.view()->leaveControl()->accessibleName(), QStringLiteral("Leave call"));
        }
        Outcome end;
        auto t = track(rig.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
        // Moves the manual clock on while the rig still exists, so that work scheduled within that
        // minute comes due before teardown.
        rig.clock.advance(60'000);
    }

    void theLeaveControlEndsTheCall()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        {
            OnTheGoStage stage(*rig.kit);
            QTest::mouseClick(stage.view()->leaveControl(), Qt::LeftButton);
            // The test never calls endCall() itself, so the end can come only from the click.
            QTRY_VERIFY(rig.kit->ended());
            QVERIFY(!rig.kit->IsActiveCall());
            QVERIFY(m_analytics.contains(
                QStringLiteral("capture ui_control screen=meeting,control=leave")));
        }
        rig.clock.advance(60'000);
    }

    // The heat notice shows only at the minimal level.
    void theHeatNoticeFollowsTheLevel()
    {
        // A local holder lets the test change the level without touching the process-wide one.
        ThermalLevelHolder level;
        QWidget page;
        auto *notice = new ThermalCallNotice(level, &page);
        // A child of a hidden parent is never visible, so the page is shown first for isVisible()
        // to tell the notice's own state.
        page.show();
        QVERIFY(!notice->isVisible());
        QCOMPARE(notice->text()->text(),
                 QStringLiteral("Your device is hot: video is paused to cool it down"));
        level.setValue(ThermalCallLevel::minimal);
        QVERIFY(notice->isVisible());
        level.setValue(ThermalCallLevel::normal);
        QVERIFY(!notice->isVisible());
        // The process-wide level stays normal on the desktop.
        ThermalCallNotice desktop(&page);
        // Declared after the page, this notice is destroyed first and leaves its parent, so the
        // page does not delete it again.
        QVERIFY(!desktop.isVisible());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestOnTheGo)
#include "tst_on_the_go.moc"
