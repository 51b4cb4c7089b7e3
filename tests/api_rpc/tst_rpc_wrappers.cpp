// Every operation of the method wrappers, called through the facade against the
// dev server: the method or REST path that arrives, the parameters in their
// order and without absent optional keys, and the outcome. Rows with a REST
// twin are also run after the server answered "methodNotFound".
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

using Call = std::function<QCoro::Task<>()>;

// The lambda lives in the std::function that outcomeOfCall holds for the
// whole await, so its captures do too.
#define CALL(expr)                                                                                 \
    [=]() -> QCoro::Task<> {                                                                       \
        auto task = (expr);                                                                        \
        co_await std::move(task);                                                                  \
    }

// These ids are also written out inside the expected JSON of the rows and in the REST paths, so
// changing a constant means changing those strings too. As they have namespace scope, the lambdas
// made by CALL do not capture them but read them when the call runs.
const QString A = QStringLiteral("ws-acme");
const QString KICKOFF = QStringLiteral("acme-event-kickoff");
const QString P2P = QStringLiteral("acme-p2p-1-2");

// Rows are filled by position, so the order of the members is part of the table's format: a new
// member belongs at the end with a default, or every row shifts. The four REST members have
// defaults, so a row without a twin stops after its outcome. A null rest is what marks such a row,
// and operation_data() then makes one test of it instead of two.
struct Row
{
    // Serves as the data tag of the test, with " over REST" appended for the second run, as in
    // "forms" and "forms over REST". Tags have to stay distinct, otherwise a failure cannot be
    // traced to its row and QTest cannot select a single one.
    const char *name;
    // Invoking it starts a new task each time, which matters because a REST run invokes it twice:
    // once to meet the refusal and once more to see which route is taken afterwards.
    Call call;
    // In a REST run the same string also selects the call that the server refuses, so it has to be
    // the exact name that goes over the wire.
    const char *method;  // the JSON-RPC method, or "VERB /path" of a REST-only call
    // Compared as text with the dumped parameters, so the order of keys, the type of each value
    // and the absence of a key all count. For example, a snooze of 60 appears as "snooze":60,
    // while a snooze of 0 leaves the key out altogether, just as createForActor without a duration
    // does.
    const char *params;  // as recorded: the JSON-RPC params, or a REST call's query
    // Applies to the plain JSON-RPC run only. The REST run has restOutcome, because the same
    // failure can carry another reason there: deleting an unknown edge gives "notFound" over
    // JSON-RPC and "http_404" over REST.
    const char *outcome; // "ok" or the failure's reason
    // The REST twin after "methodNotFound": "VERB /path", its query and body.
    const char *rest = nullptr;
    // Query values are recorded as strings even where the JSON-RPC parameter is a number: the
    // forms row sends "limit":100 in its params but expects "limit":"100" here. The default is the
    // dump of an empty object, for a request without a query.
    const char *restQuery = "{}";
    // The default is the dump of a null value, which is what a request without a body leaves in
    // the record. In the POST rows the body is narrower than the JSON-RPC params: edgeCreate
    // leaves out accId, since the workspace is already in the path.
    const char *restBody = "null";
    // Left at its default, the twin has to succeed. A row that expects a failure must also spell
    // out the query and the body, since the members before this one are filled by position.
    const char *restOutcome = "ok";
};

// Sets a single flag and leaves the others at their defaults. The actorShare row expects all five
// in the request, "view":true and the remaining four false, so it also pins down that unset
// privileges are sent and not omitted.
AccessUserPrivs viewOnly()
{
    AccessUserPrivs privs;
    privs.view = true;
    return privs;
}

// Supplies the context object of the page rows. The expected JSON shows where the values end up:
// the script id as appId, and the kickoff event both as rootActorId and as actorId. The REST twins
// of those rows carry no context in either query or body.
SmartFormContext surveyContext()
{
    return SmartFormContext{QStringLiteral("acme-script-survey"), KICKOFF, KICKOFF};
}

// The table is a function-local static, built on the first call and shared by all later ones. That
// keeps references into it valid for the whole run, which operation() relies on when it holds a
// Row across its calls. It also puts the construction after the initialisation of the id constants
// above, and building it sends nothing, since the calls are only wrapped in lambdas.
const QList<Row> &rows()
{
    // Some expectations show a value being changed on the way. pageGet gets "index?step=1&mode=a"
    // plus {"step":2,"draft":true} and has to send the query step "2", mode "a", draft "true": the
    // explicit argument wins, keeps the place of the key it replaces, and becomes a string.
    // pageSend gets a field page with "other" and must send "index". searchByFields trims "  Room
    // 4 " to "Room 4". A null description is left out by actorCreate but sent as "" by
    // actorUpdate.
    static const QList<Row>
        table =
            {
                // Actors.
                {"actorGet", CALL(zelApi().actor.actorGet(A, KICKOFF)), "actor/get",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff","with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings"]})",
                 "ok"},
                {"actorByRefGet",
                 CALL(zelApi().actor.actorByRefGet(A, 1003, QStringLiteral("survey"))),
                 "actor/by-ref/get",
                 R"({"accId":"ws-acme","formId":1003,"ref":"survey","with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings"]})",
                 "ok"},
                {"actorCreate without title and description",
                 CALL(zelApi().actor.actorCreate(A, 1001, Json{{"place", "Room 4"}}, QString(),
                                                 std::nullopt, std::nullopt, QString())),
                 "actor/create",
                 R"({"accId":"ws-acme","formId":1001,"data":{"place":"Room 4"},"with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings"]})",
                 "ok"},
                {"actorCreate with ref, change, title and description",
                 CALL(zelApi().actor.actorCreate(
                     A, 1001, Json::object(), QStringLiteral("Notes"), QStringLiteral("retro-1"),
                     SmartFormChange{QStringLiteral("acme-script-survey"), {}},
                     QStringLiteral("Retro"))),
                 "actor/create",
                 R"({"accId":"ws-acme","formId":1001,"data":{},"ref":"retro-1","appId":"acme-script-survey","appSettings":null,"with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings"],"title":"Retro","description":"Notes"})",
                 "ok"},
                {"actorUpdate without data, removing the application",
                 CALL(zelApi().actor.actorUpdate(A, KICKOFF, std::nullopt, QString(),
                                                 SmartFormChange{},
                                                 QStringLiteral("Project kickoff"))),
                 "actor/update",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff","appId":null,"appSettings":null,"with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings"],"title":"Project kickoff","description":""})",
                 "ok"},
                {"actorUpdate with data",
                 CALL(zelApi().actor.actorUpdate(A, KICKOFF, Json{{"place", "Online"}},
                                                 QStringLiteral("d"), std::nullopt,
                                                 QStringLiteral("t"))),
                 "actor/update",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff","data":{"place":"Online"},"with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings"],"title":"t","description":"d"})",
                 "ok"},
                {"actorStarredUpdate", CALL(zelApi().actor.actorStarredUpdate(A, KICKOFF, true)),
                 "actor/starred/update",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff","starred":true})", "ok"},
                {"actorFilterList of events",
                 CALL(zelApi().actor.actorFilterList(A, 1001, 30, 0, SmartListType::events,
                                                     std::nullopt)),
                 "actor/filter/list",
                 R"({"accId":"ws-acme","formId":1001,"limit":30,"offset":0,"orderBy":"updatedAt","orderValue":"DESC","with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings"]})",
                 "ok"},
                {"actorFilterList of chats with every option",
                 CALL(zelApi().actor.actorFilterList(
                     A, 1001, 30, 60, SmartListType::chats, Json{{"chatType", "group"}},
                     {QStringLiteral("comment"), QStringLiteral("acme-stream-x"), false})),
                 "actor/filter/list",
                 R"({"accId":"ws-acme","formId":1001,"limit":30,"offset":60,"queryData":{"chatType":"group"},"reactionName":"comment","linkedToActorId":"acme-stream-x","starred":false,"orderBy":"updatedAt","orderValue":"DESC","with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings","lastReaction","lastReaction:user"]})",
                 "ok"},
                {"actorSearch",
                 CALL(zelApi().actor.actorSearch(A, 1001, QStringLiteral("kick"), 20)),
                 "actor/search/list",
                 R"({"accId":"ws-acme","formId":1001,"limit":20,"offset":0,"query":"kick","with":["user","privs","access","starred","reactionsStats","executionState","unreadReactions","notificationSettings","lastReaction","lastReaction:user"]})",
                 "ok"},
                {"actorFilterListQueryData",
                 CALL(
                     zelApi().actor.actorFilterListQueryData(
                         A, 1001, 100, Json{{"chatType", {{"$in", {"p2p", "group"}}}}})),
                 "actor/filter/list",
                 R"({"accId":"ws-acme","formId":1001,"limit":100,"offset":100,"queryData":{"chatType":{"$in":["p2p","group"]}},"fields":["id","title","data","createdAt","updatedAt","picture","user_id","ref"],"with":["user","access"]})",
                 "ok"},
                // Searches.
                {"aiConversations", CALL(zelApi().actorSearch.aiConversations(A, 1001, 1)),
                 "actor/filter/list",
                 R"({"accId":"ws-acme","formId":1001,"ownerIds":[1],"queryData":{"aiConsole":true},"limit":50,"offset":0,"orderBy":"updatedAt","orderValue":"DESC"})",
                 "ok"},
                {"listByForm", CALL(zelApi().actorSearch.listByForm(A, 1003)), "actor/filter/list",
                 R"({"accId":"ws-acme","formId":1003,"limit":100,"offset":0,"orderBy":"updatedAt","orderValue":"DESC"})",
                 "ok"},
                {"searchByTitle",
                 CALL(zelApi().actorSearch.searchByTitle(A, 1001, 30, QStringLiteral("Project"))),
                 "actor/search/list",
                 R"({"accId":"ws-acme","formId":1001,"query":"Project","limit":30,"offset":30})",
                 "ok"},
                {"searchByFields",
                 CALL(zelApi().actorSearch.searchByFields(A,
                                                          {QStringLiteral("title"),
                                                           QStringLiteral("place")},
                                                          1001, 0, QStringLiteral("  Room 4 "))),
                 "actor/filter/list",
                 R"({"accId":"ws-acme","formId":1001,"queryData":{"$or":[{"title":"Room 4"},{"place":"Room 4"}]},"limit":30,"offset":0})",
                 "ok"},
                {"forms", CALL(zelApi().actorSearch.forms(A)), "form/list",
                 R"({"accId":"ws-acme","limit":100,"offset":0})", "ok",
                 "GET /api/1.0/forms/templates/ws-acme", R"({"limit":"100","offset":"0"})"},
                {"formFields", CALL(zelApi().actorSearch.formFields(A, 1001)), "form/get",
                 R"({"accId":"ws-acme","formId":1001})", "ok", "GET /api/1.0/forms/1001"},
                // Reactions, attachments and AI.
                {"reaction create, bare",
                 CALL(zelApi().reaction.create(A, P2P, ReactionType::comment)), "reaction/create",
                 R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2","type":"comment","with":["user","attachments","parentActor:user"]})",
                 "ok"},
                {"reaction create, every option",
                 CALL(zelApi().reaction.create(A, P2P, ReactionType::comment,
                                               {QStringLiteral("Hello"),
                                                std::nullopt,
                                                Json{{"k", 1}},
                                                Json{{"m", true}},
                                                Json{{"e", "x"}},
                                                {}})),
                 "reaction/create",
                 R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2","type":"comment","description":"Hello","data":{"k":1},"metaInfo":{"m":true},"extra":{"e":"x"},"with":["user","attachments","parentActor:user"]})",
                 "ok"},
                {"reaction list", CALL(zelApi().reaction.list(A, P2P, 20, 0)), "reaction/list",
                 R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2","limit":20,"offset":0,"view":"flat","orderValue":"DESC","with":["user","attachments","parentActor:user"]})",
                 "ok"},
                {"reaction update of an unknown one",
                 CALL(zelApi().reaction.update(A, P2P, QStringLiteral("no-such"),
                                               QStringLiteral("x"))),
                 "reaction/update",
                 R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2","actorId":"no-such","description":"x","with":["user","attachments","parentActor:user"]})",
                 "notFound"},
                {"reaction delete of an unknown one",
                 CALL(zelApi().reaction.remove(A, P2P, QStringLiteral("no-such"))),
                 "reaction/delete",
                 R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2","actorId":"no-such"})",
                 "notFound"},
                {"reaction readUpdate", CALL(zelApi().reaction.readUpdate(A, P2P, 3, 1700000000)),
                 "reaction/read/update",
                 R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2","count":3,"time":1700000000})",
                 "ok"},
                {"attachment list", CALL(zelApi().attachment.list(A, P2P, 20, 0)),
                 "attachment/by-actor/list",
                 R"({"accId":"ws-acme","actorId":"acme-p2p-1-2","limit":20,"offset":0})", "ok"},
                {"attachment attach of an unknown file",
                 CALL(zelApi().attachment.attach(A, KICKOFF, {999999})), "attachment/attach",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff","attachmentIds":[999999]})",
                 "notFound"},
                {"attachment detach", CALL(zelApi().attachment.detach(A, KICKOFF, {999999})),
                 "attachment/detach",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff","attachmentIds":[999999]})",
                 "ok"},
                {"attachment update of an unknown file",
                 CALL(zelApi().attachment.update(A, 999999, QStringLiteral("new.txt"))),
                 "attachment/update",
                 R"({"accId":"ws-acme","attachmentId":999999,"title":"new.txt"})", "notFound"},
                {"ai taskCancel", CALL(zelApi().ai.taskCancel(A, P2P, QStringLiteral("no-such"))),
                 "ai/task/cancel",
                 R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2","reactionId":"no-such"})",
                 "notFound"},
                // Links.
                {"edgeTypeGet", CALL(zelApi().links.edgeTypeGet(A)), "edge_type/get",
                 R"({"accId":"ws-acme","name":"hierarchy"})", "ok",
                 "GET /api/1.0/edge_types/ws-acme"},
                {"edgeCreate", CALL(zelApi().links.edgeCreate(A, ZelLinkRequest{KICKOFF, P2P, 1})),
                 "edge/create",
                 R"({"accId":"ws-acme","source":"acme-event-kickoff","target":"acme-p2p-1-2","edgeTypeId":1})",
                 "ok", "POST /api/1.0/actors/link/ws-acme", R"({"forceDirection":"true"})",
                 R"({"source":"acme-event-kickoff","target":"acme-p2p-1-2","edgeTypeId":1})"},
                {"edgeDelete of an unknown edge",
                 CALL(zelApi().links.edgeDelete(A, QStringLiteral("no-such"))), "edge/delete",
                 R"({"accId":"ws-acme","edgeId":"no-such"})", "notFound",
                 "DELETE /api/1.0/actors/link/no-such", "{}", "null", "http_404"},
                {"linkedActors", CALL(zelApi().links.linkedActors(A, KICKOFF, 1)), "graph/get",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff"})", "ok",
                 "GET /api/1.0/graph/linked_actors/acme-event-kickoff", R"({"edgeTypeId":"1"})"},
                // Access and invitations.
                {"actorShare",
                 CALL(
                     zelApi().accessRule.actorShare(
                         A, KICKOFF, {AccessShare{QStringLiteral("create"), 4, viewOnly()}})),
                 "access_rule/actor/share",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff","actions":[{"action":"create","userId":4,"privs":{"view":true,"modify":false,"remove":false,"sign":false,"execute":false}}]})",
                 "ok"},
                {"templateActorsList", CALL(zelApi().accessRule.templateActorsList(A, 1001)),
                 "access_rule/templateActors/list", R"({"accId":"ws-acme","formId":1001})", "ok"},
                {"actorRequestCreate",
                 CALL(zelApi().accessRule.actorRequestCreate(A,
                                                             QStringLiteral("acme-event-private"),
                                                             true)),
                 "access_rule/actor/request/create",
                 R"({"accId":"ws-acme","actorId":"acme-event-private","modify":true})", "ok"},
                {"actorRequestConfirm of an unknown invite",
                 CALL(zelApi().accessRule.actorRequestConfirm(A, 999999)),
                 "access_rule/actor/request/confirm", R"({"accId":"ws-acme","inviteId":999999})",
                 "notFound"},
                {"actorRequestCancel of an unknown invite",
                 CALL(zelApi().accessRule.actorRequestCancel(A, 999999)),
                 "access_rule/actor/request/cancel", R"({"accId":"ws-acme","inviteId":999999})",
                 "notFound"},
                {"invite list", CALL(zelApi().invite.list(A, KICKOFF)), "invite/list",
                 R"({"accId":"ws-acme","objId":"acme-event-kickoff","objType":"actor","limit":100,"offset":0})",
                 "ok"},
                // Notifications.
                {"notification list", CALL(zelApi().notification.list(A, 30)), "notification/list",
                 R"({"accId":"ws-acme","offset":30,"limit":30})", "ok"},
                {"notification unread", CALL(zelApi().notification.unread()), "notification/unread",
                 "{}", "ok"},
                {"notification read of one actor", CALL(zelApi().notification.read(A, P2P)),
                 "notification/read", R"({"accId":"ws-acme","actorId":"acme-p2p-1-2"})", "ok"},
                {"notification read without an actor",
                 CALL(zelApi().notification.read(A, std::nullopt, false)), "notification/read",
                 R"({"accId":"ws-acme","actorId":null})", "invalidParams"},
                {"notification read of all",
                 CALL(zelApi().notification.read(A, std::nullopt, true)), "notification/read",
                 R"({"accId":"ws-acme","all":true})", "ok"},
                {"notification clear", CALL(zelApi().notification.clear(A)), "notification/clear",
                 R"({"accId":"ws-acme","all":true})", "ok"},
                {"notification settingsGet", CALL(zelApi().notification.settingsGet(A)),
                 "notification/settings/get", R"({"accId":"ws-acme"})", "ok"},
                {"notification setChannel",
                 CALL(zelApi().notification.setChannel(A, NotificationChannel::mobPush, false)),
                 "notification/settings/channel/update",
                 R"({"accId":"ws-acme","type":"notificationChannels","channel":"mobPush","enable":false})",
                 "ok"},
                {"notification muteKind for a while",
                 CALL(zelApi().notification.muteKind(A, NotificationKind::globalChats, 60)),
                 "notification/settings/create",
                 R"({"accId":"ws-acme","type":"globalChats","snooze":60})", "ok"},
                {"notification muteKind with snooze 0",
                 CALL(zelApi().notification.muteKind(A, NotificationKind::globalEvents, 0)),
                 "notification/settings/create", R"({"accId":"ws-acme","type":"globalEvents"})",
                 "ok"},
                {"notification unmuteKind",
                 CALL(zelApi().notification.unmuteKind(A, NotificationKind::globalEvents)),
                 "notification/settings/delete", R"({"accId":"ws-acme","type":"globalEvents"})",
                 "ok"},
                {"notification createForActor",
                 CALL(zelApi().notification.createForActor(A, P2P, 15)),
                 "notification/settings/create",
                 R"({"accId":"ws-acme","type":"actor","objId":"acme-p2p-1-2","snooze":15})", "ok"},
                {"notification createForActor for ever",
                 CALL(zelApi().notification.createForActor(A, P2P)), "notification/settings/create",
                 R"({"accId":"ws-acme","type":"actor","objId":"acme-p2p-1-2"})", "ok"},
                {"notification deleteForActor", CALL(zelApi().notification.deleteForActor(A, P2P)),
                 "notification/settings/delete",
                 R"({"accId":"ws-acme","type":"actor","objId":"acme-p2p-1-2"})", "ok"},
                // Pages, scripts and widgets.
                {"pageGet",
                 CALL(zelApi().pages.pageGet(surveyContext(), QStringLiteral("index?step=1&mode=a"),
                                             Json{{"step", 2}, {"draft", true}},
                                             QStringLiteral("survey"), A)),
                 "page/get",
                 R"({"accId":"ws-acme","ref":"survey","envTitle":"production","page":"index","query":{"step":"2","mode":"a","draft":"true"},"context":{"appId":"acme-script-survey","rootActorId":"acme-event-kickoff","actorId":"acme-event-kickoff"}})",
                 "ok", "GET /api/1.0/pages/ws-acme/survey/production/index",
                 R"({"step":"2","mode":"a","draft":"true"})"},
                {"pageSend",
                 CALL(zelApi().pages.pageSend(surveyContext(),
                                              Json{{"mood", "fine"}, {"page", "other"}},
                                              QStringLiteral("index"), Json::object(),
                                              QStringLiteral("survey"), A)),
                 "page/send",
                 R"({"mood":"fine","page":"index","accId":"ws-acme","ref":"survey","envTitle":"production","query":{},"context":{"appId":"acme-script-survey","rootActorId":"acme-event-kickoff","actorId":"acme-event-kickoff"}})",
                 "ok", "POST /api/1.0/pages/ws-acme/survey/production/index", "{}",
                 R"({"mood":"fine","page":"index"})"},
                {"scriptGet",
                 CALL(zelApi().pages.scriptGet(A, QStringLiteral("acme-script-survey"))),
                 "application/get", R"({"accId":"ws-acme","actorId":"acme-script-survey"})", "ok",
                 "GET /api/1.0/applications/acme-script-survey"},
                {"pageConfigGet", CALL(zelApi().pages.pageConfigGet(QStringLiteral("survey"), A)),
                 "page/config/get", R"({"accId":"ws-acme","ref":"survey","envTitle":"production"})",
                 "ok", "GET /api/1.0/pages/ws-acme/survey/production"},
                {"widget chatCreate",
                 CALL(zelApi().widget.chatCreate(A, QStringLiteral("ai-console"))),
                 "widget/chat/by-ref/create",
                 R"({"accId":"ws-acme","ref":"ai-console","with":["user","privs","access"]})",
                 "ok"},
                // Meetings, users and push tokens.
                {"meet tokenCreate", CALL(zelApi().meet.tokenCreate(A, KICKOFF)),
                 "meet/token/create", R"({"accId":"ws-acme","actorId":"acme-event-kickoff"})",
                 "ok"},
                {"meet callCreate", CALL(zelApi().meet.callCreate(A, P2P, 2)), "meet/call/create",
                 R"({"accId":"ws-acme","actorId":"acme-p2p-1-2","callTo":2})", "ok"},
                {"meet userList", CALL(zelApi().meet.userList(A, KICKOFF)), "meet/user/list",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff"})", "ok"},
                {"meet transcriptionList", CALL(zelApi().meet.transcriptionList(A, KICKOFF, 0)),
                 "meet/transcription/list",
                 R"({"accId":"ws-acme","actorId":"acme-event-kickoff","limit":100,"offset":0})",
                 "ok"},
                {"user list", CALL(zelApi().user.list(A, 200)), "user/list",
                 R"({"accId":"ws-acme","limit":200,"offset":200})", "ok"},
                {"user groupList", CALL(zelApi().user.groupList(A, 0)), "group/list",
                 R"({"accId":"ws-acme","limit":200,"offset":0})", "ok"},
                {"user get", CALL(zelApi().user.get(A, 3)), "user/get",
                 R"({"accId":"ws-acme","userId":3})", "ok"},
            };
    return table;
}

// Both sides of a comparison are text, so a mismatch is printed as readable JSON. The dump is
// compact, without spaces after colons or commas, and the expected strings have to be written the
// same way. The text is UTF-8, which fromStdString expects.
QString dump(const Json &value)
{
    return QString::fromStdString(value.dump());
}

} // namespace

// One server process state serves the whole class: it is started once, and prepared again before
// each data row. operation() covers the table, while the push token calls have a slot of their own
// because they take the site and session as arguments and need the configured ones to be
// different.
class TstRpcWrappers : public QObject
{
    Q_OBJECT

    SignedInServer m_server;
    // The server fixture gets a pointer to this list, so init() empties it in place between tests.
    QStringList m_analytics;

    // Hands out a reference to the fixture's own list, not a copy, so what it refers to changes
    // with further calls and with a reset. Code that needs the state of one moment has to copy it,
    // as operation() does.
    const QList<zeldev::RecordedRequest> &recorded() { return m_server.recorded(); }

    // Makes the server answer one call of this method as if it did not know it, which is the
    // condition under which a wrapper with a REST twin switches over. It has to run before the
    // call under test.
    void forceMethodNotFound(const char *method)
    {
        // With "times" at 1 the fault is used up by the first matching call. A second JSON-RPC
        // attempt would therefore get a normal answer, which is what makes the last check of
        // operation() meaningful.
        QVERIFY(m_server.fault(Json{
            {"match", method}, {"mode", "rpcError"}, {"reason", "methodNotFound"}, {"times", 1}}));
    }

private Q_SLOTS:
    // Runs once before the first test. If a check in here fails, QTest skips the test functions
    // altogether instead of letting every row fail for want of a server.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_analytics);
    }

    // QTest runs this before every data row, not just once per test function. operation() looks at
    // the first recorded call and at the exact number of calls, so each row has to begin with an
    // empty record.
    void init()
    {
        QVERIFY(m_server.prepare());
        // Done after prepare(), so that anything reported during the preparation is dropped as
        // well.
        m_analytics.clear();
    }

    // QTest pairs this with operation() by the _data suffix. The column holds the index into
    // rows() and not the Row itself, because a column type has to be known to Qt's meta-type
    // system. A row with a twin gives two tests, so either route can fail or be selected alone.
    void operation_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("viaRest");
        for (int i = 0; i < rows().size(); ++i) {
            // The streamed types must be exactly those of the columns declared above, int and then
            // bool; QTest checks them at run time and does not convert.
            QTest::newRow(rows()[i].name) << i << false;
            // addRow formats like printf, hence the name goes in as an argument and not as the
            // format, and a percent sign in a row's name would do no harm.
            if (rows()[i].rest)
                QTest::addRow("%s over REST", rows()[i].name) << i << true;
        }
    }
    // Both variants share the first half: the JSON-RPC call must arrive with the right method and
    // parameters, even when the server is going to refuse it. The plain run then checks the
    // outcome and ends. The REST run goes on to the second request and finally repeats the call to
    // see that the refusal was remembered.
    void operation()
    {
        QFETCH(int, row);
        QFETCH(bool, viaRest);
        const Row &r = rows()[row];
        if (viaRest)
            forceMethodNotFound(r.method);
        // The failure, if there is one, comes back as its reason in the returned text, so rows
        // that expect "notFound" need no separate path. The task has finished when this returns,
        // and the record can be read.
        const QString outcome = runCall(r.call);
        // auto drops the reference, so this is a copy. The entries compared below stay as they are
        // while the server is reset and called again further down.
        const auto calls = recorded();
        // Guards first(), which must not be called on an empty list. The record is empty if the
        // wrapper gave up before it sent anything.
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.first().method, QString::fromLatin1(r.method));
        QCOMPARE(dump(calls.first().params), QString::fromUtf8(r.params));
        if (!viaRest) {
            // Checked before the number of calls, so that a failure first shows the reason the
            // operation reported.
            QCOMPARE(outcome, QString::fromLatin1(r.outcome));
            // Exactly one request, also for the rows that end in "notFound". For edgeDelete, which
            // has a twin, this shows that an ordinary error from the method does not lead to a
            // second attempt over REST.
            QCOMPARE(calls.size(), 1);
            return;
        }
        QCOMPARE(outcome, QString::fromLatin1(r.restOutcome));
        // Has to precede the access to calls[1]. The two entries are the refused JSON-RPC call and
        // the REST request that replaced it; a third would mean a repeated attempt.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[1].method, QString::fromLatin1(r.rest));
        QCOMPARE(dump(calls[1].params), QString::fromUtf8(r.restQuery));
        // For pageSend this is {"mood":"fine","page":"index"}: the form's own fields with the page
        // name, without the accId, ref, envTitle and context that surround them in the JSON-RPC
        // params.
        QCOMPARE(dump(calls[1].body), QString::fromUtf8(r.restBody));
        // The host is now known to lack the method: the next call goes to REST at once.
        QVERIFY(m_server.reset());
        // The page rows now make the same call a second time. An answer kept from the first round
        // would leave the record empty, where the next check expects one request.
        RpcPages::resetCachesForTest(&Clock::system());
        // The outcome is dropped because only the route matters in this round; the outcome over
        // REST has been compared above.
        runCall(r.call);
        QCOMPARE(recorded().size(), 1);
        // The count alone would not be enough. The forced fault was good for one call only, so a
        // renewed JSON-RPC attempt could succeed and would leave a single entry too. Only the
        // recorded method tells the two routes apart.
        QCOMPARE(recorded().first().method, QString::fromLatin1(r.rest));
    }

    // Calls the push token wrappers while the configuration points to a different site and
    // session, then reads the record of the dev server. Requests that followed the configuration
    // would not show up there.
    void pushTokensGoToTheNamedSiteWithItsSession()
    {
        // The current site is another one: the named site and session are used.
        const QString site = m_server.site();
        // Both values are taken before the configuration is overwritten. They serve as the
        // arguments of the three calls and later as the values to restore.
        const QString sid = m_server.session();
        // The top-level domain .invalid is reserved and does not resolve, so a request sent to the
        // current site by mistake fails and cannot reach some real host.
        Config::setCurrentSite(QStringLiteral("https://elsewhere.invalid"));
        Config::setSessionToken(QStringLiteral("not-this-one"));
        const QString created = runCall(
            CALL(zelApi().pushToken.create(QStringLiteral("push-1"), std::nullopt, site, sid)));
        const QString removed = runCall(CALL(zelApi().pushToken.remove(site, sid)));
        // The same push token again, now with a second one for VoIP. The first call passed
        // std::nullopt in that place, so the two records show the key absent and present.
        const QString voip = runCall(CALL(zelApi().pushToken.create(
            QStringLiteral("push-1"), QStringLiteral("voip-1"), site, sid)));
        // Restored before the first comparison, because a failing QCOMPARE returns from the
        // function at once and would otherwise leave the wrong site and session behind for
        // whatever runs next.
        Config::setCurrentSite(site);
        Config::setSessionToken(sid);
        QCOMPARE(created, QStringLiteral("ok"));
        QCOMPARE(removed, QStringLiteral("ok"));
        QCOMPARE(voip, QStringLiteral("ok"));
        // Also protects the indexed reads below. The calls ran one after another, so the record
        // has them in the order create, delete, create.
        QCOMPARE(recorded().size(), 3);
        QCOMPARE(recorded()[0].method, QStringLiteral("push_token/create"));
        // The record shows a placeholder where the token was, so this proves which keys were sent,
        // not their values. An absent VoIP token must not appear as null.
        QCOMPARE(dump(recorded()[0].params), QStringLiteral(R"({"pushToken":"[redacted]"})"));
        QCOMPARE(recorded()[1].method, QStringLiteral("push_token/delete"));
        // The deletion names no token in its parameters; the site and the session passed to it are
        // all that the caller supplies.
        QCOMPARE(dump(recorded()[1].params), QStringLiteral("{}"));
        QCOMPARE(dump(recorded()[2].params),
                 QStringLiteral(R"({"pushToken":"[redacted]","pushTokenVoip":"[redacted]"})"));
    }
};

// Runs the tests with a QCoreApplication, which supplies the event loop for the asynchronous calls
// without needing a display. The .moc include that follows is required because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(TstRpcWrappers)
#include "tst_rpc_wrappers.moc"
