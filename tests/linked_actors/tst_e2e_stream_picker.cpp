// Adding an event or a chat to a stream against the dev server: the filter
// sent, the streams offered, linked streams, quick taps, a refused link, no
// rights and no streams form; and the title filter on its own.

#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/services/links_service.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "kit_list_row.h"
#include "providers/zel.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/linked_actors/linked_buttons.h"
#include "widgets/linked_actors/stream_picker_widget.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
const QString kWorkspace = QStringLiteral("ws-links");
const QString kEvent = QStringLiteral("links-event-onboarding");

// Only id and title are filled in, which is enough for filterStreamsByTitle: it filters by title
// and compares the result by id.
std::shared_ptr<ZelActor> stream(const char *id, const char *title)
{
    return ZelActor::fromJson(Json{{"id", id}, {"title", title}}, Json("ws-links"));
}
} // namespace

// The server, the signed-in session and m_daniel last for the whole run, while m_toasts and
// m_window belong to one test row: init() empties the first and cleanup() destroys the second.
// m_daniel talks to the server directly, so a test can change links without going through the
// widgets.
class TstE2eStreamPicker : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    std::unique_ptr<zeldev::TestClient> m_daniel;
    QStringList m_toasts;
    std::unique_ptr<ThemedWindow> m_window;

    // Blocks until the request ends. An empty result becomes a null pointer, so tests that read
    // the rights check the pointer first.
    std::shared_ptr<ZelActor> fetch(const QString &id)
    {
        auto actor = awaitValue(zelApi().actor.actorGet(kWorkspace, id));
        return actor.value_or(nullptr);
    }
    // Reads the actor's edges and deletes them one by one through m_daniel. With no edges the loop
    // does nothing and the result is still true, because the return value reflects the graph/get
    // status alone.
    bool clearLinks(const QString &actorId)
    {
        const auto graph =
            m_daniel->rpc(QStringLiteral("graph/get"), Json{{"accId", kWorkspace.toStdString()},
                                                            {"actorId", actorId.toStdString()}});
        for (const Json &edge : graph.json["result"]["edges"])
            m_daniel->rpc(QStringLiteral("edge/delete"),
                          Json{{"accId", kWorkspace.toStdString()}, {"edgeId", edge["id"]}});
        return graph.status == 200;
    }
    // Opens the picker as a user would, by clicking the button, then waits up to ten seconds for
    // its list. Null means that no button was shown or no picker appeared. A picker still loading
    // at the timeout is returned as it is, so callers check its content themselves.
    StreamPickerWidget *openFor(const std::shared_ptr<ZelActor> &actor,
                                const ZelSelectedWorkspace &workspace)
    {
        m_window = std::make_unique<ThemedWindow>(ZelBrightness::light, QSize(480, 720));
        auto *button = m_window->add(new AddToStreamButton(actor, workspace));
        m_window->show();
        // noRightsNoButton relies on this exit, taken before anything is clicked.
        if (!button->button())
            return nullptr;
        QTest::mouseClick(button->button(), Qt::LeftButton);
        StreamPickerWidget *picker = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // Looked up again on each pass, since the picker need not exist right after the
                // click.
                picker = m_window->root->findChild<StreamPickerWidget *>();
                return picker && !picker->isLoading();
            },
            10000);
        return picker;
    }
    // Tests expect exactly one such call, or none, so the server's record has to start afresh for
    // each row.
    QList<Json> filterCalls() const
    {
        QList<Json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == QLatin1String("actor/filter/list"))
                out << r.params;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        ZelvaroSdk::instance().setAppSettingsForTest(
            AppSettings{m_server.site(), QStringLiteral("Zelvaro")});
        // The lambda captures this, which is why cleanupTestCase() replaces it with an empty
        // presenter before the test object goes away.
        AppToast::setPresenter([this](QWidget *, const QString &text) { m_toasts << text; });
        ZelPlatformSettings::instance().setDisableAnimations(true);
        m_daniel = std::make_unique<zeldev::TestClient>(m_server.fixture());
        const QString sid = m_daniel->signIn(4);
        QVERIFY(!sid.isEmpty());
        // auth() below is given a workspace and a site but no session id, so the session is stored
        // under that same site first.
        QCoro::waitFor(
            Storage::db().upsertSession(m_server.site(), sid, QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(QCoro::waitFor(zelNotifier().auth(kWorkspace, m_server.site())));
        // Without a streams form the picker offers nothing and sends no request, so the other
        // picker tests depend on this id.
        QVERIFY(zelNotifier().state().workspace->formIdStreams());
    }
    // Runs before each data row too, not just once per test function. Links are cleared because
    // aLinkedStreamIsMarkedAndTwoQuickTapsLinkOnce leaves the event linked to two streams, and
    // linked rows react differently to a click.
    void init()
    {
        QVERIFY(m_server.prepare());
        LinksService::instance().resetForTest();
        QVERIFY(clearLinks(kEvent));
        m_toasts.clear();
    }
    // Also runs after a failed check has ended a test early, so no open picker is carried into the
    // next row.
    void cleanup() { m_window.reset(); }
    void cleanupTestCase() { AppToast::setPresenter({}); }

    void filterStreamsByTitle_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{"s1", "s2", "s3"};
        QTest::newRow("blanks only") << "   " << QStringList{"s1", "s2", "s3"};
        // Trimmed and without regard to case this is "product", found in "Product" (s1) and
        // "Product ops" (s3) but not in "Marketing" (s2).
        QTest::newRow("blanks around, other case") << "  PRODuct " << QStringList{"s1", "s3"};
        QTest::newRow("inside a word") << "keting" << QStringList{"s2"};
        QTest::newRow("none") << "sales" << QStringList{};
    }
    void filterStreamsByTitle()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const StreamList all{stream("s1", "Product"), stream("s2", "Marketing"),
                             stream("s3", "Product ops")};
        QStringList ids;
        for (const auto &s : filterStreams(all, query))
            ids << s->id;
        // List comparison is ordered, so the filter must also keep the streams in their given
        // order.
        QCOMPARE(ids, expected);
    }

    void theFilterAndTheStreamsOffered_data()
    {
        QTest::addColumn<QString>("actorId");
        QTest::addColumn<QString>("queryData");
        QTest::addColumn<int>("offered");
        // The last clause lets through streams that have no type at all. The 100 offered equals
        // the limit sent, so this row fills one whole page.
        QTest::newRow("event")
            << kEvent
            << R"({"$or":[{"type":"events"},{"type":{"$in":[{"value":"events"}]}},{"type":{"$exists":false}}]})"
            << 100;
        // There is no $exists clause here: a stream without a type is offered to events but not to
        // chats.
        QTest::newRow("chat")
            << "links-group-partners"
            << R"({"$or":[{"type":"chats"},{"type":{"$in":[{"value":"chats"}]}}]})" << 2;
    }
    void theFilterAndTheStreamsOffered()
    {
        QFETCH(QString, actorId);
        QFETCH(QString, queryData);
        QFETCH(int, offered);
        auto actor = fetch(actorId);
        QVERIFY(actor && actor->privs.modify);
        auto *picker = openFor(actor, *zelNotifier().state().workspace);
        QVERIFY(picker);
        QCOMPARE(picker->shownIds().size(), offered);
        const auto calls = filterCalls();
        QCOMPARE(calls.size(), 1);
        // The filter is compared as dumped text, so reordering its clauses fails the test just as
        // changing them does.
        QCOMPARE(QString::fromStdString(calls.first()["queryData"].dump()), queryData);
        QVERIFY(calls.first()["limit"] == Json(100));
        QVERIFY(calls.first()["offset"] == Json(0));
        if (actorId == kEvent) {
            QVERIFY(picker->rowFor("links-stream-v1")); // "events"
            QVERIFY(picker->rowFor("links-stream-v3")); // a choice of "events"
            QVERIFY(picker->rowFor("links-stream-v5")); // no type
            QVERIFY(!picker->rowFor("links-stream-v2"));
        } else {
            // Two streams are offered in all, so these two rows are the complete list and the
            // untyped one is not among them.
            QVERIFY(picker->rowFor("links-stream-v2"));
            QVERIFY(picker->rowFor("links-stream-v4"));
        }
    }

    void aLinkedStreamIsMarkedAndTwoQuickTapsLinkOnce()
    {
        // Linked behind the widget's back and before it opens, so the mark can only come from what
        // the server reports.
        QVERIFY(m_daniel
                    ->rpc(QStringLiteral("edge/create"), Json{{"accId", "ws-links"},
                                                              {"source", kEvent.toStdString()},
                                                              {"target", "links-stream-v1"},
                                                              {"edgeTypeId", 1}})
                    .status == 200);
        auto *picker = openFor(fetch(kEvent), *zelNotifier().state().workspace);
        QVERIFY(picker);
        auto *linked = qobject_cast<KitListRow *>(picker->rowFor("links-stream-v1"));
        QVERIFY(linked && linked->trailingWidget());
        QCOMPARE(linked->trailingWidget()->accessibleName(), QStringLiteral("Added"));
        QTest::mouseClick(linked, Qt::LeftButton);
        // Checked right after the click: a tap on a linked stream must not start a request.
        QVERIFY(!picker->isLoading());

        // Holds the first link request for 400 ms, so the second tap lands while it is still
        // pending.
        QVERIFY(m_server.fault(
            Json{{"match", "edge/create"}, {"mode", "delay"}, {"delayMs", 400}, {"times", 1}}));
        // The count is taken as a baseline because this test has already sent an edge/create of
        // its own through m_daniel.
        const int before = m_server.countOf(QStringLiteral("edge/create"));
        QWidget *row = picker->rowFor("links-stream-v3");
        QTest::mouseClick(row, Qt::LeftButton);
        QTest::mouseClick(row, Qt::LeftButton);
        // The whole list is compared, so a second toast, or one from the tap on the linked row,
        // would fail here.
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts, QStringList{"Added to \"Events choice stream\""},
                                  10000);
        QCOMPARE(m_server.countOf(QStringLiteral("edge/create")), before + 1);
        // Success closes the sheet, so picker and row must not be used from here on.
        QTRY_VERIFY(!m_window->root->findChild<StreamPickerWidget *>());
    }

    void aRefusedLinkKeepsThePickerOpen()
    {
        // The fault applies once, to the link request sent by the tap below.
        QVERIFY(m_server.fault(Json{{"match", "edge/create"},
                                    {"mode", "rpcError"},
                                    {"reason", "accessDenied"},
                                    {"times", 1}}));
        auto *picker = openFor(fetch(kEvent), *zelNotifier().state().workspace);
        QVERIFY(picker);
        QTest::mouseClick(picker->rowFor("links-stream-v5"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts, QStringList{"Could not add to \"Untyped stream\""},
                                  10000);
        QTRY_VERIFY(!picker->isLoading());
        // Comparing pointers proves that the same picker stayed open, rather than a new one taking
        // its place.
        QVERIFY(m_window->root->findChild<StreamPickerWidget *>() == picker);
        QVERIFY(picker->rowFor("links-stream-v5"));
    }

    void noRightsNoButton()
    {
        auto actor = fetch(QStringLiteral("links-event-readonly"));
        // Confirms that the actor did arrive and lacks the modify right, so a failed fetch cannot
        // pass for a missing button.
        QVERIFY(actor && !actor->privs.modify);
        QVERIFY(!openFor(actor, *zelNotifier().state().workspace));
    }

    void noStreamsFormOffersNothingWithoutACall()
    {
        // A copy, so removing the form leaves the shared workspace state intact for other tests.
        ZelSelectedWorkspace workspace = *zelNotifier().state().workspace;
        workspace.systemForms.removeIf(
            [](const SystemForm &f) { return f.title == QLatin1String("Streams"); });
        QVERIFY(!workspace.formIdStreams());
        auto *picker = openFor(fetch(kEvent), workspace);
        QVERIFY(picker);
        QVERIFY(picker->emptyBox());
        // An empty box alone could also follow an empty reply; this shows that the server was not
        // asked.
        QVERIFY(filterCalls().isEmpty());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstE2eStreamPicker test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_stream_picker.moc"
