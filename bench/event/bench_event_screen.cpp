// The event screen as the route table builds it, against the dev server started
// in this process (real HTTPS on loopback), offscreen in a 1280 x 720 window:
// from pushing "/event" for an event with a 5 KB description and 100
// attachments to its first painted frame (target: at most 50 ms), and, for
// information, to the frame that shows the attachments the tab loads after it.
#include "Zelvaro/app_routes.h"
#include "api/rpc/api_config.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_queries.h"
#include "core/routing/zel_router.h"
#include "message_mix.h"
#include "models/session_user.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/event/details_attachments.h"
#include "screens/event/event_screen.h"
#include "screens/event/event_tab_details.h"
#include "widgets/rich_text/details_content.h"
#include "zel_theme.h"
#include "zel_theme_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>

using namespace zel;
using namespace zel::bench;

namespace {
constexpr QSize kWindow(1280, 720);
constexpr int kWaitMs = 10000;
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kEvent = QStringLiteral("bench-event-handbook");
// An event of the seed with 150 files: the benchmark's event takes 100 of them.
const QString kLibrary = QStringLiteral("acme-event-library");

// Tells of every event once its receiver has handled it.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    std::function<void(QObject *, QEvent::Type)> afterEvent;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool handled = QApplication::notify(receiver, event);
        if (afterEvent)
            afterEvent(receiver, type);
        return handled;
    }
};

// About 5 KB of description in the markup the service stores: paragraphs with
// bold, italic, links and a list.
QString handbookDescription()
{
    QString text;
    int i = 0;
    while (text.size() < 5000) {
        ++i;
        text += QStringLiteral("[b]Section %1.[/b] The team meets every [i]Tuesday[/i] to go "
                               "through the open items; see [url=https://example.test/s%1]the "
                               "notes[/url] before the call.\n[list][*]Agenda item %1[*]Owner: "
                               "Alice[*]Due in %1 days[/list]\n")
                    .arg(i);
    }
    return text;
}

// The screen's window, Alice signed in, the app's routes and the event.
struct Session
{
    SignedInServer server;
    std::unique_ptr<QStackedWidget> host;
    bool ok = false;

    Session()
    {
        if (!server.start() || !addEvent())
            return;
        ZelState state;
        ZelUser alice;
        alice.id = 1;
        alice.saId = 501;
        alice.nick = QStringLiteral("Alice Martin");
        state.user = alice;
        SessionUser::setCurrent(alice);
        state.workspace = ZelSelectedWorkspace::fromWorkspace(kWorkspace, QStringLiteral("Acme"),
                                                              std::make_shared<ApiConfig>(), {});
        zelNotifier().setStateForTest(state);
        installAppRoutes();
        host = std::make_unique<QStackedWidget>();
        host->resize(kWindow);
        new ZelThemeScope(host.get(), ZelTheme::light());
        ZelRouter::instance().setHost(host.get());
        ZelRouter::instance().go(QStringLiteral("/settings"));
        host->show();
        ok = QTest::qWaitForWindowExposed(host.get());
    }
    ~Session()
    {
        ZelRouter::instance().resetForTest();
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A copy of the seed's file library with a long description and 100 of its files.
    bool addEvent()
    {
        auto &store = server.fixture().server().store();
        const nlohmann::ordered_json description{
            {"description", handbookDescription().toStdString()}};
        store.exec(QStringLiteral("INSERT OR REPLACE INTO actors SELECT ?, acc_id, form_id, "
                                  "owner_id, ref, 'Team handbook', created_at, updated_at, "
                                  "json_patch(doc, ?) FROM actors WHERE id = ?"),
                   {kEvent, QString::fromStdString(description.dump()), kLibrary});
        store.exec(QStringLiteral("INSERT OR REPLACE INTO access SELECT ?, user_id, privs FROM "
                                  "access WHERE actor_id = ?"),
                   {kEvent, kLibrary});
        store.exec(QStringLiteral("INSERT OR REPLACE INTO actor_attachments SELECT ?, "
                                  "attachment_id FROM actor_attachments WHERE actor_id = ? "
                                  "ORDER BY attachment_id LIMIT 100"),
                   {kEvent, kLibrary});
        const auto files = store.scalar(
            QStringLiteral("SELECT COUNT(*) FROM actor_attachments WHERE actor_id = ?"), {kEvent});
        return files && files->toInt() == 100;
    }

    static std::unique_ptr<Session> &held()
    {
        static std::unique_ptr<Session> session;
        return session;
    }
    static Session &instance()
    {
        if (!held())
            held() = std::make_unique<Session>();
        return *held();
    }
};

EventScreen *shownEvent()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<EventScreen *>(page))
        return screen;
    return page->findChild<EventScreen *>();
}

void closeEvent()
{
    if (shownEvent())
        ZelRouter::instance().pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

std::shared_ptr<ZelActor> fetchEvent()
{
    QString error;
    auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, kEvent), &error);
    return actor.value_or(nullptr);
}

struct Timings
{
    double firstFrame = -1;
    double attachments = -1;
};

// Pushes "/event" as the actor opening flow does and waits for the window
// update that painted the description and, later, the first one after the
// attachments arrived (the section may lie below the fold, unpainted).
Timings pushToFirstPaint(const std::shared_ptr<ZelActor> &actor)
{
    auto *app = static_cast<BenchApplication *>(QCoreApplication::instance());
    QWidget *window = Session::instance().host->window();
    bool descriptionPainted = false;
    QPointer<DetailsAttachments> files;
    Timings t;
    QElapsedTimer timer;
    app->afterEvent = [&](QObject *receiver, QEvent::Type type) {
        if (type == QEvent::Paint) {
            // The description is a text browser: its viewport gets the paint.
            auto *widget = qobject_cast<QWidget *>(receiver);
            if (widget && (qobject_cast<DetailsContent *>(widget) ||
                           qobject_cast<DetailsContent *>(widget->parentWidget())))
                descriptionPainted = true;
        } else if (type == QEvent::UpdateRequest && receiver == window) {
            const double now = double(timer.nsecsElapsed()) / 1e6;
            if (t.firstFrame < 0) {
                if (descriptionPainted)
                    t.firstFrame = now;
                return;
            }
            if (!files)
                files = window->findChild<DetailsAttachments *>();
            if (files && !files->attachments().isEmpty() && t.attachments < 0)
                t.attachments = now;
        }
    };
    timer.start();
    const NavEventQ query;
    Routes::event.push(&query, actor);
    (void)QTest::qWaitFor([&] { return t.firstFrame >= 0 && t.attachments >= 0; }, kWaitMs);
    app->afterEvent = nullptr;
    return t;
}

void BM_PushEventToFirstPaint(benchmark::State &state)
{
    Session &session = Session::instance();
    if (!session.ok) {
        state.SkipWithError("the dev server did not start");
        return;
    }
    std::vector<double> first;
    std::vector<double> files;
    for (auto _ : state) {
        state.PauseTiming();
        session.server.prepare();
        // The record as the list row hands it over, fresh each time: nothing
        // of the previous opening is reused.
        const auto actor = fetchEvent();
        if (!actor) {
            state.SkipWithError("the event was not found");
            break;
        }
        state.ResumeTiming();
        const Timings t = pushToFirstPaint(actor);
        state.PauseTiming();
        if (t.firstFrame < 0) {
            state.SkipWithError("no frame with the description was painted");
            closeEvent();
            break;
        }
        first.push_back(t.firstFrame);
        if (t.attachments >= 0)
            files.push_back(t.attachments);
        closeEvent();
        state.ResumeTiming();
    }
    state.counters["median_ms_to_first_frame"] = percentile(first, 0.5);
    state.counters["p95_ms_to_first_frame"] = percentile(first, 0.95);
    state.counters["median_ms_to_attachments"] = percentile(files, 0.5);
}
BENCHMARK(BM_PushEventToFirstPaint)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No session bus: nothing of the desktop is reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Session::held().reset(); // before the application goes
    return 0;
}
