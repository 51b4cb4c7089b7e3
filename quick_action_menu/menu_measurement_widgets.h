#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>

namespace qam {

class MeasureSize;

// Lays the two menus out once, far outside the window and taking no input, so
// the overlay knows their sizes before it shows anything.
class MenuMeasurementWidgets : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kParkedAt = -1000;

    MenuMeasurementWidgets(QWidget *topView, QWidget *bottomView,
                           std::function<void(QSizeF)> onTopMeasured,
                           std::function<void(QSizeF)> onBottomMeasured, QWidget *parent = nullptr);

    MeasureSize *topMeasure() const { return m_top; }
    MeasureSize *bottomMeasure() const { return m_bottom; }

private:
    QPointer<MeasureSize> m_top;
    QPointer<MeasureSize> m_bottom;
};

} // namespace qam
