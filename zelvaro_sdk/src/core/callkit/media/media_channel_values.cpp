/*
 * Builds argument maps for the media stack's channel, reads fields out of its answers and makes
 * the calls themselves. The readers do not fail on a missing key but give 0, an empty string or
 * the caller's fallback.
 */
#include "core/callkit/media/media_channel_values.h"

#include "core/app_binding.h"
#include "core/callkit/media/media_stack_channel.h"
#include "core/channel_call.h"

#include <optional>

namespace zel {

engine::Value mediaMapOf(std::initializer_list<std::pair<const char *, engine::Value>> entries)
{
    engine::ValueMap map;
    // Entries are appended in the order given, and a repeated key is not merged.
    for (const auto &[key, value] : entries)
        map.emplace_back(engine::Value(key), value);
    return engine::Value(std::move(map));
}

// A missing key and a stored 0 look the same to the caller.
qint64 mediaIntOf(const engine::Value &value, const char *key)
{
    const engine::Value *v = value.find(key);
    return v ? v->toInt().value_or(0) : 0;
}

double mediaNumberOf(const engine::Value &value, const char *key)
{
    const engine::Value *v = value.find(key);
    if (!v)
        return 0;
    // Whole numbers may arrive as integers, so a value that is no double is read as one: 1 gives
    // 1.0.
    if (const double *d = v->get<double>())
        return *d;
    return double(v->toInt().value_or(0));
}

QString mediaStringOf(const engine::Value &value, const char *key)
{
    const engine::Value *v = value.find(key);
    return v ? v->toQString() : QString();
}

bool mediaBoolOf(const engine::Value &value, const char *key, bool fallback)
{
    const engine::Value *v = value.find(key);
    const bool *b = v ? v->get<bool>() : nullptr;
    return b ? *b : fallback;
}

// The failure is thrown after the handlers: GCC 12 loses an exception thrown
// from a catch block of a coroutine.
QCoro::Task<engine::Value> mediaChannelCall(QString method, engine::Value arguments,
                                            QString missingCode)
{
    // Only the two exceptions caught below become RoomError; any other passes through unchanged.
    std::optional<RoomError> failure;
    engine::Value answer;
    try {
        answer = co_await invokeChannelMethod(QString::fromLatin1(MediaStackChannel::kChannel),
                                              method, std::move(arguments));
    } catch (const PlatformException &e) {
        failure.emplace(RoomErrorKind::Other, e.message, e.code);
    } catch (const MissingPluginException &) {
        failure.emplace(RoomErrorKind::Other, QStringLiteral("No media stack is available"),
                        missingCode);
    }
    if (failure)
        throw *failure;
    co_return answer;
}

} // namespace zel
