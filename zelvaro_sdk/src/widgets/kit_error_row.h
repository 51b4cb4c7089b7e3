#pragma once

#include "zel_widget.h"

class QLabel;
class QPushButton;

namespace zel {

class ZelIcon;

// An error message in the error tint with an optional "Retry" text button.
class KitErrorRow : public ZelWidget
{
    Q_OBJECT
public:
    KitErrorRow(QString message, std::function<void()> onRetry = {}, QWidget *parent = nullptr);
    QPushButton *retryButton() const { return m_retry; }

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZelIcon *m_icon;
    QLabel *m_message;
    QPushButton *m_retry = nullptr;
};

} // namespace zel
