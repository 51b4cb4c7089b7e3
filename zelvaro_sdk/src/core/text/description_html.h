#pragma once

#include <QString>

namespace zel {

// The HTML of a description or message: the markup converted with the
// download base of the current site ("/api/1.0/download" under it, or under
// the default server address while no site is set).
QString descriptionBbCodeToHtml(const QString &text);

} // namespace zel
