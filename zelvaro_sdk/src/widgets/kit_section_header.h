#pragma once

#include "zel_widget.h"

namespace zel {

class KitCaption;

// A caption filling a row, then the trailing view. With a trailing view the row
// is at least 44 high with no gap below; without one at least 20 high with 8 below.
class KitSectionHeader : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitSectionHeader(const QString &title, QWidget *trailing = nullptr,
                              QWidget *parent = nullptr);
    KitCaption *caption() const { return m_caption; }

private:
    KitCaption *m_caption;
};

} // namespace zel
