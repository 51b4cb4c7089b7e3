// Unified search in a workspace without an "Events" form, in the client as
// the program starts it: Farid's restored session in "ws-formless" finds its
// people; events and chats, which need that form, add nothing, ask the server
// nothing and do not turn the screen into an error.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"
#include "search_probe.h"

#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/search/search_result_row.h"
#include "screens/search/unified_search_controller.h"
#include "screens/search/unified_search_screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeltest::recordedCount;
using zeltest::searchScreen;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-formless");

QStringList rowKeys()
{
    QStringList keys;
    if (UnifiedSearchScreen *screen = searchScreen())
        for (auto *row : screen->list()->widget()->findChildren<SearchResultRow *>())
            keys << row->objectName();
    return keys;
}

} // namespace

class TestClientSearchFormless : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_farid;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_farid, m_home, m_window, 6, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->id == kWorkspace,
                                 kStartMs);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_farid.reset();
        m_server.reset();
    }

    void peopleAreFoundWithoutAnEventsForm()
    {
        ZelRouter::instance().push(QStringLiteral("/search"));
        QTRY_VERIFY_WITH_TIMEOUT(searchScreen() && searchScreen()->isVisible(), kFlowMs);
        UnifiedSearchScreen *screen = searchScreen();
        screen->queryField()->setFocus();
        QTest::keyClicks(screen->queryField(), QStringLiteral("fa"));
        QTRY_COMPARE_WITH_TIMEOUT(rowKeys(), QStringList{"search-person-6"}, kFlowMs);
        QCOMPARE(screen->controller()->status(), SearchStatus::ready);
        QVERIFY(!screen->list()->widget()->findChild<QWidget *>(QStringLiteral("search-error")));
        QCOMPARE(recordedCount(*m_server, QStringLiteral("actor/search/list")), 0);
    }
};

QTEST_MAIN(TestClientSearchFormless)
#include "tst_client_search_formless.moc"
