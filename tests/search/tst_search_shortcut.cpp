// Ctrl+K through the search shortcut, with real key presses in a router that
// shows its pages: which keys open the search, holding the keys, two
// shortcuts on one page, a covered page, and home covered by a sheet or a
// dialog in its window.
#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "fake_analytics_client.h"
#include "screens/search/search_shortcut.h"
#include "screens/settings/whats_new_controller.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "zel_modal_sheet.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace zel;

namespace {
// Returns whole lines, so callers can count the openings of the search and also compare the "from"
// property. The name is matched as a prefix.
QStringList captured(const QStringList &log, const QString &event)
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("capture ") + event))
            out << line;
    return out;
}

// The page of "/home": a field inside a shortcut, and optionally a second one.
QWidget *homePage(bool twoShortcuts)
{
    // The layout hands everything to the page, so deleting the page frees it all. Only the first
    // field gets a name; with two shortcuts, looking up "field" still finds exactly that one.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("home"));
    auto *column = new QVBoxLayout(page);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    column->addWidget(new SearchShortcut(field));
    if (twoShortcuts)
        column->addWidget(new SearchShortcut(new QLineEdit));
    return page;
}
} // namespace

// Each test starts on a focused field in "/home" and judges a key press by three things: the
// router's path, the depth of its stack and the "search_opened" events. The target pages are
// blank, as only the navigation matters here.
class TstSearchShortcut : public QObject
{
    Q_OBJECT

    QStringList m_events;
    QStackedWidget *m_host = nullptr;
    // Read by the "/home" route when it builds the page, so a change takes effect only with the
    // next go() to "/home".
    bool m_two = false;

    // Looks in the current page only and gives null when there is none or when it is a blank page.
    // Tests must not use it after the search has opened.
    QLineEdit *field() const
    {
        QWidget *page = ZelRouter::instance().currentPage();
        return page ? page->findChild<QLineEdit *>(QStringLiteral("field")) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init()
    {
        m_events.clear();
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        const auto blank = [](const RoutePage &) { return new QWidget; };
        // Routes and host have to be in place before the first go(). The window is then shown and
        // activated before the field is focused, because key shortcuts work only in the active
        // window.
        router.setRoutes(
            {{QStringLiteral("/home"), {}, [this](const RoutePage &) { return homePage(m_two); }},
             {QStringLiteral("/search"), {}, blank},
             {QStringLiteral("/other"), {}, blank}});
        m_host = new QStackedWidget;
        m_host->resize(400, 300);
        router.setHost(m_host);
        router.go(QStringLiteral("/home"));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host));
        QVERIFY(field());
        field()->setFocus();
    }
    void cleanup()
    {
        // The router lets go of its pages and the host before the host is deleted. m_two goes back
        // to false so that the next test gets a single shortcut again.
        ZelRouter::instance().resetForTest();
        delete m_host;
        m_host = nullptr;
        m_two = false;
    }

    void keys_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("path");
        // Ctrl+K must match exactly: an added Shift or Alt, or K alone, leaves the router on
        // "/home". The modifiers travel as int and are turned back into flags in keys().
        QTest::newRow("ctrl+k") << int(Qt::ControlModifier) << "/search";
        QTest::newRow("ctrl+shift+k") << int(Qt::ControlModifier | Qt::ShiftModifier) << "/home";
        QTest::newRow("ctrl+alt+k") << int(Qt::ControlModifier | Qt::AltModifier) << "/home";
        QTest::newRow("k") << int(Qt::NoModifier) << "/home";
    }
    void keys()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, path);
        QTest::keyClick(field(), Qt::Key_K, Qt::KeyboardModifiers(modifiers));
        ZelRouter &router = ZelRouter::instance();
        QCOMPARE(router.screenPath(), path);
        if (path == QLatin1String("/search")) {
            // Home stays underneath the search, so going back is possible. The event must appear
            // once with its source, and a key that opens nothing must not log anything.
            QCOMPARE(router.stack().size(), 2);
            QCOMPARE(router.currentQuery().value(QStringLiteral("scope")), QStringLiteral("all"));
            QCOMPARE(captured(m_events, "search_opened"),
                     QStringList{"capture search_opened from=shortcut"});
        } else {
            QVERIFY(captured(m_events, "search_opened").isEmpty());
        }
    }

    void holdingOpensOneScreen()
    {
        // Pressed without a release, as with a key held down. This first press already opens the
        // search, so the focus may have moved by the time the repeats come.
        QTest::keyPress(field(), Qt::Key_K, Qt::ControlModifier);
        // The repeats of a held key reach whatever is focused now.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_host;
        for (int i = 0; i < 3; ++i) {
            // The last argument marks the event as an auto-repeat, which QTest's own key functions
            // do not offer. None of the three may push another page or log another opening.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, QStringLiteral("k"),
                             true);
            QApplication::sendEvent(target, &repeat);
        }
        QTest::keyRelease(target, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(ZelRouter::instance().stack().size(), 2);
        QCOMPARE(captured(m_events, "search_opened").size(), 1);
    }

    void twoShortcutsOpenOneScreen()
    {
        m_two = true;
        // The page built in init() has one shortcut, so home is built again with two. Both listen
        // for the same keys in the same window, yet one press must open one search.
        ZelRouter::instance().go(QStringLiteral("/home"));
        QTRY_VERIFY(field() && field()->isVisible());
        field()->setFocus();
        QTest::keyClick(field(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(ZelRouter::instance().stack().size(), 2);
        QCOMPARE(captured(m_events, "search_opened").size(), 1);
    }

    void coveredPageDoesNothing()
    {
        ZelRouter &router = ZelRouter::instance();
        router.push(QStringLiteral("/other"));
        QCOMPARE(router.screenPath(), QStringLiteral("/other"));
        // The blank page has no field, so the keys go to the host. Home is still in the stack with
        // its shortcut alive; being covered is what must keep it quiet.
        QTest::keyClick(m_host, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(router.screenPath(), QStringLiteral("/other"));
        QCOMPARE(router.stack().size(), 2);
        QVERIFY(captured(m_events, "search_opened").isEmpty());
    }

    // While a sheet or dialog covers home, Ctrl+K is theirs; once it has
    // gone, the key opens the search again.
    void coveredHomeDoesNothing_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::newRow("what's-new sheet") << "whatsNew";
        QTest::newRow("action sheet") << "actions";
        QTest::newRow("modal dialog") << "dialog";
    }
    void coveredHomeDoesNothing()
    {
        QFETCH(QString, cover);
        ZelRouter &router = ZelRouter::instance();
        QWidget *home = router.currentPage();
        // Holds the running task of a sheet, which finishes only when the sheet is closed. It
        // stays empty for the dialog.
        std::optional<QCoro::Task<>> shown;
        std::unique_ptr<WhatsNewSession> session;
        std::unique_ptr<QDialog> dialog;
        if (cover == QLatin1String("whatsNew")) {
            // first() on an empty list is not allowed, so the release notes are checked before
            // they are used. The session goes to the sheet as a plain pointer and is therefore
            // kept in this scope while the sheet is open.
            QVERIFY(!releaseNotes().isEmpty());
            session =
                std::make_unique<WhatsNewSession>(releaseNotes().first(), [](const QString &) {});
            shown.emplace(showWhatsNewSheet(home, releaseNotes().first(), session.get()));
        } else if (cover == QLatin1String("actions")) {
            shown.emplace(showBottomMenu(home, {MenuItem{QStringLiteral("Rename"), [] {}}}));
        } else {
            dialog = std::make_unique<QDialog>(m_host);
            dialog->setWindowModality(Qt::WindowModal);
            // open() returns at once, unlike exec(), so the test can go on and press keys while
            // the dialog blocks its parent window.
            dialog->open();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        }
        QTRY_VERIFY(!ZelModalSheet::openSheets(m_host).isEmpty() || dialog);

        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_host;
        // Pressed twice: first where the focus is now, then straight at the field underneath.
        // Neither may open the search.
        QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(field(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        QCOMPARE(router.stack().size(), 1);
        QVERIFY(captured(m_events, "search_opened").isEmpty());

        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_host))
            sheet->dismiss();
        if (dialog)
            dialog->reject();
        // Runs the event loop until the sheet's task has ended. The task is moved out because it
        // can be awaited only once.
        if (shown)
            QCoro::waitFor(std::move(*shown));
        QTRY_VERIFY(ZelModalSheet::openSheets(m_host).isEmpty());
        // The last press counts only when no cover is left, so both kinds are waited for. It shows
        // that the shortcut was held back by the cover and not switched off for good.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        field()->setFocus();
        QTest::keyClick(field(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(router.screenPath(), QStringLiteral("/search"));
    }
};

QTEST_MAIN(TstSearchShortcut)
#include "tst_search_shortcut.moc"
