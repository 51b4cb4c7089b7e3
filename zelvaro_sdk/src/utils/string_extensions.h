#pragma once

#include <QString>

namespace zel {

// The text, or its first n user-perceived characters followed by "...".
QString truncate(const QString &text, int n);
// Human-readable size: "1023 B", "1 KB", "1.50 KB", "3 MB".
QString fileSize(qint64 bytes);

} // namespace zel
