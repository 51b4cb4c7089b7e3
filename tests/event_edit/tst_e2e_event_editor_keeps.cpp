// What saving in the event editor keeps, against the dev server over HTTPS
// in the running composition (route table, router, session; Alice signed in
// on "ws-acme"): a meeting stays a meeting, dates nobody touched are sent as
// stored, an invitation with every right off adds nobody, and a failed share
// on create still attaches the picked files. Local time is Europe/Berlin.

#include "event_editor_e2e_fixture.h"

#include "screens/event/event_tab_details.h"
#include "screens/event_edit/date_time_picker.h"
#include "screens/event_edit/wheel_column.h"
#include "user_card.h"
#include "widgets/access/access_dialog.h"
#include "widgets/smart_form/smart_form_panel.h"
#include "widgets/users/users_multi_widget.h"
#include "widgets/users/users_widget.h"

#include <QSignalSpy>

using namespace zeltest::eventedit;

class TstE2eEventEditorKeeps : public EventEditorE2e
{
    Q_OBJECT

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
    void initTestCase() { startCase(); }
    void init() { startTest(); }
    void cleanup() { endTest(); }
    void cleanupTestCase() { endCase(); }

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
                     {"appId", kLinkTarget.toStdString()},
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
