#pragma once

#include <QImage>

class QWidget;

namespace zel {

// What lies behind a widget, blurred: its parent's own painting and the siblings
// stacked below it, rendered for the widget's rectangle and Gaussian-blurred.
// Qt widgets have no backdrop filter, so the glass views compose it themselves.
// The image is rendered at a reduced resolution; its device pixel ratio makes it cover the
// rectangle when drawn at a point. Draw it with SmoothPixmapTransform. Null when
// nothing below paints inside the rectangle.
QImage zelBlurredBackdrop(const QWidget *widget, const QRect &rectInWidget, double sigma);

// How many device pixels of a backdrop blurred with this sigma share one pixel of its image.
int backdropReduction(double deviceSigma);

} // namespace zel
