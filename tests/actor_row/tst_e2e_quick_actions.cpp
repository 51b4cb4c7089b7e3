// Quick actions of the actor row against the dev server over HTTPS: a full
// swipe stars the event at once and the server keeps it; a refused call puts
// the star back, shows the toast and reports the failure; the menu's mute
// runs under the loader and changes the event only after the server took it.

#include "actor_card_event.h"
#include "actor_quick_actions.h"
#include "actor_row_card.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/ui/loader_service.h"
#include "zel_icon.h"
#include "zel_media_query.h"
#include "zel_swipe_actions.h"

#include <QApplication>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kEvent = QStringLiteral("acme-event-kickoff");
} // namespace

// The tests share one server and one m_actor, and Qt Test runs the slots in the order they are
// declared. That order matters: the first test leaves the event starred and the second starts from
// there.
class TstE2eQuickActions : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    QStringList m_analytics;
    QStringList m_toasts;
    // Each test builds its row on this one object, so a star or mute set in one test is still
    // there in the next.
    std::shared_ptr<ZelActor> m_actor;

    // Reads the event anew from the server. A failed call is logged and gives null, so callers
    // check the pointer before they look at the star.
    std::shared_ptr<ZelActor> fetch()
    {
        QString error;
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, kEvent), &error);
        if (!actor)
            qWarning() << error;
        return actor.value_or(nullptr);
    }
    // A full swipe towards the start runs the first trailing action.
    static void fullSwipe(ZelSwipeActions *row)
    {
        // Calls the row's drag methods directly, without touch events. The negative distance moves
        // the card left: on a row 420 px wide it is 399 px.
        row->dragStart();
        row->dragUpdate(-row->width() * 0.95);
        row->dragEnd(0);
    }
    QList<Json> starCalls() const
    {
        QList<Json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == QLatin1String("actor/starred/update"))
                out << r.params;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_analytics);
        // The presenter captures this, so toasts land in m_toasts for the tests to read.
        // cleanupTestCase takes it out again before the object goes.
        AppToast::setPresenter([this](QWidget *, const QString &text) { m_toasts << text; });
        ZelPlatformSettings::instance().setDisableAnimations(true);
        m_actor = fetch();
        QVERIFY(m_actor);
        // The event has to start without a star, or the first full swipe would run "unstar".
        QVERIFY(!m_actor->starred);
    }
    // Runs before each test. Emptying both lists lets a test claim that no toast or report came
    // without seeing those of the test before.
    void init()
    {
        QVERIFY(m_server.prepare());
        m_analytics.clear();
        m_toasts.clear();
    }
    void cleanupTestCase() { AppToast::setPresenter({}); }

    void starFlipsAtOnceAndTheServerKeepsIt()
    {
        // The server answers late, so the row can be seen before it does.
        QVERIFY(m_server.fault(Json{
            {"match", "actor/starred/update"}, {"mode", "delay"}, {"delayMs", 400}, {"times", 1}}));
        ThemedWindow window(ZelBrightness::light, QSize(420, 200));
        auto *row = window.add(new ActorCardEvent(m_actor, QStringLiteral("events")));
        window.show();
        QVERIFY(!row->card()->showsStar());

        fullSwipe(row->swipeActions());
        // The key for a running call is the event's id with ":star" added. The delayed answer
        // keeps the key in place for the checks that follow.
        QTRY_VERIFY(ActorQuickActions::isInFlight(kEvent + QStringLiteral(":star")));
        QVERIFY(m_actor->starred);
        QVERIFY(row->card()->showsStar());
        // The action list has already changed sides while the server is still silent, so the same
        // gesture would now mean the opposite.
        QCOMPARE(row->swipeActions()->trailing().first().id, QStringLiteral("unstar"));
        // A second full swipe (now "unstar") is refused while the call runs.
        fullSwipe(row->swipeActions());
        QVERIFY(m_actor->starred);

        // The count falls to 0 once the call has ended. Only then is it fair to count what the
        // server received.
        QTRY_COMPARE_WITH_TIMEOUT(ActorQuickActions::inFlightCount(), 0, 15000);
        QVERIFY(m_actor->starred);
        const auto calls = starCalls();
        // Two swipes but one recorded call: the second was dropped on the client and not queued
        // for later.
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls.first().value("starred", Json()) == Json(true));
        QCOMPARE(QString::fromStdString(calls.first().value("actorId", std::string())), kEvent);
        QTRY_VERIFY(m_analytics.contains(
            "capture list_swipe_action list=events,action=star,trigger=fullSwipe,result=ok"));
        QVERIFY(m_toasts.isEmpty());
        // A second read from the server, because m_actor was changed locally and can't prove that
        // the star was stored.
        const auto again = fetch();
        QVERIFY(again && again->starred);
    }

    void aRefusedCallPutsTheStarBack()
    {
        // Depends on starFlipsAtOnceAndTheServerKeepsIt having run first; run alone, this test
        // stops here.
        QVERIFY(m_actor->starred);
        QVERIFY(m_server.fault(Json{{"match", "actor/starred/update"},
                                    {"mode", "rpcError"},
                                    {"reason", "internalError"},
                                    {"message", "refused for the test"},
                                    {"times", 1}}));
        ThemedWindow window(ZelBrightness::light, QSize(420, 200));
        auto *row = window.add(new ActorCardEvent(m_actor, QStringLiteral("events")));
        window.show();
        QVERIFY(row->card()->showsStar());

        // From the row's context menu this time.
        bool found = false;
        for (const auto &entry : row->menuEntries()) {
            if (entry.id == QLatin1String("unstar")) {
                entry.action();
                found = true;
            }
        }
        // Without this check a menu that lacks "unstar" would go unnoticed until a later line
        // fails for a less obvious reason.
        QVERIFY(found);
        QVERIFY(!m_actor->starred); // at once
        QTRY_COMPARE_WITH_TIMEOUT(ActorQuickActions::inFlightCount(), 0, 15000);
        QVERIFY(m_actor->starred); // put back
        QVERIFY(row->card()->showsStar());
        QCOMPARE(m_toasts, QStringList{"Couldn't unstar. Try again."});
        QTRY_VERIFY(m_analytics.contains(
            "capture list_swipe_action list=events,action=unstar,trigger=menu,result=failed"));
        // The refused call must not have changed the stored event either, so the local star and
        // the server's agree again.
        const auto again = fetch();
        QVERIFY(again && again->starred);
    }

    void theMenuMutesUnderTheLoaderAfterTheServer()
    {
        ThemedWindow window(ZelBrightness::light, QSize(420, 200));
        // The loader is drawn over this window, so the host is set before the action runs and
        // cleared at the end, while the window still exists.
        LoaderService::setOverlayHost(window.root.get());
        QVERIFY(m_server.fault(Json{{"match", "notification/settings/create"},
                                    {"mode", "delay"},
                                    {"delayMs", 300},
                                    {"times", 1}}));
        auto *row = window.add(new ActorCardEvent(m_actor, QStringLiteral("events")));
        window.show();
        QVERIFY(!m_actor->isMuted());
        for (const auto &entry : row->menuEntries())
            if (entry.id == QLatin1String("mute"))
                entry.action();
        // The 300 ms delay leaves time to see the loader up and the event still unchanged, the
        // reverse of the star, which flips first.
        QVERIFY(LoaderService::isShown());
        QVERIFY(!m_actor->isMuted()); // only after the server took it
        QTRY_VERIFY_WITH_TIMEOUT(m_actor->isMuted(), 15000);
        // Polled on its own, since the loader may go a moment after the event has changed.
        QTRY_VERIFY(!LoaderService::isShown());
        QVERIFY(row->card()->showsMuted());
        QCOMPARE(m_server.countOf(QStringLiteral("notification/settings/create")), 1);
        // The mute sends no list_swipe_action report, unlike the star, which reports from the menu
        // too.
        QVERIFY(m_analytics.filter("list_swipe_action").isEmpty());
        LoaderService::setOverlayHost(nullptr);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstE2eQuickActions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_quick_actions.moc"
