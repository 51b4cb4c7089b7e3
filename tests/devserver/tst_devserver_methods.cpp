// Every method group's main path and its refusals, the REST twins, uploads
// and downloads.
#include "dev_server_fixture.h"

#include "core/text/bb_code_parser.h"

#include <QHttpMultiPart>
#include <QRegularExpression>
#include <QtTest>

using namespace zeldev;

namespace {
// The expansions to ask for when reading one actor. The answer gains a field per name, so
// actorReadsAndRights and actorWrites can read "privs", "access" and "user" without further calls.
const Json kActorWith = Json::array({"user", "privs", "access", "starred", "reactionsStats",
                                     "executionState", "unreadReactions", "notificationSettings"});
// "parentActor:user" asks for a nested expansion: the parent message and, inside it, that
// message's author. reactionsThread reads both back from Bruno's reply.
const Json kReactionWith = Json::array({"user", "attachments", "parentActor:user"});
} // namespace

// Drives one running dev server through signed-in clients and checks what the RPC and REST routes
// answer. Qt Test runs the slots in declaration order against the same fixture, so what one test
// writes is still there for the next. The order matters: actorReadsAndRights and linksAndRest
// expect Alice to be refused on acme-event-private, and accessAndInvites later gives her access to
// it. Tests call ok() when they expect a result and reason() when they expect a refusal, and most
// calls go out as Alice.
class TstDevServerMethods : public QObject
{
    Q_OBJECT
private:
    // Makes the call as Alice unless another client is given, and returns the "result" part of the
    // answer. A failed call gives a null Json, which is not equal to Json::object(). Comparing
    // with an empty object therefore tells a success without content from a failure.
    Json ok(const QString &method, const Json &params = Json::object(),
            TestClient *client = nullptr)
    {
        const HttpResult r = (client ? client : m_alice.get())->rpc(method, params);
        // The helper does not fail the test itself. The caller's comparison would show just a null
        // value, so the status and body are logged here to explain it.
        if (r.status != 200 || !r.json.contains("result"))
            qWarning() << method << r.status << r.body;
        return r.status == 200 && r.json.contains("result") ? r.json["result"] : Json();
    }
    // The counterpart of ok() for expected refusals: returns error.data.reason as text. It looks
    // at the JSON body and not at the HTTP status, so refusals made on the HTTP level are checked
    // through rpc() or send() directly.
    QString reason(const QString &method, const Json &params, TestClient *client = nullptr)
    {
        const HttpResult r = (client ? client : m_alice.get())->rpc(method, params);
        // An unexpected success becomes a readable marker that matches no real reason, so the
        // caller's QCOMPARE fails and shows what happened.
        if (!r.json.is_object() || !r.json.contains("error"))
            return QStringLiteral("<no error>");
        return QString::fromStdString(r.json["error"]["data"]["reason"].get<std::string>());
    }
    // Posts a two-part form, the workspace id and then the file, as Alice, and blocks until the
    // reply ends. The HTTP status goes out through the pointer, which must not be null, and the
    // raw body is returned. If no HTTP status arrived, the attribute is invalid and the status
    // becomes 0, which matches none of the expected codes.
    QByteArray upload(const QByteArray &accId, const QString &name, const QByteArray &type,
                      const QByteArray &content, int *status)
    {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QByteArray("form-data; name=\"accId\""));
        field.setBody(accId);
        QHttpPart file;
        file.setHeader(
            QNetworkRequest::ContentDispositionHeader,
            QByteArray(QByteArray("form-data; name=\"file\"; filename=\"") + name.toUtf8() + '"'));
        // The type declared here for the part is the one uploadAttachDownload expects back, first
        // in the upload answer and later as the content type of the download.
        file.setHeader(QNetworkRequest::ContentTypeHeader, type);
        file.setBody(content);
        multi->append(field);
        multi->append(file);
        QNetworkRequest request(QUrl(m_fixture.site() + QStringLiteral("/api/2.0/rest/upload")));
        // This request is built by hand and not through TestClient::send, so the TLS settings and
        // the session header have to be set here.
        request.setSslConfiguration(m_fixture.tls());
        request.setRawHeader("Authorization", "Bearer " + m_alice->session().toLatin1());
        QNetworkReply *reply = m_alice->network().post(request, multi);
        // The network manager does not take ownership of the multipart body, which must live until
        // the request is done. Making it a child of the reply ties the two lifetimes together.
        multi->setParent(reply);
        // The finished signal is delivered from the event loop, which first runs inside wait(), so
        // a spy created after post() still catches it. The wait gives up after 20 seconds.
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(20000);
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        // This also frees the multipart body, its child. The status and body were copied out
        // before.
        delete reply;
        return body;
    }

private Q_SLOTS:
    void initTestCase();
    void startupBatch();
    void batchRefusals();
    void formsAndUsers();
    void actorReadsAndRights();
    void actorLists_data();
    void actorLists();
    void actorListPagingAndSearch();
    void actorWrites();
    void reactionsThread();
    void uploadAttachDownload();
    void downloadNamesAreChecked_data();
    void downloadNamesAreChecked();
    void demoFilesDownload_data();
    void demoFilesDownload();
    void demoFilesPaging();
    void linksAndRest();
    void accessAndInvites();
    void notifications();
    void pagesAndWidgets();
    void meetings();
    void avatarsArePublicImages();
    void seededMessagesSpeakTheMarkup();

private:
    // Declared before the clients, which are built from it. Members are destroyed in reverse
    // order, so the server outlives the clients.
    DevServerFixture m_fixture;
    // User 1, the default caller in ok(), reason() and upload(). Null until initTestCase has run.
    std::unique_ptr<TestClient> m_alice;
    // User 2, who shares the chat acme-p2p-1-2 with Alice but lacks rights she has on other
    // actors. Used mainly to provoke refusals.
    std::unique_ptr<TestClient> m_bruno;
};

// Qt Test runs this before the other slots and skips them if it fails, so the tests can use both
// clients without checking them. The user ids 1 and 2 are fixed points: later checks compare
// authors, chat members and statistics with them.
void TstDevServerMethods::initTestCase()
{
    QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error()));
    m_alice = std::make_unique<TestClient>(m_fixture);
    m_bruno = std::make_unique<TestClient>(m_fixture);
    QVERIFY(!m_alice->signIn(1).isEmpty());
    QVERIFY(!m_bruno->signIn(2).isEmpty());
}

// Sends two calls in one batch and reads the answers by position: entry 0 is the configuration,
// entry 1 the system forms. Each entry wraps its own "result", just as a single call would.
void TstDevServerMethods::startupBatch()
{
    const Json r =
        ok(QStringLiteral("batch"),
           Json{{"list",
                 {{{"method", "config/get"}, {"params", Json::object()}},
                  {{"method", "form/system/list"}, {"params", {{"accId", "ws-acme"}}}}}}});
    QCOMPARE(r["list"].size(), 2u);
    const Json &config = r["list"][0]["result"];
    // QVERIFY2 prints the key, so a failure tells which of the four settings is absent or not a
    // string.
    for (const char *key : {"avatarPath", "realtimeApi", "livekitUrl", "saUrl"})
        QVERIFY2(config[key].is_string(), key);
    // The path has to keep the literal text {userId}. It is a template and not the address of one
    // user's picture.
    QVERIFY(config["avatarPath"].get<std::string>().find("{userId}") != std::string::npos);
    QCOMPARE(config["featureFlags"]["aiAgent"], true);
    QStringList titles;
    for (const Json &f : r["list"][1]["result"]["list"]) {
        QVERIFY(f["id"].is_number_integer());
        QVERIFY(f["type"].is_string());
        titles << QString::fromStdString(f["title"].get<std::string>());
    }
    QVERIFY(titles.contains(QStringLiteral("Events")));
    QVERIFY(titles.contains(QStringLiteral("Streams")));
}

// Shows the two levels of refusal. A batch whose "list" is not an array fails as a whole, while a
// bad entry fails alone and the batch itself still succeeds.
void TstDevServerMethods::batchRefusals()
{
    QCOMPARE(reason(QStringLiteral("batch"), Json{{"list", "x"}}), QStringLiteral("invalidParams"));
    // Four bad entries, answered in the order sent: a batch inside a batch, an unknown method, a
    // workspace Alice may not use, and a bare number where an object is expected. ok() returning a
    // result here already proves that bad entries do not sink the batch.
    const Json r = ok(QStringLiteral("batch"),
                      Json{{"list",
                            {{{"method", "batch"}, {"params", Json::object()}},
                             {{"method", "no/such"}},
                             {{"method", "user/list"}, {"params", {{"accId", "ws-other"}}}},
                             7}}});
    QCOMPARE(r["list"][0]["error"]["data"]["reason"], "invalidParams");
    QCOMPARE(r["list"][1]["error"]["data"]["reason"], "methodNotFound");
    QCOMPARE(r["list"][2]["error"]["data"]["reason"], "accessDenied");
    QCOMPARE(r["list"][3]["error"]["data"]["reason"], "invalidParams");
    // This client never signs in. It is turned away with HTTP 401 even for an empty list, so the
    // status is compared and not a reason.
    TestClient anonymous(m_fixture);
    QCOMPARE(anonymous.rpc(QStringLiteral("batch"), Json{{"list", Json::array()}}).status, 401);
}

// Reads forms, users and groups, and shows that ids are looked up within a workspace. User 7 is
// found through ws-acme but gives notFound through ws-north.
void TstDevServerMethods::formsAndUsers()
{
    const Json forms =
        ok(QStringLiteral("form/list"), Json{{"accId", "ws-acme"}, {"limit", 100}, {"offset", 0}});
    QCOMPARE(forms["list"].size(), 4u);
    const Json form = ok(QStringLiteral("form/get"), Json{{"accId", "ws-acme"}, {"formId", 1010}});
    QCOMPARE(form["form"]["sections"][0]["content"][0]["class"], "edit");
    // An id that ws-acme does not offer is answered with notFound and not with accessDenied.
    QCOMPARE(reason(QStringLiteral("form/get"), Json{{"accId", "ws-acme"}, {"formId", 2001}}),
             QStringLiteral("notFound"));
    const Json users =
        ok(QStringLiteral("user/list"), Json{{"accId", "ws-north"}, {"limit", 200}, {"offset", 0}});
    QCOMPARE(users["list"].size(), 4u);
    const Json groups =
        ok(QStringLiteral("group/list"), Json{{"accId", "ws-acme"}, {"limit", 200}, {"offset", 0}});
    QCOMPARE(groups["list"].size(), 2u);
    QCOMPARE(groups["list"][0]["nick"], "Design");
    QCOMPARE(ok(QStringLiteral("user/get"), Json{{"accId", "ws-acme"}, {"userId", 7}})["nick"],
             "Grace Liu");
    QCOMPARE(reason(QStringLiteral("user/get"), Json{{"accId", "ws-north"}, {"userId", 7}}),
             QStringLiteral("notFound"));
}

// Reads the same chat by id and by reference, then walks through the refusals. The workspace given
// in the call counts: the chat that opens through ws-acme is notFound through ws-north.
void TstDevServerMethods::actorReadsAndRights()
{
    const Json chat =
        ok(QStringLiteral("actor/get"),
           Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}, {"with", kActorWith}});
    QCOMPARE(chat["ref"], "p2pConversation_1_2");
    QCOMPARE(chat["data"]["chatType"], "p2p");
    QCOMPARE(chat["access"].size(), 2u);
    QCOMPARE(chat["privs"]["modify"], true);
    QVERIFY(chat["user"].is_object());
    // The reference is looked up together with the form id, and has to lead to the same actor as
    // the read by id above.
    const Json byRef = ok(QStringLiteral("actor/by-ref/get"), Json{{"accId", "ws-acme"},
                                                                   {"formId", 1001},
                                                                   {"ref", "p2pConversation_1_2"},
                                                                   {"with", Json::array()}});
    QCOMPARE(byRef["id"], "acme-p2p-1-2");
    // The private event exists but is closed to Alice at this point. accessAndInvites later opens
    // it to her, so this check must run before that test.
    QCOMPARE(reason(QStringLiteral("actor/get"),
                    Json{{"accId", "ws-acme"}, {"actorId", "acme-event-private"}}),
             QStringLiteral("accessDenied"));
    QCOMPARE(reason(QStringLiteral("actor/get"),
                    Json{{"accId", "ws-north"}, {"actorId", "acme-p2p-1-2"}}),
             QStringLiteral("notFound"));
    QCOMPARE(reason(QStringLiteral("actor/by-ref/get"),
                    Json{{"accId", "ws-acme"}, {"formId", 1001}, {"ref", "none"}}),
             QStringLiteral("notFound"));
}

// Each row pairs a filter with what the returned actors' chatType must look like. "any chat" and
// "none" are markers that actorLists treats specially, and other text is compared literally, as
// with "p2p". The filters are kept as JSON text and parsed in the test.
void TstDevServerMethods::actorLists_data()
{
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QString>("expectChatType");
    QTest::newRow("chats") << QByteArray(R"({"chatType":{"$in":["p2p","group"]}})") << "any chat";
    // An actor without a chatType also passes a $nin filter. The row goes further and expects that
    // nothing else comes back, so the expected value is "none".
    QTest::newRow("events") << QByteArray(R"({"chatType":{"$nin":["p2p","group"]}})") << "none";
    QTest::newRow("direct") << QByteArray(R"({"chatType":"p2p"})") << "p2p";
    // Matches on either of two flags and says nothing about chatType. The actors it finds are
    // expected to have none.
    QTest::newRow("live")
        << QByteArray(R"({"$or":[{"isActiveMeeting":true},{"isPersistentMeeting":true}]})")
        << "none";
}

// Runs once per row of actorLists_data and checks three things on the returned actors: the filter
// held, the newest come first, and Alice may view them.
void TstDevServerMethods::actorLists()
{
    QFETCH(QByteArray, filter);
    QFETCH(QString, expectChatType);
    const Json r = ok(QStringLiteral("actor/filter/list"),
                      Json{{"accId", "ws-acme"},
                           {"formId", 1001},
                           {"limit", 30},
                           {"offset", 0},
                           {"queryData", Json::parse(filter.toStdString())},
                           {"starred", false},
                           {"orderBy", "updatedAt"},
                           {"orderValue", "DESC"},
                           {"with", {"user", "privs", "lastReaction", "lastReaction:user"}}});
    QVERIFY(r["list"].is_array());
    // Without this, an empty answer would pass, because the loop below would have nothing to
    // check.
    QVERIFY(!r["list"].empty());
    // Starts at the largest value so that the first actor passes. Equal times are allowed: 900,
    // 700, 700 is accepted, while 700 followed by 900 fails.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const Json &a : r["list"]) {
        // value() turns a missing chatType into an empty string, which is what the "none" rows
        // test for.
        const std::string type = a["data"].value("chatType", std::string());
        if (expectChatType == QLatin1String("any chat"))
            QVERIFY(type == "p2p" || type == "group");
        else if (expectChatType == QLatin1String("none"))
            QVERIFY(type.empty());
        else
            QCOMPARE(QString::fromStdString(type), expectChatType);
        QVERIFY(a["updatedAt"].get<qint64>() <= previous);
        previous = a["updatedAt"].get<qint64>();
        // Rights are applied to lists too: an actor that Alice may not view should not appear at
        // all, whatever the filter matched.
        QVERIFY(a["privs"]["view"].get<bool>());
    }
}

// Covers paging, text search and the query operators of the filter, including one that must be
// refused.
void TstDevServerMethods::actorListPagingAndSearch()
{
    auto page = [&](int offset) {
        return ok(QStringLiteral("actor/filter/list"), Json{{"accId", "ws-acme"},
                                                            {"formId", 1001},
                                                            {"limit", 10},
                                                            {"offset", offset}})["list"];
    };
    const Json first = page(0);
    const Json second = page(10);
    QCOMPARE(first.size(), 10u);
    // Compares the last entry of the first page with the first entry of the second. An offset that
    // is off by one would repeat an actor exactly here.
    QVERIFY(first[9]["id"] != second[0]["id"]);
    const Json found = ok(QStringLiteral("actor/search/list"), Json{{"accId", "ws-acme"},
                                                                    {"formId", 1001},
                                                                    {"limit", 30},
                                                                    {"offset", 0},
                                                                    {"query", "kickoff"},
                                                                    {"with", Json::array()}});
    QCOMPARE(found["list"].size(), 1u);
    QCOMPARE(found["list"][0]["title"], "Project kickoff");
    // The three branches cover the shapes "type" can have: a plain string, a list of objects with
    // a "value", or no such field. The count of 3 needs the branches to be joined as alternatives.
    const Json streams =
        ok(QStringLiteral("actor/filter/list"),
           Json{{"accId", "ws-acme"},
                {"formId", 1002},
                {"limit", 100},
                {"offset", 0},
                {"queryData", Json::parse("{\"$or\": [{\"type\": \"events\"}, "
                                          "{\"type\": {\"$in\": [{\"value\": \"events\"}]}}, "
                                          "{\"type\": {\"$exists\": false}}]}")}});
    QCOMPARE(streams["list"].size(), 3u);
    // An operator the server does not support has to be refused. Ignoring it would quietly return
    // actors the caller did not ask for.
    QCOMPARE(
        reason(
            QStringLiteral("actor/filter/list"),
            Json{{"accId", "ws-acme"}, {"formId", 1001}, {"queryData", {{"x", {{"$where", 1}}}}}}),
        QStringLiteral("invalidParams"));
}

// Follows one actor through create, update and star, carrying its id along, and then tries the
// writes that must fail. The event stays on the server afterwards.
void TstDevServerMethods::actorWrites()
{
    const Json created = ok(QStringLiteral("actor/create"), Json{{"accId", "ws-acme"},
                                                                 {"formId", 1001},
                                                                 {"data", {{"place", "Lab"}}},
                                                                 {"with", kActorWith},
                                                                 {"title", "Retro"}});
    const std::string id = created["id"].get<std::string>();
    QCOMPARE(created["title"], "Retro");
    // Whoever creates an actor may modify it at once, without an access rule being shared first.
    QCOMPARE(created["privs"]["modify"], true);
    // Sends null for the application fields and an empty description, which must be accepted next
    // to real changes. The place goes from "Lab" to "Hall".
    const Json updated = ok(QStringLiteral("actor/update"), Json{{"accId", "ws-acme"},
                                                                 {"actorId", id},
                                                                 {"data", {{"place", "Hall"}}},
                                                                 {"appId", nullptr},
                                                                 {"appSettings", nullptr},
                                                                 {"with", kActorWith},
                                                                 {"title", "Retro 2"},
                                                                 {"description", ""}});
    QCOMPARE(updated["title"], "Retro 2");
    QCOMPARE(updated["data"]["place"], "Hall");
    QCOMPARE(ok(QStringLiteral("actor/starred/update"),
                Json{{"accId", "ws-acme"}, {"actorId", id}, {"starred", true}}),
             Json::object());
    // Expects exactly one hit, so this relies on Alice having no other starred actor when the test
    // runs.
    const Json starred = ok(QStringLiteral("actor/filter/list"), Json{{"accId", "ws-acme"},
                                                                      {"formId", 1001},
                                                                      {"limit", 30},
                                                                      {"offset", 0},
                                                                      {"starred", true},
                                                                      {"with", {"starred"}}});
    QCOMPARE(starred["list"].size(), 1u);
    QCOMPARE(starred["list"][0]["id"], id);
    // Bruno has no rights on it; with view only he may not edit the kickoff.
    QCOMPARE(reason(QStringLiteral("actor/update"),
                    Json{{"accId", "ws-acme"}, {"actorId", id}, {"title", "x"}}, m_bruno.get()),
             QStringLiteral("accessDenied"));
    QCOMPARE(reason(QStringLiteral("actor/update"),
                    Json{{"accId", "ws-acme"}, {"actorId", "acme-event-kickoff"}, {"title", "x"}},
                    m_bruno.get()),
             QStringLiteral("accessDenied"));
    // "data" is left out here. The next call sends it as an empty object and gets past this check,
    // so the field is required but may be empty.
    QCOMPARE(reason(QStringLiteral("actor/create"), Json{{"accId", "ws-acme"}, {"formId", 1001}}),
             QStringLiteral("invalidParams"));
    // The reference already belongs to the chat between users 1 and 2 on the same form. A second
    // actor with it is refused, which keeps the lookup by reference unambiguous.
    QCOMPARE(reason(QStringLiteral("actor/create"), Json{{"accId", "ws-acme"},
                                                         {"formId", 1001},
                                                         {"data", Json::object()},
                                                         {"ref", "p2pConversation_1_2"}}),
             QStringLiteral("alreadyExists"));
}

// Plays a short conversation between Alice and Bruno in their chat: a comment, a reply, a read
// mark, an edit and a delete, followed by signing an event. Each request starts as a copy of base,
// and update() merges the extra keys into that copy, so base stays unchanged.
void TstDevServerMethods::reactionsThread()
{
    const Json base{{"accId", "ws-acme"}, {"rootActorId", "acme-p2p-1-2"}};
    Json create = base;
    create.update(Json{{"type", "comment"},
                       {"description", "[b]Hi[/b]"},
                       {"data", {{"rid", "rid-1"}}},
                       {"with", kReactionWith}});
    const Json made = ok(QStringLiteral("reaction/create"), create);
    QCOMPARE(made["data"]["type"], "comment");
    // The "rid" sent by the caller has to come back unchanged, so that a client can match the
    // stored message with the one it sent.
    QCOMPARE(made["data"]["rid"], "rid-1");
    QCOMPARE(made["user"]["id"], 1);
    const std::string id = made["id"].get<std::string>();

    Json reply = base;
    // parentId makes this an answer to Alice's comment. The parent comes back expanded under
    // parentActor, with Alice, user 1, as its author.
    reply.update(Json{
        {"type", "comment"}, {"description", "re"}, {"parentId", id}, {"with", kReactionWith}});
    const Json answered = ok(QStringLiteral("reaction/create"), reply, m_bruno.get());
    QCOMPARE(answered["parentActor"]["id"], id);
    QCOMPARE(answered["parentActor"]["user"]["id"], 1);

    Json read = base;
    // Bruno marks the chat as read up to the creation time of his own reply. The list that Alice
    // loads next must report that same time as readTime.
    read.update(Json{{"count", 1}, {"time", answered["createdAt"]}});
    QCOMPARE(ok(QStringLiteral("reaction/read/update"), read, m_bruno.get()), Json::object());
    Json list = base;
    list.update(Json{{"limit", 5},
                     {"offset", 0},
                     {"view", "flat"},
                     {"orderValue", "DESC"},
                     {"with", kReactionWith}});
    const Json page = ok(QStringLiteral("reaction/list"), list);
    // With DESC the newest message comes first, so the reply is at index 0 and the comment it
    // answers comes after it.
    QCOMPARE(page["list"][0]["id"], answered["id"]);
    QCOMPARE(page["readTime"], answered["createdAt"]);
    QVERIFY(page["list"].size() <= 5u);

    Json edit = base;
    edit.update(Json{{"actorId", id}, {"description", "edited"}, {"with", kReactionWith}});
    QCOMPARE(ok(QStringLiteral("reaction/update"), edit)["description"], "edited");
    // The same edit that succeeded for the author is refused for Bruno: being a member of the chat
    // is not enough to change another user's message.
    QCOMPARE(reason(QStringLiteral("reaction/update"), edit, m_bruno.get()),
             QStringLiteral("accessDenied"));
    Json del = base;
    del["actorId"] = id;
    // The order matters. Bruno's attempt must come while the comment still exists to get
    // accessDenied, then Alice deletes it, and her second delete finds nothing.
    QCOMPARE(reason(QStringLiteral("reaction/delete"), del, m_bruno.get()),
             QStringLiteral("accessDenied"));
    QCOMPARE(ok(QStringLiteral("reaction/delete"), del), Json::object());
    QCOMPARE(reason(QStringLiteral("reaction/delete"), del), QStringLiteral("notFound"));

    Json bad = base;
    bad.update(Json{{"type", "shout"}});
    QCOMPARE(reason(QStringLiteral("reaction/create"), bad), QStringLiteral("invalidParams"));
    Json sign{{"accId", "ws-acme"}, {"rootActorId", "acme-event-kickoff"}, {"type", "sign"}};
    // Bruno is refused first, then Alice signs, and her second signature is notAllowed. One
    // signature per user is what keeps the count below at 1.
    QCOMPARE(reason(QStringLiteral("reaction/create"), sign, m_bruno.get()),
             QStringLiteral("accessDenied"));
    QVERIFY(ok(QStringLiteral("reaction/create"), sign).is_object());
    QCOMPARE(reason(QStringLiteral("reaction/create"), sign), QStringLiteral("notAllowed"));
    const Json stats = ok(QStringLiteral("actor/get"), Json{{"accId", "ws-acme"},
                                                            {"actorId", "acme-event-kickoff"},
                                                            {"with", {"reactionsStats"}}});
    // The statistics are keyed by user id written as a string, then by reaction type: user "1" has
    // one "sign".
    QCOMPARE(stats["reactionsStats"]["1"]["sign"], 1);
    // Uses Bruno's reply, which is still there. Alice's comment was deleted above.
    QCOMPARE(ok(QStringLiteral("ai/task/cancel"), Json{{"accId", "ws-acme"},
                                                       {"rootActorId", "acme-p2p-1-2"},
                                                       {"reactionId", answered["id"]}})["status"],
             "canceled");
}

// Takes one file from upload through attaching, listing and renaming to download, then checks who
// is refused and how.
void TstDevServerMethods::uploadAttachDownload()
{
    int status = 0;
    const QByteArray body = upload("ws-acme", QStringLiteral("report.pdf"), "application/pdf",
                                   "%PDF-1.4 demo", &status);
    QCOMPARE(status, 200);
    const Json file = Json::parse(body.toStdString());
    QCOMPARE(file["title"], "report.pdf");
    QCOMPARE(file["type"], "application/pdf");
    // The length of the uploaded text in bytes: "%PDF-1.4" is 8, the space 1 and "demo" 4.
    QCOMPARE(file["size"], 13);
    const qint64 fileId = file["id"].get<qint64>();
    // The title is for display, while fileName is the name the download route expects. The title
    // changes to "Q3.pdf" below, and the file is still fetched by this name.
    const std::string stored = file["fileName"].get<std::string>();

    QCOMPARE(
        ok(QStringLiteral("attachment/attach"),
           Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}, {"attachmentIds", {fileId}}}),
        Json::object());
    const Json listed =
        ok(QStringLiteral("attachment/by-actor/list"),
           Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}, {"limit", 30}, {"offset", 0}});
    bool seen = false;
    // The chat may hold other files as well, so the list is searched for the id and no position or
    // count is assumed.
    for (const Json &a : listed["list"])
        seen = seen || a["id"] == fileId;
    QVERIFY(seen);
    QCOMPARE(ok(QStringLiteral("attachment/update"),
                Json{{"accId", "ws-acme"}, {"attachmentId", fileId}, {"title", "Q3.pdf"}}),
             Json::object());
    QCOMPARE(reason(QStringLiteral("attachment/update"),
                    Json{{"accId", "ws-acme"}, {"attachmentId", fileId}, {"title", "x"}},
                    m_bruno.get()),
             QStringLiteral("accessDenied"));
    // Someone else's file cannot be attached by id.
    QCOMPARE(
        reason(QStringLiteral("attachment/attach"),
               Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}, {"attachmentIds", {fileId}}},
               m_bruno.get()),
        QStringLiteral("notFound"));

    const HttpResult got =
        m_alice->send("GET", QStringLiteral("/api/1.0/download/") + QString::fromStdString(stored));
    QCOMPARE(got.status, 200);
    QCOMPARE(got.body, QByteArray("%PDF-1.4 demo"));
    QCOMPARE(got.contentType, QByteArray("application/pdf"));
    // This file is served by the sip route. The plain download route answers 404 for the same name
    // further down, so the two routes do not share their names.
    QCOMPARE(
        m_alice->send("GET", QStringLiteral("/api/1.0/sip/download/seed-kickoff-transcript.txt"))
            .status,
        200);
    const HttpResult sketch =
        m_alice->send("GET", QStringLiteral("/api/1.0/download/seed-header.png"));
    QCOMPARE(sketch.contentType, QByteArray("image/png"));
    // Decoding the picture shows that the bytes arrived whole, which the content type alone would
    // not.
    QCOMPARE(QImage::fromData(sketch.body, "PNG").width(), 64);
    QCOMPARE(m_alice->send("GET", QStringLiteral("/api/1.0/download/seed-kickoff-transcript.txt"))
                 .status,
             404);
    TestClient anonymous(m_fixture);
    QCOMPARE(
        anonymous.send("GET", QStringLiteral("/api/1.0/download/") + QString::fromStdString(stored))
            .status,
        401);

    // The body "x" does not contain the boundary "zz" that the header announces, so there are no
    // parts to read and the answer is 400.
    QCOMPARE(m_alice
                 ->send("POST", QStringLiteral("/api/2.0/rest/upload"), "x",
                        {{"Content-Type", "multipart/form-data; boundary=zz"}})
                 .status,
             400);
    // The form itself is well formed here. The workspace is what gets it refused, with 403 and not
    // 400.
    upload("ws-other", QStringLiteral("a.txt"), "text/plain", "x", &status);
    QCOMPARE(status, 403);
}

// The rows separate two kinds of refusal. A name that is empty, starts with a dot or contains an
// encoded slash is not acceptable as a file name and gives 400. A well-formed name that belongs to
// no downloadable file gives 404, as with devserver-key.pem.
void TstDevServerMethods::downloadNamesAreChecked_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("dot-dot") << QStringLiteral("/api/1.0/download/..%2Fdevserver.sqlite") << 400;
    QTest::newRow("hidden") << QStringLiteral("/api/1.0/download/.devserver-key.pem") << 400;
    QTest::newRow("key file") << QStringLiteral("/api/1.0/download/devserver-key.pem") << 404;
    QTest::newRow("encoded slash")
        << QStringLiteral("/api/1.0/download/a%2F..%2F..%2Fetc%2Fpasswd") << 400;
    QTest::newRow("empty") << QStringLiteral("/api/1.0/download/") << 400;
}

// Sent as Alice, who is signed in, so that the name decides the answer and not a lacking session.
void TstDevServerMethods::downloadNamesAreChecked()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QCOMPARE(m_alice->send("GET", path).status, status);
}

// One row per kind of demo file, with the expected status, content type and first bytes. Rows that
// expect 404 leave the last two empty, because the test stops before using them.
void TstDevServerMethods::demoFilesDownload_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("pdf") << QStringLiteral("seed-files-guide.pdf") << 200
                         << QByteArray("application/pdf") << QByteArray("%PDF");
    QTest::newRow("jpeg") << QStringLiteral("seed-files-cover.jpg") << 200
                          << QByteArray("image/jpeg") << QByteArray("\xff\xd8\xff");
    // The line ending is part of the expected bytes: a server that converted CRLF to LF would fail
    // this row.
    QTest::newRow("crlf text") << QStringLiteral("seed-files-notes.txt") << 200
                               << QByteArray("text/plain") << QByteArray("Agenda\r\n");
    // The byte e9 is an accented letter in Latin-1 but not valid UTF-8 in this place. The row
    // fails if the text is converted on its way out.
    QTest::newRow("latin-1 text") << QStringLiteral("seed-files-legacy.txt") << 200
                                  << QByteArray("text/plain") << QByteArray("Caf\xe9");
    QTest::newRow("csv") << QStringLiteral("seed-files-budget.csv") << 200 << QByteArray("text/csv")
                         << QByteArray("item,amount\n");
    QTest::newRow("html") << QStringLiteral("seed-files-landing.html") << 200
                          << QByteArray("text/html") << QByteArray("<html>");
    QTest::newRow("wav") << QStringLiteral("seed-files-chime.wav") << 200 << QByteArray("audio/wav")
                         << QByteArray("RIFF");
    // An empty head matches any body, so this row checks just the status and the type.
    QTest::newRow("video") << QStringLiteral("seed-files-teaser.mp4") << 200
                           << QByteArray("video/mp4") << QByteArray();
    QTest::newRow("unregistered") << QStringLiteral("seed-files-scene.zmodel") << 200
                                  << QByteArray("application/x-zelvaro-model")
                                  << QByteArray("ZMODEL1");
    // This row and the next reach 404 by different ways: a file that is known but has no stored
    // content, and a name that is not known at all.
    QTest::newRow("stored file missing")
        << QStringLiteral("seed-files-lost.pdf") << 404 << QByteArray() << QByteArray();
    QTest::newRow("unknown file") << QStringLiteral("seed-files-nothing.pdf") << 404 << QByteArray()
                                  << QByteArray();
}

// Checks one row of demoFilesDownload_data and then asks for the same file without a session.
void TstDevServerMethods::demoFilesDownload()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, head);
    const HttpResult got = m_alice->send("GET", QStringLiteral("/api/1.0/download/") + name);
    QCOMPARE(got.status, status);
    if (status != 200)
        return;
    QCOMPARE(got.contentType, type);
    // On a mismatch the first 16 bytes are printed as hex, since many of these files are not
    // readable text.
    QVERIFY2(got.body.startsWith(head), got.body.left(16).toHex().constData());
    // Without a session nobody reads it.
    TestClient anonymous(m_fixture);
    QCOMPARE(anonymous.send("GET", QStringLiteral("/api/1.0/download/") + name).status, 401);
}

// Checks the order and paging of attachments, a file of more than 16 MiB, and that being able to
// read a list does not include the right to rename its files.
void TstDevServerMethods::demoFilesPaging()
{
    // Returns just the "list" part. After a failed call this is null with size 0, so the counting
    // loop below ends and the total is wrong, instead of running on forever.
    auto page = [this](const char *actor, int limit, int offset) {
        return ok(QStringLiteral("attachment/by-actor/list"), Json{{"accId", "ws-acme"},
                                                                   {"actorId", actor},
                                                                   {"limit", limit},
                                                                   {"offset", offset}})["list"];
    };
    // The kickoff files, newest first: the guide before the cover picture.
    const Json kickoff = page("acme-event-kickoff", 30, 0);
    QVERIFY(kickoff.size() >= 11);
    QVERIFY(kickoff[0]["title"] == "brand-guide.pdf");
    QVERIFY(kickoff[1]["title"] == "cover.jpg");
    // The oversized log is announced with its real size.
    bool logSeen = false;
    for (const Json &a : kickoff)
        if (a["title"] == "server.log") {
            logSeen = true;
            // The limit is 16 * 1024 * 1024 = 16777216 bytes. The download below has to deliver a
            // body above the same limit, so the listed size is not merely a number.
            QVERIFY(a["size"].get<qint64>() > 16LL * 1024 * 1024);
        }
    QVERIFY(logSeen);
    const HttpResult log =
        m_alice->send("GET", QStringLiteral("/api/1.0/download/seed-files-server.log"));
    QCOMPARE(log.status, 200);
    QVERIFY(log.body.size() > 16 * 1024 * 1024);
    QVERIFY(log.body.startsWith("server log\n"));

    // The archive holds more than a hundred files, paged by limit and offset.
    int total = 0;
    // A page with fewer than 50 entries is the last one. The offsets 0, 50 and 100 give 50 + 50 +
    // 20 = 120 files. Had the count been a multiple of 50, a final empty page would end the loop.
    for (int offset = 0;; offset += 50) {
        const Json list = page("acme-event-archive", 50, offset);
        total += int(list.size());
        if (list.size() < 50)
            break;
    }
    QCOMPARE(total, 120);
    // With 120 files listed newest first, the highest number comes on top.
    QVERIFY(page("acme-event-archive", 30, 0)[0]["title"] == "scan-120.txt");
    // Alice reads the archive but may not change it.
    QCOMPARE(reason(QStringLiteral("attachment/update"),
                    Json{{"accId", "ws-acme"},
                         {"attachmentId", page("acme-event-archive", 1, 0)[0]["id"]},
                         {"title", "mine.txt"}}),
             QStringLiteral("accessDenied"));
}

// Creates and removes a link between two actors, comparing the RPC answers with their REST twins
// along the way. REST answers carry their content under "data" and use HTTP status codes for
// refusals.
void TstDevServerMethods::linksAndRest()
{
    const Json type =
        ok(QStringLiteral("edge_type/get"), Json{{"accId", "ws-acme"}, {"name", "hierarchy"}});
    QCOMPARE(type["id"], 1);
    const Json edge = ok(QStringLiteral("edge/create"), Json{{"accId", "ws-acme"},
                                                             {"source", "acme-event-kickoff"},
                                                             {"target", "acme-p2p-1-2"},
                                                             {"edgeTypeId", 1}});
    QVERIFY(!edge["id"].get<std::string>().empty());
    const Json graph = ok(QStringLiteral("graph/get"),
                          Json{{"accId", "ws-acme"}, {"actorId", "acme-event-kickoff"}});
    // Exactly one edge is expected, so nothing before this point may have linked the kickoff
    // event.
    QCOMPARE(graph["edges"].size(), 1u);
    QCOMPARE(graph["nodes"][1]["id"], "acme-p2p-1-2");
    const HttpResult rest = m_alice->send(
        "GET", QStringLiteral("/api/1.0/graph/linked_actors/acme-event-kickoff?edgeTypeId=1"));
    QCOMPARE(rest.status, 200);
    // Both routes must return the same edges, so a change to the format of one has to reach the
    // other too.
    QCOMPARE(rest.json["data"]["edges"], graph["edges"]);
    QCOMPARE(m_alice
                 ->send("DELETE", QStringLiteral("/api/1.0/actors/link/") +
                                      QString::fromStdString(edge["id"].get<std::string>()))
                 .status,
             204);
    // The graph is read again because a 204 carries no body that could show the link is gone.
    QCOMPARE(ok(QStringLiteral("graph/get"),
                Json{{"accId", "ws-acme"}, {"actorId", "acme-event-kickoff"}})["edges"]
                 .size(),
             0u);
    // The same link can be made again after the delete, this time through REST. It is not removed
    // afterwards and stays for the following tests.
    const HttpResult made =
        m_alice->send("POST", QStringLiteral("/api/1.0/actors/link/ws-acme?forceDirection=true"),
                      R"({"source":"acme-event-kickoff","target":"acme-p2p-1-2","edgeTypeId":1})");
    QCOMPARE(made.status, 200);
    QCOMPARE(made.json["data"]["source"], "acme-event-kickoff");
    QCOMPARE(
        m_alice->send("GET", QStringLiteral("/api/1.0/edge_types/ws-acme")).json["data"][0]["name"],
        "hierarchy");
    // Asks for system forms only and expects 3, while form/list in formsAndUsers returns 4 for the
    // same workspace.
    const HttpResult forms = m_alice->send(
        "GET",
        QStringLiteral("/api/1.0/forms/templates/ws-acme?formTypes=system&limit=100&offset=0"));
    QCOMPARE(forms.json["data"].size(), 3u);
    QCOMPARE(m_alice->send("GET", QStringLiteral("/api/1.0/forms/1010")).json["data"]["title"],
             "Requests");
    QCOMPARE(m_alice->send("GET", QStringLiteral("/api/1.0/forms/999")).status, 404);
    // The REST form of accessDenied. Like the check in actorReadsAndRights, it must run before
    // accessAndInvites opens this event to Alice.
    QCOMPARE(m_alice->send("GET", QStringLiteral("/api/1.0/graph/linked_actors/acme-event-private"))
                 .status,
             403);
    TestClient anonymous(m_fixture);
    QCOMPARE(anonymous.send("GET", QStringLiteral("/api/1.0/edge_types/ws-acme")).status, 401);
    const HttpResult note = m_alice->send(
        "POST", QStringLiteral("/api/1.0/reactions/comment/r000001?sipTranscription=true"),
        R"({"description":"note"})");
    // Whether Alice may comment on this reaction is left open. The test accepts success or a
    // refusal for lack of rights, and fails on any other status.
    QVERIFY(note.status == 200 || note.status == 403);
}

// Covers sharing an actor directly, and the longer way in which a user asks for access and an
// entitled user confirms it. It changes Alice's rights on acme-event-private for the rest of the
// run.
void TstDevServerMethods::accessAndInvites()
{
    const Json privs{
        {"view", true}, {"modify", false}, {"remove", false}, {"sign", false}, {"execute", false}};
    const Json action{{"action", "create"}, {"userId", 4}, {"privs", privs}};
    const Json shared =
        ok(QStringLiteral("access_rule/actor/share"), Json{{"accId", "ws-acme"},
                                                           {"actorId", "acme-event-kickoff"},
                                                           {"actions", Json::array({action})}});
    // The answer lists the access rules after the change, and others besides the new one may be in
    // it, so user 4 is searched for.
    bool has4 = false;
    for (const Json &a : shared["list"])
        has4 = has4 || a["userId"] == 4;
    QVERIFY(has4);
    // Alice tries to remove her own access to the event. She may manage its rules, so the reason
    // is notAllowed and not accessDenied.
    QCOMPARE(reason(QStringLiteral("access_rule/actor/share"),
                    Json{{"accId", "ws-acme"},
                         {"actorId", "acme-event-kickoff"},
                         {"actions",
                          {{{"action", "delete"}, {"userId", 1}, {"privs", Json::object()}}}}}),
             QStringLiteral("notAllowed"));
    // The list of actions is empty, yet Bruno is refused: the right to share is needed even when
    // nothing would change.
    QCOMPARE(reason(QStringLiteral("access_rule/actor/share"),
                    Json{{"accId", "ws-acme"},
                         {"actorId", "acme-event-kickoff"},
                         {"actions", Json::array()}},
                    m_bruno.get()),
             QStringLiteral("accessDenied"));
    QCOMPARE(ok(QStringLiteral("access_rule/templateActors/list"),
                Json{{"accId", "ws-acme"}, {"formId", 1001}})["list"],
             Json::array());
    // Alice asks Hiro for access to his private event; Hiro confirms.
    TestClient hiro(m_fixture);
    QVERIFY(!hiro.signIn(8).isEmpty());
    QCOMPARE(ok(QStringLiteral("access_rule/actor/request/create"),
                Json{{"accId", "ws-acme"}, {"actorId", "acme-event-private"}, {"modify", false}}),
             Json::object());
    const Json invites = ok(QStringLiteral("invite/list"),
                            Json{{"accId", "ws-acme"},
                                 {"objId", "acme-event-private"},
                                 {"objType", "actor"},
                                 {"limit", 100},
                                 {"offset", 0}},
                            &hiro);
    // Hiro sees one pending request, and its userId is Alice, who asked, not the owner it is
    // addressed to.
    QCOMPARE(invites["list"].size(), 1u);
    QCOMPARE(invites["list"][0]["userId"], 1);
    // Alice cannot approve her own request. The refused attempt must also leave it pending,
    // because Hiro confirms the same id next.
    QCOMPARE(reason(QStringLiteral("access_rule/actor/request/confirm"),
                    Json{{"accId", "ws-acme"}, {"inviteId", invites["list"][0]["id"]}}),
             QStringLiteral("accessDenied"));
    QCOMPARE(ok(QStringLiteral("access_rule/actor/request/confirm"),
                Json{{"accId", "ws-acme"}, {"inviteId", invites["list"][0]["id"]}}, &hiro),
             Json::object());
    // The same read that gave accessDenied in actorReadsAndRights now succeeds, which shows that
    // the confirmation took effect.
    QCOMPARE(ok(QStringLiteral("actor/get"),
                Json{{"accId", "ws-acme"}, {"actorId", "acme-event-private"}})["id"],
             "acme-event-private");
}

// Goes from reading notifications to clearing them, and then through the settings for chats,
// channels and a single actor.
void TstDevServerMethods::notifications()
{
    const Json page = ok(QStringLiteral("notification/list"),
                         Json{{"accId", "ws-acme"}, {"offset", 0}, {"limit", 30}});
    // Lower bounds and not exact counts, since the server is shared with the tests that ran
    // earlier.
    QVERIFY(page["list"].size() >= 6u);
    QVERIFY(page["unread"].get<int>() >= 4);
    const Json unread = ok(QStringLiteral("notification/unread"));
    QCOMPARE(unread["byAcc"][0]["accId"], "ws-acme");
    const Json counts = ok(QStringLiteral("notification/read"),
                           Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}});
    // Marking one chat as read returns the new unread count. Its value depends on the earlier
    // activity, so just the type is checked; after "all" it must be 0.
    QVERIFY(counts["unread"].is_number_integer());
    QCOMPARE(ok(QStringLiteral("notification/read"),
                Json{{"accId", "ws-acme"}, {"all", true}})["unread"],
             0);
    // Reading everything brings the unread count to 0, while clearing also empties the list, as
    // the next call checks.
    QCOMPARE(ok(QStringLiteral("notification/clear"),
                Json{{"accId", "ws-acme"}, {"all", true}})["unread"],
             0);
    QCOMPARE(ok(QStringLiteral("notification/list"),
                Json{{"accId", "ws-acme"}, {"offset", 0}, {"limit", 30}})["list"]
                 .size(),
             0u);

    QCOMPARE(ok(QStringLiteral("notification/settings/create"),
                Json{{"accId", "ws-acme"}, {"type", "globalChats"}, {"snooze", 60}}),
             Json::object());
    QCOMPARE(ok(QStringLiteral("notification/settings/channel/update"),
                Json{{"accId", "ws-acme"},
                     {"type", "notificationChannels"},
                     {"channel", "email"},
                     {"enable", false}}),
             Json::object());
    const Json settings =
        ok(QStringLiteral("notification/settings/get"), Json{{"accId", "ws-acme"}});
    QCOMPARE(settings["notificationSettings"]["globalChats"][0]["snooze"], 60);
    // The channel was updated with enable set to false, and the value expected back is true. This
    // flag must not be read as "email is enabled".
    QCOMPARE(settings["channelSettings"]["data"]["email"], true);
    QCOMPARE(ok(QStringLiteral("notification/settings/delete"),
                Json{{"accId", "ws-acme"}, {"type", "globalChats"}}),
             Json::object());
    QCOMPARE(ok(QStringLiteral("notification/settings/create"),
                Json{{"accId", "ws-acme"}, {"type", "actor"}, {"objId", "acme-p2p-1-2"}}),
             Json::object());
    const Json muted = ok(QStringLiteral("actor/get"), Json{{"accId", "ws-acme"},
                                                            {"actorId", "acme-p2p-1-2"},
                                                            {"with", {"notificationSettings"}}});
    // No snooze was sent when this setting was created, and it reads back as 0. The setting is now
    // visible on the actor itself, through the "notificationSettings" expansion.
    QCOMPARE(muted["notificationSettings"]["snooze"], 0);
    QCOMPARE(reason(QStringLiteral("notification/settings/create"),
                    Json{{"accId", "ws-acme"}, {"type", "loud"}}),
             QStringLiteral("invalidParams"));
    QCOMPARE(reason(QStringLiteral("notification/settings/channel/update"),
                    Json{{"accId", "ws-acme"},
                         {"type", "notificationChannels"},
                         {"channel", "fax"},
                         {"enable", true}}),
             QStringLiteral("invalidParams"));
}

// Loads and submits a page of the survey script, compares it with the REST routes, and creates a
// chat by reference twice.
void TstDevServerMethods::pagesAndWidgets()
{
    const Json context{{"appId", "acme-script-survey"},
                       {"rootActorId", "acme-event-kickoff"},
                       {"actorId", "acme-event-kickoff"}};
    const Json page = ok(QStringLiteral("page/get"), Json{{"accId", "ws-acme"},
                                                          {"ref", "survey"},
                                                          {"envTitle", "production"},
                                                          {"page", "index"},
                                                          {"query", {{"a", "1"}}},
                                                          {"context", context}});
    QCOMPARE(page["code"], 0);
    QCOMPARE(page["data"]["title"], "How was the week?");
    QCOMPARE(page["data"]["query"]["a"], "1");
    // "mood" is a form field, sent on the same level as the call's own parameters. The page has to
    // hand it back under "received".
    QCOMPARE(
        ok(QStringLiteral("page/send"), Json{{"mood", "good"},
                                             {"accId", "ws-acme"},
                                             {"ref", "survey"},
                                             {"envTitle", "production"},
                                             {"page", "index"},
                                             {"query", Json::object()},
                                             {"context", context}})["data"]["received"]["mood"],
        "good");
    QCOMPARE(ok(QStringLiteral("page/config/get"),
                Json{{"accId", "ws-acme"}, {"ref", "survey"}, {"envTitle", "production"}})["style"],
             ".title{font-weight:bold} .team-only{display:none}");
    QCOMPARE(reason(QStringLiteral("page/get"),
                    Json{{"accId", "ws-acme"}, {"ref", "survey"}, {"page", "nope"}}),
             QStringLiteral("notFound"));
    const Json script = ok(QStringLiteral("application/get"),
                           Json{{"accId", "ws-acme"}, {"actorId", "acme-script-survey"}});
    QCOMPARE(script["ref"], "survey");
    QCOMPARE(script["data"]["sharedWith"][0]["value"], "anyone");
    QCOMPARE(m_alice->send("GET", QStringLiteral("/api/1.0/pages/ws-acme/survey/production/thanks"))
                 .json["data"]["title"],
             "Thank you");
    QCOMPARE(m_alice->send("GET", QStringLiteral("/api/1.0/pages/ws-acme/survey/production"))
                 .json["data"]["style"],
             ".title{font-weight:bold} .team-only{display:none}");
    QCOMPARE(m_alice->send("GET", QStringLiteral("/api/1.0/applications/acme-script-survey"))
                 .json["data"]["title"],
             "Team survey");

    const Json chat = ok(
        QStringLiteral("widget/chat/by-ref/create"),
        Json{{"accId", "ws-acme"}, {"ref", "ai-console"}, {"with", {"user", "privs", "access"}}});
    // Creating by a reference that already exists returns the existing chat and not an error, so a
    // client can call this each time it opens the widget. actor/create answers alreadyExists in
    // the same situation.
    const Json again =
        ok(QStringLiteral("widget/chat/by-ref/create"),
           Json{{"accId", "ws-acme"}, {"ref", "ai-console"}, {"with", Json::array()}});
    QCOMPARE(again["id"], chat["id"]);
    QCOMPARE(chat["access"].size(), 1u);
}

// Covers the token for joining, calling a user, the list of people in the room and the stored
// transcript.
void TstDevServerMethods::meetings()
{
    const Json token = ok(QStringLiteral("meet/token/create"),
                          Json{{"accId", "ws-acme"}, {"actorId", "acme-event-kickoff"}});
    QVERIFY(!token["token"].get<std::string>().empty());
    QCOMPARE(reason(QStringLiteral("meet/token/create"),
                    Json{{"accId", "ws-acme"}, {"actorId", "acme-group-design"}}, m_bruno.get()),
             QStringLiteral("accessDenied"));
    QCOMPARE(ok(QStringLiteral("meet/call/create"),
                Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}, {"callTo", 2}}),
             Json::object());
    // The chat belongs to users 1 and 2. User 5 is not part of it, so the call finds nobody to
    // ring.
    QCOMPARE(reason(QStringLiteral("meet/call/create"),
                    Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}, {"callTo", 5}}),
             QStringLiteral("notFound"));
    // The users in the meeting room: nobody has joined it here (the room
    // tests cover a filled room).
    QCOMPARE(ok(QStringLiteral("meet/user/list"),
                Json{{"accId", "ws-acme"}, {"actorId", "acme-p2p-1-2"}})["list"]
                 .size(),
             0u);
    const Json lines =
        ok(QStringLiteral("meet/transcription/list"), Json{{"accId", "ws-acme"},
                                                           {"actorId", "acme-event-kickoff"},
                                                           {"limit", 100},
                                                           {"offset", 0}});
    QCOMPARE(lines["list"].size(), 3u);
    // The order of the transcript is part of the check: the greeting has to be the first of the
    // three lines.
    QCOMPARE(lines["list"][0]["text"], "Welcome everyone");
}

// Unlike downloads, which answer 401 without a session, avatars are served to a client that never
// signed in.
void TstDevServerMethods::avatarsArePublicImages()
{
    TestClient anonymous(m_fixture);
    const HttpResult r =
        anonymous.send("GET", QStringLiteral("/api/1.0/avatars/ws-acme/3/350x350"));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.contentType, QByteArray("image/png"));
    QImage image;
    QVERIFY(image.loadFromData(r.body, "PNG"));
    // The picture is decoded to prove that the 350x350 in the path decides its real size.
    QCOMPARE(image.width(), 350);
}

// Every tag of a seeded chat message is one the client's markup renders:
// a newcomer's first chat shows no raw tags. Code and Markdown blocks are
// shown as written and are not read for tags.
void TstDevServerMethods::seededMessagesSpeakTheMarkup()
{
    // Matches a whole block with its content, so "[code=cpp][b]x[/b][/code]" disappears entirely
    // and its [b] is not checked. \1 demands the same name in the closing tag, the lazy .*? stops
    // at the first such tag, and the option lets a block span several lines.
    static const QRegularExpression verbatim(
        QStringLiteral("\\[(code|icode|md)(?:=[^\\]]*)?\\].*?\\[/\\1\\]"),
        QRegularExpression::DotMatchesEverythingOption);
    // Captures the name of an opening or closing tag: "b" from "[b]", "url" from "[/url]", "*"
    // from "[*]". The name must start with a letter and be followed by "=", a space or "]", so
    // text such as "[10:30]" is not taken for a tag.
    static const QRegularExpression tag(QStringLiteral("\\[/?([a-zA-Z][a-zA-Z0-9]*|\\*)[= \\]]"));
    // Reads the table directly and without a condition, so messages that earlier tests left behind
    // are checked along with the seeded ones.
    QSqlQuery rows =
        m_fixture.server().store().exec(QStringLiteral("SELECT id, doc FROM reactions"));
    int messages = 0;
    while (rows.next()) {
        ++messages;
        QString text = QString::fromStdString(
            DevStore::parse(rows.value(1)).value("description", std::string()));
        // Has to happen before the search for tags, or brackets in code samples would be reported
        // as unknown tags.
        text.remove(verbatim);
        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1).toLower();
            // Names are compared in lower case, so "[B]" counts as "b". A failure prints the id of
            // the message and the tag.
            QVERIFY2(zel::bbcode::tagClassOf(name) != zel::bbcode::TagClass::none,
                     qPrintable(rows.value(0).toString() + QStringLiteral(": [") + name + "]"));
        }
    }
    // Guards against a check that passes because the query returned little or nothing.
    QVERIFY(messages > 50);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included here, after the class.
QTEST_MAIN(TstDevServerMethods)
#include "tst_devserver_methods.moc"
