// The connection notice of the root view: shown while the realtime socket of
// the session is down after it had been up, gone once it is back, never for a
// socket closed on purpose; clicks reach the page under it.
#include "Zelvaro/connection_notice.h"
#include "Zelvaro/placeholder_page.h"
#include "Zelvaro/zel_root_view.h"
#include "api/ws/ws_api.h"
#include "core/guard/connection_watch.h"
#include "core/routing/zel_router.h"
#include "kit_toast.h"
#include "providers/zel.h"

#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

using namespace zel;

class TstConnectionNotice : public QObject
{
    Q_OBJECT

    // What the session's socket reports, through the signal the client listens to.
    static void socket(bool connected) { Q_EMIT Zel::realtime().connectedChanged(connected); }

private Q_SLOTS:
    void cleanup()
    {
        ConnectionWatch::instance().setRealtime(false, true);
        ZelRouter::instance().resetForTest();
    }

    void followsTheRealtimeSocket()
    {
        ZelState state;
        state.user = ZelUser{};
        zelNotifier().setStateForTest(state);
        ZelRootView root;
        ZelRouter::instance().pushPage(QStringLiteral("placeholder"), [] {
            return new PlaceholderPage(QStringLiteral("Placeholder"), QString());
        });
        root.resize(480, 360);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        ConnectionNotice *notice = root.connectionNotice();
        QVERIFY(notice);
        // Before the first connection nothing is said.
        socket(false);
        QVERIFY(!notice->card());
        socket(true);
        QVERIFY(!notice->card());
        // The socket dropped: the notice, centred at the top, above the page.
        socket(false);
        KitToast *card = notice->card();
        QVERIFY(card);
        QVERIFY(card->isVisible());
        QCOMPARE(card->message(), QStringLiteral("No connection to the server"));
        QCOMPARE(card->messageLabel()->text(), card->message());
        QVERIFY(card->y() >= 0 && card->y() < 20);
        QVERIFY(qAbs(card->geometry().center().x() - root.width() / 2) <= 1);
        QVERIFY(card->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(root.childAt(card->geometry().center()) == card, false);
        // It follows the window's width.
        root.resize(360, 360);
        QTRY_VERIFY(qAbs(card->geometry().center().x() - 180) <= 1);
        if (!qEnvironmentVariableIsEmpty("ZEL_SCREENSHOT_DIR"))
            root.grab().save(QDir(qEnvironmentVariable("ZEL_SCREENSHOT_DIR"))
                                 .filePath(QStringLiteral("connection_notice.png")));
        // Back: the notice goes.
        socket(true);
        QVERIFY(!notice->card());
        // Down again, then signed out (the socket closed on purpose): no notice.
        socket(false);
        QVERIFY(notice->card());
        Zel::realtime().close();
        ConnectionWatch::instance().setRealtime(false, Zel::realtime().isClosed());
        QVERIFY(!notice->card());
    }
};

QTEST_MAIN(TstConnectionNotice)
#include "tst_connection_notice.moc"
