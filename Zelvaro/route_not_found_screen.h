#pragma once

#include "widgets/zel_widget.h"

class QLabel;
class QToolButton;

namespace zel {

// The page of every unknown location: a top bar with a back button and the
// title "Not found", and a centred "Page not found".
class RouteNotFoundScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit RouteNotFoundScreen(QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_back;
    QLabel *m_title;
    QLabel *m_body;
};

} // namespace zel
