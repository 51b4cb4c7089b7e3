#pragma once

// The event editor in the running composition against the dev server, as
// the editor's end-to-end tests set it up: Alice signed in on "ws-acme", the
// app's routes in a themed window, and the helpers that open the editor,
// pick scripts and read what the server recorded.

#include "Zelvaro/app_routes.h"
#include "api/rpc/rpc_actor.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/actor_open/actor_commands.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "core/services/links_service.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "kit_choice_segments.h"
#include "kit_form_field.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/event/event_screen.h"
#include "screens/event_edit/editor_dates.h"
#include "screens/event_edit/event_create_edit_screen.h"
#include "screens/event_edit/script_picker_widget.h"
#include "screens/event_edit/smart_form_editor_block.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "widgets/linked_actors/linked_actors_block.h"
#include "widgets/linked_actors/linked_buttons.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

namespace zeltest::eventedit {

using namespace zel;
using namespace zeltest;

inline const QString kWorkspace = QStringLiteral("ws-acme");
inline const QString kLinkTarget = QStringLiteral("acme-script-weekly");
inline const QString kOtherTarget = QStringLiteral("acme-script-checklist");
inline const qint64 kScriptsForm = 1003; // the "Scripts" form of ws-acme

inline qint64 utcSeconds(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toSecsSinceEpoch();
}

// The smart form of the events that the editing cases change: the weekly
// report for Chiara and Bruno until 1 June 2030.
inline Json storedSettings()
{
    return Json{{"users", Json::array({3, 2})},
                {"autorun", true},
                {"fullWidth", false},
                {"expired", utcSeconds(2030, 6, 1, 8, 0)}};
}

inline ZelUser bruno()
{
    ZelUser user;
    user.id = 2;
    user.saId = 502;
    user.nick = QStringLiteral("Bruno Keller");
    return user;
}

inline QString rpcFault(const char *method)
{
    return QString::fromStdString(Json{
        {"match", method},
        {"mode", "rpcError"},
        {"reason", "internalError"},
        {"message", "test"},
        {"times", 1}}.dump());
}

inline QString text(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The signed-in composition, the recorded requests and the editor's helpers;
// the test classes call startCase, startTest, endTest and endCase from their
// own initTestCase, init, cleanup and cleanupTestCase.
class EventEditorE2e : public QObject
{
protected:
    SignedInServer m_server;
    QStringList m_analytics;
    QStringList m_toasts;
    std::unique_ptr<ThemedWindow> m_window;
    QStackedWidget *m_stack = nullptr;

    QList<Json> paramsOf(const QString &method) const
    {
        QList<Json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == method)
                out << r.params;
        return out;
    }
    std::shared_ptr<ZelActor> fetch(const QString &id)
    {
        QString error;
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, id), &error);
        if (!actor)
            qWarning() << error;
        return actor.value_or(nullptr);
    }
    int edgesOf(const QString &actorId)
    {
        zeldev::TestClient alice(m_server.fixture());
        alice.setSession(m_server.session());
        const auto graph =
            alice.rpc(QStringLiteral("graph/get"), Json{{"accId", kWorkspace.toStdString()},
                                                        {"actorId", actorId.toStdString()}});
        int n = 0;
        for (const Json &edge : graph.json["result"]["edges"])
            n += edge["source"] == actorId.toStdString() ? 1 : 0;
        return n;
    }
    // Opens the editor over a base page, as the events list and the actor
    // menu do.
    EventCreateEditScreen *open(std::shared_ptr<ZelActor> actor = nullptr)
    {
        ZelRouter &router = ZelRouter::instance();
        router.pushPage(QStringLiteral("base"), [] { return new QLabel(QStringLiteral("base")); });
        if (actor)
            router.push(QStringLiteral("/event/create"), actor);
        else
            router.push(QStringLiteral("/event/create"));
        return qobject_cast<EventCreateEditScreen *>(router.currentPage());
    }
    static void press(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    std::shared_ptr<ZelActor> openedEvent() const
    {
        auto *screen = qobject_cast<EventScreen *>(ZelRouter::instance().currentPage());
        return screen ? screen->actor() : nullptr;
    }
    static ScriptPickerWidget *openPicker(const QWidget *window)
    {
        const QList<ZelModalSheet *> sheets = ZelModalSheet::openSheets(window);
        if (sheets.isEmpty())
            return nullptr;
        if (auto *picker = qobject_cast<ScriptPickerWidget *>(sheets.last()->content()))
            return picker;
        return sheets.last()->findChild<ScriptPickerWidget *>();
    }
    // Taps "Add smart form" or "Change script", waits for the scripts of the
    // workspace, types the search and taps the tile with the title.
    static bool pickScript(EventCreateEditScreen *editor, const QString &search,
                           const QString &title)
    {
        SmartFormEditorBlock *block = editor->smartFormBlock();
        QWidget *button = block->changeButton() ? static_cast<QWidget *>(block->changeButton())
                                                : block->addButton();
        if (!button || !button->isEnabled())
            return false;
        QWidget *window = editor->window();
        QTest::mouseClick(button, Qt::LeftButton);
        ScriptPickerWidget *picker = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    picker = openPicker(window);
                    return picker && picker->body() == ScriptPickerWidget::Body::list;
                },
                15000))
            return false;
        if (!search.isEmpty())
            QTest::keyClicks(picker->searchEditor(), search);
        LinkedActorTile *tile = nullptr;
        for (LinkedActorTile *shown : picker->tiles())
            if (shown->shownTitle() == title)
                tile = shown;
        if (!tile)
            return false;
        QTest::mouseClick(tile, Qt::LeftButton);
        return QTest::qWaitFor([&] { return ZelModalSheet::openSheets(window).isEmpty(); }, 5000);
    }
    // One step on the editor's smart form: "pick:<search>:<title>" through
    // the picker, "invite" adds Bruno to the share list, "drop" takes him off
    // again; anything else is the name of a control of the block to tap.
    static bool act(EventCreateEditScreen *editor, const QString &step)
    {
        if (step.startsWith(QLatin1String("pick:"))) {
            const QStringList parts = step.split(QLatin1Char(':'));
            return parts.size() == 3 && pickScript(editor, parts[1], parts[2]);
        }
        if (step == QLatin1String("invite")) {
            editor->onInvited({bruno()}, AccessUserPrivs::V());
            return true;
        }
        if (step == QLatin1String("drop")) {
            editor->onUserPrivs(bruno(), AccessUserPrivs{});
            return true;
        }
        auto *control = editor->smartFormBlock()->findChild<QWidget *>(step);
        if (!control || !control->isEnabled())
            return false;
        QTest::mouseClick(control, Qt::LeftButton);
        return true;
    }
    // The smart-form keys of a create or update call, {} when neither is sent.
    static Json smartFormKeys(const Json &params)
    {
        Json out = Json::object();
        for (const char *key : {"appId", "appSettings"})
            if (params.contains(key))
                out[key] = params[key];
        return out;
    }
    // The same keys as an actor carries them.
    static Json smartFormOf(const ZelActor &actor)
    {
        return Json{{"appId", actor.appId.toStdString()},
                    {"appSettings", actor.appSettings ? actor.appSettings->toJson() : Json()}};
    }

    void startCase()
    {
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_analytics);
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_server.site(), QStringLiteral("Zelvaro")});
        AppToast::setPresenter([this](QWidget *, const QString &text) { m_toasts << text; });
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // As the application's entry does.
        ActorsService::instance().setSource(std::make_shared<RpcActorSource>());
        QCoro::waitFor(Storage::db().upsertSession(m_server.site(), m_server.session(),
                                                   QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(kWorkspace, m_server.site())));
        QCOMPARE(zelNotifier().state().user->id, qint64(1));
    }
    void startTest()
    {
        QVERIFY(m_server.prepare());
        LinksService::instance().resetForTest();
        m_analytics.clear();
        m_toasts.clear();
        m_window = std::make_unique<ThemedWindow>(ZelBrightness::light, QSize(600, 900));
        m_stack = m_window->add(new QStackedWidget);
        ZelRouter::instance().resetForTest();
        installAppRoutes();
        ZelRouter::instance().setHost(m_stack);
        m_window->show();
    }
    void endTest()
    {
        ZelRouter::instance().resetForTest();
        m_window.reset();
    }
    void endCase() { AppToast::setPresenter({}); }
};

} // namespace zeltest::eventedit
