#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace zel {

class Clock;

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

    static constexpr qint64 kDialogDelayMs = 250;
    // Explains a refused permission: 250 ms later, when the calling view is
    // still there, an alert with the text, "Cancel" and "Open settings". It
    // completes once the dialog was opened, or skipped.
    static QCoro::Task<> showPermissionDialog(QWidget *context, QString text);
    // Opens that alert over the view; the program binds the design kit's
    // dialog. Unbound, the explanation only goes to the log.
    using DialogPresenter = std::function<void(QWidget *context, const QString &text)>;
    static void setDialogPresenter(DialogPresenter presenter);
    // The clock of the dialog's delay; none restores the system clock.
    static void setClock(Clock *clock);
    // Asks the platform to open the application's settings page. The desktop's
    // permissions plug-in does not offer it: the refusal is logged, not raised.
    static QCoro::Task<> openAppSettings();
};

} // namespace zel
