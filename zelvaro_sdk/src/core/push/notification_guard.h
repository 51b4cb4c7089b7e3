#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

#include <exception>
#include <functional>

namespace zel {

// Runs calls into the notification system so that its failures never reach
// the caller: a platform error or a missing implementation is recorded and
// reported as false; any other error is the caller's.
class NotificationGuard
{
public:
    virtual ~NotificationGuard() = default;

    QCoro::Task<bool> guardNotificationCall(std::function<QCoro::Task<>()> call,
                                            QStringList keys = {});
    virtual void recordNotificationError(const std::exception_ptr &error,
                                         const QStringList &keys = {});
};

} // namespace zel
