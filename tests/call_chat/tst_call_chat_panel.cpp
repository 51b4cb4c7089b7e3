// The call chat panel, sheet and button offscreen, without a server: the
// loading and failed states with their retry, what the panel tells the feed
// while it exists, the badge's text and the button's label by unread count,
// and the sheet drawn dark inside a light application with its barrier.
#include "fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "models/zel_actor.h"
#include "models/zel_reaction.h"
#include "screens/meeting/call_resizable_sheet.h"
#include "screens/meeting/chat/call_chat_button.h"
#include "screens/meeting/chat/call_chat_panel.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "utils/detached.h"
#include "utils/shared_result.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace zel;

namespace {

const QString kActor = QStringLiteral("call-actor");

// Goes through the JSON parser, so the feed gets a reaction built from a payload. The id follows n
// (comment(3) is "c3"), so different numbers give different comments. The author is user 2, never
// the 7 that Feed hands out as the current user.
ZelReaction comment(int n)
{
    return ZelReaction::fromJson(Json{{"id", "c" + std::to_string(n)},
                                      {"description", "hello"},
                                      {"user", {{"id", 2}, {"nick", "Bruno"}}},
                                      {"data", {{"type", "comment"}}}});
}

} // namespace

// The panel loads its actor through the static CallChatPanel::loadActor, which is the seam these
// tests use: init() puts in a failing loader, single tests swap in their own, and cleanup()
// restores the saved one. Because the hook is shared by the whole process, a test that replaces it
// needs no cleanup of its own.
class TstCallChatPanel : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    // The loader as it was before the first replacement; it has to be read in initTestCase, as
    // init() overwrites the hook before each test.
    CallChatPanel::ActorLoader m_default;
    // The workspace and actor ids of the recorded loads, in call order; its size tells how often
    // the panel asked.
    QList<std::pair<QString, QString>> m_loads;

    // A feed with stub callbacks and its own clock and event controller. Members are built in
    // declaration order and destroyed in reverse, so clock and events must stay above feed, whose
    // constructor call uses them.
    struct Feed
    {
        ManualClock clock;
        EventsController events;
        std::shared_ptr<CallChatFeed> feed;
        Feed()
        {
            feed = std::make_shared<CallChatFeed>(
                kActor, [](const QString &) {}, [] { return qint64(7); },
                [](const CallComment &, const ZelReaction &) {}, [](const QString &) {}, clock,
                events);
        }
        // Disposes explicitly, because a panel or button is handed the same shared pointer and
        // dropping this reference need not be the end of the feed. The destructor body runs before
        // the members go, so clock and events are still there.
        ~Feed() { feed->dispose(); }
    };

    // Every load fails.
    void failLoads()
    {
        CallChatPanel::loadActor = [this](QString ws,
                                          QString id) -> QCoro::Task<std::shared_ptr<ZelActor>> {
            // Records before throwing, so a failed load still counts. The co_return below is never
            // reached, but it makes the lambda a coroutine: without it the exception would leave
            // the call itself instead of travelling in the returned task.
            m_loads.append({ws, id});
            throw std::runtime_error("no actor here");
            co_return std::shared_ptr<ZelActor>();
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        // Blocks until the analytics start-up has finished, so the tests can look for captured
        // events straight away.
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        m_default = CallChatPanel::loadActor;
    }
    void init()
    {
        m_analytics.clear();
        m_loads.clear();
        failLoads();
    }
    void cleanup() { CallChatPanel::loadActor = m_default; }

    // The spinner while the actor loads; a failure shows the text and the
    // retry, which loads again with the same ids.
    void failedLoadAndRetry()
    {
        // Holds the load open. The loader waits on its copy of this result until the test sets the
        // value, which gives the test a stable moment to look at the loading state.
        SharedResult<bool> release;
        CallChatPanel::loadActor =
            [this, release](QString ws, QString id) -> QCoro::Task<std::shared_ptr<ZelActor>> {
            m_loads.append({ws, id});
            co_await release;
            throw std::runtime_error("no actor here");
        };
        CallChatPanel panel(QStringLiteral("ws1"), kActor, nullptr);
        panel.resize(380, 600);
        panel.show();
        QVERIFY(panel.loading());
        QVERIFY(panel.findChild<QWidget *>(QStringLiteral("callChatLoading"))->isVisible());
        QVERIFY(!panel.failureText()->isVisible());
        release.setValue(true);
        QTRY_VERIFY(panel.failed());
        QVERIFY(!panel.loading());
        QVERIFY(!panel.chat());
        QVERIFY(panel.failureText()->isVisible());
        QCOMPARE(panel.failureText()->text(), QStringLiteral("Could not open the chat"));
        QCOMPARE(panel.retryButton()->text(), QStringLiteral("Try again"));
        QCOMPARE(m_loads.size(), 1);
        QCOMPARE(m_loads.first(), std::make_pair(QStringLiteral("ws1"), kActor));

        // Swapped only after the first load has failed: a coroutine lambda reads its captures
        // through its closure, so the closure must not be replaced while a load is suspended in
        // it.
        failLoads();
        QTest::mouseClick(panel.retryButton(), Qt::LeftButton);
        QTRY_COMPARE(m_loads.size(), 2);
        QVERIFY(panel.failed());
        // A second retry shows that a failed retry leaves the button working; the loads go 1, 2,
        // 3.
        QTest::mouseClick(panel.retryButton(), Qt::LeftButton);
        QTRY_COMPARE(m_loads.size(), 3);
        QVERIFY(panel.failureText()->isVisible());
    }

    // A load that answers no actor counts as failed.
    void noActorIsAFailure()
    {
        // Returns a null pointer without throwing, so the failure here comes from the empty answer
        // and not from an exception.
        CallChatPanel::loadActor = [](QString, QString) -> QCoro::Task<std::shared_ptr<ZelActor>> {
            co_return std::shared_ptr<ZelActor>();
        };
        CallChatPanel panel(QStringLiteral("ws1"), kActor, nullptr);
        QTRY_VERIFY(panel.failed());
    }

    // Created: the feed's chat is open (toasts cleared, count reset, no new
    // toasts or count); disposed: closed again.
    void panelTellsTheFeed()
    {
        Feed f;
        f.feed->add(comment(1));
        f.feed->add(comment(2));
        QCOMPARE(f.feed->unread(), 2);
        QCOMPARE(f.feed->toasts().size(), 2);
        {
            // The inner scope ends the panel's life while the feed lives on, so the checks after
            // it see what the panel's destructor told the feed.
            CallChatPanel panel(QStringLiteral("ws1"), kActor, f.feed);
            QVERIFY(f.feed->chatOpen());
            QCOMPARE(f.feed->unread(), 0);
            QVERIFY(f.feed->toasts().isEmpty());
            f.feed->add(comment(3));
            QCOMPARE(f.feed->unread(), 0);
            QVERIFY(f.feed->toasts().isEmpty());
            QTRY_VERIFY(panel.failed());
        }
        QVERIFY(!f.feed->chatOpen());
        // The count starts again from 0, so this comment makes it 1; comment 3, which came while
        // the chat was open, is not added afterwards.
        f.feed->add(comment(4));
        QCOMPARE(f.feed->unread(), 1);
        QCOMPARE(f.feed->toasts().size(), 1);
    }

    // Without a feed the panel still loads; nothing is told.
    void panelWithoutFeed()
    {
        CallChatPanel panel(QStringLiteral("ws1"), kActor, nullptr);
        QTRY_VERIFY(panel.failed());
        QCOMPARE(m_loads.size(), 1);
    }

    // 99 and 100 sit on both sides of the badge's limit. The badge stops at "99+" while the label
    // keeps the exact number, and 1 needs the singular "message".
    void badge_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("label");
        QTest::addRow("none") << 0 << QString() << QStringLiteral("Chat");
        QTest::addRow("one") << 1 << QStringLiteral("1")
                             << QStringLiteral("Chat, 1 unread message");
        QTest::addRow("99") << 99 << QStringLiteral("99")
                            << QStringLiteral("Chat, 99 unread messages");
        QTest::addRow("100") << 100 << QStringLiteral("99+")
                             << QStringLiteral("Chat, 100 unread messages");
        QTest::addRow("250") << 250 << QStringLiteral("99+")
                             << QStringLiteral("Chat, 250 unread messages");
    }
    // The badge follows the feed; the button is one accessible button.
    void badge()
    {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        QFETCH(QString, label);
        QCOMPARE(CallChatButton::badgeText(unread), badge);
        Feed f;
        int taps = 0;
        CallChatButton button(f.feed, [&taps] { ++taps; });
        button.show();
        QVERIFY(!button.badge());
        // Ids run from c0 to c(unread - 1), all different, so 250 rounds have to give an unread
        // count of 250.
        for (int i = 0; i < unread; ++i)
            f.feed->add(comment(i));
        QCOMPARE(f.feed->unread(), unread);
        QCOMPARE(bool(button.badge()), unread > 0);
        QCOMPARE(button.shownBadge(), badge);
        QCOMPARE(button.accessibleName(), label);
        QCOMPARE(button.button()->button()->accessibleName(), label);
        QCOMPARE(button.button()->controlName(), QStringLiteral("chat"));
        QVERIFY(button.button()->button()->icon().endsWith(
            QStringLiteral("communication__comment_dots.svg")));
        if (unread > 0) {
            // Over the top end corner.
            QCOMPARE(button.badge()->y(), 0);
            // QRect::right() is left + width - 1, so a badge flush with the button's edge ends at
            // width() - 1, not at width().
            QCOMPARE(button.badge()->geometry().right(), button.width() - 1);
        }
        QTest::mouseClick(button.button()->button(), Qt::LeftButton);
        QCOMPARE(taps, 1);
        QVERIFY(
            m_analytics.contains(QStringLiteral("capture ui_control screen=meeting,control=chat")));
        // Opening the chat clears the badge.
        f.feed->chatOpened();
        QVERIFY(!button.badge());
        QCOMPARE(button.accessibleName(), QStringLiteral("Chat"));
    }

    // The sheet over a light application is dark, reports its surface, has a
    // dimmed barrier, and a click on the barrier closes it.
    void sheetIsDarkUnderTheLightTheme()
    {
        ManualClock clock;
        QWidget host;
        new ZelThemeScope(&host, ZelTheme::light());
        host.resize(700, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        bool closed = false;
        // The pointers are passed as parameters, not captured. Parameters are copied into the
        // coroutine's frame, while captures would stay in the temporary closure, which is gone
        // after this statement although the sheet is still open.
        detached(
            [](QWidget *host, bool *closed, Clock *clock) -> QCoro::Task<> {
                co_await showCallChatSheet(host, QStringLiteral("ws1"), kActor, nullptr,
                                           QStringLiteral("toast"), *clock);
                *closed = true;
            }(&host, &closed, &clock),
            QStringLiteral("test sheet"));
        // Looked up without running the event loop first, so the sheet has to exist by the time
        // the coroutine first suspends.
        auto *sheet = host.findChild<CallResizableSheet *>();
        QVERIFY(sheet);
        QVERIFY(m_analytics.contains(QStringLiteral("capture call_chat_opened surface=toast")));
        auto *panel = sheet->findChild<CallChatPanel *>();
        QVERIFY(panel);
        QVERIFY(!ZelThemeContext::isDark(&host));
        QVERIFY(ZelThemeContext::isDark(sheet));
        QVERIFY(ZelThemeContext::isDark(panel));
        QTRY_VERIFY(panel->failed());
        // The sheet's surface is the dark theme's.
        const QImage shot = host.grab().toImage();
        const QPoint inside = sheet->geometry().center();
        QVERIFY2(QColor(shot.pixel(inside)).lightness() < 80,
                 qPrintable(QColor(shot.pixel(inside)).name()));
        auto *barrier = host.findChild<QWidget *>(QStringLiteral("callChatSheetBarrier"));
        QVERIFY(barrier && barrier->isVisible());
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(20, 20));
        // The flag is set after the co_await, so it proves that the waiting caller resumed; the
        // widgets may go a little later, hence the polling below.
        QTRY_VERIFY(closed);
        QTRY_VERIFY(!host.findChild<CallResizableSheet *>());
        QTRY_VERIFY(!host.findChild<QWidget *>(QStringLiteral("callChatSheetBarrier")));
    }
};

QTEST_MAIN(TstCallChatPanel)
#include "tst_call_chat_panel.moc"
