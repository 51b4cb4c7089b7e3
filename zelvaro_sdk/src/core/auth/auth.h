#pragma once

#include "core/ui/one_shot.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace zel {

// The reason of a failed sign-in: an ApiFailure's reason text, else the
// name of the error's type.
QString loginFailureReason(const std::exception_ptr &error);
// The stage of a thrown sign-in error: "redirect_create" before the browser
// address was obtained, then "canceled" for a cancelled wait, else "authenticate".
QString loginFailureStage(const std::exception_ptr &error, bool redirectReady);

// The browser sign-in driver, one per process.
class Auth
{
public:
    static Auth &instance();

    // Sets the site (with an empty token) when one is given and goes to the
    // sign-in. With waitAuth it completes once the sign-in has finished and
    // the start screen routed home (true), or when a newer sign-in wait
    // replaced this one (false).
    QCoro::Task<bool> start(bool waitAuth = false, std::optional<QString> zelUrl = std::nullopt);
    // Completes the pending sign-in wait, if any.
    void complete();
    bool hasPendingWaiter() const { return bool(m_waiter); }

    // The browser address for the return address; the first one after a
    // sign-out passes through the server's logout page.
    QCoro::Task<QString> createRedirectUrl(QString returnUrl);

    void loginStarted();
    void loginFailed(const QString &stage, const std::exception_ptr &error);
    void loginFailed(const QString &stage, const QString &reason);

    // Exchanges the temporary session for a lasting one and goes to "/".
    QCoro::Task<> handleAuthSuccess(QString tmpsid);

    QString logoutReturnUrl() const { return m_logoutReturnUrl; }
    void setLogoutReturnUrl(QString url) { m_logoutReturnUrl = std::move(url); }

    void resetForTest();

private:
    Auth() = default;

    struct Waiter
    {
        OneShot done;
        bool completed = false;
    };
    std::shared_ptr<Waiter> m_waiter;
    QString m_logoutReturnUrl;
};

} // namespace zel
