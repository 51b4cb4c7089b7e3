#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace zel {

// A completion that one side fires and any number of coroutines await. Firing
// twice does nothing; awaiting a fired one returns at once. Copies share it.
class OneShot
{
public:
    OneShot()
        : m_d(std::make_shared<Data>())
    {
        m_d->promise.start();
    }

    void fire()
    {
        if (m_d->fired)
            return;
        m_d->fired = true;
        m_d->promise.finish();
    }
    bool isFired() const { return m_d->fired; }
    QFuture<void> future() const { return m_d->promise.future(); }

    QCoro::Task<> wait() const
    {
        if (m_d->fired)
            co_return;
        QFuture<void> f = future();
        co_await f;
    }

private:
    struct Data
    {
        QPromise<void> promise;
        bool fired = false;
    };
    std::shared_ptr<Data> m_d;
};

} // namespace zel
