#pragma once

#include <QObject>

namespace zel {

// The process-wide audio-only mode. Nothing on this client switches it on;
// the meeting screen follows it and resets it when it closes.
class CallOnTheGo : public QObject
{
    Q_OBJECT
public:
    static CallOnTheGo &instance();
    bool active() const { return m_active; }
    // Switches the mode on. No control of the client offers it yet; the
    // meeting screen follows the flag whichever way it goes.
    void enter();
    // Leaves the mode, reporting the control "on_the_go" off when it was on.
    void exit();
    // Switches the mode off without analytics.
    void reset();

Q_SIGNALS:
    void changed();

private:
    void set(bool active);
    bool m_active = false;
};

} // namespace zel
