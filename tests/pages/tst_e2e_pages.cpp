// Smart pages and the smart-form panel against the dev server over real
// HTTPS, signed in as Alice (user 1, a member of the group "Design"): each
// answer of the survey's buttons as the page applies it, load and send
// failures, the page context header of the REST twins, the cached script and
// configuration, and who sees a panel or an event's bar.
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"
#include "dev_server_fixture.h"
#include "pages_e2e_support.h"
#include "temp_home.h"

#include "Zelvaro/kit_bindings.h"
#include "api/http/rest_fallback.h"
#include "api/rpc/zel_api.h"
#include "components/bbcode_widget.h"
#include "components/image_view.h"
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/services/user_groups.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "kit_list_row.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/pages/pages_screen.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "widgets/smart_form/event_smart_form_bar.h"
#include "widgets/smart_form/pages_widget.h"
#include "widgets/smart_form/smart_form_panel.h"
#include "widgets/zel_modal_sheet.h"

#include "components/choice_views.h"
#include "components/edit_view.h"
#include "components/phone_view.h"
#include "components/pxu_picker_page.h"
#include "components/select_view.h"
#include "components/slider_view.h"
#include "components/table_view.h"
#include "widgets/hint_text.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;

using namespace pages_e2e;

// Opens the survey's page, panel, screen and event bar against a dev server and compares what they
// show with the requests the server recorded. initTestCase() starts the server, stores a session
// for user 1 and lets the client restore it, so later requests run as a signed-in user. init()
// resets the server, the client's caches and the collected lists before each test, which is why
// tests can count calls from zero. A test that needs trouble sends a fault rule first and then
// acts. Pages report the end of a load or a send with settled(), which openSurvey() and press()
// wait for.
class TstE2ePages : public QObject
{
    Q_OBJECT
    std::unique_ptr<DevServerFixture> m_fixture;
    // A client of its own beside the application's: it sets fault rules, resets the server and
    // reads data without passing through the code under test.
    std::unique_ptr<TestClient> m_control;
    QStringList m_events;
    QStringList m_toasts;
    // Messages of the client's logger, kept because the empty answer of a send shows only there.
    QStringList m_log;
    QStringList m_launched;
    // The id needed to remove the log listener, which captures this object and must not outlive
    // it.
    int m_logListener = -1;
    engine::ChannelBus *m_bus = nullptr;

    // Refers to the server's own list, which grows as requests arrive. calls() copies the entries
    // it picks, so its result stays as it was.
    const QList<zeldev::RecordedRequest> &recorded()
    {
        return m_fixture->server().faults().recorded();
    }
    // Matches a name exactly, or followed by a blank, so "page/get" does not pick up longer method
    // names. A name that ends in a slash is a prefix instead, which finds REST requests whose path
    // goes on after it.
    QList<zeldev::RecordedRequest> calls(const QString &method)
    {
        QList<zeldev::RecordedRequest> out;
        for (const auto &r : recorded())
            if (r.method == method || r.method.startsWith(method + QLatin1Char(' ')) ||
                (method.endsWith(QLatin1Char('/')) && r.method.startsWith(method)))
                out << r;
        return out;
    }
    void fault(const Json &rule)
    {
        // A failed comparison in a helper marks the test as failed but returns only from the
        // helper; the calling test goes on.
        QCOMPARE(m_control->control(QStringLiteral("/_test/faults"), rule).status, 200);
    }

    // A page of the survey as an event's panel shows it, settled on its first page.
    std::unique_ptr<PagesWidget> openSurvey()
    {
        auto page = std::make_unique<PagesWidget>(survey(), kAcme, eventContext());
        page->resize(480, 900);
        page->show();
        // Connected after show(), which is early enough: the page settles only after a server
        // answer, and that needs the event loop to run.
        QSignalSpy settled(page.get(), &PagesWidget::settled);
        // A failed load settles too, so a page returned here may have an error text and no view.
        // Callers have to check which it is. Null means that nothing settled in time.
        if (!settled.wait(kFlowMs))
            return nullptr;
        return page;
    }

    // Presses the button of the given title and waits until the answer is applied.
    bool press(PagesWidget *page, const QString &title,
               const QString &kind = QStringLiteral("pxu_button"))
    {
        QPushButton *button = nullptr;
        // Polls because a page's buttons appear some time after the page itself. The finder
        // accepts only visible and enabled ones, and the assignment in the condition keeps the
        // button it found.
        if (!QTest::qWaitFor([&] { return (button = buttonTitled(page->view(), title, kind)); },
                             kFlowMs))
            return false;
        // Scrolls each scroll area around the button, from the inside out, since a simulated click
        // on a part that is scrolled away would miss it.
        for (QWidget *w = button->parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w))
                area->ensureWidgetVisible(button);
        // Listens before the click, so even a very quick answer is counted.
        QSignalSpy settled(page, &PagesWidget::settled);
        QTest::mouseClick(button, Qt::LeftButton);
        // True means that the send has ended, not that it succeeded: a send the server refuses
        // settles as well.
        return settled.wait(kFlowMs);
    }

    // Changes only the client's view of who is signed in. The server session is still the one of
    // user 1, so requests keep working while the visibility rules see another user.
    void signInAs(qint64 userId, QList<qint64> groups)
    {
        ZelState state = zelNotifier().state();
        ZelUser user;
        user.id = userId;
        state.user = user;
        zelNotifier().setStateForTest(state);
        // Replaces the whole map, so no group of an earlier user is left for any workspace.
        UserGroups::instance().replace({{kAcme, groups}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        initLogger();
        m_logListener = Logger::addListener([this](const LogRecord &r) { m_log << r.message; });
        // Set before the first request, so that the client can check the server's certificate
        // against the server's own authority.
        qputenv("ZELVARO_EXTRA_CA", m_fixture->server().caPath().toLocal8Bit());
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_fixture->site(), QStringLiteral("Zelvaro")});
        // The fake client writes into m_events through this pointer, so the list must live as long
        // as the client; init() empties it and never replaces it.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());

        // The client's hooks as the application binds them; toasts are kept here.
        zel_app::bindKitServices();
        // Comes after the application's bindings, so this presenter is the one in place during the
        // tests.
        AppToast::setPresenter([this](QWidget *, const QString &text) { m_toasts << text; });
        // The desktop's URL launcher is this test.
        m_bus = new engine::ChannelBus(this);
        AppBinding::setMessenger(m_bus->clientSide());
        // The channel object is a temporary; the handler stays registered on the bus. It keeps the
        // "url" argument and answers true, so the client takes the address as opened and no
        // browser starts.
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/url_launcher"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                for (const auto &[k, v] : *call.arguments.get<engine::ValueMap>())
                    if (*k.get<std::string>() == "url")
                        m_launched << QString::fromStdString(*v.get<std::string>());
                result->success(engine::Value(true));
            });

        // Alice signed in before: the session restore reads her groups from "auth/me".
        m_control = std::make_unique<TestClient>(*m_fixture);
        const QString sid = m_control->signIn(1);
        QVERIFY(!sid.isEmpty());
        // The session must be in the database before auth() runs, because the restore reads it
        // from there.
        QCoro::waitFor(Storage::db().upsertSession(m_fixture->site(), sid,
                                                   QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(kAcme, m_fixture->site())));
        // Group 101 is what the group form in these tests is shared with. Finding it here shows
        // that the restore has brought the groups along.
        QVERIFY(UserGroups::instance().groupIds(kAcme).contains(101));
    }
    void cleanupTestCase()
    {
        // The listener goes first, so that messages logged during the logout no longer reach this
        // object.
        Logger::removeListener(m_logListener);
        QCoro::waitFor(zelNotifier().logoutLocal());
        zelNotifier().resetForTest();
    }
    void init()
    {
        // The fallback and the caches belong to the process. Without this, a test that forces the
        // REST twins or fills a cache could change the calls that the next test counts.
        RestFallback::instance().resetForTest();
        RpcPages::resetCachesForTest(&Clock::system());
        // The reset also drops fault rules left by the test before, such as those without a
        // "times" limit.
        QCOMPARE(m_control->control(QStringLiteral("/_test/reset")).status, 200);
        m_toasts.clear();
        m_log.clear();
        m_launched.clear();
        m_events.clear();
    }

    // The first page: the style sheet and page "index" in the script's
    // workspace, with the event as context and the workspace as query.
    void loadsTheFirstPage()
    {
        auto page = openSurvey();
        QVERIFY(page);
        // errorText() is an optional, so this asks that there is no error at all, not that its
        // text is empty.
        QVERIFY(!page->errorText());
        QVERIFY(page->view());
        QCOMPARE(page->pageName(), QStringLiteral("index"));
        QCOMPARE(page->styleSheetText(),
                 QStringLiteral(".title{font-weight:bold} .team-only{display:none}"));
        const auto gets = calls(QStringLiteral("page/get"));
        QCOMPARE(gets.size(), 1);
        QVERIFY(gets[0].params["page"] == Json("index"));
        QVERIFY(gets[0].params["accId"] == Json("ws-acme"));
        QVERIFY(gets[0].params["query"]["workspaceId"] == Json("ws-acme"));
        // The context names the event, while the script's id travels separately as "appId", which
        // answerFlows() checks on the send.
        QVERIFY(gets[0].params["context"]["actorId"] == Json(kEvent.toStdString()));
        // The view exists as soon as the page has settled, but its widgets become visible a little
        // later, from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(buttonTitled(page->view(), QStringLiteral("Next step")), kFlowMs);
        // The page's inline image is drawn.
        auto *image = page->view()->findChild<pxu::PxuImageView *>();
        QVERIFY(image);
        // The image is decoded after the page is built. The size 2 by 2 proves that real pixel
        // data arrived and not just an empty image view.
        QTRY_COMPARE_WITH_TIMEOUT(image->image().size(), QSize(2, 2), kFlowMs);
        shot(page.get(), QStringLiteral("pages_index"));
    }

    // Each shape of "page/send" as its button answers it.
    void answerFlows_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pageName");
        // Whether the answer replaces the view. Answers that only notify or open an address must
        // keep it, or the user would lose what is typed in the form.
        QTest::addColumn<bool>("recreated");
        QTest::addColumn<QString>("text");  // a text the page shows afterwards
        QTest::addColumn<QString>("query"); // the query afterwards
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QString>("launched"); // the address the launcher got
        // Written exactly as dump() prints it, without blanks, because the query is compared as
        // text.
        const QString start = QStringLiteral(R"({"workspaceId":"ws-acme"})");
        QTest::newRow("page and page id")
            << "Next step"
            << "step2" << true << "Step two" << start << QStringList() << "";
        // A full https address goes to the launcher, and the page stays as it was with its view
        // and its query.
        QTest::newRow("https next page") << "Open help"
                                         << "index" << false << "How was the week?" << start
                                         << QStringList() << "https://example.org/survey/help";
        // A plain name is loaded as a page with a second "page/get". This answer brings a toast as
        // well, and the query afterwards is empty.
        QTest::newRow("next page by name") << "Finish"
                                           << "done" << true << "Thank you!"
                                           << "{}" << QStringList{"All done"} << "";
        // The page keeps its name and is still built anew with the changed content, so the page
        // name alone does not tell whether the view was replaced.
        QTest::newRow("changes") << "Update intro"
                                 << "index" << true << "Updated intro"
                                 << "{}" << QStringList() << "";
        QTest::newRow("notifications only")
            << "Save"
            << "index" << false << "How was the week?" << start << QStringList{"Saved"} << "";
        QTest::newRow("empty data")
            << "Nothing"
            << "index" << false << "How was the week?" << start << QStringList() << "";
    }
    void answerFlows()
    {
        QFETCH(QString, button);
        QFETCH(QString, pageName);
        QFETCH(bool, recreated);
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QStringList, toasts);
        QFETCH(QString, launched);
        auto page = openSurvey();
        QVERIFY(page);
        // A QPointer becomes null when the old view is deleted. A plain pointer could by chance
        // equal a new view placed at the same address.
        const QPointer<pxu::ZelPxu> before = page->view();
        const quint64 viewKey = page->viewKey();
        QVERIFY(press(page.get(), button));
        // Gives work posted by the answer a chance to run before the page is inspected.
        QCoreApplication::processEvents();

        const auto sends = calls(QStringLiteral("page/send"));
        QCOMPARE(sends.size(), 1);
        QVERIFY(sends[0].params["page"] == Json("index"));
        QVERIFY(sends[0].params["context"]["appId"] == Json(kSurvey.toStdString()));
        QCOMPARE(page->pageName(), pageName);
        QCOMPARE(page->viewKey() != viewKey, recreated);
        // The key and the view itself must agree: either both are new or both are unchanged.
        QCOMPARE(page->view() == before.data(), !recreated);
        QVERIFY(page->view());
        // The overlay that blocks the page during a send has to be gone after each kind of answer,
        // the empty one included.
        QVERIFY(!page->view()->overlayShown());
        QCOMPARE(QString::fromStdString(page->query().dump()), query);
        QCOMPARE(m_toasts, toasts);
        QCOMPARE(m_launched, launched.isEmpty() ? QStringList() : QStringList{launched});
        QStringList shown;
        for (auto *label : page->view()->findChildren<pxu::BbcodeWidget *>())
            shown << label->toPlainText();
        QVERIFY2(shown.join(u'|').contains(text), qPrintable(shown.join(u'|')));
        if (button == QLatin1String("Finish")) {
            // The named page came with a second call, with the answer's query or the current one.
            const auto gets = calls(QStringLiteral("page/get"));
            QCOMPARE(gets.size(), 2);
            QVERIFY(gets[1].params["page"] == Json("done"));
        }
        // Compared in both directions: the log line must be there for the empty answer and must be
        // missing for the others.
        const bool empty = button == QLatin1String("Nothing");
        QCOMPARE(m_log.contains(QStringLiteral("[smart-form] survey send: empty response (code 0, "
                                               "keys [])")),
                 empty);
        // The row's tag becomes part of the file name, with underscores for its blanks.
        shot(page.get(), QStringLiteral("pages_after_") +
                             QString(QTest::currentDataTag()).replace(QLatin1Char(' '), u'_'));
    }

    // The screen of "/pages": default settings, so the form opens by itself;
    // the screen may go while a submit is in flight.
    void pagesScreenOpensAndCloses_data()
    {
        QTest::addColumn<bool>("waitForAnswer");
        QTest::newRow("after the answer") << true;
        QTest::newRow("during the send") << false;
    }
    void pagesScreenOpensAndCloses()
    {
        QFETCH(bool, waitForAnswer);
        auto screen = std::make_unique<PagesScreen>(kSurvey, kAcme, kEvent);
        screen->resize(600, 800);
        screen->show();
        // The panel has no page widget until its script is loaded, so the condition tests that
        // pointer before it asks for the view.
        QTRY_VERIFY_WITH_TIMEOUT(
            screen->panel()->pagesWidget() && screen->panel()->pagesWidget()->view(), kFlowMs);
        QVERIFY(screen->panel()->isExpanded());
        PagesWidget *page = screen->panel()->pagesWidget();
        QTRY_VERIFY_WITH_TIMEOUT(buttonTitled(page->view(), QStringLiteral("Save")), kFlowMs);
        if (waitForAnswer) {
            QVERIFY(press(page, QStringLiteral("Save")));
            QCOMPARE(m_toasts, QStringList{"Saved"});
        } else {
            // Clicks without waiting, so the send is still on its way when the screen is destroyed
            // below.
            QTest::mouseClick(buttonTitled(page->view(), QStringLiteral("Save")), Qt::LeftButton);
        }
        screen.reset();
        // Leaves time for the answer to arrive with its page already gone. The test passes if
        // nothing touches the deleted widgets.
        QTest::qWait(200);
        // Runs pending deleteLater() calls here, so a fault in them shows in this test and not in
        // a later one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A send the server refuses: the toast, and the overlay ends on the same page.
    void failingSendEndsTheOverlay()
    {
        auto page = openSurvey();
        QVERIFY(page);
        // Set after the page has loaded, and it matches only sends.
        fault(Json{{"match", "page/send"}, {"mode", "rpcError"}, {"reason", "internal"}});
        const QPointer<pxu::ZelPxu> before = page->view();
        QVERIFY(press(page.get(), QStringLiteral("Save")));
        QCOMPARE(m_toasts, QStringList{"Could not send the form. Please try again."});
        // The same view object, not merely the same page, so input already made in the form is
        // kept after the failure.
        QCOMPARE(page->view(), before.data());
        QVERIFY(!page->view()->overlayShown());
        QCOMPARE(page->pageName(), QStringLiteral("index"));
    }

    // While a send is in flight the keyboard presses no button again: a
    // click on "Save", then Tab and Space as a user goes on typing.
    void oneSendWhateverTheKeyboardDoes()
    {
        auto page = openSurvey();
        QVERIFY(page);
        // The delay holds the answer back for 1.5 seconds, so the keys below arrive while the send
        // is in flight.
        fault(Json{{"match", "page/send"}, {"mode", "delay"}, {"delayMs", 1500}});
        QPushButton *save = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((save = buttonTitled(page->view(), QStringLiteral("Save"))),
                                 kFlowMs);
        // Keyboard focus exists only in an active window; without it the keys would not travel
        // through the buttons.
        QApplication::setActiveWindow(page.get());
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QSignalSpy settled(page.get(), &PagesWidget::settled);
        QTest::mouseClick(save, Qt::LeftButton);
        // The overlay is checked right after the click, before the event loop runs: there must be
        // no gap in which a second press could get through.
        QVERIFY(page->view()->overlayShown());
        // Twelve rounds of Tab and Space walk the focus through the page and try to press whatever
        // has it. Space is the key that activates a focused button.
        for (int i = 0; i < 12; ++i) {
            for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Space}) {
                // Asked again for each key, as Tab moves the focus. If no widget has it, the key
                // goes to the page.
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : page.get(), key);
            }
        }
        QVERIFY(settled.wait(kFlowMs));
        // A second send would arrive late and not at once, so the count is taken only after a
        // further wait.
        QTest::qWait(300);
        QCOMPARE(calls(QStringLiteral("page/send")).size(), 1);
        QVERIFY(!page->view()->overlayShown());
    }

    // A server without the page methods in JSON-RPC: the REST twins carry the
    // context header, which the server reads; without them either the page
    // cannot load.
    void restTwinCarriesTheContextHeader()
    {
        // "methodNotFound" is the answer that makes the client turn to REST. The other failures in
        // these tests use "internal" and are shown as errors.
        fault(Json{{"match", "page/get"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        fault(Json{{"match", "page/send"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        auto page = openSurvey();
        QVERIFY(page);
        QVERIFY2(!page->errorText(), qPrintable(page->errorText().value_or(QString())));
        // The name ends in a slash, so calls() takes it as a prefix and finds the page whatever
        // follows in the path.
        const auto rest = calls(QStringLiteral("GET /api/1.0/pages/ws-acme/survey/production/"));
        QCOMPARE(rest.size(), 1);
        QVERIFY2(rest[0].headers.contains("vexmora-context"), rest[0].headers.dump().c_str());
        // The header holds the context as JSON in base64, so it is decoded and parsed before its
        // fields are compared.
        const Json context = Json::parse(
            QByteArray::fromBase64(
                QByteArray::fromStdString(rest[0].headers["vexmora-context"].get<std::string>()))
                .toStdString());
        QVERIFY(context["actorId"] == Json(kEvent.toStdString()));
        QVERIFY(press(page.get(), QStringLiteral("Save")));
        QCOMPARE(m_toasts, QStringList{"Saved"});
        // The send needs its own check: it is a separate POST request and has to carry the header
        // as well.
        const auto posts = calls(QStringLiteral("POST /api/1.0/pages/ws-acme/survey/production/"));
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts[0].headers.contains("vexmora-context"));
    }

    void loadFailureOffersRetry()
    {
        // "times" 1 uses the rule up on the first load, so the retry below reaches a server that
        // answers normally.
        fault(Json{
            {"match", "page/get"}, {"mode", "rpcError"}, {"reason", "internal"}, {"times", 1}});
        // Not null although the load fails, since the error settles the page too.
        auto page = openSurvey();
        QVERIFY(page);
        QCOMPARE(page->errorText(),
                 std::optional<QString>(QStringLiteral("Could not load the form")));
        QVERIFY(!page->view());
        auto *retry = page->findChild<QPushButton *>(QStringLiteral("pages_retry"));
        QVERIFY(retry);
        shot(page.get(), QStringLiteral("pages_load_failed"));
        QSignalSpy settled(page.get(), &PagesWidget::settled);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(settled.wait(kFlowMs));
        QVERIFY(!page->errorText());
        QVERIFY(page->view());
    }

    // The script and the page configuration are asked once per minute.
    void reopenedWithinAMinuteAsksOnce()
    {
        // The caches keep a pointer to this local clock, so they must be given the system clock
        // again before the function ends.
        ManualClock clock;
        RpcPages::resetCachesForTest(&clock);
        // Whether a panel opened now shows the page.
        const auto openPanel = [] {
            // The "true" opens the panel whatever the settings say. Without settings it would stay
            // collapsed and never ask for the page. The panel is destroyed on return, so anything
            // remembered between two openings comes from the caches.
            SmartFormPanel panel(kAcme, kSurvey, std::nullopt, eventContext(), true);
            panel.show();
            return QTest::qWaitFor(
                [&panel] { return panel.pagesWidget() && panel.pagesWidget()->view(); }, kFlowMs);
        };
        QVERIFY(openPanel());
        // 59 seconds are still within the minute; the two seconds added later make it 61 and force
        // new requests.
        clock.advance(59000);
        QVERIFY(openPanel());
        QCOMPARE(calls(QStringLiteral("application/get")).size(), 1);
        QCOMPARE(calls(QStringLiteral("page/config/get")).size(), 1);
        // The page itself is not cached: it is asked for at each opening, and only the script and
        // the configuration are kept.
        QCOMPARE(calls(QStringLiteral("page/get")).size(), 2);
        clock.advance(2000);
        QVERIFY(openPanel());
        QCOMPARE(calls(QStringLiteral("application/get")).size(), 2);
        QCOMPARE(calls(QStringLiteral("page/config/get")).size(), 2);
        RpcPages::resetCachesForTest(&Clock::system());
    }

    // Who sees a panel and an event's bar.
    void visibility_data()
    {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QList<qint64>>("groups");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("pageShown");
        QTest::addColumn<bool>("barShown");
        // Without settings the form is for everyone but does not open by itself.
        QTest::newRow("no settings") << qint64(7) << QList<qint64>() << ""
                                     << "Team survey"
                                     << "" << false << true;
        // Neither the user nor the group matches, and the settings name only user 5. This is the
        // one row in which the bar disappears along with the form.
        QTest::newRow("only user 5, seen by 7")
            << qint64(7) << QList<qint64>{102} << R"({"users":[5]})"
            << "Team survey"
            << "This form is not shared with you" << false << false;
        // User 7 is not listed; being in group 101 is enough. Settings that name a group also
        // leave autorun on, so the page opens by itself.
        QTest::newRow("a listed group") << qint64(7) << QList<qint64>{101} << R"({"groups":[101]})"
                                        << "Team survey"
                                        << "" << true << true;
        // "expired" is a marker and not JSON: the time must lie just before the run, so the test
        // computes it.
        QTest::newRow("expired a minute ago") << qint64(7) << QList<qint64>() << "expired"
                                              << "Team survey (expired)"
                                              << "The form expired on " << false << true;
        QTest::newRow("autorun off stays collapsed")
            << qint64(7) << QList<qint64>() << R"({"autorun":false})"
            << "Team survey"
            << "" << false << true;
    }
    void visibility()
    {
        QFETCH(qint64, user);
        QFETCH(QList<qint64>, groups);
        QFETCH(QString, settings);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, pageShown);
        QFETCH(bool, barShown);
        const ZelState saved = zelNotifier().state();
        // Runs on each way out, also when a failed check returns early, so the next test again
        // finds user 1 in group 101.
        const auto restore = qScopeGuard([&] {
            zelNotifier().setStateForTest(saved);
            UserGroups::instance().replace({{kAcme, {101}}});
        });
        signInAs(user, groups);
        const qint64 expiry = QDateTime::currentSecsSinceEpoch() - 60;
        // Left empty for the row without settings. That differs from default settings, under which
        // the form would open by itself.
        std::optional<ZelAppSettings> s;
        if (settings == QLatin1String("expired")) {
            s = ZelAppSettings{};
            s->expired = expiry;
        } else if (!settings.isEmpty()) {
            s = ZelAppSettings::fromJson(Json::parse(settings.toStdString()));
        }
        // The last argument is empty, so the settings decide whether the panel opens.
        SmartFormPanel panel(kAcme, kSurvey, s, eventContext(), std::nullopt);
        panel.resize(480, 700);
        panel.show();
        // Loading must be over before the collapsed case is checked: while the script is still on
        // its way, the page widget would be missing for another reason.
        QTRY_VERIFY_WITH_TIMEOUT(panel.script() && !panel.isLoading(), kFlowMs);
        if (pageShown)
            QTRY_VERIFY_WITH_TIMEOUT(panel.pagesWidget() && panel.pagesWidget()->view(), kFlowMs);
        else
            QVERIFY(!panel.pagesWidget());
        // The result of the wait is ignored on purpose: the check below fails with the list of
        // texts that were actually shown.
        QStringList texts;
        (void)QTest::qWaitFor([&] { return (texts = labelTexts(&panel)).contains(title); },
                              kFlowMs);
        QVERIFY2(texts.contains(title), qPrintable(texts.join(u'|')));
        if (!subtitle.isEmpty()) {
            // The row holds only the start of the sentence. The time is added here in local time
            // from the same expiry value that the settings got.
            QString expected = subtitle;
            if (settings == QLatin1String("expired"))
                expected += QDateTime::fromSecsSinceEpoch(expiry).toLocalTime().toString(
                    QStringLiteral("dd.MM.yyyy HH:mm"));
            QVERIFY2(texts.contains(expected), qPrintable(texts.join(u'|')));
        }
        shot(&panel, QStringLiteral("panel_") +
                         QString(QTest::currentDataTag()).replace(QLatin1Char(' '), u'_'));

        // The event's bar follows the same settings; an expired form keeps it.
        auto event = std::make_shared<ZelActor>();
        event->id = kEvent;
        event->accId = kAcme;
        event->appId = kSurvey;
        event->appSettings = s;
        QWidget host;
        auto *bar = new EventSmartFormBar(event, &host);
        QCOMPARE(bar->isShown(), barShown);
        // The host is never shown, so isVisible() would be false in both cases. isHidden() tells
        // whether the bar itself was hidden.
        QCOMPARE(!bar->isHidden(), barShown);
    }

    // Signed in for real: Alice's groups come from "auth/me", and the form
    // shared with her group opens by itself.
    void groupFormForASignedInMember()
    {
        QCOMPARE(zelNotifier().state().user->id, 1);
        // Writing the settings out and parsing them again gives a copy that does not depend on the
        // temporary answer of the call.
        const Json doc =
            Json::parse(m_control
                            ->rpc(QStringLiteral("actor/get"),
                                  Json{{"accId", "ws-acme"}, {"actorId", "acme-event-form-group"}})
                            .json["result"]["appSettings"]
                            .dump());
        const std::optional<ZelAppSettings> settings = ZelAppSettings::fromJson(doc);
        QVERIFY(settings);
        // Makes sure that the event really is limited to group 101; otherwise the form could open
        // for a reason this test does not mean.
        QCOMPARE(settings->groups, (QList<qint64>{101}));
        SmartFormPanel panel(kAcme, kSurvey, settings,
                             SmartFormContext{kSurvey, QStringLiteral("acme-event-form-group"),
                                              QStringLiteral("acme-event-form-group")},
                             std::nullopt);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(panel.pagesWidget() && panel.pagesWidget()->view(), kFlowMs);
        QCOMPARE(panel.visibility(), std::optional(SmartFormVisibility::visible));
    }

    // The bar's popup opens the form expanded, even when it does not run by itself.
    void barPopupOpensExpanded()
    {
        auto event = std::make_shared<ZelActor>();
        event->id = QStringLiteral("acme-event-form-manual");
        event->accId = kAcme;
        event->appId = kSurvey;
        event->appSettings = ZelAppSettings{};
        // With autorun off a panel stays collapsed, so an open form can only come from the popup.
        event->appSettings->autorun = false;
        QWidget host;
        host.resize(800, 900);
        auto *bar = new EventSmartFormBar(event, &host);
        // The click needs a bar that is really on the screen, so unlike in visibility() the host
        // is shown.
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(bar->isShown());
        QTest::mouseClick(bar, Qt::LeftButton);
        SmartFormPanel *panel = nullptr;
        // The popup builds its panel in a window of its own, so the search goes over all widgets
        // of the application and is repeated until one turns up.
        QTRY_VERIFY_WITH_TIMEOUT((panel =
                                      [] {
                                          for (QWidget *w : QApplication::allWidgets())
                                              if (auto *p = qobject_cast<SmartFormPanel *>(w))
                                                  return p;
                                          return static_cast<SmartFormPanel *>(nullptr);
                                      }()),
                                 kFlowMs);
        QVERIFY(panel->isExpanded());
        QTRY_VERIFY_WITH_TIMEOUT(panel->pagesWidget() && panel->pagesWidget()->view(), kFlowMs);
        // The context must name this bar's event and not the one that eventContext() gives to the
        // other tests.
        QVERIFY(calls(QStringLiteral("page/get")).at(0).params["context"]["actorId"] ==
                Json("acme-event-form-manual"));
        shot(panel->window(), QStringLiteral("panel_popup"));
        // Closes the popup windows, so that a panel left over from here is not found by later
        // tests. The host is on the stack and must not be deleted.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &host && w->findChild<SmartFormPanel *>())
                delete w;
    }

    // A server whose smart forms are missing in both interfaces.
    void unsupportedServerNotice()
    {
        fault(
            Json{{"match", "application/get"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        // The REST twin answers 401 and not 404. After a missing JSON-RPC method this too has to
        // count as a server without smart forms and not as a lost session.
        fault(Json{{"match", "GET /api/1.0/applications/"}, {"mode", "status"}, {"status", 401}});
        SmartFormPanel panel(kAcme, kSurvey, std::nullopt, eventContext(), std::nullopt);
        panel.resize(480, 400);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isLoading() && panel.errorText(), kFlowMs);
        QVERIFY(panel.serverUnsupported());
        // Widgets added to a shown panel show from the event loop, not at once.
        QTRY_VERIFY2_WITH_TIMEOUT(
            labelTexts(&panel).contains(QStringLiteral("Needs a server update")),
            qPrintable(labelTexts(&panel).join(u'|')), kFlowMs);
        shot(&panel, QStringLiteral("panel_unsupported"));
    }

    // A script that cannot run: its long error under "Unable to run script"
    // is cut to three lines with an ellipsis, and "Retry" is there.
    void runFailureCappedAtThreeLines()
    {
        // Twenty repeated steps make a text far longer than three lines at the panel's width of
        // 360.
        QString reason = QStringLiteral("The script stopped:");
        for (int i = 0; i < 20; ++i)
            reason += QStringLiteral(" step %1 failed because a value was missing").arg(i);
        fault(Json{{"match", "application/get"},
                   {"mode", "rpcError"},
                   {"reason", "accessDenied"},
                   {"message", reason.toStdString()}});
        SmartFormPanel panel(kAcme, kSurvey, std::nullopt, eventContext(), std::nullopt);
        panel.resize(360, 400);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isLoading() && panel.errorText(), kFlowMs);
        // The panel keeps the full message; only the label that shows it is shortened.
        QCOMPARE(*panel.errorText(), reason);
        KitListRow *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = panel.findChild<KitListRow *>()) && row->isVisible(),
                                 kFlowMs);
        QCOMPARE(row->titleLabel()->text(), QStringLiteral("Unable to run script"));
        QLabel *subtitle = row->subtitleLabel();
        QVERIFY(subtitle);
        // U+2026 is the single ellipsis character. The cut depends on the label's final width, so
        // the check waits for the layout.
        QTRY_VERIFY(subtitle->text().endsWith(QChar(0x2026)));
        // The shown text takes three lines at the label's width.
        const QFontMetrics fm(subtitle->font());
        // Measures the wrapped text at the label's real width, with a height limit of about a
        // million pixels, so that the rectangle does not restrict the result.
        const int shown = fm.boundingRect(QRect(0, 0, subtitle->contentsRect().width(), 1 << 20),
                                          Qt::TextWordWrap, subtitle->text())
                              .height();
        // More than two lines and at most three: the text is cut at the limit and not shortened
        // further than needed.
        QVERIFY2(shown <= 3 * fm.lineSpacing() && shown > 2 * fm.lineSpacing(),
                 qPrintable(QStringLiteral("%1 %2").arg(shown).arg(subtitle->text())));
        QVERIFY(subtitle->heightForWidth(subtitle->width()) <= 3 * fm.lineSpacing());
        QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("smart_form_retry")));
        shot(&panel, QStringLiteral("panel_run_failed"));
    }

    // The survey's page "all" on the screen of "/pages": every component
    // filled in with key presses and clicks and sent; the server receives
    // exactly what was entered (the checked-in file, key order included).
    void allComponentsPage()
    {
        auto screen = std::make_unique<PagesScreen>(kSurvey, kAcme, kEvent);
        screen->resize(600, 900);
        screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(
            screen->panel()->pagesWidget() && screen->panel()->pagesWidget()->view(), kFlowMs);
        PagesWidget *page = screen->panel()->pagesWidget();
        QVERIFY(press(page, QStringLiteral("All components")));
        QCOMPARE(page->pageName(), QStringLiteral("all"));
        // Taken after the press, because the new page has a new view. The pointers collected below
        // are valid only as long as this view lives.
        pxu::ZelPxu *view = page->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<pxu::PxuSliderView *>(), kFlowMs);
        const auto edits = view->findChildren<pxu::PxuEditView *>();
        QCOMPARE(edits.size(), 9);
        // Finds an edit field by its id in the page, so the order of the nine fields does not
        // matter. An unknown id gives null.
        const auto field = [&](const char *id) -> pxu::PxuEditView * {
            for (auto *e : edits)
                if (e->baseProps().id == QLatin1String(id))
                    return e;
            return nullptr;
        };

        // The mood slider submits when let go; with required fields empty it
        // only writes its value and brings the first of them into view.
        const qsizetype sendsBefore = calls(QStringLiteral("page/send")).size();
        auto *mood = view->findChildren<pxu::PxuSliderView *>()[0];
        mood->slider()->setFocus();
        QTest::keyClick(mood->slider(), Qt::Key_PageUp);
        QCOMPARE(mood->value(), 60.0);
        // Gives a wrong send the time to reach the server before the count is compared.
        QTest::qWait(50);
        QCOMPARE(calls(QStringLiteral("page/send")).size(), sendsBefore);
        QTRY_COMPARE(field("name")->findChild<pxu::HintText *>()->text(),
                     QStringLiteral("Field should be filled"));

        QTest::keyClicks(field("name")->lineEdit(), "Ann Lee");
        // "4x2", "1.7.5" and the trailing "x" of the desk number hold characters that do not fit
        // their fields. What the fields keep of them is fixed by the expected file.
        QTest::keyClicks(field("age")->lineEdit(), "4x2");
        QTest::keyClicks(field("height")->lineEdit(), "1.7.5");
        QTest::keyClicks(field("email")->lineEdit(), "ann@example.org");
        QTest::keyClicks(field("password")->lineEdit(), "s3cret!");
        QTest::keyClicks(field("desk")->lineEdit(), "+49 (30) 1234x");
        QTest::keyClicks(field("notes")->textEdit(), "Line one");
        QTest::keyClick(field("notes")->textEdit(), Qt::Key_Return);
        QTest::keyClicks(field("notes")->textEdit(), "Line two");
        QTest::mouseClick(field("start")->lineEdit(), Qt::LeftButton);
        QTRY_VERIFY(field("start")->datePicker());
        QDialog *picker = field("start")->datePicker();
        // A leap day, which a calculation with a fixed length for February would get wrong. The
        // date is taken over by the OK button, not by the selection.
        picker->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2024, 2, 29));
        QTest::mouseClick(picker->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);

        auto *phone = view->findChild<pxu::PxuPhoneView *>();
        QTest::keyClicks(phone->numberField(), "15112345678");

        const auto selects = view->findChildren<pxu::PxuSelectView *>();
        // Clicks the middle of the row with this title. A title that is not in the list is passed
        // over without a failure here and would show later in the data sent.
        const auto pick = [](pxu::PxuPickerPage *p, const QString &title) {
            QListWidget *list = p->list();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == title)
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(i)).center());
        };
        QTest::mouseClick(selects[0]->box(), Qt::LeftButton);
        QVERIFY(selects[0]->picker());
        pick(selects[0]->picker(), QStringLiteral("Sales"));
        // The first select takes one value and closes by itself after the choice. The second takes
        // several and stays open until its done button is pressed.
        QTRY_VERIFY(!selects[0]->picker());
        QTest::mouseClick(selects[1]->box(), Qt::LeftButton);
        QTest::keyClicks(selects[1]->picker()->searchField(), "g");
        pick(selects[1]->picker(), QStringLiteral("Budget"));
        // Clears the filter after "Budget" was chosen under it. That choice has to survive the
        // change of the list and be sent together with "Hiring".
        QTest::keyClick(selects[1]->picker()->searchField(), Qt::Key_Backspace);
        pick(selects[1]->picker(), QStringLiteral("Hiring"));
        QTest::mouseClick(selects[1]->picker()->doneButton(), Qt::LeftButton);
        QTRY_VERIFY(!selects[1]->picker());

        auto *size = view->findChild<pxu::PxuRadioView *>();
        QTest::mouseClick(size->buttons()[1], Qt::LeftButton);
        const auto flags = view->findChildren<pxu::PxuCheckView *>();
        // One box is set through its title and the other through the control itself, so both ways
        // of clicking are covered.
        QTest::mouseClick(flags[0]->titleLabel(), Qt::LeftButton);
        QTest::mouseClick(flags[1]->control(), Qt::LeftButton);
        shot(screen.get(), QStringLiteral("pages_all_filled"));

        QVERIFY(press(page, QStringLiteral("Send all")));
        QCOMPARE(m_toasts, QStringList{"All answers received"});
        const auto requests = m_control->control(QStringLiteral("/_test/requests"));
        QCOMPARE(requests.status, 200);
        Json sent;
        // The list also holds the send that opened this page, so the loop keeps the last match.
        // The button id checked below confirms that it is the right one.
        for (const Json &r : requests.json["list"])
            if (r["method"] == Json("page/send"))
                sent = r["params"];
        QCOMPARE(QString::fromStdString(sent["buttonId"].dump()), QStringLiteral("\"allSend\""));
        QFile expected(qEnvironmentVariable("ZEL_PAGES_TEST_DATA") +
                       QStringLiteral("/all_components_sent.json"));
        // With this variable set, the file is written first and then read back, so the comparison
        // passes and the new content stays on disk.
        if (qEnvironmentVariableIsSet("ZEL_UPDATE_SNAPSHOTS")) {
            // Regenerated on purpose only; the diff is reviewed like code.
            QVERIFY(expected.open(QIODevice::WriteOnly | QIODevice::Truncate));
            expected.write(QByteArray::fromStdString(sent["data"].dump(2)) + '\n');
            expected.close();
        }
        QVERIFY(expected.open(QIODevice::ReadOnly));
        // trimmed() removes the line end that the writing branch adds, which dump() does not
        // produce.
        QCOMPARE(QString::fromStdString(sent["data"].dump(2)),
                 QString::fromUtf8(expected.readAll()).trimmed());

        // A table button names its row and column.
        view = page->view();
        // Looked up in the current view, because "Send all" may have replaced the one whose fields
        // were filled in.
        auto *table = view->findChild<pxu::PxuTableView *>();
        QVERIFY(table);
        // Table buttons have an object name of their own, so the kind has to be given; with the
        // default one, press() would not find "Edit".
        QVERIFY(press(page, QStringLiteral("Edit"), QStringLiteral("pxu_table_button")));
        const auto sends = calls(QStringLiteral("page/send"));
        QCOMPARE(QString::fromStdString(sends.last().params["buttonData"].dump()),
                 QStringLiteral(R"({"action":"button","value":{"row":7,"col":"edit"}})"));
        // The id sent is the one of the table; the cell itself is named only in the button data,
        // by row and column.
        QCOMPARE(QString::fromStdString(sends.last().params["buttonId"].dump()),
                 QStringLiteral("\"orders\""));
        // The answer ends the busy state; the page shows again as it was.
        QTRY_VERIFY_WITH_TIMEOUT(page->view() && page->view()->findChild<pxu::PxuTableView *>() &&
                                     page->view()->findChild<pxu::PxuTableView *>()->isVisible(),
                                 kFlowMs);
        QCoreApplication::processEvents();
        shot(screen.get(), QStringLiteral("pages_all_sent"));
    }
};

ZEL_TEST_MAIN_WITH_TEMP_HOME(TstE2ePages)
#include "tst_e2e_pages.moc"
