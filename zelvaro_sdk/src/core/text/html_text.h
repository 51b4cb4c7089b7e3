#pragma once

#include <QString>

namespace zel {

// The text content of an HTML fragment: every text node in document order,
// nothing else (no tags, comments or attribute values). Parsed by the HTML5
// parser alone: nothing is loaded, no image or style is fetched.
QString htmlTextContent(const QString &html);

} // namespace zel
