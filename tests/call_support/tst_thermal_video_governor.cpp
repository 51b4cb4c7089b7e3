#include "core/analytics/call/thermal_call_policy.h"
#include "core/analytics/call/thermal_video_governor.h"

#include "fake_room.h"

#include <QTest>

using namespace zel;

class TestThermalVideoGovernor : public QObject
{
    Q_OBJECT

    struct Reports
    {
        QStringList list;
        ThermalVideoGovernor::ReportFn fn()
        {
            return [this](ThermalCallLevel level, int videos) {
                list << thermalCallLevelName(level) + u' ' + QString::number(videos);
            };
        }
    };

    static void populate(FakeRoom &room)
    {
        room.addRemote(QStringLiteral("12#desktop"));
        room.addRemote(QStringLiteral("13#web"));
        room.publishRemote(QStringLiteral("12#desktop"), QStringLiteral("TR_cam"),
                           TrackSource::Camera);
        room.publishRemote(QStringLiteral("12#desktop"), QStringLiteral("TR_mic"),
                           TrackSource::Microphone);
        room.publishRemote(QStringLiteral("13#web"), QStringLiteral("TR_screen"),
                           TrackSource::ScreenShare);
    }

private Q_SLOTS:
    void levelStartsNormal()
    {
        QCOMPARE(ThermalCallPolicy::level().value(), ThermalCallLevel::normal);
        QCOMPARE(thermalCallLevelName(ThermalCallLevel::normal), QStringLiteral("normal"));
        QCOMPARE(thermalCallLevelName(ThermalCallLevel::minimal), QStringLiteral("minimal"));
    }

    void applyRestoresNothingAndTouchesNoPublication()
    {
        FakeRoom room;
        populate(room);
        const QStringList before = room.calls();
        Reports reports;
        int asked = 0;
        auto governor = ThermalVideoGovernor::forRoom(
            [&]() -> Room * {
                ++asked;
                return &room;
            },
            reports.fn());
        governor->start();
        QCOMPARE(governor->apply(), 0);
        QCOMPARE(governor->apply(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(room.calls(), before);
        QVERIFY(!governor->isMitigated());
        QCOMPARE(asked, 0); // nothing held back: the room is not even looked at
        QVERIFY(reports.list.isEmpty());
        // Without a room it answers the same.
        auto roomless = ThermalVideoGovernor::forRoom([] { return nullptr; }, reports.fn());
        QCOMPARE(roomless->apply(), 0);
    }

    void startTwiceSubscribesOnce()
    {
        ThermalLevelHolder level;
        Reports reports;
        int targetsAsked = 0;
        ThermalVideoGovernor governor(
            [&] {
                ++targetsAsked;
                return ThermalVideoTargets{};
            },
            level, reports.fn());
        QVERIFY(!governor.isStarted());
        governor.start();
        governor.start();
        QVERIFY(governor.isStarted());
        level.setValue(ThermalCallLevel::minimal);
        QCOMPARE(reports.list, QStringList{"normal 0"});
        level.setValue(ThermalCallLevel::minimal); // no change, no step
        level.setValue(ThermalCallLevel::normal);
        QCOMPARE(reports.list, (QStringList{"normal 0", "normal 0"}));
        QCOMPARE(targetsAsked, 0);
    }

    void notStartedFollowsNothing()
    {
        ThermalLevelHolder level;
        Reports reports;
        ThermalVideoGovernor governor([] { return ThermalVideoTargets{}; }, level, reports.fn());
        level.setValue(ThermalCallLevel::minimal);
        QVERIFY(reports.list.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestThermalVideoGovernor)
#include "tst_thermal_video_governor.moc"
