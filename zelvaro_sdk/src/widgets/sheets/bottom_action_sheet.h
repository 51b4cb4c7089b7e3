#pragma once

#include "menu_item.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;
class QAbstractButton;

namespace zel {

// One level of the sheet: an optional title, an optional icon (the first
// level only) and its entries.
struct MenuLevel
{
    std::optional<QString> title;
    QString icon;
    QList<MenuItem> items;
};

// The four curves of a transition over the controller's value t (0..1), eased
// in and out: a pushed submenu slides in from the right while the list below
// drifts 30 % to the left and fades; going back mirrors it.
namespace SheetTransition {
double slideIn(double t, bool forward);
double slideOut(double t, bool forward);
double fadeIn(double t);
double fadeOut(double t);
} // namespace SheetTransition

// The panel of one level: a header (back arrow or icon or gap, then the
// title) with a divider when the level has a title or an icon or shows a back
// arrow, then the entries.
class MenuLevelPanel : public QWidget
{
    Q_OBJECT
public:
    MenuLevelPanel(const MenuLevel &level, bool backArrow, QWidget *parent = nullptr);

    bool hasHeader() const { return m_hasHeader; }
    bool showsBackArrow() const { return m_back != nullptr; }
    QAbstractButton *backButton() const { return m_back; }
    QString titleText() const { return m_title; }
    QList<MenuItemView *> entries() const { return m_entries; }

Q_SIGNALS:
    void backRequested();

private:
    bool m_hasHeader = false;
    QAbstractButton *m_back = nullptr;
    QString m_title;
    QList<MenuItemView *> m_entries;
};

// The content of the bottom action sheet: a stack of levels, the first at the
// bottom. A submenu slides in over the current list; the back arrow returns.
// Each push or pop is one 320 ms transition.
class BottomActionSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTransitionMs = 320;

    BottomActionSheet(QList<MenuItem> items, std::optional<QString> title = std::nullopt,
                      QString icon = {}, QWidget *parent = nullptr);

    // The nearest sheet around a view, or none.
    static BottomActionSheet *of(const QWidget *view);

    void pushSubmenu(QList<MenuItem> items, QString title);
    // Back to the level below; nothing on the first level.
    void popSubmenu();

    int depth() const { return int(m_stack.size()); }
    const QList<MenuLevel> &levels() const { return m_stack; }
    bool isTransitioning() const { return m_outgoing != nullptr; }
    // The panel shown (the incoming one during a transition) and the leaving one.
    MenuLevelPanel *currentPanel() const { return m_incoming; }
    MenuLevelPanel *outgoingPanel() const { return m_outgoing; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startTransition(bool forward, MenuLevelPanel *incoming);
    void finishTransition();
    void applyProgress(double t);
    MenuLevelPanel *buildPanel(const MenuLevel &level, bool backArrow);

    QList<MenuLevel> m_stack;
    QVariantAnimation *m_controller;
    bool m_forward = true;
    bool m_popping = false;
    QPointer<MenuLevelPanel> m_outgoing;
    QPointer<MenuLevelPanel> m_incoming;
};

// Opens the sheet over the context's window, without keyboard focus on the
// page, and completes when it closes: after an entry, Escape, a click on the
// barrier or dragging it down.
QCoro::Task<> showBottomMenu(QWidget *context, QList<MenuItem> items,
                             std::optional<QString> title = std::nullopt, QString icon = {});

} // namespace zel
