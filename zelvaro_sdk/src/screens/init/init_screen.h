#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

namespace zel {

class AuthSplash;
class Clock;

// Hooks the start screen calls after routing a restored session home; the
// local-notification and deep-link issues fill them.
struct InitScreenHooks
{
    static std::function<void()> &tryInitialMessage();
    static std::function<void()> &subscribeDeepLinks();
};

// The page of "/": restores the stored session and goes home, or offers a
// retry when the server is unreachable, or the browser sign-in.
class InitScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kSignInDelayMs = 1000;
    static constexpr qint64 kAfterHomeMs = 100;

    explicit InitScreen(QWidget *parent = nullptr);

    bool signInOffered() const { return m_signIn; }
    bool noNetwork() const { return m_noNetwork; }
    AuthSplash *splash() const { return m_splash; }

    // The clock of the delays (tests move a ManualClock).
    static void setClock(Clock *clock);

Q_SIGNALS:
    // The view changed to another of its three states.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> initCheckAuth();
    QCoro::Task<> routeWithAuth();
    void rebuild();

    bool m_started = false;
    bool m_signIn = false;
    bool m_noNetwork = false;
    AuthSplash *m_splash = nullptr;
};

} // namespace zel
