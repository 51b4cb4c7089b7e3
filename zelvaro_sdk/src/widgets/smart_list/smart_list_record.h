#pragma once

#include <QString>

#include <concepts>
#include <memory>

namespace zel {

// What a paged list needs of its records: an identifier. Records are held by
// value; shared mutable records (one object per identifier) are held by pointer.
template <class T>
concept SmartListRecord = requires(const T &item)
{
    {
        item.getID()
        } -> std::convertible_to<QString>;
}
|| requires(const T &item)
{
    {
        item->getID()
        } -> std::convertible_to<QString>;
};

template <SmartListRecord T> QString smartListRecordId(const T &item)
{
    if constexpr (requires { item.getID(); })
        return item.getID();
    else
        return item->getID();
}

} // namespace zel
