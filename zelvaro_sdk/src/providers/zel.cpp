/*
 * Keeps the signed-in user and the open workspace, and drives the session from restore to
 * sign-out. A restore takes m_lock, settles site and token in Config, then runs probeSession
 * inside restoreSessionTracked, which turns its result into an outcome. The probe fetches the
 * user, stores the workspaces and opens the selected one; the realtime socket connects in the
 * background, and auth() also waits for that attempt. New states go through setState, so that
 * SessionUser and the listeners follow. Sign-out tells the servers first, while the tokens are
 * still at hand, and then clears the local side.
 */
#include "providers/zel.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "api/http/session_guard.h"
#include "api/rpc/api_config.h"
#include "api/rpc/zel_api.h"
#include "api/ws/ws_api.h"
#include "core/actor_open/rpc_actor_commands_api.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/auth/auth.h"
#include "core/callkit/engine/call_kit.h"
#include "core/global_provider.h"
#include "core/guard/connection_watch.h"
#include "core/routing/app_route.h"
#include "core/services/user_groups.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/zelvaro_sdk.h"
#include "models/session_user.h"
#include "providers/realtime_opening.h"
#include "providers/session_actor_commands.h"
#include "providers/settings_notifier.h"
#include "providers/workspace_flow.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/ui/loader_service.h"

#include <QHostAddress>
#include <QPromise>
#include <QScopeGuard>

namespace zel {

QString sessionRestoreName(SessionRestore outcome)
{
    switch (outcome) {
    case SessionRestore::noSession:
        return QStringLiteral("noSession");
    case SessionRestore::ok:
        return QStringLiteral("ok");
    case SessionRestore::expired:
        return QStringLiteral("expired");
    case SessionRestore::unavailable:
        return QStringLiteral("unavailable");
    case SessionRestore::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators; a new enumerator needs its own case above,
    // or it is reported as "failed".
    return QStringLiteral("failed");
}

// Runs the probe and sorts whatever it throws into an outcome, so a failed probe reaches the
// caller as a value and not as an exception.
QCoro::Task<SessionRestore> restoreSessionTracked(bool hasToken,
                                                  std::function<void(std::exception_ptr)> onError,
                                                  std::function<QCoro::Task<>()> probe,
                                                  std::function<void(ZelEvent)> track, Clock &clock)
{
    // Without a token the probe is not run, and the event carries neither duration nor reason.
    if (!hasToken) {
        track(ZelEvents::sessionRestore(QStringLiteral("noSession")));
        co_return SessionRestore::noSession;
    }
    const qint64 start = clock.monotonicMs();
    std::exception_ptr error;
    try {
        co_await probe();
    } catch (...) {
        error = std::current_exception();
    }
    SessionRestore outcome = SessionRestore::ok;
    std::optional<QString> reason;
    if (error) {
        // Rethrowing is how the stored exception's type is recovered. Anything but an ApiFailure
        // leaves api empty and ends as "failed" below.
        std::optional<ApiFailure> api;
        try {
            std::rethrow_exception(error);
        } catch (const ApiFailure &failure) {
            api = failure;
        } catch (...) {
        }
        // A refused session is expired; a network, timeout or server failure only means the server
        // could not answer, so the session may still be good. Neither goes to onError, which
        // receives the remaining, unexpected errors.
        if (api && api->kind() == ApiFailureKind::unauthorized) {
            outcome = SessionRestore::expired;
        } else if (api && (api->kind() == ApiFailureKind::network ||
                           api->kind() == ApiFailureKind::timeout ||
                           api->kind() == ApiFailureKind::server)) {
            outcome = SessionRestore::unavailable;
        } else {
            onError(error);
            outcome = SessionRestore::failed;
        }
        // The API's own reason is preferred; an empty one, or an exception of another type, is
        // replaced by the name of the error's type. On success the reason stays unset.
        reason = api && !api->reason().isEmpty() ? api->reason() : errorTypeName(error);
    }
    track(ZelEvents::sessionRestore(sessionRestoreName(outcome), clock.monotonicMs() - start,
                                    reason));
    co_return outcome;
}

namespace {
QString defaultServer()
{
    return ZelvaroSdk::instance().hasAppSettings()
               ? ZelvaroSdk::instance().appSettings().serverAddress
               : QString();
}

void track(ZelEvent event)
{
    ZelAnalytics::instance().track(std::move(event));
}
} // namespace

Zel &zelNotifier()
{
    return GlobalProvider::instance().read<Zel>();
}

Zel::Zel()
{
    // This handler and the workspace reader below capture this, which is why the destructor
    // replaces both with empty functions.
    SessionGuard::instance().setHandler([this] { return onSessionExpired(); });
    // The realtime socket is the client's view of whether the server is there.
    QObject::connect(&realtime(), &WsApi::connectedChanged, &ConnectionWatch::instance(),
                     [](bool connected) {
                         // isClosed is read along with the connection flag so that the watch can
                         // tell a socket closed on purpose from a lost one.
                         ConnectionWatch::instance().setRealtime(connected, realtime().isClosed());
                     });
    ApiConfig::setSelectedWorkspaceReader([this]() -> std::optional<QString> {
        if (!m_state.workspace)
            return std::nullopt;
        return m_state.workspace->id;
    });
}

Zel::~Zel()
{
    SessionGuard::instance().setHandler({});
    ApiConfig::setSelectedWorkspaceReader({});
}

WsApi &Zel::realtime()
{
    return zelApi().ws;
}

ActorCommands &Zel::commands()
{
    // Built on first use. The context inside keeps a pointer to this object, which owns the
    // commands and so outlives them.
    if (!m_commands)
        m_commands = std::make_unique<ActorCommands>(std::make_shared<RpcActorCommandsApi>(),
                                                     sessionActorCommandsContext(*this));
    return *m_commands;
}

void Zel::setState(ZelState state)
{
    // The state and SessionUser are both updated before changed() is emitted, so slots see the new
    // user in either place.
    m_state = std::move(state);
    // Every sign-in, restore and workspace switch passes here: ownership,
    // unread counting and one-to-one chat titles follow the signed-in user.
    SessionUser::setCurrent(m_state.user);
    Q_EMIT changed();
}

QCoro::Task<SessionRestore> Zel::restoreSession(std::optional<QString> workspaceId,
                                                std::optional<QString> site)
{
    // The guard lives until the coroutine ends, so it covers the probe and the opening of the
    // workspace too. A second restore waits and cannot mix its selection or pending id with this
    // one's.
    AsyncLock::Guard guard = co_await m_lock.acquire();
    auto task = authWithLock(std::move(workspaceId), std::move(site));
    const SessionRestore outcome = co_await std::move(task);
    co_return outcome;
}

QCoro::Task<bool> Zel::auth(QString workspaceId, std::optional<QString> site)
{
    const SessionRestore outcome = co_await restoreSession(std::move(workspaceId), std::move(site));
    if (outcome != SessionRestore::ok)
        co_return false;
    // Unlike the start's restore, a switch (or an actor or a call opened in
    // another workspace) lands once the socket's first attempt has ended, so
    // that the workspace's events arrive from the first screen on.
    auto opened = RealtimeOpening::ended();
    co_await std::move(opened);
    co_return true;
}

QCoro::Task<SessionRestore> Zel::authWithLock(std::optional<QString> workspaceId,
                                              std::optional<QString> site)
{
    AppDatabase &db = Storage::db();
    // A workspace in the database is selected with its stored address, even if the caller passed
    // another site. An unknown one needs the site: its id is kept as pending until the probe has
    // stored the user's workspaces. With neither, the earlier selection stays.
    if (workspaceId && !workspaceId->isEmpty()) {
        const std::optional<Workspace> stored = co_await db.findWorkspace(*workspaceId);
        if (stored) {
            co_await Storage::selectedWorkspaceSet(stored->id, stored->zelUrl);
        } else if (site && !site->isEmpty()) {
            m_pendingWorkspaceId = *workspaceId;
            co_await Storage::selectedWorkspaceSet(*workspaceId, *site);
        }
    }
    // Read back from storage, so a selection made just above and one left from an earlier run take
    // the same path. With no selected site, Config keeps the site and token it has.
    const auto [selectedId, selectedSite] = co_await Storage::selectedWorkspaceGet();
    if (!selectedSite.isEmpty()) {
        const std::optional<Session> session = co_await db.getSessionBySite(selectedSite);
        Config::setCurrentSite(selectedSite);
        // A site without a stored session gets an empty token. hasToken is then false and the
        // restore ends as noSession without a server call.
        Config::setSessionToken(session ? session->token : QString());
    }
    const bool hasToken = !Config::sessionToken().value_or(QString()).isEmpty();
    const QString storedId = selectedId;
    auto onError = [](std::exception_ptr error) { ZelAnalytics::instance().recordError(error); };
    auto probe = [this, storedId]() { return probeSession(storedId); };
    auto task = restoreSessionTracked(hasToken, onError, probe, track, clock());
    const SessionRestore outcome = co_await std::move(task);
    co_return outcome;
}

QCoro::Task<> Zel::probeSession(QString storedWorkspaceId)
{
    // A failure here leaves as an exception before any state has changed; restoreSessionTracked
    // classifies it.
    const RpcAuthMe me = co_await zelApi().auth.authMe();
    ZelUser user;
    user.id = me.id;
    user.saId = me.saId;
    user.login = me.login;
    user.status = me.status;
    user.nick = me.nick;
    user.type = me.type;
    // Stored before the opening below, because its load step looks the workspace up in this
    // database. This is how a pending workspace becomes known.
    for (const ZelWorkspace &workspace : me.workspaces)
        co_await Storage::db().upsertWorkspace(workspace.id, workspace.name, workspace.status,
                                               workspace.zelUrl);
    UserGroups::instance().replace(me.groupIds);
    // Published without a workspace first, so listeners see changed() with the user alone, and
    // again once a workspace has been applied.
    setState(ZelState{user, std::nullopt});
    detached(ZelAnalytics::instance().setUser(QString::number(user.id)),
             QStringLiteral("zel_set_user"));
    if (m_pendingWorkspaceId || !storedWorkspaceId.isEmpty()) {
        // The pending id wins over the stored one and is cleared before the opening, so it serves
        // a single restore. The opening returns its outcome as a string that is not looked at
        // here: a workspace that fails to load still leaves the restore "ok".
        const QString id = m_pendingWorkspaceId.value_or(storedWorkspaceId);
        m_pendingWorkspaceId.reset();
        co_await initSelectedWorkspace(id);
    }
}

QCoro::Task<QString> Zel::initSelectedWorkspace(QString workspaceId)
{
    WorkspaceOpenSteps<ZelSelectedWorkspace> steps;
    // An empty result becomes "unknown_workspace" in the flow, and an exception from the server
    // calls becomes "not_authorized" or "failed". The selection is written before those calls, so
    // it stays even if they fail.
    steps.load = [workspaceId]() -> QCoro::Task<std::optional<ZelSelectedWorkspace>> {
        const std::optional<Workspace> stored = co_await Storage::db().findWorkspace(workspaceId);
        if (!stored)
            co_return std::nullopt;
        co_await Storage::selectedWorkspaceSet(stored->id, stored->zelUrl);
        const RpcBatchInit init = co_await zelApi().batch.init(stored->id);
        const QList<SystemForm> forms =
            co_await zelApi().batch.completeSystemForms(stored->id, init.systemForms);
        co_return ZelSelectedWorkspace::fromWorkspace(
            stored->id, stored->name, std::make_shared<const ApiConfig>(init.config), forms);
    };
    // Not awaited by the opening: the attempt is kept so that what needs the
    // socket can wait for it.
    steps.connectRealtime = [](const ZelSelectedWorkspace &workspace) -> QCoro::Task<> {
        // QCoro tasks start eagerly, so begin() has run by the time the flow returns, and auth()
        // then finds this attempt to wait for.
        auto attempt = std::make_shared<QPromise<void>>();
        attempt->start();
        RealtimeOpening::begin(attempt->future());
        // Finishes the promise on every way out, exceptions included, so that whoever waits for
        // the attempt is released whether or not the socket connected.
        const auto settle = qScopeGuard([attempt] { attempt->finish(); });
        const QString address = workspace.config ? workspace.config->realtimeApi : QString();
        auto connect = realtime().connect(address, Config::sessionToken().value_or(QString()));
        co_await std::move(connect);
        // connect can come back without a connection. The exception makes the flow report the
        // socket as "failed"; the workspace stays open.
        if (!realtime().isConnected())
            throw std::runtime_error("realtime socket not connected");
    };
    steps.apply = [this](const ZelSelectedWorkspace &workspace) {
        setState(m_state.copyWith(workspace));
    };
    steps.onNotAuthorized = [] { Routes::auth.go(); };
    auto task = openWorkspaceFlow<ZelSelectedWorkspace>(std::move(steps), track, clock());
    const QString outcome = co_await std::move(task);
    co_return outcome;
}

// Returns true only when it has sent the user to sign-in. With a call check installed through
// setCallActive, CallKit is not asked.
bool Zel::onSessionExpired()
{
    if (!m_state.user)
        return false;
    const bool callActive = m_callActive ? m_callActive() : CallKit::instance().IsActiveCall();
    if (callActive)
        return false;
    redirectToAuth();
    return true;
}

void Zel::redirectToAuth()
{
    Routes::auth.go();
}

QCoro::Task<> Zel::logout()
{
    // A full sign-out emits this twice, here and again in logoutLocal, so connected slots must
    // cope with a repeat.
    Q_EMIT signingOut();
    // Each step in its own guard: a failed push switch must not keep the
    // server's session alive.
    try {
        // Goes first because it calls each server with the token of its stored session, which must
        // still be valid at that point.
        co_await GlobalProvider::instance().read<Settings>().setPush(false);
    } catch (...) {
        slog().info(QStringLiteral("logout catch error: ") + errorText(std::current_exception()));
    }
    try {
        const RpcAuthLogout reply = co_await zelApi().auth.logout();
        Auth::instance().setLogoutReturnUrl(reply.redirectUrl);
    } catch (...) {
        slog().info(QStringLiteral("logout catch error: ") + errorText(std::current_exception()));
    }
    co_await logoutLocal();
    Routes::init.go();
}

QCoro::Task<> Zel::logoutLocal()
{
    // logoutLocal can also be called on its own, so it announces the sign-out itself.
    Q_EMIT signingOut();
    detached(ZelAnalytics::instance().logEvent(ZelEvents::logout), QStringLiteral("logout"));
    detached(ZelAnalytics::instance().setUser(std::nullopt), QStringLiteral("logout"));
    // The signed-out user's events must stop arriving.
    realtime().close();
    // A socket closed on purpose: not an outage, even when it was down.
    ConnectionWatch::instance().setRealtime(false, true);
    co_await Storage::db().logout();
    co_await Storage::logout();
    // Config goes back to the app's own server with an empty token, so a restore that finds no
    // selected site ends as noSession.
    Config::setCurrentSite(defaultServer());
    Config::setSessionToken(QString());
    // The state stays until the next probe replaces it, but no record may
    // take the signed-out user for its own any more.
    SessionUser::setCurrent(std::nullopt);
    // Emitted last, when the stores, Config and SessionUser have already let go of the user.
    Q_EMIT signedOut();
}

// Reduces an address to its site, or returns nothing if it may not be used. An https address with
// port 8443, a path and a query keeps its scheme, host and port and loses the rest.
std::optional<QString> Zel::connectableSite(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    const QString host = address.host();
    if (!address.isValid() || host.isEmpty())
        return std::nullopt;
    if (scheme == QLatin1String("http")) {
        // Plain http would carry the session in the clear: only on this machine.
        const QHostAddress ip(host);
        // The host is not resolved: a name parses to a null QHostAddress, so "localhost" is the
        // only name accepted, next to numeric loopback addresses.
        const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                              (!ip.isNull() && ip.isLoopback());
        if (!loopback)
            return std::nullopt;
    } else if (scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    QUrl site;
    site.setScheme(scheme);
    site.setHost(host);
    // QUrl::port() gives -1 when the address names no port, so a default port is not added to the
    // site.
    if (address.port() != -1)
        site.setPort(address.port());
    return site.toString(QUrl::FullyEncoded);
}

QCoro::Task<bool> Zel::connectNewHost(QUrl address)
{
    // Checked before the selection is deleted, so a refused address leaves the current selection
    // in place.
    const std::optional<QString> site = connectableSite(address);
    if (!site)
        co_return false;
    co_await Storage::selectedWorkspaceDel();
    auto task = Auth::instance().start(true, *site);
    const bool signedIn = co_await std::move(task);
    co_return signedIn;
}

void Zel::resetForTest()
{
    // Assigned directly, so changed() is not emitted. Actor commands already created are kept.
    m_state = ZelState{};
    SessionUser::setCurrent(std::nullopt);
    m_pendingWorkspaceId.reset();
    m_clock = nullptr;
    m_callActive = {};
    RealtimeOpening::reset();
}

QCoro::Task<> switchWorkspace(QWidget *context, ZelWorkspace workspace)
{
    Q_UNUSED(context)
    Zel &zel = zelNotifier();
    // The address goes along with the id, so a workspace this device has not stored yet can still
    // be selected.
    auto restore = zel.auth(workspace.id, workspace.zelUrl);
    const bool ok = co_await LoaderService::show(std::move(restore));
    if (ok) {
        Routes::home.go();
        co_return;
    }
    // Every outcome other than ok leads here, an unreachable server as well as a missing or
    // expired session.
    auto task = Auth::instance().start(true, workspace.zelUrl);
    co_await std::move(task);
}

} // namespace zel
