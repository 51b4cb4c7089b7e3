#pragma once

#include "zel_widget.h"

namespace zel {

// A pill with a count: the number below 100, else "99+"; grey when muted.
class ZelCounter : public ZelWidget
{
    Q_OBJECT
public:
    explicit ZelCounter(int count, bool muted = false, QWidget *parent = nullptr);

    static QString textFor(int count);
    QString text() const { return textFor(m_count); }
    void setCount(int count);
    ZelColor fillColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZelTextStyle textStyle() const;
    int m_count;
    bool m_muted;
};

} // namespace zel
