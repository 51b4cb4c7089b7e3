// Whether a message text takes the rich path: a table of texts, and the
// single-pass scan held to the tag pattern it replaced over generated texts.

#include "has_rich_formatting.h"

#include <QRegularExpression>
#include <QTest>

#include <random>

using namespace zel;

namespace {

// The pattern reading the scan must agree with: a tag, optionally with
// attributes, counts when its closing tag follows it (a rule always counts).
bool byPattern(const QString &text)
{
    // Static, so the pattern is compiled once for the 20000 rounds below. After the name only "]",
    // "=" or white space may follow, which keeps "[bold]" from counting as "[b". The attribute
    // part runs to the next "]" and may itself contain "[".
    static const QRegularExpression formatting(
        QStringLiteral(
            "\\[(b|i|u|s|h[1-6]|ul|ol|code|icode|md|blockquote|color|bg|size|hr|span|"
            "img|imgSrc|smarttag|file|chat|graph|graphLayer|application)(?:[=\\s][^\\]]*)?"
            "\\]"),
        QRegularExpression::CaseInsensitiveOption);
    // Each match starts after the end of the one before, so an opening that lies inside another
    // tag's attributes is not seen as a tag of its own.
    auto it = formatting.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).toLower();
        if (name == QLatin1String("hr"))
            return true;
        const QString closing = QLatin1String("[/") + name + QLatin1Char(']');
        // Searching from the end of the opening leaves out closings that come earlier: in "[/b]
        // then [b]" nothing follows the "[b]", so the text is not rich.
        if (text.indexOf(closing, m.capturedEnd(), Qt::CaseInsensitive) >= 0)
            return true;
    }
    return false;
}

} // namespace

class TestHasRichFormatting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void richFormatting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rich");
        QTest::newRow("bold closed") << QStringLiteral("[b]x[/b]") << true;
        QTest::newRow("only a mention") << QStringLiteral("[user=3]Ann[/user] hi") << false;
        QTest::newRow("unclosed bold") << QStringLiteral("[b]x") << false;
        QTest::newRow("rule") << QStringLiteral("a[hr]b") << true;
        QTest::newRow("image source, any case") << QStringLiteral("[IMGSRC=a]x[/imgsrc]") << true;
        QTest::newRow("closing before opening") << QStringLiteral("[/b] then [b]") << false;
        QTest::newRow("url only") << QStringLiteral("[url=https://a.example]a[/url]") << false;
        QTest::newRow("plain") << QStringLiteral("no tags at all") << false;
        QTest::newRow("code") << QStringLiteral("[code]x = 1[/code]") << true;
        QTest::newRow("attributes") << QStringLiteral("[color=#f00 x]red[/COLOR]") << true;
        QTest::newRow("longest name") << QStringLiteral("[application=a]x[/application]") << true;
        QTest::newRow("closing with a space") << QStringLiteral("[b]x[/b ]") << false;
        QTest::newRow("a tag inside attributes is taken by them")
            << QStringLiteral("[color=red [b]x[/b] and no bracket after") << false;
        // The attributes run to the first "]", which is the one ending "[/color]". The opening
        // takes up the whole text and no closing is left after it.
        QTest::newRow("closing swallowed by attributes")
            << QStringLiteral("[color=red [/color]") << false;
        QTest::newRow("name with a prefix of a tag") << QStringLiteral("[bold]x[/bold]") << false;
        // U+017F, the long s, equals "s" when case is ignored, so a scan that only lowers ASCII
        // letters would miss this closing.
        QTest::newRow("long s folds to s") << QString::fromUtf8("[s]x[/\u017f]") << true;
        // Guards the cost as well as the answer: searching the rest of the text anew for each of
        // the 100000 openings would take time growing with the square of their number.
        QTest::newRow("many unclosed") << QStringLiteral("[b]").repeated(100000) << false;
        QTest::newRow("many unclosed, then closed")
            << QStringLiteral("[b]").repeated(100000) + QStringLiteral("[/b]") << true;
        // No "]" occurs at all, so not one opening is complete, however many are begun.
        QTest::newRow("many open attributes") << QStringLiteral("[b=").repeated(50000) << false;
    }
    void richFormatting()
    {
        QFETCH(QString, text);
        QFETCH(bool, rich);
        QCOMPARE(hasRichFormatting(text), rich);
    }

    // Texts of tag-like pieces, openings with and without attributes,
    // closings, stray brackets and mixed case, read by both.
    void agreesWithThePattern()
    {
        // Near misses such as "[h7]", "[/bgx]" and "[/span ]" stand beside the real tags, and
        // unfinished pieces such as "[color=" can swallow whatever follows them.
        static const char *const pieces[] = {
            "[b]",      "[/b]",    "[I]",    "[/i]",           "[color=",       "red",    "]",
            "[/color]", "[hr]",    "[h7]",   "[h3]",           "[/H3]",         "[",      "[/",
            "x",        " ",       "[img ",  "[/img]",         "[bg]",          "[/bgx]", "[md\t",
            "[/md]",    "[url]",   "[/url]", "[graphLayer=1]", "[/graphlayer]", "[b x",   "=",
            "[span]",   "[/span ]"};
        // A fixed seed gives the same texts on each run, so a disagreement can be reproduced.
        std::mt19937 rng(70);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            // One to nine pieces: a remainder of 0 gives one, a remainder of 8 gives nine.
            const int count = 1 + int(rng() % 9);
            for (int i = 0; i < count; ++i)
                text += QLatin1String(pieces[rng() % std::size(pieces)]);
            if (hasRichFormatting(text) != byPattern(text))
                QFAIL(qPrintable(QStringLiteral("disagree on: ") + text));
        }
    }
};

QTEST_MAIN(TestHasRichFormatting)
#include "tst_has_rich_formatting.moc"
