// The readers and rules of the method wrappers: page queries and context,
// page replies that keep key order and number form, cached scripts, edge and
// graph readers, format errors, the unread counts of servers without the
// method, and replies the client does not read.
#include "dev_server_fixture.h"
#include "rpc_test_support.h"

#include "api/config.h"
#include "api/http/api_client.h"
#include "api/http/request_factory.h"
#include "api/http/rest_fallback.h"
#include "api/rpc/zel_api.h"
#include "core/analytics/zel_analytics.h"
#include "utils/clock.h"

#include <QTest>

using namespace zel;

namespace {

// Expected strings further down spell this value out as "ws-acme", so changing it here means
// changing those JSON literals too.
const QString A = QStringLiteral("ws-acme");

QString dump(const Json &value)
{
    return QString::fromStdString(value.dump());
}

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

// The tests share one signed-in dev server and steer it with fault rules. A rule that answers
// methodNotFound over JSON-RPC pushes a wrapper onto its REST route, so both routes can be held to
// the same expectations. What went over the wire is then read back through recorded(), and tracked
// events through m_analytics.
class TstRpcWrapperRules : public QObject
{
    Q_OBJECT

    SignedInServer m_server;
    // The fixture gets a pointer to this list once, in initTestCase. It is therefore emptied in
    // place between tests, and counts taken from it cover the current test alone.
    QStringList m_analytics;

    // Returns a reference to the server's own list, so sizes and last() change with the next
    // request. Tests that index from 0 or expect an exact size rely on the list being empty when
    // they begin.
    const QList<zeldev::RecordedRequest> &recorded() { return m_server.recorded(); }
    // QVERIFY returns from this helper, not from its caller: a refused rule marks the test as
    // failed while the test body carries on.
    void fault(const Json &rule) { QVERIFY(m_server.fault(rule)); }

private Q_SLOTS:
    void initTestCase()
    {
        // If the server does not start, Qt Test skips the test functions, since initTestCase has
        // failed.
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_analytics);
    }

    // Qt Test runs this before each test function and again for each data row, so rules and
    // records of one row are not meant to reach the next.
    void init()
    {
        QVERIFY(m_server.prepare());
        m_analytics.clear();
    }

    // Pages.

    void pageQuery_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("built");
        QTest::newRow("plain") << "index"
                               << "{}"
                               << "index"
                               << "{}";
        // The page brings a=1 and b=x%20y, the query brings a=7. The query wins for a, b is
        // percent-decoded to "x y", and the number and the boolean become the texts "7" and
        // "false".
        QTest::newRow("own parameters, one named again")
            << "step?a=1&b=x%20y"
            << R"({"a":7,"c":false,"d":"t"})"
            << "step"
            << R"({"a":"7","b":"x y","c":"false","d":"t"})";
        // A bare question mark adds no parameters. The key n stays ahead of f, which shows that
        // insertion order is kept and keys are not sorted.
        QTest::newRow("null stays, doubles as text") << "p?"
                                                     << R"({"n":null,"f":2.5})"
                                                     << "p"
                                                     << R"({"n":null,"f":"2.5"})";
    }
    void pageQuery()
    {
        QFETCH(QString, page);
        QFETCH(QString, query);
        QFETCH(QString, name);
        QFETCH(QString, built);
        QCOMPARE(pageName(page), name);
        const Json pageQuery = buildPageQuery(page, Json::parse(query.toStdString()));
        QCOMPARE(dump(pageQuery), built);
        // The REST query leaves out absent values only.
        QueryItems expected;
        // The get to std::string holds because buildPageQuery leaves just strings and nulls; a
        // number left unconverted would throw here and fail the row.
        for (const auto &[k, v] : pageQuery.items())
            if (!v.is_null())
                expected.append(
                    {QString::fromStdString(k), QString::fromStdString(v.get<std::string>())});
        QCOMPARE(stringQuery(pageQuery), expected);
    }

    // The header value is base64 over JSON. The aggregate is filled as app, none, root, yet the
    // JSON has rootActorId before actorId, and the unset value is written as null instead of being
    // dropped.
    void contextHeaderDecodesToTheThreeKeys()
    {
        const HttpHeaders headers = pageContextHeaders(
            SmartFormContext{QStringLiteral("app"), std::nullopt, QStringLiteral("root")});
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first().first, QByteArray("vexmora-context"));
        const Json decoded =
            Json::parse(QByteArray::fromBase64(headers.first().second).toStdString());
        QCOMPARE(dump(decoded),
                 QStringLiteral(R"({"appId":"app","rootActorId":"root","actorId":null})"));
    }

    void pageRepliesKeepKeyOrderAndNumberForm_data()
    {
        QTest::addColumn<bool>("viaRest");
        QTest::newRow("JSON-RPC") << false;
        QTest::newRow("REST") << true;
    }
    void pageRepliesKeepKeyOrderAndNumberForm()
    {
        QFETCH(bool, viaRest);
        // With the JSON-RPC method reported as missing, the same call has to be answered over
        // REST. The checks below do not differ between the two rows, so both routes must yield the
        // same data.
        if (viaRest)
            fault(Json{{"match", "page/get"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        QString error;
        const auto res =
            awaitValue(zelApi().pages.pageGet(SmartFormContext{}, QStringLiteral("thanks"),
                                              Json::object(), QStringLiteral("survey"), A),
                       &error);
        QVERIFY2(res, qPrintable(error));
        QCOMPARE(res->code, 0);
        // The server's order (not sorted) and 10.0 still a double.
        QCOMPARE(dump(res->data),
                 QStringLiteral(R"({"title":"Thank you","score":10.0,"average":7.25,"query":{}})"));
        QVERIFY(res->data["score"].is_number_float());
    }

    // A reply without code and data reads as code 0 and an empty object, while data of the wrong
    // shape, here an array, is a format error and not an empty page.
    void pageReplyReadingRules()
    {
        const RpcPagesRes bare = RpcPagesRes::fromJson(Json::object());
        QCOMPARE(bare.code, 0);
        QCOMPARE(dump(bare.data), QStringLiteral("{}"));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, RpcPagesRes::fromJson(parse(R"({"data":[1]})")));
        // The numeric id 5 is read as the text "5", and accId comes from the second argument
        // because the reply carries none.
        const SmartFormScript script = SmartFormScript::fromJson(
            parse(R"({"id":5,"data":{"sharedWith":[{"value":"anyone"},{"value":"x"}]}})"), A);
        QCOMPARE(script.id, QStringLiteral("5"));
        QCOMPARE(script.accId, A);
        QVERIFY(script.sharedWithAnyone);
        // Sharing counts when an entry is an object whose value is "anyone"; the bare string
        // "anyone" in the list does not.
        QVERIFY(!SmartFormScript::fromJson(parse(R"({"data":{"sharedWith":["anyone"]}})"), A)
                     .sharedWithAnyone);
    }

    // Checks the outgoing direction: the server hands back what it parsed under "received", so 7.0
    // must leave the client as 7.0 and not as 7.
    void pageSendReturnsWhatTheServerRead()
    {
        QString error;
        const auto res = awaitValue(zelApi().pages.pageSend(SmartFormContext{},
                                                            parse(R"({"mood":"fine","n":7.0})"),
                                                            QStringLiteral("index"), Json::object(),
                                                            QStringLiteral("survey"), A),
                                    &error);
        QVERIFY2(res, qPrintable(error));
        QCOMPARE(dump(res->data["received"]), QStringLiteral(R"({"mood":"fine","n":7.0})"));
    }

    void scriptsAreCachedForSixtySeconds()
    {
        ManualClock clock;
        // Restarts the cache on a hand-driven clock, so expiry is tested without waiting and no
        // entry from an earlier test can answer.
        RpcPages::resetCachesForTest(&clock);
        const QString survey = QStringLiteral("acme-script-survey");
        QString error;
        const auto first = awaitValue(zelApi().pages.scriptGet(A, survey), &error);
        QVERIFY2(first, qPrintable(error));
        QCOMPARE(first->ref, QStringLiteral("survey"));
        QVERIFY(first->sharedWithAnyone);
        // Time is in milliseconds. At 59000 the entry is younger than 60 seconds and the record
        // count stays 1; 2000 more makes 61000, the entry has expired and a second request goes
        // out.
        clock.advance(59000);
        QVERIFY(awaitValue(zelApi().pages.scriptGet(A, survey)));
        QCOMPARE(recorded().size(), 1);
        clock.advance(2000);
        QVERIFY(awaitValue(zelApi().pages.scriptGet(A, survey)));
        QCOMPARE(recorded().size(), 2);
        // A failed load is not kept.
        fault(Json{{"match", "page/config/get"},
                   {"mode", "rpcError"},
                   {"reason", "internal"},
                   {"times", 1}});
        // The rule applies once, so the first load fails and the next one must reach the server
        // and succeed. Had the failure been cached, the second call would fail as well.
        QVERIFY(!awaitValue(zelApi().pages.pageConfigGet(QStringLiteral("survey"), A)));
        const auto config = awaitValue(zelApi().pages.pageConfigGet(QStringLiteral("survey"), A));
        QVERIFY(config);
        QCOMPARE(config->style,
                 QStringLiteral(".title{font-weight:bold} .team-only{display:none}"));
        // Puts the system clock back, because the cache was given a pointer to the local clock,
        // which ceases to exist when this function returns.
        RpcPages::resetCachesForTest(&Clock::system());
    }

    // Links.

    void createdEdge_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("id"); // empty: the reply fails
        QTest::newRow("top level") << R"({"id":"e1","source":"a","target":"b","edgeTypeId":1})"
                                   << "e1";
        QTest::newRow("under edge") << R"({"edge":{"id":"e2","source":"a"}})"
                                    << "e2";
        QTest::newRow("top-level id wins") << R"({"id":"e3","edge":{"id":"e4"}})"
                                           << "e3";
        QTest::newRow("no id") << R"({"edge":{"source":"a"}})"
                               << "";
        // A string under "edge" counts as a missing id and gives the same invalid_response error,
        // not a type error from the JSON library.
        QTest::newRow("edge not an object") << R"({"edge":"e5"})"
                                            << "";
    }
    void createdEdge()
    {
        QFETCH(QString, reply);
        QFETCH(QString, id);
        const Json json = Json::parse(reply.toStdString());
        if (id.isEmpty()) {
            // Only RpcException is caught, so a reader that threw some other type would not pass.
            // The reason and the message are both compared, which fixes the wording as well as the
            // kind of failure.
            try {
                parseCreatedEdge(json);
                QFAIL("an edge without identifier was accepted");
            } catch (const RpcException &e) {
                QCOMPARE(e.reason(), QStringLiteral("invalid_response"));
                QCOMPARE(e.message(), QStringLiteral("edge/create returned no edge id"));
            }
            return;
        }
        QCOMPARE(parseCreatedEdge(json).id, id);
    }

    // With "me" and type 1, e1 links b and e2 is dropped as a second link to b. e3 starts at x, e4
    // has type 2, e5 points back to me and e6 has no node, so these are skipped, as are the
    // entries that are not objects. e7 links c. That leaves b by e1 and c by e7, in edge order; of
    // the two nodes with id b, the later title is used.
    void linkedActors()
    {
        const Json graph = parse(R"({
            "nodes": [{"id":"me","title":"Me"},{"id":"b","title":"B old"},{"id":"b","title":"B"},
                      {"id":"c","title":"C"},{"id":"lonely","title":"L"}, 5],
            "edges": [{"id":"e1","source":"me","target":"b","edgeTypeId":1},
                      {"id":"e2","source":"me","target":"b","edgeTypeId":1},
                      {"id":"e3","source":"x","target":"c","edgeTypeId":1},
                      {"id":"e4","source":"me","target":"c","edgeTypeId":2},
                      {"id":"e5","source":"me","target":"me","edgeTypeId":1},
                      {"id":"e6","source":"me","target":"ghost","edgeTypeId":1},
                      "junk",
                      {"id":"e7","source":"me","target":"c","edgeTypeId":1}]})");
        const QList<ZelLinkedActor> linked = parseLinkedActors(graph, QStringLiteral("me"), 1);
        QCOMPARE(linked.size(), 2);
        QCOMPARE(linked[0].actor.title, QStringLiteral("B"));
        QCOMPARE(linked[0].link.id, QStringLiteral("e1"));
        QCOMPARE(linked[1].actor.id, QStringLiteral("c"));
        QCOMPARE(linked[1].link.id, QStringLiteral("e7"));
        // A graph with neither nodes nor edges gives an empty list and does not throw.
        QVERIFY(parseLinkedActors(Json::object(), QStringLiteral("me"), 1).isEmpty());
    }

    // Both methods are reported as missing, so creating and deleting go over REST. The delete must
    // count as success although its reply has no body to parse.
    void edgeRoundTripOverRestWithANoContentDelete()
    {
        fault(Json{{"match", "edge/create"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        fault(Json{{"match", "edge/delete"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        QString error;
        const auto link = awaitValue(
            zelApi().links.edgeCreate(A, ZelLinkRequest{QStringLiteral("acme-event-kickoff"),
                                                        QStringLiteral("acme-group-design"), 1}),
            &error);
        QVERIFY2(link, qPrintable(error));
        QCOMPARE(link->target, QStringLiteral("acme-group-design"));
        const QString id = link->id;
        // The captured id lives in the lambda object and not in the coroutine frame, so the lambda
        // has to stay alive until the task has finished.
        QCOMPARE(runCall([id]() -> QCoro::Task<> {
                     auto task = zelApi().links.edgeDelete(A, id);
                     co_await std::move(task);
                 }),
                 QStringLiteral("ok"));
        // Confirms that the REST route was taken. It must come before linkedActors, whose request
        // would become the last record.
        QVERIFY(recorded().last().method.startsWith(QLatin1String("DELETE /api/1.0/actors/link/")));
        const auto after =
            awaitValue(zelApi().links.linkedActors(A, QStringLiteral("acme-event-kickoff"), 1));
        QVERIFY(after);
        for (const ZelLinkedActor &a : *after)
            QVERIFY(a.link.id != id);
    }

    // The REST list holds a type with another name and an entry that is not an object. Neither
    // matches, and the result is a successful default with id 0 instead of an error, so callers
    // must be ready for 0.
    void edgeTypeOverRestWithoutHierarchyIsEmpty()
    {
        fault(Json{{"match", "edge_type/get"}, {"mode", "rpcError"}, {"reason", "methodNotFound"}});
        fault(Json{{"match", "GET /api/1.0/edge_types/"},
                   {"mode", "status"},
                   {"status", 200},
                   {"body", R"({"data":[{"id":4,"name":"other"},7]})"},
                   {"contentType", "application/json"}});
        const auto type = awaitValue(zelApi().links.edgeTypeGet(A));
        QVERIFY(type);
        QCOMPARE(type->id, 0);
    }

    // Replies the client does not read.

    void transcriptNoteAcceptsAnEmptyReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("empty") << QByteArray() << "ok";
        QTest::newRow("blank") << QByteArray(" \r\n") << "ok";
        QTest::newRow("object") << QByteArray(R"({"data":{}})") << "ok";
        // All rows are served as text/plain, and the object row still passes. It is therefore the
        // body that decides: blank or JSON is accepted, other text is refused.
        QTest::newRow("not JSON") << QByteArray("<html>") << "invalid_content_type";
    }
    void transcriptNoteAcceptsAnEmptyReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        fault(Json{{"match", "POST /api/1.0/reactions/comment/"},
                   {"mode", "status"},
                   {"status", 200},
                   {"body", body.toStdString()},
                   {"contentType", "text/plain"}});
        QCOMPARE(runCall([]() -> QCoro::Task<> {
                     auto task = zelApi().reaction.createTranscriptNote(QStringLiteral("r-1"),
                                                                        QStringLiteral("Note"));
                     co_await std::move(task);
                 }),
                 outcome);
        // One record, and it is the POST: this wrapper goes straight to REST without trying
        // JSON-RPC first. The flag travels as the text "true" in the query, the note in the body.
        QCOMPARE(recorded().size(), 1);
        QCOMPARE(recorded()[0].method, QStringLiteral("POST /api/1.0/reactions/comment/r-1"));
        QCOMPARE(dump(recorded()[0].params), QStringLiteral(R"({"sipTranscription":"true"})"));
        QCOMPARE(dump(recorded()[0].body), QStringLiteral(R"({"description":"Note"})"));
    }

    // Runs the same call with no fault rule, on a comment created just before, so the dev server's
    // own reply has to be accepted too.
    void transcriptNoteOnARealReaction()
    {
        QString error;
        const auto made = awaitValue(
            zelApi().reaction.create(A, QStringLiteral("acme-event-kickoff"), ReactionType::comment,
                                     {QStringLiteral("Recorded"), {}, {}, {}, {}, {}}),
            &error);
        QVERIFY2(made, qPrintable(error));
        const QString id = made->id;
        QCOMPARE(runCall([id]() -> QCoro::Task<> {
                     auto task = zelApi().reaction.createTranscriptNote(id, QStringLiteral("Note"));
                     co_await std::move(task);
                 }),
                 QStringLiteral("ok"));
    }

    // Format errors and list readers.

    void formatErrors()
    {
        // These readers are strict: a missing or mistyped token, a missing list, a list that is an
        // object and a list entry that is not an object each throw, so a malformed reply cannot
        // pass for an empty one.
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, RpcMeetTokenCreate::fromJson(Json::object()));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 RpcMeetTokenCreate::fromJson(parse(R"({"token":1})")));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, RpcReactionList::fromJson(Json::object()));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 RpcUserList::fromJson(parse(R"({"list":[{},3]})")));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, RpcInviteList::fromJson(parse(R"({"list":{}})")));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 RpcActorFilterList::fromJson(parse(R"({"list":["a"]})"), A));
        // An absent readTime is tolerated and reads as 0; the list itself is required.
        QCOMPARE(RpcReactionList::fromJson(parse(R"({"list":[]})")).readTime, 0);
        // The lenient search readers never fail on shape.
        QCOMPARE(parseActorRefs(parse(R"({"list":[{"id":""},{"id":"a"},1]})")).size(), 1);
        // Entries without a usable id are dropped: the empty text and the number 1 above, and id 0
        // here, which leaves one result in both cases.
        QCOMPARE(parseForms(parse(R"({"list":[{"id":0},{"id":3,"title":"T"}]})")).size(), 1);
        QVERIFY(parseFormFields(parse(R"({"form":[1]})")).isEmpty());
        // The field without an id and the section that is 3 are passed over, and "f" from the same
        // content list is still found.
        const auto fields = parseFormFields(parse(
            R"({"form":{"sections":[{"content":[{"title":"no id"},{"id":"f","class":"edit"}]},3]}})"));
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields[0].id, QStringLiteral("f"));
    }

    void formatErrorOfAReplyReachesTheCaller()
    {
        // The status is 200 and the envelope is well formed, so the failure can arise only when
        // the result is read. The error text must name the missing key, token.
        fault(Json{{"match", "meet/token/create"},
                   {"mode", "status"},
                   {"status", 200},
                   {"body", R"({"jsonrpc":"2.0","result":{"room":"x"}})"},
                   {"contentType", "application/json"}});
        QString error;
        QVERIFY(!awaitValue(zelApi().meet.tokenCreate(A, QStringLiteral("acme-event-kickoff")),
                            &error));
        QVERIFY2(error.contains(QLatin1String("token")), qPrintable(error));
    }

    void fieldSearchWithoutFieldsMakesNoCall()
    {
        const auto refs =
            awaitValue(zelApi().actorSearch.searchByFields(A, {}, 1001, 0, QStringLiteral("x")));
        // The outer check tells success from failure: no fields means a successful empty result,
        // not an error.
        QVERIFY(refs && refs->isEmpty());
        QVERIFY(recorded().isEmpty());
    }

    void formsArePagedByHundreds()
    {
        QList<qint64> offsets;
        // The loader stands in for a server with 230 items and notes each offset asked for. It
        // refers to the local list, which outlives the wait below.
        PageLoader loader = [&offsets](qint64 offset, qint64 limit) -> QCoro::Task<QList<Json>> {
            offsets.append(offset);
            QList<Json> page;
            for (qint64 i = offset; i < std::min<qint64>(offset + limit, 230); ++i)
                page.append(Json{{"id", i}});
            co_return page;
        };
        const QList<Json> all = QCoro::waitFor(fetchAllPages(loader));
        QCOMPARE(all.size(), 230);
        // Pages start at 0, 100 and 200. The third holds 30 items, fewer than 100, which ends the
        // loop without a request at offset 300.
        QCOMPARE(offsets, (QList<qint64>{0, 100, 200}));
    }

    // Notifications and calls.

    void unreadOfAServerWithoutTheMethod()
    {
        QString host = QStringLiteral("old.example");
        int calls = 0;
        // Built with its own call function and host source, so the test can count calls and change
        // the host without a server.
        RpcNotification notification(
            [&calls](QSet<QString> handled) -> QCoro::Task<Json> {
                ++calls;
                // The wrapper must announce methodNotFound as a reason it deals with itself. If it
                // did not, this different exception would surface and the checks on first and
                // second would fail.
                if (!handled.contains(QStringLiteral("methodNotFound")))
                    throw std::logic_error("the reason is not handled");
                throw RpcException(QStringLiteral("methodNotFound"), QStringLiteral("no"));
                // Not reached, but a co_return is needed in the body to make the lambda a
                // coroutine; the throws then travel through the task instead of leaving the call
                // directly.
                co_return Json::object();
            },
            [&host] { return host; });
        auto first = awaitValue(notification.unread());
        auto second = awaitValue(notification.unread());
        // Two levels: the outer value says that the call succeeded, the empty inner one that this
        // server has no counts. The second answer comes from what was remembered for the host, so
        // calls stays 1 and the event is sent once.
        QVERIFY(first && !*first);
        QVERIFY(second && !*second);
        QCOMPARE(calls, 1);
        QCOMPARE(m_analytics.filter(QStringLiteral("api_server_unsupported")).size(), 1);
        QVERIFY(m_analytics.last().contains(QLatin1String("notification/unread")));
        // Another host is asked again.
        host = QStringLiteral("new.example");
        QVERIFY(awaitValue(notification.unread()));
        QCOMPARE(calls, 2);
    }

    // An internal error is a failure and not a sign of a missing method. It reaches the caller,
    // and the host must not be remembered as lacking unread, or later calls would be skipped.
    void unreadPassesOtherFailures()
    {
        fault(Json{{"match", "notification/unread"}, {"mode", "rpcError"}, {"reason", "internal"}});
        QString error;
        QVERIFY(!awaitValue(zelApi().notification.unread(), &error));
        QVERIFY(!zelApi().notification.knowsMissingUnread(QUrl(Config::apiRPC()).host()));
        QString counts;
        // The adapter must let the failure through too. The temporary lives until the end of this
        // full expression, which covers the whole wait.
        const auto unread = awaitValue(RpcNotificationCenterApi().unread(), &counts);
        QVERIFY(!unread);
    }

    // The failing second call must add no event. The count is taken after both calls, so it would
    // show 2 if the event were sent before the reply was known.
    void callCreatedOncePerSuccessfulCall()
    {
        QVERIFY(awaitValue(zelApi().meet.callCreate(A, QStringLiteral("acme-p2p-1-2"), 2)));
        fault(Json{{"match", "meet/call/create"}, {"mode", "rpcError"}, {"reason", "internal"}});
        QVERIFY(!awaitValue(zelApi().meet.callCreate(A, QStringLiteral("acme-p2p-1-2"), 2)));
        QCOMPARE(m_analytics.filter(QStringLiteral("capture call_created")).size(), 1);
    }

    // The 5 passed to list does not show up in the request, which asks for 30. Marking a workspace
    // as read sends "all" instead of naming single notifications.
    void centreAdapterPagesByThirty()
    {
        RpcNotificationCenterApi centre;
        QVERIFY(awaitValue(centre.list(A, 5, 0)));
        QVERIFY(awaitValue(centre.markWorkspaceRead(A)));
        QCOMPARE(dump(recorded()[0].params),
                 QStringLiteral(R"({"accId":"ws-acme","offset":0,"limit":30})"));
        QCOMPARE(dump(recorded()[1].params), QStringLiteral(R"({"accId":"ws-acme","all":true})"));
    }
};

// Runs on QCoreApplication, which provides the event loop for the awaited calls without a display.
// The moc output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstRpcWrapperRules)
#include "tst_rpc_wrapper_rules.moc"
