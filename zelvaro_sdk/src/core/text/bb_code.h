#pragma once

#include <QString>

#include <functional>

namespace zel {

// The message markup: the one markup language of every message, comment and
// description text (a BBCode dialect with a few legacy HTML tags, verbatim code
// and Markdown blocks). The conversions are pure, keep no state between calls,
// never fail and never reject input: what is malformed degrades to literal text.
// Positions and lengths count UTF-16 code units.

// Returns the address prefix of stored files; asked at most once per conversion.
using BbCodeDownloadBase = std::function<QString()>;

// The deepest the written HTML nests elements. Another user's text decides the
// nesting, and deeper HTML would overflow stacks or stall the HTML5 parser: a
// tag that would open deeper is written as literal text, its content parsed.
inline constexpr int kBbCodeMaxDepth = 256;

// Markup to an HTML fragment. Only the emitter writes markup: every text from
// the source is escaped, attribute values are attribute-escaped, and Markdown
// blocks pass no raw HTML and no unsafe link schemes.
QString bbCodeToHtml(const QString &text, const BbCodeDownloadBase &downloadBase);

// Markup to plain text, "\n" between lines, blanks folded, empty lines dropped.
QString bbCodeToPlainText(const QString &text);

// Markup to one line: the plain text with every run of white space one blank.
QString bbCodeToPreview(const QString &text);

// Lower-cases a text without changing the encoded length of any code point,
// so a position found in the result is valid in the source.
QString foldCase(const QString &text);

} // namespace zel
