#pragma once

#include "zel_widget.h"

namespace zel::gallery {

// Painted token pages: colour swatches, the type scale and the shadow levels.
class TokenSwatches : public ZelWidget
{
public:
    TokenSwatches();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TypeScaleSheet : public ZelWidget
{
public:
    TypeScaleSheet();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class ShadowSheet : public ZelWidget
{
public:
    ShadowSheet();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zel::gallery
