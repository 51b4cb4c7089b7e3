/*
 * Creates the one process-wide UserGroups on first use.
 */
#include "core/services/user_groups.h"

namespace zel {

UserGroups &UserGroups::instance()
{
    static UserGroups groups;
    return groups;
}

} // namespace zel
