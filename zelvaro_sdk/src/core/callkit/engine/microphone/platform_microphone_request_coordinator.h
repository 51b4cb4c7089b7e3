#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace zel {

// The platform step around a microphone request; the desktop has none and
// runs the request as given.
class PlatformMicrophoneRequestCoordinator
{
public:
    static QCoro::Task<> request(std::function<QCoro::Task<>()> operation)
    {
        auto running = operation();
        co_await std::move(running);
    }
};

} // namespace zel
