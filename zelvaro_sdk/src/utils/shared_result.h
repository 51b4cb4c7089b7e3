#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

// A result that any number of coroutines can await and that is completed once,
// from anywhere (a reply callback, a finished load). Copies share the result.
template <class T> class SharedResult
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    SharedResult()
        : s(std::make_shared<State>())
    {}

    bool isDone() const { return s->done; }

    void setValue(T value)
    {
        if (s->done)
            return;
        s->value = std::move(value);
        finish();
    }
    void setError(std::exception_ptr error)
    {
        if (s->done)
            return;
        s->error = std::move(error);
        finish();
    }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<State> s;
            bool await_ready() const noexcept { return s->done; }
            void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
            T await_resume() const
            {
                if (s->error)
                    std::rethrow_exception(s->error);
                return *s->value;
            }
        };
        return Awaiter{s};
    }

private:
    void finish()
    {
        s->done = true;
        // A resumed waiter may drop the last other copy; keep the state alive.
        auto keep = s;
        auto waiters = std::move(keep->waiters);
        for (auto h : waiters)
            h.resume();
    }
    std::shared_ptr<State> s;
};

} // namespace zel
