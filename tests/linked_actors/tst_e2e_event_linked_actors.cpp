// The event's linked actors against the dev server over HTTPS and WSS: Daniel
// is signed in with "ws-links" opened as the client opens it (its realtime
// socket included); Bruno is the second user.

#include "api/rpc/zel_api.h"
#include "api/ws/ws_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/services/links_service.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "kit_error_row.h"
#include "kit_notice_row.h"
#include "providers/zel.h"
#include "screens/event/event_linked_actors.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/linked_actors/actor_picker_widget.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "widgets/linked_actors/linked_actors_block.h"
#include "widgets/linked_actors/linked_buttons.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
const QString kWorkspace = QStringLiteral("ws-links");
const QString kEvent = QStringLiteral("links-event-onboarding");
const QString kReadOnly = QStringLiteral("links-event-readonly");

// Gives the ids in the order of the tiles. The list is empty both without a block and with a block
// that has no tiles, so tests that care which it is also look at the block or its empty label.
QStringList shownIds(const EventLinkedActors *view)
{
    QStringList ids;
    if (view->block())
        for (const LinkedActorTile *tile : view->block()->tiles())
            ids << tile->ref().id;
    return ids;
}
} // namespace

class TstE2eEventLinkedActors : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    // These clients call the server directly, beside the application under test. They are declared
    // after m_server, whose fixture they are made from, and so are destroyed before it.
    std::unique_ptr<zeldev::TestClient> m_daniel;
    std::unique_ptr<zeldev::TestClient> m_bruno;
    // Filled through the pointer given to recordAnalytics in initTestCase() and emptied before
    // each test.
    QStringList m_analytics;
    QStringList m_toasts;

    // Loads an actor through the application's own API. A failure is logged and gives null, so a
    // test checks the pointer before it reads the rights.
    std::shared_ptr<ZelActor> fetch(const QString &id)
    {
        QString error;
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, id), &error);
        if (!actor)
            qWarning() << error;
        return actor.value_or(nullptr);
    }
    // Creates the edge directly on the server, so the view can learn of it only from a load or a
    // realtime frame. The result is false when the server does not answer with status 200.
    static bool linkAs(zeldev::TestClient &who, const QString &source, const QString &target)
    {
        return who.rpc(QStringLiteral("edge/create"), Json{{"accId", kWorkspace.toStdString()},
                                                           {"source", source.toStdString()},
                                                           {"target", target.toStdString()},
                                                           {"edgeTypeId", 1}})
                   .status == 200;
    }
    // Removes every edge of an actor, as Daniel.
    bool clearLinks(const QString &actorId)
    {
        // Edges are deleted by their own ids, so the graph has to be read first.
        const auto graph =
            m_daniel->rpc(QStringLiteral("graph/get"), Json{{"accId", kWorkspace.toStdString()},
                                                            {"actorId", actorId.toStdString()}});
        if (graph.status != 200)
            return false;
        // Stops at the first refused deletion; edges deleted before it stay deleted.
        for (const Json &edge : graph.json["result"]["edges"])
            if (m_daniel
                    ->rpc(QStringLiteral("edge/delete"),
                          Json{{"accId", kWorkspace.toStdString()}, {"edgeId", edge["id"]}})
                    .status != 200)
                return false;
        return true;
    }
    // Asks the server and not the view, so a test can tell a link that was really stored or
    // removed from one that is merely shown or hidden.
    int edgesOf(const QString &actorId)
    {
        const auto graph =
            m_daniel->rpc(QStringLiteral("graph/get"), Json{{"accId", kWorkspace.toStdString()},
                                                            {"actorId", actorId.toStdString()}});
        return int(graph.json["result"]["edges"].size());
    }
    // The workspace's system forms, which the event's picker leaves out.
    static QSet<qint64> systemForms()
    {
        // Reads the opened workspace, so it can be used only after initTestCase() has signed in.
        QSet<qint64> ids;
        for (const SystemForm &form : zelNotifier().state().workspace->systemForms)
            ids.insert(form.id);
        return ids;
    }
    // Opens the picker as a user would, through the block's add button, and waits for its forms.
    // Null means that there was no button to press or that no picker appeared.
    static ActorPickerWidget *openPicker(EventLinkedActors *view)
    {
        if (!view->block() || !view->block()->addButton())
            return nullptr;
        QTest::mouseClick(view->block()->addButton(), Qt::LeftButton);
        ActorPickerWidget *picker = nullptr;
        (void)QTest::qWaitFor([&] {
            // Searched from the window, because the popup need not be a child of the view that
            // opened it.
            picker = view->window()->findChild<ActorPickerWidget *>();
            return picker && picker->forms().has_value();
        });
        return picker;
    }

private Q_SLOTS:
    // The order counts: the server has to run before the settings can name its site and before
    // clients are made from its fixture, and Daniel's session has to be stored before auth() opens
    // the workspace with it.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_analytics);
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_server.site(), QStringLiteral("Zelvaro")});
        // Collects the toast texts instead of showing them. The function holds a pointer to this
        // object, so cleanupTestCase() takes it out again.
        AppToast::setPresenter([this](QWidget *, const QString &text) { m_toasts << text; });
        ZelPlatformSettings::instance().setDisableAnimations(true);
        m_daniel = std::make_unique<zeldev::TestClient>(m_server.fixture());
        m_bruno = std::make_unique<zeldev::TestClient>(m_server.fixture());
        QVERIFY(!m_bruno->signIn(2).isEmpty());
        // The same session id is stored for the application below, so m_daniel and the application
        // act as one user in one session.
        const QString sid = m_daniel->signIn(4);
        QVERIFY(!sid.isEmpty());
        // Daniel's stored session opens the workspace and its realtime socket.
        QCoro::waitFor(
            Storage::db().upsertSession(m_server.site(), sid, QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(kWorkspace, m_server.site())));
        QCOMPARE(zelNotifier().state().user->id, qint64(4));
        QVERIFY(Zel::realtime().isConnected());
    }
    void init()
    {
        // Has to come before clearLinks: aServerWithoutLinksShowsTheNotice() sets a fault on
        // graph/get with no times limit, and clearLinks reads graph/get.
        QVERIFY(m_server.prepare());
        // The service is a single instance shared by the tests, so what one test left in it is
        // dropped before the next.
        LinksService::instance().resetForTest();
        QVERIFY(clearLinks(kEvent));
        QVERIFY(clearLinks(kReadOnly));
        // Emptied last, so nothing noted during the preparation counts for the test.
        m_analytics.clear();
        m_toasts.clear();
    }
    void cleanupTestCase() { AppToast::setPresenter({}); }

    // Goes the whole way through the interface, from the empty block over the picker to one tile
    // and back, and compares the server's edges after both changes.
    void linkAnActorFoundByItsPhoneThenUnlinkIt()
    {
        auto event = fetch(kEvent);
        QVERIFY(event && event->privs.modify);
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *view = window.add(new EventLinkedActors(event));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(view->state().loaded.has_value(), 10000);
        QVERIFY(view->block()->emptyLabel());
        QVERIFY(view->block()->addButton());

        ActorPickerWidget *picker = openPicker(view);
        QVERIFY(picker);
        QTRY_VERIFY(m_analytics.contains("capture ui_control screen=event,control=link_actor"));
        // The system forms stay out; the first regular form is the contacts.
        QCOMPARE(picker->selectedForm()->title, QStringLiteral("Contacts"));
        // A phone number is not part of the title, so the search has to be switched to the fields.
        QTest::mouseClick(picker->fieldsChip(), Qt::LeftButton);
        QTest::keyClicks(picker->queryEditor(), QStringLiteral("+49 30 1234567"));
        QTRY_COMPARE_WITH_TIMEOUT(picker->results().size(), 1, 10000);
        QCOMPARE(picker->results().first().id, QStringLiteral("links-contact-berlin"));
        QTest::mouseClick(picker->tileFor(QStringLiteral("links-contact-berlin")), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(shownIds(view), QStringList{"links-contact-berlin"}, 10000);
        QTRY_VERIFY(!window.root->findChild<ActorPickerWidget *>());
        QCOMPARE(edgesOf(kEvent), 1);
        QCOMPARE(view->block()->tileFor("links-contact-berlin")->shownTitle(),
                 QStringLiteral("Berlin office"));

        // The tile can be on screen while the adding or its load is still under way; the unlink
        // click waits until the view is idle.
        QTRY_VERIFY(!view->state().busy && !view->state().loading);
        QTest::mouseClick(view->block()->unlinkButtonFor("links-contact-berlin"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(view), QStringList(), 10000);
        QTRY_VERIFY(view->block()->emptyLabel());
        QCOMPARE(edgesOf(kEvent), 0);
        // A refused change is reported by a toast, as aRefusedLinkToastsAndShowsTheServerState()
        // shows, so an empty list means that neither step was.
        QVERIFY(m_toasts.isEmpty());
    }

    // Picking in the popup: by the time the caller hears of the pick, the
    // popup has been dismissed (closed, hidden, its signal sent); the caller
    // hears once.
    void pickingClosesThePopupBeforeTheCallback()
    {
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *host = window.add(new QWidget);
        window.show();
        // Turns null by itself when the sheet is deleted. The callback captures it by reference
        // and so sees the value assigned after showActorPickerPopup returns.
        QPointer<ZelModalSheet> sheet;
        int closedSignals = 0;
        // One entry for each call of the callback, telling whether the popup was already gone at
        // that moment.
        QList<bool> closedAtPick;
        QStringList picked;
        sheet = showActorPickerPopup(host, kWorkspace, systemForms(),
                                     [&](const ZelActorRef &ref) {
                                         picked << ref.id;
                                         // The state is taken down inside the callback, since a
                                         // check made after the click could not show which came
                                         // first.
                                         closedAtPick
                                             << (sheet && sheet->isClosed() &&
                                                 !sheet->isVisible() && closedSignals == 1);
                                     },
                                     {});
        QVERIFY(sheet);
        connect(sheet, &ZelModalSheet::closed, this, [&] { ++closedSignals; });
        ActorPickerWidget *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = sheet->findChild<ActorPickerWidget *>()) &&
                                     picker->forms().has_value(),
                                 10000);
        QTest::mouseClick(picker->fieldsChip(), Qt::LeftButton);
        QTest::keyClicks(picker->queryEditor(), QStringLiteral("+49 30 1234567"));
        QTRY_COMPARE_WITH_TIMEOUT(picker->results().size(), 1, 10000);
        QTest::mouseClick(picker->tileFor(QStringLiteral("links-contact-berlin")), Qt::LeftButton);
        // Compared without waiting: the click is delivered synchronously, so the callback has to
        // have run by the time mouseClick returns.
        QCOMPARE(picked, QStringList{"links-contact-berlin"});
        QCOMPARE(closedAtPick, QList<bool>{true});
        QTRY_VERIFY(!sheet); // deleted once the event is over
        // Checked again after the sheet is deleted, to show that its destruction does not report
        // the pick a second time.
        QCOMPARE(picked.size(), 1);
    }

    // The forms fail to load once: the picker says so with a retry, which
    // loads them and lets the search start.
    void aFailedFormsLoadIsRetried()
    {
        // With times 1 the first form/list fails and the retry gets through.
        QVERIFY(m_server.fault(nlohmann::ordered_json{{"match", "form/list"},
                                                      {"mode", "rpcError"},
                                                      {"reason", "internalError"},
                                                      {"times", 1}}));
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *host = window.add(new QWidget);
        window.show();
        // The test picks nothing, so the callback is left empty.
        QPointer<ZelModalSheet> sheet =
            showActorPickerPopup(host, kWorkspace, systemForms(), {}, {});
        ActorPickerWidget *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = sheet->findChild<ActorPickerWidget *>()) &&
                                     picker->body() == ActorPickerWidget::Body::error,
                                 10000);
        QCOMPARE(picker->messageText(), QStringLiteral("Could not load forms"));
        QVERIFY(!picker->forms());
        // The error body's parts are shown on the sheet's next layout pass.
        QTRY_VERIFY(picker->retryButton() && picker->retryButton()->isVisible());
        // Still one request: the picker does not retry until the button is pressed.
        QCOMPARE(m_server.countOf(QStringLiteral("form/list")), 1);
        QTest::mouseClick(picker->retryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(picker->forms().has_value(), 10000);
        // The forms come in pages until an empty one.
        QVERIFY(m_server.countOf(QStringLiteral("form/list")) >= 2);
        QVERIFY(!picker->error());
        QCOMPARE(picker->selectedForm()->title, QStringLiteral("Contacts"));
        // The mode is still the title search, where "Berlin" is long enough to start one.
        QTest::keyClicks(picker->queryEditor(), QStringLiteral("Berlin"));
        QTRY_VERIFY_WITH_TIMEOUT(!picker->results().isEmpty(), 10000);
        sheet->dismiss();
    }

    void aRefusedLinkToastsAndShowsTheServerState()
    {
        auto event = fetch(kEvent);
        ThemedWindow window(ZelBrightness::light, QSize(480, 600));
        auto *view = window.add(new EventLinkedActors(event));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(view->state().loaded.has_value(), 10000);
        // Set after the first load, and for edge/create alone, so the loads before and after the
        // refusal are answered as usual.
        QVERIFY(m_server.fault(Json{{"match", "edge/create"},
                                    {"mode", "rpcError"},
                                    {"reason", "accessDenied"},
                                    {"times", 1}}));
        ZelActorRef berlin;
        berlin.id = QStringLiteral("links-contact-berlin");
        berlin.title = QStringLiteral("Berlin office");
        // Taken before the attempt, so that the load made after the refusal can be told from the
        // first one.
        const int loads = view->loadsStarted();
        // Calls the view's own step without the picker and runs the event loop until it has ended,
        // so the checks below need no waiting.
        QCoro::waitFor(view->add(berlin));
        QCOMPARE(m_toasts, QStringList{"Could not link \"Berlin office\""});
        QVERIFY(view->loadsStarted() > loads); // loaded again after the failure
        QCOMPARE(shownIds(view), QStringList());
        QVERIFY(!view->state().busy);
    }

    void removingAReferenceNoLongerLoadedDoesNothing()
    {
        auto event = fetch(kEvent);
        ThemedWindow window(ZelBrightness::light, QSize(480, 600));
        auto *view = window.add(new EventLinkedActors(event));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(view->state().loaded.has_value(), 10000);
        const int loads = view->loadsStarted();
        ZelActorRef gone;
        // init() has removed the event's links, so this actor is not among the loaded ones.
        gone.id = QStringLiteral("links-contact-01");
        QCoro::waitFor(view->remove(gone));
        QCOMPARE(view->loadsStarted(), loads);
        QVERIFY(!view->state().busy);
        // Neither a load nor a deletion may come of it: the view has no edge for this reference
        // that it could delete.
        QCOMPARE(m_server.countOf(QStringLiteral("edge/delete")), 0);
    }

    void theOtherUsersLinkAppearsOnlyWhenItNamesTheEvent()
    {
        auto event = fetch(kEvent);
        ThemedWindow window(ZelBrightness::light, QSize(480, 600));
        auto *view = window.add(new EventLinkedActors(event));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(view->state().loaded.has_value(), 10000);
        const int loads = view->loadsStarted();
        // Both frames reach Daniel's socket in this order: only the second
        // names the event.
        QVERIFY(linkAs(*m_bruno, QStringLiteral("links-contact-01"),
                       QStringLiteral("links-project-alpha")));
        QVERIFY(linkAs(*m_bruno, kEvent, QStringLiteral("links-contact-02")));
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(view), QStringList{"links-contact-02"}, 10000);
        // Exactly one more load. The frame of the unrelated link came first, so a load started by
        // it would already be counted here.
        QCOMPARE(view->loadsStarted(), loads + 1);
        // init() clears just the two events, so the edge between the contact and the project has
        // to be removed here.
        QVERIFY(clearLinks(QStringLiteral("links-contact-01")));
    }

    void theNewestOfTwoOverlappingLoadsWins()
    {
        QVERIFY(linkAs(*m_daniel, kEvent, QStringLiteral("links-contact-03")));
        auto event = fetch(kEvent);
        ThemedWindow window(ZelBrightness::light, QSize(480, 600));
        auto *view = window.add(new EventLinkedActors(event));
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(view), QStringList{"links-contact-03"}, 10000);
        // The loads made by opening the view have to be over, otherwise one of them could use up
        // the single late answer set next.
        QTRY_COMPARE(view->loadsEnded(), view->loadsStarted());
        // The first load's answer is made now (with the link) and arrives late.
        QVERIFY(m_server.fault(
            Json{{"match", "graph/get"}, {"mode", "late"}, {"delayMs", 1500}, {"times", 1}}));
        const int before = m_server.countOf(QStringLiteral("graph/get"));
        const int loads = view->loadsStarted();
        view->reload();
        // The request has to reach the server before the links are cleared. Otherwise the answer
        // would lack the link, or clearLinks, which reads graph/get too, would take the delayed
        // answer instead.
        QTRY_COMPARE(m_server.countOf(QStringLiteral("graph/get")), before + 1);
        // Unlinking elsewhere: the realtime frame starts the second load.
        QVERIFY(clearLinks(kEvent));
        QTRY_COMPARE_WITH_TIMEOUT(view->loadsStarted(), loads + 2, 10000);
        // Waits for the late answer as well. It still contains links-contact-03, so the empty list
        // below shows that it was not applied over the newer one.
        QTRY_COMPARE_WITH_TIMEOUT(view->loadsEnded(), loads + 2, 10000);
        QCOMPARE(shownIds(view), QStringList());
        QVERIFY(view->block()->emptyLabel());
    }

    void aServerWithoutLinksShowsTheNotice()
    {
        // No times limit: the method stays unknown for however many loads the view makes.
        QVERIFY(m_server.fault(
            Json{{"match", "graph/get"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}}));
        // The REST path is refused as well, so the view cannot get the links that way and has to
        // report them as unsupported.
        QVERIFY(m_server.fault(
            Json{{"match", "GET /api/1.0/graph/"}, {"mode", "status"}, {"status", 401}}));
        auto event = fetch(kEvent);
        ThemedWindow window(ZelBrightness::light, QSize(480, 600));
        auto *view = window.add(new EventLinkedActors(event));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(view->state().unsupported, 10000);
        QVERIFY(view->block()->noticeRow());
        // The notice stands alone: there is nothing to add to, it is not shown as an error, and
        // the event is not claimed to have no links.
        QVERIFY(!view->block()->addButton());
        QVERIFY(!view->block()->errorRow());
        QVERIFY(!view->block()->emptyLabel());
        QVERIFY(zelNotifier().state().user); // the refused REST twin signed nobody out
    }

    void withoutModifyRights_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("no links: nothing at all") << false;
        QTest::newRow("links: listed, not changeable") << true;
    }
    void withoutModifyRights()
    {
        QFETCH(bool, linked);
        // Bruno makes the link, since Daniel may not modify this event.
        if (linked)
            QVERIFY(linkAs(*m_bruno, kReadOnly, QStringLiteral("links-contact-04")));
        auto event = fetch(kReadOnly);
        QVERIFY(event && !event->privs.modify);
        ThemedWindow window(ZelBrightness::light, QSize(480, 600));
        auto *view = window.add(new EventLinkedActors(event));
        window.show();
        // Checked at once and not with a waiting macro, because a block that flashed up and
        // vanished would be missed.
        QVERIFY(!view->block()); // also while the first load runs
        QTRY_VERIFY_WITH_TIMEOUT(view->state().loaded.has_value(), 10000);
        if (!linked) {
            QVERIFY(!view->block());
            // Without links or rights the view must not take up any height on the event's screen.
            QVERIFY(view->sizeHint().height() <= 0);
            // The checks below are for the row with a link.
            return;
        }
        QCOMPARE(shownIds(view), QStringList{"links-contact-04"});
        QVERIFY(!view->block()->addButton());
        // The tile is listed, but it offers no way to unlink it.
        QVERIFY(!view->block()->unlinkButtonFor("links-contact-04"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared after the application, so the server, the clients and what else the test holds are
    // destroyed while the application still exists.
    TstE2eEventLinkedActors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_event_linked_actors.moc"
