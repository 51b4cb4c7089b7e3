/*
 * Keeps shaped lines per thread in a hash, with a queue that remembers the order in which they
 * were added. A hit returns the stored entry; a miss makes room, shapes the text and records it in
 * both.
 */
#include "zel_shaped_texts.h"

#include <QFontMetrics>
#include <QHash>

#include <deque>

namespace zel {

namespace {
struct Key
{
    QString text;
    QFont font;
    bool operator==(const Key &other) const
    {
        return text == other.text && font == other.font;
    }
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font);
}

constexpr size_t kKept = 512;
} // namespace

ZelShapedText zelShapedText(const QString &text, const QFont &font)
{
    thread_local QHash<Key, ZelShapedText> shaped;
    thread_local std::deque<Key> order;
    Key key{text, font};
    if (const auto found = shaped.constFind(key); found != shaped.cend())
        return *found;
    // Drops by age of insertion, as a hit doesn't move its key.
    while (order.size() >= kKept) {
        shaped.remove(order.front());
        order.pop_front();
    }
    ZelShapedText entry;
    entry.text = QStaticText(text);
    // Plain text keeps markup such as <b> as literal characters. Set before prepare(), so the
    // layout is made in this format.
    entry.text.setTextFormat(Qt::PlainText);
    entry.text.prepare(QTransform(), font);
    entry.advance = QFontMetrics(font).horizontalAdvance(text);
    entry.exactAdvance = QFontMetricsF(font).horizontalAdvance(text);
    // Copies the key before the next line moves from it; both containers must hold equal keys for
    // removal to work.
    order.push_back(key);
    shaped.insert(std::move(key), entry);
    return entry;
}

} // namespace zel
