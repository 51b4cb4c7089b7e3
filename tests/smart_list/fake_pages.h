#pragma once

// A list record and a page source for the paged list tests: pages come from a
// table of records, can fail, or wait until the test releases them.

#include "api/api_failure.h"
#include "smart_list_controller.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QList>
#include <QPromise>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace zeltest {

struct Rec : zel::SmartListItem
{
    Rec(QString id = {}, QDateTime at = {}, int lines = 1)
        : id(std::move(id))
        , at(std::move(at))
        , lines(lines)
    {}
    QString getID() const override { return id; }

    QString id;
    QDateTime at;
    int lines;
};

// n records, newest first, one every `stepMinutes` back from `newest`.
inline QList<Rec> makeRecs(int n, const QDateTime &newest, int stepMinutes, int firstId = 0)
{
    QList<Rec> out;
    for (int i = 0; i < n; ++i)
        out.append(Rec{QStringLiteral("r%1").arg(firstId + i),
                       newest.addSecs(-60LL * stepMinutes * i), 1 + (i % 3)});
    return out;
}

class FakePages
{
public:
    struct Call
    {
        int offset;
        int limit;
        bool operator==(const Call &) const = default;
    };

    QList<Rec> records;         // what the server holds, newest first
    std::optional<int> endless; // answer full pages of new records for ever
    std::optional<zel::ApiFailure> failNext;
    bool hold = false; // answers wait for release()
    QList<Call> calls;

    zel::SmartListController<Rec>::Loader loader()
    {
        return [this](int offset, int limit) { return page(offset, limit); };
    }

    // Answers the oldest held request with the given records (or its own page).
    void release(std::optional<QList<Rec>> answer = std::nullopt)
    {
        auto held = std::move(m_held.front());
        m_held.pop_front();
        held.promise->addResult(answer ? *answer : slice(held.offset, held.limit));
        held.promise->finish();
    }
    int heldCount() const { return int(m_held.size()); }

private:
    struct Held
    {
        std::shared_ptr<QPromise<QList<Rec>>> promise;
        int offset;
        int limit;
    };

    QList<Rec> slice(int offset, int limit) const
    {
        if (endless) {
            QList<Rec> out;
            for (int i = 0; i < limit; ++i)
                out.append(Rec{QStringLiteral("e%1").arg(offset + i),
                               QDateTime::fromSecsSinceEpoch(1700000000 - 60LL * (offset + i))});
            return out;
        }
        return records.mid(offset, limit);
    }

    QCoro::Task<QList<Rec>> page(int offset, int limit)
    {
        calls.append({offset, limit});
        if (failNext) {
            const zel::ApiFailure failure = *failNext;
            failNext.reset();
            throw failure;
        }
        if (!hold)
            co_return slice(offset, limit);
        auto promise = std::make_shared<QPromise<QList<Rec>>>();
        promise->start();
        m_held.push_back(Held{promise, offset, limit});
        auto future = promise->future();
        co_await future;
        co_return future.result();
    }

    std::deque<Held> m_held;
};

} // namespace zeltest
