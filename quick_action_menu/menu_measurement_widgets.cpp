/*
 * Stacks both menus in one column outside the visible area, each in a MeasureSize box that reports
 * its size through the callback given for it. A missing view gets no box, so its callback is
 * dropped unused.
 */
#include "menu_measurement_widgets.h"

#include "measure_size.h"

#include <QVBoxLayout>

namespace qam {

MenuMeasurementWidgets::MenuMeasurementWidgets(QWidget *topView, QWidget *bottomView,
                                               std::function<void(QSizeF)> onTopMeasured,
                                               std::function<void(QSizeF)> onBottomMeasured,
                                               QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    if (topView) {
        // addWidget() makes the column the parent of the box and so its owner.
        m_top = new MeasureSize(topView, std::move(onTopMeasured));
        column->addWidget(m_top, 0, Qt::AlignHCenter);
    }
    if (bottomView) {
        m_bottom = new MeasureSize(bottomView, std::move(onBottomMeasured));
        column->addWidget(m_bottom, 0, Qt::AlignHCenter);
    }
    move(kParkedAt, kParkedAt);
}

} // namespace qam
