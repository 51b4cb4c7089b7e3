/*
 * Gives the call engine its view of the session: a workspace sign-in, the selected workspace and
 * the user id, each read when the engine asks.
 */
#include "Zelvaro/call_kit_binding.h"

#include "core/callkit/engine/call_kit.h"
#include "overlay_toast.h"
#include "providers/zel.h"

#include <QPointer>

namespace zel {

namespace {
QCoro::Task<> signInTo(QPointer<Zel> zel, QString workspaceId)
{
    if (!zel)
        co_return;
    auto signingIn = zel->auth(workspaceId);
    co_await std::move(signingIn);
}
} // namespace

void bindCallKit(Zel &zel)
{
    QPointer<Zel> session = &zel;
    CallKit &engine = CallKit::instance();
    engine.setSession(CallSession{
        [session](QString workspaceId) { return signInTo(session, std::move(workspaceId)); },
        [session]() -> std::optional<ZelSelectedWorkspace> {
            return session ? session->state().workspace : std::nullopt;
        },
        [session]() -> qint64 {
            // -1 stands for both "no session object" and "nobody signed in".
            return session && session->state().user ? session->state().user->id : -1;
        },
    });
    // A call that cannot be joined says so over the window.
    engine.setToastPresenter([](QWidget *window, const QString &message, Clock &clock) {
        showOverlayToast(window, message, clock);
    });
    // Comes last, so whoever reads the call state through the seam finds an engine that already
    // has its session.
    CallKitSeam::install(&engine);
}

} // namespace zel
