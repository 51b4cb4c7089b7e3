// The notification settings screen with a manual clock and a fake server: the
// kind rows' rules, mutes with their notes and expiry, the menu, the channel
// rows and the write chain with its undo and quiet reload.
#include "api/rpc/rpc_notification.h"
#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "providers/zel.h"
#include "screens/notifications/notification_settings_screen.h"
#include "screens/workspaces/streams_dialog.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "utils/shared_result.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zel;

namespace {

// Drives the notification settings screen through a fake API that records its calls and leaves
// them waiting, so a test decides when a load or a write ends and with what result. For each test,
// init() makes a new API and a clock set to 10:15, and show() builds the screen and answers its
// first load. The test then clicks widgets or moves the clock and compares rows, recorded calls,
// analytics and toasts. cleanup() destroys the screen first and then fails what still waits. The
// signed-in state, analytics client and toast presenter are process-wide and set once.
struct SettingsCall
{
    QString method; // "get", "setChannel", "mute", "unmute"
    QString detail;
};

class FakeSettingsApi : public NotificationSettingsApi
{
public:
    QList<SettingsCall> calls;
    // Copies that share their state with the suspended coroutine: setting gets[0] here resumes the
    // load that awaits it. The index is the order of the loads, so gets[1] is the reload after a
    // write.
    QList<SharedResult<ZelNotificationSettings>> gets;
    // One entry per write that has started. A change still queued in the screen has no entry yet,
    // so this size can be smaller than pendingWrites().
    QList<SharedResult<RpcEmpty>> writes;

    QCoro::Task<ZelNotificationSettings> get(QString accId) override
    {
        // Recorded before the coroutine suspends, so count("get") already includes a load that has
        // no answer yet.
        calls.append({QStringLiteral("get"), accId});
        SharedResult<ZelNotificationSettings> r;
        gets.append(r);
        co_return co_await r;
    }
    QCoro::Task<RpcEmpty> setChannel(QString, NotificationChannel channel, bool enable) override
    {
        return written(QStringLiteral("setChannel"),
                       notificationChannelName(channel) + (enable ? " on" : " off"));
    }
    // The snooze is in minutes and is added to the detail only when given: three hours become
    // "globalCalls 180", a mute without an end just "globalChats".
    QCoro::Task<RpcEmpty> mute(QString, NotificationKind kind,
                               std::optional<qint64> snooze) override
    {
        return written(QStringLiteral("mute"),
                       notificationKindName(kind) +
                           (snooze ? QStringLiteral(" ") + QString::number(*snooze) : QString()));
    }
    QCoro::Task<RpcEmpty> unmute(QString, NotificationKind kind) override
    {
        return written(QStringLiteral("unmute"), notificationKindName(kind));
    }
    // Adds each comparison as 0 or 1, so the method name must match in full: "mute" does not count
    // "unmute".
    qsizetype count(const QString &method) const
    {
        qsizetype n = 0;
        for (const auto &c : calls)
            n += c.method == method;
        return n;
    }
    // Ends the waiting coroutines with an error. It goes over all the entries, including those a
    // test has answered or an earlier round has failed.
    void failPending()
    {
        auto failure = std::make_exception_ptr(std::runtime_error("offline"));
        for (auto &r : gets)
            r.setError(failure);
        for (auto &r : writes)
            r.setError(failure);
    }

private:
    // The common end of the three writes: it records the call, then waits for the test. The
    // strings are taken by value, so they live in the coroutine's own frame while it is suspended.
    QCoro::Task<RpcEmpty> written(QString method, QString detail)
    {
        calls.append({method, detail});
        SharedResult<RpcEmpty> r;
        writes.append(r);
        co_return co_await r;
    }
};

ZelState signedIn()
{
    ZelUser user;
    user.id = 1;
    ZelState state{user, std::nullopt};
    state.workspace =
        ZelSelectedWorkspace{QStringLiteral("ws-a"), QStringLiteral("Acme"), nullptr, {}};
    return state;
}

} // namespace

// Qt calls init() and cleanup() around each test function and each of its data rows. The API,
// clock and screen are therefore new each time, while m_events and m_toasts are only emptied,
// because the analytics client and the presenter set in initTestCase() keep writing to these same
// lists.
class TstNotificationSettings : public QObject
{
    Q_OBJECT

    QStringList m_events;
    QStringList m_toasts;
    std::shared_ptr<FakeSettingsApi> m_api;
    // The screen holds a plain pointer to this clock. It is declared before m_screen, so the
    // screen is destroyed first.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<NotificationSettingsScreen> m_screen;

    // The screen at 10:15 with the given settings loaded.
    NotificationSettingsScreen *show(const ZelNotificationSettings &settings = {})
    {
        m_screen = std::make_unique<NotificationSettingsScreen>(m_api, m_clock.get());
        m_screen->resize(560, 1400);
        m_screen->show();
        // The screen must have asked for its settings exactly once by now. Otherwise the null
        // result fails the caller's QVERIFY(show()).
        if (!QTest::qWaitForWindowExposed(m_screen.get()) || m_api->gets.size() != 1)
            return nullptr;
        // Resumes the load, and the rows are there when show() returns: the tests use them without
        // waiting.
        m_api->gets[0].setValue(settings);
        return m_screen.get();
    }
    // Looks the row up anew on each call. Tests call it again after a change instead of trusting a
    // row pointer they took before.
    NotificationKindRow *row(NotificationKind kind) { return m_screen->kindRow(kind); }
    qint64 nowSec() const { return m_clock->now().toSecsSinceEpoch(); }
    // One stored mute: createdAt in seconds since the epoch, snooze in minutes, where 0 means no
    // end.
    static ZelNotificationSettings muted(NotificationKind kind, qint64 createdAt, qint64 snooze)
    {
        return ZelNotificationSettings{}.withMute(kind, ZelStoredMute{createdAt, snooze});
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the form of the times in the notes, such as "1:15 PM" and "Mar 12, 10:15 AM",
        // whatever the machine's own locale is.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        AppToast::setPresenter([this](QWidget *, const QString &m) { m_toasts.append(m); });
        zelNotifier().setStateForTest(signedIn());
    }
    void init()
    {
        m_events.clear();
        m_toasts.clear();
        m_api = std::make_shared<FakeSettingsApi>();
        m_clock = std::make_unique<ManualClock>();
        // A wall time without a zone is local time, so the expected notes hold in whichever zone
        // the tests run.
        m_clock->setWallTime(QDateTime(QDate(2026, 3, 10), QTime(10, 15)));
    }
    void cleanup()
    {
        // The screen goes before the failures are sent, so they cannot undo rows or show toasts in
        // a screen that is being taken down.
        m_screen.reset();
        // Queued writes start from the event loop once the one before ends.
        for (int i = 0; i < 5; ++i) {
            // Each round fails what waits now, then lets the event loop start the next queued
            // write, which the following round fails. The tests here queue two writes at most, so
            // five rounds are enough.
            m_api->failPending();
            QCoreApplication::processEvents();
        }
    }

    void enabledRules_data()
    {
        QTest::addColumn<QString>("muted"); // kinds muted until removed
        // The names stand in the order of allNotificationKinds(), because the test joins them in
        // that order and compares one string.
        QTest::addColumn<QString>("enabled");
        QTest::newRow("nothing muted: exe off")
            << ""
            << "global,globalCalls,globalEvents,globalChats,globalActors";
        QTest::newRow("events muted: exe on")
            << "globalEvents"
            << "global,globalCalls,globalEvents,globalEventsExe,globalChats,globalActors";
        // A global mute wins over the events mute: globalEventsExe, which the events mute alone
        // would enable, is off again.
        QTest::newRow("global muted: only global") << "global,globalEvents"
                                                   << "global";
    }
    void enabledRules()
    {
        QFETCH(QString, muted);
        QFETCH(QString, enabled);
        ZelNotificationSettings s;
        for (NotificationKind kind : allNotificationKinds()) {
            // Splitting compares whole names; a plain text search would find "global" inside
            // "globalEvents". The mute {1, 0} was created long ago but has no end, so it still
            // holds.
            if (muted.split(',').contains(notificationKindName(kind)))
                s = s.withMute(kind, ZelStoredMute{1, 0});
        }
        QVERIFY(show(s));
        QStringList on;
        for (NotificationKind kind : allNotificationKinds()) {
            NotificationKindRow *r = row(kind);
            QVERIFY(r);
            QCOMPARE(r->notifySwitch()->isEnabled(), r->menuButton()->isEnabled());
            if (r->notifySwitch()->isEnabled())
                on << notificationKindName(kind);
        }
        QCOMPARE(on.join(','), enabled);
        // The comma keeps "globalEvents" from counting as a global mute. It works because the data
        // row lists another kind after "global".
        const bool globalMuted = muted.contains(QLatin1String("global,"));
        for (NotificationChannel channel : allNotificationChannels())
            QCOMPARE(m_screen->channelSwitch(channel)->isEnabled(), !globalMuted);
        // Chips and notes still show on disabled rows.
        QCOMPARE(row(NotificationKind::globalEvents)->chip()->text(),
                 muted.contains(QLatin1String("globalEvents")) ? QStringLiteral("Disabled")
                                                               : QStringLiteral("Active"));
    }

    // Muting calls for 3 hours at 10:15: "Disabled" until 13:15, the call
    // with snooze 180 and the analytics "3h"; three hours later "Active"
    // again without a call.
    void muteForThreeHours()
    {
        QVERIFY(show());
        NotificationKindRow *calls = row(NotificationKind::globalCalls);
        QCOMPARE(calls->chip()->text(), QStringLiteral("Active"));
        // An active row offers four mutes. A muted one has a fifth action, "Turn back on", at the
        // end.
        QCOMPARE(calls->menu()->actions().size(), 4);
        calls->menu()->actions()[1]->trigger();
        calls = row(NotificationKind::globalCalls);
        // The row changes before writes[0] has an answer: the screen applies a change first and
        // saves it afterwards.
        QCOMPARE(calls->chip()->text(), QStringLiteral("Disabled"));
        QCOMPARE(calls->note()->text(), QStringLiteral("Notifications are off until 1:15 PM"));
        QCOMPARE(calls->menu()->actions().size(), 5);
        QCOMPARE(calls->menu()->actions().last()->text(), QStringLiteral("Turn back on"));
        QCOMPARE(m_api->calls.last().method, QStringLiteral("mute"));
        QCOMPARE(m_api->calls.last().detail, QStringLiteral("globalCalls 180"));
        // Comparing the whole filtered list also proves that one change sends one event. Analytics
        // calls the kind "calls", while the API detail says "globalCalls".
        QCOMPARE(m_events.filter("notif_setting_changed"),
                 QStringList{"capture notif_setting_changed type=calls,enabled=off,duration=3h"});
        m_api->writes[0].setValue(RpcEmpty{});
        QCOMPARE(m_api->count("get"), 2); // the quiet reload
        // The server confirms the same mute, created at 10:15 for 180 minutes, so the end stays at
        // 13:15 after the reload.
        m_api->gets[1].setValue(muted(NotificationKind::globalCalls, nowSec(), 180));
        const QImage shot = m_screen->grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("notification_settings.png"))));
        const qsizetype before = m_api->calls.size();
        // Three hours reach the end of the mute exactly. The added rebuild interval lets a refresh
        // fall after it.
        m_clock->advance(3 * 3600 * 1000 + NotificationSettingsScreen::kRebuildMs);
        QCOMPARE(row(NotificationKind::globalCalls)->chip()->text(), QStringLiteral("Active"));
        QCOMPARE(m_api->calls.size(), before);
    }

    // The periodic refresh moves the times on in the rows already shown: an
    // open mute menu stays open, the focus stays, and a note crossing into
    // the day it ends reads the time alone.
    void refreshKeepsTheWidgets()
    {
        QVERIFY(show(muted(NotificationKind::globalChats, nowSec(), 2 * 1440)));
        // A QPointer turns null when its widget is deleted, which is how the test tells a kept row
        // from a rebuilt one.
        QPointer<NotificationKindRow> chats = row(NotificationKind::globalChats);
        QPointer<NotificationKindRow> calls = row(NotificationKind::globalCalls);
        QCOMPARE(chats->note()->text(),
                 QStringLiteral("Notifications are off until Mar 12, 10:15 AM"));
        m_screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
        calls->notifySwitch()->setFocus();
        QTRY_VERIFY(calls->notifySwitch()->hasFocus());
        // The mute menu is the row's own: kept rows keep an open menu open
        // (the offscreen platform closes popups by itself, so the menu object
        // stands for it).
        QPointer<QMenu> menu = calls->menu();
        m_clock->advance(NotificationSettingsScreen::kRebuildMs);
        QCoreApplication::processEvents();
        QVERIFY(chats && calls && menu);
        QCOMPARE(row(NotificationKind::globalCalls), calls.data());
        // Focus is set again so that the check after the next refresh speaks for that refresh
        // alone.
        calls->notifySwitch()->setFocus();
        QTRY_VERIFY(calls->notifySwitch()->hasFocus());
        m_clock->advance(NotificationSettingsScreen::kRebuildMs);
        QCoreApplication::processEvents();
        QVERIFY(calls);
        QVERIFY(calls->notifySwitch()->hasFocus());

        // Into the day the mute ends (12 March, 00:15): the same row, its
        // note with the time alone.
        m_clock->advance(38 * 3600 * 1000);
        // 38 hours after 10:15 on 10 March is 00:15 on 12 March, plus the two refresh intervals
        // already passed. The mute of 2880 minutes ends at 10:15 that day, so the date drops out
        // of the note.
        QCoreApplication::processEvents();
        QVERIFY(chats);
        QCOMPARE(row(NotificationKind::globalChats), chats.data());
        QCOMPARE(chats->note()->text(), QStringLiteral("Notifications are off until 10:15 AM"));
        QCOMPARE(m_api->count("get"), 1);
    }

    void muteForADayShowsTheDate()
    {
        QVERIFY(show());
        // The action at index 2 mutes for 1440 minutes. The end falls on the next day, so the note
        // needs the date.
        row(NotificationKind::globalChats)->menu()->actions()[2]->trigger();
        QCOMPARE(row(NotificationKind::globalChats)->note()->text(),
                 QStringLiteral("Notifications are off until Mar 11, 10:15 AM"));
        QCOMPARE(m_api->calls.last().detail, QStringLiteral("globalChats 1440"));
    }

    void switchOffAndOn()
    {
        QVERIFY(show());
        StreamSwitch *notify = row(NotificationKind::globalChats)->notifySwitch();
        QTest::mouseClick(notify, Qt::LeftButton);
        QCOMPARE(m_api->calls.last().method, QStringLiteral("mute"));
        QCOMPARE(m_api->calls.last().detail, QStringLiteral("globalChats")); // no snooze
        QCOMPARE(row(NotificationKind::globalChats)->note()->text(),
                 QStringLiteral("Notifications are off"));
        // The first write is still unanswered, so this change waits in the chain and the last
        // recorded call remains the mute.
        QTest::mouseClick(row(NotificationKind::globalChats)->notifySwitch(), Qt::LeftButton);
        m_api->writes[0].setValue(RpcEmpty{}); // the second write waits for the first
        // The queued write starts from the event loop, so the check has to wait for it. The row is
        // active again before this second write is answered.
        QTRY_COMPARE(m_api->calls.last().method, QStringLiteral("unmute"));
        QVERIFY(row(NotificationKind::globalChats)->isActive());
        QCOMPARE(m_events.filter("notif_setting_changed").last(),
                 QStringLiteral("capture notif_setting_changed type=chats,enabled=on"));
    }

    // Two quick changes, the first fails: only it is undone, the second stays,
    // and one quiet reload follows the last write.
    void failedWriteUndoesOnlyItself()
    {
        QVERIFY(show());
        row(NotificationKind::globalCalls)->menu()->actions()[0]->trigger();
        row(NotificationKind::globalActors)->menu()->actions()[3]->trigger();
        QCOMPARE(m_api->writes.size(), 1); // the second waits for the first
        QCOMPARE(m_screen->pendingWrites(), 2);
        // The refusal takes effect at once: the toast and the undone row are checked without
        // waiting. Only the start of the second write needs the event loop.
        m_api->writes[0].setError(std::make_exception_ptr(std::runtime_error("refused")));
        QCOMPARE(m_toasts, QStringList{"Couldn't save the change. Try again."});
        QVERIFY(row(NotificationKind::globalCalls)->isActive());
        QVERIFY(!row(NotificationKind::globalActors)->isActive());
        QTRY_COMPARE(m_api->writes.size(), 2);
        QCOMPARE(m_api->count("get"), 1); // no reload while a write is pending
        m_api->writes[1].setValue(RpcEmpty{});
        QCOMPARE(m_api->count("get"), 2);
        // This answer differs on purpose from what the screen shows: no mute for actors, and email
        // off. Both checks pass only if the reload replaces the local state.
        m_api->gets[1].setValue(
            ZelNotificationSettings{}.withChannel(NotificationChannel::email, false));
        QVERIFY(row(NotificationKind::globalActors)->isActive()); // the server's state
        QVERIFY(!m_screen->channelSwitch(NotificationChannel::email)->isChecked());
    }

    void expiredBesideIndefiniteIsOffWithoutEnd()
    {
        ZelNotificationSettings s;
        // The first mute ran for 60 minutes from two hours ago, so it ended an hour ago. The
        // second began a minute ago and has no end, so the note must name no time.
        s.mutes.insert(NotificationKind::globalEvents,
                       {ZelStoredMute{nowSec() - 7200, 60}, ZelStoredMute{nowSec() - 60, 0}});
        s.mutes.insert(NotificationKind::globalChats, {ZelStoredMute{nowSec() - 7200, 60}});
        QVERIFY(show(s));
        QCOMPARE(row(NotificationKind::globalEvents)->note()->text(),
                 QStringLiteral("Notifications are off"));
        QVERIFY(row(NotificationKind::globalChats)->isActive());
    }

    void channelRows()
    {
        QVERIFY(show());
        QTest::mouseClick(m_screen->channelSwitch(NotificationChannel::mobPush), Qt::LeftButton);
        QCOMPARE(m_api->calls.last().detail, QStringLiteral("mobPush off"));
        // Analytics writes the channel as "mob_push", while the API detail above has "mobPush".
        QCOMPARE(m_events.filter("notif_setting_changed"),
                 QStringList{"capture notif_setting_changed type=mob_push,enabled=off"});
        QVERIFY(!m_screen->channelSwitch(NotificationChannel::mobPush)->isChecked());
    }

    void firstLoadFailureShowsRetry()
    {
        // Built without show(), because that helper answers the first load with success and this
        // test has to fail it.
        m_screen = std::make_unique<NotificationSettingsScreen>(m_api, m_clock.get());
        m_screen->show();
        QVERIFY(m_screen->findChild<QWidget *>(QStringLiteral("notif-settings-loading")));
        m_api->gets[0].setError(std::make_exception_ptr(std::runtime_error("offline")));
        auto *retry = m_screen->findChild<QPushButton *>(QStringLiteral("notif-settings-retry"));
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(m_events.filter("ui_error_state").size(), 1);
        QVERIFY(m_events.filter("ui_error_state")[0].contains("notification_settings"));
        // The second load comes from the retry button alone; the failure itself starts none.
        QCOMPARE(m_api->count("get"), 2);
    }
};

QTEST_MAIN(TstNotificationSettings)
#include "tst_notification_settings.moc"
