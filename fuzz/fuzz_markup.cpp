// The message markup, the first parser of other users' text: arbitrary bytes
// as UTF-8 and as raw UTF-16 code units through the four conversions, the
// linkifier chain and the chat's test for rich text. Besides crashes and
// sanitizer reports it checks that case folding keeps the length and that the
// HTML, as an HTML5 parser reads it, holds only the elements and attributes
// the emitter and the Markdown converter write (markup_allowlist.h), nests no
// deeper than the bound, and never holds a script, style, iframe or object
// element or an "on" attribute.
#include "core/text/bb_code.h"
#include "fuzz_support.h"
#include "has_rich_formatting.h"
#include "markup_allowlist.h"
#include "widgets/linkifiers/zel_linkify_text_span.h"

#include <gumbo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what, const char *detail)
{
    std::fprintf(stderr, "markup fuzz: %s: %s\n", what, detail);
    std::abort();
}

void checkHtml(const QString &html)
{
    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    GumboOutput *out = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    std::vector<std::pair<const GumboNode *, int>> stack{{out->root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement &element = node->v.element;
        const char *name = gumbo_normalized_tagname(element.tag);
        if (element.tag == GUMBO_TAG_UNKNOWN || !zelfuzz::allowedElement(name))
            fail("element outside the allow-list", element.tag == GUMBO_TAG_UNKNOWN ? "?" : name);
        if (depth > zel::kBbCodeMaxDepth + zelfuzz::kReopenedFormattingMargin)
            fail("nesting deeper than the bound", name);
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto *attr = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            if (std::strncmp(attr->name, "on", 2) == 0 || !zelfuzz::allowedAttribute(attr->name))
                fail("attribute outside the allow-list", attr->name);
        }
        for (unsigned i = 0; i < element.children.length; ++i)
            stack.emplace_back(static_cast<const GumboNode *>(element.children.data[i]), depth + 1);
    }
    gumbo_destroy_output(&options, out);
}

void run(const QString &text)
{
    const QString folded = zel::foldCase(text);
    if (folded.size() != text.size())
        fail("foldCase changed the length", "");
    checkHtml(zel::bbCodeToHtml(text, [] { return QStringLiteral("https://site.test/d"); }));
    (void)zel::bbCodeToPlainText(text);
    (void)zel::bbCodeToPreview(text);
    (void)zel::hasRichFormatting(text);
    const zel::ZelLinkifiedText linked = zel::zelLinkifyTextSpan(text, {QColor(Qt::blue)});
    for (const auto &range : linked.formats) {
        if (range.start < 0 || range.start + range.length > linked.text.size())
            fail("format range outside the text", "");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    run(QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2)));
    return 0;
}
