#pragma once

#include "core/zelvaro_sdk.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zel {

// Creates the events notifier, whose creation subscribes it to the realtime
// event stream. Does nothing until the realtime dispatch is installed.
class EventsNotifierHook
{
public:
    virtual ~EventsNotifierHook() = default;
    virtual void createEventsNotifier() {}

    static EventsNotifierHook &instance();
    static void install(std::unique_ptr<EventsNotifierHook> hook);
};

// The local notifications as the start-up and the background entry use them.
// Does nothing until desktop notifications are installed.
class PushBase
{
public:
    virtual ~PushBase() = default;
    virtual QCoro::Task<> setupLocalNotifications() { co_return; }
    virtual void showRemoteMessage(const RemoteMessage &message) { Q_UNUSED(message) }

    static PushBase &instance();
    static void install(std::unique_ptr<PushBase> push);
};

} // namespace zel
