// The linkifier chain and its span form: every edge case of the chain, and
// long texts full of near-links where every link must still be found.
#include "widgets/linkifiers/zel_linkifiers.h"
#include "widgets/linkifiers/zel_linkify_text_span.h"

#include <QRegularExpression>
#include <QTest>

#include <random>

using namespace zel;
using Kind = LinkElement::Kind;

// Lets a QVariant hold the list, which addColumn and QFETCH need for the "expected" column. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zel::LinkElements)

namespace {

LinkElement plain(const QString &t)
{
    return {Kind::text, t, {}};
}
LinkElement link(Kind kind, const QString &text, const QString &target)
{
    return {kind, text, target};
}

// The tag linkifiers as patterns: leftmost matches, each text up to the first
// closing tag. The scanners must give the same elements.
LinkElements byPattern(const QString &text, const QString &pattern, Kind kind, int textGroup,
                       int targetGroup)
{
    // The dot must match line breaks too, because "\n" is one of the pieces the random texts are
    // built from and a tag's text may run across lines.
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    LinkElements out;
    qsizetype pos = 0;
    auto plainPart = [&](const QString &t) {
        if (!t.isEmpty())
            out.append(plain(t));
    };
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        plainPart(text.mid(pos, m.capturedStart(0) - pos));
        // A match with an empty text or target adds no element, yet pos still moves past it. So
        // "a[user=42][/user]b" gives "a" and "b" as two elements, not one joined "ab".
        if (!m.captured(textGroup).isEmpty() && !m.captured(targetGroup).isEmpty())
            out.append(link(kind, m.captured(textGroup), m.captured(targetGroup)));
        pos = m.capturedEnd(0);
    }
    plainPart(text.mid(pos));
    return out;
}

// Gives failure messages a readable form: links through describe(), plain text in quotes so that
// spaces at its edges can be seen.
QString show(const LinkElements &elements)
{
    QStringList parts;
    for (const LinkElement &e : elements)
        parts << (e.isLink() ? e.describe() : QLatin1Char('"') + e.text + QLatin1Char('"'));
    return parts.join(QLatin1String(" | "));
}

} // namespace

class TestLinkifiers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with chain() by the _data suffix and runs chain() once for each row. The
    // expected lists are exact: order, splits between plain parts and targets all count.
    void chain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LinkElements>("expected");
        QTest::newRow("user mention")
            << "Hi [user=42]Ann[/user]!"
            << LinkElements{plain("Hi "), link(Kind::user, "Ann", "42"), plain("!")};
        QTest::newRow("user with extra value")
            << "[user=42 x]Ann[/user]" << LinkElements{link(Kind::user, "Ann", "42")};
        QTest::newRow("user id must be digits")
            << "[user=ann]Ann[/user]" << LinkElements{plain("[user=ann]Ann[/user]")};
        QTest::newRow("user tag must be lower case")
            << "[User=42]Ann[/User]" << LinkElements{plain("[User=42]Ann[/User]")};
        QTest::newRow("user without text disappears")
            << "a[user=42][/user]b" << LinkElements{plain("a"), plain("b")};
        QTest::newRow("event") << "[event=ab-12]Kick-off[/event]"
                               << LinkElements{link(Kind::event, "Kick-off", "ab-12")};
        // Both tag names lead to the same kind, so the expected element equals that of the row
        // before.
        QTest::newRow("actor") << "[actor=ab-12]Kick-off[/actor]"
                               << LinkElements{link(Kind::event, "Kick-off", "ab-12")};
        // The closing tag must carry the same name as the opening one.
        QTest::newRow("event closed as actor stays plain")
            << "[event=ab-12]x[/actor]" << LinkElements{plain("[event=ab-12]x[/actor]")};
        QTest::newRow("url tag, its address not linked twice")
            << "see [url=https://a.test/x]site[/url]"
            << LinkElements{plain("see "), link(Kind::url, "site", "https://a.test/x")};
        QTest::newRow("www address before a full stop")
            << "Go to www.a.test/p."
            << LinkElements{plain("Go to "), link(Kind::web, "www.a.test/p", "http://www.a.test/p"),
                            plain(".")};
        QTest::newRow("https address in parentheses")
            << "(see https://a.test/x)"
            << LinkElements{plain("(see "), link(Kind::web, "a.test/x", "https://a.test/x"),
                            plain(")")};
        QTest::newRow("balanced parentheses stay in the link")
            << "https://a.test/wiki/X_(y) z"
            << LinkElements{link(Kind::web, "a.test/wiki/X_(y)", "https://a.test/wiki/X_(y)"),
                            plain(" z")};
        QTest::newRow("trailing comma, parenthesis and full stop, in order")
            << "(www.a.test/b,)."
            << LinkElements{
                   plain("("),
                   link(Kind::web, "www.a.test/b", "http://www.a.test/b"),
                   plain(",)."),
               };
        QTest::newRow("scheme compared without case for the target")
            << "HTTP://A.test" << LinkElements{link(Kind::web, "HTTP://A.test", "HTTP://A.test")};
        QTest::newRow("email with mailto")
            << "write mailto:ann@a.test now"
            << LinkElements{plain("write "), link(Kind::email, "ann@a.test", "mailto:ann@a.test"),
                            plain(" now")};
        // The target is built anew with a lower-case "mailto:", whatever case was typed.
        QTest::newRow("email with the scheme in capitals")
            << "MAILTO:a@b.cc" << LinkElements{link(Kind::email, "a@b.cc", "mailto:a@b.cc")};
        // The first opening takes everything up to the first closing tag, so the second opening
        // ends up as part of the link's text.
        QTest::newRow("unclosed mention before a closed one")
            << "[user=1]x [user=2]Ann[/user]"
            << LinkElements{link(Kind::user, "x [user=2]Ann", "1")};
        QTest::newRow("mention with no closing tag stays plain")
            << "[user=1]Ann [user=2 x]Bo" << LinkElements{plain("[user=1]Ann [user=2 x]Bo")};
        QTest::newRow("event reference skips an unclosed actor")
            << "[actor=a]x [event=b]y[/event]"
            << LinkElements{plain("[actor=a]x "), link(Kind::event, "y", "b")};
        // The address is "a", up to the first bracket, and the rest "b]c" becomes the text. The
        // second opening has no end and stays plain.
        QTest::newRow("url address ends at the first bracket")
            << "[url=a]b]c[/url] [url=d"
            << LinkElements{link(Kind::url, "b]c", "a"), plain(" [url=d")};
        // The address is taken out as an email before the url tag is looked for. That splits the
        // tag over two plain elements, and neither half matches by itself.
        QTest::newRow("email inside a url tag wins")
            << "[url=mailto:ann@a.test]Ann[/url]"
            << LinkElements{plain("[url="), link(Kind::email, "ann@a.test", "mailto:ann@a.test"),
                            plain("]Ann[/url]")};
        // The first match ends after "cc", and the search goes on from there, so the second
        // address begins with the dot.
        QTest::newRow("email right after another")
            << "a@b.cc.d@e.ff"
            << LinkElements{link(Kind::email, "a@b.cc", "mailto:a@b.cc"),
                            link(Kind::email, ".d@e.ff", "mailto:.d@e.ff")};
        QTest::newRow("two links, text between plain")
            << "https://a.test and https://b.test"
            << LinkElements{link(Kind::web, "a.test", "https://a.test"), plain(" and "),
                            link(Kind::web, "b.test", "https://b.test")};
        QTest::newRow("across line breaks")
            << "[user=1]A\nB[/user]" << LinkElements{link(Kind::user, "A\nB", "1")};
        QTest::newRow("empty") << "" << LinkElements{};
    }
    void chain()
    {
        QFETCH(QString, text);
        QFETCH(LinkElements, expected);
        const LinkElements got = linkifyText(text);
        // The lists are compared with == and printed through show(), so a failing row displays
        // both sides in full.
        QVERIFY2(got == expected,
                 qPrintable(show(got) + QStringLiteral("  !=  ") + show(expected)));
    }

    void tagScannersAgreeWithThePatterns()
    {
        // Texts cut from the pieces of tags, so that openings, closings and
        // brackets meet in every order.
        static const char *const pieces[] = {
            "[user=",   "[/user]", "12",    " x", "]",  "[event=", "[/event]", "[actor=",
            "[/actor]", "ab-1",    "[url=", "Q",  "\n", "[",       "[/url]",   "[user=1]"};
        // A fixed seed gives the same 4000 texts on each run, so a failure can be repeated.
        std::mt19937 rng(71);
        for (int round = 0; round < 4000; ++round) {
            QString text;
            const int count = 1 + int(rng() % 12);
            for (int i = 0; i < count; ++i)
                text += QString::fromLatin1(pieces[rng() % std::size(pieces)]);
            // Each scanner gets the whole text as one plain element, apart from the chain, so no
            // other linkifier has split it beforehand.
            const LinkElements in{plain(text)};
            // Group 1 is the id and group 2 the text; a value after a space is matched and
            // dropped. "[user=12 x]Q[/user]" gives the text "Q" with the target "12".
            const LinkElements users = byPattern(
                text, QStringLiteral("\\[user=([0-9]+)(?: [^\\]]*)?\\](.*?)\\[\\/user\\]"),
                Kind::user, 2, 1);
            // The \1 asks for the closing name that matches the opening one. That name takes group
            // 1, which moves the id to group 2 and the text to group 3.
            const LinkElements events =
                byPattern(text, QStringLiteral("\\[(event|actor)=([a-z0-9-]+)\\](.*?)\\[/\\1\\]"),
                          Kind::event, 3, 2);
            const LinkElements urls =
                byPattern(text, QStringLiteral("\\[url=(.*?)\\](.*?)\\[/url\\]"), Kind::url, 2, 1);
            QVERIFY2(linkifyUsers(in) == users, qPrintable(text));
            QVERIFY2(linkifyEvents(in) == events, qPrintable(text));
            QVERIFY2(linkifyUrls(in) == urls, qPrintable(text));
        }
    }

    void describesItself()
    {
        QCOMPARE(link(Kind::user, "Ann", "42").describe(),
                 QStringLiteral("UserElement: '42' (Ann)"));
        QCOMPARE(link(Kind::event, "K", "ab").describe(), QStringLiteral("EventElement: 'ab' (K)"));
        QCOMPARE(link(Kind::url, "s", "https://x").describe(),
                 QStringLiteral("UrlElement: 'https://x' (s)"));
    }

    void spansCarryColourAnchorAndGlyphSlots()
    {
        const ZelLinkStyle style{QColor(0x12, 0x34, 0x56)};
        const ZelLinkifiedText t =
            zelLinkifyTextSpan(QStringLiteral("Hi [user=42]Ann[/user], see www.a.test"), style);
        // A no-break space is put in before the name to hold the glyph's place. "Hi " fills 0 to
        // 2, the space is at 3 and "Ann" covers 4 to 6, which gives the positions checked below.
        QCOMPARE(t.text, QStringLiteral("Hi \u00a0Ann, see www.a.test"));
        QCOMPARE(t.glyphs.size(), 1);
        QCOMPARE(t.glyphs[0].position, 3);
        QCOMPARE(t.glyphs[0].glyph, ZelLinkifiedText::Glyph::profile);
        // Two links but one glyph: the web address gets a format and no slot.
        QCOMPARE(t.formats.size(), 2);
        QCOMPARE(t.formats[0].start, 4);
        QCOMPARE(t.formats[0].length, 3);
        QCOMPARE(t.formats[0].format.anchorHref(), QStringLiteral("zel-user:42"));
        QCOMPARE(t.formats[0].format.foreground().color(), QColor(0x12, 0x34, 0x56));
        QVERIFY(!t.formats[0].format.fontUnderline());
        QCOMPARE(t.formats[1].format.anchorHref(), QStringLiteral("http://www.a.test"));
        QVERIFY(!t.linkAt(3)); // the glyph is not tappable
        // Position 5 lies inside "Ann". The element keeps the bare id, while the "zel-user:"
        // prefix appears only in the anchor.
        QCOMPARE(t.linkAt(5)->element.target, QStringLiteral("42"));
        QVERIFY(zelLinkifyTextSpan(QString(), style).text.isEmpty());
    }

    void longTextsOfNearLinksStillFindLinks()
    {
        QString text = QStringLiteral("start x@example.com ");
        while (text.size() < 100 * 1024)
            text += QStringLiteral("a@www.a@ www.a@a@www.");
        text += QStringLiteral(" end www.example.org/end y@example.net");
        const LinkElements got = linkifyText(text);
        // Guards the indexing below, which reads the second element and the third from the end.
        QVERIFY(got.size() >= 3);
        QCOMPARE(got[1], link(Kind::email, "x@example.com", "mailto:x@example.com"));
        QCOMPARE(got.last(), link(Kind::email, "y@example.net", "mailto:y@example.net"));
        // The last three elements are the web link, the single space and the email.
        QCOMPARE(got[got.size() - 3],
                 link(Kind::web, "www.example.org/end", "http://www.example.org/end"));

        QString users;
        // Each repeat opens three kinds of tag and closes none, so a search for a closing tag has
        // the whole rest of the text to cross.
        while (users.size() < 100 * 1024)
            users += QStringLiteral("[user=1 [event=a][url=");
        users += QStringLiteral("[user=7]Ann[/user]");
        // The first opening reaches the only closing tag: one mention.
        const LinkElements mention = linkifyText(users);
        QCOMPARE(mention.size(), 1);
        QCOMPARE(mention[0].kind, Kind::user);
        // The id comes from the very first "[user=1". Its extra value " [event=a" runs to the next
        // closing bracket, and all that follows, up to "Ann", is the link's text and isn't linked
        // again.
        QCOMPARE(mention[0].target, QStringLiteral("1"));
        QVERIFY(mention[0].text.endsWith(QStringLiteral("[user=7]Ann")));
    }
};

QTEST_GUILESS_MAIN(TestLinkifiers)
#include "tst_linkifiers.moc"
