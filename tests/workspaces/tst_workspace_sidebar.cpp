// The home's workspace sidebar offscreen with real clicks and keys: the list
// from the local database, switching by click and by Ctrl/Meta + digit, the
// unread counts from the notifier, the collapsed rail kept in the preferences.
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"
#include "temp_home.h"
#include "workspace_test_support.h"

#include "Zelvaro/app_routes.h"
#include "api/ws/event_stream.h"
#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "providers/zel.h"
#include "screens/notifications/notification_center.h"
#include "screens/workspaces/home_workspace_sidebar.h"
#include "screens/workspaces/workspace_monogram.h"
#include "screens/workspaces/workspace_sidebar.h"
#include "screens/workspaces/workspace_sidebar_parts.h"
#include "screens/workspaces/workspace_switch.h"
#include "zel_theme.h"
#include "zel_theme_context.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

#include <cmath>

using namespace zel;
using wstest::signedIn;

namespace {
// A workspace's count as a realtime frame sets it.
void setUnread(const QString &accId, int count)
{
    EventMsg event;
    event.type = EventMsgType::notificationRead;
    event.payload = Json{{"accId", accId.toStdString()}, {"unread", count}};
    notificationCenter().applyFrame(event);
}

QStringList names(const HomeWorkspaceSidebar &sidebar)
{
    QStringList out;
    for (const WorkspaceItem *item : sidebar.view()->items())
        out << item->options().workspace.name;
    return out;
}

// The widget a click on an item goes to: its row or its rail button.
QWidget *target(WorkspaceItem *item)
{
    return item->row() ? static_cast<QWidget *>(item->row()) : item->railButton();
}
} // namespace

class TstWorkspaceSidebar : public QObject
{
    Q_OBJECT

    QStringList m_events;
    QStringList m_switched;
    std::unique_ptr<QWidget> m_window;
    QPointer<HomeWorkspaceSidebar> m_sidebar;
    QList<int> m_tabs;

    void store(std::initializer_list<std::pair<const char *, const char *>> rows)
    {
        QCoro::waitFor(Storage::db().logout());
        for (const auto &[id, name] : rows)
            QCoro::waitFor(
                Storage::db().upsertWorkspace(id, name, "active", "https://zel.example.org"));
    }

    // A fresh sidebar in a window once it shows the stored workspaces.
    HomeWorkspaceSidebar *open(int width = 360)
    {
        const int stored = int(QCoro::waitFor(Storage::db().getWorkspacesAll()).size());
        m_window = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *sidebar = new HomeWorkspaceSidebar(0, [this](int tab) { m_tabs << tab; });
        layout->addWidget(sidebar);
        layout->addStretch();
        m_window->resize(width, 640);
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowExposed(m_window.get()) ||
            !QTest::qWaitFor([&] { return sidebar->view()->items().size() == stored; }))
            return nullptr;
        m_sidebar = sidebar;
        return sidebar;
    }

    bool captured(const QString &line) const { return m_events.contains(line); }

    WorkspaceItem *item(const char *id) const
    {
        for (WorkspaceItem *item : m_sidebar->view()->items())
            if (item->options().workspace.id == QLatin1String(id))
                return item;
        return nullptr;
    }
    // A widget's place in the window.
    QRect rectIn(const QWidget *widget) const
    {
        return QRect(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
    }
    static bool near(QColor a, QColor b, int tolerance)
    {
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
               qAbs(a.blue() - b.blue()) <= tolerance;
    }
    static int pixelsNear(const QImage &image, const QRect &area, QColor colour, int tolerance)
    {
        int n = 0;
        const QRect inside = area & image.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                n += near(image.pixelColor(x, y), colour, tolerance);
        return n;
    }
    // A colour painted over an opaque one.
    static QColor over(ZelColor top, ZelColor below)
    {
        const double a = top.alpha() / 255.0;
        auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
        return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()),
                      mix(top.blue(), below.blue()));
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
    }
    void cleanupTestCase() { setWorkspaceSwitcher({}); }

    void init()
    {
        m_events.clear();
        m_switched.clear();
        m_tabs.clear();
        Storage::settings().remove(QLatin1String(HomeWorkspaceSidebar::kCollapsedKey));
        notificationCenter().rebuild();
        zelNotifier().setStateForTest(signedIn("ws-b"));
    }
    void cleanup()
    {
        m_window.reset();
        zelNotifier().resetForTest();
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("first word only") << "  ada   lovelace "
                                         << "A";
        QTest::newRow("lower case") << "beta"
                                    << "B";
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("blanks") << " \t  "
                                << "?";
        QTest::newRow("accent") << "émile zola"
                                << "É";
        QTest::newRow("combining mark stays") << "e\u0301cole"
                                              << "E\u0301";
        QTest::newRow("emoji with modifier") << "\U0001F44D\U0001F3FD team"
                                             << "\U0001F44D\U0001F3FD";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(WorkspaceMonogram::initials(name), initials);
    }

    // The same name always takes the same palette colour: h = 96354 for "abc",
    // h = 63357246 for "Alpha" (65, 2123, 65925, 2043779, 63357246 after each
    // of "A", "l", "p", "h", "a"), so index 6. Worked out by hand, so a change
    // of the hash or of the reduction shows up here.
    void monogramColourIsStable()
    {
        QCOMPARE(WorkspaceMonogram::paletteIndex("abc"), 4);
        QCOMPARE(WorkspaceMonogram::colorFor(ZelColors::light(), "abc").argb, 0xFF66C61Cu);
        QCOMPARE(WorkspaceMonogram::paletteIndex("Alpha"), 6);
    }

    void listsByNameAndSwitchesOnClick()
    {
        store({{"ws-b", "beta"}, {"ws-a", "Alpha"}, {"ws-g", "Gamma"}});
        HomeWorkspaceSidebar *sidebar = open();
        QVERIFY(sidebar);
        QCOMPARE(names(*sidebar), (QStringList{"Alpha", "Gamma", "beta"}));
        const auto &items = sidebar->view()->items();
        QVERIFY(items.at(2)->indicator()->isActive());
        QVERIFY(!items.at(0)->indicator()->isActive());
        QVERIFY(items.at(2)->row()->isSelected());
        QCOMPARE(items.at(0)->shortcutLabel()->text(), QStringLiteral("Ctrl+1"));
        QCOMPARE(items.at(0)->semanticLabel(), QStringLiteral("Switch to Alpha"));
        QCOMPARE(items.at(2)->semanticLabel(), QStringLiteral("beta, current workspace"));

        QTest::mouseClick(target(items.at(1)), Qt::LeftButton);
        QTRY_COMPARE(m_switched, QStringList{"ws-g"});
        QVERIFY(captured("capture workspace_selected changed=yes"));
        QVERIFY(captured("capture workspace_sidebar_selected position_bucket=2,source=click"));

        // The active workspace: both events, nothing else.
        m_events.clear();
        QTest::mouseClick(target(items.at(2)), Qt::LeftButton);
        QVERIFY(captured("capture workspace_selected changed=no"));
        QVERIFY(captured("capture workspace_sidebar_selected position_bucket=3,source=click"));
        QCOMPARE(m_switched, QStringList{"ws-g"});

        // A workspace stored meanwhile shows up with the next selection.
        QCoro::waitFor(Storage::db().upsertWorkspace("ws-d", "Delta", "active", "https://d.test"));
        zelNotifier().setStateForTest(signedIn("ws-g"));
        QTRY_COMPARE(names(*sidebar), (QStringList{"Alpha", "Delta", "Gamma", "beta"}));
        QVERIFY(sidebar->view()->items().at(2)->indicator()->isActive());
        QVERIFY(!sidebar->view()->items().at(3)->indicator()->isActive());
    }

    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("switched");
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << int(Qt::ControlModifier) << true << "ws-a";
        QTest::newRow("Meta+1") << int(Qt::Key_1) << int(Qt::MetaModifier) << true << "ws-a";
        QTest::newRow("Ctrl+2 on the current one")
            << int(Qt::Key_2) << int(Qt::ControlModifier) << true << "";
        QTest::newRow("Ctrl+3 beyond the list")
            << int(Qt::Key_3) << int(Qt::ControlModifier) << false << "";
        QTest::newRow("Ctrl+Shift+1")
            << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::ShiftModifier) << false << "";
        QTest::newRow("Ctrl+Alt+1")
            << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::AltModifier) << false << "";
        QTest::newRow("Ctrl+keypad 1")
            << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::KeypadModifier) << false << "";
        QTest::newRow("1 alone") << int(Qt::Key_1) << int(Qt::NoModifier) << false << "";
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(QString, switched);
        store({{"ws-b", "beta"}, {"ws-a", "Alpha"}});
        QVERIFY(open());
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
        const bool reported = std::any_of(m_events.cbegin(), m_events.cend(), [](const QString &e) {
            return e.contains("source=shortcut");
        });
        QCOMPARE(reported, handled);
        QCOMPARE(m_switched, switched.isEmpty() ? QStringList() : QStringList{switched});
        if (handled && switched.isEmpty())
            QVERIFY(captured("capture workspace_selected changed=no"));
    }

    // A key repeat or a dialog over the home page: not handled.
    void shortcutIgnoredWhenCoveredOrRepeated()
    {
        store({{"ws-b", "beta"}, {"ws-a", "Alpha"}});
        QVERIFY(open());
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"),
                         true);
        QVERIFY(!m_sidebar->onKey(repeat));
        QDialog dialog(m_window.get());
        dialog.setModal(true);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_1, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QVERIFY(m_events.isEmpty());
        QVERIFY(m_switched.isEmpty());
        dialog.close();
        QTest::keyClick(m_window.get(), Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(m_switched, QStringList{"ws-a"});
    }

    // A page pushed over the home page takes the keys as well.
    void shortcutOnlyOnTheTopRoute()
    {
        store({{"ws-b", "beta"}, {"ws-a", "Alpha"}});
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        QWidget *page = nullptr;
        router.setRoutes({{"/home",
                           {},
                           [&page](const RoutePage &) {
                               page = new QWidget;
                               auto *row = new QHBoxLayout(page);
                               row->addWidget(new HomeWorkspaceSidebar(0, {}));
                               return page;
                           }},
                          {"/other", {}, [](const RoutePage &) { return new QWidget; }}});
        QStackedWidget host;
        router.setHost(&host);
        router.go("/home");
        host.resize(600, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *sidebar = page->findChild<HomeWorkspaceSidebar *>();
        QTRY_COMPARE(sidebar->workspaces().size(), 2);
        router.push("/other");
        QTest::keyClick(&host, Qt::Key_1, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QVERIFY(m_switched.isEmpty());
        router.pop();
        QTest::keyClick(&host, Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(m_switched, QStringList{"ws-a"});
        router.resetForTest();
    }

    void tenthWorkspaceHasNoHint()
    {
        QCoro::waitFor(Storage::db().logout());
        for (int i = 0; i < 10; ++i)
            QCoro::waitFor(Storage::db().upsertWorkspace(QStringLiteral("ws-%1").arg(i),
                                                         QStringLiteral("W%1").arg(i), "active",
                                                         "https://zel.example.org"));
        QVERIFY(open());
        const auto &items = m_sidebar->view()->items();
        QCOMPARE(items.size(), 10);
        QCOMPARE(items.at(8)->options().shortcutHint.value_or(QString()), QStringLiteral("Ctrl+9"));
        QVERIFY(!items.at(9)->options().shortcutHint);
        QCOMPARE(items.at(9)->tooltipText(), QStringLiteral("W9"));
        QCOMPARE(items.at(8)->tooltipText(), QStringLiteral("W8  Ctrl+9"));
        items.at(9)->row()->setFocus();
        QTest::mouseClick(target(items.at(9)), Qt::LeftButton);
        QVERIFY(captured("capture workspace_sidebar_selected position_bucket=10+,source=click"));
        QTest::mouseClick(target(items.at(3)), Qt::LeftButton);
        QVERIFY(captured("capture workspace_sidebar_selected position_bucket=4-9,source=click"));
    }

    // Counts come from the notifier: the pill (99+ from 100), else the hint;
    // collapsed, a dot.
    void countsFollowTheNotifier()
    {
        store({{"ws-b", "beta"}, {"ws-a", "Alpha"}});
        QVERIFY(open());
        WorkspaceItem *alpha = m_sidebar->view()->items().at(0);
        QVERIFY(!alpha->unreadCount());
        eventsController().add(EventMsg::fromWsJson(Json::parse(
            R"({"type":"notificationCreated","payload":{"entry":{"accId":"ws-a"},"unread":150}})")));
        QTRY_VERIFY(alpha->unreadCount());
        QCOMPARE(alpha->unreadCount()->text(), QStringLiteral("99+"));
        QVERIFY(!alpha->shortcutLabel());
        QCOMPARE(alpha->semanticLabel(), QStringLiteral("Switch to Alpha, 150 unread"));
        setUnread("ws-a", 7);
        QCOMPARE(alpha->unreadCount()->text(), QStringLiteral("7"));
        eventsController().add(EventMsg::fromWsJson(Json::parse(
            R"({"type":"notificationRead","payload":{"accId":"ws-a","all":true,"unread":0}})")));
        QTRY_VERIFY(!alpha->unreadCount());
        QCOMPARE(alpha->shortcutLabel()->text(), QStringLiteral("Ctrl+1"));

        setUnread("ws-a", 150);
        QTest::mouseClick(m_sidebar->view()->toggleButton(), Qt::LeftButton);
        alpha = m_sidebar->view()->items().at(0);
        WorkspaceItem *beta = m_sidebar->view()->items().at(1);
        QVERIFY(alpha->framedMonogram()->showsDot());
        QVERIFY(!beta->framedMonogram()->showsDot());
        QVERIFY(alpha->framedMonogram()->dot()->isVisible());
        setUnread("ws-a", 0);
        QVERIFY(!alpha->framedMonogram()->showsDot());
    }

    // The toggle flips the rail, stores each value and reports it; a new
    // sidebar starts from the stored value.
    void collapsedStateIsStored()
    {
        store({{"ws-b", "beta"}});
        QVERIFY(open());
        QVERIFY(!m_sidebar->isCollapsed());
        QCOMPARE(m_sidebar->view()->width(), WorkspaceSidebar::kExpandedWidth);
        QCOMPARE(m_sidebar->view()->toggleButton()->toolTip(), QStringLiteral("Collapse sidebar"));
        QTest::mouseClick(m_sidebar->view()->toggleButton(), Qt::LeftButton);
        QVERIFY(m_sidebar->isCollapsed());
        QCOMPARE(m_sidebar->view()->width(), WorkspaceSidebar::kCollapsedWidth);
        QCOMPARE(m_sidebar->view()->toggleButton()->toolTip(), QStringLiteral("Expand sidebar"));
        QCOMPARE(Storage::settings().value(HomeWorkspaceSidebar::kCollapsedKey).toString(), "true");
        QVERIFY(captured("capture home_sidebar_toggled collapsed=true"));

        QVERIFY(open());
        QVERIFY(m_sidebar->isCollapsed());
        QVERIFY(m_sidebar->view()->items().at(0)->railButton());
        QTest::mouseClick(m_sidebar->view()->toggleButton(), Qt::LeftButton);
        QVERIFY(!m_sidebar->isCollapsed());
        QCOMPARE(Storage::settings().value(HomeWorkspaceSidebar::kCollapsedKey).toString(),
                 "false");
        QCOMPARE(m_events.filter("home_sidebar_toggled"),
                 (QStringList{"capture home_sidebar_toggled collapsed=true",
                              "capture home_sidebar_toggled collapsed=false"}));

        // An unreadable stored value leaves the sidebar expanded.
        Storage::settings().setValue(HomeWorkspaceSidebar::kCollapsedKey, "sideways");
        QVERIFY(open());
        QVERIFY(!m_sidebar->isCollapsed());
    }

    void manageAndDestinations()
    {
        store({{"ws-b", "beta"}});
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        router.setRoutes({{"/workspaces", {}, [](const RoutePage &) { return new QWidget; }},
                          {"/settings", {}, [](const RoutePage &) { return new QWidget; }}});
        QVERIFY(open());
        QTest::mouseClick(m_sidebar->view()->manageEntry(), Qt::LeftButton);
        QCOMPARE(router.stack().last().path, QStringLiteral("/workspaces"));
        QVERIFY(captured("capture workspace_switcher_opened"));

        const auto &destinations = m_sidebar->view()->destinationViews();
        QCOMPARE(destinations.size(), 3); // no AI console: events, chats, settings
        auto *chats = qobject_cast<DestinationRow *>(destinations.at(1));
        QVERIFY(chats && !chats->isSelected());
        QVERIFY(qobject_cast<DestinationRow *>(destinations.at(0))->isSelected());
        QTest::mouseClick(chats->row(), Qt::LeftButton);
        QCOMPARE(m_tabs, QList<int>{1});
        m_sidebar->setCurrentTab(1);
        QVERIFY(qobject_cast<DestinationRow *>(m_sidebar->view()->destinationViews().at(1))
                    ->isSelected());
        auto *settings =
            qobject_cast<DestinationRow *>(m_sidebar->view()->destinationViews().at(2));
        QCOMPARE(settings->destination().id, QStringLiteral("settings"));
        QTest::mouseClick(settings->row(), Qt::LeftButton);
        QCOMPARE(router.stack().last().path, QStringLiteral("/settings"));
        QVERIFY(captured("capture home_tab_selected tab=settings"));
        QCOMPARE(m_tabs, QList<int>{1});
        router.resetForTest();
    }

    void destinationSelection_data()
    {
        QTest::addColumn<int>("tabIndex");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("selected");
        QTest::newRow("events current") << 0 << 0 << true;
        QTest::newRow("chats not current") << 1 << 0 << false;
        QTest::newRow("AI never") << 2 << 2 << false;
        QTest::newRow("settings never") << -1 << 0 << false;
    }
    void destinationSelection()
    {
        QFETCH(int, tabIndex);
        QFETCH(int, current);
        QFETCH(bool, selected);
        HomeNavDestination d{"x", "icon", "X",
                             tabIndex < 0 ? std::nullopt : std::optional<int>(tabIndex)};
        QCOMPARE(WorkspaceSidebar::destinationSelected(d, current), selected);
    }

    // Built before it is placed (as the home layout does), the sidebar still
    // takes the theme of the window it is shown in.
    void takesTheThemeOfItsWindow()
    {
        store({{"ws-b", "beta"}, {"ws-a", "Alpha"}});
        QWidget window;
        new ZelThemeScope(&window, ZelTheme::dark());
        auto *layout = new QHBoxLayout(&window);
        auto *sidebar = new HomeWorkspaceSidebar(0, {});
        QTRY_COMPARE(sidebar->view()->items().size(), 2);
        layout->addWidget(sidebar);
        window.resize(320, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const ZelColors &dark = ZelThemeContext::zel(&window);
        QVERIFY(dark.textSecondary != ZelColors::light().textSecondary);
        QCOMPARE(sidebar->view()->items().at(0)->row()->label()->color(), dark.textSecondary);
        auto *manage = qobject_cast<SidebarRow *>(sidebar->view()->manageEntry());
        QCOMPARE(manage->label()->color(), dark.textStrong);
    }

    // Pictures, saved to look at and checked where they must show something:
    // expanded with counts, collapsed with a dot.
    void screenshots()
    {
        store({{"ws-b", "beta"}, {"ws-a", "Alpha"}, {"ws-n", "North Sales"}});
        setUnread("ws-a", 3);
        setUnread("ws-n", 150);
        QVERIFY(open(300));
        const QImage expanded = m_window->grab().toImage();
        QVERIFY(expanded.save(QDir::temp().filePath("workspace_sidebar_expanded.png")));
        const SidebarColors c = SidebarColors::of(ZelThemeContext::zel(m_sidebar));
        const QColor selected = over(c.selectedBackground, c.background);

        // The panel with its divider on the trailing edge.
        const QRect panel = rectIn(m_sidebar->view());
        QCOMPARE(panel.width(), WorkspaceSidebar::kExpandedWidth);
        QCOMPARE(expanded.pixelColor(panel.right(), panel.center().y()),
                 over(c.divider, c.background));
        // The active workspace's row on the selected background; the others not.
        const QRect active = rectIn(item("ws-b")->row());
        QVERIFY(pixelsNear(expanded, active, selected, 3) > active.width() * active.height() / 3);
        // (a few edge pixels of the monogram may come close to it; a background fills the row)
        const QRect other = rectIn(item("ws-a")->row());
        QVERIFY(pixelsNear(expanded, other, selected, 3) < other.width());
        // Each workspace's monogram in its own colour.
        for (const char *id : {"ws-a", "ws-b", "ws-n"}) {
            const QColor tile = WorkspaceMonogram::colorFor(ZelThemeContext::zel(m_sidebar),
                                                            item(id)->options().workspace.name)
                                    .q();
            QVERIFY2(pixelsNear(expanded, rectIn(item(id)->row()), tile, 6) > 100, id);
        }
        // Unread counts: a pill in the accent colour with its number on it.
        for (const char *id : {"ws-a", "ws-n"}) {
            UnreadCount *count = item(id)->unreadCount();
            QVERIFY2(count && count->isVisible(), id);
            const QRect pill = rectIn(count);
            QVERIFY2(pixelsNear(expanded, pill, c.accent.q(), 6) > pill.width() * pill.height() / 2,
                     id);
            QVERIFY2(pixelsNear(expanded, pill, c.onAccent.q(), 30) > 3, id);
        }
        QVERIFY(!item("ws-b")->unreadCount() || !item("ws-b")->unreadCount()->isVisible());
        // Nothing accent-coloured where another row has its pill (the monogram may share the hue).
        const QRect pillA = rectIn(item("ws-a")->unreadCount());
        const QRect rowB = rectIn(item("ws-b")->row());
        const QRect pillSpotB(pillA.left(), rowB.top(), pillA.width(), rowB.height());
        QCOMPARE(pixelsNear(expanded, pillSpotB, c.accent.q(), 6), 0);

        QTest::mouseClick(m_sidebar->view()->toggleButton(), Qt::LeftButton);
        // Grab once the rail is in place: narrowed and showing its buttons.
        QTRY_COMPARE(m_sidebar->view()->width(), WorkspaceSidebar::kCollapsedWidth);
        QTRY_VERIFY(m_sidebar->view()->items().at(0)->railButton() &&
                    m_sidebar->view()->items().at(0)->railButton()->isVisible());
        const QImage collapsed = m_window->grab().toImage();
        QVERIFY(collapsed.save(QDir::temp().filePath("workspace_sidebar_collapsed.png")));
        const QRect rail = rectIn(m_sidebar->view());
        QCOMPARE(rail.width(), WorkspaceSidebar::kCollapsedWidth);
        QCOMPARE(collapsed.pixelColor(rail.right(), rail.center().y()),
                 over(c.divider, c.background));
        // A dot in the badge colour on the monograms with unread entries.
        for (const char *id : {"ws-a", "ws-n", "ws-b"}) {
            FramedMonogram *framed = item(id)->framedMonogram();
            QVERIFY2(framed, id);
            const bool unread = qstrcmp(id, "ws-b") != 0;
            QCOMPARE(framed->dot()->isVisible(), unread);
            const QRect dot = rectIn(framed->dot());
            QCOMPARE(near(collapsed.pixelColor(dot.center()), c.badge.q(), 6), unread);
            QCOMPARE(pixelsNear(collapsed, rectIn(framed), c.badge.q(), 6) > 0, unread);
        }
        // The active workspace's monogram is framed in the accent colour.
        const QPoint frameEdge(3, 25);
        QVERIFY(
            near(collapsed.pixelColor(rectIn(item("ws-b")->framedMonogram()).topLeft() + frameEdge),
                 c.accent.q(), 40));
        QVERIFY(
            near(collapsed.pixelColor(rectIn(item("ws-a")->framedMonogram()).topLeft() + frameEdge),
                 c.background.q(), 6));
    }
};

ZEL_TEST_MAIN_WITH_TEMP_HOME(TstWorkspaceSidebar)
#include "tst_workspace_sidebar.moc"
