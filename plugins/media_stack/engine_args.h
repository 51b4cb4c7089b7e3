#pragma once

#include "engine/value.h"

#include <QString>

#include <initializer_list>
#include <utility>

// Reading a method call's arguments and building its answer, shared by the
// media hosts of this plug-in.
namespace zel_plugins::engine_args {

inline qint64 intOf(const engine::Value &args, const char *key, qint64 fallback = 0)
{
    const engine::Value *v = args.find(key);
    return v ? v->toInt().value_or(fallback) : fallback;
}

inline QString stringOf(const engine::Value &args, const char *key)
{
    const engine::Value *v = args.find(key);
    return v ? v->toQString() : QString();
}

inline engine::Value mapOf(std::initializer_list<std::pair<const char *, engine::Value>> entries)
{
    engine::ValueMap map;
    for (const auto &[key, value] : entries)
        map.emplace_back(engine::Value(key), value);
    return engine::Value(std::move(map));
}

} // namespace zel_plugins::engine_args
