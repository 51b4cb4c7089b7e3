// An actor's people tab against the dev server: presets of the form, adding
// two colleagues through the users popup and the rights dialog, withdrawing a
// member, and who may change access at all.
#include "Zelvaro/kit_bindings.h"
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/services/load_data_service.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "kit_badge.h"
#include "providers/zel.h"
#include "user_card.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "view_fixture.h"
#include "widgets/access/access_dialog.h"
#include "widgets/access/invites_widget.h"
#include "widgets/users/actor_users.h"
#include "widgets/users/users_multi_widget.h"
#include "widgets/users/users_widget.h"
#include "zel_floating_button.h"
#include "zel_modal_sheet.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace zel;
using namespace zeltest;

namespace {
// Both ids refer to data the dev server is seeded with, so they must match its seed.
const QString kWorkspace = QStringLiteral("ws-acme");
const QString kEvent = QStringLiteral("acme-event-kickoff");

// The second id is offset by 500, so person 4 has saId 504. For the small ids used here the two
// never coincide.
ZelUser person(qint64 id, const QString &nick)
{
    ZelUser u;
    u.id = id;
    u.saId = 500 + id;
    u.nick = nick;
    u.type = QStringLiteral("user");
    return u;
}

// Builds an actor without asking the server, for tests that need rights or owners the seed does
// not have. The workspace is passed separately from the actor's JSON.
std::shared_ptr<ZelActor> localActor(Json json)
{
    return ZelActor::fromJson(json, Json(kWorkspace.toStdString()));
}

// Keeps the order of the list, so comparisons against it check the sorting as well as the content.
QStringList nicksOf(const QList<ZelUser> &users)
{
    QStringList out;
    for (const ZelUser &u : users)
        out << u.nick;
    return out;
}

void click(QWidget *w)
{
    // A failed QVERIFY leaves only this helper. The failure is recorded, but the calling test runs
    // on, so a test that goes on to use the widget checks the pointer itself.
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The directory the picker shows, without the local database in between.
QCoro::Task<> acmeColleagues(QString, bool, LoadDataService::Deliver<ZelUser> deliver)
{
    // Delivers once, before the coroutine returns, so the picker has its people without any
    // request. Alice, Bruno and Chiara are included so that leaving them out is the picker's own
    // work.
    deliver({person(1, "Alice Martin"), person(2, "Bruno Keller"), person(3, "Chiara Rossi"),
             person(4, "Daniel Osei"), person(5, "Elena Petrova")});
    // Nothing is awaited, but without this statement the function would not be a coroutine and
    // would return no task.
    co_return;
}
} // namespace

class TstE2ePeople : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    // Filled by the toast presenter installed in initTestCase() and emptied before each test, so a
    // comparison sees only the toasts of the running test.
    QStringList m_toasts;
    // Failures that reached the uncaught handler, as "source: message". Tests expect this to stay
    // empty even when they provoke an error.
    QStringList m_uncaught;

    // Asks the server for its current version of the actor. A failed request is logged and gives
    // null, so callers verify the pointer before using it.
    std::shared_ptr<ZelActor> fetch(const QString &id)
    {
        QString error;
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, id), &error);
        if (!actor)
            qWarning() << error;
        return actor.value_or(nullptr);
    }
    // Parameters of the share requests in the order the server received them. Tests count from the
    // start of their own run, which relies on init() preparing the server each time.
    QList<Json> shareCalls() const
    {
        QList<Json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == QLatin1String("access_rule/actor/share"))
                out << r.params;
        return out;
    }
    static QStringList badgesOf(QWidget *row)
    {
        QStringList out;
        // Filters by object name, because a row may contain badges whose names do not start with
        // "badge". The names returned identify the kind, such as "badgeWaiting".
        for (KitBadge *b : row->findChildren<KitBadge *>())
            if (b->objectName().startsWith(QLatin1String("badge")))
                out << b->objectName();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        ZelState state;
        // The whole class runs as Alice, id 1. Ownership and the rights to change access are
        // judged from her side.
        state.user = person(1, QStringLiteral("Alice Martin"));
        zelNotifier().setStateForTest(state);
        zel_app::bindKitServices();
        // Messages are recorded instead of shown, so the tests can compare their text and number.
        AppToast::setPresenter([this](QWidget *, const QString &m) { m_toasts << m; });
        setUncaughtHandler([this](const std::exception_ptr &error, const QString &source) {
            try {
                // Rethrowing is how the message is reached; an exception_ptr gives no direct
                // access to the exception it holds.
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                m_uncaught << source + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        });
    }
    // QtTest calls this before every test function and every data row, so server and records start
    // fresh each time.
    void init()
    {
        QVERIFY(m_server.prepare());
        m_toasts.clear();
        m_uncaught.clear();
    }

    void presetsHeadingOnlyForAFormWithPresets_data()
    {
        QTest::addColumn<qint64>("formId");
        QTest::addColumn<QStringList>("presets");
        // Form 1010 has two presets on the server and form 1001 has none. An empty list tells the
        // test body to expect no heading.
        QTest::newRow("requests") << qint64(1010) << QStringList{"Bruno Keller", "Grace Liu"};
        QTest::newRow("events") << qint64(1001) << QStringList{};
    }
    void presetsHeadingOnlyForAFormWithPresets()
    {
        QFETCH(qint64, formId);
        QFETCH(QStringList, presets);
        auto actor = localActor({{"id", "local-form-actor"},
                                 {"formId", formId},
                                 {"title", "Local"},
                                 {"user", person(1, "Alice Martin").toJson()}});
        ThemedWindow window;
        auto *tab = window.add(new ActorUsers(actor));
        window.show();
        // Both rows wait for the request first; otherwise a missing heading would only mean that
        // nothing had been asked yet.
        QTRY_COMPARE(m_server.countOf(QStringLiteral("access_rule/templateActors/list")), 1);
        if (presets.isEmpty()) {
            // Absence cannot be polled for, so the answer gets a moment to arrive and, if it were
            // going to, bring up the heading.
            QTest::qWait(50);
            QVERIFY(!tab->presetsHeading());
            return;
        }
        QTRY_VERIFY(tab->presetsHeading());
        QStringList names;
        for (const AccessUser &p : tab->presets())
            names << p.name;
        QCOMPARE(names, presets);
        QVERIFY(tab->findChild<QWidget *>(QStringLiteral("presetRow-2")));
    }

    void addTwoColleaguesWithSignThenWithdrawOne()
    {
        auto actor = fetch(kEvent);
        QVERIFY(actor);
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *tab = window.add(new ActorUsers(actor));
        // Has to be set before the add button is clicked, since that click opens the picker that
        // uses the loader.
        tab->setUsersLoader(acmeColleagues);
        window.show();
        QCOMPARE(tab->names(), (QStringList{"Alice Martin", "Bruno Keller", "Chiara Rossi"}));
        QVERIFY(tab->addButton());
        // The owner, who must still sign, waits; Chiara may act now.
        QCOMPARE(tab->rowFor(1)->findChild<QLabel *>("accessRole")->text(), u"Owner"_qs);
        QCOMPARE(badgesOf(tab->rowFor(1)), QStringList{"badgeWaiting"});
        QVERIFY(badgesOf(tab->rowFor(3)).isEmpty());
        QCOMPARE(tab->summaryLabel()->text(), u"Shared with 3 people"_qs);

        click(tab->addButton());
        const auto sheets = ZelModalSheet::openSheets(window.root.get());
        QVERIFY(!sheets.isEmpty());
        // The last sheet is the one just opened.
        auto *picker = sheets.last()->findChild<UsersMultiWidget *>();
        QVERIFY(picker);
        // Those with access are not offered again.
        QTRY_VERIFY(!picker->list()->shownUsers().isEmpty());
        QStringList offered;
        for (const ZelUser &u : picker->list()->shownUsers())
            offered << u.nick;
        // Of the five people the loader delivers, 1, 2 and 3 already have access, which leaves 4
        // and 5.
        QCOMPARE(offered, (QStringList{"Daniel Osei", "Elena Petrova"}));
        click(picker->list()->rowFor(4));
        click(picker->list()->rowFor(5));
        click(picker->doneButton());
        // Looked up without waiting: the click on the done button must open the rights dialog
        // directly.
        auto *dialog = window.root->findChild<AccessDialog *>();
        QVERIFY(dialog);
        // The chips are addressed by position, so a change in their order would make this click
        // grant another right.
        click(dialog->chips().at(3)); // Sign
        click(dialog->confirmButton());

        // One confirmation for two people must result in a single request that holds both actions.
        QTRY_COMPARE(shareCalls().size(), 1);
        const Json params = shareCalls().first();
        QCOMPARE(params["accId"], Json("ws-acme"));
        QCOMPARE(params["actorId"], Json(kEvent.toStdString()));
        QCOMPARE(params["actions"].size(), size_t(2));
        for (const Json &a : params["actions"]) {
            QCOMPARE(a["action"], Json("create"));
            QCOMPARE(a["privs"]["sign"], Json(true));
            // Only the sign chip was clicked, yet the view right must be sent along with it.
            QCOMPARE(a["privs"]["view"], Json(true));
        }
        // The actions keep the order of the selection, 4 before 5.
        QCOMPARE(params["actions"][0]["userId"], Json(4));
        QCOMPARE(params["actions"][1]["userId"], Json(5));
        QTRY_COMPARE(tab->names().size(), 5);
        QTRY_VERIFY(tab->rowFor(5));
        // Elena was given the right to sign and has not signed yet, so she waits just as the owner
        // does.
        QCOMPARE(badgesOf(tab->rowFor(5)), QStringList{"badgeWaiting"});
        QCOMPARE(tab->rowFor(5)->findChild<QLabel *>("accessRole")->text(), u"Signer"_qs);
        // The whole list is compared, so a second toast, for instance one per person, would fail.
        QTRY_COMPARE(m_toasts, QStringList{"Access permissions updated"});
        QTRY_VERIFY(ZelModalSheet::openSheets(window.root.get()).isEmpty());

        // Every right off withdraws the member.
        click(tab->rowFor(4));
        auto *rights = window.root->findChild<AccessDialog *>();
        QVERIFY(rights);
        for (QPushButton *chip : rights->chips())
            if (chip->isChecked())
                click(chip);
        // With no right left the button changes its label, and the request below carries "delete"
        // where the earlier one had "create".
        QCOMPARE(rights->confirmButton()->text(), u"Remove"_qs);
        click(rights->confirmButton());
        QTRY_COMPARE(shareCalls().size(), 2);
        QCOMPARE(shareCalls().last()["actions"][0]["action"], Json("delete"));
        QCOMPARE(shareCalls().last()["actions"][0]["userId"], Json(4));
        QTRY_VERIFY(!tab->rowFor(4));
        QVERIFY2(m_uncaught.isEmpty(), qPrintable(m_uncaught.join(QStringLiteral("; "))));
        // Back to the seed's list for the other tests.
        QTRY_VERIFY(!window.root->findChild<AccessDialog *>());
        // Empty rights withdraw Elena in the same way as switching every chip off, but without
        // going through the dialog.
        tab->applyChanges({{person(5, "Elena Petrova"), AccessUserPrivs{}}});
        QTRY_VERIFY(!tab->rowFor(5));
    }

    // A refused change says so and leaves the list as the server keeps it.
    void aRefusedChangeKeepsTheListAndSaysSo()
    {
        auto actor = fetch(kEvent);
        QVERIFY(actor);
        // Kept as a separate value, because the actor is shared with the tab and an accepted
        // change would alter its own list.
        const QList<AccessUser> before = actor->access;
        // Refuses exactly one share request, so the fetch at the end is answered normally.
        QVERIFY(m_server.fault(Json{{"match", "access_rule/actor/share"},
                                    {"mode", "rpcError"},
                                    {"reason", "internalError"},
                                    {"message", "refused for the test"},
                                    {"times", 1}}));
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *tab = window.add(new ActorUsers(actor));
        window.show();
        const QString roleBefore = tab->rowFor(3)->findChild<QLabel *>("accessRole")->text();
        click(tab->rowFor(3));
        auto *rights = window.root->findChild<AccessDialog *>();
        QVERIFY(rights);
        click(rights->chips().at(3)); // Sign
        click(rights->confirmButton());

        // Shows that the change really was sent; an unchanged list would prove nothing if the
        // dialog had made no request.
        QTRY_COMPARE(shareCalls().size(), 1);
        QTRY_COMPARE(m_toasts, QStringList{"Something went wrong"});
        QCOMPARE(tab->names(), (QStringList{"Alice Martin", "Bruno Keller", "Chiara Rossi"}));
        QCOMPARE(tab->rowFor(3)->findChild<QLabel *>("accessRole")->text(), roleBefore);
        // Besides the row on screen, the shared actor must also be as before, since other views
        // may read it.
        QCOMPARE(actor->access, before);
        QVERIFY2(m_uncaught.isEmpty(), qPrintable(m_uncaught.join(QStringLiteral("; "))));
        // Fetched again, so the comparison is with the server's copy and not with the actor the
        // tab holds.
        auto stored = fetch(kEvent);
        QVERIFY(stored);
        QCOMPARE(stored->access, before);
    }

    void whoMayChangeAccess()
    {
        // A one-to-one chat never offers the add button.
        auto p2p = localActor({{"id", "p2p-local"},
                               {"ref", "p2pConversation_1_2"},
                               {"data", {{"chatType", "p2p"}}},
                               {"privs", AccessUserPrivs::VMR().toJson()},
                               {"user", person(1, "Alice Martin").toJson()}});
        // A viewer who does not own the event can neither add nor open a row.
        auto viewed =
            localActor({{"id", "viewed-local"},
                        {"privs", AccessUserPrivs::V().toJson()},
                        {"user", person(2, "Bruno Keller").toJson()},
                        {"access", Json::array({{{"userId", 2},
                                                 {"name", "Bruno Keller"},
                                                 {"userType", "user"},
                                                 {"privs", AccessUserPrivs::VMR().toJson()}},
                                                {{"userId", 3},
                                                 {"name", "Chiara Rossi"},
                                                 {"userType", "user"},
                                                 {"privs", AccessUserPrivs::V().toJson()}}})}});
        ThemedWindow window;
        auto *chat = window.add(new ActorUsers(p2p));
        auto *viewer = window.add(new ActorUsers(viewed));
        window.show();
        // This chat gives Alice full VMR rights, so the missing button below must come from the
        // kind of chat and not from a lack of rights.
        QVERIFY(p2p->isP2pChat());
        QVERIFY(!chat->addButton());
        QVERIFY(!viewer->addButton());
        QVERIFY(viewer->rowFor(3));
        // The row exists and takes the click, but no dialog may follow. Where editing is allowed,
        // the dialog is there as soon as the click returns, so no waiting is needed.
        click(viewer->rowFor(3));
        QVERIFY(!window.root->findChild<AccessDialog *>());
    }
    // Rights that change while the tab is open (the realtime list updates the
    // shared actor in place): the add button comes with edit rights and goes
    // with them.
    void addButtonFollowsRightsWhileOpen()
    {
        // Bruno owns the event and Alice starts with the view right only, so the tab opens without
        // an add button.
        auto event =
            localActor({{"id", "granted-local"},
                        {"privs", AccessUserPrivs::V().toJson()},
                        {"user", person(2, "Bruno Keller").toJson()},
                        {"access", Json::array({{{"userId", 2},
                                                 {"name", "Bruno Keller"},
                                                 {"userType", "user"},
                                                 {"privs", AccessUserPrivs::VMR().toJson()}},
                                                {{"userId", 1},
                                                 {"name", "Alice Martin"},
                                                 {"userType", "user"},
                                                 {"privs", AccessUserPrivs::V().toJson()}}})}});
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *tab = window.add(new ActorUsers(event));
        tab->setUsersLoader(acmeColleagues);
        window.show();
        QVERIFY(!tab->addButton());

        // Only the rights are set in the change; everything else about the actor is left alone.
        // The tab holds the same actor object and has to react to the update itself.
        ZelActor::Changes gain;
        gain.privs = AccessUserPrivs::VMR();
        event->update(gain);
        QVERIFY(tab->addButton());
        QTRY_VERIFY(tab->addButton()->isVisible());
        // Existing is not enough: a button created after the layout could lie outside the tab,
        // where nobody could click it.
        QVERIFY(tab->rect().contains(tab->addButton()->geometry()));
        click(tab->addButton());
        QTRY_VERIFY(!ZelModalSheet::openSheets(window.root.get()).isEmpty());
        // Dismissing need not remove a sheet at once, so the next line waits until none is open
        // before the rights are taken away.
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(window.root.get()))
            sheet->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(window.root.get()).isEmpty());

        ZelActor::Changes loss;
        loss.privs = AccessUserPrivs::V();
        event->update(loss);
        QVERIFY(!tab->addButton());
        // addButton() is empty at once, while the widget itself may be deleted later, hence the
        // polling for its disappearance.
        QTRY_VERIFY(!tab->findChild<ZelFloatingButton *>(QStringLiteral("actorUsersAdd")));
    }
    // Bruno asks for edit rights on Alice's event; Alice accepts the last
    // request and the shared list (and the view) empties.
    void acceptingTheLastRequestEmptiesTheList()
    {
        const QString event = QStringLiteral("ws-acme-event-006");
        // A second client signed in as user 2 plays Bruno, because the application under test is
        // signed in as Alice throughout.
        zeldev::TestClient bruno(m_server.fixture());
        QVERIFY(!bruno.signIn(2).isEmpty());
        QCOMPARE(
            bruno
                .rpc(QStringLiteral("access_rule/actor/request/create"),
                     Json{{"accId", "ws-acme"}, {"actorId", event.toStdString()}, {"modify", true}})
                .status,
            200);
        const auto listed = awaitValue(zelApi().invite.list(kWorkspace, event));
        QVERIFY(listed);
        // The test and the view share this one list. Accepting must remove the entry from it,
        // which the test then sees through its own pointer.
        auto invites = std::make_shared<QList<ZelInvite>>(listed->invites);
        QCOMPARE(invites->size(), 1);
        ThemedWindow window;
        auto *view = window.add(new InvitesWidget(kWorkspace, invites));
        window.show();
        QCOMPARE(view->rowCount(), 1);
        QCOMPARE(view->row(0)->findChild<QLabel *>(QStringLiteral("inviteName"))->text(),
                 u"Bruno Keller"_qs);
        // The request asked for "modify", which is shown as the editor role.
        QCOMPARE(InvitesWidget::roleText(invites->first(), view), u"Editor"_qs);
        click(view->acceptButton(0));
        QTRY_VERIFY(invites->isEmpty());
        QTRY_COMPARE(view->rowCount(), 0);
        // Exactly one confirmation may be sent for the one click.
        QCOMPARE(m_server.countOf(QStringLiteral("access_rule/actor/request/confirm")), 1);
        QVERIFY2(m_uncaught.isEmpty(), qPrintable(m_uncaught.join(QStringLiteral("; "))));
    }

    // The picker with the client's own loader: "group/list" answers its first
    // page and then fails; the groups of that page stay and loading ends.
    void groupsOfTheFirstPageStayWhenTheNextFails()
    {
        // The service is a single instance for the whole process. It is reset so that nothing
        // loaded by an earlier test can answer in place of the server.
        LoadDataService::instance().resetForTest();
        // Skip 1 and times 1 together let the first request through, answer the second with 503
        // and leave all later ones alone.
        QVERIFY(m_server.fault({{"match", "group/list"},
                                {"mode", "status"},
                                {"status", 503},
                                {"skip", 1},
                                {"times", 1}}));
        ThemedWindow window;
        auto *picker = window.add(new UsersWidget(
            kWorkspace, {}, {}, [](const ZelUser &) {}, {}, true));
        window.show();
        QTRY_VERIFY(!picker->isLoading());
        click(picker->groupsChip());
        // The first request brought a page and the second failed. Waiting for both ensures that
        // the checks below look at the state after the failure.
        QTRY_COMPARE(m_server.countOf(QStringLiteral("group/list")), 2);
        QTRY_VERIFY(!picker->isLoading());
        QCOMPARE(nicksOf(picker->shownUsers()), (QStringList{"Design", "Engineering"}));
        // The empty view may be missing or merely hidden; either is fine as long as the failure
        // does not cover the groups already shown.
        QVERIFY(!picker->emptyView() || !picker->emptyView()->isVisible());
        QList<Json> pages;
        for (const auto &r : m_server.recorded())
            if (r.method == QLatin1String("group/list"))
                pages << r.params;
        QCOMPARE(pages.at(0)["offset"], Json(0));
        // The second page starts at the number of groups received so far, Design and Engineering,
        // hence 2.
        QCOMPARE(pages.at(1)["offset"], Json(2));
        // The guard took the failure: nothing escaped to the uncaught handler.
        QVERIFY2(m_uncaught.isEmpty(), qPrintable(m_uncaught.join(QStringLiteral("; "))));
        // Back to users and to groups again: a fresh load, now answered in full.
        click(picker->usersChip());
        QTRY_VERIFY(!picker->isLoading());
        click(picker->groupsChip());
        // Two requests from the first load plus two from this one, whose second page now succeeds.
        QTRY_COMPARE(m_server.countOf(QStringLiteral("group/list")), 4);
        QTRY_VERIFY(!picker->isLoading());
        // The same two names, not four: the new load replaces the earlier groups instead of adding
        // to them.
        QCOMPARE(nicksOf(picker->shownUsers()), (QStringList{"Design", "Engineering"}));
    }

    // The directory stored on this device shows at once; the server's list,
    // held back by the server, then replaces it, and a search typed in
    // between still applies to the fresh list.
    void storedDirectoryGivesWayToTheServers()
    {
        LoadDataService::instance().resetForTest();
        // Bruno is stored under an outdated name, so the name on screen tells whether the stored
        // or the server's list is showing.
        const Json stored = Json::array({person(2, "Bruno Oldname").toJson()});
        QCoro::waitFor(
            Storage::db().upsertWorkspaceUsers(kWorkspace, QString::fromStdString(stored.dump())));
        // The delay of 1500 ms leaves room to see the stored list and type the search before the
        // server's answer arrives. Only one request is held back.
        QVERIFY(m_server.fault(
            {{"match", "user/list"}, {"mode", "delay"}, {"delayMs", 1500}, {"times", 1}}));
        ThemedWindow window;
        auto *picker = window.add(new UsersWidget(
            kWorkspace, {}, {}, [](const ZelUser &) {}, {}, true));
        window.show();
        QTRY_COMPARE(nicksOf(picker->shownUsers()), QStringList{"Bruno Oldname"});
        // Both the old and the new name contain "bruno", so the search alone cannot make the
        // outdated entry disappear.
        QTest::keyClicks(picker->searchEditor(), QStringLiteral("bruno"));
        // The delay is added to the normal loading time, so the limit is raised to ten seconds.
        // value(0) gives an empty string while the list is empty, where first() would not be
        // allowed.
        QTRY_COMPARE_WITH_TIMEOUT(nicksOf(picker->shownUsers()).value(0), u"Bruno Keller"_qs,
                                  10000);
        QVERIFY(!nicksOf(picker->shownUsers()).contains(u"Bruno Oldname"_qs));
        // Replacing the list must not touch what the user has typed.
        QCOMPARE(picker->searchEditor()->text(), u"bruno"_qs);
        // Cleared, the whole fresh directory shows, the signed-in user left out.
        picker->searchEditor()->clear();
        // More than five people can only mean that the search no longer applies and the server's
        // full directory is in place.
        QTRY_VERIFY(picker->shownUsers().size() > 5);
        QVERIFY(!nicksOf(picker->shownUsers()).contains(u"Alice Martin"_qs));
        // The fresh list is what the device stores now.
        const auto kept = QCoro::waitFor(Storage::db().getWorkspaceUsers(kWorkspace));
        // Checks the database itself, because the fresh list on screen does not show that it was
        // also stored.
        QVERIFY(kept && kept->users.contains(u"Bruno Keller"_qs));
    }

    void requestRowsCutLongNamesAndNameTheRole()
    {
        ZelInvite edit;
        edit.id = 1;
        // At 120 characters the name is over the limit: the row shows the first 100 and three
        // dots, 103 characters in all.
        edit.userName = QString(120, QLatin1Char('n'));
        edit.modify = true;
        ZelInvite view;
        view.id = 2;
        // The name contains markup on purpose. A QLabel left to detect the format would render it
        // in bold, so the row must force plain text.
        view.userName = QStringLiteral("<b>Viewer</b>");
        auto invites = std::make_shared<QList<ZelInvite>>(QList<ZelInvite>{edit, view});
        ThemedWindow window;
        auto *w = window.add(new InvitesWidget(kWorkspace, invites));
        window.show();
        auto *name = w->row(0)->findChild<QLabel *>(QStringLiteral("inviteName"));
        QCOMPARE(name->text(), QString(100, QLatin1Char('n')) + u"..."_qs);
        QCOMPARE(InvitesWidget::roleText(edit, w), u"Editor"_qs);
        // This request never sets "modify", so it is shown as a viewer.
        QCOMPARE(InvitesWidget::roleText(view, w), u"Viewer"_qs);
        auto *plain = w->row(1)->findChild<QLabel *>(QStringLiteral("inviteName"));
        QCOMPARE(plain->textFormat(), Qt::PlainText);
    }
};

// These tests create real widgets and therefore need a full QApplication, not just a core one.
QTEST_MAIN(TstE2ePeople)
#include "tst_e2e_people.moc"
