#pragma once

#include "zel_color.h"

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// One entry of the bottom action sheet. An entry with a non-empty submenu
// opens it inside the same sheet instead of running its action.
struct MenuItem
{
    QString title;
    // Runs after the sheet has closed; it may start asynchronous work, which
    // nobody waits for.
    std::function<void()> action;
    // Icon data, or a null icon for none.
    QIcon icon;
    // An SVG asset path of the SDK's icons; preferred over the icon data.
    QString svgIcon;
    // Icon and title colour; none: the secondary text colour for the icon and
    // the primary one for the title.
    std::optional<ZelColor> color;
    std::optional<QList<MenuItem>> submenu;
    // The heading of the submenu; none: the entry's own title.
    std::optional<QString> submenuTitle;

    bool hasSubmenu() const { return submenu && !submenu->isEmpty(); }
};

// The view of one entry: leading icon, title, and a right arrow when it opens
// a submenu. A tap on a submenu entry pushes the submenu onto the nearest
// sheet; any other tap closes the sheet first, then runs the action.
class MenuItemView : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 48;
    static constexpr int kOuterInset = 8;
    static constexpr int kContentInset = 12;
    static constexpr int kIconSize = 20;
    static constexpr int kLeadingWidth = 24;
    static constexpr int kLeadingGap = 16;
    static constexpr int kArrowSize = 18;

    explicit MenuItemView(MenuItem item, QWidget *parent = nullptr);

    const MenuItem &item() const { return m_item; }
    bool showsArrow() const { return m_item.hasSubmenu(); }
    ZelColor iconColor() const;
    ZelColor titleColor() const;
    QRect iconRect() const;
    QRect titleRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void activate();
    MenuItem m_item;
};

} // namespace zel
