// The actor menu against the dev server over HTTPS, reached the way the
// client reaches it: the row's "more" runs the handler the client binds at
// start-up. Muting runs under the loader and changes the event only after the
// server took it; a refused call leaves it unchanged and is reported once.

#include "Zelvaro/kit_bindings.h"
#include "actor_card_event.h"
#include "actor_menu.h"
#include "actor_quick_actions.h"
#include "actor_row_card.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "bottom_action_sheet.h"
#include "swipe_action_button.h"
#include "swipe_actions_layer.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "view_fixture.h"
#include "widgets/ui/loader_service.h"
#include "zel_icon.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"
#include "zel_swipe_actions.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kEvent = QStringLiteral("acme-event-kickoff");
} // namespace

class TstE2eActorMenu : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    std::shared_ptr<ZelActor> m_actor;
    ManualClock m_swipeClock;
    QStringList m_uncaught;

    std::shared_ptr<ZelActor> fetch()
    {
        QString error;
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, kEvent), &error);
        if (!actor)
            qWarning() << error;
        return actor.value_or(nullptr);
    }
    QList<Json> muteCalls() const
    {
        QList<Json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == QLatin1String("notification/settings/create"))
                out << r.params;
        return out;
    }
    struct Row
    {
        ThemedWindow window{ZelBrightness::light, QSize(480, 640)};
        ActorCardEvent *row = nullptr;
    };
    void showRow(Row &r)
    {
        r.row = r.window.add(new ActorCardEvent(m_actor, QStringLiteral("events")));
        r.window.layout->addStretch();
        LoaderService::setOverlayHost(r.window.root.get());
        r.window.show();
    }
    // Opens the row's trailing actions with a swipe and lets them settle.
    SwipeActionButton *revealMore(Row &r)
    {
        ZelSwipeActions *swipe = r.row->swipeActions();
        swipe->dragStart();
        swipe->dragUpdate(-200);
        swipe->dragEnd(0);
        m_swipeClock.advance(ZelSwipeActions::kSettleMs + 50);
        return swipe->actionsLayer()->button(QStringLiteral("more"));
    }
    BottomActionSheet *sheetOf(Row &r) const
    {
        const auto sheets = ZelModalSheet::openSheets(r.window.root.get());
        return sheets.isEmpty() ? nullptr
                                : qobject_cast<BottomActionSheet *>(sheets.last()->content());
    }
    void tap(Row &r, const QString &title)
    {
        BottomActionSheet *sheet = sheetOf(r);
        QVERIFY(sheet);
        for (MenuItemView *v : sheet->currentPanel()->entries()) {
            if (v->item().title == title) {
                QTest::mouseClick(r.window.root->windowHandle(), Qt::LeftButton, {},
                                  v->mapTo(r.window.root.get(), v->rect().center()));
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no entry ") + title));
    }
    void ensureUnmuted()
    {
        if (m_actor->isMuted())
            QCoro::waitFor(actorMenuUnmute(m_actor));
        QVERIFY(!m_actor->isMuted());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        ZelPlatformSettings::instance().setDisableAnimations(true);
        ZelSwipeActions::setClock(&m_swipeClock);
        // The client's own binding of the row's "more".
        zel_app::bindKitServices();
        AppToast::setPresenter([](QWidget *, const QString &) {});
        setUncaughtHandler([this](const std::exception_ptr &error, const QString &source) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                m_uncaught << source + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        });
        m_actor = fetch();
        QVERIFY(m_actor);
    }
    void init()
    {
        QVERIFY(m_server.prepare());
        ensureUnmuted();
        QVERIFY(m_server.reset());
        m_uncaught.clear();
    }
    void cleanup() { LoaderService::setOverlayHost(nullptr); }
    void cleanupTestCase()
    {
        ensureUnmuted();
        ActorQuickActions::setMoreHandler({});
        ZelSwipeActions::setClock(nullptr);
        setUncaughtHandler({});
    }

    // From a row: "more" opens the menu, Mute, 8 hours: the loader shows, the
    // event is muted once the server took it, and the row shows the mark.
    void muteForEightHoursFromARow()
    {
        Row r;
        showRow(r);
        QVERIFY(!r.row->card()->showsMuted());
        SwipeActionButton *more = revealMore(r);
        QVERIFY(more && more->isVisible());
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(sheetOf(r));
        tap(r, QStringLiteral("Mute"));
        QCOMPARE(sheetOf(r)->depth(), 2);
        tap(r, QStringLiteral("8 hours"));
        QVERIFY(!sheetOf(r)); // closed before the call
        QVERIFY(LoaderService::isShown());
        QVERIFY(!m_actor->isMuted());
        QTRY_VERIFY_WITH_TIMEOUT(m_actor->isMuted(), 15000);
        QTRY_VERIFY(!LoaderService::isShown());
        QTRY_VERIFY(r.row->card()->showsMuted());
        const auto calls = muteCalls();
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls.first().value("snooze", Json()) == Json(480));
        QCOMPARE(m_actor->notificationSettings->snooze, 480);
        QVERIFY(r.window.root->grab().toImage().save(
            QDir::temp().filePath(QStringLiteral("zel_actor_menu_row.png"))));
        // The server keeps it: a fresh read shows the event muted.
        const auto again = fetch();
        QVERIFY(again && again->isMuted());
        QVERIFY(m_uncaught.isEmpty());
    }

    // Mute for 1 day sends 1440 minutes; for ever sends no snooze; unmute
    // clears the mark after the server call.
    void durations_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Json>("snooze");
        QTest::newRow("one day") << "1 day" << Json(1440);
        QTest::newRow("for ever") << "Mute forever" << Json();
    }
    void durations()
    {
        QFETCH(QString, entry);
        QFETCH(Json, snooze);
        Row r;
        showRow(r);
        // The keyboard reaches "more" too: Space on the revealed button.
        SwipeActionButton *more = revealMore(r);
        more->setFocus();
        QTest::keyClick(more, Qt::Key_Space);
        QTRY_VERIFY(sheetOf(r));
        tap(r, QStringLiteral("Mute"));
        tap(r, entry);
        QTRY_VERIFY_WITH_TIMEOUT(m_actor->isMuted(), 15000);
        const auto calls = muteCalls();
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls.first().value("snooze", Json()) == snooze);
        QTRY_VERIFY(!LoaderService::isShown());

        // Unmute from the menu, opened by the screen reader's action this time.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(r.row->swipeActions());
        QVERIFY(iface && iface->actionInterface());
        iface->actionInterface()->doAction(QStringLiteral("More"));
        QTRY_VERIFY(sheetOf(r));
        tap(r, QStringLiteral("Unmute"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_actor->isMuted(), 15000);
        QCOMPARE(m_server.countOf(QStringLiteral("notification/settings/delete")), 1);
        QTRY_VERIFY(!r.row->card()->showsMuted());
    }

    // A refused mute removes the loader, leaves the event unchanged and is
    // reported once as an uncaught error.
    void aRefusedMuteChangesNothing()
    {
        QVERIFY(m_server.fault(Json{{"match", "notification/settings/create"},
                                    {"mode", "rpcError"},
                                    {"reason", "internalError"},
                                    {"message", "refused for the test"},
                                    {"times", 1}}));
        Row r;
        showRow(r);
        QTest::mouseClick(revealMore(r), Qt::LeftButton);
        QTRY_VERIFY(sheetOf(r));
        tap(r, QStringLiteral("Mute"));
        tap(r, QStringLiteral("1 hour"));
        QVERIFY(LoaderService::isShown());
        QTRY_COMPARE_WITH_TIMEOUT(m_uncaught.size(), 1, 15000);
        QVERIFY(m_uncaught.first().startsWith(QStringLiteral("actor_menu_mute: ")));
        QVERIFY(!LoaderService::isShown());
        QVERIFY(!m_actor->isMuted());
        QVERIFY(!r.row->card()->showsMuted());
        QCOMPARE(muteCalls().size(), 1);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstE2eActorMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_actor_menu.moc"
