#pragma once

#include <QString>

class QWidget;

namespace pxu {

// The package's toast: a short inverted message at the bottom centre of the
// context's window, 20 logical pixels above its bottom.
class PlatformUtils
{
public:
    static void toast(QWidget *context, const QString &text);
    static constexpr int kToastMs = 2500;
};

} // namespace pxu
