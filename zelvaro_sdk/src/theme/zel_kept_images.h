#pragma once

#include <QCache>
#include <QImage>

#include <algorithm>

namespace zel {

// Pictures kept between paints, by what their pixels depend on, up to a budget in KiB
// (the least recently used go first). Views that repaint whenever what lies below them
// moves keep their costly parts here: blurred shadows, antialiased shapes. One per thread,
// as painting is.
template <class Key> class ZelKeptImages
{
public:
    explicit ZelKeptImages(int budgetKiB)
        : m_images(budgetKiB)
    {}

    bool contains(const Key &key) const { return m_images.contains(key); }

    // The kept picture, or the one make() paints, kept when it fits the budget.
    template <class Make> QImage get(const Key &key, Make make)
    {
        if (const QImage *kept = m_images.object(key))
            return *kept;
        const QImage made = make();
        const int cost = int(std::max<qsizetype>(1, made.sizeInBytes() / 1024));
        if (cost <= m_images.maxCost())
            m_images.insert(key, new QImage(made), cost);
        return made;
    }

    void clear() { m_images.clear(); }

private:
    QCache<Key, QImage> m_images;
};

} // namespace zel
