#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace zel {

class Clock;

// Watches every failed call for a refused session. On the current site it
// hands the expiry to the session notifier at most once in 30 s; on another
// site it only reports it. Both go to the wire's reports.
class SessionGuard
{
public:
    static constexpr qint64 kQuietMs = 30000;

    static SessionGuard &instance();

    // Returns whether it sent the user to sign-in.
    using Handler = std::function<bool()>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setClock(Clock *clock);
    void setCurrentHost(std::function<QString()> getter) { m_currentHost = std::move(getter); }
    void setCurrentToken(std::function<QString()> getter) { m_currentToken = std::move(getter); }

    void observe(const QString &host, const QString &method, const QString &reason);

    // Back to the state of a fresh process (tests).
    void resetForTest();

private:
    SessionGuard();
    Handler m_handler;
    Clock *m_clock;
    std::function<QString()> m_currentHost;
    std::function<QString()> m_currentToken;
    std::optional<qint64> m_lastExpiryMs;
};

} // namespace zel
