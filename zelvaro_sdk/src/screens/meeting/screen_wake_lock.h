#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace zel {

// Keeps the display from sleeping while held. On Linux it asks the session's
// screen saver service to inhibit itself, without waiting for the answer; with
// no such service nothing happens (one info line). On Windows it sets the
// thread's execution state.
class ScreenWakeLock : public QObject
{
    Q_OBJECT
public:
    explicit ScreenWakeLock(QObject *parent = nullptr);
    ~ScreenWakeLock() override;

    void acquire();
    void release();
    bool held() const { return m_wanted; }
    // The screen saver's cookie while inhibited.
    std::optional<quint32> cookie() const { return m_cookie; }

Q_SIGNALS:
    // The platform answered a request (tests wait for it).
    void settled();

private:
    // The screen saver's answer to a request of this lock.
    void settle(bool answered, quint32 cookie);
    void unInhibit(quint32 cookie);

    bool m_wanted = false;
    bool m_asking = false;
    std::optional<quint32> m_cookie;
};

} // namespace zel
