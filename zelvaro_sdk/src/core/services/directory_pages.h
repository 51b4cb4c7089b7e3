#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace zel {

// The items of a directory collected page by page, and when to stop asking:
// a page that brings nothing new ends the paging (a server that ignores the
// offset answers the same page for ever), and so does a ceiling of pages (a
// server that never runs out). Items seen before are not collected twice.
template <class T> class DirectoryPages
{
public:
    static constexpr int kMaxPages = 1000;
    using KeyOf = std::function<QString(const T &)>;

    explicit DirectoryPages(KeyOf keyOf)
        : m_keyOf(std::move(keyOf))
    {}

    // Collects the page's new items; false when no further page may be asked
    // for. An empty page is the directory's ordinary end.
    bool add(const QList<T> &page)
    {
        ++m_pages;
        if (page.isEmpty()) {
            m_ended = Ending::none;
            return false;
        }
        bool fresh = false;
        for (const T &item : page) {
            const QString key = m_keyOf(item);
            if (m_seen.contains(key))
                continue;
            m_seen.insert(key);
            m_items.append(item);
            fresh = true;
        }
        m_ended =
            !fresh ? Ending::nothingNew : (m_pages >= kMaxPages ? Ending::ceiling : Ending::none);
        return m_ended == Ending::none;
    }

    enum class Ending { none, nothingNew, ceiling };
    // Why the last page ended the paging, if it did.
    Ending ending() const { return m_ended; }
    int pages() const { return m_pages; }
    const QList<T> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }

private:
    KeyOf m_keyOf;
    QSet<QString> m_seen;
    QList<T> m_items;
    int m_pages = 0;
    Ending m_ended = Ending::none;
};

} // namespace zel
