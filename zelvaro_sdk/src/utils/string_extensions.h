#pragma once

#include <QString>

namespace zel {

// The text, or its first n user-perceived characters followed by "...".
QString truncate(const QString &text, int n);
// Human-readable size: "1023 B", "1 KB", "1.50 KB", "3 MB".
QString fileSize(qint64 bytes);
// A tooltip that shows the text as it is: Qt reads a tooltip as HTML when it
// looks like markup, so text from the server or another user ("<b>Bob</b>")
// goes in as escaped rich text. Empty stays empty (no tooltip).
QString plainToolTip(const QString &text);

} // namespace zel
