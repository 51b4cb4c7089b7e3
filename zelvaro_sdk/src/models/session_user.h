#pragma once

#include "models/zel_user.h"

#include <optional>

namespace zel {

// The signed-in user as records see it (ownership, unread counting, local
// messages). The session notifier sets it when a session is restored or ends.
class SessionUser
{
public:
    static const std::optional<ZelUser> &current();
    static std::optional<qint64> currentId();
    static void setCurrent(std::optional<ZelUser> user);
};

} // namespace zel
