// The event editor in the running composition (route table, router, session)
// against the dev server over HTTPS: Alice is signed in on "ws-acme". Creating
// and editing events and every partial failure the server can be told to
// inject, checked in the recorded requests, in the stored events and on the
// screen. The smart forms are in tst_e2e_event_smart_form.

#include "event_editor_e2e_fixture.h"

using namespace zeltest::eventedit;

// Drives the event editor the way a user does and then checks three places: the requests the
// server recorded, the events and edges it stored, and the page and toasts on screen. A typical
// case opens the editor over a base page, fills it in, arms a server fault if it needs one,
// presses the submit button and waits for the page or toast that ends the save. Creating ends on
// the new event's screen, editing ends back on the base page, and a failed create, update or link
// sync leaves the editor open. Dates are typed in Berlin time and compared in UTC seconds.
class TstE2eEventEditor : public EventEditorE2e
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these four slots by name in this class's meta-object, so the fixture's helpers
    // need a wrapper here. Sign-in happens once for the whole run.
    void initTestCase() { startCase(); }
    // Runs before each test function and again before each data row, so every row of saving gets a
    // new window, an empty router and cleared toast and analytics lists.
    void init() { startTest(); }
    void cleanup() { endTest(); }
    void cleanupTestCase() { endCase(); }

    void creatingOpensWithTheTimeAndTheCreator()
    {
        auto *editor = open();
        QVERIFY(editor);
        QVERIFY(!editor->isEditing());
        // The expected text comes from the editor's own opening time, not from the clock, so a
        // minute that passes while the test runs cannot break the comparison.
        const QDateTime opened = editor->state().openingTime;
        QCOMPARE(editor->startText()->text(), EditorDates::format(opened));
        QCOMPARE(editor->startText()->text().size(), 16); // to the minute
        QVERIFY(editor->endText()->text().isEmpty());
        // Sharing and attachments are offered only while creating;
        // editingFillsTheFieldsAndLoadsTheLinks checks that both sections are absent for an
        // existing event.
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

    // Each row holds the typed dates, four switches for what is added, the faults to arm, the one
    // toast expected (empty for none) and the start and end that must be sent. The faults strike
    // after the event itself is created, so these rows still end on the event's screen.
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
        // 14:30 in Berlin is 13:30 UTC, as winter time is one hour ahead; likewise the end at
        // 16:00 is 15:00 UTC.
        const qint64 march5 = utcSeconds(2026, 3, 5, 13, 30);
        const qint64 gap = utcSeconds(2026, 3, 29, 1, 30); // 03:30 in Berlin
        const QString a = QStringLiteral("05.03.2026 14:30");
        const QString b = QStringLiteral("05.03.2026 16:00");
        const qint64 bSeconds = utcSeconds(2026, 3, 5, 15, 0);
        QTest::newRow("an empty end is the start")
            << a << QString() << false << false << false << false << QStringList() << QString()
            << march5 << march5;
        // On 29 March 2026 Berlin clocks jump from 02:00 to 03:00, so 02:30 does not exist and is
        // taken as 03:30. Summer time is two hours ahead, which gives 01:30 UTC for the start and
        // 02:00 UTC for the end at 04:00.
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
        // The upload is a plain HTTP request and not an RPC call, so the rule matches method and
        // path and answers with a status, where rpcFault would match an RPC method name.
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
        // Two steps fail but only one toast may appear: the message about sharing wins over the
        // one about linking.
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

        // The directory is deleted when this function returns, so it has to live here, outside the
        // block below, until the upload has read the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("agenda.txt"));
        {
            // The inner block closes the file, which flushes its 7 bytes to disk before the editor
            // is given the path and that same size.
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
        // Armed after the editor is filled in and just before the press, so that the save is what
        // meets the faults. A rule from rpcFault works once, then the method answers normally
        // again.
        for (const QString &rule : faults)
            QVERIFY(m_server.fault(Json::parse(rule.toStdString())));

        press(editor->submitButton());
        // openedEvent stays null until the current page is an event screen that has an actor. The
        // rows with faults wait for the same thing, because a partial failure must still lead to
        // the created event.
        QTRY_VERIFY_WITH_TIMEOUT(openedEvent(), 15000);
        const std::shared_ptr<ZelActor> created = openedEvent();
        // Comparing the whole list also catches a second toast, or one in a row that expects none.
        QCOMPARE(m_toasts, toast.isEmpty() ? QStringList() : QStringList{toast});

        const QList<Json> creates = paramsOf(QStringLiteral("actor/create"));
        QCOMPARE(creates.size(), 1);
        // A reference into creates, which therefore has to stay alive for the checks below.
        const Json &data = creates.first()["data"];
        QStringList keys;
        for (auto it = data.begin(); it != data.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Compares names and order together, so an additional key in the data fails the test just
        // as a missing one does.
        QCOMPARE(keys, (QStringList{"startDate", "endDate", "scheduleMeeting"}));
        QCOMPARE(data["startDate"].get<qint64>(), startSeconds);
        QCOMPARE(data["endDate"].get<qint64>(), endSeconds);
        QCOMPARE(data["scheduleMeeting"].get<bool>(), meeting);
        QCOMPARE(text(creates.first()["title"]), QStringLiteral("Budget review"));
        QCOMPARE(text(creates.first()["description"]), QStringLiteral("Numbers <b>first</b>"));
        // No smart form was chosen, so the key must be absent, not sent with an empty value.
        QVERIFY(!creates.first().contains("appId"));

        // The request must be there exactly when a link was picked. This holds in the rows where
        // linking fails too, since the server records calls that it answers with an error.
        QCOMPARE(paramsOf(QStringLiteral("edge/create")).isEmpty(), !link);
        // Asks the server for the stored edges, not just the recorded call. Rows with a toast are
        // left out because their link may have been refused.
        if (link && toast.isEmpty())
            QCOMPARE(edgesOf(created->id), 1);
        if (file && toast.isEmpty())
            QCOMPARE(paramsOf(QStringLiteral("attachment/attach")).size(), 1);

        // Back from the event returns to the page below the editor.
        ZelRouter::instance().pop();
        // One step back reaches the base page, which shows that the event's screen took the
        // editor's place in the stack and was not put on top of it.
        QVERIFY(!qobject_cast<EventCreateEditScreen *>(ZelRouter::instance().currentPage()));
        QCOMPARE(qobject_cast<QLabel *>(ZelRouter::instance().currentPage())->text(),
                 QStringLiteral("base"));
    }

    // The fault on actor/create is used up by the first press. The editor must stay open with its
    // inputs and leave the saving state, so that the second press can send the same event again.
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
        // The creator, who is in the list from the start, plus Bruno.
        QCOMPARE(editor->state().shareList.size(), 2);
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(openedEvent(), 15000);
        // The refused call is recorded as well, so two presses make two; the toast count below
        // stays at one because the second press succeeds.
        QCOMPARE(paramsOf(QStringLiteral("actor/create")).size(), 2);
        QCOMPARE(m_toasts.size(), 1);
    }

    // Only a title with no characters is refused. Three spaces count as a title and reach the
    // server untrimmed.
    void anEmptyTitleBlocksABlankOnePasses()
    {
        auto *editor = open();
        press(editor->submitButton());
        QTRY_VERIFY(editor->titleField()->showsError());
        QVERIFY(editor->titleField()->findChild<QLabel *>() != nullptr);
        // Analytics arrive with a delay, hence the wait. The actor/create check after it then
        // shows that validation stopped the save before any request.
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

    // An event of Alice's linked to one script, made for each editing test.
    std::shared_ptr<ZelActor> linkedEvent(bool withData = true)
    {
        // A separate client that shares Alice's session builds the event directly on the server,
        // so the editor under test plays no part in its own setup.
        zeldev::TestClient alice(m_server.fixture());
        alice.setSession(m_server.session());
        // The dates are 14:30 and 15:30 in Berlin on 5 March 2026. The place key is not one that
        // the editor writes when creating, so it shows whether an edit preserves data it does not
        // handle.
        const auto made = alice.rpc(
            QStringLiteral("actor/create"),
            Json{{"accId", "ws-acme"},
                 {"formId", 1001},
                 {"title", "Linked review"},
                 {"data", {{"startDate", 1772717400}, {"endDate", 1772721000}, {"place", "HQ"}}}});
        const QString id = QString::fromStdString(made.json["result"]["id"].get<std::string>());
        // The event is the source of the edge, which is the direction that edgesOf counts.
        alice.rpc(QStringLiteral("edge/create"), Json{{"accId", "ws-acme"},
                                                      {"source", id.toStdString()},
                                                      {"target", kLinkTarget.toStdString()},
                                                      {"edgeTypeId", 1}});
        auto actor = fetch(id);
        // Drops the data only from the local copy that is handed to the editor; the event on the
        // server keeps its own.
        if (actor && !withData)
            actor->data.reset();
        // Comes after the setup calls because the tests count requests such as edge/create, and
        // the one sent above must not be among them.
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
        // From here on the links are known: wantedLinks starts as a copy of what was loaded, and
        // the controls for adding and removing appear.
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().loadedLinks.has_value(), 15000);
        QCOMPARE(editor->state().wantedLinks.size(), 1);
        QCOMPARE(editor->state().wantedLinks.first().id, kLinkTarget);
        QVERIFY(editor->linksBlock()->addButton());
        QVERIFY(editor->linksBlock()->unlinkButtonFor(kLinkTarget));
    }

    // One link is removed and another is picked, so the sync must send exactly one edge/create and
    // one edge/delete after the update.
    void savingAnEditSyncsTheLinksAndGoesBack()
    {
        auto actor = linkedEvent();
        auto *editor = open(actor);
        // The unlink button used below exists only once the links have loaded.
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().loadedLinks.has_value(), 15000);
        editor->titleText()->setText(QStringLiteral("Linked review, moved"));
        editor->startText()->setText(QStringLiteral("06.03.2026 09:00"));
        QTest::mouseClick(editor->linksBlock()->unlinkButtonFor(kLinkTarget), Qt::LeftButton);
        editor->onActorPicked(ZelActorRef{kOtherTarget, QStringLiteral("Onboarding checklist")});
        press(editor->submitButton());
        // The base page is the only QLabel page here, so the cast succeeds only after the editor
        // has closed. Turning the result into a string makes a timeout print a readable
        // difference.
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
        // 09:00 in Berlin on 6 March is 08:00 UTC.
        QCOMPARE(data["startDate"].get<qint64>(), utcSeconds(2026, 3, 6, 8, 0));
        QCOMPARE(text(updates.first()["title"]), QStringLiteral("Linked review, moved"));
        QCOMPARE(paramsOf(QStringLiteral("edge/create")).size(), 1);
        QCOMPARE(paramsOf(QStringLiteral("edge/delete")).size(), 1);
        QVERIFY(m_toasts.isEmpty());
    }

    // An actor that came without data must not have it overwritten by dates the user never
    // entered, so the update leaves the key out completely and still carries the title.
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
        // Compares the page pointer, so a newly opened editor would not pass for the one that
        // holds the user's text.
        QCOMPARE(ZelRouter::instance().currentPage(), editor);
        QCOMPARE(editor->titleText()->text(), QStringLiteral("Not saved"));
        QVERIFY(paramsOf(QStringLiteral("edge/create")).isEmpty());
    }

    // The first save adds the new link but its delete is refused, which leaves two edges on the
    // server. The editor reloads them and keeps the user's choice of one, so the second save has
    // only the old link left to remove.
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
        // The second press saves the whole event again, not just the links.
        QCOMPARE(paramsOf(QStringLiteral("actor/update")).size(), 2);
        // The second sync only removes the old link: the new one is there.
        QCOMPARE(paramsOf(QStringLiteral("edge/create")).size(), 1);
        // One refused delete and one that worked; the edge count below confirms that only the new
        // link is left.
        QCOMPARE(paramsOf(QStringLiteral("edge/delete")).size(), 2);
        QCOMPARE(edgesOf(actor->id), 1);
    }

    void linksNeverLoadedMakeNoLinkCall()
    {
        auto actor = linkedEvent();
        // Has to be armed before the editor opens, because opening an existing event is what
        // requests the graph.
        QVERIFY(m_server.fault(Json::parse(rpcFault("graph/get").toStdString())));
        auto *editor = open(actor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().linksError.has_value(), 15000);
        QCOMPARE(*editor->state().linksError, QStringLiteral("Could not load linked actors"));
        QVERIFY(!editor->linksBlock()->addButton());
        press(editor->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLabel *>(ZelRouter::instance().currentPage()),
                                 15000);
        // The event's own fields are still saved. Without a loaded list there is nothing to
        // compare the wanted links with, so the links on the server are left as they are.
        QCOMPARE(paramsOf(QStringLiteral("actor/update")).size(), 1);
        QVERIFY(paramsOf(QStringLiteral("edge/create")).isEmpty());
        QVERIFY(paramsOf(QStringLiteral("edge/delete")).isEmpty());
    }
};

int main(int argc, char **argv)
{
    // A zone one hour ahead of UTC in March, with a skipped hour on 29 March.
    qputenv("TZ", "Europe/Berlin");
    QApplication app(argc, argv);
    // Declared after the application so that it is destroyed first; its fixture can own a window,
    // and widgets must not outlive QApplication.
    TstE2eEventEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_event_editor.moc"
