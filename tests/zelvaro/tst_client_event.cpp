// The event screen in the client as the program starts it (its own entry
// composes it, against the local dev server): an event opened from the home
// events list shows the event screen on its details tab and marks it viewed;
// a second user's realtime change of the title shows while it is open; the
// people tab and the way back work; a desktop notification of an access
// request (a fake notification service on the test's own session bus),
// clicked, opens the event on its details tab with the requests, and
// accepting one grants the asker access.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"
#include "support/mapped_library.h"

#include "actor_card_event.h"
#include "core/routing/zel_router.h"
#include "core/speech/description_speaker.h"
#include "event_info_panel.h"
#include "providers/zel.h"
#include "push/fake_notification_service.h"
#include "screens/event/event_screen.h"
#include "screens/event/event_tab_details.h"
#include "screens/home/home_screen.h"
#include "widgets/access/invites_widget.h"
#include "widgets/users/actor_users.h"
#include "zel_modal_sheet.h"

#include <QDBusConnection>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::recorded;
using zeltest::recordedCount;

namespace {
constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;
const QString kWorkspace = QStringLiteral("ws-acme");
// An event of Alice's that Bruno cannot see.
const QString kLibrary = QStringLiteral("acme-event-library");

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

// The first shown event row of the home events list with a description.
ActorCardEvent *describedEventRow()
{
    HomeScreen *home = homeScreen();
    if (!home)
        return nullptr;
    for (ActorCardEvent *row : home->findChildren<ActorCardEvent *>())
        if (row->actor() && !row->actor()->isChat() && !row->actor()->description.isEmpty() &&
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
    std::unique_ptr<FakeNotificationService> m_notifications;

    static Json brunoReads(zeldev::TestClient &bruno)
    {
        return bruno
            .rpc(QStringLiteral("actor/get"),
                 Json{{"accId", kWorkspace.toStdString()}, {"actorId", kLibrary.toStdString()}})
            .json;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "no private bus");
        m_notifications = std::make_unique<FakeNotificationService>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("fake-notifications")));
        QVERIFY(m_notifications->publish());
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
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
        m_notifications.reset();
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

    // The speech module is opened by the first reading, not by the start; that
    // first reading is answered (this machine may have no speech engine, and
    // the reading then ends quietly).
    void readAloudOpensSpeechOnFirstUse()
    {
        QVERIFY(!zeltest::libraryMapped(QStringLiteral("text_to_speech_impl")));
        QVERIFY(!zeltest::libraryMapped(QStringLiteral("Qt6TextToSpeech")));
        homeScreen()->onTabSelected(0);
        QTRY_VERIFY_WITH_TIMEOUT(describedEventRow(), kFlowMs);
        ActorCardEvent *row = describedEventRow();
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shownEvent() && shownEvent()->details(), kFlowMs);
        EventTabDetails *details = shownEvent()->details();
        QTRY_VERIFY_WITH_TIMEOUT(details->speakerButton()->isVisible(), kFlowMs);
        QTest::mouseClick(details->speakerButton(), Qt::LeftButton, {},
                          details->speakerButton()->rect().center());
        QVERIFY(details->speaker());
        QVERIFY(details->speechBar());
        QTRY_VERIFY_WITH_TIMEOUT(zeltest::libraryMapped(QStringLiteral("text_to_speech_impl")),
                                 kFlowMs);
        QVERIFY(zeltest::libraryMapped(QStringLiteral("Qt6TextToSpeech")));
        // Answered: either reading or ended for want of an engine, never waiting.
        QTRY_VERIFY_WITH_TIMEOUT(details->speaker()->isPlaying() || !details->speaker()->isActive(),
                                 kFlowMs);
        details->speaker()->stop();

        ZelRouter::instance().pop();
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
    }

    void accessRequestNotificationOpensTheRequests()
    {
        zeldev::TestClient bruno(*m_server);
        QVERIFY(!bruno.signIn(2).isEmpty());
        QVERIFY(brunoReads(bruno).contains("error"));
        const std::unique_ptr<QWebSocket> brunoSocket = bruno.openRealtime(QStringLiteral("bruno"));
        QCOMPARE(brunoSocket->state(), QAbstractSocket::ConnectedState);
        QStringList brunoFrames;
        connect(brunoSocket.get(), &QWebSocket::textMessageReceived,
                [&brunoFrames](const QString &frame) { brunoFrames << frame; });

        // Bruno asks for access: Alice's client raises a desktop notification.
        const qsizetype shownBefore = m_notifications->calls().size();
        const auto asked = bruno.rpc(QStringLiteral("access_rule/actor/request/create"),
                                     Json{{"accId", kWorkspace.toStdString()},
                                          {"actorId", kLibrary.toStdString()},
                                          {"modify", false}});
        QCOMPARE(asked.status, 200);
        QVERIFY2(!asked.json.contains("error"), asked.body.constData());
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications->calls().size(), shownBefore + 1, kFlowMs);
        const FakeNotificationService::Shown shown = m_notifications->calls().last();
        QCOMPARE(shown.summary, QStringLiteral("Access request"));
        QCOMPARE(shown.body, QStringLiteral("Bruno Keller"));

        // Clicked: the event opens on its details tab with the requests shown.
        m_notifications->click(shown.id);
        QTRY_VERIFY_WITH_TIMEOUT(shownEvent() && shownEvent()->actor()->id == kLibrary, kFlowMs);
        EventScreen *screen = shownEvent();
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/event"));
        QCOMPARE(screen->currentTab(), 0);
        QVERIFY(screen->details());
        QTRY_VERIFY_WITH_TIMEOUT(screen->details()->invitesPopup(), kFlowMs);
        auto *invites = screen->details()->invitesPopup()->findChild<InvitesWidget *>();
        QVERIFY(invites);
        QTRY_VERIFY_WITH_TIMEOUT(invites->acceptButton(0), kFlowMs);
        QVERIFY(!invites->acceptButton(1));

        // Accepted: Bruno's socket hears of his new access, and he may read it.
        QTest::mouseClick(invites->acceptButton(0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(brunoFrames.cbegin(), brunoFrames.cend(),
                                             [](const QString &f) {
                                                 return f.contains(
                                                            QLatin1String("\"createAccess\"")) &&
                                                        f.contains(kLibrary);
                                             }),
                                 kFlowMs);
        const Json read = brunoReads(bruno);
        QVERIFY2(!read.contains("error"), read.dump().c_str());
        QCOMPARE(recordedCount(*m_server, QStringLiteral("access_rule/actor/request/confirm")), 1);

        ZelRouter::instance().pop();
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
    }
};

QTEST_MAIN(TestClientEvent)
#include "tst_client_event.moc"
