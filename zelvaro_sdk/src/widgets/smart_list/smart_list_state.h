/*
 * Turns a load state into its lowercase name; error leaves the switch, so the final return covers
 * it and also a value outside the enum.
 */
#pragma once

#include <QString>

namespace zel {

// The load state of a paged list.
enum class SmartListState { loading, ready, finish, error };

inline QString smartListStateName(SmartListState state)
{
    switch (state) {
    case SmartListState::loading:
        return QStringLiteral("loading");
    case SmartListState::ready:
        return QStringLiteral("ready");
    case SmartListState::finish:
        return QStringLiteral("finish");
    case SmartListState::error:
        break;
    }
    return QStringLiteral("error");
}

} // namespace zel
