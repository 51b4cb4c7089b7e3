// The message markup: every edge case of the dialect, plus the inputs that
// would break a careless parser (escaping, raw HTML in Markdown, deep nesting,
// many unclosed verbatim tags, surrogate pairs before a folded closing tag).
#include "core/text/bb_code.h"

#include <QTest>

#include <gumbo.h>

#include <vector>

using namespace zel;

namespace {

// A fixed download base lets the file and image rows spell out whole addresses. It is handed over
// as a function because the converter asks for it on demand.
QString html(const QString &markup)
{
    return bbCodeToHtml(markup,
                        [] { return QStringLiteral("https://site.test/api/1.0/download"); });
}

// Reserving the full length first avoids regrowing the string while hundreds of thousands of
// pieces are added.
QString repeated(const QString &piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The deepest element nesting of an HTML fragment as the HTML5 parser builds it.
int parsedDepth(const QString &fragment)
{
    // Kept in a variable of its own because the parser's nodes point into this buffer; it has to
    // outlive the walk.
    const QByteArray utf8 = fragment.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // Parsed as the content of a body, the way a view would insert it, so no head or body element
    // adds to the depth.
    options.fragment_context = GUMBO_TAG_BODY;
    GumboOutput *out = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    int deepest = 0;
    // An explicit stack in place of recursion: a tree that breaks the nesting bound should fail
    // the test's comparison, not exhaust the call stack.
    std::vector<std::pair<const GumboNode *, int>> stack{{out->root, 0}};
    while (!stack.empty()) {
        // The pair is copied out before the pop; a reference to it would dangle on the next line.
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        // The element member of the node's union holds only for elements. Text counts towards the
        // depth above but has no children to visit.
        if (node->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboVector &children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            stack.emplace_back(static_cast<const GumboNode *>(children.data[i]), depth + 1);
    }
    // Freed after the walk, as the nodes belong to the output, and with the same options, which
    // carry the deallocator. For a b element around the text x, the root counts 0, b 1 and the
    // text 2, so 2 - 1 = 1 is returned.
    gumbo_destroy_output(&options, out);
    return deepest - 1; // the html element of the fragment
}

// The work of the HTML5 parser over a fragment: for every element, the depth
// of the open-element stack it searches and rebuilds there (the sum of the
// element depths). Misnested tags make it clone elements and keep them open
// ever deeper; well-nested output keeps this near the element count.
qint64 parserWork(const QString &fragment)
{
    // Same walk as parsedDepth, but summing over elements where that one takes the maximum over
    // nodes.
    const QByteArray utf8 = fragment.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    GumboOutput *out = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    qint64 work = 0;
    std::vector<std::pair<const GumboNode *, int>> stack{{out->root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT)
            continue;
        // Reached by elements alone, so text adds nothing. A div inside a u costs 0 for the root,
        // 1 for u and 2 for the div: 3 in total.
        work += depth;
        const GumboVector &children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            stack.emplace_back(static_cast<const GumboNode *>(children.data[i]), depth + 1);
    }
    gumbo_destroy_output(&options, out);
    return work;
}

} // namespace

// QtTest runs each private slot as a test and pairs it with the slot of the same name plus _data,
// once per row. Renaming one of a pair without the other cuts the test off from its rows.
class TestBbCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toHtml_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("expected");
        const QString B = QStringLiteral("https://site.test/api/1.0/download");
        QTest::newRow("bold and italic") << "[b]bold[/b] and [i]it[/i]"
                                         << "<b>bold</b> and <i>it</i>";
        QTest::newRow("names fold, values keep case")
            << "[B]x[/b] [COLOR=Red]y[/color]"
            << "<b>x</b> <span style=\"color: Red\">y</span>";
        // An opening tag counts only once its closing tag is found; until then it is plain text,
        // brackets included.
        QTest::newRow("unclosed tag is literal") << "[b]x"
                                                 << "[b]x";
        // When the outer tag closes, the inner one still open has lost its chance and turns back
        // into text, while the outer one is formed as usual.
        QTest::newRow("wrong nesting unwinds") << "[b][i]x[/b]"
                                               << "<b>[i]x</b>";
        QTest::newRow("closing without opening") << "x[/b]"
                                                 << "x[/b]";
        // One line break straight after the name separates it from the attributes as a blank
        // would. The rows below mark the limits: a second break, or one inside the value, makes
        // the whole tag text, and its breaks are then written as br.
        QTest::newRow("line break opens the attribute part") << "[b\n]x[/b]"
                                                             << "<b>x</b>";
        QTest::newRow("value after a line break") << "[url\nhttps://a.test]x[/url]"
                                                  << "<a href=\"https://a.test\">x</a>";
        QTest::newRow("closing tag with a line break") << "[i]x[/i\n]"
                                                       << "<i>x</i>";
        QTest::newRow("second line break is literal") << "[b\n\n]x[/b]"
                                                      << "[b<br/><br/>]x[/b]";
        QTest::newRow("line break inside the value is literal") << "[url=a\nb]x[/url]"
                                                                << "[url=a<br/>b]x[/url]";
        QTest::newRow("unknown name") << "[foo]x[/foo]"
                                      << "[foo]x[/foo]";
        QTest::newRow("lone bracket") << "a [ b"
                                      << "a [ b";
        QTest::newRow("heading, underline, strike") << "[h2]T[/h2][u]u[/u][s]s[/s]"
                                                    << "<h2>T</h2><u>u</u><s>s</s>";
        QTest::newRow("blockquote") << "[blockquote]q[/blockquote]"
                                    << "<blockquote>q</blockquote>";
        // The inner tag stays as typed, since nothing but the matching close is looked for inside
        // code.
        QTest::newRow("code is verbatim, its close found folded")
            << "[code]a[b]c[/CODE]"
            << "<pre><code>a[b]c</code></pre>";
        // Without its close the code tag is text and does not shield what follows: the bold after
        // it is still converted.
        QTest::newRow("code without close") << "[code]x [b]y[/b]"
                                            << "[code]x <b>y</b>";
        // Of the two breaks on each side one is dropped and one stays. The kept ones remain line
        // feeds, as pre shows them without br.
        QTest::newRow("code loses one break each side") << "[code]\n\nx\n\n[/code]"
                                                        << "<pre><code>\nx\n</code></pre>";
        QTest::newRow("code language") << "[code=js]\nlet a = 1;\n[/code]"
                                       << "<pre><span class=\"code-lang\">js</span><br/><code>let "
                                          "a = 1;</code></pre>";
        QTest::newRow("inline code escapes") << "[icode]<b>&[/icode]"
                                             << "<code>&lt;b&gt;&amp;</code>";
        // The breaks after the opening tag and after each item would otherwise add empty lines to
        // the list.
        QTest::newRow("list, text between tags dropped, breaks tidied")
            << "[ul]\n[*]a\n[*]b\n[/ul]"
            << "<ul><li>a</li><li>b</li></ul>";
        QTest::newRow("item outside a list") << "[*]a"
                                             << "[*]a";
        // The stray x stands after the item's close and before the next item, so it belongs to
        // neither and is left out.
        QTest::newRow("closing item tag") << "[ul][*]a[/*] x [*]b[/ul]"
                                          << "<ul><li>a</li><li>b</li></ul>";
        QTest::newRow("ordered list start") << "[ol=3][*]a[/ol]"
                                            << "<ol start=\"3\"><li>a</li></ol>";
        // A start that is not accepted costs only the start attribute; the list itself is still
        // made. Colours and sizes are stricter: there a bad value turns the whole tag into text.
        QTest::newRow("ordered list negative start") << "[ol=-1][*]a[/ol]"
                                                     << "<ol><li>a</li></ol>";
        QTest::newRow("ordered list text start") << "[ol=x][*]a[/ol]"
                                                 << "<ol><li>a</li></ol>";
        QTest::newRow("colour") << "[color=red]x[/color]"
                                << "<span style=\"color: red\">x</span>";
        QTest::newRow("colour hex and rgb")
            << "[color=#0a0B0c]x[/color][bg=rgba(1, 2, 3, 0.5)]y[/bg]"
            << "<span style=\"color: #0a0B0c\">x</span><span "
               "style=\"background-color: rgba(1, 2, 3, "
               "0.5)\">y</span>";
        // The value would land inside a style attribute, so anything but a recognised colour
        // leaves the tag unconverted.
        QTest::newRow("colour rule refuses") << "[color=url(x)]x[/color]"
                                             << "[color=url(x)]x[/color]";
        QTest::newRow("colour without value") << "[color]x[/color]"
                                              << "[color]x[/color]";
        // A bare number is taken as pixels. The em unit is accepted as written, pt is not.
        QTest::newRow("size in px") << "[size=12]x[/size]"
                                    << "<span style=\"font-size: 12px\">x</span>";
        QTest::newRow("size in em") << "[size=1.5em]x[/size]"
                                    << "<span style=\"font-size: 1.5em\">x</span>";
        QTest::newRow("size in pt refused") << "[size=12pt]x[/size]"
                                            << "[size=12pt]x[/size]";
        // The style is filtered declaration by declaration: colour is kept, position is dropped,
        // and the tag is still converted.
        QTest::newRow("span keeps the colour only")
            << "[span style=\"color: red; position: absolute\"]x[/span]"
            << "<span style=\"color: red\">x</span>";
        // Accepted declarations keep their order and come out with uniform spacing, however they
        // were typed.
        QTest::newRow("span style declarations")
            << "[span style='font-size: 14px;font-weight:bold; font-style: italic; "
               "text-decoration: underline; background-color: #fff']x[/span]"
            << "<span style=\"font-size: 14px; font-weight: bold; font-style: italic; "
               "text-decoration: underline; background-color: #fff\">x</span>";
        // With nothing left the span is written without a style attribute, rather than falling
        // back to text.
        QTest::newRow("span without accepted declarations") << "[span style=\"top: 0\"]x[/span]"
                                                            << "<span>x</span>";
        // Quotes inside the value belong to the address here and must be escaped, or they would
        // end the href early.
        QTest::newRow("url with value") << "[url=https://a.test/?q=1&r=\"2\"]site[/url]"
                                        << "<a href=\"https://a.test/?q=1&amp;r=&quot;2&quot;\">"
                                           "site</a>";
        // The address is the text with its outer blanks trimmed; the text shown keeps them.
        QTest::newRow("url from its text") << "[url] https://a.test [/url]"
                                           << "<a href=\"https://a.test\"> https://a.test </a>";
        // The id ends at the first blank, so "42 extra" gives 42. The file row below cuts "7 x"
        // the same way.
        QTest::newRow("user chip") << "[user=42 extra]Ann[/user]"
                                   << "<a class=\"chip\" href=\"zel-user:42\">Ann</a>";
        QTest::newRow("user chip without id") << "[user]Ann[/user]"
                                              << "[user]Ann[/user]";
        // Three tag names, one link scheme: actors, events and chats are told apart by their id
        // alone.
        QTest::newRow("actor, event and chat chips")
            << "[actor=a1]A[/actor][event=e1]E[/event][chat=c1]C[/chat]"
            << "<a class=\"chip\" href=\"zel-actor:a1\">A</a><a class=\"chip\" "
               "href=\"zel-actor:e1\">E</a><a class=\"chip\" href=\"zel-actor:c1\">C</a>";
        QTest::newRow("file chip") << "[file=7 x]plan.txt[/file]"
                                   << "<a class=\"chip\" href=\"" + B + "/7\">plan.txt</a>";
        // The number sign is added only where the text lacks one, and the chip's text is escaped
        // like any other.
        QTest::newRow("smarttag") << "[smarttag]tag[/smarttag][smarttag]#t<[/smarttag]"
                                  << "<span class=\"chip\">#tag</span><span "
                                     "class=\"chip\">#t&lt;</span>";
        QTest::newRow("chip spans") << "[quote=1]Q[/quote][graph]g[/graph]"
                                    << "<span class=\"chip\">Q</span><span class=\"chip\">g</span>";
        QTest::newRow("image with sizes")
            << "[img=F1 width=100 height=50]pic[/img]"
            << "<img src=\"" + B + "/F1\" alt=\"pic\" width=\"100\" height=\"50\" />";
        // A relative source gets the download base in front, an absolute one is kept. The unknown
        // depth attribute is dropped without spoiling the tag.
        QTest::newRow("imgsrc relative and absolute")
            << "[imgsrc=/p.png]a[/imgsrc][imgsrc=https://i.test/x.png height=9 depth=3]b[/imgsrc]"
            << "<img src=\"" + B +
                   "/p.png\" alt=\"a\" /><img src=\"https://i.test/x.png\" alt=\"b\" "
                   "height=\"9\" />";
        QTest::newRow("image without source") << "[img]x[/img]"
                                              << "[img]x[/img]";
        // The rule takes one break on each side with it; kept, they would show as extra lines
        // around it.
        QTest::newRow("rule between lines") << "x\n[hr]\ny"
                                            << "x<hr/>y";
        // A carriage return with its line feed counts as one break, not two.
        QTest::newRow("break tag") << "a[br]b\r\nc"
                                   << "a<br/>b<br/>c";
        // Tags are rewritten in one lower-case form, so a stray blank or a missing slash does not
        // reach the output.
        QTest::newRow("legacy tags pass lower-cased") << "<B>hi</B> <br > <Hr/>"
                                                      << "<b>hi</b> <br/> <hr/>";
        // Only the bare form of a legacy tag passes. The closing tag is judged by itself and goes
        // through although its opening was escaped.
        QTest::newRow("legacy tag with attributes escaped") << "<b class=\"x\">hi</b>"
                                                            << "&lt;b class=\"x\"&gt;hi</b>";
        // Names outside the legacy set are escaped, invented ones such as now included, and a lone
        // ampersand too.
        QTest::newRow("other html escaped") << "<script>alert(1)</script> & <now>"
                                            << "&lt;script&gt;alert(1)&lt;/script&gt; &amp; "
                                               "&lt;now&gt;";
        // The line feeds between the blocks come from the Markdown converter and are part of the
        // expected text, as is the strikethrough extension.
        QTest::newRow("markdown block")
            << "[md]\n# T\n\n* a\n* ~~b~~\n[/md]"
            << "<div class=\"md\"><h1>T</h1>\n<ul>\n<li>a</li>\n<li><del>"
               "b</del></li>\n</ul>\n</div>";
        QTest::newRow("empty") << ""
                               << "";
        // Faults a careless emitter lets through.
        QTest::newRow("image source attribute-escaped")
            << "[imgsrc=x\"onerror=\"alert(1)]a[/imgsrc][img=<x>]b[/img]"
            << "<img src=\"x&quot;onerror=&quot;alert(1)\" alt=\"a\" /><img src=\"" + B +
                   "/&lt;x&gt;\" alt=\"b\" />";
        // The language is written as text, not as an attribute, so its quote may stay bare while
        // the angle brackets are escaped. The image sources in the row above need their quotes
        // escaped.
        QTest::newRow("code language escaped")
            << "[code=\"><script>x</script>]y[/code]"
            << "<pre><span class=\"code-lang\">\"&gt;&lt;script&gt;x&lt;/script&gt;</span><br/>"
               "<code>y</code></pre>";
        // The converter puts a comment in place of the raw block, script text included; the
        // paragraph after it is unharmed.
        QTest::newRow("markdown drops a raw script block")
            << "[md]<script>alert(1)</script>\n\nok[/md]"
            << "<div class=\"md\"><!-- raw HTML omitted -->\n<p>ok</p>\n</div>";
        QTest::newRow("markdown drops inline html")
            << "[md]a <img src=x onerror=alert(1)> b[/md]"
            << "<div class=\"md\"><p>a <!-- raw HTML omitted --> b</p>\n</div>";
        // The link stays with an empty address, so its text is not lost.
        QTest::newRow("markdown empties unsafe links")
            << "[md][x](javascript:alert(1)) [y](https://a.test)[/md]"
            << "<div class=\"md\"><p><a href=\"\">x</a> <a "
               "href=\"https://a.test\">y</a></p>\n</div>";
    }
    void toHtml()
    {
        QFETCH(QString, markup);
        QFETCH(QString, expected);
        QCOMPARE(html(markup), expected);
    }

    void downloadBaseAskedOnceAndOnlyWhenNeeded()
    {
        int asked = 0;
        const auto base = [&asked] {
            ++asked;
            return QStringLiteral("B");
        };
        // None of these needs the base: a user link has its own scheme, and a file tag without an
        // id is just text.
        QCOMPARE(
            bbCodeToHtml(QStringLiteral("[b]x[/b] [user=1]u[/user] [file]f[/file]"), base),
            QStringLiteral("<b>x</b> <a class=\"chip\" href=\"zel-user:1\">u</a> [file]f[/file]"));
        QCOMPARE(asked, 0);
        // Three addresses from one call, yet the counter goes from 0 to 1. The relative /3 and the
        // bare id 1 both end up with a single slash after the base.
        QCOMPARE(bbCodeToHtml(QStringLiteral("[img=1]a[/img][file=2]b[/file][imgsrc=/3]c[/imgsrc]"),
                              base),
                 QStringLiteral("<img src=\"B/1\" alt=\"a\" /><a class=\"chip\" href=\"B/2\">b</a>"
                                "<img src=\"B/3\" alt=\"c\" />"));
        QCOMPARE(asked, 1);
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("expected");
        // Text without any markup skips the folding, so its double blank and empty line survive.
        // Compare the next row, where a bold tag is enough to have blanks folded.
        QTest::newRow("no markup is returned as it is") << "a & b  \n\n c"
                                                        << "a & b  \n\n c";
        QTest::newRow("entities decode, blanks fold") << "[b]a  &  b[/b]"
                                                      << "a & b";
        QTest::newRow("user chip gets @") << "Hi [user=42 extra]Ann[/user]!"
                                          << "Hi @Ann!";
        // The link's target makes it a mention, not its tag name, and an @ already typed is not
        // doubled.
        QTest::newRow("link to a user keeps its one @")
            << "Ping [url=zel-user:3]@Chiara Rossi[/url], please"
            << "Ping @Chiara Rossi, please";
        QTest::newRow("link to a user without @ gets one") << "[url=zel-user:3]Chiara[/url]"
                                                           << "@Chiara";
        QTest::newRow("user chip already with @") << "[user=42]@Ann[/user] and [user=7]Bo[/user]"
                                                  << "@Ann and @Bo";
        // The picture's alternative text is not carried over, so the result is empty.
        QTest::newRow("image is nothing") << "[img=F1 width=100 height=50]pic[/img]"
                                          << "";
        // Each block and list item starts a line of its own, and text beside a block is parted
        // from it by one break.
        QTest::newRow("blocks are lines") << "[h1]T[/h1]text[ul][*]a[*]b[/ul]end"
                                          << "T\ntext\na\nb\nend";
        // The language label is part of the HTML but not of the plain text. Blanks fold inside
        // code as well.
        QTest::newRow("code language skipped") << "[code=js]\nx  =  1\n[/code]"
                                               << "x = 1";
        QTest::newRow("quote then lines") << "[quote=1]Q[/quote]\n\nhello"
                                          << "Q\nhello";
        // The converter writes a line break between cells, which the walk keeps.
        QTest::newRow("markdown table cells") << "[md]| a | b |\n|---|---|\n| 1 | 2 |[/md]"
                                              << "a\nb\n1\n2";
        // Escaped on the way to HTML and decoded again, so the reader gets the typed characters
        // back.
        QTest::newRow("escaped html stays text") << "<script>x</script>"
                                                 << "<script>x</script>";
        QTest::newRow("legacy tags") << "<p>one</p><p>two<br>three</p>"
                                     << "one\ntwo\nthree";
        QTest::newRow("empty") << ""
                               << "";
    }
    void plainText()
    {
        QFETCH(QString, markup);
        QFETCH(QString, expected);
        QCOMPARE(bbCodeToPlainText(markup), expected);
    }

    void preview_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("expected");
        // The same input gives two lines in plain text; the preview joins them with one blank.
        QTest::newRow("quote and two breaks") << "[quote=1]Q[/quote]\n\nhello"
                                              << "Q hello";
        // No-break and em spaces fold like ordinary ones, and both ends are trimmed.
        QTest::newRow("white space of every kind") << "  a \n\n\t b\u00a0\u2003c  "
                                                   << "a b c";
        QTest::newRow("list") << "[ul][*]scope[*]budget[/ul] done"
                              << "scope budget done";
        // An entity typed in the message is text, so it comes back as the five characters typed,
        // not as a bare ampersand.
        QTest::newRow("legacy and entities") << "<b>x</b> &amp; y"
                                             << "x &amp; y";
        // A link to a user shows one "@": its own, or one added before it.
        QTest::newRow("mention") << "[url=zel-user:2]@Bruno[/url] [user=3]Chiara[/user] look"
                                 << "@Bruno @Chiara look";
        QTest::newRow("only markup") << "[b][/b]"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void preview()
    {
        QFETCH(QString, markup);
        QFETCH(QString, expected);
        QCOMPARE(bbCodeToPreview(markup), expected);
    }

    // Positions found in the folded copy are used in the original text, so folding must keep the
    // number of code units, not merely give lower case.
    void foldCaseKeepsLengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << "[/CODE]"
                               << "[/code]";
        // The full lower case of this letter is an i plus a combining dot, two units for one;
        // folding keeps the i alone.
        QTest::newRow("capital I with dot above") << "A\u0130B"
                                                  << "a\u0069b";
        // U+1F88 lower-cases to one code unit (U+1F80): kept by the whole-text pass.
        QTest::newRow("greek with prosgegrammeni") << "\u1F88"
                                                   << "\u1F80";
        // U+10400 becomes U+10428, both surrogate pairs, so with the X the length stays 3.
        QTest::newRow("supplementary plane")
            << QString::fromUtf8("\xF0\x90\x90\x80X") << QString::fromUtf8("\xF0\x90\x90\xA8x");
        // Half a pair has no lower case and must neither vanish nor stop the folding of the letter
        // after it.
        QTest::newRow("lone surrogate kept")
            << QString(QChar(0xD800)) + "A" << QString(QChar(0xD800)) + "a";
        QTest::newRow("empty") << ""
                               << "";
    }
    void foldCaseKeepsLengths()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString folded = foldCase(text);
        // Checked apart from the text, so a changed length fails as such.
        QCOMPARE(folded.size(), text.size());
        QCOMPARE(folded, expected);
    }

    void closingTagInCapitalsAfterSurrogatePair()
    {
        // "İ" lower-cases to two code units; the folded copy keeps positions.
        const QString markup = QString::fromUtf8("\xF0\x9F\x98\x80\xC4\xB0[code]x\xF0\x9F\x98\x80"
                                                 "[/CODE]y[B]z[/b]");
        // The emoji takes two units and the dotted capital one, so the code tag starts at 3. A
        // copy grown by one unit would place the closing tag one too far right and leave its
        // bracket in the code.
        QCOMPARE(html(markup), QString::fromUtf8("\xF0\x9F\x98\x80\xC4\xB0<pre><code>x\xF0\x9F\x98"
                                                 "\x80</code></pre>y<b>z</b>"));
    }

    // Hostile inputs: no crash, bounded nesting, linear time (a quadratic
    // parser would take minutes on these under the sanitizers).
    void deepBbCodeNestingIsBounded()
    {
        const QString markup = repeated(QStringLiteral("[b]"), 200000) + QStringLiteral("x") +
                               repeated(QStringLiteral("[/b]"), 200000);
        const QString out = html(markup);
        QCOMPARE(out.count(QStringLiteral("<b>")), kBbCodeMaxDepth);
        QCOMPARE(out.count(QStringLiteral("</b>")), kBbCodeMaxDepth);
        // The outermost tags up to the bound become elements and the ones beyond it stay text,
        // next to the x. The first closing tags after the x close the real elements, and the
        // surplus ones follow as text.
        QVERIFY(out.contains(QStringLiteral("[b][b]x</b>")));
        QVERIFY(out.contains(QStringLiteral("x</b></b>")));
        QVERIFY(out.contains(QStringLiteral("</b>[/b]")));
        QVERIFY(parsedDepth(out) <= kBbCodeMaxDepth);
        // What is over the bound is the same number on both sides, and the preview must show
        // exactly those tags around the x.
        const int literal = 200000 - kBbCodeMaxDepth;
        QCOMPARE(bbCodeToPreview(markup), repeated(QStringLiteral("[b]"), literal) +
                                              QStringLiteral("x") +
                                              repeated(QStringLiteral("[/b]"), literal));
    }

    void deepLegacyNestingIsBounded()
    {
        const QString markup = repeated(QStringLiteral("<b>"), 200000) + QStringLiteral("x");
        const QString out = html(markup);
        QCOMPARE(out.count(QStringLiteral("<b>")), kBbCodeMaxDepth);
        // A legacy tag needs no close to pass, so here the openings alone are counted; the one
        // over the bound is escaped.
        QVERIFY(out.endsWith(QStringLiteral("&lt;b&gt;x")));
        QVERIFY(parsedDepth(out) <= kBbCodeMaxDepth);
        // Legacy tags left open inside BBCode elements still count.
        const QString mixed = repeated(QStringLiteral("[u]<div>[/u]"), 2000);
        // If each piece left its div open for the next, 2000 of them would go far beyond the
        // bound.
        QVERIFY(parsedDepth(html(mixed)) <= kBbCodeMaxDepth + 2);
        QVERIFY(!bbCodeToPlainText(markup).isEmpty());
    }

    // Legacy tags left open inside BBCode elements close with them, so the
    // HTML5 parser (plain text, preview, the view) does work in proportion to
    // the text, not to the text times the nesting bound. The first row is a
    // fuzzing finding: cut to 4 KB it took seconds per input in the
    // instrumented build (about 30 units of work per character before).
    void misnestedLegacyTagsKeepParserWorkLinear_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("length");
        // Only the start is compared, because cutting the input to length may split its last
        // piece.
        QTest::addColumn<QString>("expectedStart");
        QTest::newRow("div in underline, 4 KB")
            << "[u]<div>[/u]" << 4096 << "<u><div></div></u><u><div></div></u>";
        // Eight times the text with the same limit per character: work that grew faster than the
        // text would show here first.
        QTest::newRow("div in underline, 32 KB")
            << "[u]<div>[/u]" << 32768 << "<u><div></div></u><u><div></div></u>";
        QTest::newRow("list in quote")
            << "[blockquote]<ul>[/blockquote]" << 4096 << "<blockquote><ul></ul></blockquote>";
        QTest::newRow("bold in italic") << "[i]<b>[/i]" << 4096 << "<i><b></b></i><i><b></b></i>";
        // The open bold ends with its item, so y in the next one is not bold.
        QTest::newRow("bold in list items")
            << "[ul][*]<b>x[*]y[/ul]" << 4096 << "<ul><li><b>x</b></li><li>y</li></ul>";
        // A closing tag of a legacy tag from outside passes through unchanged.
        QTest::newRow("outer div closed inside")
            << "[u]</div><div>[/u]" << 4096 << "<u></div><div></div></u>";
    }
    void misnestedLegacyTagsKeepParserWorkLinear()
    {
        QFETCH(QString, piece);
        QFETCH(int, length);
        QFETCH(QString, expectedStart);
        // One piece more than the division gives, so there is enough to cut: 4096 / 12 + 1 = 342
        // pieces make 4104 characters, trimmed to 4096.
        QString markup = repeated(piece, length / int(piece.size()) + 1);
        markup.truncate(length);
        const QString out = html(markup);
        QVERIFY2(out.startsWith(expectedStart), qPrintable(out.left(120)));
        const qint64 work = parserWork(out);
        // One unit per character is the limit. The first row holds 341 whole pieces at 3 units
        // each, so about 1023 against 4096.
        QVERIFY2(work <= length, qPrintable(QString::number(work)));
        // Bold in a list item is the deepest row: list, item and bold make 3. Nesting that built
        // up from piece to piece would soon pass 4.
        QVERIFY(parsedDepth(out) <= 4);
    }

    void deepMarkdownIsBounded()
    {
        const QString markup = QStringLiteral("[md]") + repeated(QStringLiteral("> "), 5000) +
                               QStringLiteral("x[/md]");
        const QString out = html(markup);
        // Markdown nested too deeply is not cut short: the whole block stays as text, opening tag
        // and all.
        QVERIFY(out.startsWith(QStringLiteral("[md]&gt; &gt; ")));
        QVERIFY(parsedDepth(out) <= kBbCodeMaxDepth);
        // The counter-check: two quote levels still convert, so it was the depth that kept the
        // block above from converting.
        QVERIFY(html(QStringLiteral("[md]> > x[/md]")).contains(QStringLiteral("<blockquote>")));
    }

    // Their speed is measured by the markup benchmark; here only the text.
    void manyUnclosedVerbatimTagsStayText()
    {
        const QString markup = repeated(QStringLiteral("[code]"), 100000) + QStringLiteral("x");
        // With no closing tag anywhere, the text has to come back unchanged.
        QCOMPARE(html(markup), markup);
        // The three verbatim tags have different closing tags, so finding one missing says nothing
        // about the others.
        const QString mixed = repeated(QStringLiteral("x[code][md][icode]"), 30000);
        QCOMPARE(bbCodeToPreview(mixed), mixed);
    }

    void neverFailsOnBrokenText()
    {
        // Lone surrogates, NULs and controls inside tags and text.
        QString text = QStringLiteral("[b]\0[url=\x01]");
        // A low surrogate with no high one before it, here as link text. The later ones put a lone
        // high half inside code and a lone low half in a colour value.
        text += QChar(0xDC00);
        text += QStringLiteral("[/url][code]");
        text += QChar(0xD800);
        text += QStringLiteral("[/code][color=");
        text += QChar(0xDFFF);
        text += QStringLiteral("]x");
        (void)html(text);
        (void)bbCodeToPlainText(text);
        // The two calls above need only return. Here the text must also leave something to show,
        // for instance the x after the last tag.
        QVERIFY(!bbCodeToPreview(text).isEmpty());
    }
};

// No GUI application is needed, as the tests handle strings alone. The moc output is included
// below because the Q_OBJECT class is defined in this source, not in a header.
QTEST_GUILESS_MAIN(TestBbCode)
#include "tst_bb_code.moc"
