/*
 * Keeps the signed-in user in one process-wide slot that setCurrent replaces whole; while it is
 * empty, currentId gives nothing instead of some placeholder number.
 */
#include "models/session_user.h"

namespace zel {

namespace {
std::optional<ZelUser> &slot()
{
    static std::optional<ZelUser> user;
    return user;
}
} // namespace

const std::optional<ZelUser> &SessionUser::current()
{
    return slot();
}

std::optional<qint64> SessionUser::currentId()
{
    const auto &u = slot();
    return u ? std::optional<qint64>(u->id) : std::nullopt;
}

void SessionUser::setCurrent(std::optional<ZelUser> user)
{
    slot() = std::move(user);
}

} // namespace zel
