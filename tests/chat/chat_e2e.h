#pragma once

// What the chat service tests against the dev server share: Alice signed in
// over HTTPS with her realtime socket on the process-wide event stream, her
// analytics recorded, and one chat's list with its message service.

#include "api/rpc/zel_api.h"
#include "api/ws/event_stream.h"
#include "api_rpc/rpc_test_support.h"
#include "models/session_user.h"
#include "screens/chat/chat_message_service.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace zeltest {

inline const QString kAcc = QStringLiteral("ws-acme");
inline const QString kChat = QStringLiteral("acme-p2p-1-2"); // Alice and Bruno

inline zel::ZelUser demoUser(qint64 id, const QString &nick)
{
    zel::ZelUser u;
    u.id = id;
    u.saId = 500 + id;
    u.nick = nick;
    return u;
}

// One open chat: its list (loaded from "reaction/list") and its service.
struct Chat
{
    using List = zel::SmartListController<zel::ZelReaction>;
    std::shared_ptr<zel::ZelActor> actor;
    std::unique_ptr<List> list;
    std::unique_ptr<zel::ChatMessageService> service;

    Chat(std::shared_ptr<zel::ZelActor> a, qint64 me)
        : actor(std::move(a))
    {
        const QString acc = actor->accId.isEmpty() ? kAcc : actor->accId;
        const QString id = actor->id;
        list = std::make_unique<List>(
            List::ItemBuilder{},
            [acc, id](int offset, int limit) -> QCoro::Task<QList<zel::ZelReaction>> {
                auto task = zel::zelApi().reaction.list(acc, id, limit, offset);
                const zel::RpcReactionList page = co_await std::move(task);
                co_return page.reactions;
            },
            [](const zel::ZelReaction &r) { return r.created(); }, zel::SmartListType::events);
        service = std::make_unique<zel::ChatMessageService>(actor, list.get(), me, acc);
    }
    ~Chat()
    {
        service.reset();
        list.reset();
    }

    void load() { QCoro::waitFor(list->loadMore()); }
    void send(const QString &text, std::optional<zel::SendFieldParentModel> context = {},
              bool ai = false)
    {
        QCoro::waitFor(service->sendMsg(text, std::move(context), ai));
    }
    QList<zel::ZelReaction> items() const { return list->items(); }
    // The items with that id, or whose request id is that text.
    QList<zel::ZelReaction> find(const QString &idOrRid) const
    {
        QList<zel::ZelReaction> out;
        for (const auto &r : list->items()) {
            const auto rid = r.data.find("rid");
            if (r.id == idOrRid || (rid != r.data.end() && rid->is_string() &&
                                    QString::fromStdString(rid->get<std::string>()) == idOrRid))
                out.append(r);
        }
        return out;
    }
    // The newest item with that text.
    std::optional<zel::ZelReaction> byText(const QString &text) const
    {
        for (const auto &r : list->items())
            if (r.description == text)
                return r;
        return std::nullopt;
    }
    std::optional<zel::ZelReaction> newest() const
    {
        return list->count() ? std::optional<zel::ZelReaction>(list->at(0)) : std::nullopt;
    }
};

// Alice on the dev server, with a socket that delivers to the event stream.
class ChatServer
{
public:
    bool start()
    {
        if (!m_server.start())
            return false;
        m_control = std::make_unique<zeldev::TestClient>(m_server.fixture());
        m_server.recordAnalytics(&analytics);
        zel::SessionUser::setCurrent(demoUser(1, QStringLiteral("Alice Martin")));
        m_ws.setSslConfiguration(m_server.fixture().tls());
        m_ws.setEventsController(&zel::eventsController());
        return connectSocket();
    }
    bool connectSocket()
    {
        QString realtime = m_server.site();
        realtime.replace(0, 5, QStringLiteral("wss"));
        QSignalSpy up(&m_ws, &zel::WsApi::connectedChanged);
        QCoro::waitFor(m_ws.connect(realtime, m_server.session()));
        return m_ws.isConnected() || up.wait(10000);
    }
    void closeSocket() { m_ws.close(); }

    SignedInServer &server() { return m_server; }
    zeldev::TestClient &control() { return *m_control; }
    // Before each test: no faults, no recorded requests or analytics.
    bool prepare()
    {
        analytics.clear();
        return m_server.prepare();
    }
    QList<zel::Json> paramsOf(const QString &method) const
    {
        QList<zel::Json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == method)
                out << r.params;
        return out;
    }
    QStringList methods() const
    {
        QStringList out;
        for (const auto &r : m_server.recorded())
            out << r.method;
        return out;
    }
    bool fault(const zel::Json &rule) { return m_server.fault(rule); }
    // A frame through the real socket, to Alice only.
    bool push(const zel::Json &frame)
    {
        return m_control
                   ->control(QStringLiteral("/_test/ws/push"),
                             zel::Json{{"userId", 1}, {"frame", frame}})
                   .json.value("sent", 0) > 0;
    }
    std::shared_ptr<zel::ZelActor> actor(const QString &id = kChat)
    {
        QString error;
        auto a = awaitValue(zel::zelApi().actor.actorGet(kAcc, id), &error);
        if (!a)
            qWarning() << error;
        return a.value_or(nullptr);
    }
    // The thread as the server holds it, newest first, as Alice sees it.
    QStringList serverThread(const QString &chat = kChat, int limit = 200)
    {
        QStringList out;
        const auto page = awaitValue(zel::zelApi().reaction.list(kAcc, chat, limit, 0));
        if (page)
            for (const auto &r : page->reactions)
                out << r.id;
        return out;
    }

    QStringList analytics;

private:
    SignedInServer m_server;
    std::unique_ptr<zeldev::TestClient> m_control;
    zel::WsApi m_ws;
};

inline QStringList idsOf(const QList<zel::ZelReaction> &items)
{
    QStringList out;
    for (const auto &r : items)
        out << r.id;
    return out;
}

// The list holds the newest messages of the server's thread (newest first,
// ties in any order).
inline bool sameThread(const Chat &chat, const QStringList &server)
{
    const QStringList shown = idsOf(chat.items());
    if (server.size() < shown.size())
        return false;
    const QSet<QString> a(shown.begin(), shown.end());
    const QSet<QString> b(server.begin(), server.begin() + shown.size());
    if (a != b)
        qWarning() << "list" << shown << "server" << server.mid(0, shown.size());
    return a == b;
}

} // namespace zeltest
