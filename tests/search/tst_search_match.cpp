// Title matching and ranking of unified search: ranks, ranges, grapheme
// handling, the highlight's format ranges and the order rankByTitle gives.
#include "screens/search/search_match.h"
#include "screens/search/search_types.h"

#include <QTest>

using namespace zel;

using Ranges = QList<std::pair<int, int>>;
// Lets a QTest column hold the type. The alias is needed because the comma in the pair would split
// the macro's argument in two.
Q_DECLARE_METATYPE(Ranges)

class TstSearchMatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A lower rank is better: 0 at the start of the title, 1 at the start of a later word, 2
    // anywhere else.
    void rank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("rank"); // -1: none
        QTest::newRow("start") << "Anna Bell"
                               << "an" << 0;
        QTest::newRow("word start") << "Bell Anna"
                                    << "an" << 1;
        QTest::newRow("inside") << "Joanna"
                                << "an" << 2;
        // Only white space begins a new word, so a match after a hyphen ranks like one inside a
        // word.
        QTest::newRow("after hyphen") << "Anne-Marie"
                                      << "marie" << 2;
        QTest::newRow("none") << "Zed"
                              << "x" << -1;
        QTest::newRow("case") << "ANNA"
                              << "anNA" << 0;
        // Trimming covers the no-break space and U+FEFF as well; left in place, they would keep
        // the query from matching.
        QTest::newRow("query trimmed") << "Bell Anna"
                                       << "\u00a0an\ufeff" << 1;
        QTest::newRow("after no-break space") << "Bell\u00a0Anna"
                                              << "an" << 1;
        QTest::newRow("after ideographic space") << "Bell\u3000Anna"
                                                 << "an" << 1;
        // The best occurrence decides, not the first: "Joanna" alone would give 2, but "Anna"
        // starts a word.
        QTest::newRow("later word start") << "Joanna Anna"
                                          << "an" << 1;
        QTest::newRow("empty query") << "Anna"
                                     << "  " << -1;
        QTest::newRow("empty text") << ""
                                    << "a" << -1;
    }
    void rank()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(int, rank);
        const std::optional<int> r = SearchMatch::rank(text, query);
        QCOMPARE(r.value_or(-1), rank);
    }

    // Each range is a start and an excluded end, counted in characters. The search goes on after
    // the end of a match, so "ana" in "banana" gives {1, 4} and not the overlapping {3, 6}.
    void ranges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Ranges>("ranges");
        QTest::newRow("one") << "banana"
                             << "ana" << Ranges{{1, 4}};
        QTest::newRow("repeated") << "aaaa"
                                  << "aa" << Ranges{{0, 2}, {2, 4}};
        QTest::newRow("two words") << "John Smith"
                                   << "john sm" << Ranges{{0, 7}};
        QTest::newRow("order matters") << "John Smith"
                                       << "smith john" << Ranges{};
        // The accent and its letter form one character, which differs from a plain "e", so the
        // match cannot end in the middle of it.
        QTest::newRow("combining accent") << "cafe\u0301"
                                          << "cafe" << Ranges{};
        QTest::newRow("accent matches itself") << "cafe\u0301 bar"
                                               << "cafe\u0301" << Ranges{{0, 4}};
        // Characters, not code units: the emoji is one character of two units.
        QTest::newRow("emoji counts once") << "\U0001F600 Anna"
                                           << "anna" << Ranges{{2, 6}};
        // Two regional indicators make one character: the flag is 0, the space 1, and "de" runs
        // from 2 to 4.
        QTest::newRow("flag") << "\U0001F1E9\U0001F1EA de"
                              << "de" << Ranges{{2, 4}};
    }
    void ranges()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(Ranges, ranges);
        QCOMPARE(SearchMatch::ranges(text, query), ranges);
    }

    void highlightCoversTheTitle()
    {
        QTextCharFormat match;
        match.setFontWeight(QFont::Bold);
        QTextCharFormat base;
        base.setFontWeight(QFont::Medium);
        // The emoji takes two code units: the match starts at unit 3.
        const QString text = QStringLiteral("\U0001F600 banana");
        const auto spans = SearchMatch::highlight(text, QStringLiteral("ana"), match, base);
        // Format ranges count code units, unlike ranges(). The match is {3, 6} in characters; the
        // emoji's extra unit shifts it to units 4 to 7. The three spans, 4 + 3 + 2, cover all 9
        // units without a gap.
        QCOMPARE(spans.size(), 3);
        QCOMPARE(spans[0].start, 0);
        QCOMPARE(spans[0].length, 4);
        QCOMPARE(spans[0].format.fontWeight(), int(QFont::Medium));
        QCOMPARE(spans[1].start, 4);
        QCOMPARE(spans[1].length, 3);
        QCOMPARE(spans[1].format.fontWeight(), int(QFont::Bold));
        QCOMPARE(spans[2].start, 7);
        QCOMPARE(spans[2].length, 2);
        // Without a match the title is still covered, by one span.
        const auto none = SearchMatch::highlight(text, QStringLiteral("xyz"), match, base);
        QCOMPARE(none.size(), 1);
        QCOMPARE(none[0].length, int(text.size()));
    }

    void graphemeHelpers()
    {
        // Six code units but four characters. Asking for more characters than there are returns
        // the whole text.
        const QString text = QStringLiteral("e\u0301\U0001F600ab");
        QCOMPARE(SearchMatch::graphemeCount(text), 4);
        QCOMPARE(SearchMatch::leftGraphemes(text, 2), QStringLiteral("e\u0301\U0001F600"));
        QCOMPARE(SearchMatch::leftGraphemes(text, 9), text);
    }

    // A person ranks by the better of nick and login: "anna" starts with the query, while "Anne"
    // only starts a later word. Mary comes first in the input, so input order alone would fail
    // here.
    void loginStartBeforeNickWordStart()
    {
        ZelUser zed;
        zed.id = 1;
        zed.nick = QStringLiteral("Zed");
        zed.login = QStringLiteral("anna");
        ZelUser mary;
        mary.id = 2;
        mary.nick = QStringLiteral("Mary Anne");
        mary.login = QStringLiteral("mary");
        const auto ranked =
            rankByTitle<ZelUser>({mary, zed}, QStringLiteral("ann"), &searchPersonTexts, 20);
        QCOMPARE(ranked.size(), 2);
        QCOMPARE(ranked[0].id, 1);
        QCOMPARE(ranked[1].id, 2);
    }

    // Anna, Anton and Ann share rank 0 and keep their input order, so the shorter "Ann" gains
    // nothing. Xan and Joan follow with rank 2, and Bob drops out. The limit applies after
    // ranking, otherwise Xan, first in the input, would take one of the two places.
    void equalKeysKeepTheInputOrderAndLimit()
    {
        const QStringList items{"Xan", "Anna", "Bob", "Anton", "Joan", "Ann"};
        const std::function<QStringList(const QString &)> self = [](const QString &s) {
            return QStringList{s};
        };
        QCOMPARE(rankByTitle(items, QStringLiteral("an"), self, 20),
                 (QStringList{"Anna", "Anton", "Ann", "Xan", "Joan"}));
        QCOMPARE(rankByTitle(items, QStringLiteral("an"), self, 2), (QStringList{"Anna", "Anton"}));
    }
};

QTEST_GUILESS_MAIN(TstSearchMatch)
#include "tst_search_match.moc"
