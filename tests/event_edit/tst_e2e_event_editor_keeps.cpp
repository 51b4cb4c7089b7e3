// What saving in the event editor keeps, against the dev server over HTTPS
// in the running composition (route table, router, session; Alice signed in
// on "ws-acme"): a meeting stays a meeting, dates nobody touched are sent as
// stored, an invitation with every right off adds nobody, and a failed share
// on create still attaches the picked files. Local time is Europe/Berlin.

#include "api/rpc/rpc_actor.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/routing/app_routes.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "core/services/links_service.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "kit_choice_segments.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "screens/event/event_screen.h"
#include "screens/event/event_tab_details.h"
#include "screens/event_edit/date_time_picker.h"
#include "screens/event_edit/editor_dates.h"
#include "screens/event_edit/event_create_edit_screen.h"
#include "screens/event_edit/smart_form_editor_block.h"
#include "screens/event_edit/wheel_column.h"
#include "screens/users/widgets/users_multi_widget.h"
#include "screens/users/widgets/users_widget.h"
#include "user_card.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/access/access_dialog.h"
#include "widgets/smart_form/smart_form_panel.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace zel;
using namespace zeltest;

namespace {
const QString kWorkspace = QStringLiteral("ws-acme");

qint64 utcSeconds(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toSecsSinceEpoch();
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
const QString kScript = QStringLiteral("acme-script-weekly");
} // namespace

class TstE2eEventEditorKeeps : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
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
    // An event of Alice's with the given data, as the server stores it.
    std::shared_ptr<ZelActor> storedEvent(const Json &data)
    {
        zeldev::TestClient alice(m_server.fixture());
        alice.setSession(m_server.session());
        const auto made = alice.rpc(
            QStringLiteral("actor/create"),
            Json{{"accId", "ws-acme"}, {"formId", 1001}, {"title", "Stand-up"}, {"data", data}});
        if (!made.json["result"].contains("id"))
            return nullptr;
        auto actor = fetch(QString::fromStdString(made.json["result"]["id"].get<std::string>()));
        m_server.reset();
        return actor;
    }
    // Renames the event in the editor, saves and waits for the way back.
    bool renameAndSave(EventCreateEditScreen *editor, const QString &title)
    {
        editor->titleText()->setText(title);
        press(editor->submitButton());
        return QTest::qWaitFor(
            [] { return qobject_cast<QLabel *>(ZelRouter::instance().currentPage()) != nullptr; },
            15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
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

    // Invite, pick Bruno, switch View off: the dialog reads "Remove", and
    // confirming it adds nobody, neither as a chip nor in the create call.
    void invitingWithEveryRightOffAddsNoOne()
    {
        auto *editor = open();
        QVERIFY(editor);
        QTest::keyClicks(editor->titleText(), QStringLiteral("Nobody invited"));
        QCOMPARE(editor->shareChips().size(), 1);
        QPushButton *invite = editor->findChild<QPushButton *>(QStringLiteral("event-invite"));
        QVERIFY(invite);
        press(invite);
        QTRY_VERIFY(!ZelModalSheet::openSheets(m_window->root.get()).isEmpty());
        auto *picker =
            ZelModalSheet::openSheets(m_window->root.get()).last()->findChild<UsersMultiWidget *>();
        QVERIFY(picker);
        QTRY_VERIFY_WITH_TIMEOUT(picker->list()->rowFor(2), 15000);
        QTest::mouseClick(picker->list()->rowFor(2), Qt::LeftButton);
        press(picker->doneButton());
        auto *dialog = m_window->root->findChild<AccessDialog *>();
        QVERIFY(dialog);
        for (QPushButton *chip : dialog->chips())
            if (chip->isChecked())
                press(chip);
        QVERIFY(dialog->confirmRemoves());
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Remove"));
        press(dialog->confirmButton());
        QTRY_VERIFY(ZelModalSheet::openSheets(m_window->root.get()).isEmpty());
        QCOMPARE(editor->state().shareList.size(), 1);
        QCOMPARE(editor->shareChips().size(), 1);

        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(openedEvent(), 15000);
        QCOMPARE(paramsOf(QStringLiteral("actor/create")).size(), 1);
        // Only the creator's own entry goes out; nobody is added with no rights.
        for (const Json &share : paramsOf(QStringLiteral("access_rule/actor/share")))
            for (const Json &action : share["actions"])
                QVERIFY2(action["userId"].get<qint64>() != 2, action.dump().c_str());
        QVERIFY(m_toasts.isEmpty());
    }

    // A failed share on create still uploads and attaches the picked file;
    // the toast reports the failure afterwards.
    void aFailedShareStillAttachesThePickedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("minutes.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("minutes\n");
        }
        auto *editor = open();
        QTest::keyClicks(editor->titleText(), QStringLiteral("Keep the file"));
        editor->onInvited({bruno()}, AccessUserPrivs::V());
        editor->onFilePicked(FilePickerResult::of(path, 8));
        QVERIFY(m_server.fault(Json::parse(rpcFault("access_rule/actor/share").toStdString())));
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(openedEvent(), 15000);
        QCOMPARE(m_toasts, QStringList{"Event created, but sharing or attachments failed. "
                                       "Check them in the event."});
        QCOMPARE(paramsOf(QStringLiteral("access_rule/actor/share")).size(), 1);
        QCOMPARE(paramsOf(QStringLiteral("attachment/attach")).size(), 1);

        zeldev::TestClient alice(m_server.fixture());
        alice.setSession(m_server.session());
        const auto listed = alice.rpc(QStringLiteral("attachment/by-actor/list"),
                                      Json{{"accId", kWorkspace.toStdString()},
                                           {"actorId", openedEvent()->id.toStdString()}});
        QCOMPARE(listed.status, 200);
        QCOMPARE(listed.json["result"]["list"].size(), size_t(1));
        QCOMPARE(text(listed.json["result"]["list"][0]["title"]), QStringLiteral("minutes.txt"));
    }

    void editingAMeetingKeepsItAMeeting_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("meeting") << true;
        QTest::newRow("event") << false;
    }
    void editingAMeetingKeepsItAMeeting()
    {
        QFETCH(bool, meeting);
        auto actor = storedEvent(
            Json{{"startDate", 1772717400}, {"endDate", 1772721000}, {"scheduleMeeting", meeting}});
        QVERIFY(actor);
        auto *editor = open(actor);
        QVERIFY(editor && editor->isEditing());
        QCOMPARE(editor->state().scheduleMeeting, meeting);
        QCOMPARE(editor->modeSwitch()->selectedIndex(), meeting ? 1 : 0);
        QVERIFY(renameAndSave(editor, QStringLiteral("Stand-up, renamed")));
        const QList<Json> updates = paramsOf(QStringLiteral("actor/update"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first()["data"]["scheduleMeeting"].get<bool>(), meeting);
        const std::shared_ptr<ZelActor> after = fetch(actor->id);
        QVERIFY(after && after->data);
        QCOMPARE(after->title(), QStringLiteral("Stand-up, renamed"));
        QCOMPARE((*after->data)["scheduleMeeting"].get<bool>(), meeting);
    }

    // Dates the user did not touch are saved as stored, to the second and in
    // the reading of a repeated hour they had (Berlin, 25 October 2026: the
    // clocks go back from 03:00 to 02:00).
    void untouchedDatesAreSavedAsStored_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        const qint64 firstHalfPastTwo = utcSeconds(2026, 10, 25, 0, 30); // 02:30 summer time
        QTest::newRow("the first 02:30 of the night the clocks go back")
            << firstHalfPastTwo << firstHalfPastTwo + 1800;
        QTest::newRow("the second 02:30") << firstHalfPastTwo + 3600 << firstHalfPastTwo + 5400;
        QTest::newRow("45 s past the minute") << qint64(1772717445) << qint64(1772721045);
    }
    void untouchedDatesAreSavedAsStored()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        auto actor = storedEvent(Json{{"startDate", start}, {"endDate", end}});
        QVERIFY(actor);
        auto *editor = open(actor);
        QVERIFY(editor);
        QVERIFY(renameAndSave(editor, QStringLiteral("Stand-up, dates kept")));
        const QList<Json> updates = paramsOf(QStringLiteral("actor/update"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first()["data"]["startDate"].get<qint64>(), start);
        QCOMPARE(updates.first()["data"]["endDate"].get<qint64>(), end);
        const std::shared_ptr<ZelActor> after = fetch(actor->id);
        QVERIFY(after);
        QCOMPARE(after->startDateSeconds, start);
        QCOMPARE(after->endDateSeconds, end);
    }

    // The picker opened on the first 02:30 keeps summer time when only the
    // minutes turn; a retyped text is read anew.
    void thePickerKeepsTheOffsetItOpenedWith()
    {
        const qint64 firstHalfPastTwo = utcSeconds(2026, 10, 25, 0, 30);
        auto actor = storedEvent(
            Json{{"startDate", firstHalfPastTwo}, {"endDate", firstHalfPastTwo + 7200}});
        QVERIFY(actor);
        auto *editor = open(actor);
        QVERIFY(editor);
        editor->tapDate(false);
        DateTimePicker *picker = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            picker = m_window->root->findChild<DateTimePicker *>();
            return picker != nullptr;
        }));
        QCOMPARE(picker->shown().toSecsSinceEpoch(), firstHalfPastTwo);
        picker->minuteWheel()->turnTo(45);
        press(picker->doneButton());
        QTRY_VERIFY(ZelModalSheet::openSheets(m_window->root.get()).isEmpty());
        QCOMPARE(editor->startText()->text(), QStringLiteral("25.10.2026 02:45"));
        editor->endText()->setText(QStringLiteral("25.10.2026 04:00"));
        QVERIFY(renameAndSave(editor, QStringLiteral("Stand-up, moved")));
        const QList<Json> updates = paramsOf(QStringLiteral("actor/update"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first()["data"]["startDate"].get<qint64>(), firstHalfPastTwo + 15 * 60);
        QCOMPARE(updates.first()["data"]["endDate"].get<qint64>(), utcSeconds(2026, 10, 25, 3, 0));
    }

    // The details tab's smart form follows the event: shared with oneself in
    // the editor and saved, the open tab shows the form without reopening.
    void theDetailsFormFollowsTheSavedSharing()
    {
        auto actor = storedEvent(Json{{"startDate", 1772717400}, {"endDate", 1772721000}});
        QVERIFY(actor);
        {
            zeldev::TestClient alice(m_server.fixture());
            alice.setSession(m_server.session());
            const auto set = alice.rpc(
                QStringLiteral("actor/update"),
                Json{{"accId", "ws-acme"},
                     {"actorId", actor->id.toStdString()},
                     {"appId", kScript.toStdString()},
                     {"appSettings",
                      {{"users", Json::array({3, 2})}, {"autorun", true}, {"fullWidth", false}}}});
            QCOMPARE(set.status, 200);
            // The one shared record of the event, as the event screen holds it.
            actor = ActorsService::instance().actor(fetch(actor->id));
            QVERIFY(actor);
            m_server.reset();
        }
        ThemedWindow details(ZelBrightness::light, QSize(600, 900));
        auto *tab = details.add(new EventTabDetails(actor, false, {}, {}));
        details.show();
        QVERIFY(tab->smartForm());
        QTRY_VERIFY_WITH_TIMEOUT(tab->smartForm()->script().has_value(), 15000);
        QVERIFY(tab->smartForm()->visibility() == SmartFormVisibility::notShared);

        auto *editor = open(actor);
        QVERIFY(editor);
        QWidget *me = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((me = editor->smartFormBlock()->findChild<QWidget *>(
                                      QStringLiteral("smart-form-chip-1"))),
                                 15000);
        QTest::mouseClick(me, Qt::LeftButton);
        SmartFormPanel *panel = tab->smartForm();
        QVERIFY(renameAndSave(editor, QStringLiteral("Stand-up, shared")));
        QCOMPARE(paramsOf(QStringLiteral("actor/update")).size(), 1);
        QVERIFY(actor->appSettings && actor->appSettings->users.contains(1));
        QCOMPARE(tab->smartForm(), panel); // the same form, following its event
        QTRY_VERIFY_WITH_TIMEOUT(tab->smartForm()->visibility() == SmartFormVisibility::visible,
                                 15000);
        QVERIFY(tab->smartForm()->findChild<QWidget *>(QStringLiteral("smart_form_visible")));
    }
};

int main(int argc, char **argv)
{
    // Summer time until 25 October 2026, when 02:00-03:00 comes twice.
    qputenv("TZ", "Europe/Berlin");
    QApplication app(argc, argv);
    TstE2eEventEditorKeeps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_event_editor_keeps.moc"
