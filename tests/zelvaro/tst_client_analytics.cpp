// The composed client with analytics on, reporting to the dev server's sink:
// what reaches the analytics service is read back from the sink. The kit's
// search field reports its clear button on the search screen and in the
// users picker; events of an anonymous install (before the session is known,
// after sign-out) ask for no person profile, those of the signed-in user do
// not carry that mark.
#include "client_start.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "api/config.h"
#include "core/analytics/capture_client.h"
#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "kit_list_row.h"
#include "kit_search_field.h"
#include "providers/zel.h"
#include "screens/chat/chat_create.h"
#include "screens/home/events_list.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_top_bar.h"
#include "screens/search/unified_search_screen.h"
#include "screens/settings/settings_body.h"
#include "screens/settings/settings_screen.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zel;
using zeldev::Json;
using zeltest::homeScreen;

namespace {

// Bound for the waits that cover the start of the client: the realtime socket, the home screen and
// the release note.
constexpr int kStartMs = 90000; // a sanitized build starts slowly
// Bound for single steps of a running client. waitForEvent uses it too, so an event that does not
// come costs the full thirty seconds before -1 is returned.
constexpr int kFlowMs = 30000;
const QString kWorkspace = QStringLiteral("ws-acme");
const QByteArray kProjectKey = "zel-test-project-key";

// A missing key reads as an empty string, so comparing an absent field with a literal is simply
// false. The value itself has to be a JSON object.
QString text(const Json &value, const char *key)
{
    return QString::fromStdString(value.value(key, std::string()));
}

// The visible search field of the window that reports for the surface.
KitSearchField *visibleSearchField(QWidget *window, const std::function<bool(QWidget *)> &inside)
{
    // The first visible match wins. Null while nothing matches lets a caller repeat the search
    // until the field has been shown.
    for (KitSearchField *field : window->findChildren<KitSearchField *>())
        if (field->isVisible() && inside(field))
            return field;
    return nullptr;
}

} // namespace

// The slots run in the order they are declared and share one client, so each starts from what the
// one before left behind. The two clear tests need the signed-in session, and the sign-out test
// ends it, so it has to stay last. Each test that acts on the client notes the event count first
// and searches from there.
class TestClientAnalytics : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    // The test's own access to the server. It still reads the sink after the client itself has
    // signed out.
    std::unique_ptr<zeldev::TestClient> m_user;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

    // Every event the sink has received so far, in the order sent, after
    // handing it what the client still queues.
    QList<Json> sentEvents()
    {
        // The flush makes events visible that the client would otherwise hold back for a later
        // batch. With another kind of client the cast gives null and the sink is read as it
        // stands.
        if (auto *capture = dynamic_cast<CaptureClient *>(ZelAnalytics::instance().client()))
            capture->flush();
        QList<Json> events;
        // The sink answers with a list of requests, each carrying its own batch. They are
        // flattened into one list: a batch of three followed by one of two gives positions 0 to 4.
        // Tests keep such positions between calls, which relies on the sink adding new requests at
        // the end.
        const Json list = m_user->send("GET", QStringLiteral("/_test/analytics"))
                              .json.value("list", Json::array());
        for (const Json &batch : list) {
            // A body that is no object has no batch to look up, so the request is passed over.
            if (!batch["body"].is_object())
                continue;
            for (const Json &event : batch["body"].value("batch", Json::array()))
                events << event;
        }
        return events;
    }

    // Waits until an event satisfying the test has reached the sink; its
    // position, or -1.
    int waitForEvent(const std::function<bool(const Json &)> &test, int from = 0)
    {
        // Stays -1 when the wait runs out, which is why the result of qWaitFor is not looked at.
        int found = -1;
        QTest::qWaitFor(
            [&] {
                // Each poll flushes and reads the whole sink again, and qWaitFor lets the client's
                // event loop run in between. With from = 12, positions 0 to 11 are passed over,
                // but the position returned still counts from the start of the list, so it can
                // index a later sentEvents().
                const QList<Json> events = sentEvents();
                for (int i = from; i < events.size(); ++i)
                    if (test(events[i])) {
                        found = i;
                        return true;
                    }
                return false;
            },
            kFlowMs);
        return found;
    }

    static bool isClear(const Json &event, const QString &surface)
    {
        // An event without properties gets an empty object here, so it counts as no match.
        const Json properties = event.value("properties", Json::object());
        return text(event, "event") == QLatin1String("ui_control") &&
               text(properties, "control") == QLatin1String("clear") &&
               text(properties, "screen") == surface;
    }

    static bool anonymous(const Json &event)
    {
        const Json properties = event.value("properties", Json::object());
        // The key is looked for before it is read, because indexing a constant object needs the
        // key to exist. A missing mark and a mark of true both count as not anonymous.
        return properties.contains("$process_person_profile") &&
               properties["$process_person_profile"] == Json(false);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // startClient returns an empty string on success and the reason otherwise. The callback
        // reads m_server, so it can run only once startClient has created the server, and the
        // client has to find both variables when it sets up analytics.
        const QString started =
            zeltest::startClient(m_server, m_user, m_home, m_window, 1, kWorkspace, [this] {
                qputenv("ZEL_ANALYTICS_KEY", kProjectKey);
                qputenv("ZEL_ANALYTICS_HOST",
                        (m_server->site() + QStringLiteral("/analytics")).toUtf8());
            });
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen(), kStartMs);
        // The first home of a profile offers the release note: skipped.
        QTRY_VERIFY_WITH_TIMEOUT(zeltest::whatsNewOver(m_window.get()), kStartMs);
        // The overlay is looked up afresh at each step, since the check after the click expects
        // the lookup to give null.
        QTest::mouseClick(zeltest::whatsNewOver(m_window.get())->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!zeltest::whatsNewOver(m_window.get()));
        // Without the capturing client the flush in sentEvents would be skipped, and the later
        // tests would fail by slow timeouts rather than here.
        QVERIFY(dynamic_cast<CaptureClient *>(ZelAnalytics::instance().client()));
    }

    void cleanupTestCase()
    {
        // The window goes first, while the server it talks to is still running.
        m_window.reset();
        m_user.reset();
        m_server.reset();
        qunsetenv("ZEL_ANALYTICS_KEY");
        qunsetenv("ZEL_ANALYTICS_HOST");
    }

    // Up to the session's identification the install is anonymous; from
    // there on the events are the signed-in user's.
    void anonymousUntilIdentified()
    {
        const int identify = waitForEvent(
            [](const Json &e) { return text(e, "event") == QLatin1String("$identify"); });
        // Zero is refused as well as -1: with the identification at position 0 there would be no
        // anonymous event to check.
        QVERIFY(identify > 0);
        const QList<Json> events = sentEvents();
        QCOMPARE(text(events[0], "event"), QStringLiteral("app_opened"));
        const QString anonymousId = text(events[0]["properties"], "distinct_id");
        QVERIFY(!anonymousId.isEmpty());
        // With the identification at position 3, events 0 to 2 must carry the mark and share one
        // id, and event 3 and those after it must not carry the mark.
        for (int i = 0; i < identify; ++i) {
            QVERIFY2(anonymous(events[i]), events[i].dump().c_str());
            QCOMPARE(text(events[i]["properties"], "distinct_id"), anonymousId);
        }
        // The identification joins the two identities: it names the earlier id here, while its own
        // distinct_id is already the user's, as the next loop checks from this same position.
        QCOMPARE(text(events[identify]["properties"], "$anon_distinct_id"), anonymousId);
        for (int i = identify; i < events.size(); ++i) {
            QVERIFY2(!anonymous(events[i]), events[i].dump().c_str());
            // The same number that initTestCase passes to startClient for the user.
            QCOMPARE(text(events[i]["properties"], "distinct_id"), QStringLiteral("1"));
        }
        for (const Json &event : events)
            QCOMPARE(text(event["properties"], "product"), QStringLiteral("zelvaro"));
    }

    // The search screen's field reports its clear button as "search".
    void searchFieldClearIsReported()
    {
        ZelRouter::instance().push(QStringLiteral("/search"));
        UnifiedSearchScreen *screen = nullptr;
        // The assignment inside the condition repeats the lookup on each try, and the null test
        // comes before isVisible().
        QTRY_VERIFY_WITH_TIMEOUT((screen = m_window->findChild<UnifiedSearchScreen *>()) &&
                                     screen->isVisible(),
                                 kFlowMs);
        // Counted before typing, so an event found from here on belongs to this test's own click.
        const int before = int(sentEvents().size());
        QTest::keyClicks(screen->queryField(), QStringLiteral("kick"));
        QToolButton *clear = screen->searchField()->clearButton();
        // The button is awaited because it is to appear once the field holds text.
        QTRY_VERIFY(clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(screen->queryField()->text(), QString());
        const int at = waitForEvent(
            [](const Json &e) { return isClear(e, QStringLiteral("search")); }, before);
        QVERIFY2(at >= 0, "no ui_control clear for the search screen reached the sink");
        QVERIFY(!anonymous(sentEvents()[at]));
        // Back to home, where the next test starts by choosing a tab.
        ZelRouter::instance().pop();
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), QStringLiteral("/home"),
                                  kFlowMs);
    }

    // The users picker of a new chat reports its clear button as "users_picker".
    void usersPickerClearIsReported()
    {
        homeScreen()->onTabSelected(1);
        HomeTopBar *bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // There can be several top bars in the window, so the one wanted is visible and
                // has a visible compose button. The button may be null and is tested first.
                for (HomeTopBar *b : m_window->findChildren<HomeTopBar *>())
                    if (b->isVisible() && b->composeButton() && b->composeButton()->isVisible())
                        bar = b;
                return bar != nullptr;
            }(),
            kFlowMs);
        QTest::mouseClick(bar->composeButton(), Qt::LeftButton, {},
                          bar->composeButton()->rect().center());
        ChatCreate *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = m_window->findChild<ChatCreate *>()), kFlowMs);
        KitSearchField *field = nullptr;
        // The ancestor test keeps out search fields elsewhere in the window, such as one on the
        // screen behind the picker.
        QTRY_VERIFY_WITH_TIMEOUT(
            (field = visibleSearchField(m_window.get(),
                                        [picker](QWidget *w) { return picker->isAncestorOf(w); })),
            kFlowMs);
        const int before = int(sentEvents().size());
        QTest::keyClicks(field->editor(), QStringLiteral("bru"));
        QTRY_VERIFY(field->clearButton()->isVisible());
        QTest::mouseClick(field->clearButton(), Qt::LeftButton);
        QCOMPARE(field->editor()->text(), QString());
        const int at = waitForEvent(
            [](const Json &e) { return isClear(e, QStringLiteral("users_picker")); }, before);
        QVERIFY2(at >= 0, "no ui_control clear for the users picker reached the sink");
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get()))
            sheet->close();
        // The picker may be deleted or merely hidden when its sheet closes, and either counts as
        // gone.
        QTRY_VERIFY(!m_window->findChild<ChatCreate *>() ||
                    !m_window->findChild<ChatCreate *>()->isVisible());
        homeScreen()->onTabSelected(0);
    }

    // After sign-out the install is anonymous again, under a new identity.
    void anonymousAfterSignOut()
    {
        // Taken before sign-out, so that a view of the start screen sent when the client started
        // cannot be mistaken for the one expected below.
        const int before = int(sentEvents().size());
        ZelRouter::instance().push(QStringLiteral("/settings"));
        SettingsScreen *settings = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (settings = m_window->findChild<SettingsScreen *>()) && settings->isVisible(), kFlowMs);
        KitListRow *logout = settings->body()->row(QStringLiteral("logout"));
        QVERIFY(logout);
        // Clicks near the left edge at half height: a row 48 high is clicked at (20, 24).
        QTest::mouseClick(logout, Qt::LeftButton, {}, QPoint(20, logout->height() / 2));
        QWidget *box = nullptr;
        QTRY_VERIFY((box = m_window->findChild<QWidget *>(QStringLiteral("logoutConfirmDialog"))));
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("logoutConfirm")),
                          Qt::LeftButton);
        // A missing token and an empty one both mean signed out. The missing case is tested first
        // because the value may not be read then.
        QTRY_VERIFY_WITH_TIMEOUT(
            !Config::sessionToken().has_value() || Config::sessionToken()->isEmpty(), kFlowMs);
        // The start screen shown to the signed-out user is an anonymous event.
        const int splash = waitForEvent(
            [](const Json &e) {
                return text(e, "event") == QLatin1String("$screen") &&
                       text(e["properties"], "$screen_name") == QLatin1String("/");
            },
            before);
        QVERIFY2(splash >= 0, "the start screen's view did not reach the sink");
        const QList<Json> events = sentEvents();
        QVERIFY2(anonymous(events[splash]), events[splash].dump().c_str());
        const QString id = text(events[splash]["properties"], "distinct_id");
        // The new id must differ from the user's, and the next check compares it with the first
        // event's id, so the identity used before sign-in is not taken up again.
        QVERIFY(!id.isEmpty() && id != QLatin1String("1"));
        QCOMPARE(text(events[0]["properties"], "distinct_id") == id, false);
        // Nothing secret went with any of it.
        const QString sent = QString::fromStdString(Json(events).dump());
        QVERIFY(!sent.contains(QLatin1String("Bearer"), Qt::CaseInsensitive));
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestClientAnalytics)
#include "tst_client_analytics.moc"
