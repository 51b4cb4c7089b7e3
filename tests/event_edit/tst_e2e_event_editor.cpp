// The event editor in the running composition (route table, router, session)
// against the dev server over HTTPS: Alice is signed in on "ws-acme". Creating
// and editing events, their smart forms picked through the script picker, and
// every partial failure the server can be told to inject, checked in the
// recorded requests, in the stored events and on the screen.

#include "api/rpc/rpc_actor.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/actor_open/actor_commands.h"
#include "core/routing/app_routes.h"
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

using namespace zel;
using namespace zeltest;

namespace {
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kLinkTarget = QStringLiteral("acme-script-weekly");
const QString kOtherTarget = QStringLiteral("acme-script-checklist");
const qint64 kScriptsForm = 1003; // the "Scripts" form of ws-acme

qint64 utcSeconds(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toSecsSinceEpoch();
}

// The smart form of the events that the editing cases change: the weekly
// report for Chiara and Bruno until 1 June 2030.
Json storedSettings()
{
    return Json{{"users", Json::array({3, 2})},
                {"autorun", true},
                {"fullWidth", false},
                {"expired", utcSeconds(2030, 6, 1, 8, 0)}};
}

ZelUser bruno()
{
    ZelUser user;
    user.id = 2;
    user.saId = 502;
    user.nick = QStringLiteral("Bruno Keller");
    return user;
}

QString rpcFault(const char *method)
{
    return QString::fromStdString(Json{
        {"match", method},
        {"mode", "rpcError"},
        {"reason", "internalError"},
        {"message", "test"},
        {"times", 1}}.dump());
}

QString text(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}
} // namespace

class TstE2eEventEditor : public QObject
{
    Q_OBJECT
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

private Q_SLOTS:
    void initTestCase()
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
    void init()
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
    void cleanup()
    {
        ZelRouter::instance().resetForTest();
        m_window.reset();
    }
    void cleanupTestCase() { AppToast::setPresenter({}); }

    void creatingOpensWithTheTimeAndTheCreator()
    {
        auto *editor = open();
        QVERIFY(editor);
        QVERIFY(!editor->isEditing());
        const QDateTime opened = editor->state().openingTime;
        QCOMPARE(editor->startText()->text(), EditorDates::format(opened));
        QCOMPARE(editor->startText()->text().size(), 16); // to the minute
        QVERIFY(editor->endText()->text().isEmpty());
        QVERIFY(editor->shareSection() && editor->attachmentsSection());
        QCOMPARE(editor->shareChips().size(), 1);
        QCOMPARE(editor->shareChips().first()->findChild<QLabel *>("share-user-name")->text(),
                 QStringLiteral("You"));
        QCOMPARE(editor->shareChips().first()->toolTip(), QStringLiteral("Editor"));
        QCOMPARE(editor->submitButton()->text(), QStringLiteral("Create"));
        // Creating: links can be added at once, there is nothing to load.
        QVERIFY(editor->linksBlock()->addButton());
        QVERIFY(!editor->linksBlock()->fields().loading);
    }

    void saving_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("invite");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<qint64>("startSeconds");
        QTest::addColumn<qint64>("endSeconds");
        const qint64 march5 = utcSeconds(2026, 3, 5, 13, 30);
        const qint64 gap = utcSeconds(2026, 3, 29, 1, 30); // 03:30 in Berlin
        const QString a = QStringLiteral("05.03.2026 14:30");
        const QString b = QStringLiteral("05.03.2026 16:00");
        const qint64 bSeconds = utcSeconds(2026, 3, 5, 15, 0);
        QTest::newRow("an empty end is the start")
            << a << QString() << false << false << false << false << QStringList() << QString()
            << march5 << march5;
        QTest::newRow("a skipped hour moves forward")
            << "29.03.2026 02:30"
            << "29.03.2026 04:00" << false << false << false << false << QStringList() << QString()
            << gap << utcSeconds(2026, 3, 29, 2, 0);
        QTest::newRow("a meeting with everything")
            << a << b << true << true << true << true << QStringList() << QString() << march5
            << bSeconds;
        QTest::newRow("sharing fails")
            << a << b << false << true << false << false
            << QStringList{rpcFault("access_rule/actor/share")}
            << "Event created, but sharing or attachments failed. Check them in the event."
            << march5 << bSeconds;
        QTest::newRow("an upload fails")
            << a << b << false << false << true << false
            << QStringList{QString::fromStdString(Json{
                   {"match", "POST /api/2.0/rest/upload"},
                   {"mode", "status"},
                   {"status", 500},
                   {"times", 1}}.dump())}
            << "Event created, but sharing or attachments failed. Check them in the event."
            << march5 << bSeconds;
        QTest::newRow("attaching fails")
            << a << b << false << false << true << false
            << QStringList{rpcFault("attachment/attach")}
            << "Event created, but sharing or attachments failed. Check them in the event."
            << march5 << bSeconds;
        QTest::newRow("linking fails")
            << a << b << false << false << false << true << QStringList{rpcFault("edge/create")}
            << "Event created, but linking actors failed. Link them from the event details."
            << march5 << bSeconds;
        QTest::newRow("sharing and linking fail")
            << a << b << false << true << false << true
            << QStringList{rpcFault("access_rule/actor/share"), rpcFault("edge/create")}
            << "Event created, but sharing or attachments failed. Check them in the event."
            << march5 << bSeconds;
    }
    void saving()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, meeting);
        QFETCH(bool, invite);
        QFETCH(bool, file);
        QFETCH(bool, link);
        QFETCH(QStringList, faults);
        QFETCH(QString, toast);
        QFETCH(qint64, startSeconds);
        QFETCH(qint64, endSeconds);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("agenda.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("agenda\n");
        }
        auto *editor = open();
        QVERIFY(editor);
        QTest::keyClicks(editor->titleText(), QStringLiteral("Budget review"));
        editor->setDescriptionText(QStringLiteral("Numbers <b>first</b>"));
        editor->startText()->setText(start);
        editor->endText()->setText(end);
        if (meeting) {
            QTest::mouseClick(editor->modeSwitch()->segment(1), Qt::LeftButton);
            QVERIFY(editor->state().scheduleMeeting);
        }
        if (invite)
            editor->onInvited({bruno()}, AccessUserPrivs::V());
        if (file)
            editor->onFilePicked(FilePickerResult::of(path, 7));
        if (link)
            editor->onActorPicked(ZelActorRef{kLinkTarget, QStringLiteral("Weekly report")});
        for (const QString &rule : faults)
            QVERIFY(m_server.fault(Json::parse(rule.toStdString())));

        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(openedEvent(), 15000);
        const std::shared_ptr<ZelActor> created = openedEvent();
        QCOMPARE(m_toasts, toast.isEmpty() ? QStringList() : QStringList{toast});

        const QList<Json> creates = paramsOf(QStringLiteral("actor/create"));
        QCOMPARE(creates.size(), 1);
        const Json &data = creates.first()["data"];
        QStringList keys;
        for (auto it = data.begin(); it != data.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"startDate", "endDate", "scheduleMeeting"}));
        QCOMPARE(data["startDate"].get<qint64>(), startSeconds);
        QCOMPARE(data["endDate"].get<qint64>(), endSeconds);
        QCOMPARE(data["scheduleMeeting"].get<bool>(), meeting);
        QCOMPARE(text(creates.first()["title"]), QStringLiteral("Budget review"));
        QCOMPARE(text(creates.first()["description"]), QStringLiteral("Numbers <b>first</b>"));
        QVERIFY(!creates.first().contains("appId"));

        QCOMPARE(paramsOf(QStringLiteral("edge/create")).isEmpty(), !link);
        if (link && toast.isEmpty())
            QCOMPARE(edgesOf(created->id), 1);
        if (file && toast.isEmpty())
            QCOMPARE(paramsOf(QStringLiteral("attachment/attach")).size(), 1);

        // Back from the event returns to the page below the editor.
        ZelRouter::instance().pop();
        QVERIFY(!qobject_cast<EventCreateEditScreen *>(ZelRouter::instance().currentPage()));
        QCOMPARE(qobject_cast<QLabel *>(ZelRouter::instance().currentPage())->text(),
                 QStringLiteral("base"));
    }

    void aFailedCreateKeepsEveryInputAndASecondPressWorks()
    {
        auto *editor = open();
        QTest::keyClicks(editor->titleText(), QStringLiteral("Retry me"));
        editor->endText()->setText(QStringLiteral("05.03.2026 16:00"));
        editor->onInvited({bruno()}, AccessUserPrivs::V());
        QVERIFY(m_server.fault(Json::parse(rpcFault("actor/create").toStdString())));
        press(editor->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(
            m_toasts, QStringList{"Could not create the event. Please try again."}, 15000);
        QCOMPARE(ZelRouter::instance().currentPage(), editor);
        QVERIFY(!editor->state().saving);
        QCOMPARE(editor->titleText()->text(), QStringLiteral("Retry me"));
        QCOMPARE(editor->endText()->text(), QStringLiteral("05.03.2026 16:00"));
        QCOMPARE(editor->state().shareList.size(), 2);
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(openedEvent(), 15000);
        QCOMPARE(paramsOf(QStringLiteral("actor/create")).size(), 2);
        QCOMPARE(m_toasts.size(), 1);
    }

    void anEmptyTitleBlocksABlankOnePasses()
    {
        auto *editor = open();
        press(editor->submitButton());
        QTRY_VERIFY(editor->titleField()->showsError());
        QVERIFY(editor->titleField()->findChild<QLabel *>() != nullptr);
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_error_state surface=event_create,action=validation")));
        QVERIFY(paramsOf(QStringLiteral("actor/create")).isEmpty());
        QCOMPARE(ZelRouter::instance().currentPage(), editor);
        QTest::keyClicks(editor->titleText(), QStringLiteral("   "));
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(openedEvent(), 15000);
        QCOMPARE(text(paramsOf(QStringLiteral("actor/create")).first()["title"]),
                 QStringLiteral("   "));
    }

    // ---- The smart form, sent with the event

    void creatingWithASmartForm_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("appId");    // empty: no smart-form keys at all
        QTest::addColumn<QString>("settings"); // without "expired"
        QTest::addColumn<bool>("expiry");
        const auto settings = [](const Json &j) { return QString::fromStdString(j.dump()); };
        const Json defaults{{"autorun", true}, {"fullWidth", false}};
        QTest::newRow("a script found by the search")
            << QStringList{"pick:report:Weekly report"} << "acme-script-weekly"
            << settings(defaults) << false;
        QTest::newRow("full width, no autorun and an expiry")
            << QStringList{"pick::Onboarding checklist", "smart-form-full-width",
                           "smart-form-autorun", "smart-form-expiry"}
            << "acme-script-checklist" << settings(Json{{"autorun", false}, {"fullWidth", true}})
            << true;
        QTest::newRow("shared with one participant")
            << QStringList{"invite", "pick:incident:Incident REPORT", "smart-form-chip-2"}
            << "acme-script-incident"
            << settings(Json{{"users", Json::array({2})}, {"autorun", true}, {"fullWidth", false}})
            << false;
        QTest::newRow("a selected participant who leaves is dropped")
            << QStringList{"invite", "pick::Weekly report", "smart-form-chip-2", "drop"}
            << "acme-script-weekly" << settings(defaults) << false;
        QTest::newRow("the same script again keeps its settings")
            << QStringList{"pick::Weekly report", "smart-form-full-width",
                           "pick:weekly:Weekly report"}
            << "acme-script-weekly" << settings(Json{{"autorun", true}, {"fullWidth", true}})
            << false;
        QTest::newRow("another script resets them")
            << QStringList{"pick::Weekly report", "smart-form-full-width", "smart-form-expiry",
                           "pick::Reporting desk"}
            << "acme-script-reporting" << settings(defaults) << false;
        QTest::newRow("turned on and removed again sends nothing")
            << QStringList{"pick::Weekly report", "smart-form-remove"} << QString() << QString()
            << false;
    }
    void creatingWithASmartForm()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, appId);
        QFETCH(QString, settings);
        QFETCH(bool, expiry);

        auto *editor = open();
        QVERIFY(editor);
        QTest::keyClicks(editor->titleText(), QStringLiteral("Survey day"));
        editor->startText()->setText(QStringLiteral("05.03.2026 14:30"));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        for (const QString &step : steps)
            QVERIFY2(act(editor, step), qPrintable(step));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(openedEvent(), 15000);
        QVERIFY(m_toasts.isEmpty());

        // The picker listed the workspace's "Scripts" form.
        bool listed = false;
        for (const Json &list : paramsOf(QStringLiteral("actor/filter/list")))
            listed = listed || list.value("formId", Json()) == Json(kScriptsForm);
        QVERIFY(listed);

        const QList<Json> creates = paramsOf(QStringLiteral("actor/create"));
        QCOMPARE(creates.size(), 1);
        const Json sent = smartFormKeys(creates.first());
        const std::shared_ptr<ZelActor> opened = openedEvent();
        const std::shared_ptr<ZelActor> stored = fetch(opened->id);
        QVERIFY(stored);
        if (appId.isEmpty()) {
            QCOMPARE(QString::fromStdString(sent.dump()), QStringLiteral("{}"));
            for (const auto &actor : {opened, stored}) {
                QVERIFY(actor->appId.isEmpty());
                QVERIFY(!actor->appSettings);
            }
            return;
        }
        QCOMPARE(text(sent.value("appId", Json())), appId);
        QVERIFY(sent.contains("appSettings"));
        Json got = sent["appSettings"];
        if (expiry) {
            // Switched on: an hour from the tap, in whole seconds, last.
            QVERIFY(got.contains("expired") && got["expired"].is_number_integer());
            const qint64 expired = got["expired"].get<qint64>();
            QVERIFY2(expired >= before + 3600 && expired <= after + 3600,
                     qPrintable(QString::number(expired - before)));
            QCOMPARE(QString::fromStdString((--got.end()).key()), QStringLiteral("expired"));
            got.erase("expired");
        }
        QCOMPARE(QString::fromStdString(got.dump()), settings);
        // The created event carries them, as opened and as stored.
        QCOMPARE(QString::fromStdString(smartFormOf(*opened).dump()),
                 QString::fromStdString(sent.dump()));
        QCOMPARE(QString::fromStdString(smartFormOf(*stored).dump()),
                 QString::fromStdString(sent.dump()));
    }

    // An event of Alice's linked to one script, made for each editing test.
    std::shared_ptr<ZelActor> linkedEvent(bool withData = true)
    {
        zeldev::TestClient alice(m_server.fixture());
        alice.setSession(m_server.session());
        const auto made = alice.rpc(
            QStringLiteral("actor/create"),
            Json{{"accId", "ws-acme"},
                 {"formId", 1001},
                 {"title", "Linked review"},
                 {"data", {{"startDate", 1772717400}, {"endDate", 1772721000}, {"place", "HQ"}}}});
        const QString id = QString::fromStdString(made.json["result"]["id"].get<std::string>());
        alice.rpc(QStringLiteral("edge/create"), Json{{"accId", "ws-acme"},
                                                      {"source", id.toStdString()},
                                                      {"target", kLinkTarget.toStdString()},
                                                      {"edgeTypeId", 1}});
        auto actor = fetch(id);
        if (actor && !withData)
            actor->data.reset();
        m_server.reset();
        return actor;
    }

    void editingFillsTheFieldsAndLoadsTheLinks()
    {
        auto actor = linkedEvent();
        QVERIFY(actor);
        auto *editor = open(actor);
        QVERIFY(editor && editor->isEditing());
        QCOMPARE(editor->titleText()->text(), QStringLiteral("Linked review"));
        QCOMPARE(editor->startText()->text(),
                 EditorDates::format(QDateTime::fromSecsSinceEpoch(1772717400)));
        QVERIFY(!editor->shareSection() && !editor->attachmentsSection());
        QCOMPARE(editor->submitButton()->text(), QStringLiteral("Save"));
        // Loading: no add and no remove until the links are known.
        QVERIFY(editor->linksBlock()->fields().loading);
        QVERIFY(!editor->linksBlock()->addButton());
        QVERIFY(!editor->linksBlock()->fields().onRemove);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().loadedLinks.has_value(), 15000);
        QCOMPARE(editor->state().wantedLinks.size(), 1);
        QCOMPARE(editor->state().wantedLinks.first().id, kLinkTarget);
        QVERIFY(editor->linksBlock()->addButton());
        QVERIFY(editor->linksBlock()->unlinkButtonFor(kLinkTarget));
    }

    void savingAnEditSyncsTheLinksAndGoesBack()
    {
        auto actor = linkedEvent();
        auto *editor = open(actor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().loadedLinks.has_value(), 15000);
        editor->titleText()->setText(QStringLiteral("Linked review, moved"));
        editor->startText()->setText(QStringLiteral("06.03.2026 09:00"));
        QTest::mouseClick(editor->linksBlock()->unlinkButtonFor(kLinkTarget), Qt::LeftButton);
        editor->onActorPicked(ZelActorRef{kOtherTarget, QStringLiteral("Onboarding checklist")});
        press(editor->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(qobject_cast<QLabel *>(ZelRouter::instance().currentPage())
                                      ? QStringLiteral("base")
                                      : QString(),
                                  QStringLiteral("base"), 15000);
        const QList<Json> updates = paramsOf(QStringLiteral("actor/update"));
        QCOMPARE(updates.size(), 1);
        const Json &data = updates.first()["data"];
        QStringList keys;
        for (auto it = data.begin(); it != data.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Existing keys keep their place; the mode is added at the end.
        QCOMPARE(keys, (QStringList{"startDate", "endDate", "place", "scheduleMeeting"}));
        QCOMPARE(data["startDate"].get<qint64>(), utcSeconds(2026, 3, 6, 8, 0));
        QCOMPARE(text(updates.first()["title"]), QStringLiteral("Linked review, moved"));
        QCOMPARE(paramsOf(QStringLiteral("edge/create")).size(), 1);
        QCOMPARE(paramsOf(QStringLiteral("edge/delete")).size(), 1);
        QVERIFY(m_toasts.isEmpty());
    }

    void editingWithoutDataSendsNoDatesAndNoMode()
    {
        auto actor = linkedEvent(false);
        auto *editor = open(actor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().loadedLinks.has_value(), 15000);
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLabel *>(ZelRouter::instance().currentPage()),
                                 15000);
        const QList<Json> updates = paramsOf(QStringLiteral("actor/update"));
        QCOMPARE(updates.size(), 1);
        QVERIFY(!updates.first().contains("data"));
        QCOMPARE(text(updates.first()["title"]), QStringLiteral("Linked review"));
        // Nothing changed in the links: nothing to link or unlink.
        QVERIFY(paramsOf(QStringLiteral("edge/create")).isEmpty());
        QVERIFY(paramsOf(QStringLiteral("edge/delete")).isEmpty());
    }

    void aFailedUpdateKeepsTheEditorOpen()
    {
        auto actor = linkedEvent();
        auto *editor = open(actor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().loadedLinks.has_value(), 15000);
        editor->titleText()->setText(QStringLiteral("Not saved"));
        QVERIFY(m_server.fault(Json::parse(rpcFault("actor/update").toStdString())));
        press(editor->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(
            m_toasts, QStringList{"Could not save the event. Please try again."}, 15000);
        QCOMPARE(ZelRouter::instance().currentPage(), editor);
        QCOMPARE(editor->titleText()->text(), QStringLiteral("Not saved"));
        QVERIFY(paramsOf(QStringLiteral("edge/create")).isEmpty());
    }

    void aFailedSyncReloadsTheLinksAndASecondSaveSyncsAgainstThem()
    {
        auto actor = linkedEvent();
        auto *editor = open(actor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().loadedLinks.has_value(), 15000);
        QTest::mouseClick(editor->linksBlock()->unlinkButtonFor(kLinkTarget), Qt::LeftButton);
        editor->onActorPicked(ZelActorRef{kOtherTarget, QStringLiteral("Onboarding checklist")});
        QVERIFY(m_server.fault(Json::parse(rpcFault("edge/delete").toStdString())));
        press(editor->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(
            m_toasts, QStringList{"Event saved, but linked actors were not updated"}, 15000);
        QCOMPARE(ZelRouter::instance().currentPage(), editor);
        // The reload sees the new link and the one that stayed; the user's
        // choice is kept.
        QTRY_VERIFY_WITH_TIMEOUT(
            !editor->state().linksLoading && editor->state().loadedLinks->size() == 2, 15000);
        QCOMPARE(editor->state().wantedLinks.size(), 1);
        QCOMPARE(editor->state().wantedLinks.first().id, kOtherTarget);
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLabel *>(ZelRouter::instance().currentPage()),
                                 15000);
        QCOMPARE(paramsOf(QStringLiteral("actor/update")).size(), 2);
        // The second sync only removes the old link: the new one is there.
        QCOMPARE(paramsOf(QStringLiteral("edge/create")).size(), 1);
        QCOMPARE(paramsOf(QStringLiteral("edge/delete")).size(), 2);
        QCOMPARE(edgesOf(actor->id), 1);
    }

    void linksNeverLoadedMakeNoLinkCall()
    {
        auto actor = linkedEvent();
        QVERIFY(m_server.fault(Json::parse(rpcFault("graph/get").toStdString())));
        auto *editor = open(actor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().linksError.has_value(), 15000);
        QCOMPARE(*editor->state().linksError, QStringLiteral("Could not load linked actors"));
        QVERIFY(!editor->linksBlock()->addButton());
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLabel *>(ZelRouter::instance().currentPage()),
                                 15000);
        QCOMPARE(paramsOf(QStringLiteral("actor/update")).size(), 1);
        QVERIFY(paramsOf(QStringLiteral("edge/create")).isEmpty());
        QVERIFY(paramsOf(QStringLiteral("edge/delete")).isEmpty());
    }

    // An event of Alice's shared with Bruno and Chiara, with the weekly
    // report as its smart form (shared with both of them) or without one.
    std::shared_ptr<ZelActor> smartFormEvent(bool withForm)
    {
        zeldev::TestClient alice(m_server.fixture());
        alice.setSession(m_server.session());
        Json params{{"accId", "ws-acme"},
                    {"formId", 1001},
                    {"title", "Survey review"},
                    {"data", {{"startDate", 1772717400}, {"endDate", 1772721000}}}};
        if (withForm) {
            params["appId"] = kLinkTarget.toStdString();
            params["appSettings"] = storedSettings();
        }
        const auto made = alice.rpc(QStringLiteral("actor/create"), params);
        const QString id = QString::fromStdString(made.json["result"]["id"].get<std::string>());
        Json actions = Json::array();
        for (int user : {2, 3})
            actions.push_back(Json{{"action", "create"},
                                   {"userId", user},
                                   {"privs", {{"view", true}, {"modify", false}}}});
        alice.rpc(QStringLiteral("access_rule/actor/share"),
                  Json{{"accId", "ws-acme"}, {"actorId", id.toStdString()}, {"actions", actions}});
        auto actor = fetch(id);
        m_server.reset();
        return actor;
    }

    void editingTheSmartForm_data()
    {
        QTest::addColumn<bool>("withForm");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("sent");   // the smart-form keys of "actor/update"
        QTest::addColumn<QString>("stored"); // the event's afterwards
        const auto dump = [](const Json &j) { return QString::fromStdString(j.dump()); };
        const QString weekly = kLinkTarget;
        const Json none{{"appId", ""}, {"appSettings", nullptr}};
        const Json kept{{"appId", weekly.toStdString()}, {"appSettings", storedSettings()}};
        const auto change = [&](const QString &appId, const Json &settings) {
            return Json{{"appId", appId.toStdString()}, {"appSettings", settings}};
        };
        Json autorunOff = storedSettings();
        autorunOff["autorun"] = false;
        Json onlyBruno = storedSettings();
        onlyBruno["users"] = Json::array({2});
        Json noExpiry = storedSettings();
        noExpiry.erase("expired");
        const Json defaults{{"autorun", true}, {"fullWidth", false}};

        QTest::newRow("nothing changed sends no change")
            << true << QStringList() << "{}" << dump(kept);
        QTest::newRow("the users in another order are no change")
            << true << QStringList{"smart-form-chip-3", "smart-form-chip-3"} << "{}" << dump(kept);
        QTest::newRow("the same script picked again is no change")
            << true << QStringList{"pick::Weekly report"} << "{}" << dump(kept);
        QTest::newRow("autorun off keeps the rest")
            << true << QStringList{"smart-form-autorun"} << dump(change(weekly, autorunOff))
            << dump(change(weekly, autorunOff));
        QTest::newRow("a participant deselected")
            << true << QStringList{"smart-form-chip-3"} << dump(change(weekly, onlyBruno))
            << dump(change(weekly, onlyBruno));
        QTest::newRow("the expiry switched off")
            << true << QStringList{"smart-form-expiry"} << dump(change(weekly, noExpiry))
            << dump(change(weekly, noExpiry));
        QTest::newRow("another script with the defaults")
            << true << QStringList{"pick:check:Onboarding checklist"}
            << dump(change(kOtherTarget, defaults)) << dump(change(kOtherTarget, defaults));
        QTest::newRow("removed") << true << QStringList{"smart-form-remove"}
                                 << dump(Json{{"appId", nullptr}, {"appSettings", nullptr}})
                                 << dump(none);
        QTest::newRow("added to an event without one")
            << false << QStringList{"pick:report:Weekly report"} << dump(change(weekly, defaults))
            << dump(change(weekly, defaults));
        QTest::newRow("none before and none after") << false << QStringList() << "{}" << dump(none);
    }
    void editingTheSmartForm()
    {
        QFETCH(bool, withForm);
        QFETCH(QStringList, steps);
        QFETCH(QString, sent);
        QFETCH(QString, stored);

        auto actor = smartFormEvent(withForm);
        QVERIFY(actor);
        QCOMPARE(actor->access.size(), 3);
        auto *editor = open(actor);
        QVERIFY(editor && editor->isEditing());
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().loadedLinks.has_value(), 15000);
        if (withForm) {
            // The title comes from the script.
            QTRY_COMPARE_WITH_TIMEOUT(editor->smartFormBlock()->scriptTitle()->text(),
                                      QStringLiteral("Weekly report"), 15000);
            QCOMPARE(editor->smartFormBlock()->availability()->text(),
                     QStringLiteral("Available to selected participants"));
            QCOMPARE(editor->smartFormBlock()->chips().size(), 3);
        }
        for (const QString &step : steps)
            QVERIFY2(act(editor, step), qPrintable(step));
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLabel *>(ZelRouter::instance().currentPage()),
                                 15000);
        QVERIFY(m_toasts.isEmpty());

        const QList<Json> updates = paramsOf(QStringLiteral("actor/update"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(QString::fromStdString(smartFormKeys(updates.first()).dump()), sent);
        const std::shared_ptr<ZelActor> after = fetch(actor->id);
        QVERIFY(after);
        QCOMPARE(QString::fromStdString(smartFormOf(*after).dump()), stored);
    }
};

int main(int argc, char **argv)
{
    // A zone one hour ahead of UTC in March, with a skipped hour on 29 March.
    qputenv("TZ", "Europe/Berlin");
    QApplication app(argc, argv);
    TstE2eEventEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_event_editor.moc"
