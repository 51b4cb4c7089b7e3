// The workspaces screen offscreen: the empty state, the list by name with
// the selected one checked, picking, the connect dialog, and the error with
// retry when the local database cannot be read.
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"
#include "temp_home.h"
#include "view_fixture.h"
#include "workspace_test_support.h"

#include "core/analytics/zel_analytics.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "kit_list_row.h"
#include "providers/zel.h"
#include "screens/workspaces/connect_host_dialog.h"
#include "screens/workspaces/workspace_sidebar_parts.h"
#include "screens/workspaces/workspace_switch.h"
#include "screens/workspaces/workspace_tile.h"
#include "screens/workspaces/workspaces_list.h"
#include "screens/workspaces/workspaces_screen.h"
#include "zel_floating_button.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace zel;
using wstest::renameTable;
using wstest::signedIn;

// initTestCase installs the switcher, the connector and the analytics client once for the whole
// run, and they write into these lists. init empties the lists before each test and each data row,
// so a test reads only its own records.
class TstWorkspacesScreen : public QObject
{
    Q_OBJECT

    QStringList m_events;
    // Ids handed to the switcher, in call order. The replacement switcher only records, so a pick
    // leaves the session's selected workspace as it was.
    QStringList m_switched;
    QList<QUrl> m_connected;

    // Each row is id, name, site. The logout comes first to drop what an earlier test stored, so
    // store({}) leaves the table empty.
    void store(std::initializer_list<std::array<const char *, 3>> rows)
    {
        QCoro::waitFor(Storage::db().logout());
        for (const auto &[id, name, site] : rows)
            QCoro::waitFor(Storage::db().upsertWorkspace(id, name, "active", site));
    }

    // A shown screen whose first read has arrived.
    std::unique_ptr<WorkspacesScreen> open()
    {
        // The read may complete inside the constructor: wait for its outcome.
        auto screen = std::make_unique<WorkspacesScreen>();
        screen->resize(480, 720);
        screen->show();
        // The state is polled because a signal spy made after the constructor could miss a read
        // that had already finished. On a timeout the caller gets null, so each test checks the
        // screen before using it.
        if (!QTest::qWaitForWindowExposed(screen.get()) || !QTest::qWaitFor([&] {
                return screen->list()->shown() != WorkspacesList::Shown::loading;
            }))
            return nullptr;
        return screen;
    }

    // Opens the dialog as a user would, by clicking the connect button, and returns null if no
    // visible dialog turns up in time.
    ConnectHostDialog *dialogOf(WorkspacesScreen &screen)
    {
        // The click aims at buttonRect, the button itself inside its widget, and not at the middle
        // of the widget.
        QTest::mouseClick(screen.connectButton(), Qt::LeftButton, Qt::NoModifier,
                          screen.connectButton()->buttonRect().center());
        ConnectHostDialog *dialog = nullptr;
        // The lookup is repeated on each poll, since the dialog need not exist yet when the click
        // returns.
        const bool found = QTest::qWaitFor([&] {
            dialog = screen.findChild<ConnectHostDialog *>();
            return dialog && dialog->isVisible();
        });
        return found ? dialog : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        setWorkspaceSwitcher([this](QWidget *, ZelWorkspace w) -> QCoro::Task<> {
            m_switched << w.id;
            co_return;
        });
        // Answers true for each URL, so a false from connectFinished means that no URL got as far
        // as the connector.
        WorkspacesScreen::setHostConnector([this](QUrl url) -> QCoro::Task<bool> {
            m_connected << url;
            co_return true;
        });
    }
    void cleanupTestCase()
    {
        // Both hooks capture this test object and are kept outside it, so they are replaced before
        // it goes away.
        setWorkspaceSwitcher({});
        WorkspacesScreen::setHostConnector({});
    }
    void init()
    {
        m_events.clear();
        m_switched.clear();
        m_connected.clear();
        // Selects ws-b, which the list test counts on for its checked tile and for changed=no.
        zelNotifier().setStateForTest(signedIn("ws-b"));
    }
    void cleanup()
    {
        // Runs after each test. With no table set aside the rename is refused, which logs a
        // warning, and the false result is ignored.
        renameTable("workspaces_away", "workspaces"); // after a failed test only
        zelNotifier().resetForTest();
    }

    void emptyTableShowsTheEmptyState()
    {
        store({});
        auto screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->list()->shown(), WorkspacesList::Shown::empty);
        QVERIFY(screen->findChild<QWidget *>("workspaces_empty")->isVisible());
        QVERIFY(screen->connectButton()->isVisible());
        // 15 px from the end and the bottom edge to the button itself.
        const QRect button =
            screen->connectButton()->buttonRect().translated(screen->connectButton()->pos());
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: with a width
        // of 480, 480 - 1 - 464 = 15. The height works the same way: 720 - 1 - 704 = 15.
        QCOMPARE(screen->width() - 1 - button.right(), 15);
        QCOMPARE(screen->height() - 1 - button.bottom(), 15);
        QVERIFY(screen->grab().save(QDir::temp().filePath("workspaces_screen_empty.png")));
    }

    void listsByNameAndPicks()
    {
        store({{"ws-b", "beta", "https://b.example.org"},
               {"ws-a", "Alpha", "https://a.example.org"},
               {"ws-z", "Zulu", "http://localhost:8443"}});
        auto screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->list()->shown(), WorkspacesList::Shown::list);
        const auto &tiles = screen->list()->tiles();
        QStringList order;
        for (WorkspaceTile *tile : tiles)
            order << tile->workspace().name;
        // The order is case-sensitive: capitals sort before small letters, so "Zulu" comes before
        // "beta".
        QCOMPARE(order, (QStringList{"Alpha", "Zulu", "beta"}));
        QCOMPARE(tiles.at(2)->trailingKind(), KitListRow::Trailing::check);
        QCOMPARE(tiles.at(0)->trailingKind(), KitListRow::Trailing::none);
        // The label drops the scheme but keeps an explicit port, as the next tile shows with
        // localhost:8443.
        QCOMPARE(tiles.at(0)->domainLabel()->text(), QStringLiteral("a.example.org"));
        QCOMPARE(tiles.at(1)->domainLabel()->text(), QStringLiteral("localhost:8443"));
        QCOMPARE(tiles.at(0)->idLabel()->text(), QStringLiteral("ws-a"));
        QVERIFY(screen->grab().save(QDir::temp().filePath("workspaces_screen_list.png")));

        QTest::mouseClick(tiles.at(0), Qt::LeftButton);
        QTRY_COMPARE(m_switched, QStringList{"ws-a"});
        QVERIFY(m_events.contains("capture workspace_selected changed=yes"));
        // The selected one still switches (restores) and reports "no".
        QTest::mouseClick(screen->list()->tiles().at(2), Qt::LeftButton);
        // ws-b is still the selected one here, because the recording switcher did not apply the
        // pick of ws-a.
        QTRY_COMPARE(m_switched, (QStringList{"ws-a", "ws-b"}));
        QVERIFY(m_events.contains("capture workspace_selected changed=no"));
    }

    // The session changing (a sign-in stored a workspace) reads the table again.
    void sessionChangeReadsAgain()
    {
        store({{"ws-b", "beta", "https://b.example.org"}});
        auto screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->list()->tiles().size(), 1);
        QCoro::waitFor(Storage::db().upsertWorkspace("ws-c", "Crew", "active", "https://c.test"));
        // Made after the write and before the session change, so the single count belongs to the
        // read that the change set off.
        QSignalSpy shown(screen.get(), &WorkspacesScreen::listShown);
        zelNotifier().setStateForTest(signedIn("ws-c"));
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(screen->list()->tiles().size(), 2);
        // "Crew" sorts before "beta" by its capital, so the new and now selected workspace is the
        // first tile.
        QCOMPARE(screen->list()->tiles().at(0)->isSelected(), true);
    }

    void failedReadShowsRetry()
    {
        store({{"ws-b", "beta", "https://b.example.org"}});
        QVERIFY(renameTable("workspaces", "workspaces_away"));
        auto screen = open();
        // Without a screen the table is put back at once and the message tells whether that
        // worked. With a screen the rename is not tried, since the steps below need the table to
        // stay away.
        const bool restoredEarly = !screen && renameTable("workspaces_away", "workspaces");
        QVERIFY2(screen, restoredEarly ? "no screen" : "no screen, table left renamed");
        QCOMPARE(screen->list()->shown(), WorkspacesList::Shown::error);
        QVERIFY(screen->list()->retryButton());
        QVERIFY(screen->list()->retryButton()->isVisible());
        QVERIFY(screen->grab().save(QDir::temp().filePath("workspaces_screen_error.png")));

        // Retry while it still fails: the error again.
        QSignalSpy shown(screen.get(), &WorkspacesScreen::listShown);
        QTest::mouseClick(screen->list()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(screen->list()->shown(), WorkspacesList::Shown::error);

        QVERIFY(renameTable("workspaces_away", "workspaces"));
        QTest::mouseClick(screen->list()->retryButton(), Qt::LeftButton);
        // Two counts: the failed retry and this one. The first read came before the spy was made.
        QTRY_COMPARE(shown.count(), 2);
        QCOMPARE(screen->list()->shown(), WorkspacesList::Shown::list);
        QCOMPARE(screen->list()->tiles().size(), 1);
    }

    void connectDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirm");
        // The URL the connector should receive; empty when the dialog is cancelled or the input is
        // refused.
        QTest::addColumn<QString>("connected");
        QTest::newRow("bare host") << "zel.example.org" << true << "https://zel.example.org";
        QTest::newRow("blanks around")
            << "  zel.example.org/x  " << true << "https://zel.example.org/x";
        // Plain http is accepted for a loopback address, while the same scheme with another host
        // is refused below.
        QTest::newRow("loopback http")
            << "http://127.0.0.1:7443" << true << "http://127.0.0.1:7443";
        QTest::newRow("cancelled") << "zel.example.org" << false << "";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("plain http elsewhere") << "http://zel.example.org" << true << "";
        QTest::newRow("other scheme") << "ftp://zel.example.org" << true << "";
    }
    void connectDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirm);
        QFETCH(QString, connected);
        store({});
        auto screen = open();
        QVERIFY(screen);
        QSignalSpy finished(screen.get(), &WorkspacesScreen::connectFinished);
        ConnectHostDialog *dialog = dialogOf(*screen);
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("Enter new zelvaro host"));
        QTRY_VERIFY(dialog->field()->hasFocus());
        QTest::keyClicks(dialog->field(), typed);
        QTest::mouseClick(confirm ? dialog->connectButton() : dialog->cancelButton(),
                          Qt::LeftButton);
        // QSignalSpy::wait counts only signals that arrive while it waits, so the action has to
        // finish from the event loop and not inside the click. It finishes for cancelled and
        // refused input too.
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), !connected.isEmpty());
        QCOMPARE(m_connected.size(), connected.isEmpty() ? 0 : 1);
        if (!connected.isEmpty())
            QCOMPARE(m_connected.first().toString(), connected);
    }

    // Closing the screen under an open dialog ends the action quietly: no
    // connection, and nothing logged while the screen and its dialog go away.
    // The guard starts once both are shown, since the offscreen platform warns
    // about size-hint changes of shown windows, which says nothing about closing.
    void screenClosedUnderTheDialog()
    {
        store({});
        auto screen = open();
        QVERIFY(screen);
        QVERIFY(dialogOf(*screen));
        zeltest::WarningGuard guard;
        screen.reset();
        // Lets work queued by the closing run while the guard still records warnings.
        QCoreApplication::processEvents();
        QVERIFY(m_connected.isEmpty());
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }
};

ZEL_TEST_MAIN_WITH_TEMP_HOME(TstWorkspacesScreen)
#include "tst_workspaces_screen.moc"
