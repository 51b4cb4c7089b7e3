#pragma once

#include "core/analytics/zel_event.h"
#include "models/zel_selected_workspace.h"
#include "models/zel_workspace.h"
#include "providers/async_lock.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zel {

class ActorCommands;
class WsApi;

enum class SessionRestore { noSession, ok, expired, unavailable, failed };
QString sessionRestoreName(SessionRestore outcome);

// Classifies one restore attempt and reports "session_restore".
QCoro::Task<SessionRestore> restoreSessionTracked(bool hasToken,
                                                  std::function<void(std::exception_ptr)> onError,
                                                  std::function<QCoro::Task<>()> probe,
                                                  std::function<void(ZelEvent)> track,
                                                  Clock &clock = Clock::system());

// The session notifier: who is signed in and which workspace is open. It
// restores the stored session (one restore at a time, under its own lock),
// opens workspaces, reacts to an expired session and signs out. While it
// lives, the records read the signed-in user and the avatar addresses the
// selected workspace from it.
class Zel : public QObject
{
    Q_OBJECT
public:
    Zel();
    ~Zel() override;

    const ZelState &state() const { return m_state; }

    // Restores the session of the selected (or pre-selected) workspace.
    QCoro::Task<SessionRestore> restoreSession(std::optional<QString> workspaceId = std::nullopt,
                                               std::optional<QString> site = std::nullopt);
    // A restore with the workspace pre-selected; true when it ended "ok".
    QCoro::Task<bool> auth(QString workspaceId, std::optional<QString> site = std::nullopt);

    // The session guard's hook: sends the user to sign-in unless nobody is
    // signed in or a meeting runs.
    bool onSessionExpired();

    // Sign-out on the server (best effort), then locally, then to "/".
    QCoro::Task<> logout();
    QCoro::Task<> logoutLocal();

    // Opens the workspace through the generic flow; returns its outcome.
    QCoro::Task<QString> initSelectedWorkspace(QString workspaceId);

    // Starts using another server: "https" sites, and "http" only on a
    // loopback host. Returns false (and does nothing) for any other address;
    // otherwise waits for the sign-in there.
    QCoro::Task<bool> connectNewHost(QUrl address);
    // The site of an address: scheme, "://", host and an explicit port.
    static std::optional<QString> connectableSite(const QUrl &address);

    // The process-wide realtime socket (the API facade's).
    static WsApi &realtime();

    // The actor commands of this session: one-to-one chats and calls, user
    // information, new events and group chats, access grants and the widget
    // chat, on the selected workspace as the signed-in user.
    ActorCommands &commands();

    // Seams for tests.
    void setClock(Clock *clock) { m_clock = clock; }
    void setCallActive(std::function<bool()> active) { m_callActive = std::move(active); }
    std::optional<QString> pendingWorkspaceId() const { return m_pendingWorkspaceId; }
    AsyncLock &lock() { return m_lock; }
    void setStateForTest(ZelState state) { setState(std::move(state)); }
    void resetForTest();

Q_SIGNALS:
    void changed();
    // The signed-in user starts signing out, before the server is told: what
    // the session still has under way must send nothing more.
    void signingOut();
    // The signed-in user signed out on this device (or deleted the account):
    // whatever was kept for that user must go.
    void signedOut();

private:
    void setState(ZelState state);
    QCoro::Task<SessionRestore> authWithLock(std::optional<QString> workspaceId,
                                             std::optional<QString> site);
    QCoro::Task<> probeSession(QString storedWorkspaceId);
    void redirectToAuth();
    Clock &clock() const { return m_clock ? *m_clock : Clock::system(); }

    ZelState m_state;
    AsyncLock m_lock;
    std::optional<QString> m_pendingWorkspaceId;
    Clock *m_clock = nullptr;
    std::function<bool()> m_callActive;
    std::unique_ptr<ActorCommands> m_commands;
};

// Switches to a workspace the user picked: a restore with it pre-selected
// under the blocking loader, then home; without a valid session on its
// server, the sign-in there.
QCoro::Task<> switchWorkspace(QWidget *context, ZelWorkspace workspace);

// The notifier of the process (from the global state container).
Zel &zelNotifier();

} // namespace zel
