/*
 * Decides at start whether the user goes home, may retry or has to sign in. The first show event
 * starts initCheckAuth, which restores the stored session and either hands over to routeWithAuth
 * or sets a flag and calls rebuild. The two flags select the splash that rebuild creates, and a
 * retry clears its flag and runs the check again. Waits go through a replaceable clock.
 */
#include "screens/init/init_screen.h"

#include "api/api_failure.h"
#include "app_localizations.h"
#include "core/auth/auth.h"
#include "core/global_provider.h"
#include "core/routing/app_route.h"
#include "core/storage/storage.h"
#include "core/ui/clock_delay.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "screens/auth/auth_splash.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "zel_localization_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zel {

namespace {
// Returned by reference so that setClock can replace the pointer; while it is null, clock() uses
// the system clock.
Clock *&initClock()
{
    static Clock *clock = nullptr;
    return clock;
}
Clock &clock()
{
    return initClock() ? *initClock() : Clock::system();
}
} // namespace

std::function<void()> &InitScreenHooks::tryInitialMessage()
{
    // The default does nothing, so the hook can be called before anyone has set it.
    static std::function<void()> hook = [] {};
    return hook;
}

std::function<void()> &InitScreenHooks::subscribeDeepLinks()
{
    static std::function<void()> hook = [] {};
    return hook;
}

void InitScreen::setClock(Clock *c)
{
    initClock() = c;
}

InitScreen::InitScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InitScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void InitScreen::rebuild()
{
    if (m_splash) {
        layout()->removeWidget(m_splash);
        // Deleted later because rebuild can run from the retry button's own tap, and that button
        // belongs to the splash being replaced.
        m_splash->deleteLater();
    }
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    QPointer<InitScreen> self(this);
    if (m_noNetwork) {
        auto *retry = new AuthSignInButton(
            [self] {
                if (!self)
                    return;
                // Cleared before the rebuild, so the plain splash shows while the new check runs.
                self->m_noNetwork = false;
                self->rebuild();
                detached(self->initCheckAuth(), QStringLiteral("init_check_auth"));
            },
            l10n.commonRetry());
        m_splash = new AuthSplash(retry, l10n.authNoNetwork(), this);
    } else if (m_signIn) {
        auto *signIn = new AuthSignInButton([] {
            detached([]() -> QCoro::Task<> { co_await Auth::instance().start(); }(),
                     QStringLiteral("auth_start"));
        });
        m_splash = new AuthSplash(signIn, std::nullopt, this);
    } else {
        m_splash = new AuthSplash(nullptr, std::nullopt, this);
    }
    layout()->addWidget(m_splash);
    m_splash->show();
    Q_EMIT stateChanged();
}

void InitScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, but the check must start once.
    if (m_started)
        return;
    m_started = true;
    detached(initCheckAuth(), QStringLiteral("init_check_auth"));
}

QCoro::Task<> InitScreen::initCheckAuth()
{
    QPointer<InitScreen> self(this);
    Zel &zel = zelNotifier();
    GlobalProvider::instance().read<Settings>();
    SessionRestore outcome = SessionRestore::failed;
    bool raised = false;
    try {
        outcome = co_await zel.restoreSession();
    } catch (...) {
        // Reading the stored session failed before the server was asked:
        // offer the retry rather than a spinner that never ends.
        raised = true;
        slog().info(QStringLiteral("restore error: ") + errorText(std::current_exception()));
    }
    // Both cases return before the logout below, so the stored session is kept for the retry.
    if (raised || outcome == SessionRestore::unavailable) {
        // The screen may have been destroyed during the wait, and then there is no view to change.
        if (self) {
            self->m_noNetwork = true;
            self->rebuild();
        }
        co_return;
    }
    if (outcome == SessionRestore::ok) {
        detached(routeWithAuth(), QStringLiteral("init_route_with_auth"));
        co_return;
    }
    // The remaining outcomes end in a sign-in. A failing logout is only logged, so the button is
    // still offered.
    try {
        co_await Storage::logout();
    } catch (...) {
        slog().info(QStringLiteral("restore error: ") + errorText(std::current_exception()));
    }
    co_await clockDelay(clock(), kSignInDelayMs);
    if (self) {
        self->m_signIn = true;
        self->rebuild();
    }
}

QCoro::Task<> InitScreen::routeWithAuth()
{
    QPointer<InitScreen> self(this);
    if (self) {
        std::optional<QString> tab;
        try {
            tab = co_await Storage::homeTabGet();
        } catch (...) {
            // An unreadable tab is no reason to stop: home opens without one.
            tab.reset();
        }
        Routes::home.go(NavHomeQ(tab));
    }
    // The order matters: home is requested first, then the initial message hook runs, and deep
    // links are subscribed after sign-in is marked complete. None of these steps uses the screen's
    // members, so they can run after it is gone.
    InitScreenHooks::tryInitialMessage()();
    co_await clockDelay(clock(), kAfterHomeMs);
    Auth::instance().complete();
    InitScreenHooks::subscribeDeepLinks()();
}

} // namespace zel
