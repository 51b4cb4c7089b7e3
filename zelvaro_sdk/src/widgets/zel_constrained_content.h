#pragma once

#include "zel_widget.h"

class QVBoxLayout;

namespace zel {

// Limits its child to a maximum width by equal side padding.
class ZelConstrainedContent : public ZelWidget
{
    Q_OBJECT
public:
    explicit ZelConstrainedContent(double maxWidth, QWidget *child = nullptr,
                                   QWidget *parent = nullptr);

    // Side padding for an available width; none when the width is not finite
    // or not larger than the maximum.
    static double sidePadding(double availableWidth, double maxWidth);

private:
    QVBoxLayout *m_layout;
};

} // namespace zel
