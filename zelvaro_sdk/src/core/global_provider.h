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

inline GlobalProvider &GlobalProvider::instance()
{
    static auto *container = new GlobalProvider; // outlives every view
    return *container;
}

} // namespace zel
