#pragma once

#include "screens/workspaces/home_nav_destination.h"
#include "zel_widget.h"

#include <functional>

class QLabel;

namespace zel {

class ZelGlass;

class ZelIcon;

// One destination of the tab bar: the icon over the label.
class HomeNavTab : public ZelWidget
{
    Q_OBJECT
public:
    HomeNavTab(HomeNavDestination destination, bool selected, std::function<void()> onTap,
               QWidget *parent = nullptr);
    const HomeNavDestination &destination() const { return m_destination; }
    bool selected() const { return m_selected; }
    ZelColor background() const;
    ZelColor foreground() const;
    void setLabel(const QString &label);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    HomeNavDestination m_destination;
    bool m_selected;
    ZelIcon *m_icon;
    QLabel *m_label;
};

// The floating tab bar of the home screen on narrow and medium windows.
class HomeNavBar : public ZelWidget
{
    Q_OBJECT
public:
    HomeNavBar(int currentTab, std::function<void(int)> onTabSelected, QWidget *parent = nullptr);
    QList<HomeNavTab *> tabs() const { return m_tabs; }
    HomeNavTab *tab(const QString &id) const;
    // The glass itself, inside the room its shadow takes.
    QRect glassRect() const;
    // How far the shadow's room reaches below the glass: the bar is placed
    // that far past the bottom edge, so the glass keeps its 12 px from it.
    int overhang() const;

protected:
    void retranslate() override;

private:
    QList<HomeNavTab *> m_tabs;
    ZelGlass *m_glass = nullptr;
};

} // namespace zel
