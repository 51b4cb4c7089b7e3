#pragma once

#include <QString>

namespace zel {

// Whether a message text needs the rich (HTML) rendering: some formatting tag
// is closed after it, or it holds a rule ("[hr]"). Mentions, links, event and
// actor references and quotes alone keep the plain path, where the linkifiers
// handle them.
bool hasRichFormatting(const QString &text);

} // namespace zel
