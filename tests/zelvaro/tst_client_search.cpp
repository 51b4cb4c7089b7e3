// Unified search in the client as the program starts it: Ctrl+K on the home
// screen of the restored session, a query against the dev server, hits of
// all three kinds, opening them on top of the search, and the query among
// the recent searches at the next opening.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"
#include "search_probe.h"

#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/home/home_screen.h"
#include "screens/search/search_result_row.h"
#include "screens/search/search_shortcut.h"
#include "screens/search/unified_search_screen.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::recordedCount;
using zeltest::searchScreen;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-acme");

// The first row whose element key starts with the prefix.
SearchResultRow *firstRow(const QString &prefix)
{
    UnifiedSearchScreen *screen = searchScreen();
    if (!screen)
        return nullptr;
    for (auto *row : screen->list()->widget()->findChildren<SearchResultRow *>())
        if (row->objectName().startsWith(prefix))
            return row;
    return nullptr;
}

} // namespace

class TestClientSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

    // Ctrl+K on the home list's header, where a person using the list has it.
    SearchShortcut *visibleShortcut()
    {
        HomeScreen *home = homeScreen();
        if (!home)
            return nullptr;
        for (SearchShortcut *shortcut : home->findChildren<SearchShortcut *>())
            if (shortcut->isVisible())
                return shortcut;
        return nullptr;
    }
    bool pressCtrlK()
    {
        SearchShortcut *shortcut = visibleShortcut();
        if (!shortcut)
            return false;
        QTest::keyClick(shortcut->child(), Qt::Key_K, Qt::ControlModifier);
        return true;
    }

    QString sheetNames()
    {
        QStringList names;
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get())) {
            QStringList inside;
            for (QWidget *w : sheet->findChildren<QWidget *>())
                if (!w->objectName().isEmpty())
                    inside << w->objectName();
            names << QString::fromLatin1(sheet->metaObject()->className()) + QLatin1Char('(') +
                         inside.mid(0, 8).join(QLatin1Char(' ')) + QLatin1Char(')');
        }
        return names.join(QStringLiteral(", "));
    }
    // What the home screen holds of shortcuts, for a failure message.
    QString shortcutsSeen()
    {
        HomeScreen *home = homeScreen();
        if (!home)
            return QStringLiteral("no home screen; route ") + ZelRouter::instance().screenPath();
        QStringList out;
        for (SearchShortcut *shortcut : home->findChildren<SearchShortcut *>())
            out << QStringLiteral("shortcut visible=%1 parentVisible=%2")
                       .arg(shortcut->isVisible())
                       .arg(shortcut->parentWidget() && shortcut->parentWidget()->isVisible());
        QWidget *top = ZelRouter::instance().currentPage();
        QWidget *modal = QApplication::activeModalWidget();
        return QStringLiteral("home visible=%1 route=%2 %3; top page %4, sheets %5, modal %6")
            .arg(home->isVisible())
            .arg(ZelRouter::instance().screenPath(), out.join(QStringLiteral("; ")))
            .arg(top ? top->metaObject()->className() : "none")
            .arg(sheetNames())
            .arg(modal ? modal->objectName() + QLatin1Char(' ') + modal->metaObject()->className()
                       : QStringLiteral("none"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible(), kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->id == kWorkspace,
                                 kStartMs);
        // The first home screen of a fresh profile offers the release note,
        // which holds the keys while it is open: skipped.
        zel::WhatsNewView *note = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((note = zeltest::whatsNewOver(m_window.get())), kStartMs);
        QTest::mouseClick(note->skipButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!zeltest::whatsNewOver(m_window.get()), kFlowMs);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    void ctrlKFindsOpensAndRemembers()
    {
        ZelRouter &router = ZelRouter::instance();
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        // The list header with the shortcut shows once the first lists have loaded.
        QTRY_VERIFY2_WITH_TIMEOUT(visibleShortcut(), qPrintable(shortcutsSeen()), kFlowMs);
        QVERIFY(pressCtrlK());
        QTRY_VERIFY2_WITH_TIMEOUT(searchScreen(), qPrintable(shortcutsSeen()), kFlowMs);
        QCOMPARE(router.screenPath(), QStringLiteral("/search"));
        UnifiedSearchScreen *screen = searchScreen();
        QTRY_VERIFY(screen->queryField()->hasFocus());
        QTest::keyClicks(screen->queryField(), QStringLiteral("ar"));

        // Chats and people from the loaded lists, events from the server.
        QTRY_VERIFY_WITH_TIMEOUT(firstRow(QStringLiteral("search-chat-")) &&
                                     firstRow(QStringLiteral("search-event-")) &&
                                     firstRow(QStringLiteral("search-person-")),
                                 kFlowMs);
        QCOMPARE(recordedCount(*m_server, QStringLiteral("actor/search/list")), 1);
        const auto searched = m_server->server().faults().recorded();
        for (const auto &r : searched)
            if (r.method == QLatin1String("actor/search/list"))
                QVERIFY(r.params["query"] == "ar");
        QStringList keys;
        for (auto *row : screen->list()->widget()->findChildren<SearchResultRow *>())
            keys << row->objectName();

        // An event opens on top; back shows the same results.
        SearchResultRow *event = firstRow(QStringLiteral("search-event-"));
        QTest::mouseClick(event, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(router.screenPath(), QStringLiteral("/event"), kFlowMs);
        router.pop();
        QTRY_COMPARE(router.screenPath(), QStringLiteral("/search"));
        QCOMPARE(searchScreen(), screen);
        QStringList again;
        for (auto *row : screen->list()->widget()->findChildren<SearchResultRow *>())
            again << row->objectName();
        QCOMPARE(again, keys);
        QCOMPARE(screen->queryField()->text(), QStringLiteral("ar"));

        // A chat, then a person: the person's screen needs no "user/get".
        QTest::mouseClick(firstRow(QStringLiteral("search-chat-")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(router.screenPath(), QStringLiteral("/chat"), kFlowMs);
        router.pop();
        QTRY_COMPARE(router.screenPath(), QStringLiteral("/search"));
        const int userGets = recordedCount(*m_server, QStringLiteral("user/get"));
        QTest::mouseClick(firstRow(QStringLiteral("search-person-")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(router.screenPath(), QStringLiteral("/user"), kFlowMs);
        QCOMPARE(recordedCount(*m_server, QStringLiteral("user/get")), userGets);
        router.pop();
        QTRY_COMPARE(router.screenPath(), QStringLiteral("/search"));

        // Cancel goes home; the next opening lists the query among the recent searches.
        auto *cancel = screen->findChild<QPushButton *>(QStringLiteral("search-cancel"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_COMPARE(router.screenPath(), QStringLiteral("/home"));
        QTRY_VERIFY(homeScreen() && homeScreen()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(visibleShortcut(), kFlowMs);
        QVERIFY(pressCtrlK());
        QTRY_VERIFY_WITH_TIMEOUT(searchScreen(), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(searchScreen()->list()->widget()->findChild<QWidget *>(
                                     QStringLiteral("search-recent-ar")),
                                 kFlowMs);
        QImage shot = m_window->grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("client_search_recent.png"))));
    }
};

int main(int argc, char *argv[])
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    TestClientSearch test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_client_search.moc"
