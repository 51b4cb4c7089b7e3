#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace zel {

// What the wire tells product analytics: the end of each server call, the
// fallbacks it takes and the state of the realtime socket. Analytics lives
// above the wire and installs its reports here when it is linked in; until
// then (a program without analytics) every report is dropped.
class ApiReports
{
public:
    virtual ~ApiReports() = default;

    // Where the wire's reports go now.
    static ApiReports &current();
    // Null goes back to dropping them.
    static void set(std::shared_ptr<ApiReports> reports);

    // One server call ended, with its duration and, on failure, the cause.
    virtual void apiResult(qint64 durationMs, const QString &method, bool success,
                           const std::exception_ptr &error, std::optional<int> httpStatus,
                           const QString &reason);
    // The call never got a reply: it timed out or the network failed.
    virtual void transportFailed(const QString &method, bool timedOut);
    // The server lacks the RPC method; the call goes over REST from now on.
    virtual void restFallback(const QString &method, const QString &host);
    // The server has the call in neither RPC nor REST.
    virtual void serverUnsupported(const QString &method, const QString &host);
    // The server refused the session of a call: on the current site, with
    // whether the user was sent to sign-in, or on another site.
    virtual void sessionExpired(const QString &method, const QString &scope,
                                std::optional<bool> redirected);
    // Paging the system forms failed and the batch's list was kept.
    virtual void systemFormsPagingFailed(const std::exception_ptr &error, qint64 formCount);
    // A call was placed ("meet/call/create" succeeded).
    virtual void callCreated();
    // The realtime socket changed state, after `attempts` failures in a row.
    virtual void realtimeSocket(const QString &state, qint64 attempts, std::optional<qint64> downMs,
                                const std::optional<QString> &reason);
};

} // namespace zel
