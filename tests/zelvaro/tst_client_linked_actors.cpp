// The event's linked actors in the client as the program starts it: Daniel's
// restored session in "ws-links" opens an event through the application's
// actor opening; the "/event" page shows its linked actors as the server
// holds them, with the button to link one more.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "providers/zel_open_actor.h"
#include "screens/event/event_linked_actors.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "widgets/linked_actors/linked_actors_block.h"
#include "widgets/linked_actors/linked_buttons.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::recordedCount;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-links");
const QString kEvent = QStringLiteral("links-event-onboarding");

EventLinkedActors *linkedActors()
{
    QWidget *page = ZelRouter::instance().currentPage();
    return page ? page->findChild<EventLinkedActors *>() : nullptr;
}

QStringList shownIds()
{
    QStringList ids;
    EventLinkedActors *view = linkedActors();
    if (view && view->block())
        for (const LinkedActorTile *tile : view->block()->tiles())
            ids << tile->ref().id;
    return ids;
}

} // namespace

class TestClientLinkedActors : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_daniel;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_daniel, m_home, m_window, 4, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible(), kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->id == kWorkspace,
                                 kStartMs);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_daniel.reset();
        m_server.reset();
    }

    void theEventPageShowsItsLinkedActors()
    {
        // The server already links the event to the Berlin office.
        const auto linked =
            m_daniel->rpc(QStringLiteral("edge/create"), Json{{"accId", kWorkspace.toStdString()},
                                                              {"source", kEvent.toStdString()},
                                                              {"target", "links-contact-berlin"},
                                                              {"edgeTypeId", 1}});
        QCOMPARE(linked.status, 200);

        QCoro::waitFor(zelOpenActor(zelNotifier(), kEvent, QStringLiteral("/event"),
                                    QStringLiteral("test"), {}, {}, kWorkspace));
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/event"),
                                  kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(linkedActors() && linkedActors()->isVisible(), kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(), QStringList{"links-contact-berlin"}, kFlowMs);
        EventLinkedActors *view = linkedActors();
        QCOMPARE(view->block()->tileFor(QStringLiteral("links-contact-berlin"))->shownTitle(),
                 QStringLiteral("Berlin office"));
        // Daniel may change the event: he can link more and unlink. The event
        // screen marks the event viewed meanwhile, which may rebuild the block:
        // its new buttons show a turn later.
        QTRY_VERIFY_WITH_TIMEOUT(view->block() && view->block()->addButton() &&
                                     view->block()->addButton()->isVisible(),
                                 kFlowMs);
        QVERIFY(view->block()->unlinkButtonFor(QStringLiteral("links-contact-berlin")));
        QVERIFY(recordedCount(*m_server, QStringLiteral("graph/get")) +
                    recordedCount(*m_server, QStringLiteral("GET /api/1.0/graph/")) >
                0);
    }
};

QTEST_MAIN(TestClientLinkedActors)
#include "tst_client_linked_actors.moc"
