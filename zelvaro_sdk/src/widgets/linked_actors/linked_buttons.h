#pragma once

#include "zel_widget.h"

#include <functional>

class QLabel;

namespace zel {

class ZelIcon;

// The buttons of the link views: an icon with a tooltip, and an icon with a
// text, plain or outlined. A tap (mouse, Space, Return) runs the action.
class LinkedButton : public ZelWidget
{
    Q_OBJECT
public:
    enum class Kind { icon, text, outlined };

    // An icon button; the tooltip is also its accessible name.
    LinkedButton(QString iconPath, double iconSize, QString tooltip, std::function<void()> onTap,
                 QWidget *parent = nullptr);
    // A text button with a leading icon.
    LinkedButton(Kind kind, QString iconPath, double iconSize, QString text,
                 std::function<void()> onTap, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString text() const;
    void setText(const QString &text);
    ZelIcon *icon() const { return m_icon; }
    // Runs the action as a tap does.
    void click();

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    ZelIcon *m_icon;
    QLabel *m_label = nullptr;
    std::function<void()> m_onTap;
};

} // namespace zel
