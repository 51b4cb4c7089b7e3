#pragma once

#include "models/zel_user.h"

namespace zel {

// The object passed along with "/user": the user whose information is shown,
// so that the screen need not fetch it again.
struct NavUserInfoE
{
    ZelUser user;
};

} // namespace zel
