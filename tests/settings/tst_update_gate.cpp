// The update gate: the version value, the policy that never prompts, and the
// controller's lifecycle (started once, resumed, the call flag).
#include "core/callkit/engine/call_kit.h"
#include "engine/engine.h"
#include "screens/settings/app_version.h"
#include "screens/settings/update_gate.h"
#include "screens/settings/update_gate_controller.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace zel;

// Checks version parsing and ordering, the update decision, and how the gate controller starts,
// resumes and tracks calls. The table-driven slots compare plain values. The lifecycle slots build
// a Rig, which hands the controller its config source, platform, version reader, store, call check
// and engine, so a test can count requests and swap the call state. Controller work is
// asynchronous, so these tests wait on start() or poll the evaluation count before comparing.
// CallKit is one shared instance, so its test hook is cleared after each test.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(zel::UpdatePlatform)

namespace {
// Counts what the gate asks of the remote configuration.
class CountingSource : public RemoteConfigUpdateSource
{
public:
    // Mutable because config() is const but still has to count.
    mutable int configs = 0;
    int refreshes = 0;
    // Answers false without asking the base class, whereas refresh() counts and then passes the
    // call on.
    bool config() const override
    {
        ++configs;
        return false;
    }
    void refresh() override
    {
        ++refreshes;
        RemoteConfigUpdateSource::refresh();
    }
};

// The controller gets raw pointers to these members and lambdas that capture this, so a Rig must
// outlive its controller and must not be moved. The tests declare the rig first, which makes the
// controller go first on destruction.
struct Rig
{
    CountingSource source;
    SharedPrefsUpdatePromptStore store;
    engine::Engine engine{engine::EngineProject{}};
    int versionReads = 0;
    // make() wraps this in a lambda that looks it up on each call, so a test may replace it before
    // or after the controller is built.
    std::function<bool()> call = [] { return false; };

    std::unique_ptr<UpdateGateController> make()
    {
        return std::make_unique<UpdateGateController>(UpdateGateController::Deps{
            &source, UpdatePlatform::windows,
            [this]() -> QCoro::Task<QString> {
                // Counts reads, so a test can prove that a resume reuses the version text instead
                // of fetching it again.
                ++versionReads;
                co_return QStringLiteral("1.0.67");
            },
            &store, &CallKit::instance(), [this] { return call(); }, [this] { return &engine; }});
    }
};
} // namespace

class TestUpdateGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and data row, also after a failed one, so a predicate that
    // returns true or throws does not leak into the next test.
    void cleanup() { CallKit::instance().setActiveCallForTest({}); }

    void tryParse_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("parsed"); // empty: none
        QTest::addColumn<QString>("label");
        QTest::newRow("leading v") << std::optional<QString>("v1.2") << "1.2"
                                   << "";
        QTest::newRow("trimmed, label, metadata dropped")
            << std::optional<QString>(" 1.0.49-rc1+5 ") << "1.0.49-rc1"
            << "rc1";
        QTest::newRow("build number of the version block")
            << std::optional<QString>("1.0.67+77") << "1.0.67"
            << "";
        QTest::newRow("four parts") << std::optional<QString>("1.2.3.4") << "1.2.3.4"
                                    << "";
        // Four parts pass in the row above and five fail here, which pins the upper limit on
        // parts. The next two rows do the same for length: six digits pass, seven fail.
        QTest::newRow("five parts") << std::optional<QString>("1.2.3.4.5") << ""
                                    << "";
        QTest::newRow("seven-digit part") << std::optional<QString>("1.1234567") << ""
                                          << "";
        QTest::newRow("six-digit part") << std::optional<QString>("1.123456") << "1.123456"
                                        << "";
        QTest::newRow("empty") << std::optional<QString>("") << ""
                               << "";
        QTest::newRow("none") << std::optional<QString>() << ""
                              << "";
        // Only the lowercase prefix is stripped: "v1.2" parses as 1.2, but this text gives no
        // version.
        QTest::newRow("capital V") << std::optional<QString>("V1.2") << ""
                                   << "";
        QTest::newRow("letters") << std::optional<QString>("1.x") << ""
                                 << "";
    }
    void tryParse()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, parsed);
        QFETCH(QString, label);
        const std::optional<AppVersion> v = AppVersion::tryParse(text);
        // An empty expected text stands for "no version", so "1.x" with "" requires an empty
        // optional. The return below then keeps v from being dereferenced.
        QCOMPARE(v.has_value(), !parsed.isEmpty());
        if (!v)
            return;
        QCOMPARE(v->toString(), parsed);
        // An absent label and an empty one both become "" here, so the table does not tell them
        // apart.
        QCOMPARE(v->label().value_or(QString()), label);
    }

    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The expected result is exactly -1, 0 or 1, not just a sign, because it is compared as an
        // int.
        QTest::addColumn<int>("order");
        QTest::newRow("49 < 50") << "1.0.49"
                                 << "1.0.50" << -1;
        QTest::newRow("release > pre-release") << "1.0.49"
                                               << "1.0.49-rc1" << 1;
        QTest::newRow("release > any label") << "1.0.49"
                                             << "1.0.49-zzz" << 1;
        QTest::newRow("labels by code units") << "1.0.49-beta"
                                              << "1.0.49-alpha" << 1;
        QTest::newRow("missing part is 0") << "1.2"
                                           << "1.2.0" << 0;
        // The parts compare as numbers, so 10 beats 9, although as text "1.10" would sort before
        // "1.9".
        QTest::newRow("numeric, not text") << "1.10"
                                           << "1.9" << 1;
    }
    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // Dereferenced without a check, so every row must use versions that tryParse accepts.
        const AppVersion va = *AppVersion::tryParse(a);
        const AppVersion vb = *AppVersion::tryParse(b);
        QCOMPARE(va.compareTo(vb), order);
        QCOMPARE(vb.compareTo(va), -order);
        QCOMPARE(va < vb, order < 0);
        QCOMPARE(va == vb, order == 0);
        // Equal versions must hash alike even when written differently, as with "1.2" and "1.2.0".
        // Unequal ones may collide, so nothing is required of them.
        if (order == 0)
            QCOMPARE(va.hash(), vb.hash());
    }

    void decideUpdateIsNoneOnEveryPath_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<UpdatePlatform>("platform");
        // The keys must be read in exactly this order. An unparsable version or an unsupported
        // platform must end the decision before any key is read.
        QTest::addColumn<QStringList>("keysRead");
        QTest::newRow("windows") << "1.0.67" << UpdatePlatform::windows
                                 << QStringList{"min_supported_version_windows",
                                                "recommended_version_windows"};
        QTest::newRow("unparsable") << "abc" << UpdatePlatform::windows << QStringList{};
        QTest::newRow("unsupported") << "1.0.67" << UpdatePlatform::unsupported << QStringList{};
    }
    void decideUpdateIsNoneOnEveryPath()
    {
        QFETCH(QString, version);
        QFETCH(UpdatePlatform, platform);
        QFETCH(QStringList, keysRead);
        QStringList read;
        int malformed = 0;
        const UpdateDecision d = decideUpdate(
            version, [&](const QString &) { ++malformed; }, platform,
            [&](const QString &key) -> std::optional<QString> {
                read << key;
                return QStringLiteral("99.0.0"); // a value never changes the decision
            });
        QCOMPARE(d.mode, UpdateGateMode::none);
        // Stays empty even for "1.0.67", which parses: the none decision carries no version at
        // all.
        QCOMPARE(d.currentVersion, QString());
        QVERIFY(!d.targetVersion);
        QCOMPARE(read, keysRead);
        // The callback must stay silent even in the "abc" row, so a bad version text is not
        // reported through it.
        QCOMPARE(malformed, 0);
        QCOMPARE(d.toString(), QStringLiteral("UpdateDecision(none, current=, target=null)"));
    }

    // The first gate starts the controller; a second page does not start it again.
    void secondGateDoesNotStartAgain()
    {
        Rig rig;
        auto controller = rig.make();
        // Attached before the gate exists, so that the notification from the first start is
        // counted too.
        QSignalSpy changes(controller.get(), &UpdateGateController::changed);
        auto *first = new QLabel(QStringLiteral("page one"));
        UpdateGate gate(*controller, first);
        QTRY_COMPARE(controller->evaluations(), 1);
        QVERIFY(controller->isStarted());
        QCOMPARE(rig.versionReads, 1);
        QCOMPARE(controller->packageVersionText(), QStringLiteral("1.0.67"));
        auto *second = new QLabel(QStringLiteral("page two"));
        UpdateGate other(*controller, second);
        // An evaluation that must not happen cannot be polled for, so the event loop runs briefly
        // to give a second start the chance to show itself.
        QTest::qWait(20);
        QCOMPARE(controller->evaluations(), 1);
        QCOMPARE(changes.count(), 1);
        // The page is shown as it is, focusable through the gate.
        QCOMPARE(gate.page(), first);
        // The gate has become the label's parent and deletes it, which is why the test never frees
        // it.
        QCOMPARE(first->parentWidget(), &gate);
        QCOMPARE(gate.focusProxy(), first);
        QCOMPARE(controller->mode(), UpdateGateMode::none);
    }

    // The engine's resumed notification refreshes the source and evaluates;
    // the version is read only once.
    void resumeReevaluates()
    {
        Rig rig;
        auto controller = rig.make();
        QCoro::waitFor(controller->start());
        QCOMPARE(controller->evaluations(), 1);
        // Only the difference is checked later, so the test does not depend on how often start()
        // itself refreshes.
        const int refreshes = rig.source.refreshes;
        // Going inactive must not evaluate. The short wait lets any queued work run before the
        // count is compared.
        rig.engine.setLifecycleState(engine::AppLifecycleState::Inactive);
        QTest::qWait(10);
        QCOMPARE(controller->evaluations(), 1);
        rig.engine.setLifecycleState(engine::AppLifecycleState::Resumed);
        QTRY_COMPARE(controller->evaluations(), 2);
        QCOMPARE(rig.source.refreshes, refreshes + 1);
        QCOMPARE(rig.versionReads, 1);
        QCOMPARE(controller->mode(), UpdateGateMode::none);
    }

    // The call flag follows the call engine's seam; a failing check counts
    // as an active call.
    void callFlagFollowsTheSeam()
    {
        Rig rig;
        rig.call = [] { return CallKit::instance().IsActiveCall(); };
        auto controller = rig.make();
        QCoro::waitFor(controller->start());
        QVERIFY(!controller->callActive());
        QSignalSpy changes(controller.get(), &UpdateGateController::changed);
        // Installing the hook is enough to notify the controller. No event loop runs before the
        // next check, so the flag has to change synchronously.
        CallKit::instance().setActiveCallForTest([] { return true; });
        QVERIFY(controller->callActive());
        QCOMPARE(changes.count(), 1);
        // No change, no notification.
        Q_EMIT CallKit::instance().changed();
        QCOMPARE(changes.count(), 1);
        CallKit::instance().setActiveCallForTest([] { return false; });
        QVERIFY(!controller->callActive());
        CallKit::instance().setActiveCallForTest(
            []() -> bool { throw std::runtime_error("call state unavailable"); });
        QVERIFY(controller->callActive());
        // Three real changes: to true, to false, and back to true when the check throws. The
        // repeated signal in between added none.
        QCOMPARE(changes.count(), 3);
    }

    void failingPredicateAtStartCountsAsActive()
    {
        Rig rig;
        // The exception must not escape start(): the flag falls back to active and the first
        // evaluation still takes place.
        rig.call = []() -> bool { throw std::runtime_error("no call state"); };
        auto controller = rig.make();
        QCoro::waitFor(controller->start());
        QVERIFY(controller->callActive());
        QCOMPARE(controller->evaluations(), 1);
    }

    void configKeysNameThePlatform()
    {
        const UpdateConfigKeys keys = UpdateConfigKeys::of(UpdatePlatform::windows);
        QCOMPARE(keys.minSupported, QStringLiteral("min_supported_version_windows"));
        QCOMPARE(keys.recommended, QStringLiteral("recommended_version_windows"));
    }
};

QTEST_MAIN(TestUpdateGate)
#include "tst_update_gate.moc"
