// Links in rendered markup, in the client as the program composes it (the
// runner's window loads the application library and runs its entry) against
// the dev server: a user chip in an event description opens the user through
// the session's actor commands, an actor link opens under the loader and ends
// where the opening flow decides, a link to the server's own event page opens
// inside, and a local file address is refused and reported.
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "zelvaro/in_process_client.h"

#include "../zelvaro_sdk/analytics/fake_analytics_client.h"
#include "actor_card_event.h"
#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "providers/zel_open_actor.h"
#include "screens/home/home_screen.h"
#include "widgets/rich_text/details_content.h"
#include "widgets/rich_text/open_rich_text_link.h"
#include "widgets/ui/loader_service.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>

using namespace zel;
using zeldev::Json;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

// The XDG folders the test was started with (before the client's profile).
QByteArray g_startConfigHome;
QByteArray g_startDataHome;
const QString kWorkspace = QStringLiteral("ws-acme");

bool homeShown()
{
    zel::HomeScreen *home = zeltest::homeScreen();
    return home && !home->findChildren<ActorCardEvent *>().isEmpty();
}

QList<Json> recorded(zeldev::DevServerFixture &server, const QString &method)
{
    QList<Json> calls;
    for (const auto &r : server.server().faults().recorded()) {
        if (r.method == method)
            calls.append(r.params);
    }
    return calls;
}

// The first position of an anchor with this address in a document.
int anchorPosition(QTextDocument *doc, const QString &href)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor() && f.anchorHref() == href)
                return it.fragment().position();
        }
    }
    return -1;
}

} // namespace

class TestE2eRichTextLinks : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;
    QStringList m_analytics;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<zeldev::DevServerFixture>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
        m_alice = std::make_unique<zeldev::TestClient>(*m_server);
        const QString sid = m_alice->signIn(1);
        QVERIFY(!sid.isEmpty());
        zeltest::useProfile(m_home.path(), *m_server);
        QCoreApplication::setApplicationName(QStringLiteral("zelvaro"));
        const QString seeded =
            zeltest::seedSession(QStringLiteral(SEEDER_PATH), m_server->site(), kWorkspace, sid);
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));

        engine::EngineProject project = engine::EngineProject::fromDataFolder();
        project.programDir = QStringLiteral(PROGRAM_DIR);
        m_window = std::make_unique<EngineWindow>(project);
        QVERIFY(m_window->open(QStringLiteral("zelvaro"), QPoint(10, 10), QSize(1280, 720)));
        QTRY_VERIFY_WITH_TIMEOUT(homeShown(), kStartMs);
        // Analytics without a key sends nothing; a recording client shows what is reported.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    void userChipInADescriptionOpensTheUser()
    {
        QCoro::waitFor(zelOpenActor(zelNotifier(), QStringLiteral("acme-markup-welcome"),
                                    QStringLiteral("/event"), QStringLiteral("link")));
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/event"),
                                  kFlowMs);
        auto *view = ZelRouter::instance().currentPage()->findChild<DetailsContent *>(
            QStringLiteral("eventDescription"));
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        const int at = anchorPosition(view->document(), QStringLiteral("zel-user:1"));
        QVERIFY2(at >= 0, qPrintable(view->html()));
        QTextCursor cursor(view->document());
        cursor.setPosition(at + 1);
        const QPoint point = view->cursorRect(cursor).center();
        QCOMPARE(view->anchorAtPoint(point), QStringLiteral("zel-user:1"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/user"),
                                  kFlowMs);
        QCOMPARE(ZelRouter::instance().currentQuery().value(QStringLiteral("userId")),
                 QStringLiteral("1"));
        const auto calls = recorded(*m_server, QStringLiteral("user/get"));
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.last()["userId"].get<qint64>(), 1);
    }

    // The same chip from the keyboard: Tab selects it, Enter opens the user.
    void userChipOpensFromTheKeyboard()
    {
        QCoro::waitFor(zelOpenActor(zelNotifier(), QStringLiteral("acme-markup-welcome"),
                                    QStringLiteral("/event"), QStringLiteral("link")));
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/event"),
                                  kFlowMs);
        auto *view = ZelRouter::instance().currentPage()->findChild<DetailsContent *>(
            QStringLiteral("eventDescription"));
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        const int before = int(recorded(*m_server, QStringLiteral("user/get")).size());
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        // Tab goes from link to link until the user chip is the selected one.
        bool reached = false;
        for (int i = 0; i < 40 && !reached; ++i) {
            QTest::keyClick(view, Qt::Key_Tab);
            const QTextCursor cursor = view->textCursor();
            QTextCursor inside(view->document());
            inside.setPosition(cursor.selectionStart() + 1);
            reached = cursor.hasSelection() &&
                      inside.charFormat().anchorHref() == QStringLiteral("zel-user:1");
        }
        QVERIFY(reached);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/user"),
                                  kFlowMs);
        QCOMPARE(ZelRouter::instance().currentQuery().value(QStringLiteral("userId")),
                 QStringLiteral("1"));
        QVERIFY(recorded(*m_server, QStringLiteral("user/get")).size() > before);
    }

    void userLinkOpensASeededUser()
    {
        QCoro::waitFor(openRichTextLink(QStringLiteral("zel-user:3")));
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/user"));
        QCOMPARE(ZelRouter::instance().currentQuery().value(QStringLiteral("userId")),
                 QStringLiteral("3"));
        QCOMPARE(recorded(*m_server, QStringLiteral("user/get")).last()["userId"].get<qint64>(), 3);
    }

    void userLinkWithoutANumberDoesNothing()
    {
        const qsizetype pages = ZelRouter::instance().stack().size();
        const qsizetype calls = recorded(*m_server, QStringLiteral("user/get")).size();
        QCoro::waitFor(openRichTextLink(QStringLiteral("zel-user:x")));
        QCOMPARE(ZelRouter::instance().stack().size(), pages);
        QCOMPARE(recorded(*m_server, QStringLiteral("user/get")).size(), calls);
    }

    void hiddenActorShowsTheLoaderThenAccessDenied()
    {
        auto open = openRichTextLink(QStringLiteral("zel-actor:acme-event-private"));
        QVERIFY(LoaderService::isShown());
        QCoro::waitFor(std::move(open));
        QVERIFY(!LoaderService::isShown());
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/event/access_denied"));
        QCOMPARE(ZelRouter::instance().currentQuery().value(QStringLiteral("actorId")),
                 QStringLiteral("acme-event-private"));
    }

    void serverEventLinkOpensInside()
    {
        const QString link =
            m_server->site() + QStringLiteral("/actors_graph/ws-acme/view/acme-event-kickoff");
        QCoro::waitFor(openRichTextLink(link));
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/event"),
                                  kFlowMs);
        const auto *actor =
            std::any_cast<std::shared_ptr<ZelActor>>(&ZelRouter::instance().stack().last().extra);
        QVERIFY(actor && *actor);
        QCOMPARE((*actor)->id, QStringLiteral("acme-event-kickoff"));
    }

    // A link to another host goes to the system's browser. Run by the entry
    // tst_e2e_rich_text_links_browser, on a display whose default browser is
    // the test browser, which notes the address it was started with.
    void otherHostLinkReachesTheBrowser()
    {
        if (qEnvironmentVariable("BROWSER") != QLatin1String(TEST_BROWSER_PATH))
            QSKIP("needs the test browser's desktop (tst_e2e_rich_text_links_browser)");
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("browser.log"));
        qputenv("ZEL_TEST_BROWSER_LOG", log.toLocal8Bit());
        const qsizetype pages = ZelRouter::instance().stack().size();
        // The in-process client moved the XDG folders into its profile; the
        // browser registration lives in the ones the test was started with.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", g_startConfigHome);
        qputenv("XDG_DATA_HOME", g_startDataHome);
        // A loopback host other than the dev server's, on a closed port.
        QCoro::waitFor(openRichTextLink(QStringLiteral("https://127.0.0.2:9/elsewhere/page")));
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("XDG_DATA_HOME", data);
        auto logged = [&log] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged().contains(QStringLiteral("open /elsewhere/page")),
                                 kFlowMs);
        QCOMPARE(ZelRouter::instance().stack().size(), pages);
    }

    void localFileIsRefusedAndReported()
    {
        m_analytics.clear();
        const qsizetype pages = ZelRouter::instance().stack().size();
        QCoro::waitFor(openRichTextLink(QStringLiteral("file:///etc/passwd")));
        QCOMPARE(ZelRouter::instance().stack().size(), pages);
        QTRY_VERIFY(!m_analytics.filter(QStringLiteral("capture url_launch_failed")).isEmpty());
        QCOMPARE(m_analytics.filter(QStringLiteral("capture url_launch_failed")),
                 QStringList{QStringLiteral(
                     "capture url_launch_failed scheme=file,surface=app_link,result=refused")});
    }
};

int main(int argc, char *argv[])
{
    g_startConfigHome = qgetenv("XDG_CONFIG_HOME");
    g_startDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    TestE2eRichTextLinks test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_e2e_rich_text_links.moc"
