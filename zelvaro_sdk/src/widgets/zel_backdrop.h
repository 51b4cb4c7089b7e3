#pragma once

#include <QImage>

class QWidget;

namespace zel {

// What lies behind a widget, blurred: its parent's own painting and the siblings
// stacked below it, rendered for the widget's rectangle and Gaussian-blurred.
// Qt widgets have no backdrop filter, so the glass views compose it themselves.
QImage zelBlurredBackdrop(const QWidget *widget, const QRect &rectInWidget, double sigma);

} // namespace zel
