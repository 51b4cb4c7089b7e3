#pragma once

#include "zel_widget.h"

#include <functional>

class QLabel;

namespace zel {

class NotificationBellButton;
class ZelIcon;

// The workspace switcher: monogram tile, name and a down arrow; one button.
class HomeWorkspaceSwitcher : public ZelWidget
{
    Q_OBJECT
public:
    HomeWorkspaceSwitcher(QString name, std::function<void()> onTap, QWidget *parent = nullptr);
    QLabel *monogramLabel() const { return m_monogram; }
    QLabel *nameLabel() const { return m_name; }
    QString name() const { return m_workspace; }
    void setName(const QString &name);

    // The first letter of the first word, upper-cased; "·" for a blank name.
    static QString monogram(const QString &name);

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_workspace;
    QWidget *m_tile;
    QLabel *m_monogram;
    QLabel *m_name;
    ZelIcon *m_arrow;
};

// The top row of a home list: the workspace switcher, the notification bell
// and the compose button.
class HomeTopBar : public ZelWidget
{
    Q_OBJECT
public:
    HomeTopBar(QString workspaceName, std::function<void()> onSwitch, QString composeIcon,
               QString composeLabel, std::function<void()> onCompose, QWidget *parent = nullptr);

    HomeWorkspaceSwitcher *switcher() const { return m_switcher; }
    NotificationBellButton *bell() const { return m_bell; }
    QWidget *composeButton() const { return m_compose; }
    void setComposeLabel(const QString &label);

private:
    HomeWorkspaceSwitcher *m_switcher;
    NotificationBellButton *m_bell;
    QWidget *m_compose;
};

} // namespace zel
