#pragma once

#include "zel_widget.h"

class QLabel;
class QToolButton;

namespace zel {

// A large page title: a 48 px bar with a back button (when the router can go
// back) and an optional trailing button, then the title in displaySmall bold.
class KitLargeTitle : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitLargeTitle(QString title, QWidget *trailing = nullptr, QWidget *parent = nullptr);
    QToolButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }

protected:
    void applyTheme() override;
    void retranslate() override;
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *m_back;
    QLabel *m_title;
};

} // namespace zel
