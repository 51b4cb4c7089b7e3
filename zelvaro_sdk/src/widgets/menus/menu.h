#pragma once

#include <QIcon>
#include <QString>

#include <functional>

namespace zel {

// One entry of a context menu.
struct Menu
{
    QString title;
    // Runs after the menu has started to close; it may start asynchronous work,
    // which the menu does not wait for.
    std::function<void()> action;
    // Icon data, or a null icon for none.
    QIcon icon;
    // An SVG asset path of the SDK's icons; preferred over the icon data.
    QString svgIcon;
    // Drawn in the error colour, with a divider above it when the entry before
    // it is not destructive.
    bool destructive = false;
};

} // namespace zel
