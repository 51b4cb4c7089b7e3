#pragma once

#include "core/callkit/room/room_types.h"
#include "engine/value.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <initializer_list>
#include <utility>

namespace zel {

// Reading and writing the values of the media stack's channel, shared by the
// device captures and the call media.
engine::Value mediaMapOf(std::initializer_list<std::pair<const char *, engine::Value>> entries);
qint64 mediaIntOf(const engine::Value &value, const char *key);
double mediaNumberOf(const engine::Value &value, const char *key);
QString mediaStringOf(const engine::Value &value, const char *key);
// The fallback when the key is missing or holds no boolean.
bool mediaBoolOf(const engine::Value &value, const char *key, bool fallback);

// A call on the media stack's channel whose failures come out as RoomError;
// a missing plug-in fails with `missingCode`.
QCoro::Task<engine::Value> mediaChannelCall(QString method, engine::Value arguments,
                                            QString missingCode);

} // namespace zel
