#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zel {

// Holds at most one value together with the operation that disposes it. A
// second value is refused until the first has been cleared, so two listeners
// of a room can never be attached at once.
template <class T> class AsyncDisposableSlot
{
public:
    using Disposer = std::function<QCoro::Task<>(std::shared_ptr<T>)>;

    bool isEmpty() const { return !m_value; }
    std::shared_ptr<T> value() const { return m_value; }

    // Fails with "Dispose the current value before attaching another" when a
    // value is held.
    void attach(std::shared_ptr<T> value, Disposer dispose)
    {
        if (m_value)
            throw std::logic_error("Dispose the current value before attaching another");
        m_value = std::move(value);
        m_dispose = std::move(dispose);
    }

    // Takes the value out (the slot is empty from here on) and waits for its
    // disposal.
    QCoro::Task<> clear()
    {
        std::shared_ptr<T> value = std::move(m_value);
        Disposer dispose = std::move(m_dispose);
        m_value.reset();
        m_dispose = nullptr;
        if (value && dispose)
            co_await dispose(std::move(value));
    }

private:
    std::shared_ptr<T> m_value;
    Disposer m_dispose;
};

} // namespace zel
