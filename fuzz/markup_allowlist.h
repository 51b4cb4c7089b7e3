#pragma once

// What the markup's HTML may hold: the elements and attributes the emitter
// writes (tags, legacy tags, chips, images, code, Markdown blocks), the ones
// the Markdown converter writes in its safe mode (tables, task lists,
// footnotes, strikethrough), and the three the HTML5 parser adds around a
// fragment. Anything else in the HTML is a fault.

#include <cstring>

namespace zelfuzz {

// The HTML5 parser reopens formatting elements closed early by a block
// (b, i, u, s, strong, em, code, at most three of a kind each).
inline constexpr int kReopenedFormattingMargin = 24;

inline bool listed(const char *name, const char *const *list)
{
    for (; *list; ++list) {
        if (std::strcmp(name, *list) == 0)
            return true;
    }
    return false;
}

inline bool allowedElement(const char *name)
{
    static const char *const elements[] = {
        "html", "head", "body", "b",     "i",       "u",     "s",          "strong",
        "em",   "del",  "p",    "div",   "span",    "h1",    "h2",         "h3",
        "h4",   "h5",   "h6",   "ul",    "ol",      "li",    "blockquote", "pre",
        "code", "hr",   "br",   "a",     "img",     "table", "thead",      "tbody",
        "tr",   "th",   "td",   "input", "section", "sup",   nullptr};
    return listed(name, elements);
}

inline bool allowedAttribute(const char *name)
{
    static const char *const attributes[] = {"href",
                                             "class",
                                             "style",
                                             "start",
                                             "src",
                                             "alt",
                                             "width",
                                             "height",
                                             "title",
                                             "align",
                                             "type",
                                             "checked",
                                             "disabled",
                                             "id",
                                             "lang",
                                             "data-footnotes",
                                             "data-footnote-ref",
                                             "data-footnote-backref",
                                             "data-footnote-backref-idx",
                                             "aria-label",
                                             nullptr};
    return listed(name, attributes);
}

} // namespace zelfuzz
