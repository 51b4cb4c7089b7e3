#pragma once

#include <QObject>

namespace zel {

// Whether the server is reachable, as the realtime socket tells: the socket of
// a signed-in session that was up and dropped means the client is offline
// until it connects again. Views show the state and lists that failed while
// offline load again on reconnected(). A closed socket (signed out, no
// workspace yet) is neither online nor offline.
class ConnectionWatch : public QObject
{
    Q_OBJECT
public:
    static ConnectionWatch &instance();

    bool isOffline() const { return m_offline; }

    // What the realtime socket reports: up or down, and whether it was closed
    // on purpose (then nothing is reconnecting).
    void setRealtime(bool connected, bool closed);

Q_SIGNALS:
    void offlineChanged(bool offline);
    // The socket is up again after it had dropped.
    void reconnected();

private:
    bool m_wasUp = false;
    bool m_offline = false;
};

} // namespace zel
