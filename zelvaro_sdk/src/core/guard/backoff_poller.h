#pragma once

#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace zel {

// Repeats a guarded operation at a base interval that doubles with each
// consecutive failure, up to a maximum.
class BackoffPoller
{
public:
    using Poll = std::function<QCoro::Task<>()>;
    using ShouldPoll = std::function<bool()>;

    static constexpr qint64 baseIntervalMs = 5000;
    static constexpr qint64 maxIntervalMs = 60000;

    BackoffPoller(QString name, Poll poll, ShouldPoll shouldPoll, Clock *clock = &Clock::system());
    ~BackoffPoller();
    BackoffPoller(const BackoffPoller &) = delete;
    BackoffPoller &operator=(const BackoffPoller &) = delete;

    void start();
    void stop();
    // Polls at once when running, idle and without failures.
    void pokeNow();
    // The current interval in milliseconds.
    qint64 delay() const;

    bool isRunning() const { return m_running; }
    bool isBusy() const { return m_busy; }
    int failures() const { return m_failures; }

private:
    void schedule();
    void cancelTimer();
    QCoro::Task<> tick();

    QString m_name;
    Poll m_poll;
    ShouldPoll m_shouldPoll;
    Clock *m_clock;
    Clock::TimerId m_timer = 0;
    bool m_running = false;
    bool m_busy = false;
    int m_failures = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zel
