#pragma once

#include <QString>

#include <optional>

namespace zel {

// GitHub-flavoured Markdown (tables, strikethrough, autolinks, task lists,
// footnotes) to HTML in the converter's safe mode: raw HTML blocks and inline
// HTML are left out, link and image targets with unsafe schemes are emptied,
// and the tag filter runs as well. None when the HTML would nest deeper than
// maxDepth elements.
std::optional<QString> markdownToHtml(const QString &markdown, int maxDepth);

} // namespace zel
