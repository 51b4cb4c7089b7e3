// The home screen of the client as the program starts it: the chats list's
// rows stand at their cards' height right after start, the start-up
// prompts and the workspace keys wait while a sheet covers home, and a window
// that crosses the sidebar's breakpoint, or a tab change, keeps what the user
// had: the chosen chip, the loaded rows, the scroll position and the sidebar's
// workspaces.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "actor_card_event.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/home/events_list.h"
#include "screens/home/home_adaptive_layout.h"
#include "screens/home/home_filter_chips.h"
#include "screens/home/home_list_header.h"
#include "screens/home/home_nav_bar.h"
#include "screens/home/home_screen.h"
#include "screens/workspaces/home_workspace_sidebar.h"
#include "screens/workspaces/workspace_switch.h"
#include "smart_list.h"
#include "smart_list_element.h"
#include "utils/clock.h"
#include "zel_modal_sheet.h"

#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::whatsNewOver;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-acme");

QString selectedWorkspace()
{
    const auto &workspace = zelNotifier().state().workspace;
    return workspace ? workspace->id : QString();
}

HomeWorkspaceSidebar *shownSidebar()
{
    HomeScreen *home = homeScreen();
    if (!home || !home->adaptiveLayout())
        return nullptr;
    return qobject_cast<HomeWorkspaceSidebar *>(home->adaptiveLayout()->sidebar());
}

QScrollBar *listScrollBar(EventsList *list)
{
    const auto bars = list->list()->findChildren<QScrollBar *>();
    for (QScrollBar *bar : bars)
        if (bar->orientation() == Qt::Vertical)
            return bar;
    return nullptr;
}

QStringList heldIds(EventsList *list)
{
    QStringList out;
    for (const auto &actor : list->controller()->items())
        out << actor->id;
    return out;
}

// A sheet over the window, as a popup of the client opens one.
ZelModalSheet *openSheet(QWidget *window)
{
    auto *content = new QLabel(QStringLiteral("a sheet over home"));
    content->setMinimumHeight(120);
    return ZelModalSheet::open(window, content, {});
}

} // namespace

class TestClientHome : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;
    ManualClock m_clock;
    QStringList m_switches;

    void resizeWindow(int width, int height)
    {
        m_window->resize(width, height);
        QTRY_COMPARE(m_window->size(), QSize(width, height));
        QCoreApplication::processEvents();
    }

    // Each home page of a switch runs its start-up prompts on the manual
    // clock: they run now, and a release note they offer is skipped.
    void settleStartUp()
    {
        m_clock.advance(1000);
        HomeScreen *home = homeScreen();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->firstFrameSequenceDone() || whatsNewOver(m_window.get()),
                                 kFlowMs);
        if (WhatsNewView *note = whatsNewOver(m_window.get()))
            QTest::mouseClick(note->skipButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(home->firstFrameSequenceDone(), kFlowMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The start-up prompts wait on this clock.
        HomeScreen::setClockForTest(&m_clock);
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible(), kStartMs);
        QTRY_COMPARE_WITH_TIMEOUT(selectedWorkspace(), kWorkspace, kStartMs);
    }

    // Whatever a failed step left open goes before the next one.
    void cleanup()
    {
        setWorkspaceSwitcher({});
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get()))
            sheet->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(m_window.get()).isEmpty());
    }

    void cleanupTestCase()
    {
        HomeScreen::setClockForTest(nullptr);
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    // Right after start every row of the chats list stands at the height of
    // its card: avatar and texts in their own fonts, 72 px for the seed's chats.
    void chatsRowsRightAfterStart()
    {
        HomeScreen *home = homeScreen();
        QVERIFY(home);
        home->onTabSelected(1);
        EventsList *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = home->eventsList()) &&
                                     list->listType() == SmartListType::chats &&
                                     list->controller()->count() > 0,
                                 kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(list->controller()->state() != SmartListState::loading, kFlowMs);
        auto heights = [list] {
            QStringList out;
            for (SmartListElement *e : list->list()->findChildren<SmartListElement *>())
                if (e->isVisible() && e->findChild<ActorCardEvent *>())
                    out << QString::number(e->height());
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!heights().isEmpty(), kFlowMs);
        QCoreApplication::processEvents();
        m_window->grab().save(QDir::temp().filePath(QStringLiteral("client_home_chats_start.png")));
        const QStringList shown = heights();
        QVERIFY2(shown.size() >= 3, qPrintable(shown.join(QLatin1Char(' '))));
        QVERIFY2(shown.count(QStringLiteral("72")) == shown.size(),
                 qPrintable(shown.join(QLatin1Char(' '))));
        home->onTabSelected(0);
    }

    // The release note of a fresh profile is due, but a sheet covers home
    // when its turn comes: it does not open over the sheet.
    void startUpPromptsStayBehindASheet()
    {
        HomeScreen *home = homeScreen();
        QVERIFY(home);
        QVERIFY(!home->firstFrameSequenceDone());
        QPointer<ZelModalSheet> sheet = openSheet(m_window.get());
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(m_clock.pendingTimers() > 0, kFlowMs);
        m_clock.advance(1000);
        QTRY_VERIFY_WITH_TIMEOUT(home->firstFrameSequenceDone() || whatsNewOver(m_window.get()),
                                 kFlowMs);
        QVERIFY(!whatsNewOver(m_window.get()));
        QCOMPARE(ZelModalSheet::openSheets(m_window.get()).size(), 1);
        sheet->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(m_window.get()).isEmpty());
    }

    // Ctrl+<n> switches workspaces from home, but not while a sheet (opened
    // for the current workspace) covers it.
    void workspaceKeysWaitUnderASheet()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shownSidebar() && shownSidebar()->workspaces().size() >= 2,
                                 kFlowMs);
        HomeWorkspaceSidebar *sidebar = shownSidebar();
        int other = -1;
        for (int i = 0; i < sidebar->workspaces().size() && i < 9; ++i)
            if (sidebar->workspaces().at(i).id != kWorkspace)
                other = i;
        QVERIFY(other >= 0);
        int own = -1;
        for (int i = 0; i < sidebar->workspaces().size() && i < 9; ++i)
            if (sidebar->workspaces().at(i).id == kWorkspace)
                own = i;
        QVERIFY(own >= 0);
        const QString otherId = sidebar->workspaces().at(other).id;
        const auto key = [](int index) { return Qt::Key(Qt::Key_1 + index); };

        // Every switch the keys start, on its way to the session's own switch.
        QStringList &switches = m_switches;
        setWorkspaceSwitcher([&switches](QWidget *context, ZelWorkspace workspace) {
            switches << workspace.id;
            return switchWorkspace(context, std::move(workspace));
        });

        QPointer<ZelModalSheet> sheet = openSheet(m_window.get());
        QVERIFY(sheet);
        QTest::keyClick(sheet->content(), key(other), Qt::ControlModifier);
        QTest::keyClick(m_window.get(), key(other), Qt::ControlModifier);
        QVERIFY2(switches.isEmpty(), qPrintable(switches.join(QLatin1Char(' '))));
        QCOMPARE(selectedWorkspace(), kWorkspace);
        sheet->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(m_window.get()).isEmpty());

        // Without the sheet the same key switches, and back.
        QTest::keyClick(m_window.get(), key(other), Qt::ControlModifier);
        QCOMPARE(switches, QStringList{otherId});
        QTRY_COMPARE_WITH_TIMEOUT(selectedWorkspace(), otherId, kFlowMs);
        // The home page of the other workspace lists the workspaces again.
        QTRY_VERIFY_WITH_TIMEOUT(shownSidebar() && shownSidebar()->isVisible() &&
                                     shownSidebar()->workspaces().size() > own,
                                 kFlowMs);
        QTest::keyClick(m_window.get(), key(own), Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(selectedWorkspace(), kWorkspace, kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(shownSidebar() && shownSidebar()->isVisible(), kFlowMs);
        settleStartUp();
    }

    // Narrower than the breakpoint and back: the list is the same one, with
    // its chip, rows and scroll position; the tab bar and the sidebar trade
    // places.
    void crossingTheBreakpointKeepsTheList()
    {
        resizeWindow(1280, 420);
        HomeScreen *home = homeScreen();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->eventsList(), kFlowMs);
        QPointer<EventsList> list = home->eventsList();
        QTRY_VERIFY_WITH_TIMEOUT(list->controller()->count() > 0, kFlowMs);
        // A chip other than the first, then down the list.
        HomeFilterPill *pill = list->header()->chipRow()->pills().value(2);
        QVERIFY(pill);
        const QString chipKey = pill->chip().key();
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
        QTRY_COMPARE(list->selectedChip().key(), chipKey);
        QTRY_VERIFY_WITH_TIMEOUT(list && list->controller()->state() != SmartListState::loading,
                                 kFlowMs);
        QScrollBar *bar = listScrollBar(list);
        QVERIFY(bar);
        QTRY_VERIFY2_WITH_TIMEOUT(bar->maximum() > 360,
                                  qPrintable(QString::number(list->controller()->count())),
                                  kFlowMs);
        bar->setValue(std::min(bar->maximum() - 40, 400));
        const int position = bar->value();
        const QStringList rows = heldIds(list);
        QVERIFY(!home->navBar());
        QVERIFY(shownSidebar());

        resizeWindow(900, 420);
        QTRY_VERIFY(home->navBar() && home->navBar()->isVisible());
        QVERIFY(!shownSidebar());
        QVERIFY2(list && home->eventsList() == list, "the list was built anew");
        QCOMPARE(list->selectedChip().key(), chipKey);
        QCOMPARE(heldIds(list), rows);

        resizeWindow(1280, 420);
        QTRY_VERIFY(shownSidebar() && shownSidebar()->isVisible());
        QVERIFY(!home->navBar());
        QVERIFY2(list && home->eventsList() == list, "the list was built anew");
        QCOMPARE(list->selectedChip().key(), chipKey);
        QCOMPARE(heldIds(list), rows);
        QVERIFY(listScrollBar(list) == bar);
        QCOMPARE(bar->value(), position);
    }

    // Another tab keeps the one sidebar, whose workspaces are shown at once.
    void aTabChangeKeepsTheSidebar()
    {
        resizeWindow(1280, 720);
        HomeScreen *home = homeScreen();
        QTRY_VERIFY_WITH_TIMEOUT(shownSidebar() && !shownSidebar()->workspaces().isEmpty(),
                                 kFlowMs);
        QPointer<HomeWorkspaceSidebar> sidebar = shownSidebar();
        const int count = int(sidebar->workspaces().size());
        home->onTabSelected(1);
        QCOMPARE(home->currentTab(), 1);
        QVERIFY(sidebar);
        QCOMPARE(shownSidebar(), sidebar.data());
        QCOMPARE(int(sidebar->workspaces().size()), count);
        QCOMPARE(sidebar->currentTab(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            home->eventsList() && home->eventsList()->listType() == SmartListType::chats, kFlowMs);
        home->onTabSelected(0);
        QCOMPARE(shownSidebar(), sidebar.data());
        QCOMPARE(sidebar->currentTab(), 0);
    }
};

QTEST_MAIN(TestClientHome)
#include "tst_client_home.moc"
