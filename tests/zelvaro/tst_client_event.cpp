// The event screen in the client as the program starts it (its own entry
// composes it, against the local dev server): an event opened from the home
// events list shows the event screen on its details tab and marks it viewed;
// a second user's realtime change of the title shows while it is open; the
// people tab and the way back work.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "actor_card_event.h"
#include "core/routing/zel_router.h"
#include "event_info_panel.h"
#include "providers/zel.h"
#include "screens/event/event_screen.h"
#include "screens/event/event_tab_details.h"
#include "screens/home/home_screen.h"
#include "screens/info/widgets/actor_users.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::recorded;

namespace {
constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;
const QString kWorkspace = QStringLiteral("ws-acme");

// The first shown event row of the home events list that Alice may change.
ActorCardEvent *firstEventRow()
{
    HomeScreen *home = homeScreen();
    if (!home)
        return nullptr;
    for (ActorCardEvent *row : home->findChildren<ActorCardEvent *>())
        if (row->actor() && !row->actor()->isChat() && row->actor()->privs.modify &&
            row->isVisible())
            return row;
    return nullptr;
}

EventScreen *shownEvent()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<EventScreen *>(page))
        return screen;
    return page->findChild<EventScreen *>();
}
} // namespace

class TestClientEvent : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QTRY_VERIFY_WITH_TIMEOUT(
            homeScreen() && !homeScreen()->findChildren<ActorCardEvent *>().isEmpty(), kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->id == kWorkspace,
                                 kStartMs);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    void openFromTheHomeList()
    {
        homeScreen()->onTabSelected(0);
        QTRY_VERIFY_WITH_TIMEOUT(firstEventRow(), kFlowMs);
        ActorCardEvent *row = firstEventRow();
        const std::shared_ptr<ZelActor> actor = row->actor();
        const bool viewed = actor->getUserReactions(1).value_or(ReactionsStats{}).view;
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/event"),
                                  kFlowMs);
        EventScreen *screen = shownEvent();
        QVERIFY(screen);
        // The same shared record as the home row.
        QCOMPARE(screen->actor().get(), actor.get());
        QCOMPARE(screen->currentTab(), 0);
        QVERIFY(screen->details());
        QTRY_VERIFY_WITH_TIMEOUT(screen->viewMarks() == 1, kFlowMs);
        int views = 0;
        for (const Json &p : recorded(*m_server, QStringLiteral("reaction/create")))
            views += p.value("type", std::string()) == "view" &&
                             p.value("rootActorId", std::string()) == actor->id.toStdString()
                         ? 1
                         : 0;
        QCOMPARE(views, viewed ? 0 : 1);
        QVERIFY(actor->getUserReactions(1)->view);

        // Alice renames the event from another session: the open screen follows.
        const QString title = QStringLiteral("Renamed while open");
        zeldev::TestClient other(*m_server);
        QVERIFY(!other.signIn(1).isEmpty());
        const auto renamed =
            other.rpc(QStringLiteral("actor/update"), Json{{"accId", kWorkspace.toStdString()},
                                                           {"actorId", actor->id.toStdString()},
                                                           {"title", title.toStdString()}});
        QCOMPARE(renamed.status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(
            screen->infoPanel() && screen->infoPanel()->titleLabel()->text() == title, kFlowMs);

        // The people tab shows who has access; back returns home.
        screen->animateTo(3);
        QVERIFY(qobject_cast<ActorUsers *>(screen->page(3)));
        ZelRouter::instance().pop();
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
    }
};

QTEST_MAIN(TestClientEvent)
#include "tst_client_event.moc"
