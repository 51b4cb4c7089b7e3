#pragma once

#include "zel_widget.h"

namespace zel {

// Marks its subtree: sections below it draw no cards (the event editor's form).
class KitFlatSections : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitFlatSections(QWidget *child = nullptr, QWidget *parent = nullptr);
    // Whether a marker lies above the widget.
    static bool of(const QWidget *widget);
};

} // namespace zel
