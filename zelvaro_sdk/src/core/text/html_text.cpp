/*
 * Parses an HTML fragment with gumbo and gathers the text of its nodes in one depth-first walk
 * over an explicit stack.
 */
#include "core/text/html_text.h"

#include <gumbo.h>

#include <vector>

namespace zel {

QString htmlTextContent(const QString &html)
{
    if (html.isEmpty())
        return {};
    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // The input is parsed as if it stood inside a body element, so it needs no document frame of
    // its own.
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    QByteArray text;
    // Depth-first without recursion: outside markup decides the nesting.
    std::vector<const GumboNode *> stack;
    if (output->root)
        stack.push_back(output->root);
    while (!stack.empty()) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            text += node->v.text.text;
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboVector &children = node->v.element.children;
            // Children go on the stack last to first, because the last one pushed is popped first:
            // for "a<b>x</b>c" the walk meets "a", then the b element and its "x", then "c".
            for (unsigned int i = children.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
            break;
        }
        default:
            break;
        }
    }
    gumbo_destroy_output(&options, output);
    return QString::fromUtf8(text);
}

} // namespace zel
