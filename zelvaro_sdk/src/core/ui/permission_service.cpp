/*
 * Answers the microphone, notification and photos questions with granted straight away, and
 * explains a refused permission through a dialog supplied from outside. The presenter and the
 * clock are process-wide state, changed by the static setters and read when a dialog is requested.
 * A request waits on the clock, checks that its view still exists, and only then looks up the
 * presenter. Opening the settings page goes through a method channel, and a standard exception
 * from it ends in the log.
 */
#include "core/ui/permission_service.h"

#include "core/channel_call.h"
#include "core/ui/clock_delay.h"
#include "utils/logger.h"

#include <QPointer>
#include <QWidget>

namespace zel {

namespace {
// Borrowed, not owned: whoever sets a clock keeps it alive until it is replaced.
Clock *g_clock = nullptr;
Clock &clock()
{
    return g_clock ? *g_clock : Clock::system();
}
PermissionService::DialogPresenter &dialogPresenter()
{
    static PermissionService::DialogPresenter presenter;
    return presenter;
}
} // namespace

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
    // Reached only by a value outside the enumeration. Without a default label the compiler can
    // warn when a new status has no case.
    return QStringLiteral("denied");
}

QCoro::Task<> PermissionService::requestAllForApp()
{
    // The questions run one after the other, and both answers are dropped.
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

void PermissionService::setDialogPresenter(DialogPresenter presenter)
{
    dialogPresenter() = std::move(presenter);
}

void PermissionService::setClock(Clock *c)
{
    g_clock = c;
}

QCoro::Task<> PermissionService::showPermissionDialog(QWidget *contextWidget, QString text)
{
    // The coroutine is suspended during the delay, so a plain pointer could dangle; QPointer turns
    // null when the widget is destroyed.
    QPointer<QWidget> context(contextWidget);
    co_await clockDelay(clock(), kDialogDelayMs);
    // The view that asked may have gone while we waited.
    if (!context)
        co_return;
    // Read after the wait, so a presenter installed during those 250 ms is the one used.
    const DialogPresenter &present = dialogPresenter();
    if (!present) {
        slog().warning(QStringLiteral("permissions: no dialog to explain: ") + text);
        co_return;
    }
    present(context, text);
}

QCoro::Task<> PermissionService::openAppSettings()
{
    try {
        co_await invokeChannelMethod(QStringLiteral("zelvaro/permissions"),
                                     QStringLiteral("openAppSettings"));
    } catch (const std::exception &e) {
        slog().info(QStringLiteral("could not open the application's settings: ") +
                    QString::fromUtf8(e.what()));
    }
}

} // namespace zel
