// The state of an open chat against the dev server: the thread opens on the
// first unread message with the unread pages above it, read marks go out as
// messages show, a quoted message far back is loaded and flashed, the
// composer's context and the AI switch route sends (files picked before an edit
// wait for the next message), sends within one second keep their order, a
// reload keeps unread marks, the chat catches up after the realtime socket was
// down, and answers being written are rechecked, reported stalled and stopped
// on the injected clock.

#include "chat_e2e.h"
#include "core/ai/ai_reply.h"
#include "screens/chat/chat_controller.h"
#include "screens/chat/chat_quote_holder.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace zel;
using namespace zeltest;

namespace {
const QString kUnreadChat = QStringLiteral("acme-chat-unread");
const QString kLongChat = QStringLiteral("acme-chat-everything");
constexpr qint64 kAssistant = 9;

std::optional<std::pair<ZelReaction, AiReply>> answerTo(const ChatController &chat,
                                                        const QString &promptId)
{
    for (const ZelReaction &r : chat.list()->items()) {
        if (r.user.id != kAssistant || !r.parentActor || r.parentActor->id != promptId || !r.ai)
            continue;
        if (auto reply = AiReply::fromTreeInfo(*r.ai))
            return std::make_pair(r, *reply);
    }
    return std::nullopt;
}

std::optional<ZelReaction> itemById(const ChatController &chat, const QString &id)
{
    for (const ZelReaction &r : chat.list()->items())
        if (r.id == id)
            return r;
    return std::nullopt;
}
} // namespace

class TstE2eChatController : public QObject
{
    Q_OBJECT
    ChatServer m_chat;
    std::unique_ptr<zeldev::TestClient> m_bruno;

    // Bruno's comment in the one-to-one chat; its id.
    QString brunoWrites(const QString &text)
    {
        const auto reply =
            m_bruno->rpc(QStringLiteral("reaction/create"),
                         Json{{"accId", "ws-acme"},
                              {"rootActorId", kChat.toStdString()},
                              {"type", "comment"},
                              {"description", text.toStdString()},
                              {"with", Json::array({"user", "attachments", "parentActor:user"})}});
        return QString::fromStdString(reply.json["result"].value("id", std::string()));
    }

    std::unique_ptr<ChatController> open(const QString &id, ChatController::Options options = {})
    {
        auto actor = m_chat.actor(id);
        if (!actor)
            return nullptr;
        options.myUserId = 1;
        if (!options.aiAgent)
            options.aiAgent = [] { return true; };
        if (!options.underLoader)
            options.underLoader = [](QCoro::Task<> op) { return std::move(op); };
        return std::make_unique<ChatController>(actor, std::move(options));
    }
    int captured(const QString &event) const
    {
        int n = 0;
        for (const QString &line : m_chat.analytics)
            n += line == QLatin1String("capture ") + event ||
                         line.startsWith(QLatin1String("capture ") + event + u' ')
                     ? 1
                     : 0;
        return n;
    }
    QList<Json> listCalls(const QString &chat) const
    {
        QList<Json> out;
        for (const Json &p : m_chat.paramsOf(QStringLiteral("reaction/list")))
            if (p.value("rootActorId", std::string()) == chat.toStdString())
                out << p;
        return out;
    }

    // The session's own realtime socket, the one the chat controller watches,
    // connected in place of the test's socket; its retries on the clock.
    WsApi &sessionSocket(ManualClock &clock)
    {
        m_chat.closeSocket();
        WsApi &ws = zelApi().ws;
        ws.setClock(&clock);
        ws.setSslConfiguration(m_chat.server().fixture().tls());
        ws.setEventsController(&eventsController());
        QString realtime = m_chat.server().site();
        realtime.replace(0, 5, QStringLiteral("wss"));
        QCoro::waitFor(ws.connect(realtime, m_chat.server().session()));
        return ws;
    }
    void restoreSocket()
    {
        zelApi().ws.close();
        zelApi().ws.setClock(nullptr);
        QVERIFY(m_chat.connectSocket());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_chat.start());
        m_bruno = std::make_unique<zeldev::TestClient>(m_chat.server().fixture());
        QVERIFY(!m_bruno->signIn(2).isEmpty());
    }
    void init() { QVERIFY(m_chat.prepare()); }

    void opensOnTheFirstUnreadAndMarksRead()
    {
        auto chat = open(kUnreadChat);
        QVERIFY(chat);
        QCOMPARE(chat->actor()->unreadReactions, 45);
        QCoro::waitFor(chat->list()->loadMore());
        QTRY_COMPARE(chat->list()->count(), 45);
        QCOMPARE(chat->list()->refreshOffset(), 15);
        QList<Json> calls = listCalls(kUnreadChat);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].value("offset", -1), 45);
        QCOMPARE(calls[0].value("limit", -1), 30);
        QCOMPARE(calls[1].value("offset", -1), 15);
        QCOMPARE(calls[1].value("limit", -1), 30);
        // The unread page: the newest 15 of the 45 loaded items are above the
        // first page; its oldest carries the separator and all carry marks.
        QList<ZelReaction> items = chat->list()->items();
        const QList<ZelReaction> unread = items.mid(0, 30);
        QCOMPARE(chat->firstUnreadId(), unread.last().id);
        for (const ZelReaction &r : unread)
            QVERIFY(r.unreadMark);
        for (const ZelReaction &r : items.mid(30))
            QVERIFY(!r.unreadMark);

        QCoro::waitFor(chat->list()->loadRefresh());
        calls = listCalls(kUnreadChat);
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[2].value("offset", -1), 0);
        QCOMPARE(calls[2].value("limit", -1), 15);
        QCOMPARE(chat->list()->count(), 60);
        QCOMPARE(chat->firstUnreadId(), unread.last().id); // set once

        // The 10th oldest unread shows: it and the 9 older ones are read at its time.
        items = chat->list()->items();
        const ZelReaction shown = items[items.size() - 15 - 10];
        QVERIFY(shown.unreadMark);
        // Less than half and not past its middle: nothing.
        QVERIFY(!chat->visibilityChanged(shown, 0.4, 20, 100));
        QVERIFY(chat->visibilityChanged(shown, 0.6, 100, 100));
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/read/update")).size(), 1);
        const Json read = m_chat.paramsOf(QStringLiteral("reaction/read/update")).first();
        QCOMPARE(read.value("count", -1), 10);
        QCOMPARE(read.value("time", qint64(-1)), shown.createdAt);
        QCOMPARE(chat->actor()->unreadReactions, 35);
        QVERIFY(!itemById(*chat, shown.id)->unreadMark);
        // The server agrees.
        QCOMPARE(m_chat.actor(kUnreadChat)->unreadReactions, 35);

        // Shown again: already read, nothing is sent.
        QVERIFY(!chat->visibilityChanged(shown, 1.0, 100, 100));
        // The bottom edge of the visible part below the middle counts as seen.
        items = chat->list()->items();
        const ZelReaction newest = items.first();
        chat->actor()->unreadReactions = 3; // the count moved on meanwhile: never below 0
        QVERIFY(chat->visibilityChanged(newest, 0.3, 80, 100));
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/read/update")).size(), 2);
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/read/update"))[1].value("count", -1), 35);
        QCOMPARE(chat->actor()->unreadReactions, 0);
        QCOMPARE(m_chat.actor(kUnreadChat)->unreadReactions, 0);
        // An actor with nothing unread opens at the newest page and marks nothing.
        auto again = open(kUnreadChat);
        QCoro::waitFor(again->list()->loadMore());
        QCOMPARE(listCalls(kUnreadChat).last().value("offset", -1), 0);
        QVERIFY(again->firstUnreadId().isEmpty());
        QVERIFY(!again->visibilityChanged(again->list()->at(0), 1.0, 100, 100));
    }

    void aQuotedMessageFarBackIsLoadedThenFlashed()
    {
        const QStringList thread = m_chat.serverThread(kLongChat, 300);
        QVERIFY(thread.size() >= 200);
        const QString target = thread[170];
        bool loaderShown = false;
        ChatController::Options options;
        options.underLoader = [&loaderShown](QCoro::Task<> op) -> QCoro::Task<> {
            loaderShown = true;
            co_await std::move(op);
        };
        auto chat = open(kLongChat, options);
        QVERIFY(chat);
        QCoro::waitFor(chat->list()->loadMore());
        QCOMPARE(chat->list()->count(), 30);
        QSignalSpy flashed(chat->list(), &SmartListControllerBase::highlightRequested);
        // Loaded already: flashed at once, no loader.
        QVERIFY(QCoro::waitFor(chat->scrollToMsg(thread[3])));
        QCOMPARE(flashed.size(), 1);
        QVERIFY(!loaderShown);
        QVERIFY(QCoro::waitFor(chat->scrollToMsg(target)));
        QVERIFY(loaderShown);
        QVERIFY(itemById(*chat, target));
        QCOMPARE(flashed.size(), 2);
        QCOMPARE(flashed.last().first().toString(), target);
        // Unknown: older pages run out, nothing flashes.
        QVERIFY(!QCoro::waitFor(chat->scrollToMsg(QStringLiteral("no-such-message"))));
        QCOMPARE(flashed.size(), 2);
    }

    void theComposerContextFollowsTheUser()
    {
        ChatQuoteHolder holder;
        ManualClock clock;
        ChatController::Options options;
        options.quoteHolder = &holder;
        options.clock = &clock;
        holder.setText(QStringLiteral("first quote"));
        auto chat = open(kChat, options);
        QVERIFY(chat);
        QVERIFY(!chat->composerContext());
        clock.advance(ChatController::kQuoteDelayMs);
        QVERIFY(chat->composerContext());
        QCOMPARE(chat->composerContext()->text, QStringLiteral("first quote"));
        QVERIFY(holder.text().isEmpty());
        // A quote handed over later still arrives.
        chat->clearContext();
        holder.setText(QStringLiteral("later quote"));
        QCOMPARE(chat->composerContext()->text, QStringLiteral("later quote"));
        QVERIFY(holder.text().isEmpty());

        QCoro::waitFor(chat->list()->loadMore());
        QTRY_VERIFY(chat->list()->count() > 0); // the unread page may come second
        const ZelReaction mine = chat->list()->at(0);
        const FilePickerResult file = FilePickerResult::of(QStringLiteral("/tmp/a.txt"), 3);
        chat->filesSelected({file});
        QCOMPARE(chat->composerContext()->type, SendFieldParentType::reply);
        QVERIFY(!chat->composerContext()->text); // the quote is dropped
        QCOMPARE(chat->composerContext()->files->size(), 1);
        chat->reply(mine);
        QCOMPARE(chat->composerContext()->files->size(), 1); // kept
        chat->edit(mine);
        QVERIFY(chat->isEditing());
        QCOMPARE(chat->composerPreload(), mine.description);
        QVERIFY(!chat->composerContext()->files); // set aside: an edit carries none
        chat->clearContext();                     // the edit given up: the files are back
        QCOMPARE(chat->composerContext()->type, SendFieldParentType::file);
        QCOMPARE(chat->composerContext()->files->size(), 1);
        chat->edit(mine);
        chat->reply(mine); // a reply instead: it takes them
        QCOMPARE(chat->composerContext()->files->size(), 1);
        chat->edit(mine);
        chat->quote(mine, QStringLiteral("part"));
        QVERIFY(!chat->composerContext()->files); // dropped
        chat->filesSelected({});
        QCOMPARE(chat->composerContext()->text, QStringLiteral("part"));
        chat->clearContext();
        chat->filesSelected({file});
        QCOMPARE(chat->composerContext()->type, SendFieldParentType::file);
        QVERIFY(!chat->composerContext()->reaction);
    }

    // Files picked before an edit are not sent with it, nor lost: the message
    // after the edit carries them.
    void filesPickedBeforeAnEditWaitForTheNextMessage()
    {
        auto chat = open(kChat);
        QVERIFY(chat);
        QCoro::waitFor(chat->list()->loadMore());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
        f.close();
        chat->send(QStringLiteral("Mine to edit"));
        QTRY_VERIFY(m_chat.paramsOf(QStringLiteral("reaction/create")).size() == 1);
        QTRY_VERIFY(chat->list()->at(0).status == ReactionStatus::sent);
        const ZelReaction mine = chat->list()->at(0);
        chat->filesSelected({FilePickerResult::of(path, 4)});
        chat->edit(mine);
        chat->send(QStringLiteral("Mine, edited"));
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/update")).size(), 1);
        QVERIFY(!m_chat.paramsOf(QStringLiteral("reaction/update"))[0].contains("attachmentIds"));
        QCOMPARE(m_chat.methods().filter(QStringLiteral("upload")).size(), 0);
        // The composer holds the files again, for a new message.
        QVERIFY(chat->composerContext());
        QCOMPARE(chat->composerContext()->type, SendFieldParentType::file);
        QCOMPARE(chat->composerContext()->files->size(), 1);
        chat->send(QStringLiteral("With the file"));
        QTRY_COMPARE_WITH_TIMEOUT(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 2,
                                  10000);
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/create"))[1]["attachmentIds"].size(),
                 size_t(1));
        QVERIFY(!chat->composerContext());
    }

    // Two messages sent within one second stand in the order they were
    // written, and keep it when the chat is opened again.
    void twoSendsInOneSecondKeepTheirOrder_data()
    {
        QTest::addColumn<int>("firstHeldMs");
        QTest::newRow("at once") << 0;
        // The first create reaches the server late (a slow connection, a busy
        // machine): the second must not overtake it.
        QTest::newRow("first held up") << 1200;
    }

    void twoSendsInOneSecondKeepTheirOrder()
    {
        QFETCH(int, firstHeldMs);
        auto chat = open(kChat);
        QVERIFY(chat);
        QCoro::waitFor(chat->list()->loadMore());
        if (firstHeldMs > 0)
            QVERIFY(m_chat.fault(Json{{"match", "reaction/create"},
                                      {"mode", "delay"},
                                      {"delayMs", firstHeldMs},
                                      {"times", 1}}));
        // Early in a second, so both fall into it.
        QVERIFY(QTest::qWaitFor([] { return QDateTime::currentMSecsSinceEpoch() % 1000 < 300; }));
        // Each row's own words: the chat keeps the messages of the rows before.
        const QString ending = QStringLiteral(" of two, ") + QLatin1String(QTest::currentDataTag());
        chat->send(QStringLiteral("first") + ending);
        chat->send(QStringLiteral("second") + ending);
        const auto order = [&ending](const ChatController &c) {
            QStringList texts;
            for (const ZelReaction &r : c.list()->items())
                if (r.description.endsWith(ending))
                    texts << r.description;
            return texts;
        };
        const QStringList written{QStringLiteral("second") + ending,
                                  QStringLiteral("first") + ending};
        QCOMPARE(order(*chat), written);
        // Both delivered (the server's records in place of the copies).
        const auto delivered = [&] {
            int n = 0;
            for (const ZelReaction &r : chat->list()->items())
                n += r.description.endsWith(ending) && r.id != r.rid() &&
                             r.status == ReactionStatus::sent
                         ? 1
                         : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(delivered(), 2, 15000);
        QCOMPARE(order(*chat), written);
        auto again = open(kChat);
        QCoro::waitFor(again->list()->loadMore());
        QTRY_COMPARE(order(*again), written); // the newest may come as the unread page
    }

    // Another user's comment keeps its unread mark through a reload of the
    // newest page, so it is marked read on the server once seen.
    void aReloadKeepsOthersUnreadMarks()
    {
        auto chat = open(kChat);
        QVERIFY(chat);
        QCoro::waitFor(chat->list()->loadMore());
        const QString id = brunoWrites(QStringLiteral("Unread until seen"));
        QTRY_VERIFY_WITH_TIMEOUT(itemById(*chat, id), 10000);
        QVERIFY(itemById(*chat, id)->unreadMark);
        QCoro::waitFor(chat->service()->resyncRecent());
        QVERIFY(itemById(*chat, id)->unreadMark);
        QVERIFY(chat->visibilityChanged(*itemById(*chat, id), 1.0, 100, 100));
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/read/update")).size(), 1);
        const Json read = m_chat.paramsOf(QStringLiteral("reaction/read/update")).first();
        QCOMPARE(read.value("count", -1), 1);
        QCOMPARE(read.value("time", qint64(-1)), itemById(*chat, id)->createdAt);
    }

    // The session's realtime socket goes down while Bruno writes: once it is
    // back the open chat reloads its newest page and shows the message once,
    // and the next older page repeats nothing.
    void anOpenChatCatchesUpAfterTheSocketWasDown()
    {
        ManualClock clock;
        WsApi &ws = sessionSocket(clock);
        QTRY_VERIFY(ws.isConnected());

        auto chat = open(kChat);
        QVERIFY(chat);
        QCoro::waitFor(chat->list()->loadMore());
        const int lists = int(listCalls(kChat).size());
        QCOMPARE(m_chat.control()
                         .control(QStringLiteral("/_test/ws/drop"), Json::object())
                         .json.value("dropped", 0) > 0,
                 true);
        QTRY_VERIFY(!ws.isConnected());
        const QString id = brunoWrites(QStringLiteral("Written while you were away"));
        QTest::qWait(200);
        QVERIFY(!itemById(*chat, id)); // nothing could tell
        clock.advance(10'000);         // the next attempt
        QTRY_VERIFY_WITH_TIMEOUT(ws.isConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(itemById(*chat, id), 10000);
        QCOMPARE(int(listCalls(kChat).size()), lists + 1);
        QVERIFY(itemById(*chat, id)->unreadMark);
        QCoro::waitFor(chat->list()->loadMore());
        const QStringList shown = [&] {
            QStringList out;
            for (const ZelReaction &r : chat->list()->items())
                out << r.id;
            return out;
        }();
        const QSet<QString> once(shown.begin(), shown.end());
        QCOMPARE(once.size(), shown.size());
        const QStringList server = m_chat.serverThread(kChat).mid(0, shown.size());
        QCOMPARE(once, QSet<QString>(server.begin(), server.end()));

        restoreSocket();
    }

    // A message whose upload outlives its chat view is still delivered; when
    // its create then fails, the next view of the chat shows it failed, with
    // its retry, which delivers it.
    void aMessageFailingAfterItsViewClosedStaysFailed()
    {
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("notes.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("notes");
        f.close();
        QVERIFY(m_chat.fault(
            Json{{"match", "POST /api/2.0/rest/upload"}, {"mode", "hold"}, {"times", 1}}));
        const QString text = QStringLiteral("Notes sent as the chat closed");
        auto chat = open(kChat);
        QVERIFY(chat);
        QCoro::waitFor(chat->list()->loadMore());
        chat->filesSelected({FilePickerResult::of(path, 5)});
        chat->send(text);
        QCOMPARE(chat->list()->at(0).description, text);
        const QString rid = chat->list()->at(0).id;
        QTRY_COMPARE_WITH_TIMEOUT(
            m_chat.paramsOf(QStringLiteral("POST /api/2.0/rest/upload")).size(), 1, 10000);
        QPointer<ChatMessageService> service = chat->service();
        chat.reset(); // the view closes while the file is on its way
        QVERIFY(service);
        QVERIFY(m_chat.fault(
            Json{{"match", "reaction/create"}, {"mode", "status"}, {"status", 503}, {"times", 1}}));
        QCOMPARE(
            m_chat.control().control(QStringLiteral("/_test/release")).json.value("released", 0),
            1);
        QTRY_COMPARE_WITH_TIMEOUT(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 1,
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_chat.analytics.filter("chat_send_failed").isEmpty(), 10000);
        // Kept for the next view of the chat, with the failed message.
        QVERIFY(service);
        QVERIFY(service->isPending(rid));

        auto again = open(kChat);
        QVERIFY(again);
        QCOMPARE(again->service(), service.data());
        const auto shown = [&]() -> std::optional<ZelReaction> {
            for (const ZelReaction &r : again->list()->items())
                if (r.description == text)
                    return r;
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown() && shown()->status == ReactionStatus::failed, 10000);
        QCOMPARE(shown()->id, shown()->rid());
        QCOMPARE(shown()->attachments.size(), 1);
        QVERIFY(again->service()->isPending(shown()->id));
        QCoro::waitFor(again->service()->retry(*shown()));
        QTRY_VERIFY_WITH_TIMEOUT(shown() && shown()->status == ReactionStatus::sent &&
                                     shown()->id != shown()->rid(),
                                 10000);
        QCOMPARE(shown()->attachments.size(), 1);
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 2);
        QVERIFY(!again->service()->isPending(rid));
        // Nothing left: the next close ends the service with its view.
        again.reset();
        QTRY_VERIFY(!service);
    }

    // The socket drops and is refused while Bruno writes more than a page:
    // once it is back, the open chat shows every message, in the order
    // written, once. Past the catch-up's ceiling it starts again from the
    // newest page. Paging older afterwards repeats and skips nothing.
    void anOpenChatCatchesUpAfterAnOutage_data()
    {
        QTest::addColumn<int>("missed");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("more than a page") << 40 << false;
        QTest::newRow("past the ceiling")
            << ChatMessageService::kCatchUpPages * SmartListControllerBase::kPageSize + 10 << true;
    }

    void anOpenChatCatchesUpAfterAnOutage()
    {
        QFETCH(int, missed);
        QFETCH(bool, reloaded);
        ManualClock clock;
        WsApi &ws = sessionSocket(clock);
        QTRY_VERIFY(ws.isConnected());

        auto chat = open(kChat);
        QVERIFY(chat);
        QCoro::waitFor(chat->list()->loadMore());
        QVERIFY(m_chat.control()
                    .control(QStringLiteral("/_test/ws/drop"), Json::object())
                    .json.value("dropped", 0) > 0);
        QVERIFY(
            m_chat.control()
                .control(QStringLiteral("/_test/ws/refuse"), Json{{"status", 403}, {"times", 2}})
                .status == 200);
        QTRY_VERIFY(!ws.isConnected());
        QStringList written;
        for (int i = 0; i < missed; ++i)
            written << brunoWrites(QStringLiteral("Missed while away %1").arg(i));
        QVERIFY(!written.contains(QString()));
        QVERIFY(!itemById(*chat, written.first()));
        const int lists = int(listCalls(kChat).size());
        // Two refused attempts, then the socket is back. Each step passes the
        // longest wait between attempts, never an attempt's own time-out.
        for (int step = 0; step < 20 && !ws.isConnected(); ++step) {
            clock.advance(3'000);
            QTest::qWaitFor([&] { return ws.isConnected(); }, 2000);
        }
        QVERIFY(ws.isConnected());
        const auto shownIds = [&] {
            QStringList out;
            for (const ZelReaction &r : chat->list()->items())
                out << r.id;
            return out;
        };
        if (!reloaded) {
            const auto shownOrder = [&] {
                QStringList out;
                const QSet<QString> wanted(written.begin(), written.end());
                for (const QString &id : shownIds())
                    if (wanted.contains(id))
                        out.prepend(id); // the list is newest first
                return out;
            };
            QTRY_COMPARE_WITH_TIMEOUT(shownOrder().size(), written.size(), 10000);
            QCOMPARE(shownOrder(), written);
            QVERIFY(itemById(*chat, written.first())->unreadMark);
        } else {
            // The catch-up's pages; the chat starts again at the first of them.
            QTRY_COMPARE_WITH_TIMEOUT(int(listCalls(kChat).size()),
                                      lists + ChatMessageService::kCatchUpPages, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(itemById(*chat, written.last()), 10000);
            const QStringList shown = shownIds();
            QCOMPARE(shown.size(), SmartListControllerBase::kPageSize);
            QCOMPARE(shown.first(), written.last());
            QCOMPARE(shown, m_chat.serverThread(kChat, 300).mid(0, shown.size()));
            QVERIFY(itemById(*chat, written.last())->unreadMark);
        }
        // Older pages continue where the held messages end.
        QCoro::waitFor(chat->list()->loadMore());
        const QStringList shown = shownIds();
        const QSet<QString> once(shown.begin(), shown.end());
        QCOMPARE(once.size(), shown.size());
        const QStringList server = m_chat.serverThread(kChat, 500).mid(0, shown.size());
        QCOMPARE(once, QSet<QString>(server.begin(), server.end()));

        restoreSocket();
    }

    void askAiSendsAPromptOnceAndTurnsOff()
    {
        auto chat = open(kChat);
        QVERIFY(chat);
        QCoro::waitFor(chat->list()->loadMore());
        QCOMPARE(chat->askAiToggle(), std::optional<bool>(false));
        chat->setAskAi(true);
        chat->send(QStringLiteral("ask the assistant"));
        QCOMPARE(chat->askAiToggle(), std::optional<bool>(false));
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 1);
        QCOMPARE(
            m_chat.paramsOf(QStringLiteral("reaction/create")).last()["extra"].value("mcp", false),
            true);
        chat->send(QStringLiteral("plain message"));
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 2);
        QVERIFY(!m_chat.paramsOf(QStringLiteral("reaction/create")).last().contains("extra"));
        QCOMPARE(captured(QStringLiteral("ai_prompt_sent")), 1);

        // Without the workspace's AI the switch is hidden and nothing is a prompt.
        ChatController::Options off;
        off.aiAgent = [] { return false; };
        auto plain = open(kChat, off);
        QVERIFY(!plain->askAiToggle());
        plain->setAskAi(true);
        plain->send(QStringLiteral("not a prompt"));
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 3);
        QVERIFY(!m_chat.paramsOf(QStringLiteral("reaction/create")).last().contains("extra"));
    }

    void anAiConsoleChatSendsOnlyPrompts()
    {
        ChatController::Options options;
        options.aiConsole = true;
        auto chat = open(kChat, options);
        QVERIFY(!chat->askAiToggle());
        chat->send(QStringLiteral("console one"));
        chat->send(QStringLiteral("console two"));
        QTRY_COMPARE(m_chat.paramsOf(QStringLiteral("reaction/create")).size(), 2);
        for (const Json &p : m_chat.paramsOf(QStringLiteral("reaction/create")))
            QCOMPARE(p["extra"].value("mcp", false), true);
    }

    void aStalledAnswerIsReloadedEvery30sAndReportedOnce()
    {
        ManualClock clock;
        ChatController::Options options;
        options.clock = &clock;
        auto chat = open(kChat, options);
        QCoro::waitFor(chat->list()->loadMore());
        QVERIFY(m_chat.control()
                    .control(QStringLiteral("/_test/ai/stall"), Json{{"stall", true}})
                    .status == 200);
        chat->setAskAi(true);
        chat->send(QStringLiteral("Anything new?"));
        const auto sentPrompt = [&]() -> QString {
            for (const ZelReaction &r : chat->list()->items())
                if (r.description == QLatin1String("Anything new?") &&
                    r.status == ReactionStatus::sent)
                    return r.id;
            return {};
        };
        QTRY_VERIFY_WITH_TIMEOUT(!sentPrompt().isEmpty(), 10000);
        const QString promptId = sentPrompt();
        QTRY_VERIFY_WITH_TIMEOUT(answerTo(*chat, promptId), 10000);
        const ZelReaction answer = answerTo(*chat, promptId)->first;
        const AiAnswerState state = chat->ai()->observe(answer);
        QVERIFY(state.reply.inProgress);
        QCOMPARE(state.control, AiReplyControl::stop);
        QVERIFY(chat->ai()->tickerRunning());

        const auto recent = [&] {
            int n = 0;
            for (const Json &p : listCalls(kChat))
                n += p.value("offset", -1) == 0 && p.value("limit", -1) == 30 ? 1 : 0;
            return n;
        };
        m_chat.server().reset();
        QSignalSpy redraws(chat.get(), &ChatController::redrawNeeded);
        // 30 s without change: one reload; the next only 30 s later.
        clock.advance(25000);
        QCoreApplication::processEvents();
        QCOMPARE(recent(), 0);
        clock.advance(5000);
        QTRY_COMPARE(recent(), 1);
        clock.advance(25000);
        QTest::qWait(200);
        QCOMPARE(recent(), 1);
        clock.advance(5000);
        QTRY_COMPARE(recent(), 2);
        // Past its limit after a reload: reported once, and redrawn.
        for (int i = 0; i < 40 && !chat->ai()->isStalled(answer.id); ++i) {
            clock.advance(5000);
            QTest::qWait(20);
        }
        QVERIFY(chat->ai()->isStalled(answer.id));
        QVERIFY(redraws.size() >= 1);
        for (int i = 0; i < 4; ++i) {
            clock.advance(5000);
            QTest::qWait(20);
        }
        QCOMPARE(captured(QStringLiteral("ai_reply_stalled")), 1);

        // Stop: pending, then "canceled" reloads the newest messages.
        const int before = recent();
        QCoro::waitFor(chat->ai()->stop(answer.id, answer.parentActor));
        const auto cancels = m_chat.paramsOf(QStringLiteral("ai/task/cancel"));
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(cancels[0].value("reactionId", std::string()), promptId.toStdString());
        QCOMPARE(recent(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!answerTo(*chat, promptId)->second.inProgress, 10000);
        QVERIFY(m_chat.control()
                    .control(QStringLiteral("/_test/ai/stall"), Json{{"stall", false}})
                    .status == 200);
        // No answer in progress: the next tick stops the ticker.
        chat->ai()->observe(answerTo(*chat, promptId)->first);
        clock.advance(5000);
        QTRY_VERIFY(!chat->ai()->tickerRunning());
    }

    void aFailingStopClearsThePendingState()
    {
        auto chat = open(kChat);
        ZelReaction prompt;
        prompt.id = QStringLiteral("gone-prompt");
        prompt.user = demoUser(1, QStringLiteral("Alice Martin"));
        QVERIFY(m_chat.fault(Json{
            {"match", "ai/task/cancel"}, {"mode", "rpcError"}, {"reason", "busy"}, {"times", 1}}));
        QSignalSpy failed(chat.get(), &ChatController::stopAiFailed);
        bool pendingSeen = false;
        connect(chat->ai(), &ChatAiWatches::redrawNeeded, this, [&] {
            pendingSeen = pendingSeen || chat->ai()->isStopping(QStringLiteral("answer-x"));
        });
        QCoro::waitFor(
            chat->ai()->stop(QStringLiteral("answer-x"), std::make_shared<ZelReaction>(prompt)));
        QVERIFY(pendingSeen);
        QVERIFY(!chat->ai()->isStopping(QStringLiteral("answer-x")));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(captured(QStringLiteral("ai_stop")), 1);
    }

    void authorsAndStatusesOfAOneToOneChat()
    {
        auto chat = open(kChat);
        ZelReaction mine;
        mine.user = demoUser(1, QStringLiteral("Alice Martin"));
        mine.createdAt = 1000;
        mine.status = ReactionStatus::sent;
        ZelReaction peer;
        peer.user = demoUser(2, QStringLiteral("Bruno Keller"));
        ZelReaction third;
        third.user = demoUser(kAssistant, QStringLiteral("Assistant"));
        QVERIFY(!chat->showAuthor(mine));
        QVERIFY(!chat->showAuthor(peer));
        QVERIFY(chat->showAuthor(third));
        chat->actor()->maxReadTimeOtherUsers = 999;
        QCOMPARE(chat->displayStatus(mine), ReactionStatus::sent);
        chat->actor()->maxReadTimeOtherUsers = 1000;
        QCOMPARE(chat->displayStatus(mine), ReactionStatus::read);
        mine.status = ReactionStatus::failed;
        QCOMPARE(chat->displayStatus(mine), ReactionStatus::failed);
        auto group = open(kUnreadChat);
        QVERIFY(group->showAuthor(peer));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstE2eChatController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_chat_controller.moc"
