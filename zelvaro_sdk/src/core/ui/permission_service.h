#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

enum class PermissionStatus {
    granted,
    denied,
    restricted,
    limited,
    permanentlyDenied,
    provisional
};

QString permissionStatusName(PermissionStatus status);

// The client's permission questions. On this desktop client every permission
// is granted at once, without a system prompt.
class PermissionService
{
public:
    // Asks the notification permission, then the microphone permission.
    static QCoro::Task<> requestAllForApp();
    static QCoro::Task<PermissionStatus> microphone();
    static QCoro::Task<PermissionStatus> notification();
    static QCoro::Task<PermissionStatus> photos();
};

} // namespace zel
