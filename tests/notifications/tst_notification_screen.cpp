// The notification centre's screen and the bell, offscreen, over a centre with
// a fake server: groups, headings, empty and error panels, paging buttons,
// the commands' failure messages, the bell's badge and the opening analytics.
#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "kit_empty_state.h"
#include "notification_fakes.h"
#include "providers/zel.h"
#include "screens/home/notification_bell_button.h"
#include "screens/notifications/notification_center_screen.h"
#include "screens/notifications/notification_row.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "zel_counter.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace zel;
using namespace zel::test;

namespace {

// An empty workspace leaves state.workspace unset, which gives the tests a signed-in user with no
// current workspace.
ZelState stateWith(const QString &workspace)
{
    ZelUser user;
    user.id = 1;
    ZelState state{user, std::nullopt};
    if (!workspace.isEmpty())
        state.workspace = ZelSelectedWorkspace{workspace, QStringLiteral("Acme"), nullptr, {}};
    return state;
}

// Builds a server message from its wire name and JSON text. Tests hand the result straight to
// applyFrame(), so nothing has to travel through the EventsController.
EventMsg frame(const char *type, const char *payload)
{
    EventMsg event;
    event.type = eventMsgTypeOf(QString::fromLatin1(type));
    event.payload = Json::parse(payload);
    return event;
}

} // namespace

// Each test follows one path: init() builds a fresh centre over the fake server, show() sets the
// state and opens the screen, and the test then settles the pending requests itself through
// m_api->unreads, lists and counts. The index into those lists is the order in which the requests
// were made during that test.
class TstNotificationScreen : public QObject
{
    Q_OBJECT

    QStringList m_events;
    QStringList m_toasts;
    // The order of these members matters. The centre holds the stream and the clock, and the
    // screen holds the centre and the clock, by reference or raw pointer. Members are destroyed in
    // reverse order, so each user goes before what it uses.
    std::unique_ptr<EventsController> m_stream;
    // Shared with the centre, so the test keeps its own handle for answering requests while the
    // centre makes them.
    std::shared_ptr<FakeCenterApi> m_api;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<NotificationCenter> m_center;
    std::unique_ptr<NotificationCenterScreen> m_screen;
    QList<ZelNotificationEntry> m_opened;

    // Returns null if the window is not exposed in time, so callers wrap the call in QVERIFY to
    // stop the test there.
    NotificationCenterScreen *show(const QString &workspace)
    {
        // The state has to be in place before the screen is built, because the screen opens on the
        // workspace that is current at that moment.
        zelNotifier().setStateForTest(stateWith(workspace));
        m_screen = std::make_unique<NotificationCenterScreen>(*m_center, m_clock.get());
        m_screen->resize(480, 720);
        m_screen->show();
        if (!QTest::qWaitForWindowExposed(m_screen.get()))
            return nullptr;
        return m_screen.get();
    }
    // Finds a widget by object name at any depth below the list's content, hidden ones included,
    // and returns null if there is none. A rebuild may replace the widget, so look it up again
    // after a change.
    template <class T = QWidget> T *byKey(const QString &key) const
    {
        return m_screen->list()->widget()->findChild<T *>(key);
    }
    // Matches by substring, and the captured lines carry their properties after the name. An event
    // whose name merely starts with the given one would therefore be returned too.
    QStringList captured(const QString &name) const
    {
        return m_events.filter(QStringLiteral("capture ") + name);
    }
    // Hands out the first page of a workspace.
    void answerList(int index, const QString &accId, int count, qint64 unread)
    {
        ZelNotificationPage p = page(accId, 0, count, unread);
        // Entries lie ten hours apart, counted back from the clock. With init()'s 16:07 on 10
        // March, entry 0 is at 16:07, entry 1 at 06:07 the same day and entry 2 at 20:07 on 9
        // March, so three entries span two days.
        for (int i = 0; i < p.entries.size(); ++i)
            p.entries[i].createdAt = m_clock->now().toSecsSinceEpoch() - i * 3600 * 10;
        // Callers check the screen straight after this without waiting, so they rely on the reply
        // being handled inside setValue().
        m_api->lists[index].setValue(p);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts, such as "6:07 AM", depend on the locale, so it is fixed here rather
        // than taken from the machine.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // The client writes into m_events through this pointer. The analytics object is shared by
        // the whole process, while the list belongs to the test object that lives through all the
        // test functions.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        AppToast::setPresenter([this](QWidget *, const QString &m) { m_toasts.append(m); });
    }
    void init()
    {
        // Qt Test runs every test function on the same object, so the recorded lines, toasts and
        // openings would otherwise carry over from the previous test.
        m_events.clear();
        m_toasts.clear();
        m_opened.clear();
        m_stream = std::make_unique<EventsController>();
        m_api = std::make_shared<FakeCenterApi>();
        m_clock = std::make_unique<ManualClock>();
        // A fixed afternoon time keeps the day headings predictable: an hour or ten hours back is
        // still today, and advancing by a few rebuild periods does not cross midnight.
        m_clock->setWallTime(QDateTime(QDate(2026, 3, 10), QTime(16, 7)));
        m_center = std::make_unique<NotificationCenter>(
            *m_stream, m_api, m_clock.get(), [this](ZelNotificationEntry e) -> QCoro::Task<> {
                // Stands in for the real navigation: it records the entry and finishes at once.
                m_opened.append(e);
                co_return;
            });
    }
    void cleanup()
    {
        // The screen goes first because it refers to the centre. The pending requests are failed
        // next, while the centre still exists to receive the results. The passes are repeated so
        // that a request made in reaction to one is settled by the next.
        m_screen.reset();
        for (int i = 0; i < 3; ++i)
            m_api->failPending();
        // The centre must be gone before the next init() replaces the stream and clock it was
        // given.
        m_center.reset();
    }

    // Opening: the counts, the analytics event with its bucket, then every
    // visible feed with force.
    void openingReportsTheBucket_data()
    {
        // The rows sit on both sides of the upper boundaries: 9 and 10, then 99 and 100. Zero has
        // a bucket of its own.
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("bucket");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("9") << 9 << "1-9";
        QTest::newRow("10") << 10 << "10-99";
        QTest::newRow("99") << 99 << "10-99";
        QTest::newRow("100") << 100 << "100+";
    }
    void openingReportsTheBucket()
    {
        QFETCH(int, total);
        QFETCH(QString, bucket);
        QVERIFY(show(QStringLiteral("ws-a")));
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        // The bucket comes from the unread total, so the event must wait for the reply.
        QVERIFY(captured(QStringLiteral("notif_center_opened")).isEmpty());
        ZelNotificationUnread reply;
        reply.byAcc = {{QStringLiteral("ws-a"), total}};
        m_api->unreads[0].setValue(reply);
        // Comparing the whole list also proves that the event was sent exactly once.
        QCOMPARE(
            captured(QStringLiteral("notif_center_opened")),
            QStringList{QStringLiteral("capture notif_center_opened unread_bucket=") + bucket});
        // Only the current workspace is visible in the default scope, so one feed is requested.
        QCOMPARE(m_api->callsOf(QStringLiteral("list")), 1);
        // While the first page loads: five skeleton rows, no empty panel.
        QVERIFY(byKey(QStringLiteral("notif-loading-ws-a")));
        QVERIFY(!byKey(QStringLiteral("notif-empty")));
    }

    void noWorkspaceShowsTheEmptyPanel()
    {
        // Applied before the screen exists, so the centre already knows an unread count for ws-b
        // when the screen opens without a current workspace.
        m_center->applyFrame(
            frame("notificationCreated", R"({"entry":{"id":"x","accId":"ws-b"},"unread":2})"));
        QVERIFY(show(QString()));
        QVERIFY(byKey(QStringLiteral("notif-empty")));
        QVERIFY(m_screen->scopeToggle()->isVisible()); // a key is there
        QTest::mouseClick(m_screen->scopeAllButton(), Qt::LeftButton);
        QVERIFY(m_center->state().scopeAll);
        QVERIFY(byKey(QStringLiteral("notif-empty"))); // still, without a current workspace
        QVERIFY(m_screen->rows().isEmpty());
    }

    // The toggle depends on which workspaces the centre has counts for. None, or only the current
    // one, keeps it hidden; the first count for another workspace brings it up, with the scope
    // still on this workspace.
    void scopeToggleVisibility()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        QVERIFY(!m_screen->scopeToggle()->isVisible());
        m_center->applyFrame(
            frame("notificationCreated", R"({"entry":{"id":"x","accId":"ws-a"},"unread":2})"));
        QVERIFY(!m_screen->scopeToggle()->isVisible()); // only the current workspace
        m_center->applyFrame(
            frame("notificationCreated", R"({"entry":{"id":"y","accId":"ws-b"},"unread":1})"));
        QVERIFY(m_screen->scopeToggle()->isVisible());
        QVERIFY(m_screen->scopeThisButton()->isChecked());
    }

    // The scope pills and the two actions share a line while they fit; a
    // narrow window moves the actions below, never on top of the pills.
    void barFitsItsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("wide") << 640 << true;
        QTest::newRow("narrow") << 370 << false;
    }
    void barFitsItsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, oneLine);
        QVERIFY(show(QStringLiteral("ws-a")));
        // A count for a second workspace makes the scope pills visible; without it there would be
        // nothing for the actions to collide with.
        m_center->applyFrame(
            frame("notificationCreated", R"({"entry":{"id":"y","accId":"ws-b"},"unread":1})"));
        QVERIFY(m_screen->scopeToggle()->isVisible());
        m_screen->resize(width, 720);
        // Converts a widget's rectangle to screen-widget coordinates, since rectangles can only be
        // compared in a common system, whatever parents the widgets have.
        const auto placed = [this](QWidget *w) {
            return QRect(w->mapTo(m_screen.get(), QPoint(0, 0)), w->size());
        };
        // The layout settles after the resize, so the positions are read only once the last button
        // lies within the new width.
        QTRY_VERIFY(placed(m_screen->clearAllButton()).right() <= width);
        const QRect pills = placed(m_screen->scopeToggle());
        const QRect mark = placed(m_screen->markAllReadButton());
        const QRect clear = placed(m_screen->clearAllButton());
        QVERIFY(!pills.intersects(mark));
        QVERIFY(!pills.intersects(clear));
        QVERIFY(!mark.intersects(clear));
        // On a shared line the action starts above the bottom of the pills; once moved below, it
        // does not. With pills from y 10 to 40, a top of 12 means one line and a top of 48 means
        // two.
        QCOMPARE(mark.top() < pills.bottom(), oneLine);
        QVERIFY(pills.left() >= 0);
    }

    // Grouping: no headings with one visible workspace; headings with names
    // (or "Workspace") under "All workspaces"; a feed loaded empty adds nothing.
    void groupsAndHeadings()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        ZelNotificationUnread reply;
        // A key with zero unread still counts as a workspace, which is why ws-c is requested below
        // when the scope widens.
        reply.byAcc = {
            {QStringLiteral("ws-a"), 2}, {QStringLiteral("ws-b"), 1}, {QStringLiteral("ws-c"), 0}};
        m_api->unreads[0].setValue(reply);
        answerList(0, QStringLiteral("ws-a"), 3, 2);
        QCOMPARE(m_screen->rows().size(), 3);
        QVERIFY(m_screen->headings().isEmpty());
        // Two of the three entries fall on the same day and share one label.
        QCOMPARE(m_screen->dayLabels(), (QStringList{"Today", "Yesterday"}));
        // The newest is "Just now", the next from ten hours ago shows its clock time.
        QCOMPARE(m_screen->rows()[0]->timeText(), QStringLiteral("Just now"));
        QCOMPARE(m_screen->rows()[1]->timeText(), QStringLiteral("6:07 AM"));
        QVERIFY(m_screen->rows()[0]->unreadDot()->isVisible());

        QTest::mouseClick(m_screen->scopeAllButton(), Qt::LeftButton);
        QCOMPARE(m_api->callsOf(QStringLiteral("list")), 3); // ws-b and ws-c
        // The index follows the request order, so this relies on ws-b being asked for before ws-c.
        answerList(1, QStringLiteral("ws-b"), 1, 1);
        answerList(2, QStringLiteral("ws-c"), 0, 0); // loaded empty: nothing, not even its heading
        // One heading for ws-a and one for ws-b. The "Acme" that stateWith() puts in the state
        // does not reach the headings, so both show the fallback.
        QCOMPARE(m_screen->headings(), (QStringList{"Workspace", "Workspace"}));
        // Three rows from ws-a, already loaded before the scope changed, plus one from ws-b.
        QCOMPARE(m_screen->rows().size(), 4);
        QVERIFY(!byKey(QStringLiteral("notif-heading-ws-c")));
        QVERIFY(m_screen->markAllReadButton()->isEnabled());
        QVERIFY(m_screen->clearAllButton()->isEnabled());

        // Leaves a picture in the temporary directory for looking at by eye; the test fails if it
        // cannot be written.
        const QImage shot = m_screen->grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("notification_center.png"))));

        // A row's tap: the analytics bucket and the opening.
        QTest::mouseClick(m_screen->rows()[0], Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(captured(QStringLiteral("notif_item_opened")),
                 QStringList{QStringLiteral("capture notif_item_opened type=comment")});
        // The opening goes through a coroutine callback, so its result is awaited.
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].id, QStringLiteral("n0"));
    }

    // A change keeps the row widgets of the entries still shown: a read frame
    // restyles its row, a new entry adds one row, a cleared one goes, and the
    // periodic rebuild only moves the time texts, without laying the texts out again.
    void rowsAreKeptAcrossChanges()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        // Settles the unread request without any counts, so the unread number comes from the page
        // that follows.
        m_api->unreads[0].setValue(std::nullopt);
        answerList(0, QStringLiteral("ws-a"), 3, 3);
        // Kept as the baseline: later comparisons are between pointers, so they pass only if the
        // very same widgets are reused.
        const QList<NotificationRow *> first = m_screen->rows();
        QCOMPARE(first.size(), 3);
        QVERIFY(first[1]->unreadDot()->isVisible());
        QList<int> layouts;
        for (NotificationRow *row : first)
            layouts.append(row->heightLayouts());

        m_center->applyFrame(
            frame("notificationRead", R"({"accId":"ws-a","ids":["n1"],"readAt":1,"unread":2})"));
        QCOMPARE(m_screen->rows(), first);
        QVERIFY(!first[1]->unreadDot()->isVisible());
        QVERIFY(first[0]->unreadDot()->isVisible());

        // Built at run time because createdAt has to equal the manual clock's present for the
        // entry to sort first and read "Just now".
        const QByteArray created =
            QStringLiteral(R"({"entry":{"id":"fresh","accId":"ws-a","type":"comment",)"
                           R"("createdAt":%1},"unread":3})")
                .arg(m_clock->now().toSecsSinceEpoch())
                .toUtf8();
        m_center->applyFrame(frame("notificationCreated", created.constData()));
        QCOMPARE(m_screen->rows().size(), 4);
        QCOMPARE(m_screen->rows()[0]->entry().id, QStringLiteral("fresh"));
        // The new row is inserted in front and the three old widgets move down unchanged.
        QCOMPARE(m_screen->rows().mid(1), first);
        QTRY_VERIFY(m_screen->rows()[0]->isVisible());

        // QPointer becomes null when the row is destroyed, which lets the test see the deletion
        // without touching a dead object. The deletion may come through the event loop, hence the
        // wait further down.
        QPointer<NotificationRow> gone = first[2];
        m_center->applyFrame(
            frame("notificationCleared", R"({"accId":"ws-a","ids":["n2"],"unread":2})"));
        QCOMPARE(m_screen->rows().size(), 3);
        QVERIFY(!m_screen->rows().contains(first[2]));
        QTRY_VERIFY(!gone);

        // A minute later: "Just now" becomes "1m ago" on the same widget.
        NotificationRow *newest = m_screen->rows()[1];
        // Row 1 is now n0, since "fresh" took the first place; n0 was created at the clock's
        // starting time.
        QCOMPARE(newest->timeText(), QStringLiteral("Just now"));
        // The read row's texts changed weight: it measured itself again.
        QTRY_VERIFY(first[1]->heightLayouts() > layouts[1]);
        // Lets outstanding layout work finish, so that it is not counted against the rebuild
        // measured next.
        QTest::qWait(20);
        // Taken again because the list has changed to fresh, n0 and n1, and the old indexes no
        // longer match.
        layouts.clear();
        for (NotificationRow *row : m_screen->rows())
            layouts.append(row->heightLayouts());
        // Moves the time forward and lets the periodic rebuild fire, with no real waiting.
        m_clock->advance(NotificationCenterScreen::kRebuildMs);
        QCOMPARE(m_screen->rows()[1], newest);
        QCOMPARE(newest->timeText(), QStringLiteral("1m ago"));
        // Gives a layout triggered by the rebuild the chance to run, so that the counters would
        // show it.
        QTest::qWait(20);
        QList<int> after;
        for (NotificationRow *row : m_screen->rows())
            after.append(row->heightLayouts());
        QCOMPARE(after, layouts);
    }

    // The day headings shown, in screen order: every label of the list that
    // is on screen, so a heading left behind by a rebuild counts too.
    QStringList visibleDays() const
    {
        QList<QLabel *> labels;
        for (QLabel *label :
             m_screen->list()->widget()->findChildren<QLabel *>(QStringLiteral("notif-day")))
            if (label->isVisible())
                labels << label;
        // findChildren() returns creation order, not position, so the labels are sorted by y. That
        // is relative to the parent, so the comparison holds for labels sharing one.
        std::sort(labels.begin(), labels.end(),
                  [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
        QStringList out;
        for (QLabel *label : labels)
            out << label->text();
        return out;
    }

    // Entries of one day that are not adjacent bring the same heading twice;
    // neither rebuilds nor "clear all" leave a heading behind.
    void repeatedDayHeadingsNeverPileUp()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        m_api->unreads[0].setValue(std::nullopt);
        ZelNotificationPage p = page(QStringLiteral("ws-a"), 0, 3, 0);
        const qint64 now = m_clock->now().toSecsSinceEpoch();
        // From 16:07 on 10 March these become 16:07 today, 10:07 on 9 March and 15:07 today. The
        // screen keeps the order of the page, so "Today" opens twice.
        p.entries[0].createdAt = now;
        p.entries[1].createdAt = now - 30 * 3600; // yesterday
        p.entries[2].createdAt = now - 3600;      // today again, after it
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("list")), 1);
        m_api->lists[0].setValue(p);
        const QStringList days{"Today", "Yesterday", "Today"};
        QCOMPARE(m_screen->dayLabels(), days);
        // dayLabels() is what the screen reports, visibleDays() what is really on display; a stray
        // label would show up only in the second.
        QTRY_COMPARE(visibleDays(), days);
        // Several rounds, because a heading left behind by each rebuild would make the list grow.
        for (int i = 0; i < 3; ++i) {
            m_clock->advance(NotificationCenterScreen::kRebuildMs);
            QCOMPARE(m_screen->dayLabels(), days);
            QTRY_COMPARE(visibleDays(), days);
        }

        QTest::mouseClick(m_screen->clearAllButton(), Qt::LeftButton);
        // The rows vanish before the server has answered; the reply is only given below and must
        // not bring a heading back.
        QTRY_VERIFY(m_screen->rows().isEmpty());
        QVERIFY(m_screen->dayLabels().isEmpty());
        QTRY_COMPARE(visibleDays(), QStringList());
        m_api->counts.last().setValue(ZelNotificationCounts{});
        QTRY_COMPARE(visibleDays(), QStringList());
    }

    // On a narrow screen a long headline wraps: every row is as high as its
    // texts need at its width, before and after a change of the list.
    void rowsAreAsHighAsTheirTexts()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        m_screen->resize(360, 720);
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        m_api->unreads[0].setValue(std::nullopt);
        ZelNotificationPage p = page(QStringLiteral("ws-a"), 0, 4, 4);
        for (int i = 0; i < p.entries.size(); ++i) {
            p.entries[i].type = QStringLiteral("newEvent");
            p.entries[i].ownerName = QStringLiteral("Chiara Rossi");
            p.entries[i].title =
                QStringLiteral("Quarterly planning of the northern region %1").arg(i);
            p.entries[i].description = QStringLiteral("Agenda and notes");
            p.entries[i].createdAt = m_clock->now().toSecsSinceEpoch() - i * 600;
        }
        m_api->lists[0].setValue(p);
        // The minimum width rules out rows that have not been laid out yet, whose height could
        // match by accident.
        const auto fits = [this] {
            for (NotificationRow *row : m_screen->rows())
                if (row->width() < 100 || row->height() != row->heightForWidth(row->width()))
                    return false;
            return true;
        };
        QTRY_VERIFY(fits());
        // Proves that the headline really wrapped; otherwise the height check would say nothing
        // about long texts.
        QVERIFY(m_screen->rows()[0]->height() > 90); // three lines of text at least
        // Reading a row changes the weight of its text and so possibly its wrapping, which makes
        // it measure itself again.
        m_center->applyFrame(
            frame("notificationRead", R"({"accId":"ws-a","ids":["n1"],"readAt":1,"unread":3})"));
        QTRY_VERIFY(fits());
        m_screen->resize(300, 720);
        QTRY_VERIFY(fits());
        const QImage shot = m_screen->grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("notification_center_narrow.png"))));
    }

    void allFeedsEmptyShowsThePanel()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        m_api->unreads[0].setValue(std::nullopt);
        answerList(0, QStringLiteral("ws-a"), 0, 0);
        QVERIFY(byKey(QStringLiteral("notif-empty")));
        // With no entries there is nothing to mark or clear, so both actions are off.
        QVERIFY(!m_screen->markAllReadButton()->isEnabled());
        QVERIFY(!m_screen->clearAllButton()->isEnabled());
    }

    void errorPanelRetries()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        m_api->unreads[0].setValue(std::nullopt);
        // The first page fails while the feed has no rows, the case in which the error panel with
        // its retry button appears.
        m_api->lists[0].setError(FakeCenterApi::failure());
        auto *retry = byKey<QPushButton>(QStringLiteral("notif-retry-ws-a"));
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(captured(QStringLiteral("ui_error_state")).size(), 1);
        QVERIFY(captured(QStringLiteral("ui_error_state"))[0].contains(
            QStringLiteral("surface=notifications")));
        QCOMPARE(m_api->callsOf(QStringLiteral("list")), 2);
        // The retry starts again from the first page.
        QCOMPARE(m_api->calls.last().offset, 0);
    }

    void showMoreAndLoading()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        m_api->unreads[0].setValue(std::nullopt);
        answerList(0, QStringLiteral("ws-a"), 30, 30);
        auto *more = byKey<QPushButton>(QStringLiteral("notif-show-more-ws-a"));
        QVERIFY(more);
        QCOMPARE(more->text(), QStringLiteral("Show more"));
        QTest::mouseClick(more, Qt::LeftButton);
        // The next page starts after the 30 entries already held.
        QCOMPARE(m_api->calls.last().offset, 30);
        // Looked up again, since the rebuild may have replaced the button.
        more = byKey<QPushButton>(QStringLiteral("notif-show-more-ws-a"));
        QCOMPARE(more->text(), QStringLiteral("Loading…"));
        // Disabled while the page is on its way, so a second click cannot request it twice.
        QVERIFY(!more->isEnabled());
        m_api->lists[1].setError(FakeCenterApi::failure());
        // The rows and the button stay; the error is not shown while rows exist.
        QCOMPARE(m_screen->rows().size(), 30);
        QVERIFY(byKey(QStringLiteral("notif-show-more-ws-a")));
        QVERIFY(!byKey(QStringLiteral("notif-retry-ws-a")));
    }

    void commandFailuresShowTheirMessage()
    {
        QVERIFY(show(QStringLiteral("ws-a")));
        QTRY_COMPARE(m_api->callsOf(QStringLiteral("unread")), 1);
        m_api->unreads[0].setValue(std::nullopt);
        answerList(0, QStringLiteral("ws-a"), 2, 2);
        QTest::mouseClick(m_screen->markAllReadButton(), Qt::LeftButton);
        QCOMPARE(captured(QStringLiteral("notif_mark_all_read")).size(), 1);
        // The command has already taken effect on the screen's side; failing its request is what
        // triggers the message and the return to the earlier count.
        m_api->counts[0].setError(FakeCenterApi::failure());
        QCOMPARE(m_toasts, QStringList{"Couldn't mark notifications as read. Try again."});
        QCOMPARE(m_center->state().unreadByAcc.value(QStringLiteral("ws-a")), 2); // restored
        QTest::mouseClick(m_screen->clearAllButton(), Qt::LeftButton);
        QCOMPARE(captured(QStringLiteral("notif_clear_all")).size(), 1);
        m_api->counts.last().setError(FakeCenterApi::failure());
        QCOMPARE(m_toasts.last(), QStringLiteral("Couldn't clear notifications. Try again."));
        // Clearing removes the rows at once, as the day heading test shows, so their presence here
        // means the failure put them back.
        QCOMPARE(m_screen->rows().size(), 2);
    }

    // The bell follows the process's centre: no badge at 0, the number, "99+".
    void bellBadge()
    {
        zelNotifier().setStateForTest(stateWith(QStringLiteral("ws-a")));
        // The bell reads the process-wide centre, not m_center, so this test drives that one. It
        // outlives the test, which is why rebuild() is called at both ends.
        NotificationCenter &center = notificationCenter();
        center.rebuild();
        NotificationBellButton bell;
        bell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bell));
        QVERIFY(!bell.badge());
        QCOMPARE(bell.label(), QStringLiteral("Notifications"));
        center.applyFrame(frame("notificationRead", R"({"accId":"ws-a","unread":7})"));
        QVERIFY(bell.badge());
        QCOMPARE(bell.badge()->text(), QStringLiteral("7"));
        QCOMPARE(bell.label(), QStringLiteral("Notifications, 7 unread"));
        QCOMPARE(bell.toolTip(), bell.label());
        // The badge sums all workspaces, not just the current one: 7 + 143 = 150, which is over
        // 99.
        center.applyFrame(frame("notificationRead", R"({"accId":"ws-b","unread":143})"));
        QCOMPARE(bell.badge()->text(), QStringLiteral("99+"));
        // The badge lies on top of the button, so mouse events have to pass through it for the
        // bell to stay clickable there.
        QVERIFY(bell.badge()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(bell.badge()->geometry().right() <= bell.width());
        // ws-b is emptied first and ws-a then lowered from 7 to 1, leaving a total of exactly 1.
        center.applyFrame(frame("notificationRead", R"({"accId":"ws-b","unread":0})"));
        center.applyFrame(frame("notificationRead", R"({"accId":"ws-a","unread":1})"));
        QCOMPARE(bell.label(), QStringLiteral("Notifications, 1 unread"));
        center.applyFrame(frame("notificationRead", R"({"accId":"ws-a","unread":0})"));
        // At zero the badge is absent altogether, not merely blank.
        QVERIFY(!bell.badge());
        center.rebuild();
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its
// meta-object code to be compiled.
QTEST_MAIN(TstNotificationScreen)
#include "tst_notification_screen.moc"
