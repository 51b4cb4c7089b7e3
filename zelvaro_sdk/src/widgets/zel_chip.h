#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

// A small tinted text chip: the text in the colour on the colour at 8 %, with a
// hairline border at 40 %, radius 6.
class ZelChip : public ZelWidget
{
    Q_OBJECT
public:
    ZelChip(QString text, ZelColor color, QWidget *parent = nullptr);
    ZelColor background() const { return m_color.withOpacity(0.08); }
    ZelColor border() const { return m_color.withOpacity(0.40); }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZelColor m_color;
    QLabel *m_label;
};

} // namespace zel
