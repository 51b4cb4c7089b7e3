#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace zel {

class WebAuthServer;

// The desktop sign-in screen: shows "Signing you in…" while the browser
// sign-in runs through a loopback server, once, when first shown.
class AuthServerScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AuthServerScreen(QWidget *parent = nullptr);
    ~AuthServerScreen() override;

    // A bare host name with an optional port (what "domain" may carry).
    static bool isBareDomain(const QString &domain);

    // Made before the sequence starts: tests reach the server through it.
    static void setServerFactory(std::function<WebAuthServer *()> factory);

Q_SIGNALS:
    // The attempt ended (signed in, failed or cancelled); for tests.
    void finished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> run();
    bool m_started = false;
};

} // namespace zel
