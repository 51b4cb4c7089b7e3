#pragma once

#include <QString>

namespace zel {

// The kind of a paged list; its name is the "list_type" of the list's guarded operations.
enum class SmartListType { chats, events, reactions, attachments };

inline QString smartListTypeName(SmartListType type)
{
    switch (type) {
    case SmartListType::chats:
        return QStringLiteral("chats");
    case SmartListType::events:
        return QStringLiteral("events");
    case SmartListType::reactions:
        return QStringLiteral("reactions");
    case SmartListType::attachments:
        break;
    }
    return QStringLiteral("attachments");
}

} // namespace zel
