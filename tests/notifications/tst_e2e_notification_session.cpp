// Against the dev server over real HTTPS: the notification centre and the bell
// belong to the signed-in user. After Alice signs out, or when another account
// takes her place, neither her counts, her entries nor her workspace names
// show, even while the new user's first count reply is still on its way.
#include "../workspaces/temp_home.h"
#include "dev_server_fixture.h"

#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "providers/zel.h"
#include "screens/home/notification_bell_button.h"
#include "screens/notifications/notification_center.h"
#include "screens/notifications/notification_center_screen.h"
#include "utils/logger.h"
#include "zel_counter.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;

namespace {
constexpr int kFlowMs = 30000;
const QString kAcme = QStringLiteral("ws-acme");
} // namespace

class TstE2eNotificationSession : public QObject
{
    Q_OBJECT
    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_control;

    // Stores the user's session for the server and restores it in ws-acme.
    bool signInAs(qint64 userId)
    {
        TestClient client(*m_fixture);
        const QString sid = client.signIn(userId);
        if (sid.isEmpty())
            return false;
        QCoro::waitFor(Storage::db().upsertSession(m_fixture->site(), sid,
                                                   QDateTime::currentMSecsSinceEpoch()));
        return QCoro::waitFor(zelNotifier().auth(kAcme, m_fixture->site())) &&
               zelNotifier().state().user && zelNotifier().state().user->id == userId;
    }

    // Alice's seeded centre, loaded: four unread entries of six in ws-acme.
    void loadAlice(NotificationBellButton &bell)
    {
        QVERIFY(signInAs(1));
        QCoro::waitFor(notificationCenter().refreshCounts());
        QCoro::waitFor(notificationCenter().load(kAcme));
        QCOMPARE(notificationCenter().state().unreadByAcc.value(kAcme), 4);
        QVERIFY(notificationCenter().state().feed(kAcme));
        QCOMPARE(notificationCenter().state().feed(kAcme)->entries.size(), 6);
        QTRY_VERIFY(bell.badge());
        QCOMPARE(bell.badge()->text(), QStringLiteral("4"));
        const auto names =
            QCoro::waitFor(notificationWorkspaceNames(notificationCenter().generation()));
        QVERIFY(names.contains(kAcme));
    }

    // Nothing of Alice's is left; Bruno's counts are held back by the server.
    void verifyNothingOfAlice(NotificationBellButton &bell)
    {
        const NotificationCenterState &state = notificationCenter().state();
        QCOMPARE(state.total(), 0);
        QVERIFY(state.unreadByAcc.isEmpty());
        QVERIFY(state.feeds.isEmpty());
        QVERIFY(!bell.badge());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        initLogger();
        qputenv("ZELVARO_EXTRA_CA", m_fixture->server().caPath().toLocal8Bit());
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_fixture->site(), QStringLiteral("Zelvaro")});
        m_control = std::make_unique<TestClient>(*m_fixture);
    }
    void init() { QCOMPARE(m_control->control(QStringLiteral("/_test/reset")).status, 200); }
    void cleanup() { QCoro::waitFor(zelNotifier().logoutLocal()); }
    void cleanupTestCase() { zelNotifier().resetForTest(); }

    // Alice signs out; Bruno signs in on the same device while his first count
    // reply stalls.
    void signOutLeavesNothingForTheNextUser()
    {
        NotificationBellButton bell;
        loadAlice(bell);
        if (QTest::currentTestFailed())
            return;

        QSignalSpy cleared(&notificationCenter(), &NotificationCenter::changed);
        QCoro::waitFor(zelNotifier().logoutLocal());
        QVERIFY(!cleared.isEmpty());
        verifyNothingOfAlice(bell);
        const auto names =
            QCoro::waitFor(notificationWorkspaceNames(notificationCenter().generation()));
        QVERIFY(!names.contains(kAcme));

        QCOMPARE(
            m_control
                ->control(
                    QStringLiteral("/_test/faults"),
                    Json{{"match", "notification/unread"}, {"mode", "delay"}, {"delayMs", 2000}})
                .status,
            200);
        QVERIFY(signInAs(2));
        NotificationBellButton brunosBell;
        auto counts = notificationCenter().refreshCounts();
        QTest::qWait(300);
        verifyNothingOfAlice(bell);
        QVERIFY(!brunosBell.badge());
        QCoro::waitFor(std::move(counts));
        QVERIFY(notificationCenter().state().unreadByAcc.value(kAcme) != 4);
    }

    // Bruno's session takes the place of Alice's without a sign-out between
    // (another account restored on the same server).
    void accountSwitchLeavesNothingOfTheLastUser()
    {
        NotificationBellButton bell;
        loadAlice(bell);
        if (QTest::currentTestFailed())
            return;
        const quint64 before = notificationCenter().generation();

        QVERIFY(signInAs(2));
        QVERIFY(notificationCenter().generation() != before);
        verifyNothingOfAlice(bell);

        // The same user again (a workspace switch) keeps what was loaded.
        const quint64 bruno = notificationCenter().generation();
        QVERIFY(QCoro::waitFor(zelNotifier().auth(kAcme)));
        QCOMPARE(notificationCenter().generation(), bruno);
    }
};

ZEL_TEST_MAIN_WITH_TEMP_HOME(TstE2eNotificationSession)
#include "tst_e2e_notification_session.moc"
