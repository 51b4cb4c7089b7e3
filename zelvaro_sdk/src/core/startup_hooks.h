#pragma once

#include "core/push/push_base.h"
#include "core/zelvaro_sdk.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zel {

// Creates the events notifier, whose creation subscribes it to the realtime
// event stream.
class EventsNotifierHook
{
public:
    virtual ~EventsNotifierHook() = default;
    virtual void createEventsNotifier();

    static EventsNotifierHook &instance();
    static void install(std::unique_ptr<EventsNotifierHook> hook);
};

} // namespace zel
