/*
 * Sends one method call over a platform channel and turns the callback's reply into a coroutine
 * result, with failures thrown as exceptions.
 */
#include "core/channel_call.h"

#include "core/app_binding.h"
#include "engine/method_channel.h"
#include "utils/shared_result.h"

namespace zel {

// The arguments are taken by value so that they live in the coroutine's frame across the wait.
QCoro::Task<engine::Value> invokeChannelMethod(QString channel, QString method,
                                               engine::Value arguments)
{
    engine::BinaryMessenger *messenger = AppBinding::messenger();
    if (!messenger)
        throw MissingPluginException(method, channel);
    SharedResult<engine::MethodReply> reply;
    engine::MethodChannel(messenger, channel)
        .invokeMethod(method, arguments,
                      [reply](const engine::MethodReply &r) mutable { reply.setValue(r); });
    const engine::MethodReply answer = co_await reply;
    switch (answer.kind) {
    case engine::MethodReply::Kind::Success:
        co_return answer.value;
    case engine::MethodReply::Kind::Error:
        throw PlatformException(answer.code, answer.message);
    case engine::MethodReply::Kind::NotImplemented:
        break;
    }
    // An unimplemented method throws the same exception as an absent messenger, so callers handle
    // both alike.
    throw MissingPluginException(method, channel);
}

} // namespace zel
