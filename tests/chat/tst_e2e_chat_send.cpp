// Sending through the chat's message service against the dev server over
// HTTPS and WSS: the exact requests (key order, optional keys left out), and
// the failure paths of uploads, creates, edits and deletes with their retries,
// reloads while a create is out, and edits of messages not yet on the server.

#include "api/config.h"
#include "chat_e2e.h"
#include "core/storage/storage.h"
#include "utils/detached.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zel;
using namespace zeltest;

namespace {
// Each value is one row of requestShapes_data and picks the branch in requestShapes that sends the
// message. text, widgetNull and widgetId share a branch because they send the same words; they
// differ in the actor the chat is opened with and in the JSON expected back.
enum class Shape { text, replyQuote, quoteOnly, widgetNull, widgetId, aiPrompt, twoFiles, edit };

// Compact JSON, spelled as dump() writes it. It is pasted into the expected requests as text, so a
// space or another order of the three names would fail the rows that use it.
const char *const kWith = R"(["user","attachments","parentActor:user"])";

// Joins the fields common to the requests with the part that differs. The result is an unfinished
// object: the caller adds the rest and the closing brace. Only the exact word "create" adds
// "type":"comment"; "update" gives a head that goes from rootActorId straight to the caller's
// part, as edits carry no type.
QString expected(const char *middle, const char *method = "create")
{
    const QString head =
        QLatin1String(method) == QLatin1String("create")
            ? QStringLiteral(R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2",)"
                             R"("type":"comment",)")
            : QStringLiteral(R"({"accId":"ws-acme","rootActorId":"acme-p2p-1-2",)");
    return head + QLatin1String(middle);
}
} // namespace

// Lets QTest keep a Shape in its data table for addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, after the namespace that defines the enum is
// closed.
Q_DECLARE_METATYPE(Shape)

class TstE2eChatSend : public QObject
{
    Q_OBJECT
    ChatServer m_chat;
    // Lives as long as the test object, so files written by one test stay readable for uploads and
    // retries; the directory is removed when the object is destroyed.
    QTemporaryDir m_files;

    // Returns the full path, or an empty string if the file can't be opened. The bytes are flushed
    // when f goes out of scope at the return, so filesContext reads the right size afterwards. A
    // name used twice overwrites the earlier content.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(content);
        return path;
    }
    // Builds the send context for attachments: no parent message, no quote, only files. The sizes
    // are read from disk here, so the files must be written before the call; QFileInfo reports 0
    // for a missing one.
    SendFieldParentModel filesContext(const QStringList &paths)
    {
        QList<FilePickerResult> files;
        for (const QString &p : paths)
            files << FilePickerResult::of(p, QFileInfo(p).size());
        return SendFieldParentModel{nullptr, std::nullopt, files, SendFieldParentType::file};
    }
    // A message of Alice's on the server, shown in the chat.
    ZelReaction sentMessage(Chat &chat, const QString &text)
    {
        // The row is looked up by its text straight after send, as the tests here do when they
        // check a final status. To look at a message still on its way they call sendMsg and keep
        // the task. If no row has the text, a default reaction is returned.
        chat.send(text);
        return chat.byText(text).value_or(ZelReaction());
    }

private Q_SLOTS:
    // QTest runs this once before the other tests and runs none of them if a check here fails, so
    // they can count on the directory and the server being there.
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_chat.start());
    }
    // Runs before each test function, and for requestShapes before each row. The tests compare
    // absolute numbers of calls and analytics events, so they depend on nothing being left over
    // from the test before.
    void init() { QVERIFY(m_chat.prepare()); }

    // The capital words stand for values known only at run time. requestShapes resolves them from
    // two sides: RID and IDS are written over the real values in the captured request, while
    // PARENT, EDITED, DEVICE and VERSION are replaced by real values in the expected text.
    void requestShapes_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("params");
        const QString with = QLatin1String(kWith);
        QTest::newRow("text only")
            << Shape::text << "reaction/create"
            << expected(R"("description":"Hello","data":{"rid":"RID"},"with":)") + with + "}";
        // The parent's id is a top-level key, while the quote and its index go inside data after
        // the rid. The index is expected even though it is 0, so a zero must not be taken for an
        // absent value.
        QTest::newRow("a reply with a quote")
            << Shape::replyQuote << "reaction/create"
            << expected(R"("description":"Yes","parentId":"PARENT","data":{"rid":"RID",)"
                        R"("quote":"the plan","quoteIndex":0},"with":)") +
                   with + "}";
        // Without a parent reaction the parentId key has to be missing altogether, not null or
        // empty; the quote is still sent.
        QTest::newRow("a quote without a reaction")
            << Shape::quoteOnly << "reaction/create"
            << expected(R"("description":"Yes","data":{"rid":"RID","quote":"the plan",)"
                        R"("quoteIndex":0},"with":)") +
                   with + "}";
        // The key exists in the actor's metaInfo but holds null. The expected request equals the
        // plain text row, so a check for the key alone would wrongly add the widget context.
        QTest::newRow("a widget chat whose widgetId is null")
            << Shape::widgetNull << "reaction/create"
            << expected(R"("description":"Hello","data":{"rid":"RID"},"with":)") + with + "}";
        // A real widget id adds metaInfo between data and with. The platform is spelled out in the
        // expected text, so this row matches only where the client reports linux.
        QTest::newRow("a widget chat")
            << Shape::widgetId << "reaction/create"
            << expected(R"("description":"Hello","data":{"rid":"RID"},"metaInfo":{"context":)"
                        R"({"platform":"linux","deviceId":"DEVICE","appVersion":"VERSION",)"
                        R"("appType":"Qt"}},"with":)") +
                   with + "}";
        // The extra object comes between data and with. Its route ends in the chat's id, which is
        // repeated as actorId.
        QTest::newRow("an AI prompt")
            << Shape::aiPrompt << "reaction/create"
            << expected(R"("description":"Summarise","data":{"rid":"RID"},"extra":{"mcp":true,)"
                        R"("context":{"route":"/app/chat/acme-p2p-1-2","actorId":"acme-p2p-1-2"}},)"
                        R"("with":)") +
                   with + "}";
        // attachmentIds follows with, the last key of the request. The whole array is swapped for
        // the one string "IDS" before comparing, which is why the expected value is quoted.
        QTest::newRow("two files")
            << Shape::twoFiles << "reaction/create"
            << expected(R"("description":"Files","data":{"rid":"RID"},"with":)") + with +
                   R"(,"attachmentIds":"IDS"})";
        QTest::newRow("an edit") << Shape::edit << "reaction/update"
                                 << expected(
                                        R"("actorId":"EDITED","description":"Changed","with":)",
                                        "update") +
                                        with + "}";
    }
    // Sends one message in the given shape, takes the last captured call of the expected method,
    // checks the row that the chat now shows, then compares the request as text. The row is
    // checked first because the rid and the attachment ids are needed for that before placeholders
    // overwrite them.
    void requestShapes()
    {
        QFETCH(Shape, shape);
        QFETCH(QString, method);
        QFETCH(QString, params);
        auto actor = m_chat.actor();
        QVERIFY(actor);
        // The widget rows swap in an actor with the same chat id, so the message goes to the same
        // thread. The null case still writes the widgetId key, with an empty Json as its value.
        if (shape == Shape::widgetNull || shape == Shape::widgetId)
            actor = ZelActor::fromJson(
                Json{{"id", kChat.toStdString()},
                     {"accId", "ws-acme"},
                     {"metaInfo",
                      {{"widgetId", shape == Shape::widgetId ? Json("widget-7") : Json()}}}});
        Chat chat(actor, 1);
        chat.load();
        // Read before anything is sent. The list runs from newest to oldest, so last() is the
        // oldest loaded message; it needs a non-empty list. The reply branch quotes this same
        // message.
        const QString parentId = chat.items().last().id; // Bruno's first message
        QString editedId;
        QStringList uploaded;
        switch (shape) {
        case Shape::text:
        case Shape::widgetNull:
        case Shape::widgetId:
            chat.send(QStringLiteral("Hello"));
            break;
        case Shape::replyQuote:
            chat.send(QStringLiteral("Yes"),
                      SendFieldParentModel{std::make_shared<ZelReaction>(chat.items().last()),
                                           QStringLiteral("the plan"), std::nullopt,
                                           SendFieldParentType::reply});
            break;
        case Shape::quoteOnly:
            // The type is still reply, but with a null reaction: this is what must leave parentId
            // out of the request.
            chat.send(QStringLiteral("Yes"),
                      SendFieldParentModel{nullptr, QStringLiteral("the plan"), std::nullopt,
                                           SendFieldParentType::reply});
            break;
        case Shape::aiPrompt:
            chat.send(QStringLiteral("Summarise"), std::nullopt, true);
            break;
        case Shape::twoFiles: {
            // No times limit is given, so both uploads are held back by 200 ms. That keeps the
            // message in its sending state while the local copy is inspected.
            QVERIFY(m_chat.fault(
                Json{{"match", "POST /api/2.0/rest/upload"}, {"mode", "delay"}, {"delayMs", 200}}));
            const QStringList paths{writeFile(QStringLiteral("first.txt"), "one"),
                                    writeFile(QStringLiteral("second.txt"), "two!")};
            auto task = chat.service->sendMsg(QStringLiteral("Files"), filesContext(paths));
            // The local copy shows both files while they upload.
            const auto local = chat.byText(QStringLiteral("Files"));
            QVERIFY(local && local->status == ReactionStatus::sending);
            QCOMPARE(local->attachments.size(), 2);
            // The server hasn't numbered the file yet, so the id is -1 and the path points to the
            // file on disk.
            QCOMPARE(local->attachments[0].id, -1);
            QCOMPARE(local->attachments[1].path, paths[1]);
            // The captured calls are read after the switch, so the send has to be finished here,
            // or the create might not be among them yet.
            QCoro::waitFor(std::move(task));
            uploaded << "first.txt"
                     << "second.txt";
            break;
        }
        case Shape::edit: {
            // The original is created first so that the edit has a server id to name. That create
            // is recorded under another method, so it doesn't get in the way when calls of
            // reaction/update are read below.
            const ZelReaction mine = sentMessage(chat, QStringLiteral("Original"));
            editedId = mine.id;
            chat.send(QStringLiteral("Changed"),
                      SendFieldParentModel{std::make_shared<ZelReaction>(mine), std::nullopt,
                                           std::nullopt, SendFieldParentType::edit});
            break;
        }
        }
        const auto calls = m_chat.paramsOf(method);
        QVERIFY(!calls.isEmpty());
        // A copy, because the placeholders are written into it further down.
        Json sent = calls.last();
        std::optional<ZelReaction> newest;
        if (method == QLatin1String("reaction/create")) {
            // The request id is the local copy's, and the server answered with it.
            const std::string rid = sent["data"].value("rid", std::string());
            QVERIFY(!rid.empty());
            const auto shown = chat.find(QString::fromStdString(rid));
            // One row for the request id shows that the server's record took the place of the
            // local copy instead of being added next to it.
            QCOMPARE(shown.size(), 1);
            newest = shown.first();
            QVERIFY(newest->id != QString::fromStdString(rid)); // the server's record
            sent["data"]["rid"] = "RID";
        } else {
            // An update carries no rid, so the edited row is found by the server id kept from the
            // original.
            const auto shown = chat.find(editedId);
            QCOMPARE(shown.size(), 1);
            newest = shown.first();
        }
        QCOMPARE(newest->status, ReactionStatus::sent);
        if (sent.contains("attachmentIds")) {
            // The ids in upload order: the server's record lists the files by id.
            QCOMPARE(newest->attachments.size(), uploaded.size());
            for (int i = 0; i < uploaded.size(); ++i) {
                QCOMPARE(sent["attachmentIds"][size_t(i)].get<qint64>(), newest->attachments[i].id);
                QCOMPARE(newest->attachments[i].title, uploaded[i]);
            }
            // One POST for each file. Comparing the last upload with the last create then proves
            // that the create waited for both, not just for the first.
            QCOMPARE(m_chat.methods().filter(QStringLiteral("upload")).size(), 2);
            QVERIFY(m_chat.methods().lastIndexOf(QStringLiteral("POST /api/2.0/rest/upload")) <
                    m_chat.methods().lastIndexOf(QStringLiteral("reaction/create")));
            sent["attachmentIds"] = "IDS";
        }
        QString want = params;
        // Done for every shape, as replacing a word that isn't there changes nothing. The match is
        // case-sensitive, so PARENT leaves the key parentId and the name parentActor alone.
        want.replace(QLatin1String("PARENT"), parentId).replace(QLatin1String("EDITED"), editedId);
        if (shape == Shape::widgetId) {
            want.replace(QLatin1String("DEVICE"), QCoro::waitFor(Storage::deviceIdGet()))
                .replace(QLatin1String("VERSION"), QCoro::waitFor(Config::getAppVersion()));
        }
        // Comparing the dumped text, not the parsed objects, makes key order and left-out keys
        // part of the check. It relies on Json keeping insertion order: description after type is
        // not alphabetical.
        QCOMPARE(QString::fromStdString(sent.dump()), want);
        if (shape == Shape::edit)
            QCOMPARE(newest->description, QStringLiteral("Changed"));
    }

    void promptMarker()
    {
        // The prefix has 13 characters, so 237 more make 250. The expected route is cut to 200,
        // which keeps the prefix and 187 of the x's. The null actor id must leave the actorId key
        // out.
        const QString route = QStringLiteral("/app/meeting/") + QString(237, u'x');
        QCOMPARE(route.size(), 250);
        const Json cut = ChatMessageService::aiPromptExtra(QString(), route);
        QCOMPARE(QString::fromStdString(cut.dump()),
                 QStringLiteral(R"({"mcp":true,"context":{"route":")") + route.left(200) +
                     QStringLiteral(R"("}})"));
        // A route below the limit passes unchanged, and a given actor id is added after it.
        QCOMPARE(QString::fromStdString(
                     ChatMessageService::aiPromptExtra(QStringLiteral("a1"), QStringLiteral("/r"))
                         .dump()),
                 QStringLiteral(R"({"mcp":true,"context":{"route":"/r","actorId":"a1"}})"));
    }

    void secondUploadFailsAndRetryUploadsBoth()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        // skip 1 and times 1 let the first upload through and fail only the second. The two
        // uploads of the retry come after the fault is used up, so they succeed.
        QVERIFY(m_chat.fault(Json{{"match", "POST /api/2.0/rest/upload"},
                                  {"mode", "status"},
                                  {"status", 503},
                                  {"skip", 1},
                                  {"times", 1}}));
        const QStringList paths{writeFile(QStringLiteral("a.txt"), "a"),
                                writeFile(QStringLiteral("b.txt"), "bb")};
        chat.send(QStringLiteral("Two files"), filesContext(paths));
        const auto failed = chat.byText(QStringLiteral("Two files"));
        QVERIFY(failed);
        QCOMPARE(failed->status, ReactionStatus::failed);
        // Without a server record the row's id is still its request id. That id is the key under
        // which the service keeps the message for a retry.
        QCOMPARE(failed->id, failed->rid());
        QVERIFY(chat.service->isPending(failed->id));
        QCOMPARE(chat.service->stageOf(failed->id), std::optional<QString>("upload"));
        // One file did arrive, but the create must not go out with only part of the attachments.
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 0);
        // The upload's failure first, then the send's, both with the failure's reason.
        QTRY_COMPARE(
            m_chat.analytics.filter(QRegularExpression("attachment_upload|chat_send")).size(), 2);
        const QStringList events =
            m_chat.analytics.filter(QRegularExpression("attachment_upload|chat_send"));
        QVERIFY2(events[0].startsWith("capture attachment_upload surface=chat,result=failed,"
                                      "reason=") &&
                     events[0].contains("files_bucket=2-5"),
                 qPrintable(events[0]));
        // Split at commas, field 0 is "capture attachment_upload surface=chat", field 1 is
        // "result=failed" and field 2 is "reason=...". What follows its equals sign is the reason,
        // which the send's event must repeat.
        const QString reason = events[0].section(u',', 2, 2).section(u'=', 1);
        QVERIFY(!reason.isEmpty() && reason != QLatin1String("client"));
        QVERIFY2(events[1].startsWith(QStringLiteral("capture chat_send_failed reason=") + reason +
                                      QStringLiteral(",stage=upload,duration_ms=")) &&
                     events[1].endsWith("edit=no,retry=no"),
                 qPrintable(events[1]));

        QCoro::waitFor(chat.service->retry(*failed));
        // Two uploads from the first try and two from the retry: the file that had already arrived
        // is uploaded again, its earlier result is not reused.
        QCOMPARE(m_chat.methods().filter(QStringLiteral("upload")).size(), 4);
        const auto creates = m_chat.paramsOf(QStringLiteral("reaction/create"));
        QCOMPARE(creates.size(), 1);
        // The retry keeps the request id of the failed copy, so the answer can be matched to the
        // row already shown.
        QCOMPARE(creates[0]["data"]["rid"].get<std::string>(), failed->rid().toStdString());
        const auto sent = chat.find(failed->rid()).value(0);
        QCOMPARE(sent.status, ReactionStatus::sent);
        QCOMPARE(sent.attachments.size(), 2);
        QVERIFY(!chat.service->isPending(failed->id));
        QTRY_VERIFY(m_chat.analytics.filter("capture chat_message_sent").size() == 1);
        QVERIFY(
            m_chat.analytics.filter("capture chat_message_sent")[0].contains("files_bucket=2+"));
    }

    // Two messages with files: the second's upload does not wait for the
    // first's, held on its way; its create does, so both arrive in the order
    // they were written.
    void onlyTheCreateWaitsForTheMessageBefore()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        // times 1 holds only the first upload to arrive, until the release call below; the second
        // passes at once.
        QVERIFY(m_chat.fault(
            Json{{"match", "POST /api/2.0/rest/upload"}, {"mode", "hold"}, {"times", 1}}));
        const QString first = QStringLiteral("Held file first");
        const QString second = QStringLiteral("Quick file second");
        auto one = chat.service->sendMsg(
            first, filesContext({writeFile(QStringLiteral("held.txt"), "held")}));
        auto two = chat.service->sendMsg(
            second, filesContext({writeFile(QStringLiteral("quick.txt"), "quick")}));
        // A lambda, so that the polling macro counts the server's calls anew on each try.
        const auto uploads = [&] {
            return m_chat.paramsOf(QStringLiteral("POST /api/2.0/rest/upload")).size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(uploads(), qsizetype(2), 10000);
        // Leaves time for a create sent too early to show up; checking at once would pass even if
        // the second message didn't wait.
        QTest::qWait(300);
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 0);
        QCOMPARE(chat.byText(second)->status, ReactionStatus::sending);
        // The count of 1 proves that an upload was really being held during the checks above, so
        // they didn't pass by chance.
        QCOMPARE(
            m_chat.control().control(QStringLiteral("/_test/release")).json.value("released", 0),
            1);
        QCoro::waitFor(std::move(one));
        QCoro::waitFor(std::move(two));
        const auto creates = m_chat.paramsOf(QStringLiteral("reaction/create"));
        QCOMPARE(creates.size(), 2);
        QCOMPARE(QString::fromStdString(creates[0].value("description", std::string())), first);
        QCOMPARE(QString::fromStdString(creates[1].value("description", std::string())), second);
        QCOMPARE(chat.byText(first)->status, ReactionStatus::sent);
        QCOMPARE(chat.byText(first)->attachments.size(), 1);
        QCOMPARE(chat.byText(second)->status, ReactionStatus::sent);
        QCOMPARE(chat.byText(second)->attachments.size(), 1);
    }

    void lostAnswerThenRetryCreatesWithTheSameRid()
    {
        // No echo: the socket is down, so only the answer could tell.
        m_chat.closeSocket();
        Chat chat(m_chat.actor(), 1);
        chat.load();
        // Taken before the send, so that the thread's growth by exactly one can be checked after
        // two creates have been sent.
        const QStringList before = m_chat.serverThread();
        // The first create reaches the server but its answer is cut off; with times 1 the retry is
        // answered normally.
        QVERIFY(m_chat.fault(Json{{"match", "reaction/create"}, {"mode", "cut"}, {"times", 1}}));
        chat.send(QStringLiteral("Lost answer"));
        const auto failed = chat.byText(QStringLiteral("Lost answer"));
        QCOMPARE(failed->status, ReactionStatus::failed);
        QCOMPARE(chat.service->stageOf(failed->id), std::optional<QString>("create"));
        QTRY_VERIFY(!m_chat.analytics.filter("chat_send_failed").isEmpty());
        QVERIFY(m_chat.analytics.filter("chat_send_failed")[0].contains("stage=create"));

        QCoro::waitFor(chat.service->retry(*failed));
        const auto creates = m_chat.paramsOf(QStringLiteral("reaction/create"));
        QCOMPARE(creates.size(), 2);
        // The two requests must be identical to the byte, rid included. The rid is what both have
        // in common for the server to recognise the message and not make a second one.
        QCOMPARE(creates[0].dump(), creates[1].dump());
        QCOMPARE(chat.find(failed->rid()).size(), 1);
        QCOMPARE(chat.find(failed->rid()).first().status, ReactionStatus::sent);
        QVERIFY(m_chat.analytics.filter("chat_send_failed").size() == 1);
        // One message on the server too, and the list is the server's thread.
        const QStringList after = m_chat.serverThread();
        QCOMPARE(after.size(), before.size() + 1);
        QVERIFY(sameThread(chat, after));
        // The server object is shared by the tests, so the socket is brought back for those that
        // follow.
        QVERIFY(m_chat.connectSocket());
    }

    // A reload of the newest page while my message is being created: the
    // server's record replaces the local copy (by request id), and the late
    // answer leaves one row.
    void aReloadDuringTheCreateShowsOneRow()
    {
        m_chat.closeSocket(); // no echo: the reload is the first to tell
        Chat chat(m_chat.actor(), 1);
        chat.load();
        // The server makes the message at once but answers 800 ms later, which opens the window
        // for the reload.
        QVERIFY(m_chat.fault(
            Json{{"match", "reaction/create"}, {"mode", "late"}, {"delayMs", 800}, {"times", 1}}));
        bool done = false;
        auto task = chat.service->sendMsg(QStringLiteral("Slow answer"));
        // Read before the task is moved away. At this moment the row's id is still the rid, which
        // the check after the reload relies on to see that it has changed.
        const QString rid = chat.byText(QStringLiteral("Slow answer"))->rid();
        detached(std::move(task).then([&done] { done = true; }), QStringLiteral("test"));
        // The reload may only start once the create has reached the server; earlier it could fetch
        // a page without the new message.
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 1);
        QCoro::waitFor(chat.service->resyncRecent());
        // The flag is set when sendMsg finishes, so this proves that the row checked next comes
        // from the reload and not from the create's answer.
        QVERIFY(!done);
        QCOMPARE(chat.find(rid).size(), 1);
        QVERIFY(chat.find(rid).first().id != rid);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        const auto rows = chat.find(rid);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status, ReactionStatus::sent);
        // The pending entry has to go as well, or a message that is already on the server could
        // still be offered for a retry.
        QVERIFY(!chat.service->isPending(rid));
        QVERIFY(sameThread(chat, m_chat.serverThread()));
        QVERIFY(m_chat.connectSocket());
    }

    // The answer is lost but the server made the message: a reload shows it
    // sent, in place of the failed copy, with nothing left to retry.
    void aReloadAfterALostAnswerReplacesTheFailedCopy()
    {
        m_chat.closeSocket();
        Chat chat(m_chat.actor(), 1);
        chat.load();
        QVERIFY(m_chat.fault(Json{{"match", "reaction/create"}, {"mode", "cut"}, {"times", 1}}));
        chat.send(QStringLiteral("Made, not told"));
        const auto failed = chat.byText(QStringLiteral("Made, not told"));
        QCOMPARE(failed->status, ReactionStatus::failed);
        QCoro::waitFor(chat.service->resyncRecent());
        const auto rows = chat.find(failed->rid());
        QCOMPARE(rows.size(), 1);
        // An id other than the rid means the row is now the server's record and not the failed
        // copy with a changed status.
        QVERIFY(rows.first().id != failed->rid());
        QCOMPARE(rows.first().status, ReactionStatus::sent);
        QVERIFY(!chat.service->isPending(failed->rid()));
        QVERIFY(sameThread(chat, m_chat.serverThread()));
        QVERIFY(m_chat.connectSocket());
    }

    // Editing a message whose create failed sends the create with the new
    // text: the message is on the server once, with that text.
    void editingAFailedMessageSendsItWithTheNewText()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        const QStringList before = m_chat.serverThread();
        // times 2 fails the first create and the one caused by the edit; the retry, the third,
        // goes through.
        QVERIFY(m_chat.fault(Json{
            {"match", "reaction/create"}, {"mode", "rpcError"}, {"reason", "busy"}, {"times", 2}}));
        chat.send(QStringLiteral("Frist"));
        // A copy of the row, so it keeps the old text and the rid while the list changes.
        const auto failed = *chat.byText(QStringLiteral("Frist"));
        QCOMPARE(failed.status, ReactionStatus::failed);
        chat.send(QStringLiteral("First"),
                  SendFieldParentModel{std::make_shared<ZelReaction>(failed), std::nullopt,
                                       std::nullopt, SendFieldParentType::edit});
        // The second create failed too: the row keeps the new text, failed.
        QCOMPARE(chat.find(failed.rid()).size(), 1);
        QCOMPARE(chat.find(failed.rid()).first().description, QStringLiteral("First"));
        QCOMPARE(chat.find(failed.rid()).first().status, ReactionStatus::failed);
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/update")).size(), 0);
        // The row is looked up again because the copy in failed still holds the old text; the
        // retry has to send the new one.
        QCoro::waitFor(chat.service->retry(chat.find(failed.rid()).first()));
        const auto creates = m_chat.paramsOf(QStringLiteral("reaction/create"));
        QCOMPARE(creates.size(), 3);
        QCOMPARE(creates[2]["description"].get<std::string>(), std::string("First"));
        QCOMPARE(creates[2]["data"]["rid"].get<std::string>(), failed.rid().toStdString());
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/update")).size(), 0);
        const auto sent = chat.find(failed.rid());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().status, ReactionStatus::sent);
        QCOMPARE(sent.first().description, QStringLiteral("First"));
        const QStringList after = m_chat.serverThread();
        QCOMPARE(after.size(), before.size() + 1);
        // The server's thread starts with the newest message, so the new one is first.
        QCOMPARE(after.first(), sent.first().id);
    }

    // An edit while the create is still out follows it as an update of the
    // server's record.
    void editingDuringTheCreateUpdatesItAfterwards()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        // The answer comes after 500 ms, so the edit below is made while the row has no server id
        // to send an update for.
        QVERIFY(m_chat.fault(
            Json{{"match", "reaction/create"}, {"mode", "late"}, {"delayMs", 500}, {"times", 1}}));
        auto task = chat.service->sendMsg(QStringLiteral("Draft"));
        const ZelReaction local = *chat.byText(QStringLiteral("Draft"));
        chat.send(QStringLiteral("Final"),
                  SendFieldParentModel{std::make_shared<ZelReaction>(local), std::nullopt,
                                       std::nullopt, SendFieldParentType::edit});
        // The new text shows at once, before either call has been answered.
        QCOMPARE(chat.find(local.rid()).first().description, QStringLiteral("Final"));
        QCoro::waitFor(std::move(task));
        // The update follows on its own after the create and isn't part of the awaited task's
        // promise here, so its arrival is polled for.
        QTRY_COMPARE_WITH_TIMEOUT(m_chat.paramsOf(QStringLiteral("reaction/update")).size(), 1,
                                  10000);
        const auto rows = chat.find(local.rid());
        QCOMPARE(rows.size(), 1);
        // The edit was made on the local copy, whose id was the rid. The update must name the id
        // the server gave in its answer.
        QCOMPARE(
            m_chat.paramsOf(QStringLiteral("reaction/update"))[0]["actorId"].get<std::string>(),
            rows.first().id.toStdString());
        // Polled, because the server may have recorded the update before its answer has reached
        // the list.
        QTRY_COMPARE(chat.find(local.rid()).first().description, QStringLiteral("Final"));
        QTRY_COMPARE(chat.find(local.rid()).first().status, ReactionStatus::sent);
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 1);
    }

    void failedEditRetriesTheUpdate()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        const ZelReaction mine = sentMessage(chat, QStringLiteral("Before"));
        QVERIFY(m_chat.fault(Json{
            {"match", "reaction/update"}, {"mode", "rpcError"}, {"reason", "busy"}, {"times", 1}}));
        chat.send(QStringLiteral("After"),
                  SendFieldParentModel{std::make_shared<ZelReaction>(mine), std::nullopt,
                                       std::nullopt, SendFieldParentType::edit});
        QCOMPARE(chat.find(mine.id).first().status, ReactionStatus::failed);
        // A failed edit leaves the server's text in the row, unlike the edit of a message whose
        // create failed, where the row keeps the new text.
        QCOMPARE(chat.find(mine.id).first().description, QStringLiteral("Before"));
        QTRY_VERIFY(!m_chat.analytics.filter("chat_send_failed").isEmpty());
        QVERIFY2(m_chat.analytics.filter("chat_send_failed")[0].startsWith(
                     "capture chat_send_failed reason=busy,stage=update,"),
                 qPrintable(m_chat.analytics.filter("chat_send_failed")[0]));
        QVERIFY(m_chat.analytics.filter("chat_send_failed")[0].endsWith("edit=yes,retry=no"));

        // The row passed in shows "Before", so the new text has to come from what the service kept
        // of the failed edit. Both updates must be identical.
        QCoro::waitFor(chat.service->retry(chat.find(mine.id).first()));
        const auto updates = m_chat.paramsOf(QStringLiteral("reaction/update"));
        QCOMPARE(updates.size(), 2);
        QCOMPARE(updates[0].dump(), updates[1].dump());
        QCOMPARE(chat.find(mine.id).size(), 1);
        QCOMPARE(chat.find(mine.id).first().status, ReactionStatus::sent);
        QTRY_COMPARE(chat.find(mine.id).first().description, QStringLiteral("After"));
    }

    void deletingFailedMessages()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        // A new message that never reached the server: gone without a call.
        QVERIFY(m_chat.fault(Json{{"match", "reaction/create"},
                                  {"mode", "rpcError"},
                                  {"reason", "internal"},
                                  {"times", 1}}));
        chat.send(QStringLiteral("Never sent"));
        const auto failed = chat.byText(QStringLiteral("Never sent"));
        QCOMPARE(failed->status, ReactionStatus::failed);
        chat.service->deleteMsg(failed->id);
        QVERIFY(chat.find(failed->id).isEmpty());
        QVERIFY(!chat.service->isPending(failed->id));
        // deleteMsg gives nothing to wait for, so this pause lets a delete call sent by mistake
        // reach the server before the count is checked.
        QTest::qWait(100);
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/delete")).size(), 0);

        // A failed edit of a message on the server: deleted there.
        const ZelReaction mine = sentMessage(chat, QStringLiteral("To edit"));
        QVERIFY(m_chat.fault(Json{{"match", "reaction/update"},
                                  {"mode", "rpcError"},
                                  {"reason", "internal"},
                                  {"times", 1}}));
        chat.send(QStringLiteral("Edited"),
                  SendFieldParentModel{std::make_shared<ZelReaction>(mine), std::nullopt,
                                       std::nullopt, SendFieldParentType::edit});
        QCOMPARE(chat.find(mine.id).first().status, ReactionStatus::failed);
        // This message failed too, but its id is the server's, so removing the row is not enough
        // and a delete call must follow. It is the first one in this test, hence the count of 1.
        chat.service->deleteMsg(mine.id);
        QVERIFY(chat.find(mine.id).isEmpty());
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/delete")).size(), 1);
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/delete"))[0].dump(),
                 Json({{"accId", "ws-acme"},
                       {"rootActorId", "acme-p2p-1-2"},
                       {"actorId", mine.id.toStdString()}})
                     .dump());
        QTRY_VERIFY(!m_chat.serverThread().contains(mine.id));
    }

    void deleteDuringCreateStaysDeleted()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        // The create is held up for 500 ms, so the delete comes while the message has no server id
        // yet.
        QVERIFY(m_chat.fault(
            Json{{"match", "reaction/create"}, {"mode", "delay"}, {"delayMs", 500}, {"times", 1}}));
        bool cameBack = false;
        QString rid;
        // Looks at the list on each change, so a row that returns only briefly is caught too.
        // While rid is empty nothing counts, which leaves out the changes made by adding the local
        // copy.
        QObject::connect(chat.list.get(), &SmartListControllerBase::changed, [&] {
            if (!rid.isEmpty() && !chat.find(rid).isEmpty())
                cameBack = true;
        });
        auto task = chat.service->sendMsg(QStringLiteral("Regretted"));
        rid = chat.byText(QStringLiteral("Regretted"))->rid();
        chat.service->deleteMsg(rid);
        QVERIFY(chat.find(rid).isEmpty());
        QCoro::waitFor(std::move(task));
        // The create went through; the message was deleted on the server after it.
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 1);
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/delete")).size(), 1);
        QTest::qWait(200); // the echoes of the create and the delete arrive
        QVERIFY(!cameBack);
        QVERIFY(chat.find(rid).isEmpty());
        QVERIFY(sameThread(chat, m_chat.serverThread()));
    }

    void failingDeletePutsTheMessageBack()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        const ZelReaction mine = sentMessage(chat, QStringLiteral("Keep me"));
        // The ids in order, so the check after the failure also proves that the message returns to
        // its old place.
        const QStringList before = idsOf(chat.items());
        QVERIFY(m_chat.fault(Json{{"match", "reaction/delete"},
                                  {"mode", "rpcError"},
                                  {"reason", "accessDenied"},
                                  {"times", 1}}));
        // Set up before the delete so the signal can't be missed. Its first argument is the id of
        // the message that was put back.
        QSignalSpy failed(chat.service.get(), &ChatMessageService::deleteFailed);
        chat.service->deleteMsg(mine.id);
        QVERIFY(chat.find(mine.id).isEmpty()); // at once
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toString(), mine.id);
        QCOMPARE(idsOf(chat.items()), before);
        QCOMPARE(chat.find(mine.id).first().status, ReactionStatus::sent);
        QVERIFY(m_chat.serverThread().contains(mine.id));
        // It can be deleted again.
        chat.service->deleteMsg(mine.id);
        // The fault was good for one call, so the second delete succeeds; the spy still holding
        // one signal confirms it.
        QTRY_VERIFY(!m_chat.serverThread().contains(mine.id));
        QCOMPARE(failed.size(), 1);
    }

    void editWithTheSocketDownShowsTheNewText()
    {
        Chat chat(m_chat.actor(), 1);
        chat.load();
        const ZelReaction mine = sentMessage(chat, QStringLiteral("Old text"));
        // Closed only after the original is sent. With no echo to bring the change, the new text
        // has to reach the row through the update call itself.
        m_chat.closeSocket();
        chat.send(QStringLiteral("New text"),
                  SendFieldParentModel{std::make_shared<ZelReaction>(mine), std::nullopt,
                                       std::nullopt, SendFieldParentType::edit});
        const auto shown = chat.find(mine.id);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().description, QStringLiteral("New text"));
        QCOMPARE(shown.first().status, ReactionStatus::sent);
        QVERIFY(m_chat.connectSocket());
    }
};

// The application object must exist before the tests run, since network answers, timers and
// QCoro::waitFor need its event loop. The exit code is qExec's result, 0 when all tests passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstE2eChatSend test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_chat_send.moc"
