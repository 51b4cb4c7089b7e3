#include "core/ui/permission_service.h"

namespace zel {

QString permissionStatusName(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("granted");
    case PermissionStatus::denied:
        return QStringLiteral("denied");
    case PermissionStatus::restricted:
        return QStringLiteral("restricted");
    case PermissionStatus::limited:
        return QStringLiteral("limited");
    case PermissionStatus::permanentlyDenied:
        return QStringLiteral("permanentlyDenied");
    case PermissionStatus::provisional:
        return QStringLiteral("provisional");
    }
    return QStringLiteral("denied");
}

QCoro::Task<> PermissionService::requestAllForApp()
{
    co_await notification();
    co_await microphone();
}

QCoro::Task<PermissionStatus> PermissionService::microphone()
{
    co_return PermissionStatus::granted;
}

QCoro::Task<PermissionStatus> PermissionService::notification()
{
    co_return PermissionStatus::granted;
}

QCoro::Task<PermissionStatus> PermissionService::photos()
{
    co_return PermissionStatus::granted;
}

} // namespace zel
