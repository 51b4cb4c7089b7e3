#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace qam {

// Reports the natural size of its child after each layout in which it changed:
// each distinct size once.
class MeasureSize : public QWidget
{
    Q_OBJECT
public:
    MeasureSize(QWidget *child, std::function<void(QSizeF)> onSize, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    std::optional<QSizeF> lastSize() const { return m_last; }
    // Reads the child's size now and reports it when it is new.
    void measure();

protected:
    bool event(QEvent *event) override;

private:
    void scheduleMeasure();

    QPointer<QWidget> m_child;
    std::function<void(QSizeF)> m_onSize;
    std::optional<QSizeF> m_last;
    bool m_scheduled = false;
};

} // namespace qam
