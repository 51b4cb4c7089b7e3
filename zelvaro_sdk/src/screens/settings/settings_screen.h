#pragma once

#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

namespace zel {

class SettingsBody;

// Asks before signing out: "shown", then "confirmed" or "cancelled".
QCoro::Task<bool> confirmLogout(QWidget *context);

// Runs a call-problem report: the send step, then the after-step, then the
// "Diagnostic report sent" message when the screen still has a window.
QCoro::Task<> reportCallIssueWithConfirmation(QWidget *context,
                                              std::function<QCoro::Task<>()> after,
                                              std::function<QCoro::Task<>()> send);

// The call engine's diagnostic snapshot as one line on the client's log.
QCoro::Task<> sendCallDiagnostics();

// The screen of "/settings": gathers the session, the preferences, the stored
// workspace count and the version, and rebuilds its list when they change.
class SettingsScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);
    SettingsBody *body() const { return m_body; }
    std::optional<int> workspacesCount() const { return m_count; }

Q_SIGNALS:
    void rebuilt();

protected:
    void retranslate() override;

private:
    void rebuild();
    QCoro::Task<> loadCount();
    QCoro::Task<> loadVersion();
    QCoro::Task<> logout();
    QCoro::Task<> reportCallProblem();

    QWidget *m_content;
    SettingsBody *m_body = nullptr;
    std::optional<int> m_count;
    QString m_version;
};

} // namespace zel
