#pragma once

#include <memory>

namespace zel {

// A weak handle on a view for the callbacks its own children keep. A QPointer
// to a widget must not be destroyed while that widget deletes its children
// (Qt 6.4 has already let go of the widget's guard data by then); this handle
// is cleared before the children go and is safe to destroy at any time.
template <class T> class ViewHandle
{
public:
    using Weak = std::weak_ptr<T *>;

    explicit ViewHandle(T *view)
        : m_slot(std::make_shared<T *>(view))
    {}
    ~ViewHandle() { *m_slot = nullptr; }
    ViewHandle(const ViewHandle &) = delete;
    ViewHandle &operator=(const ViewHandle &) = delete;

    Weak weak() const { return m_slot; }
    // The view, or null once it is being destroyed.
    static T *get(const Weak &handle)
    {
        const auto slot = handle.lock();
        return slot ? *slot : nullptr;
    }

private:
    std::shared_ptr<T *> m_slot;
};

} // namespace zel
