#pragma once

#include "zel_widget.h"

namespace zel {

class ZelImage;

// A participant's avatar on the call screens: the given address, covering a circle.
class ZelCallAvatar : public ZelWidget
{
    Q_OBJECT
public:
    ZelCallAvatar(QString address, double size, QWidget *parent = nullptr);
    ZelImage *image() const { return m_image; }

private:
    ZelImage *m_image;
};

} // namespace zel
