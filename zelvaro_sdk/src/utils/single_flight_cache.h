#pragma once

#include "utils/clock.h"
#include "utils/shared_result.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>

namespace zel {

// Inside a coroutine, pass the loader as a named std::function: g++ 12
// destroys a lambda converted to a std::function argument within a co_await
// expression twice.
//
// Shares one load per key among concurrent callers and keeps each loaded value
// fresh for a while. Freshness is measured on the monotonic clock, so a wall
// clock set backwards cannot keep a value fresh.
template <class Key, class Value> class SingleFlightCache
{
public:
    using Loader = std::function<QCoro::Task<Value>()>;

    explicit SingleFlightCache(Clock *clock = &Clock::system(), qint64 freshnessMs = 60000)
        : m_clock(clock)
        , m_freshnessMs(freshnessMs)
    {}

    QCoro::Task<Value> get(Key key, Loader loader)
    {
        if (auto it = m_values.find(key);
            it != m_values.end() && m_clock->monotonicMs() - it->second.storedAt < m_freshnessMs)
            co_return Value(it->second.value); // a copy: QCoro 0.8 moves from lvalues
        if (auto it = m_inFlight.find(key); it != m_inFlight.end()) {
            SharedResult<Value> pending = it->second;
            co_return co_await pending;
        }
        SharedResult<Value> pending;
        m_inFlight.emplace(key, pending);
        load(key, std::move(loader), pending);
        co_return co_await pending;
    }

    bool isInFlight(const Key &key) const { return m_inFlight.count(key) > 0; }

private:
    struct Stored
    {
        Value value;
        qint64 storedAt;
    };

    QCoro::Task<> load(Key key, Loader loader, SharedResult<Value> pending)
    {
        // The waiting callers get their result even when the cache is gone by then.
        const std::weak_ptr<bool> alive = m_alive;
        try {
            Value value = co_await loader();
            if (!alive.expired()) {
                m_values.insert_or_assign(key, Stored{value, m_clock->monotonicMs()});
                m_inFlight.erase(key);
            }
            pending.setValue(std::move(value));
        } catch (...) {
            if (!alive.expired())
                m_inFlight.erase(key);
            pending.setError(std::current_exception());
        }
    }

    Clock *m_clock;
    qint64 m_freshnessMs;
    std::map<Key, SharedResult<Value>> m_inFlight;
    std::map<Key, Stored> m_values;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zel
