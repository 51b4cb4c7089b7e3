#pragma once

#include "models/smart_list_item.h"

#include <QString>

#include <concepts>
#include <type_traits>

namespace zel {

// What a paged list holds: SmartListItem records, by value (attachments,
// reactions) or through a pointer (the shared, mutable actors).
template <class T>
concept SmartListRecord = std::derived_from<T, SmartListItem> || requires(const T &item)
{
    requires std::derived_from<std::remove_cvref_t<decltype(*item)>, SmartListItem>;
};

template <SmartListRecord T> QString smartListRecordId(const T &item)
{
    if constexpr (std::derived_from<T, SmartListItem>)
        return item.getID();
    else
        return item->getID();
}

} // namespace zel
