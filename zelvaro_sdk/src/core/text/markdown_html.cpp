#include "core/text/markdown_html.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <mutex>

namespace zel {

namespace {

struct ParserFree
{
    void operator()(cmark_parser *p) const { cmark_parser_free(p); }
};
struct NodeFree
{
    void operator()(cmark_node *n) const { cmark_node_free(n); }
};
struct IterFree
{
    void operator()(cmark_iter *i) const { cmark_iter_free(i); }
};

// The deepest a node of the document sits, walked with the converter's own
// iterator (no recursion). Some nodes write two elements (a code block is
// pre and code, a table row sits in thead or tbody), so each level counts two.
int nestingOf(cmark_node *document)
{
    std::unique_ptr<cmark_iter, IterFree> iter(cmark_iter_new(document));
    int depth = 0;
    int deepest = 0;
    cmark_event_type event;
    while ((event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE) {
        cmark_node *node = cmark_iter_get_node(iter.get());
        const bool leaf = cmark_node_first_child(node) == nullptr;
        if (event == CMARK_EVENT_ENTER) {
            if (leaf) {
                deepest = std::max(deepest, depth + 1);
            } else {
                ++depth;
                deepest = std::max(deepest, depth);
            }
        } else if (event == CMARK_EVENT_EXIT) {
            --depth;
        }
    }
    return deepest * 2;
}

} // namespace

std::optional<QString> markdownToHtml(const QString &markdown, int maxDepth)
{
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    // Never CMARK_OPT_UNSAFE: another user's text must not bring its own markup.
    const int options = CMARK_OPT_DEFAULT | CMARK_OPT_FOOTNOTES;
    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(options));
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist", "tagfilter"}) {
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), ext);
    }
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
    if (!document)
        return std::nullopt;
    if (nestingOf(document.get()) > maxDepth)
        return std::nullopt;
    char *html = cmark_render_html(document.get(), options,
                                   cmark_parser_get_syntax_extensions(parser.get()));
    if (!html)
        return std::nullopt;
    QString out = QString::fromUtf8(html);
    std::free(html);
    return out;
}

} // namespace zel
