#pragma once

#include "engine/value.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

// Invokes a method on a named channel of the app binding's messenger and
// returns the success value. Throws MissingPluginException when nothing
// answers the channel and PlatformException for an error reply.
QCoro::Task<engine::Value> invokeChannelMethod(QString channel, QString method,
                                               engine::Value arguments = {});

} // namespace zel
