#pragma once

#include <QImage>

class QWidget;

namespace qam {

// What the window shows below the overlay entry, blurred: the window's own
// background and its children stacked before the entry.
QImage renderBlurredBackdrop(const QWidget *entry, double sigmaX, double sigmaY);

// A Gaussian blur approximated by three box passes per axis, in place
// (premultiplied ARGB; sigma in device pixels).
void boxBlur(QImage &image, double sigmaX, double sigmaY);

} // namespace qam
