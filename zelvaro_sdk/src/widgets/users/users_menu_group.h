#pragma once

#include "zel_widget.h"

#include <functional>

class QLabel;
class QPushButton;

namespace zel {

// "Select one user or" followed by a link that runs the callback.
class UsersMenuGroup : public ZelWidget
{
    Q_OBJECT
public:
    explicit UsersMenuGroup(std::function<void()> onTap, QWidget *parent = nullptr);
    QPushButton *link() const { return m_link; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    QLabel *m_text;
    QPushButton *m_link;
};

} // namespace zel
