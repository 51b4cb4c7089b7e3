#pragma once

#include "api/api_failure.h"
#include "core/analytics/zel_event.h"
#include "core/analytics/zel_events.h"
#include "utils/clock.h"
#include "utils/detached.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// The steps of opening a workspace of type W.
template <class W> struct WorkspaceOpenSteps
{
    std::function<QCoro::Task<std::optional<W>>()> load;
    std::function<QCoro::Task<>(const W &)> connectRealtime;
    std::function<void(const W &)> apply;
    std::function<void()> onNotAuthorized;
};

// Connects the realtime socket of an opened workspace and reports the opening
// with the socket's outcome once its first attempt has ended.
template <class W>
QCoro::Task<> connectOpenedWorkspace(std::function<QCoro::Task<>(const W &)> connectRealtime,
                                     W workspace, std::function<void(ZelEvent)> track, Clock &clock,
                                     qint64 start)
{
    QString realtime = QStringLiteral("ok");
    try {
        auto connect = connectRealtime(workspace);
        co_await std::move(connect);
    } catch (...) {
        realtime = QStringLiteral("failed");
    }
    track(ZelEvents::workspaceOpen(QStringLiteral("ok"), std::nullopt, realtime,
                                   clock.monotonicMs() - start));
}

// Opens a workspace: load, apply, then connect realtime (a failure there still
// opens it). Returns "ok", "unknown_workspace", "not_authorized" or "failed"
// and reports exactly one "workspace_open". An opened workspace is returned as
// soon as it is applied: the screens that show it load their first page while
// the socket connects, and its "workspace_open" follows the socket's first
// attempt. Never throws.
template <class W>
QCoro::Task<QString> openWorkspaceFlow(WorkspaceOpenSteps<W> steps,
                                       std::function<void(ZelEvent)> track,
                                       Clock &clock = Clock::system())
{
    const qint64 start = clock.monotonicMs();
    QString realtime = QStringLiteral("skipped");
    auto elapsed = [&clock, start] { return clock.monotonicMs() - start; };
    std::optional<W> workspace;
    std::exception_ptr loadError;
    try {
        workspace = co_await steps.load();
    } catch (...) {
        loadError = std::current_exception();
    }
    if (loadError) {
        std::optional<ApiFailure> api;
        try {
            std::rethrow_exception(loadError);
        } catch (const ApiFailure &failure) {
            api = failure;
        } catch (...) {
        }
        if (api && api->reason() == QLatin1String("notAuthorized")) {
            steps.onNotAuthorized();
            track(ZelEvents::workspaceOpen(QStringLiteral("not_authorized"), api->reason(),
                                           realtime, elapsed()));
            co_return QStringLiteral("not_authorized");
        }
        std::optional<QString> reason = QStringLiteral("client");
        if (api)
            reason = api->reason().isEmpty() ? std::nullopt : std::optional<QString>(api->reason());
        track(ZelEvents::workspaceOpen(QStringLiteral("failed"), reason, realtime, elapsed()));
        co_return QStringLiteral("failed");
    }
    if (!workspace) {
        track(ZelEvents::workspaceOpen(QStringLiteral("unknown_workspace"), std::nullopt, realtime,
                                       elapsed()));
        co_return QStringLiteral("unknown_workspace");
    }
    steps.apply(*workspace);
    detached(connectOpenedWorkspace<W>(std::move(steps.connectRealtime), *workspace,
                                       std::move(track), clock, start),
             QStringLiteral("workspace_realtime"));
    co_return QStringLiteral("ok");
}

} // namespace zel
