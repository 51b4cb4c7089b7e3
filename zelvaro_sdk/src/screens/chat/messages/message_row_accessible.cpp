/*
 * Gives screen readers access to the parts of a message row that are painted and so have no widget
 * of their own. A factory makes the row's interface, which lists the child widgets first and then
 * the parts that accessibleParts() works out from the current layout. A part's interface stores
 * just the row and a key, looks up its name and place when asked, and sends a press back through
 * pressPart(). The factory takes effect once installMessageRowAccessibility() has run.
 */
#include "message_row_accessible.h"

#include "message_row.h"
#include "message_row_metrics.h"
#include "message_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace zel {

namespace {

using PartKey = std::pair<int, int>; // kind, link index

// Identifies a part across relayouts, when its rectangle or name may change. The second link is
// {link, 1}; parts that aren't links carry -1, as there is at most one of each kind.
PartKey keyOf(const MessageRowPart &part)
{
    return {int(part.kind), part.link};
}

// One painted part. It finds its part in the row each time it is asked, so it
// follows the row's layout; it is invalid once the row or the part is gone.
class MessageRowPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MessageRowPartAccessible(MessageRow *row, PartKey key)
        : m_row(row)
        , m_key(key)
    {}

    // Returns a copy, because accessibleParts() builds a fresh list that is gone after the loop.
    // m_row clears itself when the row is destroyed.
    std::optional<MessageRowPart> part() const
    {
        if (!m_row)
            return std::nullopt;
        for (const MessageRowPart &p : m_row->accessibleParts())
            if (keyOf(p) == m_key)
                return p;
        return std::nullopt;
    }

    bool isValid() const override { return part().has_value(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        // The native handle belongs to the top-level widget, and is null until that widget has
        // one.
        return m_row && m_row->window() ? m_row->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_row ? QAccessible::queryAccessibleInterface(m_row.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const auto p = part();
        return p && t == QAccessible::Name ? p->name : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const auto p = part();
        if (!p)
            return {};
        // Part rectangles are in row coordinates while accessibility wants screen coordinates;
        // only the position needs mapping.
        return QRect(m_row->mapToGlobal(p->rect.topLeft()), p->rect.size());
    }
    QAccessible::Role role() const override
    {
        // The kind comes from the key, so most roles need no lookup. A parent block is a button
        // only while it can be jumped to.
        switch (MessageRowPart::Kind(m_key.first)) {
        case MessageRowPart::Kind::retry:
            return QAccessible::Button;
        case MessageRowPart::Kind::link:
            return QAccessible::Link;
        case MessageRowPart::Kind::parent:
            return part() && part()->pressable ? QAccessible::Button : QAccessible::StaticText;
        default:
            return QAccessible::StaticText;
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const auto p = part();
        // A part that was found implies a live row, so the order of these tests guards the use of
        // m_row.
        if (!p || !m_row->isVisible()) {
            s.invisible = true;
            return s;
        }
        if (p->pressable && MessageRowPart::Kind(m_key.first) == MessageRowPart::Kind::link)
            s.linked = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the conversion to void *: the action interface is the second
        // base, at a different address from this.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        const auto p = part();
        return p && p->pressable ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        // pressPart() checks again that the part can be pressed, since the row may have changed
        // since the action was offered.
        if (name == pressAction() && m_row)
            m_row->pressPart(MessageRowPart::Kind(m_key.first), m_key.second);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<MessageRow> m_row;
    PartKey m_key;
};

// The row: its child widgets first, then its painted parts.
class MessageRowAccessible : public QAccessibleWidget
{
public:
    explicit MessageRowAccessible(MessageRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {}
    // Registered part interfaces have no QObject whose destruction would remove them, so they are
    // deleted here by id.
    ~MessageRowAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
    }

    MessageRow *row() const { return static_cast<MessageRow *>(widget()); }

    int childCount() const override
    {
        return QAccessibleWidget::childCount() + int(row()->accessibleParts().size());
    }
    // With 2 child widgets, index 1 is a widget and index 3 gives k = 1, the second painted part.
    // An index past the last part gives null.
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const QList<MessageRowPart> parts = row()->accessibleParts();
        const int k = index - widgets;
        return k >= 0 && k < parts.size() ? partInterface(parts[k]) : nullptr;
    }
    // Finds the key registered for this pointer, then that key's place in the current layout. A
    // part that has since disappeared gives -1; anything not registered here is looked up among
    // the child widgets.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        for (auto it = m_parts.cbegin(); it != m_parts.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) != child)
                continue;
            const QList<MessageRowPart> parts = row()->accessibleParts();
            for (int k = 0; k < parts.size(); ++k)
                if (keyOf(parts[k]) == it.key())
                    return widgets + k;
            return -1;
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    // Painted parts are tried before child widgets, and the first in reading order wins.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = row()->mapFromGlobal(QPoint(x, y));
        for (const MessageRowPart &p : row()->accessibleParts())
            if (p.rect.contains(local))
                return partInterface(p);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // Makes one interface per key and reuses it, so a client sees the same element on repeated
    // queries. An entry stays when its part disappears, and serves again if the part returns.
    QAccessibleInterface *partInterface(const MessageRowPart &part) const
    {
        const PartKey key = keyOf(part);
        if (const auto it = m_parts.constFind(key); it != m_parts.cend())
            return QAccessible::accessibleInterface(*it);
        auto *iface = new MessageRowPartAccessible(row(), key);
        m_parts.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    mutable QHash<PartKey, QAccessible::Id> m_parts;
};

// Qt passes the meta-object's class name, so the namespace must be included. Null lets Qt try
// elsewhere.
QAccessibleInterface *messageRowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("zel::MessageRow") && object && object->isWidgetType())
        return new MessageRowAccessible(static_cast<MessageRow *>(object));
    return nullptr;
}

} // namespace

QList<MessageRowPart> MessageRow::accessibleParts() const
{
    QList<MessageRowPart> parts;
    // Without a width there is no layout to take rectangles from.
    if (m_kind == Kind::view || width() <= 0)
        return parts;
    const Geometry &g = geometryFor(width());
    using K = MessageRowPart::Kind;
    if (!g.parent.isEmpty())
        parts << MessageRowPart{K::parent, -1, g.parentLine, visual(g.parent),
                                m_parent && m_parent->canJump()};
    if (!g.stars.isEmpty())
        parts << MessageRowPart{K::rating, -1, ratingLabel(), visual(g.stars), false};
    if (m_text && !g.text.isEmpty()) {
        const QRect t = visual(g.text);
        const auto &links = m_text->spans().links;
        for (int i = 0; i < links.size(); ++i) {
            // Bounds are relative to the text, so they are shifted by its corner: a link at (10,
            // 4) in text at (60, 20) lands at (70, 24). Aligning rounds outwards, so fractional
            // edges stay covered.
            const QRect r = m_text->rangeBounds(links[i].start, links[i].length).toAlignedRect();
            const QString name = m_text->spans().text.mid(links[i].start, links[i].length);
            parts << MessageRowPart{K::link, i, name, r.translated(t.topLeft()), true};
        }
    }
    // The retry chip takes the place of the status indicator, so at most one of them is listed.
    if (hasRetryChip())
        parts << MessageRowPart{K::retry, -1, statusLabel(), visual(g.retry), true};
    else if (const QRect r = indicatorRect(g); !r.isEmpty())
        parts << MessageRowPart{K::status, -1, statusLabel(), r, false};
    return parts;
}

// Returns true only if the part's action was called. Each case repeats its own condition because
// the caller's kind and index may be out of date; ratings and status have no action.
bool MessageRow::pressPart(MessageRowPart::Kind kind, int link)
{
    switch (kind) {
    case MessageRowPart::Kind::retry:
        if (!hasRetryChip())
            return false;
        retry();
        return true;
    case MessageRowPart::Kind::parent:
        if (!m_parent || !m_parent->canJump())
            return false;
        jumpToParent();
        return true;
    case MessageRowPart::Kind::link:
        if (!m_text || link < 0 || link >= m_text->spans().links.size())
            return false;
        openLinkAt(link);
        return true;
    default:
        return false;
    }
}

void installMessageRowAccessibility()
{
    // The initialiser runs on the first call only, so later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&messageRowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace zel
