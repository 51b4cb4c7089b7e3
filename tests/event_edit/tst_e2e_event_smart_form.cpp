// The event editor's smart forms in the running composition against the dev
// server over HTTPS (Alice signed in on "ws-acme"): picked through the script
// picker when an event is created and when it is edited, checked in the
// recorded requests and in the stored events. Local time is Europe/Berlin.

#include "event_editor_e2e_fixture.h"

using namespace zeltest::eventedit;

// Plays lists of editing steps on the event editor against a dev server and checks what the chosen
// smart form turns into, for new events and for stored ones. Each data row gives the steps and the
// expected JSON. After the save the smart-form keys are compared in the recorded request and again
// in the event fetched back, so a field lost on either side shows. Stored events are made over the
// API, not through the editor. JSON is compared as dumped text, so the order of keys counts as
// well as their values.
class TstE2eEventSmartForm : public EventEditorE2e
{
    Q_OBJECT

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
        // Without the form both keys are left out of the request instead of being sent as null.
        // Such an event reads back with an empty appId and null appSettings, which the rows
        // without a form expect.
        if (withForm) {
            params["appId"] = kLinkTarget.toStdString();
            params["appSettings"] = storedSettings();
        }
        const auto made = alice.rpc(QStringLiteral("actor/create"), params);
        const QString id = QString::fromStdString(made.json["result"]["id"].get<std::string>());
        Json actions = Json::array();
        // Both get view without modify. With the creator's own entry that makes three access
        // entries, the number editingTheSmartForm checks before it opens the editor.
        for (int user : {2, 3})
            actions.push_back(Json{{"action", "create"},
                                   {"userId", user},
                                   {"privs", {{"view", true}, {"modify", false}}}});
        alice.rpc(QStringLiteral("access_rule/actor/share"),
                  Json{{"accId", "ws-acme"}, {"actorId", id.toStdString()}, {"actions", actions}});
        auto actor = fetch(id);
        // Comes after the setup's own create, share and fetch. The stored event has to survive it,
        // since the tests open, save and fetch that event afterwards.
        m_server.reset();
        return actor;
    }

private Q_SLOTS:
    void initTestCase() { startCase(); }
    void init() { startTest(); }
    void cleanup() { endTest(); }
    void cleanupTestCase() { endCase(); }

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
        // Each switch is tapped once from the defaults: full width goes from false to true,
        // autorun from true to false. The expiry depends on the time of the tap, so it is left out
        // of the expected text and checked by range.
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
        // The selection must follow the share list. Chip 2 puts user 2 into users, and once that
        // participant is dropped nobody is selected, so the expected text has no users key at all,
        // not an empty array.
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
    // Plays the row's steps on a new event, saves, and checks the create request, the event the
    // app opened and the event fetched again. The row's settings are held only against the
    // request; the two events are then held against the request, so they cover the expiry too.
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
        // Read just before and just after the steps, the two clock values bracket the moment the
        // expiry was switched on. If the steps run from second 100 to 103, an expiry from 3700 to
        // 3703 passes.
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
        // Turning a form on and removing it before the save must leave no trace: neither key may
        // be in the request, not even as null, and the settings checks below do not apply.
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

    // Each row pairs the keys expected in the update request with those of the event afterwards.
    // The two differ where nothing is sent, because the stored values then stay, and on removal,
    // where nulls are sent and an empty appId is read back.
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
        // The changed settings are copies of the stored ones with one field altered, because the
        // whole appSettings object is expected in the request even when one switch was tapped.
        Json autorunOff = storedSettings();
        autorunOff["autorun"] = false;
        Json onlyBruno = storedSettings();
        onlyBruno["users"] = Json::array({2});
        Json noExpiry = storedSettings();
        noExpiry.erase("expired");
        const Json defaults{{"autorun", true}, {"fullWidth", false}};

        QTest::newRow("nothing changed sends no change")
            << true << QStringList() << "{}" << dump(kept);
        // The first tap takes user 3 out and the second puts them back, possibly at another place
        // in the list. Order must not count as a change, so nothing is sent and the stored text
        // stays.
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
        // Absent keys mean no change, so a removal has to be sent as explicit nulls for both keys.
        QTest::newRow("removed") << true << QStringList{"smart-form-remove"}
                                 << dump(Json{{"appId", nullptr}, {"appSettings", nullptr}})
                                 << dump(none);
        QTest::newRow("added to an event without one")
            << false << QStringList{"pick:report:Weekly report"} << dump(change(weekly, defaults))
            << dump(change(weekly, defaults));
        QTest::newRow("none before and none after") << false << QStringList() << "{}" << dump(none);
    }
    // Opens a stored event, plays the steps, saves and compares both texts. One update is expected
    // on every row, also where nothing changed, so an untouched form is known by its missing keys
    // and not by a missing request.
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
        // A label as the current page means the router has left the editor, so the save has ended.
        // The editor is not touched after this point.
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
    // Created after TZ is set, so that local times in the run, such as 14:30 on 5 March for
    // 1772717400, are read in that zone.
    QApplication app(argc, argv);
    TstE2eEventSmartForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_event_smart_form.moc"
