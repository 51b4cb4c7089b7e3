#pragma once

#include "models/zel_workspace.h"
#include "screens/workspaces/home_nav_destination.h"
#include "zel_widget.h"

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace zel {

class ZelIcon;

// The sidebar's colour roles, read from the theme tokens.
struct SidebarColors
{
    ZelColor background, divider, accent, onAccent, badge, hover, pressed, selectedBackground,
        selectedForeground, strong, secondary, placeholder;
    static SidebarColors of(const ZelColors &colors);
};

// One line of text that is cut with an ellipsis or, with fit, scaled down
// until it fits. Shows plain text only.
class SidebarLabel : public ZelWidget
{
    Q_OBJECT
public:
    SidebarLabel(QString text, bool fit, Qt::Alignment alignment, QWidget *parent = nullptr);
    void setStyle(const ZelTextStyle &style, ZelColor color);
    QString text() const { return m_text; }
    ZelColor color() const { return m_color; }
    int weight() const { return m_style.weight; }
    // The text as drawn at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont fittedFont() const;
    QString m_text;
    bool m_fit;
    Qt::Alignment m_alignment;
    ZelTextStyle m_style;
    ZelColor m_color;
};

// A rounded rectangle on a 12 px margin that reacts to hover, focus and press
// and is filled when selected: leading view, label, trailing view.
class SidebarRow : public ZelWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool fitLabel = false;
        QWidget *leading = nullptr;
        QString label;
        std::function<void()> onTap;
        QWidget *trailing = nullptr;
        bool selected = false;
        bool bold = false;
        bool strongColor = false;
    };
    explicit SidebarRow(Options options, QWidget *parent = nullptr);

    SidebarLabel *label() const { return m_label; }
    QWidget *trailing() const { return m_o.trailing; }
    bool isSelected() const { return m_o.selected; }
    // The box that is painted, inside the margins.
    QRect boxRect() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Options m_o;
    SidebarLabel *m_label;
    bool m_hovered = false;
};

// A 48 x 48 target with its content centred and a tooltip.
class RailButton : public ZelWidget
{
    Q_OBJECT
public:
    RailButton(QString tooltip, std::function<void()> onTap, QWidget *content,
               QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QWidget *m_content;
    bool m_hovered = false;
};

// The accent pill with an unread count; "99+" from 100 on.
class UnreadCount : public ZelWidget
{
    Q_OBJECT
public:
    explicit UnreadCount(int count, QWidget *parent = nullptr);
    static QString textFor(int count);
    QString text() const { return textFor(m_count); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
};

// The upper-case heading above the workspaces.
class SidebarSectionLabel : public ZelWidget
{
    Q_OBJECT
public:
    explicit SidebarSectionLabel(QString text, QWidget *parent = nullptr);
    SidebarLabel *label() const { return m_label; }

protected:
    void applyTheme() override;

private:
    SidebarLabel *m_label;
};

// The accent bar at the start edge of the active workspace; its height
// animates between 0 and 28 px.
class ActiveIndicator : public ZelWidget
{
    Q_OBJECT
public:
    explicit ActiveIndicator(bool active, QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    double barHeight() const { return m_height; }
    QVariantAnimation *animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
    double m_height;
    QVariantAnimation *m_animation;
};

// A monogram framed by a 2 px border (accent when active) with the unread dot.
class FramedMonogram : public ZelWidget
{
    Q_OBJECT
public:
    FramedMonogram(QString name, bool active, int unread, QWidget *parent = nullptr);
    void setState(bool active, int unread);
    bool showsDot() const { return m_unread > 0; }
    QWidget *dot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
    int m_unread;
    QWidget *m_dot;
};

// One workspace of the sidebar: a row when expanded, a rail cell when collapsed.
class WorkspaceItem : public ZelWidget
{
    Q_OBJECT
public:
    struct Options
    {
        ZelWorkspace workspace;
        bool active = false;
        bool expanded = true;
        int unread = 0;
        std::optional<QString> shortcutHint;
        std::function<void()> onTap;
    };
    explicit WorkspaceItem(Options options, QWidget *parent = nullptr);

    // Changes only what a new selection or count changes.
    void setState(bool active, int unread);
    const Options &options() const { return m_o; }
    ActiveIndicator *indicator() const { return m_indicator; }
    // The expanded row, or null when collapsed.
    SidebarRow *row() const { return m_row; }
    // The rail button, or null when expanded.
    RailButton *railButton() const { return m_rail; }
    FramedMonogram *framedMonogram() const { return m_framed; }
    UnreadCount *unreadCount() const { return m_count; }
    QLabel *shortcutLabel() const { return m_hint; }
    QString tooltipText() const;
    QString semanticLabel() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    void rebuildTrailing();
    void placeIndicator();
    void updateSemantics();

    Options m_o;
    ActiveIndicator *m_indicator = nullptr;
    SidebarRow *m_row = nullptr;
    RailButton *m_rail = nullptr;
    FramedMonogram *m_framed = nullptr;
    UnreadCount *m_count = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_trailingHost = nullptr;
};

// A destination of the expanded sidebar: icon and label in a row.
class DestinationRow : public ZelWidget
{
    Q_OBJECT
public:
    DestinationRow(HomeNavDestination destination, bool selected, std::function<void()> onTap,
                   QWidget *parent = nullptr);
    const HomeNavDestination &destination() const { return m_destination; }
    SidebarRow *row() const { return m_row; }
    bool isSelected() const { return m_selected; }

protected:
    void applyTheme() override;

private:
    HomeNavDestination m_destination;
    bool m_selected;
    ZelIcon *m_icon;
    SidebarRow *m_row;
};

// A destination of the collapsed rail: icon above a small label.
class DestinationItem : public ZelWidget
{
    Q_OBJECT
public:
    DestinationItem(HomeNavDestination destination, bool selected, std::function<void()> onTap,
                    QWidget *parent = nullptr);
    const HomeNavDestination &destination() const { return m_destination; }
    bool isSelected() const { return m_selected; }
    double selectedOpacity() const { return m_fill; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    HomeNavDestination m_destination;
    bool m_selected;
    double m_fill;
    bool m_hovered = false;
    ZelIcon *m_icon;
    SidebarLabel *m_label;
};

} // namespace zel
