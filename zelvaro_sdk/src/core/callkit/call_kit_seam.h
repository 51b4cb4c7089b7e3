#pragma once

#include <QObject>

namespace zel {

// What the application core reads of the call engine: whether a call is
// active, whether the meeting screen covers it, and when either may have
// changed. The engine lives in a library above the core; the program installs
// it here at start-up. Until then an idle engine answers: no call, ever.
class CallKitSeam : public QObject
{
    Q_OBJECT
public:
    // The installed engine, or the idle one.
    static CallKitSeam &instance();
    // The one injection point. The engine is not owned and lives as long as
    // the process; listeners connect to it once installed.
    static void install(CallKitSeam *engine);

    // True exactly while a call's room is connected and the call is not ended.
    virtual bool IsActiveCall() const { return false; }
    // True while the meeting screen is open.
    virtual bool IsFullScreen() const { return false; }

Q_SIGNALS:
    // Any change of the call's state that views rebuild on.
    void changed();

protected:
    CallKitSeam() = default;
};

} // namespace zel
