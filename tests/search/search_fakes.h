/*
 * Lets a test play the search backend by hand. The controller calls FakeSource, which records each
 * call and suspends it on a shared result; the test later settles the oldest one through an answer
 * function, and the waiting coroutine goes on with a value or an exception. MemoryStore keeps the
 * recent searches in a plain list that a test can preset and inspect.
 */
#pragma once

// Fakes of the search model's collaborators: a source whose answers the test
// hands out one by one, and a store in memory.

#include "screens/search/unified_search_controller.h"
#include "utils/shared_result.h"

#include <QStringList>

#include <stdexcept>

namespace searchtest {

inline std::shared_ptr<zel::ZelActor> actor(const QString &id, const QString &title,
                                            const QString &type = QStringLiteral("events"))
{
    // Events get formId 11, every other type 12; only p2p and group also carry a chatType.
    zel::Json json{{"id", id.toStdString()},
                   {"title", title.toStdString()},
                   {"formId", type == QLatin1String("events") ? 11 : 12}};
    if (type == QLatin1String("p2p"))
        json["data"] = {{"chatType", "p2p"}};
    else if (type == QLatin1String("group"))
        json["data"] = {{"chatType", "group"}};
    return zel::ZelActor::fromJson(json, zel::Json("ws-1"));
}

inline zel::ZelUser user(qint64 id, const QString &nick, const QString &login = {})
{
    zel::ZelUser u;
    u.id = id;
    u.nick = nick;
    u.login = login;
    return u;
}

// Every call waits until the test answers it (answer or fail), in call order.
class FakeSource : public zel::UnifiedSearchSource
{
public:
    using Actors = QList<std::shared_ptr<zel::ZelActor>>;
    struct Call
    {
        QString kind;
        QString query;
        qsizetype limit;
    };
    QList<Call> calls;

    QCoro::Task<QList<zel::ZelUser>> people(QString query, qsizetype limit) override
    {
        calls.append({QStringLiteral("people"), query, limit});
        // The copy put in the list and the one awaited here share one state, so settling the
        // listed copy resumes this call.
        zel::SharedResult<QList<zel::ZelUser>> r;
        m_people.append(r);
        co_return co_await r;
    }
    QCoro::Task<Actors> events(QString query, qsizetype limit) override
    {
        calls.append({QStringLiteral("events"), query, limit});
        zel::SharedResult<Actors> r;
        m_events.append(r);
        co_return co_await r;
    }
    QCoro::Task<Actors> chats(QString query, qsizetype limit) override
    {
        calls.append({QStringLiteral("chats"), query, limit});
        zel::SharedResult<Actors> r;
        m_chats.append(r);
        co_return co_await r;
    }

    QStringList kinds() const
    {
        QStringList out;
        for (const Call &c : calls)
            out << c.kind;
        return out;
    }
    // Answers the oldest open call of each kind; an empty optional fails it.
    void answerChats(std::optional<Actors> list) { answer(m_chats, std::move(list)); }
    void answerEvents(std::optional<Actors> list) { answer(m_events, std::move(list)); }
    void answerPeople(std::optional<QList<zel::ZelUser>> list)
    {
        answer(m_people, std::move(list));
    }

    // Fails every open call, so that no waiting run is left behind.
    void drain()
    {
        while (!m_people.isEmpty())
            answerPeople(std::nullopt);
        while (!m_events.isEmpty())
            answerEvents(std::nullopt);
        while (!m_chats.isEmpty())
            answerChats(std::nullopt);
    }

private:
    // Throws when nothing is open, so a test that expects a call which was not made fails here.
    template <class T> static void answer(QList<zel::SharedResult<T>> &open, std::optional<T> v)
    {
        if (open.isEmpty())
            throw std::logic_error("no open call");
        // Taken off the list before it is settled, because settling can resume a run that appends
        // a new call to the same list.
        zel::SharedResult<T> r = open.takeFirst();
        if (v)
            r.setValue(std::move(*v));
        else
            r.setError(std::make_exception_ptr(std::runtime_error("source down")));
    }
    QList<zel::SharedResult<QList<zel::ZelUser>>> m_people;
    QList<zel::SharedResult<Actors>> m_events;
    QList<zel::SharedResult<Actors>> m_chats;
};

// The save counter lets a test tell input that was ignored from input that was written again
// unchanged.
class MemoryStore : public zel::RecentSearchStore
{
public:
    QStringList stored;
    int saves = 0;
    bool failLoad = false;
    QCoro::Task<QStringList> load() override
    {
        // Thrown inside the coroutine, so the error reaches whoever awaits the task.
        if (failLoad)
            throw std::runtime_error("unreadable");
        co_return stored;
    }
    QCoro::Task<> save(QStringList entries) override
    {
        ++saves;
        stored = entries;
        co_return;
    }
};

} // namespace searchtest
