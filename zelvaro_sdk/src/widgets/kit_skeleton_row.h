#pragma once

#include "zel_widget.h"

#include <QMargins>

namespace zel {

// A placeholder row: a round skeleton of the leading size (when above 0), 12 px,
// then a full-width bar 14 high, 6 px, and a bar at 60 % of the width.
class KitSkeletonRow : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitSkeletonRow(double leadingSize = 0, QMargins padding = QMargins(),
                            QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_second;
    QWidget *m_column;
};

} // namespace zel
