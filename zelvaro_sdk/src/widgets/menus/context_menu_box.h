#pragma once

#include "menu.h"
#include "zel_widget.h"

#include <QAbstractButton>
#include <QList>

#include <functional>

namespace zel {

// One entry of the context menu's box: icon, 12 px, title; hover and press
// highlights; a button for the keyboard and for accessibility.
class ContextMenuItem : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 200;
    static constexpr int kMinHeight = 44;
    static constexpr int kIconSize = 20;
    static constexpr int kIconGap = 12;
    static constexpr int kPadding = 12;

    explicit ContextMenuItem(Menu entry, QWidget *parent = nullptr);

    const Menu &entry() const { return m_entry; }
    bool hasIcon() const { return !m_entry.svgIcon.isEmpty() || !m_entry.icon.isNull(); }
    // Where the title starts: after the icon and its gap, or at the padding.
    int titleX() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Menu m_entry;
};

// The box of a context menu's entries: as wide as its widest entry, a divider
// before each run of destructive entries. The arrow keys move between the
// entries, Enter chooses one.
class ContextMenuBox : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kInnerSpacing = 4;
    static constexpr int kRadius = 12;
    // Room around the box for its shadow (the rest of the shadow is cut off).
    static constexpr int kShadowRoom = 12;

    ContextMenuBox(QList<Menu> entries, std::function<void()> onClose, QWidget *parent = nullptr);

    QList<ContextMenuItem *> items() const { return m_items; }
    // The dividers in order; each stands before the item of the same index in
    // dividerBefore().
    QList<int> dividerBefore() const { return m_dividerBefore; }
    // Moves the keyboard focus by delta entries, wrapping around.
    void moveFocus(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(ContextMenuItem *item);

    std::function<void()> m_onClose;
    QList<ContextMenuItem *> m_items;
    QList<int> m_dividerBefore;
};

} // namespace zel
