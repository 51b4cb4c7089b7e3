#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace zel {

// The global state container: every notifier of the client, each created on
// first read and never freed. Views reach it through the root scope, services
// directly. The UI thread is its only user.
class GlobalProvider
{
public:
    // Defined out of line: a header-defined container would be one per
    // shared library that inlines it, and the application's entry would read
    // other notifiers than the screens.
    static GlobalProvider &instance();

    // The one T of the process, created with its default constructor on first read.
    template <class T> T &read()
    {
        auto &slot = m_entries[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T *>(slot.get());
    }

    template <class T> bool contains() const
    {
        return m_entries.count(std::type_index(typeid(T))) > 0;
    }

private:
    GlobalProvider() = default;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_entries;
};

} // namespace zel
