/*
 * Derives the offline state from the socket's reports: a drop counts only after a connection, and
 * a deliberate close forgets that connection.
 */
#include "core/guard/connection_watch.h"

namespace zel {

ConnectionWatch &ConnectionWatch::instance()
{
    static ConnectionWatch watch;
    return watch;
}

void ConnectionWatch::setRealtime(bool connected, bool closed)
{
    const bool wasOffline = m_offline;
    if (connected) {
        m_wasUp = true;
        m_offline = false;
    } else if (closed) {
        m_wasUp = false;
        m_offline = false;
    } else {
        m_offline = m_wasUp;
    }
    if (m_offline != wasOffline)
        Q_EMIT offlineChanged(m_offline);
    // Comes after offlineChanged(false), so its receivers already read isOffline() as false.
    if (connected && wasOffline)
        Q_EMIT reconnected();
}

} // namespace zel
