#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

// A section caption: upper case, labelMedium in textDisabled, letter spacing
// 0.4, one line with an ellipsis; a heading for accessibility.
class KitCaption : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitCaption(const QString &text, QWidget *parent = nullptr);
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZelTextStyle style() const;
    QString m_text;
};

} // namespace zel
