// The AI console in the client as the program starts it, against the local
// dev server: the home screen's AI tab opens it, a starter card creates an AI
// console chat and opens it, whose first prompt is sent once and answered with
// steps and Markdown; the answer is rated; the conversation comes back from
// the history. A failing creation shows the toast; with the workspace's AI
// flag off the tab opens the workspace's AI chat and a console prompt is not sent.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "api/rpc/api_config.h"
#include "core/ai/ai_conversations.h"
#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "core/storage/storage.h"
#include "fake_analytics_client.h"
#include "kit_toast.h"
#include "providers/zel.h"
#include "screens/ai_console/ai_console_parts.h"
#include "screens/ai_console/ai_console_screen.h"
#include "screens/chat/ai/ai_answer.h"
#include "screens/chat/ai/ai_markdown_text.h"
#include "screens/chat/chat_screen.h"
#include "screens/chat/chat_widget.h"
#include "screens/home/home_screen.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;
using zeltest::recorded;

namespace {
constexpr int kStartMs = 90000; // a sanitized build starts slowly
// Upper limit for one step of the running client. The polling checks return as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kFlowMs = 30000;
const QString kWorkspace = QStringLiteral("ws-acme");

// Takes the current page itself if it is a T, because findChild looks only at descendants, and
// otherwise the first T inside it. Null while there is no page or no T, so callers can poll it.
template <typename T> T *onPage()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *w = qobject_cast<T *>(page))
        return w;
    return page->findChild<T *>();
}

// Searches every widget of the application, since a toast need not be a child of the current page.
// It accepts a KitToast or a label named AppToast, and only a visible one. Empty when none shows,
// which lets a test poll for the expected text.
QString toastText()
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *toast = qobject_cast<KitToast *>(w); toast && toast->isVisible())
            return toast->message();
        if (auto *label = qobject_cast<QLabel *>(w);
            label && label->objectName() == QLatin1String("AppToast") && label->isVisible())
            return label->text();
    }
    return {};
}

// Waits for the storage read while the event loop keeps running. Two empty optionals compare
// equal, so a before and after comparison also holds when no tab was ever stored.
std::optional<QString> storedTab()
{
    return QCoro::waitFor(Storage::homeTabGet());
}
} // namespace

// One client and one server serve all the tests, which run in declaration order. Each test has to
// end on the home screen, because the next one opens the console from there without checking that
// the screen exists.
class TestClientAi : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    // Built on the server object, so it must go before m_server does.
    std::unique_ptr<zeldev::TestClient> m_alice;
    // The profile folder is declared before the window, so it is still there when the window is
    // destroyed.
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;
    // The fake analytics client writes here through a pointer, one line per call, such as "capture
    // ai_answer_action action=up".
    QStringList m_analytics;

    // Pops pages until the router has none left to pop, however deep the test went, then waits for
    // the home screen.
    void backHome()
    {
        while (ZelRouter::instance().canPop())
            ZelRouter::instance().pop();
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen(), kFlowMs);
    }

    // Needs the home screen to be showing. Answers null on a timeout instead of using QVERIFY,
    // which cannot be used in a function that returns a value; the callers check the pointer.
    AiConsoleScreen *openConsoleFromTab()
    {
        homeScreen()->onTabSelected(2);
        if (!QTest::qWaitFor([] { return onPage<AiConsoleScreen>() != nullptr; }, kFlowMs))
            return nullptr;
        return onPage<AiConsoleScreen>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_alice, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen(), kStartMs);
        // A visible home screen is not enough: the tests work in ws-acme, so setup also waits
        // until the client's state holds that workspace.
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->id == kWorkspace,
                                 kStartMs);
        // The fake goes in before the initialization, so that initPosthog finds it in place.
        // Events from the client's own start, before this point, are not in the list.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void cleanupTestCase()
    {
        // Reverse of the start: the window closes while its server still runs, then the test
        // client goes, and the server it was built on goes last.
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    // Runs before each test, so an analytics check sees only that test's events. The server's
    // recorded calls are not cleared, which is why the tests compare those with a count taken
    // beforehand.
    void init() { m_analytics.clear(); }

    // The AI tab pushes the console; the tab and the stored tab stay.
    void theTabOpensTheConsole()
    {
        const int tab = homeScreen()->currentTab();
        const std::optional<QString> stored = storedTab();
        AiConsoleScreen *console = openConsoleFromTab();
        QVERIFY(console);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("AiConsoleScreen"));
        QCOMPARE(console->greeting()->text(), QStringLiteral("Hi, Alice! How can I help?"));
        // The seeded conversations arrive from the server: the history shows.
        QTRY_VERIFY_WITH_TIMEOUT(!console->historyButton()->isHidden(), kFlowMs);
        const QList<Json> asked = recorded(*m_server, QStringLiteral("actor/filter/list"));
        // Other lists may use the same method, so one matching call is enough. The defaults make a
        // call without these parameters a mismatch instead of an error. Owner 1 is the user signed
        // in by initTestCase.
        QVERIFY(std::any_of(asked.cbegin(), asked.cend(), [](const Json &p) {
            return p.value("queryData", Json()) == Json{{"aiConsole", true}} &&
                   p.value("limit", 0) == 50 && p.value("ownerIds", Json()) == Json::array({1});
        }));
        // Shows that the answer reached the shared conversation store, beyond the request having
        // been sent.
        QVERIFY(AiConversations::instance().contains(QStringLiteral("acme-ai-console-1")));
        ZelRouter::instance().pop();
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen(), kFlowMs);
        QCOMPARE(homeScreen()->currentTab(), tab);
        QCOMPARE(storedTab(), stored);
    }

    // The console in light and dark, saved as PNG (ZEL_TEST_SHOTS names the
    // folder, the temporary one otherwise).
    void consoleScreenshots()
    {
        AiConsoleScreen *console = openConsoleFromTab();
        QVERIFY(console);
        QTRY_VERIFY_WITH_TIMEOUT(!console->historyButton()->isHidden(), kFlowMs);
        ZelThemeScope *scope = ZelThemeScope::of(console);
        QVERIFY(scope);
        // The loop below ends on the dark theme, so the current one is kept here and put back for
        // the tests that follow.
        const ZelThemeData before = scope->theme();
        const QString dir = qEnvironmentVariableIsSet("ZEL_TEST_SHOTS")
                                ? qEnvironmentVariable("ZEL_TEST_SHOTS")
                                : QDir::tempPath();
        for (const bool dark : {false, true}) {
            scope->setTheme(dark ? ZelTheme::dark() : ZelTheme::light());
            // Leaves the event loop time to repaint in the new theme before the picture is taken.
            QTest::qWait(200);
            const QImage shot = console->window()->grab().toImage();
            // The names are fixed, ai_console_light.png and ai_console_dark.png, so a later run
            // into the same folder replaces the pictures.
            QVERIFY(shot.save(QDir(dir).filePath(
                QStringLiteral("ai_console_%1.png").arg(dark ? "dark" : "light"))));
        }
        scope->setTheme(before);
        backHome();
    }

    void greetingAndColumns()
    {
        QCOMPARE(AiConsoleScreen::firstName(QStringLiteral("Ann Smith")), QStringLiteral("Ann"));
        QCOMPARE(AiConsoleScreen::firstName(QStringLiteral("  ")), QString());
        AiConsoleScreen *console = openConsoleFromTab();
        QVERIFY(console);
        AiStarterGrid *grid = console->starters();
        QCOMPARE(grid->cards().size(), 4);
        // Both sides of the breakpoint. At 320 two cards share a row with a gap of 16, each (320 -
        // 16) / 2 = 152 wide; at 319 each card takes the full 319 and the second sits lower.
        for (int width : {320, 319}) {
            grid->resize(width, grid->heightForWidth(width));
            const auto cards = grid->cards();
            const bool two = width >= 320;
            QCOMPARE(cards.at(0)->y() == cards.at(1)->y(), two);
            QCOMPARE(cards.at(0)->width(), two ? (width - 16) / 2 : width);
        }
        backHome();
    }

    void blankPromptDoesNothing()
    {
        AiConsoleScreen *console = openConsoleFromTab();
        QVERIFY(console);
        const int before = zeltest::recordedCount(*m_server, QStringLiteral("actor/create"));
        QTest::keyClicks(console->promptBar()->field(), QStringLiteral("   "));
        QVERIFY(!console->promptBar()->sendButton()->isEnabled());
        // Return is tried as well as the disabled button, since the key is a separate way to send.
        QTest::keyClick(console->promptBar()->field(), Qt::Key_Return);
        // Nothing can be polled for when no call is expected, so a fixed wait gives an unwanted
        // request time to reach the server.
        QTest::qWait(200);
        QCOMPARE(zeltest::recordedCount(*m_server, QStringLiteral("actor/create")), before);
        QVERIFY(m_analytics.filter(QStringLiteral("ai_conversation_opened")).isEmpty());
        backHome();
    }

    // A starter card: created, opened in AI mode, the prompt sent once and
    // answered; the answer rated; then back, and reopened from the history.
    void aStarterCardStartsAConversation()
    {
        AiConsoleScreen *console = openConsoleFromTab();
        QVERIFY(console);
        // The server keeps the calls of earlier tests, so both counts are starting points for the
        // comparisons below.
        const int creates = zeltest::recordedCount(*m_server, QStringLiteral("actor/create"));
        const int sends = zeltest::recordedCount(*m_server, QStringLiteral("reaction/create"));
        AiStarterCard *card = console->starters()->cards().first();
        QCOMPARE(card->prompt(), QStringLiteral("What's on my plate today?"));
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        const QList<Json> created = recorded(*m_server, QStringLiteral("actor/create"));
        QCOMPARE(created.size(), creates + 1);
        const Json &params = created.last();
        // The reference is "ai-console-" followed by a random (version 4) UUID: the third group
        // starts with 4 and the fourth with 8, 9, a or b. A missing "ref" becomes an empty string
        // and fails the match.
        QVERIFY(
            QRegularExpression(QStringLiteral("^ai-console-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                              "[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(QString::fromStdString(params.value("ref", std::string())))
                .hasMatch());
        QStringList keys;
        // A named copy, because items() only refers to the object it walks through; a temporary
        // would be gone during the loop.
        const Json data = params.value("data", Json::object());
        for (const auto &[k, v] : data.items())
            keys << QString::fromStdString(k);
        // Comparing whole lists also checks the order and rejects extra keys.
        QCOMPARE(keys, (QStringList{QStringLiteral("startDate"), QStringLiteral("endDate"),
                                    QStringLiteral("chatType"), QStringLiteral("aiConsole")}));
        QVERIFY(params["data"]["aiConsole"] == Json(true));
        QCOMPARE(params.value("title", std::string()), std::string("What's on my plate today?"));
        QVERIFY(m_analytics.contains(QStringLiteral("capture ai_conversation_opened how=starter")));

        ChatScreen *screen = onPage<ChatScreen>();
        QVERIFY(screen);
        ChatWidget *chat = screen->chat();
        QVERIFY(chat->aiConsole());
        // The prompt goes out once; the answer grows its steps and finishes.
        QTRY_COMPARE_WITH_TIMEOUT(
            zeltest::recordedCount(*m_server, QStringLiteral("reaction/create")), sends + 1,
            kFlowMs);
        QCOMPARE(recorded(*m_server, QStringLiteral("reaction/create"))
                     .last()
                     .value("description", std::string()),
                 std::string("What's on my plate today?"));
        QTRY_VERIFY_WITH_TIMEOUT(chat->findChild<AiAnswer *>(), kFlowMs);
        // The answer is looked up again on every poll, so no pointer is kept while the event loop
        // runs and the widget might be replaced.
        QTRY_VERIFY_WITH_TIMEOUT(chat->findChild<AiAnswer *>() &&
                                     !chat->findChild<AiAnswer *>()->data().reply.inProgress &&
                                     chat->findChild<AiAnswer *>()->findChild<AiMarkdownBlock *>(),
                                 kFlowMs);
        AiAnswer *card2 = chat->findChild<AiAnswer *>();
        QCOMPARE(card2->data().reply.steps.size(), 3);
        QVERIFY(card2->data().reply.steps.at(0).count > 1);
        // Images: the server's own is loaded, the other host's is text only.
        AiMarkdownBlock *md = card2->findChild<AiMarkdownBlock *>();
        const QString text = md->document()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("[chart]")), qPrintable(text));
        // Finding the tags in the plain text means that HTML in an answer is shown as characters
        // and not interpreted.
        QVERIFY2(text.contains(QStringLiteral("<b>raw html</b>")), qPrintable(text));
        for (const QUrl &url : md->document()->allowedImages())
            QCOMPARE(url.host(), QUrl(m_server->site()).host());
        // The loop above would also pass on an empty list; this check makes sure that one image
        // really was allowed.
        QCOMPARE(md->document()->allowedImages().size(), 1);
        QTest::qWait(1000);
        // The earlier poll stopped at the first match. Counting again after a second catches a
        // prompt that is sent twice.
        QCOMPARE(zeltest::recordedCount(*m_server, QStringLiteral("reaction/create")), sends + 1);

        card2->rate(1);
        QCOMPARE(card2->rating(), 1);
        QVERIFY(m_analytics.contains(QStringLiteral("capture ai_answer_action action=up")));

        // Back in the console, the new conversation heads the history.
        ZelRouter::instance().pop();
        QTRY_VERIFY_WITH_TIMEOUT(onPage<AiConsoleScreen>(), kFlowMs);
        console = onPage<AiConsoleScreen>();
        QCOMPARE(AiConversations::instance().items().first().title,
                 QStringLiteral("What's on my plate today?"));
        // This id ties the steps together: the first history row must carry it, and so must the
        // chat which that row opens.
        const QString newId = AiConversations::instance().items().first().id;
        console->openHistory();
        QTRY_VERIFY_WITH_TIMEOUT(console->historySheet(), kFlowMs);
        // The history sheet may lie inside the modal's content or be that content itself, which
        // findChild would not report; hence the second attempt.
        auto *sheet = console->historySheet()->content()->findChild<AiHistorySheet *>();
        if (!sheet)
            sheet = qobject_cast<AiHistorySheet *>(console->historySheet()->content());
        QVERIFY(sheet);
        QVERIFY(sheet->rows().size() >= 3);
        // Emptied so that the "how=recent" event below can only come from the click on the row.
        m_analytics.clear();
        QWidget *row = sheet->rows().first();
        QCOMPARE(row->property("conversationId").toString(), newId);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        QVERIFY(m_analytics.contains(QStringLiteral("capture ai_conversation_opened how=recent")));
        QTRY_VERIFY_WITH_TIMEOUT(onPage<ChatScreen>() && onPage<ChatScreen>()->chat()->aiConsole(),
                                 kFlowMs);
        QCOMPARE(onPage<ChatScreen>()->actor()->id, newId);
        backHome();
    }

    void aFailingCreateShowsTheToast()
    {
        AiConsoleScreen *console = openConsoleFromTab();
        QVERIFY(console);
        zeldev::FaultRule rule;
        rule.match = QStringLiteral("actor/create");
        rule.mode = QStringLiteral("rpcError");
        rule.reason = QStringLiteral("busy");
        // Only one call fails, so the rule is used up here and withTheFlagOff can create a
        // conversation again.
        rule.times = 1;
        m_server->server().faults().add(rule);
        const int creates = zeltest::recordedCount(*m_server, QStringLiteral("actor/create"));
        QPlainTextEdit *field = console->promptBar()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Plan a review"));
        QVERIFY(console->promptBar()->sendButton()->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(
            toastText(), QStringLiteral("Could not start a conversation. Try again."), kFlowMs);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("AiConsoleScreen"));
        QTest::qWait(300);
        // The failed call is recorded too, so exactly one more means that the client did not retry
        // by itself.
        QCOMPARE(zeltest::recordedCount(*m_server, QStringLiteral("actor/create")), creates + 1);
        // The text stays in the field after the failure, so the user can send it again without
        // retyping.
        QCOMPARE(field->toPlainText(), QStringLiteral("Plan a review"));
        backHome();
    }

    // With the flag off: the tab opens the workspace's AI chat; a console
    // prompt is taken but not sent.
    void withTheFlagOff()
    {
        m_server->server().setAiAgent(false);
        // Changing the flag on the server does not by itself show that the client knows it, so the
        // workspace is loaded again. The outcome is ignored because the state polled below
        // decides.
        const QString outcome = QCoro::waitFor(zelNotifier().initSelectedWorkspace(kWorkspace));
        Q_UNUSED(outcome)
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace &&
                                     zelNotifier().state().workspace->config &&
                                     !zelNotifier().state().workspace->config->aiAgent,
                                 kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen(), kFlowMs);
        const int tab = homeScreen()->currentTab();
        const std::optional<QString> stored = storedTab();
        homeScreen()->onTabSelected(2);
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        QVERIFY(!recorded(*m_server, QStringLiteral("widget/chat/by-ref/create")).isEmpty());
        QVERIFY(onPage<ChatScreen>());
        backHome();
        QCOMPARE(homeScreen()->currentTab(), tab);
        QCOMPARE(storedTab(), stored);

        // The console itself still starts conversations; the chat drops the prompt.
        ZelRouter::instance().pushPage(QStringLiteral("AiConsoleScreen"),
                                       [] { return new AiConsoleScreen; });
        // With the flag off the tab leads elsewhere, so the console was pushed on the router
        // directly.
        QTRY_VERIFY_WITH_TIMEOUT(onPage<AiConsoleScreen>(), kFlowMs);
        // Counted after the workspace's AI chat was opened and left, so only the console's prompt
        // can change it.
        const int sends = zeltest::recordedCount(*m_server, QStringLiteral("reaction/create"));
        detached_start(onPage<AiConsoleScreen>());
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/chat"),
                                  kFlowMs);
        const QString id = onPage<ChatScreen>()->actor()->id;
        QTest::qWait(1000);
        QCOMPARE(zeltest::recordedCount(*m_server, QStringLiteral("reaction/create")), sends);
        // An empty answer shows that the chat has already taken the prompt, so it cannot be sent
        // when this conversation is opened later.
        QVERIFY(!AiConversations::instance().takePendingPrompt(id));
        // Puts back only the server's flag. The client is not told here to load the workspace
        // again, which matters to a test added after this one.
        m_server->server().setAiAgent(true);
        backHome();
    }

private:
    // Waits for the start coroutine to finish while the event loop runs, so the chat may already
    // be open on return. It calls start directly, without the prompt bar or a starter card.
    static void detached_start(AiConsoleScreen *console)
    {
        QCoro::waitFor(console->start(QStringLiteral("Summarize the week"), QStringLiteral("new")));
    }
};

// Creates the application object before the test object, as the widgets need it to exist first.
QTEST_MAIN(TestClientAi)
#include "tst_client_ai.moc"
